#pragma once

// Lock-free containers of caller-owned nodes for any number of producers and
// consumers: AtomicStack (LIFO) and AtomicQueue (FIFO). Both update a
// {pointer, tag} pair with 16-byte compare-and-swap; the tag grows with every
// change, which defeats ABA.
//
// Lifetime: a node must stay allocated while any thread may still read it,
// i.e. until the container is destroyed (keep spent nodes in a free list).
// Links and payload words are read and written atomically through the node's
// accessors, because a stale reader may look at a node that another thread
// is already reusing.

#include <cstdint>

#include "platform/threads/PlatformAtomic.h"

struct AtomicNode
{
    AtomicNode* _next;
    void* data[3];

    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_ACQUIRE); }
    void Link(AtomicNode* next) { __atomic_store_n(&_next, next, __ATOMIC_RELEASE); }
    void* GetData(int i) const { return __atomic_load_n(&data[i], __ATOMIC_RELAXED); }
    void SetData(int i, void* value) { __atomic_store_n(&data[i], value, __ATOMIC_RELAXED); }
};

// Stacks and queues sit on cache lines of their own (64 bytes): threads that
// hammer one container must not slow down another one next to it.
class alignas(64) AtomicStack
{
public:
    AtomicStack() = default;
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    // Pushes first ... last; the chain must already be linked.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Pop();
    // Takes the whole chain (null when empty; the tag advances either way).
    AtomicNode* PopAll();
    bool IsEmpty() const;

    uint64_t GetTag() const { return PlatformAtomicLoadHigh(&m_Top); }

private:
    PlatformAtomicPair m_Top = {0, 0}; // {top node, tag}
};

// Producers append through an atomic exchange of the tail; consumers take
// through a compare-and-swap of {head, tag}. The queue always holds one
// dummy node: Dequeue hands back the old dummy carrying its successor's
// payload, and that successor becomes the new dummy. So the node a consumer
// receives is not the one a producer enqueued; nodes circulate, and every
// node passed in must be allocated under label Thread (destruction frees the
// dummy with it).
class alignas(64) AtomicQueue
{
public:
    // Use CreateAtomicQueue: the queue needs its dummy node.
    explicit AtomicQueue(AtomicNode* dummy);
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node);
    // Enqueues first ... last; the chain must already be linked.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Dequeue();
    // One attempt: null when empty, or when another consumer moved the head
    // first (then *lost is set), so that the caller can back off instead of
    // competing for the head's line again at once.
    AtomicNode* TryDequeue(bool* lost);
    bool IsEmpty() const;

    // The node the queue owns right now (freed with the queue).
    AtomicNode* GetDummy() const;

private:
    PlatformAtomicPair m_Head; // {head node, tag}
    // Producers and consumers work on different lines.
    alignas(64) AtomicNode* m_Tail;
};

// Allocated under label Thread, 16-byte aligned.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
AtomicQueue* CreateAtomicQueue();
// Frees the queue and its current dummy; nodes still queued stay with their
// owner.
void DestroyAtomicQueue(AtomicQueue* queue);
// Frees the queue but hands its current dummy back to the caller, for nodes
// that other containers' readers may still look at.
AtomicNode* ReleaseAtomicQueue(AtomicQueue* queue);
