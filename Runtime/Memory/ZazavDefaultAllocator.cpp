#include "Runtime/Memory/ZazavDefaultAllocator.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/SystemHeap.h"

// Layout of a block: [gap filled with 0xAA, its length in the 4 bytes before
// the header][8-byte header: size * 2 | gap bit][data...].
namespace
{
const size_t kHeaderSize = 8;
const size_t kBookKeepingPerAllocation = 23;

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
} // namespace

template <class LLAlloc>
ZazavDefaultAllocator<LLAlloc>::ZazavDefaultAllocator(const char* name)
    : BaseAllocator(name), m_Heap(GetEngineSystemHeap())
{
}

template <class LLAlloc>
void* ZazavDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    bool overflow;
    size_t total = SystemSize(size, alignment, &overflow);
    if (overflow)
        return nullptr;
    char* raw = static_cast<char*>(m_Heap.malloc(total));
    if (raw == nullptr)
        return nullptr;
    char* ptr = PlaceInBlock(raw, size, alignment);
    if (!m_Bitmap.Set(ptr))
    {
        m_Heap.free(raw);
        return nullptr;
    }
    CountAllocation(size);
    return ptr;
}

template <class LLAlloc>
void* ZazavDefaultAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!Contains(ptr))
        return nullptr;
    if (alignment == 0)
        alignment = 1;
    bool overflow;
    size_t total = SystemSize(size, alignment, &overflow);
    if (overflow)
        return nullptr;
    size_t oldSize = size_t(HeaderOf(ptr) >> 1);
    size_t oldGap = GapOf(ptr);
    // A shrinking block must still hold the kept bytes at their old offset
    // until they move to the new one.
    const size_t kept = oldSize < size ? oldSize : size;
    if (total < kHeaderSize + oldGap + kept)
        total = kHeaderSize + oldGap + kept;
    // The bit goes before the system block may be given to someone else.
    m_Bitmap.Clear(ptr);
    char* raw = static_cast<char*>(m_Heap.realloc(RawOf(ptr), total));
    if (raw == nullptr)
    {
        m_Bitmap.Set(ptr);
        return nullptr;
    }
    uintptr_t p = (reinterpret_cast<uintptr_t>(raw) + kHeaderSize + alignment - 1) & ~uintptr_t(alignment - 1);
    size_t newGap = size_t(reinterpret_cast<char*>(p) - raw) - kHeaderSize;
    if (newGap != oldGap)
        std::memmove(reinterpret_cast<char*>(p), raw + kHeaderSize + oldGap, kept);
    char* result = PlaceInBlock(raw, size, alignment);
    if (!m_Bitmap.Set(result))
        WriteLogMessage("ZazavDefaultAllocator: a reallocated block could not be tracked", 0, "", 0, kLogError);
    m_Counters.Add(0, int64_t(size) - int64_t(oldSize));
    RaisePeak(uint64_t(m_Counters.Bytes()));
    return result;
}

template <class LLAlloc>
void ZazavDefaultAllocator<LLAlloc>::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    // The header is read only once the bit is ours: of two threads freeing
    // one block, only one gets here.
    if (!m_Bitmap.TestAndClear(ptr))
    {
        // Not ours: never hand it to the system heap.
        LogFormatted(kLogError, 0, "%s: pointer %p was not allocated here and is left alone", m_Name, ptr);
        return;
    }
    Release(ptr);
}

template <class LLAlloc>
bool ZazavDefaultAllocator<LLAlloc>::TryDeallocate(void* ptr)
{
    if (!m_Bitmap.TestAndClear(ptr))
        return false;
    Release(ptr);
    return true;
}

template <class LLAlloc>
void ZazavDefaultAllocator<LLAlloc>::Release(void* ptr)
{
    size_t size = size_t(HeaderOf(ptr) >> 1);
    char* raw = RawOf(ptr);
    CountDeallocation(size);
    m_Heap.free(raw);
}

// Per-thread shards instead of one locked counter: exact once summed, and
// no locked instruction on the allocation path.
template <class LLAlloc>
void ZazavDefaultAllocator<LLAlloc>::CountAllocation(size_t size)
{
    m_Counters.Add(1, int64_t(size));
}

template <class LLAlloc>
void ZazavDefaultAllocator<LLAlloc>::CountDeallocation(size_t size)
{
    m_Counters.Add(-1, -int64_t(size));
}

template <class LLAlloc>
void ZazavDefaultAllocator<LLAlloc>::RaisePeak(uint64_t allocated)
{
    uint64_t peak = m_PeakAllocatedBytes.load(std::memory_order_relaxed);
    while (allocated > peak &&
           !m_PeakAllocatedBytes.compare_exchange_weak(peak, allocated, std::memory_order_relaxed))
    {
    }
}

template <class LLAlloc>
size_t ZazavDefaultAllocator<LLAlloc>::GetAllocatedMemorySize() const
{
    return size_t(m_Counters.Bytes());
}

template <class LLAlloc>
size_t ZazavDefaultAllocator<LLAlloc>::GetReservedMemorySize() const
{
    return size_t(m_Counters.Bytes()) + size_t(m_Counters.Count()) * kBookKeepingPerAllocation;
}

// The peak is raised by reallocations and by every reading: summing the
// shards on each allocation would cost more than the allocation.
template <class LLAlloc>
size_t ZazavDefaultAllocator<LLAlloc>::GetPeakAllocatedMemorySize() const
{
    uint64_t now = uint64_t(m_Counters.Bytes());
    const_cast<ZazavDefaultAllocator*>(this)->RaisePeak(now);
    return size_t(m_PeakAllocatedBytes.load(std::memory_order_relaxed));
}

// A fixed amount per live block, derived from the count, and the address
// registry's tables: 0 once every block is back.
template <class LLAlloc>
size_t ZazavDefaultAllocator<LLAlloc>::GetBookKeepingMemorySize() const
{
    return size_t(m_Counters.Count()) * kBookKeepingPerAllocation + m_Bitmap.GetTableBytes();
}

template <class LLAlloc>
int ZazavDefaultAllocator<LLAlloc>::GetNumberOfAllocations() const
{
    return int(m_Counters.Count());
}

template <class LLAlloc>
bool ZazavDefaultAllocator<LLAlloc>::Contains(const void* ptr) const
{
    return m_Bitmap.Test(ptr);
}

template <class LLAlloc>
size_t ZazavDefaultAllocator<LLAlloc>::GetPtrSize(const void* ptr) const
{
    return size_t(HeaderOf(ptr) >> 1);
}

template class ZazavDefaultAllocator<LowLevelAllocator>;
