// ZazavEngine.Object and ScriptableObject: destroyed-object equality, the
// instance id read from native memory, Instantiate's five overloads and
// the search by type, against fake bindings.

#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "engine-api/Object.h"
#include "engine-api/Quaternion.h"
#include "engine-api/ScriptableObject.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector3.h"
#include "tests/engine-api/EngineApiFixture.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace engine_api_test;
using ApiObject = ZazavEngine::Object;

namespace
{
// What the fake bindings saw.
struct Calls
{
    // Tells the tests how often the engine was asked: 0 for destroyed objects, 1 however many ids
    // are read.
    int offsetQueries = 0;
    std::vector<std::string> clones; // "single", "parent", "placed", "placedParent"
    ScriptingObjectPtr source = nullptr;
    ScriptingObjectPtr parent = nullptr;
    // -1 means no parented clone has run yet, since a ScriptingBool arrives as 0 or 1.
    int32_t keepWorld = -1;
    float position[3] = {};
    float rotation[4] = {};
    // Handed out as it stands by the search fake; a null here is a case of its own, distinct from
    // an empty array.
    ScriptingArrayPtr found = nullptr;
    int scriptableCreated = 0;
};
// Global because the bindings are plain function pointers with no context argument. Tests read it
// after the call under test, and SetUp resets it.
Calls g_Calls;

// The 8 is a byte offset into the native object. It has to be where GameObject keeps its instance
// id, because the id test reads real GameObjects through it and compares the result with their own
// GetInstanceID.
int32_t GetOffsetOfInstanceID()
{
    ++g_Calls.offsetQueries;
    return 8;
}
// Gives back the source instead of a copy, so a test can check that Instantiate returns exactly
// what the binding returned.
ScriptingObjectPtr CloneSingle(ScriptingObjectPtr source)
{
    g_Calls.clones.push_back("single");
    g_Calls.source = source;
    return source;
}
ScriptingObjectPtr CloneSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent, ScriptingBool keep)
{
    g_Calls.clones.push_back("parent");
    g_Calls.source = source;
    g_Calls.parent = parent;
    g_Calls.keepWorld = keep;
    return source;
}
// The pointers are valid for the call alone, so the values are copied: three floats of position
// and four of rotation.
ScriptingObjectPtr InstantiateSingle(ScriptingObjectPtr source, float* position, float* rotation)
{
    g_Calls.clones.push_back("placed");
    g_Calls.source = source;
    std::copy(position, position + 3, g_Calls.position);
    std::copy(rotation, rotation + 4, g_Calls.rotation);
    return source;
}
// Leaves g_Calls.rotation as it was. A test that checks the rotation has to go through the
// parentless form.
ScriptingObjectPtr InstantiateSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent, float* position,
                                               float* rotation)
{
    g_Calls.clones.push_back("placedParent");
    g_Calls.source = source;
    g_Calls.parent = parent;
    std::copy(position, position + 3, g_Calls.position);
    return source;
}
// Ignores the requested type, so the tests cover what is done with the result array and not the
// filtering.
ScriptingArrayPtr FindObjectsOfType(ScriptingObjectPtr)
{
    return g_Calls.found;
}
// Counts the call and sets no native pointer, so an object constructed over this fake still has
// none from it.
void CreateScriptableObject(ScriptingObjectPtr)
{
    ++g_Calls.scriptableCreated;
}

class ObjectTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // After start-up, which registers the real bindings under the names.
        script::AddInternalCall("ZazavEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject", &GetOffsetOfInstanceID);
        script::AddInternalCall("ZazavEngine.Object::Internal_CloneSingle", &CloneSingle);
        script::AddInternalCall("ZazavEngine.Object::Internal_CloneSingleWithParent", &CloneSingleWithParent);
        script::AddInternalCall("ZazavEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle", &InstantiateSingle);
        script::AddInternalCall("ZazavEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent",
                                &InstantiateSingleWithParent);
        script::AddInternalCall("ZazavEngine.Object::FindObjectsOfType", &FindObjectsOfType);
        script::AddInternalCall("ZazavEngine.ScriptableObject::Internal_CreateScriptableObject",
                                &CreateScriptableObject);
        // The record outlives each fixture, so without this reset the counts and the clone list of
        // one test would leak into the next.
        g_Calls = Calls{};
    }

    // A wrapper bound to a native address (or destroyed: null).
    template <class T = ApiObject> T* Wrapper(void* native)
    {
        T* o = NewObject<T>();
        // The address alone makes the wrapper alive. Equality compares and tests it without
        // reading through it; GetInstanceID does read through it, so tests that need an id pass a
        // real GameObject.
        o->m_NativePtr = native;
        return o;
    }

