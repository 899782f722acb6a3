// The combat exchange against recording fighters: the rule outcomes, the
// damage arithmetic (with the wide products), crits and their draw, heavy
// reactions and counters, knockback, the hit-type-one feedback, the
// reaction clip table and the target tests.
#include <gtest/gtest.h>

#include "game/flow/EventBus.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/DamageFormula.h"
#include "game/scene/HitResolver.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/simulation/kernel/SimRandom.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/HitFakes.h"

namespace
{
using namespace zz::game;
using game_test::FakeFighter;

// One attack, two fighters and recorders for the rules and the presentation. The resolver reaches
// the recorders through static hooks, so they are set before each test and taken back after it.
class HitResolverTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        HitPresentation::Install(&show);
        ExchangeRules::source = &rules;
        // A fixed seed makes the draws the same on every run. The tests count draws, because one
        // draw more or less shifts all later ones.
        SimRandomSource::Seed(1234);
        attack.damage = 100;
        attack.hitType = 2;
        attack.attackKind = 1;
        // The fighters record twice these values: a plain hit pauses for 2 * 3 = 6 and a heavy
        // reaction or a counter for 2 * 6 = 12.
        attack.pauseTicks = 3;
        attack.bigPauseTicks = 6;
        attack.owner = &attacker;
        // The two effects differ in kind, so the recorded kind tells whether the plain or the big
        // one was played.
        attack.cameraEffect.kind = 1;
        attack.bigCameraEffect.kind = 2;
        attacker.position = FixedVector3::FromRaw(0, 0, 0);
        // The attacker stands at 0, the hit point at 400 and the target at 500, so a push away
        // from the source has a positive x.
        target.position = FixedVector3::FromRaw(500, 0, 0);
        attack.hitPoint = FixedVector3::FromRaw(400, 0, 0);
    }
    // The hooks hold plain pointers to members of this fixture and must be cleared before it is
    // destroyed. The base class is torn down last, in the reverse order of the setup.
    void TearDown() override
    {
        HitPresentation::Install(nullptr);
        ExchangeRules::source = nullptr;
        NameHashTable::Clear();
        GameTestWorld::TearDown();
    }

    game_test::RecordingHitPresentation show;
    game_test::FixedRuleSource rules;
    FakeFighter attacker;
    FakeFighter target;
    AttackInfo attack;
};

TEST_F(HitResolverTest, APlainHitDamagesTriggersPausesAndPlaysTheCameraEffect)
{
    HitResolver::ResolveHit(&attack, &target);

    ASSERT_EQ(rules.asked.size(), 1u);
    EXPECT_EQ(rules.asked[0], std::make_pair(1, 0));
    ASSERT_EQ(target.received.size(), 1u);
    const HitRecord& hit = target.received[0];
    EXPECT_EQ(hit.GetAmount(), 100);
    EXPECT_EQ(hit.GetDisplayWeight(), 100);
    EXPECT_EQ(hit.GetHitClass(), 2);
    EXPECT_EQ(hit.GetSourceKind(), 1);
    // The trigger code is derived from the hit type. The side that strikes gets the code itself,
    // the side that is struck gets the code plus one.
    int32_t s = HitResolver::TriggerCode(2);
    // Both lists are in firing order, and each code of the target is one above the attacker's code
    // at the same place: 3 and 4, 31 and 32, s and s + 1.
    EXPECT_EQ(attacker.triggers, (std::vector<int32_t>{3, 31, s}));
    EXPECT_EQ(target.triggers, (std::vector<int32_t>{4, 32, s + 1}));
    EXPECT_EQ(attacker.broadcasts, std::vector<int32_t>{1});
    EXPECT_EQ(target.broadcasts, std::vector<int32_t>{2});
    EXPECT_EQ(target.clips, std::vector<Text>{HitResolver::GetReactionClip(2, false, 0, false)});
    EXPECT_EQ(target.flashes.size(), 1u);
    EXPECT_EQ(attacker.pauses, (std::vector<std::pair<int32_t, int32_t>>{{6, Hurtbox::kAttackerRole}}));
    EXPECT_EQ(target.pauses, (std::vector<std::pair<int32_t, int32_t>>{{6, Hurtbox::kTargetRole}}));
    EXPECT_EQ(attacker.attacksCounted, std::vector<int32_t>{1});
    EXPECT_EQ(show.cameraKinds, std::vector<int32_t>{1});
    EXPECT_TRUE(show.events.empty());
}

