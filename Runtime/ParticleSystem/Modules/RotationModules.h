#pragma once

// RotationModule (angular velocity over lifetime) and RotationBySpeedModule
// (angular velocity by speed): about z, or about x, y and z with separate
// axes. Render-shared.

#include <cstddef>

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleArrays;

class RotationModule : public ParticleSystemModule
{
public:
    RotationModule();
    void Reset();
    // The spin of one step over [first, end), signed against the threshold
    // (the start rotation's "randomizeRotationDirection").
    void Update(ParticleArrays& particles, float threshold, size_t first, size_t end);
    // The whole rotation every particle of the store gathered since birth.
    void ApplyClosedForm(ParticleArrays& particles, float threshold);

    static const char* GetTypeString() { return "RotationModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes = false;
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule();
    void Reset();
    // The range at least 0.001 wide (y raised).
    void CheckConsistency();
    // The spin of one step over [first, end) by each particle's total speed.
    void Update(ParticleArrays& particles, float threshold, size_t first, size_t end);

    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(range, "range", kParticleVectorValueFlag);
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes = false;
    Vector2f range = Vector2f(0.0f, 1.0f);
};
