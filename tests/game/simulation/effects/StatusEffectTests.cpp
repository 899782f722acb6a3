// Status effects: durations and periods in ticks, stacks and charges,
// sources, category clears, gauge operations, visuals and the snapshot.
#include <gtest/gtest.h>

#include <cstring>

#include "game/network/encoding/GameBinary.h"
#include "tests/game/simulation/effects/EffectsTestWorld.h"

namespace
{
using namespace effects_test;
using effects_test::StatusEffect;

class StatusEffectTest : public EffectsWorld
{
protected:
    void SetUp() override
    {
        EffectsWorld::SetUp();
        // Times are in hundredths of a second at 60 ticks a second, so Duration=150 is 90 ticks.
        // Some rows are uneven or extreme: Mixed has four codes but three values, Cap has a
        // negative ModeValue, and Endless and Backwards sit at the int32 limits.
        Load(R"(
row StatusEffectRecordList Key=Long Duration=150 MaxStacks=3
row StatusEffectRecordList Key=Blink Duration=1 MaxStacks=3
row StatusEffectRecordList Key=Ever Duration=-1 MaxStacks=3
row StatusEffectRecordList Key=Pulse Duration=-1 Period=100 MaxStacks=1 StepCodes=[1] StepValues=[5] StepCodes2=[0]
row StatusEffectRecordList Key=Charged Duration=-1 ChargeTrigger=2 Charges=3 MaxStacks=5 StepCodes=[1] StepValues=[4] StepCodes2=[0]
row StatusEffectRecordList Key=Stack Duration=500 Period=0 MaxStacks=2 StepCodes=[1] StepValues=[7] StepCodes2=[0]
row StatusEffectRecordList Key=Single Duration=500 Period=0 MaxStacks=1 StepCodes=[1] StepValues=[7] StepCodes2=[0]
row StatusEffectRecordList Key=ClearOne Duration=100 Mode=5 ModeKeys=[Long] MaxStacks=1
row StatusEffectRecordList Key=ClearAll Duration=100 Mode=5 MaxStacks=1
row StatusEffectRecordList Key=ClearB Duration=100 Mode=6 ModeKeys=[X,Y] MaxStacks=1
row StatusEffectRecordList Key=Cap Duration=100 Mode=4 ModeValue=-3 MaxStacks=1
row StatusEffectRecordList Key=Mixed Duration=100 Period=0 MaxStacks=1 StepCodes=[2,3,1,1] StepValues=[1,2,3] StepCodes2=[0,0,0,0]
row StatusEffectRecordList Key=Shown Duration=100 MaxStacks=1 AssetName=Glow AssetName2=Chest Color=16744448
row StatusEffectRecordList Key=Endless Duration=2147483647 Period=2147483647 MaxStacks=2147483647 StepCodes=[1] StepValues=[2147483647] StepCodes2=[0]
row StatusEffectRecordList Key=Backwards Duration=-2147483648 Period=-2147483648 MaxStacks=1 StepCodes=[1] StepValues=[-2147483648] StepCodes2=[0]
)");
    }
};

// Blink's single hundredth is 0.6 of a tick and truncates to 0, and so does Ever's -1. Both show 0
// remaining ticks, yet one ends on its first tick and the other never does, so the counter alone
// cannot tell whether an effect is permanent.
TEST_F(StatusEffectTest, DurationsBecomeTicksAndRunOut)
{
    struct Case
    {
        const char16_t* key;
        int32_t remaining;
        bool activeAfterOneTick;
        bool permanent;
    };
    for (Case c : std::vector<Case>{{u"Long", 90, true, false}, {u"Blink", 0, false, false}, {u"Ever", 0, true, true}})
    {
        StatusEffect* e = Applied(c.key);
        EXPECT_EQ(e->GetState().remainingTicks, c.remaining) << TableTextUtf8(c.key);
        EXPECT_EQ(e->IsPermanent(), c.permanent);
        e->Tick();
        EXPECT_EQ(e->IsActive(), c.activeAfterOneTick) << TableTextUtf8(c.key);
    }
    StatusEffect* longOne = Applied(u"Long");
    TickN(longOne, 89);
    EXPECT_TRUE(longOne->IsActive());
    longOne->Tick();
    EXPECT_FALSE(longOne->IsActive());
    EXPECT_EQ(StatusEffect::ToTicks(150), 90);
}

// 35791394 x 60 is 2147483640 and still fits int32; 35791395 x 60 is 2147483700 and does not, so
// the product needs a wider type. Negative values truncate towards zero: INT32_MIN comes to
// -1288490188.8 and becomes -1288490188.
TEST_F(StatusEffectTest, DurationsAndPeriodsAtTheInt32LimitsBecomeTicksWithoutOverflow)
{
    struct Case
    {
        int32_t hundredths, ticks;
    } cases[] = {{150, 90}, {-150, -90}, {35791394, 21474836}, {35791395, 21474837},
                 {INT32_MAX, 1288490188}, {INT32_MIN, -1288490188}};
    for (const Case& c : cases)
        EXPECT_EQ(StatusEffect::ToTicks(c.hundredths), c.ticks) << c.hundredths;

    StatusEffect* endless = Applied(u"Endless");
    EXPECT_EQ(endless->GetState().remainingTicks, 1288490188);
    EXPECT_EQ(endless->GetState().periodCountdown, 1288490188);
    TickN(endless, 3);
    EXPECT_TRUE(endless->IsActive());
    EXPECT_EQ(endless->GetState().remainingTicks, 1288490185);

    // A negative duration is never counted down; a negative period runs every tick.
    StatusEffect* backwards = Applied(u"Backwards");
    EXPECT_EQ(backwards->GetState().remainingTicks, -1288490188);
    const size_t before = world.energy.size();
    TickN(backwards, 3);
    EXPECT_EQ(backwards->GetState().remainingTicks, -1288490188);
    EXPECT_EQ(world.energy.size(), before + 3);
}

// Period=100 is 60 ticks. Sixty ticks spend the countdown and the one after them runs the
// operation, so the first run falls on the 61st. The countdown then starts again, which gives 122
// and 183. Swapping the counting and the check would shift these ticks.
TEST_F(StatusEffectTest, APeriodOfOneSecondRunsEverySixtyOneTicks)
{
    StatusEffect* e = Applied(u"Pulse");
    std::vector<int> runTicks;
    for (int tick = 1; tick <= 200; ++tick)
    {
        const size_t before = world.energy.size();
        e->Tick();
        if (world.energy.size() != before)
            runTicks.push_back(tick);
    }
    EXPECT_EQ(runTicks, (std::vector<int>{61, 122, 183}));
    EXPECT_EQ(e->GetState().applyCount, 3);
    EXPECT_EQ(world.energy, (std::vector<int32_t>{5, 5, 5}));
}

// A trigger of another kind neither runs the operation nor posts. A matching one spends a charge,
// adds 4 energy and posts event 210 with the target and the effect. The third spends the last
// charge and makes the effect inactive, although its duration is permanent.
TEST_F(StatusEffectTest, ChargesAreSpentByTheirOwnTriggerKindOnly)
{
    StatusEffect* e = Applied(u"Charged");
    EXPECT_EQ(e->GetShownCount(), 3);
    e->OnTrigger(0);
    e->OnTrigger(5);
    EXPECT_TRUE(world.energy.empty());
    EXPECT_TRUE(world.posts.empty());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(e->IsActive());
        e->OnTrigger(2);
    }
    EXPECT_EQ(world.energy, (std::vector<int32_t>{4, 4, 4}));
    ASSERT_EQ(world.posts.size(), 3u);
    EXPECT_EQ(world.posts[0].id, 210);
    EXPECT_EQ(world.posts[0].unit, FakeUnit(0));
    EXPECT_EQ(world.posts[0].effect, e);
    EXPECT_FALSE(e->IsActive());

