#pragma once
// The fixed-point shapes of the collision world and the static tests between
// them. Every comparison is on raw values and the exact rounding of each
// operation matters (Dot divides the summed products once, SqrMagnitude each
// product): peers must agree bit for bit. The thick ray tests build their
// grown shapes in static scratch fields, so one caller at a time.
#include <cstdint>
#include <type_traits>

#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{

class CollisionBody;
class GameBinaryWriter;
class GameBinaryReader;

// Axis-aligned box; the owner keeps min/max = centre -/+ size / 2.
struct FixedBounds
{
    FixedVector3 centre;
    FixedVector3 size;
    FixedVector3 min;
    FixedVector3 max;
};
static_assert(sizeof(FixedBounds) == 48 && std::is_trivially_copyable_v<FixedBounds>);

struct FixedSphere
{
    FixedVector3 centre;
    Fixed radius;
};
static_assert(sizeof(FixedSphere) == 16 && std::is_trivially_copyable_v<FixedSphere>);

// A box on its own three axes (expected unit and orthogonal).
class FixedOrientedBox
{
public:
    FixedVector3 center;
    FixedVector3 halfExtents;
    FixedVector3 axes[3];

    // Row-major; its columns are the axes.
    FixedMatrix3 LocalToWorldMatrix() const;
    // The transpose: its rows are the axes.
    FixedMatrix3 WorldToLocalMatrix() const;
    FixedVector3 WorldToLocalPoint(const FixedVector3& p) const;
    FixedVector3 WorldToLocalDirection(const FixedVector3& v) const;
    FixedVector3 LocalToWorldDirection(const FixedVector3& v) const;
};
using BoxShape = FixedOrientedBox;

// What a ray test reports; the collider that was hit is set by the collider.
struct RaycastHitF
{
    CollisionBody* _colliderSystem = nullptr;
    Fixed distance;
    FixedVector3 normal;
    FixedVector3 point;

    CollisionBody* get_colliderSystem() const { return _colliderSystem; }
    void set_colliderSystem(CollisionBody* value) { _colliderSystem = value; }
};

// An element of data records' arrays: two vectors written first, second.
struct FixedVectorPair
{
    FixedVector3 first;
    FixedVector3 second;
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
};

class CollisionTests
{
public:
    static constexpr Fixed SkinWidth = Fixed::FromParts(0, 0, 2);

    static bool BoundsOverlap(const FixedBounds& a, const FixedBounds& b);
    static bool SphereBounds(const FixedSphere& s, const FixedBounds& b);
    static bool SphereSphere(const FixedSphere& a, const FixedSphere& b);
    static bool SphereOrientedBox(const FixedSphere& s, const FixedOrientedBox& o);
    static bool PointInSphere(const FixedVector3& p, Fixed pointRadius, const FixedVector3& c, Fixed r);
    static bool PointInBounds(const FixedVector3& p, Fixed margin, const FixedBounds& b);
    static bool PointInOrientedBox(const FixedVector3& p, Fixed radius, const FixedOrientedBox& o);
    static Fixed AxisDistanceSquared(Fixed v, Fixed lo, Fixed hi);
    static Fixed BoundsDistanceSquared(const FixedVector3& p, const FixedBounds& b);
    static FixedVector3 ClosestPointOnOrientedBox(const FixedVector3& p, const FixedOrientedBox& o);
    static bool RayBounds(const FixedVector3& o, const FixedVector3& dir, const FixedBounds& b, RaycastHitF& hit,
                          Fixed maxDist);
    static bool RayBoundsThick(const FixedVector3& o, Fixed r, const FixedVector3& dir, const FixedBounds& b,
                               RaycastHitF& hit, Fixed maxDist);
    static bool RaySphere(const FixedVector3& o, const FixedVector3& dir, const FixedSphere& s, RaycastHitF& hit,
                          Fixed maxDist);
    static bool RaySphereThick(const FixedVector3& o, Fixed r, const FixedVector3& dir, const FixedSphere& s,
                               RaycastHitF& hit, Fixed maxDist);
    static bool RayOrientedBox(const FixedVector3& o, const FixedVector3& dir, const FixedOrientedBox& ob,
                               RaycastHitF& hit, Fixed maxDist);
    static bool RayOrientedBoxThick(const FixedVector3& o, Fixed r, const FixedVector3& dir,
                                    const FixedOrientedBox& ob, RaycastHitF& hit, Fixed maxDist);

private:
    static FixedSphere scratchSphere;
    static FixedBounds scratchBounds;
    static FixedBounds scratchLocalBounds;
};

} // namespace zz::game
