// "OnTransformChanged" over subtrees around and past the 124 receivers that
// fit the sender's stack list: every receiver gets its message once, in
// depth-first order and with the right flags, also when receivers change
// transforms (and so send nested lists of their own) while the list is sent.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
// Runs after each recorded "OnTransformChanged", with the receiving transform.
std::function<void(Transform*)> g_OnChanged;

void RecordChange(Object* receiver, int index, MessageData& data)
{
    Zazav::Component* c = static_cast<Zazav::Component*>(receiver);
    char flags[16];
    std::snprintf(flags, sizeof(flags), ":%lx", long(data.data));
    g_TransformLog.push_back(std::string(c->GetName()) + ":" + GetMessageHandler().GetMessageName(index) + flags);
    if (g_OnChanged)
        g_OnChanged(c->GetGameObject().GetTransform());
}

// A second receiving class with a handler of its own (never a batch form),
// so that lists of receivers change handler along the way.
class OtherListener : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(OtherListener)
public:
    using Zazav::Component::Component;
};

void RecordOtherChange(Object* receiver, int index, MessageData& data)
{
    Zazav::Component* c = static_cast<Zazav::Component*>(receiver);
    char flags[16];
    std::snprintf(flags, sizeof(flags), ":%lx", long(data.data));
    g_TransformLog.push_back(std::string(c->GetName()) + ":other" + flags);
    if (g_OnChanged)
        g_OnChanged(c->GetGameObject().GetTransform());
}

// The support fixture with a recorder that tests can hook.
class TransformMessageTest : public TransformTest
{
protected:
    void SetUp() override
    {
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        GameObject::RegisterClass();
        Zazav::Component::RegisterClass();
        Transform::RegisterClass();
        RegisterObjectClass<TransformListener, Zazav::Component>("TransformListener", "", 320, false);
        RegisterObjectClass<OtherListener, Zazav::Component>("OtherListener", "", 327, false);
        RegisterBuiltinValueTypes();
        TypeRegistry::Initialize();
        MessageList::StaticInitialize();
        MessageHandler& h = GetMessageHandler();
        h.Initialize(TypeOf<Object>());
        if (batchForm)
            RegisterMessageCallback<&RecordChange>(h, TypeOf<TransformListener>(), kOnTransformChanged, TypeOf<int>());
        else
            h.RegisterMessageCallback(TypeOf<TransformListener>(), kOnTransformChanged, &RecordChange, TypeOf<int>());
        h.RegisterMessageCallback(TypeOf<OtherListener>(), kOnTransformChanged, &RecordOtherChange, TypeOf<int>());
        h.ResolveCallbacks();
        TypeRegistry::CallInitializeClass();
        g_TransformLog.clear();
        g_OnChanged = nullptr;
    }
    void TearDown() override
    {
        g_OnChanged = nullptr;
        TransformTest::TearDown();
    }

    // Registers the recorder with its batch form.
    bool batchForm = false;

    // A parent with `count - 1` children; every `every`-th node (the parent
    // is node 0) has a receiver. Names are "w<i>".
    Transform* Wide(int count, int every, std::vector<std::string>* expected, const char* childFlags)
    {
        Transform* p = Make("w0", nullptr, true);
        expected->push_back("w0:OnTransformChanged:1");
        for (int i = 1; i < count; ++i)
        {
            std::string name = NameOf("w", i);
            bool receives = i % every == 0;
            Make(name.c_str(), p, receives);
            if (receives)
                expected->push_back(name + ":OnTransformChanged:" + childFlags);
        }
        return p;
    }

    // A chain of `count` nodes "<prefix><i>", each with a receiver.
    std::vector<Transform*> Chain(const char* prefix, int count, Transform* parent = nullptr)
    {
        std::vector<Transform*> chain;
        for (int i = 0; i < count; ++i)
        {
            parent = Make(NameOf(prefix, i).c_str(), parent, true);
            chain.push_back(parent);
        }
        return chain;
    }
};
} // namespace

