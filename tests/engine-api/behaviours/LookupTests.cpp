// Typed lookups, cloning, finding and loading: the fast path's two-word
// record, the flag table of GetComponentsInternal, the casts and array
// conversions, and the argument and attribute checks.

#include "engine-api/CommonClasses.h"
#include "engine-api/GameObject.h"
#include "engine-api/Resources.h"
#include "engine-api/SerializedEvent.h"
#include "engine-api/Transform.h"
#include "tests/engine-api/behaviours/BehaviourApiFixture.h"
#include "tests/engine-api/behaviours/BehaviourTestClasses.h"

using namespace behaviours_test;
using engine_api_test::ClassNameOf;
using engine_api_test::MessageOf;
using engine_api_test::Raised;
using ZazavEngine::Behaviour;
using ZazavEngine::Component;
using ZazavEngine::GameObject;
using ZazavEngine::Transform;

namespace
{
class LookupTest : public BehaviourApiTest
{
protected:
    void SetUp() override
    {
        BehaviourApiTest::SetUp();
        go = Wrapper<GameObject>();
        component = Wrapper<Component>();
        // The component's lookups in children and parents are forwarded to whatever get_gameObject
        // answers, so it is given an object here. A test that wants a component without one sets
        // this back to null.
        Script().gameObject = go;
    }
    GameObject* go = nullptr;
    Component* component = nullptr;
};
} // namespace

TEST_F(LookupTest, GetComponentReturnsTheFirstWordUncastAndAllocatesNothing)
{
    // The binding's answer is returned as it is, even of another class.
    auto* behaviour = Wrapper<Behaviour>();
    // A Behaviour is planted where a Transform is asked for. The results are compared as void
    // pointers because the Transform* that comes back does not point to a Transform and must not
    // be used as one.
    Script().lookupResult = behaviour;
    EXPECT_EQ(static_cast<void*>(component->GetComponent<Transform>()), static_cast<void*>(behaviour));
    EXPECT_EQ(static_cast<void*>(go->GetComponent<Transform>()), static_cast<void*>(behaviour));
    // No type tables: the type is asked for each time and the System.Type path taken.
    EXPECT_EQ(Join(Calls()), "ResolveComponentType Transform | Component.GetComponentFastPath Transform zeroed 1 | "
                             "ResolveComponentType Transform | GameObject.GetComponentFastPath Transform zeroed 1");
    Script().lookupResult = nullptr;
    EXPECT_EQ(go->GetComponent<Transform>(), nullptr);

    go->GetComponent<Behaviour>(); // makes Behaviour's type object, once
    // Counted only now that both type objects exist: Transform's was made by the calls above,
    // Behaviour's by the line before. The 200 lookups in the loop must then leave the count as it
    // is, whereas one object per lookup would add up to 200.
    size_t before = script::GCObjectCount();
    for (int i = 0; i < 100; ++i)
    {
        component->GetComponent<Transform>();
        go->GetComponent<Behaviour>();
    }
    EXPECT_EQ(script::GCObjectCount(), before);
}

