#pragma once
// Query colliders: fixed-point scene geometry that movement and clearance
// checks ask with points and rays through the QueryColliderRegistry. They
// are CollisionBody components but never enter the world's pair pass: their
// enable and disable callbacks register them with the registry instead.
// The shape follows only UpdateShape, never per tick.
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/collision/CollisionWorld.h"

namespace zz::game
{

class QueryCollider : public CollisionBody
{
public:
    void OnEnable() override { QueryColliderRegistry::Register(this); }
    void OnDisable() override { QueryColliderRegistry::Unregister(this); }
    virtual void UpdateShape() {}
};

class OrientedBoxSettings : public BoxColliderSettings
{
public:
    FixedVector3Field axis0{1.0f, 0.0f, 0.0f};
    FixedVector3Field axis1{0.0f, 1.0f, 0.0f};
    FixedVector3Field axis2{0.0f, 0.0f, 1.0f};
};

class QueryBoxCollider : public QueryCollider
{
public:
    QueryBoxCollider() { kind = CollisionBodyKind::Box; }

    BoxColliderSettings& GetSettings() { return settings; }
    void Setup(float cx, float cy, float cz, float sx, float sy, float sz);
    void Initialize() override { CheckPlacement(); }
    // The Transform must sit on the FixedAnchor: a disagreement is logged and
    // the anchor wins.
    void CheckPlacement();
    void Rebuild() { UpdateShape(); }
    void UpdateShape() override;
    FixedBounds GetBounds() const override { return bounds; }
    bool ContainsPoint(const FixedVector3& point, Fixed margin) override;
    bool Raycast(const FixedVector3& o, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist) override;
    bool RaycastThick(const FixedVector3& o, Fixed r, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist) override;

    BoxColliderSettings settings;
    FixedBounds bounds{};
};

class QueryOrientedBoxCollider : public QueryCollider
{
public:
    QueryOrientedBoxCollider() { kind = CollisionBodyKind::OrientedBox; }

    OrientedBoxSettings& GetSettings() { return settings; }
    void Initialize() override;
    void Setup(float cx, float cy, float cz, float sx, float sy, float sz, float qx, float qy, float qz, float qw);
    void SyncFromTransform();
    // The size setting is used as half extents.
    void UpdateShape() override;
    FixedOrientedBox& GetShape() { return shape; }
    bool ContainsPoint(const FixedVector3& point, Fixed radius) override;
    bool Raycast(const FixedVector3& o, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist) override;
    bool RaycastThick(const FixedVector3& o, Fixed r, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist) override;

    OrientedBoxSettings settings;
    FixedOrientedBox shape;
};

// Whether a footprint of radius r around p + o lies inside the scene's
// regions: its four side points are tested in order (+x, -x, +z, -z) with
// the scene's region test, which the scene query installs.
using RegionContainsTest = bool (*)(const FixedVector3& point);
void SetRegionContainsTest(RegionContainsTest test);
bool FootprintInsideRegions(const FixedVector3& p, Fixed r, const FixedVector3& o);

// The columns of the rotation matrix of a unit quaternion.
void RotationColumns(float qx, float qy, float qz, float qw, float out[3][3]);

} // namespace zz::game
