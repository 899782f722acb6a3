#pragma once

// SizeModule (size over lifetime) and SizeBySpeedModule (size by speed):
// factors on the particles' sizes, applied to the render copies of the
// sizes. Render-shared: they live as long as the particle store.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class SizeModule : public ParticleSystemModule
{
public:
    SizeModule();
    void Reset();

    // Multiplies the render sizes (x, or x, y and z with sizes per axis) by
    // the curve over normalized age, clamped at 0.
    void Update(size_t n, const uint32_t* seeds, const float* agePercent, float* const sizes[3], bool perAxis);
    // One particle's size vector, t from its remaining and start lifetimes.
    void ApplyToParticle(uint32_t seed, float lifetime, float startLifetime, bool perAxis, float size[3]);
    static const uint32_t kRandomOffset = 0x8D2C8431u;

    static const char* GetTypeString() { return "SizeModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes = false;
};

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule();
    void Reset();
    // The range at least 0.001 wide (x lowered).
    void CheckConsistency();

    // The same over the speed mapped through the range.
    void Update(size_t n, const uint32_t* seeds, const float* const velocity[3], const float* const animatedVelocity[3],
                float* const sizes[3], bool perAxis);
    // One particle's size (one or three entries) by its total velocity; a
    // factor that is not a number counts as 0.
    void ApplyToParticle(uint32_t seed, const float velocity[3], bool perAxis, float size[3]);
    static const uint32_t kRandomOffset = 0xF3857F6Fu;

    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(range, "range", kParticleVectorValueFlag);
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    Vector2f range = Vector2f(0.0f, 1.0f);
    bool separateAxes = false;
};