TEST_F(LookupTest, ComponentsInternalGetsEachFormsFlags)
{
    // An empty Transform array is an answer that the array forms accept, so the rows below test
    // only what is passed to the binding.
    Script().lookupResult = script::ArrayOf<Transform*>::New(0).Get();
    script::Object* list = Wrapper<Transform>(); // any object stands in for the list
    // The digits follow the order given at the flags field: "1010 null" is typed, not
    // hierarchical, with inactive ones, not towards ancestors, and without a list. GetComponents
    // passes inactive as 1 in all its rows, while the children and parent forms pass 0 unless told
    // otherwise. A list turns typed off for GetComponents ("0010 list") but not for the hierarchy
    // forms ("1100 list").
    struct Case
    {
        std::function<void()> call;
        const char* flags; // typed, hierarchy, inactive, towards ancestors; list
    } cases[] = {
        {[&] { go->GetComponents<Transform>(); }, "1010 null"},
        {[&] { go->GetComponents<Transform>(list); }, "0010 list"},
        {[&] { go->GetComponentsInChildren<Transform>(); }, "1100 null"},
        {[&] { go->GetComponentsInChildren<Transform>(true); }, "1110 null"},
        {[&] { go->GetComponentsInChildren<Transform>(false, list); }, "1100 list"},
        {[&] { go->GetComponentsInParent<Transform>(); }, "1101 null"},
        {[&] { go->GetComponentsInParent<Transform>(true); }, "1111 null"},
        {[&] { go->GetComponentsInParent<Transform>(true, list); }, "1111 list"},
        {[&] { component->GetComponents<Transform>(); }, "1010 null"},
        {[&] { component->GetComponentsInChildren<Transform>(true); }, "1110 null"},
        {[&] { component->GetComponentsInParent<Transform>(); }, "1101 null"},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        c.call();
        // Asserted first, since back() on an empty log is undefined.
        ASSERT_FALSE(Calls().empty());
        // Only the last entry is compared, so calls made on the way, such as a component asking
        // for its game object, do not matter.
        EXPECT_EQ(Calls().back(), std::string("GetComponentsInternal Transform ") + c.flags);
    }
    // The component's list form asks its own binding.
    Calls().clear();
    component->GetComponents<Transform>(list);
    EXPECT_EQ(Join(Calls()), "GetComponentsForListInternal Transform ZazavEngine.Transform");

    // A typed array comes back as it is; an array of another type is refused.
    EXPECT_EQ(go->GetComponents<Transform>().Get(), Script().lookupResult);
    // No element is set, so it is the array's own type that is refused and not something found in
    // it.
    Script().lookupResult = script::ArrayOf<Behaviour*>::New(1).Get();
    EXPECT_EQ(ClassNameOf(Raised([&] { go->GetComponents<Transform>(); })), "System.InvalidCastException");
}

TEST_F(LookupTest, SingleLookupsForwardToTheGameObjectAndCastLast)
{
    auto* found = Wrapper<Transform>();
    Script().lookupResult = found;
    EXPECT_EQ(component->GetComponentInChildren<Transform>(), found);
    EXPECT_EQ(component->GetComponentInParent<Transform>(), found);
    EXPECT_EQ(go->GetComponentInChildren<Transform>(true), found);
    // The digit after GetComponentInChildren is its bool argument: 0 where the call leaves it out,
    // 1 for true. The calls on go have no get_gameObject before them.
    EXPECT_EQ(Join(Calls()), "get_gameObject | GetComponentInChildren Transform 0 | get_gameObject | "
                             "GetComponentInParent Transform | GetComponentInChildren Transform 1");

    // A result that is no T: the runtime's cast message names both types.
    Script().lookupResult = go;
    // The planted GameObject comes back from the binding without complaint; the exception is
    // raised by the cast made on the result afterwards.
    script::Object* e = Raised([&] { component->GetComponentInParent<Transform>(); });
    EXPECT_EQ(ClassNameOf(e), "System.InvalidCastException");
    EXPECT_EQ(MessageOf(e), "Unable to cast object of type 'ZazavEngine.GameObject' to type 'ZazavEngine.Transform'.");

    // AddComponent<T>: the new component only when it is a T.
    EXPECT_EQ(go->AddComponent<Transform>(), nullptr);
    // With the GameObject still planted, the call above gave null: AddComponent answers a wrong
    // class with null, where the lookups raise InvalidCastException. A real Transform now comes
    // back as it is.
    Script().lookupResult = found;
    EXPECT_EQ(go->AddComponent<Transform>(), found);

    // A component without a game object.
    Script().gameObject = nullptr;
    // get_gameObject answers null and the lookup is forwarded to it, so the call raises and does
    // not report "not found" by returning null.
    EXPECT_EQ(ClassNameOf(Raised([&] { component->GetComponentInChildren<Transform>(); })),
              "System.NullReferenceException");
}

TEST_F(LookupTest, TypedCloningKeepsWorldPlacementWithAParent)
{
    auto* source = Wrapper<Transform>();
    auto* parent = Wrapper<Transform>();
    // The fixture's bindings answer a clone request with the source itself, so the returned
    // pointer shows that the typed form passes its result through, and the log shows which binding
    // was used.
    EXPECT_EQ(ZazavEngine::Object::Instantiate<Transform>(source, parent), source);
    // The digit in the log is the world placement flag: 1 when the argument is left out, 0 for the
    // false given here. Without a parent another binding is used, which logs no flag.
    EXPECT_EQ(ZazavEngine::Object::Instantiate<Transform>(source, parent, false), source);
    EXPECT_EQ(ZazavEngine::Object::Instantiate<Transform>(source), source);
    EXPECT_EQ(Join(Calls()), "Internal_CloneSingleWithParent 1 | Internal_CloneSingleWithParent 0 | Internal_CloneSingle");
    script::Object* e = Raised([] { ZazavEngine::Object::Instantiate<Transform>(static_cast<Transform*>(nullptr)); });
    EXPECT_EQ(ClassNameOf(e), "System.ArgumentException");
}

