#pragma once

// The physics module's IPhysics. The module's registration adds three
// callbacks to the module callback registry: create and install it, nothing,
// free it and clear the slot.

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
};

void CreatePhysicsModule();
void DestroyPhysicsModule();
// Adds the three callbacks once (repeated calls add nothing).
void RegisterPhysicsModuleCallbacks();
