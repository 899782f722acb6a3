// The neighbour grid's box query: walking the items gives what walking the
// cells gives, and boxes spanning the whole coordinate range stay cheap.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Navigation/Crowd.h"

namespace
{
struct OwnedGrid
{
    std::vector<SpatialBucketItem> items;
    std::vector<uint16_t> buckets;
    SpatialBucketGrid grid;

    OwnedGrid(int capacity, int bucketCount, float cellSize) : items(size_t(capacity)), buckets(size_t(bucketCount))
    {
        grid.items = items.data();
        grid.capacity = capacity;
        grid.buckets = buckets.data();
        grid.bucketCount = bucketCount;
        grid.inverseX = grid.inverseZ = 1.0f / cellSize;
        grid.Clear();
    }
};

std::vector<uint16_t> Query(const SpatialBucketGrid& g, bool byItems, float x0, float z0, float x1, float z1, int max)
{
    std::vector<uint16_t> ids(size_t(max) + 1, 0xBEEF);
    const int n = byItems ? g.QueryGridByItems(x0, z0, x1, z1, ids.data(), max)
                          : g.QueryGridByCells(x0, z0, x1, z1, ids.data(), max);
    EXPECT_EQ(ids[size_t(max)], 0xBEEF) << "wrote past max";
    ids.resize(size_t(n));
    return ids;
}

TEST(CrowdGridTest, ItemWalkListsWhatTheCellWalkLists)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-12.0f, 12.0f), size(0.0f, 3.0f);
    for (int round = 0; round < 40; ++round)
    {
        OwnedGrid owned(512, 64, 1.0f);
        const int boxes = 1 + int(rng() % 40);
        for (int b = 0; b < boxes; ++b)
        {
            const float x = pos(rng), z = pos(rng), r = size(rng);
            owned.grid.Insert(uint16_t(b), x - r, z - r, x + r, z + r);
        }
        for (int q = 0; q < 20; ++q)
        {
            const float x = pos(rng), z = pos(rng), rx = size(rng) * 3.0f, rz = size(rng) * 3.0f;
            for (int max : {1, 4, 64})
                ASSERT_EQ(Query(owned.grid, true, x - rx, z - rz, x + rx, z + rz, max),
                          Query(owned.grid, false, x - rx, z - rz, x + rx, z + rz, max))
                    << "round " << round << " query " << q << " max " << max;
        }
    }
}

TEST(CrowdGridTest, HugeBoxesAnswerNearestFirstWithoutWalkingEveryCell)
{
    OwnedGrid owned(64, 64, 1.0f);
    SpatialBucketGrid& g = owned.grid;
    g.Insert(1, 0.2f, 0.2f, 0.8f, 0.8f);     // cell (0, 0)
    g.Insert(2, 5.2f, 0.2f, 5.8f, 0.8f);     // cell (5, 0)
    g.Insert(3, -2.8f, -2.8f, -2.2f, -2.2f); // cell (-3, -3)
    // A member of radius 1e30 fills the rest of the items from the range's
    // far corner and stretches the grid over all 2^32 cells.
    g.Insert(4, -1e30f, -1e30f, 1e30f, 1e30f);
    ASSERT_EQ(g.used, 64);
    ASSERT_EQ(g.minX, -32768);
    ASSERT_EQ(g.maxX, 32767);

    uint16_t ids[8];
    // Centred near the origin: the box's centre cell is (0, 0) or next to it.
    const int n = g.QueryGrid(-1e30f, -1e30f, 1e30f, 1e30f, ids, 8);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 3);
    EXPECT_EQ(ids[2], 2);
    EXPECT_EQ(ids[3], 4); // its items sit at the range's corner
    EXPECT_EQ(g.QueryGrid(-1e30f, -1e30f, 1e30f, 1e30f, ids, 2), 2);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 3);
}
} // namespace