    // Applied again: charges refilled, a single stack.
    e->Apply(FakeUnit(0), FakeUnit(1), nullptr);
    EXPECT_EQ(e->GetCharges(), 3);
    EXPECT_EQ(e->GetStacks(), 1);
    EXPECT_TRUE(e->IsActive());
}

// Applications without a source each count until MaxStacks=2 stops them, while the same source
// object stacks once however often it applies. The operation's value is multiplied by the stacks,
// so one run with two stacks adds 7 x 2 = 14.
TEST_F(StatusEffectTest, StacksGrowPerApplicationButOncePerSource)
{
    StatusEffect* twice = Applied(u"Stack");
    twice->Apply(FakeUnit(0), FakeUnit(2), nullptr);
    twice->Apply(FakeUnit(0), FakeUnit(2), nullptr);
    EXPECT_EQ(twice->GetStacks(), 2); // capped by MaxStacks
    EXPECT_EQ(twice->GetCaster(), FakeUnit(1)); // the first application's
    EXPECT_EQ(twice->stackCount, 2);
    twice->Tick();
    EXPECT_EQ(world.energy, (std::vector<int32_t>{14}));

    StatusEffect* held = Applied(u"Stack", FakeObject(0));
    held->Apply(FakeUnit(0), FakeUnit(1), FakeObject(0));
    EXPECT_EQ(held->GetStacks(), 1);
    held->Apply(FakeUnit(0), FakeUnit(1), FakeObject(1));
    EXPECT_EQ(held->GetStacks(), 2);

    StatusEffect* single = Applied(u"Single");
    single->Apply(FakeUnit(0), FakeUnit(1), nullptr);
    EXPECT_EQ(single->GetStacks(), 1);
}

