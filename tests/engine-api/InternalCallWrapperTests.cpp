// The managed wrapper of an internal call: slots that resolve
// once, missing bindings, the four shapes of the managed side, the
// handle-object finalizer and the marshalling rules; and the engine API
// image with every slot it defines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/HandleObject.h"
#include "engine-api/Marshalling.h"
#include "engine-api/Object.h"
#include "engine-api/ZazavException.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/engine-api/ManagedTestText.h"

// ---------------------------------------------------------------------------
// The test image "ApiTest.dll": managed classes written as engine-api writes them

namespace ApiTest
{
// Crosses the internal-call boundary by address. The managed class and the bindings use this same
// struct, so no conversion takes place, and a field added or moved here changes both sides at
// once.
struct Vector3
{
    float x, y, z;
};

class Gadget;
// Each row gives the slot's name, the full managed name with its parameter list, and the C++
// signature of the call. Structs travel as pointers and the boolean as a 32-bit integer. A new row
// also needs a binding in ZZ_API_TEST_BINDINGS and a new count in
// TestImageSlotsAreListedWithTheirClass, which resolves each listed slot.
#define ZZ_GADGET_CALLS(ICALL)                                                                                         \
    ICALL(s_get_count, "ApiTest.Gadget::get_count()", int32_t(Gadget*))                                                \
    ICALL(s_INTERNAL_CALL_Move, "ApiTest.Gadget::INTERNAL_CALL_Move(ApiTest.Gadget,ApiTest.Vector3&)",                 \
          void(Gadget*, Vector3*))                                                                                     \
    ICALL(s_INTERNAL_get_position, "ApiTest.Gadget::INTERNAL_get_position(ApiTest.Vector3&)", void(Gadget*, Vector3*)) \
    ICALL(s_INTERNAL_set_position, "ApiTest.Gadget::INTERNAL_set_position(ApiTest.Vector3&)", void(Gadget*, Vector3*)) \
    ICALL(s_Play, "ApiTest.Gadget::Play(System.Int32,System.Boolean)", void(Gadget*, int32_t, int32_t))                \
    ICALL(s_Ping, "ApiTest.Gadget::Ping()", int32_t(Gadget*))

// Holds no data of its own. Its methods pass the object to a slot, and the binding finds the
// native record through the pointer inherited from Object. No method checks that pointer; the
// bindings do.
class Gadget : public ZazavEngine::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GADGET_CALLS)

    // Plain wrapper.
    int32_t get_count() { return s_get_count(this); }
    // Explicit-object form: the public method passes itself and a local copy's address.
    void Move(Vector3 delta) { INTERNAL_CALL_Move(this, delta); }
    // Static with an explicit self, because the managed signature names the object as its first
    // parameter. The reference is to Move's by-value parameter, so a binding that wrote through
    // the pointer would not change the caller's vector.
    static void INTERNAL_CALL_Move(Gadget* self, Vector3& delta) { s_INTERNAL_CALL_Move(self, &delta); }
    // Value-type property.
    Vector3 get_position()
    {
        // The binding fills this local through its address. If it raises, the return is not
        // reached, so no half-filled value gets out.
        Vector3 value{};
        s_INTERNAL_get_position(this, &value);
        return value;
    }
    // The address is that of the parameter, so it is valid only during the call and the binding
    // has to copy the value.
    void set_position(Vector3 value) { s_INTERNAL_set_position(this, &value); }
    // Forwarding overloads with fixed defaults (mode 0, queued false).
    void Play() { Play(0); }
    // Play() goes through here too: Play() calls Play(0), which calls Play(0, false), which sends
    // 0 and 0 to the slot. Only the two-argument overload touches the slot, so the defaults live
    // in one place each.
    void Play(int32_t mode) { Play(mode, false); }
    // The slot takes a 32-bit integer where the managed side has a bool, hence the explicit 1 or
    // 0.
    void Play(int32_t mode, bool queued) { s_Play(this, mode, queued ? 1 : 0); }
};

