/*
 * Turns shape parameters such as centres, axes and radii into straight world-space segments. The
 * geometry is written once, in templates that take a sink; LineSink sends segments to GameDebug
 * with a duration and depth flag, and GizmoSink sends them to the engine's gizmos. The public
 * methods pick a sink, settle the colour and call the matching template, while the shorter
 * overloads fill in defaults and forward to the full form. Circles inside larger shapes go back
 * through the public circle methods, so they follow those methods' colour rules. Gizmo segments
 * take the engine's current colour, so a GizmoColorScope has to be open before they are drawn.
 */
#include "game/tools/DebugDraw.h"

#include <cmath>

#include "engine-api/Gizmos.h"
#include "engine-api/MathUtil.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/Transform.h"
#include "game/flow/GameDebug.h"
#include "game/network/encoding/KernelErrors.h"

// Sections: segment sinks / shape constructions / timed lines / gizmos.

namespace zz::game
{
namespace
{
using ZazavEngine::Color;
using ZazavEngine::Gizmos;
using ZazavEngine::MathUtil;
using ZazavEngine::Matrix4x4;
using ZazavEngine::Vector3;

constexpr float kDegToRad = 0.017453292f;

// Compares all four components, so a colour with zero alpha but some red, such as (1, 0, 0, 0), is
// passed on as it is. Only a colour equal to (0, 0, 0, 0) is replaced.
Color WhiteIfClear(Color c)
{
    return Color::op_Equality(c, Color{0.0f, 0.0f, 0.0f, 0.0f}) ? Color::get_white() : c;
}

// ---- Segment sinks: where a construction's lines, rays and circles go ----

struct LineSink
{
    Color color;
    float duration;
    bool depthTest;
    void Line(Vector3 p, Vector3 q) const { GameDebug::DrawLine(p, q, color, duration, depthTest); }
    void Ray(Vector3 p, Vector3 d) const { GameDebug::DrawRay(p, d, color, duration, depthTest); }
    // Goes through the public Circle, which swaps a clear colour for white. A cylinder given a
    // clear colour therefore gets white circles, while its straight lines keep the clear one.
    void Circle(Vector3 p, Vector3 up, float r) const { DebugDraw::Circle(p, up, color, r, duration, depthTest); }
};

// Line and Ray don't use the colour field: they draw in whatever colour the engine holds, which
// the caller must have set. The field is there for Circle, which hands it to GizmoCircle.
struct GizmoSink
{
    Color color;
    void Line(Vector3 p, Vector3 q) const { Gizmos::DrawLine(p, q); }
    void Ray(Vector3 p, Vector3 d) const { Gizmos::DrawRay(p, d); }
    void Circle(Vector3 p, Vector3 up, float r) const { DebugDraw::GizmoCircle(p, up, color, r); }
};

// Sets the gizmo colour for its lifetime, then puts the one it found back.
class GizmoColorScope
{
public:
    // The initialiser reads the old colour before the body overwrites it; the other way round the
    // destructor would restore the new colour.
    explicit GizmoColorScope(Color color) : previous(Gizmos::get_color()) { Gizmos::set_color(color); }
    ~GizmoColorScope() { Gizmos::set_color(previous); }
    // A copy would restore the colour a second time, at the end of its own life, so copying is
    // ruled out.
    GizmoColorScope(const GizmoColorScope&) = delete;
    GizmoColorScope& operator=(const GizmoColorScope&) = delete;

private:
    Color previous;
};

// ---- Shape constructions ----

// Two vectors perpendicular to a, each of a's length.
void Basis(Vector3 a, Vector3& forward, Vector3& right)
{
    // Halfway along the turn from a to its opposite is 90 degrees, which gives a perpendicular
    // without choosing a helper axis. Which perpendicular comes out is up to Slerp, so callers
    // rely on the right angles only.
    forward = Vector3::Slerp(a, -a, 0.5f);
    // The cross product of two perpendicular vectors of length 2 has length 4, so it is normalised
    // first and then scaled back to 2.
    right = Vector3::Normalize(Vector3::Cross(a, forward)) * Vector3::Magnitude(a);
}

// Scale is the full length of each arm. With scale 2 the x arm starts 1 to the right of position
// and runs 2 to the left, so the three arms cross at their middles.
template <class Sink> void PointShape(const Sink& sink, Vector3 position, float scale)
{
    const Vector3 axes[3] = {Vector3::get_up(), Vector3::get_right(), Vector3::get_forward()};
    for (const Vector3& u : axes)
        sink.Ray(position + Vector3::op_Division(u * scale, 2.0f), (-u) * scale);
}

// The twelve edges of a box from its corner function: the four of the -y
// face, the four of the +y face, then the four along y.
template <class Sink, class Corner> void BoxShape(const Sink& sink, Corner corner)
{
    for (float sy : {-1.0f, 1.0f})
    {
        sink.Line(corner(-1, sy, -1), corner(1, sy, -1));
        sink.Line(corner(1, sy, -1), corner(1, sy, 1));
        sink.Line(corner(1, sy, 1), corner(-1, sy, 1));
        sink.Line(corner(-1, sy, 1), corner(-1, sy, -1));
    }
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            sink.Line(corner(sx, -1, sz), corner(sx, 1, sz));
}

template <class Sink> void BoundsShape(const Sink& sink, const ZazavEngine::Bounds& bounds)
{
    const Vector3 c = bounds.get_center();
    const Vector3 e = bounds.get_extents();
    // Extents are half sizes, so a sign times an extent reaches the face directly, with no further
    // halving.
    BoxShape(sink, [&](float sx, float sy, float sz) { return c + Vector3{sx * e.x, sy * e.y, sz * e.z}; });
}

template <class Sink, class ToWorld>
void LocalCubeShape(const Sink& sink, Vector3 size, Vector3 center, ToWorld toWorld)
{
    BoxShape(sink,
             [&](float sx, float sy, float sz) {
                 // Size is the full edge length, hence the half: size (2, 4, 6) with signs (1, -1,
                 // 1) gives the offset (1, -2, 3). The centre is added before toWorld, so it is a
                 // position in local space and is transformed along with the corners.
                 return toWorld(center + Vector3{sx * size.x, sy * size.y, sz * size.z} * 0.5f);
             });
}

// Turns the pointer into a reference or throws before a segment is drawn, so a missing transform
// never leaves half a cube.
ZazavEngine::Transform& Given(ZazavEngine::Transform* transform)
{
    if (transform == nullptr)
        throw NullReferenceError("DebugDraw.LocalCube: no transform");
    return *transform;
}

// 90 chords of 4 degrees from position + right, back to the start.
template <class Sink> void CircleShape(const Sink& sink, Vector3 position, Vector3 up, float radius)
{
    // The radius enters here: Basis returns vectors as long as its input, so right and forward
    // both come out with the circle's radius whatever the length of up.
    const Vector3 axis = Vector3::Normalize(up) * radius;
    Vector3 forward, right;
    Basis(axis, forward, right);
    Matrix4x4 m{};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Indices 0 to 2, 4 to 6 and 8 to 10 fill the first three columns with right, axis and
        // forward. A point (x, 0, z) then maps to right * x + forward * z, in the circle's plane.
        // The translation column stays zero, which is why position is added separately at each
        // use.
        m.set_Item(i, (&right.x)[i]);
        m.set_Item(4 + i, (&axis.x)[i]);
        m.set_Item(8 + i, (&forward.x)[i]);
    }
    Vector3 last = position + m.MultiplyPointAffine(Vector3{1.0f, 0.0f, 0.0f});
    // Counting whole degrees makes the loop land exactly on 360, so the number of chords doesn't
    // depend on float rounding.
    for (int32_t degrees = 4; degrees <= 360; degrees += 4)
    {
        const float q = static_cast<float>(degrees) * kDegToRad;
        const Vector3 next = position + m.MultiplyPointAffine(Vector3{std::cos(q), 0.0f, std::sin(q)});
        sink.Line(last, next);
        last = next;
    }
}

// Three world-axis great circles of 36 chords, interleaved step by step.
template <class Sink> void WireSphereShape(const Sink& sink, Vector3 p, float r)
{
    // These are the angle 0 points of the three formulas in the loop, with cosine 1 and sine 0.
    // The order must match that of next, or the first chord of a circle would start on another
    // circle.
    Vector3 last[3] = {p + Vector3{0.0f, 0.0f, r}, p + Vector3{r, 0.0f, 0.0f}, p + Vector3{r, 0.0f, 0.0f}};
    for (int32_t degrees = 10; degrees <= 360; degrees += 10)
    {
        const float q = static_cast<float>(degrees) * kDegToRad;
        const float c = r * std::cos(q);
        const float s = r * std::sin(q);
        const Vector3 next[3] = {p + Vector3{0.0f, s, c}, p + Vector3{c, 0.0f, s}, p + Vector3{c, s, 0.0f}};
        for (int32_t i = 0; i < 3; ++i)
        {
            sink.Line(last[i], next[i]);
            last[i] = next[i];
        }
    }
}

// The axis direction from start to end and two perpendiculars, all three scaled to the radius so
// that they serve directly as offsets from the centre line.
struct CylinderFrame
{
    Vector3 a, forward, right;
};

CylinderFrame CylinderBasis(Vector3 start, Vector3 end, float radius)
{
    CylinderFrame f;
    f.a = Vector3::Normalize(end - start) * radius;
    Basis(f.a, f.forward, f.right);
    return f;
}

// Kept apart from CylinderLines so that the gizmo form can draw these before it sets a colour.
// Circle normalises its up vector, so the length of a doesn't matter here, and the negated axis at
// the end leaves the circle in the same plane.
template <class Sink> void CylinderCircles(const Sink& sink, Vector3 start, Vector3 end, float radius)
{
    const CylinderFrame f = CylinderBasis(start, end, radius);
    sink.Circle(start, f.a, radius);
    sink.Circle(end, -f.a, radius);
    sink.Circle((start + end) * 0.5f, f.a, radius);
}

// Four lines along the side come first, then two crossing diameters on each end face. They meet
// the rims because right and forward are as long as the radius.
template <class Sink> void CylinderLines(const Sink& sink, Vector3 start, Vector3 end, float radius)
{
    const CylinderFrame f = CylinderBasis(start, end, radius);
    const Vector3 r = f.right, fw = f.forward;
    sink.Line(start + r, end + r);
    sink.Line(start - r, end - r);
    sink.Line(start + fw, end + fw);
    sink.Line(start - fw, end - fw);
    sink.Line(start - r, start + r);
    sink.Line(start - fw, start + fw);
    sink.Line(end - r, end + r);
    sink.Line(end - fw, end + fw);
}

// The length of direction is the cone's height, and the angle is measured from the axis to the
// side, so the full opening is twice as wide.
template <class Sink> void ConeShape(const Sink& sink, Vector3 position, Vector3 direction, float angle)
{
    const Vector3 forward = direction;
    const float length = Vector3::Magnitude(direction);
    const Vector3 up = Vector3::Slerp(forward, -forward, 0.5f);
    const Vector3 right = Vector3::Normalize(Vector3::Cross(forward, up)) * length;
    const Vector3 n = Vector3::Normalize(direction);
    // Forward and up are 90 degrees apart, so the angle's share of 90 is the Slerp fraction: 15
    // degrees gives 1/6.
    const float t = angle / 90.0f;
    const Vector3 slanted = Vector3::Slerp(forward, up, t);
    // The plane of the cone's base, facing back to the apex. The distance at which the slanted ray
    // meets it is the length of the cone's side: height 2 at 60 degrees gives 2 / cos 60 = 4.
    const ZazavEngine::Plane farPlane = ZazavEngine::Plane::New(-n, position + forward);
    float dist = 0.0f;
    // From 90 degrees on the slanted ray runs along the base plane: the rays
    // then shrink to the apex instead of reaching out without bound.
    if (!farPlane.Raycast(ZazavEngine::Ray::New(position, slanted), dist) || !(angle < 90.0f))
        dist = 0.0f;
    // One distance serves the four side rays because they lean away from the axis by the same
    // angle.
    sink.Ray(position, Vector3::Normalize(Vector3::Slerp(forward, up, t)) * dist);
    sink.Ray(position, Vector3::Normalize(Vector3::Slerp(forward, -up, t)) * dist);
    sink.Ray(position, Vector3::Normalize(Vector3::Slerp(forward, right, t)) * dist);
    sink.Ray(position, Vector3::Normalize(Vector3::Slerp(forward, -right, t)) * dist);
    // The slanted side's end point relative to the apex. Its distance from the axis end is the
    // base radius: height 2 at 45 degrees gives a side of about 2.83 and a radius of 2. When dist
    // is 0 the rim is the apex itself, and the base radius becomes the length of direction.
    const Vector3 rim = Vector3::Normalize(slanted) * dist;
    sink.Circle(position + forward, n, Vector3::Magnitude(forward - rim));
    sink.Circle(position + forward * 0.5f, n, Vector3::Magnitude(forward * 0.5f - rim * 0.5f));
}

template <class Sink> void CapsuleShape(const Sink& sink, Vector3 start, Vector3 end, float radius)
{
    const Vector3 a = Vector3::Normalize(end - start) * radius;
    Vector3 forward, right;
    Basis(a, forward, right);
    const float height = Vector3::Magnitude(start - end);
    // Half the distance between the two cap centres. Tips 4 apart with radius 1 give 1, so the
    // centres lie 1 inside each tip. Tips closer than twice the radius give 0: both centres fall
    // on the middle, and the shape becomes a sphere that reaches past start and end.
    const float side = MathUtil::MaxFloat(0.0f, height * 0.5f - radius);
    const Vector3 middle = (end + start) * 0.5f;
    const Vector3 s = middle + Vector3::Normalize(start - middle) * side;
    const Vector3 e = middle + Vector3::Normalize(end - middle) * side;
    sink.Circle(s, a, radius);
    sink.Circle(e, -a, radius);
    sink.Line(s + right, e + right);
    sink.Line(s - right, e - right);
    sink.Line(s + forward, e + forward);
    sink.Line(s - forward, e - forward);
    // A quarter circle from the rim offset v to the tip offset w. Both are relative to the centre
    // and as long as the radius, so Slerp between them keeps to the cap's surface.
    struct Arc
    {
        Vector3 v, w, centre;
    };
    const Arc arcs[8] = {{right, -a, s}, {-right, -a, s}, {forward, -a, s}, {-forward, -a, s},
                         {right, a, e},  {-right, a, e},  {forward, a, e},  {-forward, a, e}};
    for (int32_t i = 1; i <= 25; ++i)
    {
        const float t1 = static_cast<float>(i) / 25.0f;
        const float t0 = static_cast<float>(i - 1) / 25.0f;
        // The centre is added after Slerp; interpolating finished positions would bend the arc
        // around the world origin instead.
        for (const Arc& arc : arcs)
            sink.Line(Vector3::Slerp(arc.v, arc.w, t1) + arc.centre, Vector3::Slerp(arc.v, arc.w, t0) + arc.centre);
    }
}

// Defaults for the shorter overloads; kUp also replaces a zero up vector in GizmoCircle.
const Vector3 kUp{0.0f, 1.0f, 0.0f};
const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
} // namespace

