#pragma once

// The 2D joints: Joint2D (abstract, type id 230) ties the Rigidbody2D of its
// own game object to a connected Rigidbody2D, or to the world's ground body
// when none resolves, through exactly one library joint, created while the
// component is enabled and active and torn down when a break threshold is
// exceeded (Physics2DManager's break test). AnchoredJoint2D (229) adds the
// two anchors and the automatic connected anchor. The kinds only fill their
// library definition and push animated values into a live joint.
//
// Mapping onto Box2D 2.4.1, whose joints differ from the kinds' model:
// - b2RopeJoint (10) and b2RopeJointDef no longer exist: a DistanceJoint2D
//   with m_MaxDistanceOnly builds a b2DistanceJoint with minimum 0 and
//   maximum m_Distance; GetJointKind still answers 10 for it;
// - frequency and damping ratio become stiffness and damping through
//   b2LinearStiffness / b2AngularStiffness at creation, after each animated
//   push and after a mass reset of either body (2.4.1 fixes them where the
//   older solver followed live masses); frequency 0 stays rigid (a distance
//   joint then has minimum = maximum = length);
// - the mouse joint has no body-local anchor: the definition's target is
//   the own body's world point of m_Anchor, then SetTarget sets the real
//   target;
// - RelativeJoint2D's m_AngularOffset is in degrees on every path (0.0174533
//   at creation and on push; automatic configuration stores degrees).
// Main thread only.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class b2Body;
class b2Joint;
struct b2JointDef;
class Rigidbody2D;

class Joint2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Joint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Joint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Joint2D() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int operation) override;
    void CleanupOnDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the kind's definition and ends with CreateLibraryJoint.
    virtual void CreateJoint() {}
    virtual void ReleaseJoint(bool discardReferenceAngle);
    virtual bool SwapsBodies() const { return false; }
    virtual bool UsesConnectedBody() const { return true; }
    // Re-derives stiffness and damping from frequency and ratio after a
    // mass change of either body.
    virtual void MassChanged() {}
    // The library joint type the kind stands for (10 for a rope).
    virtual int GetJointKind() const { return 0; }

    void RecreateJoint(bool discardReferenceAngle);
    b2Body* GetOwnBody();
    b2Body* GetConnectedBody();
    // The connected Rigidbody2D when the reference resolves to one.
    Rigidbody2D* GetConnectedRigidbody() const;
    Rigidbody2D* GetOwnRigidbody() const;
    void CreateLibraryJoint(b2JointDef& definition);
    void UpdateBreakRegistration();
    b2Joint* GetLibraryJoint() const { return m_Joint; }
    // The world is going away with the joint in it: drop the pointer.
    void ForgetJoint() { m_Joint = nullptr; }
    bool IsBreakable() const { return breakLink.IsLinked(); }
    // The reaction the break test compares, zero below dt 1e-4 or without
    // a library joint.
    void GetReaction(float dt, float& force, float& torque) const;
    // True when either threshold is exceeded (torque compared signed).
    bool ExceedsThresholds(float force, float torque) const;

    bool m_EnableCollision = false;
    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    float m_BreakForce;
    float m_BreakTorque;

    Physics2DLink<Joint2D> breakLink;

protected:
    // The game object exists and is active.
    bool IsObjectActive() const;
    // A connected reference that resolves must have an active game object.
    bool ConnectedBodyUsable() const;

    b2Joint* m_Joint = nullptr;
    int32_t m_RememberedConnected = 0;
};

// A reference angle kept over re-creation until a discard.
struct SavedReferenceAngle2D
{
    bool saved = false;
    float angle = 0.0f;
};

