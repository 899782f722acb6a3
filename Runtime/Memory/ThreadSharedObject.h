#pragma once

// Base of data the main thread shares with the render thread and jobs. The
// count starts at 1; owners take references with AddRef, and whichever
// thread drops the last one destroys the object and frees it under the label
// its owner passes (the label the object was allocated with).

#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"
#include "platform/threads/PlatformAtomicWord.h"

class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    virtual ~ThreadSharedObject() {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    // Only a holder of a reference may take another, so the object cannot die
    // meanwhile and nothing is published by the increment: it needs no
    // ordering. Hand-over to another thread is ordered by whatever carries
    // the pointer there.
    void AddRef() { m_RefCount.fetch_add(1, __ATOMIC_RELAXED); }
    void AddRefs(int32_t count) { m_RefCount.fetch_add(count, __ATOMIC_RELAXED); }
    // The decrement is acq_rel: its release half orders every access this
    // thread made before letting go, its acquire half (on the last drop) makes
    // every other holder's accesses visible before the destructor runs. A
    // seq_cst fence would add nothing for this protocol.
    void Release(MemLabelIdentifier label) { ReleaseRefs(label, 1); }
    void ReleaseRefs(MemLabelIdentifier label, int32_t count)
    {
        if (m_RefCount.fetch_sub(count, __ATOMIC_ACQ_REL) == count)
        {
            // The block starts at the most derived object, not necessarily here.
            void* block = dynamic_cast<void*>(this);
            this->~ThreadSharedObject();
            FreeWithLabel(block, label);
        }
    }
    int GetRefCount() const { return m_RefCount.load(__ATOMIC_RELAXED); }

private:
    AtomicWord<int32_t> m_RefCount;
};
