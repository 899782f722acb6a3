// The repairs made after loading: component list clean-up, back
// references, and exactly one Transform per game object. Every message is an
// error carrying the game object's instance id.

#include "Runtime/Serialize/AwakeQueue.h"
#include "tests/Runtime/Serialize/GameObjects/GameObjectSerializeSupport.h"

namespace
{
class GameObjectRepairs : public GameObjectFixture
{
protected:
    // A game object assembled the way a loader leaves it: pairs and back
    // references set directly, nothing woken.
    GameObject* Loaded(const char* name, std::initializer_list<Zazav::Component*> components)
    {
        GameObject* go = Create<GameObject>();
        go->SetName(name);
        for (Zazav::Component* c : components)
        {
            go->GetComponentContainerInternal().push_back(
                ComponentPair{c != nullptr ? c->GetRuntimeTypeIndex() : 0, c});
            if (c != nullptr)
                c->SetGameObjectInternal(go);
        }
        return go;
    }
    Transform* LoadedTransform(Vector3f position)
    {
        Transform* t = Create<Transform>();
        t->Reset();
        t->m_LocalPosition = position;
        return t;
    }
};

const char* kMerged = "GameObject has multiple Transform components! Merged into single one.";
const char* kPrefab = "Prefab has multiple Transform components! Removing them automatically would not be safe.";
const char* kMissing = "Transform component could not be found on game object. Adding one!";
} // namespace

TEST_F(GameObjectRepairs, SurplusTransformIsMergedIntoTheFirst)
{
    Transform* first = LoadedTransform(Vector3f(1, 0, 0));
    Transform* second = LoadedTransform(Vector3f(2, 0, 0));
    Holder* holder = Create<Holder>();
    GameObject* go = Loaded("Twice", {holder, first, second});
    // The second transform holds a child and has a father, linked as a
    // loader links them (no storages yet).
    Transform* father = LoadedTransform(Vector3f(0, 0, 0));
    GameObject* parentGO = Loaded("Parent", {father});
    Transform* child = LoadedTransform(Vector3f(0, 0, 5));
    Loaded("Child", {child});
    second->GetChildrenInternal().push_back(child);
    child->SetParentInternal(second);
    second->SetParentInternal(father);
    father->GetChildrenInternal().push_back(second);
    int32_t secondID = second->GetInstanceID();

    go->CheckConsistency();
    EXPECT_EQ(CountErrors(kMerged, go->GetInstanceID()), 1u);
    EXPECT_EQ(Errors().size(), 1u);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentAtIndex(0), first); // moved to the front
    EXPECT_EQ(go->GetComponentAtIndex(1), holder);
    EXPECT_EQ(instance_id_map_detail::FindLive(secondID), nullptr);
    // The kept transform took the surplus one's place and children, not its values.
    EXPECT_EQ(first->GetParent(), father);
    ASSERT_EQ(parentGO->GetTransform()->GetChildCount(), 1);
    EXPECT_EQ(parentGO->GetTransform()->GetChild(0), first);
    ASSERT_EQ(first->GetChildCount(), 1);
    EXPECT_EQ(first->GetChild(0), child);
    EXPECT_EQ(child->GetParent(), first);
    EXPECT_EQ(first->GetLocalPosition().x, 1.0f);
    ASSERT_NE(first->GetStorage(), nullptr);
    EXPECT_EQ(first->GetStorage(), parentGO->GetTransform()->GetStorage());
    EXPECT_EQ(child->GetStorage(), first->GetStorage());
    EXPECT_EQ(first->GetStorage()->subtreeSize[0], 3u);
}

TEST_F(GameObjectRepairs, PrefabWithTwoTransformsIsLeftAlone)
{
    Transform* first = LoadedTransform(Vector3f(0, 0, 0));
    Transform* second = LoadedTransform(Vector3f(0, 0, 0));
    GameObject* go = Loaded("Prefab", {first, second});
    Object::SetIsPersistent(go, true);
    go->CheckConsistency();
    Object::SetIsPersistent(go, false);
    EXPECT_EQ(CountErrors(kPrefab, go->GetInstanceID()), 1u);
    EXPECT_EQ(Errors().size(), 1u);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentAtIndex(1), second);
}

