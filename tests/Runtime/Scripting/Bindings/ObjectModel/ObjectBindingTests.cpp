/*
 * Calls the engine functions behind ZazavEngine.Object, GameObject, Component, Debug and Time as
 * scripts reach them and compares the results with native state. Binding takes a full managed name
 * and the function pointer type to call it by, so the signature written in a test has to match the
 * bound function. Other tests use the managed classes, with small helpers crossing between
 * wrappers and engine pointers. Errors arrive either as managed exceptions, caught by RaisedBy, or
 * as log entries, seen by LogCapture. Root objects created by a binding are not known to the
 * fixture, so tests add their ids to roots.
 */
#include <algorithm>
#include <thread>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptObjectQueries.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Runtime/Scripting/Bindings/ObjectModel/ObjectModelWorld.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using ObjectBindings = ObjectModelWorld;
using GameObjectBindings = ObjectModelWorld;
using DebugAndTimeBindings = ObjectModelWorld;

// Only changes the static type; nothing checks that the wrapper really belongs to a game object.
ZazavEngine::GameObject* Managed(ScriptingObjectPtr o)
{
    return reinterpret_cast<ZazavEngine::GameObject*>(o);
}
script::Object* AsType(ScriptingObjectPtr t)
{
    return reinterpret_cast<script::Object*>(t);
}
// Goes through Object* first because the cached pointer is an untyped pointer to the base, and
// only then down to GameObject. Use it for game object wrappers only. A null wrapper gives null,
// which the path lookups rely on.
GameObject* NativeOf(void* managed)
{
    return static_cast<GameObject*>(
        static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(managed))));
}

// A wrapper whose engine object is gone.
ScriptingObjectPtr DestroyedWrapper(ObjectModelWorld& w, GameObject* go)
{
    // The wrapper has to be fetched before the object is destroyed, since afterwards there is no
    // engine object left to ask for it.
    ScriptingObjectPtr wrapper = w.Wrapper(go);
    DestroyTestHierarchy(*go);
    return wrapper;
}

// ---------------------------------------------------------------------------
// ZazavEngine.Object

TEST_F(ObjectBindings, DestroyedWrapperDestroysNothingDescribesAsNullAndRaisesForItsName)
{
    ScriptingObjectPtr gone = DestroyedWrapper(*this, NewGameObject("gone"));
    auto destroy = Binding<void (*)(ScriptingObjectPtr, float)>("ZazavEngine.Object::Destroy");
    auto toString = Binding<ScriptingStringPtr (*)(ScriptingObjectPtr)>("ZazavEngine.Object::ToString");
    auto getName = Binding<ScriptingStringPtr (*)(ScriptingObjectPtr)>("ZazavEngine.Object::get_name");
    // RaisedBy returns null when nothing was raised, so destroying a dead or null object is
    // silently accepted. Reading the name of the same dead wrapper below does raise.
    EXPECT_EQ(RaisedBy([&] { destroy(gone, 0.0f); }), nullptr);
    EXPECT_EQ(RaisedBy([&] { destroy(nullptr, 0.0f); }), nullptr);
    EXPECT_EQ(Utf8(reinterpret_cast<script::String*>(toString(gone))), "null");
    EXPECT_EQ(ExceptionText(RaisedBy([&] { getName(gone); })), "System.NullReferenceException: ");

    GameObject* live = NewGameObject("hero");
    EXPECT_EQ(Utf8(reinterpret_cast<script::String*>(toString(Wrapper(live)))), "hero (ZazavEngine.GameObject)");
    MonoBehaviour* script = AddScript(live, "Marked");
    // An engine object is described by its full type name, a script by its class name without the
    // namespace.
    EXPECT_EQ(std::string(GetObjectDescription(script).c_str()), "hero (Marked)");
    EXPECT_EQ(std::string(GetObjectDescription(nullptr).c_str()), "null");
}

