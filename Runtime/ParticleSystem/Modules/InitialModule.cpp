/*
 * Gives the start values their defaults and clamps them to usable ranges. The constructor goes
 * through Reset, so a new module and a reset one get the same settings.
 */
#include "Runtime/ParticleSystem/Modules/InitialModule.h"

InitialModule::InitialModule()
{
    Reset();
}

void InitialModule::Reset()
{
    enabled = true;
    SetCurveScalar(startLifetime, 5.0f);
    SetCurveScalar(startSpeed, 5.0f);
    // Replaces the whole gradient, not just its mode as the colour modules do.
    startColor = MinMaxGradient();
    SetCurveScalar(startSize, 1.0f);
    SetCurveScalar(startSizeY, 1.0f);
    SetCurveScalar(startSizeZ, 1.0f);
    SetCurveScalar(startRotationX, 0.0f);
    SetCurveScalar(startRotationY, 0.0f);
    SetCurveScalar(startRotation, 0.0f);
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    SetCurveScalar(gravityModifier, 0.0f);
    inheritVelocity = 0.0f;
    // The fields SetEmitOverrides writes go back to their initial values, so no sub-emitter
    // request leaves a trace.
    colorMultiplier = ColorRGBA32(255, 255, 255, 255);
    sizeMultiplier = Vector3f(1.0f, 1.0f, 1.0f);
    rotationOffset = Vector3f(0.0f, 0.0f, 0.0f);
    axisOverride = Vector3f(0.0f, 0.0f, 0.0f);
}

void InitialModule::CheckConsistency()
{
    ClampCurveScalar(startLifetime, 0.05f, 100000.0f);
    // Speed and gravity may be negative, sizes may not: -2 stays as a speed but becomes 0 as a
    // size.
    ClampCurveScalar(startSpeed, -100000.0f, 100000.0f);
    ClampCurveScalar(startSize, 0.0f, 100000.0f);
    ClampCurveScalar(startSizeY, 0.0f, 100000.0f);
    ClampCurveScalar(startSizeZ, 0.0f, 100000.0f);
    ClampCurveScalar(gravityModifier, -100000.0f, 100000.0f);
    if (maxNumParticles < 0)
        maxNumParticles = 0;
    randomizeRotationDirection = ClampParticleValue(randomizeRotationDirection, 0.0f, 1.0f);
}
