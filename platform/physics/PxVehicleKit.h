#pragma once

// The kit's vehicle library: a wheel set without a drive on one dynamic
// actor. Each wheel casts one suspension ray (all wheels of all vehicles in
// one batch through the scene's queries); the update turns the spring,
// damper and tire forces into velocity changes of the actor, in sub-steps
// chosen by the forward speed. Tire forces come from a shader function the
// caller supplies per vehicle. Main thread only.
//
// Sections: wheel data; simulation and dynamic data; vehicle; batch query;
// updates; the back-end of the vehicle registry.

#include <vector>

#include "platform/physics/PxPhysicsKit.h"
#include "platform/physics/VehicleBackend.h"

namespace physx
{
// ---- wheel data ----
struct PxVehicleSuspensionData
{
    float mSpringStrength = 0;
    float mSpringDamperRate = 0;
    float mMaxCompression = 0.3f;
    float mMaxDroop = 0.1f;
    float mSprungMass = 0;
    float mCamberAtRest = 0;
    float mCamberAtMaxCompression = 0;
    float mCamberAtMaxDroop = 0;
};

struct PxVehicleWheelData
{
    float mRadius = 0;
    float mWidth = 0;
    float mMass = 20;
    float mMOI = 0;
    float mDampingRate = 0.25f;
    float mMaxBrakeTorque = 1500;
    float mMaxHandBrakeTorque = 0;
    float mMaxSteer = 0;
    float mToeAngle = 0;
};

struct PxVehicleTireData
{
    float mLatStiffX = 2;
    float mLatStiffY = 17.90493f;
    float mLongitudinalStiffnessPerUnitGravity = 1000;
    float mCamberStiffnessPerUnitGravity = 5.7295775f;
    float mFrictionVsSlipGraph[3][2] = {{0, 1}, {0.1f, 1}, {1, 1}};
    PxU32 mType = 0;
};

struct PxVehicleTireLoadFilterData
{
    float mMinNormalisedLoad = 0;
    float mMinFilteredNormalisedLoad = 0.2308f;
    float mMaxNormalisedLoad = 3;
    float mMaxFilteredNormalisedLoad = 3;
};

// The tire model: forces from the slips and the load, per wheel and sub-step.
typedef void (*PxVehicleComputeTireForce)(const void* shaderData, float tireFriction, float longSlip, float latSlip,
                                          float camber, float wheelOmega, float wheelRadius, float recipWheelRadius,
                                          float restTireLoad, float normalisedTireLoad, float tireLoad, float gravity,
                                          float recipGravity, float& wheelTorque, float& tireLongForceMag,
                                          float& tireLatForceMag, float& tireAlignMoment);

// ---- simulation and dynamic data ----
class PxVehicleWheelsSimData
{
public:
    static PxVehicleWheelsSimData* allocate(PxU32 nbWheels);
    void free();
    explicit PxVehicleWheelsSimData(PxU32 nbWheels);

    PxU32 getNbWheels() const { return PxU32(mWheels.size()); }
    // Wheel `srcWheel` of `src` into `dstWheel` (user data included).
    void copy(const PxVehicleWheelsSimData& src, PxU32 srcWheel, PxU32 dstWheel);

    void setSuspensionData(PxU32 id, const PxVehicleSuspensionData& d) { mWheels[id].suspension = d; }
    const PxVehicleSuspensionData& getSuspensionData(PxU32 id) const { return mWheels[id].suspension; }
    void setWheelData(PxU32 id, const PxVehicleWheelData& d) { mWheels[id].wheel = d; }
    const PxVehicleWheelData& getWheelData(PxU32 id) const { return mWheels[id].wheel; }
    void setTireData(PxU32 id, const PxVehicleTireData& d) { mWheels[id].tire = d; }
    const PxVehicleTireData& getTireData(PxU32 id) const { return mWheels[id].tire; }
    // In the actor's axes, offsets from the centre of mass.
    void setSuspTravelDirection(PxU32 id, const PxVec3& d) { mWheels[id].travel = d; }
    const PxVec3& getSuspTravelDirection(PxU32 id) const { return mWheels[id].travel; }
    void setWheelCentreOffset(PxU32 id, const PxVec3& v) { mWheels[id].centre = v; }
    const PxVec3& getWheelCentreOffset(PxU32 id) const { return mWheels[id].centre; }
    void setSuspForceAppPointOffset(PxU32 id, const PxVec3& v) { mWheels[id].suspPoint = v; }
    const PxVec3& getSuspForceAppPointOffset(PxU32 id) const { return mWheels[id].suspPoint; }
    void setTireForceAppPointOffset(PxU32 id, const PxVec3& v) { mWheels[id].tirePoint = v; }
    const PxVec3& getTireForceAppPointOffset(PxU32 id) const { return mWheels[id].tirePoint; }
    void setSceneQueryFilterData(PxU32 id, const PxFilterData& d) { mWheels[id].queryFilter = d; }
    const PxFilterData& getSceneQueryFilterData(PxU32 id) const { return mWheels[id].queryFilter; }
    void setWheelShapeMapping(PxU32 id, int shape) { mWheels[id].shapeMapping = shape; }
    int getWheelShapeMapping(PxU32 id) const { return mWheels[id].shapeMapping; }
    void setUserData(PxU32 id, void* data) { mWheels[id].userData = data; }
    void* getUserData(PxU32 id) const { return mWheels[id].userData; }

