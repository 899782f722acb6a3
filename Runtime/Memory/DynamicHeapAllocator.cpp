/*
 * Serves requests from TLSF pools where it can, and otherwise from blocks of their own taken
 * through LLAlloc. The rounded size picks one of two circular pool lists; the head pool is tried
 * first, then, for requests under a quarter of the pool size, the other pools and a new one, and
 * last a large allocation. Freeing goes by address instead: both pool lists are searched, then the
 * large allocations. Reallocate calls Allocate and TryDeallocate while it holds m_Lock, so that
 * lock has to stay recursive.
 */
#include "Runtime/Memory/DynamicHeapAllocator.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/Tlsf.h"
#include "platform/threads/PlatformThread.h"

// A block of memory run by its own TLSF instance, and a node in a circular doubly linked list: the
// head's prev is the last pool. This record is allocated apart from the memory it describes, so
// both have to be freed.
template <class LLAlloc>
struct DynamicHeapAllocator<LLAlloc>::PoolElement
{
    PoolElement* prev;
    PoolElement* next;
    TlsfHandle tlsf;
    char* memory;
    // Bytes obtained for memory, which may be less than m_PoolBlockSize if the full size could not
    // be had. It is 32 bits wide, so pool sizes must fit in that.
    uint32_t size;
    // Live blocks in this pool; TryDeallocate releases the pool when a free brings this to zero,
    // so each successful pool allocation must be counted on the right pool.
    int32_t allocationCount;
};

// Record of one block outside the pools, kept in a singly linked list. ptr is what the caller
// holds, block is what LLAlloc must get back; they differ by the header and any alignment gap.
// systemSize covers all of it, size only the caller's request.
template <class LLAlloc>
struct DynamicHeapAllocator<LLAlloc>::LargeAllocation
{
    LargeAllocation* next;
    char* block;
    char* ptr;
    size_t systemSize;
    size_t size;
};

namespace
{
const size_t kLargeHeaderSize = 8;

// Locks only when asked to; the allocator's lock is recursive.
class MaybeLock
{
public:
    MaybeLock(PlatformMutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
    {
        if (m_Mutex)
            m_Mutex->Lock();
    }
    ~MaybeLock()
    {
        if (m_Mutex)
            m_Mutex->Unlock();
    }

private:
    PlatformMutex* m_Mutex;
};

int FloorLog2(size_t x)
{
    return 63 - __builtin_clzll(uint64_t(x));
}

// Sizes are rounded to a multiple of 1/32 of the largest power of two not
// above them, so TLSF finds a fitting list in constant time. False on
// overflow.
bool RoundSize(size_t size, size_t alignment, size_t* rounded)
{
    // The alignment must be a power of two for this mask to work. The second rounding keeps the
    // result aligned, since it only changes r when its own step is larger than the alignment.
    size_t r;
    if (__builtin_add_overflow(size, alignment - 1, &r))
        return false;
    r &= ~(alignment - 1);
    if (r > 32)
    {
        // For size 1000 and alignment 8, r is 1000 and the power of two below it is 512, so the
        // step is 512 / 32 = 16, g is 15 and the result is 1008. Sizes up to 32 skip this, as the
        // shift count would go negative below 32.
        size_t g = (size_t(1) << (FloorLog2(r) - 5)) - 1;
        size_t sum;
        if (__builtin_add_overflow(r, g, &sum))
            return false;
        r = sum & ~g;
    }
    *rounded = r;
    return true;
}
} // namespace

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolBlockSize, size_t splitThreshold, bool useLock,
                                                    const char* name)
    : BaseAllocator(name), m_SplitThreshold(splitThreshold), m_UseLock(useLock), m_PoolBlockSize(poolBlockSize)
{
}

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    PlatformAutoLock lock(m_Lock);
    for (PoolElement** list : {&m_SmallPools, &m_LargePools})
    {
        while (*list != nullptr)
        {
            PoolElement* pool = *list;
            Unlink(*list, pool);
            // Frees the pool whether or not blocks in it are still in use, so pointers into it are
            // dead from here on.
            LLAlloc::Free(pool->memory);
            LLAlloc::Free(pool);
        }
    }
}

// Asked by the const queries only: they lock on every thread but the main one even when m_UseLock
// is off.
template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::NeedsLock() const
{
    return m_UseLock || !PlatformCurrentThreadIsMain();
}

