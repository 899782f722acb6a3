#pragma once
// The damage arithmetic of a hit: defence, crit and the floor of a weak
// hit. Products are taken on 64 bits and results clamped to int32, so a big
// attack never wraps into a negative or tiny number.
#include <cstdint>

#include "game/simulation/kernel/Fixed.h"

namespace zz::game
{

class IHitStats;

struct DamageFormula
{
    static constexpr int32_t kDefenceStat = 1;
    static constexpr int32_t kCritDamageStat = 9;
    static constexpr int32_t kCritChanceStat = 11;

    static int32_t CritChance(const IHitStats* attacker, int32_t noCrit);
    // A result of 1 or less gains 2 or 3 from the battle's generator.
    static int32_t Apply(const IHitStats* attacker, int32_t damage, const IHitStats* target, bool crit);
    // a * ((1 + b) * c).
    static Fixed ScaleFixed(Fixed a, Fixed b, Fixed c);
    static int32_t ClampToInt32(int64_t value);
};

} // namespace zz::game
