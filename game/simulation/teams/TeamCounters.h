#pragma once
// The team's counter block: the first 72 bytes of its frame state, plain
// little-endian values copied raw into snapshots, and the report items the
// battle's per-team report takes from it. Explicit padding fields keep every
// byte defined, so snapshots and the state hash see no stray bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace zz::game
{

// One named integer of a report; a new item's key is empty.
struct TeamReportItem
{
    std::string key;
    int32_t value = 0;
};

struct TeamCounters
{
    static constexpr int32_t kGroupSize = 11;
    static constexpr int32_t kSingleCount = 14;
    static constexpr int32_t kTotalCount = 4;
    static constexpr int32_t kItemCount = 3 + 3 * kGroupSize + kSingleCount + kTotalCount;

    // What the statistics keep in the singles and the totals.
    enum Single : int32_t
    {
        CategoryA, // categories 0 and 1
        CategoryB, // 2 and 3
        CategoryC, // 4
        CategoryD, // 5
        FlaggedAttacks,
        Skills,
        ProjectileContacts,
        ExchangeType1,
        ExchangeType2,
        ExchangeType3,
        ExchangeC,
        Outcome1,
        Outcome2,
        Outcome3,
    };
    enum Total : int32_t
    {
        DamageTotal,
        DamageKind1,
        DamageFlagged,
        EnergySpent,
    };

    uint8_t a = 0; // streaks ended
    uint8_t b = 0; // best streak
    uint8_t reserved0[2] = {};
    int32_t c = 0;                   // best streak damage
    uint8_t groupA[kGroupSize] = {}; // attacks of type 1 by level
    uint8_t groupB[kGroupSize] = {}; // type 2
    uint8_t groupC[kGroupSize] = {}; // type 3
    uint8_t singles[kSingleCount] = {};
    uint8_t reserved1 = 0;
    int32_t totals[kTotalCount] = {};

    // The 54 items: a, b, c, the three groups by level, the singles, the totals.
    void AppendItems(std::vector<TeamReportItem>& list) const;

    static constexpr const char* kKeyA = "ComboCount";
    static constexpr const char* kKeyB = "MaxCombo";
    static constexpr const char* kKeyC = "MaxComboDamage";
    static constexpr const char* kPrefixA = "AttackTypeA_Lv";
    static constexpr const char* kPrefixB = "AttackTypeB_Lv";
    static constexpr const char* kPrefixC = "AttackTypeC_Lv";
    static const char* const kSingleKeys[kSingleCount];
    static const char* const kTotalKeys[kTotalCount];
};

static_assert(std::is_standard_layout_v<TeamCounters> && std::is_trivially_copyable_v<TeamCounters>);
static_assert(sizeof(TeamCounters) == 72 && offsetof(TeamCounters, c) == 4 && offsetof(TeamCounters, groupA) == 8 &&
              offsetof(TeamCounters, groupB) == 19 && offsetof(TeamCounters, groupC) == 30 &&
              offsetof(TeamCounters, singles) == 41 && offsetof(TeamCounters, totals) == 56);

} // namespace zz::game
