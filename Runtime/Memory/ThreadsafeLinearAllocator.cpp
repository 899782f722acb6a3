/*
 * Hands out short-lived memory to several threads by bumping an atomic fill level in a shared
 * current block. Allocate raises the block's reference count, takes a range and writes a header;
 * Deallocate reads that header to find the block or overflow allocation and drops the count again.
 * When the block is full, ReplaceCurrentBlock switches under m_Lock to an empty or new one, or
 * sets m_CurrentBlock to -1, which sends requests to the overflow label until a block empties.
 * Block space comes back only as a whole, once its count is 0.
 */
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/SanitizerSupport.h"

// 16 bytes in front of each pointer: the requested size, then the tag: bits
// 0-7 block index, bit 8 overflow, bits 9-31 distance from the raw start,
// bits 32-59 marker, bits 60-63 frame index.
namespace
{
const uint64_t kLiveMarker = 0xD06F00D;
const uint64_t kFreedMarker = 0xDCDCDCD;
const uint64_t kOverflowBit = 1u << 8;
const size_t kMaxDistance = (size_t(1) << 23) - 1;

// clang-format off
const char kOldAllocationsText[] = "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak";
const char kRemainingAllocationsText[] = "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance";
// clang-format on

struct Header
{
    uint64_t size;
    uint64_t tag;
};

// Headers inside blocks stay poisoned between accesses, so the accesses here are exempt from
// address checking. The caller must know that 16 readable bytes lie in front of ptr.
ZZ_NO_SANITIZE_ADDRESS Header ReadHeader(const void* ptr)
{
    const Header* h = reinterpret_cast<const Header*>(static_cast<const char*>(ptr) - sizeof(Header));
    Header copy;
    copy.size = h->size;
    copy.tag = h->tag;
    return copy;
}

ZZ_NO_SANITIZE_ADDRESS void WriteHeader(void* ptr, uint64_t size, uint64_t tag)
{
    Header* h = reinterpret_cast<Header*>(static_cast<char*>(ptr) - sizeof(Header));
    h->size = size;
    h->tag = tag;
}

inline uint64_t MarkerOf(uint64_t tag)
{
    return (tag >> 32) & 0xFFFFFFF;
}
} // namespace

// The block index has 8 bits in the tag, hence the cap of 256. Zeroed storage starts the blocks
// with a fill level and count of 0. If the first block cannot be had, m_CurrentBlock stays -1 and
// requests go to overflow.
ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize), m_MaxBlocks(maxBlocks > 256 ? 256 : maxBlocks)
{
    m_Blocks = static_cast<Block*>(CallocChecked(size_t(m_MaxBlocks), sizeof(Block)));
    if (m_Blocks == nullptr || m_MaxBlocks <= 0)
    {
        m_MaxBlocks = 0;
        return;
    }
    m_Blocks[0].memory = static_cast<char*>(PlatformMalloc(size_t(m_BlockSize)));
    if (m_Blocks[0].memory != nullptr)
    {
        ZZ_POISON_MEMORY(m_Blocks[0].memory, size_t(m_BlockSize));
        m_NumBlocks.store(1);
        m_CurrentBlock.store(0);
    }
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    if (m_Blocks == nullptr)
        return;
    int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        // The poison must be lifted before the memory goes back, or its next user would trip over
        // it.
        ZZ_UNPOISON_MEMORY(m_Blocks[i].memory, size_t(m_BlockSize));
        PlatformFree(m_Blocks[i].memory);
    }
    PlatformFree(m_Blocks);
}

// Called under m_Lock. A block is claimed by raising its count from 0, so a
// thread still adding to it with a stale index cannot race the reset of its
// fill level.
void ThreadsafeLinearAllocator::MakeCurrent(int index)
{
    // The fill level is reset before the index is published with release, so a thread that loads
    // the index with acquire sees the reset.
    m_Blocks[index].used.store(0, std::memory_order_relaxed);
    m_CurrentBlock.store(index, std::memory_order_release);
}

