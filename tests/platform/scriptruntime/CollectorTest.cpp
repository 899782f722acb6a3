// The collector: what dies, what each kind of root keeps, the liveness walk.
#include "tests/platform/scriptruntime/TestClasses.h"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

using namespace script;
using fixture::Node;
using fixture::RuntimeTest;

namespace {

class CollectorTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        nodeClass = GameClass("", "Node");
        // The counter is a static shared by all tests, so it is cleared here and each test counts
        // its own nodes from zero.
        Node::s_Destroyed = 0;
    }
    // The pointer returned is not a root. Plain C++ locals keep nothing alive, so a node that
    // nothing else reaches dies at the next Collect. The value is set by hand because ObjectNew is
    // called here without a constructor run.
    Node* NewNode(int32_t value) {
        auto* n = static_cast<Node*>(ObjectNew(nodeClass));
        n->value = value;
        return n;
    }
    // A weak handle tells whether an object survived without keeping it.
    static bool Survives(GCHandle weak) { return GCHandleGetTarget(weak) != nullptr; }
    Class* nodeClass = nullptr;
};

}  // namespace

TEST_F(CollectorTest, CollectsUnreachableObjectsAndRunsTheirDestructors) {
    size_t before = GCUsedHeapSize();
    size_t objectsBefore = GCObjectCount();
    Node* a = NewNode(1);
    Node* b = NewNode(2);
    a->next = b;
    b->next = a;  // a cycle is garbage too
    GCHandle weak = GCHandleNewWeak(a);
    EXPECT_GT(GCUsedHeapSize(), before);
    EXPECT_EQ(GCObjectCount(), objectsBefore + 2);

    // Neither node is reachable from a root, though each refers to the other and both locals still
    // hold their addresses. Counting references would keep them; tracing from the roots frees
    // both.
    CollectStats stats = Collect();
    EXPECT_EQ(Node::s_Destroyed, 2);
    // A lower bound, since the collection may free other objects as well. The destructor count
    // above is exact because it covers nodes alone.
    EXPECT_GE(stats.freedObjects, 2u);
    EXPECT_FALSE(Survives(weak));
    EXPECT_EQ(GCObjectCount(), stats.liveObjects);
    EXPECT_EQ(GCUsedHeapSize(), stats.liveBytes);
    EXPECT_LE(GCUsedHeapSize(), before);
    EXPECT_EQ(GCReservedHeapSize(), 0u);
}

