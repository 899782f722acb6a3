/*
 * Answers overlap, point and ray queries on spheres, axis-aligned boxes and oriented boxes in
 * fixed-point arithmetic. Overlap tests with a sphere compare squared distances, which avoids a
 * square root, and shapes that just touch count as overlapping. The box ray tests all end in
 * RayBounds: an oriented box is first moved into its own local space, and a thick ray is handled
 * by growing the target by the ray's radius. The ray tests expect a unit direction, since they use
 * the ray parameter as a distance.
 */
#include "game/simulation/collision/CollisionShapes.h"

#include "game/network/encoding/GameBinary.h"

namespace zz::game
{

// Shared working shapes, overwritten by each thick or oriented ray test, so those tests must not
// run on several threads at once.
FixedSphere CollisionTests::scratchSphere;
FixedBounds CollisionTests::scratchBounds;
FixedBounds CollisionTests::scratchLocalBounds;

namespace
{
Fixed Sq(Fixed s)
{
    return s.Square();
}
Fixed Comp(const FixedVector3& v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}
// Three rows of truncated products summed x, y, z.
FixedVector3 Rows(const FixedVector3& r0, const FixedVector3& r1, const FixedVector3& r2, const FixedVector3& v)
{
    return {r0.x * v.x + r0.y * v.y + r0.z * v.z, r1.x * v.x + r1.y * v.y + r1.z * v.z,
            r2.x * v.x + r2.y * v.y + r2.z * v.z};
}
} // namespace

// The box's axes form the columns of a row-major matrix, so m[1] is axes[1].x.
FixedMatrix3 FixedOrientedBox::LocalToWorldMatrix() const
{
    FixedMatrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r * 3 + c] = Comp(axes[c], r);
    return m;
}

// The axes form the rows here, the transpose of LocalToWorldMatrix. That is its inverse only while
// the axes are perpendicular and of unit length.
FixedMatrix3 FixedOrientedBox::WorldToLocalMatrix() const
{
    FixedMatrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r * 3 + c] = Comp(axes[r], c);
    return m;
}

FixedVector3 FixedOrientedBox::WorldToLocalPoint(const FixedVector3& p) const
{
    return WorldToLocalDirection(p - center);
}

FixedVector3 FixedOrientedBox::WorldToLocalDirection(const FixedVector3& v) const
{
    return Rows(axes[0], axes[1], axes[2], v);
}

FixedVector3 FixedOrientedBox::LocalToWorldDirection(const FixedVector3& v) const
{
    return FixedVector3::TransformByMatrix(v, LocalToWorldMatrix());
}

void FixedVectorPair::Write(GameBinaryWriter& writer) const
{
    FixedVector3::Write(first, writer);
    FixedVector3::Write(second, writer);
}

void FixedVectorPair::Read(GameBinaryReader& reader)
{
    first = FixedVector3::Zero();
    second = FixedVector3::Zero();
    FixedVector3::Read(first, reader);
    FixedVector3::Read(second, reader);
}

// One separated axis is enough to rule out an overlap. The comparisons are strict, so a box ending
// at 5 overlaps one starting at 5.
bool CollisionTests::BoundsOverlap(const FixedBounds& a, const FixedBounds& b)
{
    if (a.max.x < b.min.x || a.min.x > b.max.x) return false;
    if (a.max.y < b.min.y || a.min.y > b.max.y) return false;
    if (a.max.z < b.min.z || a.min.z > b.max.z) return false;
    return true;
}

// Squared distance from a value to a range, zero inside it. For the range 2 to 5, 1 gives 1, 7
// gives 4 and 3 gives 0.
Fixed CollisionTests::AxisDistanceSquared(Fixed v, Fixed lo, Fixed hi)
{
    if (v < lo) return Sq(lo - v);
    if (v > hi) return Sq(v - hi);
    return Fixed::Zero;
}

Fixed CollisionTests::BoundsDistanceSquared(const FixedVector3& p, const FixedBounds& b)
{
    return (AxisDistanceSquared(p.x, b.min.x, b.max.x) + AxisDistanceSquared(p.y, b.min.y, b.max.y)) +
           AxisDistanceSquared(p.z, b.min.z, b.max.z);
}

// A centre inside the box has distance zero, so it overlaps even with radius 0.
bool CollisionTests::SphereBounds(const FixedSphere& s, const FixedBounds& b)
{
    return BoundsDistanceSquared(s.centre, b) <= s.radius * s.radius;
}

bool CollisionTests::SphereSphere(const FixedSphere& a, const FixedSphere& b)
{
    FixedVector3 d = a.centre - b.centre;
    Fixed r = a.radius + b.radius;
    // Radii 2 and 3 with centres 5 apart compare 25 with 25, which still counts as an overlap.
    return FixedVector3::Dot(d, d) <= r * r;
}

