/*
 * Ties a wheel component to one slot of its body's kit vehicle and supplies the tire forces for
 * it. Creation looks for the nearest body, reuses a disabled slot or rebuilds the vehicle with one
 * more wheel, then fills that slot from the serialized fields. From then on the setters and
 * transform changes store the new value and, if the wheel is live, rewrite the affected kit data
 * and wake the body. The vehicle is shared by the wheels of one body, so changing one wheel's
 * place spreads the body's mass over them again. The wheel index and the attached body are the
 * link to the slot; release clears both and lets the vehicle go with its last enabled wheel.
 */
#include "Runtime/Physics/WheelCollider.h"

// Sections: tire model; life cycle; creation and release; the kit data;
// setters; registration.

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/VehiclesModule.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "platform/physics/PxVehicleKit.h"

using namespace physx;

namespace
{
// Floors that keep sizes, masses and damping above zero when a field or the world scale is zero,
// since the kit and the inertia formula work from these values.
const float kMinWorldSize = 1e-5f;
const float kMinWheelMass = 1e-5f;
const float kMinDampingRate = 0.001f;
// Forward speed at which the kit changes its sub-step count; SetupWheel asks for 5 sub-steps below
// it and 1 above.
const float kSubStepThresholdSpeed = 5;

WheelFrictionCurve Curve(float es, float ev, float as, float av, float s)
{
    WheelFrictionCurve c;
    c.m_ExtremumSlip = es;
    c.m_ExtremumValue = ev;
    c.m_AsymptoteSlip = as;
    c.m_AsymptoteValue = av;
    c.m_Stiffness = s;
    return c;
}
const WheelFrictionCurve kForwardDefault = Curve(0.4f, 1, 0.8f, 0.5f, 1);
const WheelFrictionCurve kSidewaysDefault = Curve(0.2f, 1, 0.5f, 0.75f, 1);

// Zero counts as positive, so the result is 1 or -1 and can restore the sign that the curve
// evaluation drops.
float Sign(float v)
{
    return v >= 0 ? 1.0f : -1.0f;
}

PxVec3 Px(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}
} // namespace

// ---- tire model ----
float EvaluateWheelFrictionCurve(const WheelFrictionCurve& c, float slip)
{
    // Both divisions below have a positive divisor: the first branch needs 0 <= x < extremum slip,
    // the second extremum slip <= x < asymptote slip. A NaN slip fails both tests and yields the
    // asymptote value.
    const float x = std::fabs(slip);
    if (x < c.m_ExtremumSlip)
    {
        // The cubic reaches 1 at t = 1 with zero slope, so it meets the next piece without a kink.
        // With the forward defaults, slip 0.2 gives t = 0.5 and 0.5 + 0.25 - 0.125 = 0.625.
        const float t = x / c.m_ExtremumSlip;
        return c.m_ExtremumValue * (t + t * t - t * t * t);
    }
    if (x < c.m_AsymptoteSlip)
    {
        // With the forward defaults, slip 0.6 gives t = 0.5, a step of 0.5, and so 1 + (0.5 - 1) *
        // 0.5 = 0.75.
        const float t = (x - c.m_ExtremumSlip) / (c.m_AsymptoteSlip - c.m_ExtremumSlip);
        return c.m_ExtremumValue + (c.m_AsymptoteValue - c.m_ExtremumValue) * (3 * t * t - 2 * t * t * t);
    }
    return c.m_AsymptoteValue;
}