protected:
    // Supplies distinct non-null addresses: native, native + 1 and native + 2 act as three
    // different live objects.
    int native[4] = {};
};
} // namespace

// A wrapper whose native pointer is null compares equal to null through the operators and Equals,
// while the C++ pointer itself stays non-null. Script code relies on that difference to notice
// destroyed objects.
TEST_F(ObjectTest, ADestroyedObjectEqualsNullButIsAReference)
{
    ApiObject* destroyed = Wrapper(nullptr);
    // Both argument orders are checked because the null may stand on either side, and each side
    // needs its own test for a destroyed object.
    EXPECT_TRUE(ApiObject::op_Equality(destroyed, nullptr));
    EXPECT_TRUE(ApiObject::op_Equality(nullptr, destroyed));
    EXPECT_FALSE(ApiObject::op_Inequality(destroyed, nullptr));
    EXPECT_FALSE(ApiObject::op_Implicit(destroyed));
    EXPECT_TRUE(destroyed->Equals(nullptr));
    // The id of a destroyed object is 0, and the query count checked below shows that this answer
    // comes before any request for the offset.
    EXPECT_EQ(destroyed->GetInstanceID(), 0);
    EXPECT_NE(destroyed, nullptr); // a plain reference test still sees it
    EXPECT_EQ(g_Calls.offsetQueries, 0);

    // Two destroyed objects: both references are there, identity decides.
    ApiObject* other = Wrapper(nullptr);
    EXPECT_FALSE(ApiObject::op_Equality(destroyed, other));
    EXPECT_TRUE(destroyed->Equals(destroyed));
    EXPECT_FALSE(destroyed->Equals(other));
    EXPECT_TRUE(ApiObject::op_Equality(nullptr, nullptr));

    // A live object against null and against a text.
    ApiObject* alive = Wrapper(native);
    EXPECT_TRUE(ApiObject::op_Inequality(alive, nullptr));
    EXPECT_TRUE(ApiObject::op_Implicit(alive));
    EXPECT_FALSE(alive->Equals(nullptr));
    EXPECT_TRUE(alive->Equals(alive));
    EXPECT_FALSE(alive->Equals(script::StringNew("x")));
    EXPECT_FALSE(destroyed->Equals(script::StringNew("x"))); // a non-engine object is never equal
    // Two live wrappers over different addresses: neither counts as null, so they are unequal.
    EXPECT_FALSE(ApiObject::op_Equality(alive, Wrapper(native + 1)));

    // The same answers through the runtime's metadata (no engine call).
    script::Method* equals = script::ClassGetMethodFromName(script::ClassOf<ApiObject>(), "op_Equality", 2);
    // For a reference parameter the slot holds the object pointer itself, not the address of a
    // variable, so a null argument is just a null slot.
    void* args[] = {destroyed, nullptr};
    script::Object* exception = nullptr;
    // The operator is static, hence the null target.
    script::Object* result = script::MethodInvoke(equals, nullptr, args, &exception);
    // Asserted before the result is unboxed, because an invocation that raised has no usable
    // return value.
    ASSERT_EQ(exception, nullptr);
    // The return value comes back as a boxed bool, and Unbox yields a pointer to the value inside
    // the box.
    EXPECT_TRUE(*static_cast<bool*>(script::Unbox(result)));
    EXPECT_EQ(script::ObjectEquals(destroyed, nullptr), false); // ApiObject.Equals(a, null): a is not null

    EXPECT_TRUE(ApiObject::HasNativeObject(alive));
    EXPECT_FALSE(ApiObject::HasNativeObject(destroyed));
    // Unlike the operators, this helper takes no null reference: it reads the wrapper's field, so
    // null raises instead of answering false.
    EXPECT_EQ(ClassNameOf(Raised([] { ApiObject::HasNativeObject(nullptr); })), "System.NullReferenceException");
    // The hash is the runtime's answer for the reference, not something built from the instance
    // id, so it needs no engine call.
    EXPECT_EQ(alive->GetHashCode(), script::ObjectGetHashCode(alive));
}

TEST_F(ObjectTest, EqualityNeedsNoBindings)
{
    // Nothing is registered under these names in this process but the
    // comparisons still answer: they never call the engine.
    uint64_t before = script::GetInternalCallLookupCount();
    ApiObject* a = Wrapper(native);
    ApiObject* dead = Wrapper(nullptr);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_TRUE(ApiObject::op_Inequality(a, nullptr));
        EXPECT_TRUE(ApiObject::op_Equality(dead, nullptr));
        EXPECT_TRUE(dead->Equals(nullptr));
    }
    // An internal call resolved by name during the loop would raise this count, so an unchanged
    // value shows that none was looked up.
    EXPECT_EQ(script::GetInternalCallLookupCount(), before);
}

