/*
 * Runs the allocators through allocation, reallocation, release and misuse, and compares their
 * ownership answers and statistics with exact numbers. Blocks are filled with a seeded byte
 * pattern by Fill, and Check finds lost or overwritten bytes after a move. LogCapture or captured
 * stdout holds the reports that refused requests must produce. Several tests depend on the
 * manager's label table, which receives what does not fit into the stack allocator. Threads in the
 * concurrent tests are joined before the totals are read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Memory/AllocationAddressBitmap.h"
#include "Runtime/Memory/BatchAllocator.h"
#include "Runtime/Memory/DebugAllocator.h"
#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/TLSAllocator.h"
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Memory/Tlsf.h"
#include "Runtime/Memory/ZazavDefaultAllocator.h"
#include "tests/support/LogCapture.h"

namespace
{
// Works for powers of two, where alignment - 1 masks the low bits: 16 gives 0xF. An alignment of 1
// gives mask 0 and accepts every address.
bool IsAligned(const void* p, size_t alignment)
{
    return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
}

// The byte depends on both seed and position, so data from another block or shifted data is
// noticed. With seed 3 the first bytes are 3, 10, 17; the pattern repeats after 256 bytes.
void Fill(void* p, size_t n, unsigned seed)
{
    auto* b = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(seed + i * 7);
}

// Must be given the seed used in Fill. A smaller n checks just the front of the block, which is
// what survives a shrinking reallocation.
bool Check(const void* p, size_t n, unsigned seed)
{
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}

typedef ZazavDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> HeapAllocator;
} // namespace

// ---- two-level segregated fit

TEST(Tlsf, RefusesTooSmallPoolAndKeepsStructureSoundUnderRandomUse)
{
    EXPECT_EQ(TlsfControlSize(), 6536u);
    EXPECT_EQ(TlsfMinimumPoolSize(), 6576u);
    // One byte below the minimum of 6576, so the boundary itself is tested.
    std::vector<char> tiny(6575);
    testing::internal::CaptureStdout();
    EXPECT_EQ(TlsfCreateWithPool(tiny.data(), tiny.size()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_create: Pool size must be at least 6576 bytes.\n");

    const size_t poolSize = 256 * 1024;
    // The pool lives in memory owned by the test; the allocator is handed the range and the test
    // frees it after the last walk.
    void* memory = std::malloc(poolSize);
    TlsfHandle tlsf = TlsfCreateWithPool(memory, poolSize);
    ASSERT_NE(tlsf, nullptr);
    // The test's own record of what is allocated, kept outside the pool so that damage inside the
    // pool cannot hide itself.
    struct Live
    {
        void* p;
        size_t size;
        unsigned seed;
    };
    std::vector<Live> live;
    std::mt19937 rng(7);
    for (int step = 0; step < 4000; ++step)
    {
        int op = int(rng() % 3);
        // An empty list forces an allocation; otherwise the modulo by live.size() below would
        // divide by zero.
        if (op == 0 || live.empty())
        {
            size_t size = 1 + rng() % 2000;
            // Powers of two from 1 to 128.
            size_t alignment = size_t(1) << (rng() % 8);
            // Null is a legal answer when the pool has no fitting block; the step is then skipped
            // and nothing is recorded.
            void* p = TlsfMemalign(tlsf, alignment, size);
            if (p == nullptr)
                continue;
            ASSERT_TRUE(IsAligned(p, alignment));
            ASSERT_GE(TlsfBlockSize(p), size);
            Fill(p, size, unsigned(step));
            live.push_back({p, size, unsigned(step)});
        }
        else if (op == 1)
        {
            size_t i = rng() % live.size();
            ASSERT_TRUE(Check(live[i].p, live[i].size, live[i].seed));
            TlsfFree(tlsf, live[i].p);
            // The last entry fills the hole, so removal moves one element; the order of the list
            // does not matter.
            live[i] = live.back();
            live.pop_back();
        }
        else
        {
            size_t i = rng() % live.size();
            size_t size = 1 + rng() % 3000;
            // On failure the entry in live stays as it was, so the old block must remain valid
            // with its contents. Later steps check it again.
            void* p = TlsfReallocAligned(tlsf, live[i].p, size, 16);
            if (p == nullptr)
                continue;
            ASSERT_TRUE(IsAligned(p, 16));
            // Just the smaller of the two sizes is preserved: growing from 500 to 3000 guarantees
            // 500 bytes. The whole block is then refilled under the new seed.
            ASSERT_TRUE(Check(p, std::min(size, live[i].size), live[i].seed));
            Fill(p, size, unsigned(step));
            live[i] = {p, size, unsigned(step)};
        }
        if (step % 500 == 0)
        {
            ASSERT_EQ(TlsfCheck(tlsf), 0);
        }
    }
    for (auto& l : live)
        TlsfFree(tlsf, l.p);
    EXPECT_EQ(TlsfCheck(tlsf), 0);
    // Everything merged back into one free block.
    int blocks = 0;
    // A free block counts 1 and a used one 100, so a total of 1 can only mean one free block and
    // none in use.
    TlsfWalkPool(tlsf, [](void*, size_t, int used, void* user) { *static_cast<int*>(user) += used ? 100 : 1; }, &blocks);
    EXPECT_EQ(blocks, 1);
    testing::internal::CaptureStdout();
    // Without a callback the walk prints the blocks to stdout, hence the capture.
    TlsfWalkPool(tlsf, nullptr, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(" free size: "), std::string::npos);
    std::free(memory);
}

// ---- pooled heap

TEST(DynamicHeapAllocator, ServesAlignedBlocksAndReleasesEmptyPools)
{
    HeapAllocator heap(64 * 1024, 0, true, "TestHeap");
    // Pools are created on demand: construction alone reserves nothing.
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    std::vector<void*> blocks;
    for (size_t alignment : {1, 8, 16, 32, 64, 256})
    {
        void* p = heap.Allocate(100, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, alignment));
        EXPECT_TRUE(heap.Contains(p));
        EXPECT_GE(heap.GetPtrSize(p), 100u);
        blocks.push_back(p);
    }
    // The six blocks share one pool, so the reservation is exactly one pool size.
    EXPECT_EQ(heap.GetReservedMemorySize(), 64u * 1024);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 6);
    EXPECT_TRUE(heap.CheckIntegrity());
    // A stack address stands for a pointer from elsewhere; both calls must answer false and leave
    // it alone.
    int local = 0;
    EXPECT_FALSE(heap.Contains(&local));
    EXPECT_FALSE(heap.TryDeallocate(&local));
    for (void* p : blocks)
        EXPECT_TRUE(heap.TryDeallocate(p));
    // The last free returns the pool to the system heap.
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetPoolCount(true), 0);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, SplitsByThresholdAndTakesLargeBlocksFromTheSystem)
{
    // The second argument is the size threshold: 100 bytes go to a small-block pool, counted with
    // false, and 1000 bytes to a large-block pool, counted with true.
    HeapAllocator heap(64 * 1024, 512, false, "TestHeap");
    void* small = heap.Allocate(100, 16);
    void* big = heap.Allocate(1000, 16);
    EXPECT_EQ(heap.GetPoolCount(false), 1);
    EXPECT_EQ(heap.GetPoolCount(true), 1);
    // Larger than a pool: straight from the system heap.
    void* large = heap.Allocate(70000, 64);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(IsAligned(large, 64));
    EXPECT_EQ(heap.GetPtrSize(large), 70000u);
    EXPECT_TRUE(heap.Contains(large));
    // The 70000-byte block exceeds the 65536-byte pool size and must not have created another
    // pool.
    EXPECT_EQ(heap.GetPoolCount(true), 1);
    Fill(large, 70000, 3);
    // Reallocation moves between a pool and the system heap and keeps data.
    Fill(big, 1000, 9);
    void* grown = heap.Reallocate(big, 30000, 16);
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(Check(grown, 1000, 9));
    // 70000 down to 200 brings the block from the system heap into a pool; just the 200 bytes that
    // still fit are compared.
    void* shrunk = heap.Reallocate(large, 200, 16);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_TRUE(Check(shrunk, 200, 3));
    // The old address must no longer be owned, unless the new block happens to have landed there.
    EXPECT_FALSE(heap.Contains(large) && large != shrunk);
    for (void* p : {small, grown, shrunk})
        heap.Deallocate(p);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, ReportsSizeOverflowAndFailedLargeAllocation)
{
    HeapAllocator heap(64 * 1024, 0, true, "TestHeap");
    LogCapture log;
    // So close to SIZE_MAX that more than 64 bytes of overhead would wrap the sum to a small
    // number, which an allocator could then wrongly satisfy.
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 64, 16), nullptr);
    EXPECT_EQ(log.Count("Size overflow in allocator."), 1u);
    testing::internal::CaptureStdout();
    // 2^60 = 1152921504606846976 does not overflow but cannot be supplied, so it reaches the
    // out-of-memory path. These messages go to stdout, not to the log.
    EXPECT_EQ(heap.Allocate(size_t(1) << 60, 16), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("DynamicHeapAllocator allocation probe 4 failed - Could not get memory for large allocation "
                       "1152921504606846976.\n"),
              std::string::npos);
    EXPECT_NE(out.find("DynamicHeapAllocator out of memory - Could not get memory for large allocation "
                       "1152921504606846976!\n"),
              std::string::npos);
}

// ---- system-heap allocators

TEST(ZazavDefaultAllocator, AlignsFillsTheGapAndTracksItsOwnBlocks)
{
    DefaultAllocator a("TestDefault");
    for (size_t alignment : {1, 8, 16, 32, 64, 4096})
    {
        char* p = static_cast<char*>(a.Allocate(77, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, alignment));
        EXPECT_TRUE(a.Contains(p));
        EXPECT_EQ(a.GetPtrSize(p), 77u);
        // The eight bytes before the block hold the size shifted left by one, with bit 0 telling
        // whether an alignment gap precedes the header: 77 is stored as 154, or as 155 with a gap.
        // memcpy avoids assuming that p - 8 is aligned for a uint64_t.
        uint64_t header;
        std::memcpy(&header, p - 8, 8);
        EXPECT_EQ(header >> 1, 77u);
        if (header & 1)
        {
            // The gap length sits just below the header. The gap itself ends at p - 8 - gap,
            // reading backwards, and that byte must carry the fill value.
            uint32_t gap;
            std::memcpy(&gap, p - 12, 4);
            EXPECT_EQ(static_cast<unsigned char>(*(p - 8 - gap)), 0xAA);
        }
        a.Deallocate(p);
        EXPECT_FALSE(a.Contains(p));
    }
    void* p = a.Allocate(100, 16);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 100u);
    // An exact sum, 2487 bytes, so a change to the header or to the registry's table sizes has to
    // be matched here.
    EXPECT_EQ(a.GetBookKeepingMemorySize(), 23u + 1032u + 1032u + 264u + 136u); // and the registry tables
    EXPECT_EQ(a.GetNumberOfAllocations(), 1);
    Fill(p, 100, 1);
    void* q = a.Reallocate(p, 5000, 64);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(IsAligned(q, 64));
    EXPECT_TRUE(Check(q, 100, 1));
    EXPECT_EQ(a.GetAllocatedMemorySize(), 5000u);
    // A peak of 5000, not 5100, shows that the old and the new block are not counted together
    // during a reallocation.
    EXPECT_EQ(a.GetPeakAllocatedMemorySize(), 5000u);

    // A pointer it did not hand out is never given to the system heap.
    std::unique_ptr<char[]> foreign(new char[64]);
    EXPECT_FALSE(a.Contains(foreign.get()));
    {
        LogCapture log;
        // The call must only log. If it freed the array, the unique_ptr would free it a second
        // time at the end of the test.
        a.Deallocate(foreign.get());
        EXPECT_TRUE(log.Contains("was not allocated here"));
    }
    a.Deallocate(q);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
}

TEST(IphoneNewLabelAllocator, OwnsOnlyWhatItAllocated)
{
    IphoneNewLabelAllocator a("TestNew");
    void* p = a.Allocate(40, 16);
    // An alignment below 16 is requested as well, and q takes the same ownership checks as p.
    void* q = a.Allocate(40, 4);
    EXPECT_TRUE(IsAligned(p, 16));
    EXPECT_TRUE(a.Contains(p) && a.Contains(q));
    EXPECT_GE(a.GetPtrSize(p), 40u);
    Fill(p, 40, 5);
    // The block grows from 40 to 4000 bytes and its alignment rises from 16 to 32, so both the
    // contents and the new alignment are verified.
    void* r = a.Reallocate(p, 4000, 32);
    EXPECT_TRUE(IsAligned(r, 32));
    EXPECT_TRUE(Check(r, 40, 5));
    void* s = a.Reallocate(q, 3000, 8);
    EXPECT_TRUE(a.Contains(r) && a.Contains(s));
    int local;
    EXPECT_FALSE(a.Contains(&local));
    a.Deallocate(r);
    a.Deallocate(s);
    EXPECT_FALSE(a.Contains(r));
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u); // keeps no statistics
}

TEST(AllocationAddressBitmap, TracksStartsPerRegionAndReportsTooManyRegions)
{
    AllocationAddressBitmap bitmap;
    // Turns plain numbers into pointers. The test never dereferences them; the bitmap is asked
    // about addresses alone.
    auto at = [](uint64_t a) { return reinterpret_cast<const void*>(uintptr_t(a)); };
    EXPECT_TRUE(bitmap.Set(at(0x1000)));
    EXPECT_TRUE(bitmap.Test(at(0x1000)));
    EXPECT_FALSE(bitmap.Test(at(0x1010)));
    // Same low 32 bits as 0x1000 but one 4 GB region higher, so a lookup that ignored the upper
    // half would wrongly say yes.
    EXPECT_FALSE(bitmap.Test(at(0x100001000ull)));
    bitmap.Clear(at(0x1000));
    EXPECT_FALSE(bitmap.Test(at(0x1000)));
    LogCapture log;
    // One address in each region uses up the region limit without a report; the next region must
    // be refused.
    for (uint64_t r = 0; r < uint64_t(AllocationAddressBitmap::kMaxRegions); ++r)
        ASSERT_TRUE(bitmap.Set(at((r << 32) | 0x20)));
    EXPECT_EQ(log.Count("Using memoryadresses from more that 16GB of memory"), 0u);
    EXPECT_FALSE(bitmap.Set(at((uint64_t(AllocationAddressBitmap::kMaxRegions) << 32) | 0x20)));
    EXPECT_EQ(log.Count("Using memoryadresses from more that 16GB of memory"), 1u);
    // The refusal leaves earlier entries in place.
    EXPECT_TRUE(bitmap.Test(at((5ull << 32) | 0x20)));
}

TEST(AllocationAddressBitmap, AReusedRegionSlotAnswersForItsNewRegionOnly)
{
    AllocationAddressBitmap bitmap;
    auto at = [](uint64_t a) { return reinterpret_cast<const void*>(uintptr_t(a)); };
    // Two regions, later probed at identical low bits, so that a lookup landing in the wrong
    // region's table would find a set bit.
    const uint64_t a = 3ull << 32, b = 7ull << 32;
    ASSERT_TRUE(bitmap.Set(at(a | 0x40)));
    ASSERT_TRUE(bitmap.Test(at(a | 0x40)));
    bitmap.Clear(at(a | 0x40)); // the region's slot is free again
    ASSERT_TRUE(bitmap.Set(at(b | 0x40)));
    EXPECT_FALSE(bitmap.Test(at(a | 0x40)));
    EXPECT_FALSE(bitmap.TestAndClear(at(a | 0x40)));
    EXPECT_TRUE(bitmap.Test(at(b | 0x40)));
    // Alternating between two live regions finds each one's own bits.
    ASSERT_TRUE(bitmap.Set(at(a | 0x80)));
    // Switching region on each query catches a remembered last region that is not compared before
    // use.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(bitmap.Test(at(a | 0x80)));
        EXPECT_FALSE(bitmap.Test(at(b | 0x80)));
        EXPECT_TRUE(bitmap.Test(at(b | 0x40)));
        EXPECT_FALSE(bitmap.Test(at(a | 0x40)));
    }
    EXPECT_TRUE(bitmap.TestAndClear(at(a | 0x80)));
    EXPECT_TRUE(bitmap.TestAndClear(at(b | 0x40)));
    EXPECT_EQ(bitmap.GetCount(), 0u);
    // With the last bit cleared the tables are released too, not merely emptied.
    EXPECT_EQ(bitmap.GetTableBytes(), 0u);
}

TEST(CallocChecked, ZeroesAndRefusesOverflow)
{
    auto* p = static_cast<unsigned char*>(CallocChecked(10, 10));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(p[i], 0);
    PlatformFree(p);
    LogCapture log;
    // The product of the two arguments is larger than SIZE_MAX; unchecked, it would wrap and yield
    // a block smaller than requested.
    EXPECT_EQ(CallocChecked(SIZE_MAX / 2, 3), nullptr);
    EXPECT_EQ(log.Count("Overflow in memory allocator."), 1u);
}

// ---- stack allocator (overflow goes to the manager's label table, which
// before set-up points at the fallback heap)

TEST(StackAllocator, FreesOutOfOrderAndReusesTheTop)
{
    StackAllocator stack(4096, kMemTempOverflow, "TestStack");
    EXPECT_EQ(stack.GetReservedMemorySize(), 4096u);
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 32);
    void* c = stack.Allocate(50, 16);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(IsAligned(b, 32));
    EXPECT_TRUE(stack.InBlock(a) && stack.InBlock(b) && stack.InBlock(c));
    EXPECT_EQ(stack.GetTop(), c);
    EXPECT_EQ(stack.GetPtrSize(b), 200u);
    // 100 + 200 + 50: requested sizes, without headers or padding, which are reported separately
    // below.
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 350u);
    EXPECT_EQ(stack.GetBookKeepingMemorySize(), 48u);

    // Freeing b first only marks it; the top stays.
    stack.Deallocate(b);
    EXPECT_EQ(stack.GetTop(), c);
    // The count falls at once although b's space stays unusable while c lies above it.
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2);
    // Freeing the top walks back past b to a.
    stack.Deallocate(c);
    EXPECT_EQ(stack.GetTop(), a);
    void* d = stack.Allocate(200, 32);
    EXPECT_EQ(d, b); // b's space came back
    stack.Deallocate(d);
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetTop(), nullptr);
    EXPECT_FALSE(stack.Contains(a));
    EXPECT_EQ(stack.Allocate(10, 16), a); // empty stack starts over
}

TEST(StackAllocator, SendsWhatDoesNotFitToTheOverflowLabelAndReallocatesInPlace)
{
    StackAllocator stack(1024, kMemTempOverflow, "TestStack");
    // Fetched through the label table so the test can ask the receiving heap directly whether it
    // owns the block.
    BaseAllocator* overflow = GetMemoryManager().GetAllocatorForLabel(kMemTempOverflow);
    void* big = stack.Allocate(5000, 8);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack.InBlock(big));
    // 8 was asked for, but overflow blocks still come back aligned to 16.
    EXPECT_TRUE(IsAligned(big, 16));
    EXPECT_TRUE(overflow->Contains(big));
    // Contains also answers for overflow blocks, whereas InBlock looks at the stack's own memory;
    // the stack's allocation count leaves them out.
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);

    void* top = stack.Allocate(100, 16);
    Fill(top, 100, 4);
    // 600 bytes still fit into the 1024-byte block and nothing lies above, so the pointer stays
    // the same.
    EXPECT_EQ(stack.Reallocate(top, 600, 16), top); // the top grows in place
    EXPECT_EQ(stack.GetPtrSize(top), 600u);
    // 2000 bytes can never fit, so the data moves out and the stack entry is released, which
    // leaves no top.
    void* moved = stack.Reallocate(top, 2000, 16); // past the block: overflow
    EXPECT_FALSE(stack.InBlock(moved));
    EXPECT_TRUE(Check(moved, 100, 4));
    EXPECT_EQ(stack.GetTop(), nullptr);

    EXPECT_TRUE(stack.TryDeallocate(moved));
    // Freed by its owner, counted there: the production heap answers
    // Contains by address range, so a freed block may still be "contained".
    const int held = overflow->GetNumberOfAllocations();
    stack.Deallocate(big);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), held - 1);
}

TEST(TLSAllocator, GivesEachThreadItsOwnStackAndSumsThem)
{
    TLSAllocator<StackAllocator> tls("TestTLS");
    // Before a thread has a stack, allocation returns null and deallocation returns false; a
    // caller needs a fallback for both.
    EXPECT_FALSE(tls.IsAssigned());
    EXPECT_EQ(tls.Allocate(16, 16), nullptr);
    EXPECT_FALSE(tls.TryDeallocate(&tls));
    {
        // The extra instance is confined to this scope and is gone before the first one is used
        // further.
        LogCapture log;
        TLSAllocator<StackAllocator> second("Second");
        EXPECT_EQ(log.Count("Only one instance of the TLS allocator is allowed because of TLS implementation"), 1u);
    }
    // Builds a stack in manager memory and hands it to the calling thread's slot. The test neither
    // destroys nor frees it afterwards; ThreadCleanup ends its use. A thread has to call this
    // before its first useful allocation.
    auto bind = [&tls] {
        void* memory = AllocateAligned(sizeof(StackAllocator), 16, kMemManager, 0, "", 0);
        tls.ThreadInitialize(new (memory) StackAllocator(8192, kMemTempOverflow, "ALLOC_TEMP_THREAD"));
    };
    bind();
    void* mine = tls.Allocate(64, 16);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(tls.Contains(mine));
    EXPECT_EQ(tls.GetPtrSize(mine), 64u);
    std::vector<std::thread> threads;
    // The workers start unassigned even though the main thread is already bound. Contains looks at
    // the calling thread's stack, so the main thread's block is foreign to them. An ASSERT inside
    // the lambda leaves just that lambda, not the test.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&tls, &bind, mine] {
            EXPECT_FALSE(tls.IsAssigned());
            bind();
            EXPECT_FALSE(tls.Contains(mine));
            for (int i = 0; i < 200; ++i)
            {
                void* p = tls.Allocate(32 + i, 16);
                ASSERT_NE(p, nullptr);
                EXPECT_TRUE(tls.TryDeallocate(p));
            }
            tls.ThreadCleanup();
            EXPECT_FALSE(tls.IsAssigned());
        });
    for (auto& t : threads)
        t.join();
    // The four worker stacks are gone after their cleanup, which leaves the main thread's 8192
    // bytes and its one 64-byte block.
    EXPECT_EQ(tls.GetReservedMemorySize(), 8192u);
    EXPECT_EQ(tls.GetAllocatedMemorySize(), 64u);
    // The statistics record answers the sums, not the base's own zero fields.
    const AllocatorStatistics stats = tls.GetStatistics();
    EXPECT_EQ(stats.allocatorId, tls.GetAllocatorIdentifier());
    EXPECT_EQ(stats.reservedBytes, 8192u);
    EXPECT_EQ(stats.allocatedBytes, 64u);
    EXPECT_EQ(stats.bookKeepingBytes, tls.GetBookKeepingMemorySize());
    EXPECT_TRUE(tls.TryDeallocate(mine));
    tls.ThreadCleanup();
    EXPECT_EQ(tls.GetReservedMemorySize(), 0u);
}

// ---- job allocator

TEST(ThreadsafeLinearAllocator, OverflowsWhenFullAndReusesEmptiedBlocks)
{
    ThreadsafeLinearAllocator job(1024, 2, "TestJob");
    EXPECT_EQ(job.GetBlockCount(), 1);
    std::vector<void*> held;
    // Two blocks of 1024 bytes cannot hold 20 requests: aligned to 16, 100 bytes take at least
    // 112, so at most 9 fit in a block and 18 in both. At least two must overflow.
    for (int i = 0; i < 20; ++i)
    {
        void* p = job.Allocate(100, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, 16));
        EXPECT_TRUE(job.Contains(p));
        EXPECT_EQ(job.GetPtrSize(p), 100u);
        held.push_back(p);
    }
    EXPECT_EQ(job.GetBlockCount(), 2);
    EXPECT_GT(job.GetOverflowCount(), 0);
    // Bit 8 of the tag marks an overflow block and the 28 bits from 32 up hold the live marker.
    // The last pointer overflowed, the first came from a block.
    uint64_t tag = ThreadsafeLinearAllocator::GetTag(held.back());
    EXPECT_TRUE(tag & (1u << 8));
    EXPECT_EQ((tag >> 32) & 0xFFFFFFF, 0xD06F00Du);
    EXPECT_FALSE(ThreadsafeLinearAllocator::GetTag(held.front()) & (1u << 8));
    // Too large for any block: overflow too.
    void* huge = job.Allocate(5000, 64);
    EXPECT_TRUE(IsAligned(huge, 64));
    EXPECT_TRUE(job.Contains(huge));
    held.push_back(huge);
    // Two blocks of 1024; overflow memory is not part of the reservation.
    EXPECT_EQ(job.GetReservedMemorySize(), 2048u);
    for (void* p : held)
        job.Deallocate(p);
    EXPECT_EQ(job.GetOverflowCount(), 0);
    // With every block empty again a new request is served from a block.
    void* again = job.Allocate(100, 16);
    EXPECT_FALSE(ThreadsafeLinearAllocator::GetTag(again) & (1u << 8));
    // Emptied blocks are kept for reuse, so the count remains at the limit.
    EXPECT_EQ(job.GetBlockCount(), 2);
    job.Deallocate(again);
}

TEST(ThreadsafeLinearAllocator, ReportsForeignPointersAndOldAllocations)
{
    ThreadsafeLinearAllocator job(4096, 4, "TestJob");
    LogCapture log;
    // The pointer passed is 16 bytes into a zeroed array, so a header read just in front of it
    // stays within the array and finds no marker.
    alignas(16) char foreign[64] = {};
    job.Deallocate(foreign + 16);
    EXPECT_EQ(log.Count("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"), 1u);
    EXPECT_FALSE(job.TryDeallocate(foreign + 16));
    void* p = job.Allocate(32, 16);
    job.Deallocate(p);
    job.Deallocate(p); // twice: the marker says freed
    // The count went from 1 to 2 through the double free alone, so the failed TryDeallocate above
    // logged nothing.
    EXPECT_EQ(log.Count("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"), 2u);

    void* old = job.Allocate(32, 16);
    const char* warning =
        "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak";
    // Three maintenance calls leave the allocation young enough; the fourth reports it.
    for (int frame = 0; frame < 3; ++frame)
        job.FrameMaintenance(false);
    EXPECT_EQ(log.Count(warning), 0u);
    job.FrameMaintenance(false);
    EXPECT_EQ(log.Count(warning), 1u);
    // Passing true asks for the report on allocations that still remain, a different message from
    // the age warning.
    job.FrameMaintenance(true);
    EXPECT_EQ(log.Count("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will "
                        "impact performance"),
              1u);
    // Being reported does not release the block; its owner still has to.
    job.Deallocate(old);
}

TEST(ThreadsafeLinearAllocator, ManyThreadsAllocateAndFreeConcurrently)
{
    // 8 blocks of 16 KB give 131072 bytes. Each thread holds at most 9 allocations of up to 407
    // bytes, about 22000 bytes for six threads, but a block becomes reusable only once it is
    // empty, so the surplus allows for partly used blocks.
    ThreadsafeLinearAllocator job(16 * 1024, 8, "TestJob");
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&job, t] {
            std::vector<std::pair<void*, size_t>> mine;
            for (int i = 0; i < 2000; ++i)
            {
                size_t size = 8 + size_t((i * 37 + t) % 400);
                void* p = job.Allocate(size, 16);
                ASSERT_NE(p, nullptr);
                // The thread's own number is written, so a block handed to two threads at once can
                // be recognised by its first or last byte.
                std::memset(p, t, size);
                mine.push_back({p, size});
                // The oldest allocation is freed first while newer ones stay live, which keeps
                // blocks partly occupied as other threads use them.
                if (mine.size() > 8)
                {
                    auto [q, n] = mine.front();
                    auto* b = static_cast<unsigned char*>(q);
                    ASSERT_TRUE(b[0] == t && b[n - 1] == t);
                    job.Deallocate(q);
                    mine.erase(mine.begin());
                }
            }
            for (auto& [q, n] : mine)
                job.Deallocate(q);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(job.GetOverflowCount(), 0);
    EXPECT_EQ(job.GetAllocatedMemorySize(), 0u);
}

// ---- debug allocator

TEST(DebugAllocator, PlacesBlocksAgainstTheGuardPage)
{
    DebugAllocator debug("TestDebug");
    size_t page = debug.GetPageSize();
    // From ordinary alignments up to 128 KB, which is larger than common page sizes and needs
    // extra room to find an aligned start.
    for (size_t alignment : {size_t(16), size_t(64), size_t(65536), size_t(1) << 17})
    {
        char* p = static_cast<char*>(debug.Allocate(64, alignment));
        ASSERT_NE(p, nullptr) << alignment;
        EXPECT_TRUE(IsAligned(p, alignment));
        EXPECT_TRUE(debug.Contains(p));
        EXPECT_EQ(debug.GetPtrSize(p), 64u);
        uint32_t marker;
        // The four bytes before the block carry a marker that identifies a live allocation.
        std::memcpy(&marker, p - 4, 4);
        EXPECT_EQ(marker, 0xD09F00Du);
        // 64 is a multiple of 16 and of 64, so such a block can be aligned and still end on a page
        // boundary. With 4096-byte pages a 65536-aligned block starts on a boundary and ends 64
        // bytes past it, so the larger alignments are left out.
        if (alignment <= page)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p + 64) % page, 0u); // ends at the guard page
        }
        Fill(p, 64, 2);
        // The contents must move to a new place, and the old address is no longer owned
        // afterwards.
        char* q = static_cast<char*>(debug.Reallocate(p, 100, alignment));
        EXPECT_TRUE(Check(q, 64, 2));
        EXPECT_FALSE(debug.Contains(p));
        debug.Deallocate(q);
    }
    int local;
    EXPECT_FALSE(debug.Contains(&local));
    EXPECT_EQ(debug.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(debug.GetReservedMemorySize(), 0u);
}

TEST(DebugAllocatorDeathTest, WritingOneBytePastTheBlockFaults)
{
    // Other tests start threads, and forking a process with threads is unreliable; this style runs
    // the test anew in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 48 is a multiple of 16, so no padding separates the block from the guard page: index 47 is
    // the last usable byte and 48 is the first guarded one. volatile keeps the compiler from
    // removing the writes.
    EXPECT_DEATH(
        {
            DebugAllocator debug("TestDebug");
            volatile char* p = static_cast<char*>(debug.Allocate(48, 16));
            p[47] = 1;
            p[48] = 1;
        },
        "");
    // Mode 1: the guard page can be read but not written.
    EXPECT_DEATH(
        {
            DebugAllocator debug("TestDebug");
            debug.SetGuardMode(1);
            volatile char* p = static_cast<char*>(debug.Allocate(48, 16));
            char c = p[48];
            (void)c;
            p[48] = 1;
        },
        "");
}

// ---- batch and page allocators

TEST(BatchAllocator, LaysAHeaderAndItsArraysIntoOneAllocation)
{
    struct Header
    {
        int count;
        float* values;
        double* weights;
    };
    // Stays null while the layout is collected; Commit fills it in through the reference given to
    // Allocate.
    Header* header = nullptr;
    BatchAllocator batch;
    ASSERT_TRUE(batch.Allocate(header));
    ASSERT_TRUE(batch.AllocateField<float>(0, offsetof(Header, values), 10));
    // No memory exists yet, so the field is named by its offset in the header, cast to a pointer,
    // together with index 0 for the header's own allocation. Commit turns it into the real
    // address.
    ASSERT_TRUE(batch.AddArray(reinterpret_cast<void*>(offsetof(Header, weights)), 0, sizeof(double), 3, 64));
    EXPECT_EQ(batch.GetMaxAlignment(), 64u);
    void* memory = batch.Commit(kMemTest);
    ASSERT_EQ(memory, static_cast<void*>(header));
    char* base = static_cast<char*>(memory);
    EXPECT_EQ(reinterpret_cast<char*>(header->values), base + sizeof(Header));
    EXPECT_TRUE(IsAligned(header->weights, 64));
    // With 64-bit pointers the header takes 24 bytes, the ten floats run to 64, the weights start
    // there and end at 88. The total has no padding behind the last array.
    EXPECT_EQ(reinterpret_cast<char*>(header->weights) + 3 * sizeof(double), base + batch.GetTotalSize());
    for (int i = 0; i < 10; ++i)
        header->values[i] = float(i);
    for (int i = 0; i < 3; ++i)
        header->weights[i] = i;
    // Header and arrays are one allocation, so a single free returns them together.
    FreeWithLabel(memory, kMemTest);
}

TEST(PageAllocator, StopsAtTheLimitAndReleasesEverything)
{
    PageAllocator pages(kMemTest, "RenderNodeQueue");
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
    {
        void* p = pages.AllocatePage(16);
        ASSERT_NE(p, nullptr);
        if (i == 0)
        {
            EXPECT_TRUE(IsAligned(p, 128));
        }
    }
    LogCapture log;
    // One page past the limit returns null and logs once, with the name given to the constructor
    // in the message.
    EXPECT_EQ(pages.AllocatePage(16), nullptr);
    EXPECT_EQ(log.Count("RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB"), 1u);
    pages.ReleasePages();
    EXPECT_EQ(pages.GetPageCount(), 0);

    PagedBuffer buffer(pages);
    // The buffer takes its first page on construction, with a capacity of 32768 bytes.
    EXPECT_EQ(buffer.GetCapacity(), 0x8000u);
    EXPECT_NE(buffer.Reserve(100), nullptr);
    EXPECT_EQ(buffer.GetUsed(), 100u);
    // 100 bytes are used, so 32768 more do not fit. Reserve returns null instead of fetching
    // another page; the caller must do that itself.
    EXPECT_EQ(buffer.Reserve(0x8000), nullptr);
    ASSERT_TRUE(buffer.AllocatePage(0x10000));
    // Use is counted per page and starts again at 0. The first page still belongs to the page
    // allocator, which therefore counts two.
    EXPECT_EQ(buffer.GetUsed(), 0u);
    EXPECT_EQ(pages.GetPageCount(), 2);
}
