#pragma once

// The allocators animation records are made through: the interface, one
// that goes to the memory manager under a label, an arena of chained blocks
// that is released in one go, and bump allocation inside a given buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Memory/MemoryLabels.h"

namespace zuzuvoz
{
namespace memory
{
class Allocator
{
public:
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Accepts null.
    virtual void Deallocate(void* pointer) = 0;

protected:
    ~Allocator() = default;
};

class ZuzuvozAllocator : public Allocator
{
public:
    explicit ZuzuvozAllocator(MemLabelIdentifier label) : m_Label(label) {}
    virtual ~ZuzuvozAllocator() = default;

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    MemLabelIdentifier GetLabel() const { return MemLabelIdentifier(m_Label); }

private:
    uint32_t m_Label;
};

class ChainedAllocator : public Allocator
{
public:
    static const size_t kDefaultBlockSize = 4096;
    // Size of a block's header ahead of its data.
    static const size_t kHeaderSize = 24;

    struct Block
    {
        Block* next;
        uint8_t* dataStart;
        size_t capacity;
    };

    explicit ChainedAllocator(size_t defaultBlockSize = kDefaultBlockSize) : m_DefaultBlockSize(defaultBlockSize) {}
    virtual ~ChainedAllocator() { Release(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    // Nothing is given back before Release.
    void Deallocate(void*) override {}
    // Opens a block of exactly n bytes so that n bytes of allocations land in
    // one piece.
    void Reserve(size_t n);
    void Release();

    const Block* GetHead() const { return m_Head; }
    const Block* GetTail() const { return m_Tail; }
    size_t GetBlockCount() const;
    size_t GetDefaultBlockSize() const { return m_DefaultBlockSize; }

private:
    Block* OpenBlock(size_t capacity, size_t alignment);

    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
    uint8_t* m_Cursor = nullptr;
    size_t m_DefaultBlockSize;
};

// Bump allocation inside a buffer its user provides; null once the buffer
// is used up.
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* start, size_t size)
        : m_Start(static_cast<uint8_t*>(start)), m_Cursor(static_cast<uint8_t*>(start)), m_End(m_Start + size)
    {
    }
    virtual ~InPlaceAllocator() = default;

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    size_t GetUsedSize() const { return size_t(m_Cursor - m_Start); }

private:
    uint8_t* m_Start;
    uint8_t* m_Cursor;
    uint8_t* m_End;
};

// The byte count a block of this capacity and alignment takes from the
// memory manager (header, alignment slack and data).
size_t ChainedBlockAllocationSize(size_t capacity, size_t alignment);

// count zero-filled Ts from the allocator; null for a count of 0 or when the
// allocator has no room.
template <class T> T* ZeroedArray(uint32_t count, Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    void* p = allocator.Allocate(size_t(count) * sizeof(T), alignof(T));
    if (p != nullptr)
        std::memset(p, 0, size_t(count) * sizeof(T));
    return static_cast<T*>(p);
}
} // namespace memory
} // namespace zuzuvoz
