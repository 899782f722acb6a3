/*
 * Holds the settings of two joints and the templates that carry them through a transfer in a fixed
 * field order. Small value structs group the limit, spring and drive numbers, and the joints nest
 * them as named fields. Data at version 1 or below kept a spring and damper inside each limit, so
 * both joints ask TransferOldLimitPair first and let its result pick the old or the current field
 * list. The joint's own fields sit between TransferHead and TransferTail, which come from the
 * base. The transfer templates here clamp nothing.
 */
#pragma once

// The joints that drive the kit's six-axis joint: CharacterJoint (144), a
// ball and socket with a twist range and two swing limits, and
// ConfigurableJoint (153), every degree of freedom with limits, drives,
// projection and swappable bodies.

#include "Runtime/Physics/Joint.h"

namespace Zazav
{
// Carries no spring, because a pair of limits shares one SoftJointLimitSpring.
// TransferOldLimitPair fills this struct by position, so the order limit, bounciness,
// contactDistance must hold.
struct SoftJointLimit
{
    static const char* GetTypeString() { return "SoftJointLimit"; }
    float limit = 0, bounciness = 0, contactDistance = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(contactDistance, "contactDistance");
    }
};
// Serves a pair of limits, such as low and high twist, or the single linear limit. Old data with
// two springs for a pair is therefore merged into one.
struct SoftJointLimitSpring
{
    static const char* GetTypeString() { return "SoftJointLimitSpring"; }
    float spring = 0, damper = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
};
struct JointDrive
{
    static const char* GetTypeString() { return "JointDrive"; }
    float positionSpring = 0, positionDamper = 0, maximumForce = Joint::kLargest;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The drive declares a version for itself, apart from the 2 that the joints declare.
        transfer.SetVersion(3);
        transfer.Transfer(positionSpring, "positionSpring");
        transfer.Transfer(positionDamper, "positionDamper");
        transfer.Transfer(maximumForce, "maximumForce");
        // The requires test drops this block for transfer types that cannot tell a stored version.
        // At version 1 or below the maximumForce just read is replaced by Joint::kLargest, while
        // versions 2 and 3 keep it. This has to follow the read, which would otherwise put the
        // stored value back.
        if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
            if (transfer.IsStoredVersionAtMost(1))
                maximumForce = Joint::kLargest;
    }
};

// The limit form of older data, read only: its spring lived in the limit.
struct SoftJointLimitOld
{
    // This name differs from the struct's C++ name, so the two must be changed separately.
    static const char* GetTypeString() { return "SoftJointLimit_Zazav4"; }
    float limit = 0, bounciness = 0, spring = 0, damper = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
};

// Reads a pair of old limits into two limits and their shared spring (the
// larger spring and damper); true when the data was of the old form.
template <class TransferFunction>
bool TransferOldLimitPair(TransferFunction& transfer, const char* first, SoftJointLimit& a, const char* second,
                          SoftJointLimit& b, SoftJointLimitSpring& spring)
{
    // Transfer types without a stored version take the else branch and return false, which sends
    // the caller on to the current fields.
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
    {
        // Nothing has been transferred yet, so after a false the caller can still transfer the
        // same names in the current form.
        if (!transfer.IsStoredVersionAtMost(1))
            return false;
        // Both temporaries start from the joint's present values, so a field that the transfer
        // leaves untouched keeps its value instead of turning zero.
        SoftJointLimitOld oa{a.limit, a.bounciness, spring.spring, spring.damper};
        SoftJointLimitOld ob{b.limit, b.bounciness, spring.spring, spring.damper};
        transfer.Transfer(oa, first);
        // A null second means a lone limit, as with m_LinearLimit; b is then left as it was.
        if (second != nullptr)
            transfer.Transfer(ob, second);
        // The old form has no contactDistance, so it becomes 0.
        a = SoftJointLimit{oa.limit, oa.bounciness, 0};
        spring.spring = oa.spring;
        spring.damper = oa.damper;
        if (second != nullptr)
        {
            b = SoftJointLimit{ob.limit, ob.bounciness, 0};
            // Spring and damper are chosen separately and may come from different limits: 10 and 5
            // in the first with 40 and 2 in the second give spring 40 and damper 5.
            spring.spring = std::max(oa.spring, ob.spring);
            spring.damper = std::max(oa.damper, ob.damper);
        }
        return true;
    }
    else
        return false;
}

// The clamps the consistency checks and appliers share.
void ClampTwistPair(SoftJointLimit& low, SoftJointLimit& high);
void ClampSwingLimit(SoftJointLimit& limit);
void ClampLinearLimit(SoftJointLimit& limit);

class CharacterJoint : public Joint
{
    DECLARE_OBJECT_CLASS(CharacterJoint)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit CharacterJoint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Joint(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    void GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    void Create() override;
    void SetSwingAxis(const Vector3f& axis);

    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);
    void SetTwistLimitSpring(const SoftJointLimitSpring& spring);
    void SetSwingLimitSpring(const SoftJointLimitSpring& spring);

