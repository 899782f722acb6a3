/*
 * Implements the mixer's own DSP units as process callbacks, with the definitions that hand them
 * to the native effect host. Sends add scaled audio into a side-chain buffer, which Receive mixes
 * back into the signal and Duck Volume uses to drive its gain. The fader, Send and Receive work on
 * state that must already be in effectData, while Duck Volume allocates and frees its own. Gains
 * are ramped across a block from the last value reached, so a change of level does not click.
 */
#include "Runtime/Audio/mixer/AudioMixerUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"

namespace
{
const std::memory_order kRelaxed = std::memory_order_relaxed;

// Value-initialisation leaves every callback not assigned here null and the name buffer zeroed, so
// the copy, one byte short of the buffer, stays terminated even when a long name is cut.
NativeEffectDefinition MakeDefinition(const char* name, NativeEffectProcessCallback process, uint64_t flags)
{
    NativeEffectDefinition d{};
    d.structSize = kNativeEffectDefinitionSize;
    d.parameterStructSize = kNativeEffectParameterDefinitionSize;
    d.flags = flags;
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.process = process;
    return d;
}

// The host may pass the same buffer for input and output, in which case there is nothing to move.
void Copy(const float* in, float* out, size_t n)
{
    if (in != out)
        std::memmove(out, in, n * sizeof(float));
}

NativeEffectParameterDefinition DuckParameter(const char* name, const char* unit, float min, float max, float def,
                                              const char* description, float displayScale = 1.f, float displayExponent = 1.f)
{
    NativeEffectParameterDefinition p{};
    std::strncpy(p.name, name, sizeof p.name - 1);
    std::strncpy(p.label, unit, sizeof p.label - 1);
    p.description = description;
    p.min = min;
    p.max = max;
    p.defaultValue = def;
    // The display scale and exponent ride in the bytes the host does not read.
    std::memcpy(p.reserved, &displayScale, 4);
    std::memcpy(p.reserved + 4, &displayExponent, 4);
    return p;
}

// The entries must stand in the order of the DuckVolumeParameter enum, since an entry's position
// is the index that DuckVolumeSetFloatParameter receives. The array is static because the
// definition keeps a pointer to it.
NativeEffectParameterDefinition* DuckParameters()
{
    static NativeEffectParameterDefinition params[kDuckParameterCount] = {
        DuckParameter("Threshold", "dB", -80.f, 0.f, -10.f, "Sidechain threshold above which ducking is applied"),
        DuckParameter("Ratio", "%", 0.2f, 10.f, 2.f, "Ducking ratio"),
        DuckParameter("Attack Time", "s", 0.f, 10.f, 0.1f, "Attack time for sidechain level detector", 1.f, 3.f),
        DuckParameter("Release Time", "s", 0.f, 10.f, 0.3f, "Release time for sidechain level detector", 1.f, 3.f),
        DuckParameter("Make-up Gain", "dB", -80.f, 40.f, 0.f, "Make-up gain"),
        DuckParameter("Knee", "dB", 0.f, 50.f, 10.f, "Sharpness of compression curve knee"),
        DuckParameter("Sidechain Mix", "%", 0.f, 1.f, 1.f,
                      "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 100.f),
    };
    return params;
}
} // namespace

// Splits y into a whole part, applied exactly as a binary exponent, and a fraction run through a
// quadratic that goes from 1 at f = 0 to 2 at f = 1, so neighbouring octaves join. For y = 1.5 the
// quadratic gives about 1.4206 and the result is 2.841, against a true 2.828.
float MixerFastExp2(float y)
{
    // Bounds the exponent from below, so minus infinity also gives a tiny positive number; large y
    // is not bounded.
    y = std::max(y, -127.f);
    const float i = std::floor(y);
    const float f = y - i;
    return std::ldexp(1.f + 0.6822701f * f + 0.31772992f * f * f, int(i));
}

// Reads the exponent straight from the float's bits and approximates the mantissa's logarithm with
// a cubic that is 0 at m = 0 and 1 at m = 1. Powers of two come out exact: 8 has a stored exponent
// of 130 and gives 3. The sign bit is ignored, so x should be positive; zero gives -127.
float MixerFastLog2(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, 4);
    const int e = int((bits >> 23) & 0xFF);
    // Forcing the exponent field to 127 turns the mantissa into a float in [1, 2).
    uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F800000u;
    float m = 0.f;
    std::memcpy(&m, &mantissaBits, 4);
    m -= 1.f;
    return float(e - 127) + 1.4379071f * m + m * m * (0.19438113f * m - 0.6322882f);
}

// The fraction a must stay below 1 for the logarithm to make sense. With a = 0.99 and n = 14400
// (0.3 s at 48 kHz), log2(0.01) is about -6.64, the exponent about -0.00046 and the coefficient
// about 0.0003.
float MixerOnePoleCoefficient(float a, float n)
{
    if (n <= 0.f)
        return 1.f;
    return 1.f - MixerFastExp2(MixerFastLog2(1.f - a) / n);
}

