#include "Runtime/Physics/Joint.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/PhysicsManager.h"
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

void OrthoNormalize(Vector3f& axis, Vector3f& normal)
{
    float len = Length(axis);
    axis = len > 1e-5f ? axis * (1.0f / len) : Vector3f(1, 0, 0);
    normal = normal - axis * Dot(axis, normal);
    len = Length(normal);
    if (len > 1e-5f)
        normal = normal * (1.0f / len);
    else if (std::fabs(axis.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(axis.y * axis.y + axis.z * axis.z);
        normal = Vector3f(0, -axis.z * k, axis.y * k);
    }
    else
    {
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
    const float len = q.magnitude();
    return len > 0 ? PxQuat(q.x / len, q.y / len, q.z / len, q.w / len) : PxQuat();
}

Vector3f InverseRotate(const Quaternionf& q, const Vector3f& v)
{
    return RotateVectorByQuat(Conjugate(q), v);
}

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
    d = std::max(d, 0.2f);
    if (bounciness > 0)
        d = 1e-5f;
    return d;
}
} // namespace

Joint::Joint(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}

Joint::~Joint()
{
    if (m_Joint != nullptr)
        m_Joint->release();
}

bool Joint::KitJointBroken() const
{
    return m_Joint != nullptr && (m_Joint->getConstraintFlags() & PxConstraintFlag::eBROKEN) != 0;
}

Rigidbody* Joint::OwnBody() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Rigidbody>() : nullptr;
}

Rigidbody* Joint::GetConnectedBody() const
{
    Object* o = DereferenceInstanceID(m_ConnectedBody.GetInstanceID());
    Rigidbody* body = dynamic_cast<Rigidbody*>(o);
    return body;
}

PxRigidActor* Joint::ConnectedActor() const
{
    Rigidbody* body = GetConnectedBody();
    if (body == nullptr || body->GetGameObjectPtr() == nullptr || !body->GetGameObject().IsActive())
        return nullptr;
    return body->GetActor();
}

void Joint::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create();
    else
        ReleaseKitJoint();
}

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

void Joint::Reset()
{
    Component::Reset();
    // The anchor at the top of a renderer's bounds needs the renderers,
    // which sit above physics: the anchor starts at the origin.
    m_Anchor = Vector3f(0, 0, 0);
    m_ConnectedAnchor = Vector3f(0, 0, 0);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1, 0, 0);
}

void Joint::CheckConsistency()
{
    Component::CheckConsistency();
    Rigidbody* own = OwnBody();
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::ReleaseKitJoint()
{
    if (m_Joint == nullptr)
        return;
    m_Joint->release();
    m_Joint = nullptr;
    m_FramesNeedUpdate = true;
    if (Rigidbody* connected = GetConnectedBody())
        connected->WakeUp();
    if (Rigidbody* own = OwnBody())
        own->WakeUp();
}

template <class Make> bool Joint::ObtainKitJoint(Make make)
{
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
        m_FramesNeedUpdate = true;
    }
    return true;
}

void Joint::WakeBoth()
{
    if (m_Joint == nullptr)
        return;
    PxRigidActor* a[2];
    m_Joint->getActors(a[0], a[1]);
    for (PxRigidActor* actor : a)
        if (actor != nullptr && actor->getConcreteType() == PxConcreteType::eRIGID_DYNAMIC)
            Rigidbody::WakeUp(static_cast<PxRigidDynamic&>(*actor));
}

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
void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    FramesChanged(kFramePositions);
}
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
    m_Joint->setConstraintFlag(PxConstraintFlag::eDISABLE_PREPROCESSING, !value);
    m_Joint->getConstraint()->setMinResponseThreshold(value ? 0.0f : 1e-8f);
}
void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    if (KitJointIntact())
        m_Joint->setBreakForce(ForKit(m_BreakForce), ForKit(m_BreakTorque));
}
void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (KitJointIntact())
        m_Joint->setBreakForce(ForKit(m_BreakForce), ForKit(m_BreakTorque));
}
void Joint::SetConnectedBody(Rigidbody* body)
{
    m_ConnectedBody = PPtr<Rigidbody>(body != nullptr ? body->GetInstanceID() : 0);
}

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