bool CollisionTests::PointInSphere(const FixedVector3& p, Fixed pointRadius, const FixedVector3& c, Fixed r)
{
    return FixedVector3::SqrMagnitude(p - c) <= Sq(pointRadius + r);
}

// The margin moves each face outwards and leaves the corners square. With a box ending at 5 on
// each axis and margin 1, the point (6, 6, 6) is inside, although a sphere of radius 1 there would
// miss the box.
bool CollisionTests::PointInBounds(const FixedVector3& p, Fixed m, const FixedBounds& b)
{
    FixedVector3 mm{m, m, m};
    FixedVector3 lo = b.min - mm, hi = b.max + mm;
    if (p.x > hi.x || p.x < lo.x) return false;
    if (p.y > hi.y || p.y < lo.y) return false;
    if (p.z > hi.z || p.z < lo.z) return false;
    return true;
}

// Projects the offset from the centre onto each axis, clamps it to the half extent and walks back
// out from the centre. With half extent 2, a projection of 5 becomes 2 and one of 1 stays. A point
// inside comes back as itself, up to rounding.
FixedVector3 CollisionTests::ClosestPointOnOrientedBox(const FixedVector3& p, const FixedOrientedBox& o)
{
    FixedVector3 d = p - o.center;
    FixedVector3 q = o.center;
    for (int i = 0; i < 3; ++i)
    {
        Fixed f = FixedVector3::Dot(d, o.axes[i]);
        Fixed e = Comp(o.halfExtents, i);
        if (f > e) f = e;
        if (f < -e) f = -e;
        q = q + o.axes[i] * f;
    }
    return q;
}

bool CollisionTests::PointInOrientedBox(const FixedVector3& p, Fixed r, const FixedOrientedBox& o)
{
    FixedVector3 q = ClosestPointOnOrientedBox(p, o);
    return FixedVector3::SqrMagnitude(p - q) <= Sq(r);
}

bool CollisionTests::SphereOrientedBox(const FixedSphere& s, const FixedOrientedBox& o)
{
    FixedVector3 q = ClosestPointOnOrientedBox(s.centre, o);
    FixedVector3 d = q - s.centre;
    return FixedVector3::Dot(d, d) <= s.radius * s.radius;
}

// Narrows the interval of ray parameters that lie inside the box, one axis at a time; an empty
// interval is a miss. From x = 0 towards +x, a box from 4 to 6 gives 4 to 6, a normal of Left and
// a distance of 4 less SkinWidth. The normal may already be overwritten when this returns false,
// so hit is meaningful only on true.
bool CollisionTests::RayBounds(const FixedVector3& o, const FixedVector3& dir, const FixedBounds& b, RaycastHitF& hit,
                               Fixed maxDist)
{
    static constexpr FixedVector3 kNeg[3] = {FixedVector3::Left(), FixedVector3::Down(), FixedVector3::Back()};
    static constexpr FixedVector3 kPos[3] = {FixedVector3::Right(), FixedVector3::Up(), FixedVector3::Forward()};
    // Starting at zero rejects a box wholly behind the origin, because its far parameter is
    // negative.
    Fixed tmin = Fixed::Zero, tmax = Fixed::MaxValue;
    for (int a = 0; a < 3; ++a)
    {
        Fixed oa = Comp(o, a), da = Comp(dir, a), lo = Comp(b.min, a), hi = Comp(b.max, a);
        // A ray parallel to this pair of faces cannot be divided by its zero component; it can hit
        // only if it starts between them.
        if (da == Fixed::Zero)
        {
            if (oa < lo || oa > hi) return false;
            continue;
        }
        Fixed t1 = (lo - oa) / da, t2 = (hi - oa) / da;
        // When the direction is negative the ray enters through the max face, so near and far
        // trade places and the normal flips.
        bool swap = t1 > t2;
        Fixed nearT = swap ? t2 : t1, farT = swap ? t1 : t2;
        tmin = FixedMath::Max(tmin, nearT);
        tmax = FixedMath::Min(tmax, farT);
        if (tmin > tmax) return false;
        if (tmin == nearT)
            hit.normal = swap ? kPos[a] : kNeg[a];
        else if (tmin == farT)
            hit.normal = swap ? kNeg[a] : kPos[a];
        else if (tmin == Fixed::Zero)
        {
            Fixed ca = Comp(b.centre, a);
            if (oa < ca)
                hit.normal = kNeg[a];
            else if (oa > ca)
                hit.normal = kPos[a];
        }
    }
    if (!(tmin <= maxDist)) return false;
    // Stops short of the surface by SkinWidth, but not behind the origin. The range check above
    // uses the distance before this step.
    hit.distance = FixedMath::Max(tmin - SkinWidth, Fixed::Zero);
    hit.point = o + dir * hit.distance;
    return true;
}