TEST_F(LookupTest, FindingAndLoadingConvertOrCastTheUntypedResult)
{
    // No objects: an empty array of T, not null.
    Script().found = script::ArrayOf<ZazavEngine::Object*>::New(0).Get();
    script::ArrayOf<Transform*> none = ZazavEngine::Object::FindObjectsOfType<Transform>();
    // Asserted, because the length and class below can only be read from an array that exists.
    ASSERT_TRUE(none);
    EXPECT_EQ(none.Length(), 0);
    // The untyped answer was an array of Object, so this name shows that the caller gets an array
    // of the asked type and not the original one.
    EXPECT_EQ(ClassNameOf(none.Get()), "ZazavEngine.Transform[]");

    // Each element is cast; a wrong one raises.
    auto objects = script::ArrayOf<ZazavEngine::Object*>::New(2);
    objects[0] = Wrapper<Transform>();
    // A null element is an instance of nothing yet passes the cast, so it keeps its place and the
    // length stays 2.
    objects[1] = nullptr;
    Script().found = objects.Get();
    script::ArrayOf<Transform*> all = ZazavEngine::Resources::FindObjectsOfTypeAll<Transform>();
    EXPECT_EQ(all.Length(), 2);
    EXPECT_EQ(all[0], objects[0]);
    // The fixture still holds this same array as its answer, so changing the element changes what
    // the next search finds: a valid Transform at 0, then a GameObject at 1 that fails the cast.
    objects[1] = go;
    EXPECT_EQ(ClassNameOf(Raised([] { ZazavEngine::Object::FindObjectsOfType<Transform>(); })),
              "System.InvalidCastException");
    // A null array stays null, unlike the empty one above, which became an empty array of
    // Transform.
    EXPECT_EQ(ZazavEngine::Resources::ConvertObjects<Transform>(nullptr).Get(), nullptr);

    // From here a single object is the answer. The loading calls cast it to the asked type:
    // GameObject fits, and the Transform asked for last raises.
    Script().lookupResult = go;
    EXPECT_EQ(ZazavEngine::Resources::Load<GameObject>(Str("ui/hud")), go);
    EXPECT_EQ(Calls().back(), "Load ui/hud GameObject");
    EXPECT_EQ(ZazavEngine::Resources::GetBuiltinResource<GameObject>(Str("Cube.fbx")), go);
    // The two entries order their arguments differently: path then type for Load, type then path
    // for GetBuiltinResource.
    EXPECT_EQ(Calls().back(), "GetBuiltinResource GameObject Cube.fbx");
    EXPECT_EQ(MessageOf(Raised([&] { ZazavEngine::Resources::Load<Transform>(Str("x")); })),
              "Unable to cast object of type 'ZazavEngine.GameObject' to type 'ZazavEngine.Transform'.");
}

TEST_F(LookupTest, ArgumentTypeCheckNamesBothTypes)
{
    using ZazavEngine::Events::InvokableCallBase;
    // This call and the next two carry no expectation of their own: they pass by not raising. Null
    // is accepted for a class type, as it has no class to compare.
    InvokableCallBase::CheckArgumentType<Transform>(nullptr);
    InvokableCallBase::CheckArgumentType<Transform>(Wrapper<RectTransform>()); // a subclass is an instance
    int32_t seven = 7;
    InvokableCallBase::CheckArgumentType<int32_t>(script::Box(script::ClassOf<int32_t>(), &seven));
    script::Object* e = Raised([&] { InvokableCallBase::CheckArgumentType<Transform>(go); });
    EXPECT_EQ(ClassNameOf(e), "System.ArgumentException");
    // Only the two type names are searched for, so the rest of the wording is free to change; the
    // whole message is printed when one is missing.
    EXPECT_NE(MessageOf(e).find("ZazavEngine.GameObject"), std::string::npos) << MessageOf(e);
    EXPECT_NE(MessageOf(e).find("ZazavEngine.Transform"), std::string::npos) << MessageOf(e);
    // The check compares types and does not convert: a boxed 7 would fit in a float but is still
    // refused. The message gives float by its runtime name, System.Single.
    e = Raised([&] { InvokableCallBase::CheckArgumentType<float>(script::Box(script::ClassOf<int32_t>(), &seven)); });
    EXPECT_NE(MessageOf(e).find("System.Single"), std::string::npos) << MessageOf(e);
}