    Vector3f m_SwingAxis{0, 1, 0};
    // Each spring is declared and transferred just before the two limits that share it.
    SoftJointLimitSpring m_TwistLimitSpring;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimitSpring m_SwingLimitSpring;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
    // The distance and angle below are transferred even while this is false.
    bool m_EnableProjection = false;
    float m_ProjectionDistance = 0;
    float m_ProjectionAngle = 0;

private:
    physx::PxD6Joint* KitD6() const;
};

class ConfigurableJoint : public Joint
{
    DECLARE_OBJECT_CLASS(ConfigurableJoint)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit ConfigurableJoint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Joint(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    void GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    void Create() override;

    int32_t m_XMotion = 2, m_YMotion = 2, m_ZMotion = 2;
    int32_t m_AngularXMotion = 2, m_AngularYMotion = 2, m_AngularZMotion = 2;
    SoftJointLimitSpring m_LinearLimitSpring;
    SoftJointLimit m_LinearLimit;
    SoftJointLimitSpring m_AngularXLimitSpring;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimitSpring m_AngularYZLimitSpring;
    // Y and Z have one limit each and share a spring, whereas X has a low and a high limit with a
    // spring of its own.
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    // Rotation has an X drive with a shared YZ drive, and a slerp drive besides. All three are
    // transferred whatever m_RotationDriveMode holds.
    JointDrive m_AngularYZDrive;
    JointDrive m_AngularXDrive;
    JointDrive m_SlerpDrive;
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 180;
    int32_t m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition{0, 0, 0};
    Quaternionf m_TargetRotation{0, 0, 0, 1};
    Vector3f m_TargetVelocity{0, 0, 0};
    Vector3f m_TargetAngularVelocity{0, 0, 0};
    Vector3f m_SecondaryAxis{0, 1, 0};

private:
    void ApplySettings(physx::PxD6Joint& d6);
};

template <class TransferFunction> void CharacterJoint::Transfer(TransferFunction& transfer)
{
    // Raising this number alone does not affect the old branch, which is taken only for a stored
    // version of 1 or less.
    transfer.SetVersion(2);
    TransferHead(transfer, true, true);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    // The twist pair's result also decides for the swing pair, since both belong to the same
    // stored version; the second result can be ignored. Old twist springs of 20 and 50 end up as
    // one m_TwistLimitSpring of 50.
    if (TransferOldLimitPair(transfer, "m_LowTwistLimit", m_LowTwistLimit, "m_HighTwistLimit", m_HighTwistLimit,
                             m_TwistLimitSpring))
        TransferOldLimitPair(transfer, "m_Swing1Limit", m_Swing1Limit, "m_Swing2Limit", m_Swing2Limit,
                             m_SwingLimitSpring);
    else
    {
        transfer.Transfer(m_TwistLimitSpring, "m_TwistLimitSpring");
        transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
        transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
        transfer.Transfer(m_SwingLimitSpring, "m_SwingLimitSpring");
        transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
        transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    }
    transfer.Transfer(m_EnableProjection, "m_EnableProjection");
    // Pads after the single bool so that the floats that follow start aligned.
    transfer.Align();
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    TransferTail(transfer);
}

template <class TransferFunction> void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferHead(transfer, true, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    // Only satisfies the reference parameter: the linear limit has no partner, and with a null
    // second name this stays untouched.
    SoftJointLimit unused;
    // In the old form the linear limit's spring is taken over as it stands, while the angular X
    // pair and the angular YZ pair are each merged to their larger spring and damper.
    if (TransferOldLimitPair(transfer, "m_LinearLimit", m_LinearLimit, nullptr, unused, m_LinearLimitSpring))
    {
        TransferOldLimitPair(transfer, "m_LowAngularXLimit", m_LowAngularXLimit, "m_HighAngularXLimit",
                             m_HighAngularXLimit, m_AngularXLimitSpring);
        TransferOldLimitPair(transfer, "m_AngularYLimit", m_AngularYLimit, "m_AngularZLimit", m_AngularZLimit,
                             m_AngularYZLimitSpring);
    }
    else
    {
        transfer.Transfer(m_LinearLimitSpring, "m_LinearLimitSpring");
        transfer.Transfer(m_LinearLimit, "m_LinearLimit");
        transfer.Transfer(m_AngularXLimitSpring, "m_AngularXLimitSpring");
        transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
        transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
        transfer.Transfer(m_AngularYZLimitSpring, "m_AngularYZLimitSpring");
        transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
        transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    }
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    // Each drive checks its own stored version while it is read, so its force cap is settled
    // independently of the limit branch taken above.
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    // One alignment covers both bools; padding between them would change the layout.
    transfer.Align();
    TransferTail(transfer);
}
} // namespace Zazav
