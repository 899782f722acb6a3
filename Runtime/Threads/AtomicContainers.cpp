#include "Runtime/Threads/AtomicContainers.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"

namespace
{
AtomicNode* AsNode(uint64_t word)
{
    return reinterpret_cast<AtomicNode*>(word);
}

uint64_t AsWord(AtomicNode* node)
{
    return reinterpret_cast<uint64_t>(node);
}

// A starting guess of the pair from two single-word loads, tag first: a torn
// guess only makes the first compare-and-swap fail, which then hands back
// the real pair.
PlatformAtomicPair Guess(const PlatformAtomicPair* pair)
{
    PlatformAtomicPair p;
    p.hi = PlatformAtomicLoadHigh(pair);
    p.lo = PlatformAtomicLoadLow(pair);
    return p;
}
} // namespace

// --- AtomicStack -------------------------------------------------------------

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    PlatformAtomicPair seen = Guess(&m_Top);
    for (;;)
    {
        last->Link(AsNode(seen.lo));
        const PlatformAtomicPair next = {AsWord(first), seen.hi + 1};
        if (PlatformAtomicCompareExchange128(&m_Top, &seen, next))
            return;
    }
}

AtomicNode* AtomicStack::Pop()
{
    PlatformAtomicPair seen = Guess(&m_Top);
    for (;;)
    {
        AtomicNode* top = AsNode(seen.lo);
        if (top == nullptr)
        {
            // Empty only if nothing changed since the guess.
            if (PlatformAtomicLoadHigh(&m_Top) == seen.hi)
                return nullptr;
            seen = Guess(&m_Top);
            continue;
        }
        // top may already be popped and reused elsewhere; then the tag has
        // moved on and the swap below fails.
        const PlatformAtomicPair next = {AsWord(top->Next()), seen.hi + 1};
        if (PlatformAtomicCompareExchange128(&m_Top, &seen, next))
            return top;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    PlatformAtomicPair seen = Guess(&m_Top);
    for (;;)
    {
        const PlatformAtomicPair next = {0, seen.hi + 1};
        if (PlatformAtomicCompareExchange128(&m_Top, &seen, next))
            return AsNode(seen.lo);
    }
}

bool AtomicStack::IsEmpty() const
{
    return PlatformAtomicLoadLow(&m_Top) == 0;
}

// --- AtomicQueue -------------------------------------------------------------

AtomicQueue::AtomicQueue(AtomicNode* dummy)
{
    dummy->Link(nullptr);
    m_Head.lo = AsWord(dummy);
    m_Head.hi = 0;
    m_Tail = dummy;
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->Link(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    // Until this link lands, consumers see the queue end at previous.
    previous->Link(first);
}

namespace
{
// One pass over the head: true when it ends (a node taken, or the queue
// empty); false when the compare-and-swap lost, with seen updated.
inline bool DequeueAttempt(PlatformAtomicPair* head, PlatformAtomicPair& seen, AtomicNode*& taken)
{
    for (;;)
    {
        AtomicNode* first = AsNode(seen.lo);
        AtomicNode* next = first->Next();
        if (next == nullptr)
        {
            // first may be stale (already handed out and re-enqueued with a
            // cleared link): empty only if the pair did not move.
            if (PlatformAtomicLoadHigh(head) == seen.hi)
            {
                taken = nullptr;
                return true;
            }
            seen = Guess(head);
            continue;
        }
        // The successor's payload is read before the swap: once the swap
        // succeeds, next is the new dummy, and another consumer may dequeue
        // it and overwrite its payload with that of its own successor.
        void* payload0 = next->GetData(0);
        void* payload1 = next->GetData(1);
        void* payload2 = next->GetData(2);
        const PlatformAtomicPair advanced = {AsWord(next), seen.hi + 1};
        if (!PlatformAtomicCompareExchange128(head, &seen, advanced))
            return false;
        first->SetData(0, payload0);
        first->SetData(1, payload1);
        first->SetData(2, payload2);
        taken = first;
        return true;
    }
}
} // namespace

AtomicNode* AtomicQueue::Dequeue()
{
    PlatformAtomicPair seen = Guess(&m_Head);
    AtomicNode* taken = nullptr;
    while (!DequeueAttempt(&m_Head, seen, taken))
    {
    }
    return taken;
}

AtomicNode* AtomicQueue::TryDequeue(bool* lost)
{
    PlatformAtomicPair seen = Guess(&m_Head);
    AtomicNode* taken = nullptr;
    *lost = !DequeueAttempt(&m_Head, seen, taken);
    return taken;
}

bool AtomicQueue::IsEmpty() const
{
    for (;;)
    {
        const uint64_t tag = PlatformAtomicLoadHigh(&m_Head);
        AtomicNode* head = AsNode(PlatformAtomicLoadLow(&m_Head));
        const bool empty = head->Next() == nullptr;
        if (PlatformAtomicLoadHigh(&m_Head) == tag)
            return empty;
    }
}

AtomicNode* AtomicQueue::GetDummy() const
{
    return AsNode(PlatformAtomicLoadLow(&m_Head));
}

// --- creation ------------------------------------------------------------------

AtomicStack* CreateAtomicStack()
{
    void* memory = AllocateAligned(sizeof(AtomicStack), alignof(AtomicStack), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    FreeWithLabel(stack, kMemThread);
}

AtomicQueue* CreateAtomicQueue()
{
    void* nodeMemory = AllocateAligned(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    AtomicNode* dummy = new (nodeMemory) AtomicNode();
    void* memory = AllocateAligned(sizeof(AtomicQueue), alignof(AtomicQueue), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) AtomicQueue(dummy);
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    // The head is the node the queue owns; the tail is a caller's node while
    // anything is still queued.
    AtomicNode* dummy = queue->GetDummy();
    queue->~AtomicQueue();
    FreeWithLabel(dummy, kMemThread);
    FreeWithLabel(queue, kMemThread);
}

AtomicNode* ReleaseAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return nullptr;
    AtomicNode* dummy = queue->GetDummy();
    queue->~AtomicQueue();
    FreeWithLabel(queue, kMemThread);
    return dummy;
}
