/*
 * Forwards allocation calls to the allocator bound to the calling thread, without a lock; where
 * none is bound they return null, false or zero, or do nothing. ThreadInitialize has to run on a
 * thread before it allocates here, and ThreadCleanup on that same thread when it is done. Both
 * update the thread-local slot and the shared table, which the size queries walk under TableLock
 * to cover other threads as well.
 */
#include "Runtime/Memory/TLSAllocator.h"

#include <new>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StackAllocator.h"
#include "platform/threads/PlatformMutex.h"

namespace
{
std::atomic<int> g_InstanceCount{0};

PlatformMutex& TableLock()
{
    // Never destroyed: threads may clean up during process exit.
    alignas(PlatformMutex) static unsigned char storage[sizeof(PlatformMutex)];
    static PlatformMutex* mutex = new (storage) PlatformMutex();
    return *mutex;
}
} // namespace

namespace tls_allocator_detail
{
constinit thread_local BaseAllocator* t_ThreadAllocator __attribute__((tls_model("initial-exec"))) = nullptr;
} // namespace tls_allocator_detail

using tls_allocator_detail::t_ThreadAllocator;

template <class U>
TLSAllocator<U>::TLSAllocator(const char* name) : BaseAllocator(name)
{
    // fetch_add returns the count before the call: the first instance sees 0, a second sees 1 and
    // logs the error. It is still constructed, and would share the same thread-local slot.
    if (g_InstanceCount.fetch_add(1) > 0)
        WriteLogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", 0,
                        kLogError);
    // Called for its side effect: the mutex is built now, before any thread registers with this
    // object.
    TableLock();
}

template <class U>
TLSAllocator<U>::~TLSAllocator()
{
    // Allocators still bound to threads are not destroyed here; each thread has to run
    // ThreadCleanup itself.
    g_InstanceCount.fetch_sub(1);
}

template <class U>
void* TLSAllocator<U>::Allocate(size_t size, size_t alignment)
{
    U* a = GetCurrentAllocator();
    return a != nullptr ? a->Allocate(size, alignment) : nullptr;
}

template <class U>
void* TLSAllocator<U>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    U* a = GetCurrentAllocator();
    return a != nullptr ? a->Reallocate(ptr, size, alignment) : nullptr;
}

template <class U>
void TLSAllocator<U>::Deallocate(void* ptr)
{
    if (U* a = GetCurrentAllocator())
        a->Deallocate(ptr);
}

template <class U>
bool TLSAllocator<U>::TryDeallocate(void* ptr)
{
    U* a = GetCurrentAllocator();
    return a != nullptr && a->TryDeallocate(ptr);
}

template <class U>
bool TLSAllocator<U>::Contains(const void* ptr) const
{
    U* a = GetCurrentAllocator();
    return a != nullptr && a->Contains(ptr);
}

template <class U>
size_t TLSAllocator<U>::GetPtrSize(const void* ptr) const
{
    U* a = GetCurrentAllocator();
    return a != nullptr ? a->GetPtrSize(ptr) : 0;
}

template <class U>
bool TLSAllocator<U>::IsAssigned() const
{
    return GetCurrentAllocator() != nullptr;
}

template <class U>
size_t TLSAllocator<U>::GetAllocatedMemorySize() const
{
    // ThreadCleanup clears its slot under this lock before it destroys the allocator, so none can
    // vanish during the sum. Owners keep allocating meanwhile, so the result is a snapshot.
    PlatformAutoLock lock(TableLock());
    size_t sum = 0;
    for (U* a : m_Table)
        if (a != nullptr)
            sum += a->GetAllocatedMemorySize();
    return sum;
}

template <class U>
size_t TLSAllocator<U>::GetReservedMemorySize() const
{
    PlatformAutoLock lock(TableLock());
    size_t sum = 0;
    for (U* a : m_Table)
        if (a != nullptr)
            sum += a->GetReservedMemorySize();
    return sum;
}

template <class U>
size_t TLSAllocator<U>::GetBookKeepingMemorySize() const
{
    PlatformAutoLock lock(TableLock());
    size_t sum = 0;
    for (U* a : m_Table)
        if (a != nullptr)
            sum += a->GetBookKeepingMemorySize();
    return sum;
}

template <class U>
void TLSAllocator<U>::ThreadInitialize(BaseAllocator* allocator)
{
    t_ThreadAllocator = allocator;
    PlatformAutoLock lock(TableLock());
    // Takes the first empty slot, so those of finished threads are reused. If all 128 are taken
    // nothing is stored: the thread can allocate, but the sums leave it out.
    for (U*& slot : m_Table)
    {
        if (slot == nullptr)
        {
            // The cast is unchecked: the allocator must really be a U.
            slot = static_cast<U*>(allocator);
            break;
        }
    }
}

template <class U>
void TLSAllocator<U>::ThreadCleanup()
{
    U* a = GetCurrentAllocator();
    if (a == nullptr)
        return;
    // Unbinding and clearing the table come first, so neither this thread nor a size query can
    // reach the allocator while it is destroyed.
    t_ThreadAllocator = nullptr;
    {
        PlatformAutoLock lock(TableLock());
        for (U*& slot : m_Table)
            if (slot == a)
                slot = nullptr;
    }
    // Destructor and free are separate steps because the object must have been placed in memory
    // taken under kMemManager.
    a->~U();
    FreeWithLabel(a, kMemManager);
}

template <class U>
void TLSAllocator<U>::FrameMaintenance(bool cleanup)
{
    if (U* a = GetCurrentAllocator())
        a->FrameMaintenance(cleanup);
}

// The member bodies are visible only in this file, so another underlying type needs its own
// instantiation here.
template class TLSAllocator<StackAllocator>;