TEST_F(ObjectBindings, NameHideFlagsAndInstanceIDs)
{
    GameObject* go = NewGameObject("a");
    ScriptingObjectPtr w = Wrapper(go);
    Binding<void (*)(ScriptingObjectPtr, ScriptingStringPtr)>("ZazavEngine.Object::set_name")(
        w, reinterpret_cast<ScriptingStringPtr>(Str("renamed")));
    EXPECT_STREQ(go->GetName(), "renamed");
    Binding<void (*)(ScriptingObjectPtr, int32_t)>("ZazavEngine.Object::set_hideFlags")(w, 5);
    EXPECT_EQ(Binding<int32_t (*)(ScriptingObjectPtr)>("ZazavEngine.Object::get_hideFlags")(w), 5);

    auto exists = Binding<ScriptingBool (*)(int32_t)>("ZazavEngine.Object::DoesObjectWithInstanceIDExist");
    EXPECT_EQ(exists(0), 0);
    EXPECT_EQ(exists(go->GetInstanceID()), 1);
    // Read while the object still exists; after the next line go is a dangling pointer and only
    // the number may be used.
    int32_t id = go->GetInstanceID();
    DestroyTestHierarchy(*go);
    roots.clear();
    EXPECT_EQ(exists(id), 0);
    // Pins the memory layout of the engine object: placing another field ahead of the instance id
    // would change this number.
    EXPECT_EQ(Binding<int32_t (*)()>("ZazavEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject")(), 8);
}

TEST_F(ObjectBindings, AnObjectOnDiskThatIsNotLoadedExists)
{
    PersistentManager* persistent = CreatePersistentManager();
    // The manager hands out an id for a file path and local id without loading anything. The
    // checks below show that no live object has it and that the manager knows it, so the binding
    // has to consult both.
    const int32_t onDisk = persistent->InstanceIDForPathAndLocalID("sharedassets0.assets", 7);
    ASSERT_NE(onDisk, 0);
    auto exists = Binding<ScriptingBool (*)(int32_t)>("ZazavEngine.Object::DoesObjectWithInstanceIDExist");
    EXPECT_EQ(instance_id_map_detail::FindLive(onDisk), nullptr);
    EXPECT_TRUE(persistent->InstanceIDExists(onDisk));
    EXPECT_EQ(exists(onDisk), 1);
    // An id the manager has not handed out, so being near a known one is not enough.
    EXPECT_EQ(exists(onDisk + 1000), 0);
    DestroyPersistentManager();
    // With the manager gone the same id is unknown again, and the binding has to cope with there
    // being no manager.
    EXPECT_EQ(exists(onDisk), 0);
}

TEST_F(ObjectBindings, EnsureRunningOnMainThreadRaisesOnlyOnAWorker)
{
    auto ensure = Binding<void (*)()>("ZazavEngine.Object::EnsureRunningOnMainThread");
    EXPECT_EQ(RaisedBy(ensure), nullptr);
    std::string fromWorker;
    // The exception has to be caught on the worker itself, as it cannot cross threads. The text is
    // compared only after the join, so the string is never used by both threads at once.
    std::thread worker([&] { fromWorker = ExceptionText(RaisedBy(ensure)); });
    worker.join();
    EXPECT_EQ(fromWorker,
              "ZazavEngine.ZazavException: EnsureRunningOnMainThread can only be called from the main thread");
}

TEST_F(ObjectBindings, CloneAppendsToTheNameAndFindObjectsSeesBoth)
{
    GameObject* go = NewGameObject("orig");
    AddMarked(go);
    ScriptingObjectPtr clone =
        Binding<ScriptingObjectPtr (*)(ScriptingObjectPtr)>("ZazavEngine.Object::Internal_CloneSingle")(Wrapper(go));
    ASSERT_NE(clone, nullptr);
    GameObject* copy = NativeOf(clone);
    // The copy was made by the engine and not by NewGameObject, so its id is added by hand for the
    // fixture.
    roots.push_back(copy->GetInstanceID());
    EXPECT_STREQ(copy->GetName(), "orig(Clone)");
    auto find = Binding<ScriptingArrayPtr (*)(ScriptingObjectPtr)>("ZazavEngine.Object::FindObjectsOfType");
    // One component from the original and one from its clone.
    EXPECT_EQ(ScriptingArrayLength(find(TypeOf("ZazavEngine.ObjTestMarkedComponent"))), 2);
}

