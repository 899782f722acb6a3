/*
 * Turns joint components into live PhysX joints between the rigid body on the component's own game
 * object and a connected body, or the world when there is none. AfterLoad on an active object
 * leads to Create, which obtains m_Joint, pushes the settings of that kind of joint and finishes
 * in ApplyCommonSettings, where actors and local frames are settled. m_FramesNeedUpdate carries
 * the request for fresh frames from the making or release of a kit joint to that last step.
 * Setters store their value first and touch the kit only while the joint is intact, so other
 * values wait for the next Create.
 */
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/SixAxisJoints.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsRendererQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace physx;

namespace Zazav
{
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)
IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

namespace
{
constexpr float kPi = 3.1415927f;
// Components keep angles in degrees and the kit takes radians: 90 gives about 1.5708.
float Radians(float degrees)
{
    return degrees * 2.0f * kPi / 360.0f;
}
float Clamp(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}
PxVec3 ToPx(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}
PxQuat ToPx(const Quaternionf& q)
{
    return PxQuat(q.x, q.y, q.z, q.w);
}
float Length(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}

// Makes axis a unit vector and normal a unit vector at right angles to it, by subtracting the part
// of normal that lies along axis. An axis shorter than 1e-5 becomes (1, 0, 0). For axis (2, 0, 0)
// and normal (1, 1, 0) the result is (1, 0, 0) and (0, 1, 0).
void OrthoNormalize(Vector3f& axis, Vector3f& normal)
{
    float len = Length(axis);
    axis = len > 1e-5f ? axis * (1.0f / len) : Vector3f(1, 0, 0);
    normal = normal - axis * Dot(axis, normal);
    len = Length(normal);
    // A normal that was zero or parallel to axis leaves nothing after the projection, so some
    // perpendicular has to be made up from axis itself. The test on axis.z chooses the pair of
    // components whose squares add up to at least about 0.5, which keeps the square root below
    // away from zero.
    if (len > 1e-5f)
        normal = normal * (1.0f / len);
    else if (std::fabs(axis.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(axis.y * axis.y + axis.z * axis.z);
        normal = Vector3f(0, -axis.z * k, axis.y * k);
    }
    else
    {
        // For axis (1, 0, 0) k is 1 and the normal becomes (0, 1, 0).
        const float k = 1.0f / std::sqrt(axis.x * axis.x + axis.y * axis.y);
        normal = Vector3f(-axis.y * k, axis.x * k, 0);
    }
}

// The rotation whose matrix has the columns a, n and a x n.
PxQuat FrameRotation(const Vector3f& a, const Vector3f& n)
{
    const Vector3f c = Cross(a, n);
    const float m[3][3] = {{a.x, n.x, c.x}, {a.y, n.y, c.y}, {a.z, n.z, c.z}};
    PxQuat q;
    // Each branch divides by s, four times one quaternion component. The trace and then the
    // largest diagonal element choose a component that is not near zero. For a = (1, 0, 0) and n =
    // (0, 1, 0) the trace is 3, s is 4 and the result is (0, 0, 0, 1).
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = PxQuat((m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s);
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q = PxQuat(0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s);
    }
    else if (m[1][1] > m[2][2])
    {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q = PxQuat((m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s);
    }
    else
    {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q = PxQuat((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s);
    }
    // Rounding can leave the length slightly off 1, and the kit expects unit rotations in its
    // poses.
    const float len = q.magnitude();
    return len > 0 ? PxQuat(q.x / len, q.y / len, q.z / len, q.w / len) : PxQuat();
}

// The conjugate equals the inverse only for a unit quaternion, so q has to be normalized.
Vector3f InverseRotate(const Quaternionf& q, const Vector3f& v)
{
    return RotateVectorByQuat(Conjugate(q), v);
}

// Break limits may be infinite in the component; those reach the kit as kLargest, and finite ones
// pass unchanged.
float ForKit(float limit)
{
    return std::isinf(limit) ? Joint::kLargest : limit;
}

// Contact distance of an angular limit: the given distance or a share of
// the range, at least 0.2, and almost none for a bouncy limit.
float AngularContactDistance(float contactDistanceDegrees, float bounciness, float range, bool clampToRange)
{
    float d;
    if (contactDistanceDegrees > 0)
    {
        d = Radians(contactDistanceDegrees);
        if (clampToRange)
            d = Clamp(d, 0, range);
    }
    else
        d = std::min(0.49f * range, 0.1f);
    // The floor comes after the conversion: a given 30 degrees is 0.5236 and stays, while 5
    // degrees is 0.0873 and is raised to 0.2.
    d = std::max(d, 0.2f);
    // Tested last so that it overrides both the given distance and the floor.
    if (bounciness > 0)
        d = 1e-5f;
    return d;
}
} // namespace

Joint::Joint(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}

// Lets go of a kit joint that is still held, without the body lookups and wake-ups of
// ReleaseKitJoint.
Joint::~Joint()
{
    if (m_Joint != nullptr)
        m_Joint->release();
}

// The kit sets eBROKEN when a break limit is exceeded but keeps the joint object, so m_Joint stays
// non-null until it is released here.
bool Joint::KitJointBroken() const
{
    return m_Joint != nullptr && (m_Joint->getConstraintFlags() & PxConstraintFlag::eBROKEN) != 0;
}

Rigidbody* Joint::OwnBody() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Rigidbody>() : nullptr;
}

// The reference is kept as an instance id and resolved on each call. The result is null when the
// id finds no object or finds one that is not a Rigidbody, so callers have to test it.
Rigidbody* Joint::GetConnectedBody() const
{
    Object* o = DereferenceInstanceID(m_ConnectedBody.GetInstanceID());
    Rigidbody* body = dynamic_cast<Rigidbody*>(o);
    return body;
}

// Gives the actor for the far end of the joint. Null stands for the world in PhysX, so a joint
// whose connected body is missing or inactive is held to a fixed place in the world.
PxRigidActor* Joint::ConnectedActor() const
{
    Rigidbody* body = GetConnectedBody();
    if (body == nullptr || body->GetGameObjectPtr() == nullptr || !body->GetGameObject().IsActive())
        return nullptr;
    return body->GetActor();
}

// Runs after the base class. An active object gets its kit joint made or refreshed, and an
// inactive one must not keep any.
void Joint::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create();
    else
        ReleaseKitJoint();
}

// The kit joint goes before the base class deactivates the component, while both bodies can still
// be looked up and woken.
void Joint::Deactivate(int mode)
{
    ReleaseKitJoint();
    Component::Deactivate(mode);
}

void Joint::CleanupOnDestroy()
{
    ReleaseKitJoint();
    Component::CleanupOnDestroy();
}

// The base anchor depends on the renderer; kinds that want another default override it after
// calling this.
void Joint::Reset()
{
    Component::Reset();
    // The anchor sits at the top of the renderer's bounds.
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetRendererLocalBounds(GetGameObject(), bounds))
        m_Anchor = Vector3f(0, bounds.center.y + bounds.extent.y, 0);
    else
        m_Anchor = Vector3f(0, 0, 0);
    m_ConnectedAnchor = Vector3f(0, 0, 0);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1, 0, 0);
}

