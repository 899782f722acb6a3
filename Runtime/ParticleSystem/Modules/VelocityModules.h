#pragma once

// The modules that change particle velocities: velocity over lifetime,
// inherited emitter velocity, force over lifetime, wind zones and the
// velocity limit.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleArrays;
struct ParticleMainSettings;
struct ParticlePlaybackState;

// One wind zone as the particle update sees it, sampled on the main thread
// before the update.
struct WindSample
{
    float position[3];
    // The zone's z axis, not normalized: a scaled zone blows harder.
    float axis[3];
    int32_t mode;
    float radius;
    float strength;
};

// A scene wind zone: its local-to-world matrix and its serialized fields.
struct ParticleWindZone
{
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    int32_t m_Mode = 0;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;
};

struct ParticleWindZoneList
{
    const ParticleWindZone* zones = nullptr;
    size_t count = 0;
};
// The wind manager's list of zones; null means no zones in the scene.
typedef ParticleWindZoneList (*ParticleWindZoneSource)();
void SetParticleWindZoneSource(ParticleWindZoneSource source);
ParticleWindZoneList GetParticleWindZones();

class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() { Reset(); }
    // The curves keep their modes.
    void Reset();
    // The velocity of this step over [first, end) into the animated
    // velocities (cleared every step); toModule turns it into the
    // simulation space when `apply` is set.
    void Update(ParticleArrays& particles, size_t first, size_t end, const float toModule[9], bool apply);
    // The displacement every particle of the store gathered since birth.
    void ApplyClosedForm(ParticleArrays& particles, const float toModule[9], bool apply);
    // How far the velocity moves a particle over T seconds; with
    // inWorldSpace the box is turned by `matrix`.
    void GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& matrix, float T) const;
    // The same two under the names of the closed-form evaluation.
    void UpdateProcedural(ParticleArrays& particles, const float toModule[9], bool apply)
    {
        ApplyClosedForm(particles, toModule, apply);
    }
    void CalculateProceduralBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& matrix, float T) const
    {
        GetDisplacementBounds(lo, hi, matrix, T);
    }

    static const char* GetTypeString() { return "VelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
};

class InheritVelocityModule : public ParticleSystemModule
{
public:
    enum Mode : int32_t
    {
        kInitial = 0,
        kCurrent = 1,
    };

    InheritVelocityModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    // Mode initial only: the velocity v the particles [first, end) are born
    // with, added once (constant amounts) or kept for the per-step curve.
    void ApplyAtBirth(ParticleArrays& particles, size_t first, size_t end, const Vector3f& v);
    // The per-step share of the emitter velocity, into the animated
    // velocities (cleared every step, so it never accumulates).
    void Update(const ParticleMainSettings& settings, const Vector3f& emitterVelocity, ParticleArrays& particles,
                size_t first, size_t end);

    static const char* GetTypeString() { return "InheritVelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Curve, "m_Curve");
    }

    int32_t m_Mode = kInitial;
    MinMaxCurve m_Curve;
};

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() { Reset(); }
    // Leaves `enabled` and the curves' modes alone.
    void Reset();
    void ReseedRandom(uint32_t seed) { perFrameRandom = SeedXorshift4(seed); }
    // The force of one step into the velocities of [first, end), each block
    // of four with its own steps dt4; toModule turns the force into the
    // simulation space when `apply` is set.
    void Update(ParticleArrays& particles, size_t first, size_t end, const float dt4[4], const float toModule[9],
                bool apply);
    // The velocity and displacement every particle of the store gathered
    // from the force since birth.
    void ApplyClosedForm(ParticleArrays& particles, const float toModule[9], bool apply);
    // How far the force moves a particle over T seconds; with inWorldSpace
    // the box is turned by `matrix`.
    void GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& matrix, float T) const;

    static const char* GetTypeString() { return "ForceModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    Xorshift128x4 perFrameRandom;
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() { Reset(); }
    void Reset()
    {
        enabled = false;
        multiplier = 1.0f;
    }
    // Main thread, before the update: the snapshot of every zone.
    void CollectWindZones(const ParticleMainSettings& settings, ParticlePlaybackState& state);
    void SampleWindZones(const ParticleMainSettings& settings, ParticlePlaybackState& state);
    // The wind of one step into the velocities of [first, end).
    void Update(const ParticleMainSettings& settings, const ParticlePlaybackState& state, ParticleArrays& particles,
                size_t first, size_t end, const float dt4[4]) const;
    // Main thread, after every update.
    static void ReleaseWindZones(ParticlePlaybackState& state);

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }

    float multiplier = 1.0f;
};

class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() { Reset(); }
    // The curves keep their values.
    void Reset();
    void CheckConsistency();
    // Removes the share `dampen` (per 1/30 s) of the total velocity above
    // the limit, per axis or on the speed, from [first, end).
    void Update(const ParticleMainSettings& settings, const ParticlePlaybackState& state, ParticleArrays& particles,
                size_t first, size_t end, const float dt4[4]);

    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool separateAxis = false;
    bool inWorldSpace = false;
    float dampen = 1.0f;
};
