// Real teams of real units: membership and set-up, damage, floors and
// special points, heals, the static conversions, switching the active unit,
// the command slots, the tick order and the frame state.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "game/network/encoding/GameBinary.h"
#include "game/scene/ButtonTracker.h"
#include "game/scene/HitRecord.h"
#include "game/scene/InputState.h"
#include "tests/game/simulation/teams/TeamTestWorld.h"

namespace teams_test
{
namespace
{

class TeamTest : public TeamWorld
{
};

// Two members carry kind bit 1. The later one, b, takes over as primary and active unit, and a
// stays in the unit list without being counted as a partner.
TEST_F(TeamTest, AddUnitKeepsOrderPrimaryAndPartners)
{
    Team team(0);
    Unit* a = MakeMember("A", 1);
    Unit* p = MakeMember("P", 0);
    Unit* b = MakeMember("B", 1);
    team.AddUnit(a);
    team.AddUnit(p);
    team.AddUnit(b);
    EXPECT_EQ(team.GetUnits(), (std::vector<Unit*>{a, p, b}));
    EXPECT_EQ(team.GetPrimaryUnit(), b);
    EXPECT_EQ(team.GetActiveUnit(), b);
    EXPECT_EQ(team.GetPartnerUnits(), (std::vector<Unit*>{p}));
    EXPECT_EQ(b->GetIndexInTeam(), 2);
    EXPECT_EQ(b->GetTeam(), &team);
}

TEST_F(TeamTest, SetUpAddsThreeContributionsAndNeedsTwoPartners)
{
    services.teamHealth = 500;
    services.contribution = 70;
    T(0).SetUp(4);
    EXPECT_EQ(T(0).GetConfigurationIndex(), 4);
    EXPECT_EQ(T(0).GetBaseHealth(), 500 + 3 * 70);
    // SetUp works out the base health, 500 + 3 * 70 = 710, and ResetGauges then carries it into
    // the gauge as both value and maximum.
    T(0).ResetGauges();
    EXPECT_EQ(T(0).GetStateA().GetValue(), 710);
    EXPECT_EQ(T(0).GetStateA().GetMax(), 710);
    EXPECT_EQ(T(0).GetTimerGauge().GetMax(), 3); // 0.05 s
    Team lone(0);
    // One partner is not enough: SetUp throws instead of leaving a half-configured team.
    lone.AddUnit(MakeMember("Solo", 1));
    lone.AddUnit(MakeMember("One", 0));
    EXPECT_THROW(lone.SetUp(0), std::out_of_range);
}

// Records the ids of posted events and unboxes the second argument as the side. The start value
// -100 matches neither side, so an event without that argument would show up in the check.
struct BusEvents : script::Object, IEventListener
{
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        ids.push_back(id);
        if (args.Length() > 1 && args[1] != nullptr)
            side = *static_cast<int32_t*>(script::Unbox(args[1]));
    }
    std::vector<int32_t> ids;
    int32_t side = -100;
};

TEST_F(TeamTest, OverkillEmptiesPostsOnceAndRefusesLaterHits)
{
    BusEvents events;
    EventBus::get_Instance()->AddListener(&events);
    EXPECT_FALSE(Damage(300));
    EXPECT_EQ(T(0).GetStateA().GetValue(), 700);
    // The first hit leaves 1000 - 300 = 700. The second is far larger than what remains, so the
    // gauge stops at 0, TakeDamage returns true and the event is posted.
    EXPECT_TRUE(Damage(5000));
    EXPECT_EQ(T(0).GetStateA().GetValue(), 0);
    EXPECT_EQ(events.ids, (std::vector<int32_t>{2011}));
    EXPECT_EQ(events.side, 0);
    // A team at 0 refuses further hits: the result is false, although the health is still empty,
    // and no second event follows.
    EXPECT_FALSE(Damage(10));
    EXPECT_EQ(events.ids.size(), 1u);
    EventBus::get_Instance()->RemoveListener(&events);
    // The hit was recorded by the receiver and by both trackers.
    EXPECT_EQ(T(0).GetActiveUnit()->GetFrameState().hit.lastHitTick, 7);
    // The attacker's total counts health really removed, 300 + 700 = 1000, not the 5300 that was
    // dealt. The refused third hit is missing from the received hits as well.
    EXPECT_EQ(T(1).GetStateC().GetBlock().counters.totals[TeamCounters::DamageTotal], 1000);
    EXPECT_EQ(T(0).GetStateC().GetReceivedHits(), 2);
}

TEST_F(TeamTest, HealthFloorWhileAKindFourEffectIsOn)
{
    StatusEffect effect;
    effect.kind = 4;
    T(0).GetActiveUnit()->GetEffectsB().Add(&effect);
    // Adding an effect does not by itself raise the team's flag; the refresh derives the flags
    // from the members' effects.
    T(0).RefreshStatsAndFlags();
    ASSERT_TRUE(T(0).HasFlag(4));
    struct Case
    {
        int32_t floor;
        int32_t expected;
    };
    // The floor is a percentage of the maximum and at least 1 point. With 10 the first hit would
    // leave 10 of 1000 but stops at 100, and the second cannot go lower. With 0 or -5 the first
    // leaves 10 and the second stops at 1.
    for (Case c : {Case{10, 100}, Case{0, 1}, Case{-5, 1}})
    {
        T(0).GetHealthGauge().Fill();
        T(0).SetHealthFloor(c.floor);
        EXPECT_FALSE(Damage(990)) << c.floor;
        EXPECT_FALSE(Damage(990)) << c.floor;
        EXPECT_EQ(T(0).GetStateA().GetValue(), c.expected) << c.floor;
    }
    T(0).GetActiveUnit()->GetEffectsB().Clear();
    T(0).RefreshStatsAndFlags();
    // The last case left 1 point, and with the effect gone the floor no longer holds, so this hit
    // empties the team.
    EXPECT_TRUE(Damage(990));
}

// Points are the damage divided by a divisor, rounded down. For a hit of 10, a c1 of 3 gives the
// damaged side 3 points and a c2 of 4 gives the attacker 2. A divisor of 0 gives no points.
TEST_F(TeamTest, SpecialPointsFromDamageFollowTheDivisorsAndFlags)
{
    struct Case
    {
        int32_t c1, c2;
        bool attackerLocked, frozen;
        int32_t damaged, attacker;
    };
    const Case cases[] = {
        {0, 0, false, false, 0, 0}, {3, 0, false, false, 3, 0}, {3, 4, false, false, 3, 2},
        {3, 4, true, false, 3, 0},  {3, 4, false, true, 0, 2},
    };
    for (const Case& c : cases)
    {
        services.c1 = c.c1;
        services.c2 = c.c2;
        // Both gauges start each case empty, so the values read below come from this case's hit
        // alone.
        T(0).EmptySpecialGauge();
        T(1).EmptySpecialGauge();
        // Flag A on the attacking team stops its own gain, while flag 3 on the damaged team stops
        // the other one. The two sides are independent, which the last two cases show.
        T(1).SetFlagA(c.attackerLocked, nullptr);
        T(0).ClearFlags();
        if (c.frozen)
            T(0).SetFlag(3);
        Damage(10);
        EXPECT_EQ(T(0).GetSpecialView().GetValue(), c.damaged) << c.c1 << c.c2;
        EXPECT_EQ(T(1).GetSpecialView().GetValue(), c.attacker) << c.c1 << c.c2;
    }
}

TEST_F(TeamTest, RefusedHitsChangeNothing)
{
    // With a divisor of 1 a hit of 100 would give 100 points, so a refused hit that still fed the
    // gauge could not pass unnoticed.
    services.c1 = 1;
    // Checks that a refused hit leaves health, special points and the hit count as they were.
    // Since nothing changes, the same expectations serve for the refusals one after another.
    auto unchanged = [&](const char* what)
    {
        EXPECT_FALSE(Damage(100)) << what;
        EXPECT_EQ(T(0).GetStateA().GetValue(), 1000) << what;
        EXPECT_EQ(T(0).GetSpecialView().GetValue(), 0) << what;
        EXPECT_EQ(T(0).GetStateC().GetReceivedHits(), 0) << what;
    };
    root.held = true;
    unchanged("held");
    root.held = false;
    UnitHitReceiver::hitsDisabled = true;
    unchanged("disabled");
    // The switch is static and would stay on for later tests if it were not put back.
    UnitHitReceiver::hitsDisabled = false;
    services.guardA = false;
    services.sideA = 0;
    unchanged("guard A zeroes");
    services.guardA = true;
    services.guardB = false;
    services.sideB = 0;
    unchanged("guard B refuses");
    // Guard B still answers false here, but a side value of 1 lets the hit through at full
    // strength: 1000 - 100 = 900.
    services.sideB = 1;
    EXPECT_FALSE(Damage(100));
    EXPECT_EQ(T(0).GetStateA().GetValue(), 900);
}

TEST_F(TeamTest, HealScalesWithStoredStatSixteenAndTellsTheMembers)
{
    T(0).GetHealthGauge().Set(500);
    T(0).Heal(5);
    EXPECT_EQ(T(0).GetStateA().GetValue(), 505);
    // The stat is stored on a partner and summed over the team, so a member that is not active
    // still strengthens the heal. With 50 percent more, 5 becomes 7.5 and goes in as 8: 505 + 8 =
    // 513.
    characters[1]->stats.Set(Team::kHealthStat, 50);
    ASSERT_EQ(T(0).SumStoredStat(Team::kHealthStat), 50);
    T(0).Heal(5);
    EXPECT_EQ(T(0).GetStateA().GetValue(), 513);
    T(0).Heal(0);
    T(0).Heal(-5);
    EXPECT_EQ(T(0).GetStateA().GetValue(), 513);
    // The members heard of the two heals that took effect. The zero and negative amounts returned
    // before telling them.
    EXPECT_EQ(SkillsOf(T(0).GetUnits()[2]).percents.size(), 2u);
}

TEST_F(TeamTest, StoredStatsScaleTheHealthMaximum)
{
    struct Case
    {
        int32_t s3, s4, max, value;
    };
    // From full (1000 of 1000): a larger maximum raises the value by the increase.
    for (Case c : {Case{0, 0, 1000, 1000}, Case{100, 50, 1650, 1650}, Case{0, -50, 500, 500}, Case{1, 1, 1012, 1012}})
    {
        // The two stats sit on different members, so the result depends on summing them over the
        // team.
        characters[0]->stats.Set(3, c.s3);
        characters[1]->stats.Set(4, c.s4);
        T(0).RefreshStatsAndFlags();
        EXPECT_EQ(T(0).GetStateA().GetMax(), c.max) << c.s3 << " " << c.s4;
        EXPECT_EQ(T(0).GetStateA().GetValue(), c.value) << c.s3 << " " << c.s4;
    }
}

TEST_F(TeamTest, RoundResetBenchingAndHitsOnTheActiveUnit)
{
    Damage(400);
    T(0).AddSpecial(30);
    T(0).StartTimer();
    // One tick moves the timer off 0, so the reset has something to clear.
    T(0).Tick();
    T(0).ResetForRound();
    EXPECT_EQ(T(0).GetStateA().GetValue(), 1000);
    EXPECT_EQ(T(0).GetSpecialView().GetValue(), 0);
    EXPECT_EQ(T(0).GetTimerView().GetValue(), 0);

    Unit* partner = T(0).GetUnits()[1];
    partner->SetSavedPlacement(V(-200, 0, 10), 0);
    partner->SetPosition(V(500, 0, 0));
    partner->SetInactive(false);
    partner->onStage = true;
    // Benching puts the unit back on its saved placement, makes it inactive and takes it off the
    // stage, which is why all three were set otherwise first.
    Team::BenchUnit(partner);
    EXPECT_EQ(partner->GetPosition(), V(-200, 0, 10));
    EXPECT_TRUE(partner->IsInactive());
    EXPECT_FALSE(partner->IsOnStage());
    partner->SetInactive(false);
    // Returns the members to their starting activity: the partner just woken goes inactive again
    // and the primary stays active.
    T(0).RestoreStartStates();
    EXPECT_TRUE(partner->IsInactive());
    EXPECT_FALSE(T(0).GetPrimaryUnit()->IsInactive());

    // Suspending hides the marked members but the one named.
    Unit* marked = T(0).GetUnits()[2];
    marked->SetMarked(true);
    T(0).GetPrimaryUnit()->SetMarked(true);
    marked->SetInactive(false);
    // Both units are marked, so the primary stays visible solely because it is the unit passed
    // along with the flag.
    T(0).SetFlagB(true, T(0).GetPrimaryUnit());
    EXPECT_TRUE(marked->IsInactive());
    EXPECT_FALSE(T(0).GetPrimaryUnit()->IsInactive());

    // The recorder goes in just before the hit, so the trace holds nothing but the forwarded call.
    T(0).skillSlots = std::make_unique<RecordingTeamSlots>();
    TeamTrace().clear();
    T(0).GetPrimaryUnit()->OnHit(4, nullptr);
    EXPECT_EQ(TeamTrace(), std::vector<std::string>{"slots.Hit 4"});
    // The round reset leaves the timer running; stopped, the signal differs.
    EXPECT_TRUE(T(0).IsTimerRunning());
    T(0).SetTimerRunning(false);
    // The same call triggers a different event on the primary's actor depending on whether the
    // timer runs, so it is made once in each state.
    T(0).SignalPrimary();
    T(0).StartTimer();
    T(0).SignalPrimary();
    EXPECT_EQ(ActorOf(T(0).GetPrimaryUnit()).triggeredEvents,
              (std::vector<int32_t>{Team::kSignalEvent, Team::kSignalTimerEvent}));
}

// Binding to a unit registers the input with that unit's team, not with the unit. It is bound to a
// benched partner here, yet it hears the hit on the active primary.
TEST_F(TeamTest, ABoundInputStateHearsHitsOnTheActiveUnit)
{
    struct HitInput : InputState
    {
        void OnUnitHit(int32_t code, script::Object*) override { codes.push_back(code); }
        std::vector<int32_t> codes;
    };
    auto input = std::make_unique<HitInput>();
    input->Bind(T(1).GetUnits()[2]);
    EXPECT_EQ(T(1).GetHitListener(), input.get());
    EXPECT_EQ(T(1).autoInput, input.get());
    EXPECT_EQ(T(0).GetHitListener(), nullptr);
    T(1).GetPrimaryUnit()->OnHit(3, nullptr);
    T(1).GetUnits()[2]->OnHit(5, nullptr); // benched: not told
    EXPECT_EQ(input->codes, std::vector<int32_t>{3});
    input->Bind(nullptr);
    input.reset();
    T(1).SetHitListener(nullptr);
}

TEST(TeamStaticsTest, ConversionsAndButtonSlots)
{
    // At 60 ticks per second the result is rounded down: 16 ms is 0.96 ticks and gives 0, 20 ms is
    // 1.2 and gives 1, 999 ms is 59.94 and gives 59.
    const std::pair<int32_t, int32_t> ms[] = {{1500, 90}, {16, 0}, {10, 0}, {20, 1}, {1000, 60}, {999, 59}};
    for (auto [in, ticks] : ms)
        EXPECT_EQ(Team::TicksFromMilliseconds(in), ticks) << in;
    // Slots 0 to 2 map to neighbouring bits from 0x2000 upward. A slot outside that range gives 0,
    // which the loop leaves out of the way back.
    const std::pair<int32_t, int32_t> slots[] = {{0, 0x2000}, {1, 0x4000}, {2, 0x8000}, {3, 0}, {-1, 0}};
    for (auto [slot, bits] : slots)
    {
        EXPECT_EQ(Team::SlotToButton(slot), bits) << slot;
        if (bits != 0)
        {
            EXPECT_EQ(Team::ButtonToSlot(bits), slot);
            EXPECT_TRUE(Team::IsSkillButton(bits));
        }
    }
    EXPECT_EQ(Team::ButtonToSlot(0x1000), -1);
    // 0x6000 holds the bits of two slots at once. A skill button is exactly one of them, so a
    // combination is refused.
    EXPECT_FALSE(Team::IsSkillButton(0x6000));
}

TEST_F(TeamTest, SwitchingInThePartnersAndBack)
{
    Unit* primary = T(0).GetActiveUnit();
    // Switching to the unit that is already active returns it early, without running its
    // activation.
    EXPECT_EQ(T(0).SwitchActiveUnit(primary), primary);
    EXPECT_EQ(T(0).GetActiveUnit(), primary);
    EXPECT_TRUE(SkillsOf(primary).activations.empty());

    // The enemy stands exactly at the active unit's x: no offset, facing 0.
    primary->SetPosition(V(300, 0, 40));
    T(1).GetActiveUnit()->SetPosition(V(300, 0, 0));
    Unit* partner = T(0).GetUnits()[1];
    SkillsOf(partner).hasOffset = true;
    SkillsOf(partner).offset = 250;
    EXPECT_EQ(T(0).SwitchActiveUnit(partner), partner);
    EXPECT_EQ(T(0).GetActiveUnit(), partner);
    EXPECT_EQ(partner->GetPosition().x.raw, 300);
    EXPECT_EQ(partner->GetFacing(), 0);
    EXPECT_FALSE(partner->IsInactive());
    // The outgoing unit is not cut off at once; its actor is asked for a state to enter at the end
    // of its current one. The skill sets hear of the change too, true for the incoming unit and
    // false for the outgoing one.
    EXPECT_EQ(ActorOf(primary).requestedAtEnd, Team::kOldPrimaryState);
    EXPECT_EQ(SkillsOf(partner).activations, std::vector<bool>{true});
    EXPECT_EQ(SkillsOf(primary).activations, std::vector<bool>{false});

    // With the enemy to the right the offset goes right and the partner faces it.
    Unit* other = T(0).GetUnits()[2];
    SkillsOf(other).hasOffset = true;
    SkillsOf(other).offset = 100;
    T(1).GetActiveUnit()->SetPosition(V(900, 0, 0));
    // The entry point is the replaced unit's x plus the offset towards the enemy: 300 + 100 = 400,
    // with the enemy at 900.
    T(0).SwitchActiveUnit(other);
    FixedVector3 p;
    int32_t facing = -1;
    T(0).ComputeEntryPoint(*partner, p, facing);
    EXPECT_EQ(other->GetPosition().x.raw, 400);
    EXPECT_EQ(other->GetFacing(), 1);

    // The primary comes back on the spot of the unit it replaces.
    T(0).SwitchActiveUnit(primary);
    EXPECT_EQ(primary->GetPosition(), other->GetPosition());
    // The active index counts in the order in which units were added, so the primary is 0.
    EXPECT_EQ(T(0).GetFrameState().GetActiveIndex(), 0);
}

// Gives side 0 an ability row and scripted answers for its command buttons. An answer's first
// value says whether the command is ready, its second whether it can be afforded.
// UpdateCommandSlots comes last because the slots are worked out from the row and the answers.
class CommandSlotTest : public TeamWorld
{
protected:
    void SetUp() override
    {
        TeamWorld::SetUp();
        T(0).SetAbilityRow(&row);
        for (Unit* u : T(0).GetUnits())
            ActorOf(u).answers = {{Team::kSpecialButton, {true, true}},
                                  {Team::kExtraButtonMinus, {true, false}},
                                  {Team::kExtraButtonPlus, {true, true}}};
        T(0).UpdateCommandSlots();
    }
    uint32_t Bits() { return PlayerInputList::Get(0).Bits(); }
    // Its address serves as the ability row; the tests distinguish no more than a row and null.
    int row = 0;
};

// The bool given to CanPressCommand picks slot 1 when true and slot 0 when false. A pressed slot 1
// still lets slot 0 be pressed, but not the other way round.
TEST_F(CommandSlotTest, SlotZeroBlocksBothSlotOneBlocksOnlyItself)
{
    ASSERT_TRUE(T(0).CanPressCommand(false));
    ASSERT_TRUE(T(0).CanPressCommand(true));
    EXPECT_TRUE(T(0).PressCommand(1, true));
    EXPECT_FALSE(T(0).CanPressCommand(true));
    EXPECT_TRUE(T(0).CanPressCommand(false));
    EXPECT_TRUE(T(0).PressCommand(0, false));
    EXPECT_EQ(Bits(), 0x200000u | 0x1000u);
    // Slot 1 is free again, yet it cannot be pressed while slot 0 is still down. Releasing 0x1000
    // lifts that block.
    T(0).ReleaseCommandButton(0x200000);
    EXPECT_FALSE(T(0).CanPressCommand(true));
    EXPECT_FALSE(T(0).CanPressCommand(false));
    EXPECT_FALSE(T(0).PressCommand(1, false));
    T(0).ReleaseCommandButton(0x1000);
    EXPECT_TRUE(T(0).CanPressCommand(true));
}

TEST_F(CommandSlotTest, ExtraButtonVariantsAndReleases)
{
    struct Case
    {
        bool variant;
        uint32_t bit;
        int32_t release;
    };
    // The variant chooses which of two bits is sent, but either bit releases slot 1. Each case
    // therefore releases with the bit it did not press.
    for (Case c : {Case{true, 0x200000, 0x400000}, Case{false, 0x400000, 0x200000}})
    {
        // Cleared so that Bits() shows just the press of this case.
        PlayerInputList::ClearAll();
        EXPECT_TRUE(T(0).PressCommand(1, c.variant));
        EXPECT_EQ(Bits(), c.bit);
        EXPECT_TRUE(T(0).IsCommandPressed(true));
        EXPECT_FALSE(T(0).IsCommandPressed(false));
        T(0).ReleaseCommandButton(0x1000); // the other slot's release
        EXPECT_TRUE(T(0).IsCommandPressed(true));
        T(0).ReleaseCommandButton(c.release);
        EXPECT_FALSE(T(0).IsCommandPressed(true));
    }
}

TEST_F(CommandSlotTest, ReadinessFollowsTheTestsAndTheAbilityRow)
{
    EXPECT_TRUE(T(0).IsCommandReady(false));
    EXPECT_TRUE(T(0).IsCommandAffordable(false));
    EXPECT_TRUE(T(0).IsCommandReady(true));
    // Slot 1 covers two variants and needs both to pass. One unaffordable answer makes the slot
    // unaffordable, though it is still ready.
    EXPECT_FALSE(T(0).IsCommandAffordable(true)); // one variant unaffordable
    ActorOf(T(0).GetActiveUnit()).answers[Team::kExtraButtonPlus] = {false, true};
    // Without a row slot 0 is neither ready nor affordable, whatever the actor would answer. Slot
    // 1 fails for another reason, the changed answer that makes one variant not ready.
    T(0).SetAbilityRow(nullptr);
    T(0).UpdateCommandSlots();
    EXPECT_FALSE(T(0).IsCommandReady(false));
    EXPECT_FALSE(T(0).IsCommandAffordable(false));
    EXPECT_FALSE(T(0).IsCommandReady(true));
    EXPECT_FALSE(T(0).PressCommand(0, false));
    // A team without an ability row never asks the actor about slot 0.
    TeamTrace().clear();
    T(0).UpdateCommandSlots();
    // The numbers are 0x200000 and 0x400000 in decimal, the bits of the two slot 1 variants.
    EXPECT_EQ(TeamTrace(), (std::vector<std::string>{"evaluate 2097152", "evaluate 4194304"}));
}

// Each obstacle is lifted before the next is set, so a refusal has a single cause. They are an
// index other than 0 or 1, a held root, flag B, flag A and a scheduled action.
TEST_F(CommandSlotTest, RefusedPressesLeaveTheSlotsUnpressed)
{
    EXPECT_FALSE(T(0).PressCommand(2, true));
    EXPECT_FALSE(T(0).PressCommand(-1, true));
    root.held = true;
    EXPECT_FALSE(T(0).PressCommand(0, false));
    root.held = false;
    T(0).SetFlagB(true, nullptr);
    EXPECT_FALSE(T(0).PressCommand(0, false));
    T(0).SetFlagB(false, nullptr);
    T(0).SetFlagA(true, nullptr);
    EXPECT_FALSE(T(0).PressCommand(1, true));
    T(0).SetFlagA(false, nullptr);
    ActorOf(T(0).GetActiveUnit()).scheduled = true;
    EXPECT_FALSE(T(0).CanUseCommand(false));
    EXPECT_FALSE(T(0).PressCommand(0, false));
    EXPECT_FALSE(T(0).IsCommandPressed(false));
    EXPECT_FALSE(T(0).IsCommandPressed(true));
    // A refused press writes no input bit either. The press that follows succeeds, so none of the
    // refusals left a slot blocked.
    EXPECT_EQ(Bits(), 0u);
    ActorOf(T(0).GetActiveUnit()).scheduled = false;
    EXPECT_TRUE(T(0).PressCommand(0, false));
}

// The battle session's tracker becomes the team's input source: the tick's
// presses are its events (the team's command releases among them), a held
// button is no event, and a source the team was given stays.
TEST_F(CommandSlotTest, ThePlayersTrackerIsTheTeamsInputSource)
{
    auto tracker = ButtonTracker::Create();
    T(0).SetButtonTracker(tracker);
    UnitInputSource* source = T(0).GetInputSource();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(T(0).PressCommand(0, false));
    // The word holds the bit of slot 0's command and an unrelated one. Both come out as separate
    // events, the lower bit first.
    tracker->SetWord(0x1000 | 8);
    tracker->Update(1);
    source->Step();
    EXPECT_EQ(source->GetWord(), 0x1008);
    EXPECT_EQ(source->GetEvents(), (std::vector<int32_t>{8, 0x1000}));
    // The tick takes the 0x1000 event as the release of slot 0, so the press made above ends here.
    T(0).Tick();
    EXPECT_FALSE(T(0).IsCommandPressed(false));
    // Held on the next tick: the word stays, no event.
    tracker->Update(2);
    EXPECT_EQ(source->GetWord(), 0x1008);
    EXPECT_TRUE(source->GetEvents().empty());

    units_test::RecordingInput given;
    T(1).SetInputSource(&given);
    T(1).SetButtonTracker(ButtonTracker::Create());
    EXPECT_EQ(T(1).GetInputSource(), &given);
    // The source is a local and the team outlives it, so the team must let go of it first.
    T(1).SetInputSource(nullptr);
    // Without a tracker the team's own source goes.
    T(0).SetButtonTracker(nullptr);
    EXPECT_EQ(T(0).GetInputSource(), nullptr);
}

// The order matters because later steps use what earlier ones leave. Input is handled first and
// the command slots are evaluated last. This fixture sets no ability row, so just the two slot 1
// variants are asked about.
TEST_F(TeamTest, TickRunsItsStepsInOrder)
{
    units_test::RecordingInput input;
    input.events = {0x2000, 0x1000};
    T(0).SetInputSource(&input);
    T(0).skillSlots = std::make_unique<RecordingTeamSlots>();
    T(0).StartTimer();
    TeamTrace().clear();
    T(0).Tick();
    // Benched partners skip their unit tick; every member is fed.
    EXPECT_EQ(TeamTrace(),
              (std::vector<std::string>{"slots.Cancel", "unit.Tick", "unit.Tick", "unit.Tick", "feed", "feed", "feed",
                                        "slots.Tick", "evaluate 2097152", "evaluate 4194304"}));
    // The timer's maximum is 3 ticks. It reaches 1 here, stays there during the suspended tick,
    // and the two ticks after that bring it to 2 and 3, where it stops and triggers its end event.
    EXPECT_EQ(T(0).GetTimerGauge().GetValue(), 1);
    EXPECT_EQ(SkillsOf(T(0).GetUnits()[1]).feed,
              (std::vector<int32_t>{1, 100, T(0).GetStateB().GetValue(), T(0).GetStateB().GetMax()}));
    // Suspended: neither the meter nor the timer step.
    T(0).SetFlagB(true, nullptr);
    T(0).Tick();
    EXPECT_EQ(T(0).GetTimerGauge().GetValue(), 1);
    T(0).SetFlagB(false, nullptr);
    // The timer ends on the tick it fills, through the primary's actor.
    T(0).Tick();
    T(0).Tick();
    EXPECT_FALSE(T(0).IsTimerRunning());
    EXPECT_EQ(ActorOf(T(0).GetPrimaryUnit()).triggeredEvents, std::vector<int32_t>{Team::kTimerEndEvent});
}

// The hit on side 0 starts a streak for side 1, the attacker. The window is set before the gauges
// are reset, so the tracker starts with it, and three post ticks outlast a window of 2.
TEST_F(TeamTest, PostTickCountsTheStreakDown)
{
    services.streakWindow = 2;
    T(1).ResetGauges();
    Damage(10);
    ASSERT_EQ(T(1).GetStateC().GetStreakHits(), 1);
    for (int i = 0; i < 3; ++i)
        T(1).PostTick();
    EXPECT_EQ(T(1).GetStateC().GetStreakHits(), 0);
    EXPECT_EQ(T(1).GetStateC().GetBlock().counters.a, 1);
}

// Returns the bytes that WriteState produces, cut at the stream position because the buffer is
// larger than what was written. The writer's scope ends before the bytes are copied, so its work
// is finished by then.
std::vector<uint8_t> Image(Team& team)
{
    MemoryStream stream(1024);
    {
        GameBinaryWriter writer(stream);
        team.WriteState(writer);
    }
    const uint8_t* data = reinterpret_cast<const uint8_t*>(stream.GetBuffer());
    return std::vector<uint8_t>(data, data + stream.Position());
}

// A random run of operations brings the state to uncommon values before it is saved and restored.
// The fixed seed makes a failing run repeatable.
TEST_F(TeamTest, FrameStateRoundTripsByteForByteAndFlagsAreRecomputed)
{
    services.c1 = 2;
    services.c2 = 3;
    std::mt19937 random(84);
    for (int i = 0; i < 1000; ++i)
    {
        Team& t = T(static_cast<int32_t>(random() % 2));
        switch (random() % 7)
        {
        case 0:
            Damage(static_cast<int32_t>(random() % 40), t.GetPlayerIndex());
            break;
        case 1:
            t.PostTick();
            break;
        case 2:
            t.PressCommand(static_cast<int32_t>(random() % 3), random() % 2 == 0);
            break;
        case 3:
            // The shift covers 0x1000 to 0x800000, so the releases include the three command bits
            // as well as bits that belong to no command.
            t.ReleaseCommandButton(static_cast<int32_t>(0x1000 << (random() % 12)));
            break;
        case 4:
            // Draws from -5 to 24, which includes the zero and negative floors that are treated as
            // 1 point.
            t.SetHealthFloor(static_cast<int32_t>(random() % 30) - 5);
            break;
        case 5:
            t.SetFlagA(random() % 2 == 0, &t);
            break;
        case 6:
            t.Heal(static_cast<int32_t>(random() % 20));
            break;
        }
        // An empty team refuses hits, so it is refilled to keep the rest of the run doing
        // something.
        if (t.GetStateA().GetValue() == 0)
            t.GetHealthGauge().Fill();
    }
    const TeamFrameState& s = T(0).GetFrameState();
    auto zero = [](const uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            if (p[i] != 0)
                return false;
        return true;
    };
    // Snapshots are compared as raw bytes, so the reserved bytes must stay zero; a stray value
    // there would make equal states look different.
    EXPECT_TRUE(zero(s.stats.counters.reserved0, 2) && s.stats.counters.reserved1 == 0);
    EXPECT_TRUE(zero(s.stats.running.reserved, 8));
    for (const TeamCommandSlot* slot : {&s.slot0, &s.slot1})
        EXPECT_TRUE(zero(slot->reserved, 3) && zero(slot->ready + 1, 11) && zero(slot->affordable + 1, 11));
    EXPECT_TRUE(s.reserved0 == 0 && zero(s.reserved1, 6));

    std::vector<uint8_t> image = Image(T(0));
    ASSERT_GE(image.size(), static_cast<size_t>(TeamFrameState::Size));
    // The image begins with the frame state exactly as it lies in memory, and whatever else the
    // team writes comes after it.
    EXPECT_EQ(std::memcmp(image.data(), &s, sizeof s), 0);

    StatusEffect effect;
    effect.kind = 2;
    T(0).GetUnits()[1]->GetEffectsA().Add(&effect);
    // The flag is cleared before saving, so if flag 2 is on after the read, it was recomputed from
    // the partner's effect and not loaded.
    T(0).ClearFlags();
    MemoryStream stream(1024);
    {
        GameBinaryWriter writer(stream);
        T(0).WriteState(writer);
    }
    // Spoil the live state, then read the snapshot back.
    T(0).GetFrameState() = TeamFrameState{};
    // 77 lies outside the range that the random run can set, so it cannot match the saved floor by
    // chance.
    T(0).GetFrameState().healthFloor = 77;
    stream.SetPosition(0);
    {
        GameBinaryReader reader(stream);
        T(0).ReadState(reader);
    }
    // The image was taken before the effect was added and still matches, so neither the effect nor
    // the flag it raises is part of the written bytes.
    EXPECT_EQ(Image(T(0)), image);
    EXPECT_TRUE(T(0).HasFlag(2));
    EXPECT_FALSE(T(0).HasFlag(4));
    // The effect is a local that was added by pointer, so it is taken out before it goes out of
    // scope.
    T(0).GetUnits()[1]->GetEffectsA().Clear();
}

} // namespace
} // namespace teams_test
