#pragma once

// The 2D physics module as other modules reach it: the fixed step and the
// interpolation, the managed Collision2D of a contact record, the camera's
// 2D picking ray, a body's velocity, and the particle system's casts
// and trigger test. Installed through the module slot
// (SetIPhysics2D/GetIPhysics2D); null while 2D physics is absent. Main
// thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Player/RaycastHit.h"
#include "Runtime/Utilities/NonCopyable.h"

class Collider2D;
class GameObject;
class Rigidbody2D;
struct Collision2D;

// A ray-cast hit (the native RaycastHit2D), fields in managed order.
struct RaycastHit2D
{
    Vector2f centroid{0, 0};
    Vector2f point{0, 0};
    Vector2f normal{0, 0};
    float distance = 0;
    float fraction = 0;
    Collider2D* collider = nullptr;
};

struct Ray3D
{
    Vector3f origin{0, 0, 0};
    Vector3f direction{0, 0, 1};
};

class IPhysics2D : public NonCopyable
{
public:
    virtual ~IPhysics2D() = default;
    virtual void FixedUpdate() = 0;
    virtual void Interpolate() = 0;
    virtual void* CreateCollision2DObject(const Collision2D& record) = 0;
    virtual bool GetRayIntersectionFirst(const Ray3D& ray, int32_t layerMask, RaycastHit2D& hit, float distance) = 0;
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit) = 0;
    virtual int GetCollidersFromInstanceIDs(const int32_t* ids, int count, Collider2D** out) = 0;
    virtual Vector2f GetRigidbodyVelocity(Rigidbody2D& body) = 0;
    virtual bool IsRigidbodyKinematic(Rigidbody2D& body) = 0;
    // The particle system's collision module (world type, 2D mode): a
    // circle cast per lane whose id is below `count`, a record per hit.
    virtual void ParticleCollisionCasts(const SweepSegmentPacket* blocks, size_t blockCount, size_t count,
                                        dynamic_array<SphereSweepContact>& out, int32_t layerMask) = 0;
    // Its trigger module: result words of lanes inside or crossing a
    // listed collider set to 1.
    virtual void TestParticlesInsideColliders(SweepTestPacket* blocks, size_t blockCount, Collider2D* const* colliders,
                                              int colliderCount) = 0;
};

// Builds the managed Collision2D of a record (the scripting module installs it).
typedef void* (*ManagedCollision2DBuilder)(const Collision2D& record);
void SetManagedCollision2DBuilder(ManagedCollision2DBuilder builder);
