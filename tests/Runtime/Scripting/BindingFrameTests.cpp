// The internal-call binding frame, through bindings of the suite's own
// engine class written the way every bindings file writes them,
// called through their managed slots.

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "tests/Runtime/Scripting/ScriptingTestWorld.h"

namespace
{
// ---------------------------------------------------------------------------
// The test bindings

int32_t Thing_get_value(ScriptingObjectPtr self)
{
    // The lookup raises a NullReferenceException for a null or destroyed wrapper, so its result
    // can be dereferenced without a test.
    return ManagedObjectToNative<ScriptTestThing>(self)->value;
}

void Thing_set_enabled(ScriptingObjectPtr self, ScriptingBool value)
{
    ScriptTestThing* thing = ManagedObjectToNative<ScriptTestThing>(self);
    // A managed bool arrives as an integer that can hold values such as 2 or -1; it is reduced to
    // true or false before it is stored.
    thing->enabled = ScriptingBoolToNative(value);
    // Counted after the lookup, which may raise, so the tests can tell accepted calls from
    // rejected ones.
    ++thing->changes;
}

ScriptingBool Thing_get_enabled(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(ManagedObjectToNative<ScriptTestThing>(self)->enabled);
}

// The struct is returned through memory the caller supplies, and the assignment fills it whole.
void Thing_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out)
{
    *out = ManagedObjectToNative<ScriptTestThing>(self)->position;
}

// The order of the steps is fixed. The string is tested for null before `this` is looked up, which
// decides the exception when both are null, and the object is written to only after the last
// check.
void Thing_SetName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ManagedStringArg text(name);                                           // 1
    RequireNotNull(text.Get());                                            // 2
    ScriptTestThing* thing = ManagedObjectToNative<ScriptTestThing>(self); // 3
    // A length of 16 passes and 17 raises. The raise does not come back, so the assignment below
    // is not reached.
    if (text.Length() > 16)                                                // 4
        RaiseArgumentException("Name is longer than %d characters", 16);
    // The temporary from ToUTF8 lives to the end of this statement, which covers the use of its
    // c_str.
    thing->name = text.ToUTF8().c_str(); // 5, 6
    ++thing->changes;
}

ScriptingStringPtr Thing_get_name(ScriptingObjectPtr self)
{
    ScriptTestThing* thing = ManagedObjectToNative<ScriptTestThing>(self);
    return ScriptingStringFromEngine(CoreString(thing->name.c_str(), thing->name.size()));
}

// Copies the value once and keeps no link to the other object. Both lookups come before the write,
// so a dead target raises while this object is still unchanged.
void Thing_Follow(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    ScriptTestThing* thing = ManagedObjectToNative<ScriptTestThing>(self);
    ScriptTestThing* target = ManagedObjectToNative<ScriptTestThing>(other);
    thing->value = target->value;
    ++thing->changes;
}

// Goes from wrapper to native object and back, which shows whether the same wrapper is found
// again.
ScriptingObjectPtr Thing_GetSelf(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(ManagedObjectToNative<ScriptTestThing>(self));
}

// Each row pairs the full managed name, namespace.class::method, with its native function, and
// whoever expands the list supplies ROW. A binding added above also needs a row here to get into
// the table.
#define ZZ_TEST_THING_BINDINGS(ROW)                                                                                    \
    ROW("ScriptingTest.Thing::get_value", Thing_get_value)                                                             \
    ROW("ScriptingTest.Thing::set_enabled", Thing_set_enabled)                                                         \
    ROW("ScriptingTest.Thing::get_enabled", Thing_get_enabled)                                                         \
    ROW("ScriptingTest.Thing::INTERNAL_get_position", Thing_INTERNAL_get_position)                                     \
    ROW("ScriptingTest.Thing::SetName", Thing_SetName)                                                                 \
    ROW("ScriptingTest.Thing::get_name", Thing_get_name)                                                               \
    ROW("ScriptingTest.Thing::Follow", Thing_Follow)                                                                   \
    ROW("ScriptingTest.Thing::GetSelf", Thing_GetSelf)

ZZ_DEFINE_BINDING_TABLE(GetTestThingBindings, ZZ_TEST_THING_BINDINGS)

using ScriptingTest::Thing;

