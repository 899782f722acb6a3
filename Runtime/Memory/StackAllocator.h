#pragma once

// Temporary memory of one thread: a pointer bump in one system block, freed
// in reverse order (an out-of-order free only marks its block; the space
// returns when the blocks above it are gone). What the block cannot hold goes
// to the allocator of the overflow label.
//
// Only the owning thread allocates and frees; other threads may read the
// statistics (relaxed loads of fields the owner stores without
// read-modify-write). The bump and the in-block free are inline so the
// memory manager's temporary path is one thread-local load and a few
// instructions.

#include <cstdint>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/SanitizerSupport.h"

class StackAllocator final : public BaseAllocator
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

    // The bump: null when the block cannot hold the request (the caller then
    // goes to the overflow). alignment is a power of two, at least 1.
    inline void* AllocateInBlock(size_t size, size_t alignment);
    // Frees a pointer for which InBlock holds.
    inline void DeallocateInBlock(void* ptr);

private:
    // 16 bytes in front of each pointer: the previous top, then size * 2
    // with bit 0 set once the block is freed, then 4 unused bytes.
    struct Header
    {
        char* previousTop;
        uint32_t sizeWord;
        uint32_t unused;
    };
    static const size_t kHeaderSize = 16;

    // Header words sit in poisoned memory: these are not instrumented.
    ZZ_NO_SANITIZE_ADDRESS static Header ReadHeader(const void* ptr)
    {
        const Header* h = reinterpret_cast<const Header*>(static_cast<const char*>(ptr) - kHeaderSize);
        Header copy;
        copy.previousTop = h->previousTop;
        copy.sizeWord = h->sizeWord;
        copy.unused = 0;
        return copy;
    }
    ZZ_NO_SANITIZE_ADDRESS static void WriteHeader(void* ptr, char* previousTop, uint32_t sizeWord)
    {
        Header* h = reinterpret_cast<Header*>(static_cast<char*>(ptr) - kHeaderSize);
        h->previousTop = previousTop;
        h->sizeWord = sizeWord;
        h->unused = 0;
    }
    ZZ_NO_SANITIZE_ADDRESS static void SetSizeWord(void* ptr, uint32_t sizeWord)
    {
        reinterpret_cast<Header*>(static_cast<char*>(ptr) - kHeaderSize)->sizeWord = sizeWord;
    }
    static uintptr_t AlignUp(uintptr_t x, size_t alignment) { return (x + alignment - 1) & ~uintptr_t(alignment - 1); }

    BaseAllocator* OverflowAllocator() const;

    char* m_Block;
    size_t m_BlockSize;
    size_t m_InitialBlockSize;
    MemLabelIdentifier m_OverflowLabel;
    char* m_Top = nullptr;
};

inline void* StackAllocator::AllocateInBlock(size_t size, size_t alignment)
{
    char* start = m_Top != nullptr ? m_Top + (ReadHeader(m_Top).sizeWord >> 1) : m_Block;
    uintptr_t candidate = AlignUp(reinterpret_cast<uintptr_t>(start), alignment);
    size_t header = AlignUp(kHeaderSize, alignment);
    uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    if (m_Block == nullptr || size >= 0x80000000u || candidate >= blockEnd ||
        blockEnd - candidate < AlignUp(size + header, alignment))
        return nullptr;
    char* ptr = reinterpret_cast<char*>(candidate + header);
    ZZ_UNPOISON_MEMORY(ptr - kHeaderSize, kHeaderSize);
    WriteHeader(ptr, m_Top, uint32_t(size) * 2);
    ZZ_POISON_MEMORY(ptr - kHeaderSize, kHeaderSize);
    ZZ_UNPOISON_MEMORY(ptr, size);
    m_Top = ptr;
    RegisterAllocation(size, kHeaderSize);
    return ptr;
}

inline void StackAllocator::DeallocateInBlock(void* ptr)
{
    Header header = ReadHeader(ptr);
    if (header.sizeWord & 1)
        return; // already freed
    size_t size = header.sizeWord >> 1;
    RegisterDeallocation(size, kHeaderSize);
    SetSizeWord(ptr, header.sizeWord | 1);
    ZZ_POISON_MEMORY(ptr, size);
    if (ptr == m_Top)
    {
        // Walk back past every block already freed.
        char* top = header.previousTop;
        while (top != nullptr && (ReadHeader(top).sizeWord & 1))
            top = ReadHeader(top).previousTop;
        m_Top = top;
    }
}
