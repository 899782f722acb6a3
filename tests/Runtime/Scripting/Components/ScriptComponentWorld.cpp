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
#include "engine-api/CommonClasses.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentTestClasses.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace sc_test
{
namespace
{
using MB = ZazavEngine::MonoBehaviour;

// Stand-ins of engine classes in "ZazavEngine.dll" that are not built yet.
void RegisterEngineStandIns(script::ImageBuilder& b)
{
    b.Class<RenderTexture>("ZazavEngine", "RenderTexture").Parent<ZazavEngine::Object>();
    b.Class<Coroutine>("ZazavEngine", "Coroutine").Field("m_Ptr", &Coroutine::m_Ptr);
    b.Class<WaitForSeconds>("ZazavEngine", "WaitForSeconds").Field("m_Seconds", &WaitForSeconds::m_Seconds);
    b.Class<WaitForFixedUpdate>("ZazavEngine", "WaitForFixedUpdate");
    b.Class<WaitForEndOfFrame>("ZazavEngine", "WaitForEndOfFrame");
    b.Class<AsyncOperation>("ZazavEngine", "AsyncOperation").Field("m_Ptr", &AsyncOperation::m_Ptr);
    b.Class<SetupCoroutine>("ZazavEngine", "SetupCoroutine").Method("InvokeMoveNext", &SetupCoroutine::InvokeMoveNext);
    b.Class<WWW>("ZazavEngine", "WWW").Field("m_Ptr", &WWW::m_Ptr);
}

void RegisterTestImage(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    const char* ns = "ScriptCacheTest";
    b.Class<Runner>(ns, "Runner").Parent<MB>().Method("M12565", &Runner::M12565);
    b.Class<PlainStart>(ns, "PlainStart").Parent<MB>().Method("Start", &PlainStart::Start);
    b.Class<CoStart>(ns, "CoStart").Parent<MB>().Method("Start", &CoStart::Start);
    b.Class<CoUpdate>(ns, "CoUpdate").Parent<MB>().Method("Update", &CoUpdate::Update);
    b.Class<ParamAwake>(ns, "ParamAwake").Parent<MB>().Method("Awake", &ParamAwake::Awake);
    b.Class<BaseAwake>(ns, "BaseAwake").Parent<MB>().Method("Awake", &BaseAwake::Awake);
    b.Class<DerivedAwake>(ns, "DerivedAwake").Parent<BaseAwake>().Method("Awake", &DerivedAwake::Awake);
    b.Class<StaticAwake>(ns, "StaticAwake").Parent<MB>().Method("Awake", &StaticAwake::Awake);
    b.Class<RenderImageOne>(ns, "RenderImageOne").Parent<MB>().Method("OnRenderImage", &RenderImageOne::OnRenderImage);
    b.Class<RenderImageTwo>(ns, "RenderImageTwo").Parent<MB>().Method("OnRenderImage", &RenderImageTwo::OnRenderImage);
    b.Class<AnyMessage>(ns, "AnyMessage")
        .Parent<MB>()
        .Method("OnCollisionEnter", &AnyMessage::OnCollisionEnter)
        .Method("OnTriggerEnter", &AnyMessage::OnTriggerEnter);
    b.Class<LevelLoaded>(ns, "LevelLoaded").Parent<MB>().Method("OnLevelWasLoaded", &LevelLoaded::OnLevelWasLoaded);
    b.Class<AbstractScript>(ns, "Abstract").Parent<MB>().Abstract();
    b.Class<GenericScript>(ns, "Generic`1").Parent<MB>().Generic();
    b.Class<NotDerived>(ns, "NotDerived");
    b.Class<Scriptable>(ns, "Scriptable").Parent<ScriptableObject>();
    b.Class<Shared>(ns, "Shared").Parent<StateMachineBehaviour>().Attribute<SharedBetweenAnimatorsAttribute>();
}
} // namespace
} // namespace sc_test

void ScriptComponentWorld::SetUp()
{
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    GameManager::RegisterClass();
    Behaviour::RegisterClass();
    RegisterScriptingEngineClasses();
    RegisterScriptComponentClasses();
    FinishTestObjectWorld();
    ClearManagerContext();

    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       engine_api::AddEngineApiImageRegistrar();
                       script::AddImageRegistrar("ZazavEngine.dll", &sc_test::RegisterEngineStandIns);
                       script::AddImageRegistrar("ScriptCacheTest.dll", &sc_test::RegisterTestImage);
                   });
    const char* argv[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));

    manager = NewTestObject<MonoManager>();
    manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("ScriptCacheTest.dll")};
    {
        LogCapture quiet;
        manager->AfterLoad(0);
    }
    InitializeScriptMethodCache();

    time = &timeStorage.emplace(&clock, true);
    SetTimeManager(time);
    CreateDelayedCallManager();
    sc_test::Reset();
}

void ScriptComponentWorld::TearDown()
{
    DestroyAllTestObjects();
    DestroyDelayedCallManager();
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

MonoScript* ScriptComponentWorld::NewScript(const char* className)
{
    MonoScript* script = NewTestObject<MonoScript>();
    script->Init(CoreString(), className, "ScriptCacheTest", "ScriptCacheTest.dll", false);
    script->AfterLoad(0);
    return script;
}

MonoBehaviour* ScriptComponentWorld::NewRunner()
{
    MonoScript* script = NewScript("Runner");
    GameObject* go = NewTestObject<GameObject>();
    MonoBehaviour* b = NewTestObject<MonoBehaviour>();
    go->AddComponentInternal(b);
    b->SetScript(script->GetInstanceID());
    return b;
}

void ScriptComponentWorld::Frame(double dt)
{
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
template <class T> ScriptingObjectPtr NewOf()
{
    return reinterpret_cast<ScriptingObjectPtr>(script::ObjectNew(script::detail::ClassOfImpl<T>()));
}
} // namespace

ScriptingObjectPtr NewWaitForSeconds(float seconds)
{
    ScriptingObjectPtr o = NewOf<sc_test::WaitForSeconds>();
    reinterpret_cast<sc_test::WaitForSeconds*>(o)->m_Seconds = seconds;
    return o;
}
ScriptingObjectPtr NewWaitForFixedUpdate()
{
    return NewOf<sc_test::WaitForFixedUpdate>();
}
ScriptingObjectPtr NewWaitForEndOfFrame()
{
    return NewOf<sc_test::WaitForEndOfFrame>();
}
ScriptingObjectPtr NewManagedAsyncOperation(void* operation)
{
    ScriptingObjectPtr o = NewOf<sc_test::AsyncOperation>();
    reinterpret_cast<sc_test::AsyncOperation*>(o)->m_Ptr = reinterpret_cast<intptr_t>(operation);
    return o;
}
ScriptingObjectPtr NewManagedDownload(void* download)
{
    ScriptingObjectPtr o = NewOf<sc_test::WWW>();
    reinterpret_cast<sc_test::WWW*>(o)->m_Ptr = reinterpret_cast<intptr_t>(download);
    return o;
}
ScriptingObjectPtr NewPlainObject()
{
    return NewOf<sc_test::NotDerived>();
}