void Joint::CheckConsistency()
{
    Component::CheckConsistency();
    // A joint needs two different ends, so a connection to the object's own body is dropped and
    // the joint falls back to the world.
    Rigidbody* own = OwnBody();
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

// Ends the kit joint and wakes both bodies, because a sleeping body that the joint held up would
// otherwise stay hanging where it is. With no kit joint it returns at once, so Deactivate and
// CleanupOnDestroy may both call it.
void Joint::ReleaseKitJoint()
{
    if (m_Joint == nullptr)
        return;
    m_Joint->release();
    m_Joint = nullptr;
    // The local frames went with the kit joint, so the next one needs them computed again.
    m_FramesNeedUpdate = true;
    if (Rigidbody* connected = GetConnectedBody())
        connected->WakeUp();
    if (Rigidbody* own = OwnBody())
        own->WakeUp();
}

// Makes sure that m_Joint holds a usable kit joint, calling make only when there is none. An
// intact joint is kept, so running Create again just pushes the settings once more. False means
// that Create has to stop: the own body, the kit or an actor is missing, or make returned null.
template <class Make> bool Joint::ObtainKitJoint(Make make)
{
    // A broken kit joint cannot be mended, so it is released first and the code below makes a new
    // one.
    if (KitJointBroken())
        ReleaseKitJoint();
    Rigidbody* own = OwnBody();
    if (own == nullptr)
    {
        LogErrorObjectF(GetInstanceID(), "%s", "A Joint requires a Rigidbody on its own game object.");
        return false;
    }
    if (m_Joint == nullptr)
    {
        // The kit joint is made from actors, so both bodies must have theirs before make runs.
        own->Create(true);
        if (Rigidbody* connected = GetConnectedBody();
            connected != nullptr && connected->GetGameObjectPtr() != nullptr && connected->GetGameObject().IsActive())
            connected->Create(true);
        PxPhysics* sdk = GetPhysicsSDK();
        if (sdk == nullptr || own->GetActor() == nullptr)
            return false;
        m_Joint = make(*sdk, own->GetActor(), ConnectedActor());
        if (m_Joint == nullptr)
            return false;
        // The frames passed at creation do not matter, as this flag makes ApplyCommonSettings
        // compute the real ones.
        m_FramesNeedUpdate = true;
    }
    return true;
}

// Sleeping bodies are not simulated, so a changed limit, drive or frame would show no effect until
// something else woke them.
void Joint::WakeBoth()
{
    if (m_Joint == nullptr)
        return;
    PxRigidActor* a[2];
    m_Joint->getActors(a[0], a[1]);
    // A null entry is the world. The type test has to come before the cast, since only a dynamic
    // actor can be woken.
    for (PxRigidActor* actor : a)
        if (actor != nullptr && actor->getConcreteType() == PxConcreteType::eRIGID_DYNAMIC)
            Rigidbody::WakeUp(static_cast<PxRigidDynamic&>(*actor));
}

// Applies a changed axis or anchor to the running joint; flags say which part of the frames to
// rewrite. Without an active object or an intact joint nothing happens here, because a new kit
// joint has its frames computed in full.
void Joint::FramesChanged(int flags)
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && KitJointIntact())
        SetupAxes(flags);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    FramesChanged(kFrameOrientations);
}
void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    FramesChanged(kFramePositions);
}
// While m_AutoConfigureConnectedAnchor is on, the SetupAxes that this triggers computes the
// connected anchor itself and overwrites the value just stored.
void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    FramesChanged(kFramePositions);
}
// Switching it on makes SetupAxes derive the connected anchor from the current poses; switching it
// off keeps the last derived value as a fixed one.
void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    FramesChanged(kFrameBoth);
}
void Joint::SetEnableCollision(bool value)
{
    m_EnableCollision = value;
    if (KitJointIntact())
        m_Joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, value);
}
void Joint::SetEnablePreprocessing(bool value)
{
    m_EnablePreprocessing = value;
    if (!KitJointIntact())
        return;
    // The kit's flag has the opposite sense, hence the negation.
    m_Joint->setConstraintFlag(PxConstraintFlag::eDISABLE_PREPROCESSING, !value);
    // Without preprocessing, the small threshold lets the solver leave out constraint rows that
    // have next to no response.
    m_Joint->getConstraint()->setMinResponseThreshold(value ? 0.0f : 1e-8f);
}
void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes both break limits in one call, so the torque is sent along unchanged.
    if (KitJointIntact())
        m_Joint->setBreakForce(ForKit(m_BreakForce), ForKit(m_BreakTorque));
}
void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (KitJointIntact())
        m_Joint->setBreakForce(ForKit(m_BreakForce), ForKit(m_BreakTorque));
}
// Keeps only the id, 0 for none. The kit joint gets the new actor when Create next reaches
// ApplyCommonSettings, which compares the actors.
void Joint::SetConnectedBody(Rigidbody* body)
{
    m_ConnectedBody = PPtr<Rigidbody>(body != nullptr ? body->GetInstanceID() : 0);
}

