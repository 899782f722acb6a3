// Cloning objects and whole hierarchies: tree shape and storage, remapped
// references, names, poses, waking; and the block writer beneath the copy.

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Behaviours/CloneObject.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "tests/Runtime/Serialize/GameObjects/GameObjectSerializeSupport.h"
#include "tests/support/objects/TestHierarchy.h"

namespace
{
class Cloning : public GameObjectFixture
{
protected:
    static Transform* T(Object* o) { return GetTransformOfObject(*o); }
    static GameObject* GO(Object* o) { return &static_cast<Zazav::Component*>(T(o))->GetGameObject(); }
    static Transform* Child(Transform* t, int i) { return t->GetChild(i); }
};

bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
} // namespace

// The tree is Root with children A and B, and C under A. The holders cover four kinds of target: a
// game object in the tree, an asset, a transform outside the tree and a component inside it. The
// copied references are compared by instance id.
TEST_F(Cloning, HierarchyIsCopiedWithReferencesRemapped)
{
    TestAsset* asset = Create<TestAsset>();
    GameObject* outside = MakeGO("Outside");
    GameObject* root = MakeGO("Root");
    GameObject* a = MakeGO("A", root);
    GameObject* b = MakeGO("B", root);
    GameObject* c = MakeGO("C", a);
    a->GetTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    c->GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
    Holder* toInside = Add<Holder>(c);
    toInside->m_Target = PPtr<Object>(b);
    toInside->m_Value = 17;
    Holder* toAsset = Add<Holder>(root);
    toAsset->m_Target = PPtr<Object>(asset);
    Holder* toOutside = Add<Holder>(b);
    toOutside->m_Target = PPtr<Object>(outside->GetTransform());
    Holder* toSibling = Add<Holder>(b);
    toSibling->m_Target = PPtr<Object>(toInside);
    // Cleared after the poses are set, so that later the clone reports a change and the source
    // does not.
    root->GetTransform()->SetHasChanged(false);
    size_t before = Object::GetLiveObjectCount();

    Object* result = CloneObject(*root);
    ASSERT_NE(result, nullptr);
    GameObject* clone = static_cast<GameObject*>(result);
    EXPECT_NE(clone, root);
    EXPECT_LT(clone->GetInstanceID(), 0);
    // 4 game objects, 4 transforms, 4 holders.
    EXPECT_EQ(Object::GetLiveObjectCount(), before + 12);
    EXPECT_STREQ(clone->GetName(), "Root(Clone)");

    Transform* ct = clone->GetTransform();
    ASSERT_EQ(ct->GetChildCount(), 2);
    Transform* ca = Child(ct, 0);
    Transform* cb = Child(ct, 1);
    ASSERT_EQ(ca->GetChildCount(), 1);
    Transform* cc = Child(ca, 0);
    EXPECT_STREQ(ca->GetGameObject().GetName(), "A");
    EXPECT_STREQ(cb->GetGameObject().GetName(), "B");
    EXPECT_STREQ(cc->GetGameObject().GetName(), "C");
    EXPECT_EQ(ct->GetParent(), nullptr);
    EXPECT_EQ(cc->GetParent(), ca);
    EXPECT_NE(ca, a->GetTransform());
    EXPECT_EQ(ca->GetLocalPosition().x, 1.0f);
    EXPECT_EQ(cc->GetLocalScale().y, 2.0f);
    EXPECT_EQ(CheckTransformStorage(ct), "");
    EXPECT_NE(ct->GetStorage(), root->GetTransform()->GetStorage());
    // The clone's own storage is sized for exactly its four transforms: Root, A, B and C.
    EXPECT_EQ(ct->GetStorage()->capacity, 4u);
    EXPECT_EQ(CheckTransformStorage(root->GetTransform()), ""); // the source is untouched

    // References inside the copied set point at the clones, others at the sources.
    Holder* cInside = cc->GetGameObject().QueryComponent<Holder>();
    ASSERT_NE(cInside, nullptr);
    EXPECT_EQ(cInside->m_Value, 17);
    EXPECT_EQ(cInside->m_Target.GetInstanceID(), cb->GetGameObject().GetInstanceID());
    EXPECT_EQ(cInside->GetGameObjectPtr(), &cc->GetGameObject());
    EXPECT_EQ(clone->QueryComponent<Holder>()->m_Target.GetInstanceID(), asset->GetInstanceID());
    GameObject& cbGO = cb->GetGameObject();
    // The transform is at index 0 and the holders follow in the order they were added, so the copy
    // of toOutside is at 1 and that of toSibling at 2.
    ASSERT_EQ(cbGO.GetComponentCount(), 3);
    EXPECT_EQ(static_cast<Holder*>(cbGO.GetComponentAtIndex(1))->m_Target.GetInstanceID(),
              outside->GetTransform()->GetInstanceID());
    // A reference to a component is remapped to that component's copy, not to the copy of its game
    // object.
    EXPECT_EQ(static_cast<Holder*>(cbGO.GetComponentAtIndex(2))->m_Target.GetInstanceID(), cInside->GetInstanceID());

    // Woken: active, hide flags 0, every node reports a change.
    EXPECT_TRUE(clone->IsActive());
    EXPECT_TRUE(cc->GetGameObject().IsActive());
    EXPECT_EQ(cc->GetHideFlags(), 0);
    EXPECT_TRUE(ct->GetHasChanged());
    EXPECT_TRUE(cc->GetHasChanged());
    EXPECT_FALSE(root->GetTransform()->GetHasChanged());
}

