#pragma once

// A pool of equal-sized blocks carved from pages of whole multiples of 4096
// bytes. Allocation and release are constant time through an intrusive free
// list; pages go back to the memory manager only when the pool is destroyed.
// Not locked: the owner guards it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"

class FixedBlockPool
{
public:
    // Blocks are at least 8 bytes; pages are rounded up to 4096 bytes and hold
    // at least one block. The name describes the pool only; it is not kept.
    FixedBlockPool(const char* name, uint32_t blockSize, uint32_t pageSize, MemLabelIdentifier label,
                   uint32_t alignment = 16);
    ~FixedBlockPool();
    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    // Null (and an error) when size exceeds the block size.
    void* Allocate(size_t size);
    void* AllocateBlock() { return Allocate(m_BlockSize); }
    // Null is ignored.
    void Deallocate(void* block);

    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetPageSize() const { return m_PageSize; }
    uint32_t GetBlocksPerPage() const { return m_BlocksPerPage; }
    size_t GetPageCount() const { return m_Pages.size(); }

private:
    bool AddPage();

    uint32_t m_BlockSize;
    uint32_t m_PageSize;
    uint32_t m_BlocksPerPage;
    dynamic_array<void*> m_Pages;
    void* m_FreeList = nullptr;
    uint32_t m_Alignment;
    MemLabelIdentifier m_Label;
};

// Lists a pool (allocated under label PoolAlloc) to be destroyed and freed at
// shutdown with the other registered pools.
void RegisterFixedBlockPool(FixedBlockPool* pool);
