#pragma once

// InitialModule: the start values of new particles (lifetime, speed, size,
// rotation, colour, gravity modifier) and the live-particle limit. The one
// module that is always on. Block version 3.

#include <cstdint>

#include <cstddef>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleArrays;
struct ParticleMainSettings;
struct ParticleEmissionBatch;

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();

    // Start values of the particles from `first` to the store's count, born
    // at cycle time `time` with the emission frame's origin and direction
    // (the particle core runs them, four lanes at a time).
    void StartParticles(const ParticleMainSettings& settings, ParticleArrays& particles, const Matrix4x4f& frame,
                        size_t first, float time);
    // The world gravity scaled into the step: (0, 0, 0) for a modifier of 0.
    static Vector3f ComputeGravity(const MinMaxCurve& gravityModifier);
    // The per-step pass: gravity into the velocities (in the simulation
    // space `toSimulation` turns world vectors into), the animated
    // velocities and, with the rotation modules on, the spins cleared.
    void Update(const ParticleMainSettings& settings, float cycleTime, const Matrix4x4f& worldToSimulation,
                ParticleArrays& particles, size_t first, size_t end, const float dt4[4], bool rotationModulesOn);
    // The surviving particles of one queued batch, written from `count` on
    // (advanced by the number written), born already aged.
    void StartParticleBatch(const ParticleMainSettings& settings, ParticleArrays& particles, const Matrix4x4f& frame,
                            const Vector3f& emitterVelocity, const ParticleEmissionBatch& batch, size_t& count);
    // Turns the unit start directions into start velocities.
    void ApplyStartSpeed(const ParticleMainSettings& settings, ParticleArrays& particles, size_t first, float time);
    // The start colour of four particles at t with their factors r.
    void EvaluateStartColor4(float t, const float r[4], ColorRGBA32 out[4]) const
    {
        for (int k = 0; k < 4; ++k)
            out[k] = startColor.Evaluate(t, r[k]);
    }
    // What the particles of a sub-emitter request inherit from their parent;
    // set around that emission only.
    void SetEmitOverrides(const ColorRGBA32& color, const Vector3f& size, const Vector3f& rotation,
                          const Vector3f& axis)
    {
        colorMultiplier = color;
        sizeMultiplier = size;
        rotationOffset = rotation;
        axisOverride = axis;
    }

    void Reset();
    void CheckConsistency();
    // Lane i from the system seed + 367 i.
    void SeedRandom(uint32_t seed) { random = SeedXorshift4(seed); }

    static const char* GetTypeString() { return "InitialModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Written always as on; the readers replace it.
        enabled = true;
        transfer.SetVersion(3);
        TransferHeader(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startSizeY, "startSizeY");
        transfer.Transfer(startSizeZ, "startSizeZ");
        transfer.Transfer(startRotationX, "startRotationX");
        transfer.Transfer(startRotationY, "startRotationY");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        transfer.Transfer(size3D, "size3D");
        transfer.Transfer(rotation3D, "rotation3D");
        transfer.Align();
        if constexpr (kIsConvertingRead<TransferFunction>)
            if (transfer.IsStoredVersionAtMost(2))
            {
                if (transfer.IsStoredVersionAtMost(1))
                    ReadStoredScalar(transfer, inheritVelocity, "inheritVelocity");
                // An absent older modifier is 0.
                if (!ReadCurveStoredAsFloat(transfer, gravityModifier, "gravityModifier"))
                {
                    gravityModifier.minMaxState = kMinMaxCurveConstant;
                    SetCurveScalar(gravityModifier, 0.0f);
                }
                return;
            }
        transfer.Transfer(gravityModifier, "gravityModifier");
    }

    // Evaluation writes only the curves' caches.
    mutable MinMaxCurve startLifetime;
    mutable MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection = 0.0f;
    int32_t maxNumParticles = 1000;
    bool size3D = false;
    bool rotation3D = false;
    MinMaxCurve gravityModifier;
    // The start velocity share of older data (moved into the inherit
    // velocity module after the system is read).
    float inheritVelocity = 0.0f;

    Xorshift128x4 random;
    // Set only around the emission of a sub-emitter request.
    ColorRGBA32 colorMultiplier = ColorRGBA32(255, 255, 255, 255);
    Vector3f sizeMultiplier = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f rotationOffset = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f axisOverride = Vector3f(0.0f, 0.0f, 0.0f);
};
