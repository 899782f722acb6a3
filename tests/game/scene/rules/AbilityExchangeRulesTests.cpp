// The exchange rules the ability table's pair matrix gives the combat
// exchange: which cell a pair reads, the presets, and how a cell's two
// channels become the target's and the attacker's side.
#include <gtest/gtest.h>

#include <string>

#include "game/data/tables/DataTables.h"
#include "game/scene/AbilityExchangeRules.h"
#include "tests/game/data/tables/TableRowsFixture.h"

namespace zz::game
{
namespace
{

using AbilityExchangeRulesTest = TableRowsFixture;

TEST_F(AbilityExchangeRulesTest, APairReadsItsCellOrAPreset)
{
    Load(R"(
row PairEffectRecordList RowKind=1 ColumnKind=3 Value=0 Amount1=2 Param1=1 Color1=8080FF Time1Ms=200
row PairEffectRecordList RowKind=2 ColumnKind=1 Value=120 Amount2=4 Param2=9 Color2=FF0000 Time2Ms=500
)");
    const AbilityTable* table = AbilityTable::get_Instance();
    // Blocked: no damage, the target's outcome and flash; the attacker untouched.
    ExchangeRule guard = AbilityExchangeRules::GetExchangeRule(table, 1, 3);
    EXPECT_EQ(guard.damagePercent, 0);
    EXPECT_EQ(guard.targetOutcome, 2);
    EXPECT_EQ(guard.variant, 1);
    EXPECT_FLOAT_EQ(guard.targetFlashSeconds, 0.2f);
    EXPECT_FLOAT_EQ(guard.targetFlashColour.r, 128.0f / 255.0f);
    EXPECT_EQ(guard.attackerOutcome, 1);
    EXPECT_EQ(guard.postsEvent, 0);
    // A counter: the second channel is the attacker's, its parameter the event.
    ExchangeRule counter = AbilityExchangeRules::GetExchangeRule(table, 2, 1);
    EXPECT_EQ(counter.damagePercent, 120);
    EXPECT_EQ(counter.targetOutcome, 0);
    EXPECT_EQ(counter.attackerOutcome, 4);
    EXPECT_FLOAT_EQ(counter.attackerFlashSeconds, 0.5f);
    EXPECT_EQ(counter.eventValue, 9);
    EXPECT_EQ(counter.postsEvent, 1);

    struct Case
    {
        int32_t attack, defender;
        bool noEffect; // else the plain hit
    };
    for (Case c : {Case{1, 1, false},   // a pair no row set
                   Case{1, 0, false},   // a defender in no kind
                   Case{3, 7, false},   // a defender kind past the matrix
                   Case{2, 15, true}})  // the defender takes no part
    {
        ExchangeRule r = AbilityExchangeRules::GetExchangeRule(table, c.attack, c.defender);
        const ExchangeRule expected = c.noEffect ? ExchangeRule::NoEffect() : ExchangeRule::PlainHit();
        EXPECT_EQ(r.targetOutcome, expected.targetOutcome) << c.attack << " " << c.defender;
        EXPECT_EQ(r.damagePercent, expected.damagePercent) << c.attack << " " << c.defender;
        EXPECT_EQ(r.attackerOutcome, expected.attackerOutcome) << c.attack << " " << c.defender;
    }
    // Without a table every pair of valid kinds is a plain hit.
    EXPECT_EQ(AbilityExchangeRules::GetExchangeRule(nullptr, 1, 3).damagePercent, 100);
}

TEST_F(AbilityExchangeRulesTest, AnAttackOfNoKindHasNoEffectAndIsNamed)
{
    Load("row PairEffectRecordList RowKind=1 ColumnKind=1 Value=150\n");
    for (int32_t kind : {0, 7, -1})
    {
        warnings.clear();
        ExchangeRule r = AbilityExchangeRules::GetExchangeRule(AbilityTable::get_Instance(), kind, 1);
        EXPECT_EQ(r.targetOutcome, 1) << kind;
        EXPECT_EQ(r.damagePercent, 0) << kind;
        EXPECT_EQ(r.attackerOutcome, 1) << kind;
        ASSERT_EQ(warnings.size(), 1u) << kind;
        EXPECT_EQ(warnings[0], AbilityExchangeRules::kBadAttackKind + std::to_string(kind));
    }
}

TEST_F(AbilityExchangeRulesTest, TheInstalledSourceAnswersTheExchange)
{
    Load("row PairEffectRecordList RowKind=1 ColumnKind=4 Value=80\n");
    IExchangeRuleSource* before = ExchangeRules::source;
    AbilityExchangeRules::Install();
    EXPECT_EQ(ExchangeRules::Get(1, 4).damagePercent, 80);
    EXPECT_EQ(ExchangeRules::Get(1, 2).damagePercent, 100);
    ExchangeRules::source = before;
}

} // namespace
} // namespace zz::game
