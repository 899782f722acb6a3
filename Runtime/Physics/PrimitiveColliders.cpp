/*
 * Derives kit geometry for box, sphere and capsule colliders from their local fields and the
 * object's world scale. Create computes the world size and passes it to FinalizeCreate. Size
 * setters store the field first, then, if a shape exists, recompute the geometry from the fields,
 * push it and update the body's mass; centre setters go through TransformChanged instead. World
 * sizes have small positive floors, so a zero size or scale still yields a shape. The box also
 * owns two warning nodes that sit in the manager's deferred queue and must be unlinked before the
 * collider goes away.
 */
#include "Runtime/Physics/PrimitiveColliders.h"

// Sections: box; sphere; capsule; registration.

#include <algorithm>
#include <cmath>

#include "Runtime/Physics/PhysicsRendererQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace physx;

namespace
{
const char kNegativeScaleWarning[] =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is "
    "likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the "
    "convex MeshCollider.";

const char kStaticBatchWarning[] =
    "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined meshes "
    "cannot be expected to have the same size as the original Mesh.\nPlease either add the BoxColliders in the Editor "
    "or avoid setting the GameObject to Static.";

// Floor for a box's world half extents; it equals the 1/8388608 used in GetScaledHalfExtents, so
// both methods clamp alike.
constexpr float kFloatEpsilon = 1.1920929e-7f;
constexpr uint32_t kSetterFlags = 0x80000003u;

// Without a transform (a detached component) the collider's own values.
Transform* TransformOf(const Zazav::Component& c)
{
    return c.GetGameObjectPtr() != nullptr ? c.GetGameObject().GetTransform() : nullptr;
}
Vector3f LossyScaleOf(const Zazav::Component& c)
{
    Transform* t = TransformOf(c);
    return t != nullptr ? t->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}
Vector3f WorldPointOf(const Zazav::Component& c, const Vector3f& p)
{
    Transform* t = TransformOf(c);
    return t != nullptr ? t->TransformPoint(p) : p;
}

// Position and rotation only: scale is already in the geometry, and including it here would apply
// it twice.
Matrix4x4f TR(const Vector3f& p, const Quaternionf& q)
{
    Matrix4x4f m;
    m.SetTR(p, q);
    return m;
}
} // namespace

// ---- box ----
BoxCollider::BoxCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode)
{
    // The report nodes are members of the collider, and the owner pointer leads from a queued link
    // back to its node. A queued collider must therefore stay at its address.
    m_NegativeScaleReport.link.owner = &m_NegativeScaleReport;
    m_NegativeScaleReport.collider = this;
    m_NegativeScaleReport.message = kNegativeScaleWarning;
    m_StaticBatchReport.link.owner = &m_StaticBatchReport;
    m_StaticBatchReport.collider = this;
    m_StaticBatchReport.message = kStaticBatchWarning;
}

BoxCollider::~BoxCollider()
{
    // Repeats the unlinking of CleanupOnDestroy, so the queue keeps no pointer into freed memory
    // even if that was not called. Unlinking a node that is not queued is routine here.
    m_NegativeScaleReport.link.Unlink();
    m_StaticBatchReport.link.Unlink();
}

template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    bool converted = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (!transfer.IsCurrentVersion())
        {
            // Data of another version holds half extents under m_Extents. The local starts from
            // the current size, so if the field is missing the size survives the round trip.
            // Stored extents of (0.5, 1, 2) become a size of (1, 2, 4). Only the converting reader
            // compiles this branch.
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents", 0x200000);
            m_Size = extents * 2.0f;
            converted = true;
        }
    if (!converted)
        transfer.Transfer(m_Size, "m_Size", 0x200000);
    transfer.Transfer(m_Center, "m_Center", 0x200000);
}

IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

void BoxCollider::CleanupOnDestroy()
{
    m_NegativeScaleReport.link.Unlink();
    m_StaticBatchReport.link.Unlink();
    Collider::CleanupOnDestroy();
}

void BoxCollider::ReleaseShape()
{
    // Both warnings concern a live shape, so pending ones are dropped with it.
    m_NegativeScaleReport.link.Unlink();
    m_StaticBatchReport.link.Unlink();
    Collider::ReleaseShape();
}

