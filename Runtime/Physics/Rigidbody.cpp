/*
 * Keeps one kit rigid actor in step with a component's stored settings and its transform. Create
 * builds the actor inside or outside the scene, and a change of scene membership replaces it,
 * carrying its state across. Setters write the stored field first or alongside and the kit second,
 * so they also work before an actor exists; mass, centre and inertia funnel through
 * UpdateMassDistribution. Transform changes arrive as messages and set the actor's pose, while
 * m_StepFlags bit 1 records that the transform last drove a kinematic body. Colliders are found
 * through the actor's shapes, so they must be collected before it is released.
 */
#include "Runtime/Physics/Rigidbody.h"

// Sections: conversions; life cycle; the actor; settings; mass; velocities
// and forces; poses; messages and registration.

#include <algorithm>
#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/VehiclesModule.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "platform/physics/PxVehicleKit.h"

using namespace physx;

// ---- conversions ----
Vector3f ToVector3(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
PxVec3 ToPxVec3(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}
Quaternionf ToQuaternion(const PxQuat& q)
{
    // Both quaternion types take x, y, z, w with the real part last, so the components pass
    // straight across in either direction.
    return Quaternionf(q.x, q.y, q.z, q.w);
}
PxQuat ToPxQuat(const Quaternionf& q)
{
    return PxQuat(q.x, q.y, q.z, q.w);
}

// Only 1, 2 and 5 have their own case. Mode 0 and unknown numbers such as 3 become a plain force,
// so a bad mode is not reported.
PxForceMode MapForceMode(int mode)
{
    switch (mode)
    {
    case 1:
        return PxForceMode::eIMPULSE;
    case 2:
        return PxForceMode::eVELOCITY_CHANGE;
    case 5:
        return PxForceMode::eACCELERATION;
    default:
        return PxForceMode::eFORCE;
    }
}

namespace
{
// Process-wide switch read by OnTransformChanged. While it is off, transform changes do not reach
// the actors, and they are not replayed later, so a caller that turns it off has to turn it on
// again.
bool g_RigidbodiesReceiveTransformChanges = true;

constexpr float kMinMass = 1e-7f;
constexpr float kMaxMass = 1e9f;

// Accepts a length within 0.01 of one: 1.005 passes, 1.02 fails, and the zero quaternion fails
// because it is off by 1. The pose setters call this before touching the actor, since the kit
// expects a normalised rotation.
bool IsUnitQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) - 1.0f) < 0.01f;
}
} // namespace

void SetRigidbodiesReceiveTransformChanges(bool receive)
{
    g_RigidbodiesReceiveTransformChanges = receive;
}

// ---- life cycle ----
Rigidbody::Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode) : Zazav::Component(label, mode)
{
    // The depth list links nodes, not bodies; the owner pointer leads from a node back to its
    // body.
    m_DepthNode.link.owner = this;
}

Rigidbody::~Rigidbody()
{
    // The vehicle goes first, while the wheels in its slots can still be told to forget it.
    ReleaseVehicle();
    m_DepthNode.link.Unlink();
    delete m_InterpolationNode;
}

// The order and names of these calls are the stored format. m_DetectCollisions is not part of it,
// so that setting lives only at run time.
template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // The run of small fields ends here; reading and writing must pad at the same point or the
    // constraints that follow would be misread.
    transfer.Align();
    bool converted = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool freezeRotation = false;
            transfer.Transfer(freezeRotation, "m_FreezeRotation");
            m_Constraints = freezeRotation ? RigidbodyConstraints::FreezeRotation : 0;
            converted = true;
        }
    if (!converted)
        transfer.Transfer(m_Constraints, "m_Constraints");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

void Rigidbody::Reset()
{
    Zazav::Component::Reset();
    // With no actor the defaults go straight into the fields, and the applied copies are set to
    // match so that the next setter call compares against the right state. With an actor the
    // setters below carry the values into the kit as well.
    if (m_Actor == nullptr)
    {
        m_Mass = 1;
        m_Drag = 0;
        m_AngularDrag = 0.05f;
        m_UseGravity = true;
        m_IsKinematic = false;
        m_Interpolate = 0;
        m_Constraints = 0;
        m_CollisionDetection = 0;
        m_DetectCollisions = m_AppliedDetectCollisions = true;
        m_AppliedCollisionDetection = 0;
        return;
    }
    SetMass(1);
    SetDrag(0);
    SetAngularDrag(0.05f);
    SetConstraints(0);
    SetIsKinematic(false);
    SetUseGravity(true);
    SetCollisionDetectionMode(0);
    m_Interpolate = 0;
    UpdateInterpolationRegistration();
}

