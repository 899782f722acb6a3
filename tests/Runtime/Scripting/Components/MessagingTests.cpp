// Named calls into a script component: how one argument is passed or routed
// through SetupCoroutine.InvokeMember, which results start coroutines,
// starting and stopping them by name, delayed invocations, engine messages,
// and the send / broadcast / destroy / unload requests of scripts.

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/DelayedInvoke.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoBehaviourMessaging.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptMessages.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/iOSPlatform/ScriptMessageQueue.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentTestClasses.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

using sc_test::Trace;
using Strings = std::vector<std::string>;

namespace
{
// The binding registered under the name, as the runtime would call it.
template <class F> F* Binding(const char* name)
{
    // Searches the rows of each table in turn and returns the first exact match of the name. The
    // cast cannot check F, so the caller has to spell out the function's real signature.
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t r = 0; r < tables[t]->count; ++r)
            if (std::strcmp(tables[t]->rows[r].name, name) == 0)
                return reinterpret_cast<F*>(const_cast<void*>(tables[t]->rows[r].function));
    // An unknown name is not reported here; the caller sees it as null.
    return nullptr;
}

// The message of the managed exception f raises; "" when none.
template <class Fn> std::string RaisedMessage(Fn&& f)
{
    try
    {
        // Only managed exceptions are turned into text. Another kind of C++ exception passes
        // through to the test.
        f();
    }
    catch (const script::ManagedException& e)
    {
        auto* exception = reinterpret_cast<script::Exception*>(e.object);
        // The C string is owned by the caller. It is copied into out and then freed. A null
        // message reads as "", the same as no exception, so only a text that is not empty proves
        // that f raised.
        char* text = script::StringToCString(exception->get_Message());
        std::string out = text != nullptr ? text : "";
        std::free(text);
        return out;
    }
    return "";
}
} // namespace

// Fixture with one awake Receiver on the hero. The trace is cleared after the wake, so a test
// starts with an empty one.
class MessagingTest : public ScriptComponentWorld
{
protected:
    void SetUp() override
    {
        ScriptComponentWorld::SetUp();
        hero = NewGameObject("Hero");
        receiver = AddBehaviour(hero, "Receiver");
        Wake(receiver);
        Trace().clear();
    }
    const CommonCorlibClasses& Corlib() const { return manager->GetCommonClasses(); }
    // value is a by-value parameter, so its address is good for the length of the call. Its C++
    // type decides which bytes are boxed and has to fit klass: a float for floatSingle, an int64_t
    // for int64.
    template <class T> ScriptingObjectPtr Box(ScriptingClassPtr klass, T value) { return ScriptingBox(klass, &value); }
    ScriptingObjectPtr Text(const char* s) { return reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(s)); }
    // Looks in the Receiver class only, so it does not serve the methods of other scripts.
    ScriptingMethodRef Method(const char* name) { return GetScriptMethodCached(TestClass("Receiver"), name); }
    // The general call; the exception it reports.
    ScriptingObjectPtr Call(const char* method, ScriptingObjectPtr value)
    {
        // Stays null unless the call reports an exception, so a null result means that the call
        // raised nothing. The method's own return value is dropped.
        ScriptingObjectPtr exception = nullptr;
        CallMethodWithArgument(*receiver, Method(method), value, &exception);
        return exception;
    }

    GameObject* hero = nullptr;
    MonoBehaviour* receiver = nullptr;
};

