/*
 * Drives Transform trees through re-parenting, sibling moves, activation, path lookup, link repair
 * and destruction, and compares the result with expected names, callbacks and storage order. Two
 * views of a tree have to agree: the parent and child links on the Transforms, and the flat
 * HierarchyStorage that a tree's nodes share, which CheckTransformStorage reports on with an empty
 * string when it finds no mismatch. Callbacks land in two global logs, g_TransformLog and
 * g_Deactivated, so a test clears the log just before the operation it measures. The random test
 * replaces fixed expectations with a plain model tree that receives the same operations.
 */
#include <algorithm>
#include <functional>
#include <random>

#include "Runtime/Math/Matrix3x3.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// Shared by the DeactivateRecorder instances, so entries from different objects stay in call
// order. The recorder only appends; a test has to clear it before the step it checks.
std::vector<std::string> g_Deactivated;
// Test component that logs "off:name" when deactivated and "on:name" when woken by activation,
// which makes the order across a hierarchy visible.
class DeactivateRecorder : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(DeactivateRecorder)
public:
    using Zazav::Component::Component;
    void Deactivate(int) override { g_Deactivated.push_back(std::string("off:") + GetName()); }
    void AfterLoad(int mode) override
    {
        // AfterLoad takes a mode, and calls with other modes must leave no entry, or adding the
        // component could show up as an activation.
        if (mode == kAwakeFromActivation)
            g_Deactivated.push_back(std::string("on:") + GetName());
    }
};

// The tolerance is absolute and applies to each component, with the limit itself accepted. A NaN
// component makes its comparison false, so it counts as not near.
bool Near(const Vector3f& a, const Vector3f& b, float e = 1e-4f)
{
    return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e && std::fabs(a.z - b.z) <= e;
}
// A quaternion and its negation describe the same rotation, so either sign is accepted.
bool SameRotation(const Quaternionf& a, const Quaternionf& b, float e = 1e-4f)
{
    return CompareApproximately(a, b, e) || CompareApproximately(a, -b, e);
}

std::vector<std::string> ChildNames(Transform* t)
{
    std::vector<std::string> names;
    for (int i = 0; i < t->GetChildCount(); ++i)
        names.push_back(t->GetChild(i)->GetGameObject().GetName());
    return names;
}
// Walks the storage's linked list from slot 0 until next is -1. It reads the order the storage
// holds rather than the child lists, so a test can catch the two drifting apart. The tree must
// have a storage, as the pointer is not checked.
std::vector<std::string> StorageOrder(Transform* root)
{
    std::vector<std::string> names;
    HierarchyStorage* s = root->GetStorage();
    for (int32_t i = 0; i != -1; i = s->next[i])
        names.push_back(s->transforms[i]->GetGameObject().GetName());
    return names;
}
} // namespace

TEST_F(TransformTest, SetParentRefusesCyclesAndIgnoresTheCurrentParent)
{
    Transform* a = Make("a", nullptr, true);
    Transform* b = Make("b", a, true);
    Transform* c = Make("c", b, true);
    // Drops whatever building the tree logged, so the empty checks below speak only of the
    // SetParent calls.
    g_TransformLog.clear();
    // Setting the current parent again succeeds but sends no messages.
    EXPECT_TRUE(b->SetParent(a));
    EXPECT_TRUE(g_TransformLog.empty());
    // Refused because the chain upward from c is c, b, a and so contains a. A node also counts as
    // its own ancestor, which is why the next call fails too.
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_TRUE(g_TransformLog.empty());
    EXPECT_EQ(CheckTransformStorage(a), "");
    // Depth counts the steps up to the root: c to b to a is 2, and a root is 0.
    EXPECT_EQ(c->GetDepth(), 2);
    EXPECT_TRUE(c->IsChildOf(a));
    EXPECT_FALSE(a->IsChildOf(c));
    EXPECT_EQ(c->GetRoot(), a);
}