class BindingFrameTest : public ScriptingWorld
{
protected:
    // A thing and its wrapper.
    Thing* Wrapped(ScriptTestThing** native = nullptr)
    {
        // The optional out pointer hands the native side to tests that set its fields, read them
        // or destroy it.
        ScriptTestThing* thing = NewEngineObject<ScriptTestThing>();
        if (native != nullptr)
            *native = thing;
        return static_cast<Thing*>(ScriptingWrapperOf(thing));
    }
};
} // namespace

// Outside the unnamed namespace, so that other source files can call it. The count passed below
// has to match the number of tables in the array.
void RegisterScriptingTestBindings()
{
    const BindingTable* tables[] = {&GetTestThingBindings()};
    RunInternalCallSequence(tables, 1);
}

TEST_F(BindingFrameTest, NullOrDestroyedThisRaisesNullReferenceWithAnEmptyMessage)
{
    ScriptTestThing* native = nullptr;
    Thing* thing = Wrapped(&native);
    native->value = 7;
    // Shows that the wrapper works first, so the later failure is due to the destruction.
    EXPECT_EQ(Thing::s_get_value(thing), 7);

    script::Object* onNull = RaisedBy([] { Thing::s_get_value(nullptr); });
    EXPECT_EQ(ExceptionClass(onNull), "System.NullReferenceException");
    EXPECT_EQ(ExceptionMessage(onNull), "");

    DestroySingleObject(native);
    // Destroying the native object clears the pointer in its wrapper, while the managed object
    // lives on. That null is what the next call runs into.
    EXPECT_EQ(thing->m_NativePtr, nullptr);
    script::Object* onDestroyed = RaisedBy([&] { Thing::s_get_value(thing); });
    EXPECT_EQ(ExceptionClass(onDestroyed), "System.NullReferenceException");
    EXPECT_EQ(ExceptionMessage(onDestroyed), "");
    // An engine-object argument is checked the same way.
    Thing* live = Wrapped();
    // Here `this` is alive, so the exception can only come from the argument.
    script::Object* onArgument = RaisedBy([&] { Thing::s_Follow(live, thing); });
    EXPECT_EQ(ExceptionClass(onArgument), "System.NullReferenceException");
    EXPECT_EQ(ExceptionMessage(onArgument), "");
}

TEST_F(BindingFrameTest, BoolsAreNormalisedAndResultsAreZeroOrOne)
{
    ScriptTestThing* native = nullptr;
    Thing* thing = Wrapped(&native);
    // Neither 2 nor -1 is a proper bool. Both have to read as true and come back as 1; a raw copy
    // would give back 2.
    Thing::s_set_enabled(thing, 2);
    EXPECT_TRUE(native->enabled);
    EXPECT_EQ(Thing::s_get_enabled(thing), 1);
    Thing::s_set_enabled(thing, -1);
    EXPECT_EQ(Thing::s_get_enabled(thing), 1);
    Thing::s_set_enabled(thing, 0);
    EXPECT_FALSE(native->enabled);
    EXPECT_EQ(Thing::s_get_enabled(thing), 0);
}

TEST_F(BindingFrameTest, AValueGetterWritesEveryField)
{
    ScriptTestThing* native = nullptr;
    Thing* thing = Wrapped(&native);
    native->position = Vector3f(1.5f, -2.0f, 3.25f);
    // NaN is unequal to every number, so a component the getter left unwritten fails its check.
    const float garbage = std::numeric_limits<float>::quiet_NaN();
    ScriptingTest::Vector3 out{garbage, garbage, garbage};
    Thing::s_INTERNAL_get_position(thing, &out);
    EXPECT_EQ(out.x, 1.5f);
    EXPECT_EQ(out.y, -2.0f);
    EXPECT_EQ(out.z, 3.25f);
}

