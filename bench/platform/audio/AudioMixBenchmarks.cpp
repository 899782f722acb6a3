// Mixing 32 voices (mono and stereo, pitch 1 and 1.5) through two groups
// into 48 kHz stereo blocks, against a plain loop summing the same samples
// with the same gains; and the same mix inside a 3D reverb, against it
// without one.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/AudioKit.h"

using namespace FMOD;

namespace
{
constexpr int kVoices = 32;
constexpr unsigned kBlock = 1024;
// Four seconds at 48 kHz, or 192,000 frames.
constexpr unsigned kFrames = 48000 * 4;

// A 32-bit float WAV in memory.
std::vector<uint8_t> FloatWav(int channels, unsigned frames)
{
    // Samples are interleaved, so in the stereo case left and right are neighbouring points of one
    // sine wave.
    std::vector<float> samples(size_t(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin(float(i) * 0.01f) * 0.5f;
    const uint32_t dataBytes = uint32_t(samples.size() * 4);
    // The header takes 44 bytes and the samples follow. For the mono sound that is 768,000 data
    // bytes, a RIFF size field of 768,036 and 768,044 bytes in all.
    std::vector<uint8_t> out(44 + dataBytes);
    // Copies the host's byte order, which matches the little-endian fields of a WAV on a
    // little-endian machine.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
    std::memcpy(&out[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&out[8], "WAVEfmt ", 8);
    put32(16, 16);
    // Format tag 3 marks IEEE float samples; it goes with the 32 bits per sample written at offset
    // 34.
    put16(20, 3);
    put16(22, uint16_t(channels));
    put32(24, 48000);
    put32(28, 48000u * 4 * unsigned(channels));
    put16(32, uint16_t(4 * channels));
    put16(34, 32);
    std::memcpy(&out[36], "data", 4);
    put32(40, dataBytes);
    std::memcpy(&out[44], samples.data(), dataBytes);
    return out;
}

struct Voice
{
    int channels;
    float pitch;
    float volume;
    float pan;
    int group;
};

// Derives a voice from its index alone, so both mixers play the same set. Odd voices are stereo
// and in group 1, even ones mono and in group 0; the pitch changes every two voices. Voice 7 is
// stereo at pitch 1.5, volume 0.57, centre pan, group 1.
Voice VoiceAt(int i) { return {i % 2 ? 2 : 1, i % 4 < 2 ? 1.f : 1.5f, 0.5f + 0.01f * float(i), float(i % 5) * 0.2f - 0.4f, i % 2}; }

void KitMix32Voices(benchmark::State& state, bool inReverb)
{
    System* system = nullptr;
    System_Create(&system);
    // Output and buffer size have to be set before init. No device is played to; the timed loop
    // asks for its blocks itself.
    system->setOutput(OUTPUTTYPE_NOSOUND);
    system->setDSPBufferSize(kBlock, 4);
    system->init(64, 0, nullptr);
    if (inReverb)
    {
        Reverb* reverb = nullptr;
        system->createReverb(&reverb);
        REVERB_PROPERTIES p{};
        // Reads the current properties first, so the fields not assigned below keep their values.
        reverb->getProperties(&p);
        p.Room = -1000;
        p.DecayTime = 1.49f;
        p.Reflections = -2602;
        p.Reverb = 200;
        p.Diffusion = p.Density = 100.f;
        reverb->setProperties(&p);
        const VECTOR at{0, 0, 0};
        reverb->set3DAttributes(&at, 10.f, 20.f);
        reverb->setActive(true);
    }
    ChannelGroup* groups[2];
    system->createChannelGroup("a", &groups[0]);
    system->createChannelGroup("b", &groups[1]);
    groups[0]->setVolume(0.8f);
    groups[1]->setVolume(0.6f);
    std::vector<uint8_t> mono = FloatWav(1, kFrames), stereo = FloatWav(2, kFrames);
    Sound* sounds[2];
    CREATESOUNDEXINFO ex{};
    // A sound opened from memory needs its byte length passed in, so the length is set again
    // before the stereo sound is created.
    ex.cbsize = sizeof ex;
    ex.length = unsigned(mono.size());
    system->createSound(reinterpret_cast<const char*>(mono.data()), OPENMEMORY | SOFTWARE | LOOP_NORMAL, &ex, &sounds[0]);
    ex.length = unsigned(stereo.size());
    system->createSound(reinterpret_cast<const char*>(stereo.data()), OPENMEMORY | SOFTWARE | LOOP_NORMAL, &ex, &sounds[1]);
    for (int i = 0; i < kVoices; ++i)
    {
        Voice v = VoiceAt(i);
        Channel* ch = nullptr;
        // Starts the voice paused so that pitch, volume, pan and group are in place before its
        // first sample is mixed. The sounds loop, so no voice runs out: at pitch 1.5 one pass
        // lasts only 125 blocks.
        system->playSound(CHANNEL_FREE, sounds[v.channels - 1], true, &ch);
        ch->setFrequency(48000.f * v.pitch);
        ch->setVolume(v.volume);
        ch->setPan(v.pan);
        ch->setChannelGroup(groups[v.group]);
        ch->setPaused(false);
    }
    for (auto _ : state)
        zzaudio::MixFrames(system, kBlock);
    // Counts output frames, not voice samples, the same as the plain loop, so the two rates can be
    // compared directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
    system->release();
}
void BM_KitMix32Voices(benchmark::State& state) { KitMix32Voices(state, false); }
BENCHMARK(BM_KitMix32Voices);
// Every voice sends to the reverb around the listener.
void BM_KitMix32VoicesInAReverb(benchmark::State& state) { KitMix32Voices(state, true); }
BENCHMARK(BM_KitMix32VoicesInAReverb);

// The same reads, interpolation and gains, summed straight into one block.
void BM_PlainLoop32Voices(benchmark::State& state)
{
    std::vector<float> data[2];
    for (int c = 1; c <= 2; ++c)
    {
        data[c - 1].resize(size_t(kFrames) * c);
        for (size_t i = 0; i < data[c - 1].size(); ++i)
            data[c - 1][i] = std::sin(float(i) * 0.01f) * 0.5f;
    }
    // One read position per voice, carried from block to block. The fractional part matters at
    // pitch 1.5.
    double pos[kVoices] = {};
    std::vector<float> groupOut[2] = {std::vector<float>(kBlock * 2), std::vector<float>(kBlock * 2)};
    std::vector<float> out(kBlock * 2);
    const float groupVolume[2] = {0.8f, 0.6f};
    for (auto _ : state)
    {
        // The voices add into these buffers, so last block's sums must be cleared first.
        for (auto& g : groupOut)
            std::fill(g.begin(), g.end(), 0.f);
        for (int i = 0; i < kVoices; ++i)
        {
            Voice v = VoiceAt(i);
            // Pan only lowers the side it moves away from. Voice 4, with volume 0.54 and pan 0.4,
            // gets about 0.324 on the left and 0.54 on the right.
            const float l = v.volume * (v.pan > 0 ? 1.f - v.pan : 1.f), r = v.volume * (v.pan < 0 ? 1.f + v.pan : 1.f);
            const std::vector<float>& s = data[v.channels - 1];
            float* o = groupOut[v.group].data();
            double p = pos[i];
            for (unsigned f = 0; f < kBlock; ++f)
            {
                // One subtraction is enough because a step is at most 1.5 frames, and it keeps the
                // fraction. A position left past the end by the previous block is wrapped here
                // before it is read.
                if (p >= kFrames)
                    p -= kFrames;
                size_t idx = size_t(p);
                float frac = float(p - double(idx));
                // The last frame interpolates towards frame 0, which joins the loop's end to its
                // start.
                size_t next = idx + 1 < kFrames ? idx + 1 : 0;
                if (v.channels == 1)
                {
                    // Linear interpolation: position 1.5 gives the midpoint of samples 1 and 2.
                    float x = s[idx] + (s[next] - s[idx]) * frac;
                    o[f * 2] += x * l;
                    o[f * 2 + 1] += x * r;
                }
                else
                {
                    o[f * 2] += (s[idx * 2] + (s[next * 2] - s[idx * 2]) * frac) * l;
                    o[f * 2 + 1] += (s[idx * 2 + 1] + (s[next * 2 + 1] - s[idx * 2 + 1]) * frac) * r;
                }
                p += v.pitch;
            }
            pos[i] = p;
        }
        // Group volumes are applied once to the summed voices, not to each voice.
        for (size_t k = 0; k < out.size(); ++k)
            out[k] = groupOut[0][k] * groupVolume[0] + groupOut[1][k] * groupVolume[1];
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}
BENCHMARK(BM_PlainLoop32Voices);
} // namespace
