/*
 * Simulates wheeled vehicles on top of a rigid body scene and exposes them through the
 * VehicleBackend interface. Each step has two phases: PxVehicleSuspensionRaycasts casts one ray
 * per active wheel through a batch query and stores the hits in the wheels' dynamic data, then
 * PxVehicleUpdates turns those hits into spring, tire and brake effects and writes new velocities
 * to the actor. The raycasts must come first, because the update works from whatever hits were
 * stored last. Scene integration is left to the scene itself. The backend is one shared object
 * that converts opaque handles and forwards to these functions.
 */
#include "platform/physics/PxVehicleKit.h"

// Sections: data; sprung masses; batch query; suspension rays; the update;
// the registry back-end.

#include <algorithm>
#include <cmath>

namespace physx
{
namespace
{
bool g_SdkOpen = false;
// Raised by PxVehicleNoDrive::allocate and lowered by free, without any locking.
PxU32 g_LiveVehicles = 0;

PxVec3 Normalized(const PxVec3& v)
{
    const float m = v.magnitude();
    // A vector too short to have a meaningful direction becomes zero instead of being divided by
    // almost nothing, so callers must expect a zero result as well as a unit one.
    return m > 1e-12f ? v * (1.0f / m) : PxVec3(0, 0, 0);
}

PxVec3 Scale(const PxVec3& a, const PxVec3& b)
{
    return PxVec3(a.x * b.x, a.y * b.y, a.z * b.z);
}
} // namespace

// ---- data ----
PxVehicleWheelsSimData::PxVehicleWheelsSimData(PxU32 nbWheels) : mWheels(nbWheels) {}

PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(PxU32 nbWheels)
{
    return new PxVehicleWheelsSimData(nbWheels);
}

// The object must have come from new, as allocate provides, and no pointer to it may be used
// afterwards.
void PxVehicleWheelsSimData::free()
{
    delete this;
}

void PxVehicleWheelsSimData::copy(const PxVehicleWheelsSimData& src, PxU32 srcWheel, PxU32 dstWheel)
{
    // An index out of range on either side makes the call do nothing, with no report to the
    // caller.
    if (srcWheel < src.mWheels.size() && dstWheel < mWheels.size())
        mWheels[dstWheel] = src.mWheels[srcWheel];
}

void PxVehicleWheelsSimData::setSubStepCount(float thresholdLongitudinalSpeed, PxU32 lowForwardSpeedSubStepCount,
                                             PxU32 highForwardSpeedSubStepCount)
{
    mThresholdLongSpeed = thresholdLongitudinalSpeed;
    // Both counts are kept at 1 or more because UpdateVehicle divides the timestep by the chosen
    // one.
    mLowSubSteps = std::max<PxU32>(1, lowForwardSpeedSubStepCount);
    mHighSubSteps = std::max<PxU32>(1, highForwardSpeedSubStepCount);
}

void PxVehicleWheelsDynData::setToRestState()
{
    for (Wheel& w : mWheels)
    {
        // The shader data is configuration and not motion, so it survives the reset. Everything
        // else goes back to its defaults, including the stored hit and the touching state from the
        // last update.
        const void* shader = w.shaderData;
        w = Wheel();
        w.shaderData = shader;
    }
}

PxVehicleNoDrive::PxVehicleNoDrive(PxU32 nbWheels)
    : mWheelsSimData(nbWheels), mDrive(nbWheels, 0.0f), mBrake(nbWheels, 0.0f)
{
    // The dynamic data needs one entry per wheel, because the raycasts and the update index it
    // with the same wheel numbers as the simulation data.
    mWheelsDynData.mWheels.resize(nbWheels);
}

PxVehicleNoDrive* PxVehicleNoDrive::allocate(PxU32 nbWheels)
{
    // A vehicle without wheels is refused before the live count changes, so callers must check for
    // null.
    if (nbWheels == 0)
        return nullptr;
    ++g_LiveVehicles;
    return new PxVehicleNoDrive(nbWheels);
}

void PxVehicleNoDrive::free()
{
    // The count is lowered before the delete, pairing with the increment in allocate. Calling this
    // twice would corrupt both the count and the heap.
    --g_LiveVehicles;
    delete this;
}

void PxVehicleNoDrive::setup(PxPhysics*, PxRigidDynamic* actor, const PxVehicleWheelsSimData& simData)
{
    mActor = actor;
    // Only the wheels both sides have are copied. With 6 wheels here and 4 in the source, wheels 4
    // and 5 keep the settings they already had.
    const PxU32 n = std::min(simData.getNbWheels(), mWheelsSimData.getNbWheels());
    for (PxU32 i = 0; i < n; ++i)
        mWheelsSimData.copy(simData, i, i);
    // The settings that belong to the whole vehicle are not covered by the per-wheel copy and have
    // to be carried over one by one.
    mWheelsSimData.setSubStepCount(simData.getSubStepThresholdSpeed(), simData.getLowForwardSpeedSubStepCount(),
                                   simData.getHighForwardSpeedSubStepCount());
    mWheelsSimData.setMinLongSlipDenominator(simData.getMinLongSlipDenominator());
    mWheelsSimData.setTireLoadFilterData(simData.getTireLoadFilterData());
}

void PxVehicleNoDrive::setToRestState()
{
    mWheelsDynData.setToRestState();
    // Drive and brake torques are cleared too, otherwise the next update would set the wheels
    // spinning again. The actor's own velocity is not touched.
    std::fill(mDrive.begin(), mDrive.end(), 0.0f);
    std::fill(mBrake.begin(), mBrake.end(), 0.0f);
}

// ---- sprung masses ----
namespace
{
bool Solve3(double a[3][3], const double b[3], double out[3])
{
    // Solves by Cramer's rule: the determinant of the matrix, then one more per unknown with that
    // column replaced by the right-hand side. The result is written only when the function returns
    // true.
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    double scale = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            scale = std::max(scale, std::fabs(a[r][c]));
    // The limit grows with the cube of the largest entry because a determinant is a sum of
    // products of three entries. This keeps the singularity test independent of the units used for
    // the wheel positions.
    if (std::fabs(det) <= 1e-9 * scale * scale * scale || scale == 0)
        return false;
    for (int k = 0; k < 3; ++k)
    {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = c == k ? b[r] : a[r][c];
        out[k] =
            (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
            det;
    }
    return true;
}
} // namespace

void PxVehicleComputeSprungMasses(PxU32 n, const PxVec3* coords, const PxVec3& com, float totalMass,
                                  PxU32 gravityDirection, float* masses)
{
    if (n == 0)
        return;
    // A single wheel carries everything, wherever it stands relative to the centre of mass.
    if (n == 1)
    {
        masses[0] = totalMass;
        return;
    }
    // Picks the two axes across gravity: direction 0 gives 1 and 2, direction 1 gives 0 and 2,
    // direction 2 gives 0 and 1. Positions along gravity do not affect the balance.
    const int a = gravityDirection == 0 ? 1 : 0;
    const int b = gravityDirection == 2 ? 1 : 2;
    std::vector<double> u(n), v(n);
    for (PxU32 i = 0; i < n; ++i)
    {
        // Offsets are measured from the centre of mass, so balance means that the masses weighted
        // by u, and likewise by v, sum to zero.
        u[i] = double(coords[i][a]) - com[a];
        v[i] = double(coords[i][b]) - com[b];
    }
    // Least-norm masses m = Aᵀ(AAᵀ)⁻¹(M, 0, 0) with A's rows 1, u, v.
    double su = 0, sv = 0, suu = 0, svv = 0, suv = 0;
    for (PxU32 i = 0; i < n; ++i)
    {
        su += u[i];
        sv += v[i];
        suu += u[i] * u[i];
        svv += v[i] * v[i];
        suv += u[i] * v[i];
    }
    // Four wheels at u = ±1 and v = ±1 with a total of 1200 give a diagonal matrix of 4, 4, 4 and
    // y = (300, 0, 0), so each wheel gets 300.
    double aat[3][3] = {{double(n), su, sv}, {su, suu, suv}, {sv, suv, svv}};
    const double rhs[3] = {totalMass, 0, 0};
    double y[3];
    if (Solve3(aat, rhs, y))
    {
        for (PxU32 i = 0; i < n; ++i)
            masses[i] = float(y[0] + y[1] * u[i] + y[2] * v[i]);
        return;
    }
    // Collinear wheels: balance along their line only.
    double du = 0, dv = 0;
    // Takes the longest offset from wheel 0 as the line's direction. It stays zero when all wheels
    // share one spot.
    for (PxU32 i = 1; i < n; ++i)
        if (std::fabs(u[i] - u[0]) + std::fabs(v[i] - v[0]) > std::fabs(du) + std::fabs(dv))
        {
            du = u[i] - u[0];
            dv = v[i] - v[0];
        }
    const double len = std::sqrt(du * du + dv * dv);
    if (len > 1e-9)
    {
        std::vector<double> s(n);
        double ss = 0, sss = 0;
        for (PxU32 i = 0; i < n; ++i)
        {
            s[i] = (u[i] * du + v[i] * dv) / len;
            ss += s[i];
            sss += s[i] * s[i];
        }
        // The same least-norm solution with one coordinate. Two wheels at s = -1 and s = 3
        // carrying 1000 give ss = 2, sss = 10 and det = 16, so y0 = 625, y1 = -125 and the masses
        // are 750 and 250, whose moments -750 and 750 cancel.
        const double det = double(n) * sss - ss * ss;
        if (std::fabs(det) > 1e-12)
        {
            const double y0 = totalMass * sss / det, y1 = -totalMass * ss / det;
            for (PxU32 i = 0; i < n; ++i)
                masses[i] = float(y0 + y1 * s[i]);
            return;
        }
    }
    // Wheels that coincide offer no lever arm to balance with, so the load is shared equally.
    for (PxU32 i = 0; i < n; ++i)
        masses[i] = totalMass / float(n);
}

// ---- batch query ----
namespace
{
class PreFilterCallback final : public PxQueryFilterCallback
{
public:
    explicit PreFilterCallback(SuspensionRaycastPreFilter filter) : mFilter(filter) {}
    PxQueryHitType::Enum preFilter(const PxFilterData& data, const PxShape* shape, const PxRigidActor*,
                                   PxHitFlags&) override
    {
        // Without a filter function or a shape to ask about, the hit counts as solid ground.
        if (mFilter == nullptr || shape == nullptr)
            return PxQueryHitType::eBLOCK;
        const PxFilterData s = shape->getQueryFilterData();
        // The argument order matters to the filter: the ray's data goes first, the shape's second.
        // A false answer lets the ray pass through the shape and go on to whatever lies behind it.
        const PhysicsFilterData ray{data.word0, data.word1, data.word2, data.word3};
        const PhysicsFilterData other{s.word0, s.word1, s.word2, s.word3};
        return mFilter(ray, other) ? PxQueryHitType::eBLOCK : PxQueryHitType::eNONE;
    }
    // The rays in execute request pre-filtering only; this answer simply accepts the hit.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eBLOCK; }

private:
    SuspensionRaycastPreFilter mFilter;
};
} // namespace

PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc)
{
    return new PxBatchQuery(scene, desc);
}

// Only queues the ray. Its position in the queue decides which result slot execute will fill, so
// callers must remember the order in which they added their rays.
void PxBatchQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, const PxFilterData& filterData)
{
    mRays.push_back(Ray{origin, unitDir, distance, filterData});
}

