#pragma once

// The xorshift128 generator of the particle code: seeding chains each word
// from the previous one, a step returns the new w, and a random factor is the
// low 23 bits scaled into [0, 1].

#include <cstdint>
#include <cstring>

struct Xorshift128
{
    uint32_t x, y, z, w;
};

inline Xorshift128 SeedXorshift128(uint32_t seed)
{
    Xorshift128 r;
    r.x = seed;
    r.y = r.x * 1812433253u + 1u;
    r.z = r.y * 1812433253u + 1u;
    r.w = r.z * 1812433253u + 1u;
    return r;
}

inline uint32_t NextXorshift128(Xorshift128& r)
{
    const uint32_t t = r.x ^ (r.x << 11);
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = r.w ^ (r.w >> 19) ^ t ^ (t >> 8);
    return r.w;
}

// 0x7FFFFF times the float just above 1/8388608 reaches 1.0 exactly.
inline float RandomFactorFromBits(uint32_t bits)
{
    const uint32_t scaleBits = 0x34000001u;
    float scale;
    std::memcpy(&scale, &scaleBits, sizeof(scale));
    return float(bits & 0x7FFFFFu) * scale;
}

// Four generators stepped together, one lane per particle of a group of four.
struct Xorshift128x4
{
    Xorshift128 lane[4] = {SeedXorshift128(0), SeedXorshift128(0), SeedXorshift128(0), SeedXorshift128(0)};
};

// Lane i starts from seed + 367 i.
inline Xorshift128x4 SeedXorshift4(uint32_t seed)
{
    Xorshift128x4 r;
    for (uint32_t i = 0; i < 4; ++i)
        r.lane[i] = SeedXorshift128(seed + 367u * i);
    return r;
}
