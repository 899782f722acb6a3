#pragma once

// LightsModule: a share of the particles carries a real-time light copied
// from a template light.

#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Light;
struct ParticleArrays;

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
};