// With this rule the exchange must end before anything can be seen from outside: no record,
// trigger, pause, camera effect or event, even though the rule asks for an event.
TEST_F(HitResolverTest, RuleOutcomesOneAndOneChangeNothing)
{
    rules.rule = ExchangeRule::NoEffect();
    rules.rule.postsEvent = 1;
    // The early end must also come before the crit draw, or an exchange without effect would still
    // move the random sequence.
    int32_t draws = SimRandomSource::GetDrawCount();
    HitResolver::ResolveHit(&attack, &target);
    EXPECT_TRUE(target.received.empty());
    EXPECT_TRUE(target.triggers.empty() && attacker.triggers.empty());
    EXPECT_TRUE(show.events.empty() && show.cameraKinds.empty());
    EXPECT_TRUE(target.pauses.empty() && attacker.pauses.empty());
    EXPECT_EQ(SimRandomSource::GetDrawCount(), draws);

    // A dead attacker with a counter outcome does nothing either.
    rules.rule.attackerOutcome = 4;
    attacker.live = false;
    HitResolver::ResolveHit(&attack, &target);
    EXPECT_TRUE(target.received.empty() && show.events.empty());
}

// A guarded hit still delivers a record to the target, but with amount 0 and hit class 0, and the
// guard reaction takes the place of the clip. The event the rule asks for is posted all the same.
TEST_F(HitResolverTest, OutcomeTwoGivesNoDamageNoClipAndNoKnockback)
{
    rules.rule.targetOutcome = 2;
    rules.rule.postsEvent = 1;
    rules.rule.eventValue = 7;
    // Without a knock of its own the attack would push nobody anyway, and the check for no
    // knockback would prove nothing.
    attack.knock.x = Fixed::FromInt(2);
    HitResolver::ResolveHit(&attack, &target);
    ASSERT_EQ(target.received.size(), 1u);
    EXPECT_EQ(target.received[0].GetAmount(), 0);
    EXPECT_EQ(target.received[0].GetHitClass(), 0);
    EXPECT_TRUE(target.clips.empty());
    EXPECT_EQ(target.reactions, std::vector<Text>{Text(HitResolver::kGuardReaction)});
    EXPECT_TRUE(target.knocks.empty() && target.faced.empty());
    EXPECT_EQ(show.events, (std::vector<std::pair<int32_t, int32_t>>{{HitResolver::kHitEvent, 7}}));
}

// The weight shown is checked exactly and the amount against a range, since a damage of 1 may end
// as 3 or 4. The base is damage * percent / 100, so 10 * 5 = 50 gives 0 and 100 * 100 = 10000
// gives 100.
TEST_F(HitResolverTest, DamageFollowsPercentDefenceCritAndTheWeakHitFloor)
{
    struct Case
    {
        int32_t damage, percent, defence, critChance, critDamage;
        int32_t base, low, high;
        bool spawns;
    };
    // Defence 10 halves 100 to 50, and a certain crit with crit damage 100 raises 100 to 150. In
    // the last two rows the product needs more than 32 bits: 30000000 * 100 = 3000000000 divides
    // back to 30000000, while 2000000000 * 200 / 100 = 4000000000 does not fit the result and ends
    // at the largest int32, 2147483647.
    const Case cases[] = {
        {10, 5, 0, 0, 0, 0, 0, 0, false},   // product 50: no defence, crit or effect
        {100, 100, 0, 0, 0, 100, 100, 100, true},
        {100, 100, 10, 0, 0, 100, 50, 50, true},
        {1, 100, 0, 0, 0, 1, 3, 4, true},   // 1 becomes 3 or 4
        {100, 100, 0, 100, 100, 100, 150, 150, true},
        // Products past 32 bits stay exact.
        {30000000, 100, 0, 0, 0, 30000000, 30000000, 30000000, true},
        {2000000000, 200, 0, 0, 0, 2147483647, 2147483647, 2147483647, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damage);
        // New fighters and a new recorder for each row let the counts below start from zero; those
        // of the fixture would add up over the rows.
        FakeFighter p, t;
        game_test::RecordingHitPresentation local;
        HitPresentation::Install(&local);
        rules.rule = ExchangeRule::PlainHit();
        rules.rule.damagePercent = c.percent;
        attack.owner = &p;
        attack.damage = c.damage;
        attack.gaugeGain = 5;
        attack.effectName = u"Spark";
        // Defence is read from the target's stat 1, crit chance and crit damage from the
        // attacker's stats 11 and 9.
        t.stats.values[1] = c.defence;
        p.stats.values[11] = c.critChance;
        p.stats.values[9] = c.critDamage;
        HitResolver::ResolveHit(&attack, &t);
        ASSERT_EQ(t.received.size(), 1u);
        const HitRecord& hit = t.received[0];
        EXPECT_EQ(hit.GetDisplayWeight(), c.base);
        EXPECT_GE(hit.GetAmount(), c.low);
        EXPECT_LE(hit.GetAmount(), c.high);
        // The flag marks a crit. The chance is either 0 or 100 in these rows, so the outcome of
        // the draw is certain.
        EXPECT_EQ(hit.data.tallyFlag, c.critChance > 0 ? 1 : 0);
        EXPECT_EQ(local.anchorSpawns.size(), c.spawns ? 1u : 0u);
        // A base of 0 brings neither the effect nor the gauge; the other rows bring one spawn and
        // the full gain of 5.
        EXPECT_EQ(p.gauge, c.spawns ? 5 : 0);
    }
}

