/*
 * Routes calls between one thread's block and the overflow allocator, and resizes blocks. Pointers
 * are sorted by address alone: those inside the block are handled through the header in front of
 * them, others go to the overflow label's allocator, which is looked up on each call. m_Top ties
 * the calls together, since only the topmost block can grow in place and the system block may be
 * resized only while m_Top is null. No lock is taken, so these calls belong to the owning thread.
 */
#include "Runtime/Memory/StackAllocator.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "platform/memory/PlatformMemory.h"

namespace
{
inline size_t RoundAlignment(size_t alignment)
{
    // Raises the alignment to at least 16 and leaves larger powers of two alone: 4 gives (3 | 15)
    // + 1 = 16, 64 gives (63 | 15) + 1 = 64. Callers turn 0 into 1 first, as 0 would wrap round
    // and come out as 0.
    return ((alignment - 1) | 15) + 1;
}
} // namespace

StackAllocator::StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize), m_InitialBlockSize(blockSize), m_OverflowLabel(overflowLabel)
{
    m_Block = static_cast<char*>(PlatformMalloc(blockSize));
    // With size 0, InBlock holds for no pointer and every request goes to the overflow.
    if (m_Block == nullptr)
        m_BlockSize = 0;
    m_ReservedBytes.store(m_BlockSize, std::memory_order_relaxed);
    ZZ_POISON_MEMORY(m_Block, m_BlockSize);
}

StackAllocator::~StackAllocator()
{
    // The block goes back to the system heap, which must not receive memory still marked as
    // poisoned.
    ZZ_UNPOISON_MEMORY(m_Block, m_BlockSize);
    PlatformFree(m_Block);
}

BaseAllocator* StackAllocator::OverflowAllocator() const
{
    return GetMemoryManager().GetAllocatorForLabel(m_OverflowLabel);
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (void* ptr = AllocateInBlock(size, alignment))
        return ptr;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr ? overflow->Allocate(size, RoundAlignment(alignment)) : nullptr;
}

void StackAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (!InBlock(ptr))
    {
        if (BaseAllocator* overflow = OverflowAllocator())
            overflow->Deallocate(ptr);
        return;
    }
    DeallocateInBlock(ptr);
}

bool StackAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (InBlock(ptr))
    {
        DeallocateInBlock(ptr);
        return true;
    }
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->TryDeallocate(ptr);
}

void* StackAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (alignment == 0)
        alignment = 1;
    if (!InBlock(ptr))
    {
        BaseAllocator* overflow = OverflowAllocator();
        // A block that went to the overflow stays there, even if the stack has room again.
        return overflow != nullptr ? overflow->Reallocate(ptr, size, RoundAlignment(alignment)) : nullptr;
    }
    size_t oldSize = ReadHeader(ptr).sizeWord >> 1;
    bool aligned = (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0;
    if (aligned && size < 0x80000000u)
    {
        // The top block may grow to the end of the system block; one with a neighbour above can
        // only keep its size or shrink. A lower block of 100 bytes can become 60 in place, but not
        // 101.
        bool fits = ptr == m_Top ? size <= size_t(m_Block + m_BlockSize - static_cast<char*>(ptr)) : size <= oldSize;
        if (fits)
        {
            SetSizeWord(ptr, uint32_t(size) * 2);
            ZZ_POISON_MEMORY(static_cast<char*>(ptr) + size, oldSize > size ? oldSize - size : 0);
            ZZ_UNPOISON_MEMORY(ptr, size);
            // No block is added or removed, so only the difference is booked, -40 when 100 bytes
            // become 60, and the peak is checked by hand.
            AddTo(m_AllocatedBytes, int64_t(size) - int64_t(oldSize));
            uint64_t allocated = m_AllocatedBytes.load(std::memory_order_relaxed);
            if (allocated > m_PeakAllocatedBytes.load(std::memory_order_relaxed))
                m_PeakAllocatedBytes.store(allocated, std::memory_order_relaxed);
            return ptr;
        }
    }
    // The old block is freed only after the copy, so a failed request leaves it intact. If the new
    // block lies above it, the old space returns once that one is freed too.
    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return fresh;
}

bool StackAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    // While anything is live, every address in the block counts, even freed or unused space. With
    // an empty stack none does, and the overflow is not asked.
    if (ptr == m_Top || (m_Top != nullptr && InBlock(ptr)))
        return true;
    if (InBlock(ptr))
        return false;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Contains(ptr);
}

size_t StackAllocator::GetPtrSize(const void* ptr) const
{
    if (!InBlock(ptr))
    {
        BaseAllocator* overflow = OverflowAllocator();
        return overflow != nullptr ? overflow->GetPtrSize(ptr) : 0;
    }
    return ReadHeader(ptr).sizeWord >> 1;
}

void StackAllocator::FrameMaintenance(bool cleanup)
{
    // Resizing may move the block, so nothing in it may be live. The sizes differ only if the
    // constructor got no block, which makes this the place where it is requested again.
    if (m_Top != nullptr || m_BlockSize == m_InitialBlockSize)
        return;
    ZZ_UNPOISON_MEMORY(m_Block, m_BlockSize);
    char* block = static_cast<char*>(PlatformRealloc(m_Block, m_InitialBlockSize));
    if (block != nullptr)
    {
        m_Block = block;
        m_BlockSize = m_InitialBlockSize;
        m_ReservedBytes.store(m_BlockSize, std::memory_order_relaxed);
    }
    ZZ_POISON_MEMORY(m_Block, m_BlockSize);
}
