#pragma once

// 8-bit colour arithmetic of the particle modules, per byte of a packed
// RGBA8 colour.

#include <cstdint>

#include "Runtime/Math/Color.h"

// a + (b - a) * w / 256 rounded, w = trunc(factor * 255) (NaN gives 0); the
// result stays between a and b.
inline ColorRGBA32 LerpColor32(const ColorRGBA32& a, const ColorRGBA32& b, float factor)
{
    const float scaled = factor * 255.0f;
    int32_t w = 0;
    if (scaled == scaled)
        w = scaled >= 255.0f ? 255 : (scaled <= 0.0f ? 0 : int32_t(scaled));
    auto lerp = [w](uint8_t x, uint8_t y) -> uint8_t
    {
        const int32_t d = (int32_t(y) - int32_t(x)) * w + 128;
        // Floor division by 256 of a possibly negative value.
        return uint8_t(int32_t(x) + (d >> 8));
    };
    return ColorRGBA32(lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a));
}

// a * b / 255 rounded to nearest, per byte.
inline ColorRGBA32 MultiplyColor32(const ColorRGBA32& a, const ColorRGBA32& b)
{
    auto mul = [](uint8_t x, uint8_t y) -> uint8_t
    {
        const uint32_t p = uint32_t(x) * uint32_t(y) + 128u;
        return uint8_t((p + (p >> 8)) >> 8);
    };
    return ColorRGBA32(mul(a.r, b.r), mul(a.g, b.g), mul(a.b, b.b), mul(a.a, b.a));
}
