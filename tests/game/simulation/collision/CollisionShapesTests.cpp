// The named cases of the shape tests; the bulk comparison against the
// Python model is the model suite beside this one.
#include <gtest/gtest.h>

#include "game/simulation/collision/CollisionShapes.h"

namespace
{
using namespace zz::game;

// Checks the overlap, point and ray tests of CollisionTests on hand-picked shapes, with the
// expected results written in raw units. 100 raw make 1.0, so a direction of V(100, 0, 0) has
// length one. The ray cases hand in a RaycastHitF and then look at what the call left in it. Some
// misses still write the normal, so expectations on the hit cover misses too.
FixedVector3 V(int32_t x, int32_t y, int32_t z)
{
    return FixedVector3::FromRaw(x, y, z);
}
// FixedBounds keeps corners, size and centre side by side, so all four are set to agree. For
// 500..700 on x the size is 200 and the centre 500 + 100 = 600.
FixedBounds Box(FixedVector3 min, FixedVector3 max)
{
    FixedBounds b;
    b.min = min;
    b.max = max;
    b.size = max - min;
    b.centre = min + b.size * Fixed::Half;
    return b;
}

TEST(CollisionShapesTest, BoundsSharingAFaceOverlap)
{
    FixedBounds a = Box(V(0, 0, 0), V(100, 100, 100));
    EXPECT_TRUE(CollisionTests::BoundsOverlap(a, Box(V(100, 0, 0), V(200, 100, 100))));
    EXPECT_TRUE(CollisionTests::BoundsOverlap(a, Box(V(100, 100, 100), V(200, 200, 200)))); // a corner
    // A gap of one raw unit, 100 against 101, is enough to separate them.
    EXPECT_FALSE(CollisionTests::BoundsOverlap(a, Box(V(101, 0, 0), V(200, 100, 100))));
}

// The normal is compared on a miss as well, so each row must state what the call leaves there;
// distance and point count only for a hit.
struct RayCase
{
    const char* name;
    FixedVector3 origin, dir;
    int32_t maxDist;
    bool hits;
    int32_t distance;
    FixedVector3 normal, point;
};

TEST(CollisionShapesTest, RayBoundsTable)
{
    // The box spans x 5..7, y and z -1..1.
    FixedBounds b = Box(V(500, -100, -100), V(700, 100, 100));
    // No case writes this as a normal, so finding it afterwards shows the call left the field
    // alone.
    const FixedVector3 untouched = V(7, 8, 9);
    // The reported distance stops 2 raw units short of the face: 500 gives 498 from x = 0, and
    // 1000 - 700 = 300 gives 298 from the other side. The limit is held against the full 500, so
    // 500 hits and 499 misses, and that miss has already written its normal.
    const RayCase cases[] = {
        {"+x onto the face at x = 5", V(0, 0, 0), V(100, 0, 0), Fixed::MaxValue.raw, true, 498, V(-100, 0, 0),
         V(498, 0, 0)},
        {"-x from x = 10", V(1000, 0, 0), V(-100, 0, 0), Fixed::MaxValue.raw, true, 298, V(100, 0, 0), V(702, 0, 0)},
        {"inside, left of the centre", V(550, 50, 0), V(100, 0, 0), Fixed::MaxValue.raw, true, 0, V(-100, 0, 0), V(550, 50, 0)},
        {"inside, at the centre: keeps the normal", V(600, 50, 0), V(100, 0, 0), Fixed::MaxValue.raw, true, 0, untouched, V(600, 50, 0)},
        {"parallel, outside its slab", V(0, 0, 0), V(0, 100, 0), Fixed::MaxValue.raw, false, 0, untouched,
         V(0, 0, 0)},
        {"at exactly the maximum distance", V(0, 0, 0), V(100, 0, 0), 500, true, 498, V(-100, 0, 0), V(498, 0, 0)},
        {"just short of it", V(0, 0, 0), V(100, 0, 0), 499, false, 0, V(-100, 0, 0), V(0, 0, 0)},
        {"pointing away", V(0, 0, 0), V(-100, 0, 0), Fixed::MaxValue.raw, false, 0, untouched, V(0, 0, 0)},
    };
    for (const RayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaycastHitF hit;
        hit.normal = untouched;
        bool ok = CollisionTests::RayBounds(c.origin, c.dir, b, hit, Fixed::FromRaw(c.maxDist));
        EXPECT_EQ(ok, c.hits);
        EXPECT_EQ(hit.normal, c.normal);
        if (c.hits)
        {
            EXPECT_EQ(hit.distance.raw, c.distance);
            EXPECT_EQ(hit.point, c.point);
        }
        EXPECT_EQ(hit._colliderSystem, nullptr); // the colliders set it, never the test
    }
}

TEST(CollisionShapesTest, ALaterAxisRejectingKeepsTheEarlierNormal)
{
    // x sets a normal, y then misses: false, the normal stays written.
    FixedBounds b = Box(V(500, -100, -100), V(700, 100, 100));
    RaycastHitF hit;
    hit.normal = V(1, 2, 3);
    // At 0.71 on both axes the ray enters x at 500 x 100 / 71 = 704 but leaves y at 100 x 100 / 71
    // = 140, so the two spans never meet.
    EXPECT_FALSE(CollisionTests::RayBounds(V(0, 0, 0), V(71, 71, 0), b, hit, Fixed::MaxValue));
    EXPECT_EQ(hit.normal, V(-100, 0, 0));
}

TEST(CollisionShapesTest, RaySphereHitsWithTheReversedDirection)
{
    FixedSphere s{V(1000, 0, 0), Fixed::FromRaw(200)};
    RaycastHitF hit;
    ASSERT_TRUE(CollisionTests::RaySphere(V(0, 0, 0), V(100, 0, 0), s, hit, Fixed::MaxValue));
    EXPECT_EQ(hit.normal, V(-100, 0, 0));
    EXPECT_EQ(hit.distance.raw, 798);
    // From inside, the point is the origin itself and the normal still opposes the ray: -y here,
    // although the origin lies on the +y side of the centre.
    ASSERT_TRUE(CollisionTests::RaySphere(V(1000, 50, 0), V(0, 100, 0), s, hit, Fixed::MaxValue)); // inside
    EXPECT_EQ(hit.distance.raw, 0);
    EXPECT_EQ(hit.point, V(1000, 50, 0));
    EXPECT_EQ(hit.normal, V(0, -100, 0));
}

TEST(CollisionShapesTest, PointInSphereAndSphereSphereRoundDifferently)
{
    // SqrMagnitude truncates each square, Dot the sum once: near the
    // boundary the two disagree by up to two raw units.
    struct Case
    {
        int32_t component, radius;
        bool point, sphere;
    };
    // For 12 against radius 18, the squares truncate to 1 + 1 + 1 = 3 but the sum to 432 / 100 =
    // 4, while the radius squared gives 324 / 100 = 3. So the point test passes on 3 <= 3 and the
    // sphere test fails on 4 <= 3. At 20 both sums are 12 and the tests agree.
    const Case cases[] = {{12, 18, true, false}, {9, 1, true, false}, {20, 35, true, true}, {30, 40, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.component);
        FixedVector3 p = V(c.component, c.component, c.component);
        EXPECT_EQ(CollisionTests::PointInSphere(p, Fixed::Zero, V(0, 0, 0), Fixed::FromRaw(c.radius)), c.point);
        EXPECT_EQ(CollisionTests::SphereSphere(FixedSphere{p, Fixed::Zero}, FixedSphere{V(0, 0, 0), Fixed::FromRaw(c.radius)}),
                  c.sphere);
    }
}

TEST(CollisionShapesTest, DivideWrapsFarOutside)
{
    // (bound - origin) x 100 wraps past 214748.36: a box at x = 214748 seen
    // from the origin is reported behind the ray. Battle coordinates stay
    // far inside this range.
    FixedBounds near = Box(V(21474000, -100, -100), V(21474400, 100, 100));
    FixedBounds far = Box(V(21475000, -100, -100), V(21476000, 100, 100));
    RaycastHitF hit;
    EXPECT_TRUE(CollisionTests::RayBounds(V(0, 0, 0), V(100, 0, 0), near, hit, Fixed::MaxValue));
    EXPECT_FALSE(CollisionTests::RayBounds(V(0, 0, 0), V(100, 0, 0), far, hit, Fixed::MaxValue));
}

TEST(CollisionShapesTest, ThickTestsUseGrownShapes)
{
    FixedBounds b = Box(V(500, -100, -100), V(700, 100, 100));
    RaycastHitF hit;
    // At y = 150 a thin ray would pass over the box; grown by 100 it reaches y = 200 and its near
    // face moves to x = 400, hence 398.
    ASSERT_TRUE(CollisionTests::RayBoundsThick(V(0, 150, 0), Fixed::FromRaw(100), V(100, 0, 0), b, hit, Fixed::MaxValue));
    EXPECT_EQ(hit.distance.raw, 398);
    EXPECT_EQ(hit.point, V(498, 150, 0)); // distance + radius along the ray
    FixedOrientedBox o;
    o.center = V(600, 0, 0);
    o.halfExtents = V(100, 100, 100);
    o.axes[0] = V(0, 0, -100), o.axes[1] = V(0, 100, 0), o.axes[2] = V(100, 0, 0);
    // The world +x ray runs along axes[2], so the normal comes back on local z, not as world -x.
    ASSERT_TRUE(CollisionTests::RayOrientedBox(V(0, 0, 0), V(100, 0, 0), o, hit, Fixed::MaxValue));
    EXPECT_EQ(hit.distance.raw, 498);
    EXPECT_EQ(hit.normal, V(0, 0, -100)); // in the box's own frame
    EXPECT_EQ(hit.point, V(498, 0, 0));
    // The radius widens the half extent: 710 is 110 from the centre, just within 100 + 10, and 720
    // is 120 away.
    EXPECT_TRUE(CollisionTests::PointInOrientedBox(V(710, 0, 0), Fixed::FromRaw(10), o));
    EXPECT_FALSE(CollisionTests::PointInOrientedBox(V(720, 0, 0), Fixed::FromRaw(10), o));
}

} // namespace