// Evaluates the two curves separately, scales the pair back onto the friction ellipse, then
// applies load and stiffness. The unnamed parameters take no part. The lateral force opposes the
// sign of its slip, while the longitudinal force follows it.
void WheelTireForceShader(const void* shaderData, float, float longSlip, float latSlip, float, float, float wheelRadius,
                          float, float, float, float tireLoad, float, float, float& wheelTorque,
                          float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment)
{
    // The outputs are cleared before the null test, so a wheel without shader data gets no force.
    // The align moment stays zero in the other case too.
    wheelTorque = tireLongForceMag = tireLatForceMag = tireAlignMoment = 0;
    if (shaderData == nullptr)
        return;
    // Index 1 reaches the sideways curve because it is declared directly after the forward one in
    // WheelCollider; reordering those fields or putting one between them breaks this read.
    const WheelFrictionCurve& forward = static_cast<const WheelFrictionCurve*>(shaderData)[0];
    const WheelFrictionCurve& sideways = static_cast<const WheelFrictionCurve*>(shaderData)[1];
    float fLong = Sign(longSlip) * EvaluateWheelFrictionCurve(forward, longSlip);
    float fLat = -Sign(latSlip) * EvaluateWheelFrictionCurve(sideways, latSlip);
    // A zero extremum would make the friction ellipse infinite: that axis
    // then takes no part in the scaling.
    float k = 0;
    if (forward.m_ExtremumValue != 0)
        k += (fLong / forward.m_ExtremumValue) * (fLong / forward.m_ExtremumValue);
    if (sideways.m_ExtremumValue != 0)
        k += (fLat / sideways.m_ExtremumValue) * (fLat / sideways.m_ExtremumValue);
    // Example with the default curves: slips 0.4 and 0.2 put both axes at their peak, so k = 2 and
    // each force is scaled by 0.707. An infinite k is left out because its scale would be zero.
    if (k > 1 && std::isfinite(k))
    {
        const float s = 1.0f / std::sqrt(k);
        fLong *= s;
        fLat *= s;
    }
    // Stiffness comes after the ellipse, so it scales the final force without changing when the
    // limit applies. A force factor of 0.707 at load 1000 and stiffness 1 gives 707, and at radius
    // 0.5 a wheel torque of -353.5.
    tireLongForceMag = fLong * tireLoad * forward.m_Stiffness;
    tireLatForceMag = fLat * tireLoad * sideways.m_Stiffness;
    wheelTorque = -(tireLongForceMag * wheelRadius);
}

// ---- life cycle ----
WheelCollider::WheelCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Collider(label, mode), m_ForwardFriction(kForwardDefault), m_SidewaysFriction(kSidewaysDefault)
{
}

WheelCollider::~WheelCollider() = default;

IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

void WheelCollider::Reset()
{
    // Writes the fields directly and leaves the kit untouched. ResetWithSetters repeats the same
    // defaults, so a changed value belongs in both.
    Collider::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Radius = 0.5f;
    m_SuspensionSpring.spring = 35000;
    m_SuspensionSpring.damper = 4500;
    m_SuspensionSpring.targetPosition = 0.5f;
    m_SuspensionDistance = 0.3f;
    m_ForceAppPointDistance = 0;
    m_Mass = 20;
    m_WheelDampingRate = 0.25f;
    m_ForwardFriction = kForwardDefault;
    m_SidewaysFriction = kSidewaysDefault;
}

// Goes through the setters so that a live wheel takes the defaults at once, which Reset does not
// do.
void WheelCollider::ResetWithSetters()
{
    SetCenter(Vector3f(0, 0, 0));
    SetRadius(0.5f);
    Zazav::JointSpring spring;
    spring.spring = 35000;
    spring.damper = 4500;
    spring.targetPosition = 0.5f;
    SetSuspensionSpring(spring);
    SetSuspensionDistance(0.3f);
    SetForceAppPointDistance(0);
    SetMass(20);
    SetWheelDampingRate(0.25f);
    SetForwardFriction(kForwardDefault);
    SetSidewaysFriction(kSidewaysDefault);
}

// Keeping the target within 0 to 1 keeps both shares of the suspension travel, distance * (1 -
// target) and distance * target, from changing sign.
void WheelCollider::CheckConsistency()
{
    Collider::CheckConsistency();
    m_SuspensionSpring.targetPosition = std::clamp(m_SuspensionSpring.targetPosition, 0.0f, 1.0f);
}

// Loading fills the fields behind the setters' backs, so an existing wheel gets its own values set
// again to carry them into the kit. This also applies the floors for mass and damping rate.
void WheelCollider::AfterLoad(int mode)
{
    if (wheelIndex != -1)
    {
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionSpring(m_SuspensionSpring);
        SetSuspensionDistance(m_SuspensionDistance);
        SetForceAppPointDistance(m_ForceAppPointDistance);
        SetMass(m_Mass);
        SetWheelDampingRate(m_WheelDampingRate);
        SetForwardFriction(m_ForwardFriction);
        SetSidewaysFriction(m_SidewaysFriction);
    }
    Collider::AfterLoad(mode);
}