class Curve;
// These calls use the object's handle in m_Ptr: create sets it, cleanup clears it, and evaluate
// needs it set.
#define ZZ_CURVE_CALLS(ICALL)                                                                                          \
    ICALL(s_Internal_Create, "ApiTest.Curve::Internal_Create()", void(Curve*))                                         \
    ICALL(s_Cleanup, "ApiTest.Curve::Cleanup()", void(Curve*))                                                         \
    ICALL(s_Evaluate, "ApiTest.Curve::Evaluate(System.Single)", float(Curve*, float))

// A managed handle object.
class Curve : public ZazavEngine::HandleObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_CURVE_CALLS)
    ~Curve() override { engine_api::FinalizeFromCollector(*this); }

    // Registered as the managed constructor. Until it has run, m_Ptr holds no record and Evaluate
    // raises, so allocating the object alone is not enough.
    void Construct() { s_Internal_Create(this); }
    float Evaluate(float t) { return s_Evaluate(this, t); }
    void Finalize()
    {
        // The first callback frees the record and the second stands for the base class's
        // finalizer. The second runs even when the first raises, and the exception is raised again
        // after it.
        engine_api::RunHandleFinalizer([&] { s_Cleanup(this); }, [&] { ++s_BaseFinalized; });
    }
    void Dispose()
    {
        // Cleanup comes first on purpose of order: if it raises, SuppressFinalize is not reached
        // and the finalizer can still free the record later.
        s_Cleanup(this);
        SuppressFinalize();
    }
    // Not reset between tests, so a test saves the value first and checks the difference.
    static inline int s_BaseFinalized = 0; // test observation
};

// Records for the marshalling rules.
class AnimationEvent : public script::Object
{
public:
    float m_Time = 0;
    // A managed reference has no native form here, and this one field makes the whole record
    // refuse conversion in both directions.
    script::Object* m_StateSender = nullptr;
};
struct AnimationEventNative
{
    float time;
    void* stateSender;
};
// Raises without reading or writing either record, so a caller finds its target unchanged. The
// conversion the other way does the same.
void AnimationEvent_ToNative(const AnimationEvent&, AnimationEventNative&)
{
    engine_api::RaiseReferenceFieldMarshal("m_StateSender", "AnimationEvent");
}
void AnimationEvent_FromNative(const AnimationEventNative&, AnimationEvent&)
{
    engine_api::RaiseReferenceFieldMarshal("m_StateSender", "AnimationEvent");
}
// Nothing is allocated by the conversions, so nothing has to be released.
void AnimationEvent_Cleanup(AnimationEventNative&) {}

struct DepthEntry
{
    int32_t depth;
    Vector3 hit; // no native form in this record
};
// Has no counterpart for the vector, so the conversion below raises the general field error, whose
// text gives no reason, instead of the one for reference fields.
struct DepthEntryNative
{
    int32_t depth;
};
void DepthEntry_ToNative(const DepthEntry&, DepthEntryNative&)
{
    engine_api::RaiseUnmarshallableField("hit", "DepthEntry");
}

struct Options
{
    void* handle;
    int32_t count;
    float weight;
    bool enabled;
};
// Differs from the managed record in the last field only: the flag is a 32-bit integer here and a
// bool there, so the record has to be converted field by field.
struct OptionsNative
{
    void* handle;
    int32_t count;
    float weight;
    int32_t enabled;
};
void Options_ToNative(const Options& m, OptionsNative& n)
{
    n.handle = m.handle;
    n.count = m.count;
    n.weight = m.weight;
    // Writes 1 for true, whatever nonzero number the flag was first read from: a native 2 is read
    // as true and comes back as 1.
    n.enabled = engine_api::MarshalBoolToNative(m.enabled);
}
void Options_FromNative(const OptionsNative& n, Options& m)
{
    m.handle = n.handle;
    m.count = n.count;
    m.weight = n.weight;
    // Any nonzero integer has to count as true; comparing with 1 would turn a native 2 into false.
    m.enabled = engine_api::MarshalBoolFromNative(n.enabled);
}
// The handle is a copied pointer that the record does not own, so there is nothing to free.
void Options_Cleanup(OptionsNative&) {}