TEST_F(TransformTest, ReparentingMovesNodesBetweenStoragesAndSendsTheTreeMessages)
{
    Transform* a = Make("a", nullptr, true);
    Transform* a1 = Make("a1", a, true);
    Transform* a2 = Make("a2", a, true);
    Transform* x = Make("x", a1, true);
    Transform* b = Make("b", nullptr, true);
    // The list runs depth first: x stands directly after its father a1, ahead of a1's sibling a2.
    EXPECT_EQ(StorageOrder(a), (std::vector<std::string>{"a", "a1", "x", "a2"}));

    // Within one tree: the storage stays.
    HierarchyStorage* sa = a->GetStorage();
    ASSERT_TRUE(x->SetParent(a2, 0));
    EXPECT_EQ(a->GetStorage(), sa);
    EXPECT_EQ(StorageOrder(a), (std::vector<std::string>{"a", "a1", "a2", "x"}));
    EXPECT_EQ(CheckTransformStorage(a), "");

    // Into another tree: nodes move, the old ones go back to the free list.
    g_TransformLog.clear();
    // The subtree moves as a whole, so x changes storage along with a2 though only a2 gets a new
    // parent.
    ASSERT_TRUE(a2->SetParent(b, 0));
    EXPECT_EQ(x->GetStorage(), b->GetStorage());
    EXPECT_EQ(CheckTransformStorage(a), "");
    EXPECT_EQ(CheckTransformStorage(b), "");
    EXPECT_EQ(ChildNames(b), (std::vector<std::string>{"a2"}));
    // Messages go out in phases, each covering a2 and then x: before the change, the change
    // itself, the parent change. The old father a and then the new father b hear about their
    // children last.
    EXPECT_EQ(g_TransformLog,
              (std::vector<std::string>{"a2:OnBeforeTransformParentChanged", "x:OnBeforeTransformParentChanged",
                                        "a2:OnTransformChanged:4b", "x:OnTransformChanged:5b",
                                        "a2:OnTransformParentChanged", "x:OnTransformParentChanged",
                                        "a:OnTransformChildrenChanged", "b:OnTransformChildrenChanged"}));

    // Detached: a storage of exactly the subtree's size.
    ASSERT_TRUE(a2->SetParent(nullptr, 0));
    // Two nodes are detached, a2 and x, so the capacity is 2 with no spare slots.
    EXPECT_EQ(a2->GetStorage()->capacity, 2u);
    EXPECT_EQ(CheckTransformStorage(a2), "");
    EXPECT_EQ(CheckTransformStorage(b), "");

    // A root attached under another tree: its storage is absorbed, and it
    // becomes the last child after the parent's previous last descendant.
    ASSERT_TRUE(a2->SetParent(a, 0));
    EXPECT_EQ(StorageOrder(a), (std::vector<std::string>{"a", "a1", "a2", "x"}));
    EXPECT_EQ(CheckTransformStorage(a), "");
    // This insertion lands in the middle of the list: b goes after a1, its new father, and before
    // a2, the next sibling of a1.
    ASSERT_TRUE(b->SetParent(a1, 0));
    EXPECT_EQ(StorageOrder(a), (std::vector<std::string>{"a", "a1", "b", "a2", "x"}));
    EXPECT_EQ(CheckTransformStorage(a), "");
    EXPECT_GE(a->GetStorage()->capacity, 5u);
}

TEST_F(TransformTest, WorldPoseIsKeptWithFlagOneAndLocalValuesWithout)
{
    Transform* p = Make("p");
    p->SetLocalPosition(Vector3f(1, 2, 3));
    p->SetLocalRotation(EulerToQuaternion(Vector3f(0.3f, 0.7f, -0.2f)));
    p->SetLocalScale(Vector3f(2, 2, 2));
    Transform* c = Make("c");
    c->SetLocalPosition(Vector3f(4, 5, 6));
    c->SetLocalRotation(EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f)));
    // c is still a root here, so its world pose is the reference that attaching it to p must
    // preserve.
    Vector3f worldBefore = c->GetPosition();
    Quaternionf rotBefore = c->GetRotation();

    ASSERT_TRUE(c->SetParent(p, kWorldPositionStays));
    EXPECT_TRUE(Near(c->GetPosition(), worldBefore));
    EXPECT_TRUE(SameRotation(c->GetRotation(), rotBefore));
    EXPECT_TRUE(Near(c->GetWorldScaleLossy(), Vector3f(1, 1, 1)));
    // The world scale was 1 and the parent scales by 2, so the local scale has to become 1 / 2 =
    // 0.5.
    EXPECT_TRUE(Near(c->GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f)));

    Vector3f local = c->GetLocalPosition();
    ASSERT_TRUE(c->SetParent(nullptr, 2)); // bit 1 means nothing
    // Compared exactly, not with Near: without the world flag the local position must be left as
    // it was, with no rounding from a conversion.
    EXPECT_EQ(c->GetLocalPosition(), local);
}