// ---- Timed debug lines ----

void DebugDraw::Point(Vector3 position, Color color, float scale, float duration, bool depthTest)
{
    PointShape(LineSink{WhiteIfClear(color), duration, depthTest}, position, scale);
}
void DebugDraw::Point(Vector3 position, float scale, float duration, bool depthTest)
{
    Point(position, kWhite, scale, duration, depthTest);
}

void DebugDraw::Bounds(const ZazavEngine::Bounds& bounds, Color color, float duration, bool depthTest)
{
    BoundsShape(LineSink{color, duration, depthTest}, bounds);
}
void DebugDraw::Bounds(const ZazavEngine::Bounds& bounds, float duration, bool depthTest)
{
    Bounds(bounds, kWhite, duration, depthTest);
}

void DebugDraw::LocalCube(Transform* transform, Vector3 size, Color color, Vector3 center, float duration,
                          bool depthTest)
{
    ZazavEngine::Transform& t = Given(transform);
    LocalCubeShape(LineSink{color, duration, depthTest}, size, center, [&](Vector3 p) { return t.TransformPoint(p); });
}
void DebugDraw::LocalCube(Transform* transform, Vector3 size, Vector3 center, float duration, bool depthTest)
{
    LocalCube(transform, size, kWhite, center, duration, depthTest);
}
void DebugDraw::LocalCube(const Matrix4x4& space, Vector3 size, Color color, Vector3 center, float duration,
                          bool depthTest)
{
    // Runs the corners through the given matrix, so no Transform is needed and there is no null
    // case.
    LocalCubeShape(LineSink{WhiteIfClear(color), duration, depthTest}, size, center,
                   [&](Vector3 p) { return space.MultiplyPointAffine(p); });
}
void DebugDraw::LocalCube(const Matrix4x4& space, Vector3 size, Vector3 center, float duration, bool depthTest)
{
    LocalCube(space, size, kWhite, center, duration, depthTest);
}

