/*
 * Builds and takes down a small engine around each test, and offers the helpers that fill and
 * drive it. Setup goes from native classes to the managed runtime, then the manager that loads the
 * assemblies, the method cache, time and the delayed calls; teardown destroys the objects while
 * the runtime is still up. Tests make scripts, game objects and behaviours through the fixture,
 * wake them, and then move a virtual clock by hand, either with a whole player frame or pass by
 * pass. The free functions at the end make managed objects for coroutines to yield, and need the
 * runtime that SetUp starts.
 */
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"

#include <mutex>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/AsyncOperation.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/EngineApi.h"
#include "engine-api/WWW.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentTestClasses.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace sc_test
{
namespace
{
using MB = ZazavEngine::MonoBehaviour;

// Describes the C++ test classes to the runtime as the content of "ScriptCacheTest.dll". The
// strings are the names that lookups use; a method left out here does not exist for the managed
// side, even if the C++ class has it.
void RegisterTestImage(script::ImageBuilder& b)
{
    // The engine assembly is opened first because the classes below name its classes as parents.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    const char* ns = "ScriptCacheTest";
    b.Class<Runner>(ns, "Runner").Parent<MB>().Method("M12565", &Runner::M12565);
    b.Class<PlainStart>(ns, "PlainStart").Parent<MB>().Method("Start", &PlainStart::Start);
    b.Class<CoStart>(ns, "CoStart").Parent<MB>().Method("Start", &CoStart::Start);
    b.Class<CoUpdate>(ns, "CoUpdate").Parent<MB>().Method("Update", &CoUpdate::Update);
    b.Class<ParamAwake>(ns, "ParamAwake").Parent<MB>().Method("Awake", &ParamAwake::Awake);
    b.Class<BaseAwake>(ns, "BaseAwake").Parent<MB>().Method("Awake", &BaseAwake::Awake);
    // The parent is BaseAwake, not MonoBehaviour, so both levels of the hierarchy declare an
    // Awake.
    b.Class<DerivedAwake>(ns, "DerivedAwake").Parent<BaseAwake>().Method("Awake", &DerivedAwake::Awake);
    b.Class<StaticAwake>(ns, "StaticAwake").Parent<MB>().Method("Awake", &StaticAwake::Awake);
    b.Class<RenderImageOne>(ns, "RenderImageOne").Parent<MB>().Method("OnRenderImage", &RenderImageOne::OnRenderImage);
    b.Class<RenderImageTwo>(ns, "RenderImageTwo").Parent<MB>().Method("OnRenderImage", &RenderImageTwo::OnRenderImage);
    b.Class<AnyMessage>(ns, "AnyMessage")
        .Parent<MB>()
        .Method("OnCollisionEnter", &AnyMessage::OnCollisionEnter)
        .Method("OnTriggerEnter", &AnyMessage::OnTriggerEnter);
    b.Class<LevelLoaded>(ns, "LevelLoaded").Parent<MB>().Method("OnLevelWasLoaded", &LevelLoaded::OnLevelWasLoaded);
    // Registered as "Abstract", not under its C++ name; TestClass and NewScript need the
    // registered one.
    b.Class<AbstractScript>(ns, "Abstract").Parent<MB>().Abstract();
    b.Class<GenericScript>(ns, "Generic`1").Parent<MB>().Generic();
    // No parent is named, which makes this the one class here outside the engine's hierarchy.
    b.Class<NotDerived>(ns, "NotDerived");
    b.Class<Scriptable>(ns, "Scriptable").Parent<ScriptableObject>();
    b.Class<Shared>(ns, "Shared").Parent<StateMachineBehaviour>().Attribute<SharedBetweenAnimatorsAttribute>();
    // The first method is named by hand since its managed name, "__internalAwake", differs from
    // the C++ one; for the others ZZ_MEMBER takes the class and member.
    b.Class<LifeLogger>(ns, "LifeLogger")
        .Parent<MB>()
        .Method("__internalAwake", &LifeLogger::InternalAwake)
        .Method(ZZ_MEMBER(LifeLogger, Awake))
        .Method(ZZ_MEMBER(LifeLogger, OnEnable))
        .Method(ZZ_MEMBER(LifeLogger, Start))
        .Method(ZZ_MEMBER(LifeLogger, Update))
        .Method(ZZ_MEMBER(LifeLogger, LateUpdate))
        .Method(ZZ_MEMBER(LifeLogger, FixedUpdate))
        .Method(ZZ_MEMBER(LifeLogger, OnDisable))
        .Method(ZZ_MEMBER(LifeLogger, OnDisableINTERNAL))
        .Method(ZZ_MEMBER(LifeLogger, OnDestroy));
    b.Class<RaisingAwake>(ns, "RaisingAwake")
        .Parent<MB>()
        .Method(ZZ_MEMBER(RaisingAwake, Awake))
        .Method(ZZ_MEMBER(RaisingAwake, OnEnable))
        .Method(ZZ_MEMBER(RaisingAwake, Update));
    b.Class<CoStartLogger>(ns, "CoStartLogger")
        .Parent<MB>()
        .Method(ZZ_MEMBER(CoStartLogger, Start))
        .Method(ZZ_MEMBER(CoStartLogger, Update));
    b.Class<GuiScript>(ns, "GuiScript").Parent<MB>().Method(ZZ_MEMBER(GuiScript, OnGUI));
    b.Class<CollideStay>(ns, "CollideStay").Parent<MB>().Method(ZZ_MEMBER(CollideStay, OnCollisionStay));
    b.Class<CollideExit>(ns, "CollideExit").Parent<MB>().Method(ZZ_MEMBER(CollideExit, OnCollisionExit));
    b.Class<Animated>(ns, "Animated")
        .Parent<MB>()
        .Method(ZZ_MEMBER(Animated, OnWillRenderObject))
        .Method(ZZ_MEMBER(Animated, OnAnimatorMove))
        .Method(ZZ_MEMBER(Animated, OnAnimatorIK));
    b.Class<Physics2D>(ns, "Physics2D")
        .Parent<MB>()
        .Method(ZZ_MEMBER(Physics2D, OnCollisionStay2D))
        .Method(ZZ_MEMBER(Physics2D, OnTriggerStay));
    b.Class<ScriptableLogger>(ns, "ScriptableLogger")
        .Parent<ScriptableObject>()
        .Method(ZZ_MEMBER(ScriptableLogger, Awake))
        .Method(ZZ_MEMBER(ScriptableLogger, OnEnable))
        .Method(ZZ_MEMBER(ScriptableLogger, OnDisable))
        .Method(ZZ_MEMBER(ScriptableLogger, OnDestroy));
    using R = Receiver;
    b.Class<R>(ns, "Receiver")
        .Parent<MB>()
        .Method(ZZ_MEMBER(R, NoArgs))
        .Method(ZZ_MEMBER(R, TakeInt))
        .Method(ZZ_MEMBER(R, TakeDouble))
        .Method(ZZ_MEMBER(R, TakeFloat))
        .Method(ZZ_MEMBER(R, TakeString))
        .Method(ZZ_MEMBER(R, TakeVector))
        .Method(ZZ_MEMBER(R, TakeComponent))
        .Method(ZZ_MEMBER(R, TakeObject))
        .Method(ZZ_MEMBER(R, TwoArgs))
        .Method(ZZ_MEMBER(R, Raises))
        .Method(ZZ_MEMBER(R, DestroySelf))
        .Method(ZZ_MEMBER(R, DestroyChild))
        .Method(ZZ_MEMBER(R, Routine))
        .Method(ZZ_MEMBER(R, Instant))
        .Method(ZZ_MEMBER(R, RoutineAsObject));
    b.Class<EngineMessages>(ns, "EngineMessages")
        .Parent<MB>()
        .Method(ZZ_MEMBER(EngineMessages, OnControllerColliderHit))
        .Method(ZZ_MEMBER(EngineMessages, OnWillRenderObject))
        .Method(ZZ_MEMBER(EngineMessages, OnApplicationPause))
        .Method(ZZ_MEMBER(EngineMessages, OnJointBreak));
    // Shares its short name with the engine's Transform; only the namespace and assembly tell the
    // two apart.
    b.Class<TransformNamed>(ns, "Transform").Parent<MB>();
    // The getter is registered as virtual because it overrides the one of KeepWaitingInstruction,
    // through which the engine side asks whether to go on waiting.
    b.Class<CountDown>(ns, "CountDown")
        .Parent<ZazavEngine::KeepWaitingInstruction>()
        .Field("remaining", &CountDown::remaining)
        .VirtualMethod("get_keepWaiting", &CountDown::get_keepWaiting);
    b.Class<Receiver2>(ns, "Receiver2").Parent<MB>().Method(ZZ_MEMBER(Receiver2, NoArgs));
}
} // namespace
} // namespace sc_test