// The cases build on each other, so their order matters. An index counts positions among the
// siblings left after the node is taken out: from b, c, a, moving b to 1 leaves c, a and gives c,
// b, a. An index of -1, or one beyond the end, puts the node last.
TEST_F(TransformTest, SiblingIndicesClampAndTheStorageFollows)
{
    Transform* r = Make("r");
    Make("a", r);
    Transform* b = Make("b", r);
    Transform* c = Make("c", r);
    Make("b1", b);
    struct Case
    {
        Transform* who;
        int index;
        std::vector<std::string> order;
    };
    Case cases[] = {
        {b, -1, {"a", "c", "b"}},
        {b, 0, {"b", "a", "c"}},
        {c, 0x7fffffff, {"b", "a", "c"}},
        {c, 1, {"b", "c", "a"}},
        {b, 1, {"c", "b", "a"}},
    };
    for (const Case& k : cases)
    {
        k.who->SetSiblingIndex(k.index);
        EXPECT_EQ(ChildNames(r), k.order) << k.index;
        EXPECT_EQ(CheckTransformStorage(r), "") << k.index;
    }
    // b1 is not a sibling being moved, but it must still follow its father b in the storage.
    EXPECT_EQ(StorageOrder(r), (std::vector<std::string>{"r", "c", "b", "b1", "a"}));
    EXPECT_EQ(b->GetSiblingIndex(), 1);
}

TEST_F(TransformTest, DeactivationRunsDeepestFirstAndActivationWakesAfterTheWholePass)
{
    RegisterObjectClass<DeactivateRecorder, Zazav::Component>("DeactivateRecorder", "", 321, false);
    // The registry is numbered once; a late class gets its index from a renumbering.
    TypeRegistry::Initialize();
    // Runs after the renumbering, so that callbacks are resolved against a registry that already
    // holds the new class and its current index.
    GetMessageHandler().ResolveCallbacks();
    Transform* p = Make("p");
    Transform* c = Make("c", p);
    Transform* g = Make("g", c);
    for (Transform* t : {p, c, g})
        t->GetGameObject().AddComponentInternal(static_cast<Zazav::Component*>(
            Object::CreateByType(TypeOf<DeactivateRecorder>(), 0, kMemBaseObject, kCreateObjectDefault)));
    g_Deactivated.clear();
    p->GetGameObject().SetActive(false);
    EXPECT_EQ(g_Deactivated, (std::vector<std::string>{"off:g", "off:c", "off:p"}));
    EXPECT_FALSE(g->GetGameObject().IsActive());
    // Switching p off changes only the effective state of g. Its own flag stays set, which is what
    // lets it come back when p is switched on.
    EXPECT_TRUE(g->GetGameObject().IsSelfActive());
    g_Deactivated.clear();
    p->GetGameObject().SetActive(true);
    // Waking is also reported deepest first, so a parent's entry comes after those of its
    // descendants.
    EXPECT_EQ(g_Deactivated, (std::vector<std::string>{"on:g", "on:c", "on:p"}));

    // Under an inactive parent activating a child changes nothing in the hierarchy.
    p->GetGameObject().SetActive(false);
    c->GetGameObject().SetActive(false);
    g_Deactivated.clear();
    c->GetGameObject().SetActive(true);
    EXPECT_TRUE(g_Deactivated.empty());
    EXPECT_FALSE(c->GetGameObject().IsActive());
    EXPECT_TRUE(c->GetGameObject().IsSelfActive());

    // Re-parenting an active child under an inactive parent deactivates it.
    p->GetGameObject().SetActive(true);
    Transform* q = Make("q");
    q->GetGameObject().SetActive(false);
    // Switching p back on has just logged entries for the chain, and they must not mix with the
    // one expected from the move.
    g_Deactivated.clear();
    ASSERT_TRUE(g->SetParent(q));
    EXPECT_EQ(g_Deactivated, (std::vector<std::string>{"off:g"}));
    EXPECT_FALSE(g->GetGameObject().IsActive());
}

