#pragma once

// Half-precision floats of vertex data (IEEE binary16), converted through
// tables built once at start-up. Unlike the truncating Half.h this rounds:
// half up on the fast path and in the slow routine. Values below 2^-25 in
// magnitude become +0 (the sign is dropped) and a NaN whose payload lies
// only in the 13 dropped bits becomes infinity.

#include <cstdint>
#include <cstring>

namespace halfconvert
{
extern uint32_t g_HalfToFloat[65536];
extern uint16_t g_FloatToHalfBase[512];
extern bool g_TablesBuilt;
} // namespace halfconvert

// The conversion of the cases the base table leaves to code (entry 0):
// subnormal results, zero, overflow, infinity and NaN.
uint16_t HalfFromFloatSlow(uint32_t floatBits);

inline uint16_t HalfFromFloatBits(uint32_t a)
{
    uint16_t entry = halfconvert::g_FloatToHalfBase[a >> 23];
    if (entry != 0)
        return uint16_t(entry + (((a & 0x7fffffu) + 4096u) >> 13));
    return HalfFromFloatSlow(a);
}

inline uint16_t FloatToHalfRounded(float f)
{
    if (f == 0.0f)
        return 0;
    uint32_t a;
    std::memcpy(&a, &f, 4);
    return HalfFromFloatBits(a);
}

inline uint32_t HalfToFloatBits(uint16_t h) { return halfconvert::g_HalfToFloat[h]; }

inline float HalfToFloatRounded(uint16_t h)
{
    float f;
    std::memcpy(&f, &halfconvert::g_HalfToFloat[h], 4);
    return f;
}