TEST_F(CollectorTest, KeepsWhatEachKindOfRootReaches) {
    // Every root holds a chain root -> child, the child reached through a
    // field, an array element or a reference inside a value-type field.
    struct Kept {
        const char* root;
        GCHandle parent;
        GCHandle child;
    };
    std::vector<Kept> kept;
    // Takes the weak handles while both objects are certainly alive. They are used after each
    // collection to see what is left without adding a root.
    auto chain = [&](const char* name, Object* parent, Object* child) {
        kept.push_back({name, GCHandleNewWeak(parent), GCHandleNewWeak(child)});
    };

    Node* viaHandle = NewNode(1);
    viaHandle->next = NewNode(2);
    GCHandle strong = GCHandleNew(viaHandle, true);
    chain("handle", viaHandle, viaHandle->next);

    Node* viaStatic = NewNode(3);
    viaStatic->slot.item = NewNode(4);  // a reference inside a value-type field
    Node::s_Static = viaStatic;
    chain("static", viaStatic, viaStatic->slot.item);

    auto* wrapper = static_cast<fixture::Player*>(ObjectNew(GameClass("", "Player")));
    // A wrapper counts as a root while this pointer is not null. The address of a local serves, as
    // long as it is not null.
    wrapper->m_CachedPtr = &kept;  // an engine object stands behind it
    wrapper->scores = ArrayOf<int32_t>::New(4);
    chain("engine wrapper", wrapper, wrapper->scores.Get());

    Array* nodes = ArrayNew(nodeClass, 2);
    ArraySetReference(nodes, 1, NewNode(5));
    // The child sits at index 1 with index 0 left null, so the walk has to pass over an empty
    // element to reach it.
    Rooted<Array> local(nodes);
    chain("rooted local", nodes, ArrayGetReference(nodes, 1));

    Array* slots = ArrayNew(EngineClass("Slot"), 3);
    // The elements are values stored inside the array, not references. The collector has to look
    // into the third one to find the node.
    ArrayOf<fixture::Slot>(slots)[2].item = NewNode(6);
    GCHandle slotsHandle = GCHandleNew(slots, false);
    chain("inline value array", slots, ArrayOf<fixture::Slot>(slots)[2].item);

    Object* type = ClassGetSystemType(nodeClass);
    GCHandle typeWeak = GCHandleNewWeak(type);

    Node* garbage = NewNode(99);
    GCHandle garbageWeak = GCHandleNewWeak(garbage);

    Collect();
    for (const Kept& k : kept) {
        EXPECT_TRUE(Survives(k.parent)) << k.root;
        EXPECT_TRUE(Survives(k.child)) << k.root;
    }
    EXPECT_TRUE(Survives(typeWeak)) << "type objects belong to their class";
    EXPECT_FALSE(Survives(garbageWeak));
    // Just the node with value 99 has no root. The other six belong to the chains.
    EXPECT_EQ(Node::s_Destroyed, 1);
    EXPECT_EQ(viaStatic->slot.item->GetClass(), nodeClass);

    // Dropping each root frees its chain.
    GCHandleFree(strong);
    GCHandleFree(slotsHandle);
    Node::s_Static = nullptr;
    wrapper->m_CachedPtr = nullptr;  // the engine object is gone
    local = nullptr;
    Collect();
    for (const Kept& k : kept) {
        EXPECT_FALSE(Survives(k.parent)) << k.root;
        EXPECT_FALSE(Survives(k.child)) << k.root;
    }
    // Six chained nodes (1 to 6) and the one freed earlier make 7. The Player and the arrays are
    // not nodes and do not count.
    EXPECT_EQ(Node::s_Destroyed, 7);
}

TEST_F(CollectorTest, KeepsASuspendedCoroutinesFrame) {
    Class* playerClass = GameClass("", "Player");
    auto* player = static_cast<fixture::Player*>(ObjectNew(playerClass));
    Node* parameter = NewNode(11);
    GCHandle playerWeak = GCHandleNewWeak(player);
    GCHandle parameterWeak = GCHandleNewWeak(parameter);

    void* args[] = {parameter};
    Object* exception = nullptr;
    Object* it = MethodInvoke(ClassGetMethodFromName(playerClass, "Keep", 1), player, args, &exception);
    ASSERT_NE(it, nullptr);
    // This handle is what keeps the coroutine. The wrapper made on the next line refers to it but
    // is no root, as the last part of the test shows.
    GCHandle itHandle = GCHandleNew(it, false);
    IEnumerator e(it);
    ASSERT_TRUE(e.MoveNext());  // the frame now holds a Rooted<Node> local
    // Clears the locals so that the rest of the test goes through handles and the coroutine
    // itself.
    player = nullptr;
    parameter = nullptr;

    Collect();
    EXPECT_TRUE(Survives(playerWeak)) << "the coroutine's object";
    EXPECT_TRUE(Survives(parameterWeak)) << "a reference parameter";
    EXPECT_EQ(Node::s_Destroyed, 0) << "the Rooted local";
    // The second step hands out the frame's own Rooted node, and the third hands out the
    // parameter. Both can be read after the collection, so the suspended frame kept them in place.
    ASSERT_TRUE(e.MoveNext());
    auto* local = static_cast<Node*>(e.Current());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->value, 7);
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Current(), GCHandleGetTarget(parameterWeak));

    // An unreachable suspended coroutine is collected with its frame.
    GCHandleFree(itHandle);
    Collect();
    EXPECT_FALSE(Survives(playerWeak));
    EXPECT_FALSE(Survives(parameterWeak));
    // The two nodes are the parameter and the one the frame held. The second dies too, so
    // destroying the frame also removed its root.
    EXPECT_EQ(Node::s_Destroyed, 2);
}