// Returns the joint frame in world space. The normal starts as the cross product of axis and
// anchor: axis (1, 0, 0) with anchor (0, 0.5, 0) gives (0, 0, 0.5), normalized to (0, 0, 1). An
// anchor at the origin or on the axis gives zero, and OrthoNormalize then picks a perpendicular.
void Joint::GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    axis = Dot(m_Axis, m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    normal = Cross(axis, m_Anchor);
    OrthoNormalize(axis, normal);
    const Transform& t = *GetGameObject().GetTransform();
    anchor = t.TransformPoint(m_Anchor);
    const Quaternionf r = t.GetRotation();
    axis = RotateVectorByQuat(r, axis);
    normal = RotateVectorByQuat(r, normal);
}

// Returns the connected anchor in world space. With autoConfigure it first overwrites
// m_ConnectedAnchor so that it meets the own anchor; without it the stored value is used.
Vector3f Joint::CalculateConnectedAnchorWorld(bool autoConfigure)
{
    Rigidbody* body = GetConnectedBody();
    const Transform* c =
        body != nullptr && body->GetGameObjectPtr() != nullptr ? body->GetGameObject().GetTransform() : nullptr;
    if (autoConfigure)
    {
        const Vector3f p = GetGameObject().GetTransform()->TransformPoint(m_Anchor);
        // Stored in the connected body's space, or in world space without one. An object at (2, 0,
        // 0), unrotated and unscaled, with anchor (0, 1, 0) and no connected body, stores (2, 1,
        // 0).
        m_ConnectedAnchor = c != nullptr ? c->InverseTransformPoint(p) : p;
    }
    return c != nullptr ? c->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

// Writes the local poses of the kit joint. Both are derived from the same world axis and normal,
// so the present relative rotation of the bodies becomes the joint's zero angle. Parts not named
// in flags keep the value read back from the kit.
void Joint::SetupAxes(int flags)
{
    if (m_Joint == nullptr)
        return;
    Vector3f anchorW, axisW, normalW;
    GetWorldFrame(anchorW, axisW, normalW);
    const Vector3f connectedW = CalculateConnectedAnchorWorld(m_AutoConfigureConnectedAnchor);
    const Transform& t = *GetGameObject().GetTransform();
    Rigidbody* body = GetConnectedBody();
    // Null whenever the kit has no actor at this end, even if a connected but inactive body
    // exists. The second frame must then be given in world space.
    const Transform* c = ConnectedActor() != nullptr ? body->GetGameObject().GetTransform() : nullptr;

    PxTransform pose0 = m_Joint->getLocalPose(0);
    const Quaternionf tr = t.GetRotation();
    // Kit actors have a position and rotation but no scale, so the scaled world anchor is taken
    // back through those two only. With a uniform scale of 2 the anchor (0, 0.5, 0) becomes (0, 1,
    // 0) here.
    if (flags & kFramePositions)
        pose0.p = ToPx(InverseRotate(tr, anchorW - t.GetPosition()));
    if (flags & kFrameOrientations)
        pose0.q = FrameRotation(InverseRotate(tr, axisW), InverseRotate(tr, normalW));
    m_Joint->setLocalPose(0, pose0);

    PxTransform pose1 = m_Joint->getLocalPose(1);
    if (c != nullptr)
    {
        const Quaternionf cr = c->GetRotation();
        if (flags & kFramePositions)
            pose1.p = ToPx(InverseRotate(cr, connectedW - c->GetPosition()));
        if (flags & kFrameOrientations)
            pose1.q = FrameRotation(InverseRotate(cr, axisW), InverseRotate(cr, normalW));
    }
    else
    {
        if (flags & kFramePositions)
            pose1.p = ToPx(connectedW);
        if (flags & kFrameOrientations)
            pose1.q = FrameRotation(axisW, normalW);
    }
    m_Joint->setLocalPose(1, pose1);
}

// Last step of Create: sends the settings shared by the joint kinds, then brings the actors and
// the frames up to date. The own body takes actor slot index and the connected body the other one,
// 1 - index.
void Joint::ApplyCommonSettings(int index)
{
    if (!KitJointIntact())
        return;
    m_Joint->setBreakForce(ForKit(m_BreakForce), ForKit(m_BreakTorque));
    // Leads back from the kit's joint to this component.
    m_Joint->userData = this;
    SetEnablePreprocessing(m_EnablePreprocessing);
    m_Joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, m_EnableCollision);
    PxPhysics* sdk = GetPhysicsSDK();
    m_Joint->setConstraintFlag(PxConstraintFlag::eVISUALIZATION,
                               sdk != nullptr && sdk->getPvdConnectionManager() != nullptr);

    Rigidbody* own = OwnBody();
    if (own == nullptr)
        return;
    // Creating and syncing the actor first matters because the frames below are computed from the
    // transforms, and the two have to agree.
    own->Create(true);
    own->SyncPoseFromTransform();
    PxRigidActor* a[2];
    m_Joint->getActors(a[0], a[1]);
    bool changed = false;
    if (a[index] != own->GetActor())
    {
        a[index] = own->GetActor();
        changed = true;
    }
    Rigidbody* connected = GetConnectedBody();
    if (connected != nullptr && connected->GetGameObjectPtr() != nullptr && connected->GetGameObject().IsActive())
    {
        connected->Create(true);
        connected->SyncPoseFromTransform();
        if (a[1 - index] != connected->GetActor())
        {
            a[1 - index] = connected->GetActor();
            changed = true;
        }
    }
    else if (a[1 - index] != nullptr)
    {
        // The connected body is gone or inactive, so this end is tied to the world.
        a[1 - index] = nullptr;
        changed = true;
    }
    if (changed)
    {
        // Local poses are relative to their actors, so after a change of actors the old ones mean
        // nothing and both frames are rebuilt.
        m_Joint->setActors(a[0], a[1]);
        SetupAxes(kFrameBoth);
    }
    // Covers a new kit joint whose actors already matched and so did not trigger the rebuild
    // above.
    if (m_FramesNeedUpdate)
    {
        SetupAxes(kFrameBoth);
        m_FramesNeedUpdate = false;
    }
}

// Reports the force and torque that the kit's constraint last applied, or zero vectors without a
// kit joint.
void Joint::GetConstraintForce(Vector3f& linear, Vector3f& angular) const
{
    linear = angular = Vector3f(0, 0, 0);
    if (m_Joint == nullptr)
        return;
    PxVec3 l, a;
    m_Joint->getConstraint()->getForce(l, a);
    linear = Vector3f(l.x, l.y, l.z);
    angular = Vector3f(a.x, a.y, a.z);
}