void Rigidbody::CheckConsistency()
{
    Zazav::Component::CheckConsistency();
    // Written as a negated comparison so that NaN, which fails every comparison, is replaced too,
    // along with zero and negative masses.
    if (!(m_Mass >= kMinMass))
        m_Mass = kMinMass;
}

// Brings the actor in line with freshly read fields. Create comes first because the setters need
// an actor to write to; the pose sync follows it so that a kinematic body already in the scene
// also receives its target.
void Rigidbody::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
    Create(active);
    if (m_Actor == nullptr)
        return;
    // Mode bit 1 skips this pass. The setters look redundant, but an actor that already existed
    // still holds the old values, since loading wrote only the fields.
    if ((mode & 1) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
    }
    UpdateInterpolationRegistration();
    if (active)
        SyncPoseFromTransform();
    if (!m_IsKinematic)
        m_StepFlags &= ~1;
    // Mode bit 8 makes the colliders on this object and beneath it rebuild, so that they can find
    // the body that now exists above them.
    if ((mode & 8) != 0)
    {
        MessageData data;
        if (Transform* t = GetGameObject().GetTransform())
            t->SendMessageToSubtree(kForceRecreateCollider, data);
    }
    // Unlinked first because the hierarchy depth may have changed since the last call; the node is
    // then filed again under the present depth, and a body outside the scene stays out of the
    // list.
    m_DepthNode.link.Unlink();
    if (m_InScene)
        if (PhysicsManager* manager = GetPhysicsManager())
            if (Transform* t = GetGameObject().GetTransform())
                manager->SetRigidbodyDepth(t->GetDepth(), m_DepthNode);
}

// The pairs are dropped while the actor still exists. Create(false) then swaps it for one outside
// the scene, which keeps velocities and hand-set mass properties for a later activation; mode 2
// leaves out that swap.
void Rigidbody::Deactivate(int mode)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->DropBodyPairs(*this);
    if (mode != 2)
        Create(false);
    m_DepthNode.link.Unlink();
    Zazav::Component::Deactivate(mode);
}

// The colliders give up their shapes here, before the component base is cleaned up. The vehicle is
// left to the destructor.
void Rigidbody::CleanupOnDestroy()
{
    ReleaseActor(false);
    m_DependentMeshColliders.Clear();
    Zazav::Component::CleanupOnDestroy();
}

// ---- the actor ----
void Rigidbody::CollectColliders(dynamic_array<Collider*>& out) const
{
    if (m_Actor == nullptr)
        return;
    const PxU32 count = m_Actor->getNbShapes();
    dynamic_array<PxShape*> shapes(kMemTempAlloc);
    shapes.resize_uninitialized(count);
    m_Actor->getShapes(shapes.data(), count, 0);
    for (PxShape* s : shapes)
        if (s->userData != nullptr)
            out.push_back(static_cast<Collider*>(s->userData));
    // Wheels have no shapes: they are the vehicle's slots.
    if (m_Vehicle != nullptr)
        if (IVehicles* vehicles = GetIVehicles())
            for (uint32_t slot = 0; slot < m_Vehicle->getNbWheels(); ++slot)
                if (WheelCollider* wheel = vehicles->GetWheelCollider(m_Vehicle, slot))
                    out.push_back(wheel);
}