void PxBatchQuery::execute()
{
    PreFilterCallback filter(mDesc.preFilterShader);
    // Rays beyond the limit are dropped without a result: their slots keep what they held before,
    // and the queue is still emptied at the end.
    const PxU32 count = std::min<PxU32>(PxU32(mRays.size()), mDesc.maxRaycastsPerExecute);
    for (PxU32 i = 0; i < count; ++i)
    {
        const Ray& r = mRays[i];
        SuspensionRaycastResult& result = mDesc.raycastResults[i];
        // The slot is reset before the cast, so a miss reads as no hit and not as the previous
        // step's ground.
        result.hit = nullptr;
        result.hitCount = 0;
        PxRaycastBuffer buffer;
        PxQueryFilterData fd(r.filter, PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER);
        if (!mScene.raycast(r.origin, r.dir, r.distance, buffer, PxHitFlag::ePOSITION | PxHitFlag::eNORMAL, fd, &filter,
                            nullptr) ||
            !buffer.hasBlock)
            continue;
        // Ray i uses touch entry i, so that buffer needs as many entries as the result buffer. The
        // result points into it, which means a hit is valid only until the next execute overwrites
        // the entry.
        SuspensionRaycastHit& hit = mDesc.raycastTouchBuffer[i];
        hit.actor = reinterpret_cast<PhysicsActor*>(buffer.block.actor);
        hit.shape = reinterpret_cast<PhysicsShape*>(buffer.block.shape);
        hit.position = PhysicsVector3{buffer.block.position.x, buffer.block.position.y, buffer.block.position.z};
        hit.normal = PhysicsVector3{buffer.block.normal.x, buffer.block.normal.y, buffer.block.normal.z};
        hit.distance = buffer.block.distance;
        result.hit = &hit;
        result.hitCount = 1;
    }
    // An emptied queue lets the next batch start again at slot 0.
    mRays.clear();
}

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(PxU32 tires,
                                                                                                   PxU32 surfaces)
{
    auto* pairs = new PxVehicleDrivableSurfaceToTireFrictionPairs();
    pairs->nbTireTypes = tires;
    pairs->nbSurfaceTypes = surfaces;
    // Every pair starts at a friction of 1, so a pair that is never set behaves like one that is
    // out of range.
    pairs->friction.assign(size_t(tires) * surfaces, 1.0f);
    return pairs;
}