// Cloning a component copies its whole game object, children included, and hands back the matching
// component of the copy; the suffix goes on the game object's name. An asset belongs to no game
// object, so it is copied by itself.
TEST_F(Cloning, ComponentClonesItsGameObjectAndAssetsCloneAlone)
{
    GameObject* go = MakeGO("Owner");
    MakeGO("Kid", go);
    Holder* holder = Add<Holder>(go);
    holder->m_Value = 5;
    Object* result = CloneObject(*holder);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<Holder>());
    Holder* clone = static_cast<Holder*>(result);
    EXPECT_NE(clone, holder);
    EXPECT_EQ(clone->m_Value, 5);
    EXPECT_STREQ(clone->GetGameObject().GetName(), "Owner(Clone)");
    EXPECT_EQ(clone->GetGameObject().GetTransform()->GetChildCount(), 1);
    EXPECT_STREQ(go->GetName(), "Owner");

    TestAsset* asset = Create<TestAsset>();
    asset->SetName("Mesh");
    asset->m_Value = 99;
    // Searching for game objects before and after shows that cloning the asset creates none, while
    // the live object count shows that it creates one object in total.
    dynamic_array<int32_t> gameObjects(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<GameObject>(), gameObjects, false);
    size_t goCount = gameObjects.size();
    size_t before = Object::GetLiveObjectCount();
    Object* copy = CloneObject(*asset);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Object::GetLiveObjectCount(), before + 1);
    gameObjects.clear();
    Object::FindAllDerivedInstanceIDs(TypeOf<GameObject>(), gameObjects, false);
    EXPECT_EQ(gameObjects.size(), goCount);
    EXPECT_STREQ(copy->GetName(), "Mesh(Clone)");
    EXPECT_EQ(static_cast<TestAsset*>(copy)->m_Value, 99);
    // No space, and a clone of a clone carries the suffix twice.
    Object* again = CloneObject(*copy);
    EXPECT_STREQ(again->GetName(), "Mesh(Clone)(Clone)");
}

