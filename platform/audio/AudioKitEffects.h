#pragma once

// The kit's built-in DSP effects (created by type number): the two-pole
// low-pass and high-pass of the audio EQ cookbook, echo, distortion, chorus,
// an environmental reverb and the plain mixing unit. Internal to the kit.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioKit.h"

namespace zzaudio::effects
{
constexpr int kMaxEffectParameters = 16;

class BuiltinEffect
{
public:
    virtual ~BuiltinEffect() = default;
    // Parameters arrive clamped to their description's range.
    virtual void SetParameter(int index, float value) { m_Values[index] = value; m_Dirty = true; }
    float GetParameter(int index) const { return m_Values[index]; }
    // Interleaved `channels` in and out, `frames` long; in and out differ.
    virtual void Process(const float* in, float* out, unsigned frames, int channels, int sampleRate) = 0;
    // The plain mixing unit passes its input on untouched.
    virtual bool IsPassThrough() const { return false; }

protected:
    float m_Values[kMaxEffectParameters] = {};
    bool m_Dirty = true;
};

// The name and parameter list of a built-in type, and its effect; null for
// a type the kit does not have.
std::unique_ptr<BuiltinEffect> CreateBuiltinEffect(int type, char (&name)[32], std::vector<FMOD::DSP_PARAMETERDESC>& params);

// The cookbook biquad coefficients (normalised by a0): b0, b1, b2, a1, a2.
struct BiquadCoefficients
{
    double b0, b1, b2, a1, a2;
};
// Millibels to a linear gain; -10000 and below is silence.
double MilliBels(double mb);
BiquadCoefficients CookbookLowPass(double cutoff, double q, double sampleRate);
BiquadCoefficients CookbookHighPass(double cutoff, double q, double sampleRate);
} // namespace zzaudio::effects
