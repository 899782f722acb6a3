/*
 * Stores colour and alpha keys as bytes with 16-bit times and evaluates the ramp to packed 8-bit
 * colours. The setters quantise the times, sort one track and then validate it, so the key search
 * gets ascending times and at least two keys. Both tracks share the key slots but have their own
 * times, so evaluation runs once per track and merges the results. BuildOptimized samples those
 * same evaluators at or near the key times to fill its table.
 */
#include "Runtime/Math/Gradient.h"

#include <cmath>
#include <utility>

namespace
{
// Clamps to 0..1 and rounds to the nearest step, so 0.5 becomes 32768 and 1 becomes 65535. NaN
// fails the first comparison and becomes 0.
uint16_t TimeToKey(float t)
{
    float c = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    return uint16_t(c * 65535.0f + 0.5f);
}

// Exchange sort that steps back after each swap: keys with equal times keep
// their order. swapKeys exchanges the payload of keys i and i + 1.
template <class SwapFn>
void ExchangeSort(uint16_t* times, int count, SwapFn swapKeys)
{
    for (int i = 0; i + 1 < count;)
    {
        // Strictly greater: swapping equal neighbours would repeat forever at i = 0.
        if (times[i] > times[i + 1])
        {
            std::swap(times[i], times[i + 1]);
            swapKeys(i);
            if (i > 0)
                --i;
        }
        else
            ++i;
    }
}
} // namespace

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        keys[i] = i < 2 ? ColorRGBA32(255, 255, 255, 255) : ColorRGBA32(0, 0, 0, 0);
        colorTimes[i] = alphaTimes[i] = 0;
    }
    colorTimes[1] = alphaTimes[1] = 65535;
    numColorKeys = numAlphaKeys = 2;
    mode = kGradientBlend;
}

// Writes only the rgb bytes, so the alpha track in the same slots is untouched. Keys may come in
// any order. With a count of 0 or less the pointer is not read and slot 0 keeps its old colour,
// which validation then repeats.
void Gradient::SetColorKeys(const GradientColorKey* colorKeys, int count)
{
    int n = count < 0 ? 0 : (count > kMaxKeys ? kMaxKeys : count);
    for (int i = 0; i < n; ++i)
    {
        ColorRGBA32 c = ColorToRGBA32(colorKeys[i].color);
        keys[i].r = c.r;
        keys[i].g = c.g;
        keys[i].b = c.b;
        colorTimes[i] = TimeToKey(colorKeys[i].time);
    }
    numColorKeys = uint8_t(n);
    ExchangeSort(colorTimes, n, [this](int i) {
        std::swap(keys[i].r, keys[i + 1].r);
        std::swap(keys[i].g, keys[i + 1].g);
        std::swap(keys[i].b, keys[i + 1].b);
    });
    ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* alphaKeys, int count)
{
    int n = count < 0 ? 0 : (count > kMaxKeys ? kMaxKeys : count);
    for (int i = 0; i < n; ++i)
    {
        keys[i].a = NormalizedToByte(alphaKeys[i].alpha);
        alphaTimes[i] = TimeToKey(alphaKeys[i].time);
    }
    numAlphaKeys = uint8_t(n);
    ExchangeSort(alphaTimes, n, [this](int i) { std::swap(keys[i].a, keys[i + 1].a); });
    ValidateAlphaKeys();
}

// A single key loses its own time: one red key at 0.3 becomes red at 0 and at 65535, a constant
// ramp.
void Gradient::ValidateColorKeys()
{
    if (numColorKeys < 2)
    {
        numColorKeys = 2;
        keys[1].r = keys[0].r;
        keys[1].g = keys[0].g;
        keys[1].b = keys[0].b;
        colorTimes[0] = 0;
        colorTimes[1] = 65535;
    }
    else if (numColorKeys > kMaxKeys)
        numColorKeys = kMaxKeys; // loaded data: never index past the arrays
}

void Gradient::ValidateAlphaKeys()
{
    if (numAlphaKeys < 2)
    {
        numAlphaKeys = 2;
        keys[1].a = keys[0].a;
        alphaTimes[0] = 0;
        alphaTimes[1] = 65535;
    }
    else if (numAlphaKeys > kMaxKeys)
        numAlphaKeys = kMaxKeys;
}

namespace
{
uint32_t PackedKey(const ColorRGBA32& c) { return c.GetUInt32(); }

inline int ClampCount(int n) { return n > Gradient::kMaxKeys ? int(Gradient::kMaxKeys) : n; }

// One lane of the blend: the 8-bit lerp of the bracketing slots at s (time
// scaled to 0..65535.5). Byte lanes use 16-bit signed arithmetic; only their
// low 8 bits are kept, which int arithmetic gives just as well.
inline uint32_t BlendLane(const uint32_t* slots, const uint16_t* times, int count, float s)
{
    const float first = float(times[0]);
    const float last = float(times[count - 1]);
    s = s < first ? first : s;
    s = s > last ? last : s;
    // The scan runs downwards without an early exit, so j ends as the lowest index from 1 up whose
    // time is at least s, or else the last key. Stopping at 1 keeps j - 1 valid.
    int j = count - 1;
    for (int k = count - 2; k >= 1; --k)
        j = float(times[k]) >= s ? k : j;
    const float t0 = float(times[j - 1]);
    float span = float(times[j]) - t0;
    // Two keys at the same time give a zero span, which must not become the divisor.
    span = span > 0.00001f ? span : 0.00001f;
    float f = (s - t0) / span;
    // A NaN time passes both clamps above but fails this test, so it weighs 1 and never reaches
    // the int conversion.
    f = f < 1.0f ? f : 1.0f;
    // Loaded times need not ascend: a time before its bracket weighs 0.
    f = f > 0.0f ? f : 0.0f;
    const int fi = int(f * 255.0f);
    const uint32_t a = slots[j - 1], b = slots[j];
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int ca = int((a >> shift) & 0xff), cb = int((b >> shift) & 0xff);
        // The weight is 0..255 while the shift divides by 256, with 128 added to round. Halfway
        // from 0 to 255, fi is 127 and 255 * 127 + 128 = 32513 gives 127.
        const int v = ca + ((int16_t((cb - ca) * fi + 128)) >> 8);
        out |= uint32_t(v & 0xff) << shift;
    }
    return out;
}

