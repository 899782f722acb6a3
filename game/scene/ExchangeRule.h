#pragma once
// ExchangeRule: what one attack kind does against one defender action kind,
// for both sides of the exchange. The ability data answer it through the
// rule source the data tables install; until then every exchange is a
// plain hit.
#include <cstdint>

#include "engine-api/Color.h"

namespace zz::game
{

struct ExchangeRule
{
    int32_t targetOutcome = 0;
    int32_t variant = 0;
    int32_t damagePercent = 100;
    ZazavEngine::Color targetFlashColour{0, 0, 0, 1};
    float targetFlashSeconds = 0.0f;
    int32_t attackerOutcome = 1; // 1: nothing happens to the attacker
    ZazavEngine::Color attackerFlashColour{0, 0, 0, 1};
    float attackerFlashSeconds = 0.0f;
    int32_t eventValue = 0;
    int32_t postsEvent = 0;

    static ExchangeRule PlainHit() { return ExchangeRule{}; }
    static ExchangeRule NoEffect()
    {
        ExchangeRule r;
        r.targetOutcome = 1;
        r.damagePercent = 0;
        return r;
    }
};

// AbilityTable.GetExchangeRule as the exchange calls it.
class IExchangeRuleSource
{
public:
    virtual ~IExchangeRuleSource() = default;
    virtual ExchangeRule GetExchangeRule(int32_t attackKind, int32_t defenderActionKind) = 0;
};

struct ExchangeRules
{
    // Null: the plain-hit preset for every pair.
    static inline IExchangeRuleSource* source = nullptr;
    static ExchangeRule Get(int32_t attackKind, int32_t defenderActionKind)
    {
        return source != nullptr ? source->GetExchangeRule(attackKind, defenderActionKind) : ExchangeRule::PlainHit();
    }
};

} // namespace zz::game
