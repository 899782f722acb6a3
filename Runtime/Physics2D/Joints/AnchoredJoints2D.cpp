/*
 * Turns the stored joint fields into Box2D joints and keeps live ones up to date. CreateJoint
 * checks that both sides are usable, fills a definition with scaled anchors and hands it to
 * CreateLibraryJoint; kinds with a spring then call MassChanged, because stiffness is worked out
 * from the two joined bodies. AfterLoad pushes changed fields into the existing joint when bit
 * 0x10 of its mode is set. m_Joint is the shared link, and the pushes do nothing while it is null.
 * Angles are stored in degrees and converted to radians on their way to Box2D.
 */
#include "Runtime/Physics2D/Joints/Joint2D.h"

// The anchored kinds: distance, spring, fixed, friction, hinge, slider and
// wheel. Each section: constructor, transfer, reset, consistency, creation,
// the animated push.

#include <algorithm>
#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>

#include "Runtime/Physics2D/Joints/Joint2DInternal.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace joint2d;

namespace
{
// No length limit (the library clamps it to its own maximum).
constexpr float kHugeLength = 1.0e30f;

// Rigid at frequency 0 (minimum = maximum = length), else a spring
// between 0 and any length whose stiffness follows the bodies' masses.
void ApplyDistance(b2DistanceJoint& joint, float length, float frequency, float ratio)
{
    joint.SetLength(length);
    if (frequency > 0.0f)
    {
        // The open range leaves the spring alone to pull towards length; equal bounds would hold
        // the joint rigid.
        joint.SetMinLength(0.0f);
        joint.SetMaxLength(kHugeLength);
        float stiffness = 0, damping = 0;
        // The result depends on the mass of both bodies, so it has to be worked out again when a
        // mass changes.
        b2LinearStiffness(stiffness, damping, frequency, ratio, joint.GetBodyA(), joint.GetBodyB());
        joint.SetStiffness(stiffness);
        joint.SetDamping(damping);
        return;
    }
    // Box2D clamps a new minimum to the current maximum, so the maximum is opened first. Going
    // from 2 to 5 without this, the minimum would stop at 2 and the joint could slide between 2
    // and 5.
    joint.SetMaxLength(kHugeLength);
    joint.SetMinLength(length);
    joint.SetMaxLength(length);
    joint.SetStiffness(0.0f);
    joint.SetDamping(0.0f);
}

// Slack below length and taut at it. The minimum drops first because Box2D does not let the
// maximum go under the current minimum.
void ApplyRope(b2DistanceJoint& joint, float length)
{
    joint.SetLength(length);
    joint.SetMinLength(0.0f);
    joint.SetMaxLength(length);
    joint.SetStiffness(0.0f);
    joint.SetDamping(0.0f);
}

// A frequency of 0 leaves stiffness and damping at 0, which Box2D's weld takes as a rigid angle,
// not as a loose one.
void ApplyWeld(b2WeldJoint& joint, float frequency, float ratio)
{
    float stiffness = 0, damping = 0;
    if (frequency > 0.0f)
        b2AngularStiffness(stiffness, damping, frequency, ratio, joint.GetBodyA(), joint.GetBodyB());
    joint.SetStiffness(stiffness);
    joint.SetDamping(damping);
}

// Zero stiffness means the opposite of the weld's: with no spring the wheel slides freely along
// its axis.
void ApplyWheelSpring(b2WheelJoint& joint, float frequency, float ratio)
{
    float stiffness = 0, damping = 0;
    if (frequency > 0.0f)
        b2LinearStiffness(stiffness, damping, frequency, ratio, joint.GetBodyA(), joint.GetBodyB());
    joint.SetStiffness(stiffness);
    joint.SetDamping(damping);
}

b2Vec2 Vec(const Vector2f& v)
{
    return b2Vec2(v.x, v.y);
}

// The speed keeps its sign, which gives the direction; the force is a magnitude and cannot go
// below 0.
void ClampMotor(JointMotor2D& motor)
{
    motor.m_MotorSpeed = Clamp(motor.m_MotorSpeed, -kLimit, kLimit);
    motor.m_MaximumMotorForce = Clamp(motor.m_MaximumMotorForce, 0.0f, kLimit);
}
} // namespace

// ---- DistanceJoint2D ----
DistanceJoint2D::DistanceJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}