TEST_F(ObjectBindings, InstantiateAtAPoseAndUnderAParent)
{
    GameObject* go = NewGameObject("orig");
    GameObject* parent = NewGameObject("parent");
    // Moves the parent away from the origin, so that local and world positions of its children
    // differ by 10 in x.
    TransformOf(parent)->SetLocalPosition(Vector3f(10, 0, 0));
    Vector3f at(1, 2, 3);
    // The components are rounded decimals; normalising them gives a unit rotation that can be
    // compared with the one read back.
    Quaternionf turn = Normalize(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    using Instantiate = ScriptingObjectPtr (*)(ScriptingObjectPtr, const Vector3f*, const Quaternionf*);
    using InstantiateUnder =
        ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingObjectPtr, const Vector3f*, const Quaternionf*);
    GameObject* placed = NativeOf(
        Binding<Instantiate>("ZazavEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle")(Wrapper(go), &at, &turn));
    ASSERT_NE(placed, nullptr);
    // Only this copy is a root. The two created further down hang under the parent and go away
    // with it.
    roots.push_back(placed->GetInstanceID());
    Vector3f p = TransformOf(placed)->GetPosition();
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.z, 3, 1e-5f);
    EXPECT_NEAR(TransformOf(placed)->GetRotation().y, turn.y, 1e-5f);

    GameObject* under =
        NativeOf(Binding<InstantiateUnder>("ZazavEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent")(
            Wrapper(go), Wrapper(TransformOf(parent)), &at, &turn));
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(TransformOf(under)->GetParent(), TransformOf(parent));
    // World x is 1 although the parent stands at 10, so the local x must have become 1 - 10 = -9.
    EXPECT_NEAR(TransformOf(under)->GetPosition().x, 1, 1e-5f); // a world pose

    GameObject* kept = NativeOf(Binding<ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingBool)>(
        "ZazavEngine.Object::Internal_CloneSingleWithParent")(Wrapper(go), Wrapper(TransformOf(parent)), 0));
    ASSERT_NE(kept, nullptr);
    // The original's local x is 0, so under this parent the copy ends up at 10 + 0 = 10. The final
    // argument 0 asks for exactly that.
    EXPECT_NEAR(TransformOf(kept)->GetPosition().x, 10, 1e-5f); // the local values kept
    // A null parent is a null object here.
    EXPECT_EQ(ExceptionText(RaisedBy(
                  [&]
                  {
                      Binding<InstantiateUnder>(
                          "ZazavEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent")(
                          Wrapper(go), nullptr, &at, &turn);
                  })),
              "System.NullReferenceException: ");
}

// ---------------------------------------------------------------------------
// ZazavEngine.GameObject and ZazavEngine.Component, through the managed classes

TEST_F(GameObjectBindings, ConstructorsCreateNamedObjectsWithATransform)
{
    ZazavEngine::GameObject* unnamed = ZazavEngine::GameObject::New();
    GameObject* go = NativeOf(unnamed);
    ASSERT_NE(go, nullptr);
    roots.push_back(go->GetInstanceID());
    EXPECT_STREQ(go->GetName(), "New Game Object");
    EXPECT_NE(go->GetTransform(), nullptr);
    EXPECT_TRUE(go->IsActive());
    // The object has a single wrapper: the constructor must tie the engine object to the instance
    // it runs on, and not let a second wrapper appear.
    EXPECT_EQ(Wrapper(go), reinterpret_cast<ScriptingObjectPtr>(unnamed));

    // Components in array order, after the native object exists.
    script::ArrayOf<script::Object*> types = script::ArrayOf<script::Object*>::New(2);
    types[0] = AsType(TypeOf("ObjTest.Plain"));
    types[1] = AsType(TypeOf("ObjTest.Marked"));
    ZazavEngine::GameObject* g = ZazavEngine::GameObject::New(Str("g"), types);
    GameObject* withTwo = NativeOf(g);
    roots.push_back(withTwo->GetInstanceID());
    // The transform at index 0 plus the two requested scripts, which follow at 1 and 2 in array
    // order.
    ASSERT_EQ(withTwo->GetComponentCount(), 3);
    EXPECT_EQ(ScriptingClassGetName(static_cast<MonoBehaviour*>(withTwo->GetComponentAtIndex(1))->ScriptCacheClass()),
              std::string("Plain"));
    EXPECT_EQ(ScriptingClassGetName(static_cast<MonoBehaviour*>(withTwo->GetComponentAtIndex(2))->ScriptCacheClass()),
              std::string("Marked"));

    size_t before = Object::GetLiveObjectCount();
    ZazavEngine::GameObject* half = nullptr;
    script::Object* e = RaisedBy(
        [&]
        {
            // Allocation and construction are split so that the test still holds the wrapper after
            // Construct raises; with New the reference would be lost along with the return value.
            half = script::New<ZazavEngine::GameObject>();
            half->Construct(Str("half"), script::ArrayOf<script::Object*>());
        });
    // rfind with position 0 matches only at the start, so this checks the exception type and
    // leaves the message open.
    EXPECT_EQ(ExceptionText(e).rfind("System.NullReferenceException", 0), 0u);
    ASSERT_NE(NativeOf(half), nullptr); // made before the null array raised
    // Although the constructor raised, the engine object lives on and has to be cleaned up like
    // the others.
    roots.push_back(NativeOf(half)->GetInstanceID());
    EXPECT_GT(Object::GetLiveObjectCount(), before);
}