// The order matters: native classes are registered between BeginTestObjectWorld and
// FinishTestObjectWorld, the runtime starts before the manager loads assemblies, and the clock
// exists before the delayed calls that depend on time. RegisterExtraClasses is the place for a
// suite's own classes, as later ones would miss the finish.
void ScriptComponentWorld::SetUp()
{
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    GameManager::RegisterClass();
    Behaviour::RegisterClass();
    Transform::RegisterClass();
    RegisterScriptingEngineClasses();
    RegisterScriptComponentClasses();
    RegisterExtraClasses();
    FinishTestObjectWorld();
    ClearManagerContext();

    static std::once_flag once;
    // SetUp runs for every test, but the registrars are added once per process; a second round
    // would add them twice.
    std::call_once(once,
                   []
                   {
                       engine_api::AddEngineApiImageRegistrar();
                       script::AddImageRegistrar("ScriptCacheTest.dll", &sc_test::RegisterTestImage);
                   });
    const char* argv[] = {""};
    // A failed assertion here makes gtest skip the test body, so no test runs without a runtime.
    ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));

    manager = NewTestObject<MonoManager>();
    // The names must be set before AfterLoad, which works from them; the engine assembly stands
    // ahead of the scripts that build on it.
    manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("ScriptCacheTest.dll")};
    {
        // Catches what the load logs, for this block only, so that it does not mix with a test's
        // own capture.
        LogCapture quiet;
        manager->AfterLoad(0);
    }
    InitializeScriptMethodCache();

    // The time manager reads the fixture's clock, so time stands still until Frame advances it. It
    // lives in an optional so that TearDown can choose when it is destroyed.
    time = &timeStorage.emplace(&clock, true);
    SetTimeManager(time);
    CreateDelayedCallManager();
    // The trace is shared by the whole process; without this a test would see the lines of the one
    // before.
    sc_test::Reset();
}