namespace {
// Makes a root on the heap while it runs: the root is no local of its frame.
Class* g_HeapRootClass = nullptr;
IEnumerator LeaveAHeapRoot(std::unique_ptr<Rooted<Node>>* out) {
    *out = std::make_unique<Rooted<Node>>(static_cast<Node*>(ObjectNew(g_HeapRootClass)));
    (*out)->Get()->value = 5;
    co_yield nullptr;
}
}  // namespace

TEST_F(CollectorTest, ARootMadeOffTheFrameDuringACoroutineStepOutlivesTheFrame) {
    // Declared outside the block because the coroutine writes through its address, and because the
    // root must outlive the enumerator.
    std::unique_ptr<Rooted<Node>> held;
    {
        g_HeapRootClass = nodeClass;
        IEnumerator e = LeaveAHeapRoot(&held);
        GCHandle handle = GCHandleNew(e.Get(), false);
        ASSERT_TRUE(e.MoveNext());
        // The coroutine yields once, so the second step runs to its end and returns false.
        ASSERT_FALSE(e.MoveNext());  // the frame is gone
        GCHandleFree(handle);
    }
    Collect();  // the enumerator is swept too
    EXPECT_EQ(Node::s_Destroyed, 0) << "the heap root still holds its object";
    ASSERT_NE(held->Get(), nullptr);
    EXPECT_EQ(held->Get()->value, 5);
    { Rooted<Node> beside(NewNode(6)); }  // links and unlinks next to it
    held.reset();  // unlinks from a list that is still there
    Collect();
    // One node was held by the heap root and the other by the Rooted in the inner block. Both lost
    // their roots before this collection.
    EXPECT_EQ(Node::s_Destroyed, 2);
}

TEST_F(CollectorTest, WalksLivenessFromRootsAndStatics) {
    Node* a = NewNode(1);
    Node* b = NewNode(2);
    Node* c = NewNode(3);
    a->next = b;
    b->next = c;
    c->next = a;
    a->slot.item = StringNew("not a node");
    Node::s_Static = NewNode(4);
    // This makes b reachable both from a and from the static. The two walks below share one state
    // and its marks, so b is still reported once.
    Node::s_Static->next = b;  // already seen from the root: reported once

    struct Seen {
        std::vector<Object*> objects;
        int batches = 0;
    } seen;
    // The callback gets at most two objects at a time and those of other classes are left out, so
    // the string in a->slot is missing. Four nodes make two full batches. The lambda captures
    // nothing and gets its result object through the user pointer.
    LivenessState* s = LivenessBegin(nodeClass, 2, [](Object** objects, int count, void* user) {
        auto* seen = static_cast<Seen*>(user);
        EXPECT_LE(count, 2);
        seen->objects.insert(seen->objects.end(), objects, objects + count);
        ++seen->batches;
    }, &seen);
    LivenessFromRoot(a, s);
    LivenessFromStatics(s);
    LivenessEnd(s);
    EXPECT_EQ(seen.objects.size(), 4u);
    EXPECT_EQ(seen.batches, 2);
    for (Object* o : {static_cast<Object*>(a), static_cast<Object*>(b), static_cast<Object*>(c), static_cast<Object*>(Node::s_Static)})
        EXPECT_EQ(std::count(seen.objects.begin(), seen.objects.end(), o), 1);

    // A second walk sees everything again: the marks were cleared.
    seen = {};
    // With a null class nothing is filtered, so the string now counts. The statics are not walked
    // this time, so the fourth node stays out and the total is again 4. That is far below the
    // batch size of 100, so delivery cannot depend on a full batch.
    s = LivenessBegin(nullptr, 100, [](Object** objects, int count, void* user) {
        auto* seen = static_cast<Seen*>(user);
        seen->objects.insert(seen->objects.end(), objects, objects + count);
    }, &seen);
    LivenessFromRoot(a, s);
    LivenessEnd(s);
    EXPECT_EQ(seen.objects.size(), 4u) << "three nodes and the string";
    Node::s_Static = nullptr;
}

