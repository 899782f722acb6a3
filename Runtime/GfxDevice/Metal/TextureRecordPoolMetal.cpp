/*
 * Hands out fixed-size texture records from 4096-byte blocks, so a record keeps its address until
 * it is freed. Allocate and Free work on a chain of free slots inside each block, threaded through
 * the first byte of the free records. The pool remembers the block of the latest allocation and of
 * the latest free, and tries these two before it walks the block list. Blocks go back to the
 * memory manager only when the pool is destroyed, which an engine cleanup callback triggers.
 */
#include "Runtime/GfxDevice/Metal/TextureRecordPoolMetal.h"

#include <new>

#include "Runtime/GfxDevice/Metal/StatesMetal.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

static_assert(sizeof(TextureRecordMetal) == TextureRecordPoolMetal::kRecordBytes, "texture records are 16 bytes");

struct alignas(16) TextureRecordPoolMetal::Block
{
    // 255 records of 16 bytes take 4080 bytes; the pointer, the two counters and the padding fill
    // the other 16.
    unsigned char records[kRecordsPerBlock][kRecordBytes];
    Block* next;
    uint8_t firstFree;
    uint8_t freeCount;
    uint8_t spare[6];

    bool Contains(const void* p) const
    {
        // Bytes of the whole table: an address past the first record is no
        // index into that record's array.
        const auto* at = static_cast<const unsigned char*>(p);
        const auto* first = reinterpret_cast<const unsigned char*>(&records);
        // The remainder test refuses addresses inside a record: offset 32 is record 2, offset 40
        // is none.
        return at >= first && at < first + sizeof(records) && (size_t(at - first) % kRecordBytes) == 0;
    }
    static void CheckLayout() { static_assert(sizeof(Block) == kBlockBytes, "blocks are 4096 bytes"); }
    // Which records are free, from the free chain.
    void FreeMask(bool (&free)[kRecordsPerBlock]) const
    {
        for (bool& f : free)
            f = false;
        uint8_t index = firstFree;
        // Two limits end the walk: the free count, and an index of 255, which marks the end of the
        // chain.
        for (uint32_t n = 0; n < freeCount && index < kRecordsPerBlock; ++n)
        {
            free[index] = true;
            index = records[index][0];
        }
    }
};

TextureRecordPoolMetal::~TextureRecordPoolMetal()
{
    for (Block* b = m_First; b;)
    {
        bool free[kRecordsPerBlock];
        b->FreeMask(free);
        // A free slot holds no live object, only a chain byte, so running the destructor on it
        // would release a garbage texture reference.
        for (uint32_t i = 0; i < kRecordsPerBlock; ++i)
            if (!free[i])
                reinterpret_cast<TextureRecordMetal*>(b->records[i])->~TextureRecordMetal();
        Block* next = b->next;
        ZZ_FREE(kMemGfxDevice, b);
        b = next;
    }
}

TextureRecordMetal* TextureRecordPoolMetal::Allocate()
{
    // Both remembered pointers stay valid because no block is returned before the pool dies.
    Block* block = m_LastAllocated && m_LastAllocated->freeCount ? m_LastAllocated
                   : m_LastFreed && m_LastFreed->freeCount       ? m_LastFreed
                                                                 : nullptr;
    for (Block* b = m_First; !block && b; b = b->next)
        if (b->freeCount)
            block = b;
    if (!block)
    {
        void* memory = ZZ_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Block), 16);
        if (!memory)
            return nullptr;
        block = static_cast<Block*>(memory);
        // A new block chains its records 0 -> 1 -> ... -> 254.
        for (uint32_t i = 0; i < kRecordsPerBlock; ++i)
            block->records[i][0] = uint8_t(i + 1);
        // Record 254 received 255, which equals kRecordsPerBlock and so names no record.
        block->firstFree = 0;
        block->freeCount = kRecordsPerBlock;
        block->next = m_First;
        m_First = block;
    }
    const uint8_t index = block->firstFree;
    // The next index has to be read before the constructor below overwrites the slot's first byte.
    block->firstFree = block->records[index][0];
    --block->freeCount;
    m_LastAllocated = block;
    return new (block->records[index]) TextureRecordMetal();
}

TextureRecordPoolMetal::Block* TextureRecordPoolMetal::BlockOf(const void* record) const
{
    if (m_LastAllocated && m_LastAllocated->Contains(record))
        return m_LastAllocated;
    if (m_LastFreed && m_LastFreed->Contains(record))
        return m_LastFreed;
    for (Block* b = m_First; b; b = b->next)
        if (b->Contains(record))
            return b;
    return nullptr;
}

bool TextureRecordPoolMetal::Free(TextureRecordMetal* record)
{
    Block* block = record ? BlockOf(record) : nullptr;
    if (!block)
        return false;
    const auto index = uint8_t((reinterpret_cast<unsigned char*>(record) - block->records[0]) / kRecordBytes);
    // The destructor must run before the chain byte is written, since that byte overlays the
    // record's texture reference.
    record->~TextureRecordMetal();
    block->records[index][0] = block->firstFree;
    block->firstFree = index;
    ++block->freeCount;
    m_LastFreed = block;
    return true;
}

size_t TextureRecordPoolMetal::BlockCount() const
{
    size_t n = 0;
    for (Block* b = m_First; b; b = b->next)
        ++n;
    return n;
}

size_t TextureRecordPoolMetal::LiveCount() const
{
    size_t n = 0;
    for (Block* b = m_First; b; b = b->next)
        n += kRecordsPerBlock - b->freeCount;
    return n;
}

namespace
{
TextureRecordPoolMetal* g_Pool = nullptr;

void InitializePool(void*) { CreateTextureRecordPoolMetal(); }
void CleanupPool(void*) { DestroyTextureRecordPoolMetal(); }
RegisterInitializeCleanup s_RegisterPool(&InitializePool, &CleanupPool);
} // namespace

void CreateTextureRecordPoolMetal()
{
    if (!g_Pool)
        g_Pool = new TextureRecordPoolMetal();
}

void DestroyTextureRecordPoolMetal()
{
    delete g_Pool;
    g_Pool = nullptr;
}

TextureRecordPoolMetal& GetTextureRecordPoolMetal()
{
    // Creation does nothing when a pool exists, so a first use ahead of the initialisation
    // callback keeps its records.
    CreateTextureRecordPoolMetal();
    return *g_Pool;
}