TEST_F(TransformMessageTest, EveryReceiverOfASubtreeGetsOneMessageOnBothSidesOfTheStackLimit)
{
    struct Case
    {
        int count; // nodes in the changed subtree
        int every; // receivers on every n-th node
    };
    // 124 entries fit the stack list; 125 and more take the heap list, also
    // when few of the nodes receive.
    const Case cases[] = {{123, 1}, {124, 1}, {125, 1}, {126, 1}, {300, 1}, {300, 3}, {1000, 7}};
    for (const Case& k : cases)
    {
        std::vector<std::string> expected;
        Transform* p = Wide(k.count, k.every, &expected, "11");
        ASSERT_EQ(p->GetStorage()->subtreeSize[0], uint32_t(k.count));
        g_TransformLog.clear();
        p->SetLocalPosition(Vector3f(1, 0, 0));
        EXPECT_EQ(g_TransformLog, expected) << k.count << " every " << k.every;
        // Nothing stays pending: a flush sends nothing more.
        g_TransformLog.clear();
        p->FlushPendingChanges();
        EXPECT_TRUE(g_TransformLog.empty()) << k.count;
        EXPECT_EQ(CheckTransformStorage(p), "") << k.count;
        DestroyTestHierarchy(p->GetGameObject());
    }
}

TEST_F(TransformMessageTest, ParentChangesOfLargeSubtreesCarryTheirFlagsToEveryNode)
{
    // Re-parenting a 200-node subtree into another tree: 0x4B on its root,
    // 0x5B below; its parent's own receiver gets nothing.
    std::vector<Transform*> chain = Chain("c", 200);
    Transform* other = Make("other", nullptr, true);
    g_TransformLog.clear();
    ASSERT_TRUE(chain[0]->SetParent(other, 0));
    ASSERT_EQ(g_TransformLog.size(), 200u);
    EXPECT_EQ(g_TransformLog[0], "c0:OnTransformChanged:4b");
    for (size_t i = 1; i < chain.size(); ++i)
        EXPECT_EQ(g_TransformLog[i], NameOf("c", int(i), ":OnTransformChanged:5b")) << i;
    EXPECT_EQ(CheckTransformStorage(other), "");
}

TEST_F(TransformMessageTest, FlushingALargeSubtreeSendsOnePassPerPendingRun)
{
    std::vector<Transform*> chain = Chain("c", 300);
    g_TransformLog.clear();
    chain[10]->SetLocalPositionDeferred(Vector3f(0, 1, 0));
    chain[150]->SetLocalScaleDeferred(Vector3f(2, 2, 2)); // inside c10's subtree
    EXPECT_TRUE(g_TransformLog.empty());
    chain[0]->FlushPendingChanges();
    std::vector<std::string> expected;
    for (int i = 10; i < 300; ++i)
    {
        // c10 moved itself; below it everything moved through it, except
        // c150, which has its own scale change, and what lies under c150,
        // which moved through both.
        const char* flags = i == 10 ? "1" : i < 150 ? "11" : i == 150 ? "9" : "19";
        expected.push_back(NameOf("c", i, ":OnTransformChanged:") + flags);
    }
    EXPECT_EQ(g_TransformLog, expected);
    g_TransformLog.clear();
    chain[0]->FlushPendingChanges();
    EXPECT_TRUE(g_TransformLog.empty());
}

// A pass over the whole tree leaves nothing pending; a deferred write made
// after it is still seen by the next pass over its part of the tree.
TEST_F(TransformMessageTest, DeferredWritesAfterAWholeTreePassAreStillSeen)
{
    std::vector<Transform*> chain = Chain("c", 300);
    struct Step
    {
        int deferred;    // node given a deferred write first, -1 for none
        int kind;        // 0 position, 1 rotation, 2 scale
        int changed;     // node whose position is then set
        const char* own; // flags of the deferred node
        const char* under;
    };
    const Step steps[] = {
        {150, 2, 0, "9", "19"},
        {-1, 0, 0, "", ""},
        {200, 1, 100, "3", "13"},
        {-1, 0, 100, "", ""},
    };
    float x = 1.0f;
    for (const Step& step : steps)
    {
        if (step.deferred >= 0)
        {
            Transform* t = chain[size_t(step.deferred)];
            if (step.kind == 0)
                t->SetLocalPositionDeferred(Vector3f(0, 5, 0));
            else if (step.kind == 1)
                t->SetLocalRotationDeferred(EulerToQuaternion(Vector3f(0, 1, 0)));
            else
                t->SetLocalScaleDeferred(Vector3f(2, 2, 2));
        }
        g_TransformLog.clear();
        x += 1.0f;
        chain[size_t(step.changed)]->SetLocalPosition(Vector3f(x, 0, 0));
        std::vector<std::string> expected;
        for (int i = step.changed; i < 300; ++i)
        {
            const char* flags = i == step.changed ? "1"
                                : step.deferred < 0 || i < step.deferred ? "11"
                                : i == step.deferred ? step.own
                                                     : step.under;
            expected.push_back(NameOf("c", i, ":OnTransformChanged:") + flags);
        }
        EXPECT_EQ(g_TransformLog, expected) << "deferred " << step.deferred << ", changed " << step.changed;
    }
    EXPECT_EQ(CheckTransformStorage(chain[0]), "");
}

