/*
 * Builds the physics library's motor and mouse joints from serialized fields and keeps the live
 * joint in step with them. CreateJoint turns the fields into a definition and hands it to
 * CreateLibraryJoint, while the setters and AfterLoad write the field first and then the joint.
 * m_Joint may be null at those moments, so it is tested before use and the fields hold the values
 * for the next creation. Angles are degrees in the fields and radians in the library.
 */
#include "Runtime/Physics2D/Joints/Joint2D.h"

// The joints without anchors: RelativeJoint2D (a motor joint keeping an
// offset) and TargetJoint2D (a mouse joint pulling a point of the own body
// towards a world target); the family's registration.

#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_motor_joint.h>
#include <box2d/b2_mouse_joint.h>

#include "Runtime/Physics2D/Joints/Joint2DInternal.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace joint2d;

// ---- RelativeJoint2D ----
RelativeJoint2D::RelativeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : Joint2D(label, mode) {}

// The calls run in stream order, so moving one changes the serialized layout. Align follows the
// lone bool so that the vector after it starts on an aligned position.
template <class TransferFunction> void RelativeJoint2D::Transfer(TransferFunction& transfer)
{
    Joint2D::Transfer(transfer);
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
    transfer.Transfer(m_CorrectionScale, "m_CorrectionScale");
    transfer.Transfer(m_AutoConfigureOffset, "m_AutoConfigureOffset");
    transfer.Align();
    transfer.Transfer(m_LinearOffset, "m_LinearOffset");
    transfer.Transfer(m_AngularOffset, "m_AngularOffset");
}

IMPLEMENT_OBJECT_SERIALIZE(RelativeJoint2D)

void RelativeJoint2D::Reset()
{
    Joint2D::Reset();
    m_MaxForce = m_MaxTorque = 10000.0f;
    m_CorrectionScale = 0.3f;
    m_AutoConfigureOffset = true;
    m_LinearOffset = Vector2f(0, 0);
    m_AngularOffset = 0.0f;
}

void RelativeJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    // Clamp returns the low bound for NaN, so a NaN force becomes 0, while infinity becomes
    // kLimit.
    m_MaxForce = Clamp(m_MaxForce, 0.0f, kLimit);
    m_MaxTorque = Clamp(m_MaxTorque, 0.0f, kLimit);
    m_CorrectionScale = Clamp(m_CorrectionScale, 0.0f, 1.0f);
    // One bad component discards the whole vector: (3, NaN) becomes (0, 0), not (3, 0).
    m_LinearOffset = FiniteOrZero(m_LinearOffset);
    m_AngularOffset = FiniteOrZero(m_AngularOffset);
}

void RelativeJoint2D::CreateJoint()
{
    if (!IsObjectActive() || !ConnectedBodyUsable())
        return;
    b2Body* a = GetOwnBody();
    b2Body* b = GetConnectedBody();
    if (a == nullptr || b == nullptr)
        return;
    b2MotorJointDef def;
    def.maxForce = m_MaxForce;
    def.maxTorque = m_MaxTorque;
    def.correctionFactor = m_CorrectionScale;
    // Takes the bodies' present pose as the wanted offset, overwriting the stored one, so the
    // motor starts with no error to correct.
    if (m_AutoConfigureOffset)
    {
        const b2Vec2 d = b->GetPosition() - a->GetPosition();
        const float angle = a->GetAngle();
        const float c = std::cos(angle), s = std::sin(angle);
        // Turns d back by the own body's angle into that body's frame. With the body at 90 degrees
        // and d = (0, 2), c is 0 and s is 1, which gives (2, 0).
        m_LinearOffset = Vector2f(d.x * c + d.y * s, d.y * c - d.x * s);
        m_AngularOffset = (b->GetAngle() - a->GetAngle()) * kRadToDeg;
    }
    def.linearOffset.Set(m_LinearOffset.x, m_LinearOffset.y);
    def.angularOffset = m_AngularOffset * kDegToRad;
    CreateLibraryJoint(def);
}

// Leaves m_AutoConfigureOffset alone, so while that flag is on the next CreateJoint replaces the
// offset set here.
void RelativeJoint2D::SetLinearOffset(const Vector2f& offset)
{
    m_LinearOffset = offset;
    if (auto* joint = static_cast<b2MotorJoint*>(m_Joint))
        joint->SetLinearOffset(b2Vec2(offset.x, offset.y));
}

void RelativeJoint2D::AfterLoad(int mode)
{
    Joint2D::AfterLoad(mode);
    // Without this bit only the base class's part runs: nothing is clamped here and the live joint
    // keeps its values.
    if ((mode & 0x10) == 0)
        return;
    auto* joint = static_cast<b2MotorJoint*>(m_Joint);
    m_MaxForce = Clamp(m_MaxForce, 0.0f, kLimit);
    m_MaxTorque = Clamp(m_MaxTorque, 0.0f, kLimit);
    m_CorrectionScale = Clamp(m_CorrectionScale, 0.0f, 1.0f);
    m_LinearOffset = FiniteOrZero(m_LinearOffset);
    m_AngularOffset = FiniteOrZero(m_AngularOffset);
    // The setter copes with a missing joint itself; the values after it need the null test.
    SetLinearOffset(m_LinearOffset);
    if (joint != nullptr)
    {
        joint->SetMaxForce(m_MaxForce);
        joint->SetMaxTorque(m_MaxTorque);
        joint->SetCorrectionFactor(m_CorrectionScale);
        joint->SetAngularOffset(m_AngularOffset * kDegToRad);
    }
}

