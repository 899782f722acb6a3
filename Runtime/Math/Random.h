#pragma once

// xorshift128 generators (shifts 11, 8, 19). Not synchronised: the global
// generator is meant for the main thread.

#include <cstdint>

struct RandomGenerator
{
    uint32_t x, y, z, w;

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Get()
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

// Four independent lanes, component-major, for four-wide evaluation.
struct RandomGeneratorX4
{
    uint32_t x[4], y[4], z[4], w[4];

    // Lane k is seeded with seed + 367*k.
    void Seed(uint32_t seed);
    void Get(uint32_t out[4]);
};

RandomGenerator& GetGlobalRandom();
// From the calendar time in seconds; also done once at start-up.
void SeedGlobalRandom();