TEST_F(MessagingTest, OneArgumentIsPassedConvertedOrRoutedToInvokeMember)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ZazavEngine::Vector3 v{1.0f, 2.0f, 3.0f};
    // trace is either the one entry the method writes or, with the prefix "InvokeMember ", the
    // mark of a value that could not be passed directly. Floating-point values become an int by
    // cutting off the fraction, so 2.7 gives 2 and -2.7 gives -2, and NaN gives 0. Int32, single
    // and double convert among each other as shown, while Boolean, Int64 and String do not convert
    // and are routed.
    struct Case
    {
        const char* method;
        ScriptingObjectPtr value;
        const char* trace;
    } cases[] = {
        {"TakeInt", Box(Corlib().floatSingle, 2.7f), "TakeInt 2"},
        {"TakeInt", Box(Corlib().floatSingle, -2.7f), "TakeInt -2"},
        {"TakeInt", Box(Corlib().floatDouble, 1e20), "TakeInt 2147483647"},   // saturated
        {"TakeInt", Box(Corlib().floatDouble, -1e20), "TakeInt -2147483648"}, // saturated
        {"TakeInt", Box(Corlib().floatSingle, nan), "TakeInt 0"},
        {"TakeInt", Box(Corlib().int32, 7), "TakeInt 7"},
        {"TakeInt", Text("7"), "InvokeMember TakeInt String"},
        {"TakeInt", Box(Corlib().boolean, uint8_t(1)), "InvokeMember TakeInt Boolean"},
        {"TakeDouble", Box(Corlib().int32, 5), "TakeDouble 5.000000"},
        {"TakeDouble", Box(Corlib().floatSingle, 0.5f), "TakeDouble 0.500000"},
        {"TakeFloat", Box(Corlib().floatDouble, 0.25), "TakeFloat 0.250000"},
        {"TakeFloat", Box(Corlib().int64, int64_t(3)), "InvokeMember TakeFloat Int64"},
        {"TakeString", Text("hi"), "TakeString hi"},
        {"TakeString", Box(Corlib().int32, 1), "InvokeMember TakeString Int32"},
        {"TakeObject", Box(Corlib().int32, 1), "TakeObject"},
        {"TakeVector", ScriptingBox(EngineClass("Vector3"), &v), "TakeVector 1.000000"},
        {"TakeVector", Box(Corlib().int32, 1), "InvokeMember TakeVector Int32"},
        {"TakeComponent", receiver->GetInstance(), "TakeComponent"}, // a subclass
        {"TakeComponent", NewPlainObject(), "InvokeMember TakeComponent NotDerived"},
        {"NoArgs", Box(Corlib().int32, 1), "NoArgs"}, // the value is dropped
    };
    for (const Case& c : cases)
    {
        // The whole trace is compared for each row, so it has to start empty.
        Trace().clear();
        ScriptingObjectPtr exception = Call(c.method, c.value);
        // 13 is the length of the prefix with its space. In these rows the rest of the text only
        // labels a failure.
        if (std::strncmp(c.trace, "InvokeMember ", 13) == 0)
        {
            // Routed to the engine API's InvokeMember, whose reflection finds
            // no overload taking the value as it is.
            EXPECT_TRUE(Trace().empty()) << c.trace;
            // The check comes before the class is read, since ObjectGetClass needs an object.
            ASSERT_NE(exception, nullptr) << c.trace;
            EXPECT_STREQ(script::ClassGetName(script::ObjectGetClass(reinterpret_cast<script::Object*>(exception))),
                         "MissingMethodException")
                << c.trace;
        }
        else
        {
            EXPECT_EQ(exception, nullptr) << c.method;
            EXPECT_EQ(Trace(), Strings{c.trace}) << c.method << " -> " << c.trace;
        }
    }
}

TEST_F(MessagingTest, AMissingOrSurplusArgumentIsLoggedAndCallsNothing)
{
    LogCapture log;
    // A null value counts as no argument at all, so a method with one parameter is refused.
    Call("TakeInt", nullptr);
    Call("TwoArgs", Box(Corlib().int32, 1));
    // Both calls were refused before the method ran, and the reason went to the log.
    EXPECT_TRUE(Trace().empty());
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Failed to call function TakeInt of class ScriptCacheTest.Receiver\nCalling "
                                        "function TakeInt with no parameters but the function requires 1.");
    EXPECT_EQ(log.Entries()[1].message, "Failed to call function TwoArgs of class ScriptCacheTest.Receiver\nCalling "
                                        "function TwoArgs with 1 parameter but the function requires 2.");
    // A raising method hands its exception back; the message call logs it.
    EXPECT_NE(Call("Raises", nullptr), nullptr);
    // Still the two entries from above: the general call returns the exception and leaves
    // reporting to its caller.
    EXPECT_EQ(log.Entries().size(), 2u);
    // The message call has no way to hand the exception on, so it logs it and returns null.
    EXPECT_EQ(CallMessageMethod(*receiver, Method("Raises"), nullptr), nullptr);
    EXPECT_TRUE(log.Contains("receiver failed"));
}