// Run by the runtime when ApiTest.dll is opened, through the registrar added in SetUp. It makes
// the classes findable by name, which ClassFromName and ObjectNew in the tests depend on.
void RegisterImage(script::ImageBuilder& b)
{
    // Its classes derive from the engine image's: that image opens first.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.ValueType<Vector3>("ApiTest", "Vector3").Field("x", &Vector3::x).Field("y", &Vector3::y).Field("z", &Vector3::z);
    // Only get_count is registered, since it is the one Gadget method called through the runtime's
    // invoke. The others are called directly as C++ methods and need no entry.
    b.Class<Gadget>("ApiTest", "Gadget").Parent<ZazavEngine::Object>().Method("get_count", &Gadget::get_count);
    // The tests reach the constructor and Finalize through the runtime, so both need an entry
    // here.
    b.Class<Curve>("ApiTest", "Curve")
        .Field("m_Ptr", &Curve::m_Ptr, script::kFieldPrivate)
        .Constructor(&Curve::Construct)
        .Method("Finalize", &Curve::Finalize, script::kMethodFamily | script::kMethodVirtual)
        .Method("Dispose", &Curve::Dispose);
    b.Class<AnimationEvent>("ApiTest", "AnimationEvent")
        .Field("m_Time", &AnimationEvent::m_Time)
        .Field("m_StateSender", &AnimationEvent::m_StateSender);
}

// Slots no class lists: one that is never registered, one counted alone.
constinit script::InternalCall<script::Object*(script::Object*)> s_MissingClip{"ZazavEngine.ApiTest::get_neverBound()"};
// A slot separate from Gadget's own s_Ping, though the name is the same. Only the resolve-once
// test calls it, so that test finds it unresolved and can count its single lookup.
constinit script::InternalCall<int32_t(Gadget*)> s_CountedPing{"ApiTest.Gadget::Ping()"};
} // namespace ApiTest

// ---------------------------------------------------------------------------
// The native side