// The end point for the circles of timed cylinders, cones and capsules too, so a change here
// alters those shapes as well.
void DebugDraw::Circle(Vector3 position, Vector3 up, Color color, float radius, float duration, bool depthTest)
{
    CircleShape(LineSink{WhiteIfClear(color), duration, depthTest}, position, up, radius);
}
void DebugDraw::Circle(Vector3 position, Color color, float radius, float duration, bool depthTest)
{
    Circle(position, kUp, color, radius, duration, depthTest);
}
void DebugDraw::Circle(Vector3 position, Vector3 up, float radius, float duration, bool depthTest)
{
    Circle(position, up, kWhite, radius, duration, depthTest);
}
void DebugDraw::Circle(Vector3 position, float radius, float duration, bool depthTest)
{
    Circle(position, kUp, kWhite, radius, duration, depthTest);
}

void DebugDraw::WireSphere(Vector3 position, Color color, float radius, float duration, bool depthTest)
{
    WireSphereShape(LineSink{color, duration, depthTest}, position, radius);
}
void DebugDraw::WireSphere(Vector3 position, float radius, float duration, bool depthTest)
{
    WireSphere(position, kWhite, radius, duration, depthTest);
}

void DebugDraw::Cylinder(Vector3 start, Vector3 end, Color color, float radius, float duration, bool depthTest)
{
    const LineSink sink{color, duration, depthTest};
    CylinderCircles(sink, start, end, radius);
    CylinderLines(sink, start, end, radius);
}
void DebugDraw::Cylinder(Vector3 start, Vector3 end, float radius, float duration, bool depthTest)
{
    Cylinder(start, end, kWhite, radius, duration, depthTest);
}