// Sets the fields only and pushes nothing to an existing shape; SmartReset goes through the
// setters and does.
void BoxCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

// The renderer's local bounds of the collider's object; false without a
// game object, a renderer or with bounds of zero extents.
static bool RendererBoundsOf(Zazav::Component& c, AABB& out)
{
    return c.GetGameObjectPtr() != nullptr && GetRendererLocalBounds(c.GetGameObject(), out);
}

void BoxCollider::SmartReset()
{
    AABB bounds;
    if (RendererBoundsOf(*this, bounds))
    {
        // Bounds hold half sizes, so extents of (0.5, 1, 0.5) give a size of (1, 2, 1).
        SetSize(bounds.extent * 2.0f);
        SetCenter(bounds.center);
    }
    else
    {
        SetSize(Vector3f(1, 1, 1));
        SetCenter(Vector3f(0, 0, 0));
    }
    // Unlinked first, so a second reset cannot queue the node twice, and an object no longer drawn
    // from a static batch loses its pending warning.
    m_StaticBatchReport.link.Unlink();
    if (GetGameObjectPtr() != nullptr && m_Shape != nullptr && RendererDrawsStaticBatch(GetGameObject()))
        if (PhysicsManager* m = GetPhysicsManager())
            m->QueueDeferredColliderReport(m_StaticBatchReport);
}

// Not a plain getter: it also withdraws or queues the negative-scale warning. A size of (2, 1, 1)
// under scale (-3, 1, 1) gives (-3, 0.5, 0.5), returned as (3, 0.5, 0.5) with the warning queued
// if a shape exists. A negative size under a negative scale on the same axis cancels out and is
// not reported.
Vector3f BoxCollider::GetWorldHalfExtents()
{
    const Vector3f s = LossyScaleOf(*this);
    Vector3f h = Scale(m_Size, s) * 0.5f;
    bool negative = false;
    for (int axis = 0; axis < 3; ++axis)
        if (h[axis] < 0)
        {
            h[axis] = -h[axis];
            negative = true;
        }
    // The old warning goes before the new test, so a corrected scale clears it and a repeated
    // fault is queued once.
    m_NegativeScaleReport.link.Unlink();
    if (m_Shape != nullptr && negative)
        if (PhysicsManager* m = GetPhysicsManager())
            m->QueueDeferredColliderReport(m_NegativeScaleReport);
    for (int axis = 0; axis < 3; ++axis)
        h[axis] = std::max(h[axis], kFloatEpsilon);
    return h;
}

Vector3f BoxCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

// The same measure under an additional per-axis scale, but without touching the warning queue,
// which is why it can be const.
Vector3f BoxCollider::GetScaledHalfExtents(const Vector3f& extra) const
{
    const Vector3f s = Scale(LossyScaleOf(*this), extra);
    Vector3f h = Scale(m_Size, s) * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        h[axis] = std::max(std::fabs(h[axis]), 1.0f / 8388608.0f);
    return h;
}

void BoxCollider::Create(Rigidbody* ignored)
{
    if (m_Shape != nullptr)
        ReleaseShape();
    // The report needs the shape, so it is re-tested once the shape exists.
    Vector3f h = GetWorldHalfExtents();
    // h was taken before the shape existed, so that first call could not queue a warning.
    FinalizeCreate(PxBoxGeometry(ToPxVec3(h)), ignored);
    if (m_Shape != nullptr)
        GetWorldHalfExtents();
}

// getBoxGeometry fails for a shape of another type, which is then left alone. Only the extents are
// replaced; unlike SetSize, this does not update the body's mass.
void BoxCollider::ScaleChanged()
{
    PxBoxGeometry box;
    if (m_Shape == nullptr || !m_Shape->getBoxGeometry(box))
        return;
    box.halfExtents = ToPxVec3(GetWorldHalfExtents());
    m_Shape->setGeometry(box);
}

