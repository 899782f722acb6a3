/*
 * Holds the defaults and range checks of the lights and trail modules, and the return of active
 * light nodes to the pool.
 */
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"

void LightsModule::Reset()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    useParticleColor = true;
    sizeAffectsRange = true;
    alphaAffectsIntensity = true;
    SetCurveScalar(rangeCurve, 1.0f);
    SetCurveScalar(intensityCurve, 1.0f);
    maxLights = 20;
    ratioAccumulator = 0.0f;
    templateLightId = 0;
    // Nodes are kept for reuse, not freed. In the constructor both lists are still empty.
    ClearLights();
}

// Emptying the active list after the copy leaves each node in one list only; DestroyLights frees
// both lists, so a node in two would be freed twice.
void LightsModule::ClearLights()
{
    for (ParticleLightNode* node : activeLights)
        pooledLights.push_back(node);
    activeLights.clear();
}

void LightsModule::CheckConsistency()
{
    ratio = ClampParticleValue(ratio, 0.0f, 1.0f);
    SetCurveScalar(rangeCurve, AtLeast(rangeCurve.scalar, 0.0f));
    SetCurveScalar(intensityCurve, AtLeast(intensityCurve.scalar, 0.0f));
    if (maxLights < 0)
        maxLights = 0;
}

// The modes are set along with the scalars, so lifetime and width return to constants and both
// gradients to a single colour.
void TrailModule::Reset()
{
    enabled = false;
    ratio = 1.0f;
    lifetime.minMaxState = kMinMaxCurveConstant;
    SetCurveScalar(lifetime, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = 0;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    colorOverLifetime.minMaxState = kMinMaxGradientColor;
    colorOverTrail.minMaxState = kMinMaxGradientColor;
    widthOverTrail.minMaxState = kMinMaxCurveConstant;
    SetCurveScalar(widthOverTrail, 1.0f);
    trailTime = 0.0f;
    trailVertexCount = 0;
}

void TrailModule::CheckConsistency()
{
    ratio = ClampParticleValue(ratio, 0.0f, 1.0f);
    // Lifetime has an upper limit of 1, while the trail width below has only a lower one.
    ClampCurveScalar(lifetime, 0.0f, 1.0f);
    minVertexDistance = AtLeast(minVertexDistance, 0.0f);
    SetCurveScalar(widthOverTrail, AtLeast(widthOverTrail.scalar, 0.0f));
}