TEST_F(TransformMessageTest, ReceiversMayChangeTransformsWhileALargeListIsSent)
{
    std::vector<Transform*> a = Chain("a", 200);
    std::vector<Transform*> b = Chain("b", 150);
    // The first receiver of a's list moves b's root (a nested list of 150
    // entries) and a's own deepest node; the receiver in the middle takes
    // a's last 20 nodes out into a tree of their own.
    Transform* moved = a[0];
    Transform* cut = a[100];
    g_OnChanged = [&](Transform* t) {
        if (t == moved)
        {
            moved = nullptr;
            b[0]->SetLocalPosition(Vector3f(0, 0, 7));
            a[199]->SetLocalPosition(Vector3f(0, 3, 0));
        }
        else if (t == cut)
        {
            cut = nullptr;
            ASSERT_TRUE(a[180]->SetParent(nullptr, 0));
        }
    };
    g_TransformLog.clear();
    a[0]->SetLocalPosition(Vector3f(1, 0, 0));
    g_OnChanged = nullptr;

    std::vector<std::string> expected{"a0:OnTransformChanged:1", "b0:OnTransformChanged:1"};
    for (int i = 1; i < 150; ++i)
        expected.push_back(NameOf("b", i, ":OnTransformChanged:11"));
    expected.push_back("a199:OnTransformChanged:1");
    // The outer list was collected before any receiver ran, so it goes on
    // with a1 ... a199, including the nodes cut out on the way (whose own
    // re-parenting messages come first, where the cut happens).
    for (int i = 1; i < 200; ++i)
    {
        expected.push_back(NameOf("a", i, ":OnTransformChanged:11"));
        if (i == 100)
        {
            expected.push_back("a180:OnTransformChanged:4b");
            for (int k = 181; k < 200; ++k)
                expected.push_back(NameOf("a", k, ":OnTransformChanged:5b"));
        }
    }
    EXPECT_EQ(g_TransformLog, expected);
    EXPECT_EQ(CheckTransformStorage(a[0]), "");
    EXPECT_EQ(CheckTransformStorage(a[180]), "");
    EXPECT_EQ(CheckTransformStorage(b[0]), "");
    EXPECT_EQ(a[180]->GetStorage()->capacity, 20u);
    EXPECT_EQ(a[0]->GetStorage()->subtreeSize[0], 180u);
}

TEST_F(TransformMessageTest, RepeatedPassesFollowEveryChangeOfTheReceivingComponents)
{
    Transform* p = Make("p", nullptr, true);
    Transform* c = Make("c", p, true);
    GameObject& pgo = p->GetGameObject();
    GameObject& cgo = c->GetGameObject();
    auto pass = [&] {
        g_TransformLog.clear();
        p->SetLocalPosition(p->GetLocalPosition() + Vector3f(1, 0, 0));
        return g_TransformLog;
    };
    typedef std::vector<std::string> Log;
    const Log both{"p:OnTransformChanged:1", "c:OnTransformChanged:11"};
    EXPECT_EQ(pass(), both);
    EXPECT_EQ(pass(), both);

    // A second receiver on c, then the first one taken away again.
    cgo.AddComponentInternal(NewTestObject<TransformListener>());
    EXPECT_EQ(pass(), (Log{"p:OnTransformChanged:1", "c:OnTransformChanged:11", "c:OnTransformChanged:11"}));
    cgo.RemoveComponentAtIndex(1);
    EXPECT_EQ(pass(), both);
    EXPECT_EQ(pass(), both);

    // The list edited in place: p's receiver no longer counts as one.
    GameObject::Container& pairs = pgo.GetComponentContainerInternal();
    uint32_t listenerType = pairs[1].typeIndex;
    pairs[1].typeIndex = TypeOf<Transform>()->typeIndex;
    EXPECT_EQ(pass(), (Log{"c:OnTransformChanged:11"}));
    pgo.GetComponentContainerInternal()[1].typeIndex = listenerType;
    EXPECT_EQ(pass(), both);

    // A receiver that adds one to its own game object: the walk over that
    // list goes on and reaches the new one in the same pass.
    bool once = true;
    g_OnChanged = [&](Transform* t) {
        if (t == p && once)
        {
            once = false;
            pgo.AddComponentInternal(NewTestObject<TransformListener>());
        }
    };
    EXPECT_EQ(pass(), (Log{"p:OnTransformChanged:1", "p:OnTransformChanged:1", "c:OnTransformChanged:11"}));

    // A receiver that takes the receiver of a later entry away: that entry's
    // game object is walked as it is now and reaches nobody.
    g_OnChanged = [&](Transform* t) {
        if (t == p && cgo.GetComponentCount() > 1)
            cgo.RemoveComponentAtIndex(1);
    };
    EXPECT_EQ(pass(), (Log{"p:OnTransformChanged:1", "p:OnTransformChanged:1"}));
    g_OnChanged = nullptr;
    EXPECT_EQ(pass(), (Log{"p:OnTransformChanged:1", "p:OnTransformChanged:1"}));
}

