// Serialized events: the order of persistent and runtime listeners, changes
// during an invocation, liveness of engine-object targets, the lazy rebuild
// of persistent calls, listener resolution by mode and stored argument, and
// the delegate field's lock-free changes.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine-api/Attributes.h"
#include "engine-api/Object.h"
#include "engine-api/PersistentListener.h"
#include "engine-api/ScriptableObject.h"
#include "engine-api/SerializedEvent.h"
#include "platform/scriptruntime/ScriptReflection.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/engine-api/EngineApiFixture.h"

using namespace engine_api_test;
using namespace ZazavEngine::Events;

namespace TestEvents
{
// The listeners append here in the order they run, so comparing the whole vector checks both which
// ones ran and their order. It has no lock, so events must be invoked from one thread at a time.
std::vector<std::string> g_Log;
// Only the address is used; the value is never read.
int g_NativeStandIn = 0;  // what a live target's native pointer points at

// OnBase lives here and not on Target, so that finding it on a Target forces the lookup to climb
// to the parent class.
class Base : public ZazavEngine::Object
{
public:
    script::String* m_Label = nullptr;
    void OnBase() { g_Log.push_back(Label() + ".OnBase"); }
    std::string Label() const { return Utf8(m_Label); }
};

// Has one method for each kind of stored argument. Each logs the value it received, so the log
// shows both the method that was resolved and the argument passed to it.
class Target : public Base
{
public:
    void Run() { g_Log.push_back(Label() + ".Run"); }
    void TakeInt(int32_t v) { g_Log.push_back(Label() + ".Int " + std::to_string(v)); }
    // std::to_string prints six decimals, so 0.5 is logged as "0.500000".
    void TakeFloat(float v) { g_Log.push_back(Label() + ".Float " + std::to_string(v)); }
    void TakeString(script::String* v) { g_Log.push_back(Label() + ".String " + Utf8(v)); }
    void TakeBool(bool v) { g_Log.push_back(Label() + (v ? ".Bool true" : ".Bool false")); }
    void TakeObject(ZazavEngine::Object* v) { g_Log.push_back(Label() + (v ? ".Object set" : ".Object null")); }
    void TakeScriptable(ZazavEngine::ScriptableObject* v)
    {
        g_Log.push_back(Label() + (v ? ".Scriptable set" : ".Scriptable null"));
    }
    // Logs nothing before raising, so an empty log means that no other listener ran.
    void Fail() { script::RaiseInvalidOperation("listener failed"); }
};

// A plain managed object: no engine object behind it.
class Plain : public script::Object
{
public:
    void Run() { g_Log.push_back("plain.Run"); }
};

// Removes its own listener from the event while it runs.
class SelfRemover : public script::Object
{
public:
    // Must point at the event under test before it is invoked, since Run has no other way to reach
    // it.
    static inline SerializedEvent* s_Event = nullptr;
    void Run()
    {
        g_Log.push_back("remover.Run");
        // The qualified name selects the base class form that takes a target and a method; the
        // form used elsewhere in these tests takes a delegate.
        s_Event->SerializedEventBase::RemoveListener(this, script::ClassGetMethodFromName(GetClass(), "Run", 0));
    }
};

// Records the argument array every invocation passes.
class ArgsProbe : public InvokableCallBase
{
public:
    // Raw array pointers, kept to compare identity between invocations.
    static inline std::vector<script::Array*> seen;
    void Invoke(script::ArrayOf<script::Object*> args) override { seen.push_back(args.Get()); }
    // Matches nothing, so removing by target and method leaves the probe in place.
    bool MatchesTarget(script::Object*, script::Method*) override { return false; }
};

// Describes the test classes to the script runtime. The event code finds listeners by method name,
// so a new listener method must be listed here as well before a stored listener can resolve it.
void Register(script::ImageBuilder& b)
{
    // The engine image is opened first because Base and ArgsProbe take engine classes as their
    // parents.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.Class<Base>("TestEvents", "Base").Parent<ZazavEngine::Object>().Field("m_Label", &Base::m_Label).Method(ZZ_MEMBER(Base, OnBase));
    b.Class<Target>("TestEvents", "Target")
        .Parent<Base>()
        .Method(ZZ_MEMBER(Target, Run))
        .Method(ZZ_MEMBER(Target, TakeInt))
        .Method(ZZ_MEMBER(Target, TakeFloat))
        .Method(ZZ_MEMBER(Target, TakeString))
        .Method(ZZ_MEMBER(Target, TakeBool))
        .Method(ZZ_MEMBER(Target, TakeObject))
        .Method(ZZ_MEMBER(Target, TakeScriptable))
        .Method(ZZ_MEMBER(Target, Fail));
    b.Class<Plain>("TestEvents", "Plain").Method(ZZ_MEMBER(Plain, Run));
    b.Class<SelfRemover>("TestEvents", "SelfRemover").Method(ZZ_MEMBER(SelfRemover, Run));
    // Lists no methods: the probe is called through its C++ virtual functions, not looked up by
    // name.
    b.Class<ArgsProbe>("TestEvents", "ArgsProbe").Parent<InvokableCallBase>();
}
} // namespace TestEvents