TEST_F(MessagingTest, OnlyADeclaredEnumeratorResultStartsACoroutine)
{
    // The routine takes its first step inside the call, so r0 is in the trace before the coroutine
    // is returned.
    Coroutine* c = CallMessageMethod(*receiver, Method("Routine"), nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(Trace(), Strings{"r0"});
    // Declared as object: the enumerator is returned and never stepped.
    EXPECT_EQ(CallMessageMethod(*receiver, Method("RoutineAsObject"), nullptr), nullptr);
    EXPECT_EQ(Trace(), Strings{"r0"});
    // The one record belongs to Routine. The enumerator declared as object never got one.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 1);
}

TEST_F(MessagingTest, CoroutinesByNameAndFromEnumerators)
{
    LogCapture log;
    // Ends within its first step: no coroutine, no handle.
    EXPECT_EQ(StartCoroutineByName(*receiver, "Instant", nullptr), nullptr);
    // The second argument of YieldNull decides whether the enumerator outlasts its first step.
    // With 0 it ends there and there is no handle; with 1 it waits once and gets one.
    EXPECT_EQ(StartCoroutineFromEnumerator(*receiver, sc_test::YieldNull("e", 0).Get()), nullptr);
    ScriptingObjectPtr handle = StartCoroutineFromEnumerator(*receiver, sc_test::YieldNull("e", 1).Get());
    ASSERT_NE(handle, nullptr);
    // What a script receives is the engine's managed Coroutine object, not the enumerator it
    // passed in.
    EXPECT_EQ(ScriptingObjectGetClass(handle), EngineClass("Coroutine"));

    EXPECT_EQ(StartCoroutineByName(*receiver, "NoSuchMethod", nullptr), nullptr);
    EXPECT_EQ(log.Count("Coroutine 'NoSuchMethod' couldn't be started!"), 1u);

    // From here both ways of starting are refused because the game object is inactive.
    hero->SetActive(false);
    EXPECT_EQ(StartCoroutineByName(*receiver, "Routine", nullptr), nullptr);
    EXPECT_EQ(StartCoroutineFromEnumerator(*receiver, sc_test::YieldNull("f", 1).Get()), nullptr);
    // The start by name puts the method's name into its message; the start from an enumerator has
    // no name to give.
    EXPECT_EQ(log.Count("Coroutine 'Routine' couldn't be started because the the game object 'Hero' is inactive!"), 1u);
    EXPECT_EQ(log.Count("Coroutine couldn't be started because the the game object 'Hero' is inactive!"), 1u);
    // The single e0 comes from the enumerator that waits once. Neither f0 nor r0 appears, so the
    // refused routines were not stepped at all.
    EXPECT_EQ(Trace(), (Strings{"i0", "e0"}));
}

TEST_F(MessagingTest, StoppingByNameStopsTheOldestMatchOnly)
{
    // Both starts run their first step at once, so two r0 entries precede the stop and are cleared
    // below.
    Coroutine* first = StartCoroutineByName(*receiver, "Routine", nullptr);
    Coroutine* second = StartCoroutineByName(*receiver, "Routine", nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    receiver->StopCoroutine("Routine");
    Trace().clear();
    Frame();
    FramePass();
    // Two running routines would give two r1 entries. One entry shows that the stop by name took a
    // single routine and left the other waiting.
    EXPECT_EQ(Trace(), Strings{"r1"});
    // The stopped routine has no record left, and the other ended after r1.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 0);
}

TEST_F(MessagingTest, TheCoroutineBindingsInsistOnAScriptComponent)
{
    using StartAuto = ScriptingObjectPtr(ScriptingObjectPtr, ScriptingObjectPtr);
    using StopAuto = void(ScriptingObjectPtr, ScriptingObjectPtr);
    // The bindings are called directly with managed objects, which passes the component check a
    // value that is not a script.
    auto* start = Binding<StartAuto>("ZazavEngine.MonoBehaviour::StartCoroutine_Auto_Internal");
    auto* stopVia = Binding<StopAuto>("ZazavEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto");
    auto* stopAuto = Binding<StopAuto>("ZazavEngine.MonoBehaviour::StopCoroutine_Auto");
    ASSERT_NE(start, nullptr);
    // A transform is a real component with a valid managed object, but it is no MonoBehaviour, so
    // the refusal must come from the type and not from a null.
    ScriptingObjectPtr transform = ScriptingWrapperFor(hero->GetTransform());
    ASSERT_NE(transform, nullptr);
    ScriptingObjectPtr routine = sc_test::YieldNull("x", 1).Get();
    EXPECT_EQ(RaisedMessage([&] { start(transform, routine); }), "Coroutines can only be started from a MonoBehaviour");
    EXPECT_EQ(RaisedMessage([&] { stopVia(transform, routine); }), "Coroutines can only be stopped on a MonoBehaviour");
    // With a proper script component the routine is checked next. A null routine or handle raises
    // an exception whose message is "(null)".
    EXPECT_EQ(RaisedMessage([&] { start(receiver->GetInstance(), nullptr); }), "(null)");
    EXPECT_EQ(RaisedMessage([&] { stopAuto(receiver->GetInstance(), nullptr); }), "(null)");
    // The refused start did not step the enumerator, so the same routine can still be started from
    // its beginning below.
    EXPECT_TRUE(Trace().empty());

    ScriptingObjectPtr handle = start(receiver->GetInstance(), routine);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 1);
    stopAuto(receiver->GetInstance(), handle);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 1); // kept for its handle
    // Releasing the handle drops what kept the stopped coroutine's record, so the count falls to 0
    // only now.
    Binding<void(ScriptingObjectPtr)>("ZazavEngine.Coroutine::ReleaseCoroutine")(handle);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 0);
}

