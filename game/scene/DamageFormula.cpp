/*
 * Works out a hit's damage in a fixed order: defence divides it, a crit scales it, and a weak
 * result gets a small random bonus.
 */
#include "game/scene/DamageFormula.h"

#include <limits>

#include "game/scene/Hurtbox.h"
#include "game/simulation/kernel/SimRandom.h"

namespace zz::game
{

int32_t DamageFormula::ClampToInt32(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t DamageFormula::CritChance(const IHitStats* attacker, int32_t noCrit)
{
    if (noCrit != 0 || attacker == nullptr)
        return 0;
    return attacker->Get(kCritChanceStat);
}

int32_t DamageFormula::Apply(const IHitStats* attacker, int32_t damage, const IHitStats* target, bool crit)
{
    int64_t defence = target != nullptr ? target->Get(kDefenceStat) : 0;
    // Defence 5 gives divisor 150, so damage 300 becomes 200. Defence -10 gives 0, which is kept
    // out of the division.
    int64_t divisor = defence * 10 + 100;
    int64_t d = divisor == 0 ? 0 : (static_cast<int64_t>(damage) * 100) / divisor;
    d = ClampToInt32(d);
    if (crit)
    {
        int64_t critDamage = attacker != nullptr ? attacker->Get(kCritDamageStat) : 0;
        // Half the stat counts as percent, rounded down: 200 with crit damage 50 becomes 200 * 125
        // / 100 = 250.
        d = ClampToInt32(d * (critDamage / 2 + 100) / 100);
    }
    // The generator is drawn from only here, so changing this condition shifts the battle's later
    // random numbers.
    if (d <= 1)
        d += SimRandomSource::Range(2, 4);
    return ClampToInt32(d);
}

Fixed DamageFormula::ScaleFixed(Fixed a, Fixed b, Fixed c)
{
    return Fixed::Multiply(a, Fixed::Multiply(Fixed::Add(Fixed::One, b), c));
}

} // namespace zz::game
