/*
 * Hands out equal-sized blocks from pages and keeps the free ones in a linked list whose links
 * live in the blocks themselves. Allocate pops the head and calls AddPage when the list is empty;
 * Deallocate pushes, so the block released last is handed out next. The destructor frees the pages
 * even if blocks are still in use. Registered pools sit in a list that the cleanup callback
 * deletes.
 */
#include "Runtime/Utilities/FixedBlockPool.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
// Leaves room for a free block's link, a pointer of up to 8 bytes.
const uint32_t kMinimumBlockSize = 8;
const uint32_t kPageGranularity = 4096;

// Blocks may sit at any multiple of the block size, so the link in a free
// block's first word is read and written bytewise.
void* ReadLink(const void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void WriteLink(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

uint32_t RoundUpToPage(uint64_t size)
{
    // 64-bit arithmetic keeps the added 4095 from wrapping: 5000 gives 8192, 4096 stays 4096. The
    // cap is the largest multiple of 4096 that fits in 32 bits.
    const uint64_t rounded = (size + kPageGranularity - 1) / kPageGranularity * kPageGranularity;
    return rounded > 0xFFFFF000u ? 0xFFFFF000u : static_cast<uint32_t>(rounded);
}

// --- the registry of pools, destroyed at shutdown ---

dynamic_array<FixedBlockPool*>* g_Pools;

void CreatePoolList(void*)
{
    // Registration calls this as well, because a pool may be registered before the initialize
    // callbacks run; whichever comes second keeps the existing list.
    if (g_Pools == nullptr)
        g_Pools = NewWithLabel<dynamic_array<FixedBlockPool*>>(kMemPoolAlloc, kMemPoolAlloc);
}

void DestroyPoolList(void*)
{
    if (g_Pools == nullptr)
        return;
    for (FixedBlockPool* pool : *g_Pools)
        DeleteObjectWithLabel(pool, kMemPoolAlloc);
    DeleteObjectWithLabel(g_Pools, kMemPoolAlloc);
    g_Pools = nullptr;
}

RegisterInitializeCleanup g_RegisterPoolList(&CreatePoolList, &DestroyPoolList, 0);
} // namespace

FixedBlockPool::FixedBlockPool(const char*, uint32_t blockSize, uint32_t pageSize, MemLabelIdentifier label,
                               uint32_t alignment)
    : m_BlockSize(blockSize < kMinimumBlockSize ? kMinimumBlockSize : blockSize),
      m_Pages(label),
      m_Alignment(alignment == 0 ? 16 : alignment),
      m_Label(label)
{
    // A page smaller than a block would hold nothing and every allocation
    // would add another empty page.
    m_PageSize = RoundUpToPage(pageSize < m_BlockSize ? m_BlockSize : pageSize);
    // The remainder of a page stays unused: 4096 bytes with 48-byte blocks give 85 blocks and
    // leave 16 bytes.
    m_BlocksPerPage = m_PageSize / m_BlockSize;
}

FixedBlockPool::~FixedBlockPool()
{
    for (void* page : m_Pages)
        FreeWithLabel(page, m_Label);
    m_Pages.FreeData();
    m_FreeList = nullptr;
}

bool FixedBlockPool::AddPage()
{
    // Happens when the block size exceeds the capped page size; m_BlocksPerPage - 1 would wrap
    // below.
    if (m_BlocksPerPage == 0)
        return false;
    char* page = static_cast<char*>(AllocateAligned(m_PageSize, m_Alignment, m_Label, kAllocateOptionNone, __FILE__,
                                                    __LINE__));
    if (page == nullptr)
        return false;
    m_Pages.push_back(page);
    // Chained in address order; the old free list goes behind the last block.
    for (uint32_t i = 0; i + 1 < m_BlocksPerPage; ++i)
        WriteLink(page + size_t(i) * m_BlockSize, page + size_t(i + 1) * m_BlockSize);
    WriteLink(page + size_t(m_BlocksPerPage - 1) * m_BlockSize, m_FreeList);
    m_FreeList = page;
    return true;
}

void* FixedBlockPool::Allocate(size_t size)
{
    if (size > m_BlockSize)
    {
        LogErrorF("requested larger amount than block size! requested: %d, blocksize: %d", int(size), int(m_BlockSize));
        return nullptr;
    }
    if (m_FreeList == nullptr && !AddPage())
        return nullptr;
    void* block = m_FreeList;
    m_FreeList = ReadLink(block);
    return block;
}

void FixedBlockPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // The block must come from this pool and not be free already: linked twice, it would be handed
    // out twice. Its first bytes are overwritten by the link.
    WriteLink(block, m_FreeList);
    m_FreeList = block;
}

void RegisterFixedBlockPool(FixedBlockPool* pool)
{
    if (pool == nullptr)
        return;
    CreatePoolList(nullptr);
    g_Pools->push_back(pool);
}