void Joint::RegisterClass()
{
    RegisterObjectClass<Joint, Component>("Joint", "Zazav", 57, true);
}

// ---- hinge ----
void HingeJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    m_Motor.targetVelocity = Clamp(m_Motor.targetVelocity, -kBig, kBig);
    m_Motor.force = Clamp(m_Motor.force, 0, kBig);
    m_Limits.min = Clamp(m_Limits.min, -kBig, kBig);
    m_Limits.max = Clamp(m_Limits.max, -kBig, kBig);
    // Swapped after clamping, so min <= max holds from here on: 30 and -30 become -30 and 30.
    if (m_Limits.max < m_Limits.min)
        std::swap(m_Limits.min, m_Limits.max);
    m_Limits.bounciness = Clamp(m_Limits.bounciness, 0, kBig);
    m_Limits.bounceMinVelocity = Clamp(m_Limits.bounceMinVelocity, 0, kBig);
    m_Limits.contactDistance = Clamp(m_Limits.contactDistance, 0, kBig);
    m_Spring.spring = Clamp(m_Spring.spring, 0, kBig);
    m_Spring.damper = Clamp(m_Spring.damper, 0, kBig);
    m_Spring.targetPosition = Clamp(m_Spring.targetPosition, -180, 180);
}

// Sends the limits to whichever kit joint type is in use; m_Joint must not be null.
void HingeJoint::ApplyLimits()
{
    // The hinge angle runs opposite to the kit's, so the negated min becomes the upper limit and
    // the negated max the lower. Limits of -30 and 90 degrees give upper 0.5236 and lower -1.5708.
    // Stopping at 177 keeps them short of half a turn.
    const float upper = Radians(-Clamp(m_Limits.min, -177, 177));
    const float lower = Radians(-Clamp(m_Limits.max, -177, 177));
    PxJointAngularLimitPair limit;
    limit.restitution = m_Limits.bounciness;
    limit.bounceThreshold = m_Limits.bounceMinVelocity;
    limit.upper = upper;
    limit.lower = lower;
    limit.contactDistance = AngularContactDistance(m_Limits.contactDistance, m_Limits.bounciness, upper - lower, true);
    if (m_Joint->getType() == PxJointType::eD6)
    {
        auto* d6 = static_cast<PxD6Joint*>(m_Joint);
        // A limited axis needs lower below upper, so equal limits are expressed as a lock.
        d6->setMotion(PxD6Axis::eTWIST, upper == lower ? PxD6Motion::eLOCKED : PxD6Motion::eLIMITED);
        d6->setTwistLimit(limit);
    }
    else
        static_cast<PxRevoluteJoint*>(m_Joint)->setLimit(limit);
    WakeBoth();
}

// Always builds a new kit joint, because switching the spring or motor can change its type between
// revolute and six-axis. If both actors are the same as before, the old local frames are carried
// over, so the hinge keeps its zero angle instead of taking the current pose as the new one.
void HingeJoint::Create()
{
    // The spring is done with a six-axis drive and the motor with a revolute one, so only one can
    // run: the motor wins when both are on.
    m_SpringThroughSixAxis = m_UseSpring && !m_UseMotor;
    Rigidbody* own = OwnBody();
    if (own == nullptr)
    {
        LogErrorObjectF(GetInstanceID(), "%s", "A Joint requires a Rigidbody on its own game object.");
        ReleaseKitJoint();
        return;
    }
    PxTransform saved[2];
    PxRigidActor* old[2] = {nullptr, nullptr};
    if (m_Joint != nullptr)
    {
        // Must be read before the release, after which the old joint may not be touched.
        saved[0] = m_Joint->getLocalPose(0);
        saved[1] = m_Joint->getLocalPose(1);
        m_Joint->getActors(old[0], old[1]);
        m_Joint->release();
        // Cleared at once, since the early returns below would otherwise leave a dangling pointer.
        m_Joint = nullptr;
    }
    own->Create(true);
    if (Rigidbody* connected = GetConnectedBody();
        connected != nullptr && connected->GetGameObjectPtr() != nullptr && connected->GetGameObject().IsActive())
        connected->Create(true);
    PxPhysics* sdk = GetPhysicsSDK();
    if (sdk == nullptr || own->GetActor() == nullptr)
        return;
    PxRigidActor* a0 = own->GetActor();
    PxRigidActor* a1 = ConnectedActor();
    if (m_SpringThroughSixAxis)
    {
        PxD6Joint* d6 = PxD6JointCreate(*sdk, a0, PxTransform(), a1, PxTransform());
        if (d6 != nullptr)
        {
            d6->setMotion(PxD6Axis::eX, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eY, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eZ, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eTWIST, m_UseLimits ? PxD6Motion::eLIMITED : PxD6Motion::eFREE);
            d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);
        }
        m_Joint = d6;
    }
    else
        m_Joint = PxRevoluteJointCreate(*sdk, a0, PxTransform(), a1, PxTransform());
    if (m_Joint == nullptr)
        return;
    // Saved frames fit only the actors they were made for. On the first creation old holds nulls,
    // so the own actor differs and the frames are computed.
    if (old[0] != a0 || old[1] != a1)
        m_FramesNeedUpdate = true;
    WakeBoth();

    if (m_SpringThroughSixAxis)
    {
        auto* d6 = static_cast<PxD6Joint*>(m_Joint);
        // Compares the clamped values, as ApplyLimits does: -200 and -180 both become -177 and
        // lock the axis.
        if (m_UseLimits)
            d6->setMotion(PxD6Axis::eTWIST, Clamp(m_Limits.min, -177, 177) == Clamp(m_Limits.max, -177, 177)
                                                ? PxD6Motion::eLOCKED
                                                : PxD6Motion::eLIMITED);
        else
            d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eFREE);
    }
    else
        static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, m_UseLimits);
    WakeBoth();
    if (m_UseLimits)
        ApplyLimits();
    if (m_SpringThroughSixAxis)
    {
        auto* d6 = static_cast<PxD6Joint*>(m_Joint);
        PxD6JointDrive drive;
        drive.stiffness = m_Spring.spring;
        drive.damping = m_Spring.damper;
        drive.forceLimit = kLargest;
        d6->setDrive(PxD6Drive::eTWIST, drive);
        // The sign is negated as for the limits. The quaternion turns about x, the twist axis, so
        // a target of 90 degrees gives about (-0.7071, 0, 0, 0.7071).
        const float t = Radians(m_Spring.targetPosition);
        d6->setDrivePosition(PxTransform(PxVec3(0, 0, 0), PxQuat(std::sin(-t / 2), 0, 0, std::cos(-t / 2))));
        WakeBoth();
    }
    if (m_UseMotor)
    {
        // The cast holds because m_UseMotor rules out the six-axis form chosen at the top.
        static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
        WakeBoth();
    }
    // Velocity and force limit are set with the motor off as well, but the drive acts only with
    // eDRIVE_ENABLED. The velocity is negated like the angles: 90 degrees per second becomes
    // -1.5708.
    if (m_Joint->getType() != PxJointType::eD6)
    {
        auto* revolute = static_cast<PxRevoluteJoint*>(m_Joint);
        revolute->setDriveVelocity(-Radians(m_Motor.targetVelocity));
        revolute->setDriveForceLimit(m_Motor.force);
        revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, m_Motor.freeSpin != 0);
        WakeBoth();
    }
    // Has to come before ApplyCommonSettings, which replaces these frames when the actors changed.
    m_Joint->setLocalPose(0, saved[0]);
    m_Joint->setLocalPose(1, saved[1]);
    WakeBoth();
    ApplyCommonSettings(0);
}