TEST_F(BindingFrameTest, NothingChangesBeforeTheChecksPass)
{
    ScriptTestThing* native = nullptr;
    Thing* thing = Wrapped(&native);

    script::Object* nullName = RaisedBy([&] { Thing::s_SetName(thing, nullptr); });
    EXPECT_EQ(ExceptionClass(nullName), "System.NullReferenceException");
    // The missing argument raises the same class as a dead `this`, but with the message "(null)"
    // instead of an empty one. The call with both null further down relies on this to show which
    // check came first.
    EXPECT_EQ(ExceptionMessage(nullName), "(null)");

    script::Object* tooLong =
        RaisedBy([&] { Thing::s_SetName(thing, script::StringNew("a name far too long for it")); });
    EXPECT_EQ(ExceptionClass(tooLong), "System.ArgumentException");
    EXPECT_EQ(ExceptionMessage(tooLong), "Name is longer than 16 characters");

    // A required argument is tested before `this`.
    script::Object* both = RaisedBy([&] { Thing::s_SetName(nullptr, nullptr); });
    EXPECT_EQ(ExceptionMessage(both), "(null)");
    // The calls rejected on this object left both the counter and the name as they were.
    EXPECT_EQ(native->changes, 0);
    EXPECT_EQ(native->name, "");

    Thing::s_SetName(thing, script::StringNew("h\xC3\xA9llo"));
    EXPECT_EQ(native->name, "h\xC3\xA9llo");
    EXPECT_EQ(native->changes, 1);
    script::String* back = Thing::s_get_name(thing);
    ASSERT_NE(back, nullptr);
    // The accented letter takes two bytes in UTF-8, C3 A9, but one UTF-16 unit, so the 6 native
    // bytes come back as a string of length 5 with U+00E9 at index 1.
    EXPECT_EQ(back->Length(), 5);
    EXPECT_EQ(back->Chars()[1], u'\u00e9');
}

TEST_F(BindingFrameTest, EngineObjectsGoBackAsTheirOneWrapper)
{
    ScriptTestThing* native = nullptr;
    Thing* thing = Wrapped(&native);
    // Compares pointers: the binding must return the existing wrapper and not a second one for the
    // same object.
    EXPECT_EQ(Thing::s_GetSelf(thing), thing);
    EXPECT_EQ(ScriptingWrapperOf(native), thing);
    EXPECT_EQ(ScriptingWrapperOf(nullptr), nullptr);

    ScriptTestThing* a = NewEngineObject<ScriptTestThing>();
    ScriptTestThing* b = NewEngineObject<ScriptTestThing>();
    Object* objects[] = {a, nullptr, b};
    // This is the first time the test needs wrappers for a and b. The checks below ask for them
    // again and must get the ones stored in the array.
    ScriptingArrayPtr array = ScriptingArrayOfWrappers(TestClass("Thing"), objects, 3);
    ASSERT_EQ(ScriptingArrayLength(array), 3);
    EXPECT_EQ(ScriptingArrayGetElement(array, 0), ScriptingWrapperOf(a));
    // A null object keeps its slot, so indexes in the managed array match those of the input.
    EXPECT_EQ(ScriptingArrayGetElement(array, 1), nullptr);
    EXPECT_EQ(ScriptingArrayGetElement(array, 2), ScriptingWrapperOf(b));
}

TEST_F(BindingFrameTest, MonoBehavioursAreRecognisedByTheirTypeIndexRange)
{
    EXPECT_TRUE(IsMonoBehaviourObject(NewEngineObject<ScriptTestMonoBehaviour>()));
    EXPECT_TRUE(IsMonoBehaviourObject(NewEngineObject<ScriptTestScript>()));
    EXPECT_FALSE(IsMonoBehaviourObject(NewEngineObject<ScriptTestThing>()));
    // Null is answered with false, so callers need no test of their own.
    EXPECT_FALSE(IsMonoBehaviourObject(nullptr));
}

// The first module entry adds one empty callback to each of arrays 1, 0 and
// 2 of the module callback registry.
TEST(BindingFrameModuleEntry, AddsOneEmptyCallbackToEachOfTheThreeArrays)
{
    // The registry is shared and may already hold callbacks, so the test compares counts before
    // and after the call instead of expecting fixed numbers.
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    const uint32_t before[3] = {registry.initializeModule.GetCount(), registry.registerModuleClasses.GetCount(),
                                registry.cleanupModule.GetCount()};
    RegisterBindingFrameModuleCallbacks();
    EXPECT_EQ(registry.initializeModule.GetCount(), before[0] + 1);
    EXPECT_EQ(registry.registerModuleClasses.GetCount(), before[1] + 1);
    EXPECT_EQ(registry.cleanupModule.GetCount(), before[2] + 1);
}
