#pragma once

// ColorModule (colour over lifetime) and ColorBySpeedModule (colour by
// speed): gradients that tint the render copies of the particle colours.
// Render-shared.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/Modules/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() { Reset(); }
    // Keeps the gradients and colours; only the mode goes back to gradient.
    void Reset()
    {
        enabled = false;
        gradient.minMaxState = kMinMaxGradientGradient;
    }

    // Multiplies colours[i] by the gradient at particle i's normalized age;
    // arrays of n rounded up to four.
    void Update(const float* agePercent, const uint32_t* seeds, size_t n, uint32_t* colours) const;
    // One particle: t from its remaining and start lifetimes.
    uint32_t ApplyToParticle(uint32_t colour, uint32_t seed, float lifetime, float startLifetime) const;

    static const char* GetTypeString() { return "ColorModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(gradient, "gradient");
    }

    MinMaxGradient gradient;
    static const uint32_t kRandomOffset = 0x591BC05Cu;
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() { Reset(); }
    void Reset()
    {
        enabled = false;
        gradient.minMaxState = kMinMaxGradientGradient;
        range = Vector2f(0.0f, 1.0f);
    }
    // The range at least 0.001 wide (x lowered).
    void CheckConsistency()
    {
        if (!(range.x <= range.y - 0.001f))
            range.x = range.y - 0.001f;
    }

    // The speed of particle i is |velocity + animatedVelocity|.
    void Update(const float* const velocity[3], const float* const animatedVelocity[3], const uint32_t* seeds, size_t n,
                uint32_t* colours) const;
    uint32_t ApplyToParticle(uint32_t colour, uint32_t seed, const float velocity[3]) const;

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", kParticleVectorValueFlag);
    }

    MinMaxGradient gradient;
    Vector2f range = Vector2f(0.0f, 1.0f);
    static const uint32_t kRandomOffset = 0x40EB95E4u;
};
