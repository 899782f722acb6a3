#pragma once

// A running maximum and total of float samples (frame times, tick numbers).

#include <algorithm>
#include <cstdint>

namespace zz::game
{
struct RunningStat
{
    float max = 0;
    float total = 0;

    void Reset() { max = total = 0; }
    void Clear() { Reset(); }
    // The new total.
    float Add(float x)
    {
        max = std::max(max, x);
        total += x;
        return total;
    }
    float Average(int32_t count) const { return count > 0 ? total / float(count) : 0.0f; }
};
} // namespace zz::game