TEST_F(MessagingTest, InvokeSchedulesByNameAndCancelsOnlyItsOwnCalls)
{
    // The arguments after the name are the delay and the repeat rate, both in seconds; a rate of 0
    // asks for a single call.
    InvokeMethodDelayed(*receiver, "NoArgs", 0.05f, 0.0f);
    InvokeMethodDelayed(*receiver, "TakeInt", 0.05f, 0.0f); // needs an argument: nothing happens when due
    // Scheduling an unknown method raises nothing here, and it leaves no entry in the trace below.
    InvokeMethodDelayed(*receiver, "NoSuchMethod", 0.0f, 0.0f);
    EXPECT_TRUE(IsInvokingByName(*receiver, "NoArgs"));
    EXPECT_TRUE(IsInvokingAll(*receiver));
    // The waiting routine shares the delayed calls with the invocations, so it shows whether a
    // cancel reaches too far.
    StartCoroutineByName(*receiver, "Routine", nullptr);
    // Only the call with this name goes; NoArgs, due at the same time, stays scheduled.
    CancelInvokeByName(*receiver, "TakeInt");
    EXPECT_FALSE(IsInvokingByName(*receiver, "TakeInt"));
    EXPECT_TRUE(IsInvokingByName(*receiver, "NoArgs"));

    LogCapture log;
    // Six frames of 0.02 make 0.12 seconds, well past the delay of 0.05. The routine's r1 needs no
    // delay and therefore comes before NoArgs.
    for (int i = 0; i < 6; ++i)
    {
        Frame(0.02);
        FramePass();
    }
    // Rate 0 runs once; the coroutine's wait was never cancelled.
    EXPECT_EQ(Trace(), (Strings{"r0", "r1", "NoArgs"}));
    EXPECT_FALSE(IsInvokingAll(*receiver));

    // A repeating call would keep running, so its absence after the cancel is easy to see.
    InvokeMethodDelayed(*receiver, "NoArgs", 0.0f, 0.02f);
    StartCoroutineByName(*receiver, "Routine", nullptr);
    CancelInvokeAll(*receiver);
    EXPECT_FALSE(IsInvokingAll(*receiver));
    Trace().clear();
    Frame(0.02);
    FramePass();
    // NoArgs was cancelled and is missing, while the routine still took its next step: cancelling
    // all invocations does not touch coroutines.
    EXPECT_EQ(Trace(), Strings{"r1"});
}

TEST_F(MessagingTest, RepeatRatesMustBeZeroOrAboveTheLimit)
{
    // One rate below the limit, a negative one, and the limit itself, which is refused too. Zero
    // is accepted and means a single call, as the tests above use it.
    for (float rate : {0.000001f, -1.0f, 0.00001f})
    {
        EXPECT_EQ(RaisedMessage([&] { InvokeMethodDelayed(*receiver, "NoArgs", 0.0f, rate); }),
                  "Invoke repeat rate has to be larger than 0.00001F)")
            << rate;
    }
    // The rate is checked before anything is scheduled, so a refused call leaves nothing pending.
    EXPECT_FALSE(IsInvokingAll(*receiver));
    InvokeMethodDelayed(*receiver, "NoArgs", 0.0f, 0.02f);
    for (int i = 0; i < 3; ++i)
    {
        Frame(0.02);
        FramePass();
    }
    // The first call is due at once and the rate equals the frame time, so each of the three
    // frames brings one call.
    EXPECT_EQ(Trace(), (Strings{"NoArgs", "NoArgs", "NoArgs"}));
}

