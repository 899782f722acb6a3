#include "platform/audio/AudioKitTracker.h"

#include <algorithm>
#include <cstring>
#include <xmp.h>

namespace zzaudio::tracker
{
namespace
{
bool Magic(const uint8_t* bytes, size_t size, size_t at, const char* text)
{
    const size_t n = std::strlen(text);
    return size >= at + n && std::memcmp(bytes + at, text, n) == 0;
}

bool ModSignature(const uint8_t* sig)
{
    static const char* const kKnown[] = {"M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN"};
    for (const char* k : kKnown)
        if (!std::memcmp(sig, k, 4))
            return true;
    // "xxCH": ten to thirty-two voices.
    return sig[0] >= '1' && sig[0] <= '3' && sig[1] >= '0' && sig[1] <= '9' && sig[2] == 'C' && sig[3] == 'H';
}

struct Context
{
    xmp_context ctx = xmp_create_context();
    bool loaded = false, playing = false;
    ~Context()
    {
        if (ctx == nullptr)
            return;
        if (playing)
            xmp_end_player(ctx);
        if (loaded)
            xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
};
} // namespace

bool IsModule(const uint8_t* bytes, size_t size)
{
    // Containers the kit decodes otherwise win over a signature that only
    // happens to sit in their data.
    if (Magic(bytes, size, 0, "RIFF") || Magic(bytes, size, 0, "FORM") || Magic(bytes, size, 0, "fLaC") ||
        Magic(bytes, size, 0, "OggS"))
        return false;
    if (Magic(bytes, size, 0, "Extended Module: ") || Magic(bytes, size, 0, "IMPM"))
        return true;
    if (Magic(bytes, size, 44, "SCRM") && bytes[28] == 0x1A && bytes[29] == 16)
        return true;
    return size >= 1084 && ModSignature(bytes + 1080);
}

bool RenderModule(const uint8_t* bytes, size_t size, int rate, uint64_t maxFrames, Rendered& out)
{
    out.frames.clear();
    if (!IsModule(bytes, size) || rate <= 0 || size > size_t(0x7FFFFFFF))
        return false;
    Context c;
    if (c.ctx == nullptr || xmp_load_module_from_memory(c.ctx, bytes, long(size)) != 0)
        return false;
    c.loaded = true;
    // Outside the renderer's range the mixer resamples from its nearest rate.
    out.rate = std::clamp(rate, XMP_MIN_SRATE, XMP_MAX_SRATE);
    if (xmp_start_player(c.ctx, out.rate, 0) != 0)
        return false;
    c.playing = true;
    // Voices sit hard on their sides, as the machines the formats come from
    // played them; no anti-alias filter colours the samples.
    xmp_set_player(c.ctx, XMP_PLAYER_MIX, 100);
    xmp_set_player(c.ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    xmp_frame_info info{};
    for (;;)
    {
        if (xmp_play_frame(c.ctx) != 0)
            break;
        xmp_get_frame_info(c.ctx, &info);
        if (info.loop_count > 0)
            break; // the song loops: once through is the sound
        const size_t n = size_t(std::max(info.buffer_size, 0)) / (2 * sizeof(int16_t));
        if (out.frames.size() / 2 + n > maxFrames)
            break; // long enough: the song ends here
        const auto* pcm = static_cast<const int16_t*>(info.buffer);
        const size_t base = out.frames.size();
        out.frames.resize(base + n * 2);
        for (size_t i = 0; i < n * 2; ++i)
            out.frames[base + i] = float(pcm[i]) / 32768.f;
    }
    return true;
}
} // namespace zzaudio::tracker