// Scene membership changes by replacement: a body that enters or leaves gets a new actor and its
// state is copied over. A call that asks for the present state does nothing, and when the kit or
// scene is absent the body stays as it was.
void Rigidbody::Create(bool inScene)
{
    PxPhysics* sdk = GetPhysicsSDK();
    PxScene* scene = GetPhysicsScene();
    if (sdk == nullptr || scene == nullptr)
        return;
    if (m_Actor != nullptr && m_InScene == inScene)
        return;
    PhysicsManager* manager = GetPhysicsManager();
    PxRigidDynamic* actor = sdk->createRigidDynamic(PxTransform());
    if (actor == nullptr)
        return;
    // Without a manager the fallbacks are 6 position iterations, 1 velocity iteration and a sleep
    // threshold of 0.005.
    const PxU32 positionIterations = manager != nullptr ? PxU32(manager->GetDefaultSolverIterations()) : 6;
    const PxU32 velocityIterations = manager != nullptr ? PxU32(manager->GetDefaultSolverVelocityIterations()) : 1;
    actor->setSolverIterationCounts(positionIterations, velocityIterations);
    actor->setSleepThreshold(manager != nullptr ? manager->GetSleepThreshold() : 0.005f);
    actor->userData = this;
    if (m_Actor != nullptr)
    {
        PxRigidDynamic& old = *m_Actor;
        // These values are copied out now because ReleaseActor below destroys the old actor.
        const PxTransform massPose = old.getCMassLocalPose();
        const PxVec3 tensor = old.getMassSpaceInertiaTensor();
        const PxVec3 velocity = old.getLinearVelocity(), angular = old.getAngularVelocity();
        PxU32 oldPosition = 0, oldVelocity = 0;
        old.getSolverIterationCounts(oldPosition, oldVelocity);
        const float sleep = old.getSleepThreshold();
        const float maxAngular = old.getMaxAngularVelocity(), maxDepenetration = old.getMaxDepenetrationVelocity();
        actor->setGlobalPose(old.getGlobalPose(), false);
        // Has to precede ReleaseActor: the list is read from the old actor's shapes, and those are
        // released with it.
        dynamic_array<Collider*> colliders(kMemTempAlloc);
        CollectColliders(colliders);
        ReleaseActor(false);
        m_InScene = inScene;
        m_Actor = actor;
        // Hand-set mass properties are carried over; automatic ones are derived again by SetMass
        // and by the colliders as they attach. The flags are tested because the setters would
        // otherwise turn an automatic body into a hand-set one.
        if (!m_AutomaticTensor)
        {
            SetInertiaTensorRotation(ToQuaternion(massPose.q));
            SetInertiaTensor(ToVector3(tensor));
        }
        if (!m_AutomaticCenterOfMass)
            SetCenterOfMass(ToVector3(massPose.p));
        if (inScene)
            scene->addActor(*m_Actor);
        // Velocities go in while the new actor is still dynamic; the kit does not accept them on a
        // kinematic body, so the kinematic switch comes afterwards.
        SetVelocity(ToVector3(velocity));
        SetAngularVelocity(ToVector3(angular));
        // The kit takes iteration counts from 1 to 255, hence the clamp.
        m_Actor->setSolverIterationCounts(std::clamp<PxU32>(oldPosition, 1, 255),
                                          std::clamp<PxU32>(oldVelocity, 1, 255));
        m_Actor->setSleepThreshold(sleep);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        // The old shapes are gone, so no rebuild is owed for these two settings; marking them as
        // applied stops the setters from asking for one.
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
        m_Actor->setMaxAngularVelocity(maxAngular);
        m_Actor->setMaxDepenetrationVelocity(maxDepenetration);
        // The old actor's colliders build their shapes on the new one; out
        // of the scene they wait for their own activation.
        if (inScene)
            for (Collider* c : colliders)
                c->ForceRecreate();
    }
    else
    {
        m_InScene = inScene;
        m_Actor = actor;
        // A first actor has no shapes to derive inertia from, so it starts with a unit tensor and
        // the stored mass. UpdateMassFromShapes gives the same result for a body without solid
        // shapes.
        m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        m_Actor->setMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
        if (inScene)
            scene->addActor(*m_Actor);
    }
    // Shapes rebuilt above carry filter bits that depend on which messages the object handles, so
    // the present mask is applied again.
    if (inScene && GetGameObjectPtr() != nullptr)
        SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
    UpdateInterpolationRegistration();
}

