// The chained arena's block shapes and the label-backed allocator.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/AnimationData/Allocator.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

using zuzuvoz::memory::ChainedAllocator;
using zuzuvoz::memory::ChainedBlockAllocationSize;
using zuzuvoz::memory::ZuzuvozAllocator;

namespace
{
// Counts live allocations under the shared kMemAnimation label, not per arena. Tests therefore
// read it once beforehand and compare differences. Anything else allocating under that label
// between two readings would shift the result.
int AnimationAllocations()
{
    return GetMemoryManager().GetAllocatorForLabel(kMemAnimation)->GetNumberOfAllocations();
}
uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
} // namespace

TEST(ChainedAllocator, FirstBlockTakesTheLargerOfDefaultAndRequest)
{
    ChainedAllocator arena;
    void* p = arena.Allocate(5000, 16);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(arena.GetBlockCount(), 1u);
    // The request of 5000 is above the default of 4096 that the other tests see, so the block
    // holds exactly 5000 bytes and this one allocation fills it.
    EXPECT_EQ(arena.GetHead()->capacity, 5000u);
    EXPECT_EQ(Address(p), Address(arena.GetHead()->dataStart));
}

TEST(ChainedAllocator, BlockSizesAndDataStart)
{
    EXPECT_EQ(ChainedBlockAllocationSize(4096, 16), 4096u + 32u);
    EXPECT_EQ(ChainedBlockAllocationSize(4096, 8), 4096u + 32u);
    // 100 + 32 is 132, and 12 more bytes round the total up to 144, a multiple of 16. 4096 + 32 is
    // already such a multiple, so the two sizes above gain nothing.
    EXPECT_EQ(ChainedBlockAllocationSize(100, 16), 100u + 32u + 12u);

    struct Case
    {
        size_t alignment;
        // Distance from the block's own address to its first usable byte. Alignments of 8 and
        // below share 24, while 16 pushes the data on to 32, the next multiple of 16.
        uintptr_t dataOffset;
    };
    for (Case c : {Case{16, 32}, Case{8, 24}, Case{4, 24}, Case{1, 24}})
    {
        ChainedAllocator arena;
        void* p = arena.Allocate(8, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Address(arena.GetHead()->dataStart) - Address(arena.GetHead()), c.dataOffset) << c.alignment;
        // The usable capacity stays 4096 whichever offset the data starts at, so a smaller header
        // gap does not show up as extra room.
        EXPECT_EQ(arena.GetHead()->capacity, 4096u);
        EXPECT_EQ(Address(p) % c.alignment, 0u);
    }
}

TEST(ChainedAllocator, SmallAllocationsBumpInsideOneBlock)
{
    ChainedAllocator arena;
    uint8_t* a = static_cast<uint8_t*>(arena.Allocate(16, 16));
    uint8_t* b = static_cast<uint8_t*>(arena.Allocate(16, 16));
    EXPECT_EQ(b - a, 16);
    uint8_t* c = static_cast<uint8_t*>(arena.Allocate(1, 1));
    // The single byte at b + 16 leaves the cursor at b + 17. Alignment 16 then skips 15 bytes,
    // which puts d at b + 32.
    uint8_t* d = static_cast<uint8_t*>(arena.Allocate(4, 16));
    EXPECT_EQ(c, b + 16);
    EXPECT_EQ(d, b + 32);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
}

TEST(ChainedAllocator, ReserveHoldsExactlyItsSizeThenDefaultBlocksFollow)
{
    ChainedAllocator arena;
    // A reserve of zero bytes must not open a block, or the block counts below would all be one
    // too high.
    arena.Reserve(0);
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    arena.Reserve(1000);
    ASSERT_EQ(arena.GetBlockCount(), 1u);
    EXPECT_EQ(arena.GetHead()->capacity, 1000u);
    uint8_t* first = static_cast<uint8_t*>(arena.Allocate(600, 16));
    // 600 is already a multiple of 8, so no padding is lost and 600 + 400 fills the reserved 1000
    // bytes to the last one.
    uint8_t* second = static_cast<uint8_t*>(arena.Allocate(400, 8));
    EXPECT_EQ(first, arena.GetHead()->dataStart);
    EXPECT_EQ(second, first + 600);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
    // With the reserved block full, even 4 bytes need a new one. It takes the default 4096, not
    // the size of the earlier reserve.
    void* miss = arena.Allocate(4, 4);
    ASSERT_EQ(arena.GetBlockCount(), 2u);
    EXPECT_EQ(arena.GetTail()->capacity, 4096u);
    EXPECT_EQ(Address(miss), Address(arena.GetTail()->dataStart));

    // A reserve after blocks exist becomes the tail.
    arena.Reserve(64);
    ASSERT_EQ(arena.GetBlockCount(), 3u);
    EXPECT_EQ(arena.GetTail()->capacity, 64u);
    EXPECT_EQ(arena.Allocate(64, 16), static_cast<void*>(arena.GetTail()->dataStart));
}

