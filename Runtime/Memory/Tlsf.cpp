/*
 * Manages one caller-supplied memory range as physically adjacent blocks, with the free ones also
 * linked into lists by size class. Two levels of bitmaps mark the non-empty lists, so finding a
 * block takes a few bit operations instead of a search. Allocation rounds the request, takes a
 * block off a list, splits off the surplus and marks the rest used. Freeing marks the block,
 * merges it with free neighbours and files the result. The flags in a block and in its successor
 * must change together, since merging trusts them. Nothing here locks, so callers must serialise
 * access to a pool.
 */
#include "Runtime/Memory/Tlsf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Block layout: a free block keeps its size word and two free-list links;
// the previous-physical pointer of a block lives in the last word of the
// block before it and is valid only while that block is free. The size word
// carries two flags: bit 0 this block is free, bit 1 the previous one is.
namespace
{
const int kAlignSizeLog2 = 3;
const size_t kAlignSize = size_t(1) << kAlignSizeLog2;
const int kSlIndexCountLog2 = 5;
const int kSlIndexCount = 1 << kSlIndexCountLog2;
const int kFlIndexMax = 32;
const int kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
const int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
const size_t kSmallBlockSize = size_t(1) << kFlIndexShift;

const size_t kFreeBit = 1;
const size_t kPrevFreeBit = 2;

// The size word is at offset 8 and the caller's data starts at offset 16, so the two links occupy
// data space and exist only while the block is free.
struct BlockHeader
{
    BlockHeader* prevPhysical;
    size_t size;
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

// A block costs only its size word, since prevPhysical is borrowed from its predecessor. The
// minimum of 24 bytes holds the two links plus the word the next block borrows. The pool overhead
// is the size words of the first block and of the sentinel.
const size_t kBlockOverhead = sizeof(size_t);
const size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
const size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
const size_t kBlockSizeMax = size_t(1) << kFlIndexMax;
const size_t kPoolOverhead = 2 * kBlockOverhead;

// Empty lists point to blockNull instead of null, so unlinking and inserting can write through
// neighbour links without testing them.
struct Control
{
    BlockHeader blockNull;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    BlockHeader* blocks[kFlIndexCount][kSlIndexCount];
};

// 32 bytes for blockNull, 4 and 100 for the bitmaps and 25 * 32 * 8 = 6400 for the list heads;
// this holds with 8-byte pointers.
static_assert(sizeof(Control) == 6536, "control structure size");

inline int Ffs(uint32_t word)
{
    return word ? __builtin_ctz(word) : -1;
}
inline int Fls(size_t size)
{
    return size ? 63 - __builtin_clzll(uint64_t(size)) : -1;
}

// Sizes are multiples of 8, which leaves the low bits for the flags.
inline size_t BlockSize(const BlockHeader* b)
{
    return b->size & ~(kFreeBit | kPrevFreeBit);
}
// Keeps the flags already in the word, so a header laid over raw memory needs its size zeroed
// first.
inline void SetSize(BlockHeader* b, size_t size)
{
    b->size = size | (b->size & (kFreeBit | kPrevFreeBit));
}
inline bool IsLast(const BlockHeader* b)
{
    return BlockSize(b) == 0;
}
inline bool IsFree(const BlockHeader* b)
{
    return (b->size & kFreeBit) != 0;
}
inline void SetFree(BlockHeader* b)
{
    b->size |= kFreeBit;
}
inline void SetUsed(BlockHeader* b)
{
    b->size &= ~kFreeBit;
}
inline bool IsPrevFree(const BlockHeader* b)
{
    return (b->size & kPrevFreeBit) != 0;
}
inline void SetPrevFree(BlockHeader* b)
{
    b->size |= kPrevFreeBit;
}
inline void SetPrevUsed(BlockHeader* b)
{
    b->size &= ~kPrevFreeBit;
}
inline BlockHeader* FromPtr(const void* ptr)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) - kBlockStartOffset);
}
inline void* ToPtr(const BlockHeader* b)
{
    return const_cast<char*>(reinterpret_cast<const char*>(b)) + kBlockStartOffset;
}
inline BlockHeader* OffsetToBlock(const void* ptr, ptrdiff_t offset)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) + offset);
}
// The next header begins in the last word of this block's data. For data at 0x1000 and size 0x40
// it starts at 0x1038, with its size word at 0x1040. Not for the sentinel, whose size of 0 would
// lead backwards.
inline BlockHeader* Next(const BlockHeader* b)
{
    return OffsetToBlock(ToPtr(b), ptrdiff_t(BlockSize(b)) - ptrdiff_t(kBlockOverhead));
}
// Overwrites the last data word of b, so that word must not hold caller data.
inline BlockHeader* LinkNext(BlockHeader* b)
{
    BlockHeader* next = Next(b);
    next->prevPhysical = b;
    return next;
}
// Sets both records of the state: the block's own bit and the successor's previous-free bit, with
// the back link that makes the latter usable.
inline void MarkAsFree(BlockHeader* b)
{
    BlockHeader* next = LinkNext(b);
    SetPrevFree(next);
    SetFree(b);
}
inline void MarkAsUsed(BlockHeader* b)
{
    BlockHeader* next = Next(b);
    SetPrevUsed(next);
    SetUsed(b);
}
// The alignment helpers work by masking and need a power of two.
inline size_t AlignUp(size_t x, size_t align)
{
    return (x + (align - 1)) & ~(align - 1);
}
inline size_t AlignDown(size_t x, size_t align)
{
    return x - (x & (align - 1));
}
inline char* AlignPtr(const void* ptr, size_t align)
{
    uintptr_t p = (reinterpret_cast<uintptr_t>(ptr) + (align - 1)) & ~uintptr_t(align - 1);
    return reinterpret_cast<char*>(p);
}

