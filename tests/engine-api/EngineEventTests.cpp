// Typed engine events of one to four arguments: listener order and changes
// during an invocation, destroyed targets, removal, the call's count and type
// checks, stored listeners (event arguments and a fixed argument) before
// runtime ones, combined callbacks, and the managed members of the instances.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/EngineEvents.h"
#include "engine-api/Object.h"
#include "engine-api/PersistentListener.h"
#include "engine-api/Vector2.h"
#include "platform/scriptruntime/ScriptReflection.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/engine-api/EngineApiFixture.h"

using namespace engine_api_test;
using namespace ZazavEngine::Events;

namespace TestTypedEvents
{
// Listeners append here in the order they run, so comparing the whole vector checks order,
// arguments and the absence of extra calls at once.
std::vector<std::string> g_Log;
// Its address serves as a non-null native pointer that makes a Target count as alive; the value is
// not used.
int g_NativeStandIn = 0;

class FloatEvent;

class Target : public ZazavEngine::Object
{
public:
    // Registered as a managed field below, so the collector can see the string that it refers to.
    script::String* m_Label = nullptr;
    // AddLate receives nothing but the float, so the event and the callback to add reach it
    // through these statics.
    static inline FloatEvent* s_Event = nullptr;
    static inline script::Delegate* s_Late = nullptr;

    std::string Label() const { return Utf8(m_Label); }
    // std::to_string writes six decimals for a float, so 0.5 appears in the log as 0.500000.
    void TakeFloat(float v) { g_Log.push_back(Label() + ".Float " + std::to_string(v)); }
    void TakeInt(int32_t v) { g_Log.push_back(Label() + ".Int " + std::to_string(v)); }
    void TakeBool(bool v) { g_Log.push_back(Label() + (v ? ".Bool true" : ".Bool false")); }
    void TakeTwo(script::String* s, int32_t v) { g_Log.push_back(Label() + ".Two " + Utf8(s) + " " + std::to_string(v)); }
    // Takes four different kinds of value, an integer, two structs and a reference, to show that
    // each one arrives in its own position.
    void TakeFour(int32_t i, ZazavEngine::Vector2 v, ZazavEngine::Color c, script::String* s)
    {
        g_Log.push_back(Label() + ".Four " + std::to_string(i) + " " + std::to_string(v.x) + "," + std::to_string(v.y) +
                        " " + std::to_string(c.g) + " " + Utf8(s));
    }
    // Raises without logging, so the log of a failed invocation ends with the listener before it.
    void FailFloat(float) { script::RaiseInvalidOperation("listener failed"); }
    // Adds a listener to the event it hears.
    void AddLate(float v);
};

// A concrete class over the generic event, as a program would declare one for its own use.
class FloatEvent : public ScriptEvent<float>
{
};

void Target::AddLate(float v)
{
    // Logs before adding, so the entry shows that the listener ran in the current invocation.
    g_Log.push_back(Label() + ".AddLate " + std::to_string(v));
    s_Event->AddListener(s_Late);
}

void Register(script::ImageBuilder& b)
{
    // The engine image has to be open first, because the classes registered here take their
    // parents from it.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    // The methods are registered so that MethodOf can find them by name and callbacks can be bound
    // to them by reflection.
    b.Class<Target>("TestTypedEvents", "Target")
        .Parent<ZazavEngine::Object>()
        .Field("m_Label", &Target::m_Label)
        .Method(ZZ_MEMBER(Target, TakeFloat))
        .Method(ZZ_MEMBER(Target, TakeInt))
        .Method(ZZ_MEMBER(Target, TakeBool))
        .Method(ZZ_MEMBER(Target, TakeTwo))
        .Method(ZZ_MEMBER(Target, TakeFour))
        .Method(ZZ_MEMBER(Target, FailFloat))
        .Method(ZZ_MEMBER(Target, AddLate));
    // The parent is a constructed generic class with no fixed C++ registration name here, so it is
    // passed as the runtime class that EventClass returns.
    b.Class<FloatEvent>("TestTypedEvents", "FloatEvent").Parent(ScriptEvent<float>::EventClass()).Serializable();
}
} // namespace TestTypedEvents