namespace
{
using TestEvents::g_Log;
using TestEvents::Target;

std::string EventClassName(script::Object* o)
{
    return script::ClassGetName(script::ObjectGetClass(o));
}

class SerializedEventTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        // The flag is static because the registrar is to be added once for the whole process,
        // while SetUp runs for every test.
        static bool added = false;
        if (!added)
            script::AddImageRegistrar("TestEvents.dll", &TestEvents::Register);
        added = true;
        EngineApiTest::SetUp();
        // A fatal failure here makes gtest skip the test body, which could not create its targets
        // without these classes.
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "TestEvents.dll"), nullptr);
        // The log and the probe's record are globals that outlive a test, so each test starts by
        // emptying them.
        g_Log.clear();
        TestEvents::ArgsProbe::seen.clear();
    }

    // Passing alive = false gives an object whose native pointer is null from the start, which the
    // event treats as destroyed.
    Target* NewTarget(const char* label, bool alive = true)
    {
        auto* t = script::New<Target>();
        t->m_Label = script::StringNew(label);
        t->m_NativePtr = alive ? &TestEvents::g_NativeStandIn : nullptr;
        return t;
    }
    // Searches the object's own class first and then each parent, so the most derived match wins.
    // Returns null when no class in the chain has the method.
    static script::Method* MethodOf(script::Object* o, const char* name, int args = -1)
    {
        for (script::Class* k = script::ObjectGetClass(o); k != nullptr; k = script::ClassGetParent(k))
            if (script::Method* m = script::ClassGetMethodFromName(k, name, args))
                return m;
        return nullptr;
    }
    // Looks the method up with zero parameters, so it suits only listeners like Run, OnBase and
    // Fail.
    static script::Delegate* Action(script::Object* target, const char* name)
    {
        return script::DelegateCreate(EventActionClass(), target, MethodOf(target, name, 0));
    }
    // Puts a listener straight into the event's stored list, as if it had been loaded. The event
    // is not told, so an event that has already built its calls does not see it until
    // OnAfterDeserialize. The listener is returned so that a test can set its arguments or call
    // state before invoking.
    static PersistentListener* AddStored(SerializedEventBase* e, ZazavEngine::Object* target, const char* method,
                                         ListenerMode mode)
    {
        auto* l = PersistentListener::New();
        l->m_Target = target;
        l->m_MethodName = script::StringNew(method);
        l->m_Mode = mode;
        e->m_PersistentCalls->m_Calls->Add(l);
        return l;
    }
    // The managed exception's class name, or "" when nothing was raised.
    template <class F> static std::string Raised(F f)
    {
        // Catches managed exceptions only; a C++ exception of any other kind goes on to gtest.
        try
        {
            f();
        }
        catch (const script::ManagedException& e)
        {
            return EventClassName(e.object);
        }
        return "";
    }
};

