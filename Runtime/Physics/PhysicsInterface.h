#pragma once

// The physics module as other modules reach it without the physics
// classes: queries, collider shapes, body state, gravity, and the managed
// form of a collision report. Installed through the module slot
// (SetIPhysics/GetIPhysics) by the module's create callback; null while
// physics is absent. Main thread only.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/ModuleInterfaces.h"

class CapsuleCollider;
class Collider;
class GameObject;
class Mesh;
class MeshCollider;
class Object;
class OverlapCollector;
class Rigidbody;
struct Collision;

// Position, rotation, linear and angular velocity.
struct RigidbodyState
{
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f velocity{0, 0, 0};
    Vector3f angularVelocity{0, 0, 0};
};

// A collider's world shape: kind 0 mesh, 1 box, 2 sphere, 3 capsule (Y up in
// its rotation).
struct ColliderShapeData
{
    enum Kind : int32_t
    {
        kMesh = 0,
        kBox = 1,
        kSphere = 2,
        kCapsule = 3,
    };
    Collider* collider = nullptr;
    int32_t kind = kBox;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f size{0, 0, 0};
    Mesh* mesh = nullptr;
};

// A terrain's collision heights as the kit takes them: rows x columns
// samples in the kit's 4-byte layout (PxHeightFieldSample), row after row.
// The cell from sample (r, c) to (r + 1, c + 1) makes two triangles facing
// up, split from (r + 1, c) to (r, c + 1), or from (r, c) to (r + 1, c + 1)
// when bit 7 of the first sample's materialIndex0 (the tessellation flag) is
// set; materialIndex0 and materialIndex1 (low 7 bits) are the two
// triangles' materials, kHoleMaterial leaving one out. The scales are the
// geometry's, given where a shape is made of the field.
struct HeightFieldSample
{
    int16_t height = 0;
    uint8_t materialIndex0 = 0;
    uint8_t materialIndex1 = 0;
};
struct HeightFieldDesc
{
    enum : uint8_t
    {
        kTessellationFlag = 0x80,
        kHoleMaterial = 0x7F,
    };
    enum : uint32_t
    {
        kFormatS16WithMaterials = 1,
    };
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t format = kFormatS16WithMaterials;
    const HeightFieldSample* samples = nullptr; // row after row
    float thickness = -1;
    float convexEdgeThreshold = 0;
    uint32_t flags = 0;
};

class IPhysics : public NonCopyable
{
public:
    virtual ~IPhysics() = default;
    virtual void OverlapBox(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                            int32_t layerMask, int queryTriggerInteraction, OverlapCollector& collector) = 0;
    // False for null, an object that is no collider, or a shape it cannot tell.
    virtual bool GetColliderShapeData(Object* collider, ColliderShapeData& out) = 0;
    // The object's colliders and its descendants'; inactive objects and
    // disabled colliders only when asked.
    virtual void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                        dynamic_array<Collider*>& out) = 0;
    virtual void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Rigidbody& body, RigidbodyState& out) = 0;
    virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual bool IsRigidbodyKinematic(Rigidbody& body) = 0;
    virtual void SetCapsuleHeight(CapsuleCollider& capsule, float height) = 0;
    // The managed Collision of a report as its receiving side sees it; null
    // without a managed builder (no script runtime).
    virtual void* ConvertCollision(const Collision& collision) = 0;
    virtual int32_t GetInstanceID(Object* object) = 0;
    virtual int32_t GetMeshColliderMeshID(MeshCollider& collider) = 0;
    // Mesh cooking: a kit mesh (convex or triangle) or null; the cooked
    // bytes (empty on failure); a kit mesh from cooked bytes or null.
    virtual void* CookMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int transformKind,
                           float skinWidth) = 0;
    virtual void CookMeshToMemory(const Mesh& mesh, bool convex, bool inflate, bool otherTarget,
                                  dynamic_array<uint8_t>& out) = 0;
    virtual void* CreateMeshFromCookedData(bool convex, const uint8_t* bytes, uint32_t length) = 0;
    // The kit's height field (a physx::PxHeightField), or null for fewer
    // than 2 x 2 samples, no samples, more than 2^24 samples, another format
    // or a kit that cannot make one. Released by ReleaseHeightField.
    virtual void* CreateHeightField(const HeightFieldDesc& desc) = 0;
    // Drops the creator's reference of a height field; null is ignored.
    virtual void ReleaseHeightField(void* heightField) = 0;
    virtual void ReleaseKitMesh(void* kitMesh, bool convex) = 0;
    // A mesh's cooked forms going back (its collision data's release).
    void ReleaseTriangleMesh(void* kitMesh) { ReleaseKitMesh(kitMesh, false); }
    void ReleaseConvexMesh(void* kitMesh) { ReleaseKitMesh(kitMesh, true); }
    // Frees a block of the global allocator; null is ignored.
    virtual void FreeBlock(void* block) = 0;
};

// Who makes the managed Collision: the scripting layer installs it while the
// script runtime runs (null uninstalls).
typedef void* (*ManagedCollisionBuilder)(const Collision& collision);
void SetManagedCollisionBuilder(ManagedCollisionBuilder builder);