TEST_F(TransformTest, FindSearchesChildrenParentsAndRoots)
{
    Transform* a = Make("a");
    Transform* b1 = Make("b", a);
    Transform* b2 = Make("b", a);
    Transform* c = Make("c", b2);
    Transform* other = Make("other");
    EXPECT_EQ(a->Find("b/c"), c); // the first "b" has no "c"
    EXPECT_EQ(a->Find("b"), b1);
    EXPECT_EQ(a->Find(""), a);
    EXPECT_EQ(c->Find(".."), b2);
    // The path climbs from c through b2 to a, then searches by name again, so it finds the first
    // "b" and not the one it came from.
    EXPECT_EQ(c->Find("../../b"), b1);
    EXPECT_EQ(a->Find(".."), nullptr);
    EXPECT_EQ(a->Find("missing"), nullptr);
    // Names are compared whole: "bb" matches neither child called "b".
    EXPECT_EQ(a->Find("bb"), nullptr);

    EXPECT_EQ(Transform::FindFromRoots("/a/b/c"), c);
    EXPECT_EQ(Transform::FindFromRoots("/c"), nullptr); // not a root
    // Without a leading slash the name may match a node below a root, whereas "/c" above accepts
    // only a root.
    EXPECT_EQ(Transform::FindFromRoots("c"), c);
    EXPECT_EQ(Transform::FindFromRoots("other"), other);
    EXPECT_EQ(Transform::FindFromRoots("/"), nullptr);
    other->GetGameObject().SetActive(false);
    EXPECT_EQ(Transform::FindFromRoots("other"), nullptr);
    b2->GetGameObject().SetActive(false);
    EXPECT_EQ(a->Find("b/c", true), nullptr); // onlyActive skips the inactive "b"
    EXPECT_EQ(a->Find("b/c", false), c);

    char path[64];
    c->GetPathRelativeTo(a, path, sizeof(path));
    EXPECT_STREQ(path, "b/c");
    // other is not an ancestor of c, so the path runs from c's own root and includes the root's
    // name, without a leading slash.
    c->GetPathRelativeTo(other, path, sizeof(path));
    EXPECT_STREQ(path, "a/b/c");
    a->GetPathRelativeTo(a, path, sizeof(path));
    EXPECT_STREQ(path, "");
}

TEST_F(TransformTest, ConsistencyRepairsChildListsAndStoredValues)
{
    Transform* a = T(MakeGO("a"));
    Transform* b = T(MakeGO("b"));
    Transform* stray = T(MakeGO("stray"));
    // Hand-made links, as loading leaves them.
    a->ReleaseStorage();
    b->ReleaseStorage();
    // Sets only the child's side of the link. The father's list is filled separately below, which
    // is how it can hold a null, a node with another parent and b twice, one entry for each
    // message expected.
    b->SetParentInternal(a);
    a->GetChildrenInternal().push_back(nullptr);
    a->GetChildrenInternal().push_back(b);
    a->GetChildrenInternal().push_back(stray);
    a->GetChildrenInternal().push_back(b);
    a->m_LocalRotation = Quaternionf(0, 0, 0, 0);
    a->m_LocalScale = Vector3f(std::nanf(""), 1, 1);
    LogCapture log;
    a->CheckConsistency();
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                        "links from parent"),
              1u);
    EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"b"}));
    EXPECT_EQ(a->m_LocalRotation, Quaternionf(0, 0, 0, 1));
    // The NaN component is replaced by 0, not by the neutral scale 1.
    EXPECT_EQ(a->m_LocalScale.x, 0.0f);
    a->RebuildStorage();
    EXPECT_EQ(CheckTransformStorage(a), "");
}

TEST_F(TransformTest, RemovalForDestroyWithoutStorageUpdateLeavesNoNodesInASurvivingParent)
{
    Transform* r = Make("r");
    Transform* c = Make("c", r);
    Make("g", c);
    Transform* d = Make("d", r);
    c->GetGameObject().WillDestroy();
    c->RemoveFromParentForDestroy(false);
    EXPECT_EQ(CheckTransformStorage(r), "");
    // g leaves the storage together with its father c, and d is linked directly after r.
    EXPECT_EQ(StorageOrder(r), (std::vector<std::string>{"r", "d"}));
    (void)d;
}