TEST_F(CollectorTest, WalksLivenessFromHandlesButNotFromEngineLinks) {
    Node* pinned = NewNode(1);
    pinned->next = NewNode(2);  // reached through the held object
    Node* unpinned = NewNode(3);
    Node* weak = NewNode(4);
    Node* linked = NewNode(5);
    // One handle of each kind. The walk should report the targets of the two strong ones, plus
    // node 2 behind the pinned one. It leaves out the weak handle, the engine link and the handle
    // freed below.
    GCHandle handles[] = {GCHandleNew(pinned, true), GCHandleNew(unpinned, false), GCHandleNewWeak(weak),
                          GCHandleNewEngineLink(linked)};
    GCHandle freed = GCHandleNew(NewNode(6), true);
    GCHandleFree(freed);

    std::vector<Object*> seen;
    LivenessState* s = LivenessBegin(nodeClass, 1, [](Object** objects, int count, void* user) {
        auto* seen = static_cast<std::vector<Object*>*>(user);
        seen->insert(seen->end(), objects, objects + count);
    }, &seen);
    LivenessFromHandles(s);
    LivenessEnd(s);
    std::vector<int32_t> values;
    for (Object* o : seen) values.push_back(static_cast<Node*>(o)->value);
    // Sorted so that the check does not depend on the order in which handles are walked.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3}));

    // An engine link is still strong for the collector; the weak target dies.
    GCHandle linkedWeak = GCHandleNewWeak(linked);
    // After this, the handles are the way to the nodes: the weak one must lose its target and the
    // engine link must keep its own.
    pinned = unpinned = weak = linked = nullptr;
    Collect();
    EXPECT_TRUE(Survives(linkedWeak));
    EXPECT_EQ(GCHandleGetTarget(handles[3]), GCHandleGetTarget(linkedWeak));
    EXPECT_EQ(GCHandleGetTarget(handles[2]), nullptr);
    for (GCHandle h : handles) GCHandleFree(h);
    Collect();
    EXPECT_FALSE(Survives(linkedWeak));
    GCHandleFree(linkedWeak);
}

TEST_F(CollectorTest, CollectsObjectsOfOtherThreads) {
    GCHandle kept = kNoGCHandle, garbage = kNoGCHandle, keptLater = kNoGCHandle;
    std::promise<void> allocated, collected;
    std::thread worker([&] {
        // The thread attaches before it creates any object and detaches after its last one.
        Thread* t = ThreadAttach(DomainGet());
        kept = GCHandleNew(NewNode(1), true);
        garbage = GCHandleNewWeak(NewNode(2));
        // The promise also makes the handles written above visible to the main thread. The worker
        // then waits and touches no object until the collection is done.
        allocated.set_value();
        collected.get_future().wait();  // the main thread collects at a safe point
        keptLater = GCHandleNew(NewNode(3), true);
        ThreadDetach(t);
    });
    allocated.get_future().wait();
    Collect();
    EXPECT_NE(GCHandleGetTarget(kept), nullptr);
    EXPECT_EQ(GCHandleGetTarget(garbage), nullptr);
    EXPECT_EQ(Node::s_Destroyed, 1);
    collected.set_value();
    // The join comes before the second collection, so the worker has detached by then and
    // keptLater can be read without a race.
    worker.join();  // the ended thread's objects pass to the collector
    Collect();
    EXPECT_NE(GCHandleGetTarget(keptLater), nullptr);
    EXPECT_EQ(Node::s_Destroyed, 1);
    GCHandleFree(kept);
    GCHandleFree(keptLater);
    Collect();
    // Node 2 died in the first collection. Nodes 1 and 3 follow here, once their handles are
    // freed.
    EXPECT_EQ(Node::s_Destroyed, 3);
}

TEST(ScriptRuntimeRestart, LocalsThatOutliveTheRuntimeAreCleared) {
    fixture::StartRuntime();
    // Declared before the shutdown and destroyed at the end of the test, so the Rooted outlives
    // both runs of the runtime. Shutdown has to empty it, or it would go on pointing at an object
    // that no longer exists.
    Rooted<Node> survivor(New<Node>());
    Shutdown();
    EXPECT_EQ(survivor.Get(), nullptr);
    fixture::StartRuntime();
    // Zero live objects shows that the new runtime starts empty and that the old local does not
    // bring anything back.
    EXPECT_EQ(Collect().liveObjects, 0u);
    Shutdown();
}