// An unchanged size is still pushed to the shape. AfterLoad depends on this, as it passes m_Size
// to its own setter, so returning early on equality would leave the shape with its old geometry.
void BoxCollider::SetSize(const Vector3f& size)
{
    if (!(size == m_Size))
        m_Size = size;
    PxBoxGeometry box;
    if (m_Shape == nullptr || !m_Shape->getBoxGeometry(box))
        return;
    box.halfExtents = ToPxVec3(GetWorldHalfExtents());
    m_Shape->setGeometry(box);
    UpdateRigidbodyMass();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (!(center == m_Center))
        m_Center = center;
    // Runs even for an unchanged centre, for the same reason as in SetSize.
    if (m_Shape != nullptr)
        TransformChanged(int(kSetterFlags));
}

Matrix4x4f BoxCollider::CalculateShapeMatrix(const Transform& transform) const
{
    return TR(transform.TransformPoint(m_Center), transform.GetRotation());
}

void BoxCollider::TransformChanged(int flags)
{
    ShapeTransformChanged(flags, true);
}

// Places the actor at the collider's world centre, not at the object's origin. With an actor
// present the game object is used unchecked, so it must be attached.
void BoxCollider::SetStaticActorPose()
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    const Transform& t = *GetGameObject().GetTransform();
    m_Shape->getActor()->setGlobalPose(PxTransform(ToPxVec3(GetWorldCenter()), ToPxQuat(t.GetRotation())), true);
}

void BoxCollider::AfterLoad(int mode)
{
    // Loading writes the fields directly, so a shape that already exists still has the old values
    // until the setters push the new ones. Without a shape there is nothing to bring up to date.
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Collider::AfterLoad(mode);
}

// ---- sphere ----
SphereCollider::SphereCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode) {}

// The order of these calls is the order in the stream, so radius must stay ahead of centre.
template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center", 0x200000);
}

IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

void SphereCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

void SphereCollider::SmartReset()
{
    AABB bounds;
    if (RendererBoundsOf(*this, bounds))
    {
        // The longest half axis becomes the radius: extents of (1, 2, 0.5) give 2. The sphere
        // reaches the furthest face of the bounds but not necessarily the corners.
        SetRadius(std::max(bounds.extent.x, std::max(bounds.extent.y, bounds.extent.z)));
        SetCenter(bounds.center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f(0, 0, 0));
}

// A sphere cannot be stretched, so the largest absolute axis scale applies to all of it: radius
// 0.5 under scale (1, -3, 2) gives 1.5. The outer fabs turns a negative radius positive, and the
// floor of 1e-5 covers zero.
float SphereCollider::GetWorldRadius() const
{
    const Vector3f s = LossyScaleOf(*this);
    const float r = m_Radius * std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    return std::max(std::fabs(r), 1e-5f);
}

float SphereCollider::GetScaledRadius(const Vector3f& extra) const
{
    // The scales are combined before the largest axis is picked. Scale (1, 3, 1) with extra (4, 1,
    // 1) gives (4, 3, 1) and so a factor of 4; multiplying the two maxima would give 12.
    const Vector3f s = Scale(LossyScaleOf(*this), extra);
    const float r = m_Radius * std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    return std::max(std::fabs(r), 1e-5f);
}

Vector3f SphereCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

void SphereCollider::Create(Rigidbody* ignored)
{
    if (m_Shape != nullptr)
        ReleaseShape();
    FinalizeCreate(PxSphereGeometry(GetWorldRadius()), ignored);
}

void SphereCollider::ScaleChanged()
{
    PxSphereGeometry sphere;
    if (m_Shape == nullptr || !m_Shape->getSphereGeometry(sphere))
        return;
    sphere.radius = GetWorldRadius();
    m_Shape->setGeometry(sphere);
}

// As with the box, an unchanged radius is pushed all the same, for AfterLoad. The field is stored
// first because GetWorldRadius reads it.
void SphereCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
    PxSphereGeometry sphere;
    if (m_Shape == nullptr || !m_Shape->getSphereGeometry(sphere))
        return;
    sphere.radius = GetWorldRadius();
    m_Shape->setGeometry(sphere);
    UpdateRigidbodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (!(center == m_Center))
        m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(int(kSetterFlags));
}

Matrix4x4f SphereCollider::CalculateShapeMatrix(const Transform& transform) const
{
    return TR(transform.TransformPoint(m_Center), transform.GetRotation());
}

void SphereCollider::TransformChanged(int flags)
{
    ShapeTransformChanged(flags, true);
}

