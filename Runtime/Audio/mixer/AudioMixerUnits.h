#pragma once

// The mixer's own effect units, each a native effect definition run by the
// native effect host: the group fader ("VUFader"), the attenuation effect
// ("EmbeddedFader"), "Send", "Receive" and the side-chain compressor
// ("Duck Volume"). Their process routines run on the kit's mixer thread and
// share with the main thread only single 32-bit words (gains, levels,
// flags, the countdown), read and written whole without locks.

#include <atomic>
#include <cstdint>

#include "Runtime/Audio/AudioNativeEffects.h"

// Fader flags.
enum : uint32_t
{
    kMixerFaderApplyGain = 1,
    kMixerFaderMeasureLevel = 4,
};

struct MixerFaderState
{
    std::atomic<float> targetGain{0.f};    // written by the runtime
    std::atomic<float> currentGain{0.f};   // written by the unit
    std::atomic<float> levelCoefficient{0.f};
    std::atomic<float> measuredLevel{0.f}; // smoothed square of each frame's peak
    std::atomic<uint32_t> flags{0};
    // Frames still to pass before the mixer may suspend; -1 while suspended.
    std::atomic<int32_t> countdown{0};
};

// One effect of a running mixer (the runtime owns them).
struct MixerEffectRuntime
{
    FMOD::DSP* unit = nullptr;
    void* wetConnection = nullptr;
    void* dryConnection = nullptr;
    std::atomic<float> level{0.f};     // wet level as a linear gain
    std::atomic<float> lastLevel{0.f}; // the send's level at the end of its last block
    float* sideChainBuffer = nullptr;
};

struct DuckVolumeState
{
    float measuredLevel;
    float currentGain;
    float threshold, ratio, attackTime, releaseTime, makeupGain, knee, sideChainMix;
};

enum DuckVolumeParameter
{
    kDuckThreshold = 0,
    kDuckRatio,
    kDuckAttackTime,
    kDuckReleaseTime,
    kDuckMakeupGain,
    kDuckKnee,
    kDuckSideChainMix,
    kDuckParameterCount
};

// The fast approximations the mixer uses for dB conversions and smoothing.
float MixerFastExp2(float y);
float MixerFastLog2(float x);
// 1 - (1 - a)^(1/n): the per-sample coefficient that covers the fraction a
// of a step in n samples (1 when n <= 0).
float MixerOnePoleCoefficient(float a, float n);
// The level smoothing for a sample rate: 0.99 of a step in 0.3 s.
void InitializeMixerFaderState(MixerFaderState& state, float sampleRate);

const NativeEffectDefinition& GetVUFaderDefinition();
const NativeEffectDefinition& GetEmbeddedFaderDefinition();
const NativeEffectDefinition& GetSendDefinition();
const NativeEffectDefinition& GetReceiveDefinition();
const NativeEffectDefinition& GetDuckVolumeDefinition();

// The process routines, for the host and for tests.
int MixerFaderProcess(NativeEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
int MixerSendProcess(NativeEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
int MixerReceiveProcess(NativeEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
int DuckVolumeCreate(NativeEffectState* state);
int DuckVolumeRelease(NativeEffectState* state);
int DuckVolumeSetFloatParameter(NativeEffectState* state, int index, float value);
// Writes 10 log10(measured level) and 20 log10(current gain).
int DuckVolumeGetFloatBuffer(NativeEffectState* state, const char* name, float* buffer, int count);
int DuckVolumeProcess(NativeEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