Vector3f Joint::CalculateConnectedAnchorWorld(bool autoConfigure)
{
    Rigidbody* body = GetConnectedBody();
    const Transform* c = body != nullptr && body->GetGameObjectPtr() != nullptr ? body->GetGameObject().GetTransform()
                                                                                : nullptr;
    if (autoConfigure)
    {
        const Vector3f p = GetGameObject().GetTransform()->TransformPoint(m_Anchor);
        m_ConnectedAnchor = c != nullptr ? c->InverseTransformPoint(p) : p;
    }
    return c != nullptr ? c->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

void Joint::SetupAxes(int flags)
{
    if (m_Joint == nullptr)
        return;
    Vector3f anchorW, axisW, normalW;
    GetWorldFrame(anchorW, axisW, normalW);
    const Vector3f connectedW = CalculateConnectedAnchorWorld(m_AutoConfigureConnectedAnchor);
    const Transform& t = *GetGameObject().GetTransform();
    Rigidbody* body = GetConnectedBody();
    const Transform* c = ConnectedActor() != nullptr ? body->GetGameObject().GetTransform() : nullptr;

    PxTransform pose0 = m_Joint->getLocalPose(0);
    const Quaternionf tr = t.GetRotation();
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

void Joint::ApplyCommonSettings(int index)
{
    if (!KitJointIntact())
        return;
    m_Joint->setBreakForce(ForKit(m_BreakForce), ForKit(m_BreakTorque));
    m_Joint->userData = this;
    SetEnablePreprocessing(m_EnablePreprocessing);
    m_Joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, m_EnableCollision);
    PxPhysics* sdk = GetPhysicsSDK();
    m_Joint->setConstraintFlag(PxConstraintFlag::eVISUALIZATION,
                               sdk != nullptr && sdk->getPvdConnectionManager() != nullptr);

    Rigidbody* own = OwnBody();
    if (own == nullptr)
        return;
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
        a[1 - index] = nullptr;
        changed = true;
    }
    if (changed)
    {
        m_Joint->setActors(a[0], a[1]);
        SetupAxes(kFrameBoth);
    }
    if (m_FramesNeedUpdate)
    {
        SetupAxes(kFrameBoth);
        m_FramesNeedUpdate = false;
    }
}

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
    if (m_Limits.max < m_Limits.min)
        std::swap(m_Limits.min, m_Limits.max);
    m_Limits.bounciness = Clamp(m_Limits.bounciness, 0, kBig);
    m_Limits.bounceMinVelocity = Clamp(m_Limits.bounceMinVelocity, 0, kBig);
    m_Limits.contactDistance = Clamp(m_Limits.contactDistance, 0, kBig);
    m_Spring.spring = Clamp(m_Spring.spring, 0, kBig);
    m_Spring.damper = Clamp(m_Spring.damper, 0, kBig);
    m_Spring.targetPosition = Clamp(m_Spring.targetPosition, -180, 180);
}

void HingeJoint::ApplyLimits()
{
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
        d6->setMotion(PxD6Axis::eTWIST, upper == lower ? PxD6Motion::eLOCKED : PxD6Motion::eLIMITED);
        d6->setTwistLimit(limit);
    }
    else
        static_cast<PxRevoluteJoint*>(m_Joint)->setLimit(limit);
    WakeBoth();
}

void HingeJoint::Create()
{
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
        saved[0] = m_Joint->getLocalPose(0);
        saved[1] = m_Joint->getLocalPose(1);
        m_Joint->getActors(old[0], old[1]);
        m_Joint->release();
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
    if (old[0] != a0 || old[1] != a1)
        m_FramesNeedUpdate = true;
    WakeBoth();

    if (m_SpringThroughSixAxis)
    {
        auto* d6 = static_cast<PxD6Joint*>(m_Joint);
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
        const float t = Radians(m_Spring.targetPosition);
        d6->setDrivePosition(PxTransform(PxVec3(0, 0, 0), PxQuat(std::sin(-t / 2), 0, 0, std::cos(-t / 2))));
        WakeBoth();
    }
    if (m_UseMotor)
    {
        static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
        WakeBoth();
    }
    if (m_Joint->getType() != PxJointType::eD6)
    {
        auto* revolute = static_cast<PxRevoluteJoint*>(m_Joint);
        revolute->setDriveVelocity(-Radians(m_Motor.targetVelocity));
        revolute->setDriveForceLimit(m_Motor.force);
        revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, m_Motor.freeSpin != 0);
        WakeBoth();
    }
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
    m_Anchor = Vector3f(0, 0, 0);
}

void FixedJoint::Create()
{
    if (!ObtainKitJoint([](PxPhysics& sdk, PxRigidActor* a0, PxRigidActor* a1) -> PxJoint* {
            return PxFixedJointCreate(sdk, a0, PxTransform(), a1, PxTransform());
        }))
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
    m_Tolerance = Clamp(m_Tolerance, 1e-20f, kBig);
}

void SpringJoint::Create()
{
    if (!ObtainKitJoint([](PxPhysics& sdk, PxRigidActor* a0, PxRigidActor* a1) -> PxJoint* {
            return PxDistanceJointCreate(sdk, a0, PxTransform(), a1, PxTransform());
        }))
        return;
    auto* d = static_cast<PxDistanceJoint*>(m_Joint);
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
