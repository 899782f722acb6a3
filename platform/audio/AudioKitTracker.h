#pragma once

// Tracker music: four- to eight-channel modules (the "M.K." family) rendered
// to stereo PCM once, at open. Internal to the kit.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zzaudio::tracker
{
// Whether the bytes carry a module signature this renderer knows.
bool IsModule(const uint8_t* bytes, size_t size);

struct Rendered
{
    std::vector<float> frames; // interleaved stereo
    int rate = 0;
};

// Plays the song once through (a jump back to an order already played ends
// it) at `rate`; false for a damaged module. The song ends at the last tick
// that fits in `maxFrames`.
bool RenderModule(const uint8_t* bytes, size_t size, int rate, uint64_t maxFrames, Rendered& out);
} // namespace zzaudio::tracker
