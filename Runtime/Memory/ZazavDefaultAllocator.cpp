#include "Runtime/Memory/ZazavDefaultAllocator.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/SystemHeap.h"

namespace
{
const size_t kBookKeepingPerAllocation = 23;
} // namespace

template <class LLAlloc>
ZazavDefaultAllocator<LLAlloc>::ZazavDefaultAllocator(const char* name)
    : BaseAllocator(name), m_Heap(GetEngineSystemHeap())
{
}

template <class LLAlloc>
void* ZazavDefaultAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    namespace layout = default_allocator_detail;
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!Contains(ptr))
        return nullptr;
    if (alignment == 0)
        alignment = 1;
    bool overflow;
    size_t total = layout::SystemSize(size, alignment, &overflow);
    if (overflow)
        return nullptr;
    size_t oldSize = size_t(layout::HeaderOf(ptr) >> 1);
    size_t oldGap = layout::GapOf(ptr);
    // A shrinking block must still hold the kept bytes at their old offset
    // until they move to the new one.
    const size_t kept = oldSize < size ? oldSize : size;
    if (total < layout::kHeaderSize + oldGap + kept)
        total = layout::kHeaderSize + oldGap + kept;
    // The bit goes before the system block may be given to someone else.
    m_Bitmap.Clear(ptr);
    char* raw = static_cast<char*>(m_Heap.realloc(layout::RawOf(ptr), total));
    if (raw == nullptr)
    {
        m_Bitmap.Set(ptr);
        return nullptr;
    }
    uintptr_t p = (reinterpret_cast<uintptr_t>(raw) + layout::kHeaderSize + alignment - 1) & ~uintptr_t(alignment - 1);
    size_t newGap = size_t(reinterpret_cast<char*>(p) - raw) - layout::kHeaderSize;
    if (newGap != oldGap)
        std::memmove(reinterpret_cast<char*>(p), raw + layout::kHeaderSize + oldGap, kept);
    char* result = layout::PlaceInBlock(raw, size, alignment);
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
    return size_t(default_allocator_detail::HeaderOf(ptr) >> 1);
}

template class ZazavDefaultAllocator<LowLevelAllocator>;