// The calls follow the order of the stored fields, with Align after the bools; moving one changes
// the layout that data is read with.
template <class TransferFunction> void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
    transfer.Align();
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    transfer.Align();
    // Data of version 3 or below ends up with automatic distance off, so CreateJoint keeps the
    // stored length instead of measuring a new one.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(3))
            m_AutoConfigureDistance = false;
}

IMPLEMENT_OBJECT_SERIALIZE(DistanceJoint2D)

void DistanceJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    // Comes after the base Reset so that this kind's own default stands over whatever the base
    // sets.
    m_AutoConfigureConnectedAnchor = false;
    m_AutoConfigureDistance = true;
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Distance = Clamp(m_Distance, 0.005f, kLimit);
}

// Returns without a joint when this object is inactive, the connected body is not usable or there
// is no own body.
void DistanceJoint2D::CreateJoint()
{
    if (!IsObjectActive() || !ConnectedBodyUsable() || GetOwnBody() == nullptr)
        return;
    b2DistanceJointDef def;
    Vector2f a, b;
    ComputeAnchors(a, b);
    def.localAnchorA = Vec(a);
    def.localAnchorB = Vec(b);
    // The measured length overwrites the stored field, so later pushes from AfterLoad use it too.
    // Anchors that coincide give 0.005, not 0.
    if (m_AutoConfigureDistance)
        m_Distance = Clamp(GetAnchorDistance(a, b), 0.005f, kLimit);
    def.length = m_Distance;
    // A rope may go slack down to 0; otherwise equal bounds make a rigid rod.
    def.minLength = m_MaxDistanceOnly ? 0.0f : m_Distance;
    def.maxLength = m_Distance;
    def.stiffness = def.damping = 0.0f;
    // Remembers which shape was built. AfterLoad goes by this and not by m_MaxDistanceOnly, so a
    // changed flag takes effect at the next CreateJoint.
    m_RopeBuilt = m_MaxDistanceOnly;
    CreateLibraryJoint(def);
}

// Updates the length of the live joint in place, without building it anew.
void DistanceJoint2D::AfterLoad(int mode)
{
    AnchoredJoint2D::AfterLoad(mode);
    if ((mode & 0x10) == 0)
        return;
    m_Distance = Clamp(m_Distance, 0.005f, kLimit);
    if (auto* joint = static_cast<b2DistanceJoint*>(m_Joint))
    {
        // A frequency of 0 selects the rigid branch of ApplyDistance, where the ratio is not used.
        if (m_RopeBuilt)
            ApplyRope(*joint, m_Distance);
        else
            ApplyDistance(*joint, m_Distance, 0.0f, 1.0f);
    }
}

// ---- SpringJoint2D ----
SpringJoint2D::SpringJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}

template <class TransferFunction> void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
    transfer.Align();
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
    // Same rule as for the distance joint: old data keeps its stored length.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(3))
            m_AutoConfigureDistance = false;
}

IMPLEMENT_OBJECT_SERIALIZE(SpringJoint2D)

void SpringJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_AutoConfigureDistance = true;
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    // Above 0, so a fresh joint is springy; at 0 ApplyDistance would make it a rigid rod.
    m_Frequency = 1.0f;
}

void SpringJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Distance = Clamp(m_Distance, 0.005f, kLimit);
    m_DampingRatio = Clamp(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = Clamp(m_Frequency, 0.0f, kLimit);
}

void SpringJoint2D::CreateJoint()
{
    if (!IsObjectActive() || !ConnectedBodyUsable() || GetOwnBody() == nullptr)
        return;
    b2DistanceJointDef def;
    Vector2f a, b;
    ComputeAnchors(a, b);
    def.localAnchorA = Vec(a);
    def.localAnchorB = Vec(b);
    if (m_AutoConfigureDistance)
        m_Distance = Clamp(GetAnchorDistance(a, b), 0.005f, kLimit);
    // The definition describes a rigid rod; MassChanged below opens the range and adds the spring
    // once the joint exists.
    def.length = def.minLength = def.maxLength = m_Distance;
    CreateLibraryJoint(def);
    MassChanged();
}

// Reapplies length, frequency and damping together. CreateJoint and AfterLoad use it as their
// common push, so it runs for more than a change of mass.
void SpringJoint2D::MassChanged()
{
    if (auto* joint = static_cast<b2DistanceJoint*>(m_Joint))
        ApplyDistance(*joint, m_Distance, m_Frequency, m_DampingRatio);
}

