#pragma once

// CollisionModule: collision of particles with up to six planes or with the
// physics world, and the response settings. Block version 3.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Utilities/CollisionPlaneCache.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Transform;
class ParticleSystem;
struct ParticleArrays;
struct ParticleMainSettings;
struct ParticlePlaybackState;

// One plane of a planes-type collision: a point p lies on it when
// normal . p + distance = 0 and in front when the sum is positive.
struct CollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t instanceId;
};

// One collision found in a step. Planes: start is the position and delta
// the total velocity; world: the ray's start and end - start in world space.
// Normal and point are in simulation space.
struct CollisionHit
{
    int32_t index;
    Vector3f start;
    Vector3f delta;
    Vector3f normal;
    Vector3f point;
    int32_t colliderId;
    int32_t bodyId;
};

// Cached world hits of medium and low quality, keyed by the start's cell
// (four times taller than wide) and the direction class of the motion.
// Entries are only added or overwritten for the module's whole life.
class CollisionVoxelCache
{
public:
    // Sizes below this (0, negative, not a number) would divide by zero.
    static constexpr float kMinVoxelSize = 0.001f;
    static float UsableVoxelSize(float voxelSize) { return voxelSize >= kMinVoxelSize ? voxelSize : kMinVoxelSize; }

    // A start that is not a finite number is neither stored nor found.
    void Insert(const Vector3f& start, const Vector3f& delta, const Vector3f& normal, const Vector3f& point,
                int32_t colliderId, int32_t bodyId, float voxelSize);
    bool Lookup(const Vector3f& start, const Vector3f& delta, Vector3f& normal, Vector3f& point, int32_t& colliderId,
                int32_t& bodyId, float voxelSize) const;
    size_t GetCount() const { return m_Cache.GetCount(); }

private:
    CollisionPlaneCache m_Cache;
};

// A serialized 32-bit layer mask ("BitField", version 2).
struct ParticleLayerMask
{
    uint32_t m_Bits = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

class CollisionModule : public ParticleSystemModule
{
public:
    enum
    {
        kMaxPlanes = 6
    };
    enum Type : int32_t
    {
        kPlanes = 0,
        kWorld = 1,
    };
    enum Mode : int32_t
    {
        kCollision3D = 0,
        kCollision2D = 1,
    };

    CollisionModule() { Reset(); }
    // Leaves the planes alone.
    void Reset();
    void CheckConsistency();
    void ReseedRandom(uint32_t seed) { collisionRandom = SeedXorshift4(seed); }

    // Run-time steps of one update (ParticleCollision.cpp): planes from the
    // transforms on the main thread, into simulation space in the job, the
    // collisions of [first, count) after the move, released at completion.
    void PreparePlanes(const ParticleMainSettings& settings, ParticlePlaybackState& state) const;
    void PlanesToLocal(const ParticleMainSettings& settings, ParticlePlaybackState& state) const;
    static void ReleasePlanes(ParticlePlaybackState& state);
    // `system` receives the collision sub-emitter requests (may be null).
    void Update(const ParticleMainSettings& settings, ParticlePlaybackState& state,
                ParticleArrays& particles, size_t first, const float dt4[4], ParticleSystem* system);

    static const char* GetTypeString() { return "CollisionModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        transfer.SetVersion(3);
        TransferHeader(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        for (int i = 0; i < kMaxPlanes; ++i)
            transfer.Transfer(planes[i], kPlaneNames[i]);
        transfer.Transfer(m_Dampen, "m_Dampen");
        transfer.Transfer(m_Bounce, "m_Bounce");
        transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(maxKillSpeed, "maxKillSpeed");
        transfer.Transfer(radiusScale, "radiusScale");
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
        transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
        transfer.Transfer(interiorCollisions, "interiorCollisions");
        transfer.Align();
        if constexpr (kIsConvertingRead<TransferFunction>)
        {
            if (transfer.IsStoredVersionAtMost(1))
            {
                ReadCurveScalar(transfer, m_Dampen, "dampen");
                ReadCurveScalar(transfer, m_Bounce, "bounce");
                ReadCurveScalar(transfer, m_EnergyLossOnCollision, "energyLossOnCollision");
            }
            if (transfer.IsStoredVersionAtMost(2) && type == kWorld && collisionMode == kCollision3D)
                radiusScale = 0.01f;
        }
    }

    int32_t type = kPlanes;
    int32_t collisionMode = kCollision3D;
    PPtr<Transform> planes[kMaxPlanes];
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed = 0.0f;
    float maxKillSpeed = 10000.0f;
    float radiusScale = 1.0f;
    ParticleLayerMask collidesWith;
    int32_t maxCollisionShapes = 256;
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    bool collidesWithDynamic = true;
    bool interiorCollisions = true;

    Xorshift128x4 collisionRandom;
    CollisionVoxelCache voxelCache;

private:
    // Older data kept only the scalar; the mode and keys stay.
    static void ReadCurveScalar(ConvertingReadTransfer& transfer, MinMaxCurve& curve, const char* name)
    {
        float value = curve.scalar;
        if (ReadStoredScalar(transfer, value, name))
            SetCurveScalar(curve, value);
    }
};
