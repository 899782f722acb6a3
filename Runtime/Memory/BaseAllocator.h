#pragma once

// The interface every allocator answers; the memory manager only ever calls
// allocators through it. Statistics are atomics so that any thread may read
// them while the owner thread (or the allocator's lock holder) changes them.

#include <atomic>
#include <cstddef>
#include <cstdint>

// One allocator's statistics at a moment, as reports read them.
struct AllocatorStatistics
{
    uint32_t allocatorId = 0;
    int32_t numAllocations = 0; // live allocations
    uint64_t allocatedBytes = 0;
    uint64_t reservedBytes = 0;
    uint64_t peakAllocatedBytes = 0;
    uint64_t bookKeepingBytes = 0;
};

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* ptr, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // Frees the block when this allocator owns it.
    virtual bool TryDeallocate(void* ptr);
    virtual bool Contains(const void* ptr) const = 0;
    // The size that was requested for the block.
    virtual size_t GetPtrSize(const void* ptr) const = 0;
    // The allocator can be used on the calling thread.
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return size_t(m_AllocatedBytes.load(std::memory_order_relaxed)); }
    virtual size_t GetReservedMemorySize() const { return size_t(m_ReservedBytes.load(std::memory_order_relaxed)); }
    virtual size_t GetPeakAllocatedMemorySize() const { return size_t(m_PeakAllocatedBytes.load(std::memory_order_relaxed)); }
    virtual size_t GetBookKeepingMemorySize() const { return size_t(m_BookKeepingBytes.load(std::memory_order_relaxed)); }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations.load(std::memory_order_relaxed); }
    // Through the getters above, so an allocator that sums others' figures
    // answers its sums here too.
    AllocatorStatistics GetStatistics() const
    {
        AllocatorStatistics s;
        s.allocatorId = m_AllocatorId;
        s.numAllocations = int32_t(GetNumberOfAllocations());
        s.allocatedBytes = GetAllocatedMemorySize();
        s.reservedBytes = GetReservedMemorySize();
        s.peakAllocatedBytes = GetPeakAllocatedMemorySize();
        s.bookKeepingBytes = GetBookKeepingMemorySize();
        return s;
    }
    // Blocks are still out: the memory manager keeps such an allocator past
    // its shut-down so that their late frees reach the heap they came from.
    virtual bool HoldsLiveBlocks() const { return GetNumberOfAllocations() != 0; }

    virtual void ThreadInitialize(BaseAllocator* allocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) {}

    const char* GetName() const { return m_Name; }
    uint32_t GetAllocatorIdentifier() const { return m_AllocatorId; }

protected:
    // For allocators whose statistics have one writer at a time (a lock or a
    // single owning thread): plain load and store, no read-modify-write.
    // Inline: they sit on the temporary-memory fast path.
    void RegisterAllocation(size_t size, size_t bookKeeping)
    {
        m_NumAllocations.store(m_NumAllocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        AddTo(m_AllocatedBytes, int64_t(size));
        AddTo(m_BookKeepingBytes, int64_t(bookKeeping));
        uint64_t allocated = m_AllocatedBytes.load(std::memory_order_relaxed);
        if (allocated > m_PeakAllocatedBytes.load(std::memory_order_relaxed))
            m_PeakAllocatedBytes.store(allocated, std::memory_order_relaxed);
    }
    void RegisterDeallocation(size_t size, size_t bookKeeping)
    {
        m_NumAllocations.store(m_NumAllocations.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        AddTo(m_AllocatedBytes, -int64_t(size));
        AddTo(m_BookKeepingBytes, -int64_t(bookKeeping));
    }
    static void AddTo(std::atomic<uint64_t>& field, int64_t delta)
    {
        field.store(field.load(std::memory_order_relaxed) + uint64_t(delta), std::memory_order_relaxed);
    }

    const char* m_Name;
    uint32_t m_AllocatorId;
    std::atomic<int32_t> m_NumAllocations{0};
    std::atomic<uint64_t> m_AllocatedBytes{0};
    std::atomic<uint64_t> m_ReservedBytes{0};
    std::atomic<uint64_t> m_PeakAllocatedBytes{0};
    std::atomic<uint64_t> m_BookKeepingBytes{0};
};