// The offset is kept in a static of the class, so one binding call serves all objects. The ids are
// then read straight from native memory, which is why real GameObjects are needed here.
TEST_F(ObjectTest, GetInstanceIDAsksForTheOffsetOnceThenReadsTheNativeObject)
{
    BeginTestObjectWorld();
    FinishTestObjectWorld();
    GameObject* first = NewTestObject<GameObject>();
    GameObject* second = NewTestObject<GameObject>();
    ApiObject* a = Wrapper(first);
    ApiObject* b = Wrapper(second);
    // -1 marks the offset as not asked for yet. The check holds only if no live object had its id
    // read earlier in the same runtime, as that would have left 8 here.
    EXPECT_EQ(ApiObject::OffsetOfInstanceIDInCPlusPlusObject, -1);
    EXPECT_EQ(a->GetInstanceID(), first->GetInstanceID());
    EXPECT_EQ(b->GetInstanceID(), second->GetInstanceID());
    // An id of 0 is the answer for a destroyed object, so a live one must differ from it.
    EXPECT_NE(a->GetInstanceID(), 0);
    EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
    // The five reads above, three through a and two through b, cost a single query.
    EXPECT_EQ(g_Calls.offsetQueries, 1);
    EXPECT_EQ(ApiObject::OffsetOfInstanceIDInCPlusPlusObject, 8);
    a->m_NativePtr = nullptr; // destroyed
    // The offset is already cached at this point, so the 0 shows that the null pointer is tested
    // before memory is read.
    EXPECT_EQ(a->GetInstanceID(), 0);
    EXPECT_EQ(g_Calls.offsetQueries, 1);
    // After this b still holds the address of a destroyed GameObject, so no id may be read through
    // it. The objects go before the world that holds them.
    DestroyAllTestObjects();
    EndTestObjectWorld();
}

// Which checks run depends on the overload. The forms without a parent argument and those with a
// live parent reject a null source, but a null or destroyed parent sends the call on to the
// parentless binding with no check at all.
TEST_F(ObjectTest, InstantiateChecksItsSourceExceptWithoutAParent)
{
    const ZazavEngine::Vector3 position{1, 2, 3};
    const ZazavEngine::Quaternion rotation{0, 0, 0, 1};
    ApiObject* source = Wrapper(native);
    auto* parent = Wrapper<ZazavEngine::Transform>(native + 1);
    auto* deadParent = Wrapper<ZazavEngine::Transform>(nullptr);

    // A null source: ArgumentException before any binding.
    for (auto call : {+[] { ApiObject::Instantiate(nullptr); },
                      +[] { ApiObject::Instantiate(nullptr, ZazavEngine::Vector3{}, ZazavEngine::Quaternion{}); }})
    {
        // The unary plus turns each captureless lambda into a plain function pointer, which gives
        // both list entries the one type the loop needs.
        script::Object* e = Raised(call);
        EXPECT_EQ(ClassNameOf(e), "System.ArgumentException");
        EXPECT_EQ(MessageOf(e), "The Object you want to instantiate is null.");
    }
    // These two capture the parent and so cannot join the list above. The parent is alive, which
    // is what makes the source check run.
    EXPECT_EQ(ClassNameOf(Raised([&] { ApiObject::Instantiate(nullptr, parent); })), "System.ArgumentException");
    EXPECT_EQ(ClassNameOf(Raised([&] { ApiObject::Instantiate(nullptr, position, rotation, parent); })),
              "System.ArgumentException");
    // No binding was reached by the four calls, so the check comes first and nothing is half
    // created.
    EXPECT_TRUE(g_Calls.clones.empty());

    // A scriptable object cannot be placed.
    auto* asset = Wrapper<ZazavEngine::ScriptableObject>(native + 2);
    script::Object* e = Raised([&] { ApiObject::Instantiate(asset, position, rotation); });
    EXPECT_EQ(ClassNameOf(e), "System.ArgumentException");
    EXPECT_EQ(MessageOf(e), "Cannot instantiate a ScriptableObject with a position and rotation");
    EXPECT_TRUE(g_Calls.clones.empty());

    // A destroyed parent goes straight to the parentless binding, unchecked:
    // a null source reaches it too.
    ApiObject::Instantiate(nullptr, deadParent);
    EXPECT_EQ(g_Calls.clones.back(), "single");
    // The source is null in a fresh record too; the "single" entry is what shows that the binding
    // ran.
    EXPECT_EQ(g_Calls.source, nullptr);
    ApiObject::Instantiate(nullptr, position, rotation, deadParent);
    EXPECT_EQ(g_Calls.clones.back(), "placed");
    ApiObject::Instantiate(asset, position, rotation, nullptr); // no scriptable check either
    EXPECT_EQ(g_Calls.source, asset);

    // The plain forms.
    EXPECT_EQ(ApiObject::Instantiate(source), source);
    EXPECT_EQ(g_Calls.clones.back(), "single");
    ApiObject::Instantiate(source, parent);
    EXPECT_EQ(g_Calls.clones.back(), "parent");
    EXPECT_EQ(g_Calls.parent, parent);
    EXPECT_EQ(g_Calls.keepWorld, 0); // (source, parent) keeps world placement false
    // The flag reaches the binding as 1, against the 0 of the two-argument form.
    ApiObject::Instantiate(source, parent, true);
    EXPECT_EQ(g_Calls.keepWorld, 1);
    ApiObject::Instantiate(source, position, rotation);
    EXPECT_EQ(g_Calls.clones.back(), "placed");
    // The last component of each is checked: {1, 2, 3} gives 3 at index 2, and {0, 0, 0, 1} gives
    // 1 at index 3, so a shifted or shortened copy would show.
    EXPECT_EQ(g_Calls.position[2], 3.0f);
    EXPECT_EQ(g_Calls.rotation[3], 1.0f);
    ApiObject::Instantiate(source, position, rotation, parent);
    EXPECT_EQ(g_Calls.clones.back(), "placedParent");
    EXPECT_EQ(g_Calls.parent, parent);
}