TEST_F(TransformMessageTest, ASubtreeInTheMiddleOfItsStorageReachesExactlyItsOwnReceivers)
{
    // r, then 30 siblings before m, m's 70 children, 10 siblings after: m's
    // run starts and ends inside words of the receiver bits. Siblings all
    // receive; m's children every second one.
    Transform* r = Make("r", nullptr, true);
    for (int i = 0; i < 30; ++i)
        Make(NameOf("x", i).c_str(), r, true);
    Transform* m = Make("m", r, true);
    std::vector<std::string> expected{"m:OnTransformChanged:1"};
    for (int i = 0; i < 70; ++i)
    {
        Make(NameOf("k", i).c_str(), m, i % 2 == 0);
        if (i % 2 == 0)
            expected.push_back(NameOf("k", i, ":OnTransformChanged:11"));
    }
    for (int i = 0; i < 10; ++i)
        Make(NameOf("y", i).c_str(), r, true);
    g_TransformLog.clear();
    m->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(g_TransformLog, expected);

    // A subtree moved in from another tree lands on free nodes after y9:
    // m's run is no longer one stretch of indices, and the moved nodes come
    // last, in their own order, with their parent-change flags.
    Transform* o = Make("o", nullptr, true);
    Make("o1", o, true);
    ASSERT_TRUE(o->SetParent(m, 0));
    expected.push_back("o:OnTransformChanged:11");
    expected.push_back("o1:OnTransformChanged:11");
    g_TransformLog.clear();
    m->SetLocalPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(g_TransformLog, expected);

    // Something pending below m (a deferred write) takes the per-node walk:
    // the written node's scale bit replaces the inherited parent bit.
    m->GetChild(0)->SetLocalScaleDeferred(Vector3f(2, 2, 2));
    g_TransformLog.clear();
    m->SetLocalPosition(Vector3f(3, 0, 0));
    ASSERT_EQ(g_TransformLog.size(), expected.size());
    EXPECT_EQ(g_TransformLog[1], "k0:OnTransformChanged:9");
    EXPECT_EQ(g_TransformLog[2], "k2:OnTransformChanged:11");
    EXPECT_EQ(CheckTransformStorage(r), "");
}

