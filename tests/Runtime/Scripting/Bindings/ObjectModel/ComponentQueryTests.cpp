/*
 * Builds small sets of game objects and checks which components a lookup by managed type returns,
 * in what order and in which container. Query fills in a ComponentQuery for the lookups that can
 * return several components, and NativesOf turns the resulting wrapper array back into engine
 * pointers that compare as plain vectors. Other tests call the single-component lookups and the
 * search over all objects directly. That search covers the whole world, so extra objects created
 * in a test or its fixture can change the expected results.
 */
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptObjectQueries.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Transform/Transform.h"
#include "platform/scriptruntime/ScriptList.h"
#include "tests/Runtime/Scripting/Bindings/ObjectModel/ObjectModelWorld.h"
#include <algorithm>

namespace
{
using QueryComponents = ObjectModelWorld;

// Maps each wrapper in the array to its engine object and keeps the order. The cast is unchecked,
// so pass only a real array: when Query is given a result list it returns null and there is
// nothing to convert.
std::vector<Object*> NativesOf(ScriptingObjectPtr arrayObject)
{
    std::vector<Object*> out;
    auto* array = reinterpret_cast<ScriptingArrayPtr>(arrayObject);
    for (int32_t i = 0; i < ScriptingArrayLength(array); ++i)
        out.push_back(static_cast<Object*>(ScriptingObjectGetCachedPtr(ScriptingArrayGetElement(array, i))));
    return out;
}

// Without a list the matches come back as a new array. With one they are written into the list and
// the return value is null.
ScriptingObjectPtr Query(GameObject* go, ScriptingObjectPtr type, bool recursive, bool includeInactive, int direction,
                         ScriptingObjectPtr list = nullptr)
{
    ComponentQuery q;
    q.gameObject = go;
    q.typeObject = type;
    q.recursive = recursive;
    q.includeInactive = includeInactive;
    q.direction = direction;
    q.resultList = list;
    return GetComponentsOfManagedType(q);
}

TEST_F(QueryComponents, NullTypeRaisesTheArgumentError)
{
    GameObject* go = NewGameObject("a");
    script::Object* e = RaisedBy([&] { Query(go, nullptr, false, true, 0); });
    EXPECT_EQ(ExceptionText(e), "System.ArgumentException: Type cannot be null.");
}

TEST_F(QueryComponents, InterfaceFindsBuiltInAndScriptComponentsInOrder)
{
    GameObject* go = NewGameObject("a");
    ObjTestMarkedComponent* builtIn = AddMarked(go);
    // Sits between the two matches and does not implement the interface, so it must be left out
    // without disturbing the order.
    AddScript(go, "Plain");
    MonoBehaviour* marked = AddScript(go, "Marked");
    auto found = NativesOf(Query(go, TypeOf("ObjTest.IMarker"), false, true, 0));
    EXPECT_EQ(found, (std::vector<Object*>{builtIn, marked}));
}

TEST_F(QueryComponents, ScriptClassMatchesItsDerivedScriptsAndEngineTypeItsDerivedTypes)
{
    GameObject* go = NewGameObject("a");
    MonoBehaviour* plain = AddScript(go, "Plain");
    MonoBehaviour* derived = AddScript(go, "DerivedPlain");
    AddScript(go, "Marked");
    // Asking for the base class also returns the derived script, while asking for the derived
    // class below does not return the base one.
    EXPECT_EQ(NativesOf(Query(go, TypeOf("ObjTest.Plain"), false, true, 0)), (std::vector<Object*>{plain, derived}));
    EXPECT_EQ(NativesOf(Query(go, TypeOf("ObjTest.DerivedPlain"), false, true, 0)), (std::vector<Object*>{derived}));
    // Engine type Component: the transform first, then every other component.
    EXPECT_EQ(NativesOf(Query(go, TypeOf("ZazavEngine.Component"), false, true, 0)).size(), 4u);
}

TEST_F(QueryComponents, ParentsFromAnInactiveObjectStillClimbAndChildrenVisitAnInactiveStart)
{
    GameObject* root = NewGameObject("root");
    GameObject* mid = NewGameObject("mid", root);
    GameObject* leaf = NewGameObject("leaf", mid);
    MonoBehaviour* onRoot = AddScript(root, "Plain");
    MonoBehaviour* onLeaf = AddScript(leaf, "Plain");
    leaf->Deactivate();
    // The filter treats the start differently by direction. Upwards, the inactive leaf's own
    // component is dropped but the climb goes on to the root; downwards, the same start with the
    // same flag still yields its component.
    EXPECT_EQ(NativesOf(Query(leaf, TypeOf("ObjTest.Plain"), true, false, kQueryParents)),
              (std::vector<Object*>{onRoot}));
    EXPECT_EQ(NativesOf(Query(leaf, TypeOf("ObjTest.Plain"), true, true, kQueryParents)),
              (std::vector<Object*>{onLeaf, onRoot}));

    // Children: the inactive start is searched; an inactive child is skipped unless asked for.
    EXPECT_EQ(NativesOf(Query(leaf, TypeOf("ObjTest.Plain"), true, false, kQueryChildren)),
              (std::vector<Object*>{onLeaf}));
    EXPECT_EQ(NativesOf(Query(root, TypeOf("ObjTest.Plain"), true, false, kQueryChildren)),
              (std::vector<Object*>{onRoot}));
    EXPECT_EQ(NativesOf(Query(root, TypeOf("ObjTest.Plain"), true, true, kQueryChildren)),
              (std::vector<Object*>{onRoot, onLeaf}));
}

TEST_F(QueryComponents, ResultListShortGetsAnExactArrayLongKeepsItsArrayWithTheTailNulled)
{
    GameObject* go = NewGameObject("a");
    AddScript(go, "Plain");
    AddScript(go, "Plain");
    using ComponentList = script::List<script::Object*>;
    ComponentList* list = ComponentList::New();
    list->Add(nullptr); // items of capacity 4 (or so), size 1
    script::Array* before = list->_items.Get();
    ASSERT_GE(list->_items.Length(), 2);
    // Fills the list exactly to its capacity, which does not reallocate, so the saved array stays
    // current. The entries are not null, so stale ones left behind by the query would show.
    for (int i = list->_size; i < list->_items.Length(); ++i)
        list->Add(reinterpret_cast<script::Object*>(Wrapper(go)));
    int32_t version = list->_version;

    // Two matches fit: the array is reused, the size drops to 2 and the old entries behind it are
    // nulled so that they no longer keep objects alive. The version goes up by one, which is how a
    // running enumerator notices the change.
    EXPECT_EQ(Query(go, TypeOf("ObjTest.Plain"), false, true, 0, reinterpret_cast<ScriptingObjectPtr>(list)), nullptr);
    EXPECT_EQ(list->_items.Get(), before);
    EXPECT_EQ(list->_size, 2);
    EXPECT_EQ(list->_version, version + 1);
    for (int i = 2; i < list->_items.Length(); ++i)
        EXPECT_EQ(list->_items[i], nullptr) << i;

    // More matches than the array holds: a new array of exactly the count, of Component.
    int32_t capacity = list->_items.Length();
    // Two scripts exist already and the loop adds capacity - 1 more. With a capacity of 4 it runs
    // for 2, 3 and 4, making five matches, one more than fits.
    for (int i = 2; i <= capacity; ++i)
        AddScript(go, "Plain");
    Query(go, TypeOf("ObjTest.Plain"), false, true, 0, reinterpret_cast<ScriptingObjectPtr>(list));
    EXPECT_NE(list->_items.Get(), before);
    EXPECT_EQ(list->_items.Length(), capacity + 1);
    EXPECT_EQ(list->_size, capacity + 1);
    EXPECT_EQ(script::ClassGetElementClass(script::ObjectGetClass(list->_items.Get())),
              reinterpret_cast<script::Class*>(ClassNamed("ZazavEngine.Component")));
}

TEST_F(QueryComponents, FastPathAndByName)
{
    GameObject* go = NewGameObject("a");
    MonoBehaviour* derived = AddScript(go, "DerivedPlain");
    EXPECT_EQ(GetComponentFastPath(*go, TypeOf("ZazavEngine.Transform")), Wrapper(TransformOf(go)));
    // The script is a DerivedPlain, so a request for its base class finds it too.
    EXPECT_EQ(GetComponentFastPath(*go, TypeOf("ObjTest.Plain")), derived->GetInstance());
    EXPECT_EQ(GetComponentFastPath(*go, TypeOf("ObjTest.Marked")), nullptr);
    EXPECT_EQ(GetComponentByName(*go, "Transform"), Wrapper(TransformOf(go)));
    EXPECT_EQ(GetComponentByName(*go, "DerivedPlain"), derived->GetInstance());
    EXPECT_EQ(GetComponentByName(*go, "Nothing"), nullptr);
    // An empty name matches nothing and gives null, like an unknown one.
    EXPECT_EQ(GetComponentByName(*go, ""), nullptr);
}

TEST_F(QueryComponents, FindAllObjectsOfTypeLogsBadTypes)
{
    LogCapture log;
    // Unlike the component query, which raises for a null type, this search logs and returns null.
    EXPECT_EQ(FindAllObjectsOfType(nullptr, kFindSceneObjects), nullptr);
    EXPECT_EQ(log.Count("FindAllObjectsOfType: Invalid Type"), 1u);
    EXPECT_EQ(FindAllObjectsOfType(TypeOf("ObjTest.Loose"), kFindSceneObjects), nullptr);
    EXPECT_EQ(log.Count("FindAllObjectsOfType: The type has to be derived from ZazavEngine.Object. Type is Loose."),
              1u);
}

TEST_F(QueryComponents, FindAllObjectsModesFilterInactiveAndPersistentObjects)
{
    GameObject* active = NewGameObject("on");
    GameObject* inactive = NewGameObject("off");
    ObjTestMarkedComponent* shown = AddMarked(active);
    ObjTestMarkedComponent* hiddenByParent = AddMarked(inactive);
    // Only the game object is switched off; the component on it counts as inactive through its
    // owner.
    inactive->Deactivate();
    ObjTestMarkedComponent* asset = AddMarked(NewGameObject("asset"));
    Object::SetIsPersistent(asset, true);
    ObjTestMarkedComponent* dontSave = AddMarked(NewGameObject("dontsave"));
    dontSave->SetHideFlags(4);

    // Sorting by address makes the comparison independent of the order in which the search visits
    // objects.
    auto asSet = [](std::vector<Object*> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    };
    auto find = [&](int mode)
    {
        return asSet(NativesOf(reinterpret_cast<ScriptingObjectPtr>(
            FindAllObjectsOfType(TypeOf("ZazavEngine.ObjTestMarkedComponent"), mode))));
    };
    EXPECT_EQ(find(kFindSceneObjects), asSet({shown}));
    // The three modes widen step by step: active scene objects, then inactive and persistent ones
    // as well, then also the component with hide flags set.
    EXPECT_EQ(find(kFindIncludingAssets), asSet({shown, hiddenByParent, asset}));
    EXPECT_EQ(find(kFindAll), asSet({shown, hiddenByParent, asset, dontSave}));
    Object::SetIsPersistent(asset, false);
}

TEST_F(QueryComponents, FindAllObjectsKeepsShortListsOnTheStack)
{
    GameObject* go = NewGameObject("a");
    // Adds capacity - 2 components, which with the transform makes capacity - 1. For a capacity of
    // 10 the loop would run from 1 to 8, giving 9 in total.
    for (size_t i = 1; i < kFindObjectsStackCapacity - 1; ++i)
        AddMarked(go);
    uint64_t heap = GetFindObjectsHeapListCount();
    auto* few = FindAllObjectsOfType(TypeOf("ZazavEngine.Component"), kFindSceneObjects);
    EXPECT_EQ(ScriptingArrayLength(few), int32_t(kFindObjectsStackCapacity - 1));
    EXPECT_EQ(GetFindObjectsHeapListCount(), heap);
    // One more brings the total to exactly the capacity, and that already takes the heap: the
    // stack list serves only counts below it. The counter is compared with its earlier value
    // because it keeps counting across searches.
    AddMarked(go);
    auto* many = FindAllObjectsOfType(TypeOf("ZazavEngine.Component"), kFindSceneObjects);
    EXPECT_EQ(ScriptingArrayLength(many), int32_t(kFindObjectsStackCapacity));
    EXPECT_EQ(GetFindObjectsHeapListCount(), heap + 1);
}
} // namespace