// The two kinds are added alternately, so the expected order can come only from grouping: all
// stored listeners first, then the runtime ones, each group in the order it was added.
TEST_F(SerializedEventTest, PersistentListenersRunBeforeRuntimeOnesEachInOrder)
{
    SerializedEvent* e = SerializedEvent::New();
    e->AddListener(Action(NewTarget("R1"), "Run"));
    AddStored(e, NewTarget("P1"), "Run", ListenerMode::NoArgument);
    e->AddListener(Action(NewTarget("R2"), "Run"));
    AddStored(e, NewTarget("P2"), "Run", ListenerMode::NoArgument);
    e->Invoke();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"P1.Run", "P2.Run", "R1.Run", "R2.Run"}));
}

// The remover takes itself off the list during the first invocation, and "after" must still run in
// that pass without being skipped. The second invocation logs only "after".
TEST_F(SerializedEventTest, ChangesDuringAnInvocationTakeEffectAtTheNextOne)
{
    SerializedEvent* e = SerializedEvent::New();
    TestEvents::SelfRemover::s_Event = e;
    auto* remover = script::New<TestEvents::SelfRemover>();
    e->AddListener(Action(remover, "Run"));
    e->AddListener(Action(NewTarget("after"), "Run"));
    e->Invoke();
    e->Invoke();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"remover.Run", "after.Run", "after.Run"}));
}

TEST_F(SerializedEventTest, RemovingAndClearingListeners)
{
    SerializedEvent* e = SerializedEvent::New();
    Target* twice = NewTarget("twice");
    script::Delegate* action = Action(twice, "Run");
    e->AddListener(action);
    e->AddListener(Action(NewTarget("other"), "Run"));
    e->AddListener(action);
    // One removal drops both entries that match the target and method, the one before "other" and
    // the one after it.
    e->RemoveListener(action);
    e->Invoke();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"other.Run"}));

    g_Log.clear();
    AddStored(e, NewTarget("stored"), "Run", ListenerMode::NoArgument);
    // The Invoke above has already built the persistent calls from an empty list, so without this
    // the stored listener would not be picked up.
    e->OnAfterDeserialize();
    // Removes "other", a runtime listener, but leaves the stored one alone.
    e->RemoveAllListeners();
    e->Invoke();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"stored.Run"}));
}

TEST_F(SerializedEventTest, DestroyedEngineTargetsAreSkippedPlainOnesRun)
{
    SerializedEvent* e = SerializedEvent::New();
    Target* dead = NewTarget("dead");
    e->AddListener(Action(dead, "Run"));
    e->AddListener(Action(script::New<TestEvents::Plain>(), "Run"));
    // Cleared after subscribing, so the target's liveness has to be checked at invocation, not
    // when it is added. The plain object has no native side and is simply run.
    dead->m_NativePtr = nullptr;  // its engine object was destroyed
    e->Invoke();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"plain.Run"}));
}

TEST_F(SerializedEventTest, TheParameterlessEventPassesOneEmptyArrayEveryTime)
{
    SerializedEvent* e = SerializedEvent::New();
    // Added as a runtime call directly, without a delegate, so the probe sees the argument array
    // itself.
    e->AddRuntimeCall(script::New<TestEvents::ArgsProbe>());
    e->Invoke();
    e->Invoke();
    // Stops the test here if an invocation is missing, since the next lines index both entries.
    ASSERT_EQ(TestEvents::ArgsProbe::seen.size(), 2u);
    EXPECT_EQ(TestEvents::ArgsProbe::seen[0], TestEvents::ArgsProbe::seen[1]);
    EXPECT_EQ(script::ArrayLength(TestEvents::ArgsProbe::seen[0]), 0);
}

// The null action is stored without complaint, and the error appears only when the invocation gets
// to it. "first" has already run by then and stays in the log.
TEST_F(SerializedEventTest, ANullActionIsAcceptedAndRaisesWhenReached)
{
    SerializedEvent* e = SerializedEvent::New();
    e->AddListener(Action(NewTarget("first"), "Run"));
    EXPECT_EQ(Raised([&] { e->AddListener(nullptr); }), "");
    EXPECT_EQ(Raised([&] { e->Invoke(); }), "NullReferenceException");
    EXPECT_EQ(g_Log, (std::vector<std::string>{"first.Run"}));
}