// Blink lasts 0 ticks, so with no source its first tick would end it. A live source holds it: the
// remaining time reads -1 and five ticks leave it active. Letting go posts 210 and restarts the
// duration, which is 0 ticks, so the effect is over at once.
TEST_F(StatusEffectTest, AHeldEffectStaysUntilItsSourceLetsGoAndTheRestartedDurationEnds)
{
    StatusEffect* e = Applied(u"Blink", FakeObject(0));
    EXPECT_EQ(e->RemainingTicks(), -1);
    TickN(e, 5);
    EXPECT_TRUE(e->IsActive());
    e->RemoveSource(FakeObject(0));
    ASSERT_EQ(world.posts.size(), 1u);
    EXPECT_EQ(world.posts[0].id, 210);
    EXPECT_EQ(e->RemainingTicks(), 0);
    EXPECT_FALSE(e->IsActive());

    StatusEffect* gone = Applied(u"Long", FakeObject(1));
    // The dead object stays in the source list, so the list's size does not tell whether an effect
    // is held. The time left falls back to Long's own 90 ticks.
    world.dead.push_back(FakeObject(1));
    EXPECT_EQ(gone->RemainingTicks(), 90); // a destroyed source holds nothing
    EXPECT_EQ(gone->GetSources().size(), 1u);
}

// Stack has had no tick, so End runs its operation and adds 7. Pulse already ran on tick 61, so
// its End adds nothing. The energy list is cleared in between to leave just what the two End calls
// add.
TEST_F(StatusEffectTest, EndRunsTheOperationsOnceWhenTheyNeverRan)
{
    StatusEffect* early = Applied(u"Stack");
    TickN(early, 0);
    StatusEffect* late = Applied(u"Pulse");
    TickN(late, 61);
    world.energy.clear();
    early->End();
    late->End();
    EXPECT_EQ(world.energy, (std::vector<int32_t>{7}));
    EXPECT_TRUE(early->GetSources().empty());
}