// The slot's user data points at this object, so it has to be cleared before the object goes.
// Releasing again after Deactivate does no harm: the index is then -1 and no slot is touched.
void WheelCollider::CleanupOnDestroy()
{
    ReleaseWheel();
    Collider::CleanupOnDestroy();
}

void WheelCollider::Deactivate(int mode)
{
    Collider::Deactivate(mode);
    ReleaseWheel();
}

// The index test makes repeated calls harmless. A creation that failed leaves the index at -1, so
// a later call tries again.
void WheelCollider::CreateIfNeeded()
{
    GameObject* go = GetGameObjectPtr();
    if (wheelIndex == -1 && go != nullptr && go->IsActive() && GetEnabled())
        CreateWheel(nullptr);
}

// Applies to an existing wheel; CreateWheel releases the slot and searches for the body afresh.
void WheelCollider::Recreate()
{
    if (wheelIndex != -1)
        CreateWheel(nullptr);
}

void WheelCollider::TransformChanged(int flags)
{
    // With this bit the wheel may belong under another body. It is rebuilt if the search now gives
    // a different result, and the rest is skipped either way, since a rebuild writes the offsets
    // and sizes itself.
    if ((flags & 0x40) != 0)
    {
        GameObject* go = GetGameObjectPtr();
        if (FindRigidbody(nullptr) != m_AttachedRigidbody && go != nullptr && go->IsActive() && GetEnabled())
            CreateWheel(nullptr);
        return;
    }
    PxVehicleNoDrive* vehicle = LiveVehicle();
    if (vehicle == nullptr)
        return;
    // Moving one wheel changes the load on its neighbours too, so the masses are computed again
    // for the whole vehicle.
    UpdateWheelOffsets();
    ComputeSprungMasses(*vehicle, m_AttachedRigidbody->GetMass());
    // Radius and suspension travel depend on the world scale; they are refreshed only when this
    // bit is set.
    if ((flags & 8) != 0)
    {
        UpdateRadiusInKit(*vehicle);
        UpdateSuspensionInKit(*vehicle);
    }
    WakeBody();
}

void WheelCollider::RefreshLayerFilter()
{
    PxVehicleNoDrive* vehicle = LiveVehicle();
    if (vehicle == nullptr)
        return;
    // Read, change and write back: the other words hold the collider's address and the vehicle tag
    // and must survive a layer change.
    PxFilterData data = vehicle->mWheelsSimData.getSceneQueryFilterData(PxU32(wheelIndex));
    data.word0 = GetGameObject().GetLayer();
    vehicle->mWheelsSimData.setSceneQueryFilterData(PxU32(wheelIndex), data);
}

// ---- creation and release ----
Rigidbody* WheelCollider::FindRigidbody(Rigidbody* excluded) const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    // The wheel's own object wins over its ancestors, and the nearest ancestor over those further
    // up. The excluded body is passed over at both stages, so the search can continue beyond it.
    Rigidbody* own = go->QueryComponent<Rigidbody>();
    if (own != nullptr && own != excluded)
        return own;
    Transform* t = go->GetTransform();
    for (Transform* p = t != nullptr ? t->GetParent() : nullptr; p != nullptr; p = p->GetParent())
        if (GameObject* pgo = p->GetGameObjectPtr())
            if (Rigidbody* b = pgo->QueryComponent<Rigidbody>(); b != nullptr && b != excluded)
                return b;
    return nullptr;
}

// Any old slot is given up first, so a failure further on leaves the collider without a wheel and
// with index -1, not on its former body.
void WheelCollider::CreateWheel(Rigidbody* ignored)
{
    if (wheelIndex != -1)
        ReleaseWheel();
    // Without the vehicles module or the kit there are no wheels.
    if (GetIVehicles() == nullptr || GetPhysicsScene() == nullptr || !VehiclesModuleHasSceneState())
        return;
    Rigidbody* body = FindRigidbody(ignored);
    if (body == nullptr)
    {
        LogWarningObjectF(GetInstanceID(), "%s", "WheelCollider requires an attached Rigidbody to function.");
        return;
    }
    body->Create(true);
    m_AttachedRigidbody = body;
    if (body->GetActor() == nullptr)
    {
        LogErrorObjectF(GetInstanceID(), "%s",
                        "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?");
        return;
    }
    // Reusing a slot avoids rebuilding the vehicle. If slot 2 of four is disabled, the wheel takes
    // it and the vehicle keeps four slots; with none disabled the vehicle grows to five.
    if (PxVehicleNoDrive* vehicle = body->GetVehicle())
        for (PxU32 slot = 0; slot < vehicle->getNbWheels(); ++slot)
            if (vehicle->mWheelsSimData.getIsWheelDisabled(slot))
            {
                SetupWheel(*body, *vehicle, int(slot));
                GetIVehicles()->MarkDirty(body->GetVehicleIndex());
                return;
            }
    ExtendVehicle(*body);
}

