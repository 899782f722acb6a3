#pragma once
// The ability table's exchange rules: AbilityTable.GetExchangeRule over the
// table's 6 x 6 pair matrix, as the combat exchange asks for them. The
// first channel of a cell is the target's side, the second the attacker's.
#include <cstdint>

#include "game/scene/ExchangeRule.h"

namespace zz::game
{

class AbilityTable;
struct PairEffectCell;

class AbilityExchangeRules final : public IExchangeRuleSource
{
public:
    static constexpr const char* kBadAttackKind = "AbilityTable: no exchange rule for attack kind ";

    // Attack kinds outside 1..6 (with a warning) and defender kind 15 give
    // the no-interaction rule; defender kinds 1..6 the matrix cell (the
    // plain hit where no row set it); any other defender kind the plain hit.
    ExchangeRule GetExchangeRule(int32_t attackKind, int32_t defenderActionKind) override;
    static ExchangeRule GetExchangeRule(const AbilityTable* table, int32_t attackKind, int32_t defenderActionKind);
    static ExchangeRule FromCell(const PairEffectCell& cell);

    // Makes the table the exchange's rule source.
    static void Install();
};

} // namespace zz::game