// A longer direction makes a taller and, below 90 degrees, proportionally wider cone. The forms
// without a direction use kUp and so have height 1.
void DebugDraw::Cone(Vector3 position, Vector3 direction, Color color, float angle, float duration, bool depthTest)
{
    ConeShape(LineSink{color, duration, depthTest}, position, direction, angle);
}
void DebugDraw::Cone(Vector3 position, Vector3 direction, float angle, float duration, bool depthTest)
{
    Cone(position, direction, kWhite, angle, duration, depthTest);
}
void DebugDraw::Cone(Vector3 position, Color color, float angle, float duration, bool depthTest)
{
    Cone(position, kUp, color, angle, duration, depthTest);
}
void DebugDraw::Cone(Vector3 position, float angle, float duration, bool depthTest)
{
    Cone(position, kUp, kWhite, angle, duration, depthTest);
}

void DebugDraw::Arrow(Vector3 position, Vector3 direction, Color color, float duration, bool depthTest)
{
    GameDebug::DrawRay(position, direction, color, duration, depthTest);
    // The head's apex sits on the arrow's tip and opens backwards over a third of the shaft. A
    // direction of length 3 gives a head about 1 long with a base radius of about 0.27, so the
    // head grows with the arrow.
    Cone(position + direction, -direction * 0.333f, color, 15.0f, duration, depthTest);
}
void DebugDraw::Arrow(Vector3 position, Vector3 direction, float duration, bool depthTest)
{
    Arrow(position, direction, kWhite, duration, depthTest);
}