// Colliders let go of their shapes before the actor is released, so none keeps a pointer into it.
// With reattachColliders, the enabled ones on active objects then create their shapes again, at a
// time when this body has no actor.
void Rigidbody::ReleaseActor(bool reattachColliders)
{
    if (m_Actor != nullptr)
    {
        dynamic_array<Collider*> colliders(kMemTempAlloc);
        CollectColliders(colliders);
        for (Collider* c : colliders)
            c->ReleaseShape();
        PxRigidDynamic* actor = m_Actor;
        // Cleared before the release, so code reached from here on sees a body without an actor
        // instead of a dying one.
        m_Actor = nullptr;
        actor->release();
        m_InScene = false;
        if (reattachColliders)
            for (Collider* c : colliders)
                if (c->GetGameObjectPtr() != nullptr && c->GetGameObject().IsActive() && c->GetEnabled())
                    c->Create(this);
        delete m_InterpolationNode;
        m_InterpolationNode = nullptr;
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    m_DepthNode.link.Unlink();
}

// Keeps one rule: a node exists only while interpolation is on and the body is in the scene. It
// may be called repeatedly, since an existing linked node is left alone, and it must be called
// after either condition changes.
void Rigidbody::UpdateInterpolationRegistration()
{
    if (m_Interpolate == 0 || !m_InScene)
    {
        delete m_InterpolationNode;
        m_InterpolationNode = nullptr;
        return;
    }
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    if (m_InterpolationNode == nullptr)
    {
        m_InterpolationNode = new InterpolationNode();
        m_InterpolationNode->body = this;
        m_InterpolationNode->link.owner = m_InterpolationNode;
    }
    if (!m_InterpolationNode->link.IsLinked())
        manager->AddInterpolationNode(*m_InterpolationNode);
}

// ---- settings ----
void Rigidbody::SetMass(float mass)
{
    // Tested apart because std::clamp passes NaN through. Other values are forced into range: 0
    // becomes 1e-7 and 5e9 becomes 1e9.
    if (std::isnan(mass))
    {
        LogErrorObjectF(GetInstanceID(), "%s", "Mass must not be NaN; the mass is left unchanged.");
        return;
    }
    m_Mass = std::clamp(mass, kMinMass, kMaxMass);
    if (m_Actor == nullptr)
        return;
    // An automatic tensor depends on the mass, so it is derived again and the mass is set on the
    // way. A hand-set tensor stays, and only the mass and the vehicle's sprung masses change.
    if (m_AutomaticTensor)
        UpdateMassDistribution();
    else
    {
        m_Actor->setMass(m_Mass);
        UpdateVehicleSprungMasses();
    }
}

float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->getMass() : m_Mass;
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor != nullptr)
    {
        const bool wasOff = (m_Actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) != 0;
        // Turning gravity back on must wake the body, because a sleeping actor is not simulated
        // and would hang where it rests. Setting the flag to the value it already has wakes
        // nothing.
        if (use && wasOff)
            WakeUp(*m_Actor);
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !use);
    }
    m_UseGravity = use;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    // Compared with the kit's flag, not the field: loading and Create both arrive here with the
    // field already at its new value and the actor still at the old one.
    const bool current = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if (current == kinematic)
        return;
    // Concave mesh colliders are rebuilt around the switch: before it when
    // the body turns dynamic (they refuse it), after it when it turns
    // kinematic (they attach).
    dynamic_array<MeshCollider*> dependents(kMemTempAlloc);
    dependents.reserve(32);
    // The rebuilds walk a copy, so they are free to link or unlink colliders in the list.
    m_DependentMeshColliders.ForEach([&](MeshCollider& c) { dependents.push_back(&c); });
    if (!kinematic && m_InScene)
        for (MeshCollider* c : dependents)
            c->ForceRecreate();
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, kinematic);
    if (kinematic && m_InScene)
        for (MeshCollider* c : dependents)
            c->ForceRecreate();
    UpdateInterpolationRegistration();
    UpdateMassDistribution();
    // Read back from the kit, so the field shows the state that took effect even if the switch was
    // refused.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    m_StepFlags &= ~1;
    if (!m_IsKinematic)
        WakeUp(*m_Actor);
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // Finds bits that were set and now are not. Going from 6 to 2 gives 6 & ~2 = 4, so the body
    // wakes to use its new freedom; going from 2 to 6 gives 0 and a sleeping body is left asleep.
    const bool cleared = (m_Constraints & ~constraints) != 0;
    if (cleared && m_Actor != nullptr)
        WakeUp(*m_Actor);
    m_Constraints = constraints;
    UpdateMassDistribution();
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // The applied copy says what the shapes were last built for. The comparison uses it because
    // loading may already have overwritten m_CollisionDetection, which would hide the difference.
    // SetDetectCollisions follows the same scheme.
    if (mode == m_AppliedCollisionDetection)
    {
        m_CollisionDetection = mode;
        return;
    }
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    CollectColliders(colliders);
    for (Collider* c : colliders)
        c->Recreate();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
    {
        m_DetectCollisions = detect;
        return;
    }
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    CollectColliders(colliders);
    for (Collider* c : colliders)
        c->Recreate();
}

void Rigidbody::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode;
    UpdateInterpolationRegistration();
}

// ---- mass ----
void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getCMassLocalPose();
    pose.p = ToPxVec3(centre);
    m_Actor->setCMassLocalPose(pose);
    // Cleared before the update, so that the inertia is derived about this centre instead of the
    // centre being derived from the shapes again.
    m_AutomaticCenterOfMass = false;
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetLocalCenterOfMass() const
{
    return m_Actor != nullptr ? ToVector3(m_Actor->getCMassLocalPose().p) : Vector3f(0, 0, 0);
}