void HingeJoint::RegisterClass()
{
    RegisterObjectClass<HingeJoint, Joint>("HingeJoint", "Zazav", 59, false);
}

// ---- fixed ----
void FixedJoint::Reset()
{
    Joint::Reset();
    // Replaces the anchor at the top of the bounds that the base class just chose.
    m_Anchor = Vector3f(0, 0, 0);
}

// Needs no settings of its own: the frames computed in ApplyCommonSettings come from the current
// poses, and the kit holds the bodies to them.
void FixedJoint::Create()
{
    if (!ObtainKitJoint([](PxPhysics& sdk, PxRigidActor* a0, PxRigidActor* a1) -> PxJoint*
                        { return PxFixedJointCreate(sdk, a0, PxTransform(), a1, PxTransform()); }))
        return;
    ApplyCommonSettings(0);
}

void FixedJoint::RegisterClass()
{
    RegisterObjectClass<FixedJoint, Joint>("FixedJoint", "Zazav", 138, false);
}

// ---- spring ----
void SpringJoint::Reset()
{
    Joint::Reset();
    m_MinDistance = 0;
    m_MaxDistance = 0;
    m_Spring = 10;
    m_Damper = 0.2f;
    m_Tolerance = 0.025f;
}

void SpringJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    m_Spring = Clamp(m_Spring, 0, kBig);
    m_Damper = Clamp(m_Damper, 0, kBig);
    m_MinDistance = Clamp(m_MinDistance, 0, kBig);
    m_MaxDistance = Clamp(m_MaxDistance, 0, kBig);
    // The lower bound is above zero, so the tolerance can never become 0.
    m_Tolerance = Clamp(m_Tolerance, 1e-20f, kBig);
}

void SpringJoint::Create()
{
    if (!ObtainKitJoint([](PxPhysics& sdk, PxRigidActor* a0, PxRigidActor* a1) -> PxJoint*
                        { return PxDistanceJointCreate(sdk, a0, PxTransform(), a1, PxTransform()); }))
        return;
    auto* d = static_cast<PxDistanceJoint*>(m_Joint);
    // Sent on each Create, also when ObtainKitJoint kept an existing joint, so changed values
    // reach a running spring.
    d->setStiffness(m_Spring);
    d->setDamping(m_Damper);
    d->setTolerance(m_Tolerance);
    // The order keeps min <= max at every step.
    if (d->getMinDistance() < m_MaxDistance)
    {
        d->setMinDistance(m_MinDistance);
        d->setMaxDistance(m_MaxDistance);
    }
    else
    {
        d->setMaxDistance(m_MaxDistance);
        d->setMinDistance(m_MinDistance);
    }
    d->setDistanceJointFlags(d->getDistanceJointFlags() | 14);
    WakeBoth();
    ApplyCommonSettings(0);
}

void SpringJoint::RegisterClass()
{
    RegisterObjectClass<SpringJoint, Joint>("SpringJoint", "Zazav", 145, false);
}
} // namespace Zazav

// ---- six-axis joints ----
namespace Zazav
{
IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)
IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

void ClampTwistPair(SoftJointLimit& low, SoftJointLimit& high)
{
    const float lo = Clamp(low.limit, -177, 177);
    const float hi = Clamp(high.limit, -177, 177);
    // A low limit above the high one is pulled down to it, not swapped: 50 and 20 become 20 and
    // 20. Equal limits make the twist axis locked later on.
    low.limit = std::min(lo, hi);
    high.limit = std::max(low.limit, hi);
    for (SoftJointLimit* l : {&low, &high})
    {
        l->bounciness = Clamp(l->bounciness, 0, 1);
        l->contactDistance = Clamp(l->contactDistance, 0, Joint::kBig);
    }
}

// Zero is kept, since it stands for a locked axis. Other values end up between 3 and 177 degrees,
// so 1 becomes 3 and 200 becomes 177.
void ClampSwingLimit(SoftJointLimit& limit)
{
    if (limit.limit != 0)
        limit.limit = limit.limit < 3 ? 3 : std::min(limit.limit, 177.0f);
    limit.bounciness = Clamp(limit.bounciness, 0, 1);
    limit.contactDistance = Clamp(limit.contactDistance, 0, Joint::kBig);
}

// As with the swing limits, zero stays zero and means locked; other values are raised to at least
// 0.001.
void ClampLinearLimit(SoftJointLimit& limit)
{
    if (limit.limit != 0)
        limit.limit = limit.limit < 0.001f ? 0.001f : std::min(limit.limit, Joint::kBig);
    limit.bounciness = Clamp(limit.bounciness, 0, 1);
    limit.contactDistance = Clamp(limit.contactDistance, 0, Joint::kBig);
}