void InitializeMixerFaderState(MixerFaderState& state, float sampleRate)
{
    state.levelCoefficient.store(MixerOnePoleCoefficient(0.99f, 0.3f * sampleRate), kRelaxed);
}

// Serves both fader definitions; the flags in the state decide whether it scales, measures or does
// both. Input and output are both stepped with the output channel count, so they must share one
// layout.
int MixerFaderProcess(NativeEffectState* state, float* in, float* out, unsigned length, int, int outChannels)
{
    auto* fader = static_cast<MixerFaderState*>(state->effectData);
    const size_t channels = size_t(std::max(outChannels, 0));
    const size_t n = size_t(length) * channels;
    if (fader == nullptr)
    {
        Copy(in, out, n);
        return 0;
    }
    const uint32_t flags = fader->flags.load(kRelaxed);
    const float target = fader->targetGain.load(kRelaxed);
    // A target within 0.001 of unity passes through unscaled, and the length test keeps the ramp
    // from dividing by zero.
    if ((flags & kMixerFaderApplyGain) && std::fabs(target - 1.f) >= 0.001f && length != 0)
    {
        // One gain per frame, shared by its channels, moves in equal steps from the last stored
        // gain to the target: from 0 to 0.5 over 1000 frames it grows by 0.0005 a frame.
        float g = fader->currentGain.load(kRelaxed);
        const float step = (target - g) / float(length);
        if (channels == 2)
            for (unsigned i = 0; i < length; ++i, g += step)
            {
                out[2 * i] = g * in[2 * i];
                out[2 * i + 1] = g * in[2 * i + 1];
            }
        else
            for (unsigned i = 0; i < length; ++i, g += step)
                for (size_t c = 0; c < channels; ++c)
                    out[i * channels + c] = g * in[i * channels + c];
        fader->currentGain.store(g, kRelaxed);
    }
    else
        Copy(in, out, n);
    if (flags & kMixerFaderMeasureLevel)
    {
        const float coefficient = fader->levelCoefficient.load(kRelaxed);
        float level = fader->measuredLevel.load(kRelaxed);
        // Measured on the output, after the gain, so the level is what leaves the fader. The small
        // constant keeps a decaying level out of the denormal range.
        for (unsigned i = 0; i < length; ++i)
        {
            float m = 0.f;
            for (size_t c = 0; c < channels; ++c)
                m = std::max(m, std::fabs(out[i * channels + c]));
            level = level + (m * m - level) * coefficient + 1e-16f;
        }
        fader->measuredLevel.store(level, kRelaxed);
        const int32_t countdown = fader->countdown.load(kRelaxed);
        // Only a positive countdown moves, and it stops at 0: 100 less a block of 256 gives 0, not
        // the -1 that marks a suspended mixer.
        if (countdown > 0)
            fader->countdown.store(std::max<int32_t>(countdown - int32_t(length), 0), kRelaxed);
    }
    return 0;
}

// Passes the input on unchanged and adds a scaled copy to the side chain, so several sends can
// feed one buffer.
int MixerSendProcess(NativeEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    auto* effect = static_cast<MixerEffectRuntime*>(state->effectData);
    const size_t n = size_t(length) * size_t(std::max(inChannels, 0));
    float* sideChain = state->sideChainBuffer;
    if (effect == nullptr || sideChain == nullptr || n == 0)
    {
        Copy(in, out, n);
        return 0;
    }
    float d = effect->lastLevel.load(kRelaxed);
    // The ramp runs over interleaved samples, not frames, hence the division by n; the early
    // return has ruled out n = 0.
    const float step = (effect->level.load(kRelaxed) - d) / float(n);
    for (size_t i = 0; i < n; ++i)
    {
        const float x = in[i];
        out[i] = x;
        sideChain[i] += d * x;
        d += step;
    }
    effect->lastLevel.store(d, kRelaxed);
    return 0;
}

