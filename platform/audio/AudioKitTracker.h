#pragma once

// Tracker music (MOD, S3M, XM and IT modules) rendered to stereo PCM once, at
// open, through libxmp. Internal to the kit.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zzaudio::tracker
{
// Whether the bytes carry the signature of one of the four module kinds.
bool IsModule(const uint8_t* bytes, size_t size);

struct Rendered
{
    std::vector<float> frames; // interleaved stereo
    int rate = 0;              // may differ from the rate asked for
};

// Plays the song once through (it ends where it would loop) at `rate`, or at
// the nearest rate the renderer supports; false for a damaged module. The
// song ends at the last tick that fits in `maxFrames`.
bool RenderModule(const uint8_t* bytes, size_t size, int rate, uint64_t maxFrames, Rendered& out);
} // namespace zzaudio::tracker