// The calls come from applying the effect, before any tick. Modes 5 and 6 remove the row's keys
// one by one, from different lists; mode 5 without keys ends the others instead. Cap's -3 arrives
// as 0, and Long, which has no mode, calls nothing.
TEST_F(StatusEffectTest, CategoriesClearTheTargetsListsOrSetTheTeamValue)
{
    struct Case
    {
        const char16_t* key;
        std::vector<std::string> calls;
    };
    for (const Case& c : std::vector<Case>{{u"ClearOne", {"removeA Long"}},
                                           {u"ClearAll", {"endOthersA"}},
                                           {u"ClearB", {"removeB X", "removeB Y"}},
                                           {u"Cap", {"category 0"}},
                                           {u"Long", {}}})
    {
        world.calls.clear();
        Applied(c.key);
        EXPECT_EQ(world.calls, c.calls) << TableTextUtf8(c.key);
    }
}

// The value is a percentage, and its sign decides between a hit and a heal: Drain's -20 arrives as
// a positive damage of 100. Regen takes 10% of the 300 set just before it and heals 30. Tiny's -1%
// of 99 truncates to 0 and is dropped instead of becoming an empty hit.
TEST_F(StatusEffectTest, HealthOperationsHealHitOrDoNothing)
{
    Load(R"(
row StatusEffectRecordList Key=Drain Duration=100 Period=0 MaxStacks=1 StepCodes=[0] StepValues=[-20] StepCodes2=[3]
row StatusEffectRecordList Key=Mend Duration=100 Period=0 MaxStacks=1 StepCodes=[0] StepValues=[-20] StepCodes2=[1]
row StatusEffectRecordList Key=Regen Duration=100 Period=0 MaxStacks=1 StepCodes=[0] StepValues=[10] StepCodes2=[2]
row StatusEffectRecordList Key=Tiny Duration=100 Period=0 MaxStacks=1 StepCodes=[0] StepValues=[-1] StepCodes2=[2]
)");
    StatusEffect* drain = Applied(u"Drain");
    drain->Tick();
    ASSERT_EQ(world.hits.size(), 1u);
    const HitTemplate& hit = world.hits[0];
    EXPECT_EQ(hit.damage, 100);
    EXPECT_EQ(hit.rowValue0, 0);
    EXPECT_EQ(hit.rowValue3, 7);
    EXPECT_EQ(hit.multiplier.raw, 100);
    EXPECT_EQ(hit.copied, HitTemplate::kFromEffect);
    EXPECT_EQ(hit.name, u"Drain");
    EXPECT_EQ(hit.sourceUnit, FakeUnit(1));

    // Mode 1 at full health, and -1% of a value below 100, change nothing.
    Applied(u"Mend")->Tick();
    world.health.Set(99);
    Applied(u"Tiny")->Tick();
    EXPECT_EQ(world.hits.size(), 1u);
    EXPECT_TRUE(world.heals.empty());

    world.health.Set(300);
    Applied(u"Regen")->Tick();
    EXPECT_EQ(world.heals, (std::vector<int32_t>{30}));

    world.hasTeam = false;
    Applied(u"Drain")->Tick();
    EXPECT_EQ(world.hits.size(), 1u);
}

// Codes and values are paired by index: 2 with 1, 3 with 2 and 1 with 3. Code 3 warns without
// stopping the walk, so the pair after it still adds its 3 energy.
TEST_F(StatusEffectTest, OperationTypeThreeWarnsAndTheCommonPrefixRuns)
{
    StatusEffect* e = Applied(u"Mixed");
    e->Tick();
    EXPECT_EQ(world.third, (std::vector<int32_t>{1}));
    EXPECT_EQ(world.energy, (std::vector<int32_t>{3})); // the fourth type has no value
    ASSERT_EQ(world.warnings.size(), 1u);
    EXPECT_NE(world.warnings[0].find("Mixed"), std::string::npos);
}

TEST_F(StatusEffectTest, ANullTargetWarnsAndChangesNothing)
{
    StatusEffect* e = StatusEffect::Create(Row(u"Long"));
    e->Apply(nullptr, FakeUnit(1), nullptr);
    ASSERT_EQ(world.warnings.size(), 1u);
    EXPECT_NE(world.warnings[0].find("Long"), std::string::npos);
    EXPECT_EQ(e->GetTarget(), nullptr);
    EXPECT_EQ(e->GetStacks(), 0);
    EXPECT_EQ(e->GetState().remainingTicks, 0);
}