TEST_F(MessagingTest, ADueInvocationWithoutAnInstanceDoesNothing)
{
    InvokeMethodDelayed(*receiver, "NoArgs", 0.0f, 0.0f);
    // The call was scheduled while the instance existed. It is still pending when the managed
    // object is taken away, and comes due without one.
    receiver->SetManagedWrapper(nullptr);
    Frame(0.02);
    FramePass();
    EXPECT_TRUE(Trace().empty());
}

TEST_F(MessagingTest, EngineMessagesHonourTheirOptionsAndParameterTypes)
{
    MonoBehaviour* b = AddBehaviour(hero, "EngineMessages");
    Wake(b);
    MessageHandler& handler = GetMessageHandler();
    // The lambda returns nothing because ASSERT_GE leaves the function it stands in with a plain
    // return. The index must be found first, since the engine addresses messages by number.
    auto send = [&](const char* name, MessageData data)
    {
        int index = handler.FindMessageIndex(name);
        ASSERT_GE(index, 0) << name;
        HandleEngineMessage(b, index, data);
    };
    MessageData none;
    EXPECT_TRUE(CanHandleEngineMessage(b, handler.FindMessageIndex("OnWillRenderObject"), none));
    // The answer depends on the script's own methods: Receiver has no OnWillRenderObject.
    EXPECT_FALSE(CanHandleEngineMessage(receiver, handler.FindMessageIndex("OnWillRenderObject"), none));
    send("OnWillRenderObject", MessageData());
    // The payload is an integer with a type beside it. For a bool, 1 arrives as true and traces
    // "paused"; the 0 sent further down traces "resumed".
    send("OnApplicationPause", MessageData(TypeOf<bool>(), 1));
    float force = 2.5f;
    uint32_t bits;
    // The float travels as its bit pattern inside the integer. Converting the value instead would
    // cut 2.5 to 2, and the receiver would read the wrong number.
    std::memcpy(&bits, &force, sizeof bits);
    send("OnJointBreak", MessageData(TypeOf<float>(), intptr_t(bits)));
    // Objects travel as their address. The parameter is a Component, and the receiver's instance
    // fits because its class derives from it.
    send("OnControllerColliderHit",
         MessageData(TypeOf<MonoObject>(), reinterpret_cast<intptr_t>(receiver->GetInstance())));
    EXPECT_EQ(Trace(), (Strings{"OnWillRenderObject", "paused", "OnJointBreak 2.500000", "OnControllerColliderHit"}));

    LogCapture log;
    Trace().clear();
    // An object of an unrelated class is held against the parameter type first, so the method is
    // not run and the mismatch is logged.
    send("OnControllerColliderHit", MessageData(TypeOf<MonoObject>(), reinterpret_cast<intptr_t>(NewPlainObject())));
    EXPECT_EQ(log.Count("OnControllerColliderHit couldn't be called because the expected parameter Component doesn't "
                        "match NotDerived."),
              1u);
    // Option 4: only enabled behaviours receive it.
    b->SetEnabled(false);
    send("OnWillRenderObject", MessageData());
    send("OnApplicationPause", MessageData(TypeOf<bool>(), 0));
    // Both messages went to the disabled behaviour. Only the pause message, which lacks that
    // option, got through.
    EXPECT_EQ(Trace(), Strings{"resumed"});
}

// ---------------------------------------------------------------------------
// Requests of scripts

