#include "Runtime/AnimationData/Allocator.h"

#include "Runtime/Memory/MemoryManager.h"

namespace zuzuvoz
{
namespace memory
{
namespace
{
inline uintptr_t RoundUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) & ~uintptr_t(alignment - 1);
}
} // namespace

void* ZuzuvozAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateWithLabel(size, MemLabelIdentifier(m_Label), alignment, __FILE__, __LINE__);
}

void ZuzuvozAllocator::Deallocate(void* pointer)
{
    if (pointer != nullptr)
        FreeWithLabel(pointer, MemLabelIdentifier(m_Label));
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    uintptr_t at = RoundUp(reinterpret_cast<uintptr_t>(m_Cursor), alignment == 0 ? 1 : alignment);
    uintptr_t end = reinterpret_cast<uintptr_t>(m_End);
    if (at > end || size > end - at)
        return nullptr;
    m_Cursor = reinterpret_cast<uint8_t*>(at + size);
    return reinterpret_cast<void*>(at);
}

size_t ChainedBlockAllocationSize(size_t capacity, size_t alignment)
{
    size_t a = alignment > 16 ? alignment : 16;
    size_t m = a - 1;
    return capacity + RoundUp(ChainedAllocator::kHeaderSize, a) + (m & (0 - capacity));
}

ChainedAllocator::Block* ChainedAllocator::OpenBlock(size_t capacity, size_t alignment)
{
    size_t bytes = ChainedBlockAllocationSize(capacity, alignment);
    // Aligned as strictly as the data, so that the header's slack always
    // covers the rounding of the data start.
    size_t blockAlignment = alignment > 16 ? alignment : 16;
    void* memory = AllocateAligned(bytes, blockAlignment, kMemAnimation, kAllocateOptionReturnNullIfOutOfMemory,
                                   __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->capacity = capacity;
    size_t a = alignment > 0 ? alignment : 1;
    block->dataStart = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(block) + kHeaderSize, a));
    if (m_Head == nullptr)
        m_Head = block;
    else
        m_Tail->next = block;
    m_Tail = block;
    m_Cursor = block->dataStart;
    return block;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    size_t capacity = size > m_DefaultBlockSize ? size : m_DefaultBlockSize;
    if (m_Head == nullptr && OpenBlock(capacity, alignment) == nullptr)
        return nullptr;
    uint8_t* at = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(m_Cursor), alignment));
    uint8_t* end = m_Tail->dataStart + m_Tail->capacity;
    if (at > end || size > size_t(end - at))
    {
        if (OpenBlock(capacity, alignment) == nullptr)
            return nullptr;
        at = m_Cursor;
    }
    m_Cursor = at + size;
    return at;
}

void ChainedAllocator::Reserve(size_t n)
{
    if (n == 0)
        return;
    size_t bytes = RoundUp(n, 16) + 32;
    void* memory =
        AllocateAligned(bytes, 16, kMemAnimation, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->capacity = n;
    block->dataStart = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(block) + kHeaderSize, 16));
    if (m_Head == nullptr)
        m_Head = block;
    else
        m_Tail->next = block;
    m_Tail = block;
    m_Cursor = block->dataStart;
}

void ChainedAllocator::Release()
{
    Block* block = m_Head;
    while (block != nullptr)
    {
        Block* next = block->next;
        FreeWithLabel(block, kMemAnimation);
        block = next;
    }
    m_Head = m_Tail = nullptr;
    m_Cursor = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t n = 0;
    for (const Block* b = m_Head; b != nullptr; b = b->next)
        ++n;
    return n;
}
} // namespace memory
} // namespace zuzuvoz