// The crit takes its draw from whether the attacker lives, not from the chance. Skipping it at
// chance 0 would make the random sequence depend on a fighter's stats.
TEST_F(HitResolverTest, TheCritIsDrawnWheneverTheAttackerLives)
{
    int32_t before = SimRandomSource::GetDrawCount();
    HitResolver::ResolveHit(&attack, &target); // chance 0: still one draw
    EXPECT_EQ(SimRandomSource::GetDrawCount(), before + 1);

    attacker.live = false;
    before = SimRandomSource::GetDrawCount();
    HitResolver::ResolveHit(&attack, &target);
    EXPECT_EQ(SimRandomSource::GetDrawCount(), before);
    // Without a live attacker the base damage stands and no gauge is gained.
    EXPECT_EQ(target.received.back().GetAmount(), 100);
    // The one pause comes from the first hit. The dead attacker got none from the second, although
    // the target was still damaged.
    EXPECT_TRUE(attacker.pauses.size() == 1u);
}

// One draw decides for the whole list of effects and not one for each: two effects add a single
// draw to that of the crit.
TEST_F(HitResolverTest, OnHitEffectsGoToTheOwnerOrTheTargetAfterOneDraw)
{
    // The two integers serve as distinct addresses, so each recorded effect can be recognised by
    // its pointer.
    int a = 0, b = 0;
    attack.procChance = 100;
    attack.onHitEffects = {&a, &b};
    // This list runs parallel to the effects: false sends the effect at the same index to the
    // owner, true sends it to the target.
    attack.effectTargetsEnemy = {false, true};
    int32_t before = SimRandomSource::GetDrawCount();
    HitResolver::ResolveHit(&attack, &target);
    EXPECT_EQ(SimRandomSource::GetDrawCount(), before + 2); // crit and proc
    ASSERT_EQ(attacker.effects.size(), 1u);
    EXPECT_EQ(attacker.effects[0].first, &a);
    ASSERT_EQ(target.effects.size(), 1u);
    EXPECT_EQ(target.effects[0].first, &b);
    // The target's effect also carries the attacker as the one it came from.
    EXPECT_EQ(target.effects[0].second, &attacker);
}

// Four hits in turn: the first counts on both counters, the second is refused by the target and
// counts on none, the third finds no second counter, and the fourth finds the source no longer
// live. That leaves 2 and 1.
TEST_F(HitResolverTest, AnAcceptedHitCountsOnTheSourcesCounters)
{
    struct Source final : IHitSource
    {
        bool IsLive() const override { return live; }
        // Index 0 always has a counter, while the other may be null. The resolver must skip a null
        // counter and still count on the first.
        EffectSourceCounter* GetCounter(int32_t i) override { return i == 0 ? &first : (second ? &other : nullptr); }
        bool live = true, second = true;
        EffectSourceCounter first, other;
    } source;
    attack.sourceObject = &source;
    HitResolver::ResolveHit(&attack, &target);
    EXPECT_EQ(source.first.hits, 1);
    EXPECT_EQ(source.other.hits, 1);
    target.accepts = false; // the team refused it
    HitResolver::ResolveHit(&attack, &target);
    source.second = false;
    target.accepts = true;
    HitResolver::ResolveHit(&attack, &target);
    source.live = false;
    HitResolver::ResolveHit(&attack, &target);
    EXPECT_EQ(source.first.hits, 2);
    EXPECT_EQ(source.other.hits, 1);
}