namespace
{
using TestTypedEvents::FloatEvent;
using TestTypedEvents::g_Log;
using TestTypedEvents::Target;
using FourEvent = ScriptEvent<int32_t, ZazavEngine::Vector2, ZazavEngine::Color, script::String*>;

class EngineEventTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        // Registrars stay for the whole process while the runtime restarts with each test, so the
        // registrar is added once but the image is opened every time.
        static bool added = false;
        if (!added)
            script::AddImageRegistrar("TestTypedEvents.dll", &TestTypedEvents::Register);
        added = true;
        EngineApiTest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "TestTypedEvents.dll"), nullptr);
        g_Log.clear();
    }

    Target* NewTarget(const char* label)
    {
        auto* t = script::New<Target>();
        t->m_Label = script::StringNew(label);
        // Without a native pointer the events would treat the target as destroyed and skip it.
        t->m_NativePtr = &TestTypedEvents::g_NativeStandIn;
        return t;
    }
    static FloatEvent* NewFloatEvent()
    {
        FloatEvent* e = NewEvent<FloatEvent>();
        // The object must be of the derived class, not of the generic event it inherits from.
        EXPECT_EQ(script::ClassGetName(script::ObjectGetClass(e)), std::string("FloatEvent"));
        return e;
    }
    static script::Method* MethodOf(script::Object* o, const char* name)
    {
        // An argument count of -1 matches a method of this name with whatever number of arguments.
        return script::ClassGetMethodFromName(script::ObjectGetClass(o), name, -1);
    }
    // Makes a new delegate on each call. A removal with a second OnFloat of the same target and
    // method therefore depends on equality of those two, not on the same object.
    static script::Delegate* OnFloat(Target* t, const char* name = "TakeFloat")
    {
        return ScriptEvent<float>::Callback(t, MethodOf(t, name));
    }
    // Puts a listener straight into the event's stored list, as if it had been saved with the
    // event. The mode decides whether it gets the event's arguments or a fixed one, and the
    // returned listener lets the caller set that fixed value. The event's m_PersistentCalls must
    // exist already.
    static PersistentListener* AddStored(SerializedEventBase* e, Target* target, const char* method, ListenerMode mode)
    {
        auto* l = PersistentListener::New();
        l->m_Target = target;
        l->m_MethodName = script::StringNew(method);
        l->m_Mode = mode;
        e->m_PersistentCalls->m_Calls->Add(l);
        return l;
    }
    // Hides the fixture header's function of the same name inside these tests. It returns the
    // exception's class name without its namespace, or an empty text when nothing is raised.
    template <class F> static std::string Raised(F f)
    {
        try
        {
            f();
        }
        catch (const script::ManagedException& e)
        {
            return script::ClassGetName(script::ObjectGetClass(e.object));
        }
        return "";
    }
    static script::Object* BoxedInt(int32_t v) { return script::Box(script::ClassOf<int32_t>(), &v); }
    static script::Object* BoxedFloat(float v) { return script::Box(script::ClassOf<float>(), &v); }
};

TEST_F(EngineEventTest, RuntimeListenersRunInOrderEachWithTheArgument)
{
    FloatEvent* e = NewFloatEvent();
    e->AddListener(OnFloat(NewTarget("a")));
    e->AddListener(OnFloat(NewTarget("b")));
    e->Invoke(0.5f);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"a.Float 0.500000", "b.Float 0.500000"}));
    // The argument array is made once and reused.
    script::Array* array = e->m_InvokeArray.Get();
    // A second invocation with another value must find the same array object, whose length is the
    // number of event arguments.
    e->Invoke(1.0f);
    EXPECT_EQ(e->m_InvokeArray.Get(), array);
    EXPECT_EQ(script::ArrayLength(array), 1);
}