TEST_F(StatusEffectTest, TintVisualAndARecycledEffectAttachesItsOwnVisual)
{
    StatusEffect* e = StatusEffect::Create(Row(u"Shown"));
    // 16744448 is 0xFF8000: red 255, green 128 and blue 0, divided by 255. The alpha comes out as
    // 1.
    const auto tint = e->GetTint();
    EXPECT_FLOAT_EQ(tint[0], 1.0f);
    EXPECT_FLOAT_EQ(tint[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(tint[2], 0.0f);
    EXPECT_FLOAT_EQ(tint[3], 1.0f);
    e->Apply(FakeUnit(0), FakeUnit(1), nullptr);
    e->Apply(FakeUnit(0), FakeUnit(1), nullptr);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"attach Glow"}));
    e->End();
    EXPECT_EQ(world.calls.back(), "detach");
    StatusEffect::Release(e);
    EXPECT_EQ(e->GetRecord(), nullptr);

    StatusEffect* again = StatusEffect::Create(Row(u"Shown"));
    EXPECT_EQ(again, e); // from the pool
    // A visual pointer left from the effect's first life would make Apply skip the attaching, as
    // the repeated application above did. The second "attach Glow" depends on this reset.
    EXPECT_EQ(again->GetVisual(), nullptr);
    again->Apply(FakeUnit(0), FakeUnit(1), nullptr);
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "attach Glow"), 2);
    StatusEffect::Release(again);
}

TEST_F(StatusEffectTest, SnapshotRoundTripsAndTheRestoredEffectActsOnTheSameTicks)
{
    {
        MemoryStream stream(64);
        GameBinaryWriter writer(stream);
        // An effect without a record writes just the 64-bit id -1, so a reader learns from the
        // first 8 bytes whether more follows.
        StatusEffect empty;
        empty.Write(writer);
        EXPECT_EQ(stream.Position(), 8u);
        int64_t id = 0;
        std::memcpy(&id, stream.GetBuffer(), 8);
        EXPECT_EQ(id, -1);
    }

    StatusEffect* live = Applied(u"Pulse");
    TickN(live, 40);
    MemoryStream stream(256);
    {
        GameBinaryWriter writer(stream);
        live->Write(writer);
    }
    EXPECT_EQ(stream.Position(), 40u);
    stream.SetPosition(0);
    StatusEffect restored;
    {
        GameBinaryReader reader(stream);
        restored.Read(reader);
    }
    EXPECT_EQ(restored.GetRecord(), live->GetRecord());
    // Comparing raw bytes covers the whole state at once, but any padding in it has to match as
    // well.
    EXPECT_EQ(std::memcmp(&restored.GetState(), &live->GetState(), sizeof(effects::StatusEffectState)), 0);
    EXPECT_EQ(restored.GetTarget(), FakeUnit(0));
    EXPECT_EQ(restored.GetCaster(), FakeUnit(1));

    std::vector<int> liveRuns, restoredRuns;
    for (int tick = 0; tick < 130; ++tick)
    {
        size_t before = world.energy.size();
        live->Tick();
        if (world.energy.size() != before)
            liveRuns.push_back(tick);
        // Both effects append to the same energy list, so the size is taken again between the two
        // ticks; otherwise the live effect's run would count for the restored one. The snapshot
        // was taken after 40 ticks, so the runs on ticks 61 and 122 fall on 20 and 81 here.
        before = world.energy.size();
        restored.Tick();
        if (world.energy.size() != before)
            restoredRuns.push_back(tick);
    }
    EXPECT_EQ(liveRuns, restoredRuns);
    EXPECT_EQ(liveRuns.size(), 2u);

    // Reading -1 leaves an effect without a record.
    MemoryStream none(16);
    {
        GameBinaryWriter writer(none);
        writer.WriteInt64(-1);
    }
    none.SetPosition(0);
    GameBinaryReader reader(none);
    restored.Read(reader);
    EXPECT_EQ(restored.GetRecord(), nullptr);
}

} // namespace