TEST_F(GameObjectBindings, AddComponentRefusalsAreLoggedNotRaised)
{
    ZazavEngine::GameObject* g = ZazavEngine::GameObject::New(Str("g"));
    roots.push_back(NativeOf(g)->GetInstanceID());
    LogCapture log;
    // Each refused call returns null and leaves one log entry with its own text, so a single
    // capture can serve all three.
    EXPECT_EQ(g->AddComponent(nullptr), nullptr);
    EXPECT_EQ(log.Count("AddComponent asking for invalid type"), 1u);
    EXPECT_EQ(g->AddComponent(AsType(TypeOf("ZazavEngine.MonoBehaviour"))), nullptr);
    EXPECT_EQ(log.Count("AddComponent with MonoBehaviour is not allowed. Create a class that derives from "
                        "MonoBehaviour and add it instead."),
              1u);
    EXPECT_EQ(g->AddComponent(AsType(TypeOf("ObjTest.Loose"))), nullptr);
    EXPECT_EQ(log.Count("AddComponent asking for \"Loose\" which is not a Zazav engine type."), 1u);
    ZazavEngine::Component* added = g->AddComponent(AsType(TypeOf("ZazavEngine.ObjTestMarkedComponent")));
    ASSERT_NE(added, nullptr);
    // The transform and the one accepted component; the refused calls left nothing behind.
    EXPECT_EQ(NativeOf(g)->GetComponentCount(), 2);
}