namespace
{
// The starting mode -1 and queued true are the opposite of what Play() sends, so reading 0 and
// false afterwards proves that the call arrived. The tests keep these records on the stack, and no
// binding frees them.
struct NativeGadget
{
    int32_t count = 0;
    ApiTest::Vector3 position{0, 0, 0};
    int32_t lastMode = -1;
    bool lastQueued = true;
};

// The null check shared by the Gadget bindings that use the record. The raise leaves the function,
// so callers can use the result without a check of their own.
NativeGadget* GadgetOf(ScriptingObjectPtr self)
{
    void* native = ScriptingObjectGetCachedPtr(self);
    if (native == nullptr)
        RaiseNullExceptionObject(self);
    return static_cast<NativeGadget*>(native);
}

int32_t Gadget_get_count(ScriptingObjectPtr self)
{
    return GadgetOf(self)->count;
}
// Adds to the position and does not replace it: (1, 2, 3) followed by (1, 0, 0) gives (2, 2, 3).
void Gadget_INTERNAL_CALL_Move(ScriptingObjectPtr self, ApiTest::Vector3* delta)
{
    NativeGadget* g = GadgetOf(self);
    g->position.x += delta->x;
    g->position.y += delta->y;
    g->position.z += delta->z;
}
void Gadget_INTERNAL_get_position(ScriptingObjectPtr self, ApiTest::Vector3* out)
{
    *out = GadgetOf(self)->position;
}
void Gadget_INTERNAL_set_position(ScriptingObjectPtr self, ApiTest::Vector3* value)
{
    GadgetOf(self)->position = *value;
}
void Gadget_Play(ScriptingObjectPtr self, int32_t mode, ScriptingBool queued)
{
    NativeGadget* g = GadgetOf(self);
    g->lastMode = mode;
    g->lastQueued = queued != 0;
}
// Does not look at the object's record, so the resolve-once test depends on nothing but the slot.
int32_t Gadget_Ping(ScriptingObjectPtr self)
{
    return 42;
}

struct NativeCurve
{
    // Evaluate multiplies by this, so 1.5 gives 3.
    float slope = 2.0f;
};
// Both counters run on across tests, so they are compared with values saved beforehand and not
// with fixed numbers.
int g_CurvesCreated = 0;
int g_CurvesFreed = 0;
// Makes the next cleanups raise. SetUp clears it, so a test that stops early does not pass it on
// to the next one.
bool g_CleanupRaises = false;

void Curve_Internal_Create(ScriptingObjectPtr self)
{
    ++g_CurvesCreated;
    // The managed object now owns the record: Curve_Cleanup is the only place that deletes it,
    // whether reached from Dispose, from Finalize or from the collector.
    ScriptingObjectSetCachedPtr(self, new NativeCurve);
}
void Curve_Cleanup(ScriptingObjectPtr self)
{
    // Raises before the record is touched, so the handle stays valid and a later cleanup can still
    // free it. The finalizer test relies on this.
    if (g_CleanupRaises)
        RaiseZazavException("cleanup failed");
    auto* curve = static_cast<NativeCurve*>(ScriptingObjectGetCachedPtr(self));
    // An empty handle is no error here, unlike in Curve_Evaluate, so cleaning up twice is harmless
    // and the counter goes up only when a record is really freed.
    if (curve == nullptr)
        return;
    delete curve;
    ++g_CurvesFreed;
    // Without this the object would keep a dangling pointer, and a second cleanup would delete it
    // again.
    ScriptingObjectSetCachedPtr(self, nullptr);
}
float Curve_Evaluate(ScriptingObjectPtr self, float t)
{
    auto* curve = static_cast<NativeCurve*>(ScriptingObjectGetCachedPtr(self));
    if (curve == nullptr)
        RaiseNullExceptionObject(self);
    return curve->slope * t;
}

// Names are given without a parameter list. A slot's full name is still found, because the lookup
// falls back to the part before the parenthesis.
#define ZZ_API_TEST_BINDINGS(ROW)                                                                                      \
    ROW("ApiTest.Curve::Cleanup", Curve_Cleanup)                                                                       \
    ROW("ApiTest.Curve::Evaluate", Curve_Evaluate)                                                                     \
    ROW("ApiTest.Curve::Internal_Create", Curve_Internal_Create)                                                       \
    ROW("ApiTest.Gadget::get_count", Gadget_get_count)                                                                 \
    ROW("ApiTest.Gadget::INTERNAL_CALL_Move", Gadget_INTERNAL_CALL_Move)                                               \
    ROW("ApiTest.Gadget::INTERNAL_get_position", Gadget_INTERNAL_get_position)                                         \
    ROW("ApiTest.Gadget::INTERNAL_set_position", Gadget_INTERNAL_set_position)                                         \
    ROW("ApiTest.Gadget::Play", Gadget_Play)                                                                           \
    ROW("ApiTest.Gadget::Ping", Gadget_Ping)
ZZ_DEFINE_BINDING_TABLE(GetApiTestBindings, ZZ_API_TEST_BINDINGS)

using engine_api_test::ClassNameOf;
using engine_api_test::MessageOf;
using engine_api_test::Raised;

// The scripting manager's first image is the engine's.
script::Image* g_EngineImage = nullptr;
// The lambda reads g_EngineImage each time it is called, so this constant can be set up before any
// image is open.
const ScriptingManagerAccess kManagerAccess = {nullptr, [] { return g_EngineImage; }};

// Starts the scripting runtime before each test and shuts it down after it, so managed objects and
// image pointers must not be kept from one test to the next.
class InternalCallWrapperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs for each test, but the image registrars must be added only once per process.
        static std::once_flag once;
        std::call_once(once,
                       []
                       {
                           engine_api::AddEngineApiImageRegistrar();
                           script::AddImageRegistrar("ApiTest.dll", &ApiTest::RegisterImage);
                       });
        // Every binding is registered before the runtime starts.
        const BindingTable* tables[] = {&GetApiTestBindings()};
        RunInternalCallSequence(tables, 1);
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv));
        engine = script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
        image = script::AssemblyOpen(script::DomainGet(), "ApiTest.dll");
        ASSERT_NE(engine, nullptr);
        ASSERT_NE(image, nullptr);
        // Set before the manager access is installed, so a binding that asks for the engine image
        // gets the one just opened. RaiseZazavException needs it to find its class.
        g_EngineImage = engine;
        SetScriptingManagerAccess(&kManagerAccess);
        g_CleanupRaises = false;
    }
    void TearDown() override
    {
        // The access goes first, so nothing can ask for the engine image while the runtime that
        // owns it is shutting down.
        SetScriptingManagerAccess(nullptr);
        CleanupScriptingRuntime();
    }

    // Allocates without running a constructor and stores the given record directly. The gadget
    // does not own the record, which has to outlive each call made on the gadget. A null pointer
    // is allowed and makes the bindings raise.
    ApiTest::Gadget* NewGadget(NativeGadget* native)
    {
        auto* g = static_cast<ApiTest::Gadget*>(script::ObjectNew(script::ClassFromName(image, "ApiTest", "Gadget")));
        g->m_NativePtr = native;
        return g;
    }
    script::Class* CurveClass() { return script::ClassFromName(image, "ApiTest", "Curve"); }

    script::Image* engine = nullptr;
    script::Image* image = nullptr;
};
} // namespace

