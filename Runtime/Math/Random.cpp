/*
 * Seeds and steps four xorshift lanes side by side, and owns the global generator, which a static
 * object seeds from the clock during start-up.
 */
#include "Runtime/Math/Random.h"

#include <ctime>

void RandomGeneratorX4::Seed(uint32_t seed)
{
    for (int k = 0; k < 4; ++k)
    {
        RandomGenerator lane;
        lane.SetSeed(seed + 367u * uint32_t(k));
        x[k] = lane.x;
        y[k] = lane.y;
        z[k] = lane.z;
        w[k] = lane.w;
    }
}

void RandomGeneratorX4::Get(uint32_t out[4])
{
    for (int k = 0; k < 4; ++k)
    {
        uint32_t t = x[k] ^ (x[k] << 11);
        x[k] = y[k];
        y[k] = z[k];
        z[k] = w[k];
        w[k] = w[k] ^ (w[k] >> 19) ^ t ^ (t >> 8);
        out[k] = w[k];
    }
}

namespace
{
// Constant-initialised, so static constructors running before the seeder find a non-zero state;
// all zeros would yield only zeros.
RandomGenerator g_GlobalRandom = {0, 1, 1812433254u, 0};

struct GlobalRandomSeeder
{
    GlobalRandomSeeder() { SeedGlobalRandom(); }
} g_GlobalRandomSeeder;
} // namespace

RandomGenerator& GetGlobalRandom()
{
    return g_GlobalRandom;
}

void SeedGlobalRandom()
{
    g_GlobalRandom.SetSeed(uint32_t(std::time(nullptr)));
}
