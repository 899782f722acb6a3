/*
 * Draws ranged integers and floats for the automatic input from one shared stream that seeds
 * itself on first use. An installed scripted draw answers first and leaves that stream untouched.
 */
#include "game/scene/autoinput/AutoInputRandom.h"

#include <limits>

#include "engine-api/Random.h"

namespace zz::game
{
void AutoInputRandom::Seed(int32_t seed)
{
    state.Seed(seed);
    seeded = true;
}

uint64_t AutoInputRandom::Next()
{
    if (!seeded)
        Seed(ZazavEngine::Random::Range(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return state.Next();
}

int32_t AutoInputRandom::Range(int32_t min, int32_t max)
{
    if (rangeInt != nullptr)
        return rangeInt(min, max);
    // Equal bounds return before a number is drawn, so the stream does not advance and the span
    // below cannot be 0.
    if (min == max)
        return min;
    // The span in 64 bits: the widest range does not wrap.
    const uint64_t span = min < max ? static_cast<uint64_t>(static_cast<int64_t>(max) - min)
                                    : static_cast<uint64_t>(static_cast<int64_t>(min) - max);
    // From min 5 to max 2 the span is 3, so the result is 5, 4 or 3.
    const int64_t r = static_cast<int64_t>(Next() % span);
    return static_cast<int32_t>(min < max ? min + r : min - r);
}

float AutoInputRandom::Range(float min, float max)
{
    if (rangeFloat != nullptr)
        return rangeFloat(min, max);
    if (min == max)
        return min;
    // 24 bits: every value is exact in a float, below 1.
    const float u = static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f);
    const float d = max - min;
    return min + d * u;
}
} // namespace zz::game