TEST_F(LookupTest, CustomAttributeOfTypeIsTheFirstOrNull)
{
    using ZazavEngine::AttributeHelperEngine;
    using ZazavEngine::DefaultExecutionOrder;
    // The helper takes a System.Type object, not the runtime's class pointer, so the class is
    // converted first. Probe is registered without the attribute, which gives null and no
    // exception.
    script::Object* probe = script::ClassGetSystemType(script::ClassOf<Probe>());
    EXPECT_EQ(AttributeHelperEngine::GetCustomAttributeOfType<DefaultExecutionOrder>(probe), nullptr);
    // Later is registered with no attribute of its own, so finding one on it shows that the search
    // goes on into the parent class.
    for (script::Class* k : {script::ClassOf<Ordered>(), script::ClassOf<Later>()})
    {
        DefaultExecutionOrder* a =
            AttributeHelperEngine::GetCustomAttributeOfType<DefaultExecutionOrder>(script::ClassGetSystemType(k));
        // Asserted because the attribute is dereferenced next; the class name tells which of the
        // two failed.
        ASSERT_NE(a, nullptr) << script::ClassGetName(k);
        // The registration names no order value, so the attribute reads as 0.
        EXPECT_EQ(a->get_order(), 0);
    }
}

TEST_F(LookupTest, GetComponentKeepsTheEngineTypeOfItsArgumentWhileTheTablesStand)
{
    // Only the address matters, as a non-null mark that can be told apart from "no engine type".
    // Being static, it stays valid even if the kept answer outlives this test.
    static const int engineType = 0;
    Script().engineType = &engineType;
    // With the tables standing, the answer for a type argument may be kept. Three lookups through
    // both GameObject and Component then log a single ResolveComponentType, where the test without
    // tables logs one per lookup.
    Script().typeTables = true;
    auto* behaviour = Wrapper<Behaviour>();
    Script().lookupResult = behaviour;
    EXPECT_EQ(static_cast<void*>(go->GetComponent<Transform>()), static_cast<void*>(behaviour));
    EXPECT_EQ(static_cast<void*>(component->GetComponent<Transform>()), static_cast<void*>(behaviour));
    Script().lookupResult = nullptr;
    EXPECT_EQ(go->GetComponent<Transform>(), nullptr);
    EXPECT_EQ(Join(Calls()),
              "ResolveComponentType Transform | GameObject.GetComponentFastPathByEngineType kept type zeroed 1 | "
              "Component.GetComponentFastPathByEngineType kept type zeroed 1 | "
              "GameObject.GetComponentFastPathByEngineType kept type zeroed 1");

    // Rebuilt tables: asked again. A class of no engine type keeps that too,
    // and goes by its System.Type.
    Calls().clear();
    // Moving the stamp is what makes the kept answers stale. Without it the next lookups would go
    // on using the old engine type, although the fixture now answers null.
    ++TypeTablesStamp();
    Script().engineType = nullptr;
    go->GetComponent<Transform>();
    // No second ResolveComponentType is logged for this call: the null answer from the line before
    // was kept and is shared between the two classes.
    component->GetComponent<Transform>();
    EXPECT_EQ(Join(Calls()), "ResolveComponentType Transform | GameObject.GetComponentFastPath Transform zeroed 1 | "
                             "Component.GetComponentFastPath Transform zeroed 1");

    // Each type argument keeps its own.
    Calls().clear();
    // The stamp is not moved this time. Behaviour has not been asked for since the last change, so
    // it is resolved now and gets the engine type, once for its two calls. Transform still has the
    // null kept above and goes by its System.Type, although asking again would now give an engine
    // type.
    Script().engineType = &engineType;
    go->GetComponent<Behaviour>();
    go->GetComponent<Behaviour>();
    go->GetComponent<Transform>();
    EXPECT_EQ(Join(Calls()),
              "ResolveComponentType Behaviour | GameObject.GetComponentFastPathByEngineType kept type zeroed 1 | "
              "GameObject.GetComponentFastPathByEngineType kept type zeroed 1 | "
              "GameObject.GetComponentFastPath Transform zeroed 1");
}