TEST_F(GameObjectBindings, TableOfComponentAndGameObjectCalls)
{
    GameObject* go = NewGameObject("g");
    ZazavEngine::GameObject* g = Managed(Wrapper(go));
    ObjTestMarkedComponent* loose = NewTestObject<ObjTestMarkedComponent>(); // attached to nothing
    auto* detached = reinterpret_cast<ZazavEngine::Component*>(Wrapper(loose));
    // Four calls on a component without a game object end differently: the transform getter raises
    // its own message, the game object getter just returns null, and the tag comparison and
    // component lookup raise a null reference.
    EXPECT_EQ(ExceptionText(RaisedBy([&] { detached->get_transform(); })),
              "ZazavEngine.ZazavException: The component is not attached to any game object!");
    EXPECT_EQ(detached->get_gameObject(), nullptr);
    EXPECT_EQ(ExceptionText(RaisedBy([&] { detached->CompareTag(Str("Player")); })), "System.NullReferenceException: ");
    EXPECT_EQ(ExceptionText(RaisedBy([&] { detached->GetComponent(AsType(TypeOf("ZazavEngine.Transform"))); }))
                  .rfind("System.NullReferenceException", 0),
              0u);

    {
        LogCapture log;
        // 32 is the first value past the range. It is logged and the layer stays at 0, so the
        // setter refuses and does not clamp to 31.
        g->set_layer(32);
        EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 1u);
        EXPECT_EQ(g->get_layer(), 0);
        g->set_layer(5);
        EXPECT_EQ(g->get_layer(), 5);
    }
    {
        LogCapture log;
        // Assigning an unknown or null tag only logs, while comparing with one raises. Code that
        // switches between the two has to expect different failures.
        g->set_tag(Str("nope"));
        EXPECT_EQ(log.Count("Tag: nope is not defined."), 1u);
        g->set_tag(nullptr);
        EXPECT_EQ(log.Count("Tag: tag name is null."), 1u);
        EXPECT_EQ(ExceptionText(RaisedBy([&] { g->CompareTag(Str("nope")); })),
                  "ZazavEngine.ZazavException: Tag: nope is not defined.");
        EXPECT_EQ(ExceptionText(RaisedBy([&] { g->CompareTag(nullptr); })),
                  "System.NullReferenceException: Tag: tag name is null.");
        g->set_tag(Str("Player"));
        EXPECT_TRUE(g->CompareTag(Str("Player")));
        EXPECT_EQ(Utf8(g->get_tag()), "Player");
        EXPECT_EQ(ZazavEngine::GameObject::FindGameObjectWithTag(Str("Player")), g);
        EXPECT_EQ(ZazavEngine::GameObject::FindGameObjectWithTag(Str("Respawn")), nullptr);
        // A component has no tag of its own; the comparison uses the one on its game object.
        auto* t = reinterpret_cast<ZazavEngine::Component*>(g->get_transform());
        EXPECT_TRUE(t->CompareTag(Str("Player")));
    }
    // Set on the engine object directly, which gets around the name check in the managed setter
    // and leaves a tag number without a name.
    go->SetTag(12345); // no name
    EXPECT_EQ(ExceptionText(RaisedBy([&] { g->get_tag(); })),
              "ZazavEngine.ZazavException: GameObject has undefined tag!");

    // The setter is accepted without an error, but the getter goes on answering false.
    g->set_isStatic(true);
    EXPECT_FALSE(g->get_isStatic());
    {
        LogCapture log;
        // A receiver is demanded and none exists, yet nothing may be logged here.
        g->SendMessage(Str("NoSuchMethod"), nullptr, ZazavEngine::SendMessageOptions::RequireReceiver);
        EXPECT_TRUE(log.Entries().empty());
    }
    g->SetActive(false);
    EXPECT_FALSE(g->get_activeSelf());
    EXPECT_FALSE(g->get_activeInHierarchy());
    g->SetActive(true);
    EXPECT_TRUE(g->get_activeInHierarchy());
}

TEST_F(GameObjectBindings, LookupsThroughTheComponentUseTheGameObjectsFlags)
{
    GameObject* root = NewGameObject("root");
    GameObject* child = NewGameObject("child", root);
    MonoBehaviour* onRoot = AddScript(root, "Plain");
    MonoBehaviour* onChild = AddScript(child, "Plain");
    child->Deactivate();
    auto* childTransform = reinterpret_cast<ZazavEngine::Component*>(Wrapper(TransformOf(child)));
    auto* rootTransform = reinterpret_cast<ZazavEngine::Component*>(Wrapper(TransformOf(root)));
    script::Object* plain = AsType(TypeOf("ObjTest.Plain"));

    // Parents: recursive, include-inactive false by default, reverse.
    script::ArrayOf<ZazavEngine::Component*> up = childTransform->GetComponentsInParent(plain);
    // The child is inactive, so by default its own script is left out and only the root's is
    // found. Asking for inactive ones below gives both.
    ASSERT_EQ(up.Length(), 1);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(up[0]), onRoot->GetInstance());
    EXPECT_EQ(childTransform->GetComponentsInParent(plain, true).Length(), 2);
    EXPECT_EQ(rootTransform->GetComponentsInChildren(plain).Length(), 1);
    EXPECT_EQ(rootTransform->GetComponentsInChildren(plain, true).Length(), 2);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(rootTransform->GetComponent(plain)), onRoot->GetInstance());
    // The search in children starts at the object itself, so the root's own script is found ahead
    // of the child's.
    EXPECT_EQ(rootTransform->GetComponentInChildren(plain, true), rootTransform->GetComponent(plain));
    EXPECT_EQ(rootTransform->GetComponents(plain).Length(), 1);
    EXPECT_EQ(script::ClassGetElementClass(script::ObjectGetClass(rootTransform->GetComponents(plain).Get())),
              reinterpret_cast<script::Class*>(ClassNamed("ZazavEngine.Component")));
    // The component's list form uses its own binding: not recursive, inactive included.
    using ComponentList = script::List<script::Object*>;
    ComponentList* list = ComponentList::New();
    AddScript(root, "DerivedPlain");
    rootTransform->GetComponents(plain, list);
    // Plain and DerivedPlain on the root. The inactive child's script is not counted because this
    // form does not descend.
    EXPECT_EQ(list->_size, 2);
    EXPECT_EQ(script::ClassGetElementClass(script::ObjectGetClass(list->_items.Get())),
              reinterpret_cast<script::Class*>(ClassNamed("ZazavEngine.Component")));
    EXPECT_EQ(ExceptionText(RaisedBy([&] { rootTransform->GetComponents(plain, nullptr); })),
              "System.NullReferenceException: (null)");
    (void)onChild;

    // The fast path writes its slot; a destroyed game object writes null and raises.
    ScriptingObjectPtr slot = reinterpret_cast<ScriptingObjectPtr>(1);
    // The callee is given the address one pointer past the slot and writes to the place just
    // before it. The slot is preset to 1, which is neither null nor a real wrapper, so both a
    // found component and a null show up as a write. That preset must never be dereferenced.
    Managed(Wrapper(root))->GetComponentFastPath(plain, &slot + 1);
    EXPECT_EQ(slot, onRoot->GetInstance());
    ScriptingObjectPtr gone = DestroyedWrapper(*this, NewGameObject("gone"));
    // NewGameObject had recorded the id of the object that was just destroyed; it is the last
    // entry.
    roots.pop_back();
    slot = reinterpret_cast<ScriptingObjectPtr>(1);
    EXPECT_EQ(ExceptionText(RaisedBy([&] { Managed(gone)->GetComponentFastPath(plain, &slot + 1); })),
              "System.NullReferenceException: ");
    // The slot is null even though the call raised, so a caller that handles the exception does
    // not find an old value in it.
    EXPECT_EQ(slot, nullptr);
}