// The exception leaves Invoke unchanged and "later" is not reached. Fail logs nothing, so the log
// stays empty.
TEST_F(SerializedEventTest, AListenerExceptionStopsTheInvocationAndReachesTheCaller)
{
    SerializedEvent* e = SerializedEvent::New();
    e->AddListener(Action(NewTarget("bad"), "Fail"));
    e->AddListener(Action(NewTarget("later"), "Run"));
    EXPECT_EQ(Raised([&] { e->Invoke(); }), "InvalidOperationException");
    EXPECT_TRUE(g_Log.empty());
}

// The first Invoke builds the calls from P1 alone. P2 is stored after that, so the second Invoke
// still runs just P1, and the third, after OnAfterDeserialize, runs both.
TEST_F(SerializedEventTest, PersistentCallsRebuildOnlyAfterDeserializationOrOnFirstUse)
{
    SerializedEvent* e = SerializedEvent::New();
    AddStored(e, NewTarget("P1"), "Run", ListenerMode::NoArgument);
    e->Invoke();
    AddStored(e, NewTarget("P2"), "Run", ListenerMode::NoArgument);
    e->Invoke();  // built already: the new stored listener is not seen
    e->OnAfterDeserialize();
    e->Invoke();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"P1.Run", "P1.Run", "P1.Run", "P2.Run"}));
}

TEST_F(SerializedEventTest, AFailedRebuildIsRetriedWithoutDoublingItsCalls)
{
    SerializedEvent* e = SerializedEvent::New();
    AddStored(e, NewTarget("P1"), "Run", ListenerMode::NoArgument);
    PersistentListener* broken = AddStored(e, NewTarget("P2"), "Run", ListenerMode::NoArgument);
    // With null arguments the rebuild raises at P2, after it has already dealt with P1. That
    // leaves the half-finished state this test is about.
    broken->m_Arguments = nullptr;
    EXPECT_EQ(Raised([&] { e->Invoke(); }), "NullReferenceException");
    broken->m_Arguments = ListenerArguments::New();
    // The retry starts again from the beginning. Had P1's call been kept from the first attempt,
    // the log would hold it twice; it also shows that the failed Invoke ran no listener.
    e->Invoke();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"P1.Run", "P2.Run"}));
}

