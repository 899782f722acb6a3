/*
 * Exercises a reference-counted weak pointer and a cache of collision planes. The weak pointers
 * share one record that holds the target and a count: the owner starts with one reference, each
 * pointer adds its own, clearing the target makes them all read null, and the last release
 * destroys the record. The cache files a plane under the grid cell of a position and the class of
 * a direction, so a lookup from elsewhere in the same cell with a similar direction finds it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CollisionPlaneCache.h"
#include "Runtime/Utilities/WeakPtr.h"

namespace
{
struct Target
{
    int value;
};

// Counts the records destroyed. It is atomic because the last reference may be dropped on any
// thread, and it is zeroed before each part of the test.
std::atomic<int> g_SharedDataDestroyed{0};

class TargetSharedData : public WeakPtr<Target>::SharedData
{
public:
    explicit TargetSharedData(Target* t) : WeakPtr<Target>::SharedData(t) {}

protected:
    // Protected, so outside code cannot delete a record directly and has to go through Release.
    ~TargetSharedData() override { g_SharedDataDestroyed.fetch_add(1); }
};
} // namespace

TEST(WeakPtr, SharedRecordOutlivesTheTargetAndIsFreedByTheLastHolder)
{
    g_SharedDataDestroyed = 0;
    Target target{7};
    TargetSharedData* data = NewWithLabel<TargetSharedData>(kMemDefault, &target);
    EXPECT_EQ(data->GetRefCount(), 1); // the owner's
    {
        WeakPtr<Target> a(data, kMemDefault);
        WeakPtr<Target> b = a;
        EXPECT_EQ(data->GetRefCount(), 3);
        EXPECT_EQ(b.Get()->value, 7);
        // The owner clears the target while it still holds its reference; after the release below
        // it could no longer count on the record being alive.
        data->ClearTarget(); // the target dies
        EXPECT_TRUE(a.IsNull());
        EXPECT_EQ(b.Get(), nullptr);
        data->Release(kMemDefault); // the owner lets go
        EXPECT_EQ(g_SharedDataDestroyed.load(), 0);
        // Assignment takes a reference as well, so a, b and c all let go at the end of the block,
        // yet the destructor may run only once.
        WeakPtr<Target> c;
        c = b;
        EXPECT_EQ(c.Get(), nullptr);
    }
    EXPECT_EQ(g_SharedDataDestroyed.load(), 1);

    // Copies dropped on several threads release exactly once.
    g_SharedDataDestroyed = 0;
    TargetSharedData* shared = NewWithLabel<TargetSharedData>(kMemDefault, &target);
    {
        WeakPtr<Target> root(shared, kMemDefault);
        // The owner lets go at once, leaving root and the copies as the only holders. The target
        // is not cleared, so the threads can still read 7.
        shared->Release(kMemDefault);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([root] {
                for (int i = 0; i < 1000; ++i)
                {
                    // Each pass takes and drops a reference while the other threads do the same. A
                    // count updated without atomic steps could free the record early or not at
                    // all.
                    WeakPtr<Target> copy = root;
                    EXPECT_EQ(copy.Get()->value, 7);
                }
            });
        // The threads must be joined before the vector goes, because destroying a joinable
        // std::thread ends the program.
        for (auto& t : threads)
            t.join();
    }
    EXPECT_EQ(g_SharedDataDestroyed.load(), 1);
}

TEST(CollisionPlaneCache, CellsAndDirectionClasses)
{
    // Row i points mostly along class i: +x, -x, +y, -y, +z, -z. The component of greatest
    // magnitude decides, so the last row is -z.
    const float dirs[6][3] = {{1, 0.5f, 0}, {-1, 0, 0.9f}, {0.1f, 2, 0}, {0, -2, 1}, {0, 0, 3}, {0.5f, 0.5f, -3}};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(CollisionPlaneCache::DirectionClass(dirs[i]), i);
    const float tie[3] = {1, 1, 1};
    EXPECT_EQ(CollisionPlaneCache::DirectionClass(tie), 0u);

    CollisionPlaneCache cache;
    // At scale 1 this lies in cell (0, 0, -1): floor(0.2), floor(3.5 / 4) and floor(-0.1).
    const float p[3] = {0.2f, 3.5f, -0.1f};
    const float pt[3] = {1, 2, 3}, n[3] = {0, 1, 0};
    EXPECT_TRUE(cache.Insert(p, dirs[0], pt, n, 11, 22, 1.0f));
    float outP[3], outN[3];
    int32_t a = 0, b = 0;
    // Same cell (y cells are four times taller), same direction class.
    const float near[3] = {0.9f, 0.1f, -0.9f};
    ASSERT_TRUE(cache.Find(near, dirs[0], 1.0f, outP, outN, &a, &b));
    EXPECT_EQ(outP[2], 3);
    EXPECT_EQ(outN[1], 1);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 22);
    EXPECT_FALSE(cache.Find(near, dirs[1], 1.0f, outP, outN, &a, &b)); // other direction class
    // 4.1 / 4 floors to 1, one cell up in y.
    const float otherCell[3] = {0.2f, 4.1f, -0.1f};
    EXPECT_FALSE(cache.Find(otherCell, dirs[0], 1.0f, outP, outN, &a, &b));
    // -0.2 floors to -1. Truncation would give 0 and wrongly share the cell of p.
    const float belowZero[3] = {-0.2f, 3.5f, -0.1f}; // floor, not truncation
    EXPECT_FALSE(cache.Find(belowZero, dirs[0], 1.0f, outP, outN, &a, &b));

    // Inserting into the same cell overwrites.
    const float pt2[3] = {9, 9, 9};
    cache.Insert(near, dirs[0], pt2, n, 5, 6, 1.0f);
    EXPECT_EQ(cache.GetCount(), 1u);
    ASSERT_TRUE(cache.Find(p, dirs[0], 1.0f, outP, outN, &a, &b));
    EXPECT_EQ(outP[0], 9);
    EXPECT_EQ(a, 5);

    // The key: the cell's 12 bytes hashed, exclusive-or the class.
    int32_t cell[3] = {0, 0, -1};
    // The cell is the one worked out for p, and dirs[3] is class 3, hence the 3 in the
    // exclusive-or.
    EXPECT_EQ(CollisionPlaneCache::ComputeKey(p, dirs[3], 1.0f),
              MurmurHash64A(cell, 12, 0xDEADBEEF186726FEull) ^ 3u);
    EXPECT_EQ(MurmurHash64A("", 0, 0), 0u);
    // Converting a NaN or a float beyond the integer range to an integer is undefined in C++, so
    // such coordinates need handling before the cell is computed.
    const float huge[3] = {1e30f, -1e30f, NAN};
    EXPECT_TRUE(cache.Insert(huge, dirs[0], pt, n, 0, 0, 1.0f)); // no undefined conversion
}