// Returns a reference to the member itself, so that MoveToFront and Unlink can change the list's
// head through it.
template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement*& DynamicHeapAllocator<LLAlloc>::ListFor(size_t roundedSize)
{
    return roundedSize < m_SplitThreshold ? m_SmallPools : m_LargePools;
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::TryPool(PoolElement* pool, size_t size, size_t alignment)
{
    return TlsfMemalign(pool->tlsf, alignment, size);
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(PoolElement*& list, PoolElement* pool)
{
    if (pool->next == pool)
    {
        list = nullptr;
        return;
    }
    // The pool's own links are left as they were, so the caller must either free it or link it in
    // again.
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    if (list == pool)
        list = pool->next;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::MoveToFront(PoolElement*& list, PoolElement* pool)
{
    if (list == pool)
        return;
    // A newly created pool has null links and is in no list yet, so there is nothing to unlink.
    if (list != nullptr && pool->next != nullptr)
        Unlink(list, pool);
    if (list == nullptr)
    {
        pool->prev = pool->next = pool;
        list = pool;
        return;
    }
    // Inserting between the last pool and the head and then moving the head pointer makes the pool
    // first: A, B, C becomes C, A, B when C is moved.
    pool->next = list;
    pool->prev = list->prev;
    list->prev->next = pool;
    list->prev = pool;
    list = pool;
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    // Zero would make alignment - 1 wrap around in the rounding below.
    if (alignment == 0)
        alignment = 1;
    MaybeLock lock(m_Lock, m_UseLock);
    size_t rounded;
    if (!RoundSize(size, alignment, &rounded))
    {
        WriteLogMessage("Size overflow in allocator.", 0, "", 0, kLogError);
        return nullptr;
    }
    PoolElement*& list = ListFor(rounded);
    void* ptr = nullptr;
    // With a pool size of 1 MiB, a 300 KiB request tries only the head pool and then becomes a
    // large allocation, while a 200 KiB request goes on to search the other pools and may create
    // one.
    if (size < m_PoolBlockSize && list != nullptr)
        ptr = TryPool(list, rounded, alignment);
    if (ptr == nullptr && size < m_PoolBlockSize / 4)
    {
        if (list != nullptr)
        {
            // Walks backwards from the last pool and ends at the head.
            PoolElement* pool = list->prev;
            for (;;)
            {
                ptr = TryPool(pool, rounded, alignment);
                if (ptr != nullptr)
                {
                    MoveToFront(list, pool);
                    break;
                }
                if (pool == list)
                    break;
                pool = pool->prev;
            }
        }
        if (ptr == nullptr)
        {
            size_t poolSize = m_PoolBlockSize;
            char* memory = nullptr;
            // Halves the pool size while memory is short, but stops at twice the request. For 100
            // KiB and a 1 MiB pool size it tries 1024, 512 and 256 KiB; 128 KiB is too small and
            // the request falls through to AllocateLarge.
            while (memory == nullptr && poolSize > 2 * size)
            {
                memory = static_cast<char*>(LLAlloc::Malloc(poolSize));
                if (memory == nullptr)
                    poolSize /= 2;
            }
            PoolElement* pool = memory != nullptr ? static_cast<PoolElement*>(LLAlloc::Malloc(sizeof(PoolElement))) : nullptr;
            TlsfHandle tlsf = pool != nullptr ? TlsfCreateWithPool(memory, poolSize) : nullptr;
            if (tlsf != nullptr)
            {
                AddTo(m_ReservedBytes, int64_t(poolSize));
                pool->prev = pool->next = nullptr;
                pool->tlsf = tlsf;
                pool->memory = memory;
                pool->size = uint32_t(poolSize);
                pool->allocationCount = 0;
                MoveToFront(list, pool);
                ptr = TryPool(pool, rounded, alignment);
            }
            else
            {
                // Any of the three steps may have failed, so one or both pointers can be null
                // here. ptr stays null, which sends the request on to AllocateLarge.
                LLAlloc::Free(pool);
                LLAlloc::Free(memory);
            }
        }
    }
    if (ptr != nullptr)
    {
        // The pool that served the request is the head in each case: it was tried as the head, or
        // MoveToFront has just put it there. A new path that allocates from a pool must keep this
        // true, or the count goes to the wrong pool.
        list->allocationCount++;
        RegisterAllocation(TlsfBlockSize(ptr), 0);
        return ptr;
    }
    return AllocateLarge(size, alignment);
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(size_t size, size_t alignment)
{
    size_t systemSize;
    // Room for the header plus the worst-case alignment padding, so an aligned pointer fits
    // wherever the block starts.
    if (__builtin_add_overflow(size, alignment - 1 + kLargeHeaderSize, &systemSize))
    {
        WriteLogMessage("Size overflow in allocator.", 0, "", 0, kLogError);
        return nullptr;
    }
    char* block = nullptr;
    for (int attempt = 1; attempt <= 5; ++attempt)
    {
        block = static_cast<char*>(LLAlloc::Malloc(systemSize));
        if (block != nullptr)
            break;
        if (attempt < 5)
        {
            PrintConsole("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
                         attempt, (unsigned long long)size);
            // The waits grow from 0.05 to 0.2 seconds, half a second in total before giving up,
            // and the caller's lock, if taken, is held throughout.
            PlatformSleepSeconds(attempt * 0.05);
        }
        else
        {
            PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                         (unsigned long long)size);
            return nullptr;
        }
    }
    LargeAllocation* record = static_cast<LargeAllocation*>(LLAlloc::Malloc(sizeof(LargeAllocation)));
    if (record == nullptr)
    {
        LLAlloc::Free(block);
        return nullptr;
    }
    // Skips the header, then rounds up. A block at 0x1010 with alignment 64 gives ptr 0x1040: the
    // gap is 40 bytes, its length is stored at 0x1034 and the header at 0x1038.
    uintptr_t p = (reinterpret_cast<uintptr_t>(block) + kLargeHeaderSize + alignment - 1) & ~uintptr_t(alignment - 1);
    char* ptr = reinterpret_cast<char*>(p);
    size_t gap = size_t(ptr - block) - kLargeHeaderSize;
    if (gap != 0)
    {
        std::memset(block, 0xAA, gap);
        uint32_t g = uint32_t(gap);
        std::memcpy(ptr - kLargeHeaderSize - 4, &g, 4);
    }
    // The low bit tells whether there is a gap and the size sits above it: 1000 bytes with a gap
    // is stored as 2001, and GetPtrSize shifts the bit out again.
    uint64_t header = uint64_t(size) * 2 | (gap != 0 ? 1 : 0);
    std::memcpy(ptr - kLargeHeaderSize, &header, 8);
    record->block = block;
    record->ptr = ptr;
    record->systemSize = systemSize;
    record->size = size;
    record->next = m_LargeAllocations;
    m_LargeAllocations = record;
    // Counts the requested size, not systemSize; TryDeallocate must subtract the same figure. The
    // header and padding are reported separately as overhead.
    AddTo(m_ReservedBytes, int64_t(size));
    RegisterAllocation(size, systemSize - size);
    return ptr;
}

// Matches any address inside a pool, not just the start of a live block. On success, list receives
// the address of the head member, which Unlink needs to update.
template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::FindPool(const void* ptr,
                                                                                            PoolElement*** list) const
{
    const char* p = static_cast<const char*>(ptr);
    for (PoolElement* const* l : {&m_SmallPools, &m_LargePools})
    {
        PoolElement* first = *l;
        if (first == nullptr)
            continue;
        PoolElement* pool = first;
        do
        {
            if (p >= pool->memory && p < pool->memory + pool->size)
            {
                if (list != nullptr)
                    *list = const_cast<PoolElement**>(l);
                return pool;
            }
            pool = pool->next;
        } while (pool != first);
    }
    return nullptr;
}

// Matches only the exact pointer handed out. previous receives null when the record is first in
// the list, so the caller must then change m_LargeAllocations itself.
template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeAllocation* DynamicHeapAllocator<LLAlloc>::FindLarge(
    const void* ptr, LargeAllocation** previous) const
{
    LargeAllocation* prev = nullptr;
    for (LargeAllocation* a = m_LargeAllocations; a != nullptr; prev = a, a = a->next)
    {
        if (a->ptr == ptr)
        {
            if (previous != nullptr)
                *previous = prev;
            return a;
        }
    }
    return nullptr;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    MaybeLock lock(m_Lock, m_UseLock);
    PoolElement** list = nullptr;
    if (PoolElement* pool = FindPool(ptr, &list))
    {
        // The size is read while the block is still allocated, before TlsfFree takes it back.
        RegisterDeallocation(TlsfBlockSize(ptr), 0);
        pool->allocationCount--;
        TlsfFree(pool->tlsf, ptr);
        if (pool->allocationCount == 0)
        {
            Unlink(*list, pool);
            AddTo(m_ReservedBytes, -int64_t(pool->size));
            LLAlloc::Free(pool->memory);
            LLAlloc::Free(pool);
        }
        return true;
    }
    LargeAllocation* prev = nullptr;
    if (LargeAllocation* large = FindLarge(ptr, &prev))
    {
        if (prev != nullptr)
            prev->next = large->next;
        else
            m_LargeAllocations = large->next;
        AddTo(m_ReservedBytes, -int64_t(large->size));
        RegisterDeallocation(large->size, large->systemSize - large->size);
        LLAlloc::Free(large->block);
        LLAlloc::Free(large);
        return true;
    }
    return false;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Deallocate(void* ptr)
{
    if (!TryDeallocate(ptr))
        LogFormatted(kLogError, 0, "%s: pointer %p was not allocated here and is left alone", m_Name, ptr);
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    MaybeLock lock(m_Lock, NeedsLock());
    return FindPool(ptr, nullptr) != nullptr || FindLarge(ptr, nullptr) != nullptr;
}

template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* ptr) const
{
    // A pointer outside the pools is taken to be a live large allocation and the header before it
    // is read without a lookup, so callers must pass only pointers from this allocator.
    MaybeLock lock(m_Lock, NeedsLock());
    if (FindPool(ptr, nullptr) != nullptr)
        return TlsfBlockSize(ptr);
    uint64_t header;
    std::memcpy(&header, static_cast<const char*>(ptr) - kLargeHeaderSize, 8);
    return size_t(header >> 1);
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    if (alignment == 0)
        alignment = 1;
    // Stays held across the fallback below, where Allocate and TryDeallocate lock again.
    MaybeLock lock(m_Lock, m_UseLock);
    size_t oldSize;
    PoolElement* pool = FindPool(ptr, nullptr);
    if (pool != nullptr)
    {
        size_t rounded;
        if (!RoundSize(size, alignment, &rounded))
        {
            WriteLogMessage("Size overflow in allocator.", 0, "", 0, kLogError);
            return nullptr;
        }
        oldSize = TlsfBlockSize(ptr);
        // Resizing stays within the same pool, so allocationCount does not change. The block may
        // cross m_SplitThreshold and remain in its old list, which is why lookups go by address
        // and search both lists.
        void* fresh = TlsfReallocAligned(pool->tlsf, ptr, rounded, alignment);
        if (fresh != nullptr)
        {
            // No allocation is registered on this path, so the byte total and its peak are
            // adjusted by hand.
            AddTo(m_AllocatedBytes, int64_t(TlsfBlockSize(fresh)) - int64_t(oldSize));
            uint64_t allocated = m_AllocatedBytes.load(std::memory_order_relaxed);
            if (allocated > m_PeakAllocatedBytes.load(std::memory_order_relaxed))
                m_PeakAllocatedBytes.store(allocated, std::memory_order_relaxed);
            return fresh;
        }
    }
    else
    {
        LargeAllocation* large = FindLarge(ptr, nullptr);
        if (large == nullptr)
            return nullptr;
        oldSize = large->size;
    }
    // Reached when the pool could not resize the block, and for every large allocation, even one
    // that shrinks. If this fails, the old block is still valid and still belongs to the caller.
    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    TryDeallocate(ptr);
    return fresh;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    MaybeLock lock(m_Lock, m_UseLock);
    for (PoolElement* first : {m_SmallPools, m_LargePools})
    {
        if (first == nullptr)
            continue;
        PoolElement* pool = first;
        do
        {
            TlsfCheck(pool->tlsf);
            TlsfWalkPool(pool->tlsf, [](void*, size_t, int, void*) {}, nullptr);
            pool = pool->next;
        } while (pool != first);
    }
    return true;
}

template <class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetPoolCount(bool large) const
{
    MaybeLock lock(m_Lock, NeedsLock());
    PoolElement* first = large ? m_LargePools : m_SmallPools;
    int count = 0;
    if (first != nullptr)
    {
        PoolElement* pool = first;
        do
        {
            ++count;
            pool = pool->next;
        } while (pool != first);
    }
    return count;
}

// The member bodies are visible only here, so each further LLAlloc needs its own instantiation
// line, matched by an extern declaration in the header.
template class DynamicHeapAllocator<LowLevelAllocator>;