void SpringJoint2D::AfterLoad(int mode)
{
    AnchoredJoint2D::AfterLoad(mode);
    if ((mode & 0x10) == 0)
        return;
    // The limits come before the push, so a damping ratio loaded as 3 reaches Box2D as 1.
    m_Distance = Clamp(m_Distance, 0.005f, kLimit);
    m_DampingRatio = Clamp(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = Clamp(m_Frequency, 0.0f, kLimit);
    MassChanged();
}

// ---- FixedJoint2D ----
FixedJoint2D::FixedJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}

template <class TransferFunction> void FixedJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

IMPLEMENT_OBJECT_SERIALIZE(FixedJoint2D)

void FixedJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_DampingRatio = 0.0f;
    // Rigid by default, see ApplyWeld; a frequency above 0 lets the angle spring back instead.
    m_Frequency = 0.0f;
}

void FixedJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_DampingRatio = Clamp(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = Clamp(m_Frequency, 0.0f, kLimit);
}

void FixedJoint2D::CreateJoint()
{
    if (!IsObjectActive() || !ConnectedBodyUsable() || GetOwnBody() == nullptr)
        return;
    b2WeldJointDef def;
    Vector2f a, b;
    ComputeAnchors(a, b);
    def.localAnchorA = Vec(a);
    def.localAnchorB = Vec(b);
    // The weld holds the angle of body B minus that of body A at this value. m_Saved ties it to
    // ReleaseJoint, which passes the same member on when the joint goes away.
    def.referenceAngle = ReferenceAngle(m_Saved);
    CreateLibraryJoint(def);
    // The definition carries no stiffness, so the spring is added here, when the joint has its two
    // bodies.
    MassChanged();
}

// Replaces the plain release so that m_Saved takes part in it; the flag asks for the angle to be
// dropped.
void FixedJoint2D::ReleaseJoint(bool discardReferenceAngle)
{
    ReleaseSavingAngle(m_Saved, discardReferenceAngle);
}

void FixedJoint2D::MassChanged()
{
    if (auto* joint = static_cast<b2WeldJoint*>(m_Joint))
        ApplyWeld(*joint, m_Frequency, m_DampingRatio);
}

// Only the softness can change on a live weld here; anchors and reference angle stay as they were
// built.
void FixedJoint2D::AfterLoad(int mode)
{
    AnchoredJoint2D::AfterLoad(mode);
    if ((mode & 0x10) == 0)
        return;
    m_DampingRatio = Clamp(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = Clamp(m_Frequency, 0.0f, kLimit);
    MassChanged();
}

// ---- FrictionJoint2D ----
FrictionJoint2D::FrictionJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}

template <class TransferFunction> void FrictionJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
}

IMPLEMENT_OBJECT_SERIALIZE(FrictionJoint2D)

void FrictionJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_MaxForce = m_MaxTorque = 1.0f;
}

void FrictionJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_MaxForce = Clamp(m_MaxForce, 0.0f, kLimit);
    m_MaxTorque = Clamp(m_MaxTorque, 0.0f, kLimit);
}

// This joint has no rest position to return to: it brakes relative motion at the anchors, up to
// the two maxima.
void FrictionJoint2D::CreateJoint()
{
    if (!IsObjectActive() || !ConnectedBodyUsable() || GetOwnBody() == nullptr)
        return;
    b2FrictionJointDef def;
    Vector2f a, b;
    ComputeAnchors(a, b);
    def.localAnchorA = Vec(a);
    def.localAnchorB = Vec(b);
    def.maxForce = m_MaxForce;
    def.maxTorque = m_MaxTorque;
    CreateLibraryJoint(def);
}

void FrictionJoint2D::AfterLoad(int mode)
{
    AnchoredJoint2D::AfterLoad(mode);
    if ((mode & 0x10) == 0)
        return;
    // Box2D's setters assert on negative or NaN limits, so the clamps have to run before the push.
    m_MaxForce = Clamp(m_MaxForce, 0.0f, kLimit);
    m_MaxTorque = Clamp(m_MaxTorque, 0.0f, kLimit);
    if (auto* joint = static_cast<b2FrictionJoint*>(m_Joint))
    {
        joint->SetMaxForce(m_MaxForce);
        joint->SetMaxTorque(m_MaxTorque);
    }
}

// ---- HingeJoint2D ----
HingeJoint2D::HingeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}

template <class TransferFunction> void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}

IMPLEMENT_OBJECT_SERIALIZE(HingeJoint2D)

void HingeJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_UseMotor = m_UseLimits = false;
    m_Motor = JointMotor2D();
    m_AngleLimits = JointAngleLimits2D();
}

void HingeJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    ClampMotor(m_Motor);
    // The two angles are bounded one by one and may stay in the wrong order; CreateJoint and
    // SetLimits sort them for Box2D.
    m_AngleLimits.m_LowerAngle = Clamp(m_AngleLimits.m_LowerAngle, -kLimit, kLimit);
    m_AngleLimits.m_UpperAngle = Clamp(m_AngleLimits.m_UpperAngle, -kLimit, kLimit);
}

void HingeJoint2D::CreateJoint()
{
    if (!IsObjectActive() || !ConnectedBodyUsable() || GetOwnBody() == nullptr)
        return;
    b2RevoluteJointDef def;
    Vector2f a, b;
    ComputeAnchors(a, b);
    def.localAnchorA = Vec(a);
    def.localAnchorB = Vec(b);
    def.referenceAngle = ReferenceAngle(m_Saved);
    def.enableLimit = m_UseLimits;
    // Box2D asserts that lower is not above upper. A stored pair of 90 and -30 becomes -30 to 90
    // degrees, about -0.52 to 1.57 radians.
    def.lowerAngle = std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegToRad;
    def.upperAngle = std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegToRad;
    def.enableMotor = m_UseMotor;
    // Degrees per second become radians per second, 180 giving about 3.14. The maximum force needs
    // no conversion and serves as a torque here.
    def.motorSpeed = m_Motor.m_MotorSpeed * kDegToRad;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    CreateLibraryJoint(def);
}

void HingeJoint2D::ReleaseJoint(bool discardReferenceAngle)
{
    ReleaseSavingAngle(m_Saved, discardReferenceAngle);
}

// Setting a motor also switches it on, in the field and in the live joint. Without a joint the
// values wait in the fields for CreateJoint.
void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    ClampMotor(m_Motor);
    m_UseMotor = true;
    if (auto* joint = static_cast<b2RevoluteJoint*>(m_Joint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kDegToRad);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

// Switches the limits on as well. The fields keep the order the caller gave; just the values sent
// to Box2D are sorted.
void HingeJoint2D::SetLimits(const JointAngleLimits2D& limits)
{
    m_AngleLimits.m_LowerAngle = Clamp(limits.m_LowerAngle, -kLimit, kLimit);
    m_AngleLimits.m_UpperAngle = Clamp(limits.m_UpperAngle, -kLimit, kLimit);
    m_UseLimits = true;
    if (auto* joint = static_cast<b2RevoluteJoint*>(m_Joint))
    {
        joint->EnableLimit(true);
        joint->SetLimits(std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegToRad,
                         std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegToRad);
    }
}

void HingeJoint2D::AfterLoad(int mode)
{
    AnchoredJoint2D::AfterLoad(mode);
    if ((mode & 0x10) == 0)
        return;
    // SetMotor and SetLimits turn their flags on, so the loaded flags are saved first. Without
    // this, loading any value would start a motor that is switched off.
    const bool useMotor = m_UseMotor, useLimits = m_UseLimits;
    SetMotor(m_Motor);
    SetLimits(m_AngleLimits);
    m_UseMotor = useMotor;
    m_UseLimits = useLimits;
    if (auto* joint = static_cast<b2RevoluteJoint*>(m_Joint))
    {
        // The setters also enabled both features in the live joint, so it is brought back in line
        // with the restored flags.
        joint->EnableMotor(m_UseMotor);
        joint->EnableLimit(m_UseLimits);
    }
}

// ---- SliderJoint2D ----
SliderJoint2D::SliderJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}

template <class TransferFunction> void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureAngle, "m_AutoConfigureAngle");
    transfer.Align();
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Up to version 1 the angle turns by 90 degrees, a stored 90 becoming 0. Versions 2 and 3
        // instead keep their stored angle by turning automatic configuration off, and scale the
        // motor speed, 180 becoming about 3.14.
        if (transfer.IsStoredVersionAtMost(1))
            m_Angle -= 90.0f;
        else if (transfer.IsStoredVersionAtMost(3))
        {
            m_AutoConfigureAngle = false;
            m_Motor.m_MotorSpeed *= kDegToRad;
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(SliderJoint2D)

void SliderJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_AutoConfigureAngle = true;
    m_Angle = 0.0f;
    m_UseMotor = m_UseLimits = false;
    m_Motor = JointMotor2D();
    m_TranslationLimits = JointTranslationLimits2D();
}

void SliderJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Angle = Clamp(m_Angle, -kLimit, kLimit);
    ClampMotor(m_Motor);
    JointTranslationLimits2D& l = m_TranslationLimits;
    l.m_LowerTranslation = Clamp(l.m_LowerTranslation, -kLimit, kLimit);
    // An upper limit below the lower one is raised to it, not swapped: 5 and 2 become 5 and 5,
    // which leaves no travel.
    l.m_UpperTranslation = std::max(Clamp(l.m_UpperTranslation, -kLimit, kLimit), l.m_LowerTranslation);
}

// Takes the direction from the own anchor to the connected one in world space: an offset of (0, 2)
// gives 90 degrees. Coincident anchors give 0, and with a body missing m_Angle stays unchanged.
void SliderJoint2D::AutoConfigureAngle(const Vector2f& anchorA, const Vector2f& anchorB)
{
    b2Body* own = GetOwnBody();
    b2Body* other = GetConnectedBody();
    if (own == nullptr || other == nullptr)
        return;
    const b2Vec2 d = other->GetWorldPoint(Vec(anchorB)) - own->GetWorldPoint(Vec(anchorA));
    m_Angle = Clamp(std::atan2(d.y, d.x) * kRadToDeg, -kLimit, kLimit);
}

void SliderJoint2D::CreateJoint()
{
    if (!IsObjectActive() || !ConnectedBodyUsable() || GetOwnBody() == nullptr)
        return;
    b2PrismaticJointDef def;
    Vector2f a, b;
    ComputeAnchors(a, b);
    def.localAnchorA = Vec(a);
    def.localAnchorB = Vec(b);
    // Has to run before the axis is worked out, because it overwrites m_Angle.
    if (m_AutoConfigureAngle)
        AutoConfigureAngle(a, b);
    const float angle = m_Angle * kDegToRad;
    def.localAxisA.Set(std::cos(angle), std::sin(angle));
    def.referenceAngle = ReferenceAngle(m_Saved);
    def.enableLimit = m_UseLimits;
    // Sorted here as well, since Box2D asserts on a lower limit above the upper one.
    def.lowerTranslation = std::min(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    def.upperTranslation = std::max(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    def.enableMotor = m_UseMotor;
    def.maxMotorForce = m_Motor.m_MaximumMotorForce;
    // A speed along the axis, so it goes over without the conversion from degrees that the hinge
    // needs.
    def.motorSpeed = m_Motor.m_MotorSpeed;
    CreateLibraryJoint(def);
}

void SliderJoint2D::ReleaseJoint(bool discardReferenceAngle)
{
    ReleaseSavingAngle(m_Saved, discardReferenceAngle);
}

void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    ClampMotor(m_Motor);
    m_UseMotor = true;
    if (auto* joint = static_cast<b2PrismaticJoint*>(m_Joint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed);
        joint->SetMaxMotorForce(m_Motor.m_MaximumMotorForce);
    }
}

// Limits are bounded as in CheckConsistency, so the pair is already in order for Box2D, and they
// are switched on.
void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    JointTranslationLimits2D& l = m_TranslationLimits;
    l.m_LowerTranslation = Clamp(limits.m_LowerTranslation, -kLimit, kLimit);
    l.m_UpperTranslation = std::max(Clamp(limits.m_UpperTranslation, -kLimit, kLimit), l.m_LowerTranslation);
    m_UseLimits = true;
    if (auto* joint = static_cast<b2PrismaticJoint*>(m_Joint))
    {
        joint->EnableLimit(true);
        joint->SetLimits(l.m_LowerTranslation, l.m_UpperTranslation);
    }
}

void SliderJoint2D::AfterLoad(int mode)
{
    AnchoredJoint2D::AfterLoad(mode);
    if ((mode & 0x10) == 0)
        return;
    // As with the hinge, the setters below force both flags on, and the loaded ones are put back
    // afterwards.
    const bool useMotor = m_UseMotor, useLimits = m_UseLimits;
    SetMotor(m_Motor);
    SetLimits(m_TranslationLimits);
    m_UseMotor = useMotor;
    m_UseLimits = useLimits;
    if (auto* joint = static_cast<b2PrismaticJoint*>(m_Joint))
    {
        joint->EnableMotor(m_UseMotor);
        joint->EnableLimit(m_UseLimits);
    }
}

// ---- WheelJoint2D ----
WheelJoint2D::WheelJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}

template <class TransferFunction> void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_Suspension, "m_Suspension");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
}

IMPLEMENT_OBJECT_SERIALIZE(WheelJoint2D)

void WheelJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Suspension = JointSuspension2D();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
}

void WheelJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Suspension.m_DampingRatio = Clamp(m_Suspension.m_DampingRatio, 0.0f, 1.0f);
    m_Suspension.m_Frequency = Clamp(m_Suspension.m_Frequency, 0.0f, kLimit);
    m_Suspension.m_Angle = Clamp(m_Suspension.m_Angle, -kLimit, kLimit);
    ClampMotor(m_Motor);
}

// Does its own checks and scaling instead of calling ComputeAnchors, so the connected anchor is
// used as stored.
void WheelJoint2D::CreateJoint()
{
    // The wheel never joins the ground body.
    Rigidbody2D* connected = GetConnectedRigidbody();
    if (!IsObjectActive() || connected == nullptr || connected->GetGameObjectPtr() == nullptr ||
        !connected->GetGameObject().IsActive() || GetOwnBody() == nullptr)
        return;
    // Box2D bodies carry no scale, so it is multiplied into the anchors: (1, 0) on an object
    // scaled by 2 becomes (2, 0).
    const Vector3f so = GetGameObject().GetTransform()->GetWorldScaleLossy();
    const Vector3f sc = connected->GetGameObject().GetTransform()->GetWorldScaleLossy();
    b2WheelJointDef def;
    def.localAnchorA.Set(m_Anchor.x * so.x, m_Anchor.y * so.y);
    def.localAnchorB.Set(m_ConnectedAnchor.x * sc.x, m_ConnectedAnchor.y * sc.y);
    // Suspension angle in radians: 90 gives about 1.57 and an axis of about (0, 1), so the wheel
    // travels up and down.
    const float angle = m_Suspension.m_Angle / 360.0f * 2.0f * 3.14159f;
    def.localAxisA.Set(std::cos(angle), std::sin(angle));
    def.enableMotor = m_UseMotor;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    def.motorSpeed = m_Motor.m_MotorSpeed * kDegToRad;
    CreateLibraryJoint(def);
    // The spring follows creation, as its stiffness needs the masses of both joined bodies.
    MassChanged();
}

// Works out the suspension anew from the current masses, so the same frequency gives a heavier
// vehicle a stiffer spring.
void WheelJoint2D::MassChanged()
{
    if (auto* joint = static_cast<b2WheelJoint*>(m_Joint))
        ApplyWheelSpring(*joint, m_Suspension.m_Frequency, m_Suspension.m_DampingRatio);
}

// Turns the motor on as a side effect, which AfterLoad has to undo. The speed is converted to
// radians per second for the live joint, as in CreateJoint.
void WheelJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    m_UseMotor = true;
    if (auto* joint = static_cast<b2WheelJoint*>(m_Joint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kDegToRad);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

void WheelJoint2D::AfterLoad(int mode)
{
    AnchoredJoint2D::AfterLoad(mode);
    if ((mode & 0x10) == 0)
        return;
    // Keeps the loaded flag across SetMotor; the live joint then gets the same flag.
    const bool useMotor = m_UseMotor;
    SetMotor(m_Motor);
    m_UseMotor = useMotor;
    if (auto* joint = static_cast<b2WheelJoint*>(m_Joint))
        joint->EnableMotor(m_UseMotor);
}

// ---- registration ----
void DistanceJoint2D::RegisterClass()
{
    RegisterObjectClass<DistanceJoint2D, AnchoredJoint2D>("DistanceJoint2D", "", 232, false, true);
}
void SpringJoint2D::RegisterClass()
{
    RegisterObjectClass<SpringJoint2D, AnchoredJoint2D>("SpringJoint2D", "", 231, false, true);
}
void FixedJoint2D::RegisterClass()
{
    RegisterObjectClass<FixedJoint2D, AnchoredJoint2D>("FixedJoint2D", "", 255, false, true);
}
void FrictionJoint2D::RegisterClass()
{
    RegisterObjectClass<FrictionJoint2D, AnchoredJoint2D>("FrictionJoint2D", "", 256, false, true);
}
void HingeJoint2D::RegisterClass()
{
    RegisterObjectClass<HingeJoint2D, AnchoredJoint2D>("HingeJoint2D", "", 233, false, true);
}
void SliderJoint2D::RegisterClass()
{
    RegisterObjectClass<SliderJoint2D, AnchoredJoint2D>("SliderJoint2D", "", 234, false, true);
}
void WheelJoint2D::RegisterClass()
{
    RegisterObjectClass<WheelJoint2D, AnchoredJoint2D>("WheelJoint2D", "", 235, false, true);
}