    void enableWheel(PxU32 id) { mWheels[id].enabled = true; }
    void disableWheel(PxU32 id) { mWheels[id].enabled = false; }
    bool getIsWheelDisabled(PxU32 id) const { return !mWheels[id].enabled; }

    void setSubStepCount(float thresholdLongitudinalSpeed, PxU32 lowForwardSpeedSubStepCount,
                         PxU32 highForwardSpeedSubStepCount);
    float getSubStepThresholdSpeed() const { return mThresholdLongSpeed; }
    PxU32 getLowForwardSpeedSubStepCount() const { return mLowSubSteps; }
    PxU32 getHighForwardSpeedSubStepCount() const { return mHighSubSteps; }
    void setMinLongSlipDenominator(float d) { mMinLongSlipDenominator = d; }
    float getMinLongSlipDenominator() const { return mMinLongSlipDenominator; }
    void setTireLoadFilterData(const PxVehicleTireLoadFilterData& d) { mTireLoadFilter = d; }
    const PxVehicleTireLoadFilterData& getTireLoadFilterData() const { return mTireLoadFilter; }

private:
    struct Wheel
    {
        PxVehicleSuspensionData suspension;
        PxVehicleWheelData wheel;
        PxVehicleTireData tire;
        PxVec3 travel{0, -1, 0};
        PxVec3 centre, suspPoint, tirePoint;
        PxFilterData queryFilter;
        int shapeMapping = -1;
        void* userData = nullptr;
        bool enabled = true;
    };
    std::vector<Wheel> mWheels;
    float mThresholdLongSpeed = 5;
    PxU32 mLowSubSteps = 3;
    PxU32 mHighSubSteps = 1;
    float mMinLongSlipDenominator = 4;
    PxVehicleTireLoadFilterData mTireLoadFilter;
};

class PxVehicleWheelsDynData
{
public:
    void setWheelRotationSpeed(PxU32 id, float speed) { mWheels[id].speed = speed; }
    float getWheelRotationSpeed(PxU32 id) const { return mWheels[id].speed; }
    void setWheelRotationAngle(PxU32 id, float angle) { mWheels[id].angle = angle; }
    float getWheelRotationAngle(PxU32 id) const { return mWheels[id].angle; }
    void setTireForceShaderData(PxU32 id, const void* data) { mWheels[id].shaderData = data; }
    const void* getTireForceShaderData(PxU32 id) const { return mWheels[id].shaderData; }
    void setTireForceShaderFunction(PxVehicleComputeTireForce fn) { mShader = fn; }
    PxVehicleComputeTireForce getTireForceShaderFunction() const { return mShader; }
    void setToRestState();

    // Kit-side state, read back by tests and the engine's diagnostics.
    float getJounce(PxU32 id) const { return mWheels[id].jounce; }

    // Per wheel, the library's working state.
    struct Wheel
    {
        float speed = 0;
        float angle = 0;
        const void* shaderData = nullptr;
        float jounce = 0;
        bool wasTouching = false;
        // The last suspension ray's hit, copied out of the batch buffer.
        bool hasHit = false;
        PxRigidActor* hitActor = nullptr;
        PxShape* hitShape = nullptr;
        PxVec3 hitPosition, hitNormal;
        float hitDistance = 0;
    };
    std::vector<Wheel> mWheels;
    PxVehicleComputeTireForce mShader = nullptr;
};

// ---- vehicle ----
class PxVehicleNoDrive
{
public:
    static PxVehicleNoDrive* allocate(PxU32 nbWheels);
    void free();