TEST_F(EngineEventTest, AListenerAddedDuringAnInvocationRunsFromTheNextOne)
{
    FloatEvent* e = NewFloatEvent();
    Target* adder = NewTarget("adder");
    Target::s_Event = e;
    Target::s_Late = OnFloat(NewTarget("late"));
    e->AddListener(ScriptEvent<float>::Callback(adder, MethodOf(adder, "AddLate")));
    // The late listener joins the event while this call is running, yet the log shows the adder
    // alone: the running invocation does not pick up the change.
    e->Invoke(1.0f);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"adder.AddLate 1.000000"}));
    g_Log.clear();
    // The adder is removed first, so the second invocation logs the late listener by itself and
    // does not add it again.
    e->RemoveListener(ScriptEvent<float>::Callback(adder, MethodOf(adder, "AddLate")));
    e->Invoke(2.0f);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"late.Float 2.000000"}));
}

TEST_F(EngineEventTest, ADestroyedTargetIsSkippedAndTheRestRun)
{
    FloatEvent* e = NewFloatEvent();
    Target* dead = NewTarget("dead");
    e->AddListener(OnFloat(dead));
    e->AddListener(OnFloat(NewTarget("alive")));
    // The target dies after it was added, so its state has to be checked when the event is invoked
    // and not just when the listener is registered.
    dead->m_NativePtr = nullptr;
    e->Invoke(3.0f);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"alive.Float 3.000000"}));
}

TEST_F(EngineEventTest, RemoveListenerDropsEveryCallOfThatTargetAndMethod)
{
    FloatEvent* e = NewFloatEvent();
    Target* twice = NewTarget("twice");
    e->AddListener(OnFloat(twice));
    e->AddListener(OnFloat(twice, "FailFloat"));  // same target, another method: stays
    e->AddListener(OnFloat(NewTarget("other")));
    e->AddListener(OnFloat(twice));
    // One removal drops both TakeFloat calls of this target, the first and the last added. The
    // FailFloat call stays until its own removal; had it remained, the invocation would raise.
    e->RemoveListener(OnFloat(twice));
    e->RemoveListener(OnFloat(twice, "FailFloat"));
    e->Invoke(1.0f);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"other.Float 1.000000"}));
    EXPECT_EQ(Raised([&] { e->RemoveListener(nullptr); }), "NullReferenceException");
}

TEST_F(EngineEventTest, CallInvocationChecksRaiseBeforeAnythingRuns)
{
    Target* t = NewTarget("t");
    // The tests below drive this single call directly with an object array, without the typed
    // event that would build the array itself.
    EventCallCore* call = FloatEvent::New()->CreateCall(t, MethodOf(t, "TakeFloat"));
    script::Object* text = script::StringNew("x");
    struct Case
    {
        const char* what;
        std::vector<script::Object*> args;
        const char* raised;
    };
    // The rows cover a wrong count, wrong types and a null for a value type. An int is not widened
    // to a float: the boxed type has to match exactly.
    const std::vector<Case> cases = {
        {"two arguments", {BoxedFloat(1.0f), BoxedFloat(2.0f)}, "ArgumentException"},
        {"no argument", {}, "ArgumentException"},
        {"a text for a float", {text}, "ArgumentException"},
        {"an int for a float", {BoxedInt(1)}, "ArgumentException"},
        {"null for a float", {nullptr}, "NullReferenceException"},
        {"a float", {BoxedFloat(0.25f)}, ""},
    };
    for (const Case& c : cases)
    {
        g_Log.clear();
        auto args = script::ArrayOf<script::Object*>::New(static_cast<int32_t>(c.args.size()));
        for (size_t i = 0; i < c.args.size(); ++i)
            args[static_cast<int32_t>(i)] = c.args[i];
        EXPECT_EQ(Raised([&] { call->Invoke(args); }), c.raised) << c.what;
        // A rejected call leaves the log empty, so the checks come before the listener runs; the
        // accepted one leaves a single entry.
        EXPECT_EQ(g_Log.size(), *c.raised ? 0u : 1u) << c.what;
    }
    // A default ArrayOf is a null array, which raises a different exception from the empty array
    // in the table above.
    EXPECT_EQ(Raised([&] { call->Invoke(script::ArrayOf<script::Object*>()); }), "NullReferenceException");
    // One count message for every arity.
    auto countMessage = [&](EventCallCore* c, int32_t length) {
        try
        {
            c->Invoke(script::ArrayOf<script::Object*>::New(length));
        }
        catch (const script::ManagedException& e)
        {
            return Utf8(static_cast<script::Exception*>(e.object)->get_Message());
        }
        return std::string();
    };
    // The calls take one and four arguments and are given 2 and 3, so both fail on the count.
    EventCallCore* four = FourEvent::New()->CreateCall(t, MethodOf(t, "TakeFour"));
    // The helper returns an empty text when nothing is raised. Without this check, two missing
    // exceptions would pass the comparison below as equal.
    EXPECT_FALSE(countMessage(call, 2).empty());
    EXPECT_EQ(countMessage(call, 2), countMessage(four, 3));
}