// 0 for requests that cannot be served.
size_t AdjustRequestSize(size_t size, size_t align)
{
    // The size is tested before rounding so that AlignUp cannot wrap. A request of 1 rounds to 8
    // and is raised to the minimum of 24; 30 becomes 32.
    if (size == 0 || size > kBlockSizeMax)
        return 0;
    size_t aligned = AlignUp(size, align);
    if (aligned >= kBlockSizeMax)
        return 0;
    return aligned > kBlockSizeMin ? aligned : kBlockSizeMin;
}

// Small sizes share level 0 in steps of 8, so 200 goes to list (0, 25). Above that, the top bit
// picks the level and the next five bits the list: 1000 has top bit 9, giving level 2, and 1000 >>
// 4 = 62, less the top bit, gives 30. List (2, 30) thus holds 992 to 1007.
void MappingInsert(size_t size, int* fli, int* sli)
{
    int fl, sl;
    if (size < kSmallBlockSize)
    {
        fl = 0;
        sl = int(size) / int(kSmallBlockSize / kSlIndexCount);
    }
    else
    {
        fl = Fls(size);
        sl = int(size >> (fl - kSlIndexCountLog2)) ^ (1 << kSlIndexCountLog2);
        fl -= (kFlIndexShift - 1);
    }
    *fli = fl;
    *sli = sl;
}

// Rounds up to the next list so that any block found there fits.
void MappingSearch(size_t size, int* fli, int* sli)
{
    // A search for 1000 must skip list (2, 30), which may hold a block of 992. Adding 15 gives
    // 1015 and list (2, 31), which starts at 1008. A size of 992 becomes 1007 and stays in its own
    // list.
    if (size >= kSmallBlockSize)
    {
        size_t round = (size_t(1) << (Fls(size) - kSlIndexCountLog2)) - 1;
        size += round;
    }
    MappingInsert(size, fli, sli);
}

// Looks for a list at or above sl in the same level, then takes the smallest list of the next
// non-empty level. The indices are written back because RemoveFreeBlock needs the list where the
// block was found, not the one asked for.
BlockHeader* SearchSuitableBlock(Control* control, int* fli, int* sli)
{
    int fl = *fli;
    int sl = *sli;
    uint32_t slMap = control->slBitmap[fl] & (~0u << sl);
    if (slMap == 0)
    {
        uint32_t flMap = fl + 1 < 32 ? control->flBitmap & (~0u << (fl + 1)) : 0;
        if (flMap == 0)
            return nullptr;
        fl = Ffs(flMap);
        *fli = fl;
        slMap = control->slBitmap[fl];
    }
    sl = Ffs(slMap);
    *sli = sl;
    return control->blocks[fl][sl];
}

void RemoveFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* prev = block->prevFree;
    BlockHeader* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    // Only the removal of a list head can empty the list. Its bit is then cleared, and the level's
    // bit too once no list in that level remains, so the search never follows a bit to an empty
    // list.
    if (control->blocks[fl][sl] == block)
    {
        control->blocks[fl][sl] = next;
        if (next == &control->blockNull)
        {
            control->slBitmap[fl] &= ~(1u << sl);
            if (control->slBitmap[fl] == 0)
                control->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* current = control->blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &control->blockNull;
    current->prevFree = block;
    control->blocks[fl][sl] = block;
    control->flBitmap |= (1u << fl);
    control->slBitmap[fl] |= (1u << sl);
}

// The list is derived from the current size, so a block must be removed before its size changes.
void BlockRemove(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    InsertFreeBlock(control, block, fl, sl);
}

// The remainder needs its own size word and 24 bytes of data. A block of 104 can be split at 72,
// leaving exactly 24; at 80 it stays whole.
bool CanSplit(const BlockHeader* block, size_t size)
{
    return BlockSize(block) >= sizeof(BlockHeader) + size;
}

// Cuts the tail off and marks it free, but does not put it into a list. The caller must set the
// tail's previous-free flag to match the front part, then insert it.
BlockHeader* Split(BlockHeader* block, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(ToPtr(block), ptrdiff_t(size) - ptrdiff_t(kBlockOverhead));
    size_t remainSize = BlockSize(block) - (size + kBlockOverhead);
    remaining->size = 0;
    SetSize(remaining, remainSize);
    SetSize(block, size);
    MarkAsFree(remaining);
    return remaining;
}

// The first block gains the second one's data and its size word: 24 and 40 become 72. LinkNext
// then points the follower back at the merged header.
BlockHeader* Absorb(BlockHeader* prev, BlockHeader* block)
{
    prev->size += BlockSize(block) + kBlockOverhead;
    LinkNext(prev);
    return prev;
}

BlockHeader* MergePrev(Control* control, BlockHeader* block)
{
    // Only this flag makes prevPhysical readable; otherwise the word is the neighbour's data.
    if (IsPrevFree(block))
    {
        BlockHeader* prev = block->prevPhysical;
        BlockRemove(control, prev);
        block = Absorb(prev, block);
    }
    return block;
}

BlockHeader* MergeNext(Control* control, BlockHeader* block)
{
    BlockHeader* next = Next(block);
    // The sentinel is marked used, so merging stops at the end of the pool.
    if (IsFree(next))
    {
        BlockRemove(control, next);
        block = Absorb(block, next);
    }
    return block;
}

// The block is off its list but still marked free, so the tail gets a back link and the
// previous-free flag. No merge is needed: the follower of a free block is in use.
void TrimFree(Control* control, BlockHeader* block, size_t size)
{
    if (CanSplit(block, size))
    {
        BlockHeader* remaining = Split(block, size);
        LinkNext(block);
        SetPrevFree(remaining);
        BlockInsert(control, remaining);
    }
}

// Here the front part stays in use, and the tail may border a free block, so it is merged before
// it is inserted.
void TrimUsed(Control* control, BlockHeader* block, size_t size)
{
    if (CanSplit(block, size))
    {
        BlockHeader* remaining = Split(block, size);
        SetPrevUsed(remaining);
        remaining = MergeNext(control, remaining);
        BlockInsert(control, remaining);
    }
}

BlockHeader* TrimFreeLeading(Control* control, BlockHeader* block, size_t size)
{
    BlockHeader* remaining = block;
    if (CanSplit(block, size))
    {
        // Splitting one size word early puts the data of the second part exactly size bytes after
        // the data of the first. The front goes back to the lists and the second part is returned.
        remaining = Split(block, size - kBlockOverhead);
        SetPrevFree(remaining);
        LinkNext(block);
        BlockInsert(control, block);
    }
    return remaining;
}

BlockHeader* LocateFree(Control* control, size_t size)
{
    if (size == 0)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    // Rounding up can pass the last level: a request of 2^32 - 8 maps to level 25, one beyond the
    // arrays.
    if (fl >= kFlIndexCount)
        return nullptr;
    BlockHeader* block = SearchSuitableBlock(control, &fl, &sl);
    if (block == nullptr || block == &control->blockNull)
        return nullptr;
    RemoveFreeBlock(control, block, fl, sl);
    return block;
}

void* PrepareUsed(Control* control, BlockHeader* block, size_t size)
{
    if (block == nullptr)
        return nullptr;
    // Trimming comes first, while the block still counts as free. MarkAsUsed then clears the
    // previous-free flag in whatever block follows, which after a split is the new tail.
    TrimFree(control, block, size);
    MarkAsUsed(block);
    return ToPtr(block);
}

void PrintWalker(void* ptr, size_t size, int used, void*)
{
    std::printf("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", unsigned(size), static_cast<void*>(FromPtr(ptr)));
}
} // namespace