namespace
{
void ClampSpring(SoftJointLimitSpring& s)
{
    s.spring = Clamp(s.spring, 0, Joint::kBig);
    s.damper = Clamp(s.damper, 0, Joint::kBig);
}
void ClampDrive(JointDrive& d)
{
    d.positionSpring = Clamp(d.positionSpring, 0, Joint::kBig);
    d.positionDamper = Clamp(d.positionDamper, 0, Joint::kBig);
    d.maximumForce = Clamp(d.maximumForce, 0, Joint::kBig);
}
void ClampVector(Vector3f& v)
{
    v = Vector3f(Clamp(v.x, -Joint::kBig, Joint::kBig), Clamp(v.y, -Joint::kBig, Joint::kBig),
                 Clamp(v.z, -Joint::kBig, Joint::kBig));
}
PxD6JointDrive KitDrive(const JointDrive& d)
{
    PxD6JointDrive k;
    k.stiffness = d.positionSpring;
    k.damping = d.positionDamper;
    k.forceLimit = d.maximumForce;
    // Without the acceleration flag the drive works as a force, so a heavier body follows it more
    // slowly.
    k.flags = 0;
    return k;
}
} // namespace

// ---- character joint ----
void CharacterJoint::Reset()
{
    Joint::Reset();
    m_TwistLimitSpring = SoftJointLimitSpring();
    m_LowTwistLimit = SoftJointLimit{-20, 0, 0};
    m_HighTwistLimit = SoftJointLimit{70, 0, 0};
    m_SwingLimitSpring = SoftJointLimitSpring();
    m_Swing1Limit = SoftJointLimit{40, 0, 0};
    m_Swing2Limit = SoftJointLimit{40, 0, 0};
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180;
}

void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    ClampTwistPair(m_LowTwistLimit, m_HighTwistLimit);
    ClampSwingLimit(m_Swing1Limit);
    ClampSwingLimit(m_Swing2Limit);
    ClampSpring(m_TwistLimitSpring);
    ClampSpring(m_SwingLimitSpring);
    m_ProjectionDistance = Clamp(m_ProjectionDistance, 0, kBig);
    m_ProjectionAngle = Clamp(m_ProjectionAngle, 0, 180);
}

// Like the base version, but the second direction is m_SwingAxis. It need not be at right angles
// to the axis, because OrthoNormalize keeps only the perpendicular part.
void CharacterJoint::GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    axis = Dot(m_Axis, m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    normal = m_SwingAxis;
    OrthoNormalize(axis, normal);
    const Transform& t = *GetGameObject().GetTransform();
    anchor = t.TransformPoint(m_Anchor);
    const Quaternionf r = t.GetRotation();
    axis = RotateVectorByQuat(r, axis);
    normal = RotateVectorByQuat(r, normal);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && KitJointIntact())
        SetupAxes(kFrameOrientations);
}

// The cast is valid because Create makes no other kit type for this class. Null tells the setters
// that storing the value is all there is to do.
PxD6Joint* CharacterJoint::KitD6() const
{
    return KitJointIntact() ? static_cast<PxD6Joint*>(m_Joint) : nullptr;
}

// Clamps the new value against the stored high limit and keeps only the low side: 80 against a
// high limit of 70 is stored as 70.
void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& value)
{
    SoftJointLimit low = value, high = m_HighTwistLimit;
    ClampTwistPair(low, high);
    m_LowTwistLimit = low;
    PxD6Joint* d6 = KitD6();
    if (d6 == nullptr)
        return;
    // Read, changed and written back, so that the upper limit and the spring values stay as they
    // are. The pair has a single restitution, shared by both ends.
    PxJointAngularLimitPair l = d6->getTwistLimit();
    l.restitution = low.bounciness;
    l.lower = Radians(low.limit);
    l.contactDistance = AngularContactDistance(low.contactDistance, low.bounciness, l.upper - l.lower, false);
    // Set to limited first to undo an earlier lock. The exact comparison below works because equal
    // degrees convert to equal radians.
    d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    d6->setTwistLimit(l);
    if (l.upper == l.lower)
        d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& value)
{
    SoftJointLimit low = m_LowTwistLimit, high = value;
    ClampTwistPair(low, high);
    m_HighTwistLimit = high;
    PxD6Joint* d6 = KitD6();
    if (d6 == nullptr)
        return;
    PxJointAngularLimitPair l = d6->getTwistLimit();
    l.restitution = high.bounciness;
    l.upper = Radians(high.limit);
    l.contactDistance = AngularContactDistance(high.contactDistance, high.bounciness, l.upper - l.lower, false);
    d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    d6->setTwistLimit(l);
    if (l.upper == l.lower)
        d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);
}

// Changes the Y half of the swing cone, which belongs to eSWING1; the Z half is read back and
// returned unchanged.
void CharacterJoint::SetSwing1Limit(const SoftJointLimit& value)
{
    SoftJointLimit s = value;
    ClampSwingLimit(s);
    m_Swing1Limit = s;
    PxD6Joint* d6 = KitD6();
    if (d6 == nullptr)
        return;
    PxJointLimitCone c = d6->getSwingLimit();
    c.restitution = s.bounciness;
    // The cone does not accept an angle of 0, so a zero limit passes a quarter turn and the axis
    // is locked below instead. A limit of 40 degrees gives 0.6981.
    c.yAngle = s.limit == 0 ? kPi / 2 : Radians(s.limit);
    c.contactDistance = AngularContactDistance(s.contactDistance, s.bounciness, std::min(c.yAngle, c.zAngle), false);
    d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLIMITED);
    d6->setSwingLimit(c);
    if (s.limit == 0)
        d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
}