// The kit fixes the wheel count when a vehicle is allocated, so growing means building a vehicle
// with n + 1 wheels, carrying the old state over and freeing the old one. Called when no slot is
// disabled, so the n copied wheels are in use.
void WheelCollider::ExtendVehicle(Rigidbody& body)
{
    PxVehicleNoDrive* old = body.GetVehicle();
    const PxU32 n = old != nullptr ? old->getNbWheels() : 0;
    // The same limit sizes the local arrays in ComputeSprungMasses.
    if (n == PxU32(kMaxWheels))
    {
        LogErrorObjectF(GetInstanceID(), "%s",
                        "Could not create wheel collider.  Maximum number of wheels per actor is 20.");
        return;
    }
    PxVehicleNoDrive* vehicle = PxVehicleNoDrive::allocate(n + 1);
    vehicle->userData = &body;
    VehicleWheelQueryResult* oldResults = body.GetWheelResults();
    auto* results = static_cast<VehicleWheelQueryResult*>(
        ZZ_MALLOC_ALIGNED(kMemPhysics, sizeof(VehicleWheelQueryResult) * (n + 1), 16));
    // The memory is raw, so each element is constructed in place: the old wheels keep their last
    // query results and the new one starts with a default.
    for (PxU32 i = 0; i <= n; ++i)
        new (&results[i])
            VehicleWheelQueryResult(oldResults != nullptr && i < n ? oldResults[i] : VehicleWheelQueryResult());
    // Read before SetVehicle replaces it; the old vehicle is unregistered under this index at the
    // end.
    const int32_t oldIndex = body.GetVehicleIndex();
    const uint32_t index = RegisterKitVehicle(*vehicle, n + 1, results);
    // Must come before SetupWheel, which reads the vehicle index from the body for the filter data
    // and reaches the vehicle through the body for the offsets.
    body.SetVehicle(vehicle, results, int32_t(index));
    wheelIndex = int32_t(n);

    // The simulation data: the old wheels as they were, retagged with the
    // new index, then the new wheel.
    PxVehicleWheelsSimData* sim = PxVehicleWheelsSimData::allocate(n + 1);
    // Puts a floor under the divisor of the longitudinal slip, which would otherwise blow up as
    // the wheel's speed nears zero.
    sim->setMinLongSlipDenominator(4.0f);
    if (old != nullptr)
    {
        sim->setTireLoadFilterData(old->mWheelsSimData.getTireLoadFilterData());
        for (PxU32 i = 0; i < n; ++i)
        {
            sim->copy(old->mWheelsSimData, i, i);
            PxFilterData data = sim->getSceneQueryFilterData(i);
            // The high half holds the index plus one, so index 0 still differs from the zeroed
            // data of a released slot; index 2 is stored as 0x00030000. The low half is kept.
            data.word2 = (data.word2 & 0xFFFFu) | ((index + 1) << 16);
            sim->setSceneQueryFilterData(i, data);
        }
    }
    // A fresh vehicle's slots start disabled; the new one is set up below.
    sim->disableWheel(n);
    // The vehicle takes its own copy of the simulation data, so the temporary block can be freed
    // right after.
    vehicle->setup(GetPhysicsSDK(), body.GetActor(), *sim);
    sim->free();
    vehicle->setToRestState();
    // Comes after setToRestState, which clears the motion, so that the old wheels keep spinning
    // through the rebuild. Without an old vehicle n is 0 and the loop does not run.
    for (PxU32 i = 0; i < n; ++i)
    {
        vehicle->mWheelsDynData.setWheelRotationSpeed(i, old->mWheelsDynData.getWheelRotationSpeed(i));
        vehicle->mWheelsDynData.setWheelRotationAngle(i, old->mWheelsDynData.getWheelRotationAngle(i));
        vehicle->mWheelsDynData.setTireForceShaderData(i, old->mWheelsDynData.getTireForceShaderData(i));
    }
    SetupWheel(body, *vehicle, int(n));
    vehicle->mWheelsDynData.setTireForceShaderData(n, GetShaderData());
    // The shader function is set per vehicle and is not carried over by the copies above, so each
    // rebuilt vehicle needs it again.
    vehicle->mWheelsDynData.setTireForceShaderFunction(&WheelTireForceShader);

    if (old != nullptr)
    {
        // The registry moved the last vehicle into the old one's hole,
        // possibly the new one: its owner has been told.
        UnregisterKitVehicle(*old, oldIndex);
        old->free();
    }
    // Freed last, once the old vehicle has left the registry, because registration hands over the
    // results array along with the vehicle.
    if (oldResults != nullptr)
        ZZ_FREE(kMemPhysics, oldResults);
}

