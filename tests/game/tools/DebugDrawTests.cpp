// Debug shapes as the engine receives them: the debug-line and gizmo
// bindings are replaced by recorders writing into a fixed table, so the
// segments, their colours and the heap can all be checked.
#include <cmath>
#include <functional>

#include "Runtime/Memory/MemoryManager.h"
#include "engine-api/Gizmos.h"
#include "engine-api/Transform.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/tools/DebugDraw.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::Color;
using ZazavEngine::Vector3;

// One line as the bindings received it. Gizmo lines carry neither a duration nor a depth flag, and
// RecordGizmoLine stores -1 for both.
struct Segment
{
    Vector3 from, to;
    Color color;
    float duration;
    int32_t depthTest;
};
// Well above the largest shape here, 384 segments. The table is static so that recording takes no
// heap block while blocks are being counted.
constexpr int kCapacity = 1024;
Segment g_Segments[kCapacity];
int g_Count = 0;
// Four different channels, unlike any colour the tests draw with, so a colour that was not
// restored is noticed.
Color g_GizmoColor{0.25f, 0.5f, 0.75f, 1.0f};
long g_HeapBlocks = 0;

void RecordLine(const Vector3* a, const Vector3* b, const Color* c, float duration, int32_t depthTest)
{
    if (g_Count < kCapacity)
        g_Segments[g_Count] = {*a, *b, *c, duration, depthTest};
    // Counting goes on when the table is full, so Record can report a shape that outgrew it.
    ++g_Count;
}
void RecordGizmoLine(const Vector3* a, const Vector3* b)
{
    // Gizmo lines have no colour argument; they take the gizmo colour current at the time of the
    // call, as set through SetGizmoColor.
    RecordLine(a, b, &g_GizmoColor, -1.0f, -1);
}
void GetGizmoColor(Color* c)
{
    *c = g_GizmoColor;
}
void SetGizmoColor(const Color* c)
{
    g_GizmoColor = *c;
}
// Moves a point by 10 along x, enough to tell world space from local space in the transform cube
// test.
void ShiftedPoint(ZazavEngine::Transform*, Vector3* p, Vector3* out)
{
    *out = {p->x + 10.0f, p->y, p->z};
}
void CountHeap(MemLabelIdentifier, size_t)
{
    ++g_HeapBlocks;
}

const Color kClear{0, 0, 0, 0};
const Color kWhite{1, 1, 1, 1};

