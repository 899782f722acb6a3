/*
 * Checks the box geometry that walking relies on: whether a point is inside, how two heights are
 * ordered, and where neighbouring areas meet. Points and boxes are built from raw fixed-point
 * values, so each limit can be tested one raw step to either side. Shared edges come back through
 * two out points, which then feed a link between areas.
 */
#include <gtest/gtest.h>

#include "game/simulation/WalkArea.h"

using namespace zz::game;

namespace
{
// Raw values are hundredths: R(400) is 4.00.
Fixed R(int32_t raw)
{
    return Fixed::FromRaw(raw);
}
// Box x 0..10, y 0..2, z 0..5.
WalkArea Box()
{
    return WalkArea(R(0), R(0), R(0), R(1000), R(200), R(500));
}
} // namespace

TEST(WalkAreaTest, FacesAreInsideAndTheVerticalMarginIsInclusive)
{
    WalkArea a = Box();
    struct Case
    {
        int32_t x, y, z;
        bool inside;
    } cases[] = {
        {0, 100, 0, true},      {1000, 100, 500, true}, {1001, 100, 0, false},
        {500, 100, -1, false},  {500, 600, 250, true}, // 4.00 above the top
        {500, 601, 250, false}, {500, -400, 250, true}, {500, -401, 250, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(a.Contains(R(c.x), R(c.y), R(c.z), false), c.inside) << c.x << "," << c.y << "," << c.z;
    // With the last argument true the height is ignored, so even y 99.99 is inside.
    EXPECT_TRUE(a.Contains(R(500), R(9999), R(250), true));
    EXPECT_TRUE(a.IsWalkable());
}

TEST(WalkAreaTest, SwappedHeightsBehaveAsTheOrderedBox)
{
    WalkArea up(R(0), R(100), R(0), R(10), R(300), R(10));
    WalkArea down(R(0), R(300), R(0), R(10), R(100), R(10));
    EXPECT_EQ(Fixed::Raw(down.Bottom()), 100);
    EXPECT_EQ(Fixed::Raw(down.Height()), 200);
    EXPECT_EQ(Fixed::Raw(down.MiddleY()), Fixed::Raw(up.MiddleY()));
    // The ordered heights are 100 and 300; with the margin of 400 the range is -300 to 700, and
    // the outer two values miss it by one.
    for (int32_t y : {-301, -300, 700, 701})
        EXPECT_EQ(down.InVerticalRange(R(y)), up.InVerticalRange(R(y))) << y;
    WalkPoint far = up.FarCorner();
    EXPECT_EQ(Fixed::Raw(far.x), 10);
    EXPECT_EQ(Fixed::Raw(far.y), 200);
}

TEST(WalkAreaTest, LevelsAndSharedEdges)
{
    WalkArea a = Box();                                           // middle 1.00
    WalkArea b(R(1000), R(400), R(300), R(2000), R(600), R(900)); // middle 5.00: exactly 4.00 apart
    EXPECT_FALSE(a.SameLevel(b));
    WalkArea c(R(1000), R(399), R(300), R(2000), R(599), R(900)); // 3.99 apart
    EXPECT_TRUE(a.SameLevel(c));
    WalkPoint from{}, to{};
    EXPECT_FALSE(a.SharedEdgeAlongX(b, from, to));
    ASSERT_TRUE(a.SharedEdgeAlongX(c, from, to));
    EXPECT_EQ(Fixed::Raw(from.x), 1000);
    EXPECT_EQ(Fixed::Raw(to.x), 1000);
    EXPECT_EQ(Fixed::Raw(from.y), 200);
    EXPECT_EQ(Fixed::Raw(from.z), 0); // this minZ is not above the other's
    ASSERT_TRUE(c.SharedEdgeAlongX(a, from, to));
    // Asked from c, whose minZ of 300 is above 0, the edge starts at z 900 instead: the result
    // depends on which area is asked.
    EXPECT_EQ(Fixed::Raw(from.z), 900);
    WalkArea far(R(1001), R(0), R(0), R(2000), R(200), R(500));
    EXPECT_FALSE(a.SharedEdgeAlongX(far, from, to));

    // Along Z: the z overlap, x at this area's side; no level test.
    ASSERT_TRUE(a.SharedEdgeAlongZ(b, from, to));
    EXPECT_EQ(Fixed::Raw(from.z), 300);
    EXPECT_EQ(Fixed::Raw(to.z), 500);
    EXPECT_EQ(Fixed::Raw(from.x), 0);
    a.AddLink(WalkAreaLink(&c, from, to), 2);
    EXPECT_EQ(a.links[2].size(), 1u);
    EXPECT_EQ(a.links[2][0].target, &c);
}