// Disables the slot rather than removing it, so the other wheels keep their indices and
// CreateWheel can fill the gap. Without a live vehicle only the two link fields are cleared.
void WheelCollider::ReleaseWheel()
{
    Rigidbody* body = m_AttachedRigidbody;
    if (PxVehicleNoDrive* vehicle = LiveVehicle())
    {
        const PxU32 slot = PxU32(wheelIndex);
        vehicle->mWheelsSimData.setUserData(slot, nullptr);
        vehicle->mWheelsSimData.disableWheel(slot);
        vehicle->mWheelsSimData.setSceneQueryFilterData(slot, PxFilterData());
        bool anyEnabled = false;
        for (PxU32 i = 0; i < vehicle->getNbWheels() && !anyEnabled; ++i)
            anyEnabled = !vehicle->mWheelsSimData.getIsWheelDisabled(i);
        // A vehicle whose slots are all disabled has no use left, so the body drops it; the next
        // wheel then starts a new one.
        if (!anyEnabled)
            body->ReleaseVehicle();
    }
    wheelIndex = -1;
    m_AttachedRigidbody = nullptr;
}

// Leaves the kit alone, unlike ReleaseWheel, because the vehicle can no longer be written to.
void WheelCollider::ForgetWheel()
{
    wheelIndex = -1;
    m_AttachedRigidbody = nullptr;
}

// ---- the kit data ----
PxVehicleNoDrive* WheelCollider::LiveVehicle() const
{
    // The gate for kit writes. A non-null result means that the body exists, has an actor, and
    // that wheelIndex is a valid slot, so callers use these without testing them again.
    if (wheelIndex == -1 || m_AttachedRigidbody == nullptr || m_AttachedRigidbody->GetActor() == nullptr)
        return nullptr;
    PxVehicleNoDrive* vehicle = m_AttachedRigidbody->GetVehicle();
    if (vehicle == nullptr || PxU32(wheelIndex) >= vehicle->getNbWheels())
        return nullptr;
    return vehicle;
}

// A sleeping body would not react to changed wheel settings until something else woke it.
void WheelCollider::WakeBody() const
{
    if (m_AttachedRigidbody != nullptr && m_AttachedRigidbody->GetActor() != nullptr)
        Rigidbody::WakeUp(*m_AttachedRigidbody->GetActor());
}

// The sign of the scale is dropped: radius 0.5 at y scale -2 gives 1. A zero scale gives the
// floor, and a missing transform counts as scale 1.
float WheelCollider::GetWorldRadius() const
{
    const Transform* t = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
    const float s = t != nullptr ? t->GetWorldScaleLossy().y : 1.0f;
    return std::max(std::fabs(m_Radius * s), kMinWorldSize);
}

float WheelCollider::GetWorldSuspensionDistance() const
{
    const Transform* t = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
    const float s = t != nullptr ? t->GetWorldScaleLossy().y : 1.0f;
    return std::max(std::fabs(m_SuspensionDistance * s), kMinWorldSize);
}