TEST_F(InternalCallWrapperTest, AWrapperResolvesOnceAndKeepsItsBinding)
{
    NativeGadget native;
    ApiTest::Gadget* gadget = NewGadget(&native);
    EXPECT_FALSE(ApiTest::s_CountedPing.IsResolved());
    // The lookup count covers the whole process and start-up may have added to it, so only the
    // difference counts: 1000 calls, one lookup.
    uint64_t before = script::GetInternalCallLookupCount();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(ApiTest::s_CountedPing(gadget), 42);
    EXPECT_EQ(script::GetInternalCallLookupCount() - before, 1u);
    EXPECT_TRUE(ApiTest::s_CountedPing.IsResolved());
}

TEST_F(InternalCallWrapperTest, AnUnregisteredWrapperRaisesMissingMethodOnEveryCall)
{
    // Repeated because a failed lookup must not be remembered: each pass costs one new lookup and
    // raises again. The null argument does not matter, since the call fails before any binding
    // could receive it.
    for (int i = 0; i < 3; ++i)
    {
        uint64_t before = script::GetInternalCallLookupCount();
        script::Object* e = Raised([] { ApiTest::s_MissingClip(nullptr); });
        EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
        EXPECT_EQ(MessageOf(e), "ZazavEngine.ApiTest::get_neverBound()");
        EXPECT_EQ(script::GetInternalCallLookupCount() - before, 1u); // nothing negative is cached
        EXPECT_FALSE(ApiTest::s_MissingClip.IsResolved());
    }
}