// Takes over the tensor's axes by hand, which ends automatic inertia as a whole; without an actor
// the call has no effect.
void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getCMassLocalPose();
    pose.q = ToPxQuat(rotation);
    m_Actor->setCMassLocalPose(pose);
    m_AutomaticTensor = false;
    UpdateVehicleSprungMasses();
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_AutomaticTensor = false;
    // The limit is the float epsilon, 2^-23. The negated form also refuses NaN, and the actor
    // keeps its old tensor.
    if (!(tensor.x > 1.1920929e-7f && tensor.y > 1.1920929e-7f && tensor.z > 1.1920929e-7f))
    {
        LogErrorObjectF(GetInstanceID(), "%s", "Inertia tensor must be larger then zero in all coordinates.");
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToPxVec3(tensor));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? ToVector3(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1, 1, 1);
}

// The shapes come first: they settle the centre of mass, and the vehicle's sprung masses are
// worked out after it.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    UpdateMassFromShapes();
    UpdateVehicleSprungMasses();
}

void Rigidbody::UpdateVehicleSprungMasses()
{
    if (m_Vehicle != nullptr)
        if (IVehicles* vehicles = GetIVehicles())
            vehicles->UpdateSprungMasses(m_Vehicle, m_Mass);
}

// Needs an actor; UpdateMassDistribution checks that. A kinematic body takes just its mass,
// because forces do not move it. Otherwise the values still marked automatic are derived from the
// solid shapes, or set to defaults when there are none.
void Rigidbody::UpdateMassFromShapes()
{
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (!m_AutomaticTensor && !m_AutomaticCenterOfMass)
        return;
    const PxU32 count = m_Actor->getNbShapes();
    // Sized to stay under 2000 bytes of stack: with 8-byte pointers that is 2000 / 8 - 1 = 249
    // shapes. A body with 250 or more uses the temporary heap array.
    PxShape* stackShapes[2000 / sizeof(PxShape*) - 1];
    dynamic_array<PxShape*> heapShapes(kMemTempAlloc);
    PxShape** shapes = stackShapes;
    if (count > sizeof(stackShapes) / sizeof(stackShapes[0]))
    {
        heapShapes.resize_uninitialized(count);
        shapes = heapShapes.data();
    }
    m_Actor->getShapes(shapes, count, 0);
    bool solid = false;
    // Triggers have no mass to give, so one shape that is not a trigger decides the case.
    for (PxU32 i = 0; i < count && !solid; ++i)
        solid = (shapes[i]->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0;
    if (solid)
    {
        const PxTransform massPose = m_Actor->getCMassLocalPose();
        const PxVec3 tensor = m_Actor->getMassSpaceInertiaTensor();
        const PxVec3 keptCentre = massPose.p;
        // A null centre lets the kit compute it from the shapes. The call overwrites the tensor
        // and its rotation in either case, which is why hand-set ones were saved above and are put
        // back below.
        PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass, m_AutomaticCenterOfMass ? nullptr : &keptCentre,
                                                false);
        if (!m_AutomaticTensor)
        {
            PxTransform pose = m_Actor->getCMassLocalPose();
            pose.q = massPose.q;
            m_Actor->setCMassLocalPose(pose);
            m_Actor->setMassSpaceInertiaTensor(tensor);
        }
        // Comes last, since the derivation above has just replaced the tensor that the constraints
        // act on.
        if (m_Constraints != 0)
            ApplyRigidbodyConstraints(*this);
        return;
    }
    if (m_AutomaticCenterOfMass)
    {
        PxTransform pose = m_Actor->getCMassLocalPose();
        pose.p = PxVec3(0, 0, 0);
        m_Actor->setCMassLocalPose(pose);
    }
    if (m_AutomaticTensor)
    {
        m_Actor->setMass(m_Mass);
        m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        if (m_Constraints != 0)
            ApplyRigidbodyConstraints(*this);
    }
}

void Rigidbody::MarkVehicleDirty()
{
    if (m_VehicleIndex == -1)
        return;
    if (IVehicles* vehicles = GetIVehicles())
        vehicles->MarkDirty(m_VehicleIndex);
}

// The body takes ownership of both pointers: ReleaseVehicle frees the vehicle, and the results go
// back to kMemPhysics, so they must have been allocated there. An index of -1 stands for no
// vehicle.
void Rigidbody::SetVehicle(PxVehicleNoDrive* vehicle, VehicleWheelQueryResult* results, int32_t index)
{
    m_Vehicle = vehicle;
    m_WheelResults = results;
    m_VehicleIndex = index;
}