TEST(ChainedAllocator, DeallocateKeepsEverythingAndReleaseFreesEveryBlock)
{
    const int before = AnimationAllocations();
    {
        ChainedAllocator arena;
        void* a = arena.Allocate(3000, 16);
        // Two requests of 3000 do not fit together in 4096 bytes, and 10000 is above the default,
        // so the three calls open three blocks. Dropping the returned pointers leaks nothing
        // because the arena owns the blocks.
        arena.Allocate(3000, 16);
        arena.Allocate(10000, 16);
        EXPECT_EQ(arena.GetBlockCount(), 3u);
        EXPECT_EQ(AnimationAllocations() - before, 3);
        // Deallocate gives no memory back, for a real pointer or for null. Both the arena's own
        // count and the label's count have to stay at 3.
        arena.Deallocate(a);
        arena.Deallocate(nullptr);
        EXPECT_EQ(arena.GetBlockCount(), 3u);
        EXPECT_EQ(AnimationAllocations() - before, 3);
        arena.Release();
        EXPECT_EQ(arena.GetBlockCount(), 0u);
        EXPECT_EQ(arena.GetHead(), nullptr);
        EXPECT_EQ(AnimationAllocations(), before);
        // The next allocation opens a new first block.
        arena.Allocate(8, 8);
        EXPECT_EQ(arena.GetBlockCount(), 1u);
        EXPECT_EQ(AnimationAllocations() - before, 1);
    }
    // The destructor releases too.
    EXPECT_EQ(AnimationAllocations(), before);
}

TEST(ChainedAllocator, LargeRequestsGetTheirOwnBlock)
{
    ChainedAllocator arena;
    arena.Allocate(100, 16);
    // The first block has under 4000 bytes left, so this request opens a second one, sized to the
    // request because 9000 is above the default.
    void* big = arena.Allocate(9000, 16);
    ASSERT_EQ(arena.GetBlockCount(), 2u);
    EXPECT_EQ(arena.GetTail()->capacity, 9000u);
    EXPECT_EQ(Address(big), Address(arena.GetTail()->dataStart));
}

TEST(ZuzuvozAllocator, AllocatesAlignedUnderItsLabel)
{
    ZuzuvozAllocator allocator(kMemAnimation);
    // Read after the allocator is constructed, so the difference below counts the Allocate call
    // alone.
    const int before = AnimationAllocations();
    void* p = allocator.Allocate(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Address(p) % 64, 0u);
    EXPECT_EQ(AnimationAllocations() - before, 1);
    allocator.Deallocate(p);
    allocator.Deallocate(nullptr);
    EXPECT_EQ(AnimationAllocations(), before);
}

TEST(InPlaceAllocator, BumpsInsideItsBufferAndRefusesPastTheEnd)
{
    alignas(16) uint8_t buffer[64];
    zuzuvoz::memory::InPlaceAllocator allocator(buffer, sizeof buffer);
    EXPECT_EQ(allocator.Allocate(4, 4), buffer);
    // After the first 4 bytes, alignment 16 skips 12 more to reach offset 16. The next 32 bytes
    // start at 32 and end at 64, so the buffer is then exactly full and even one byte is refused
    // with null.
    EXPECT_EQ(allocator.Allocate(16, 16), buffer + 16);
    EXPECT_EQ(allocator.Allocate(32, 8), buffer + 32);
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
    allocator.Deallocate(buffer);
    // Deallocate does not move the cursor back, so the used size still reads 64.
    EXPECT_EQ(allocator.GetUsedSize(), 64u);
    zuzuvoz::memory::InPlaceAllocator small(buffer, 8);
    // A refused request must leave the cursor where it was, otherwise the 8 bytes asked for next
    // would no longer fit.
    EXPECT_EQ(small.Allocate(16, 4), nullptr);
    EXPECT_EQ(small.Allocate(8, 1), buffer);
}

TEST(ChainedAllocator, WideAlignmentsStayInsideTheirBlock)
{
    for (size_t alignment : {size_t(32), size_t(64), size_t(256)})
    {
        ChainedAllocator arena;
        uint8_t* p = static_cast<uint8_t*>(arena.Allocate(4096, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Address(p) % alignment, 0u);
        const uint8_t* block = reinterpret_cast<const uint8_t*>(arena.GetHead());
        // Measures from the block's start to the end of the returned range, so the header and the
        // alignment padding are counted too. The sum must stay within what
        // ChainedBlockAllocationSize gives for the same alignment.
        EXPECT_LE(size_t(p + 4096 - block), ChainedBlockAllocationSize(4096, alignment)) << alignment;
        std::memset(p, 0xAB, 4096); // the sanitizer builds catch a write past the block
    }
}