TEST_F(SerializedEventTest, ConstructionStoresTheTypeNameAndTextForm)
{
    SerializedEvent* e = SerializedEvent::New();
    // The name carries its full assembly details here; stripping them applies to the stored
    // argument type, tested further down.
    EXPECT_EQ(Utf8(e->m_TypeName),
              "ZazavEngine.Events.SerializedEvent, ZazavEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    // The repeated name is the expected text, not a slip.
    EXPECT_EQ(Utf8(e->ToString()), "ZazavEngine.Events.SerializedEvent ZazavEngine.Events.SerializedEvent");
}

TEST_F(SerializedEventTest, CallConstructorsCheckTargetThenMethod)
{
    Target* t = NewTarget("t");
    // Returns the parameter name that the exception reports, or an empty string if nothing was
    // raised. The cast is unchecked, so pass only calls that raise an ArgumentException.
    auto paramName = [](auto f) {
        try
        {
            f();
        }
        catch (const script::ManagedException& e)
        {
            return Utf8(static_cast<script::ArgumentException*>(e.object)->get_ParamName());
        }
        return std::string();
    };
    // Both arguments are null, so the answer "target" shows which one is checked first.
    EXPECT_EQ(paramName([&] { InvokableCall::New(nullptr, nullptr); }), "target");
    EXPECT_EQ(paramName([&] { InvokableCall::New(t, nullptr); }), "method");
}

// ---------------------------------------------------------------------------
// Persistent listeners

TEST_F(SerializedEventTest, FixedArgumentModesPassTheStoredArgument)
{
    SerializedEvent* e = SerializedEvent::New();
    Target* t = NewTarget("t");
    AddStored(e, t, "TakeInt", ListenerMode::IntArgument)->m_Arguments->m_IntArgument = 7;
    AddStored(e, t, "TakeFloat", ListenerMode::FloatArgument)->m_Arguments->m_FloatArgument = 0.5f;
    AddStored(e, t, "TakeString", ListenerMode::StringArgument)->m_Arguments->m_StringArgument = script::StringNew("s");
    AddStored(e, t, "TakeBool", ListenerMode::BoolArgument)->m_Arguments->m_BoolArgument = true;
    // The mode decides the parameter type searched for. TakeFloat has no int version, so the
    // listener resolves to nothing and is dropped without an error.
    AddStored(e, t, "TakeFloat", ListenerMode::IntArgument);  // no int-typed method of that name
    AddStored(e, t, "OnBase", ListenerMode::NoArgument);      // found on the base class
    // An unknown mode is dropped the same way, although Run itself exists.
    AddStored(e, t, "Run", static_cast<ListenerMode>(7));     // no such mode
    e->Invoke();
    // The second pass shows that the stored arguments are still there after a call.
    e->Invoke();
    // Five entries for seven stored listeners: the mismatched TakeFloat and the unknown mode leave
    // no trace.
    std::vector<std::string> once = {"t.Int 7", "t.Float 0.500000", "t.String s", "t.Bool true", "t.OnBase"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(g_Log, twice);
}

// Besides the Off state, a dead target and an empty method name keep a stored listener from
// running. "two" keeps the call state it was created with and runs, just as the explicit
// EditorAndRuntime does.
TEST_F(SerializedEventTest, CallStateOffNeverRuns)
{
    SerializedEvent* e = SerializedEvent::New();
    AddStored(e, NewTarget("off"), "Run", ListenerMode::NoArgument)->m_CallState = ListenerCallState::Off;
    AddStored(e, NewTarget("one"), "Run", ListenerMode::NoArgument)->m_CallState = ListenerCallState::EditorAndRuntime;
    AddStored(e, NewTarget("two"), "Run", ListenerMode::NoArgument);
    AddStored(e, NewTarget("dead", false), "Run", ListenerMode::NoArgument);
    AddStored(e, NewTarget("unnamed"), "", ListenerMode::NoArgument);
    e->Invoke();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"one.Run", "two.Run"}));
}

TEST_F(SerializedEventTest, ObjectModeResolvesTheStoredTypeName)
{
    SerializedEvent* e = SerializedEvent::New();
    Target* t = NewTarget("t");
    auto* scriptable = script::New<ZazavEngine::ScriptableObject>();
    // The argument object is made live, so that the null passed in the third case comes from the
    // class mismatch and not from a dead object.
    scriptable->m_NativePtr = &TestEvents::g_NativeStandIn;
    // Empty type name: the engine object type.
    AddStored(e, t, "TakeObject", ListenerMode::ObjectArgument)->m_Arguments->m_ObjectArgument = t;
    // A bare engine class name, and the object of that class.
    ListenerArguments* bare = AddStored(e, t, "TakeScriptable", ListenerMode::ObjectArgument)->m_Arguments;
    bare->m_ObjectArgumentAssemblyTypeName = script::StringNew("ZazavEngine.ScriptableObject");
    bare->m_ObjectArgument = scriptable;
    // The same type with a live object of another class: null is passed.
    ListenerArguments* other = AddStored(e, t, "TakeScriptable", ListenerMode::ObjectArgument)->m_Arguments;
    // The same type with its assembly name added, so both spellings have to resolve to
    // TakeScriptable.
    other->m_ObjectArgumentAssemblyTypeName = script::StringNew("ZazavEngine.ScriptableObject, ZazavEngine");
    // A Target is an engine object but not a ScriptableObject. The listener still runs and
    // receives null in its place.
    other->m_ObjectArgument = t;
    // An unknown type name falls back to the engine object type.
    ListenerArguments* unknown = AddStored(e, t, "TakeObject", ListenerMode::ObjectArgument)->m_Arguments;
    // No object is stored here, so "Object null" is expected. That the call ran at all shows
    // TakeObject was found through the fallback type.
    unknown->m_ObjectArgumentAssemblyTypeName = script::StringNew("Nowhere.Nothing");
    e->Invoke();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"t.Object set", "t.Scriptable set", "t.Scriptable null",
                                               "t.Object null"}));
}