bool CollisionTests::RayBoundsThick(const FixedVector3& o, Fixed r, const FixedVector3& dir, const FixedBounds& b,
                                    RaycastHitF& hit, Fixed maxDist)
{
    FixedVector3 rr{r, r, r};
    scratchBounds = b;
    scratchBounds.min = b.min - rr;
    scratchBounds.max = b.max + rr;
    if (!RayBounds(o, dir, scratchBounds, hit, maxDist)) return false;
    // The distance is how far the thick ray's centre travels, while the point lies r further on.
    // With the box from 4 to 6 and r = 1, the grown box starts at 3, and the point lands at 4 less
    // SkinWidth.
    hit.point = o + dir * (hit.distance + r);
    return true;
}

// Solves t*t + 2*b*t + c = 0 for the nearer root. From 0 towards a sphere at 10 with radius 2, b
// is -10, c is 96 and the discriminant is 4, so t is 8.
bool CollisionTests::RaySphere(const FixedVector3& o, const FixedVector3& dir, const FixedSphere& s, RaycastHitF& hit,
                               Fixed maxDist)
{
    FixedVector3 m = o - s.centre;
    Fixed b = FixedVector3::Dot(m, dir);
    Fixed c = FixedVector3::Dot(m, m) - s.radius * s.radius;
    // The origin is outside the sphere and the ray heads away from it.
    if (c > Fixed::Zero && b > Fixed::Zero) return false;
    Fixed disc = b * b - c;
    if (disc < Fixed::Zero) return false;
    Fixed t = (-b) - FixedMath::Sqrt(disc);
    // An origin inside the sphere gives a negative root, which counts as a hit at distance zero.
    if (t < Fixed::Zero) t = Fixed::Zero;
    if (!(t <= maxDist)) return false;
    hit.distance = FixedMath::Max(t - SkinWidth, Fixed::Zero);
    hit.point = o + dir * hit.distance;
    // The normal faces back along the ray; it is not the sphere's surface normal.
    hit.normal = FixedVector3::Negate(dir);
    return true;
}

// Unlike RayBoundsThick, the point is not moved on by r, so it stays at the position of the ray's
// centre.
bool CollisionTests::RaySphereThick(const FixedVector3& o, Fixed r, const FixedVector3& dir, const FixedSphere& s,
                                    RaycastHitF& hit, Fixed maxDist)
{
    scratchSphere.centre = s.centre;
    scratchSphere.radius = s.radius + r;
    return RaySphere(o, dir, scratchSphere, hit, maxDist);
}

bool CollisionTests::RayOrientedBox(const FixedVector3& o, const FixedVector3& dir, const FixedOrientedBox& ob,
                                    RaycastHitF& hit, Fixed maxDist)
{
    scratchLocalBounds.centre = FixedVector3::Zero();
    scratchLocalBounds.size = ob.halfExtents * Fixed::Two;
    scratchLocalBounds.min = FixedVector3::Negate(ob.halfExtents);
    scratchLocalBounds.max = ob.halfExtents;
    FixedVector3 lo = ob.WorldToLocalPoint(o), ld = ob.WorldToLocalDirection(dir);
    if (!RayBounds(lo, ld, scratchLocalBounds, hit, maxDist)) return false;
    // Rotating and then adding the centre undoes WorldToLocalPoint. The distance needs no
    // conversion, as a rotation keeps lengths.
    hit.point = ob.LocalToWorldDirection(hit.point) + ob.center;
    return true;
}

bool CollisionTests::RayOrientedBoxThick(const FixedVector3& o, Fixed r, const FixedVector3& dir,
                                         const FixedOrientedBox& ob, RaycastHitF& hit, Fixed maxDist)
{
    FixedVector3 rr{r, r, r};
    scratchLocalBounds.centre = FixedVector3::Zero();
    scratchLocalBounds.size = ob.halfExtents * Fixed::Two;
    scratchLocalBounds.min = FixedVector3::Negate(ob.halfExtents) - rr;
    scratchLocalBounds.max = ob.halfExtents + rr;
    FixedVector3 lo = ob.WorldToLocalPoint(o), ld = ob.WorldToLocalDirection(dir);
    if (!RayBounds(lo, ld, scratchLocalBounds, hit, maxDist)) return false;
    // Built from the world-space ray, so nothing has to be turned back from local space.
    hit.point = o + dir * (hit.distance + r);
    return true;
}

} // namespace zz::game