// Game objects in a loaded scene: path lookup and surviving scene loads.
class SceneBindings : public ObjectModelWorld
{
public:
    void SetUp() override
    {
        // The base world comes first, then the scene manager with an active empty scene, so that
        // the game objects a test creates have a scene to belong to.
        ObjectModelWorld::SetUp();
        CreateRuntimeSceneManager();
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene();
    }
    // Hierarchies are destroyed while the scene manager still exists, and the inner scope keeps
    // the capture from swallowing later messages. The root list is emptied so that the base class
    // does not go over the destroyed objects again, and the base world goes last.
    void TearDown() override
    {
        {
            LogCapture quiet;
            DestroyRootHierarchies();
        }
        roots.clear();
        DestroyRuntimeSceneManager();
        ObjectModelWorld::TearDown();
    }
};

TEST_F(SceneBindings, FindFollowsThePathAndDontDestroyOnLoadMarksTheGameObject)
{
    // Two objects are called Player, one under World and one at the top. That lets the leading
    // slash be tested: "/Player" must give the top one, and "/Gun" nothing, because Gun is not a
    // root.
    GameObject* world = NewGameObject("World");
    GameObject* player = NewGameObject("Player", world);
    NewGameObject("Gun", player);
    GameObject* rootPlayer = NewGameObject("Player");
    auto find = [](const char* path) { return NativeOf(ZazavEngine::GameObject::Find(Str(path))); };
    EXPECT_STREQ(find("World/Player/Gun")->GetName(), "Gun");
    EXPECT_EQ(find("/Player"), rootPlayer);
    EXPECT_EQ(find("/Gun"), nullptr);
    EXPECT_EQ(find("World/Nobody"), nullptr);
    // A null path is treated as not found and raises nothing.
    EXPECT_EQ(ZazavEngine::GameObject::Find(nullptr), nullptr);

    auto keep = Binding<void (*)(ScriptingObjectPtr)>("ZazavEngine.Object::DontDestroyOnLoad");
    EXPECT_EQ(RaisedBy([&] { keep(nullptr); }), nullptr);
    keep(Wrapper(TransformOf(world))); // a component marks its game object
    const dynamic_array<int32_t>& kept = GetRuntimeSceneManager()->GetDontDestroyOnLoadList();
    // The list holds the id of the game object even though its transform was passed in.
    EXPECT_NE(std::find(kept.begin(), kept.end(), world->GetInstanceID()), kept.end());
}