namespace
{
// Repeated passes over one large subtree: the second and later ones reuse
// what the first found, so each is checked against the tree as it is then.
class TransformRepeatedPassTest : public TransformMessageTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        batchForm = GetParam();
        TransformMessageTest::SetUp();
    }

    // What one pass from t must send: every game object of t's subtree in
    // depth-first order, each of its receiving components in list order.
    static void Expect(Transform* t, bool first, std::vector<std::string>* log)
    {
        const char* flags = first ? ":OnTransformChanged:1" : ":OnTransformChanged:11";
        GameObject& go = t->GetGameObject();
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            const TypeRecord* type = go.GetComponentAtIndex(i)->GetTypeRecord();
            if (type == TypeOf<TransformListener>())
                log->push_back(std::string(go.GetName()) + flags);
            else if (type == TypeOf<OtherListener>())
                log->push_back(std::string(go.GetName()) + (first ? ":other:1" : ":other:11"));
        }
        for (int i = 0; i < t->GetChildCount(); ++i)
            Expect(t->GetChild(i), false, log);
    }
    static std::vector<std::string> Expected(Transform* t)
    {
        std::vector<std::string> log;
        Expect(t, true, &log);
        return log;
    }
    std::vector<std::string> Pass(Transform* t)
    {
        g_TransformLog.clear();
        x += 1.0f;
        t->SetLocalPosition(Vector3f(x, 0, 0));
        return g_TransformLog;
    }

    // r with 4 children "m<i>" of 40 children "k<i>_<j>" each. Receivers:
    // none, one, two, or an OtherListener (alone or after a listener), by
    // position, so the receivers change handler and count along the list.
    Transform* Tree()
    {
        Transform* r = Make("r", nullptr, true);
        for (int i = 0; i < 4; ++i)
        {
            std::string mName = NameOf("m", i);
            Transform* m = Make(mName.c_str(), r, i != 2);
            byName[mName] = &m->GetGameObject();
            for (int j = 0; j < 40; ++j)
            {
                std::string name = NameOf("k", i, "_") + std::to_string(j);
                Transform* k = Make(name.c_str(), m, j % 5 != 3);
                byName[name] = &k->GetGameObject();
                if (j % 7 == 1)
                    k->GetGameObject().AddComponentInternal(NewTestObject<TransformListener>());
                if (j % 6 == 4)
                    k->GetGameObject().AddComponentInternal(NewTestObject<OtherListener>());
            }
        }
        return r;
    }
    GameObject& GO(const char* name) { return *byName.at(name); }
    // A root with a receiver and a child without one.
    Transform* MakeTwo(const char* name)
    {
        Transform* t = Make(name, nullptr, true);
        Make((std::string(name) + "1").c_str(), t, false);
        return t;
    }
    Transform* TO(const char* name) { return GO(name).GetTransform(); }
    std::map<std::string, GameObject*> byName;
    float x = 0.0f;
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Handlers, TransformRepeatedPassTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Batch" : "Plain"; });

TEST_P(TransformRepeatedPassTest, LaterPassesSendWhatTheTreeHoldsThen)
{
    Transform* r = Tree();
    Transform* m1 = r->GetChild(1);
    const std::vector<std::string> whole = Expected(r);
    ASSERT_GT(whole.size(), 80u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Pass(r), whole) << "pass " << i;
    // Another node of the same storage, then the root again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Pass(m1), Expected(m1)) << "pass " << i;
    EXPECT_EQ(Pass(r), whole);
    // Two subtrees in turn, then more of them than the storage keeps lists
    // for.
    for (int round = 0; round < 4; ++round)
        for (Transform* t : {r, m1})
            EXPECT_EQ(Pass(t), Expected(t)) << round << " " << t->GetGameObject().GetName();
    for (int round = 0; round < 4; ++round)
        for (Transform* t : {r, r->GetChild(0), m1, r->GetChild(2), r->GetChild(3)})
            EXPECT_EQ(Pass(t), Expected(t)) << round << " " << t->GetGameObject().GetName();

    // Each edit between two passes shows in the next one.
    GameObject& k07 = GO("k0_7");
    const std::function<void()> edits[] = {
        // new nodes (the list grows), moved inside the tree, sibling order
        [&] {
            for (int i = 0; i < 3; ++i)
                Make(NameOf("new", i).c_str(), r->GetChild(3), true);
        },
        [&] { ASSERT_TRUE(r->GetChild(3)->GetChild(5)->SetParent(m1, 0)); },
        [&] { r->GetChild(0)->GetChild(0)->SetAsLastSibling(); },
        // a receiver more, one of two less, the only one gone, a second
        // kind beside one, one kind for another
        [&] { GO("k2_3").AddComponentInternal(NewTestObject<TransformListener>()); },
        [&] { GO("k1_1").RemoveComponentAtIndex(1); },
        [&] { GO("m0").RemoveComponentAtIndex(1); },
        [&] { GO("k0_5").AddComponentInternal(NewTestObject<OtherListener>()); },
        [&] { k07.RemoveComponentAtIndex(1); k07.AddComponentInternal(NewTestObject<OtherListener>()); },
        // a new node, a subtree out, a tree in, a node gone
        [&] { Make("late", r->GetChild(2), true); },
        [&] { ASSERT_TRUE(r->GetChild(2)->SetParent(nullptr, 0)); },
        [&] { ASSERT_TRUE(MakeTwo("o")->SetParent(r->GetChild(0), 0)); },
        [&] { DestroyTestHierarchy(GO("k3_7")); },
    };
    int step = 0;
    for (const std::function<void()>& edit : edits)
    {
        edit();
        // The first pass after an edit collects, the second keeps what it
        // found, the third sends from that.
        for (int pass = 0; pass < 3; ++pass)
            EXPECT_EQ(Pass(r), Expected(r)) << "after edit " << step << ", pass " << pass;
        EXPECT_EQ(CheckTransformStorage(r), "") << step;
        ++step;
    }

    // A deferred write below: its node and what lies under it get their own
    // flags, the next pass the plain ones again.
    Transform* k = r->GetChild(1)->GetChild(4);
    ASSERT_STREQ(k->GetGameObject().GetName(), "k1_4");
    k->SetLocalScaleDeferred(Vector3f(2, 2, 2));
    std::vector<std::string> log = Pass(r);
    std::vector<std::string> expected = Expected(r);
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i)
        if (expected[i].compare(0, 5, "k1_4:") == 0)
            EXPECT_EQ(log[i], expected[i].substr(0, expected[i].size() - 2) + "9") << i;
        else
            EXPECT_EQ(log[i], expected[i]) << i;
    EXPECT_EQ(Pass(r), Expected(r));
}

