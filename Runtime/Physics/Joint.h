/*
 * Holds the settings of the hinge, fixed and spring joints together with the templates that
 * serialize them. The base class carries what they share: anchors, axis, break thresholds,
 * connected body and the pointer to the kit joint. A derived class overrides Create to turn those
 * settings into a kit joint. Each derived Transfer runs in the same order: version, TransferHead,
 * the class's own fields if it has some, then TransferTail. One template serves the different
 * kinds of transfer, so the sequence of calls is itself the layout, and moving or retyping a field
 * changes the serialized data.
 */
#pragma once

// Joints tie the rigid body of their own game object to a connected body,
// or to a fixed frame in the world when there is none. Each keeps one kit
// joint while its game object is active; a joint the kit breaks is told
// "OnJointBreak" by the physics manager and then destroyed.
//
// Joint (57, abstract), HingeJoint (59), FixedJoint (138), SpringJoint (145).

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "platform/physics/PxPhysicsKit.h"

class Rigidbody;
class Transform;

namespace Zazav
{
class Joint : public Component
{
    DECLARE_OBJECT_CLASS(Joint)
public:
    // SetupAxes flags.
    enum : int
    {
        // Single bits that can be combined: 1 | 2 gives 3, which is kFrameBoth.
        kFrameOrientations = 1,
        kFramePositions = 2,
        kFrameBoth = 3,
    };
    // One float step below kLargest, the largest finite float. Both are finite, so neither equals
    // the infinite default of the break thresholds.
    static constexpr float kBig = 3.4028233e38f;
    static constexpr float kLargest = 3.4028235e38f;

    explicit Joint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Joint() override;
    static void RegisterClass();

    void AfterLoad(int mode) override;
    void Reset() override;
    void CheckConsistency() override;
    void Deactivate(int mode) override;
    void CleanupOnDestroy() override;

    void SetAxis(const Vector3f& axis);
    void SetAnchor(const Vector3f& anchor);
    const Vector3f& GetAnchor() const { return m_Anchor; }
    void SetConnectedAnchor(const Vector3f& anchor);
    void SetAutoConfigureConnectedAnchor(bool value);
    void SetEnableCollision(bool value);
    void SetEnablePreprocessing(bool value);
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    void SetConnectedBody(Rigidbody* body);
    Rigidbody* GetConnectedBody() const;

    // The anchor, axis and normal in world space.
    virtual void GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    // Obtains or builds the kit joint, applies the settings, then the
    // common ones.
    virtual void Create() {}
    void FramesChanged(int flags);
    void ReleaseKitJoint();
    void ApplyCommonSettings(int index);
    void SetupAxes(int flags);
    Vector3f CalculateConnectedAnchorWorld(bool autoConfigure);
    void GetConstraintForce(Vector3f& linear, Vector3f& angular) const;

    physx::PxJoint* GetKitJoint() const { return m_Joint; }
    bool KitJointBroken() const;
    // The null test comes first, so without a kit joint the answer is false and KitJointBroken is
    // not called. False therefore means either no joint or a broken one.
    bool KitJointIntact() const { return m_Joint != nullptr && !KitJointBroken(); }

    // These settings are public, and a direct write changes only the stored value; it does not
    // touch a kit joint that already exists.
    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor{0, 0, 0};
    Vector3f m_ConnectedAnchor{0, 0, 0};
    Vector3f m_Axis{1, 0, 0};
    // Infinite by default, a threshold that no finite force can exceed; m_BreakTorque starts the
    // same way.
    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();
    bool m_EnableCollision = false;
    bool m_EnablePreprocessing = true;
    PPtr<Rigidbody> m_ConnectedBody;

protected:
    // The own body and its actor, or null (the error logged once a create).
    Rigidbody* OwnBody() const;
    physx::PxRigidActor* ConnectedActor() const;
    // The common start of Create: a broken kit joint is released; the
    // factory makes a new one between the two actors when there is none.
    // False without an own body.
    template <class Make> bool ObtainKitJoint(Make make);
    void WakeBoth();

    template <class TransferFunction> void TransferHead(TransferFunction& transfer, bool anchors, bool axis);
    template <class TransferFunction> void TransferTail(TransferFunction& transfer);