// Compares each component within eps. An eps of 0 asks for equal values, and a NaN component makes
// the result false.
bool Same(Vector3 a, Vector3 b, float eps = 1e-4f)
{
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}
bool SameColor(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class DebugDrawTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        // The registered names spell out the full signature, and they must match those the engine
        // bindings look up for the recorders to be called.
        script::AddInternalCall("ZazavEngine.Debug::INTERNAL_CALL_DrawLine(ZazavEngine.Vector3&,ZazavEngine.Vector3&,"
                                "ZazavEngine.Color&,System.Single,System.Boolean)",
                                &RecordLine);
        script::AddInternalCall("ZazavEngine.Gizmos::INTERNAL_CALL_DrawLine(ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                                &RecordGizmoLine);
        script::AddInternalCall("ZazavEngine.Gizmos::INTERNAL_get_color(ZazavEngine.Color&)", &GetGizmoColor);
        script::AddInternalCall("ZazavEngine.Gizmos::INTERNAL_set_color(ZazavEngine.Color&)", &SetGizmoColor);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_TransformPoint(ZazavEngine.Transform,"
                                "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                                &ShiftedPoint);
        transform = script::New<ZazavEngine::Transform>();
        // The heap observer sees the manager's allocators once they are set
        // up (before that everything comes from the unobserved fallback).
        static const bool active = []
        {
            // The initialiser of a static local runs once per process, so later tests do not
            // initialise the manager again.
            GetMemoryManager().ThreadInitialize(64 * 1024);
            return true;
        }();
        (void)active;
    }
    // Draws once to warm up, then records the segments of a second call and
    // counts the heap blocks it took.
    int Record(const std::function<void()>& draw)
    {
        // Work done on first use, which may allocate, happens in this call and stays out of the
        // count.
        draw();
        g_Count = 0;
        g_HeapBlocks = 0;
        // The observer is set around the second call alone, so blocks taken by the test's own
        // containers and checks are not counted.
        MemoryManager::SetHeapAllocationObserver(&CountHeap);
        draw();
        MemoryManager::SetHeapAllocationObserver(nullptr);
        EXPECT_LE(g_Count, kCapacity);
        return g_Count;
    }
    // Returns a copy, since the next Record overwrites the table; tests that compare two shapes
    // depend on this.
    std::vector<Segment> Segments() const { return {g_Segments, g_Segments + g_Count}; }
    int CountColor(Color c) const
    {
        int n = 0;
        for (int i = 0; i < g_Count; ++i)
            n += SameColor(g_Segments[i].color, c) ? 1 : 0;
        return n;
    }

    ZazavEngine::Transform* transform = nullptr;
    // Centre and half sizes: the corners lie 0.5, 1 and 2 away from (1, 2, 3).
    ZazavEngine::Bounds box{{1, 2, 3}, {0.5f, 1, 2}};
    Vector3 p{1, 2, 3};
};

// One shape in its line form and its gizmo form, with the counts both must give. The gizmo is
// empty where a shape has no such form, and callers test for that.
struct ShapeCase
{
    const char* name;
    std::function<void(Color)> lines;
    std::function<void(Color)> gizmo;
    int segments;
    int whiteWhenClear; // segments an all-zero colour turns white
    // The same for the gizmo form: only circles turn white there.
    int GizmoWhiteWhenClear() const
    {
        // The choice goes by name, so these strings must stay equal to the names in Shapes.
        return std::string(name) == "point" || std::string(name) == "matrix cube" ? 0 : whiteWhenClear;
    }
};

// Builds the table that the shape tests loop over. The lambdas capture by copy, including the
// object box refers to, so they stay valid after the return; the transform is copied as a pointer
// and must outlive them.
std::vector<ShapeCase> Shapes(ZazavEngine::Transform* t, const ZazavEngine::Bounds& box)
{
    const Vector3 p{1, 2, 3}, d{0, 0, 2}, e{3, 2, 3};
    const ZazavEngine::Matrix4x4 m = ZazavEngine::Matrix4x4::get_identity();
    // Every line form passes 2.5 and false, which lets one test check both on each segment. The
    // counts build on the 90 segments of a circle: a cone has two circles and 4 rays, 184, and an
    // arrow adds its shaft, 185. A cylinder has three circles and 8 straight lines, 278. White for
    // a clear colour falls on the circles, hence 180, 180 and 270.
    return {
        {"point", [=](Color c) { DebugDraw::Point(p, c, 2, 2.5f, false); },
         [=](Color c) { DebugDraw::GizmoPoint(p, c, 2); }, 3, 3},
        {"bounds", [=](Color c) { DebugDraw::Bounds(box, c, 2.5f, false); },
         [=](Color c) { DebugDraw::GizmoBounds(box, c); }, 12, 0},
        {"transform cube",
         [=](Color c) {
             DebugDraw::LocalCube(t, {1, 2, 3}, c, p, 2.5f, false);
         },
         [=](Color c) {
             DebugDraw::GizmoLocalCube(t, {1, 2, 3}, c, p);
         },
         12, 0},
        {"matrix cube",
         [=](Color c) {
             // Unlike the transform form above, the matrix form turns all 12 edges white for a
             // clear colour.
             DebugDraw::LocalCube(m, {1, 2, 3}, c, p, 2.5f, false);
         },
         [=](Color c) {
             DebugDraw::GizmoLocalCube(m, {1, 2, 3}, c, p);
         },
         12, 12},
        {"circle", [=](Color c) { DebugDraw::Circle(p, d, c, 1.5f, 2.5f, false); },
         [=](Color c) { DebugDraw::GizmoCircle(p, d, c, 1.5f); }, 90, 90},
        {"wire sphere", [=](Color c) { DebugDraw::WireSphere(p, c, 1.5f, 2.5f, false); }, nullptr, 108, 0},
        {"cylinder", [=](Color c) { DebugDraw::Cylinder(p, e, c, 0.5f, 2.5f, false); },
         [=](Color c) { DebugDraw::GizmoCylinder(p, e, c, 0.5f); }, 278, 270},
        {"cone", [=](Color c) { DebugDraw::Cone(p, d, c, 30, 2.5f, false); },
         [=](Color c) { DebugDraw::GizmoCone(p, d, c, 30); }, 184, 180},
        {"arrow", [=](Color c) { DebugDraw::Arrow(p, d, c, 2.5f, false); },
         [=](Color c) { DebugDraw::GizmoArrow(p, d, c); }, 185, 180},
        {"capsule", [=](Color c) { DebugDraw::Capsule(p, e, c, 0.5f, 2.5f, false); },
         [=](Color c) { DebugDraw::GizmoCapsule(p, e, c, 0.5f); }, 384, 180},
    };
}

TEST_F(DebugDrawTest, EachShapeDrawsItsSegmentsWithoutTheHeap)
{
    const Color red{1, 0, 0, 1};
    for (const ShapeCase& s : Shapes(transform, box))
    {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Record([&] { s.lines(red); }), s.segments);
        EXPECT_EQ(g_HeapBlocks, 0);
        // The colour count equals the segment count, so no segment was drawn in another colour.
        EXPECT_EQ(CountColor(red), s.segments);
        for (const Segment& seg : Segments())
        {
            ASSERT_EQ(seg.duration, 2.5f);
            ASSERT_EQ(seg.depthTest, 0);
        }
    }
    // The counter does see the heap (through a volatile the compiler cannot drop the pair).
    static int* volatile block = nullptr;
    Record(
        []
        {
            block = new int(1);
            delete block;
        });
    // Without this check, the zero counts above could also come from an observer that is not
    // called at all.
    EXPECT_GE(g_HeapBlocks, 1);
}