void ScriptComponentWorld::TearDown()
{
    {
        // The trees NewGameObject made go first, children before parents.
        LogCapture quiet;
        // Roots are kept as ids, not pointers, because a test may destroy one itself; the lookup
        // then finds nothing and the root is skipped. The cast holds since NewGameObject only
        // stores ids of game objects.
        for (int32_t id : roots)
            if (Object* o = instance_id_map_detail::FindLive(id))
                DestroyTestHierarchy(*static_cast<GameObject*>(o));
        roots.clear();
    }
    // Takes what belongs to no recorded tree, such as scripts and the game objects of NewRunner,
    // while the method cache and the runtime still exist.
    DestroyAllTestObjects();
    DestroyDelayedCallManager();
    // The global pointer is cleared before the storage goes, so that it never points to a
    // destroyed time manager.
    SetTimeManager(nullptr);
    timeStorage.reset();
    time = nullptr;
    CleanupScriptMethodCache();
    manager = nullptr;
    CleanupScriptingRuntime();
    EndTestObjectWorld();
}

ScriptingClassPtr ScriptComponentWorld::TestClass(const char* name)
{
    return GetScriptingClassByName("ScriptCacheTest.dll", "ScriptCacheTest", name);
}

ScriptingClassPtr ScriptComponentWorld::EngineClass(const char* name)
{
    return GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", name);
}

// Makes a new script asset on each call, even for a class that already has one. The name need not
// exist: tests pass an unknown one to get a script without a class.
MonoScript* ScriptComponentWorld::NewScript(const char* className)
{
    MonoScript* script = NewTestObject<MonoScript>();
    script->Init(CoreString(), className, "ScriptCacheTest", "ScriptCacheTest.dll", false);
    script->AfterLoad(0);
    return script;
}

// The game object is not put in roots and gets no Transform here, so tests that need a hierarchy
// use NewGameObject with AddBehaviour instead.
MonoBehaviour* ScriptComponentWorld::NewRunner()
{
    MonoScript* script = NewScript("Runner");
    GameObject* go = NewTestObject<GameObject>();
    MonoBehaviour* b = NewTestObject<MonoBehaviour>();
    go->AddComponentInternal(b);
    b->SetScript(script->GetInstanceID());
    return b;
}