TEST_F(MessagingTest, SendMessageStopsWhenTheReceiverDestroysItsGameObject)
{
    // This second receiver is never woken and still gets NoArgs: the send goes by the methods a
    // script has.
    AddBehaviour(hero, "Receiver2");
    EXPECT_TRUE(SendMessageToGameObject(*hero, "NoArgs", nullptr));
    EXPECT_EQ(Trace(), (Strings{"NoArgs", "NoArgs2"}));
    // The result tells whether some component took the message, so a name no script has gives
    // false.
    EXPECT_FALSE(SendMessageToGameObject(*hero, "NoSuchMethod", nullptr));

    // Adds a component behind the one that will destroy the object, to show that the send does not
    // go on to it.
    Wake(AddBehaviour(hero, "Receiver"));
    Trace().clear();
    // The ID is read now because hero must not be used once the send has destroyed it. The lookup
    // by ID then shows that the object is gone.
    int32_t id = hero->GetInstanceID();
    EXPECT_TRUE(SendMessageToGameObject(*hero, "DestroySelf", nullptr));
    EXPECT_EQ(Trace(), Strings{"DestroySelf"}); // the second receiver got nothing
    EXPECT_EQ(instance_id_map_detail::FindLive(id), nullptr);
}

TEST_F(MessagingTest, SendsToInactiveObjectsFindNoReceiverAndAwakeSendsAreWarnedAbout)
{
    hero->SetActive(false);
    EXPECT_FALSE(SendMessageToGameObject(*hero, "NoArgs", nullptr));
    EXPECT_TRUE(Trace().empty());
    hero->SetActive(true);
    LogCapture log;
    {
        // The state lasts until the end of the block, so the send after it is not warned about.
        ScriptCallbackStateScope awake(kScriptCallbackInAwake);
        // The warning does not stop the message; it is delivered and the result is true.
        EXPECT_TRUE(SendMessageToGameObject(*hero, "NoArgs", nullptr));
    }
    EXPECT_EQ(log.Count("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate."), 1u);
    // Takes a C string and hands it to the method as a managed string.
    EXPECT_TRUE(SendScriptMessage(*hero, "TakeString", "from a plug-in"));
    EXPECT_EQ(Trace(), (Strings{"NoArgs", "TakeString from a plug-in"}));
}

TEST_F(MessagingTest, BroadcastsSkipDestroyedChildrenAndUpwardsReachesAncestors)
{
    // The tree is Hero with First and Second, and Grandchild below First. Each one carries a
    // Receiver, so an undisturbed broadcast would leave four entries.
    GameObject* first = NewGameObject("First", hero);
    GameObject* second = NewGameObject("Second", hero);
    GameObject* grandchild = NewGameObject("Grandchild", first);
    for (GameObject* go : {first, second, grandchild})
        Wake(AddBehaviour(go, "Receiver"));
    EXPECT_TRUE(BroadcastMessageToGameObject(*hero, "DestroyChild", nullptr));
    // The hero destroyed First (and its grandchild) before they were reached.
    EXPECT_EQ(Trace(), (Strings{"DestroyChild", "DestroyChild"}));

    GameObject* leaf = NewGameObject("Leaf", second);
    Wake(AddBehaviour(leaf, "Receiver"));
    Trace().clear();
    // The way up is Leaf, Second, Hero, and each has one Receiver, which makes three entries.
    EXPECT_TRUE(SendMessageUpwardsToGameObject(*leaf, "NoArgs", nullptr));
    EXPECT_EQ(Trace(), (Strings{"NoArgs", "NoArgs", "NoArgs"}));
}

TEST_F(MessagingTest, DestroyWithoutDelayDisablesTheObjectAndItsDirectChildren)
{
    GameObject* child = NewGameObject("Child", hero);
    GameObject* grandchild = NewGameObject("Grandchild", child);
    MonoBehaviour* c = AddBehaviour(child, "Receiver");
    MonoBehaviour* g = AddBehaviour(grandchild, "Receiver");
    Wake(c);
    Wake(g);
    // Only the disabling happens at once. The destruction itself waits as the one delayed call
    // counted below, so the behaviours can still be read here.
    DestroyObjectFromScripting(hero->GetInstanceID(), 0.0f);
    EXPECT_FALSE(receiver->GetEnabled());
    EXPECT_FALSE(c->GetEnabled());
    // The disabling goes one level down and no further, so the grandchild's behaviour stays
    // enabled until the object is destroyed.
    EXPECT_TRUE(g->GetEnabled());
    EXPECT_EQ(GetDelayedCallManager()->GetCallCount(), 1u);

    // A behaviour alone is disabled at once too; with a delay nothing yet.
    GameObject* other = NewGameObject("Other");
    MonoBehaviour* o = AddBehaviour(other, "Receiver");
    Wake(o);
    DestroyObjectFromScripting(o->GetInstanceID(), 1.0f);
    EXPECT_TRUE(o->GetEnabled());
    // A negative delay acts like none: the behaviour is disabled at once, although an earlier
    // request with a delay is already pending.
    DestroyObjectFromScripting(o->GetInstanceID(), -1.0f);
    EXPECT_FALSE(o->GetEnabled());

    LogCapture log;
    // Play mode is off for this one request, which is refused with a message, and is restored
    // before the check.
    SetPlayModeFlag(false);
    DestroyObjectFromScripting(other->GetInstanceID(), 0.0f);
    SetPlayModeFlag(true);
    EXPECT_EQ(log.Count("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice "
                        "if you really want to destroy something in edit mode. Since this will destroy objects "
                        "permanently."),
              1u);
}