// Surface comes before tire here and in the getter, while allocate takes the tire count first. The
// table is stored by surface: with 3 tire types, surface 2 and tire 1 land at index 2 * 3 + 1 = 7.
// Pairs out of range are ignored.
void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(PxU32 surface, PxU32 tire, float value)
{
    if (surface < nbSurfaceTypes && tire < nbTireTypes)
        friction[size_t(surface) * nbTireTypes + tire] = value;
}

float PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32 surface, PxU32 tire) const
{
    return surface < nbSurfaceTypes && tire < nbTireTypes ? friction[size_t(surface) * nbTireTypes + tire] : 1.0f;
}

bool PxInitVehicleSDK(PxPhysics&)
{
    // This is a flag and not a count, so one close ends any number of earlier inits.
    g_SdkOpen = true;
    return true;
}

void PxCloseVehicleSDK()
{
    g_SdkOpen = false;
}

bool PxVehicleSDKIsOpen()
{
    return g_SdkOpen;
}

// ---- suspension rays ----
namespace
{
// The top of the wheel's travel in world space, the travel direction and
// the ray's length (travel plus radius).
void SuspensionRay(const PxVehicleNoDrive& v, PxU32 w, PxVec3& origin, PxVec3& dir, float& length)
{
    // The vehicle must have an actor; the caller checks this before asking for a ray.
    const PxRigidDynamic& actor = *v.getRigidDynamicActor();
    const PxTransform pose = actor.getGlobalPose();
    const PxVec3 com = actor.getCMassLocalPose().p;
    const PxVehicleWheelsSimData& sim = v.mWheelsSimData;
    const PxVehicleSuspensionData& s = sim.getSuspensionData(w);
    const PxVec3 travel = Normalized(sim.getSuspTravelDirection(w));
    // Wheel offsets are relative to the centre of mass, not the actor's origin, hence the added
    // com. Stepping back by the maximum compression starts the ray where the wheel centre sits
    // when fully compressed.
    const PxVec3 top = com + sim.getWheelCentreOffset(w) - travel * s.mMaxCompression;
    origin = pose.transform(top);
    dir = pose.q.rotate(travel);
    // With 0.1 of compression, 0.2 of droop and a radius of 0.35 the ray is 0.65 long. Ground at
    // 0.45 is the rest position, and ground at 0.65 is just reached at full droop.
    length = s.mMaxCompression + s.mMaxDroop + sim.getWheelData(w).mRadius;
}
} // namespace

