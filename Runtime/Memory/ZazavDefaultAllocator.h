#pragma once

// The general-purpose allocator over the system heap (SystemHeap.h): one
// system block per allocation, an 8-byte header in front of the pointer
// ((size << 1) | padded; a padding is filled with 0xAA and its length sits in
// the 4 bytes before the header), and the address bitmap to answer Contains.
// Bookkeeping is 23 bytes per live block plus the bitmap's tables. A block
// the bitmap cannot track (every region slot taken) is not handed out.

#include <cstring>

#include "Runtime/Memory/AllocationAddressBitmap.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/ShardedCounters.h"
#include "Runtime/Memory/SystemHeap.h"

template <class LLAlloc>
class ZazavDefaultAllocator final : public BaseAllocator
{
public:
    explicit ZazavDefaultAllocator(const char* name);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    size_t GetAllocatedMemorySize() const override;
    // Requested bytes plus 23 per live block.
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override;

private:
    void Release(void* ptr);
    void CountAllocation(size_t size);
    void CountDeallocation(size_t size);
    void RaisePeak(uint64_t allocated);

    const SystemHeap& m_Heap;
    ShardedCounters m_Counters;
    AllocationAddressBitmap m_Bitmap;
};

// Allocation and release are inline: the memory manager knows its
// general-purpose allocators by type and calls them without a virtual call.
// Layout of a block: [gap filled with 0xAA, its length in the 4 bytes before
// the header][8-byte header: size * 2 | gap bit][data...].
namespace default_allocator_detail
{
const size_t kHeaderSize = 8;

inline uint64_t& HeaderOf(const void* ptr)
{
    return *reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(ptr)) - kHeaderSize);
}

inline size_t GapOf(const void* ptr)
{
    if ((HeaderOf(ptr) & 1) == 0)
        return 0;
    uint32_t gap;
    std::memcpy(&gap, static_cast<const char*>(ptr) - kHeaderSize - 4, 4);
    return gap;
}

inline char* RawOf(void* ptr)
{
    return static_cast<char*>(ptr) - kHeaderSize - GapOf(ptr);
}

// Places the pointer in a fresh system block and writes its header.
inline char* PlaceInBlock(char* raw, size_t size, size_t alignment)
{
    uintptr_t p = (reinterpret_cast<uintptr_t>(raw) + kHeaderSize + alignment - 1) & ~uintptr_t(alignment - 1);
    char* ptr = reinterpret_cast<char*>(p);
    size_t gap = size_t(ptr - raw) - kHeaderSize;
    if (gap != 0)
    {
        // The common gaps (a 16-byte alignment from a 16-byte aligned heap)
        // as fixed-size stores rather than a library call.
        if (gap == 8)
            std::memset(raw, 0xAA, 8);
        else
            std::memset(raw, 0xAA, gap);
        uint32_t g = uint32_t(gap);
        std::memcpy(ptr - kHeaderSize - 4, &g, 4);
    }
    HeaderOf(ptr) = uint64_t(size) * 2 | (gap != 0 ? 1 : 0);
    return ptr;
}

inline size_t SystemSize(size_t size, size_t alignment, bool* overflow)
{
    size_t total;
    *overflow = __builtin_add_overflow(size, alignment - 1 + kHeaderSize, &total);
    return total;
}
} // namespace default_allocator_detail

template <class LLAlloc>
inline void* ZazavDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    bool overflow;
    size_t total = default_allocator_detail::SystemSize(size, alignment, &overflow);
    if (overflow)
        return nullptr;
    char* raw = static_cast<char*>(m_Heap.malloc(total));
    if (raw == nullptr)
        return nullptr;
    char* ptr = default_allocator_detail::PlaceInBlock(raw, size, alignment);
    if (!m_Bitmap.Set(ptr))
    {
        m_Heap.free(raw);
        return nullptr;
    }
    CountAllocation(size);
    return ptr;
}

template <class LLAlloc>
inline bool ZazavDefaultAllocator<LLAlloc>::TryDeallocate(void* ptr)
{
    // The header is read only once the bit is ours: of two threads freeing
    // one block, only one gets past this.
    if (!m_Bitmap.TestAndClear(ptr))
        return false;
    Release(ptr);
    return true;
}

template <class LLAlloc>
inline void ZazavDefaultAllocator<LLAlloc>::Release(void* ptr)
{
    size_t size = size_t(default_allocator_detail::HeaderOf(ptr) >> 1);
    char* raw = default_allocator_detail::RawOf(ptr);
    CountDeallocation(size);
    m_Heap.free(raw);
}

// Per-thread shards instead of one locked counter: exact once summed, and
// no locked instruction for the statistics.
template <class LLAlloc>
inline void ZazavDefaultAllocator<LLAlloc>::CountAllocation(size_t size)
{
    m_Counters.Add(1, int64_t(size));
}

template <class LLAlloc>
inline void ZazavDefaultAllocator<LLAlloc>::CountDeallocation(size_t size)
{
    m_Counters.Add(-1, -int64_t(size));
}

struct LowLevelAllocator;
extern template class ZazavDefaultAllocator<LowLevelAllocator>;
