#pragma once

// The general-purpose allocator over the system heap (SystemHeap.h): one
// system block per allocation, an 8-byte header in front of the pointer
// ((size << 1) | padded; a padding is filled with 0xAA and its length sits in
// the 4 bytes before the header), and the address bitmap to answer Contains.
// Bookkeeping is 23 bytes per live block plus the bitmap's tables. A block
// the bitmap cannot track (every region slot taken) is not handed out.

#include "Runtime/Memory/AllocationAddressBitmap.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/ShardedCounters.h"
#include "Runtime/Memory/SystemHeap.h"

template <class LLAlloc>
class ZazavDefaultAllocator : public BaseAllocator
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

struct LowLevelAllocator;
extern template class ZazavDefaultAllocator<LowLevelAllocator>;