float WheelCollider::GetWorldForceAppPointDistance() const
{
    const Transform* t = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
    const float s = t != nullptr ? t->GetWorldScaleLossy().y : 1.0f;
    // Not floored, since zero is a valid distance here, and the field keeps its own sign: -0.1 at
    // scale -2 gives -0.2.
    return m_ForceAppPointDistance * std::fabs(s);
}

// Writes the complete data of one slot. The body must already own the vehicle and be stored in
// m_AttachedRigidbody, or UpdateWheelOffsets returns without setting the offsets.
void WheelCollider::SetupWheel(Rigidbody& body, PxVehicleNoDrive& vehicle, int slot)
{
    PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    const PxU32 id = PxU32(slot);
    sim.enableWheel(id);
    sim.setSubStepCount(kSubStepThresholdSpeed, 5, 1);
    wheelIndex = slot;

    const float distance = GetWorldSuspensionDistance();
    PxVehicleSuspensionData suspension;
    suspension.mSpringStrength = m_SuspensionSpring.spring;
    suspension.mSpringDamperRate = m_SuspensionSpring.damper;
    // The target position divides the travel: distance 0.3 with target 0.25 allows 0.225 of
    // compression and 0.075 of droop.
    suspension.mMaxCompression = distance * (1 - m_SuspensionSpring.targetPosition);
    suspension.mMaxDroop = distance * m_SuspensionSpring.targetPosition;
    // Provisional: ComputeSprungMasses replaces it with this wheel's share below.
    suspension.mSprungMass = body.GetMass();
    sim.setSuspensionData(id, suspension);

    PxVehicleWheelData wheel;
    wheel.mRadius = GetWorldRadius();
    wheel.mWidth = 0.1f;
    wheel.mMass = std::max(m_Mass, kMinWheelMass);
    // Inertia of a solid cylinder about its axle; mass 20 and radius 0.5 give 2.5.
    wheel.mMOI = 0.5f * wheel.mMass * wheel.mRadius * wheel.mRadius;
    wheel.mDampingRate = std::max(m_WheelDampingRate, kMinDampingRate);
    wheel.mMaxBrakeTorque = 1500;
    sim.setWheelData(id, wheel);
    sim.setTireData(id, PxVehicleTireData());

    // Must precede UpdateWheelOffsets, which reads the direction back from the slot to place the
    // wheel centre and the force points.
    sim.setSuspTravelDirection(id, PxVec3(0, -1, 0));
    UpdateWheelOffsets();
    // ComputeSprungMasses finds the colliders through this pointer, so it is set before that call.
    sim.setUserData(id, this);
    // -1 tells the kit that the wheel has no shape on the actor to pose.
    sim.setWheelShapeMapping(id, -1);

    // A filter word holds 32 bits, so the address is split: the low half in word1, the high half
    // in word3. Word0 is the layer and word2 the vehicle tag that ExtendVehicle rewrites.
    const uint64_t address = reinterpret_cast<uintptr_t>(this);
    sim.setSceneQueryFilterData(id, PxFilterData(GetGameObject().GetLayer(), uint32_t(address),
                                                 uint32_t(body.GetVehicleIndex() + 1) << 16, uint32_t(address >> 32)));
    ComputeSprungMasses(vehicle, body.GetMass());
    // The kit keeps this pointer and not a copy of the curves, so later changes to the friction
    // fields take effect without another kit write.
    vehicle.mWheelsDynData.setTireForceShaderData(id, GetShaderData());
}

void WheelCollider::UpdateWheelOffsets()
{
    Rigidbody* body = m_AttachedRigidbody;
    if (wheelIndex == -1 || body == nullptr || body->GetVehicle() == nullptr ||
        PxU32(wheelIndex) >= body->GetVehicle()->getNbWheels())
        return;
    PxVehicleWheelsSimData& sim = body->GetVehicle()->mWheelsSimData;
    const PxU32 id = PxU32(wheelIndex);
    const Transform* bt = body->GetGameObject().GetTransform();
    const Transform* wt = GetGameObject().GetTransform();
    if (bt == nullptr || wt == nullptr)
        return;
    // Offsets are relative to the centre of mass in the body's rotation but not its scale, so they
    // stay in world lengths, matching the world radius and travel.
    const Quaternionf rotation = bt->GetRotation();
    const Vector3f com = bt->GetPosition() + RotateVectorByQuat(rotation, body->GetLocalCenterOfMass());
    const Vector3f attach = wt->TransformPoint(m_Center);
    const PxVec3 travel = sim.getSuspTravelDirection(id);
    const float compression = GetWorldSuspensionDistance() * (1 - m_SuspensionSpring.targetPosition);
    // The attachment point is full compression; the centre sits at the target position below it.
    // With the attachment level with the centre of mass, distance 0.3, target 0.5 and radius 0.5,
    // the centre is at y = -0.15 and the force point, at force distance 0, at -0.65.
    const PxVec3 centre = Px(RotateVectorByQuat(Conjugate(rotation), attach - com)) + travel * compression;
    const PxVec3 force = centre + travel * (GetWorldRadius() - GetWorldForceAppPointDistance());
    sim.setWheelCentreOffset(id, centre);
    sim.setTireForceAppPointOffset(id, force);
    sim.setSuspForceAppPointOffset(id, force);
}

