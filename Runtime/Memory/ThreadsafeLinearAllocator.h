#pragma once

// Memory that jobs use for a few frames: one atomic add per allocation in the
// current block; a block is reused once every allocation in it is gone.
// Requests that no block can hold go to TempOverflow. Allocations older than
// four frames are reported as leaks.

#include "Runtime/Memory/AllocationAddressBitmap.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "platform/threads/PlatformMutex.h"

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;

    int GetBlockCount() const { return m_NumBlocks.load(std::memory_order_acquire); }
    int GetOverflowCount() const { return m_OverflowCount.load(std::memory_order_acquire); }
    // The 64-bit tag word in front of a pointer this allocator handed out.
    static uint64_t GetTag(const void* ptr);

private:
    struct Block
    {
        char* memory;
        std::atomic<int32_t> used;
        std::atomic<int32_t> refCount;
    };

    bool InAnyBlock(const void* ptr, int* index) const;
    bool Owns(const void* ptr) const;
    void MakeCurrent(int index);
    void ReplaceCurrentBlock(int current);

    Block* m_Blocks;
    std::atomic<int32_t> m_CurrentBlock{-1};
    std::atomic<int32_t> m_NumBlocks{0};
    std::atomic<int32_t> m_OverflowCount{0};
    int32_t m_BlockSize;
    int32_t m_MaxBlocks;
    PlatformMutex m_Lock;
    std::atomic<int32_t> m_FrameIndex{0};
    std::atomic<int32_t> m_FrameAllocationCount[4] = {};
    // Overflow blocks live inside another allocator's blocks; this tells ours
    // apart without reading in front of a foreign pointer.
    AllocationAddressBitmap m_OverflowPointers;
};
