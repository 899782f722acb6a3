#pragma once

// The physics module's IPhysics. The module's registration adds three
// callbacks to the module callback registry: create and install it (with the
// meshes' cooking hooks), nothing, free it and clear both.

#include "Runtime/Physics/PhysicsInterface.h"

class PhysicsModule final : public IPhysics
{
public:
    void OverlapBox(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                    int32_t layerMask, int queryTriggerInteraction, OverlapCollector& collector) override;
    bool GetColliderShapeData(Object* collider, ColliderShapeData& out) override;
    void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                dynamic_array<Collider*>& out) override;
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override;
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& out) override;
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override;
    Vector3f GetGravity() override;
    bool IsRigidbodyKinematic(Rigidbody& body) override;
    void SetCapsuleHeight(CapsuleCollider& capsule, float height) override;
    void* ConvertCollision(const Collision& collision) override;
    int32_t GetInstanceID(Object* object) override;
    int32_t GetMeshColliderMeshID(MeshCollider& collider) override;
    void* CookMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int transformKind,
                   float skinWidth) override;
    void CookMeshToMemory(const Mesh& mesh, bool convex, bool inflate, bool otherTarget,
                          dynamic_array<uint8_t>& out) override;
    void* CreateMeshFromCookedData(bool convex, const uint8_t* bytes, uint32_t length) override;
    void* CreateHeightField(const HeightFieldDesc& desc) override;
    void ReleaseHeightField(void* heightField) override;
    void ReleaseKitMesh(void* kitMesh, bool convex) override;
    void FreeBlock(void* block) override;
};

void CreatePhysicsModule();
void DestroyPhysicsModule();
// Adds the three callbacks once (repeated calls add nothing).
void RegisterPhysicsModuleCallbacks();