TEST_F(TransformTest, DestroyingAHierarchyCutsItOutOfItsParent)
{
    Transform* r = Make("r", nullptr, true);
    Transform* c = Make("c", r);
    Make("g", c);
    g_TransformLog.clear();
    size_t before = Object::GetLiveObjectCount();
    DestroyTestHierarchy(c->GetGameObject());
    // c and g go, each with a GameObject and a Transform, which makes four objects.
    EXPECT_EQ(Object::GetLiveObjectCount(), before - 4);
    EXPECT_EQ(r->GetChildCount(), 0);
    EXPECT_EQ(CheckTransformStorage(r), "");
    EXPECT_EQ(g_TransformLog, (std::vector<std::string>{"r:OnTransformChildrenChanged"}));
}

// Random re-parenting, sibling moves, activation and destruction against a
// plain tree; the storages and active states must agree after every step.
TEST_F(TransformTest, RandomOperationsAgreeWithAPlainTree)
{
    // Nodes refer to each other by index into model, with -1 for no parent. Dead nodes keep their
    // entry so that indices stay valid, but their t must not be used any more.
    struct ModelNode
    {
        int parent = -1;
        std::vector<int> children;
        bool selfActive = true;
        Transform* t = nullptr;
        bool alive = true;
    };
    std::vector<ModelNode> model;
    auto spawn = [&]() {
        ModelNode n;
        n.t = Make(std::string("n").append(std::to_string(model.size())).c_str());
        model.push_back(n);
    };
    for (int i = 0; i < 12; ++i)
        spawn();
    // Starts at n itself, so a node counts as its own ancestor and attaching it to itself is
    // predicted to fail.
    auto isAncestorOrSelf = [&](int anc, int n) {
        for (int k = n; k != -1; k = model[k].parent)
            if (k == anc)
                return true;
        return false;
    };
    auto activeInHierarchy = [&](int n) {
        for (int k = n; k != -1; k = model[k].parent)
            if (!model[k].selfActive)
                return false;
        return true;
    };
    // Removes n from its father's child list but leaves model[n].parent as it was. A caller that
    // keeps the node alive has to set the new parent itself.
    auto detachFromModel = [&](int n) {
        if (model[n].parent != -1)
        {
            auto& sib = model[model[n].parent].children;
            sib.erase(std::find(sib.begin(), sib.end(), n));
        }
    };
    // A std::function because the lambda calls itself by name. It marks the whole subtree dead,
    // matching a destruction that takes the descendants along.
    std::function<void(int)> kill = [&](int n) {
        model[n].alive = false;
        for (int c : model[n].children)
            kill(c);
    };

    // The fixed seed makes a failing step repeatable. Values come from the raw generator with %,
    // since the standard distributions may give different results between library implementations.
    std::mt19937 rng(1234);
    for (int step = 0; step < 400; ++step)
    {
        std::vector<int> alive;
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].alive)
                alive.push_back(int(i));
        int n = alive[rng() % alive.size()];
        // Out of ten values, 0-4 re-parent, 5-6 move among siblings, 7-8 toggle the active flag
        // and 9 destroys.
        int op = int(rng() % 10);
        if (op < 5)
        {
            // One time in four the node becomes a root. Otherwise the target is picked from the
            // living nodes, n and its descendants included, so refused cycles get tested as well.
            int p = rng() % 4 == 0 ? -1 : alive[rng() % alive.size()];
            bool expect = p == -1 || !isAncestorOrSelf(n, p);
            bool got = model[n].t->SetParent(p == -1 ? nullptr : model[p].t, int(rng() % 2));
            ASSERT_EQ(got, expect) << step;
            // Setting the current parent again returns true but must not reorder the siblings, so
            // the model changes only for a different parent, where n is appended last.
            if (expect && model[n].parent != p)
            {
                detachFromModel(n);
                model[n].parent = p;
                if (p != -1)
                    model[p].children.push_back(n);
            }
        }
        else if (op < 7)
        {
            // Gives -1 to 4, which covers the negative index and often one past the end.
            int index = int(rng() % 6) - 1;
            model[n].t->SetSiblingIndex(index);
            if (model[n].parent != -1)
            {
                auto& sib = model[model[n].parent].children;
                sib.erase(std::find(sib.begin(), sib.end(), n));
                // As an unsigned value -1 becomes 4294967295, larger than the list, so it lands at
                // the end like other indices that are too big. The size is taken after n was
                // erased: with three children, two remain and index 4 becomes 2.
                size_t pos = uint32_t(index) > sib.size() ? sib.size() : size_t(index);
                sib.insert(sib.begin() + pos, n);
            }
        }
        else if (op < 9)
        {
            model[n].selfActive = !model[n].selfActive;
            model[n].t->GetGameObject().SetActive(model[n].selfActive);
        }
        else
        {
            DestroyTestHierarchy(model[n].t->GetGameObject());
            detachFromModel(n);
            kill(n);
            // Adding a node after each destruction keeps the list of living nodes from running
            // empty, which the modulo above depends on.
            spawn();
        }

        for (size_t i = 0; i < model.size(); ++i)
        {
            if (!model[i].alive)
                continue;
            Transform* t = model[i].t;
            ASSERT_EQ(t->GetParent(), model[i].parent == -1 ? nullptr : model[model[i].parent].t) << step;
            ASSERT_EQ(t->GetChildCount(), int(model[i].children.size())) << step;
            for (size_t k = 0; k < model[i].children.size(); ++k)
                ASSERT_EQ(t->GetChild(int(k)), model[model[i].children[k]].t) << step;
            ASSERT_EQ(t->GetGameObject().IsActive(), activeInHierarchy(int(i))) << step << " node " << i;
            ASSERT_EQ(t->GetGameObject().IsInActiveList(), activeInHierarchy(int(i))) << step;
            // Nodes of a tree share one storage, so checking it once from the root covers the
            // tree.
            if (model[i].parent == -1)
            {
                ASSERT_EQ(CheckTransformStorage(t), "") << step;
            }
        }
    }
}

