#pragma once
// The automatic input's own random generator. The presentation (camera
// shake, sound variants) draws from the engine's generator once per drawn
// frame; were the computer's presses drawn from the same stream, the frame
// rate and whatever the screen shows would steer the battle, and a run
// would part from its headless replay. Same contracts as the engine's
// Range; integer arithmetic only, so every device draws the same numbers.
#include <cstdint>

#include "game/simulation/kernel/SimRandom.h"

namespace zz::game
{
class AutoInputRandom
{
public:
    // [min, max) for min < max, (max, min] for min > max, min when equal.
    static int32_t Range(int32_t min, int32_t max);
    // Uniform in [min, max) (or (max, min]); min when equal.
    static float Range(float min, float max);
    // The run's seed. Unseeded, the first draw takes one seed from the engine.
    static void Seed(int32_t seed);
    static bool IsSeeded() { return seeded; }
    // Draws served elsewhere instead (a suite's scripted draws); null: the generator.
    static inline int32_t (*rangeInt)(int32_t, int32_t) = nullptr;
    static inline float (*rangeFloat)(float, float) = nullptr;

private:
    static uint64_t Next();
    static inline SimRandom state{};
    static inline bool seeded = false;
};
} // namespace zz::game