TEST_F(MessagingTest, UnloadAssetRefusesSceneObjectsAndUnloadsAssets)
{
    LogCapture log;
    // Null is ignored without a message, so the single entry below belongs to the hero.
    UnloadAssetFromScripting(nullptr);
    UnloadAssetFromScripting(hero);
    EXPECT_EQ(log.Count("UnloadAsset can only be used on assets;"), 1u);
    // Marking both objects as persistent gets them past the scene object check, so they reach the
    // second refusal, for game objects and components.
    Object::SetIsPersistent(hero, true);
    Object::SetIsPersistent(receiver, true);
    UnloadAssetFromScripting(hero);
    UnloadAssetFromScripting(receiver);
    // The marks are taken back because both are scene objects that the fixture still has to clean
    // up.
    Object::SetIsPersistent(hero, false);
    Object::SetIsPersistent(receiver, false);
    EXPECT_EQ(log.Count("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                        "Components or AssetBundles"),
              2u);
    // A scriptable object asset goes from memory.
    MonoBehaviour* asset = NewTestObject<MonoBehaviour>();
    asset->SetScript(NewScript("Scriptable")->GetInstanceID());
    // The ID is kept because the asset pointer is no longer valid after the unload.
    int32_t id = asset->GetInstanceID();
    Object::SetIsPersistent(asset, true);
    UnloadAssetFromScripting(asset);
    EXPECT_EQ(instance_id_map_detail::FindLive(id), nullptr);
    // One refusal for the scene object and two for the persistent ones; unloading the scriptable
    // object logged nothing.
    EXPECT_EQ(log.Entries().size(), 3u);
}

// Start-up installs the scripting bridge's delivery behind the plug-in
// message queue: a queued message reaches the named object's behaviours.
TEST_F(MessagingTest, PlugInMessagesReachScriptComponentsThroughTheInstalledSender)
{
    // The scene manager and an active scene are set up before Courier is created, so the object
    // belongs to that scene when the message looks for it by name.
    CreateRuntimeSceneManager();
    GetRuntimeSceneManager()->CreateAndActivateEmptyScene();
    Wake(AddBehaviour(NewGameObject("Courier"), "Receiver"));
    InstallScriptMessageHook();
    // Queuing only stores the message; the script is called in DispatchScriptMessages, so the hook
    // has to stay installed until that returns.
    QueueScriptMessage("Courier", "TakeString", "hello");
    // A message that no method takes must not disturb the one before it, and it adds nothing to
    // the trace.
    QueueScriptMessage("Courier", "NoSuchMethod", "");
    DispatchScriptMessages();
    RemoveScriptMessageHook();
    DestroyRuntimeSceneManager();
    EXPECT_EQ(Trace(), Strings{"TakeString hello"});
}

// The handler registered with the class reaches a game object's script
// components through the engine's message dispatch.
TEST_F(MessagingTest, EngineMessagesSentToAGameObjectReachItsScripts)
{
    Wake(AddBehaviour(hero, "EngineMessages"));
    // The hero also carries a Receiver, which does not handle this message. One component that
    // does is enough for the game object to answer true.
    EXPECT_TRUE(hero->WillHandleMessage(kOnWillRenderObject));
    MessageData none;
    // Goes through the game object's dispatch and not through HandleEngineMessage directly, so it
    // also covers the handler's registration.
    hero->SendMessageAny(kOnWillRenderObject, none);
    MessageData paused(TypeOf<bool>(), 1);
    hero->SendMessageAny(kOnApplicationPause, paused);
    EXPECT_EQ(Trace(), (Strings{"OnWillRenderObject", "paused"}));
}