// The counterpart for eSWING2 and the Z half of the cone. Restitution and contact distance are
// shared by both halves, so the swing setter that runs last decides them.
void CharacterJoint::SetSwing2Limit(const SoftJointLimit& value)
{
    SoftJointLimit s = value;
    ClampSwingLimit(s);
    m_Swing2Limit = s;
    PxD6Joint* d6 = KitD6();
    if (d6 == nullptr)
        return;
    PxJointLimitCone c = d6->getSwingLimit();
    c.restitution = s.bounciness;
    c.zAngle = s.limit == 0 ? kPi / 2 : Radians(s.limit);
    c.contactDistance = AngularContactDistance(s.contactDistance, s.bounciness, std::min(c.yAngle, c.zAngle), false);
    d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLIMITED);
    d6->setSwingLimit(c);
    if (s.limit == 0)
        d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);
}

void CharacterJoint::SetTwistLimitSpring(const SoftJointLimitSpring& value)
{
    m_TwistLimitSpring = value;
    ClampSpring(m_TwistLimitSpring);
    PxD6Joint* d6 = KitD6();
    if (d6 == nullptr)
        return;
    PxJointAngularLimitPair l = d6->getTwistLimit();
    l.stiffness = m_TwistLimitSpring.spring;
    l.damping = m_TwistLimitSpring.damper;
    // The distance is worked out again from the range and restitution already in the kit, so both
    // twist limits should be in place before this call.
    l.contactDistance =
        AngularContactDistance(m_LowTwistLimit.contactDistance, l.restitution, l.upper - l.lower, false);
    d6->setTwistLimit(l);
}

void CharacterJoint::SetSwingLimitSpring(const SoftJointLimitSpring& value)
{
    m_SwingLimitSpring = value;
    ClampSpring(m_SwingLimitSpring);
    PxD6Joint* d6 = KitD6();
    if (d6 == nullptr)
        return;
    PxJointLimitCone c = d6->getSwingLimit();
    c.stiffness = m_SwingLimitSpring.spring;
    c.damping = m_SwingLimitSpring.damper;
    d6->setSwingLimit(c);
}

// Obtains a six-axis joint with the linear axes locked and the angular ones limited, then reuses
// the public setters to send the stored values.
void CharacterJoint::Create()
{
    if (!ObtainKitJoint([](PxPhysics& sdk, PxRigidActor* a0, PxRigidActor* a1) -> PxJoint*
                        { return PxD6JointCreate(sdk, a0, PxTransform(), a1, PxTransform()); }))
        return;
    m_Joint->setConstraintFlag(PxConstraintFlag::eVISUALIZATION, false);
    auto* d6 = static_cast<PxD6Joint*>(m_Joint);
    d6->setMotion(PxD6Axis::eX, PxD6Motion::eLOCKED);
    d6->setMotion(PxD6Axis::eY, PxD6Motion::eLOCKED);
    d6->setMotion(PxD6Axis::eZ, PxD6Motion::eLOCKED);
    d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLIMITED);
    d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLIMITED);
    // Projection moves the bodies back together once they drift apart by more than these
    // tolerances, and only while ePROJECTION is set. An angle of 180 degrees leaves half a turn of
    // error alone.
    d6->setProjectionLinearTolerance(m_ProjectionDistance);
    d6->setProjectionAngularTolerance(Radians(m_ProjectionAngle));
    d6->setConstraintFlag(PxConstraintFlag::ePROJECTION, m_EnableProjection);
    // The setters read the kit's limits back and change part of them, so the order counts: limits
    // first, then the springs, which keep those limits. The setters also lock an axis again where
    // its limit asks for it.
    SetLowTwistLimit(m_LowTwistLimit);
    SetHighTwistLimit(m_HighTwistLimit);
    SetSwing1Limit(m_Swing1Limit);
    SetSwing2Limit(m_Swing2Limit);
    SetTwistLimitSpring(m_TwistLimitSpring);
    SetSwingLimitSpring(m_SwingLimitSpring);
    ApplyCommonSettings(0);
}

void CharacterJoint::RegisterClass()
{
    RegisterObjectClass<CharacterJoint, Joint>("CharacterJoint", "Zazav", 144, false);
}

// ---- configurable joint ----
void ConfigurableJoint::Reset()
{
    Joint::Reset();
    // Motions are stored as numbers that ApplySettings casts unchanged to PxD6Motion.
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimitSpring = m_AngularXLimitSpring = m_AngularYZLimitSpring = SoftJointLimitSpring();
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0, 0, 0);
    m_TargetRotation = Quaternionf(0, 0, 0, 1);
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

void ConfigurableJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    ClampLinearLimit(m_LinearLimit);
    ClampTwistPair(m_LowAngularXLimit, m_HighAngularXLimit);
    ClampSwingLimit(m_AngularYLimit);
    ClampSwingLimit(m_AngularZLimit);
    ClampSpring(m_LinearLimitSpring);
    ClampSpring(m_AngularXLimitSpring);
    ClampSpring(m_AngularYZLimitSpring);
    for (JointDrive* d : {&m_XDrive, &m_YDrive, &m_ZDrive, &m_AngularYZDrive, &m_AngularXDrive, &m_SlerpDrive})
        ClampDrive(*d);
    m_ProjectionDistance = Clamp(m_ProjectionDistance, 0, kBig);
    m_ProjectionAngle = Clamp(m_ProjectionAngle, 0, 180);
    ClampVector(m_TargetPosition);
    ClampVector(m_TargetVelocity);
    ClampVector(m_TargetAngularVelocity);
    const Quaternionf& q = m_TargetRotation;
    // One component that is infinite or not a number would spoil the whole drive target, so the
    // rotation falls back to identity.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        m_TargetRotation = Quaternionf(0, 0, 0, 1);
}

void ConfigurableJoint::GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    axis = Dot(m_Axis, m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    normal = m_SecondaryAxis;
    OrthoNormalize(axis, normal);
    const Transform& t = *GetGameObject().GetTransform();
    anchor = t.TransformPoint(m_Anchor);
    // The axes are already meant in world space and stay unrotated, while the anchor above is
    // local in both cases.
    if (m_ConfiguredInWorldSpace)
        return;
    const Quaternionf r = t.GetRotation();
    axis = RotateVectorByQuat(r, axis);
    normal = RotateVectorByQuat(r, normal);
}

