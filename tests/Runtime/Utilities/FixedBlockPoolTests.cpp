/*
 * Tests a pool that cuts pages into blocks of one size. No page exists until the first allocation;
 * after that, freed blocks are handed out again, last freed first, before fresh ones are cut from
 * the newest page. Pools given to the registry belong to it and are destroyed by the cleanup
 * callbacks, which is checked in a child process with the leak checker where the build has it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/FixedBlockPool.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "tests/support/LogCapture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

TEST(FixedBlockPool, SizesAreRounded)
{
    // Tiny blocks are raised to 8 bytes and pages are rounded up to a multiple of 4096. For {3,
    // 5000} that gives 8192 / 8 = 1024 blocks; for {24, 4096} it gives 170, with 16 bytes left
    // over.
    struct Case
    {
        uint32_t blockSize;
        uint32_t pageSize;
        uint32_t block;
        uint32_t page;
        uint32_t perPage;
    } cases[] = {
        {3, 5000, 8, 8192, 1024},   {0, 4096, 8, 4096, 512}, {24, 4096, 24, 4096, 170},
        {100, 1, 100, 4096, 40},    {64, 8192, 64, 8192, 128},
        {6000, 4096, 6000, 8192, 1}, // a page holds at least one block
    };
    for (const Case& c : cases)
    {
        FixedBlockPool pool("test", c.blockSize, c.pageSize, kMemTest, 16);
        EXPECT_EQ(pool.GetBlockSize(), c.block) << c.blockSize;
        EXPECT_EQ(pool.GetPageSize(), c.page) << c.pageSize;
        EXPECT_EQ(pool.GetBlocksPerPage(), c.perPage) << c.blockSize;
        EXPECT_EQ(pool.GetPageCount(), 0u);
    }
}

TEST(FixedBlockPool, HandsOutBlocksInAddressOrderAndReusesFreedOnesFirst)
{
    // Blocks lie back to back, so only the first is sure of the 16-byte alignment; the second
    // starts at offset 12.
    FixedBlockPool pool("test", 12, 4096, kMemTest, 16); // 12: blocks off pointer alignment
    const uint32_t perPage = pool.GetBlocksPerPage();
    std::vector<char*> blocks;
    for (uint32_t i = 0; i < perPage; ++i)
        blocks.push_back(static_cast<char*>(pool.AllocateBlock()));
    EXPECT_EQ(pool.GetPageCount(), 1u);
    for (uint32_t i = 1; i < perPage; ++i)
        EXPECT_EQ(blocks[i], blocks[i - 1] + 12);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % 16, 0u);
    // Filling the blocks would destroy any bookkeeping the pool kept inside those in use, and the
    // calls below would then go wrong.
    for (char* b : blocks)
        std::memset(b, 0xAB, 12); // whole block usable

    // The next one needs a second page.
    char* extra = static_cast<char*>(pool.Allocate(5));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(pool.GetPageCount(), 2u);

    // Block 3 is freed last and so comes back first. The null in between is ignored and leaves the
    // order alone.
    pool.Deallocate(blocks[7]);
    pool.Deallocate(blocks[3]);
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.Allocate(12), blocks[3]);
    EXPECT_EQ(pool.Allocate(1), blocks[7]);
    // With no freed block left, cutting resumes in the second page right after extra.
    EXPECT_EQ(pool.Allocate(12), extra + 12);
}

TEST(FixedBlockPool, RefusesRequestsLargerThanABlock)
{
    LogCapture log;
    FixedBlockPool pool("test", 16, 4096, kMemTest, 16);
    // One byte too many. The request is refused before any page is obtained, as the page count
    // shows.
    EXPECT_EQ(pool.Allocate(17), nullptr);
    EXPECT_EQ(log.Count("requested larger amount than block size! requested: 17, blocksize: 16"), 1u);
    EXPECT_EQ(pool.GetPageCount(), 0u);
}

namespace
{
// Out of line, so no copy of the pool pointer stays on the live stack.
__attribute__((noinline)) void RegisterOnePool()
{
    FixedBlockPool* pool = NewWithLabel<FixedBlockPool>(kMemPoolAlloc, "registered", 32u, 4096u, kMemTest, 16u);
    pool->AllocateBlock();
    // From here the registry owns the pool, and this function keeps no pointer to release.
    RegisterFixedBlockPool(pool);
}

int ShutDownAndCountLeaks()
{
    RegisterOnePool();
    RunInitializeCallbacks();
    RunCleanupCallbacks();
#if defined(__SANITIZE_ADDRESS__)
    // Nonzero when a leak is found, and that becomes the child's exit code. Without the sanitizer
    // the test shows only that shutdown completes.
    return __lsan_do_recoverable_leak_check();
#else
    return 0;
#endif
}
} // namespace

// The exit test runs in a child process, so the cleanup callbacks do not tear down the state of
// the process running the other tests.
TEST(FixedBlockPool, RegisteredPoolsAreDestroyedAtShutdown)
{
    // The pool is reachable only through the registry; once shutdown has
    // run, LeakSanitizer finds it if the registry did not free it.
    EXPECT_EXIT(std::exit(ShutDownAndCountLeaks()), ::testing::ExitedWithCode(0), "");
}
