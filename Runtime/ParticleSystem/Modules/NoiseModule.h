#pragma once

// NoiseModule: settings of the turbulent velocity field (strength per axis,
// frequency, fractal octaves, quality, scrolling and remapping). Off by
// default.

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleArrays;
struct ParticleMainSettings;

class NoiseModule : public ParticleSystemModule
{
public:
    NoiseModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    // Wake-up and restart start the field unscrolled.
    void ResetScroll() { scrollOffset = 0.0f; }
    // One step over [first, end): the field scrolls by the first lane's step
    // (only when `scroll`: new particles' partial steps share the frame's
    // field), then the jobs of the quality's dimension add the turbulence to
    // the animated velocities. `time` is the playback time.
    void Update(const ParticleMainSettings& settings, ParticleArrays& particles, size_t first, size_t end,
                const float dt4[4], float time, bool scroll = true);

    static const char* GetTypeString() { return "NoiseModule"; }
    // No alignment after the last flag.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(strength, "strength");
        transfer.Transfer(strengthY, "strengthY");
        transfer.Transfer(strengthZ, "strengthZ");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        transfer.Transfer(damping, "damping");
        transfer.Align();
        transfer.Transfer(octaves, "octaves");
        transfer.Transfer(octaveMultiplier, "octaveMultiplier");
        transfer.Transfer(octaveScale, "octaveScale");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(scrollSpeed, "scrollSpeed");
        transfer.Transfer(remap, "remap");
        transfer.Transfer(remapY, "remapY");
        transfer.Transfer(remapZ, "remapZ");
        transfer.Transfer(remapEnabled, "remapEnabled");
    }

    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    bool separateAxes = false;
    float frequency = 0.5f;
    bool damping = true;
    int32_t octaves = 1;
    float octaveMultiplier = 0.5f;
    float octaveScale = 2.0f;
    int32_t quality = 2;
    MinMaxCurve scrollSpeed;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool remapEnabled = false;

    float scrollOffset = 0.0f;
};
