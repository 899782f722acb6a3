// The arena's box map: point queries on raw bounds and the contact passes,
// checked against every pair of boxes.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <tuple>

#include "game/scene/SceneBoxMap.h"

namespace
{
using namespace zz::game;

FixedVector3 P(int32_t x, int32_t y, int32_t z)
{
    return FixedVector3::FromRaw(x, y, z);
}
SurfaceBox Box(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1)
{
    return SurfaceBox::FromCorners(P(x0, y0, z0), P(x1, y1, z1));
}

TEST(SceneBoxMapTest, PointQueriesUseInclusiveRawBoundsAndListOrder)
{
    SceneBoxMap map;
    EXPECT_EQ(map.GetFloorHeight(P(0, 0, 0)).raw, INT32_MIN);
    EXPECT_FALSE(map.SecondaryContainsPoint(P(0, 0, 0), false));

    auto boxes = std::make_shared<FixedBoxList>();
    boxes->push_back(Box(0, 100, 0, 1000, 100, 1000));
    boxes->push_back(Box(500, 900, 500, 2000, 900, 2000)); // higher, overlaps the first
    map.Build(boxes);
    EXPECT_EQ(map.GetMainBoxes().get(), boxes.get()); // kept, not copied

    struct Case
    {
        FixedVector3 p;
        int32_t floor;
        bool inside;
    } cases[] = {
        {P(1000, -5000, 1000), 100, true}, // x = max x, z = max z, y ignored
        {P(0, 0, 0), 100, true},
        {P(700, 0, 700), 100, true},   // both: the earlier box wins
        {P(1500, 0, 1500), 900, true}, // only the second
        {P(-1, 0, 0), INT32_MIN, false},
        {P(2001, 0, 2001), INT32_MIN, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(map.GetFloorHeight(c.p).raw, c.floor) << c.p.x.raw;
        EXPECT_EQ(map.ContainsPoint(c.p, false), c.inside) << c.p.x.raw;
    }
    // activeOnly skips boxes without a game object.
    EXPECT_FALSE(map.ContainsPoint(P(0, 0, 0), true));
    EXPECT_FALSE(map.SecondaryContainsPoint(P(0, 0, 0), false));
    map.SetSecondaryBoxes(std::make_shared<FixedBoxList>(FixedBoxList{Box(-10, 0, -10, -5, 0, -5)}));
    EXPECT_TRUE(map.SecondaryContainsPoint(P(-5, 0, -10), false));
    EXPECT_FALSE(map.SecondaryContainsPoint(P(-4, 0, -10), false));
}

TEST(SceneBoxMapTest, BuildLinksZNeighboursOnTwoAndZeroAndXNeighboursOnOneAndThree)
{
    auto boxes = std::make_shared<FixedBoxList>();
    boxes->push_back(Box(0, 0, 1000, 1000, 0, 2000)); // 0: north of 1
    boxes->push_back(Box(0, 0, 0, 1000, 0, 1000));    // 1
    boxes->push_back(Box(1000, 0, 0, 2000, 0, 1000)); // 2: east of 1
    boxes->push_back(Box(5000, 0, 5000, 6000, 0, 6000)); // 3: alone
    SceneBoxMap map;
    map.Build(boxes);
    const FixedBoxList& b = *boxes;
    // z pass (sorted by min z): 1 before 0, so 1 gets 0 on list 2, 0 gets 1 on list 0.
    bool found = false;
    for (const BoxContact& c : b[1].contacts[2])
        if (c.other == 0)
        {
            found = true;
            EXPECT_EQ(c.first.z.raw, 1000);
            EXPECT_EQ(c.second.z.raw, 1000);
            EXPECT_EQ(c.first.x.raw, 0);
            EXPECT_EQ(c.second.x.raw, 1000);
        }
    EXPECT_TRUE(found);
    auto has = [&](int32_t box, int32_t side, int32_t other) {
        for (const BoxContact& c : b[static_cast<size_t>(box)].contacts[static_cast<size_t>(side)])
            if (c.other == other)
                return true;
        return false;
    };
    EXPECT_TRUE(has(0, 0, 1));
    // x pass: 1 before 2 (same min z, smaller min x): 1's list 1, 2's list 3.
    EXPECT_TRUE(has(1, 1, 2));
    EXPECT_TRUE(has(2, 3, 1));
    for (int side = 0; side < 4; ++side)
        EXPECT_TRUE(b[3].contacts[static_cast<size_t>(side)].empty());
    // Lists are appended to, not cleared.
    size_t before = b[1].contacts[2].size();
    map.Build(boxes);
    EXPECT_EQ(b[1].contacts[2].size(), 2 * before);
    EXPECT_THROW(boxes->at(0).AddContact({}, 4), std::out_of_range);
}

// The early-outs are only sound for increasing order: every touching pair
// of a random layout is found by each pass.
TEST(SceneBoxMapTest, EachPassFindsEveryTouchingPair)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> pos(-3000, 3000), size(1, 1500), level(0, 2);
    auto boxes = std::make_shared<FixedBoxList>();
    for (int i = 0; i < 120; ++i)
    {
        int32_t x = pos(rng), z = pos(rng), y = level(rng) * 40;
        boxes->push_back(Box(x, y, z, x + size(rng), y, z + size(rng)));
    }
    SceneBoxMap map;
    map.Build(boxes);
    std::set<std::pair<int32_t, int32_t>> expected;
    for (int32_t i = 0; i < 120; ++i)
        for (int32_t j = i + 1; j < 120; ++j)
        {
            FixedVector3 a, c;
            if ((*boxes)[static_cast<size_t>(i)].Overlaps((*boxes)[static_cast<size_t>(j)], a, c))
                expected.insert({i, j});
        }
    ASSERT_FALSE(expected.empty());
    for (auto [earlier, later] : {std::pair{2, 0}, std::pair{1, 3}})
    {
        std::set<std::pair<int32_t, int32_t>> got;
        for (int32_t i = 0; i < 120; ++i)
        {
            for (const BoxContact& c : (*boxes)[static_cast<size_t>(i)].contacts[static_cast<size_t>(earlier)])
                got.insert({std::min(i, c.other), std::max(i, c.other)});
            for (const BoxContact& c : (*boxes)[static_cast<size_t>(i)].contacts[static_cast<size_t>(later)])
                got.insert({std::min(i, c.other), std::max(i, c.other)});
        }
        EXPECT_EQ(got, expected) << "pass with lists " << earlier << "/" << later;
    }
}
} // namespace