// Hit type 9 is a heavy one, which armour turns into type 1. The knock is set on purpose, to show
// that armour suppresses it.
TEST_F(HitResolverTest, AnArmouredTargetGetsHitTypeOneAndItsFeedbackInsteadOfKnockback)
{
    target.armoured = true;
    attack.hitType = 9;
    attack.knock.x = Fixed::FromInt(2);
    // The feedback row is looked up by name; the fighter finds the one stored under Hero.
    show.rows[u"Hero"] = HitFxRow{u"Sparks", u"", u"clang"};
    HitResolver::ResolveHit(&attack, &target);
    EXPECT_EQ(target.received[0].GetHitClass(), 1);
    EXPECT_TRUE(target.knocks.empty());
    ASSERT_EQ(show.boneSpawns.size(), 1u);
    EXPECT_EQ(show.boneSpawns[0], std::make_pair(Text(u"Sparks"), Text(HitResolver::kDefaultBone)));
    EXPECT_EQ(show.sounds, std::vector<Text>{u"clang"});

    // An unknown sound warns; the effect still spawned.
    show.soundResult = -1;
    // The log keeps its earlier entries, so the test compares the count before and after instead
    // of expecting a fixed number.
    int warnings = game_test::CountLog(2);
    HitResolver::ResolveHit(&attack, &target);
    EXPECT_EQ(game_test::CountLog(2), warnings + 1);
    EXPECT_EQ(show.boneSpawns.size(), 2u);
}

// The struck unit plays a named clip and hands over to its primary unit. From then on the primary
// takes the reaction clip, the flash and the target's pause, and the attacker counts a heavy hit.
TEST_F(HitResolverTest, AHeavyReactionSwitchesToThePrimaryUnitAndUsesTheBigPause)
{
    FakeFighter primary;
    // The cleared flag together with a primary unit is what leads into the heavy path. The attack
    // itself is the same as in the plain hit.
    target.dataFlag = false;
    target.primary = &primary;
    HitResolver::ResolveHit(&attack, &target);
    EXPECT_EQ(target.clips, std::vector<Text>{HitResolver::GetTables().namedClips[6]});
    EXPECT_EQ(show.events, (std::vector<std::pair<int32_t, int32_t>>{{HitResolver::kHeavyReactionEvent, -1}}));
    EXPECT_EQ(target.switches, 1);
    // The last argument is true here and false for a plain hit, so the primary gets the clip from
    // another column of the table.
    EXPECT_EQ(primary.clips, std::vector<Text>{HitResolver::GetReactionClip(2, false, 0, true)});
    EXPECT_TRUE(target.flashes.empty());
    EXPECT_EQ(primary.flashes.size(), 1u);
    EXPECT_EQ(attacker.heavyCounted, 1);
    // The big pause of 6 is used and doubled to 12, and the camera effect is the big one, kind 2.
    EXPECT_EQ(primary.pauses, (std::vector<std::pair<int32_t, int32_t>>{{12, Hurtbox::kTargetRole}}));
    EXPECT_EQ(show.cameraKinds, std::vector<int32_t>{2});

    // With a variant the eighth clip plays and no event is posted.
    FakeFighter t2, p2;
    t2.dataFlag = false;
    t2.primary = &p2;
    // Both hits report to the same recorder, so the event of the first must go before the second
    // is checked.
    show.events.clear();
    rules.rule.variant = 1;
    HitResolver::ResolveHit(&attack, &t2);
    EXPECT_EQ(t2.clips, std::vector<Text>{HitResolver::GetTables().namedClips[7]});
    EXPECT_TRUE(show.events.empty());
}

