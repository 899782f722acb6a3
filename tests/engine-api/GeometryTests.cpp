// Rect, Plane, Ray and the two hit records: containment and overlap edges,
// the edge setters, ordering, equality and hash, plane distances and ray
// casts, ray directions, the hit records' layout and marshalling.

#include <cmath>
#include <type_traits>

#include "tests/engine-api/MathApiFixture.h"

using namespace math_api_test;
using ZazavEngine::Plane;
using ZazavEngine::Ray;
using ZazavEngine::RaycastHit;
using ZazavEngine::RaycastHit2D;
using ZazavEngine::Rect;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

namespace
{
// Adds nothing to the base fixture. Each test builds its own values, so the tests share no state
// and can run in any order.
class GeometryTest : public MathApiTest
{
};

// Reads the stored fields instead of the getters, so a getter that is wrong in the same way as a
// setter cannot hide the error. The comparison is exact, so callers use numbers whose sums and
// differences a float holds exactly.
void ExpectRect(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_EQ(r.m_XMin, x);
    EXPECT_EQ(r.m_YMin, y);
    EXPECT_EQ(r.m_Width, w);
    EXPECT_EQ(r.m_Height, h);
}
} // namespace

TEST_F(GeometryTest, ContainmentIncludesTheLowerEdgesOnly)
{
    // On each axis the range is half open: 0 is inside and 10 is outside. 9.999 stays in, and a
    // NaN coordinate is out because comparisons with NaN are false.
    Rect r{0, 0, 10, 10};
    struct Case
    {
        Vector2 p;
        bool inside;
    } cases[] = {
        {{0, 0}, true},   {{9.999f, 5}, true},   {{10, 5}, false},
        {{5, 10}, false}, {{-0.001f, 5}, false}, {{5, std::nanf("")}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << " " << c.p.y;
        EXPECT_EQ(r.Contains(Vector3{c.p.x, c.p.y, 1e9f}), c.inside); // z ignored
    }
    // A negative width is not reordered: x would have to be at least 0 and below -10, which no
    // number is, so even a point between the two edges is outside. A zero width leaves an empty
    // range in the same way.
    EXPECT_FALSE(Rect({0, 0, -10, 10}).Contains(Vector2{-5, 5}));
    EXPECT_FALSE(Rect({0, 0, 0, 10}).Contains(Vector2{0, 5}));
}

TEST_F(GeometryTest, OverlapIsStrictAndInverseOnlyOnRequest)
{
    Rect a{0, 0, 10, 10};
    EXPECT_FALSE(a.Overlaps({10, 0, 10, 10})); // touching
    EXPECT_FALSE(a.Overlaps({0, 10, 10, 10}));
    EXPECT_TRUE(a.Overlaps({9.5f, 9.5f, 1, 1}));
    // The edges run from 0 down to -10, so without the flag no overlap is found with a rectangle
    // at -5 to -4. Put in order the span is -10 to 0, which holds it.
    Rect inverse{0, 0, -10, -10};
    Rect small{-5, -5, 1, 1};
    EXPECT_FALSE(inverse.Overlaps(small));
    EXPECT_FALSE(inverse.Overlaps(small, false));
    EXPECT_TRUE(inverse.Overlaps(small, true));
    // The flag has to reorder the argument as well as the rectangle the call is made on.
    EXPECT_TRUE(small.Overlaps(inverse, true));
}

TEST_F(GeometryTest, EdgeSettersKeepTheOppositeEdge)
{
    Rect r{0, 0, 10, 10};
    // Moving the lower edge to 2 keeps the upper one at 10, so the width becomes 8. set_x below
    // moves the whole rectangle and keeps the width at 10.
    r.set_xMin(2);
    ExpectRect(r, 2, 0, 8, 10);
    r = {0, 0, 10, 10};
    r.set_x(2);
    ExpectRect(r, 2, 0, 10, 10);
    r = {0, 0, 10, 10};
    r.set_xMax(4);
    ExpectRect(r, 0, 0, 4, 10);
    // Starting at 1 separates the upper edge from the size: the upper edge is 11, so a lower edge
    // of 3 gives height 8, and then an upper edge of 5 gives 5 - 3 = 2.
    r = {1, 1, 10, 10};
    r.set_yMin(3);
    ExpectRect(r, 1, 3, 10, 8);
    r.set_yMax(5);
    ExpectRect(r, 1, 3, 10, 2);
    EXPECT_EQ(r.get_xMax(), 11.0f);
    // 1 + 10 / 2 = 6 and 3 + 2 / 2 = 4.
    EXPECT_TRUE(r.get_center().Equals(Vector2{6, 4}));
    EXPECT_TRUE(r.get_max().Equals(Vector2{11, 5}));
    EXPECT_TRUE(r.get_size().Equals(Vector2{10, 2}));

    // MinMaxRect only subtracts, 1 - 5 = -4, and leaves the order as given. OrderMinMax then swaps
    // the edges of each axis whose size is negative.
    Rect mm = Rect::MinMaxRect(5, 5, 1, 1);
    ExpectRect(mm, 5, 5, -4, -4);
    ExpectRect(Rect::OrderMinMax(mm), 1, 1, 4, 4);
    ExpectRect(Rect::OrderMinMax({0, 0, 3, -2}), 0, -2, 3, 2);
    ExpectRect(Rect::New(Vector2{1, 2}, Vector2{3, 4}), 1, 2, 3, 4);
}

TEST_F(GeometryTest, RectEqualityIsExactAndTheHashShiftsTheWidth)
{
    Rect a{1, 2, 3, 4};
    EXPECT_TRUE(a == Rect({1, 2, 3, 4}));
    EXPECT_FALSE(a != Rect({1, 2, 3, 4}));
    // The literal rounds to the next float above 4, so one step of difference already makes the
    // rectangles unequal.
    EXPECT_TRUE(a != Rect({1, 2, 3, 4.0000005f}));
    // The operators follow float comparison, where NaN differs from itself, but Equals on a boxed
    // value treats NaN as equal to NaN. It still takes -0 and 0 as equal, and it refuses another
    // type holding the same four numbers.
    Rect n{std::nanf(""), 0, 1, 1};
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    EXPECT_TRUE(n.Equals(Boxed(n)));
    EXPECT_TRUE(Rect({-0.0f, 0, 1, 1}).Equals(Boxed(Rect{0, 0, 1, 1})));
    EXPECT_FALSE(a.Equals(Boxed(ZazavEngine::Vector4{1, 2, 3, 4})));
    // One component at a time is 1.0f, bits 0x3F800000, which shows its shift: x none, width left
    // by 2, y right by 2, height right by 1.
    EXPECT_EQ(static_cast<uint32_t>(Rect({1, 0, 0, 0}).GetHashCode()), 0x3F800000u);
    EXPECT_EQ(static_cast<uint32_t>(Rect({0, 0, 1, 0}).GetHashCode()), 0xFE000000u);
    EXPECT_EQ(static_cast<uint32_t>(Rect({0, 1, 0, 0}).GetHashCode()), 0x0FE00000u);
    EXPECT_EQ(static_cast<uint32_t>(Rect({0, 0, 0, 1}).GetHashCode()), 0x1FC00000u);
    EXPECT_EQ(Utf8(Rect({1, 2.5f, -3, 0}).ToString()), "(x:1.00, y:2.50, width:-3.00, height:0.00)");
    // The runtime's float texts, not the C library's.
    EXPECT_EQ(Utf8(Rect({INFINITY, -INFINITY, std::nanf(""), -0.0f}).ToString()),
              "(x:Infinity, y:-Infinity, width:NaN, height:0.00)");
}

TEST_F(GeometryTest, PlanesKeepTheGivenNormalsDistance)
{
    // The stored normal is scaled to length 1, but the distance comes from the normal as given:
    // -(2 * 1) = -2. The plane's own point therefore measures 1 - 2 = -1.
    Plane p = Plane::New(Vector3{0, 2, 0}, Vector3{0, 1, 0});
    EXPECT_TRUE(p.get_normal().Equals(Vector3{0, 1, 0}));
    EXPECT_EQ(p.get_distance(), -2.0f);
    EXPECT_EQ(p.GetDistanceToPoint({0, 1, 0}), -1.0f); // not 0
    Plane unit = Plane::New(Vector3{0, 1, 0}, Vector3{0, 1, 0});
    EXPECT_EQ(unit.get_distance(), -1.0f);
    EXPECT_EQ(unit.GetDistanceToPoint({0, 1, 0}), 0.0f);
    EXPECT_EQ(unit.GetDistanceToPoint({5, 3, -2}), 2.0f);

    // The normal is the cross product of b - a and c - a, here z cross x = +y, so swapping the
    // last two points would flip it. The bits are compared because -0 and 0 are equal as floats.
    Plane three = Plane::New(Vector3{0, 0, 0}, Vector3{0, 0, 1}, Vector3{1, 0, 0});
    EXPECT_TRUE(three.get_normal().Equals(Vector3{0, 1, 0}));
    EXPECT_EQ(BitsOf(three.get_distance()), 0x80000000u); // -dot(normal, a) of a zero point
    Plane raised = Plane::New(Vector3{0, 2, 0}, Vector3{0, 2, 1}, Vector3{1, 2, 0});
    EXPECT_EQ(raised.get_distance(), -2.0f);
}

TEST_F(GeometryTest, RaycastsWriteEnterOnEveryPath)
{
    Plane ground{{0, 1, 0}, 0};
    struct Case
    {
        Vector3 direction;
        bool hit;
        float enter;
    } cases[] = {
        {{0, -1, 0}, true, 5},
        {{0, 1, 0}, false, -5},
        {{1, 0, 0}, false, 0},
        {{0, 0, 0}, false, 0},
    };
    for (const Case& c : cases)
    {
        Ray ray = Ray::New({0, 5, 0}, c.direction);
        // A value no case expects, so a path that leaves enter unwritten shows up. From height 5,
        // the downward ray gives 5, the upward one -5 with no hit, and a ray with no y component
        // gives 0.
        float enter = 123;
        EXPECT_EQ(ground.Raycast(ray, enter), c.hit) << c.direction.x << " " << c.direction.y;
        EXPECT_EQ(enter, c.enter);
    }
    float enter = 1;
    // A hit needs a distance above 0, so 0 itself does not count.
    EXPECT_FALSE(ground.Raycast(Ray::New({3, 0, 0}, {0, -1, 0}), enter)); // starting on the plane
    EXPECT_EQ(enter, 0.0f);
}

TEST_F(GeometryTest, RaysNormaliseTheirDirection)
{
    Ray r = Ray::New({1, 2, 3}, {0, 0, 3});
    EXPECT_TRUE(r.get_direction().Equals(Vector3{0, 0, 1}));
    EXPECT_TRUE(r.GetPoint(2).Equals(Vector3{1, 2, 5}));
    Ray zero = Ray::New({1, 2, 3}, {0, 0, 0});
    EXPECT_TRUE(zero.get_direction().Equals(Vector3{0, 0, 0}));
    EXPECT_TRUE(zero.GetPoint(100).Equals(Vector3{1, 2, 3}));
    // A direction this short is treated as zero instead of being scaled up to length 1.
    EXPECT_TRUE(Ray::New({0, 0, 0}, {0, 0, 1e-5f}).get_direction().Equals(Vector3{0, 0, 0}));
    EXPECT_EQ(Utf8(r.ToString()), "Origin: (1.0, 2.0, 3.0), Dir: (0.0, 0.0, 1.0)");
}

TEST_F(GeometryTest, HitRecordsHoldTheirColliderAndRefuseMarshalling)
{
    static_assert(std::is_trivially_copyable_v<RaycastHit> && std::is_trivially_copyable_v<RaycastHit2D>);
    // Two vectors of 12 bytes put the face index at 24, the distance follows at 28, and the
    // pointer comes after the two UV floats. The 2D record has three vectors of 8 bytes before its
    // distance.
    static_assert(offsetof(RaycastHit, m_FaceID) == 24 && offsetof(RaycastHit, m_UV) == 32 &&
                  offsetof(RaycastHit, m_Collider) == 40);
    static_assert(offsetof(RaycastHit2D, m_Distance) == 24 && offsetof(RaycastHit2D, m_Collider) == 32);
    script::Class* k = script::ClassOf<RaycastHit>();
    ASSERT_EQ(script::ClassGetFieldCount(k), 6);
    script::Field* collider = script::ClassGetField(k, 5);
    EXPECT_STREQ(script::FieldGetName(collider), "m_Collider");
    EXPECT_EQ(script::TypeGetKind(script::FieldGetType(collider)), script::kTypeClass);
    EXPECT_STREQ(script::FieldGetName(script::ClassGetField(script::ClassOf<RaycastHit2D>(), 4)), "m_Fraction");

    auto* hitObject =
        static_cast<ZazavEngine::Object*>(script::ObjectNew(script::ClassFromName(engine, "ZazavEngine", "Object")));
    RaycastHit hit{{1, 2, 3}, {0, 1, 0}, -1, 4.5f, {0.25f, 0.75f}, hitObject};
    EXPECT_TRUE(hit.get_point().Equals(Vector3{1, 2, 3}));
    EXPECT_EQ(hit.get_distance(), 4.5f);
    EXPECT_EQ(hit.get_collider(), hitObject); // as stored, no engine call
    RaycastHit2D hit2{{1, 1}, {2, 2}, {0, 1}, 3, 0.5f, nullptr};
    EXPECT_EQ(hit2.get_fraction(), 0.5f);
    EXPECT_EQ(hit2.get_collider(), nullptr);

    // Starts zeroed, so a distance still 0 after the call shows that the 4.5 was not copied before
    // the exception.
    ZazavEngine::RaycastHitNative native{};
    script::Object* e = RaisedBy([&] { ZazavEngine::RaycastHit_ToNative(hit, native); });
    EXPECT_EQ(ClassName(e), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(
        MessageOf(e),
        "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported.");
    EXPECT_EQ(native.distance, 0.0f); // nothing copied
    e = RaisedBy([&] { ZazavEngine::RaycastHit_FromNative(native, hit); });
    EXPECT_EQ(
        MessageOf(e),
        "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported.");
    EXPECT_EQ(hit.get_distance(), 4.5f);
    // Called outside RaisedBy: unlike the two conversions, the cleanup has to return normally.
    ZazavEngine::RaycastHit_Cleanup(native);
    ZazavEngine::RaycastHit2DNative native2{};
    EXPECT_EQ(MessageOf(RaisedBy([&] { ZazavEngine::RaycastHit2D_ToNative(hit2, native2); })),
              "Cannot marshal field 'm_Collider' of type 'RaycastHit2D': Reference type field marshaling is not "
              "supported.");
    EXPECT_EQ(MessageOf(RaisedBy([&] { ZazavEngine::RaycastHit2D_FromNative(native2, hit2); })),
              "Cannot marshal field 'm_Collider' of type 'RaycastHit2D': Reference type field marshaling is not "
              "supported.");
    ZazavEngine::RaycastHit2D_Cleanup(native2);
}