TEST_F(EngineEventTest, CallBindingErrors)
{
    Target* t = NewTarget("t");
    script::Class* callClass = FloatEvent::New()->CallClass();
    auto paramName = [](auto f) {
        try
        {
            f();
        }
        catch (const script::ManagedException& e)
        {
            return Utf8(static_cast<script::ArgumentException*>(e.object)->get_ParamName());
        }
        return std::string("none");
    };
    // With both values null the error names target, so the target is checked before the method.
    EXPECT_EQ(paramName([&] { EventCallCore::New(callClass, nullptr, nullptr); }), "target");
    EXPECT_EQ(paramName([&] { EventCallCore::New(callClass, t, nullptr); }), "method");
    // A method that does not take the event's float.
    EXPECT_EQ(Raised([&] { EventCallCore::New(callClass, t, MethodOf(t, "TakeInt")); }), "ArgumentException");
    // A callback of another type.
    script::Class* intArg = script::ClassOf<int32_t>();
    // A valid callback for an int event, so the failure comes from its type not matching the float
    // call and not from the callback itself.
    script::Delegate* onInt = script::DelegateCreate(EventCallbackClass(&intArg, 1), t, MethodOf(t, "TakeInt"));
    EXPECT_EQ(Raised([&] { EventCallCore::New(callClass, onInt); }), "InvalidCastException");
    // A null callback is accepted, and raises where it is reached.
    FloatEvent* e = NewFloatEvent();
    e->AddListener(OnFloat(NewTarget("first")));
    e->AddListener(nullptr);
    // Adding null succeeds and the listener before it still runs; the error appears when the
    // invocation arrives at the null callback.
    EXPECT_EQ(Raised([&] { e->Invoke(1.0f); }), "NullReferenceException");
    EXPECT_EQ(g_Log, (std::vector<std::string>{"first.Float 1.000000"}));
}

TEST_F(EngineEventTest, StoredListenersRunFirstInStoredOrderAFixedIntPassesSeven)
{
    FloatEvent* e = NewFloatEvent();
    // Added before the stored listeners but expected last, because stored ones run ahead of
    // runtime ones whatever the order of addition.
    e->AddListener(OnFloat(NewTarget("runtime")));
    AddStored(e, NewTarget("stored1"), "TakeFloat", ListenerMode::EventArguments);
    // This listener receives the stored 7 and not the event's 0.5, so its method may take an int
    // although the event carries a float.
    AddStored(e, NewTarget("fixed"), "TakeInt", ListenerMode::IntArgument)->m_Arguments->m_IntArgument = 7;
    AddStored(e, NewTarget("stored2"), "TakeFloat", ListenerMode::EventArguments);
    // TakeInt does not fit the event's float argument, so this listener is left out without an
    // exception and the others still run.
    AddStored(e, NewTarget("nomatch"), "TakeInt", ListenerMode::EventArguments);  // no float method of that name
    e->Invoke(0.5f);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"stored1.Float 0.500000", "fixed.Int 7", "stored2.Float 0.500000",
                                               "runtime.Float 0.500000"}));
    // Both names must denote the same type.
    static_assert(std::is_same_v<FixedArgumentEventCall, CachedInvokableCall>);
}

