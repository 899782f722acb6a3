// The hit template: base scaling, the on-hit chance, the row copy and the
// target filter.
#include <gtest/gtest.h>

#include "game/data/records/TableRecords.h"
#include "game/simulation/kernel/SimRandom.h"
#include "tests/game/simulation/effects/EffectsTestWorld.h"

namespace
{
using namespace effects_test;
using effects_test::StatusEffect;

// The base is in hundredths: 10000 at level 3, grade 2 and k 5 gives 120, the plain 100 raised by
// a fifth. At level 1 and grade 1 nothing is added, so k 5 and k 40 both turn 250 into 2, the
// fraction dropped. Below that the result shrinks: 1000 at level 0 and grade 0 gives 7, not 10.
TEST(HitTemplateTest, ScaleBaseGrowsByLevelAndGradeTruncating)
{
    struct Case
    {
        int32_t base, level, grade, k, expected;
    };
    for (Case c : std::vector<Case>{{250, 1, 1, 5, 2},
                                    {250, 1, 1, 40, 2},
                                    {250, 3, 2, 5, 3},
                                    {10000, 3, 2, 5, 120},
                                    {-250, 3, 2, 5, -3},
                                    {1000, 0, 0, 10, 7}})
        EXPECT_EQ(HitTemplate::ScaleBase(c.base, c.level, c.grade, c.k), c.expected)
            << c.base << " " << c.level << " " << c.grade << " " << c.k;
    // A null pointer throws instead of counting as a base of zero.
    EXPECT_THROW(HitTemplate::ScaleBase(nullptr, 1, 1), NullReferenceError);
}

// A roll passes when it is at or below the chance: with 30, a roll of 30 passes and 31 fails. The
// lowest roll, 1, already fails a chance of 0 or less.
TEST(HitTemplateTest, StatusChanceIsAPercentOfRollsFromOneToHundred)
{
    struct Case
    {
        int32_t chance, roll;
        bool passes;
    };
    for (Case c : std::vector<Case>{
             {100, 100, true}, {100, 1, true}, {0, 1, false}, {-5, 1, false}, {30, 30, true}, {30, 31, false}})
        EXPECT_EQ(HitTemplate::StatusRollPasses(c.chance, c.roll), c.passes) << c.chance << " " << c.roll;

    HitTemplate always, never;
    always.statusChance = 100;
    never.statusChance = 0;
    SimRandomSource::Seed(77);
    // The draws are compared as a difference, so the counter need not start at zero. A chance of
    // 100 still draws, which gives one draw in each of the 200 rounds.
    const int32_t draws = SimRandomSource::GetDrawCount();
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_TRUE(always.RollStatusEffects());
        EXPECT_FALSE(never.RollStatusEffects());
    }
    // Chance 0 draws nothing, so it does not shift later rolls.
    EXPECT_EQ(SimRandomSource::GetDrawCount() - draws, 200);
}

TEST(HitTemplateTest, CopyFromTakesTheRowsValuesIntoFreshHolders)
{
    SkillRecord row;
    row.set_Key(u"Punch");
    row.set_ValueA(4);
    row.set_HitKind(9);
    row.set_ValueB(6);
    row.set_EffectChance(35);
    row.set_ShakeATime(0.5f);
    row.set_PushDistance(12);
    row.set_EffectSides(SharedList<int32_t>{0, 1});
    row.set_EffectKeys(SharedList<Text>{u"Burn", u"Slow"});

    HitTemplate fresh;
    EXPECT_EQ(fresh.rowValue3, 2);
    EXPECT_EQ(fresh.rowValue7, 1);
    EXPECT_EQ(fresh.copied, HitTemplate::kNew);

    HitTemplate t;
    // The damage of 500 shows that CopyFrom resets what was set before it. The old holder is
    // remembered to prove that a new one replaces it, rather than the old one being written over.
    t.damage = 500;
    const auto oldHolder = t.offsetHolder;
    t.CopyFrom(&row);
    EXPECT_EQ(t.row, &row);
    EXPECT_EQ(t.damage, 0);
    EXPECT_EQ(t.copied, HitTemplate::kFromRow);
    EXPECT_EQ(t.name, u"Punch");
    EXPECT_EQ(t.rowValue0, 4);
    EXPECT_EQ(t.rowValue3, 9);
    EXPECT_EQ(t.rowValue7, 6);
    EXPECT_EQ(t.statusChance, 35);
    EXPECT_EQ(t.vectorA->y, 0.5f);
    EXPECT_EQ(t.offsetHolder->value0, 12);
    EXPECT_EQ(t.offsetHolder->value1, 0);
    EXPECT_NE(t.offsetHolder, oldHolder);
    EXPECT_EQ(t.multiplier.raw, 0);
    EXPECT_EQ(*t.statusTargets, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(*t.statusKeys, (std::vector<Text>{u"Burn", u"Slow"}));

    // The template's lists are its own: the row's later changes stay out.
    row.get_EffectKeys().push_back(u"Stun");
    row.get_EffectSides()[0] = 5;
    EXPECT_EQ(t.statusKeys->size(), 2u);
    EXPECT_EQ((*t.statusTargets)[0], 0);
    HitTemplate second;
    second.CopyFrom(&row);
    EXPECT_NE(second.statusKeys, t.statusKeys);

    // A clone is member-wise: the holders are shared.
    auto clone = t.Clone();
    EXPECT_EQ(clone->statusKeys, t.statusKeys);
    EXPECT_EQ(clone->name, u"Punch");
    EXPECT_THROW(t.CopyFrom(nullptr), NullReferenceError);
}

// Units are compared with sourceUnit: mode 0 takes both, 1 the source alone, 2 the other alone and
// 3 neither.
TEST(HitTemplateTest, TargetModeFiltersBySourceUnit)
{
    HitTemplate t;
    t.sourceUnit = FakeUnit(0);
    struct Case
    {
        int32_t mode;
        bool source, other;
    };
    for (Case c : std::vector<Case>{{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false}})
    {
        t.targetMode = c.mode;
        EXPECT_EQ(t.MatchesTarget(FakeUnit(0)), c.source) << c.mode;
        EXPECT_EQ(t.MatchesTarget(FakeUnit(1)), c.other) << c.mode;
    }
}

} // namespace
