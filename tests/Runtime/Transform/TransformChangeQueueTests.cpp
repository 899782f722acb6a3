// Change queueing with a second, queuing system registered beside the
// hasChanged system: which operations mark the system's bit, which storages
// enter the queue, and that the queue and the storages' positions in it stay
// consistent as storages are resized, merged, split, rebuilt and destroyed.

#include <algorithm>

#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
class TransformQueueTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        dispatch = GetTransformChangeDispatch();
        // Kinds 0-4: position, rotation, scale, copied, children.
        system = dispatch->RegisterSystem(0x1f);
        ASSERT_GE(system, 0);
        bit = 1u << system;
    }

    // What the system does to follow a tree: set its bit in `interested` of
    // every node, then forget what is already marked.
    void Follow(Transform* root)
    {
        HierarchyStorage* s = root->GetStorage();
        for (int32_t i = 0; i != -1; i = s->next[i])
        {
            s->interested[i] |= bit;
            s->changed[i] &= ~bit;
        }
    }

    // The system's pass: the names of the nodes carrying its bit in every
    // queued storage (in queue order, then list order), clearing the bits and
    // emptying the queue.
    std::vector<std::string> Drain()
    {
        std::vector<std::string> names;
        while (!dispatch->GetQueuedStorages().empty())
        {
            HierarchyStorage* s = dispatch->GetQueuedStorages()[0];
            for (int32_t i = 0; i != -1; i = s->next[i])
                if (s->changed[i] & bit)
                {
                    names.push_back(s->transforms[i]->GetGameObject().GetName());
                    s->changed[i] &= ~bit;
                }
            s->combinedChanged &= ~bit;
            dispatch->RemoveFromQueue(s);
        }
        return names;
    }

    bool Queued(Transform* t) const
    {
        const dynamic_array<HierarchyStorage*>& q = dispatch->GetQueuedStorages();
        return std::find(q.begin(), q.end(), t->GetStorage()) != q.end();
    }

    // Empty when every queued storage knows its position and appears once.
    std::string CheckQueue() const
    {
        std::string err;
        const dynamic_array<HierarchyStorage*>& q = dispatch->GetQueuedStorages();
        for (size_t i = 0; i < q.size(); ++i)
        {
            if (q[i]->dispatchIndex != int32_t(i))
                err += NameOf("storage ", int(i), " at index ") + std::to_string(q[i]->dispatchIndex) + "; ";
            if (std::count(q.begin(), q.end(), q[i]) != 1)
                err += NameOf("storage ", int(i), " queued twice; ");
        }
        return err;
    }

    TransformChangeDispatch* dispatch = nullptr;
    int32_t system = -1;
    uint32_t bit = 0;
};
typedef std::vector<std::string> Names;
} // namespace

TEST_F(TransformQueueTest, ChangesOfFollowedNodesQueueTheirStorageOnce)
{
    Transform* r = Make("r");
    Transform* a = Make("a", r);
    Make("a1", a);
    Transform* b = Make("b", r);
    Transform* unfollowed = Make("u");
    Follow(r);
    EXPECT_TRUE(dispatch->GetQueuedStorages().empty());

    a->SetLocalPosition(Vector3f(1, 0, 0));
    b->SetLocalRotation(EulerToQuaternion(Vector3f(0, 1, 0)));
    a->SetLocalPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(dispatch->GetQueuedStorages().size(), 1u);
    EXPECT_EQ(CheckQueue(), "");
    EXPECT_EQ(Drain(), (Names{"a", "a1", "b"}));

    // Unchanged values and trees the system does not follow queue nothing.
    a->SetLocalPosition(Vector3f(2, 0, 0));
    unfollowed->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_FALSE(Queued(unfollowed));
    EXPECT_TRUE(unfollowed->GetHasChanged());

    // Silent writes mark without queueing; deferred ones queue at the flush.
    b->SetPositionSilently(Vector3f(0, 5, 0));
    a->SetLocalScaleDeferred(Vector3f(2, 2, 2));
    EXPECT_TRUE(dispatch->GetQueuedStorages().empty());
    r->FlushPendingChanges();
    EXPECT_TRUE(Queued(r));
    EXPECT_EQ(Drain(), (Names{"a", "a1", "b"}));
}