TEST_F(InternalCallWrapperTest, TheFourShapesOfTheManagedSide)
{
    NativeGadget native;
    native.count = 3;
    ApiTest::Gadget* gadget = NewGadget(&native);
    // Plain wrapper, also through the runtime's invoke.
    EXPECT_EQ(gadget->get_count(), 3);
    // The same method reached through reflection: the runtime returns the integer boxed, so it has
    // to be unboxed before comparing.
    script::Method* getCount = script::ClassGetMethodFromName(script::ObjectGetClass(gadget), "get_count", 0);
    script::Object* exception = nullptr;
    script::Object* boxed = script::MethodInvoke(getCount, gadget, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(script::Unbox(boxed)), 3);
    // Explicit-object form.
    gadget->Move({1, 2, 3});
    gadget->Move({1, 0, 0});
    EXPECT_EQ(native.position.x, 2);
    EXPECT_EQ(native.position.y, 2);
    EXPECT_EQ(native.position.z, 3);
    // Value-type property: every field comes back.
    gadget->set_position({-1.5f, 4.0f, 0.25f});
    // Three different values, so fields that were swapped or left out would be noticed.
    ApiTest::Vector3 p = gadget->get_position();
    EXPECT_EQ(p.x, -1.5f);
    EXPECT_EQ(p.y, 4.0f);
    EXPECT_EQ(p.z, 0.25f);
    // Forwarding overloads fill in their defaults.
    gadget->Play();
    EXPECT_EQ(native.lastMode, 0);
    EXPECT_FALSE(native.lastQueued);
    gadget->Play(2, true);
    EXPECT_EQ(native.lastMode, 2);
    EXPECT_TRUE(native.lastQueued);

    // The wrapper checks nothing: the binding raises, and the exception
    // passes through the wrapper and the invoke boundary.
    gadget->m_NativePtr = nullptr;
    script::Object* raised = Raised([&] { gadget->get_count(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(raised), "");
    // At the invoke boundary the exception no longer propagates. It arrives in the out parameter
    // and the result is null, whereas the direct call above has to be caught by Raised.
    EXPECT_EQ(script::MethodInvoke(getCount, gadget, nullptr, &exception), nullptr);
    EXPECT_EQ(ClassNameOf(exception), "System.NullReferenceException");
}

TEST_F(InternalCallWrapperTest, HandleObjectsCreateFreeAndFinalizeTheirRecords)
{
    // Saved because earlier tests or collections may already have moved the counters.
    int created = g_CurvesCreated;
    int freed = g_CurvesFreed;
    // Made with its constructor, which creates the record.
    script::Object* exception = nullptr;
    // ObjectNew only allocates; the record exists after the constructor has run.
    script::Object* o = script::ObjectNew(CurveClass());
    script::ObjectRunConstructor(o, &exception);
    ASSERT_EQ(exception, nullptr);
    auto* curve = static_cast<ApiTest::Curve*>(o);
    EXPECT_EQ(g_CurvesCreated, created + 1);
    ASSERT_NE(curve->m_Ptr, nullptr);
    EXPECT_EQ(curve->Evaluate(1.5f), 3.0f);

    // Dispose frees the record and suppresses the finalizer.
    curve->Dispose();
    EXPECT_EQ(curve->m_Ptr, nullptr);
    EXPECT_EQ(g_CurvesFreed, freed + 1);
    EXPECT_TRUE(curve->IsFinalizerSuppressed());
    EXPECT_EQ(MessageOf(Raised([&] { curve->Evaluate(1.0f); })), ""); // an empty handle raises

    // The finalizer: the destroying call, then the base finalizer.
    auto* second = static_cast<ApiTest::Curve*>(script::ObjectNew(CurveClass()));
    script::ObjectRunConstructor(second, &exception);
    int base = ApiTest::Curve::s_BaseFinalized;
    script::Method* finalize = script::ClassGetMethodFromName(CurveClass(), "Finalize", 0);
    // Called by hand, so the result can be checked at once. It empties the handle, so a later
    // collection finds no record to free a second time.
    script::MethodInvoke(finalize, second, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(ApiTest::Curve::s_BaseFinalized, base + 1);
    EXPECT_EQ(second->m_Ptr, nullptr);

    // A destroying call that raises: the base finalizer still runs, and the
    // exception is raised again afterwards.
    auto* third = static_cast<ApiTest::Curve*>(script::ObjectNew(CurveClass()));
    script::ObjectRunConstructor(third, &exception);
    // Set for this one call only. It has to be off again before the collection below, whose
    // cleanup must succeed.
    g_CleanupRaises = true;
    script::MethodInvoke(finalize, third, nullptr, &exception);
    g_CleanupRaises = false;
    // One for the second curve and one for this one, although its cleanup raised.
    EXPECT_EQ(ApiTest::Curve::s_BaseFinalized, base + 2);
    EXPECT_EQ(ClassNameOf(exception), "ZazavEngine.ZazavException");
    EXPECT_EQ(MessageOf(exception), "cleanup failed");

    // The collector runs the finalizer of an unreachable curve that still
    // holds its record.
    int freedBefore = g_CurvesFreed;
    // The failed cleanup left the record in place. It is the only one remaining, since the first
    // two curves have given theirs up, so the collection frees exactly one. The pointer must not
    // be used after that.
    ASSERT_NE(third->m_Ptr, nullptr);
    script::Collect();
    EXPECT_EQ(g_CurvesFreed, freedBefore + 1);
}

TEST_F(InternalCallWrapperTest, MarshallingFollowsTheFieldKinds)
{
    int marker = 0;
    // The flag is 2 and not 1, to show that the conversion tests for nonzero and does not copy the
    // number.
    ApiTest::OptionsNative native{&marker, 7, 0.5f, 2};
    ApiTest::Options managed{};
    ApiTest::Options_FromNative(native, managed);
    EXPECT_EQ(managed.handle, &marker);
    EXPECT_EQ(managed.count, 7);
    EXPECT_EQ(managed.weight, 0.5f);
    EXPECT_TRUE(managed.enabled); // a native 2 reads true
    ApiTest::OptionsNative back{};
    ApiTest::Options_ToNative(managed, back);
    EXPECT_EQ(back.enabled, 1); // and writes back 1
    EXPECT_EQ(back.handle, &marker);
    ApiTest::Options_Cleanup(back);

    const char* referenceText = "Cannot marshal field 'm_StateSender' of type 'AnimationEvent': Reference type field "
                                "marshaling is not supported.";
    auto* event = static_cast<ApiTest::AnimationEvent*>(
        script::ObjectNew(script::ClassFromName(image, "ApiTest", "AnimationEvent")));
    event->m_Time = 1.0f;
    // 9 here and 1 in the managed event, so a copy in either direction would change a value that
    // is checked afterwards.
    ApiTest::AnimationEventNative eventNative{9.0f, nullptr};
    script::Object* toNative = Raised([&] { ApiTest::AnimationEvent_ToNative(*event, eventNative); });
    EXPECT_EQ(ClassNameOf(toNative), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(MessageOf(toNative), referenceText);
    EXPECT_EQ(eventNative.time, 9.0f); // nothing copied
    script::Object* fromNative = Raised([&] { ApiTest::AnimationEvent_FromNative(eventNative, *event); });
    EXPECT_EQ(MessageOf(fromNative), referenceText);
    EXPECT_EQ(event->m_Time, 1.0f);
    ApiTest::AnimationEvent_Cleanup(eventNative);

    ApiTest::DepthEntry entry{};
    ApiTest::DepthEntryNative entryNative{};
    EXPECT_EQ(MessageOf(Raised([&] { ApiTest::DepthEntry_ToNative(entry, entryNative); })),
              "Cannot marshal field 'hit' of type 'DepthEntry'.");
}

TEST_F(InternalCallWrapperTest, TheEngineImageStartsWithObjectAndItsCachedPointer)
{
    // At least the two classes checked below, Object and ZazavException. Object has to be the
    // first.
    ASSERT_GE(script::ImageGetClassCount(engine), 2);
    script::Class* object = script::ImageGetClass(engine, 0);
    EXPECT_STREQ(script::ClassGetNamespace(object), "ZazavEngine");
    EXPECT_STREQ(script::ClassGetName(object), "Object");
    script::Field* cached = script::ClassGetField(object, 0);
    ASSERT_NE(cached, nullptr);
    EXPECT_STREQ(script::FieldGetName(cached), "m_NativePtr");
    // The pointer sits directly after the object header, as a native-sized integer. A field placed
    // in front of it would move it and fail here.
    EXPECT_EQ(script::FieldGetOffset(cached), script::kObjectHeaderSize);
    EXPECT_EQ(script::TypeGetKind(script::FieldGetType(cached)), script::kTypeI);

    script::Class* exception = script::ClassFromName(engine, "ZazavEngine", "ZazavException");
    EXPECT_TRUE(script::ClassDerivesFrom(exception, script::ClassFromName(script::GetCorlib(), "System", "Exception")));
}

TEST_F(InternalCallWrapperTest, TestImageSlotsAreListedWithTheirClass)
{
    // The list comes from the ICALL rows and keeps their order, so index 0 is get_count.
    engine_api::InternalCallSlotList gadget = ApiTest::Gadget::InternalCalls();
    ASSERT_EQ(gadget.count, 6u);
    EXPECT_STREQ(gadget.slots[0].fullName, "ApiTest.Gadget::get_count()");
    NativeGadget native;
    ApiTest::Gadget* g = NewGadget(&native);
    // One call is enough to resolve the slot, and the list entry reports the state of that same
    // slot.
    g->get_count();
    EXPECT_TRUE(gadget.slots[0].isResolved());
    // Looks names up without a signature, so this shows only that each one has a binding and not
    // that the types agree.
    for (size_t s = 0; s < gadget.count; ++s)
        EXPECT_NE(script::ResolveInternalCall(gadget.slots[s].fullName), nullptr) << gadget.slots[s].fullName;
    EXPECT_EQ(ApiTest::Curve::InternalCalls().count, 3u);
    EXPECT_GT(ZazavEngine::Object::InternalCalls().count, 0u);
}
