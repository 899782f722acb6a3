#pragma once

// Rigidbody: puts its game object under simulation through one dynamic kit
// actor, to which the colliders of the object and of children without a
// body of their own attach their shapes. Persistent type id 54.

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "platform/physics/VehicleBackend.h"

namespace physx
{
class PxVehicleNoDrive;
}

// Freeze flags of m_Constraints; bit 0 means nothing.
struct RigidbodyConstraints
{
    enum : int32_t
    {
        FreezePositionX = 2,
        FreezePositionY = 4,
        FreezePositionZ = 8,
        FreezeRotationX = 16,
        FreezeRotationY = 32,
        FreezeRotationZ = 64,
        FreezePosition = 14,
        FreezeRotation = 112,
    };
};

// The engine's force modes (what scripts pass).
struct ForceMode
{
    enum : int32_t
    {
        Force = 0,
        Impulse = 1,
        VelocityChange = 2,
        Acceleration = 5,
    };
};

// m_CollisionDetection.
struct CollisionDetectionMode
{
    enum : int32_t
    {
        Discrete = 0,
        Continuous = 1,
        ContinuousDynamic = 2,
    };
};

// The kit's mode for an engine force mode (1, 2, 5 map; the rest is force).
physx::PxForceMode MapForceMode(int mode);

class MeshCollider;

class Rigidbody : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(Rigidbody)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Rigidbody() override;

    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void Reset() override;
    void CheckConsistency() override;
    void Deactivate(int mode) override;
    void CleanupOnDestroy() override;
    void SupportedMessagesChanged(uint32_t mask) override { SupportedMessagesDidChange(mask); }
    void SupportedMessagesDidChange(uint32_t mask);

    void Create(bool inScene);
    void ReleaseActor(bool reattachColliders);
    // A NaN mass is refused (the old mass kept); others clamp to [1e-7, 1e9].
    void SetMass(float mass);
    float GetMass() const;
    void SetDrag(float drag);
    void SetAngularDrag(float drag);
    void SetUseGravity(bool use);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int32_t constraints);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetLocalCenterOfMass() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MoveRotation(const Quaternionf& rotation);
    void AddForce(const Vector3f& force, int mode = ForceMode::Force);
    void AddRelativeForce(const Vector3f& force, int mode = ForceMode::Force);
    void AddTorque(const Vector3f& torque, int mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3f& torque, int mode = ForceMode::Force);
    static void WakeUp(physx::PxRigidDynamic& actor);
    void WakeUp();
    bool IsSleeping() const;
    void SyncPoseFromTransform();
    void MarkVehicleDirty();
    int32_t GetVehicleIndex() const { return m_VehicleIndex; }
    // The wheel colliders' vehicle and its per-wheel results (owned here).
    physx::PxVehicleNoDrive* GetVehicle() const { return m_Vehicle; }
    VehicleWheelQueryResult* GetWheelResults() const { return m_WheelResults; }
    void SetVehicle(physx::PxVehicleNoDrive* vehicle, VehicleWheelQueryResult* results, int32_t index);
    void SetVehicleIndex(int32_t index) { m_VehicleIndex = index; }
    // Unregisters and frees the vehicle and its results.
    void ReleaseVehicle();
    // The registry let the vehicle go: its wheels and results are dropped.
    void ForgetVehicle();
    void UpdateMassDistribution();
    void SetInterpolation(uint8_t mode);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void OnTransformChanged(int flags);
    // Root motion from the Animator ("OnAnimatorMoveBuiltin").
    void AnimatorMove(struct RootMotionRecord& motion);

    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_InScene; }
    float GetStoredMass() const { return m_Mass; }
    float GetDrag() const { return m_Drag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    int32_t GetStepFlags() const { return m_StepFlags; }
    InterpolationNode* GetInterpolationNode() const { return m_InterpolationNode; }
    PhysicsDepthNode& GetDepthNode() { return m_DepthNode; }
    // The concave mesh colliders that found this body; rebuilt when the
    // kinematic state changes.
    void AddDependentMeshCollider(PhysicsListNode<MeshCollider>& link) { m_DependentMeshColliders.PushBack(link); }
    size_t GetDependentMeshColliderCount() const { return m_DependentMeshColliders.Size(); }

private:
    void UpdateInterpolationRegistration();
    void UpdateMassFromShapes();
    void UpdateVehicleSprungMasses();
    void CollectColliders(dynamic_array<Collider*>& out) const;

    PhysicsDepthNode m_DepthNode;
    PhysicsList<MeshCollider> m_DependentMeshColliders;
    physx::PxRigidDynamic* m_Actor = nullptr;
    // The vehicle registry's index of this body's wheel set, -1 for none.
    int32_t m_VehicleIndex = -1;
    physx::PxVehicleNoDrive* m_Vehicle = nullptr;
    VehicleWheelQueryResult* m_WheelResults = nullptr;
    float m_Mass = 1;
    float m_Drag = 0;
    float m_AngularDrag = 0.05f;
    bool m_InScene = false;
    bool m_AutomaticTensor = true;
    bool m_AutomaticCenterOfMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    uint8_t m_Interpolate = 0;
    int32_t m_StepFlags = 0;
    InterpolationNode* m_InterpolationNode = nullptr;
};

// Off while the manager interpolates: the bodies' own handler ignores
// transform changes then.
void SetRigidbodiesReceiveTransformChanges(bool receive);

Vector3f ToVector3(const physx::PxVec3& v);

// The payload of "OnAnimatorMoveBuiltin" as the Animator sends it; the first
// receiver that applies the motion sets handled.
struct RootMotionRecord
{
    float deltaPosition[3];
    float rotation[4]; // x, y, z, w
    float gravityWeight;
    int32_t handled;
};
static_assert(sizeof(RootMotionRecord) == 36, "the Animator's root-motion payload");
physx::PxVec3 ToPxVec3(const Vector3f& v);
Quaternionf ToQuaternion(const physx::PxQuat& q);
physx::PxQuat ToPxQuat(const Quaternionf& q);
