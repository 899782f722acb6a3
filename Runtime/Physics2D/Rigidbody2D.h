#pragma once

// Rigidbody2D (persistent type id 50): one library body while its game
// object is active, kept in step with its settings, its Transform and its
// colliders. The library's own mass reset is replaced: after every library
// call that resets the mass the engine's mass data is set (ResetMassData).
// Freeze-position constraints are wheel joints to the ground body. Moves
// (MovePosition, MoveRotation) set a velocity for one fixed step and save
// the body's own, which the world restores after the step.

#include <cmath>
#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class b2Body;
class b2Joint;
class Collider2D;

struct Pose2D
{
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
};

// The animator's root-motion record as "OnAnimatorMoveBuiltin" carries it
// (the animation module's layout; this module sits below it).
struct RootMotionRecord2D
{
    float deltaPosition[3];
    float rotation[4]; // x, y, z, w
    float gravityWeight;
    int32_t handled;
};

class Rigidbody2D : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(Rigidbody2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum BodyType : int32_t
    {
        kDynamic = 0,
        kKinematic = 1,
        kStatic = 2
    };
    enum Constraint : int32_t
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4
    };

    explicit Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Rigidbody2D() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int operation) override;
    void CleanupOnDestroy() override;

    void CreateBody();
    void DestroyBody(int operation);
    void SetBodyType(int32_t type, bool force);
    void SetMass(float mass);
    void SetGravityScale(float scale);
    void SetSleepingMode(int32_t mode);
    void SetSleeping(bool sleep);
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    bool IsSleeping() const;
    // Distinct colliders owning fixtures of the body.
    int GetAttachedColliders(dynamic_array<Collider2D*>& out) const;
    void RefreshContacts();
    void RecreateJoints();
    void RebuildConstraints(bool destroyOnly);
    // The engine's mass data (replaces the library's reset).
    void ResetMassData();
    void ApplyPendingVelocity();
    void ApplyPendingAngularVelocity();
    // Clears has-previous-pose and copies the written pose to both step poses.
    void ResetPoses();

    // Motion.
    void TransformChanged(int flags);
    void MovePosition(const Vector2f& target);
    void MoveRotation(float degrees);
    // Workers of the two moves, on an existing body; the rotation target in radians.
    void SetMoveVelocity(const Vector2f& target);
    void SetMoveAngularVelocity(float target);
    void AddForce(const Vector2f& force, int mode);
    void AddRelativeForce(const Vector2f& force, int mode);
    void AddTorque(int mode, float torque);
    // Root motion: kinematic bodies are placed, others get the animation's
    // velocity keeping the share w of their own along the Transform's up.
    void AnimatorMove(RootMotionRecord2D& motion);

    b2Body* GetBody() const { return m_Body; }
    // The world is going away with the body in it: drop the pointers.
    void ForgetBody() { m_Body = nullptr, m_FreezeX = m_FreezeY = nullptr; }
    b2Joint* GetFreezeJoint(int axis) const { return axis == 0 ? m_FreezeX : m_FreezeY; }
    // The body type the components test: 3 (let through by the consistency
    // check) reads as static.
    int32_t GetBodyType() const { return m_BodyType == kDynamic || m_BodyType == kKinematic ? m_BodyType : kStatic; }
    bool IsStaticType() const { return GetBodyType() == kStatic; }

    // Serialized fields.
    int32_t m_BodyType = kDynamic;
    bool m_Simulated = true;
    bool m_UseFullKinematicContacts = false;
    bool m_UseAutoMass = false;
    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    PPtr<PhysicsMaterial2D> m_Material;
    int32_t m_Interpolate = 0;
    int32_t m_SleepingMode = 1;
    int32_t m_CollisionDetection = 0;
    int32_t m_Constraints = 0;

    // The world's bookkeeping (Physics2DManager).
    Physics2DLink<Rigidbody2D> depthLink;
    Physics2DLink<Rigidbody2D> interpolationLink;
    Pose2D previousPose, currentPose, writtenPose;
    bool hasPreviousPose = false;
    bool syncing = false;
    Vector2f pendingVelocity{0, 0};
    bool velocityPending = false;
    float pendingAngularVelocity = 0.0f;
    bool angularVelocityPending = false;
    // The library pose last written back (a body falling asleep is written
    // once more when it moved since).
    Vector2f stepBodyPosition{NAN, NAN};
    float stepBodyAngle = NAN;

private:
    b2Body* m_Body = nullptr;
    b2Joint* m_FreezeX = nullptr;
    b2Joint* m_FreezeY = nullptr;
};

// The Rigidbody2D of the game object or its nearest ancestor that is not
// `excluded` and whose game object is active; null if none.
Rigidbody2D* FindAttachedRigidbody2D(GameObject& gameObject, const Rigidbody2D* excluded);
// 2 · atan2(z, w) after making w non-negative.
float ZAngleOf(const Quaternionf& q);
void WakeBody2D(b2Body& body);