void Rigidbody::ReleaseVehicle()
{
    if (m_Vehicle == nullptr)
        return;
    PxVehicleNoDrive* vehicle = m_Vehicle;
    // Wheels still in a slot (a body going without releasing them) keep
    // no pointer to it.
    for (uint32_t slot = 0; slot < vehicle->getNbWheels(); ++slot)
        if (auto* wheel = static_cast<WheelCollider*>(vehicle->mWheelsSimData.getUserData(slot)))
            wheel->ForgetWheel();
    m_Vehicle = nullptr;
    // Unregistering needs the index and a live vehicle, so it precedes both the free and the reset
    // to -1.
    UnregisterKitVehicle(*vehicle, m_VehicleIndex);
    vehicle->free();
    if (m_WheelResults != nullptr)
        ZZ_FREE(kMemPhysics, m_WheelResults);
    m_WheelResults = nullptr;
    m_VehicleIndex = -1;
}

// Like ReleaseVehicle, but neither unregisters nor frees the vehicle; that stays with the caller.
// The wheel slots are still read here, so the vehicle must be alive during the call.
void Rigidbody::ForgetVehicle()
{
    if (m_Vehicle != nullptr)
        for (uint32_t slot = 0; slot < m_Vehicle->getNbWheels(); ++slot)
            if (auto* wheel = static_cast<WheelCollider*>(m_Vehicle->mWheelsSimData.getUserData(slot)))
                wheel->ForgetWheel();
    m_Vehicle = nullptr;
    if (m_WheelResults != nullptr)
        ZZ_FREE(kMemPhysics, m_WheelResults);
    m_WheelResults = nullptr;
    m_VehicleIndex = -1;
}