TEST_F(DebugDrawTest, AClearColourTurnsWhiteOnlyForPointMatrixCubeAndCircles)
{
    for (const ShapeCase& s : Shapes(transform, box))
    {
        SCOPED_TRACE(s.name);
        Record([&] { s.lines(kClear); });
        EXPECT_EQ(CountColor(kWhite), s.whiteWhenClear);
        // The two counts add up to all segments, so no third colour appears. For the cylinder that
        // is 270 white and 8 clear.
        EXPECT_EQ(CountColor(kClear), s.segments - s.whiteWhenClear);
    }
}

TEST_F(DebugDrawTest, GizmoFormsDrawTheSameSegmentsAndRestoreTheColour)
{
    const Color before = g_GizmoColor;
    const Color green{0, 1, 0, 1};
    for (const ShapeCase& s : Shapes(transform, box))
    {
        // The wire sphere has no gizmo form.
        if (!s.gizmo)
            continue;
        SCOPED_TRACE(s.name);
        Record([&] { s.lines(green); });
        // Copied before the gizmo run, which records into the same table.
        std::vector<Segment> lines = Segments();
        Record([&] { s.gizmo(green); });
        std::vector<Segment> gizmos = Segments();
        ASSERT_EQ(gizmos.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
        {
            // Both forms must compute identical points in the same order, hence the tolerance of
            // 0.
            ASSERT_TRUE(Same(gizmos[i].from, lines[i].from, 0) && Same(gizmos[i].to, lines[i].to, 0)) << i;
            ASSERT_TRUE(SameColor(gizmos[i].color, green)) << i;
        }
        // The shape sets the gizmo colour for its own lines and must put back the one it found.
        EXPECT_TRUE(SameColor(g_GizmoColor, before));
        EXPECT_EQ(g_HeapBlocks, 0);

        // An all-zero colour: white circles, every other segment left clear.
        Record([&] { s.gizmo(kClear); });
        EXPECT_EQ(CountColor(kWhite), s.GizmoWhiteWhenClear());
        EXPECT_EQ(CountColor(kClear), s.segments - s.GizmoWhiteWhenClear());
        EXPECT_TRUE(SameColor(g_GizmoColor, before));
    }
}

TEST_F(DebugDrawTest, PointBoundsSphereAndCubesLieWhereTheySay)
{
    // These overloads take no colour. The point is three lines of length 2, each with its middle
    // at p.
    Record([&] { DebugDraw::Point(p, 2, 0, true); });
    for (const Segment& s : Segments())
    {
        EXPECT_TRUE(Same((s.from + s.to) * 0.5f, p));
        EXPECT_FLOAT_EQ(Vector3::Distance(s.from, s.to), 2.0f);
    }
    Record([&] { DebugDraw::Bounds(box, 0, true); });
    for (const Segment& s : Segments())
        for (Vector3 q : {s.from, s.to})
        {
            // Both ends of an edge are corners, so each coordinate is exactly one half size away
            // from the centre.
            EXPECT_FLOAT_EQ(std::fabs(q.x - 1), 0.5f);
            EXPECT_FLOAT_EQ(std::fabs(q.y - 2), 1.0f);
            EXPECT_FLOAT_EQ(std::fabs(q.z - 3), 2.0f);
        }
    Record([&] { DebugDraw::WireSphere(p, 1.5f, 0, true); });
    for (const Segment& s : Segments())
        EXPECT_NEAR(Vector3::Distance(s.from, p), 1.5f, 1e-5f);
    // The transform takes the corners to world space; each edge has one length.
    Record([&] { DebugDraw::LocalCube(transform, {2, 2, 2}, Vector3{0, 0, 0}, 0, true); });
    for (const Segment& s : Segments())
    {
        // A cube of size 2 around the origin has x at -1 and 1, which the transform moves to 9 and
        // 11. Corners left in local space would fail.
        EXPECT_FLOAT_EQ(std::fabs(s.from.x - 10), 1.0f);
        EXPECT_FLOAT_EQ(Vector3::Distance(s.from, s.to), 2.0f);
    }
    // A null transform raises the runtime's null reference error instead of drawing.
    EXPECT_THROW(DebugDraw::LocalCube(nullptr, {1, 1, 1}, p, 0, true), NullReferenceError);
}

TEST_F(DebugDrawTest, CirclesCloseAroundTheirAxisAndAZeroAxisCollapses)
{
    // The axis has length 3 while the radius stays 1.5, so the length of the axis must not scale
    // the circle.
    const Vector3 up{0, 0, 3};
    Record([&] { DebugDraw::Circle(p, up, 1.5f, 0, true); });
    std::vector<Segment> segs = Segments();
    ASSERT_EQ(segs.size(), 90u);
    // The last segment ends where the first began; with the check in the loop, the 90 segments
    // form one closed ring.
    EXPECT_TRUE(Same(segs.back().to, segs.front().from));
    for (size_t i = 0; i < segs.size(); ++i)
    {
        EXPECT_NEAR(Vector3::Distance(segs[i].from, p), 1.5f, 1e-4f);
        // A zero dot product puts the point in the plane through p at a right angle to the axis.
        EXPECT_NEAR(Vector3::Dot(segs[i].from - p, up), 0.0f, 1e-4f);
        if (i > 0)
        {
            EXPECT_TRUE(Same(segs[i].from, segs[i - 1].to));
        }
    }
    // A zero axis gives no direction to build the ring from: all 90 segments are still drawn, each
    // shrunk to the centre.
    Record([&] { DebugDraw::Circle(p, Vector3{0, 0, 0}, 1.5f, 0, true); });
    for (const Segment& s : Segments())
        EXPECT_TRUE(Same(s.from, p) && Same(s.to, p));
    // The gizmo circle draws a zero axis around (0, 1, 0) instead.
    Record([&] { DebugDraw::GizmoCircle(p, Vector3{0, 0, 0}, 1.5f); });
    ASSERT_EQ(g_Count, 90);
    for (const Segment& s : Segments())
    {
        EXPECT_NEAR(Vector3::Distance(s.from, p), 1.5f, 1e-4f);
        // Around (0, 1, 0) the ring lies flat, so y keeps the value of the centre.
        EXPECT_NEAR(s.from.y, p.y, 1e-4f);
    }
}

TEST_F(DebugDrawTest, ConeRaysAndRimsFollowTheAngle)
{
    const Vector3 d{0, 0, 2};
    // The segments come in a fixed order that the indices below rely on: 4 rays, 90 segments of
    // the base rim, then 90 of the rim halfway along.
    Record([&] { DebugDraw::Cone(p, d, 0, 0, true); });
    std::vector<Segment> segs = Segments();
    for (int i = 0; i < 4; ++i) // rays along the axis, |direction| long
    {
        EXPECT_TRUE(Same(segs[static_cast<size_t>(i)].from, p));
        EXPECT_TRUE(Same(segs[static_cast<size_t>(i)].to, p + d));
    }
    for (size_t i = 4; i < segs.size(); ++i) // both circles of radius 0
    {
        const Vector3 centre = i < 94 ? p + d : p + d * 0.5f;
        EXPECT_TRUE(Same(segs[i].from, centre)) << i;
    }
    Record([&] { DebugDraw::Cone(p, d, 45, 0, true); });
    segs = Segments();
    // The rim radius is the length times the tangent of the angle: at 45 degrees, 2 * 1 = 2. A ray
    // then runs 2 along the axis and 2 outwards, about 2.83 long.
    for (size_t i = 4; i < 94; ++i) // the base rim has radius |direction|
        EXPECT_NEAR(Vector3::Distance(segs[i].from, p + d), 2.0f, 1e-4f) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(Vector3::Distance(segs[static_cast<size_t>(i)].to, p), 2.0f * std::sqrt(2.0f), 1e-4f);

    // Right angles and more: rays at the apex, every point finite.
    for (float angle : {90.0f, 120.0f, NAN})
    {
        EXPECT_EQ(Record([&] { DebugDraw::Cone(p, d, angle, 0, true); }), 184);
        for (int i = 0; i < g_Count; ++i)
        {
            const Segment& s = g_Segments[i];
            // One NaN or infinite coordinate makes the whole sum non-finite, so a single test
            // covers all six.
            ASSERT_TRUE(std::isfinite(s.from.x + s.from.y + s.from.z + s.to.x + s.to.y + s.to.z)) << angle;
        }
        EXPECT_TRUE(Same(g_Segments[0].to, p)) << angle;
    }

    // The arrow's head points from the tip back along the shaft.
    Record([&] { DebugDraw::Arrow(p, d, 0, true); });
    segs = Segments();
    EXPECT_TRUE(Same(segs[0].from, p) && Same(segs[0].to, p + d));
    for (int i = 1; i <= 4; ++i)
    {
        const Segment& s = segs[static_cast<size_t>(i)];
        EXPECT_TRUE(Same(s.from, p + d));
        // A negative dot product means that the ray runs against the direction of the shaft.
        EXPECT_LT(Vector3::Dot(s.to - s.from, d), 0.0f);
        // The head is 0.333 of the shaft long with an angle of 15 degrees, so a slanted ray
        // measures 0.666 / cos 15, about 0.69. The last factor turns degrees into radians.
        EXPECT_NEAR(Vector3::Distance(s.from, s.to), 2.0f * 0.333f / std::cos(15.0f * 0.017453292f), 1e-4f);
    }
}

TEST_F(DebugDrawTest, ACapsuleWithoutLengthCollapsesToItsMiddle)
{
    // Equal ends leave no axis, so all 384 segments are drawn as points at p.
    Record([&] { DebugDraw::Capsule(p, p, 0.5f, 0, true); });
    ASSERT_EQ(g_Count, 384);
    for (const Segment& s : Segments())
        ASSERT_TRUE(Same(s.from, p) && Same(s.to, p));
    // A long capsule: its caps reach the tips.
    const Vector3 end{1, 2, 7};
    Record([&] { DebugDraw::Capsule(p, end, 0.5f, 0, true); });
    float lowest = 1e9f, highest = -1e9f;
    for (const Segment& s : Segments())
        for (Vector3 q : {s.from, s.to})
        {
            lowest = std::min(lowest, q.z);
            highest = std::max(highest, q.z);
        }
    // The two given points are the tips of the capsule, caps included. Were they the centres of
    // the caps, z would run from 2.5 to 7.5 instead of 3 to 7.
    EXPECT_NEAR(lowest, 3.0f, 1e-4f);
    EXPECT_NEAR(highest, 7.0f, 1e-4f);
}

} // namespace