TEST_P(TransformRepeatedPassTest, ReceiversEditingDuringAReusedPassAreFollowed)
{
    Transform* r = Tree();
    const std::vector<std::string> whole = Expected(r);
    EXPECT_EQ(Pass(r), whole);
    EXPECT_EQ(Pass(r), whole);
    auto at = [&](const std::vector<std::string>& log, const std::string& entry)
    { return size_t(std::find(log.begin(), log.end(), entry) - log.begin()); };

    // k0_6, amid a run of single listeners, adds one to itself: reached at
    // once, and the run goes on.
    bool once = true;
    g_OnChanged = [&](Transform* t) {
        if (once && t == TO("k0_6"))
        {
            once = false;
            GO("k0_6").AddComponentInternal(NewTestObject<TransformListener>());
        }
    };
    std::vector<std::string> log = Pass(r);
    std::vector<std::string> expected = whole;
    expected.insert(expected.begin() + ptrdiff_t(at(expected, "k0_6:OnTransformChanged:11")) + 1,
                    "k0_6:OnTransformChanged:11");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Pass(r), Expected(r));
    EXPECT_EQ(Pass(r), Expected(r));

    // k0_2 gives k0_4 (a listener and an OtherListener) a listener more, and
    // takes m1's only one away.
    const std::vector<std::string> before2 = Expected(r);
    once = true;
    g_OnChanged = [&](Transform* t) {
        if (once && t == TO("k0_2"))
        {
            once = false;
            GO("k0_4").AddComponentInternal(NewTestObject<TransformListener>());
            GO("m1").RemoveComponentAtIndex(1);
        }
    };
    log = Pass(r);
    g_OnChanged = nullptr;
    expected = before2;
    expected.insert(expected.begin() + ptrdiff_t(at(expected, "k0_4:other:11")) + 1, "k0_4:OnTransformChanged:11");
    expected.erase(expected.begin() + ptrdiff_t(at(expected, "m1:OnTransformChanged:11")));
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Pass(r), Expected(r));
    EXPECT_EQ(Pass(r), Expected(r));

    // A receiver that moves the root again (a nested pass over the same
    // subtree while this one is sent) and takes a later subtree out: the
    // outer pass still reaches everything it had collected.
    const std::vector<std::string> before = Expected(r);
    Transform* cut = r->GetChild(3);
    once = true;
    g_OnChanged = [&](Transform* t) {
        if (once && t == TO("k0_1"))
        {
            once = false;
            r->SetLocalPosition(Vector3f(-1, 0, 0));
            ASSERT_TRUE(cut->SetParent(nullptr, 0));
        }
    };
    log = Pass(r);
    g_OnChanged = nullptr;
    expected.clear();
    size_t split = at(before, "k0_1:OnTransformChanged:11") + 1;
    // k0_1 has two listeners: the second one comes after the nested pass,
    // which sees the tree as it was, and the re-parenting messages.
    ASSERT_EQ(before[split], "k0_1:OnTransformChanged:11");
    expected.insert(expected.end(), before.begin(), before.begin() + ptrdiff_t(split));
    expected.insert(expected.end(), before.begin(), before.end());
    std::vector<std::string> cutLog = Expected(cut);
    for (std::string& e : cutLog)
        e = e.substr(0, e.rfind(':') + 1) + (e.compare(0, 3, "m3:") == 0 ? "4b" : "5b");
    expected.insert(expected.end(), cutLog.begin(), cutLog.end());
    expected.insert(expected.end(), before.begin() + ptrdiff_t(split), before.end());
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Pass(r), Expected(r));
    EXPECT_EQ(CheckTransformStorage(r), "");
    EXPECT_EQ(CheckTransformStorage(cut), "");
}