// ---------------------------------------------------------------------------
// Debug and Time

struct SeenRecord
{
    int mode;
    int instanceID;
    std::string file;
    int line;
};
// The observer is a plain function pointer and cannot capture anything, so the records are
// collected in a global. Tests clear it before looking at new records.
std::vector<SeenRecord> g_Seen;
// Copies the fields that are checked, so nothing depends on the record after the call. A null file
// name becomes an empty string.
void Observe(const LogRecord& r)
{
    g_Seen.push_back({r.mode, r.instanceID, r.file != nullptr ? r.file : "", r.line});
}

TEST_F(DebugAndTimeBindings, LogTypesBecomeScriptModeFlagsWithTheContextsID)
{
    auto log =
        Binding<void (*)(int32_t, ScriptingStringPtr, ScriptingObjectPtr)>("ZazavEngine.DebugLogHandler::Internal_Log");
    GameObject* go = NewGameObject("ctx");
    struct Row
    {
        int32_t type;
        int mode;
        int logType;
    };
    // Types 0 to 4 have their own rows. The unknown values 7 and -1 get the same mode and log type
    // as type 1. Each mode is checked together with 0x4000, so type 0 must show 0x100 | 0x4000 =
    // 0x4100.
    const Row rows[] = {{0, 0x100, 0},   {1, 0x200000, 1}, {2, 0x200, 2},    {3, 0x400, 3},
                        {4, 0x20000, 4}, {7, 0x200000, 1}, {-1, 0x200000, 1}};
    LogCapture capture;
    SetLogRecordObserver(&Observe);
    for (const Row& row : rows)
    {
        // Both records are emptied for each row, so the checks for exactly one entry hold for this
        // call alone.
        g_Seen.clear();
        capture.Clear();
        log(row.type, reinterpret_cast<ScriptingStringPtr>(Str("hello")), Wrapper(go));
        ASSERT_EQ(g_Seen.size(), 1u) << row.type;
        EXPECT_EQ(g_Seen[0].mode, row.mode | 0x4000) << row.type;
        EXPECT_EQ(g_Seen[0].instanceID, go->GetInstanceID());
        EXPECT_EQ(g_Seen[0].line, 51);
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].logType, row.logType) << row.type;
    }
    // A destroyed context, and any context off the main thread, give 0.
    ScriptingObjectPtr gone = DestroyedWrapper(*this, go);
    roots.clear();
    g_Seen.clear();
    log(3, reinterpret_cast<ScriptingStringPtr>(Str("x")), gone);
    GameObject* other = NewGameObject("other");
    // The context object is alive this time; only the thread differs. The join comes before the
    // records are read, so the global is not touched by two threads at once.
    std::thread worker([&] { log(3, reinterpret_cast<ScriptingStringPtr>(Str("y")), Wrapper(other)); });
    worker.join();
    SetLogRecordObserver(nullptr);
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(g_Seen[0].instanceID, 0);
    EXPECT_EQ(g_Seen[1].instanceID, 0);

    // Emptied first, so the check below proves that neither Break nor DrawLine writes to the log.
    capture.Clear();
    Binding<void (*)()>("ZazavEngine.Debug::Break")();
    Vector3f a(0, 0, 0), b(1, 1, 1);
    float color[4] = {1, 0, 0, 1};
    Binding<void (*)(const void*, const void*, const void*, float, ScriptingBool)>(
        "ZazavEngine.Debug::INTERNAL_CALL_DrawLine")(&a, &b, color, 1.0f, 1);
    EXPECT_TRUE(capture.Entries().empty());
    // Has to run before the build settings are put in their slot, since it tests the answer given
    // without them.
    EXPECT_EQ(Binding<ScriptingBool (*)()>("ZazavEngine.Debug::get_isDebugBuild")(), 0); // no build settings
    SetManagerInSlot(kManagerBuildSettings, NewTestObject<BuildSettings>()); // a development build by default
    EXPECT_EQ(Binding<ScriptingBool (*)()>("ZazavEngine.Debug::get_isDebugBuild")(), 1);
}

