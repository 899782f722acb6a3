/*
 * Turns an attack kind and a defender's action kind into the rule for the exchange: the kinds are
 * checked, one cell of the ability table is read and its fields are copied across. The member
 * lookup only fetches the table and hands over to the static overload, which makes the decisions.
 */
#include "game/scene/AbilityExchangeRules.h"

#include <string>

#include "game/data/tables/DataTables.h"
#include "game/flow/DataTableManager.h"

namespace zz::game
{

ExchangeRule AbilityExchangeRules::FromCell(const PairEffectCell& cell)
{
    ExchangeRule rule;
    rule.damagePercent = cell.value;
    rule.targetOutcome = cell.amount1;
    rule.variant = cell.param1;
    rule.targetFlashColour = cell.color1;
    rule.targetFlashSeconds = cell.time1;
    // An unused second channel leaves the attacker alone.
    rule.attackerOutcome = cell.enabled2 ? cell.amount2 : 1;
    rule.attackerFlashColour = cell.color2;
    rule.attackerFlashSeconds = cell.time2;
    rule.eventValue = cell.param2;
    // The value doubles as the switch: param2 of 7 posts event value 7, while 0 means no event.
    rule.postsEvent = cell.param2 != 0 ? 1 : 0;
    return rule;
}

ExchangeRule AbilityExchangeRules::GetExchangeRule(const AbilityTable* table, int32_t attackKind,
                                                   int32_t defenderActionKind)
{
    if (!AbilityTable::IsValidKind(attackKind))
    {
        TableWarning(kBadAttackKind + std::to_string(attackKind));
        return ExchangeRule::NoEffect();
    }
    // Kind 15 lies outside 1..6, so it has to be caught before the range test below, which would
    // make it a plain hit.
    if (defenderActionKind == 15)
        return ExchangeRule::NoEffect();
    if (table == nullptr || !AbilityTable::IsValidKind(defenderActionKind))
        return ExchangeRule::PlainHit();
    const PairEffect* cell = table->GetPairEffect(attackKind, defenderActionKind);
    return cell != nullptr ? FromCell(cell->get_Cell()) : ExchangeRule::PlainHit();
}

ExchangeRule AbilityExchangeRules::GetExchangeRule(int32_t attackKind, int32_t defenderActionKind)
{
    return GetExchangeRule(AbilityTable::InstanceIfExists(), attackKind, defenderActionKind);
}

void AbilityExchangeRules::Install()
{
    // Static, so the pointer stored in the source stays valid after this call.
    static AbilityExchangeRules rules;
    ExchangeRules::source = &rules;
}

} // namespace zz::game
