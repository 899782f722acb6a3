/*
 * Tests the atomic stack, queue and tagged pointer, first on one thread with exact results, then
 * with threads racing. Nodes come from NewNode and stay the test's to free, except the one a queue
 * holds as its dummy, which goes with the queue. Dequeue hands out the old dummy carrying the next
 * payload, so a node that comes out is not the one that went in with that payload. The threaded
 * tests recycle nodes or tags, collect their findings in atomics, and check them after the joins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/AtomicContainers.h"
#include "Runtime/Threads/AtomicTaggedPointer.h"
#include "Runtime/Threads/ThreadUtility.h"

namespace
{
// Sized for a second or two under ThreadSanitizer.
#if defined(ZZ_TSAN_BUILD)
const int kMessagesPerProducer = 8000;
#else
const int kMessagesPerProducer = 20000;
#endif
const int kProducers = 3;
const int kConsumers = 3;

// Builds the node by placement new in 16-byte aligned memory, unlinked, with the id in word 0.
// Release it with FreeNode, not delete.
AtomicNode* NewNode(uintptr_t id = 0)
{
    void* memory = AllocateAligned(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    AtomicNode* node = new (memory) AtomicNode();
    node->Link(nullptr);
    node->SetData(0, reinterpret_cast<void*>(id));
    node->SetData(1, nullptr);
    node->SetData(2, nullptr);
    return node;
}

// Uses the same label as the allocation in NewNode and runs no destructor.
void FreeNode(AtomicNode* node)
{
    FreeWithLabel(node, kMemThread);
}

// Reads a payload word back as the integer that Word or NewNode stored in it as a pointer. Such a
// word is never dereferenced.
uintptr_t Id(const AtomicNode* node, int word = 0)
{
    return reinterpret_cast<uintptr_t>(node->GetData(word));
}

void* Word(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}
} // namespace

TEST(AtomicStack, LastInFirstOut)
{
    AtomicStack* stack = CreateAtomicStack();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack) % 16, 0u);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), nullptr);

    AtomicNode* n[4];
    for (int i = 0; i < 4; ++i)
        n[i] = NewNode(i);
    stack->Push(n[0]);
    n[1]->Link(n[2]); // a prelinked chain 1 -> 2
    // Takes the first and last node of the chain; the last gets linked to the old top. After the
    // next push the order from the top is 3, 1, 2, 0.
    stack->PushAll(n[1], n[2]);
    stack->Push(n[3]);
    EXPECT_FALSE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), n[3]);
    EXPECT_EQ(stack->Pop(), n[1]);

    // PopAll hands back the chain, top first.
    AtomicNode* chain = stack->PopAll();
    ASSERT_EQ(chain, n[2]);
    EXPECT_EQ(chain->Next(), n[0]);
    EXPECT_EQ(n[0]->Next(), nullptr);
    EXPECT_TRUE(stack->IsEmpty());

    // On an empty stack PopAll answers null and still advances the tag.
    const uint64_t tag = stack->GetTag();
    EXPECT_EQ(stack->PopAll(), nullptr);
    EXPECT_EQ(stack->GetTag(), tag + 1);
    for (AtomicNode* node : n)
        FreeNode(node);
    DestroyAtomicStack(stack);
}

TEST(AtomicQueue, FirstInFirstOutWithPayloadsMovingForward)
{
    AtomicQueue* queue = CreateAtomicQueue();
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr); // only the dummy

    AtomicNode* a = NewNode(10);
    AtomicNode* b = NewNode(11);
    AtomicNode* c = NewNode(12);
    // Remembered because the queue gives this node away on the first Dequeue, and the test then
    // has to free it.
    AtomicNode* originalDummy = queue->GetDummy();
    queue->Enqueue(a);
    b->Link(c);
    queue->EnqueueAll(b, c);
    EXPECT_FALSE(queue->IsEmpty());

    std::vector<AtomicNode*> received;
    std::vector<uintptr_t> payloads;
    while (AtomicNode* node = queue->Dequeue())
    {
        received.push_back(node);
        payloads.push_back(Id(node));
    }
    // Payload 10 arrives in the original dummy, 11 in a and 12 in b. Node c stays behind as the
    // new dummy.
    EXPECT_EQ(payloads, (std::vector<uintptr_t>{10, 11, 12}));
    // The dummy comes out first, then each node as its successor passes.
    EXPECT_EQ(received, (std::vector<AtomicNode*>{originalDummy, a, b}));
    EXPECT_EQ(queue->GetDummy(), c);
    EXPECT_TRUE(queue->IsEmpty());
    for (AtomicNode* node : received)
        FreeNode(node);
    DestroyAtomicQueue(queue); // frees c
}

TEST(AtomicQueue, TryDequeueTakesLikeDequeueAndLosesOnlyToAnotherConsumer)
{
    AtomicQueue* queue = CreateAtomicQueue();
    // Starts as true so that the check below proves TryDequeue wrote false.
    bool lost = true;
    EXPECT_EQ(queue->TryDequeue(&lost), nullptr);
    EXPECT_FALSE(lost); // empty, not contended

    AtomicNode* a = NewNode(20);
    AtomicNode* b = NewNode(21);
    queue->Enqueue(a);
    queue->Enqueue(b);
    std::vector<uintptr_t> payloads;
    std::vector<AtomicNode*> received;
    for (;;)
    {
        lost = true;
        AtomicNode* node = queue->TryDequeue(&lost);
        EXPECT_FALSE(lost); // nobody else takes
        if (node == nullptr)
            break;
        received.push_back(node);
        payloads.push_back(Id(node));
    }
    EXPECT_EQ(payloads, (std::vector<uintptr_t>{20, 21}));
    // Payload 21 left in node a, so b is now the dummy and must not be freed by the loop below.
    EXPECT_EQ(queue->GetDummy(), b);
    for (AtomicNode* node : received)
        FreeNode(node);
    DestroyAtomicQueue(queue); // frees b
}

TEST(AtomicQueue, DestroyFreesTheDummyNotAQueuedNode)
{
    AtomicQueue* queue = CreateAtomicQueue();
    AtomicNode* node = NewNode(1);
    queue->Enqueue(node);
    DestroyAtomicQueue(queue); // must not free node (still the caller's)
    EXPECT_EQ(Id(node), 1u);
    FreeNode(node);
}

namespace
{
// Every node carries {producer, sequence}. Each consumer checks that what it
// sees from one producer comes in order; the tally checks exactly once.
struct Tally
{
    // One counter per message, at producer * kMessagesPerProducer + sequence. The vector is sized
    // at construction because atomics can't be copied or moved.
    std::vector<std::atomic<int>> seen;
    Tally() : seen(kProducers * kMessagesPerProducer) {}
    // A 0 means a lost message and a 2 a repeated one. Call it after the threads are joined, or
    // messages still under way count as lost.
    bool AllOnce() const
    {
        for (const std::atomic<int>& s : seen)
            if (s.load() != 1)
                return false;
        return true;
    }
};
} // namespace

TEST(AtomicQueue, ManyProducersManyConsumersWithRecycledNodes)
{
    // Few nodes, recycled through a free stack, so the same node passes
    // through the queue many times (the case ABA and a late payload copy break).
    const int kNodes = 16;
    AtomicQueue* queue = CreateAtomicQueue();
    AtomicStack* free = CreateAtomicStack();
    for (int i = 0; i < kNodes; ++i)
        free->Push(NewNode());

    Tally tally;
    std::atomic<int> consumed{0};
    std::atomic<bool> outOfOrder{false};
    const int total = kProducers * kMessagesPerProducer;
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (int s = 0; s < kMessagesPerProducer; ++s)
            {
                AtomicNode* node;
                // With all 16 nodes in use the producer waits until a consumer recycles one.
                while ((node = free->Pop()) == nullptr)
                    CpuYield();
                node->SetData(0, Word(p));
                node->SetData(1, Word(s));
                // Redundant with the first two words, so a consumer can spot a mix of two
                // messages. Producer 2, sequence 5 with 20000 messages each gives 40005. All three
                // words must be set before Enqueue makes the node visible.
                node->SetData(2, Word(p * kMessagesPerProducer + s));
                queue->Enqueue(node);
            }
        });
    // Half the consumers take with single attempts, as idle job workers do.
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&, c] {
            // -1 lets sequence 0 pass the order check. A consumer sees only some of a producer's
            // messages, so the numbers may have gaps but must rise.
            std::vector<long> last(kProducers, -1);
            while (consumed.load() < total)
            {
                bool lost = false;
                // Null means empty or, for TryDequeue, possibly a lost race. Both lead to another
                // try, so lost isn't read.
                AtomicNode* node = c % 2 == 0 ? queue->Dequeue() : queue->TryDequeue(&lost);
                if (node == nullptr)
                {
                    CpuYield();
                    continue;
                }
                const uintptr_t p = Id(node, 0);
                const uintptr_t s = Id(node, 1);
                // The range checks come first because p and s index the arrays below; a torn
                // payload could otherwise reach past their ends.
                if (p < kProducers && s < uintptr_t(kMessagesPerProducer) && Id(node, 2) == p * kMessagesPerProducer + s)
                {
                    tally.seen[p * kMessagesPerProducer + s].fetch_add(1);
                    if (long(s) <= last[p])
                        outOfOrder = true;
                    last[p] = long(s);
                }
                else
                    outOfOrder = true; // a torn payload
                // Torn payloads count too; otherwise the consumers would wait forever for the
                // total.
                consumed.fetch_add(1);
                // Must follow the last read of the payload, since a producer may pop the node and
                // overwrite it at once.
                free->Push(node);
            }
        });
    for (std::thread& t : threads)
        t.join();

    EXPECT_TRUE(tally.AllOnce());
    EXPECT_FALSE(outOfOrder.load());
    EXPECT_TRUE(queue->IsEmpty());
    // All but the one the queue holds as its dummy are back on the free stack.
    int back = 0;
    while (AtomicNode* node = free->Pop())
    {
        FreeNode(node);
        ++back;
    }
    // The queue's first dummy joined the circulation, so 17 nodes exist: 16 come back and one, not
    // necessarily the first, is left for DestroyAtomicQueue.
    EXPECT_EQ(back, kNodes);
    DestroyAtomicStack(free);
    DestroyAtomicQueue(queue);
}

TEST(AtomicStack, ManyProducersManyConsumersWithRecycledNodes)
{
    // Nodes circulate between two stacks; a pass is counted each time a node
    // moves from "full" to "free". ABA would lose or duplicate nodes.
    const int kNodes = 32;
    AtomicStack* freeStack = CreateAtomicStack();
    AtomicStack* fullStack = CreateAtomicStack();
    std::vector<AtomicNode*> nodes;
    for (int i = 0; i < kNodes; ++i)
    {
        nodes.push_back(NewNode(i));
        freeStack->Push(nodes.back());
    }
    const int total = kProducers * kMessagesPerProducer;
    std::atomic<int> produced{0};
    std::atomic<int> consumed{0};
    // Number of threads holding each node, indexed by the id in word 0. More than one holder means
    // a stack gave the same node out twice.
    std::vector<std::atomic<int>> holds(kNodes);
    std::atomic<bool> duplicate{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&] {
            // Each fetch_add is a ticket, so exactly total passes are made. Every producer draws
            // one ticket too many before it stops, which leaves produced at total + kProducers.
            while (produced.fetch_add(1) < total)
            {
                AtomicNode* node;
                while ((node = freeStack->Pop()) == nullptr)
                    CpuYield();
                if (holds[Id(node)].fetch_add(1) != 0)
                    duplicate = true;
                // Has to come before the push: the next owner could otherwise find the count at 1
                // and report a false duplicate.
                holds[Id(node)].fetch_sub(1);
                fullStack->Push(node);
            }
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&, c] {
            while (consumed.load() < total)
            {
                // Alternate single pops with taking the whole chain.
                AtomicNode* chain = (c == 0) ? fullStack->PopAll() : fullStack->Pop();
                if (chain == nullptr)
                {
                    CpuYield();
                    continue;
                }
                // PushAll needs both ends, so after PopAll the chain is walked to its last node
                // and counted. A single popped node has its link cut instead, or the walks below
                // would follow whatever link it still carried.
                AtomicNode* last = chain;
                int count = 1;
                if (c == 0)
                    for (; last->Next() != nullptr; last = last->Next())
                        ++count;
                else
                    chain->Link(nullptr);
                for (AtomicNode* n = chain; n != nullptr; n = n->Next())
                    if (holds[Id(n)].fetch_add(1) != 0)
                        duplicate = true;
                // The whole chain is marked before any of it is released, and all of it is
                // released before PushAll lets other threads take the nodes.
                for (AtomicNode* n = chain; n != nullptr; n = n->Next())
                    holds[Id(n)].fetch_sub(1);
                consumed.fetch_add(count);
                freeStack->PushAll(chain, last);
            }
        });
    for (std::thread& t : threads)
        t.join();

    EXPECT_FALSE(duplicate.load());
    // Chains add their length, so a PopAll of 5 nodes counts as 5 passes and the sum meets the
    // total exactly.
    EXPECT_EQ(consumed.load(), total);
    EXPECT_TRUE(fullStack->IsEmpty());
    std::vector<int> present(kNodes, 0);
    // Counts ids instead of freeing here. The nodes vector below then frees each node once even if
    // the stack lost or repeated one.
    while (AtomicNode* node = freeStack->Pop())
        present[Id(node)] += 1;
    EXPECT_EQ(present, std::vector<int>(kNodes, 1));
    for (AtomicNode* node : nodes)
        FreeNode(node);
    DestroyAtomicStack(freeStack);
    DestroyAtomicStack(fullStack);
}

TEST(AtomicTaggedPointer, Operations)
{
    AtomicTaggedPointer pair;
    int a = 0;
    int b = 0;
    AtomicStore(&pair, &a, 4);
    EXPECT_EQ(AtomicLoadPointer(&pair), &a);
    EXPECT_EQ(AtomicLoadTag(&pair), 4u);
    AtomicTaggedPointer now = AtomicLoad(&pair);
    EXPECT_EQ(now.pointer, &a);
    EXPECT_EQ(now.tag, 4u);

    // Take only while both pointer and tag match.
    EXPECT_EQ(AtomicTakeIfTag(&pair, &a, 3), nullptr);
    EXPECT_EQ(AtomicTakeIfTag(&pair, &b, 4), nullptr);
    // A successful take leaves null and raises the tag from 4 to 5, so a second take with tag 4
    // would fail.
    EXPECT_EQ(AtomicTakeIfTag(&pair, &a, 4), &a);
    now = AtomicLoad(&pair);
    EXPECT_EQ(now.pointer, nullptr);
    EXPECT_EQ(now.tag, 5u);

    // Replace the pointer while the tag holds.
    void* old = &b;
    // Swaps only the pointer and reports the previous one through old. The tag stays 5, which is
    // why the next call with 5 succeeds too.
    EXPECT_TRUE(AtomicSetPointerIfTag(&pair, &b, &old, 5));
    EXPECT_EQ(old, nullptr);
    EXPECT_TRUE(AtomicSetPointerIfTag(&pair, &a, &old, 5));
    EXPECT_EQ(old, &b);
    // The tag is still 5, so asking for 6 changes nothing and a stays in place.
    EXPECT_FALSE(AtomicSetPointerIfTag(&pair, &b, &old, 6));
    EXPECT_EQ(AtomicLoadPointer(&pair), &a);

    EXPECT_EQ(AtomicExchangeTag(&pair, 9), &a);
    now = AtomicLoad(&pair);
    EXPECT_EQ(now.pointer, nullptr);
    EXPECT_EQ(now.tag, 9u);

    // The pointer matches but the tag is 9, not 8. The failed exchange writes the current pair
    // into expected, so the second call succeeds without a new load.
    AtomicTaggedPointer expected = {nullptr, 8};
    EXPECT_FALSE(AtomicCompareExchange(&pair, &expected, AtomicTaggedPointer{&b, 10}));
    EXPECT_EQ(expected.tag, 9u);
    EXPECT_TRUE(AtomicCompareExchange(&pair, &expected, AtomicTaggedPointer{&b, 10}));

    AtomicClear(&pair);
    now = AtomicLoad(&pair);
    EXPECT_EQ(now.pointer, nullptr);
    EXPECT_EQ(now.tag, 0u);
}

TEST(AtomicTaggedPointer, OnlyOneThreadTakesEachGeneration)
{
    // Threads race to take the pointer of each generation; the winner puts
    // the next generation back. Exactly one winner per generation.
    alignas(16) AtomicTaggedPointer pair;
    static int token;
    AtomicStore(&pair, &token, 0);
    // Generation g is offered at tag 2 * g. A take makes the tag odd with a null pointer, and the
    // winner's store moves on to 2 * g + 2.
    const uintptr_t kGenerations = 4000;
    std::vector<std::atomic<int>> winners(kGenerations + 2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (;;)
            {
                const AtomicTaggedPointer seen = AtomicLoad(&pair);
                // The last generation, 3999, is taken at tag 7998; its winner stores 8000, which
                // ends every thread.
                if (seen.tag >= 2 * kGenerations)
                    return;
                // Another thread has taken this generation and not yet stored the next one.
                if (seen.pointer == nullptr)
                {
                    CpuYield();
                    continue;
                }
                if (AtomicTakeIfTag(&pair, seen.pointer, seen.tag) != nullptr)
                {
                    winners[seen.tag / 2].fetch_add(1);
                    // A plain store is enough: while the pointer is null the other threads only
                    // yield and retry, so the winner is the sole writer.
                    AtomicStore(&pair, &token, seen.tag + 2); // {null, tag + 1} -> {token, tag + 2}
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (uintptr_t g = 0; g < kGenerations; ++g)
        ASSERT_EQ(winners[g].load(), 1) << g;
}