    // Takes the simulation data (copied) and the actor the forces act on.
    void setup(PxPhysics* physics, PxRigidDynamic* actor, const PxVehicleWheelsSimData& simData);
    void setToRestState();
    PxRigidDynamic* getRigidDynamicActor() const { return mActor; }
    PxU32 getNbWheels() const { return mWheelsSimData.getNbWheels(); }

    // Never set by the engine; kept so the wheel model is complete.
    void setDriveTorque(PxU32 id, float torque) { mDrive[id] = torque; }
    void setBrakeTorque(PxU32 id, float torque) { mBrake[id] = torque; }
    float getDriveTorque(PxU32 id) const { return mDrive[id]; }
    float getBrakeTorque(PxU32 id) const { return mBrake[id]; }

    PxVehicleWheelsSimData mWheelsSimData;
    PxVehicleWheelsDynData mWheelsDynData;
    // The owner the registry back-end tells about index changes and release.
    void* userData = nullptr;

private:
    explicit PxVehicleNoDrive(PxU32 nbWheels);
    PxRigidDynamic* mActor = nullptr;
    std::vector<float> mDrive, mBrake;
};

// Sprung masses for wheel positions round a centre of mass: they sum to
// the total and balance the moments about the two axes normal to gravity
// (0 x, 1 y, 2 z); the smallest such masses for more than three wheels.
// Masses may come out negative for a centre outside the wheels.
void PxVehicleComputeSprungMasses(PxU32 nbSprungMasses, const PxVec3* sprungMassCoordinates, const PxVec3& centreOfMass,
                                  float totalMass, PxU32 gravityDirection, float* sprungMasses);

// ---- batch query ----
struct PxBatchQueryDesc
{
    PxU32 maxRaycastsPerExecute = 0;
    SuspensionRaycastResult* raycastResults = nullptr;
    SuspensionRaycastHit* raycastTouchBuffer = nullptr;
    SuspensionRaycastPreFilter preFilterShader = nullptr;
};

class PxBatchQuery
{
public:
    PxBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc) : mScene(scene), mDesc(desc) {}
    void release() { delete this; }
    // Queued: the closest blocking hit the pre-filter lets through.
    void raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, const PxFilterData& filterData);
    // Runs the queued rays into the results; a ray beyond the buffer gets no hit.
    void execute();
    const PxBatchQueryDesc& getDesc() const { return mDesc; }

private:
    struct Ray
    {
        PxVec3 origin, dir;
        float distance;
        PxFilterData filter;
    };
    PxScene& mScene;
    PxBatchQueryDesc mDesc;
    std::vector<Ray> mRays;
};

PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc);

struct PxVehicleDrivableSurfaceToTireFrictionPairs
{
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 nbTireTypes, PxU32 nbSurfaceTypes);
    void release() { delete this; }
    void setTypePairFriction(PxU32 surface, PxU32 tire, float friction);
    float getTypePairFriction(PxU32 surface, PxU32 tire) const;
    PxU32 nbTireTypes = 0, nbSurfaceTypes = 0;
    std::vector<float> friction;
};

// ---- updates ----
bool PxInitVehicleSDK(PxPhysics& physics);
void PxCloseVehicleSDK();
bool PxVehicleSDKIsOpen();

// One ray per enabled wheel, in vehicle and wheel order, into `results`.
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleNoDrive** vehicles,
                                 PxU32 nbSceneQueryResults, SuspensionRaycastResult* sceneQueryResults);
// Suspension, wheel and tire forces over `timestep`; `wheelQueryResults`
// (one entry per vehicle, may be null) receives each wheel's contact.
void PxVehicleUpdates(float timestep, const PxVec3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, PxU32 nbVehicles,
                      PxVehicleNoDrive** vehicles, VehicleWheelQueryResults* wheelQueryResults);

// ---- the back-end of the vehicle registry ----
// Tells a vehicle's owner (its userData) of a new registry index, or that
// the registry released the vehicle.
struct PxVehicleOwnerCallbacks
{
    void (*indexChanged)(void* owner, PxU32 index) = nullptr;
    void (*released)(void* owner) = nullptr;
};

// The registry's back-end over this library and one scene.
VehicleBackend& GetKitVehicleBackend();
void BindKitVehicleBackend(PxPhysics* physics, PxScene* scene, const PxVehicleOwnerCallbacks& owners);
PxU32 LiveKitVehicles();
} // namespace physx
