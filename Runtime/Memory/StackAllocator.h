#pragma once

// Temporary memory of one thread: a pointer bump in one system block, freed
// in reverse order (an out-of-order free only marks its block; the space
// returns when the blocks above it are gone). What the block cannot hold goes
// to the allocator of the overflow label.

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryLabels.h"

class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    // Pointers outside the block are the overflow allocator's to answer.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    void FrameMaintenance(bool cleanup) override;

    bool InBlock(const void* ptr) const
    {
        const char* p = static_cast<const char*>(ptr);
        return p >= m_Block && p < m_Block + m_BlockSize;
    }
    const void* GetTop() const { return m_Top; }

private:
    BaseAllocator* OverflowAllocator() const;

    char* m_Block;
    size_t m_BlockSize;
    size_t m_InitialBlockSize;
    MemLabelIdentifier m_OverflowLabel;
    char* m_Top = nullptr;
};