size_t TlsfControlSize()
{
    return sizeof(Control);
}

size_t TlsfMinimumPoolSize()
{
    return sizeof(Control) + kPoolOverhead + kBlockSizeMin;
}

// Builds the control structure, one free block over the rest and a closing sentinel. The handle is
// the memory address itself, and the memory must be 8-byte aligned because returned pointers get
// their alignment from it.
TlsfHandle TlsfCreateWithPool(void* memory, size_t bytes)
{
    if (memory == nullptr || bytes < TlsfMinimumPoolSize())
    {
        std::printf("tlsf_create: Pool size must be at least %d bytes.\n", int(TlsfMinimumPoolSize()));
        return nullptr;
    }
    Control* control = static_cast<Control*>(memory);
    control->blockNull.nextFree = &control->blockNull;
    control->blockNull.prevFree = &control->blockNull;
    control->flBitmap = 0;
    for (int i = 0; i < kFlIndexCount; ++i)
    {
        control->slBitmap[i] = 0;
        for (int j = 0; j < kSlIndexCount; ++j)
            control->blocks[i][j] = &control->blockNull;
    }

    char* pool = static_cast<char*>(memory) + sizeof(Control);
    size_t poolBytes = AlignDown(bytes - sizeof(Control) - kPoolOverhead, kAlignSize);
    // One block covers the whole pool and must stay below 2^32 to have a list; memory beyond that
    // is left unused.
    if (poolBytes >= kBlockSizeMax)
        poolBytes = AlignDown(kBlockSizeMax - 1, kAlignSize);
    // The first block's prevPhysical word would lie before the pool; it is
    // never read because the first block is never "previous free".
    BlockHeader* block = OffsetToBlock(pool, -ptrdiff_t(kBlockOverhead));
    block->size = 0;
    SetSize(block, poolBytes);
    SetFree(block);
    SetPrevUsed(block);
    BlockInsert(control, block);
    // Sentinel: a used block of size 0 ends the pool.
    BlockHeader* next = LinkNext(block);
    next->size = 0;
    SetUsed(next);
    SetPrevFree(next);
    return control;
}

// Sizes of 0 or beyond the limit are adjusted to 0, which LocateFree turns into null.
void* TlsfMalloc(TlsfHandle tlsf, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    size_t adjust = AdjustRequestSize(size, kAlignSize);
    return PrepareUsed(control, LocateFree(control, adjust), adjust);
}

void* TlsfMemalign(TlsfHandle tlsf, size_t alignment, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (adjust == 0)
        return nullptr;
    if (alignment <= kAlignSize)
        return PrepareUsed(control, LocateFree(control, adjust), adjust);

    // Over-allocate so that an aligned pointer with room for a leading free
    // block (at least a minimum block) fits.
    const size_t gapMinimum = sizeof(BlockHeader);
    size_t withGap = AdjustRequestSize(adjust + alignment + gapMinimum, alignment);
    if (withGap == 0)
        return nullptr;
    BlockHeader* block = LocateFree(control, withGap);
    if (block == nullptr)
        return nullptr;
    char* ptr = static_cast<char*>(ToPtr(block));
    char* aligned = AlignPtr(ptr, alignment);
    size_t gap = size_t(aligned - ptr);
    // A gap under 32 bytes cannot become a block, so the pointer moves on to a later aligned
    // address. With alignment 64 and data at 0x1030, 0x1040 leaves a gap of 16; the offset of 64
    // leads to 0x1080 and a gap of 80.
    if (gap != 0 && gap < gapMinimum)
    {
        size_t gapRemain = gapMinimum - gap;
        size_t offset = gapRemain > alignment ? gapRemain : alignment;
        aligned = AlignPtr(aligned + offset, alignment);
        gap = size_t(aligned - ptr);
    }
    if (gap != 0)
        block = TrimFreeLeading(control, block, gap);
    return PrepareUsed(control, block, adjust);
}