void SphereCollider::SetStaticActorPose()
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    const Transform& t = *GetGameObject().GetTransform();
    m_Shape->getActor()->setGlobalPose(PxTransform(ToPxVec3(GetWorldCenter()), ToPxQuat(t.GetRotation())), true);
}

// Worked out from the transform and radius, not asked of the kit. Rotation does not change a
// sphere, so the extents are equal on all axes. The base answers when there is no shape.
AABB SphereCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const float r = GetWorldRadius();
    return AABB(GetWorldCenter(), Vector3f(r, r, r));
}

void SphereCollider::AfterLoad(int mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Collider::AfterLoad(mode);
}

// ---- capsule ----
CapsuleCollider::CapsuleCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode) {}

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center", 0x200000);
}

IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

void CapsuleCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    // Height includes both caps, so 1 with a radius of 0.5 leaves no straight part: 1 - 2 * 0.5 is
    // 0, later raised to the 1e-5 floor.
    m_Height = 1;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

void CapsuleCollider::SmartReset()
{
    AABB bounds;
    if (RendererBoundsOf(*this, bounds))
    {
        // Takes y as the long axis: extents of (0.3, 1, 0.5) give radius 0.5 and height 2.
        SetRadius(std::max(bounds.extent.x, bounds.extent.z));
        SetHeight(2 * bounds.extent.y);
        SetCenter(bounds.center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1);
        SetCenter(Vector3f(0, 0, 0));
    }
    m_Direction = 1;
    if (m_Shape != nullptr)
        TransformChanged(int(0x80000000u));
}

// Turns the kit's x-aligned capsule onto the chosen axis. Direction 1 is a quarter turn about z
// and takes x to -y; direction 2 is one about y and takes x to -z. The sign does not matter
// because a capsule's two ends are alike.
Quaternionf CapsuleCollider::AxisRotation(int direction)
{
    switch (direction)
    {
    case 1:
        return Quaternionf(-0.0f, -0.0f, -0.70710677f, 0.70710677f);
    case 2:
        return Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    default:
        return Quaternionf(0, 0, 0, 1);
    }
}

// length is the straight part between the cap centres, not the full height. Height 2 and radius
// 0.5 along y under scale (1, 2, 1) give h = 4, r = 0.5 and length 3. If the caps use up the
// height, length falls to 1e-5 and the result is nearly a sphere of radius r, even when 2r exceeds
// h.
void CapsuleCollider::GetWorldRadiusAndLength(float& radius, float& length) const
{
    const Vector3f s = LossyScaleOf(*this);
    // Out-of-range directions lie along x, as the axis rotation has them.
    const int d = (m_Direction >= 0 && m_Direction <= 2) ? m_Direction : 0;
    // The two axes across the capsule: for d = 1 they are 2 and 0. The larger of their scales sets
    // the radius, as the cross-section must stay round.
    const int a = (d + 1) % 3, b = (d + 2) % 3;
    const float h = std::max(std::fabs(m_Height * s[d]), 1e-5f);
    const float r = m_Radius * std::max(std::fabs(s[a]), std::fabs(s[b]));
    length = std::max(h - 2.0f * r, 1e-5f);
    radius = std::max(r, 1e-5f);
}

// height receives the straight part without the caps, like length in GetWorldRadiusAndLength. A
// negative radius counts by its magnitude.
void CapsuleCollider::GetScaledRadiusAndHeight(const Vector3f& extra, float& radius, float& height) const
{
    const Vector3f s = Scale(LossyScaleOf(*this), extra);
    const int d = (m_Direction >= 0 && m_Direction <= 2) ? m_Direction : 0;
    const int a = (d + 1) % 3, b = (d + 2) % 3;
    const float whole = std::max(std::fabs(m_Height * s[d]), 1e-5f);
    const float r = std::fabs(m_Radius * std::max(std::fabs(s[a]), std::fabs(s[b])));
    height = std::max(whole - 2.0f * r, 1e-5f);
    radius = std::max(r, 1e-5f);
}

Vector3f CapsuleCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

Matrix4x4f CapsuleCollider::GetWorldMatrix() const
{
    const Transform& t = *GetGameObject().GetTransform();
    // The axis turn is on the right, so it applies first, in the object's own space, and the
    // object's rotation follows.
    return TR(GetWorldCenter(), t.GetRotation() * AxisRotation(m_Direction));
}