void DebugDraw::Capsule(Vector3 start, Vector3 end, Color color, float radius, float duration, bool depthTest)
{
    CapsuleShape(LineSink{color, duration, depthTest}, start, end, radius);
}
void DebugDraw::Capsule(Vector3 start, Vector3 end, float radius, float duration, bool depthTest)
{
    Capsule(start, end, kWhite, radius, duration, depthTest);
}

// ---- Gizmos: the same segments; each shape restores the gizmo colour ----

void DebugDraw::GizmoPoint(Vector3 position, Color color, float scale)
{
    // Must be a named object declared before the drawing call: it holds the colour until the
    // method returns, and an unnamed temporary would restore it at once.
    GizmoColorScope scope(color);
    PointShape(GizmoSink{color}, position, scale);
}
void DebugDraw::GizmoPoint(Vector3 position, float scale)
{
    GizmoPoint(position, kWhite, scale);
}

void DebugDraw::GizmoBounds(const ZazavEngine::Bounds& bounds, Color color)
{
    GizmoColorScope scope(color);
    BoundsShape(GizmoSink{color}, bounds);
}
void DebugDraw::GizmoBounds(const ZazavEngine::Bounds& bounds)
{
    GizmoBounds(bounds, kWhite);
}

void DebugDraw::GizmoLocalCube(Transform* transform, Vector3 size, Color color, Vector3 center)
{
    // Checked before the scope opens, so a missing transform throws with the gizmo colour still
    // untouched.
    ZazavEngine::Transform& t = Given(transform);
    GizmoColorScope scope(color);
    LocalCubeShape(GizmoSink{color}, size, center, [&](Vector3 p) { return t.TransformPoint(p); });
}
void DebugDraw::GizmoLocalCube(Transform* transform, Vector3 size, Vector3 center)
{
    GizmoLocalCube(transform, size, kWhite, center);
}
void DebugDraw::GizmoLocalCube(const Matrix4x4& space, Vector3 size, Color color, Vector3 center)
{
    GizmoColorScope scope(color);
    LocalCubeShape(GizmoSink{color}, size, center, [&](Vector3 p) { return space.MultiplyPointAffine(p); });
}
void DebugDraw::GizmoLocalCube(const Matrix4x4& space, Vector3 size, Vector3 center)
{
    GizmoLocalCube(space, size, kWhite, center);
}