TEST_F(EngineEventTest, CombinedCallbacksRunInOrderAndAnExceptionStopsTheRest)
{
    FloatEvent* e = NewFloatEvent();
    Target* a = NewTarget("a");
    Target* b = NewTarget("b");
    // The chain grows to a, b, a and loses its last a again, leaving a, b. Removing the first a
    // instead would log b before a and fail.
    EventCallCore* call = e->CreateCall(OnFloat(a));
    call->add_Delegate(OnFloat(b));
    call->add_Delegate(OnFloat(a));
    call->remove_Delegate(OnFloat(a));  // the last occurrence goes
    // Adds the hand-built call as one listener, so the two callbacks combined in it run before the
    // listeners that follow.
    e->AddRuntimeCall(call);
    e->AddListener(OnFloat(a, "FailFloat"));
    e->AddListener(OnFloat(NewTarget("after")));
    // FailFloat raises after the combined call has finished, so both of its entries are logged and
    // the listener labelled after is not reached.
    EXPECT_EQ(Raised([&] { e->Invoke(2.0f); }), "InvalidOperationException");
    EXPECT_EQ(g_Log, (std::vector<std::string>{"a.Float 2.000000", "b.Float 2.000000"}));
}

TEST_F(EngineEventTest, EveryArityCarriesItsValues)
{
    Target* t = NewTarget("t");
    auto* two = ScriptEvent<script::String*, int32_t>::New();
    two->AddListener(ScriptEvent<script::String*, int32_t>::Callback(t, MethodOf(t, "TakeTwo")));
    two->Invoke(script::StringNew("s"), 3);
    auto* four = FourEvent::New();
    four->AddListener(FourEvent::Callback(t, MethodOf(t, "TakeFour")));
    // The same method is attached both as a stored and as a runtime listener, which is why the
    // expected line appears twice. The two routes have to carry the same four values.
    AddStored(four, t, "TakeFour", ListenerMode::EventArguments);
    four->Invoke(4, ZazavEngine::Vector2{1.5f, 2.5f}, ZazavEngine::Color{0.0f, 0.75f, 0.0f, 1.0f}, script::StringNew("x"));
    auto* flag = ScriptEvent<bool>::New();
    flag->AddListener(ScriptEvent<bool>::Callback(t, MethodOf(t, "TakeBool")));
    flag->Invoke(true);
    const std::string fourLine = "t.Four 4 1.500000,2.500000 0.750000 x";
    EXPECT_EQ(g_Log, (std::vector<std::string>{"t.Two s 3", fourLine, fourLine, "t.Bool true"}));
    EXPECT_EQ(script::ArrayLength(four->m_InvokeArray.Get()), 4);
}

TEST_F(EngineEventTest, CallsCallbacksAndArgumentsSurviveACollection)
{
    // The root keeps the event alive through the collection. The target, its callbacks and the
    // argument array are to survive by being reachable from the event.
    script::Rooted<FourEvent> e(FourEvent::New());
    Target* t = NewTarget("t");
    e->AddListener(FourEvent::Callback(t, MethodOf(t, "TakeFour")));
    e->AddListener(FourEvent::Callback(t, MethodOf(t, "TakeFour")));
    e->Invoke(1, ZazavEngine::Vector2{}, ZazavEngine::Color{}, script::StringNew("a"));
    script::Collect();
    // Cleared so that the count of 2 comes from the invocation after the collection alone.
    g_Log.clear();
    e->Invoke(2, ZazavEngine::Vector2{}, ZazavEngine::Color{}, script::StringNew("b"));
    EXPECT_EQ(g_Log.size(), 2u);
    EXPECT_EQ(script::ArrayLength(e->m_InvokeArray.Get()), 4);
}

TEST_F(EngineEventTest, AnEventFilledWithoutItsConstructorStillInvokes)
{
    // As a reader that allocates and fills fields would leave it.
    auto* e = static_cast<FloatEvent*>(script::ObjectNewOrRaise(script::ClassOf<FloatEvent>()));
    e->OnAfterDeserialize();
    // No constructor ran, so the group of stored listeners has to be supplied before AddStored
    // writes into it. Whatever else an invocation needs must be made on demand.
    e->m_PersistentCalls = PersistentListenerGroup::New();
    AddStored(e, NewTarget("stored"), "TakeFloat", ListenerMode::EventArguments);
    e->Invoke(1.5f);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"stored.Float 1.500000"}));
}