TEST_F(TransformQueueTest, ShapeChangesMarkParentsAndCopiedNodesAndKeepTheQueueConsistent)
{
    Transform* r = Make("r");
    Transform* a = Make("a", r);
    Transform* a1 = Make("a1", a);
    Transform* s = Make("s");
    Transform* s1 = Make("s1", s);
    Follow(r);
    Follow(s);

    // Across storages: the old father and its ancestors (children changed),
    // the moved run (copied, moved), the new parent and its ancestors.
    ASSERT_TRUE(a1->SetParent(s1, 0));
    EXPECT_TRUE(Queued(r));
    EXPECT_TRUE(Queued(s));
    EXPECT_EQ(CheckQueue(), "");
    EXPECT_EQ(Drain(), (Names{"r", "a", "s", "s1", "a1"}));

    // A root absorbed into another tree: its storage leaves the queue, and
    // the storage queued after it takes its place.
    Transform* x = Make("x");
    Transform* y = Make("y");
    Follow(x);
    Follow(y);
    x->SetLocalPosition(Vector3f(1, 0, 0));
    r->SetLocalPosition(Vector3f(1, 0, 0));
    y->SetLocalPosition(Vector3f(1, 0, 0));
    ASSERT_EQ(dispatch->GetQueuedStorages().size(), 3u);
    HierarchyStorage* absorbed = x->GetStorage();
    ASSERT_TRUE(x->SetParent(a, 0));
    EXPECT_EQ(CheckQueue(), "");
    EXPECT_EQ(std::count(dispatch->GetQueuedStorages().begin(), dispatch->GetQueuedStorages().end(), absorbed), 0);
    EXPECT_TRUE(Queued(r));
    EXPECT_TRUE(Queued(y));
    EXPECT_EQ(CheckTransformStorage(r), "");
    Names drained = Drain();
    EXPECT_EQ(std::count(drained.begin(), drained.end(), "x"), 1);

    // Detached into a storage of its own: the new storage is queued with the
    // copied nodes, the old one with the ancestors that lost children.
    ASSERT_TRUE(a->SetParent(nullptr, 0));
    EXPECT_TRUE(Queued(a));
    EXPECT_TRUE(Queued(r));
    EXPECT_EQ(CheckQueue(), "");
    drained = Drain();
    std::sort(drained.begin(), drained.end());
    EXPECT_EQ(drained, (Names{"a", "r", "x"}));

    // Sibling moves mark the father; growing a storage queues the new block.
    Transform* c = Make("c", s);
    Follow(s);
    c->SetSiblingIndex(0);
    EXPECT_EQ(Drain(), (Names{"s"}));
    HierarchyStorage* before = s->GetStorage();
    s1->SetLocalPosition(Vector3f(0, 1, 0));
    s->ResizeStorage(before->capacity + 8);
    EXPECT_NE(s->GetStorage(), before);
    EXPECT_TRUE(Queued(s));
    EXPECT_EQ(CheckQueue(), "");
    EXPECT_EQ(Drain(), (Names{"s", "c", "s1", "a1"}));
}

TEST_F(TransformQueueTest, DestroyedStoragesLeaveTheQueueFromAnyPosition)
{
    std::vector<Transform*> roots;
    for (int i = 0; i < 5; ++i)
    {
        roots.push_back(Make(NameOf("t", i).c_str()));
        Make(NameOf("c", i).c_str(), roots.back());
        Follow(roots.back());
        roots.back()->SetLocalPosition(Vector3f(1, 0, 0));
    }
    ASSERT_EQ(dispatch->GetQueuedStorages().size(), 5u);
    for (int i : {1, 4, 0})
    {
        DestroyTestHierarchy(roots[size_t(i)]->GetGameObject());
        EXPECT_EQ(CheckQueue(), "") << i;
    }
    EXPECT_EQ(Drain(), (Names{"t2", "c2", "t3", "c3"}));

    // A storage whose node leaves for destruction stays queued with its father.
    Transform* keep = roots[2];
    Transform* gone = Make("gone", keep);
    Follow(keep);
    DestroyTestHierarchy(gone->GetGameObject());
    EXPECT_EQ(Drain(), (Names{"t2"}));
    EXPECT_EQ(CheckTransformStorage(keep), "");

    // The dispatch going first leaves queued storages unqueued, not dangling.
    keep->SetLocalPosition(Vector3f(3, 0, 0));
    HierarchyStorage* queued = keep->GetStorage();
    ASSERT_EQ(queued->dispatchIndex, 0);
    TypeRegistry::CallCleanupClass();
    EXPECT_EQ(queued->dispatchIndex, -1);
    TypeRegistry::CallInitializeClass();
}

TEST_F(TransformQueueTest, RebuildingAStorageKeepsTheChangesItHoldsForTheSystem)
{
    Transform* r = Make("r");
    Transform* a = Make("a", r);
    Make("b", r);
    Follow(r);
    a->SetLocalPosition(Vector3f(1, 0, 0));
    ASSERT_TRUE(Queued(r));
    HierarchyStorage* old = r->GetStorage();
    a->RebuildStorage();
    ASSERT_NE(r->GetStorage(), old);
    EXPECT_EQ(CheckTransformStorage(r), "");
    EXPECT_EQ(CheckQueue(), "");
    EXPECT_TRUE(Queued(r));
    EXPECT_EQ(Drain(), (Names{"a"}));

    // The rebuilt nodes still follow the system.
    r->SetLocalPosition(Vector3f(0, 2, 0));
    EXPECT_EQ(Drain(), (Names{"r", "a", "b"}));
}

TEST_F(TransformQueueTest, StoragesMadeBeforeTheSystemRegisteredMarkOnlyCopiesAndChildren)
{
    // Position, rotation and scale marks use the masks a storage cached when
    // it was made; copies and children changes use the dispatch's current ones.
    TypeRegistry::CallCleanupClass();
    TypeRegistry::CallInitializeClass();
    dispatch = GetTransformChangeDispatch();
    Transform* r = Make("r");
    Transform* a = Make("a", r);
    system = dispatch->RegisterSystem(0x1f);
    bit = 1u << system;
    Follow(r);
    a->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(dispatch->GetQueuedStorages().empty());
    Transform* b = Make("b", r);
    (void)b;
    EXPECT_EQ(Drain(), (Names{"r"}));
}
