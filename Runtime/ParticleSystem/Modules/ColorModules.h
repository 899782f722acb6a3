#pragma once

// ColorModule (colour over lifetime) and ColorBySpeedModule (colour by
// speed): gradients that tint the render copies of the particle colours.
// Render-shared.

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

    static const char* GetTypeString() { return "ColorModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(gradient, "gradient");
    }

    MinMaxGradient gradient;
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

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", kParticleVectorValueFlag);
    }

    MinMaxGradient gradient;
    Vector2f range = Vector2f(0.0f, 1.0f);
};
