// The default allocator's block layout and its address registry: padding
// and header bit, Contains of freed and inner pointers, reallocation across
// a padding change, the registry's tables counted in the bookkeeping and
// freed when their last block goes (also with threads), the registry against
// a set of addresses, and one block freed by several threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Memory/AllocationAddressBitmap.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/ZazavDefaultAllocator.h"
#include "tests/support/LogCapture.h"

namespace
{
typedef ZazavDefaultAllocator<LowLevelAllocator> DefaultAllocator;

const size_t kTablePath = 1032 + 1032 + 264 + 136; // root, level 2, level 3, leaf

uint64_t HeaderOf(const void* p)
{
    uint64_t header;
    std::memcpy(&header, static_cast<const char*>(p) - 8, 8);
    return header;
}

const void* At(uint64_t address)
{
    return reinterpret_cast<const void*>(uintptr_t(address));
}
} // namespace

// The system heap's blocks are 16-byte aligned, so block + 8 is 8-aligned
// and never 16-aligned: alignment 8 needs no padding, 16 needs 8 bytes.
TEST(DefaultAllocatorLayout, PaddingFillAndHeaderBit)
{
    DefaultAllocator a("Layout");
    char* plain = static_cast<char*>(a.Allocate(40, 8));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(HeaderOf(plain), uint64_t(40) << 1); // bit 0 clear

    char* padded = static_cast<char*>(a.Allocate(100, 16));
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(padded) % 16, 0u);
    EXPECT_EQ(a.GetPtrSize(padded), 100u);
    EXPECT_EQ(HeaderOf(padded), (uint64_t(100) << 1) | 1);
    uint32_t length;
    std::memcpy(&length, padded - 12, 4);
    ASSERT_GE(length, 4u);
    for (uint32_t i = 0; i < length - 4; ++i) // the fill runs up to the length word
        EXPECT_EQ(static_cast<unsigned char>(padded[-8 - int(length) + int(i)]), 0xAA) << i;

    a.Deallocate(plain);
    a.Deallocate(padded);
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
}

TEST(DefaultAllocatorLayout, ContainsOnlyLiveBlockStarts)
{
    DefaultAllocator a("Contains");
    std::vector<char*> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(static_cast<char*>(a.Allocate(64, 16)));
    char* p = blocks[3];
    EXPECT_TRUE(a.Contains(p));
    bool anotherStartsInside = false;
    for (char* b : blocks)
        anotherStartsInside |= b == p + 16;
    if (!anotherStartsInside)
    {
        EXPECT_FALSE(a.Contains(p + 16));
    }
    int local = 0;
    EXPECT_FALSE(a.Contains(&local));
    a.Deallocate(p);
    EXPECT_FALSE(a.Contains(p));
    EXPECT_FALSE(a.TryDeallocate(p)); // a second release finds nothing
    for (char* b : blocks)
        if (b != p)
            a.Deallocate(b);
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
}

TEST(DefaultAllocatorLayout, ReallocationKeepsTheDataWhenThePaddingChanges)
{
    struct Case
    {
        size_t from, to;           // sizes
        size_t alignFrom, alignTo; // alignments
    };
    const Case cases[] = {{100, 5000, 8, 16}, {5000, 100, 16, 8}, {64, 64, 8, 32}, {300, 70000, 64, 8}};
    for (const Case& c : cases)
    {
        DefaultAllocator a("Realloc");
        auto* p = static_cast<unsigned char*>(a.Allocate(c.from, c.alignFrom));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < c.from; ++i)
            p[i] = uint8_t(i * 7 + 3);
        const uint64_t before = HeaderOf(p) & 1;
        auto* q = static_cast<unsigned char*>(a.Reallocate(p, c.to, c.alignTo));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % c.alignTo, 0u);
        EXPECT_EQ(a.GetPtrSize(q), c.to);
        if (c.alignFrom == 8 && c.alignTo == 16)
        {
            EXPECT_NE(HeaderOf(q) & 1, before); // the padding did change
        }
        const size_t kept = c.from < c.to ? c.from : c.to;
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(q[i], uint8_t(i * 7 + 3)) << c.from << " -> " << c.to << " at " << i;
        EXPECT_EQ(a.GetAllocatedMemorySize(), c.to);
        EXPECT_TRUE(a.Contains(q));
        a.Deallocate(q);
        EXPECT_EQ(a.GetBookKeepingMemorySize(), 0u);
    }
}