TEST_F(Cloning, WithParentKeepsLocalValuesOrTheWorldPose)
{
    GameObject* parent = MakeGO("Parent");
    MakeGO("Existing", parent);
    parent->GetTransform()->SetLocalPosition(Vector3f(10, 0, 0));
    parent->GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
    GameObject* source = MakeGO("Source");
    MakeGO("Leaf", source);
    source->GetTransform()->SetLocalPosition(Vector3f(1, 2, 3));

    // The parent sits at (10, 0, 0) with scale 2. Keeping local values puts the clone at world (10
    // + 2*1, 2*2, 2*3) = (12, 4, 6). Keeping the world pose leaves it at (1, 2, 3), which makes
    // its local position (-4.5, 1, 1.5).
    for (bool keepWorld : {false, true})
    {
        SCOPED_TRACE(keepWorld);
        Object* result = CloneObjectWithParent(*source, *parent->GetTransform(), keepWorld);
        ASSERT_NE(result, nullptr);
        Transform* t = T(result);
        Transform* p = parent->GetTransform();
        EXPECT_EQ(t->GetParent(), p);
        // New clones are appended after the existing children. The clone from the first round
        // stays under the parent, so the last index is worked out afresh.
        EXPECT_EQ(p->GetChild(p->GetChildCount() - 1), t);
        EXPECT_EQ(t->GetStorage(), p->GetStorage());
        EXPECT_EQ(CheckTransformStorage(p), "");
        if (keepWorld)
            EXPECT_TRUE(Near(t->GetPosition(), Vector3f(1, 2, 3)));
        else
        {
            EXPECT_TRUE(Near(t->GetLocalPosition(), Vector3f(1, 2, 3)));
            EXPECT_TRUE(Near(t->GetPosition(), Vector3f(12, 4, 6)));
        }
        EXPECT_EQ(t->GetChildCount(), 1);
        EXPECT_TRUE(t->GetHasChanged());
    }

    // Under its own tree: the source's storage grows and moves under it.
    Transform* leaf = source->GetTransform()->GetChild(0);
    // The copy joins the very tree it is read from, so pointers into the source's storage cannot
    // be relied on once that tree has grown.
    Object* nested = CloneObjectWithParent(*leaf, *source->GetTransform(), false);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(source->GetTransform()->GetChildCount(), 2);
    EXPECT_EQ(CheckTransformStorage(source->GetTransform()), "");
}

TEST_F(Cloning, InstantiateSetsTheWorldPose)
{
    GameObject* parent = MakeGO("Parent");
    parent->GetTransform()->SetLocalPosition(Vector3f(0, 5, 0));
    GameObject* source = MakeGO("Source");
    // A turn of 90 degrees about y: the two non-zero parts are the sine and cosine of 45 degrees,
    // about 0.7071.
    Quaternionf quarter(0, std::sqrt(0.5f), 0, std::sqrt(0.5f));
    Object* a = InstantiateObject(*source, Vector3f(1, 1, 1), quarter);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetName(), "Source(Clone)");
    EXPECT_TRUE(Near(T(a)->GetPosition(), Vector3f(1, 1, 1)));
    EXPECT_NEAR(T(a)->GetRotation().y, quarter.y, 1e-5f);
    EXPECT_TRUE(GO(a)->IsActive());

    // The position is in world space even with a parent: world (0, 0, 0) under a parent at (0, 5,
    // 0) gives local (0, -5, 0).
    Object* b = InstantiateObjectWithParent(*source, *parent->GetTransform(), Vector3f(0, 0, 0), quarter);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(T(b)->GetParent(), parent->GetTransform());
    EXPECT_TRUE(Near(T(b)->GetLocalPosition(), Vector3f(0, -5, 0)));
    EXPECT_EQ(CheckTransformStorage(parent->GetTransform()), "");
}