class AnchoredJoint2D : public Joint2D
{
    DECLARE_OBJECT_CLASS(AnchoredJoint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit AnchoredJoint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Joint2D(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;

    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);
    // The two body-local anchors the library gets; with the automatic
    // connected anchor also stores m_ConnectedAnchor (a component that is
    // not finite keeps its old value, so no NaN reaches saved data).
    void ComputeAnchors(Vector2f& anchorA, Vector2f& anchorB);
    float GetAnchorDistance(const Vector2f& anchorA, const Vector2f& anchorB);

    bool m_AutoConfigureConnectedAnchor = true;
    Vector2f m_Anchor{0, 0};
    Vector2f m_ConnectedAnchor{0, 0};

protected:
    // The reference angle for a definition: the saved one, else connected
    // minus own body angle.
    float ReferenceAngle(const SavedReferenceAngle2D& saved);
    void ReleaseSavingAngle(SavedReferenceAngle2D& saved, bool discard);
};

struct JointMotor2D
{
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;
    static const char* GetTypeString() { return "JointMotor2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

struct JointAngleLimits2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;
    static const char* GetTypeString() { return "JointAngleLimits2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;
    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

struct JointSuspension2D
{
    float m_DampingRatio = 0.7f;
    float m_Frequency = 2.0f;
    float m_Angle = 90.0f;
    static const char* GetTypeString() { return "JointSuspension2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_Angle, "m_Angle");
    }
};

#define ZZ_JOINT2D_KIND(T)                                                                                             \
    DECLARE_OBJECT_CLASS(T)                                                                                            \
    DECLARE_OBJECT_SERIALIZE()                                                                                         \
public:                                                                                                                \
    explicit T(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);                              \
    static void RegisterClass();                                                                                       \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);                                       \
    void AfterLoad(int mode) override;                                                                                 \
    void CheckConsistency() override;                                                                                  \
    void Reset() override;                                                                                             \
    void CreateJoint() override;

// b2DistanceJoint, rigid (type 3), or a rope (kind 10).
class DistanceJoint2D : public AnchoredJoint2D
{
    ZZ_JOINT2D_KIND(DistanceJoint2D)
    int GetJointKind() const override { return m_RopeBuilt ? 10 : 3; }

    bool m_AutoConfigureDistance = true;
    float m_Distance = 1.0f;
    bool m_MaxDistanceOnly = false;

private:
    bool m_RopeBuilt = false;
};

// b2DistanceJoint with a spring (type 3).
class SpringJoint2D : public AnchoredJoint2D
{
    ZZ_JOINT2D_KIND(SpringJoint2D)
    int GetJointKind() const override { return 3; }
    void MassChanged() override;

    bool m_AutoConfigureDistance = true;
    float m_Distance = 1.0f;
    float m_DampingRatio = 0.0f;
    float m_Frequency = 1.0f;
};

// b2WeldJoint (type 8).
class FixedJoint2D : public AnchoredJoint2D
{
    ZZ_JOINT2D_KIND(FixedJoint2D)
    int GetJointKind() const override { return 8; }
    void ReleaseJoint(bool discardReferenceAngle) override;
    void MassChanged() override;
    const SavedReferenceAngle2D& GetSavedAngle() const { return m_Saved; }

    float m_DampingRatio = 0.0f;
    float m_Frequency = 0.0f;

private:
    SavedReferenceAngle2D m_Saved;
};

// b2FrictionJoint (type 9).
class FrictionJoint2D : public AnchoredJoint2D
{
    ZZ_JOINT2D_KIND(FrictionJoint2D)
    int GetJointKind() const override { return 9; }

    float m_MaxForce = 1.0f;
    float m_MaxTorque = 1.0f;
};

// b2RevoluteJoint (type 1).
class HingeJoint2D : public AnchoredJoint2D
{
    ZZ_JOINT2D_KIND(HingeJoint2D)
    int GetJointKind() const override { return 1; }
    void ReleaseJoint(bool discardReferenceAngle) override;
    void SetMotor(const JointMotor2D& motor);
    void SetLimits(const JointAngleLimits2D& limits);
    const SavedReferenceAngle2D& GetSavedAngle() const { return m_Saved; }

    bool m_UseMotor = false;
    JointMotor2D m_Motor;
    bool m_UseLimits = false;
    JointAngleLimits2D m_AngleLimits;

private:
    SavedReferenceAngle2D m_Saved;
};

// b2PrismaticJoint (type 2).
class SliderJoint2D : public AnchoredJoint2D
{
    ZZ_JOINT2D_KIND(SliderJoint2D)
    int GetJointKind() const override { return 2; }
    void ReleaseJoint(bool discardReferenceAngle) override;
    void SetMotor(const JointMotor2D& motor);
    void SetLimits(const JointTranslationLimits2D& limits);
    void AutoConfigureAngle(const Vector2f& anchorA, const Vector2f& anchorB);

    bool m_AutoConfigureAngle = true;
    float m_Angle = 0.0f;
    bool m_UseMotor = false;
    JointMotor2D m_Motor;
    bool m_UseLimits = false;
    JointTranslationLimits2D m_TranslationLimits;

private:
    SavedReferenceAngle2D m_Saved;
};

// b2WheelJoint (type 7); needs a connected body.
class WheelJoint2D : public AnchoredJoint2D
{
    ZZ_JOINT2D_KIND(WheelJoint2D)
    int GetJointKind() const override { return 7; }
    void MassChanged() override;
    void SetMotor(const JointMotor2D& motor);

    JointSuspension2D m_Suspension;
    bool m_UseMotor = false;
    JointMotor2D m_Motor;
};

// b2MotorJoint (type 11).
class RelativeJoint2D : public Joint2D
{
    ZZ_JOINT2D_KIND(RelativeJoint2D)
    int GetJointKind() const override { return 11; }
    void SetLinearOffset(const Vector2f& offset);

    float m_MaxForce = 10000.0f;
    float m_MaxTorque = 10000.0f;
    float m_CorrectionScale = 0.3f;
    bool m_AutoConfigureOffset = true;
    Vector2f m_LinearOffset{0, 0};
    float m_AngularOffset = 0.0f; // degrees
};

// b2MouseJoint (type 5), the ground body first and the own body second.
class TargetJoint2D : public Joint2D
{
    ZZ_JOINT2D_KIND(TargetJoint2D)
    int GetJointKind() const override { return 5; }
    // Run at the end of Reset: a joint added at run time starts with its
    // target at its own position.
    void AfterReset();
    bool SwapsBodies() const override { return true; }
    bool UsesConnectedBody() const override { return false; }
    void MassChanged() override;
    void SetTarget(const Vector2f& target);
    void AutoConfigureTarget();

    Vector2f m_Anchor{0, 0};
    Vector2f m_Target{0, 0};
    bool m_AutoConfigureTarget = true;
    float m_MaxForce = 10000.0f;
    float m_DampingRatio = 1.0f;
    float m_Frequency = 5.0f;
};

#undef ZZ_JOINT2D_KIND

// The joint family's classes, in the module's registration.
void RegisterJoint2DClasses();
// The manager's break test after a step of `dt`.
void RunJoint2DBreakTest(Physics2DList<Joint2D>& breakable, float dt);
// The reference angle of a revolute, prismatic or weld library joint.
float GetLibraryReferenceAngle(b2Joint* joint);
// Every joint of the library body's list that a Joint2D owns.
void ForEachJoint2D(b2Body& body, void (*visit)(Joint2D&, void*), void* context);