// Unlike BlendLane the scan includes key 0, as no left neighbour is needed. s carries an extra
// half step, so a time exactly on a key before the last selects the next later one: 1000 is
// compared as 1000.5.
inline uint32_t FixedLane(const uint32_t* slots, const uint16_t* times, int count, float s)
{
    const float first = float(times[0]);
    const float last = float(times[count - 1]);
    s = s < first ? first : s;
    s = s > last ? last : s;
    int j = count - 1;
    for (int k = count - 2; k >= 0; --k)
        j = float(times[k]) >= s ? k : j;
    return slots[j];
}

// Each track is evaluated on whole packed colours and the mask then takes the top byte from the
// alpha pass, so the packed form must hold alpha there. With fewer than two keys on both tracks
// the result stays opaque white.
template <bool kBlend> void Evaluate4(const Gradient& g, const float times[4], uint32_t out[4])
{
    uint32_t slots[Gradient::kMaxKeys];
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        slots[i] = PackedKey(g.keys[i]);
    const int colorCount = ClampCount(g.numColorKeys);
    const int alphaCount = ClampCount(g.numAlphaKeys);
    for (int lane = 0; lane < 4; ++lane)
    {
        const float s = times[lane] * 65535.0f + 0.5f;
        uint32_t c = 0xFFFFFFFFu;
        if (colorCount >= 2)
            c = kBlend ? BlendLane(slots, g.colorTimes, colorCount, s) : FixedLane(slots, g.colorTimes, colorCount, s);
        if (alphaCount >= 2)
        {
            const uint32_t a =
                kBlend ? BlendLane(slots, g.alphaTimes, alphaCount, s) : FixedLane(slots, g.alphaTimes, alphaCount, s);
            c = (c & 0x00FFFFFFu) | (a & 0xFF000000u);
        }
        out[lane] = c;
    }
}
} // namespace

void Gradient::EvaluateBlend4(const float times[4], uint32_t out[4]) const { Evaluate4<true>(*this, times, out); }

void Gradient::EvaluateFixed4(const float times[4], uint32_t out[4]) const { Evaluate4<false>(*this, times, out); }

uint32_t Gradient::EvaluateRGBA32(float time) const
{
    const float times[4] = {time, time, time, time};
    uint32_t out[4];
    if (mode == kGradientBlend)
        EvaluateBlend4(times, out);
    else
        EvaluateFixed4(times, out);
    return out[0];
}

void EvaluateGradientFour(const Gradient& gradient, const float times[4], ColorRGBA32 out[4])
{
    uint32_t packed[4];
    if (gradient.mode == kGradientBlend)
        gradient.EvaluateBlend4(times, packed);
    else
        gradient.EvaluateFixed4(times, packed);
    for (int i = 0; i < 4; ++i)
        out[i].SetUInt32(packed[i]);
}

void Gradient::BuildOptimized(OptimizedGradient& out) const
{
    float times[16];
    int count = 0;
    const int colorCount = numColorKeys > kMaxKeys ? int(kMaxKeys) : int(numColorKeys);
    const int alphaCount = numAlphaKeys > kMaxKeys ? int(kMaxKeys) : int(numAlphaKeys);
    for (int i = 0; i < colorCount; ++i)
        times[count++] = colorTimes[i] * 1.5259022e-05f;
    for (int i = 0; i < alphaCount; ++i)
        times[count++] = alphaTimes[i] / 65535.0f;

    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count;)
        {
            // Filling the hole from the end loses the order, which the sort below restores. j
            // stays put because the moved entry is still untested.
            if (times[j] == times[i])
                times[j] = times[--count];
            else
                ++j;
        }

    // Evaluation adds half a step, so a fixed key is sampled one step (1/65535) early to get its
    // own colour: key 1000 is looked up at 999.5.
    if (mode == kGradientFixed)
        for (int i = 0; i < count; ++i)
            times[i] -= 1.5259022e-05f;

    if (count < 2)
        times[count++] = 1.0f;
    else
    {
        for (int i = 0; i + 1 < count;)
        {
            if (times[i] > times[i + 1])
            {
                std::swap(times[i], times[i + 1]);
                if (i > 0)
                    --i;
            }
            else
                ++i;
        }
        // The table has to end at 1. Four distinct times become five here and are padded to eight
        // below; a full table gives up its latest time instead.
        if (count < 16)
            times[count++] = 1.0f;
        else
            times[15] = 1.0f;
    }
    while (count % 4 != 0)
        times[count++] = 1.0f;

    for (int i = 0; i < 16; ++i)
    {
        out.times[i] = i < count ? times[i] : 1.0f;
        out.reciprocals[i] = 0.0f;
        out.colors[i] = ColorRGBA32(0, 0, 0, 0);
    }
    for (int i = 0; i < count; i += 4)
        EvaluateGradientFour(*this, out.times + i, out.colors + i);
    out.count = count;
    for (int i = 1; i < count; ++i)
        out.reciprocals[i] = 1.0f / (out.times[i] - out.times[i - 1]);
}