TEST_F(DebugAndTimeBindings, ExceptionsAreLoggedWithTheContextsID)
{
    GameObject* go = NewGameObject("ctx");
    // The exception is only created and handed over, not thrown, so the binding must manage
    // without a raised one.
    script::Exception* e = script::ExceptionFromName(script::GetCorlib(), "System", "InvalidOperationException", "bad");
    LogCapture capture;
    SetLogRecordObserver(&Observe);
    g_Seen.clear();
    Binding<void (*)(ScriptingObjectPtr, ScriptingObjectPtr)>("ZazavEngine.DebugLogHandler::Internal_LogException")(
        reinterpret_cast<ScriptingObjectPtr>(e), Wrapper(go));
    // Removed before the assertions, because a failing ASSERT leaves the test and would otherwise
    // keep the observer installed.
    SetLogRecordObserver(nullptr);
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(g_Seen[0].instanceID, go->GetInstanceID());
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].logType, 4);
    EXPECT_NE(capture.Entries()[0].message.find("bad"), std::string::npos);
}

TEST_F(DebugAndTimeBindings, TimeScaleRangeFixedStepDeltaAndFloatRounding)
{
    auto setScale = Binding<void (*)(float)>("ZazavEngine.Time::set_timeScale");
    auto getScale = Binding<float (*)()>("ZazavEngine.Time::get_timeScale");
    LogCapture log;
    // Both ends of the range, 0 and 100, are themselves allowed.
    setScale(0.0f);
    EXPECT_EQ(getScale(), 0.0f);
    setScale(100.0f);
    EXPECT_EQ(getScale(), 100.0f);
    // NaN is included because it compares false with everything, so a test for below 0 or above
    // 100 would let it through. Refused values leave the last good one, 100, in place.
    for (float bad : {100.5f, -0.01f, std::nanf("")})
    {
        setScale(bad);
        EXPECT_EQ(getScale(), 100.0f) << bad;
    }
    EXPECT_EQ(log.Count("Time.timeScale is out of range. Needs to be between 0 and 100."), 3u);
    // Back to normal speed, since a scale of 100 would stretch the frame times measured below.
    setScale(1.0f);

    auto delta = Binding<float (*)()>("ZazavEngine.Time::get_deltaTime");
    auto now = Binding<float (*)()>("ZazavEngine.Time::get_time");
    time->SetFixedDeltaTime(0.02f);
    for (int frame = 0; frame < 3; ++frame) // past the first frames after the reset
    {
        clock.Advance(0.05);
        time->Update();
        // Takes all the fixed steps that are due. At 0.02 a step, a frame of 0.05 holds two or
        // three, and the loop ends when the call returns false.
        while (time->StepFixedTime())
        {
        }
    }
    clock.Advance(0.05);
    time->Update();
    // Read before any fixed step of this frame, so it is the frame's own time. Once StepFixedTime
    // has returned true below, the same getter answers with the fixed step of 0.02.
    const float frameDelta = delta();
    EXPECT_NE(frameDelta, 0.02f);
    ASSERT_TRUE(time->StepFixedTime());
    EXPECT_EQ(delta(), 0.02f);
    EXPECT_EQ(Binding<float (*)()>("ZazavEngine.Time::get_fixedDeltaTime")(), 0.02f);
    EXPECT_EQ(now(), float(time->GetCurTimeDouble()));
    EXPECT_EQ(Binding<int32_t (*)()>("ZazavEngine.Time::get_frameCount")(), time->GetFrameCount());
    EXPECT_GE(Binding<float (*)()>("ZazavEngine.Time::get_realtimeSinceStartup")(), 0.05f);

    // After very long running the 64-bit clock rounds to float: a small step vanishes from the time, not the delta.
    time->SetMaximumTimestep(1e9f);
    // 1048576 / 100000 gives about ten steps; at 0.02 a step the loop below would need more than
    // fifty million.
    time->SetFixedDeltaTime(1e5f); // few fixed steps to catch up
    // 1048576 is 2 to the power of 20. A float has 24 significant bits, so its neighbours there
    // lie 0.125 apart, and a further 0.01 is normally rounded away. The delta is small itself and
    // keeps its precision.
    clock.Advance(1048576.0);
    time->Update();
    while (time->StepFixedTime())
    {
    }
    const float before = now();
    clock.Advance(0.01);
    time->Update();
    EXPECT_EQ(now(), before);
    EXPECT_NEAR(delta(), 0.01f, 1e-4f);
}
} // namespace
