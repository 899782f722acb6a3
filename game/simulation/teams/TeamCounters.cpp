/*
 * Turns the counter block into the named integers of a team report. The key tables pair with the
 * singles and totals arrays by position, and AppendItems adds its items in one fixed order behind
 * whatever the list already holds.
 */
#include "game/simulation/teams/TeamCounters.h"

namespace zz::game
{

// Entry i names singles[i], so the order must follow the Single enum; a swapped pair would report
// values under the wrong key.
const char* const TeamCounters::kSingleKeys[kSingleCount] = {
    "AttackCategoryA", "AttackCategoryB",    "AttackCategoryC", "AttackCategoryD", "FlaggedAttackCount",
    "SkillCount",      "ProjectileHitCount", "ExchangeTypeA",   "ExchangeTypeB",   "ExchangeTypeC",
    "ExchangeOther",   "ExchangeResultA",    "ExchangeResultB", "ExchangeResultC",
};

const char* const TeamCounters::kTotalKeys[kTotalCount] = {
    "DamageTotal",
    "DamageClassA",
    "DamageToMarked",
    "EnergyUsed",
};

namespace
{
void Append(std::vector<TeamReportItem>& list, std::string key, int32_t value)
{
    TeamReportItem& item = list.emplace_back();
    item.key = std::move(key);
    item.value = value;
}

void AppendGroup(std::vector<TeamReportItem>& list, const char* prefix, const uint8_t (&group)[TeamCounters::kGroupSize])
{
    // The index is the level: groupA[3] comes out as AttackTypeA_Lv3, and the last key of a group
    // ends in 10.
    for (int32_t n = 0; n < TeamCounters::kGroupSize; ++n)
        Append(list, std::string(prefix) + std::to_string(n), group[n]);
}
} // namespace

void TeamCounters::AppendItems(std::vector<TeamReportItem>& list) const
{
    list.reserve(list.size() + kItemCount);
    Append(list, kKeyA, a);
    Append(list, kKeyB, b);
    Append(list, kKeyC, c);
    AppendGroup(list, kPrefixA, groupA);
    AppendGroup(list, kPrefixB, groupB);
    AppendGroup(list, kPrefixC, groupC);
    for (int32_t i = 0; i < kSingleCount; ++i)
        Append(list, kSingleKeys[i], singles[i]);
    for (int32_t i = 0; i < kTotalCount; ++i)
        Append(list, kTotalKeys[i], totals[i]);
}

} // namespace zz::game
