#pragma once

// The records the physics queries fill: ZazavEngine.RaycastHit and
// ZazavEngine.RaycastHit2D. They hold a managed reference (the collider), so
// the runtime cannot copy them to a plain native record: the bindings fill
// them in place through the by-reference convention instead.

#include "engine-api/Object.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
struct RaycastHit
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID; // the hit triangle of a mesh collider, -1 for other shapes
    float m_Distance;
    Vector2 m_UV;
    Object* m_Collider; // null when nothing was hit

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    Object* get_collider() const { return m_Collider; } // as stored, no engine call
};

struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    Object* m_Collider;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_fraction() const { return m_Fraction; }
    Object* get_collider() const { return m_Collider; }
};

// The marshalling functions of the two records: both copies raise the
// marshal-directive error; clean-up does nothing.
struct RaycastHitNative
{
    Vector3 point;
    Vector3 normal;
    int32_t faceID;
    float distance;
    Vector2 uv;
    void* collider;
};
struct RaycastHit2DNative
{
    Vector2 centroid;
    Vector2 point;
    Vector2 normal;
    float distance;
    float fraction;
    void* collider;
};
void RaycastHit_ToNative(const RaycastHit& managed, RaycastHitNative& native);
void RaycastHit_FromNative(const RaycastHitNative& native, RaycastHit& managed);
void RaycastHit_Cleanup(RaycastHitNative& native);
void RaycastHit2D_ToNative(const RaycastHit2D& managed, RaycastHit2DNative& native);
void RaycastHit2D_FromNative(const RaycastHit2DNative& native, RaycastHit2D& managed);
void RaycastHit2D_Cleanup(RaycastHit2DNative& native);

void RegisterRaycastHit(script::ImageBuilder& image);
void RegisterRaycastHit2D(script::ImageBuilder& image);
} // namespace ZazavEngine