void CapsuleCollider::Create(Rigidbody* ignored)
{
    if (m_Shape != nullptr)
        ReleaseShape();
    float radius = 0, length = 0;
    GetWorldRadiusAndLength(radius, length);
    // The kit takes half of the straight part, hence the 0.5.
    FinalizeCreate(PxCapsuleGeometry(radius, length * 0.5f), ignored);
}

void CapsuleCollider::ScaleChanged()
{
    PxCapsuleGeometry capsule;
    if (m_Shape == nullptr || !m_Shape->getCapsuleGeometry(capsule))
        return;
    float radius = 0, length = 0;
    GetWorldRadiusAndLength(radius, length);
    capsule.radius = radius;
    capsule.halfHeight = length * 0.5f;
    m_Shape->setGeometry(capsule);
}

void CapsuleCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
    PxCapsuleGeometry capsule;
    if (m_Shape == nullptr || !m_Shape->getCapsuleGeometry(capsule))
        return;
    float r = 0, length = 0;
    GetWorldRadiusAndLength(r, length);
    capsule.radius = r;
    // The radius also changes the straight part, so both values are written. At height 2 and scale
    // 1, going from radius 0.5 to 0.8 shortens it from 1 to 0.4.
    capsule.halfHeight = length * 0.5f;
    m_Shape->setGeometry(capsule);
    UpdateRigidbodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    if (height != m_Height)
        m_Height = height;
    PxCapsuleGeometry capsule;
    if (m_Shape == nullptr || !m_Shape->getCapsuleGeometry(capsule))
        return;
    float r = 0, length = 0;
    GetWorldRadiusAndLength(r, length);
    // Height does not enter the world radius, so only the half height changes.
    capsule.halfHeight = length * 0.5f;
    m_Shape->setGeometry(capsule);
    UpdateRigidbodyMass();
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (!(center == m_Center))
        m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(int(kSetterFlags));
}

Matrix4x4f CapsuleCollider::CalculateShapeMatrix(const Transform&) const
{
    return GetWorldMatrix();
}

void CapsuleCollider::TransformChanged(int flags)
{
    ShapeTransformChanged(flags, true);
}

void CapsuleCollider::SetStaticActorPose()
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    const Transform& t = *GetGameObject().GetTransform();
    // Uses the same centre and rotation as GetWorldMatrix; the two must stay in step, or the actor
    // and the shape matrix would disagree.
    m_Shape->getActor()->setGlobalPose(
        PxTransform(ToPxVec3(GetWorldCenter()), ToPxQuat(t.GetRotation() * AxisRotation(m_Direction))), true);
}

AABB CapsuleCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    float radius = 0, length = 0;
    GetWorldRadiusAndLength(radius, length);
    const int d = (m_Direction >= 0 && m_Direction <= 2) ? m_Direction : 0;
    // Half the straight part is turned into world space, and its absolute components plus the
    // radius give the box. An upright capsule with length 3 and radius 0.5 has extents (0.5, 2,
    // 0.5); tilted by 45 degrees in the xy plane it has about (1.56, 1.56, 0.5).
    Vector3f v(0, 0, 0);
    v[d] = length * 0.5f;
    const Vector3f w = GetGameObject().GetTransform()->TransformDirection(v);
    return AABB(GetWorldCenter(), Vector3f(std::fabs(w.x) + radius, std::fabs(w.y) + radius, std::fabs(w.z) + radius));
}

void CapsuleCollider::AfterLoad(int mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        // The loaded direction has no setter call of its own here, so the pose, which depends on
        // it, is refreshed explicitly.
        TransformChanged(int(0x80000000u));
    }
    Collider::AfterLoad(mode);
}

// ---- registration ----
void BoxCollider::RegisterClass()
{
    RegisterObjectClass<BoxCollider, Collider>("BoxCollider", "", 65, false);
}

void SphereCollider::RegisterClass()
{
    RegisterObjectClass<SphereCollider, Collider>("SphereCollider", "", 135, false);
}

void CapsuleCollider::RegisterClass()
{
    RegisterObjectClass<CapsuleCollider, Collider>("CapsuleCollider", "", 136, false);
}
