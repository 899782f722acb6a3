#include "platform/audio/AudioKitTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zzaudio::tracker
{
namespace
{
constexpr size_t kSamples = 31, kSampleHeader = 30, kSongLength = 950, kSignature = 1080, kPatterns = 1084;
constexpr int kRows = 64;
// The PAL machine's clock: a period p plays a sample at kClock / (2 p) Hz.
constexpr double kClock = 7093789.2;
// Each voice's share of its side, so four full voices stay within range.
constexpr float kVoiceGain = 0.5f;

int ChannelsOf(const uint8_t* sig)
{
    if (!std::memcmp(sig, "M.K.", 4) || !std::memcmp(sig, "M!K!", 4) || !std::memcmp(sig, "FLT4", 4) ||
        !std::memcmp(sig, "4CHN", 4))
        return 4;
    if (!std::memcmp(sig, "6CHN", 4))
        return 6;
    if (!std::memcmp(sig, "8CHN", 4) || !std::memcmp(sig, "FLT8", 4))
        return 8;
    return 0;
}

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

struct SampleInfo
{
    const int8_t* data = nullptr;
    uint32_t length = 0; // bytes
    int finetune = 0;    // -8..7
    int volume = 0;
    uint32_t loopStart = 0, loopLength = 0; // bytes; a loop of 2 or less is none
};

struct Voice
{
    const SampleInfo* sample = nullptr;
    double position = 0;
    int period = 0, volume = 0;
    int effect = 0, param = 0;
    bool playing = false;
};
} // namespace

bool IsModule(const uint8_t* bytes, size_t size)
{
    return size >= kPatterns && ChannelsOf(bytes + kSignature) != 0;
}

bool RenderModule(const uint8_t* bytes, size_t size, int rate, uint64_t maxFrames, Rendered& out)
{
    if (!IsModule(bytes, size) || rate <= 0)
        return false;
    const int channels = ChannelsOf(bytes + kSignature);
    const int songLength = bytes[kSongLength];
    if (songLength < 1 || songLength > 128)
        return false;
    const uint8_t* orders = bytes + kSongLength + 2;
    int patterns = 0;
    for (int i = 0; i < 128; ++i)
        patterns = std::max(patterns, int(orders[i]) + 1);
    const size_t patternBytes = size_t(kRows) * size_t(channels) * 4;
    const size_t sampleStart = kPatterns + size_t(patterns) * patternBytes;
    if (sampleStart > size)
        return false;
    SampleInfo samples[kSamples];
    size_t at = sampleStart;
    for (size_t i = 0; i < kSamples; ++i)
    {
        const uint8_t* h = bytes + 20 + i * kSampleHeader;
        SampleInfo& s = samples[i];
        s.length = Word(h + 22) * 2;
        s.finetune = (h[24] & 0x0F) >= 8 ? int(h[24] & 0x0F) - 16 : int(h[24] & 0x0F);
        s.volume = std::min<int>(h[25], 64);
        s.loopStart = Word(h + 26) * 2;
        s.loopLength = Word(h + 28) * 2;
        // A module cut short keeps what it has of its last samples.
        s.length = uint32_t(std::min<size_t>(s.length, size > at ? size - at : 0));
        s.data = reinterpret_cast<const int8_t*>(bytes + at);
        at += s.length;
        if (s.loopStart >= s.length)
            s.loopLength = 0;
        s.loopLength = std::min(s.loopLength, s.length - std::min(s.loopStart, s.length));
    }

    std::vector<Voice> voices(static_cast<size_t>(channels));
    int speed = 6, tempo = 125;
    bool visited[128] = {};
    int order = 0, row = 0;
    out.frames.clear();
    out.rate = rate;
    double tickCarry = 0;
    while (order < songLength)
    {
        if (row == 0)
        {
            if (visited[order])
                break; // the song loops: once through is the sound
            visited[order] = true;
        }
        const uint8_t* cells = bytes + kPatterns + size_t(orders[order]) * patternBytes + size_t(row) * size_t(channels) * 4;
        int jumpOrder = -1, breakRow = -1;
        for (int c = 0; c < channels; ++c)
        {
            const uint8_t* cell = cells + size_t(c) * 4;
            const int instrument = (cell[0] & 0xF0) | (cell[2] >> 4);
            const int period = int(cell[0] & 0x0F) << 8 | cell[1];
            Voice& v = voices[size_t(c)];
            v.effect = cell[2] & 0x0F;
            v.param = cell[3];
            if (instrument >= 1 && instrument <= int(kSamples))
            {
                v.sample = &samples[instrument - 1];
                v.volume = v.sample->volume;
            }
            if (period != 0 && v.sample != nullptr)
            {
                // Finetune steps are eighths of a semitone.
                v.period = std::max(1, int(std::lround(period * std::pow(2.0, -v.sample->finetune / 96.0))));
                v.position = 0;
                v.playing = v.sample->length > 0;
            }
            switch (v.effect)
            {
            case 0xB: jumpOrder = v.param; break;
            case 0xC: v.volume = std::min(v.param, 64); break;
            case 0xD: breakRow = (v.param >> 4) * 10 + (v.param & 0x0F); break;
            case 0xF:
                if (v.param != 0 && v.param < 32)
                    speed = v.param;
                else if (v.param >= 32)
                    tempo = v.param;
                break;
            default: break;
            }
        }
        for (int tick = 0; tick < speed; ++tick)
        {
            if (tick > 0)
                for (Voice& v : voices)
                    switch (v.effect)
                    {
                    case 0x1: v.period = std::max(113, v.period - v.param); break;
                    case 0x2: v.period = std::min(856 * 2, v.period + v.param); break;
                    case 0xA:
                        v.volume = std::clamp(v.volume + ((v.param >> 4) ? (v.param >> 4) : -(v.param & 0x0F)), 0, 64);
                        break;
                    default: break;
                    }
            // One tick lasts 2.5 / tempo seconds; the fraction carries on.
            tickCarry += rate * 2.5 / tempo;
            const size_t n = size_t(tickCarry);
            tickCarry -= double(n);
            if (out.frames.size() / 2 + n > maxFrames)
                return true; // long enough: the song ends here
            const size_t base = out.frames.size();
            out.frames.resize(base + n * 2, 0.f);
            for (int c = 0; c < channels; ++c)
            {
                Voice& v = voices[size_t(c)];
                if (!v.playing || v.period <= 0)
                    continue;
                // Amiga sides: voices 0 and 3 left, 1 and 2 right (then repeating).
                const int side = (c % 4 == 0 || c % 4 == 3) ? 0 : 1;
                const double step = kClock / (2.0 * v.period) / rate;
                const float gain = kVoiceGain * float(v.volume) / 64.f / 128.f;
                const SampleInfo& s = *v.sample;
                for (size_t i = 0; i < n && v.playing; ++i)
                {
                    uint32_t idx = uint32_t(v.position);
                    if (idx >= s.length)
                    {
                        if (s.loopLength > 2)
                        {
                            v.position = s.loopStart + std::fmod(v.position - s.loopStart, double(s.loopLength));
                            idx = uint32_t(v.position);
                        }
                        else
                        {
                            v.playing = false;
                            break;
                        }
                    }
                    out.frames[base + i * 2 + size_t(side)] += float(s.data[idx]) * gain;
                    v.position += step;
                    if (s.loopLength > 2 && v.position >= double(s.loopStart + s.loopLength))
                        v.position -= double(s.loopLength);
                }
            }
        }
        if (jumpOrder >= 0 || breakRow >= 0)
        {
            order = jumpOrder >= 0 ? jumpOrder : order + 1;
            row = breakRow >= 0 && breakRow < kRows ? breakRow : 0;
            if (row != 0 && order < songLength)
            {
                if (visited[order])
                    break;
                visited[order] = true;
            }
        }
        else if (++row == kRows)
        {
            row = 0;
            ++order;
        }
    }
    return true;
}
} // namespace zzaudio::tracker