GameObject* ScriptComponentWorld::NewGameObject(const char* name, GameObject* parent)
{
    GameObject* go = MakeTestGameObject(name, parent);
    // Only parentless objects are recorded; a child is destroyed with the tree of its root, and
    // listing it too would be needless.
    if (parent == nullptr)
        roots.push_back(go->GetInstanceID());
    return go;
}

MonoBehaviour* ScriptComponentWorld::AddBehaviour(GameObject* go, const char* className, bool enabled)
{
    MonoScript* script = NewScript(className);
    MonoBehaviour* b = NewTestObject<MonoBehaviour>();
    // The flag is stored while no game object can put it in its managers.
    b->SetEnabled(enabled);
    // Added without notice, unlike in NewRunner, so the behaviour stays as a load leaves it until
    // Wake.
    go->AddComponentNoNotify(b);
    b->SetScript(script->GetInstanceID());
    return b;
}

void ScriptComponentWorld::Wake(MonoBehaviour* behaviour)
{
    behaviour->AfterLoad(0);
}

// Runs the passes in the player's order. The end-of-frame pass is not part of it: a test that
// waits for the end of a frame calls EndOfFramePass itself.
void ScriptComponentWorld::PlayerFrame(double dt)
{
    Frame(dt);
    // Runs ahead of the fixed steps, so a pending Start comes before the first FixedUpdate and
    // Update of the frame.
    GetDelayedCallManager()->Update(kRunEarlyFrame);
    // Loops none, one or several times, depending on how much fixed time the frame has made due.
    // Each step runs FixedUpdate before the delayed calls that wait for a fixed step.
    while (time->StepFixedTime())
    {
        RunFixedBehaviourUpdatePass();
        FixedPass();
    }
    RunBehaviourUpdatePass();
    FramePass();
    RunLateBehaviourUpdatePass();
}

void ScriptComponentWorld::Frame(double dt)
{
    // The clock moves first; the other way round the time manager would see this step only one
    // frame later.
    clock.Advance(dt);
    time->Update();
}

void ScriptComponentWorld::FixedPass()
{
    GetDelayedCallManager()->Update(kRunFixedStep);
}

void ScriptComponentWorld::FramePass()
{
    GetDelayedCallManager()->Update(kRunFrame);
}

void ScriptComponentWorld::EndOfFramePass()
{
    GetDelayedCallManager()->Update(kRunEndOfFrame);
}

namespace
{
// Allocates a managed object of the class registered for T. No constructor is called here, so
// callers set the fields they need.
template <class T> ScriptingObjectPtr NewOf()
{
    return reinterpret_cast<ScriptingObjectPtr>(script::ObjectNew(script::detail::ClassOfImpl<T>()));
}
} // namespace

// The engine API's own yield instructions.
ScriptingObjectPtr NewWaitForSeconds(float seconds)
{
    ScriptingObjectPtr o = NewOf<ZazavEngine::WaitForSeconds>();
    // Written straight to the field, as no constructor has taken the value.
    reinterpret_cast<ZazavEngine::WaitForSeconds*>(o)->m_Seconds = seconds;
    return o;
}
ScriptingObjectPtr NewWaitForFixedUpdate()
{
    return NewOf<ZazavEngine::WaitForFixedUpdate>();
}
ScriptingObjectPtr NewWaitForEndOfFrame()
{
    return NewOf<ZazavEngine::WaitForEndOfFrame>();
}
ScriptingObjectPtr NewManagedAsyncOperation(void* operation)
{
    // The engine API's own class (its first field is the native handle).
    ScriptingObjectPtr o = NewOf<ZazavEngine::AsyncOperation>();
    // Stores the pointer as it is; the native operation remains the caller's.
    reinterpret_cast<ZazavEngine::AsyncOperation*>(o)->m_Ptr = operation;
    return o;
}
ScriptingObjectPtr NewManagedDownload(void* download)
{
    // The engine API's own class; the test releases the download itself.
    ScriptingObjectPtr o = NewOf<ZazavEngine::WWW>();
    auto* www = reinterpret_cast<ZazavEngine::WWW*>(o);
    www->m_Ptr = download;
    // Without this a collection could run the finalizer on a download that the test has already
    // released.
    www->SuppressFinalize();
    return o;
}
ScriptingObjectPtr NewPlainObject()
{
    // An object of a class with no engine parent, for yields that are not a known instruction.
    return NewOf<sc_test::NotDerived>();
}
