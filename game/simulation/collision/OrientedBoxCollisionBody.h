#pragma once
// OrientedBoxCollisionBody (alias BoxCollider, kind 2): keeps a
// FixedOrientedBox from its own transform or a followed FixedTransform and
// answers point, ray and sphere-cast queries. The world never pairs kind 2,
// so it only answers queries. Its axes come from the engine rotation
// whenever the shape is updated, never per tick.
#include "game/scene/FixedAnchor.h"
#include "game/simulation/collision/CollisionBody.h"

namespace zz::game
{

// Serialized with a prefab; rounding of the floats is half to even.
class ShapeSettings
{
public:
    FixedVector3Field center{0.0f, 0.0f, 0.0f};
    FixedVector3Field size{1.0f, 1.0f, 1.0f};
    FixedVector3Field offset{0.0f, 0.0f, 0.0f};
    FixedVector3Field extents{1.0f, 1.0f, 1.0f};
    FixedVector3Field axisX{1.0f, 0.0f, 0.0f};
    FixedVector3Field axisY{0.0f, 1.0f, 0.0f};
    FixedVector3Field axisZ{0.0f, 0.0f, 1.0f};
};
using FixedVector3Value = FixedVector3Field;

class OrientedBoxCollisionBody : public CollisionBody
{
public:
    OrientedBoxCollisionBody() { kind = CollisionBodyKind::OrientedBox; }

    void Awake();
    void UpdateFromOwnTransform();
    void UpdateFromFollowTarget();
    void UpdateShape();
    void UpdateAxes();
    FixedVector3 GetCenter() override;
    FixedVector3 GetSize();
    void SetCenterAndSize(const FixedVector3& c, const FixedVector3& s)
    {
        center = c;
        size = s;
    }
    void SetOffsetAndExtents(const FixedVector3& o, const FixedVector3& e)
    {
        offset = o;
        extents = e;
    }
    void Follow(FixedTransform* target)
    {
        followTarget = target;
        following = true;
    }
    FixedOrientedBox& GetShape() { return box; }
    ShapeSettings& GetSettings() { return settings; }
    FixedTransform* GetFollowTarget() { return followTarget; }
    // The editor reset: new settings, then it raises (the kind is not made
    // in the editor this way).
    void Reset();
    bool Overlaps(const FixedVector3& point, Fixed radius);
    bool SphereCast(const FixedVector3& o, Fixed r, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist);
    bool ContainsPoint(const FixedVector3& point, Fixed radius) override { return Overlaps(point, radius); }
    bool Raycast(const FixedVector3& o, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist) override;
    bool RaycastThick(const FixedVector3& o, Fixed r, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist) override
    {
        return SphereCast(o, r, d, hit, maxDist);
    }

    ShapeSettings settings;
    FixedVector3 center;
    FixedVector3 size;
    FixedVector3 offset;
    FixedVector3 extents;
    FixedOrientedBox box;
    FixedAnchor* anchor = nullptr;
    FixedTransform* followTarget = nullptr;
    bool following = false;

private:
    bool HasAnchor() const { return anchor != nullptr && anchor->m_NativePtr != nullptr; }
};
using BoxCollider = OrientedBoxCollisionBody;

} // namespace zz::game