// Covers the whole vehicle, since the shares depend on the places of the enabled wheels together.
// Their offsets are refreshed first, because the body may have moved its centre of mass since they
// were written.
void WheelCollider::ComputeSprungMasses(PxVehicleNoDrive& vehicle, float bodyMass)
{
    PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    PxU32 slots[kMaxWheels];
    PxVec3 positions[kMaxWheels];
    PxU32 count = 0;
    for (PxU32 i = 0; i < sim.getNbWheels() && count < PxU32(kMaxWheels); ++i)
    {
        if (sim.getIsWheelDisabled(i))
            continue;
        if (auto* wheel = static_cast<WheelCollider*>(sim.getUserData(i)))
            wheel->UpdateWheelOffsets();
        // Packs the enabled wheels together and remembers where they came from: with slots 0, 1
        // and 3 enabled, result 2 goes back to slot 3.
        slots[count] = i;
        positions[count] = sim.getWheelCentreOffset(i);
        ++count;
    }
    if (count == 0)
        return;
    float masses[kMaxWheels];
    // The centre of mass is the origin because the offsets are measured from it; the 1 selects y
    // as the gravity axis.
    PxVehicleComputeSprungMasses(count, positions, PxVec3(0, 0, 0), bodyMass, 1, masses);
    // A mass that is negative (the centre outside the wheels) or not a
    // number (degenerate offsets) falls back to equal shares.
    bool negative = false;
    // Written as a negated comparison so that NaN counts as bad too. One bad value moves the whole
    // set to equal shares, so a body of 1500 on four wheels gives 375 each.
    for (PxU32 i = 0; i < count; ++i)
        negative = negative || !(masses[i] >= 0);
    for (PxU32 i = 0; i < count; ++i)
    {
        PxVehicleSuspensionData data = sim.getSuspensionData(slots[i]);
        data.mSprungMass = std::max(negative ? bodyMass / float(count) : masses[i], kMinWheelMass);
        sim.setSuspensionData(slots[i], data);
    }
}

void WheelCollider::UpdateRadiusInKit(PxVehicleNoDrive& vehicle) const
{
    const PxU32 id = PxU32(wheelIndex);
    PxVehicleWheelData wheel = vehicle.mWheelsSimData.getWheelData(id);
    wheel.mRadius = GetWorldRadius();
    // The inertia depends on the radius and has to follow it, or the wheel would spin up as if it
    // still had its old size.
    wheel.mMOI = 0.5f * wheel.mMass * wheel.mRadius * wheel.mRadius;
    vehicle.mWheelsSimData.setWheelData(id, wheel);
}

// Changes the travel limits and keeps the spring, damper and sprung mass already in the slot.
void WheelCollider::UpdateSuspensionInKit(PxVehicleNoDrive& vehicle) const
{
    const PxU32 id = PxU32(wheelIndex);
    PxVehicleSuspensionData data = vehicle.mWheelsSimData.getSuspensionData(id);
    const float distance = GetWorldSuspensionDistance();
    data.mMaxCompression = distance * (1 - m_SuspensionSpring.targetPosition);
    data.mMaxDroop = distance * m_SuspensionSpring.targetPosition;
    vehicle.mWheelsSimData.setSuspensionData(id, data);
}