// ---- TargetJoint2D ----
TargetJoint2D::TargetJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : Joint2D(label, mode) {}

template <class TransferFunction> void TargetJoint2D::Transfer(TransferFunction& transfer)
{
    Joint2D::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_AutoConfigureTarget, "m_AutoConfigureTarget");
    transfer.Align();
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

IMPLEMENT_OBJECT_SERIALIZE(TargetJoint2D)

void TargetJoint2D::Reset()
{
    Joint2D::Reset();
    m_Anchor = m_Target = Vector2f(0, 0);
    m_AutoConfigureTarget = true;
    m_MaxForce = 10000.0f;
    m_DampingRatio = 1.0f;
    m_Frequency = 5.0f;
    // Has to come after the assignments, which would otherwise wipe the target it takes from the
    // transform.
    AfterReset();
}

void TargetJoint2D::AfterReset()
{
    AutoConfigureTarget();
}

void TargetJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    m_Anchor = FiniteOrZero(m_Anchor);
    m_Target = FiniteOrZero(m_Target);
    m_MaxForce = Clamp(m_MaxForce, 0.0f, kLimit);
    m_DampingRatio = Clamp(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = Clamp(m_Frequency, 0.0f, kLimit);
    // The body is pulled towards a world point, so a connected body found in the data is dropped
    // and collision is forced on.
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = true;
}

// Puts the target at the object's own position, without regard to m_Anchor. With no game object or
// no transform the target keeps its value.
void TargetJoint2D::AutoConfigureTarget()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    if (Transform* t = GetGameObject().GetTransform())
    {
        const Vector3f p = t->GetPosition();
        m_Target = Vector2f(p.x, p.y);
    }
}

void TargetJoint2D::CreateJoint()
{
    if (!IsObjectActive())
        return;
    b2Body* own = GetOwnBody();
    if (own == nullptr)
        return;
    // Runs at every creation, so a target given through SetTarget is lost here while the flag is
    // on.
    if (m_AutoConfigureTarget)
        AutoConfigureTarget();
    // Library bodies carry no scale, so the anchor is scaled first: anchor (1, 0.5) under scale
    // (2, 2) becomes the local point (2, 1).
    const Vector3f s = GetGameObject().GetTransform()->GetWorldScaleLossy();
    const b2Vec2 local(m_Anchor.x * s.x, m_Anchor.y * s.y);
    b2MouseJointDef def;
    // The library derives the body-local anchor from the definition's
    // target: the anchor's world point, then the real target below.
    def.target = own->GetWorldPoint(local);
    def.maxForce = m_MaxForce;
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = true;
    CreateLibraryJoint(def);
    // Reads the bodies from the finished joint, so it can only follow the creation.
    MassChanged();
    if (auto* joint = static_cast<b2MouseJoint*>(m_Joint))
        joint->SetTarget(b2Vec2(m_Target.x, m_Target.y));
}

// Turns frequency and damping ratio into spring constants for the current masses, so it must run
// again after a mass changes. A mass of 2 against a body without mass, at 5 Hz and ratio 1, gives
// stiffness 2 × (2π × 5)² ≈ 1974 and damping 2 × 2 × 31.4 ≈ 126. Frequency 0 sets both to 0.
void TargetJoint2D::MassChanged()
{
    auto* joint = static_cast<b2MouseJoint*>(m_Joint);
    if (joint == nullptr)
        return;
    float stiffness = 0, damping = 0;
    if (m_Frequency > 0.0f)
        b2LinearStiffness(stiffness, damping, m_Frequency, m_DampingRatio, joint->GetBodyA(), joint->GetBodyB());
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
}

void TargetJoint2D::SetTarget(const Vector2f& target)
{
    m_Target = target;
    if (auto* joint = static_cast<b2MouseJoint*>(m_Joint))
        joint->SetTarget(b2Vec2(target.x, target.y));
}

void TargetJoint2D::AfterLoad(int mode)
{
    Joint2D::AfterLoad(mode);
    if ((mode & 0x10) == 0)
        return;
    SetTarget(FiniteOrZero(m_Target));
    m_MaxForce = Clamp(m_MaxForce, 0.0f, kLimit);
    m_DampingRatio = Clamp(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = Clamp(m_Frequency, 0.0f, kLimit);
    if (auto* joint = static_cast<b2MouseJoint*>(m_Joint))
        joint->SetMaxForce(m_MaxForce);
    // Comes last because it reads the frequency and ratio clamped above.
    MassChanged();
}

// ---- registration ----
void RelativeJoint2D::RegisterClass()
{
    RegisterObjectClass<RelativeJoint2D, Joint2D>("RelativeJoint2D", "", 254, false, true);
}
void TargetJoint2D::RegisterClass()
{
    RegisterObjectClass<TargetJoint2D, Joint2D>("TargetJoint2D", "", 257, false, true);
}

// Joint2D goes first; RelativeJoint2D and TargetJoint2D name it as their base when they register.
void RegisterJoint2DClasses()
{
    Joint2D::RegisterClass();
    AnchoredJoint2D::RegisterClass();
    DistanceJoint2D::RegisterClass();
    SpringJoint2D::RegisterClass();
    FixedJoint2D::RegisterClass();
    FrictionJoint2D::RegisterClass();
    HingeJoint2D::RegisterClass();
    SliderJoint2D::RegisterClass();
    WheelJoint2D::RegisterClass();
    RelativeJoint2D::RegisterClass();
    TargetJoint2D::RegisterClass();
}