// Queues the rays of all vehicles and runs them as one batch. The results array must be the one
// the query was created with, because execute writes through the query's own description. The
// query's queue must be empty on entry and its limit no lower than nbResults, or the slots would
// not match the rays.
void PxVehicleSuspensionRaycasts(PxBatchQuery* query, PxU32 nbVehicles, PxVehicleNoDrive** vehicles, PxU32 nbResults,
                                 SuspensionRaycastResult* results)
{
    struct Slot
    {
        PxVehicleNoDrive* vehicle;
        PxU32 wheel;
    };
    // Entry k names the wheel that ray k belongs to. Skipped wheels get no entry, so a ray's
    // number cannot be worked out from the wheel numbers.
    std::vector<Slot> slots;
    for (PxU32 i = 0; i < nbVehicles; ++i)
    {
        PxVehicleNoDrive* v = vehicles[i];
        if (v == nullptr)
            continue;
        for (PxU32 w = 0; w < v->getNbWheels(); ++w)
        {
            // Cleared before any of the checks below, so a wheel that gets no ray counts as
            // airborne. The other hit fields keep old values and mean something only while hasHit
            // is set.
            v->mWheelsDynData.mWheels[w].hasHit = false;
            if (v->getRigidDynamicActor() == nullptr || v->mWheelsSimData.getIsWheelDisabled(w))
                continue;
            if (query == nullptr || slots.size() >= nbResults)
                continue; // no room: the wheel is in the air this step
            PxVec3 origin, dir;
            float length = 0;
            SuspensionRay(*v, w, origin, dir, length);
            // Writing the length test as a negation also rejects NaN, which would pass a plain
            // length <= 0 check.
            if (!origin.isFinite() || !dir.isFinite() || !(length > 0))
                continue;
            query->raycast(origin, dir, length, v->mWheelsSimData.getSceneQueryFilterData(w));
            // This must directly follow the queued ray, with nothing that can skip it in between,
            // to keep slots and rays in step.
            slots.push_back(Slot{v, w});
        }
    }
    if (query == nullptr || slots.empty())
        return;
    query->execute();
    for (size_t k = 0; k < slots.size(); ++k)
    {
        const SuspensionRaycastResult& r = results[k];
        PxVehicleWheelsDynData::Wheel& w = slots[k].vehicle->mWheelsDynData.mWheels[slots[k].wheel];
        if (r.hit == nullptr || r.hitCount == 0)
            continue;
        w.hasHit = true;
        // Reverses the cast made in execute; the handle types only carry the kit pointers across
        // the interface.
        w.hitActor = reinterpret_cast<PxRigidActor*>(r.hit->actor);
        w.hitShape = reinterpret_cast<PxShape*>(r.hit->shape);
        w.hitPosition = PxVec3(r.hit->position.x, r.hit->position.y, r.hit->position.z);
        w.hitNormal = PxVec3(r.hit->normal.x, r.hit->normal.y, r.hit->normal.z);
        w.hitDistance = r.hit->distance;
    }
}

// ---- the update ----
namespace
{
// A working copy of the actor's motion in world axes. The solver changes only this copy, and
// UpdateVehicle writes the velocities back once at the end. Offsets passed as r run from the
// centre of mass to the point concerned, along world axes.
struct BodyState
{
    PxQuat bodyRotation, massRotation;
    PxVec3 inertia;
    float inverseMass = 0;
    PxVec3 velocity, angular;