void DebugDraw::GizmoCircle(Vector3 position, Vector3 up, Color color, float radius)
{
    if (Vector3::op_Equality(up, Vector3::get_zero()))
        up = kUp;
    // Worked out once for both the scope and the sink. The scope's copy is the one that shows,
    // since the chords draw in the engine's current colour.
    const Color drawn = WhiteIfClear(color);
    GizmoColorScope scope(drawn);
    CircleShape(GizmoSink{drawn}, position, up, radius);
}
void DebugDraw::GizmoCircle(Vector3 position, Color color, float radius)
{
    GizmoCircle(position, kUp, color, radius);
}
void DebugDraw::GizmoCircle(Vector3 position, Vector3 up, float radius)
{
    GizmoCircle(position, up, kWhite, radius);
}
void DebugDraw::GizmoCircle(Vector3 position, float radius)
{
    GizmoCircle(position, kUp, kWhite, radius);
}

void DebugDraw::GizmoCylinder(Vector3 start, Vector3 end, Color color, float radius)
{
    const GizmoSink sink{color};
    // The circles open and close their own colour scopes, so they don't need the one below; the
    // straight lines after it do.
    CylinderCircles(sink, start, end, radius);
    GizmoColorScope scope(color);
    CylinderLines(sink, start, end, radius);
}
void DebugDraw::GizmoCylinder(Vector3 start, Vector3 end, float radius)
{
    GizmoCylinder(start, end, kWhite, radius);
}

void DebugDraw::GizmoCone(Vector3 position, Vector3 direction, Color color, float angle)
{
    GizmoColorScope scope(color);
    ConeShape(GizmoSink{color}, position, direction, angle);
}
void DebugDraw::GizmoCone(Vector3 position, Vector3 direction, float angle)
{
    GizmoCone(position, direction, kWhite, angle);
}
void DebugDraw::GizmoCone(Vector3 position, Color color, float angle)
{
    GizmoCone(position, kUp, color, angle);
}
void DebugDraw::GizmoCone(Vector3 position, float angle)
{
    GizmoCone(position, kUp, kWhite, angle);
}

void DebugDraw::GizmoArrow(Vector3 position, Vector3 direction, Color color)
{
    GizmoColorScope scope(color);
    Gizmos::DrawRay(position, direction);
    // The cone opens a second scope with the same colour. When that one ends the arrow's colour is
    // back, and the outer scope then restores the caller's.
    GizmoCone(position + direction, -direction * 0.333f, color, 15.0f);
}
void DebugDraw::GizmoArrow(Vector3 position, Vector3 direction)
{
    GizmoArrow(position, direction, kWhite);
}

void DebugDraw::GizmoCapsule(Vector3 start, Vector3 end, Color color, float radius)
{
    // The two cap circles set and restore the colour on their own, and what they restore is the
    // colour set here, so the side lines and arcs that follow still draw in it.
    GizmoColorScope scope(color);
    CapsuleShape(GizmoSink{color}, start, end, radius);
}
void DebugDraw::GizmoCapsule(Vector3 start, Vector3 end, float radius)
{
    GizmoCapsule(start, end, kWhite, radius);
}

} // namespace zz::game