// In a counter the sides change places for triggers and clips: the target fires 31 and s as the
// striking side, the attacker 32 and s + 1 as the one struck. The opening codes 3 and 4 are
// absent, because the target was never hit.
TEST_F(HitResolverTest, ACounterReactsOnTheAttackerWithoutTouchingTheTarget)
{
    rules.rule.targetOutcome = 1;
    rules.rule.attackerOutcome = 4;
    HitResolver::ResolveHit(&attack, &target);
    EXPECT_TRUE(target.received.empty());
    int32_t s = HitResolver::TriggerCode(2);
    EXPECT_EQ(target.triggers, (std::vector<int32_t>{31, s}));
    EXPECT_EQ(attacker.triggers, (std::vector<int32_t>{32, s + 1}));
    // Counter outcome 4 selects variant 1 of the reaction clip, where a plain hit uses variant 0.
    EXPECT_EQ(attacker.clips, std::vector<Text>{HitResolver::GetReactionClip(2, false, 1, false)});
    EXPECT_EQ(target.countersCounted, std::vector<int32_t>{1});
    // The pauses keep the original roles: the attacker is still paused as attacker although it is
    // the one reacting.
    EXPECT_EQ(attacker.pauses, (std::vector<std::pair<int32_t, int32_t>>{{12, Hurtbox::kAttackerRole}}));
    EXPECT_EQ(target.pauses, (std::vector<std::pair<int32_t, int32_t>>{{12, Hurtbox::kTargetRole}}));

    // An outcome without a counter warns and gives none.
    FakeFighter t2;
    rules.rule.attackerOutcome = 9;
    rules.rule.targetOutcome = 0;
    int warnings = game_test::CountLog(2);
    // Outcome 9 has no counter of its own. The resolver reports that with one warning and credits
    // the target with nothing.
    HitResolver::ResolveHit(&attack, &t2);
    EXPECT_EQ(game_test::CountLog(2), warnings + 1);
    EXPECT_TRUE(t2.countersCounted.empty());
}

// A directional knock keeps its two components and mirrors x by the side the target is on. Any
// other knock turns the length of the vector into a purely horizontal push.
TEST_F(HitResolverTest, KnockbackPushesAwayFromTheSourceScaledByTen)
{
    struct Case
    {
        bool directional;
        int32_t kx, ky, targetX, hitX;
        int32_t pushX, pushY;
    };
    // Scaled by ten, 200 and 100 become 2000 and 1000; on the left side x becomes -2000 while y
    // stays 1000. In the last row the length of (300, 400) is 500, which gives 5000 along x and
    // nothing along y.
    const Case cases[] = {
        {true, 200, 100, 500, 400, 2000, 1000},
        {true, 200, 100, -500, -400, -2000, 1000},
        {false, 300, 400, 500, 400, 5000, 0}, // |K| along the direction
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.targetX);
        FakeFighter t;
        attack.knock = KnockHolder{c.directional, Fixed::FromRaw(c.kx), Fixed::FromRaw(c.ky), Fixed::Zero};
        // The hit point always lies between the attacker at 0 and the body, so the direction is
        // clear: 0, 400, 500 to the right and 0, -400, -500 to the left.
        t.position = FixedVector3::FromRaw(c.targetX, 0, 0);
        attack.hitPoint = FixedVector3::FromRaw(c.hitX, 0, 0);
        HitResolver::ResolveHit(&attack, &t);
        ASSERT_EQ(t.knocks.size(), 1u);
        EXPECT_EQ(t.knocks[0].first.x.raw, c.pushX);
        EXPECT_EQ(t.knocks[0].first.y.raw, c.pushY);
        EXPECT_EQ(t.knocks[0].second, 6);
    }

    // A body that may not be knocked back only turns.
    FakeFighter fixedBody;
    fixedBody.mayKnock = false;
    fixedBody.position = FixedVector3::FromRaw(-900, 0, 0);
    attack.hitPoint = FixedVector3::FromRaw(-100, 0, 0);
    HitResolver::ResolveHit(&attack, &fixedBody);
    EXPECT_TRUE(fixedBody.knocks.empty());
    // The body stands at -900, left of the hit point at -100, and is turned exactly once, with the
    // flag true.
    EXPECT_EQ(fixedBody.faced, std::vector<bool>{true});
}