TEST(DefaultAllocatorRegistry, TablesAreCountedAndFreedWithTheirLastBlock)
{
    DefaultAllocator a("Tables");
    EXPECT_EQ(a.GetBookKeepingMemorySize(), 0u);
    // Blocks of 20 KB lie in different 8 KiB areas: many leaves.
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i)
        blocks.push_back(a.Allocate(20000, 16));
    const size_t perBlock = size_t(blocks.size()) * 23;
    EXPECT_GE(a.GetBookKeepingMemorySize(), perBlock + kTablePath);
    EXPECT_GT(a.GetBookKeepingMemorySize(), perBlock + 100 * 136); // a leaf per area
    EXPECT_EQ(a.GetAllocatedMemorySize(), 300u * 20000u);
    EXPECT_EQ(a.GetReservedMemorySize(), 300u * (20000u + 23u));
    for (size_t i = 0; i < blocks.size(); i += 2)
        a.Deallocate(blocks[i]);
    EXPECT_GE(a.GetBookKeepingMemorySize(), 150u * 23u + kTablePath);
    for (size_t i = 1; i < blocks.size(); i += 2)
        a.Deallocate(blocks[i]);
    EXPECT_EQ(a.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(a.GetReservedMemorySize(), 0u);
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
}

TEST(DefaultAllocatorRegistry, ThreadsLeaveNoTableBehind)
{
    DefaultAllocator a("Threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&a, t]
            {
                std::vector<void*> mine;
                for (int i = 0; i < 2000; ++i)
                {
                    mine.push_back(a.Allocate(size_t(16 + (i * 37 + t) % 3000), size_t(1) << (i % 7)));
                    if (i % 3 == 2)
                    {
                        ASSERT_TRUE(a.Contains(mine.back()));
                        a.Deallocate(mine.back());
                        mine.pop_back();
                    }
                }
                for (void* p : mine)
                    a.Deallocate(p);
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetBookKeepingMemorySize(), 0u);
}

// Addresses are never dereferenced by the bitmap, so any value serves.
TEST(DefaultAllocatorRegistry, QueriesClaimNoRegionAndEmptyRegionsAreReused)
{
    AllocationAddressBitmap bitmap;
    const int n = AllocationAddressBitmap::kMaxRegions;
    for (int r = 0; r < n - 1; ++r)
        ASSERT_TRUE(bitmap.Set(At((uint64_t(r) << 32) | 0x40)));
    // Misses in unknown regions: none of them takes the last slot.
    for (int r = n; r < n + 10; ++r)
        EXPECT_FALSE(bitmap.Test(At((uint64_t(r) << 32) | 0x40)));
    EXPECT_FALSE(bitmap.TestAndClear(At((uint64_t(n + 20) << 32) | 0x40)));
    EXPECT_TRUE(bitmap.Set(At((uint64_t(n + 1) << 32) | 0x80)));
    {
        LogCapture log;
        EXPECT_FALSE(bitmap.Set(At((uint64_t(n + 2) << 32) | 0x80)));
        EXPECT_FALSE(bitmap.Set(At((uint64_t(n + 3) << 32) | 0x80)));
        EXPECT_EQ(log.Count("Using memoryadresses from more that 16GB of memory"), 2u);
    }
    // The last block of region 5 goes, and with it the region's tables: its
    // slot takes another region.
    const size_t before = bitmap.GetTableBytes();
    bitmap.Clear(At((5ull << 32) | 0x40));
    EXPECT_EQ(bitmap.GetTableBytes(), before - kTablePath);
    EXPECT_TRUE(bitmap.Set(At((uint64_t(n + 2) << 32) | 0x80)));
    EXPECT_TRUE(bitmap.Test(At((uint64_t(n + 2) << 32) | 0x80)));
    EXPECT_FALSE(bitmap.Test(At((5ull << 32) | 0x40)));
    // Setting a set bit twice counts once: one clear empties it.
    EXPECT_TRUE(bitmap.Set(At(0x1230)));
    EXPECT_TRUE(bitmap.Set(At(0x1230)));
    const size_t count = bitmap.GetCount();
    bitmap.Clear(At(0x1230));
    EXPECT_EQ(bitmap.GetCount(), count - 1);
    EXPECT_FALSE(bitmap.Test(At(0x1230)));
}

// A table taken out with its last block may serve another area next: the
// old area must not answer through it. (A block elsewhere stays registered
// throughout, so the bitmap is never empty.)
TEST(DefaultAllocatorRegistry, AnEmptiedAreaDoesNotAnswerThroughItsOldTable)
{
    AllocationAddressBitmap bitmap;
    ASSERT_TRUE(bitmap.Set(At(0x10)));
    const uint64_t a = 0x7f0000401230ull;
    const uint64_t sameOffsets[] = {a + 0x2000, a + 0x40000, a + 0x2000000, a + (1ull << 32)};
    for (uint64_t b : sameOffsets)
    {
        ASSERT_TRUE(bitmap.Set(At(a)));
        ASSERT_TRUE(bitmap.TestAndClear(At(a)));
        ASSERT_TRUE(bitmap.Set(At(b)));
        EXPECT_FALSE(bitmap.Test(At(a))) << std::hex << b;
        EXPECT_FALSE(bitmap.TestAndClear(At(a))) << std::hex << b;
        EXPECT_TRUE(bitmap.Test(At(b))) << std::hex << b;
        ASSERT_TRUE(bitmap.TestAndClear(At(b)));
        EXPECT_EQ(bitmap.GetTableBytes(), kTablePath);
    }
    bitmap.Clear(At(0x10));
    EXPECT_EQ(bitmap.GetTableBytes(), 0u);
}

// Random registrations and releases over more 8 KiB areas than any small
// cache of them holds, in three regions, against a set of the addresses;
// the tables in use are those with a live block below them.
TEST(DefaultAllocatorRegistry, AgreesWithASetOfAddressesAndCountsTheTablesInUse)
{
    std::mt19937_64 rng(20240611);
    std::vector<uint64_t> pool;
    for (uint64_t region : {0x0ull, 0x7full, 0x7ffdull})
        for (int area = 0; area < 200; ++area)
        {
            const uint64_t base = (region << 32) | ((rng() & 0x7ffff) << 13);
            for (uint64_t offset : {0x0ull, 0x10ull, 0x200ull, 0x1ff0ull})
                pool.push_back(base | offset);
        }
    auto tableBytes = [](const std::set<uint64_t>& live)
    {
        std::set<uint64_t> leaves, level3, level2, regions;
        for (uint64_t address : live)
        {
            leaves.insert(address >> 13);
            level3.insert(address >> 18);
            level2.insert(address >> 25);
            regions.insert(address >> 32);
        }
        return leaves.size() * 136 + level3.size() * 264 + level2.size() * 1032 + regions.size() * 1032;
    };

    AllocationAddressBitmap bitmap;
    std::set<uint64_t> live;
    for (int step = 0; step < 40000; ++step)
    {
        const uint64_t address = pool[rng() % pool.size()];
        const bool isLive = live.count(address) != 0;
        switch (rng() % 3)
        {
        case 0:
            ASSERT_TRUE(bitmap.Set(At(address)));
            live.insert(address);
            break;
        case 1:
            ASSERT_EQ(bitmap.TestAndClear(At(address)), isLive) << step;
            live.erase(address);
            break;
        default:
            ASSERT_EQ(bitmap.Test(At(address)), isLive) << step;
            break;
        }
        if (step % 1000 == 0)
        {
            ASSERT_EQ(bitmap.GetCount(), live.size()) << step;
            ASSERT_EQ(bitmap.GetTableBytes(), tableBytes(live)) << step;
        }
    }
    for (uint64_t address : pool)
        EXPECT_EQ(bitmap.Test(At(address)), live.count(address) != 0);
    for (uint64_t address : live)
        bitmap.Clear(At(address));
    EXPECT_EQ(bitmap.GetCount(), 0u);
    EXPECT_EQ(bitmap.GetTableBytes(), 0u);
}

TEST(DefaultAllocatorRegistry, OfThreadsFreeingOneBlockOnlyOneReleasesIt)
{
    DefaultAllocator a("Race");
    const int kThreads = 4;
    const int kRounds = 300;
    std::barrier sync(kThreads + 1);
    std::atomic<void*> block{nullptr};
    std::atomic<int> released{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    sync.arrive_and_wait();
                    if (a.TryDeallocate(block.load(std::memory_order_relaxed)))
                        released.fetch_add(1, std::memory_order_relaxed);
                    sync.arrive_and_wait();
                }
            });
    for (int round = 0; round < kRounds; ++round)
    {
        block.store(a.Allocate(size_t(16 + round % 5000), 16), std::memory_order_relaxed);
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        EXPECT_EQ(released.exchange(0), 1) << round; // no ASSERT: the threads wait for every round
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetBookKeepingMemorySize(), 0u);
}