TEST_F(GameObjectRepairs, MissingTransformIsAddedAtTheFront)
{
    Holder* holder = Create<Holder>();
    GameObject* go = Loaded("None", {holder});
    go->CheckConsistency();
    EXPECT_EQ(CountErrors(kMissing, go->GetInstanceID()), 1u);
    EXPECT_EQ(Errors().size(), 1u);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_NE(go->GetTransform(), nullptr);
    EXPECT_EQ(go->GetComponentAtIndex(0), go->GetTransform());
    EXPECT_EQ(go->GetTransform()->GetGameObjectPtr(), go);
}

TEST_F(GameObjectRepairs, ComponentListRepairs)
{
    Transform* t = LoadedTransform(Vector3f(0, 0, 0));
    Holder* twice = Create<Holder>();
    Holder* orphan = Create<Holder>();
    Holder* foreign = Create<Holder>();
    GameObject* other = Create<GameObject>();
    GameObject* go = Loaded("Mixed", {t, twice, nullptr, twice, orphan, foreign});
    orphan->SetGameObjectInternal(nullptr);
    foreign->SetGameObjectInternal(other);
    go->GetComponentContainerInternal()[1].typeIndex = TypeOf<Transform>()->typeIndex; // stale
    go->GetComponentContainerInternal()[3].typeIndex = TypeOf<Transform>()->typeIndex;

    go->CheckConsistency();
    int id = go->GetInstanceID();
    EXPECT_EQ(CountErrors("Object GameObject (named 'Mixed') has multiple entries of the same Transform component. "
                          "Removing it!",
                          id),
              1u);
    EXPECT_EQ(CountErrors("Component could not be loaded when loading game object. Cleaning up!", id), 1u);
    EXPECT_EQ(CountErrors("Component (Holder) has a broken GameObject reference. Fixing!", id), 1u);
    EXPECT_EQ(CountErrors("Failed to load component (Holder)! Removing it!", id), 1u);
    EXPECT_EQ(Errors().size(), 4u);
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(go->GetComponentAtIndex(0), t);
    EXPECT_EQ(go->GetComponentAtIndex(1), twice);
    EXPECT_EQ(go->GetComponentContainer()[1].typeIndex, TypeOf<Holder>()->typeIndex);
    EXPECT_EQ(go->GetComponentAtIndex(2), orphan);
    EXPECT_EQ(orphan->GetGameObjectPtr(), go);
    EXPECT_EQ(foreign->GetHideFlags(), 61);
    EXPECT_EQ(foreign->GetGameObjectPtr(), other);
}

TEST_F(GameObjectRepairs, ComponentMissingFromItsGameObjectIsAddedBack)
{
    GameObject* go = MakeGO("Owner");
    Holder* holder = Create<Holder>();
    holder->SetGameObjectInternal(go);
    holder->CheckConsistency();
    EXPECT_EQ(CountErrors("CheckConsistency: GameObject does not reference component Holder. Fixing.",
                          go->GetInstanceID()),
              1u);
    EXPECT_EQ(go->GetComponentIndex(holder), 1);
    Errors().clear();
    holder->CheckConsistency();
    Create<Holder>()->CheckConsistency(); // no game object: nothing
    EXPECT_TRUE(Errors().empty());
}

// A loaded transform its game object does not list (the object's first
// reference named something else): the object's own repair adds a fresh
// transform, and the loaded one, listed again, replaces it at the front, so
// the object ends with one transform: the loaded one, with its values.
TEST_F(GameObjectRepairs, UnlistedTransformReplacesTheOneARepairMade)
{
    Transform* loadedTransform = LoadedTransform(Vector3f(0, 0, -5));
    Holder* holder = Create<Holder>();
    GameObject* go = Loaded("Camera", {holder, holder});
    loadedTransform->SetGameObjectInternal(go);
    go->CheckConsistency();
    loadedTransform->CheckConsistency();
    holder->CheckConsistency();
    const int id = go->GetInstanceID();
    EXPECT_EQ(CountErrors(kMissing, id), 1u);
    EXPECT_EQ(CountErrors("CheckConsistency: GameObject does not reference component Transform. Fixing.", id), 1u);
    EXPECT_EQ(CountErrors(kMerged, id), 1u);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentAtIndex(0), loadedTransform);
    EXPECT_EQ(go->GetTransform(), loadedTransform);
    EXPECT_EQ(go->GetComponentAtIndex(1), holder);
    EXPECT_EQ(loadedTransform->GetLocalPosition().z, -5.0f);

    // Against a listed transform the unlisted one, whose check runs, takes
    // the front and the listed one (with its child) is merged into it.
    Transform* listed = LoadedTransform(Vector3f(1, 0, 0));
    Transform* stray = LoadedTransform(Vector3f(2, 0, 0));
    GameObject* other = Loaded("Other", {listed});
    Transform* child = LoadedTransform(Vector3f(0, 0, 0));
    Loaded("Child", {child});
    listed->GetChildrenInternal().push_back(child);
    child->SetParentInternal(listed);
    stray->SetGameObjectInternal(other);
    Errors().clear();
    stray->CheckConsistency();
    ASSERT_EQ(other->GetComponentCount(), 1);
    EXPECT_EQ(other->GetTransform(), stray);
    EXPECT_EQ(stray->GetLocalPosition().x, 2.0f);
    EXPECT_EQ(child->GetParent(), stray);
    EXPECT_EQ(CountErrors(kMerged, other->GetInstanceID()), 1u);
}