TEST_F(SerializedEventTest, CompatibleMethodSearch)
{
    Target* t = NewTarget("t");
    script::Class* i4 = script::detail::CorlibPrimitive(script::kTypeI4);
    script::Class* r4 = script::detail::CorlibPrimitive(script::kTypeR4);
    // The parameter types must match the method's own: int finds TakeInt, while the float search
    // below finds nothing, as no conversion is tried.
    EXPECT_EQ(SerializedEventBase::FindCompatibleMethod(t, script::StringNew("TakeInt"), &i4, 1),
              MethodOf(t, "TakeInt"));
    EXPECT_EQ(SerializedEventBase::FindCompatibleMethod(t, script::StringNew("TakeInt"), &r4, 1), nullptr);
    // No types and a count of zero ask for a parameterless method, which is found on the parent
    // class.
    EXPECT_EQ(SerializedEventBase::FindCompatibleMethod(t, script::StringNew("OnBase"), nullptr, 0),
              MethodOf(t, "OnBase"));
    // System.Object's own methods are not searched.
    EXPECT_EQ(SerializedEventBase::FindCompatibleMethod(script::New<TestEvents::Plain>(), script::StringNew("GetHashCode"),
                                                        nullptr, 0),
              nullptr);
    // A null target raises an error, unlike a method that is not found, which gives null.
    EXPECT_EQ(Raised([&] { SerializedEventBase::FindCompatibleMethod(nullptr, script::StringNew("Run"), nullptr, 0); }),
              "NullReferenceException");
}

// The third case puts PublicKeyToken before Version. Cutting at Version would leave "A, B,
// PublicKeyToken=null", so the cut has to be at whichever marker comes first in the text.
TEST_F(SerializedEventTest, StripAssemblyVersionInfoCutsAtTheEarliestMarker)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Game.Door, Game", "Game.Door, Game"},
        {"ZazavEngine.Object, ZazavEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
         "ZazavEngine.Object, ZazavEngine"},
        {"A, B, PublicKeyToken=null, Version=1.0", "A, B"},
        {"A, B, Culture=neutral", "A, B"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        auto* a = ListenerArguments::New();
        a->m_ObjectArgumentAssemblyTypeName = script::StringNew(c.in);
        a->OnAfterDeserialize();
        EXPECT_EQ(Utf8(a->m_ObjectArgumentAssemblyTypeName), c.out) << c.in;
    }
    // New arguments have a null type name, and the serialization callback must leave it null
    // without raising.
    auto* none = ListenerArguments::New();
    none->OnBeforeSerialize();
    EXPECT_EQ(none->m_ObjectArgumentAssemblyTypeName, nullptr);
}

