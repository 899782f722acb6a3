// Scriptable objects made by name, by type and by the managed constructor;
// the maps from managed classes and ids to engine types and wrappers; and the
// small bindings of Behaviour, Coroutine and the unhandled-exception handler
// through the managed engine API.

#include <thread>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/UnhandledExceptionTermination.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/Behaviour.h"
#include "engine-api/UnhandledExceptionHandler.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentTestClasses.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

using sc_test::Trace;
using Strings = std::vector<std::string>;

namespace
{
MonoBehaviour* NativeOf(ScriptingObjectPtr wrapper)
{
    // Goes down through Object, the type under which the wrapper's native pointer is held. The
    // last cast is unchecked, so the wrapper must belong to a MonoBehaviour.
    return static_cast<MonoBehaviour*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(wrapper)));
}
// A global, because the termination hook is a plain function and cannot carry a counter of its
// own.
int g_Terminations = 0;
void CountTermination()
{
    ++g_Terminations;
}
} // namespace

using ScriptableObjectTest = ScriptComponentWorld;

// Covers the three ways to fail, each with null and one log entry, and then the success. The three
// scripts must exist first, since creation by name looks among script assets, not classes.
TEST_F(ScriptableObjectTest, CreatingByNameFindsAScriptableScriptOrLogsWhy)
{
    NewScript("Runner");
    MonoScript* broken = NewScript("NoClassYet");
    NewScript("ScriptableLogger");
    LogCapture log;
    EXPECT_EQ(CreateScriptableObjectWithName("Unknown"), nullptr);
    EXPECT_EQ(CreateScriptableObjectWithName("Runner"), nullptr);
    // A scriptable script whose class is not there (its code did not compile in).
    broken->GetScriptCache()->scriptType = kScriptTypeScriptableObjectDerived;
    EXPECT_EQ(CreateScriptableObjectWithName("NoClassYet"), nullptr);
    // The forced type lasts for one call; from here on the script counts as missing again.
    broken->GetScriptCache()->scriptType = kScriptTypeScriptMissing;
    // Asserted rather than expected because the entries are indexed below. The messages are
    // compared letter by letter, so a reworded one fails here.
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message,
              "Instance of Unknown couldn't be created because there is no script with that name.");
    EXPECT_EQ(log.Entries()[1].message,
              "Instance of Runner couldn't be created. The the script class needs to derive from ScriptableObject.");
    EXPECT_EQ(log.Entries()[2].message,
              "Instance of NoClassYet couldn't be created. All script needs to successfully compile first!");
    for (const LogCapture::Entry& e : log.Entries())
        EXPECT_EQ(e.logType, 0);

    log.Clear();
    ScriptingObjectPtr made = CreateScriptableObjectWithName("ScriptableLogger");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(log.Entries().empty()); // the engine's own construction is no "new"
    EXPECT_EQ(ScriptingObjectGetClass(made), TestClass("ScriptableLogger"));
    MonoBehaviour* native = NativeOf(made);
    // A scriptable object uses the same native type as a scene behaviour but sits on no game
    // object.
    EXPECT_EQ(native->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(native->GetScriptType(), kScriptTypeScriptableObjectDerived);
    EXPECT_EQ(Trace(), (Strings{"Awake", "OnEnable"}));
}

// A null type gives null. With the flag off the object is still made, but neither Awake nor
// OnEnable runs; with it on, both do, in that order.
TEST_F(ScriptableObjectTest, CreatingFromATypeRunsAwakeOnlyWhenAsked)
{
    ScriptingObjectPtr type = ScriptingClassGetSystemType(TestClass("ScriptableLogger"));
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr, true), nullptr);
    ScriptingObjectPtr quiet = CreateScriptableObjectFromType(type, false);
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(Trace().empty());
    ScriptingObjectPtr awake = CreateScriptableObjectFromType(type, true);
    ASSERT_NE(awake, nullptr);
    EXPECT_NE(awake, quiet);
    EXPECT_EQ(Trace(), (Strings{"Awake", "OnEnable"}));
    // The managed entry point goes the same way.
    Trace().clear();
    // The trace was cleared just before, so the two callbacks seen next can only come from this
    // call.
    auto* made = ZazavEngine::ScriptableObject::CreateInstance(reinterpret_cast<script::Object*>(type));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Trace(), (Strings{"Awake", "OnEnable"}));
}

