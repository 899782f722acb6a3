#pragma once

// CollisionModule: collision of particles with up to six planes or with the
// physics world, and the response settings. Block version 3.

#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Transform;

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

private:
    // Older data kept only the scalar; the mode and keys stay.
    static void ReadCurveScalar(ConvertingReadTransfer& transfer, MinMaxCurve& curve, const char* name)
    {
        float value = curve.scalar;
        if (ReadStoredScalar(transfer, value, name))
            SetCurveScalar(curve, value);
    }
};
