/*
 * Tests a pool of 32-bit handles that carry an index in the low 24 bits and a version in the high
 * 8. Freeing an index puts it on a last-in, first-out list, and its next use carries the next
 * version, so a handle kept from before no longer passes IsValid. The tests also cover the version
 * wrapping, freeing everything at once, stray frees, clearing, and the point where the indices run
 * out.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/Utilities/HandlePool.h"
#include "tests/support/LogCapture.h"

namespace
{
uint32_t IndexOf(uint32_t handle)
{
    return handle & HandlePool::kIndexMask;
}
uint32_t VersionOf(uint32_t handle)
{
    // The shift is on an unsigned value, so only the top 8 bits remain.
    return handle >> HandlePool::kVersionShift;
}
} // namespace

TEST(HandlePool, HandsOutIndicesFromOneWithVersionOne)
{
    HandlePool pool(kMemTest);
    const uint32_t a = pool.Allocate();
    const uint32_t b = pool.Allocate();
    // Index 1 with version 1, which is 0x01000001.
    EXPECT_EQ(a, 1u | (1u << 24));
    EXPECT_EQ(b, 2u | (1u << 24));
    EXPECT_EQ(pool.AllocateIndex(), 3u);
    EXPECT_TRUE(pool.IsValid(a));
    EXPECT_TRUE(pool.IsValid(b));
    EXPECT_FALSE(pool.IsValid(0));          // entry 0 is never handed out
    EXPECT_FALSE(pool.IsValid(0x00FFFFFF)); // nor an index past the table
    // The right index with version 2, which has not been handed out, so the version must be
    // compared too.
    EXPECT_FALSE(pool.IsValid(a + (1u << 24)));
    // Three entries in use plus the reserved entry 0.
    EXPECT_EQ(pool.GetEntryCount(), 4u);
}

TEST(HandlePool, ReuseBumpsTheVersionAndInvalidatesTheOldHandle)
{
    HandlePool pool(kMemTest);
    const uint32_t first = pool.Allocate();
    pool.Free(first);
    EXPECT_FALSE(pool.IsValid(first));
    const uint32_t second = pool.Allocate();
    EXPECT_EQ(IndexOf(second), IndexOf(first));
    EXPECT_EQ(VersionOf(second), VersionOf(first) + 1);
    EXPECT_FALSE(pool.IsValid(first));
    EXPECT_TRUE(pool.IsValid(second));

    // The free list is last in, first out.
    const uint32_t x = pool.Allocate();
    const uint32_t y = pool.Allocate();
    pool.Free(x);
    // FreeIndex takes the bare index, without the version. As y is freed last, its index is the
    // first to return.
    pool.FreeIndex(IndexOf(y));
    EXPECT_EQ(IndexOf(pool.Allocate()), IndexOf(y));
    EXPECT_EQ(IndexOf(pool.Allocate()), IndexOf(x));
}

TEST(HandlePool, VersionWrapsAfter256Reuses)
{
    HandlePool pool(kMemTest);
    const uint32_t original = pool.Allocate();
    uint32_t handle = original;
    // The version starts at 1 and is (i + 2) mod 256 after pass i: 0 at i = 254 and 1 again at i =
    // 255. The handle then equals the original, so a stale handle is recognised only within 255
    // reuses of its index.
    for (int i = 0; i < 256; ++i)
    {
        pool.Free(handle);
        handle = pool.Allocate();
        if (i == 254)
        {
            EXPECT_EQ(VersionOf(handle), 0u); // 255 wraps to 0
        }
    }
    EXPECT_EQ(handle, original);
    EXPECT_TRUE(pool.IsValid(original));
}

TEST(HandlePool, FreeAllInUse)
{
    HandlePool pool(kMemTest);
    std::vector<uint32_t> handles;
    for (int i = 0; i < 6; ++i)
        handles.push_back(pool.Allocate());
    // Index 3 is already on the free list when everything is freed. Adding it a second time would
    // hand it out twice below.
    pool.Free(handles[2]);
    pool.FreeAllInUse();
    for (uint32_t h : handles)
        EXPECT_FALSE(pool.IsValid(h));
    // Every index comes back once, none is lost or doubled.
    std::set<uint32_t> indices;
    for (int i = 0; i < 6; ++i)
        indices.insert(pool.AllocateIndex());
    EXPECT_EQ(indices, (std::set<uint32_t>{1, 2, 3, 4, 5, 6}));
    // Entry 0 plus six: the second round reused the entries and did not grow the table.
    EXPECT_EQ(pool.GetEntryCount(), 7u);
}

TEST(HandlePool, DoubleFreeAndStrayFreesLeaveThePoolSound)
{
    HandlePool pool(kMemTest);
    const uint32_t a = pool.Allocate();
    const uint32_t b = pool.Allocate();
    pool.Free(a);
    // Linking the entry into the free list twice would later give one index to two holders.
    pool.Free(a);        // already free
    pool.FreeIndex(0);   // the reserved entry
    pool.FreeIndex(500); // never handed out
    pool.Free(0x00FFFFFF);
    // a's index comes back exactly once; then fresh indices.
    const uint32_t c = pool.Allocate();
    const uint32_t d = pool.Allocate();
    EXPECT_EQ(IndexOf(c), IndexOf(a));
    EXPECT_EQ(IndexOf(d), 3u);
    EXPECT_TRUE(pool.IsValid(b));
    EXPECT_TRUE(pool.IsValid(c));
    EXPECT_TRUE(pool.IsValid(d));
    EXPECT_EQ(pool.GetEntryCount(), 4u);
}

TEST(HandlePool, AllocateAfterClearStartsAfresh)
{
    HandlePool pool(kMemTest);
    const uint32_t a = pool.Allocate();
    pool.Allocate();
    // Clearing drops the reserved entry and the versions too. Entry 0 is made again by the next
    // allocation, and numbering restarts at index 1, version 1, so the first new handle has the
    // same value as the old a.
    pool.Clear();
    EXPECT_EQ(pool.GetEntryCount(), 0u);
    EXPECT_FALSE(pool.IsValid(a));
    pool.Free(a); // nothing to free
    EXPECT_EQ(pool.Allocate(), 1u | (1u << 24));
    EXPECT_EQ(pool.Allocate(), 2u | (1u << 24));
    EXPECT_EQ(pool.GetEntryCount(), 3u);
}

TEST(HandlePool, RefusesIndicesBeyondTwentyFourBits)
{
    // Without the limit the next index would run into the version bits.
    HandlePool pool(kMemTest);
    uint32_t last = 0;
    // Indices start at 1, so kMaxIndex allocations use every one of them and the last gets
    // kMaxIndex itself.
    for (uint32_t i = 0; i < HandlePool::kMaxIndex; ++i)
        last = pool.Allocate();
    EXPECT_EQ(IndexOf(last), uint32_t(HandlePool::kMaxIndex));
    LogCapture log;
    // 0 can signal failure because entry 0 is never handed out.
    EXPECT_EQ(pool.Allocate(), 0u);
    EXPECT_TRUE(log.Contains("all handles are in use"));
    EXPECT_TRUE(pool.IsValid(last));
    // A full pool is not stuck: the freed index serves the next request.
    pool.Free(last);
    EXPECT_EQ(IndexOf(pool.Allocate()), uint32_t(HandlePool::kMaxIndex));
}