TEST_F(EngineEventTest, TheManagedClassesInflateAndInvokeByReflection)
{
    for (const char* name : {"ScriptEvent`1", "ScriptEvent`4", "EventCall`2", "EventCallback`3"})
        EXPECT_NE(EngineClass("ZazavEngine.Events", name), nullptr) << name;
    // An instance the runtime makes on its own, driven through its managed members.
    script::Class* intArg = script::ClassOf<int32_t>();
    // Builds the event over int from the generic definition at run time, without a C++ class for
    // it.
    script::Class* k = script::ClassInflate(ScriptEventDefinition(1), &intArg, 1);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(script::ClassInflate(ScriptEventDefinition(2), &intArg, 1), nullptr);  // wrong count
    script::Object* e = script::ObjectNewOrRaise(k);
    script::Object* exception = nullptr;
    // Allocation alone does not run the constructor, so it is invoked here before the event is
    // used.
    script::ObjectRunConstructor(e, &exception);
    ASSERT_EQ(exception, nullptr);
    Target* t = NewTarget("t");
    script::Delegate* onInt = script::DelegateCreate(EventCallbackClass(&intArg, 1), t, MethodOf(t, "TakeInt"));
    // MethodInvoke takes a reference argument as the object pointer itself, while the int further
    // down is passed by its address.
    void* addArgs[] = {onInt};
    script::MethodInvoke(script::ClassGetMethodFromName(k, "AddListener", 1), e, addArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    int32_t five = 5;
    void* invokeArgs[] = {&five};
    script::MethodInvoke(script::ClassGetMethodFromName(k, "Invoke", 1), e, invokeArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"t.Int 5"}));
    // A prefix test, since the stored type name goes on after the generic class's own name.
    EXPECT_EQ(Utf8(static_cast<SerializedEventBase*>(e)->m_TypeName).rfind("ZazavEngine.Events.ScriptEvent`1", 0), 0u);
    // Its objects are not of a C++ typed event: asking for one afterwards is refused.
    EXPECT_EQ(Raised([] { ScriptEvent<int32_t>::New(); }), "InvalidOperationException");
}
TEST_F(EngineEventTest, ConcurrentCallbackChangesLoseNothing)
{
    Target* t = NewTarget("t");
    // Starts with no callback; the cast is needed to select the overload that takes a delegate.
    EventCallCore* call = FloatEvent::New()->CreateCall(static_cast<script::Delegate*>(nullptr));
    constexpr int kPerThread = 200;
    // Holds the 400 callbacks for the collector, because until its turn to be added a callback is
    // otherwise known just to the C++ vector.
    script::Rooted<script::Array> keep(script::ArrayNew(script::ClassOf<script::Object>(), 2 * kPerThread));
    std::vector<script::Delegate*> callbacks;
    for (int i = 0; i < 2 * kPerThread; ++i)
    {
        callbacks.push_back(OnFloat(t));
        script::ArraySetReference(keep.Get(), i, callbacks.back());
    }
    std::atomic<bool> go{false};
    auto adder = [&](int first) {
        // A thread the runtime did not create has to attach before it works with managed objects,
        // and it detaches before it ends.
        script::Thread* thread = script::ThreadAttach(script::DomainGet());
        // Both threads spin here until the flag is set, so that their additions overlap as much as
        // possible.
        while (!go.load())
        {
        }
        for (int i = first; i < first + kPerThread; ++i)
            call->add_Delegate(callbacks[static_cast<size_t>(i)]);
        script::ThreadDetach(thread);
    };
    std::thread a(adder, 0), b(adder, kPerThread);
    go = true;
    a.join();
    b.join();
    auto args = script::ArrayOf<script::Object*>::New(1);
    args[0] = BoxedFloat(1.0f);
    call->Invoke(args);
    // Each callback logs one line, so two threads with 200 additions apiece give 400. If one
    // thread overwrote the other's change to the chain, the count would be lower.
    EXPECT_EQ(g_Log.size(), static_cast<size_t>(2 * kPerThread));
}
} // namespace
