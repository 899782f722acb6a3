#pragma once

// LightsModule: a share of the particles carries a real-time light copied
// from a template light.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Light;
class Matrix4x4f;
class ParticleLightNode;
class ParticleSystem;
class SharedLightData;
struct ActiveLights;
struct LightCullingParameters;
struct LightCullResults;
struct ParticleArrays;
struct ParticleMainSettings;
struct ParticlePlaybackState;

class LightsModule : public ParticleSystemModule
{
public:
    LightsModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    void SeedRandom(uint32_t seed)
    {
        selectionRandom = SeedXorshift128(seed);
        ratioAccumulator = 0.0f;
    }

    // Marks which of the particles from `first` carry a light: at random
    // by the ratio, or every 1/ratio-th of the `newCount` new ones.
    void SelectAtBirth(ParticleArrays& particles, size_t first, size_t newCount);
    void AssignLights(ParticleArrays& particles, size_t first, size_t n) { SelectAtBirth(particles, first, n); }

    // The light nodes of a step (ParticleLights.cpp). PrepareStep and
    // ReleaseStep run on the main thread around the update job and hold the
    // template's shared data for it; Update rebuilds the nodes in the job.
    void PrepareStep(ParticlePlaybackState& state);
    void Update(const ParticleMainSettings& settings, ParticlePlaybackState& state, ParticleArrays& particles,
                ParticleSystem& system);
    static void ReleaseStep(ParticlePlaybackState& state);
    // One node per lit particle, taken from the pool (its last node) or made
    // from the template; the pool keeps every node ever made.
    void UpdateLightNodes(const SharedLightData& lightTemplate, const Matrix4x4f& simulationMatrix,
                          ParticleArrays& particles, ParticleSystem& system);
    // Stop and clear: every active node back to the end of the pool.
    void ClearLights();
    // Destruction: every node of both lists freed.
    void DestroyLights();
    // The renderer's light gathering: the visible nodes of `lightType`, at
    // most maxLights of them, appended to `lights` (each with a reference).
    void AddVisibleLights(const LightCullingParameters& view, ActiveLights& lights, int& count, int lightType) const;

    static const char* GetTypeString() { return "LightsModule"; }
    // The four flags are not padded before the curves.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(light, "light");
        transfer.Transfer(randomDistribution, "randomDistribution");
        transfer.Transfer(useParticleColor, "color");
        transfer.Transfer(sizeAffectsRange, "range");
        transfer.Transfer(alphaAffectsIntensity, "intensity");
        transfer.Transfer(rangeCurve, "rangeCurve");
        transfer.Transfer(intensityCurve, "intensityCurve");
        transfer.Transfer(maxLights, "maxLights");
    }

    float ratio = 0.0f;
    PPtr<Light> light;
    bool randomDistribution = true;
    bool useParticleColor = true;
    bool sizeAffectsRange = true;
    bool alphaAffectsIntensity = true;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights = 20;

    Xorshift128 selectionRandom = SeedXorshift128(0);
    float ratioAccumulator = 0.0f;
    int32_t templateLightId = 0;
    // The nodes made this step in particle order, and the spare ones (the
    // spareLights of older notes; templateLightId is their lastLightId).
    // Plain arrays stand in for intrusive ListElement links: order and the
    // end pooled nodes are taken from are what matter.
    dynamic_array<ParticleLightNode*> activeLights{kMemParticles};
    dynamic_array<ParticleLightNode*> pooledLights{kMemParticles};
};