// Reads the side chain without clearing it, so it picks up whatever the sends have added by the
// time it runs.
int MixerReceiveProcess(NativeEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    const size_t n = size_t(length) * size_t(std::max(inChannels, 0));
    const float* sideChain = state->sideChainBuffer;
    if (sideChain == nullptr)
    {
        Copy(in, out, n);
        return 0;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = in[i] + sideChain[i];
    return 0;
}

// All fields start at zero, ratio included, so the parameters must arrive before DuckVolumeProcess
// divides by the ratio.
int DuckVolumeCreate(NativeEffectState* state)
{
    auto* duck = static_cast<DuckVolumeState*>(ZZ_MALLOC_ALIGNED(kMemAudio, sizeof(DuckVolumeState), 16));
    std::memset(duck, 0, sizeof *duck);
    state->effectData = duck;
    return 0;
}

int DuckVolumeRelease(NativeEffectState* state)
{
    if (state->effectData != nullptr)
        ZZ_FREE(kMemAudio, state->effectData);
    state->effectData = nullptr;
    return 0;
}

int DuckVolumeSetFloatParameter(NativeEffectState* state, int index, float value)
{
    auto* duck = static_cast<DuckVolumeState*>(state->effectData);
    if (duck == nullptr || index < 0 || index >= kDuckParameterCount)
        return 0;
    // Treats the floats from threshold onwards as an array, so their order in DuckVolumeState must
    // match the enum: index 2 lands in attackTime. Values are stored without a range check.
    float* fields = &duck->threshold;
    fields[index] = value;
    return 0;
}

int DuckVolumeGetFloatBuffer(NativeEffectState* state, const char*, float* buffer, int count)
{
    auto* duck = static_cast<DuckVolumeState*>(state->effectData);
    if (duck == nullptr || buffer == nullptr || count < 2)
        return 0;
    // The level is a squared amplitude and so takes a factor of 10, while the gain is an amplitude
    // and takes 20.
    buffer[0] = 10.f * std::log10(duck->measuredLevel);
    buffer[1] = 20.f * std::log10(duck->currentGain);
    return 0;
}

int DuckVolumeProcess(NativeEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    auto* duck = static_cast<DuckVolumeState*>(state->effectData);
    const size_t n = size_t(length) * size_t(std::max(inChannels, 0));
    if (duck == nullptr)
    {
        Copy(in, out, n);
        return 0;
    }
    const float sr = float(state->sampleRate), c = float(inChannels);
    // The detector advances once per interleaved sample, so times are scaled by the channel count.
    // Each coefficient covers about 99% of a step in its time; a time of zero follows at once.
    const float attackSamples = c * duck->attackTime * sr, releaseSamples = c * duck->releaseTime * sr;
    const float attack = attackSamples > 0.f ? 1.f - std::pow(0.00999999f, 1.f / attackSamples) : 1.f;
    const float release = releaseSamples > 0.f ? 1.f - std::pow(0.00999999f, 1.f / releaseSamples) : 1.f;
    const float makeup = std::pow(10.f, duck->makeupGain * 0.05f);
    const float inverseThreshold = std::pow(10.f, -0.1f * duck->threshold);
    const float kneeLow = std::pow(10.f, -0.1f * duck->knee), kneeHigh = 1.f / kneeLow;
    // The half turns a power ratio into an amplitude gain. At ratio 2 the slope is -0.25, so a
    // level 20 dB over the threshold (r = 100) gets a gain of 0.316, or -10 dB.
    const float slope = (1.f / duck->ratio - 1.f) * 0.5f;
    // Scaled so that the knee curve meets the straight slope at its upper end: with knee 10 and
    // ratio 2, w = 20 gives 10^-0.25, just as r = 10 does there. With knee 0 both limits are 1 and
    // the curve is not reached; the 1 merely avoids a division by zero.
    const float kneeFactor = slope * 0.025f / (duck->knee > 0.f ? duck->knee : 1.f);
    const float mix = duck->sideChainMix;
    const float* sideChain = state->sideChainBuffer;
    float level = duck->measuredLevel, gain = duck->currentGain;
    for (size_t i = 0; i < n; ++i)
    {
        const float x = in[i];
        // Blends from the unit's own input at mix 0 to the side chain at mix 1; without a side
        // chain the input drives the detector alone.
        const float detector = x + ((sideChain != nullptr ? sideChain[i] : x) - x) * mix;
        const float u = detector * detector + 1e-11f;
        level = level + (u - level) * (u > level ? attack : release) + 1e-16f;
        const float r = level * inverseThreshold;
        if (r < kneeLow)
            gain = makeup;
        else if (r >= kneeHigh)
            gain = makeup * std::pow(r, slope);
        else
        {
            const float w = 10.f * std::log10(r) + duck->knee;
            gain = makeup * std::pow(10.f, kneeFactor * w * w);
        }
        out[i] = x * gain;
    }
    duck->measuredLevel = level;
    duck->currentGain = gain;
    return 0;
}

const NativeEffectDefinition& GetVUFaderDefinition()
{
    static const NativeEffectDefinition d = MakeDefinition("VUFader", &MixerFaderProcess, 0);
    return d;
}

const NativeEffectDefinition& GetEmbeddedFaderDefinition()
{
    static const NativeEffectDefinition d = MakeDefinition("EmbeddedFader", &MixerFaderProcess, 0);
    return d;
}

const NativeEffectDefinition& GetSendDefinition()
{
    static const NativeEffectDefinition d = MakeDefinition("Send", &MixerSendProcess, 0);
    return d;
}

const NativeEffectDefinition& GetReceiveDefinition()
{
    static const NativeEffectDefinition d = MakeDefinition("Receive", &MixerReceiveProcess, kNativeEffectSideChainTarget);
    return d;
}

const NativeEffectDefinition& GetDuckVolumeDefinition()
{
    static const NativeEffectDefinition d = [] {
        NativeEffectDefinition def = MakeDefinition("Duck Volume", &DuckVolumeProcess, kNativeEffectSideChainTarget);
        def.create = &DuckVolumeCreate;
        def.release = &DuckVolumeRelease;
        def.setFloatParameter = &DuckVolumeSetFloatParameter;
        def.parameterCount = kDuckParameterCount;
        def.parameterDefinitions = DuckParameters();
        // The slot the host never calls.
        def.unused = reinterpret_cast<void*>(&DuckVolumeGetFloatBuffer);
        return def;
    }();
    return d;
}