void TlsfFree(TlsfHandle tlsf, void* ptr)
{
    if (ptr == nullptr)
        return;
    Control* control = static_cast<Control*>(tlsf);
    BlockHeader* block = FromPtr(ptr);
    // The merges come before the single insert, so the block is filed under its final size and no
    // two free blocks stay adjacent.
    MarkAsFree(block);
    block = MergePrev(control, block);
    block = MergeNext(control, block);
    BlockInsert(control, block);
}

void* TlsfReallocAligned(TlsfHandle tlsf, void* ptr, size_t size, size_t alignment)
{
    Control* control = static_cast<Control*>(tlsf);
    if (ptr != nullptr && size == 0)
    {
        TlsfFree(tlsf, ptr);
        return nullptr;
    }
    if (ptr == nullptr)
        return TlsfMemalign(tlsf, alignment, size);

    BlockHeader* block = FromPtr(ptr);
    BlockHeader* next = Next(block);
    size_t current = BlockSize(block);
    // Meaningful only if the successor is free, which the condition below tests before using it.
    size_t combined = current + BlockSize(next) + kBlockOverhead;
    size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (adjust == 0)
        return nullptr;
    bool aligned = (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0;
    if (!aligned || (adjust > current && (!IsFree(next) || adjust > combined)))
    {
        void* fresh = TlsfMemalign(tlsf, alignment, size);
        if (fresh != nullptr)
        {
            // current is the rounded block size and may exceed the new size, so the smaller of the
            // two is copied.
            std::memcpy(fresh, ptr, current < size ? current : size);
            TlsfFree(tlsf, ptr);
        }
        return fresh;
    }
    if (adjust > current)
    {
        // Absorbs the whole successor; the block after it still records a free predecessor, which
        // MarkAsUsed corrects. TrimUsed then gives back the surplus. With 64 bytes and a free
        // successor of 40, 112 are available, enough for 104 in place.
        MergeNext(control, block);
        MarkAsUsed(block);
    }
    TrimUsed(control, block, adjust);
    return ptr;
}

// Returns the usable size, which can be larger than the size requested.
size_t TlsfBlockSize(const void* ptr)
{
    return ptr != nullptr ? BlockSize(FromPtr(ptr)) : 0;
}

// Compares the bitmaps with the list heads and tests the blocks found in the lists. Used blocks
// are not visited themselves; only the flags of those following a free block are read.
int TlsfCheck(TlsfHandle tlsf)
{
    Control* control = static_cast<Control*>(tlsf);
    int status = 0;
    for (int i = 0; i < kFlIndexCount; ++i)
    {
        for (int j = 0; j < kSlIndexCount; ++j)
        {
            uint32_t flMap = control->flBitmap & (1u << i);
            uint32_t slList = control->slBitmap[i];
            uint32_t slMap = slList & (1u << j);
            BlockHeader* block = control->blocks[i][j];
            if (!flMap && slMap)
                --status; // second-level bit without its first-level bit
            if (!slMap)
            {
                if (block != &control->blockNull)
                    --status; // list without its bit
                continue;
            }
            if (slList == 0)
                --status;
            if (block == &control->blockNull)
                --status; // bit without a list
            while (block != &control->blockNull)
            {
                if (!IsFree(block))
                    --status;
                if (IsPrevFree(block))
                    --status; // free blocks are always merged
                if (IsFree(Next(block)))
                    --status;
                if (!IsPrevFree(Next(block)))
                    --status;
                if (BlockSize(block) < kBlockSizeMin)
                    --status;
                int fli, sli;
                MappingInsert(BlockSize(block), &fli, &sli);
                if (fli != i || sli != j)
                    --status;
                block = block->nextFree;
            }
        }
    }
    return -status;
}

void TlsfWalkPool(TlsfHandle tlsf, TlsfWalker walker, void* user)
{
    if (walker == nullptr)
        walker = PrintWalker;
    char* pool = static_cast<char*>(tlsf) + sizeof(Control);
    BlockHeader* block = OffsetToBlock(pool, -ptrdiff_t(kBlockOverhead));
    while (block != nullptr && !IsLast(block))
    {
        walker(ToPtr(block), BlockSize(block), !IsFree(block), user);
        // The successor is computed after the callback, so a walker must not free or resize the
        // block it is given.
        block = Next(block);
    }
}