    PxVec3 PointVelocity(const PxVec3& r) const { return velocity + angular.cross(r); }
    PxVec3 InverseInertia(const PxVec3& t) const
    {
        // The inertia is diagonal only in the mass frame, so the vector is turned into that frame,
        // divided per axis and turned back. An axis with zero inertia gets an inverse of 0 and so
        // never gains spin.
        const PxVec3 local = massRotation.rotateInv(t);
        const PxVec3 inv(inertia.x > 0 ? 1 / inertia.x : 0, inertia.y > 0 ? 1 / inertia.y : 0,
                         inertia.z > 0 ? 1 / inertia.z : 0);
        return massRotation.rotate(Scale(local, inv));
    }
    // 1 / the mass an impulse along `d` at `r` meets: the body's, lessened
    // by the turn it also gives.
    float InverseEffectiveMass(const PxVec3& r, const PxVec3& d) const
    {
        // The direction must have unit length. With a mass of 1000, an inertia of 1000 on each
        // axis and a lever arm of 1 across d, the result is 0.001 + 0.001 = 0.002, an effective
        // mass of 500.
        const PxVec3 rd = r.cross(d);
        return inverseMass + rd.dot(InverseInertia(rd));
    }
    void ApplyImpulse(const PxVec3& impulse, const PxVec3& r)
    {
        velocity = velocity + impulse * inverseMass;
        angular = angular + InverseInertia(r.cross(impulse));
    }
};

// The usable contact of one wheel for the whole update. Jounce is positive when compressed and
// negative when extended, and stays 0 for a wheel in the air.
struct WheelContact
{
    bool touching = false;
    float jounce = 0;
    PxVec3 normal;
    PxVec3 point;
};

// Advances one vehicle by dt in sub-steps: suspension impulses, gravity, friction limits and drive
// torque, friction passes, then brakes. The early returns leave the actor, the wheel states and
// the output as they were, so a caller keeps the previous results for a sleeping vehicle.
void UpdateVehicle(PxVehicleNoDrive& v, float dt, const PxVec3& gravity,
                   const PxVehicleDrivableSurfaceToTireFrictionPairs& pairs, VehicleWheelQueryResults* out)
{
    PxRigidDynamic* actor = v.getRigidDynamicActor();
    if (actor == nullptr || actor->getScene() == nullptr ||
        (actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
        return;
    const PxU32 n = v.getNbWheels();
    PxVehicleWheelsSimData& sim = v.mWheelsSimData;
    PxVehicleWheelsDynData& dyn = v.mWheelsDynData;
    // A sleeping vehicle stays asleep while its wheels keep their ground;
    // a wheel that finds or loses it wakes the body.
    if (actor->isSleeping())
    {
        bool changed = false;
        for (PxU32 w = 0; w < n && !changed; ++w)
            changed = !sim.getIsWheelDisabled(w) && dyn.mWheels[w].hasHit != dyn.mWheels[w].wasTouching;
        // Nothing is computed for a vehicle left asleep, so torque set on it has no effect until
        // something wakes it.
        if (!changed)
            return;
        actor->wakeUp();
    }

    const PxTransform pose = actor->getGlobalPose();
    BodyState body;
    body.bodyRotation = pose.q;
    // Maps the mass frame to the world by applying the mass frame's local rotation first and the
    // body's rotation second.
    body.massRotation = pose.q * actor->getCMassLocalPose().q;
    body.inertia = actor->getMassSpaceInertiaTensor();
    const float mass = actor->getMass();
    // A mass of 0 becomes an inverse mass of 0, meaning linear impulses do not move the body.
    body.inverseMass = mass > 0 ? 1 / mass : 0;
    body.velocity = actor->getLinearVelocity();
    body.angular = actor->getAngularVelocity();
    const bool gravityOn = (actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0;
    const float g = gravity.magnitude();

    // Contacts from the last suspension rays; the body does not move
    // during the update, so they hold for every sub-step.
    std::vector<WheelContact> contacts(n);
    bool anyContact = false;
    for (PxU32 w = 0; w < n; ++w)
    {
        const PxVehicleWheelsDynData::Wheel& state = dyn.mWheels[w];
        if (sim.getIsWheelDisabled(w) || !state.hasHit)
            continue;
        const PxVehicleSuspensionData& s = sim.getSuspensionData(w);
        const PxVec3 dir = pose.q.rotate(Normalized(sim.getSuspTravelDirection(w)));
        // A zero normal gives a product of 0 and is dropped here as well, so the normal kept below
        // has a direction.
        if (state.hitNormal.dot(dir) >= 0)
            continue; // a face seen from behind carries nothing
        // The distance from the top of the travel to the wheel centre. With a compression limit of
        // 0.1, a hit at 0.40 and a radius of 0.35 the travel is 0.05 and the jounce is +0.05.
        const float travel = state.hitDistance - sim.getWheelData(w).mRadius;
        WheelContact& c = contacts[w];
        c.touching = true;
        c.jounce = std::clamp(s.mMaxCompression - travel, -s.mMaxDroop, s.mMaxCompression);
        c.normal = Normalized(state.hitNormal);
        c.point = state.hitPosition;
        anyContact = true;
    }

    // Forward is the body's local +Z axis. The sign is dropped for the comparison, so reversing
    // selects sub-steps just as driving forwards does.
    const float forwardSpeed = body.velocity.dot(pose.q.rotate(PxVec3(0, 0, 1)));
    const PxU32 subSteps = std::fabs(forwardSpeed) < sim.getSubStepThresholdSpeed()
                               ? sim.getLowForwardSpeedSubStepCount()
                               : sim.getHighForwardSpeedSubStepCount();
    const float h = dt / float(subSteps);
    const PxVec3 forwardAxis = pose.q.rotate(PxVec3(0, 0, 1));
    // Surface 0 and tire 0 supply the one friction value used for all wheels.
    const float friction = pairs.getTypePairFriction(0, 0);

    // Per-wheel values for the solver. The directions and offsets are worked out once, since the
    // pose does not change here; load, limits and impulses are renewed in every sub-step.
    struct Tire
    {
        PxVec3 rSusp, rTire, travel, forward, lateral, groundVelocity;
        float radius = 0, moi = 0, load = 0, maxLong = 0, maxLat = 0, longImpulse = 0, latImpulse = 0;
    };
    std::vector<Tire> tires(n);
    for (PxU32 w = 0; w < n; ++w)
    {
        Tire& t = tires[w];
        const PxVehicleWheelData& wd = sim.getWheelData(w);
        // The floors keep 1 / radius and the divisions by moi finite. They are applied to airborne
        // wheels too, because those still spin and brake.
        t.radius = std::max(wd.mRadius, 1e-5f);
        t.moi = std::max(wd.mMOI, 1e-5f);
        if (!contacts[w].touching)
            continue;
        const WheelContact& c = contacts[w];
        t.travel = pose.q.rotate(Normalized(sim.getSuspTravelDirection(w)));
        t.rSusp = pose.q.rotate(sim.getSuspForceAppPointOffset(w));
        t.rTire = pose.q.rotate(sim.getTireForceAppPointOffset(w));
        // Removes the part of the forward axis that points into the ground, so drive and braking
        // act along the surface. On flat ground with normal +Y and forward +Z the lateral axis
        // comes out as +X.
        t.forward = Normalized(forwardAxis - c.normal * c.normal.dot(forwardAxis));
        t.lateral = c.normal.cross(t.forward);
        PxRigidActor* ground = dyn.mWheels[w].hitActor;
        // Slip is measured against a moving body's linear velocity, so a vehicle carried along by
        // its ground does not register as sliding.
        if (ground != nullptr && ground->getConcreteType() == PxConcreteType::eRIGID_DYNAMIC)
            t.groundVelocity = static_cast<PxRigidDynamic*>(ground)->getLinearVelocity();
    }
    std::vector<PxVec3> suspensionImpulses(n);
    const int kFrictionIterations = 4;

    for (PxU32 step = 0; step < subSteps; ++step)
    {
        // Springs and dampers from the sub-step's starting state, all at
        // once, so no wheel's order favours it.
        for (PxU32 w = 0; w < n; ++w)
        {
            // Reset in each sub-step, because the entry still holds the impulse of the one before.
            suspensionImpulses[w] = PxVec3();
            if (!contacts[w].touching || sim.getIsWheelDisabled(w))
                continue;
            Tire& t = tires[w];
            const PxVehicleSuspensionData& s = sim.getSuspensionData(w);
            const float sprung = std::max(s.mSprungMass, 1e-5f);
            // At rest (jounce 0) the spring carries the sprung mass.
            const float jounceSpeed = body.PointVelocity(t.rSusp).dot(t.travel);
            // The weight counts only as far as gravity points along the travel; a vehicle lying
            // upside down gets no rest load.
            const float restLoad = sprung * std::max(gravity.dot(t.travel), 0.0f);
            // Moving along the travel compresses the spring, so the damper then adds load. A rest
            // load of 3000, a strength of 30000 at jounce 0.02 and a damper rate of 4000 at speed
            // 0.1 give 3000 + 600 + 400 = 4000. The floor at 0 means the suspension can push the
            // body but not pull it down.
            t.load =
                std::max(0.0f, restLoad + s.mSpringStrength * contacts[w].jounce + s.mSpringDamperRate * jounceSpeed);
            // The minus sign pushes the body against the travel, away from the ground. A load of
            // 4000 over 0.005 seconds is an impulse of 20.
            suspensionImpulses[w] = t.travel * (-t.load * h);
        }
        // Applied in a loop of its own because the loads above read the body's velocity; applying
        // them there would let earlier wheels change later loads.
        for (PxU32 w = 0; w < n; ++w)
            if (contacts[w].touching)
                body.ApplyImpulse(suspensionImpulses[w], tires[w].rSusp);
        // Gravity before the tires, so static friction holds against it
        // within the sub-step; the scene adds it again, taken off below.
        if (gravityOn)
            body.velocity = body.velocity + gravity * h;

        // The tire shader bounds each wheel's friction impulse for the
        // sub-step; the impulses then cancel the contact slip as far as
        // the bounds allow, a few passes over the wheels.
        for (PxU32 w = 0; w < n; ++w)
        {
            if (sim.getIsWheelDisabled(w))
                continue;
            PxVehicleWheelsDynData::Wheel& state = dyn.mWheels[w];
            const float damping = sim.getWheelData(w).mDampingRate;
            Tire& t = tires[w];
            // The running impulses belong to one sub-step. Limits of 0 mean no grip, which is what
            // remains when no shader is set.
            t.longImpulse = t.latImpulse = 0;
            t.maxLong = t.maxLat = 0;
            if (contacts[w].touching)
            {
                const PxVehicleSuspensionData& s = sim.getSuspensionData(w);
                const float restLoad = std::max(s.mSprungMass, 1e-5f) * std::max(gravity.dot(t.travel), 0.0f);
                const PxVec3 vc = body.PointVelocity(t.rTire) - t.groundVelocity;
                const float vLong = vc.dot(t.forward), vLat = vc.dot(t.lateral);
                const float rolling = state.speed * t.radius;
                // A tread speed of 11 over ground passing at 10 is a slip of 0.1. The minimum
                // denominator keeps the ratio finite when the vehicle is almost at a standstill.
                const float longSlip = (rolling - vLong) / std::max(std::fabs(vLong), sim.getMinLongSlipDenominator());
                // Using the absolute forward speed gives the same slip angle in reverse, and atan2
                // needs no special case at zero speed.
                const float latSlip = std::atan2(vLat, std::fabs(vLong));
                float torque = 0, fLong = 0, fLat = 0, align = 0;
                if (PxVehicleComputeTireForce shader = dyn.getTireForceShaderFunction())
                    shader(state.shaderData, friction, longSlip, latSlip, 0, state.speed, t.radius, 1 / t.radius,
                           restLoad, restLoad > 0 ? t.load / restLoad : 0, t.load, g, g > 0 ? 1 / g : 0, torque, fLong,
                           fLat, align);
                // Only the size of the shader's force is used, as a limit for the sub-step; the
                // friction passes decide the direction. A result that is not finite counts as no
                // grip, so it cannot spread into the body's velocity.
                t.maxLong = std::isfinite(fLong) ? std::fabs(fLong) * h : 0;
                t.maxLat = std::isfinite(fLat) ? std::fabs(fLat) * h : 0;
            }
            // Runs for airborne wheels as well, so they spin up freely. It comes after the slip
            // was measured but before the friction passes, which can therefore answer the new
            // torque within this sub-step.
            state.speed += h * (v.getDriveTorque(w) - damping * state.speed) / t.moi;
        }
        // Each impulse changes the contact speed at the other wheels too, so one pass would leave
        // the earlier wheels out of date.
        for (int pass = 0; pass < kFrictionIterations; ++pass)
            for (PxU32 w = 0; w < n; ++w)
            {
                if (!contacts[w].touching || sim.getIsWheelDisabled(w))
                    continue;
                Tire& t = tires[w];
                PxVehicleWheelsDynData::Wheel& state = dyn.mWheels[w];
                const float vLat = (body.PointVelocity(t.rTire) - t.groundVelocity).dot(t.lateral);
                const float invLat = body.InverseEffectiveMass(t.rTire, t.lateral);
                if (invLat > 0)
                {
                    // The limit applies to the sum over all passes, not to each correction, so a
                    // later pass can take back too large an impulse. With a limit of 10, a first
                    // request of 14 is held at 10, and a later correction of -3 brings it to 7.
                    const float next = std::clamp(t.latImpulse - vLat / invLat, -t.maxLat, t.maxLat);
                    body.ApplyImpulse(t.lateral * (next - t.latImpulse), t.rTire);
                    t.latImpulse = next;
                }
                // Along the wheel the ground slip is the contact's speed
                // against the tread's, and the wheel's spin takes its share.
                const float u =
                    (body.PointVelocity(t.rTire) - t.groundVelocity).dot(t.forward) - state.speed * t.radius;
                // The tread yields along with the body, which adds radius² / moi: a radius of 0.35
                // and a moi of 1 add 0.1225. Without this term the correction would overshoot.
                const float invLong = body.InverseEffectiveMass(t.rTire, t.forward) + t.radius * t.radius / t.moi;
                if (invLong > 0)
                {
                    const float next = std::clamp(t.longImpulse - u / invLong, -t.maxLong, t.maxLong);
                    // Only the change since the last pass is applied, because the body already
                    // carries the earlier part.
                    const float delta = next - t.longImpulse;
                    body.ApplyImpulse(t.forward * delta, t.rTire);
                    // The wheel takes the opposite reaction: a push that drives the body forwards
                    // slows the spin, and one that brakes the body speeds it up.
                    state.speed -= delta * t.radius / t.moi;
                    t.longImpulse = next;
                }
            }
        for (PxU32 w = 0; w < n; ++w)
        {
            if (sim.getIsWheelDisabled(w))
                continue;
            PxVehicleWheelsDynData::Wheel& state = dyn.mWheels[w];
            // Brakes stop the wheel, never turn it backwards.
            const float brake = v.getBrakeTorque(w) * h / tires[w].moi;
            // A speed of 2 with a brake change of 3 ends at 0 and not -1, and -2 likewise ends at
            // 0. Braking after the friction passes leaves a locked wheel at zero speed, which the
            // next sub-step sees as slip.
            state.speed = state.speed > 0 ? std::max(0.0f, state.speed - brake) : std::min(0.0f, state.speed + brake);
            state.angle += state.speed * h;
        }
    }
    // The sub-steps added gravity * h each, and h times their number is dt, so this removes the
    // same total.
    if (gravityOn)
        body.velocity = body.velocity - gravity * dt;

    // Without a contact the body received no impulse, so the actor keeps its exact velocity
    // instead of one rounded by adding and removing gravity.
    if (anyContact)
    {
        // False asks the actor not to wake on its own account; waking was decided at the top.
        actor->setLinearVelocity(body.velocity, false);
        actor->setAngularVelocity(body.angular, false);
    }

    for (PxU32 w = 0; w < n; ++w)
    {
        // Stored for airborne and disabled wheels too. The touching state is what the sleep check
        // compares with the next hits.
        dyn.mWheels[w].jounce = contacts[w].jounce;
        dyn.mWheels[w].wasTouching = contacts[w].touching;
    }
    if (out == nullptr || out->wheelQueryResults == nullptr)
        return;
    // The caller's array may be shorter than the wheel list; entries beyond the wheel count are
    // left untouched.
    const PxU32 count = std::min(n, out->wheelCount);
    for (PxU32 w = 0; w < count; ++w)
    {
        VehicleWheelQueryResult& r = out->wheelQueryResults[w];
        const WheelContact& c = contacts[w];
        r.isInAir = !c.touching;
        // The stored hit pointers may date from an earlier step, so they are passed on only for a
        // wheel that is touching now.
        r.tireContactActor = c.touching ? reinterpret_cast<PhysicsActor*>(dyn.mWheels[w].hitActor) : nullptr;
        r.tireContactShape = c.touching ? reinterpret_cast<PhysicsShape*>(dyn.mWheels[w].hitShape) : nullptr;
        r.suspensionJounce = c.jounce;
        r.tireContactPoint = PhysicsVector3{c.point.x, c.point.y, c.point.z};
        r.tireContactNormal = PhysicsVector3{c.normal.x, c.normal.y, c.normal.z};
    }
}
} // namespace

void PxVehicleUpdates(float timestep, const PxVec3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, PxU32 nbVehicles,
                      PxVehicleNoDrive** vehicles, VehicleWheelQueryResults* wheelQueryResults)
{
    // The negated form rejects NaN along with zero and negative steps, so no sub-step can divide
    // by or integrate one.
    if (!(timestep > 0))
        return;
    // Null vehicles are skipped, but results stay tied to the array position: vehicle 2 writes to
    // entry 2 even when entry 1 is null.
    for (PxU32 i = 0; i < nbVehicles; ++i)
        if (vehicles[i] != nullptr)
            UpdateVehicle(*vehicles[i], timestep, gravity, frictionPairs,
                          wheelQueryResults != nullptr ? &wheelQueryResults[i] : nullptr);
}

// ---- the registry back-end ----
namespace
{
// Valid only for handles that began as a PxVehicleNoDrive pointer; the cast checks nothing.
PxVehicleNoDrive* AsVehicle(PhysicsVehicle* v)
{
    return reinterpret_cast<PxVehicleNoDrive*>(v);
}

PxFilterData ToKit(const PhysicsFilterData& d)
{
    return PxFilterData(d.word0, d.word1, d.word2, d.word3);
}

PhysicsFilterData FromKit(const PxFilterData& d)
{
    return PhysicsFilterData{d.word0, d.word1, d.word2, d.word3};
}

// Adapts the registry's interface to the kit. Each handle is a kit pointer under another type, so
// the methods cast it back and forward the call.
class KitVehicleBackend final : public VehicleBackend
{
public:
    // These are set by BindKitVehicleBackend and are only borrowed; nothing in this class releases
    // them.
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxVehicleOwnerCallbacks owners;

    // The wheels have no kit shapes, so they need no material of their own.
    PhysicsMaterial* CreateMaterial(float, float, float, uint32_t) override { return nullptr; }
    void ResetMaterial(PhysicsMaterial*, float, float, float, uint32_t) override {}

    PhysicsBatchQuery* CreateBatchQuery(SuspensionRaycastBuffer& buffer) override
    {
        if (scene == nullptr)
            return nullptr;
        // The description takes over the buffer's pointers and not its contents, so the result and
        // hit arrays must outlive the query. Both need room for capacity entries.
        PxBatchQueryDesc desc;
        desc.maxRaycastsPerExecute = buffer.capacity;
        desc.raycastResults = buffer.results;
        desc.raycastTouchBuffer = buffer.hits;
        desc.preFilterShader = buffer.preFilter;
        return reinterpret_cast<PhysicsBatchQuery*>(PxCreateBatchQuery(*scene, desc));
    }
    void ReleaseBatchQuery(PhysicsBatchQuery* query) override
    {
        if (query != nullptr)
            reinterpret_cast<PxBatchQuery*>(query)->release();
    }
    PhysicsVector3 GetSceneGravity() override
    {
        // Before a scene is bound, an Earth-like gravity along -Y stands in.
        const PxVec3 g = scene != nullptr ? scene->getGravity() : PxVec3(0, -9.81f, 0);
        return PhysicsVector3{g.x, g.y, g.z};
    }
    PhysicsFrictionPairs* CreateFrictionPairs(uint32_t tires, uint32_t surfaces) override
    {
        return reinterpret_cast<PhysicsFrictionPairs*>(
            PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(tires, surfaces));
    }
    void ReleaseFrictionPairs(PhysicsFrictionPairs* pairs) override
    {
        if (pairs != nullptr)
            reinterpret_cast<PxVehicleDrivableSurfaceToTireFrictionPairs*>(pairs)->release();
    }
    uint32_t GetVehicleShapes(PhysicsVehicle* vehicle, PhysicsShape** out, uint32_t capacity, uint32_t start) override
    {
        // A vehicle that has no actor yet reports no shapes, and the output array is then left
        // alone.
        PxRigidDynamic* actor = AsVehicle(vehicle)->getRigidDynamicActor();
        return actor != nullptr ? actor->getShapes(reinterpret_cast<PxShape**>(out), capacity, start) : 0;
    }
    PhysicsFilterData GetShapeQueryFilterData(PhysicsShape* shape) override
    {
        return FromKit(reinterpret_cast<PxShape*>(shape)->getQueryFilterData());
    }
    void SetShapeQueryFilterData(PhysicsShape* shape, const PhysicsFilterData& data) override
    {
        reinterpret_cast<PxShape*>(shape)->setQueryFilterData(ToKit(data));
    }
    uint32_t GetWheelCount(PhysicsVehicle* vehicle) override { return AsVehicle(vehicle)->getNbWheels(); }
    PhysicsFilterData GetWheelSceneQueryFilterData(PhysicsVehicle* vehicle, uint32_t wheel) override
    {
        return FromKit(AsVehicle(vehicle)->mWheelsSimData.getSceneQueryFilterData(wheel));
    }
    void SetWheelSceneQueryFilterData(PhysicsVehicle* vehicle, uint32_t wheel, const PhysicsFilterData& data) override
    {
        AsVehicle(vehicle)->mWheelsSimData.setSceneQueryFilterData(wheel, ToKit(data));
    }
    void SuspensionRaycasts(PhysicsBatchQuery* query, uint32_t count, PhysicsVehicle* const* vehicles,
                            uint32_t capacity, SuspensionRaycastResult* results) override
    {
        // The const_cast only fits the array to the kit's signature; the kit reads the pointers
        // without replacing any. The pointer array is reinterpreted as a whole, so it must hold
        // kit vehicles or nulls.
        PxVehicleSuspensionRaycasts(reinterpret_cast<PxBatchQuery*>(query), count,
                                    reinterpret_cast<PxVehicleNoDrive**>(const_cast<PhysicsVehicle**>(vehicles)),
                                    capacity, results);
    }
    void UpdateVehicles(float dt, const PhysicsVector3& gravity, const PhysicsFrictionPairs* pairs, uint32_t count,
                        PhysicsVehicle* const* vehicles, VehicleWheelQueryResults* results) override
    {
        // The update takes the table by reference, so a missing one needs a real object to stand
        // in for it. Being static, it is built once and shared by later calls.
        static const PxVehicleDrivableSurfaceToTireFrictionPairs kNoPairs;
        const auto* kitPairs =
            pairs != nullptr ? reinterpret_cast<const PxVehicleDrivableSurfaceToTireFrictionPairs*>(pairs) : &kNoPairs;
        PxVehicleUpdates(dt, PxVec3(gravity.x, gravity.y, gravity.z), *kitPairs, count,
                         reinterpret_cast<PxVehicleNoDrive**>(const_cast<PhysicsVehicle**>(vehicles)), results);
    }
    void VehicleIndexChanged(PhysicsVehicle* vehicle, uint32_t index) override
    {
        // Vehicles without user data have no owner to tell and are passed over. Unlike
        // ReleaseVehicle, this expects a vehicle that is not null.
        if (owners.indexChanged != nullptr && AsVehicle(vehicle)->userData != nullptr)
            owners.indexChanged(AsVehicle(vehicle)->userData, index);
    }
    void ReleaseVehicle(PhysicsVehicle* vehicle) override
    {
        if (vehicle == nullptr)
            return;
        // The owner drops its pointers before the vehicle goes.
        if (owners.released != nullptr && AsVehicle(vehicle)->userData != nullptr)
            owners.released(AsVehicle(vehicle)->userData);
        // Nothing may read the vehicle after this, including its userData, which the callback
        // above needed.
        AsVehicle(vehicle)->free();
    }
    void CloseVehicleLibrary() override { PxCloseVehicleSDK(); }
};

KitVehicleBackend& Backend()
{
    // Built on first use, which avoids depending on the start-up order of other static objects.
    // Every caller gets the same instance.
    static KitVehicleBackend backend;
    return backend;
}
} // namespace

VehicleBackend& GetKitVehicleBackend()
{
    return Backend();
}

// Replaces all three bindings at once. Null pointers are accepted: without a scene,
// CreateBatchQuery returns null and the default gravity is reported.
void BindKitVehicleBackend(PxPhysics* physics, PxScene* scene, const PxVehicleOwnerCallbacks& owners)
{
    Backend().physics = physics;
    Backend().scene = scene;
    Backend().owners = owners;
}

PxU32 LiveKitVehicles()
{
    // Counts vehicles allocated but not yet freed, so a value above 0 at shutdown points to one
    // that was never released.
    return g_LiveVehicles;
}
} // namespace physx