// Each stored field must be marked for serialization and list exactly these earlier names, in this
// order. Renaming a field means adding its old name to the list; m_CallState already has two, and
// m_BoolArgument has none.
TEST_F(SerializedEventTest, StoredFieldsAnswerToTheirFormerNames)
{
    struct Case
    {
        const char* ns;
        const char* klass;
        const char* field;
        std::vector<std::string> former;
    };
    const Case cases[] = {
        {"ZazavEngine.Events", "SerializedEventBase", "m_PersistentCalls", {"m_PersistentListeners"}},
        {"ZazavEngine.Events", "PersistentListenerGroup", "m_Calls", {"m_Listeners"}},
        {"ZazavEngine.Events", "PersistentListener", "m_Target", {"instance"}},
        {"ZazavEngine.Events", "PersistentListener", "m_MethodName", {"methodName"}},
        {"ZazavEngine.Events", "PersistentListener", "m_Mode", {"mode"}},
        {"ZazavEngine.Events", "PersistentListener", "m_Arguments", {"arguments"}},
        {"ZazavEngine.Events", "PersistentListener", "m_CallState", {"enabled", "m_Enabled"}},
        {"ZazavEngine.Events", "ListenerArguments", "m_ObjectArgument", {"objectArgument"}},
        {"ZazavEngine.Events", "ListenerArguments", "m_ObjectArgumentAssemblyTypeName", {"objectArgumentAssemblyTypeName"}},
        {"ZazavEngine.Events", "ListenerArguments", "m_IntArgument", {"intArgument"}},
        {"ZazavEngine.Events", "ListenerArguments", "m_FloatArgument", {"floatArgument"}},
        {"ZazavEngine.Events", "ListenerArguments", "m_StringArgument", {"stringArgument"}},
        {"ZazavEngine.Events", "ListenerArguments", "m_BoolArgument", {}},
    };
    script::Class* formerly = EngineClass("ZazavEngine.Serialization", "FormerlySerializedAsAttribute");
    script::Class* serializeField = EngineClass("ZazavEngine", "SerializeField");
    for (const Case& c : cases)
    {
        script::Field* f = script::ClassGetFieldFromName(EngineClass(c.ns, c.klass), c.field);
        // Asserted because the attribute queries below need a real field.
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_TRUE(script::FieldHasAttribute(f, serializeField)) << c.field;
        std::vector<std::string> names;
        script::Array* attributes = script::FieldGetAttributeObjects(f);
        for (int32_t i = 0; i < script::ArrayLength(attributes); ++i)
        {
            script::Object* a = script::ArrayGetReference(attributes, i);
            // The array also holds other attributes, such as SerializeField, so the class is
            // checked before the cast.
            if (script::ObjectGetClass(a) == formerly)
                names.push_back(Utf8(static_cast<ZazavEngine::FormerlySerializedAsAttribute*>(a)->get_oldName()));
        }
        EXPECT_EQ(names, c.former) << c.field;
    }
}

TEST_F(SerializedEventTest, ConcurrentDelegateChangesLoseNothing)
{
    // The cast gives the null a type, so the constructor taking a delegate is chosen, and the call
    // starts with no delegate at all.
    auto* call = InvokableCall::New(static_cast<script::Delegate*>(nullptr));
    Target* t = NewTarget("t");
    constexpr int kPerThread = 200;
    std::vector<script::Delegate*> actions;
    for (int i = 0; i < 2 * kPerThread; ++i)
        actions.push_back(Action(t, "Run"));
    // The vector is native memory, so the delegates are also held in a rooted managed array, which
    // keeps the collector from taking those not yet added to the call.
    script::Rooted<script::Array> keep(script::ArrayNew(script::ClassOf<script::Object>(), 2 * kPerThread));
    for (int i = 0; i < 2 * kPerThread; ++i)
        script::ArraySetReference(keep.Get(), i, actions[static_cast<size_t>(i)]);
    // Both threads spin on this flag and start together, which makes their changes overlap as much
    // as possible.
    std::atomic<bool> go{false};
    auto adder = [&](int first) {
        // A thread has to be attached to the runtime before it touches managed objects, and it is
        // detached again before it ends.
        script::Thread* thread = script::ThreadAttach(script::DomainGet());
        while (!go.load())
        {
        }
        // The threads take separate halves, 0 to 199 and 200 to 399, so each delegate is added
        // exactly once.
        for (int i = first; i < first + kPerThread; ++i)
            call->add_Delegate(actions[static_cast<size_t>(i)]);
        script::ThreadDetach(thread);
    };
    std::thread a(adder, 0), b(adder, kPerThread);
    go = true;
    a.join();
    b.join();
    // Runs after both joins, so the listeners write to the unlocked log from this thread alone.
    call->Invoke(script::ArrayOf<script::Object*>());
    // All the delegates log the same text, so only the count matters: 400 entries. If one thread
    // overwrote the other's change, fewer would appear.
    EXPECT_EQ(g_Log.size(), static_cast<size_t>(2 * kPerThread));
}
} // namespace