TEST_F(GameObjectRepairs, LoadedObjectsAreRepairedBeforeTheyWake)
{
    // Data of a game object listing two transforms, read into fresh objects
    // and woken through the awake queue with its consistency checks.
    GameObject* source = Create<GameObject>();
    source->SetName("Loaded");
    source->SetSelfActiveFlagInternal(true);
    Transform* a = LoadedTransform(Vector3f(1, 2, 3));
    Transform* b = LoadedTransform(Vector3f(4, 5, 6));
    source->AddComponentNoNotify(a);
    source->AddComponentNoNotify(b);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);
    source->GetComponentContainerInternal().clear();
    GameObject* loaded = Create<GameObject>();
    ReadObjectFromBuffer(*loaded, bytes, 0);
    a->SetGameObjectInternal(loaded);
    b->SetGameObjectInternal(loaded);

    AwakeQueue queue;
    queue.Add(*loaded);
    queue.Add(*a);
    queue.Add(*b);
    queue.AwakeInScriptOrder(0, true);
    EXPECT_EQ(CountErrors(kMerged, loaded->GetInstanceID()), 1u);
    ASSERT_EQ(loaded->GetComponentCount(), 1);
    Transform* kept = loaded->GetTransform();
    ASSERT_EQ(kept, a);
    EXPECT_EQ(kept->GetLocalPosition().z, 3.0f);
    EXPECT_TRUE(loaded->IsActive());
}

// The loads that wake with AwakeAll repair first too: game objects and
// transforms before anything wakes, a child that could not be loaded and a
// father loop cut, a rotation of zeros made the identity.
TEST_F(GameObjectRepairs, AwakeAllRepairsEveryObjectBeforeWaking)
{
    Transform* a = LoadedTransform(Vector3f(1, 2, 3));
    Transform* b = LoadedTransform(Vector3f(4, 5, 6));
    Transform* c = LoadedTransform(Vector3f(7, 8, 9));
    GameObject* two = Loaded("Two", {a, b});
    GameObject* one = Loaded("One", {c});
    a->m_LocalRotation = Quaternionf(0, 0, 0, 0);
    c->GetChildrenInternal().push_back(nullptr);
    // c below a below c: a loop no walk up the tree would leave.
    a->SetParentInternal(c);
    c->SetParentInternal(a);
    a->GetChildrenInternal().push_back(c);
    c->GetChildrenInternal().push_back(a);

    AwakeQueue queue;
    for (Object* o : std::initializer_list<Object*>{c, one, b, a, two})
        queue.Add(*o);
    queue.AwakeAll(3, true);
    EXPECT_EQ(CountErrors(kMerged, two->GetInstanceID()), 1u);
    EXPECT_EQ(CountErrors("CheckConsistency: Transform child can't be loaded", c->GetInstanceID()), 1u);
    size_t loops = 0;
    for (const LoggedError& e : Errors())
        loops += e.message == "CheckConsistency: Transform is its own ancestor; removed the link to its parent";
    EXPECT_EQ(loops, 1u);
    ASSERT_EQ(two->GetComponentCount(), 1);
    Transform* kept = two->GetTransform();
    ASSERT_EQ(kept, a);
    Quaternionf q = kept->GetLocalRotation();
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
    // One tree, one storage, every node in it.
    Transform* root = kept->GetRoot();
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(kept->GetStorage(), one->GetTransform()->GetStorage());
    EXPECT_EQ(root->GetStorage()->subtreeSize[0], 2u);
}