// Starts from the managed side: the object is allocated first, and its constructor then has the
// engine make the native part, which adopts the object instead of creating another.
TEST_F(ScriptableObjectTest, TheManagedConstructorWarnsOnceAndTheObjectWorks)
{
    ScriptingObjectPtr managed = ScriptingObjectNew(TestClass("ScriptableLogger"));
    LogCapture log;
    // The capture opens after the allocation, so its one entry stems from the constructor.
    ScriptingObjectRunConstructor(managed); // ScriptableObject's constructor calls in
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "ScriptCacheTest.ScriptableLogger must be instantiated using the "
                                        "ScriptableObject.CreateInstance method instead of new ScriptableLogger.");
    EXPECT_EQ(log.Entries()[0].logType, 2);
    MonoBehaviour* native = NativeOf(managed);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetInstance(), managed); // the constructed object is the instance
    EXPECT_EQ(Trace(), (Strings{"Awake", "OnEnable"}));
    // Validating an object that already has its native part adds no second warning; the count
    // stays at 1.
    ValidateScriptableObjectConstructor(managed);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(native->GetScriptInstanceID(), 0); // no script asset of that class here
}

TEST_F(ScriptableObjectTest, ManagedClassesMapToTheEngineTypesThatHoldThem)
{
    const TypeRecord* behaviour = TypeOf<MonoBehaviour>();
    // Script classes map to MonoBehaviour, which holds them natively, engine classes to their own
    // type, and a class outside the hierarchy or a null one to nothing.
    struct Case
    {
        ScriptingClassPtr klass;
        const TypeRecord* type;
    } cases[] = {
        {TestClass("Runner"), behaviour},
        {TestClass("Scriptable"), behaviour},
        {EngineClass("ScriptableObject"), behaviour},
        {EngineClass("Transform"), TypeOf<Transform>()},
        {TestClass("Transform"), behaviour}, // named like an engine type, yet a script
        {TestClass("NotDerived"), nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetEngineTypeForManagedClass(c.klass), c.type)
            << (c.klass != nullptr ? ScriptingClassGetName(c.klass) : "null");
    EXPECT_EQ(ScriptingClassForEngineTypeExact(TypeOf<Transform>()), EngineClass("Transform"));
    EXPECT_EQ(ScriptingClassForEngineTypeExact(nullptr), nullptr);

    GameObject* go = NewGameObject("Holder");
    MonoBehaviour* b = AddBehaviour(go, "Runner");
    // Id 0 stands for no object and gives no wrapper. For a live object the lookup must return the
    // existing wrapper, not a second one.
    EXPECT_EQ(ScriptingWrapperForInstanceID(0), nullptr);
    EXPECT_EQ(ScriptingWrapperForInstanceID(b->GetInstanceID()), b->GetInstance());
    EXPECT_EQ(ScriptingWrapperForInstanceID(go->GetTransform()->GetInstanceID()),
              ScriptingWrapperFor(go->GetTransform()));
    EXPECT_EQ(ScriptingObjectNewIfClass(nullptr), nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(ScriptingObjectNewIfClass(TestClass("NotDerived"))), TestClass("NotDerived"));
}

TEST_F(ScriptableObjectTest, BehaviourBindingsThroughTheManagedApi)
{
    GameObject* go = NewGameObject("Holder");
    MonoBehaviour* b = AddBehaviour(go, "LifeLogger");
    // Wakes the behaviour, so that it is active and later owes its disable callbacks.
    b->AfterLoad(0);
    auto* managed = reinterpret_cast<ZazavEngine::Behaviour*>(b->GetInstance());
    EXPECT_TRUE(managed->get_enabled());
    EXPECT_TRUE(managed->get_isActiveAndEnabled());
    // Separates the two properties: with the game object inactive the behaviour keeps its own
    // flag, but no longer counts as active and enabled.
    go->SetActive(false);
    EXPECT_TRUE(managed->get_enabled());
    EXPECT_FALSE(managed->get_isActiveAndEnabled());
    go->SetActive(true);
    // Drops what waking and the two SetActive calls recorded, leaving only the effect of
    // set_enabled.
    Trace().clear();
    managed->set_enabled(false);
    EXPECT_EQ(Trace(), (Strings{"OnDisable", "OnDisableINTERNAL"}));
    EXPECT_FALSE(b->GetEnabled());
}

TEST_F(ScriptableObjectTest, AFinishedCoroutinesHandleIsReleasedWhenCollected)
{
    GameObject* go = NewGameObject("Holder");
    MonoBehaviour* b = AddBehaviour(go, "Receiver");
    b->AfterLoad(0);
    // With a count of 1 the body yields once and ends when it is next stepped, so a single frame
    // finishes it.
    ScriptingObjectPtr handle = WrapCoroutine(StartCoroutineRecord(b, sc_test::YieldNull("c", 1).Get(), {}, nullptr));
    ASSERT_NE(handle, nullptr);
    Frame();
    FramePass(); // it ends; its record stays for the handle
    // The coroutine is over, yet one record remains, because the managed handle may still refer to
    // it.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 1);
    // The local reference must go before the collection, or the handle could count as still in
    // use.
    handle = nullptr;
    LogCapture log;
    script::Collect();
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 0);
    EXPECT_TRUE(log.Entries().empty());
}

