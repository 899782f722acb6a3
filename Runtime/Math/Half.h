#pragma once

// 16-bit half floats. Float to half goes through two 256-entry tables
// indexed by the float's biased exponent (a base value and a shift of the
// mantissa); it truncates towards zero, and exponents beyond the half range
// become infinity. Half to float is exact.

#include <cstdint>
#include <cstring>

struct HalfTables
{
    uint16_t base[256];
    uint8_t shift[256];
};

constexpr HalfTables BuildHalfTables()
{
    HalfTables t{};
    for (int E = 0; E < 256; ++E)
    {
        int e = E - 127;
        if (e < -24)
        {
            t.base[E] = 0;
            t.shift[E] = 24;
        }
        else if (e < -14)
        {
            t.base[E] = uint16_t(0x0400 >> (-e - 14));
            t.shift[E] = uint8_t(-e - 1);
        }
        else if (e <= 15)
        {
            t.base[E] = uint16_t((e + 15) << 10);
            t.shift[E] = 13;
        }
        else if (e < 128)
        {
            t.base[E] = 0x7C00;
            t.shift[E] = 24;
        }
        else
        {
            t.base[E] = 0x7C00;
            t.shift[E] = 13;
        }
    }
    return t;
}

// Built at compile time: ready before any static initialiser runs.
inline constexpr HalfTables kHalfTables = BuildHalfTables();

inline uint16_t FloatToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    uint32_t exponent = (bits >> 23) & 0xFF;
    uint32_t mantissa = bits & 0x007FFFFF;
    uint16_t half = uint16_t(kHalfTables.base[exponent] + (mantissa >> kHalfTables.shift[exponent]));
    // A NaN whose payload lies only in the low mantissa bits would lose it
    // all and read as infinity: keep it a (quiet) NaN.
    if (exponent == 0xFF && mantissa != 0 && (half & 0x03FF) == 0)
        half |= 0x0200;
    return uint16_t(half | ((bits >> 16) & 0x8000));
}

inline float HalfToFloat(uint16_t h)
{
    uint32_t sign = uint32_t(h & 0x8000) << 16;
    uint32_t exponent = (h >> 10) & 0x1F;
    uint32_t mantissa = h & 0x03FF;
    uint32_t bits;
    if (exponent == 0x1F)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // Subnormal half: normalise into a float.
        int e = 113;
        while ((mantissa & 0x0400) == 0)
        {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (uint32_t(e) << 23) | ((mantissa & 0x03FF) << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}
