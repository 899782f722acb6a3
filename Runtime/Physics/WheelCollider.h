#pragma once

// WheelCollider (persistent type id 146): one wheel of the kit vehicle of
// the nearest Rigidbody on or above its game object. It has no kit shape:
// it is a slot of the body's vehicle, cast down by a suspension ray each
// fixed step, and its two friction curves are the tire model. Slots are
// never removed, only disabled and reused; a vehicle has at most 20.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"

namespace physx
{
class PxVehicleNoDrive;
}

struct WheelFrictionCurve
{
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    float m_ExtremumSlip = 0, m_ExtremumValue = 0, m_AsymptoteSlip = 0, m_AsymptoteValue = 0, m_Stiffness = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ExtremumSlip, "m_ExtremumSlip");
        transfer.Transfer(m_ExtremumValue, "m_ExtremumValue");
        transfer.Transfer(m_AsymptoteSlip, "m_AsymptoteSlip");
        transfer.Transfer(m_AsymptoteValue, "m_AsymptoteValue");
        transfer.Transfer(m_Stiffness, "m_Stiffness");
    }
};

// The curve's value at |slip|: a cubic rise to the extremum, a smooth step
// to the asymptote, then flat.
float EvaluateWheelFrictionCurve(const WheelFrictionCurve& curve, float slip);

// The tire shader the kit calls per wheel and sub-step; `shaderData` is the
// wheel's two curves, forward then sideways.
void WheelTireForceShader(const void* shaderData, float tireFriction, float longSlip, float latSlip, float camber,
                          float wheelOmega, float wheelRadius, float recipWheelRadius, float restTireLoad,
                          float normalisedTireLoad, float tireLoad, float gravity, float recipGravity,
                          float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment);

class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    static constexpr int kMaxWheels = 20;

    explicit WheelCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~WheelCollider() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetInEditMode() override { SmartReset(); }
    void SmartReset() { ResetWithSetters(); }
    void Deactivate(int mode) override;
    bool SupportsMaterial() const override { return false; }
    Rigidbody* GetRigidbody() const override { return m_AttachedRigidbody; }
    void Create(Rigidbody* ignored) override { CreateWheel(ignored); }
    void ScaleChanged() override {}
    void ReleaseShape() override { ReleaseWheel(); }
    void CreateIfNeeded() override;
    void TransformChanged(int flags) override;
    void RefreshLayerFilter() override;
    void Recreate() override;

    void ResetWithSetters();
    Rigidbody* FindRigidbody(Rigidbody* excluded) const;
    void CreateWheel(Rigidbody* ignored);
    void ReleaseWheel();
    void SetupWheel(Rigidbody& body, physx::PxVehicleNoDrive& vehicle, int slot);
    void UpdateWheelOffsets();
    static void ComputeSprungMasses(physx::PxVehicleNoDrive& vehicle, float bodyMass);
    // The vehicle went without this wheel's release (the registry let it go).
    void ForgetWheel();

    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetSuspensionSpring(const Zazav::JointSpring& spring);
    const Zazav::JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionDistance(float distance);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetForceAppPointDistance(float distance);
    float GetForceAppPointDistance() const { return m_ForceAppPointDistance; }
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetWheelDampingRate(float rate);
    float GetWheelDampingRate() const { return m_WheelDampingRate; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }

    // The y component of the lossy world scale makes the world sizes.
    float GetWorldRadius() const;
    float GetWorldSuspensionDistance() const;
    float GetWorldForceAppPointDistance() const;

    int GetWheelIndex() const { return wheelIndex; }
    // The two curves in the order the tire shader reads them.
    const WheelFrictionCurve* GetShaderData() const { return &m_ForwardFriction; }

private:
    physx::PxVehicleNoDrive* LiveVehicle() const;
    void WakeBody() const;
    void UpdateRadiusInKit(physx::PxVehicleNoDrive& vehicle) const;
    void UpdateSuspensionInKit(physx::PxVehicleNoDrive& vehicle) const;
    void UpdateForcePoints(physx::PxVehicleNoDrive& vehicle) const;
    void ExtendVehicle(Rigidbody& body);

    Vector3f m_Center{0, 0, 0};
    float m_Radius = 0.5f;
    Zazav::JointSpring m_SuspensionSpring;
    float m_SuspensionDistance = 0.3f;
    float m_ForceAppPointDistance = 0;
    float m_Mass = 20;
    float m_WheelDampingRate = 0.25f;
    // Forward then sideways, side by side: the shader data.
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;

    Rigidbody* m_AttachedRigidbody = nullptr;
    int32_t wheelIndex = -1;
};

template <class TransferFunction> void WheelCollider::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center", 0x200000);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring");
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance");
    transfer.Transfer(m_ForceAppPointDistance, "m_ForceAppPointDistance");
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_WheelDampingRate, "m_WheelDampingRate");
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}
