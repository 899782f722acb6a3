/*
 * Sets the noise settings to their defaults and clamps them to their working ranges. The
 * constructor in the header runs Reset, so a new module starts disabled with valid curves.
 */
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"

namespace
{
const float kCurveLimit = 100000.0f;

int32_t ClampInt(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}

// Curve mode, the straight line from (0, -1) to (1, 1).
void ResetRemap(MinMaxCurve& curve)
{
    curve.minMaxState = kMinMaxCurveCurve;
    curve.scalar = 1.0f;
    AnimationCurve& keys = curve.maxCurve;
    keys.keys.clear();
    // The slope 2 is the rise from -1 to 1 over a time of 1; with it at both keys the cubic
    // becomes a straight line.
    keys.keys.push_back(Keyframe(0.0f, -1.0f, 2.0f, 2.0f));
    keys.keys.push_back(Keyframe(1.0f, 1.0f, 2.0f, 2.0f));
    keys.InvalidateCaches();
    // Comes last, because the fast form is built from the mode, scalar and keys set above.
    curve.BuildPolynomialForm();
}
} // namespace

void NoiseModule::Reset()
{
    enabled = false;
    SetCurveScalar(strength, 1.0f);
    SetCurveScalar(strengthY, 1.0f);
    SetCurveScalar(strengthZ, 1.0f);
    separateAxes = false;
    frequency = 0.5f;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    SetCurveScalar(scrollSpeed, 0.0f);
    ResetRemap(remap);
    ResetRemap(remapY);
    ResetRemap(remapZ);
    remapEnabled = false;
    // The scroll offset is running state that Transfer does not store.
    scrollOffset = 0.0f;
}

void NoiseModule::CheckConsistency()
{
    ClampCurveScalar(strength, -kCurveLimit, kCurveLimit);
    ClampCurveScalar(strengthY, -kCurveLimit, kCurveLimit);
    ClampCurveScalar(strengthZ, -kCurveLimit, kCurveLimit);
    ClampCurveScalar(scrollSpeed, -kCurveLimit, kCurveLimit);
    // The lower bound keeps the frequency above zero.
    frequency = ClampParticleValue(frequency, 0.0001f, 100000.0f);
    octaves = ClampInt(octaves, 1, 4);
    octaveMultiplier = ClampParticleValue(octaveMultiplier, 0.0f, 1.0f);
    octaveScale = ClampParticleValue(octaveScale, 1.0f, 4.0f);
    quality = ClampInt(quality, 0, 2);
    ClampCurveScalar(remap, -kCurveLimit, kCurveLimit);
    ClampCurveScalar(remapY, -kCurveLimit, kCurveLimit);
    ClampCurveScalar(remapZ, -kCurveLimit, kCurveLimit);
}