// A hierarchy still being loaded has no storage yet: a move among siblings
// with notify reorders the children and still tells the father.
TEST_F(TransformTest, SiblingMoveWithoutStorageNotifiesTheFather)
{
    // Linked as a loader links them, before anything woke.
    auto bare = [](const char* name, Zazav::Component* extra) {
        GameObject* go = NewTestObject<GameObject>();
        go->SetName(name);
        Transform* t = NewTestObject<Transform>();
        t->Reset();
        for (Zazav::Component* c : {static_cast<Zazav::Component*>(t), extra})
            if (c != nullptr)
            {
                // Ownership is wired in both directions by hand: the GameObject lists the
                // component under its type index, and the component points back to the GameObject.
                // The Transform goes in first.
                go->GetComponentContainerInternal().push_back(ComponentPair{c->GetTypeRecord()->typeIndex, c});
                c->SetGameObjectInternal(go);
            }
        return t;
    };
    Transform* r = bare("r", NewTestObject<TransformListener>());
    Transform* a = bare("a", nullptr);
    Transform* b = bare("b", nullptr);
    for (Transform* child : {a, b})
    {
        child->SetParentInternal(r);
        r->GetChildrenInternal().push_back(child);
    }
    // The test means something only while no storage exists, so it stops here if linking has
    // created one.
    ASSERT_EQ(r->GetStorage(), nullptr);
    g_TransformLog.clear();
    b->SetSiblingIndex(0, true);
    EXPECT_EQ(r->GetChild(0), b);
    EXPECT_EQ(r->GetChild(1), a);
    EXPECT_EQ(g_TransformLog, (std::vector<std::string>{"r:OnTransformChildrenChanged"}));
    g_TransformLog.clear();
    // With notify false the children are still reordered, but the father receives no message.
    a->SetSiblingIndex(0, false);
    EXPECT_EQ(r->GetChild(0), a);
    EXPECT_TRUE(g_TransformLog.empty());
    // Unlinked again, each a root of its own for the teardown.
    r->GetChildrenInternal().clear();
    a->SetParentInternal(nullptr);
    b->SetParentInternal(nullptr);
}
