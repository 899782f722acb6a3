// The mixer's per-block units (fader ramp, send, the kit's low-pass) over
// 512-frame stereo blocks, and a mixer update of 32 groups with a running
// transition, each against a plain loop doing the same arithmetic.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/mixer/AudioMixerUnits.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioKitEffects.h"
#include "tests/Runtime/Audio/MixerConstantBuilder.h"

namespace
{
// Times the mixer's block processing, each unit followed by a hand-written loop on the same input.
// Unit state, filter history and the previous gain live outside the timed loop, so a block
// continues from where the last one ended. The gain benchmarks flip their target on each
// iteration, which gives each block a new level to ramp to. The group update runs on a fixture
// that holds an FMOD system and a mixer runtime, built before timing starts.
constexpr unsigned kFrames = 512;
constexpr int kChannels = 2;

// The phase advances per sample, not per frame, so the two interleaved channels are 0.01 rad
// apart.
std::vector<float> Block()
{
    std::vector<float> v(kFrames * kChannels);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(std::sin(double(i) * 0.01));
    return v;
}

void BM_FaderRamp(benchmark::State& state)
{
    std::vector<float> in = Block(), out(in.size());
    MixerFaderState fader;
    fader.flags = kMixerFaderApplyGain;
    NativeEffectState s{};
    s.effectData = &fader;
    bool up = false;
    for (auto _ : state)
    {
        // The flag flips before it is tested, so the targets run 0.5, 0.25, 0.5 and so on. A
        // constant target would leave nothing to ramp after the first block.
        fader.targetGain = (up = !up) ? 0.5f : 0.25f;
        MixerFaderProcess(&s, in.data(), out.data(), kFrames, kChannels, kChannels);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FaderRamp);

void BM_FaderRampBaseline(benchmark::State& state)
{
    std::vector<float> in = Block(), out(in.size());
    float current = 0.f;
    bool up = false;
    for (auto _ : state)
    {
        const float target = (up = !up) ? 0.5f : 0.25f;
        float g = current;
        // The first block climbs from 0 to 0.5 in steps of 0.5/512, the second falls to 0.25 in
        // steps of -0.25/512. The gain moves once per frame, so both channels of a frame share it.
        const float step = (target - g) / float(kFrames);
        for (unsigned i = 0; i < kFrames; ++i, g += step)
            for (int c = 0; c < kChannels; ++c)
                out[i * kChannels + c] = g * in[i * kChannels + c];
        current = g;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FaderRampBaseline);

void BM_Send(benchmark::State& state)
{
    std::vector<float> in = Block(), out(in.size()), sideChain(in.size());
    MixerEffectRuntime send;
    NativeEffectState s{};
    s.effectData = &send;
    s.sideChainBuffer = sideChain.data();
    bool up = false;
    for (auto _ : state)
    {
        send.level = (up = !up) ? 1.f : 0.5f;
        MixerSendProcess(&s, in.data(), out.data(), kFrames, kChannels, kChannels);
        benchmark::DoNotOptimize(sideChain.data());
    }
}
BENCHMARK(BM_Send);

void BM_SendBaseline(benchmark::State& state)
{
    std::vector<float> in = Block(), out(in.size()), sideChain(in.size());
    float last = 0.f;
    bool up = false;
    for (auto _ : state)
    {
        const float level = (up = !up) ? 1.f : 0.5f;
        const size_t n = in.size();
        float d = last;
        // This ramp moves per sample: over 1024 samples the first block steps by 1/1024, so the
        // right channel's level is one step ahead of the left's.
        const float step = (level - last) / float(n);
        for (size_t i = 0; i < n; ++i, d += step)
        {
            out[i] = in[i];
            // Adds to what the side chain already holds, while the input itself passes through to
            // the output unchanged.
            sideChain[i] += d * in[i];
        }
        last = d;
        benchmark::DoNotOptimize(sideChain.data());
    }
}
BENCHMARK(BM_SendBaseline);

void BM_LowPass(benchmark::State& state)
{
    std::vector<float> in = Block(), out(in.size());
    char name[32];
    std::vector<FMOD::DSP_PARAMETERDESC> params;
    auto lowpass = zzaudio::effects::CreateBuiltinEffect(FMOD::DSP_TYPE_LOWPASS, name, params);
    // The 1000 here and the 48000 given to Process are the values the baseline hands to
    // CookbookLowPass.
    lowpass->SetParameter(0, 1000.f);
    for (auto _ : state)
    {
        lowpass->Process(in.data(), out.data(), kFrames, kChannels, 48000);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LowPass);

void BM_LowPassBaseline(benchmark::State& state)
{
    std::vector<float> in = Block(), out(in.size());
    const zzaudio::effects::BiquadCoefficients k = zzaudio::effects::CookbookLowPass(1000.0, 1.0, 48000.0);
    double x1[kChannels] = {}, x2[kChannels] = {}, y1[kChannels] = {}, y2[kChannels] = {};
    for (auto _ : state)
    {
        for (unsigned i = 0; i < kFrames; ++i)
            for (int c = 0; c < kChannels; ++c)
            {
                const double x = in[i * kChannels + c];
                // No a0 term appears, so the coefficients must arrive already divided by it.
                const double y = k.b0 * x + k.b1 * x1[c] + k.b2 * x2[c] - k.a1 * y1[c] - k.a2 * y2[c];
                // The older sample has to move first: writing x1 before x2 would lose the value
                // that x2 needs.
                x2[c] = x1[c], x1[c] = x, y2[c] = y1[c], y1[c] = y;
                out[i * kChannels + c] = float(y);
            }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LowPassBaseline);

// 32 groups with a volume and a pitch each, two snapshots, a transition
// that never ends: every update moves every parameter.
struct MixerBench
{
    mixertest::Built built;
    FMOD::System* system = nullptr;
    zuzuvoz::memory::ZuzuvozAllocator allocator{kMemAudio};
    AudioMixerRuntime* runtime = nullptr;
    MixerBench()
    {
        // Each snapshot has 64 values, volumes in 0 to 31 and pitches in 32 to 63, so group 5 uses
        // values 5 and 37.
        mixertest::Build(built, 32, {"A", "B"}, 64);
        for (uint32_t g = 0; g < 32; ++g)
        {
            built.c->groups[g].volumeIndex = g;
            built.c->groups[g].pitchIndex = 32 + g;
            built.c->snapshots[0].values[g] = -20.f;
            built.c->snapshots[1].values[g] = 0.f;
            built.c->snapshots[0].values[32 + g] = 1.f;
            built.c->snapshots[1].values[32 + g] = 1.5f;
        }
        FMOD::System_Create(&system);
        // This output needs no audio device, so the benchmark can run on a machine without one.
        system->setOutput(FMOD::OUTPUTTYPE_NOSOUND);
        system->init(32, 0, nullptr);
        runtime = AudioMixerRuntime::Create(*built.c, system, allocator, 0, false);
        // With 0.016 passed per update, a transition of 1e9 would take some 6.25e10 updates to
        // end.
        AudioMixerRuntime::SetTargetSnapshot(*runtime, 1, 1e9f);
    }
    ~MixerBench()
    {
        // The runtime goes before the system because its release still takes the system as an
        // argument.
        AudioMixerRuntime::Release(runtime, *built.c, system, allocator);
        system->release();
    }
};

void BM_MixerUpdate(benchmark::State& state)
{
    MixerBench bench;
    for (auto _ : state)
        AudioMixerRuntime::Update(*bench.built.c, *bench.runtime, bench.system, 0.016f, 0.f);
}
BENCHMARK(BM_MixerUpdate);

void BM_MixerUpdateBaseline(benchmark::State& state)
{
    // The -1 in applied equals no starting volume or pitch, so the first pass writes all gains and
    // pitches.
    std::vector<float> start(64), target(64), current(64), applied(64, -1.f), gains(32), pitches(32);
    for (int g = 0; g < 32; ++g)
    {
        start[g] = -20.f;
        target[g] = 0.f;
        start[32 + g] = 1.f;
        target[32 + g] = 1.5f;
    }
    float progress = 0.f;
    for (auto _ : state)
    {
        progress = std::min(progress + 0.016f / 1e9f, 1.f);
        // At progress 0.5 a volume stands at -10 and a pitch at 1.25; the cap at 1 keeps values
        // from passing the target.
        for (int i = 0; i < 64; ++i)
            current[i] = start[i] + progress * (target[i] - start[i]);
        for (int g = 0; g < 32; ++g)
        {
            if (current[g] != applied[g])
                gains[g] = MixerDBToGain(current[g]);
            if (current[32 + g] != applied[32 + g])
                pitches[g] = current[32 + g];
        }
        applied = current;
        benchmark::DoNotOptimize(gains.data());
        benchmark::DoNotOptimize(pitches.data());
    }
}
BENCHMARK(BM_MixerUpdateBaseline);
} // namespace