// Sends the whole six-axis configuration. The chosen motions go first, because the limit sections
// below read them back or replace them with a lock where a limit is zero.
void ConfigurableJoint::ApplySettings(PxD6Joint& d6)
{
    auto motion = [](int32_t m) { return static_cast<PxD6Motion::Enum>(m); };
    d6.setMotion(PxD6Axis::eX, motion(m_XMotion));
    d6.setMotion(PxD6Axis::eY, motion(m_YMotion));
    d6.setMotion(PxD6Axis::eZ, motion(m_ZMotion));
    d6.setMotion(PxD6Axis::eSWING1, motion(m_AngularYMotion));
    d6.setMotion(PxD6Axis::eSWING2, motion(m_AngularZMotion));
    d6.setMotion(PxD6Axis::eTWIST, motion(m_AngularXMotion));

    // A zero limit leaves no room to move, so limited axes become locked; axes set to free or
    // locked are left alone.
    if (m_LinearLimit.limit == 0)
    {
        const PxD6Axis::Enum axes[] = {PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ};
        for (PxD6Axis::Enum a : axes)
            if (d6.getMotion(a) == PxD6Motion::eLIMITED)
                d6.setMotion(a, PxD6Motion::eLOCKED);
    }
    else
    {
        PxJointLinearLimit l;
        l.restitution = m_LinearLimit.bounciness;
        l.bounceThreshold = 0;
        l.stiffness = m_LinearLimitSpring.spring;
        l.damping = m_LinearLimitSpring.damper;
        l.value = m_LinearLimit.limit;
        float cd = m_LinearLimit.contactDistance > 0 ? m_LinearLimit.contactDistance : 0.01f;
        // Without a given distance 0.01 is raised to 0.2, and a given 0.5 stays. A bouncy limit
        // then overrides either.
        cd = std::max(cd, 0.2f);
        if (m_LinearLimit.bounciness > 0)
            cd = 1e-5f;
        l.contactDistance = cd;
        d6.setLinearLimit(l);
    }

    // One cone serves both swing axes, so its restitution and contact distance are taken from the
    // Y limit alone.
    PxJointLimitCone cone;
    cone.yAngle = m_AngularYLimit.limit == 0 ? kPi / 2 : Radians(m_AngularYLimit.limit);
    cone.zAngle = m_AngularZLimit.limit == 0 ? kPi / 2 : Radians(m_AngularZLimit.limit);
    cone.restitution = m_AngularYLimit.bounciness;
    cone.bounceThreshold = 0.5f;
    cone.stiffness = m_AngularYZLimitSpring.spring;
    cone.damping = m_AngularYZLimitSpring.damper;
    cone.contactDistance = AngularContactDistance(m_AngularYLimit.contactDistance, m_AngularYLimit.bounciness,
                                                  std::min(cone.yAngle, cone.zAngle), false);
    d6.setSwingLimit(cone);
    // The quarter turn used above for a zero limit is only a valid filler; the lock does the work,
    // and only for an axis that was meant to be limited.
    if (m_AngularYLimit.limit == 0 && m_AngularYMotion == PxD6Motion::eLIMITED)
        d6.setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
    if (m_AngularZLimit.limit == 0 && m_AngularZMotion == PxD6Motion::eLIMITED)
        d6.setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);

    PxJointAngularLimitPair twist;
    twist.upper = Radians(m_HighAngularXLimit.limit);
    twist.lower = Radians(m_LowAngularXLimit.limit);
    // The pair has room for one restitution and one contact distance, and the low limit supplies
    // both.
    twist.restitution = m_LowAngularXLimit.bounciness;
    twist.bounceThreshold = 0.5f;
    twist.stiffness = m_AngularXLimitSpring.spring;
    twist.damping = m_AngularXLimitSpring.damper;
    twist.contactDistance = AngularContactDistance(m_LowAngularXLimit.contactDistance, m_LowAngularXLimit.bounciness,
                                                   twist.upper - twist.lower, true);
    d6.setTwistLimit(twist);
    if (m_LowAngularXLimit.limit == m_HighAngularXLimit.limit && m_AngularXMotion == PxD6Motion::eLIMITED)
        d6.setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);

    d6.setDrive(PxD6Drive::eX, KitDrive(m_XDrive));
    d6.setDrive(PxD6Drive::eY, KitDrive(m_YDrive));
    d6.setDrive(PxD6Drive::eZ, KitDrive(m_ZDrive));
    // Slerp drives the three angles together along one rotation; otherwise twist and swing have
    // drives of their own.
    if (m_RotationDriveMode != 0)
        d6.setDrive(PxD6Drive::eSLERP, KitDrive(m_SlerpDrive));
    else
    {
        d6.setDrive(PxD6Drive::eTWIST, KitDrive(m_AngularXDrive));
        d6.setDrive(PxD6Drive::eSWING, KitDrive(m_AngularYZDrive));
    }
    d6.setDrivePosition(PxTransform(ToPx(m_TargetPosition), ToPx(m_TargetRotation)));
    d6.setDriveVelocity(ToPx(m_TargetVelocity), ToPx(m_TargetAngularVelocity));

    d6.setProjectionLinearTolerance(m_ProjectionDistance);
    d6.setProjectionAngularTolerance(Radians(m_ProjectionAngle));
    // Mode 1 alone turns projection on; with other modes the tolerances above are set but unused.
    d6.setConstraintFlag(PxConstraintFlag::ePROJECTION, m_ProjectionMode == 1);
}

void ConfigurableJoint::Create()
{
    if (!ObtainKitJoint([](PxPhysics& sdk, PxRigidActor* a0, PxRigidActor* a1) -> PxJoint*
                        { return PxD6JointCreate(sdk, a0, PxTransform(), a1, PxTransform()); }))
        return;
    ApplySettings(*static_cast<PxD6Joint*>(m_Joint));
    // The own body sits in kit slot 0, or in slot 1 when the bodies are swapped.
    const int index = m_SwapBodies ? 1 : 0;
    ApplyCommonSettings(index);
    if (m_SwapBodies && KitJointIntact())
    {
        const PxTransform p0 = m_Joint->getLocalPose(0);
        m_Joint->setLocalPose(0, m_Joint->getLocalPose(1));
        m_Joint->setLocalPose(1, p0);
    }
}

void ConfigurableJoint::RegisterClass()
{
    RegisterObjectClass<ConfigurableJoint, Joint>("ConfigurableJoint", "Zazav", 153, false);
}
} // namespace Zazav