// The getter compares before it counts down. From 2 it answers true (1 left), true (0 left), then
// false (-1 left), and the coroutine goes on to "w1".
TEST_F(ScriptableObjectTest, AKeepWaitingInstructionWaitsWhileItsPropertyHolds)
{
    auto* wait = reinterpret_cast<sc_test::CountDown*>(ScriptingObjectNew(TestClass("CountDown")));
    EXPECT_EQ(wait->get_Current(), nullptr);
    wait->Reset();
    wait->remaining = 2;
    GameObject* go = NewGameObject("Holder");
    MonoBehaviour* b = AddBehaviour(go, "Receiver");
    b->AfterLoad(0);
    StartCoroutineRecord(b, sc_test::YieldOnce("w", wait).Get(), {}, nullptr);
    // Four frames are more than the wait needs; the extra time shows that the property is not
    // asked again after its first false, which would leave -2.
    for (int i = 0; i < 4; ++i)
    {
        Frame();
        FramePass();
    }
    EXPECT_EQ(Trace(), (Strings{"w0", "w1"}));
    EXPECT_EQ(wait->remaining, -1); // asked three times: true, true, false
}

TEST_F(ScriptableObjectTest, AnUnhandledExceptionEndsTheProcessOnTheMainThreadOnly)
{
    SetUnhandledExceptionTerminateFunction(&CountTermination);
    g_Terminations = 0;
    LogCapture log;
    // Joined before the check, so the worker's call has fully ended when the counter is read.
    std::thread([] { HandleUnhandledManagedException(); }).join();
    EXPECT_EQ(g_Terminations, 0);
    ZazavEngine::UnhandledExceptionHandler::NativeUnhandledExceptionHandler();
    EXPECT_EQ(g_Terminations, 1);
    // One entry for both calls together.
    EXPECT_EQ(log.Entries().size(), 1u);
    // Takes the counter out again, since the hook is global and would reach into later tests.
    SetUnhandledExceptionTerminateFunction(nullptr);
}

// The unused-asset collection reaches script components through the hooks
// the runtime's start installed.
TEST_F(ScriptableObjectTest, TheUnusedAssetCollectionsHooksReachScriptComponents)
{
    const UnloadUnusedAssetsScriptingHooks* hooks = GetUnloadUnusedAssetsScriptingHooks();
    ASSERT_NE(hooks, nullptr);
    NewScript("ScriptableLogger");
    MonoBehaviour* asset = NativeOf(CreateScriptableObjectWithName("ScriptableLogger"));
    GameObject* go = NewGameObject("Holder");
    MonoBehaviour* b = AddBehaviour(go, "Receiver");
    b->AfterLoad(0);
    // No frame runs after this, so the coroutine is still waiting when its iterators are counted.
    StartCoroutineRecord(b, sc_test::YieldNull("c", 2).Get(), {}, nullptr);
    EXPECT_EQ(hooks->scriptInstanceID(b), b->GetScriptInstanceID());
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(hooks->managedInstance(b)), b->GetInstance());
    int iterators = 0;
    // The callback gets its counter through the void pointer, as a lambda that captures could not
    // be passed as a plain function.
    hooks->forEachCoroutineIterator(
        b, [](ScriptingObject*, void* n) { ++*static_cast<int*>(n); }, &iterators);
    EXPECT_EQ(iterators, 1);
    // Making the asset and starting the coroutine have already recorded lines; they are dropped so
    // that only the hook's callbacks show.
    Trace().clear();
    EXPECT_TRUE(hooks->prepareForUnload(asset)); // a scriptable object owes its OnDisable
    EXPECT_EQ(Trace(), Strings{"OnDisable"});
    // The hook agrees to this one too, and the trace stays at the single OnDisable of the asset.
    EXPECT_TRUE(hooks->prepareForUnload(b)); // a scene behaviour owes nothing here
    EXPECT_EQ(Trace(), Strings{"OnDisable"});
}
