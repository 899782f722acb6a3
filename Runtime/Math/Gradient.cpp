#include "Runtime/Math/Gradient.h"

#include <cmath>
#include <utility>

namespace
{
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

uint8_t LerpByte(uint8_t a, uint8_t b, float f)
{
    return uint8_t(float(a) + (float(b) - float(a)) * f + 0.5f);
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

ColorRGBA32 Gradient::Evaluate(float time) const
{
    ColorRGBA32 result;
    // Colour and alpha keys are looked up separately.
    for (int part = 0; part < 2; ++part)
    {
        const uint16_t* times = part == 0 ? colorTimes : alphaTimes;
        int count = part == 0 ? numColorKeys : numAlphaKeys;
        count = count < 1 ? 1 : (count > kMaxKeys ? kMaxKeys : count);
        int k = 0;
        while (k < count && times[k] / 65535.0f < time)
            ++k;
        int a, b;
        float f = 0.0f;
        if (k == count)
            a = b = count - 1;
        else if (k == 0 || mode != kGradientBlend)
            a = b = k;
        else
        {
            a = k - 1;
            b = k;
            float ta = times[a] / 65535.0f, tb = times[b] / 65535.0f;
            f = tb > ta ? (time - ta) / (tb - ta) : 1.0f;
        }
        if (part == 0)
        {
            result.r = LerpByte(keys[a].r, keys[b].r, f);
            result.g = LerpByte(keys[a].g, keys[b].g, f);
            result.b = LerpByte(keys[a].b, keys[b].b, f);
        }
        else
            result.a = LerpByte(keys[a].a, keys[b].a, f);
    }
    return result;
}

void EvaluateGradientFour(const Gradient& gradient, const float times[4], ColorRGBA32 out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = gradient.Evaluate(times[i]);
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
            if (times[j] == times[i])
                times[j] = times[--count];
            else
                ++j;
        }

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