// ---- velocities and forces ----
void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    // The freeze bits for x, y and z are adjacent, so shifting the x bit by the axis tests each in
    // turn. With y frozen, (3, 4, 5) is set as (3, 0, 5).
    for (int axis = 0; axis < 3; ++axis)
        if ((m_Constraints & (RigidbodyConstraints::FreezePositionX << axis)) != 0)
            v[axis] = 0;
    m_Actor->setLinearVelocity(ToPxVec3(v), true);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? ToVector3(m_Actor->getLinearVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    for (int axis = 0; axis < 3; ++axis)
        if ((m_Constraints & (RigidbodyConstraints::FreezeRotationX << axis)) != 0)
            v[axis] = 0;
    m_Actor->setAngularVelocity(ToPxVec3(v), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? ToVector3(m_Actor->getAngularVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // A zero force returns early, so it does not wake a sleeping body.
    if (m_Actor == nullptr || !m_InScene || (force.x == 0 && force.y == 0 && force.z == 0) ||
        (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
        return;
    PxForceMode kit = MapForceMode(mode);
    PxVec3 v = ToPxVec3(force);
    // Mass-independent modes are turned into their mass-dependent partners. A velocity change of 2
    // on a mass of 3 becomes an impulse of 6, and 6 / 3 gives the same change of 2.
    if (kit == PxForceMode::eVELOCITY_CHANGE)
    {
        kit = PxForceMode::eIMPULSE;
        v = v * m_Mass;
    }
    else if (kit == PxForceMode::eACCELERATION)
    {
        kit = PxForceMode::eFORCE;
        v = v * m_Mass;
    }
    m_Actor->addForce(v, kit, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor == nullptr || !m_InScene || (force.x == 0 && force.y == 0 && force.z == 0) ||
        (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
        return;
    PxForceMode kit = MapForceMode(mode);
    PxVec3 v = ToPxVec3(force);
    // The conversion is needed here: the kit's helper for local forces supports just the force and
    // impulse modes.
    if (kit == PxForceMode::eVELOCITY_CHANGE)
    {
        kit = PxForceMode::eIMPULSE;
        v = v * m_Mass;
    }
    else if (kit == PxForceMode::eACCELERATION)
    {
        kit = PxForceMode::eFORCE;
        v = v * m_Mass;
    }
    // Applied at the centre of mass, so the push adds no spin.
    PxRigidBodyExt::addLocalForceAtLocalPos(*m_Actor, v, m_Actor->getCMassLocalPose().p, kit, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor == nullptr || !m_InScene || (torque.x == 0 && torque.y == 0 && torque.z == 0) ||
        (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
        return;
    // No conversion by mass as in AddForce: the kit's addTorque takes the four modes itself, and
    // angular modes scale by inertia, not by mass.
    m_Actor->addTorque(ToPxVec3(torque), MapForceMode(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor == nullptr || !m_InScene || (torque.x == 0 && torque.y == 0 && torque.z == 0) ||
        (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
        return;
    // The torque is given in the body's frame and the kit wants world axes, so it is turned by the
    // actor's rotation first.
    m_Actor->addTorque(m_Actor->getGlobalPose().q.rotate(ToPxVec3(torque)), MapForceMode(mode), true);
}

void Rigidbody::WakeUp(PxRigidDynamic& actor)
{
    // The kit permits waking only for a dynamic actor in a scene, so other states are passed over
    // quietly. The setters can therefore call this without checks of their own.
    if (actor.getScene() != nullptr && actor.isSleeping() &&
        (actor.getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
        actor.wakeUp();
}

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr)
        WakeUp(*m_Actor);
}

bool Rigidbody::IsSleeping() const
{
    // A body without an actor counts as asleep.
    return m_Actor == nullptr || m_Actor->isSleeping();
}

// ---- poses ----
void Rigidbody::SyncPoseFromTransform()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Transform* t = GetGameObject().GetTransform();
    if (t == nullptr)
        return;
    const PxTransform pose(ToPxVec3(t->GetPosition()), ToPxQuat(t->GetRotation()));
    if ((m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0 && m_InScene)
    {
        m_Actor->setKinematicTarget(pose);
        m_StepFlags |= 1;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPxVec3(position);
    if ((m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
    {
        if (m_InScene)
        {
            // A pending target is kept and only its position replaced, so a rotation requested
            // earlier through MoveRotation survives. With none pending, the present pose fills in
            // the rotation. SetRotation mirrors this for the position.
            PxTransform target;
            if (!m_Actor->getKinematicTarget(target))
                target = m_Actor->getGlobalPose();
            target.p = pose.p;
            m_Actor->setKinematicTarget(target);
        }
        // The pose now comes from the caller and not from the transform, so the mark set by
        // OnTransformChanged is taken off.
        m_StepFlags &= ~1;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->skip = true;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        LogErrorObjectF(GetInstanceID(), "%s", "Rotation quaternions must be unit length.");
        return;
    }
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToPxQuat(rotation);
    if ((m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
    {
        if (m_InScene)
        {
            PxTransform target;
            if (!m_Actor->getKinematicTarget(target))
                target = m_Actor->getGlobalPose();
            target.q = pose.q;
            m_Actor->setKinematicTarget(target);
        }
        m_StepFlags &= ~1;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->skip = true;
    m_Actor->setGlobalPose(pose, true);
}

// Unlike SetRotation, a kinematic body gets only a target, so the next step carries it there with
// contact motion. A dynamic body is turned at once, but its interpolation node is not told to
// skip.
void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        LogErrorObjectF(GetInstanceID(), "%s", "Rotation quaternions must be unit length.");
        return;
    }
    if (m_Actor == nullptr)
        return;
    if ((m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
    {
        if (m_InScene)
        {
            PxTransform target;
            if (!m_Actor->getKinematicTarget(target))
                target = m_Actor->getGlobalPose();
            target.q = ToPxQuat(rotation);
            m_Actor->setKinematicTarget(target);
        }
        m_StepFlags &= ~1;
        return;
    }
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToPxQuat(rotation);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::OnTransformChanged(int flags)
{
    if (m_Actor == nullptr || !g_RigidbodiesReceiveTransformChanges)
        return;
    const bool kinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    PhysicsManager* manager = GetPhysicsManager();
    // An awake dynamic body is driven by the simulation, so it ignores transform changes unless
    // the manager lets colliders receive them. Sleeping and kinematic bodies follow the transform
    // regardless.
    if (!kinematic && !m_Actor->isSleeping() && manager != nullptr && !manager->collidersReceiveTransformChanges)
        return;
    Transform* t = GetGameObject().GetTransform();
    if (t == nullptr)
        return;
    // Bit 1 means position, bit 2 rotation and bit 8 both: flags of 8 read the two, flags of 1
    // leave the actor's rotation alone. A change of scale alone ends here, as the pose carries
    // none.
    const bool position = (flags & 1) != 0 || (flags & 8) != 0;
    const bool rotation = (flags & 2) != 0 || (flags & 8) != 0;
    if (!position && !rotation)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    if (position)
        pose.p = ToPxVec3(t->GetPosition());
    if (rotation)
        pose.q = ToPxQuat(t->GetRotation());
    if (!kinematic)
    {
        m_Actor->setGlobalPose(pose, true);
        if (m_InterpolationNode != nullptr)
            m_InterpolationNode->skip = true;
        return;
    }
    // With bit 0x20 the body is not placed at once; in the scene it moves to the target during the
    // next step. Flags of 0x21 thus give a position that is reached by motion.
    if ((flags & 0x20) == 0)
        m_Actor->setGlobalPose(pose, true);
    if (m_InScene)
        m_Actor->setKinematicTarget(pose);
    m_StepFlags |= 1;
}

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    if ((mask & 0x200u) != 0)
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->MoveBodyPairsToStay(*this);
    if (m_Actor == nullptr)
        return;
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    CollectColliders(colliders);
    for (Collider* c : colliders)
        if (PxShape* s = c->GetShape())
        {
            PxFilterData data = s->getSimulationFilterData();
            // The low 8 bits hold other filter data and stay; the bits above them are rebuilt from
            // the message mask, so reports nobody handles any more are dropped.
            data.word0 = (data.word0 & 0xFF) | ContactReportBits(mask);
            s->setSimulationFilterData(data);
        }
}

// Applies one frame of root motion. The handled mark lets one receiver take the record: it is
// tested on entry and set at the end, so a body without an actor leaves the motion for others.
void Rigidbody::AnimatorMove(RootMotionRecord& motion)
{
    if (m_Actor == nullptr || motion.handled != 0)
        return;
    const Vector3f delta(motion.deltaPosition[0], motion.deltaPosition[1], motion.deltaPosition[2]);
    const Quaternionf rotation(motion.rotation[0], motion.rotation[1], motion.rotation[2], motion.rotation[3]);
    const PxTransform pose = m_Actor->getGlobalPose();
    if ((m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
    {
        SetPosition(ToVector3(pose.p) + delta);
        SetRotation(rotation);
    }
    else
    {
        // The animated velocity in the body's frame; along the body's up it
        // keeps its own share w of the current velocity (falling goes on).
        TimeManager* time = GetTimeManagerPtr();
        // Turns the frame's displacement into a velocity: 0.1 units at an inverse delta of 50 is 5
        // units per second. Without a time manager the factor is 0, so the animated velocity is
        // zero.
        const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        const float w = motion.gravityWeight;
        PxVec3 animated = pose.q.rotateInv(ToPxVec3(delta * inverseDelta));
        const PxVec3 current = pose.q.rotateInv(m_Actor->getLinearVelocity());
        // With w = 0.25, a current upward speed of -4 and an animated one of 2, the result is 0.25
        // * -4 + 0.75 * 2 = 0.5. At w = 1 the body keeps its own fall, at w = 0 the animation
        // decides.
        animated.y = w * current.y + (1.0f - w) * animated.y;
        if (GetUseGravity())
            if (PhysicsManager* manager = GetPhysicsManager())
                AddForce(manager->GetGravity() * -(1.0f - w), ForceMode::Force);
        SetVelocity(ToVector3(pose.q.rotate(animated)));
        MoveRotation(rotation);
    }
    motion.handled = 1;
}

// ---- messages and registration ----
namespace
{
void OnBodyTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->OnTransformChanged(int(data.data));
}

void OnBodyAnimatorMove(Object* receiver, int, MessageData& data)
{
    // The payload is a pointer carried as an integer, and a zero one is ignored. The record is
    // changed in place, so the sender can see that it was handled.
    if (data.data != 0)
        static_cast<Rigidbody*>(receiver)->AnimatorMove(*reinterpret_cast<RootMotionRecord*>(data.data));
}

void InitializeRigidbodyClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before the callbacks are added. If the handler already knows classes, its tables are
    // resolved again at the end so that the two new callbacks take effect; otherwise that is left
    // to whoever resolves them later.
    bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnBodyTransformChanged>(handler, TypeOf<Rigidbody>(), kOnTransformChanged, TypeOf<int>());
    RegisterMessageCallback<&OnBodyAnimatorMove>(handler, TypeOf<Rigidbody>(), kOnAnimatorMoveBuiltin,
                                                 TypeOf<RootMotionData>());
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void Rigidbody::RegisterClass()
{
    RegisterObjectClass<Rigidbody, Zazav::Component>("Rigidbody", "", 54, false, false, &InitializeRigidbodyClass);
}