    // Null while there is no kit joint. GetKitJoint returns it unchecked, so a caller that needs a
    // working joint should ask KitJointIntact first.
    physx::PxJoint* m_Joint = nullptr;
    bool m_FramesNeedUpdate = true;
};

// With the defaults, min and max are both 0, so the limits span no range until they are set.
struct JointLimits
{
    static const char* GetTypeString() { return "JointLimits"; }
    float min = 0, max = 0, bounciness = 0, bounceMinVelocity = 0.2f, contactDistance = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
struct JointSpring
{
    static const char* GetTypeString() { return "JointSpring"; }
    float spring = 0, damper = 0, targetPosition = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
struct JointMotor
{
    static const char* GetTypeString() { return "JointMotor"; }
    float targetVelocity = 0, force = 0;
    // A 32-bit integer, unlike the bool flags of HingeJoint. Making it a bool would change the
    // serialized type and leave the stream unaligned after it.
    int32_t freeSpin = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class HingeJoint : public Joint
{
    DECLARE_OBJECT_CLASS(HingeJoint)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit HingeJoint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Joint(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Create() override;

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    // The three use flags are separate from the values they belong to. Transfer handles the values
    // whatever the flags say, so switching a feature off does not lose its settings.
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
    // Absent from Transfer, so it is not saved with the other flags and starts false in a newly
    // constructed joint.
    bool m_SpringThroughSixAxis = false;

private:
    void ApplyLimits();
};

// Adds no fields of its own. Its Transfer passes false for both anchors and axis, so of the shared
// settings only the connected body and the tail are serialized.
class FixedJoint : public Joint
{
    DECLARE_OBJECT_CLASS(FixedJoint)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit FixedJoint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Joint(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void Create() override;
};

// Serializes the anchors but not m_Axis, so loading a spring joint leaves the axis as it was.
class SpringJoint : public Joint
{
    DECLARE_OBJECT_CLASS(SpringJoint)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit SpringJoint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Joint(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    void Create() override;

    float m_MinDistance = 0;
    float m_MaxDistance = 0;
    float m_Spring = 0;
    float m_Damper = 0;
    float m_Tolerance = 0;
};

// ---- serialized forms ----
template <class TransferFunction> void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min");
    transfer.Transfer(max, "max");
    // Chosen at compile time by whether the transfer type has IsStoredVersionAtMost. The call
    // inside requires is never executed, so the stored version number plays no part in the choice.
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
    {
        // Older data had a bounce per end and no bounciness: the larger.
        const float before = bounciness;
        // NaN marks the field as not yet read. If the data has no "bounciness", the mark survives
        // the transfer and selects the older form below; an ordinary value, 0 included, replaces
        // it.
        bounciness = std::numeric_limits<float>::quiet_NaN();
        transfer.Transfer(bounciness, "bounciness");
        if (std::isnan(bounciness))
        {
            // Zeros stand in for a missing end, so data with neither old field gives a bounciness
            // of 0 and the NaN does not remain.
            float minBounce = 0, maxBounce = 0;
            transfer.Transfer(minBounce, "minBounce");
            transfer.Transfer(maxBounce, "maxBounce");
            // For example, a minBounce of 0.2 and a maxBounce of 0.5 give 0.5.
            bounciness = std::max(minBounce, maxBounce);
            (void)before;
        }
    }
    else
        transfer.Transfer(bounciness, "bounciness");
    transfer.Transfer(bounceMinVelocity, "bounceMinVelocity");
    transfer.Transfer(contactDistance, "contactDistance");
}
template <class TransferFunction> void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring");
    transfer.Transfer(damper, "damper");
    transfer.Transfer(targetPosition, "targetPosition");
}
template <class TransferFunction> void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity");
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin");
}

// The two switches cover the three joint kinds: hinge passes true and true, spring true and false,
// fixed false and false. Without anchors the function returns early, so the axis switch then has
// no effect.
template <class TransferFunction> void Joint::TransferHead(TransferFunction& transfer, bool anchors, bool axis)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
    if (!anchors)
        return;
    transfer.Transfer(m_Anchor, "m_Anchor");
    if (axis)
        transfer.Transfer(m_Axis, "m_Axis");
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    // Pads after the single bool so that the vector behind it starts aligned. Reading and writing
    // must both do this at the same point.
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}
// Comes last in all three joint classes. No Align follows the two closing bools, unlike the bools
// in mid-record that have wider fields behind them.
template <class TransferFunction> void Joint::TransferTail(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
}

// Each use flag is followed by Align before its struct. A new bool put between a flag and its
// Align shares the padding, while one put after the Align needs its own.
template <class TransferFunction> void HingeJoint::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    TransferHead(transfer, true, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferTail(transfer);
}
template <class TransferFunction> void FixedJoint::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    TransferHead(transfer, false, false);
    TransferTail(transfer);
}
template <class TransferFunction> void SpringJoint::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferHead(transfer, true, false);
    // A plain float here, whereas HingeJoint serializes a JointSpring struct under the same name,
    // so the two are not interchangeable.
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_Damper, "m_Damper");
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_Tolerance, "m_Tolerance");
    TransferTail(transfer);
}
} // namespace Zazav