// Enough for a change of radius or force distance, since neither moves the wheel centre; the
// centre is read back from the slot.
void WheelCollider::UpdateForcePoints(PxVehicleNoDrive& vehicle) const
{
    const PxU32 id = PxU32(wheelIndex);
    PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    const PxVec3 force = sim.getWheelCentreOffset(id) +
                         sim.getSuspTravelDirection(id) * (GetWorldRadius() - GetWorldForceAppPointDistance());
    sim.setTireForceAppPointOffset(id, force);
    sim.setSuspForceAppPointOffset(id, force);
}

// ---- setters ----
void WheelCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The value 3 contains neither bit that TransformChanged tests, so this refreshes the offsets
    // and masses and wakes the body, without a new body search or size update.
    if (LiveVehicle() != nullptr)
        TransformChanged(3);
}

void WheelCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (PxVehicleNoDrive* vehicle = LiveVehicle())
    {
        UpdateRadiusInKit(*vehicle);
        UpdateForcePoints(*vehicle);
        WakeBody();
    }
}

void WheelCollider::SetSuspensionSpring(const Zazav::JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (PxVehicleNoDrive* vehicle = LiveVehicle())
    {
        PxVehicleSuspensionData data = vehicle->mWheelsSimData.getSuspensionData(PxU32(wheelIndex));
        data.mSpringStrength = spring.spring;
        data.mSpringDamperRate = spring.damper;
        // Stored before UpdateSuspensionInKit, which reads the slot again and would otherwise
        // write the old spring and damper back.
        vehicle->mWheelsSimData.setSuspensionData(PxU32(wheelIndex), data);
        UpdateSuspensionInKit(*vehicle);
        // The target position also sets how far the centre hangs below the attachment point, so
        // the offsets follow it.
        UpdateWheelOffsets();
        WakeBody();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    m_SuspensionDistance = distance;
    if (PxVehicleNoDrive* vehicle = LiveVehicle())
    {
        UpdateSuspensionInKit(*vehicle);
        // The compression part of the travel places the wheel centre, so a new distance moves it.
        UpdateWheelOffsets();
        WakeBody();
    }
}

void WheelCollider::SetForceAppPointDistance(float distance)
{
    m_ForceAppPointDistance = distance;
    if (PxVehicleNoDrive* vehicle = LiveVehicle())
    {
        UpdateForcePoints(*vehicle);
        WakeBody();
    }
}

void WheelCollider::SetMass(float mass)
{
    // The floored value is what GetMass returns and what is serialized. The sprung masses are
    // unaffected, as they divide the body's mass and not the wheel's.
    m_Mass = std::max(mass, kMinWheelMass);
    if (PxVehicleNoDrive* vehicle = LiveVehicle())
    {
        PxVehicleWheelData wheel = vehicle->mWheelsSimData.getWheelData(PxU32(wheelIndex));
        wheel.mMass = m_Mass;
        wheel.mMOI = 0.5f * wheel.mMass * wheel.mRadius * wheel.mRadius;
        vehicle->mWheelsSimData.setWheelData(PxU32(wheelIndex), wheel);
        WakeBody();
    }
}

void WheelCollider::SetWheelDampingRate(float rate)
{
    m_WheelDampingRate = std::max(rate, kMinDampingRate);
    if (PxVehicleNoDrive* vehicle = LiveVehicle())
    {
        PxVehicleWheelData wheel = vehicle->mWheelsSimData.getWheelData(PxU32(wheelIndex));
        wheel.mDampingRate = m_WheelDampingRate;
        vehicle->mWheelsSimData.setWheelData(PxU32(wheelIndex), wheel);
        WakeBody();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    // Nothing is written to the kit: its shader pointer already leads to this field.
    m_ForwardFriction = curve;
    if (LiveVehicle() != nullptr)
        WakeBody();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    m_SidewaysFriction = curve;
    if (LiveVehicle() != nullptr)
        WakeBody();
}

// ---- registration ----
namespace
{
void InitializeWheelColliderClass() {}
void CleanupWheelColliderClass() {}
} // namespace

void WheelCollider::RegisterClass()
{
    // The id is the persistent one for this type, so changing it would cut the link to data stored
    // under it.
    RegisterObjectClass<WheelCollider, Collider>("WheelCollider", "", 146, false, true, &InitializeWheelColliderClass,
                                                 nullptr, &CleanupWheelColliderClass);
}