void ThreadsafeLinearAllocator::ReplaceCurrentBlock(int current)
{
    PlatformAutoLock lock(m_Lock);
    // Several threads can find the same block full. The first to get the lock replaces it; the
    // rest return here and retry with the new index.
    if (m_CurrentBlock.load(std::memory_order_acquire) != current)
        return;
    int count = m_NumBlocks.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (i == current)
            continue;
        int32_t expected = 0;
        if (m_Blocks[i].refCount.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        {
            MakeCurrent(i);
            m_Blocks[i].refCount.fetch_sub(1, std::memory_order_acq_rel);
            return;
        }
    }
    if (count < m_MaxBlocks)
    {
        char* memory = static_cast<char*>(PlatformMalloc(size_t(m_BlockSize)));
        if (memory != nullptr)
        {
            ZZ_POISON_MEMORY(memory, size_t(m_BlockSize));
            m_Blocks[count].memory = memory;
            m_Blocks[count].used.store(0, std::memory_order_relaxed);
            m_Blocks[count].refCount.store(0, std::memory_order_relaxed);
            // The count is raised after the block's fields are set, because InAnyBlock reads it
            // with acquire and then uses the memory pointer without the lock.
            m_NumBlocks.store(count + 1, std::memory_order_release);
            m_CurrentBlock.store(count, std::memory_order_release);
            return;
        }
    }
    int32_t expected = current;
    m_CurrentBlock.compare_exchange_strong(expected, -1, std::memory_order_acq_rel);
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    // Keeps the distance within its 23 tag bits and the sum below from wrapping.
    if (alignment + 15 > kMaxDistance || size > (size_t(1) << 62))
        return nullptr;
    // Room for the header and the worst alignment loss; alignment must be a power of two. With
    // size 100 and alignment 16, need is 131: from raw 0x1000 the pointer becomes 0x1010 and its
    // data ends at 0x1074, inside the range that ends at 0x1083.
    size_t need = size + alignment + 15;
    char* raw = nullptr;
    uint64_t tag = 0;
    if (need < size_t(m_BlockSize))
    {
        for (;;)
        {
            int cur = m_CurrentBlock.load(std::memory_order_acquire);
            if (cur < 0)
                break;
            Block& block = m_Blocks[cur];
            // The count goes up before space is taken, so the block cannot be claimed as empty and
            // reset while this thread holds a range in it.
            block.refCount.fetch_add(1, std::memory_order_acq_rel);
            // Concurrent adders get separate ranges, each ending at its own used. A failed add is
            // not undone: with a block size of 1000, a need of 100 on top of 950 leaves 1050, so
            // later requests fail too until the block is reset.
            int32_t used = block.used.fetch_add(int32_t(need), std::memory_order_acq_rel) + int32_t(need);
            if (used <= m_BlockSize)
            {
                raw = block.memory + used - need;
                tag = uint64_t(cur);
                break;
            }
            block.refCount.fetch_sub(1, std::memory_order_acq_rel);
            ReplaceCurrentBlock(cur);
        }
    }
    if (raw == nullptr)
    {
        // Counted before the pointer is recorded, because Owns consults the bitmap only while this
        // count is above 0.
        m_OverflowCount.fetch_add(1, std::memory_order_acq_rel);
        raw = static_cast<char*>(AllocateAligned(need, 16, kMemTempOverflow, kAllocateOptionNone, "", __LINE__));
        if (raw == nullptr)
        {
            m_OverflowCount.fetch_sub(1, std::memory_order_acq_rel);
            return nullptr;
        }
        tag = kOverflowBit;
    }
    char* ptr = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + alignment + 15) & ~uintptr_t(alignment - 1));
    uint64_t distance = uint64_t(ptr - raw);
    int frame = m_FrameIndex.load(std::memory_order_relaxed);
    tag |= (distance << 9) | (kLiveMarker << 32) | (uint64_t(frame) << 60);
    if (tag & kOverflowBit)
        m_OverflowPointers.Set(ptr);
    else
    {
        ZZ_UNPOISON_MEMORY(ptr - sizeof(Header), sizeof(Header));
        ZZ_UNPOISON_MEMORY(ptr, size);
    }
    WriteHeader(ptr, size, tag);
    if (!(tag & kOverflowBit))
        ZZ_POISON_MEMORY(ptr - sizeof(Header), sizeof(Header));
    m_FrameAllocationCount[frame].fetch_add(1, std::memory_order_relaxed);
    return ptr;
}

bool ThreadsafeLinearAllocator::InAnyBlock(const void* ptr, int* index) const
{
    const char* p = static_cast<const char*>(ptr);
    int count = m_NumBlocks.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        const char* memory = m_Blocks[i].memory;
        if (p >= memory && p < memory + m_BlockSize)
        {
            if (index != nullptr)
                *index = i;
            return true;
        }
    }
    return false;
}