// The single search is the array search followed by taking element 0. An empty array gives null,
// whereas a null array raises.
TEST_F(ObjectTest, FindObjectOfTypeTakesTheFirstOrNull)
{
    script::Object* type = script::ClassGetSystemType(script::ClassOf<ApiObject>());
    g_Calls.found = script::ArrayNew(script::ClassOf<ApiObject>(), 0);
    EXPECT_EQ(ApiObject::FindObjectOfType(type), nullptr);
    ApiObject* first = Wrapper(native);
    auto found = script::ArrayOf<ApiObject*>::New(2);
    found[0] = first;
    // A second element makes the order matter: the answer has to be element 0, not merely some
    // element.
    found[1] = Wrapper(native + 1);
    g_Calls.found = found.Get();
    EXPECT_EQ(ApiObject::FindObjectOfType(type), first);
    g_Calls.found = nullptr;
    EXPECT_EQ(ClassNameOf(Raised([&] { ApiObject::FindObjectOfType(type); })), "System.NullReferenceException");
}

namespace
{
// Lives outside Calls, so SetUp does not reset it; the test below clears it after use.
ScriptingObjectPtr g_Created = nullptr;
ScriptingObjectPtr CreateInstanceFromType(ScriptingObjectPtr)
{
    return g_Created;
}
} // namespace

// Covers both ways to a scriptable object: CreateInstance, where the engine makes the object and
// the typed form casts it, and the constructor, which calls the engine to create the native side.
TEST_F(ObjectTest, TheScriptableObjectConstructorLinksANativeObject)
{
    script::AddInternalCall("ZazavEngine.ScriptableObject::CreateInstanceFromType", &CreateInstanceFromType);
    // The typed form casts what the engine made.
    g_Created = Wrapper<ZazavEngine::ScriptableObject>(native);
    EXPECT_EQ(ZazavEngine::ScriptableObject::CreateInstance<ZazavEngine::ScriptableObject>(), g_Created);
    // A plain Object is not a ScriptableObject, so the cast raises instead of returning a wrongly
    // typed pointer.
    g_Created = Wrapper(native);
    EXPECT_EQ(
        ClassNameOf(Raised([] { ZazavEngine::ScriptableObject::CreateInstance<ZazavEngine::ScriptableObject>(); })),
        "System.InvalidCastException");
    g_Created = nullptr;

    script::Object* exception = nullptr;
    // ObjectNew only allocates. The constructor is run as a separate step, and that step is what
    // reaches the binding.
    script::Object* o = script::ObjectNew(script::ClassOf<ZazavEngine::ScriptableObject>());
    script::ObjectRunConstructor(o, &exception);
    EXPECT_EQ(exception, nullptr);
    // Exactly one: the wrapper built with NewObject above did not add to the count.
    EXPECT_EQ(g_Calls.scriptableCreated, 1);
    EXPECT_TRUE(
        script::ClassDerivesFrom(script::ClassOf<ZazavEngine::ScriptableObject>(), script::ClassOf<ApiObject>()));
    EXPECT_TRUE(
        script::ClassDerivesFrom(script::ClassOf<ZazavEngine::Transform>(), EngineClass("ZazavEngine", "Component")));
}