// The hit type and the first flag choose the row, the variant and the last flag choose one of four
// columns. Types without a row, such as 0 and 15, give an empty name instead of failing.
TEST_F(HitResolverTest, ReactionClipsFollowTheRowTable)
{
    const auto& t = HitResolver::GetTables();
    EXPECT_EQ(HitResolver::GetReactionClip(6, true, 0, false), t.reactionClips[7][0]);
    // The flag moves type 6 to row 7, the row the lookup above has used.
    EXPECT_EQ(HitResolver::ReactionRow(6, true), 7);
    EXPECT_EQ(HitResolver::GetReactionClip(0, false, 0, false), Text());
    EXPECT_EQ(HitResolver::GetReactionClip(15, false, 1, true), Text());
    // Type 2 is in row 1, and variant 1 with the last flag set reaches the last column, 3.
    EXPECT_EQ(HitResolver::GetReactionClip(2, false, 1, true), t.reactionClips[1][3]);
    // There are four columns, 0 to 3, so variant 4 is an error and not an empty name.
    EXPECT_THROW(HitResolver::GetReactionClip(2, false, 4, false), IndexOutOfRangeError);
    // One name for the plain rows, four for the suffixed, two for the last two.
    EXPECT_EQ(t.reactionClipList.size(), 4u * 1 + 11u * 4 + 2u * 2);
    // The list has 4 + 44 + 4 = 52 names for 17 rows. A plain row repeats one name in its columns,
    // and row 15 shares a name between columns 0 and 1 but has another in column 2.
    EXPECT_EQ(t.reactionClips[0][3], t.reactionClips[0][0]);
    EXPECT_EQ(t.reactionClips[15][1], t.reactionClips[15][0]);
    EXPECT_NE(t.reactionClips[15][2], t.reactionClips[15][0]);
}

TEST_F(HitResolverTest, HitTypeHelpersAndTargetTests)
{
    for (int32_t h = 0; h <= 15; ++h)
    {
        // The heavy types form two ranges, 2 to 6 and 9 to 14. Lightening turns each of them into
        // 1 and leaves the rest alone: 5 becomes 1, 7 stays 7.
        bool heavy = (h >= 2 && h <= 6) || (h >= 9 && h <= 14);
        EXPECT_EQ(HitResolver::IsHeavyHitType(h), heavy) << h;
        EXPECT_EQ(HitResolver::LightenHitType(h), heavy ? 1 : h) << h;
    }
    EXPECT_EQ(HitResolver::PromoteHitType(0), 2);
    EXPECT_EQ(HitResolver::PromoteHitType(7), 7);
    EXPECT_EQ(HitResolver::TargetHitType(1, 4, false), 2);
    // The outcome can replace the type of the attack: 9 with outcome 6 becomes 13, and 1 with
    // outcome 4 becomes 2. The last argument forces type 1, as armour does.
    EXPECT_EQ(HitResolver::TargetHitType(9, 6, false), 13);
    EXPECT_EQ(HitResolver::TargetHitType(9, 0, true), 1);

    FakeFighter dead, inactive, invulnerable, stunned, ok;
    dead.live = false;
    inactive.active = false;
    invulnerable.invulnerable = true;
    stunned.hitState = 2;
    // Each fighter differs from the valid one in a single property, so each refusal has one cause.
    // A null target is refused without an error.
    EXPECT_FALSE(HitResolver::CanBeHit(nullptr));
    EXPECT_FALSE(HitResolver::CanBeHit(&dead));
    EXPECT_FALSE(HitResolver::CanBeHit(&inactive));
    EXPECT_FALSE(HitResolver::CanBeHit(&invulnerable));
    EXPECT_FALSE(HitResolver::CanBeHit(&stunned));
    EXPECT_TRUE(CombatExchange::IsValidTarget(&ok));
    // An absent or dead attacker passes, which fits the exchange: a hit still lands at base damage
    // without a live attacker. An attacker that is present but inactive does not pass.
    EXPECT_TRUE(CombatExchange::IsValidAttacker(nullptr));
    EXPECT_TRUE(CombatExchange::IsValidAttacker(&dead));
    EXPECT_FALSE(CombatExchange::IsValidAttacker(&inactive));
}