// Blocks match by address range, so a pointer into the middle of an allocation passes as well.
bool ThreadsafeLinearAllocator::Owns(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    if (InAnyBlock(ptr, nullptr))
        return true;
    return m_OverflowCount.load(std::memory_order_acquire) > 0 && m_OverflowPointers.Test(ptr);
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    // Only read in front of pointers that lie in our memory.
    Header header = {0, 0};
    if (Owns(ptr))
        header = ReadHeader(ptr);
    // A foreign pointer left the header at zero, and a block pointer freed earlier carries
    // kFreedMarker until its memory is reused. Both end here with a message and no change to the
    // counts.
    if (MarkerOf(header.tag) != kLiveMarker)
    {
        WriteLogMessage("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0, "", 0,
                        kLogError);
        return;
    }
    uint64_t tag = (header.tag & ~(uint64_t(0xFFFFFFF) << 32)) | (kFreedMarker << 32);
    WriteHeader(ptr, header.size, tag);
    // The slot comes from the tag, not from m_FrameIndex, so the count drops where it was raised.
    int frame = int(header.tag >> 60);
    m_FrameAllocationCount[frame].fetch_sub(1, std::memory_order_relaxed);
    if (header.tag & kOverflowBit)
    {
        size_t distance = size_t((header.tag >> 9) & kMaxDistance);
        // The bitmap entry goes before the memory does. Once freed, the address could be handed to
        // another thread, and a late Clear would erase that thread's entry.
        m_OverflowPointers.Clear(ptr);
        FreeWithLabel(static_cast<char*>(ptr) - distance, kMemTempOverflow);
        m_OverflowCount.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    // Poisoned while the reference is still held; after the drop below, another thread may reuse
    // the block and unpoison the same bytes.
    ZZ_POISON_MEMORY(ptr, size_t(header.size));
    int index = int(header.tag & 0xFF);
    Block& block = m_Blocks[index];
    // Normally an emptied block waits for ReplaceCurrentBlock to find it. With no current block
    // nobody calls that, so the thread dropping the last reference puts the block back into use,
    // checking again under the lock because another thread may have been faster.
    if (block.refCount.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
        m_CurrentBlock.load(std::memory_order_acquire) == -1)
    {
        PlatformAutoLock lock(m_Lock);
        int32_t expected = 0;
        if (m_CurrentBlock.load(std::memory_order_acquire) == -1 &&
            block.refCount.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        {
            MakeCurrent(index);
            block.refCount.fetch_sub(1, std::memory_order_acq_rel);
        }
    }
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (!Owns(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!Owns(ptr))
        return nullptr;
    if (alignment == 0)
        alignment = 1;
    size_t oldSize = size_t(ReadHeader(ptr).size);
    // Shrinking rewrites only the size in the header; the fill level of the block does not go
    // back.
    if (oldSize >= size && (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0)
    {
        Header h = ReadHeader(ptr);
        WriteHeader(ptr, size, h.tag);
        return ptr;
    }
    // On failure the old allocation stays valid and still belongs to the caller.
    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return fresh;
}

bool ThreadsafeLinearAllocator::Contains(const void* ptr) const
{
    return Owns(ptr);
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr) const
{
    return Owns(ptr) ? size_t(ReadHeader(ptr).size) : 0;
}

uint64_t ThreadsafeLinearAllocator::GetTag(const void* ptr)
{
    return ReadHeader(ptr).tag;
}

// Sums fill levels, so headers, padding and freed ranges count while their block has a reference;
// overflow memory does not. The clamp is needed because failed adds push used past the block size.
size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t sum = 0;
    int count = m_NumBlocks.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (m_Blocks[i].refCount.load(std::memory_order_relaxed) > 0)
        {
            int32_t used = m_Blocks[i].used.load(std::memory_order_relaxed);
            sum += size_t(used < m_BlockSize ? used : m_BlockSize);
        }
    }
    return sum;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return size_t(m_BlockSize) * size_t(m_NumBlocks.load(std::memory_order_acquire));
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    // The slot being entered was last current four calls ago. An allocation made in slot 0 is
    // reported when the index has gone 1, 2, 3 and back to 0; the exchange clears the slot for the
    // new frame.
    int frame = (m_FrameIndex.load(std::memory_order_relaxed) + 1) % 4;
    m_FrameIndex.store(frame, std::memory_order_relaxed);
    if (m_FrameAllocationCount[frame].exchange(0, std::memory_order_relaxed) > 0)
        WriteLogMessage(kOldAllocationsText, 0, "", 0, kLogWarning);
    if (cleanup)
    {
        int count = m_NumBlocks.load(std::memory_order_acquire);
        for (int i = 0; i < count; ++i)
        {
            if (m_Blocks[i].refCount.load(std::memory_order_acquire) != 0)
            {
                WriteLogMessage(kRemainingAllocationsText, 0, "", 0, kLogWarning);
                break;
            }
        }
    }
}