// The enabled flag is copied with the behaviour, but registration also needs an active game
// object. The cases are enabled on an active object, which registers, disabled on an active
// object, and enabled on an inactive one, which both stay off the list.
TEST_F(Cloning, BehavioursRegisterWhenActiveAndEnabled)
{
    GameObject* go = MakeGO("Actor");
    PlainBehaviour* on = Add<PlainBehaviour>(go);
    PlainBehaviour* off = Add<PlainBehaviour>(go);
    off->SetEnabled(false);
    ASSERT_TRUE(on->IsAddedToManager());
    GameObject* clone = static_cast<GameObject*>(CloneObject(*go));
    ASSERT_EQ(clone->GetComponentCount(), 3);
    auto* cloneOn = static_cast<PlainBehaviour*>(clone->GetComponentAtIndex(1));
    auto* cloneOff = static_cast<PlainBehaviour*>(clone->GetComponentAtIndex(2));
    EXPECT_TRUE(cloneOn->IsAddedToManager());
    EXPECT_FALSE(cloneOff->IsAddedToManager());
    EXPECT_FALSE(cloneOff->GetEnabled());

    // The first behaviour is still enabled here, so its copy stays unregistered purely because the
    // game object is inactive.
    go->Deactivate();
    GameObject* inactive = static_cast<GameObject*>(CloneObject(*go));
    EXPECT_FALSE(inactive->IsActive());
    EXPECT_FALSE(static_cast<PlainBehaviour*>(inactive->GetComponentAtIndex(1))->IsAddedToManager());
}

TEST_F(Cloning, LargeTreesUseHeapMaps)
{
    GameObject* root = MakeGO("Root");
    // With the root this makes 301 game objects and 301 transforms to remap, far more than the
    // other tests here copy.
    for (int i = 0; i < 300; ++i)
        MakeGO("Kid", root);
    GameObject* clone = static_cast<GameObject*>(CloneObject(*root));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTransform()->GetChildCount(), 300);
    EXPECT_EQ(CheckTransformStorage(clone->GetTransform()), "");
}

TEST(BlockMemoryCacheWriter, WritesAnySizeThroughFixedBlocks)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    EXPECT_STREQ(blocks.PathName(), "MemoryStream");
    EXPECT_EQ(blocks.BlockSize(), 256u);
    // The lengths sit around the edges of a 256 byte block: nothing, one byte short, exactly full,
    // several blocks, and then a short write after a long one, which shows that a new write starts
    // over instead of keeping the old length.
    for (size_t length : {size_t(0), size_t(255), size_t(256), size_t(1000), size_t(70)})
    {
        SCOPED_TRACE(length);
        CachedWriter writer;
        writer.InitWrite(blocks);
        for (size_t i = 0; i < length; ++i)
            writer.WriteByte(uint8_t(i * 7 + 1));
        // Writing has to be completed before the blocks are measured or read back; afterwards no
        // block may remain locked.
        EXPECT_TRUE(writer.CompleteWriting());
        EXPECT_EQ(blocks.GetSize(), length);
        // There is one block more than the number of full ones, even when the data ends on a
        // boundary: 255 bytes take 1, 256 take 2, and 1000 take 3 + 1 = 4.
        EXPECT_EQ(blocks.GetBlockCount(), length / 256 + 1);
        EXPECT_EQ(blocks.GetLockCount(), 0);

        MemoryCacherReadBlocks source(blocks.GetBlocks(), uint32_t(length), 256);
        CachedReader reader;
        reader.InitRead(source, 0, length);
        std::string bytes(length, '\0');
        // A length of 0 skips the read, and the reader's end must still be 0.
        if (length > 0)
            reader.Read(&bytes[0], length);
        EXPECT_EQ(reader.End(), length);
        for (size_t i = 0; i < length; ++i)
            ASSERT_EQ(uint8_t(bytes[i]), uint8_t(i * 7 + 1)) << i;
    }
    // Locking past the chain grows it.
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    // One block is left from the 70 byte write. Index 5 needs blocks 0 to 5, so the count becomes
    // 6, and the range returned spans one whole block.
    blocks.LockBlock(5, &start, &end);
    EXPECT_EQ(blocks.GetBlockCount(), 6u);
    EXPECT_EQ(end - start, 256);
    blocks.UnlockBlock(5);
}