// The type and the knock are changed in place. The first state takes type 6 to 3; the second takes
// that 3 to 1 and clears the knock.
TEST_F(HitResolverTest, StatesAdjustTheHitType)
{
    FakeFighter u;
    int32_t h = 6;
    FixedVector3 knock = FixedVector3::FromRaw(5, 5, 5);
    u.effectNames = {HitResolver::kArmourBreakState};
    HitResolver::AdjustHitTypeByStates(u, h, knock);
    EXPECT_EQ(h, 3);
    // The state's name has text in front of the mark, so the mark is found inside a name and need
    // not be the whole of it.
    u.effectNames = {Text(u"Big") + HitResolver::kRootedStateMark};
    HitResolver::AdjustHitTypeByStates(u, h, knock);
    EXPECT_EQ(h, 1);
    EXPECT_TRUE(FixedVector3::IsZero(knock));
}

TEST_F(HitResolverTest, EffectHitsAndClipRegistration)
{
    AttackInfo a;
    a.hitType = 7;
    a.damage = 40;
    a.owner = &attacker;
    a.sourceText = u"Poison";
    // An effect's record is built directly, without an exchange: type and damage are taken from
    // the attack as they are, and no crit is flagged.
    HitRecord hit = HitResolver::CreateEffectHit(a, &target, u"Poison");
    EXPECT_EQ(hit.GetHitClass(), 7);
    EXPECT_EQ(hit.GetAmount(), 40);
    EXPECT_EQ(hit.GetSecondName(), u"Poison");
    EXPECT_EQ(hit.data.tallyFlag, 0);

    // The two null cases differ: a missing target is an error, a missing attack is simply ignored.
    EXPECT_THROW(HitResolver::ResolveHit(&a, nullptr), NullReferenceError);
    HitResolver::ResolveHit(nullptr, &target); // an absent attack is ignored

    // An empty table makes sure that the names found below were put there by the call and not by
    // an earlier step.
    NameHashTable::Clear();
    HitResolver::RegisterClipNames();
    const auto& t = HitResolver::GetTables();
    for (const Text& name : t.reactionClipList)
        EXPECT_TRUE(NameHashTable::Contains(name));
    for (const Text& name : t.namedClips)
        EXPECT_TRUE(NameHashTable::Contains(name));
}

// Listens on the event bus and keeps the ids and first values side by side. An event without
// arguments is stored as -1, so both lists keep the same length.
class HitEventRecorder : public script::Object, public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        ids.push_back(id);
        // The first argument is unboxed as an int32, so this listener suits events that box that
        // type.
        values.push_back(args.Length() > 0 ? *static_cast<int32_t*>(script::Unbox(args[0])) : -1);
    }
    std::vector<int32_t> ids, values;
};

TEST_F(HitResolverTest, TheDefaultPresentationPostsTheHitEventsOnTheBus)
{
    // Without an installed presentation the built-in one takes over, and that is the one that
    // posts to the bus.
    HitPresentation::Install(nullptr);
    HitEventRecorder recorder;
    HitEventRecorder* listener = &recorder;
    EventBus::get_Instance()->AddListener(listener);
    FakeFighter primary;
    target.dataFlag = false;
    target.primary = &primary;
    rules.rule.postsEvent = 1;
    rules.rule.eventValue = 12;
    HitResolver::ResolveHit(&attack, &target);
    // The bus is a shared instance that lives longer than this test, while the recorder is a
    // local. It must be removed before it goes out of scope.
    EventBus::get_Instance()->RemoveListener(listener);
    // The event asked for by the rule comes first with its value 12, then the one for the heavy
    // reaction.
    EXPECT_EQ(listener->ids, (std::vector<int32_t>{HitResolver::kHitEvent, HitResolver::kHeavyReactionEvent}));
    EXPECT_EQ(listener->values, (std::vector<int32_t>{12, -1}));
}

TEST(DamageFormulaTest, ScaleFixedAndCritChance)
{
    // Read with 100 raw units to one, this is 2 * (1 + 0.50) * 3 = 9.00, or 900 raw: the middle
    // factor is added to one before it multiplies.
    EXPECT_EQ(DamageFormula::ScaleFixed(Fixed::FromInt(2), Fixed::FromRaw(50), Fixed::FromInt(3)).raw, 900);
    game_test::FakeHitStats stats;
    stats.values[11] = 40;
    EXPECT_EQ(DamageFormula::CritChance(&stats, 0), 40);
    // The stat of 40 counts for 0 as second argument but not for 1, and missing stats mean a
    // chance of 0 and not an error.
    EXPECT_EQ(DamageFormula::CritChance(&stats, 1), 0);
    EXPECT_EQ(DamageFormula::CritChance(nullptr, 0), 0);
}

} // namespace
