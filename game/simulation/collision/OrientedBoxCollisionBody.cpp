/*
 * Keeps a rotated box in world space and answers point and ray queries against it. Awake loads the
 * settings, and UpdateShape rebuilds the box from the follow target or from the body's own centre
 * and size. The queries read the box as the last update left it, so they must come after one.
 */
#include "game/simulation/collision/OrientedBoxCollisionBody.h"

#include <cmath>

#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/collision/QueryColliders.h"

namespace zz::game
{

namespace
{
struct F3
{
    float x, y, z;
};
float Dot(F3 a, F3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
F3 Normalized(F3 v)
{
    float m = std::sqrt(Dot(v, v));
    return m > 1e-5f ? F3{v.x / m, v.y / m, v.z / m} : F3{0, 0, 0};
}
F3 Minus(F3 a, F3 b, float s)
{
    return {a.x - b.x * s, a.y - b.y * s, a.z - b.z * s};
}
} // namespace

void OrientedBoxCollisionBody::Awake()
{
    CollisionBody::Awake();
    box = FixedOrientedBox();
    anchor = GetComponent<FixedAnchor>();
    center = settings.center.Value();
    size = settings.size.Value();
    offset = settings.offset.Value();
    extents = settings.extents.Value();
    // The anchor has to be fetched by now, since GetCenter and GetSize prefer it to the stored
    // values. A following body gets its box from a later UpdateShape.
    if (!following) UpdateFromOwnTransform();
}

FixedVector3 OrientedBoxCollisionBody::GetCenter()
{
    return HasAnchor() ? anchor->GetWorldPosition() : center;
}

FixedVector3 OrientedBoxCollisionBody::GetSize()
{
    return HasAnchor() ? anchor->GetScale() : size;
}

void OrientedBoxCollisionBody::UpdateFromOwnTransform()
{
    FixedVector3 s = GetSize();
    box.center = GetCenter() + FixedVector3::Scale(offset, s);
    box.halfExtents = FixedVector3::Scale(extents, s);
    UpdateAxes();
}

void OrientedBoxCollisionBody::UpdateFromFollowTarget()
{
    FixedVector3 s = followTarget->GetScale();
    // When following, center is an offset from the target, not a world position. On one axis,
    // target 10, scale 2, center 1 and offset 0.5 give 10 + 1.5 * 2 = 13.
    box.center = followTarget->GetPosition() + FixedVector3::Scale(center + offset, s);
    box.halfExtents = FixedVector3::Scale(FixedVector3::Scale(extents, s), size);
    UpdateAxes();
}

void OrientedBoxCollisionBody::UpdateShape()
{
    if (following)
        UpdateFromFollowTarget();
    else
        UpdateFromOwnTransform();
}

void OrientedBoxCollisionBody::UpdateAxes()
{
    ZazavEngine::Quaternion q = get_transform()->get_rotation();
    float m[3][3];
    RotationColumns(q.x, q.y, q.z, q.w, m);
    F3 a{m[0][0], m[0][1], m[0][2]}, b{m[1][0], m[1][1], m[1][2]}, c{m[2][0], m[2][1], m[2][2]};
    a = Normalized(a);
    // Each axis loses its part along the earlier ones, which must already have unit length. With a
    // (1,0,0) and b (0.6,0.8,0) the dot is 0.6, leaving (0,0.8,0), scaled to (0,1,0).
    b = Normalized(Minus(b, a, Dot(a, b)));
    c = Minus(c, a, Dot(a, c));
    c = Normalized(Minus(c, b, Dot(b, c)));
    box.axes[0] = FixedVector3::FromFloats(a.x, a.y, a.z);
    box.axes[1] = FixedVector3::FromFloats(b.x, b.y, b.z);
    box.axes[2] = FixedVector3::FromFloats(c.x, c.y, c.z);
}

void OrientedBoxCollisionBody::Reset()
{
    settings = ShapeSettings();
    layer = 0;
    side = NoSide;
    sideFilter = OtherSides;
    kind = CollisionBodyKind::OrientedBox;
    throw InvalidOperationError("OrientedBoxCollisionBody cannot be reset in the editor");
}

bool OrientedBoxCollisionBody::Overlaps(const FixedVector3& point, Fixed radius)
{
    return CollisionTests::PointInOrientedBox(point, radius, box);
}

bool OrientedBoxCollisionBody::Raycast(const FixedVector3& o, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist)
{
    if (!CollisionTests::RayOrientedBox(o, d, box, hit, maxDist)) return false;
    // The shape test knows only the box, so the body names itself, and only on a hit.
    hit._colliderSystem = this;
    return true;
}

bool OrientedBoxCollisionBody::SphereCast(const FixedVector3& o, Fixed r, const FixedVector3& d, RaycastHitF& hit,
                                          Fixed maxDist)
{
    if (!CollisionTests::RayOrientedBoxThick(o, r, d, box, hit, maxDist)) return false;
    hit._colliderSystem = this;
    return true;
}

} // namespace zz::game
