// The unit's timed switches on a real actor, its freezes, spawns, callbacks,
// costume variants and range band to the enemy.
#include <gtest/gtest.h>

#include "game/flow/EventBus.h"
#include "game/scene/InputState.h"
#include "tests/game/combat/actor/ActorTestWorld.h"

namespace
{
using namespace actor_test;

// No entries beyond the three states are needed, as these tests change state by calling EnterState
// directly.
SetScript Script()
{
    return {"Base", {"Idle", "Jab", "Kick"}, {}, {}};
}

// Stands in for the battle and records what the unit asks of it. Holds and mover releases share
// one list, so tests can check their order as well as their number.
class RecordingBattle : public IUnitBattleServices
{
public:
    void SetHeld(bool held) override { calls.push_back(held ? "hold" : "release hold"); }
    void ReleasePendingMovers() override { calls.push_back("movers"); }
    bool GetRegionLevel(const FixedVector3& p, Fixed& level) override
    {
        // An x of 1000 is still inside the region and 1001 is outside; tests pick a side through x
        // alone.
        if (p.x.raw > 1000)
            return false;
        // A fixed level that differs from the heights the tests use, so a snapped y is easy to
        // tell from an untouched one.
        level = Fixed::FromRaw(25);
        return true;
    }
    void SpawnMover(Unit* owner, const std::string& name, const FixedVector3& p, script::Object*,
                    const ZazavEngine::Quaternion&) override
    {
        // The script object and the rotation are dropped; only owner, name and final position are
        // kept for checking.
        spawned.push_back({owner, name, p});
    }
    struct Spawn
    {
        Unit* owner;
        std::string name;
        FixedVector3 position;
    };
    std::vector<std::string> calls;
    std::vector<Spawn> spawned;
};

// Each test starts inside Jab with a hit receiver and a player, so a timed switch can register
// both its timed event and its end hook.
class UnitSwitchTest : public ActorWorld
{
protected:
    void SetUp() override
    {
        ActorWorld::SetUp();
        // The services pointer is shared by all units and points into this fixture, so TearDown
        // must clear it before the fixture is destroyed.
        UnitBattleAccess::services = &battle;
        f = MakeFighter("Hero");
        set = Reference(Script(), {Text(u"idle"), Text(u"jab")});
        ASSERT_TRUE(f.actor->SetStateSets(&set, nullptr));
        f.unit->hitReceiver = FakeUnitScene::Add<UnitHitReceiver>(f.unit->get_gameObject());
        f.unit->animationPlayer = f.player;
        f.actor->PlayClip(u"Idle");
        ASSERT_TRUE(f.actor->EnterState(f.actor->FindState(u"Jab"), 0));
        // Read after Jab is entered, so the tests can state event frames as this value plus the
        // delay.
        now = static_cast<AnimationPlayer*>(f.player)->GetCurrentFrame();
    }
    void TearDown() override
    {
        UnitBattleAccess::services = nullptr;
        ActorWorld::TearDown();
    }
    // Fires the scheduled events due at a frame, as the player's step does.
    void FireUpTo(int32_t frame)
    {
        // Due events are gathered before the first one fires, so a callback that changes the
        // player's event list cannot upset the index loop. Events from earlier frames count as due
        // too.
        std::vector<TimedAnimationEvent*> due;
        const auto& events = f.player->GetTimedEvents();
        for (int32_t i = 0; i < events.Count(); ++i)
            if (events.ElementAt(i)->frame <= frame)
                due.push_back(events.ElementAt(i));
        for (TimedAnimationEvent* e : due)
            e->Fire();
    }
    // Keeps the player's own list order, so comparisons check the order of the events as well as
    // their frames.
    std::vector<int32_t> EventFrames()
    {
        std::vector<int32_t> frames;
        for (int32_t i = 0; i < f.player->GetTimedEvents().Count(); ++i)
            frames.push_back(f.player->GetTimedEvents().ElementAt(i)->frame);
        return frames;
    }

    RecordingBattle battle;
    Fighter f;
    ActionStateSetReference set;
    int32_t now = 0; // the unit's player's current frame
};

// The second start must neither move the event nor add another: one event stays at now + 10, not
// now + 40.
TEST_F(UnitSwitchTest, ASecondStartInTheActionKeepsTheFirstDelay)
{
    f.unit->StartSecondSwitch(10);
    f.unit->StartSecondSwitch(40);
    EXPECT_EQ(EventFrames(), (std::vector<int32_t>{now + 10}));
    // One frame early nothing is due, so the switch is still on; the event fires at now + 10
    // itself.
    FireUpTo(now + 9);
    EXPECT_EQ(f.unit->GetSecondSwitch(), 1);
    FireUpTo(now + 10);
    EXPECT_EQ(f.unit->GetSecondSwitch(), 0);
    EXPECT_EQ(f.unit->GetRevertHook(0), nullptr);
    // The timed end also takes the hook off the actor, so leaving Jab later has nothing left to
    // revert.
    EXPECT_EQ(f.actor->GetEndHooks().Count(), 0);
}

// Runs two switches at once to show that they do not share state: the third switch uses slot 1
// with code 3, the hurtbox slot 2 with code 4. The slot index and the hook code are separate
// numbers.
TEST_F(UnitSwitchTest, TheThirdSwitchAndTheHurtboxUseTheirOwnSlotsAndCodes)
{
    f.unit->StartThirdSwitch({3});
    f.unit->StartHurtboxOff({7});
    EXPECT_EQ(f.unit->GetThirdSwitch(), 2);
    EXPECT_TRUE(f.unit->IsHurtboxOff());
    EXPECT_FALSE(f.unit->GetHitReceiver()->hurtboxEnabled);
    ASSERT_NE(f.unit->GetRevertHook(1), nullptr);
    ASSERT_NE(f.unit->GetRevertHook(2), nullptr);
    EXPECT_EQ(f.unit->GetRevertHook(1)->code, 3);
    EXPECT_EQ(f.unit->GetRevertHook(2)->code, 4);
    // Both events are still pending when the action ends below, so the reverts come from the end
    // hooks and not from the timers.
    EXPECT_EQ(EventFrames(), (std::vector<int32_t>{now + 3, now + 7}));
    EXPECT_EQ(f.actor->GetEndHooks().Count(), 2);
    // The action ends first: both revert, the slots empty on entry.
    ASSERT_TRUE(f.actor->EnterState(f.actor->FindState(u"Kick"), 0));
    EXPECT_EQ(f.unit->GetThirdSwitch(), 0);
    EXPECT_FALSE(f.unit->IsHurtboxOff());
    EXPECT_TRUE(f.unit->GetHitReceiver()->hurtboxEnabled);
    EXPECT_EQ(f.unit->GetRevertHook(1), nullptr);
    EXPECT_EQ(f.unit->GetRevertHook(2), nullptr);
}

// With a delay of -1 there is no timed event and no end hook, so nothing is queued to undo the
// change; here StopHurtboxOff ends it.
TEST_F(UnitSwitchTest, ANegativeHurtboxDelayLastsAndRegistersNoHook)
{
    f.unit->StartHurtboxOff({-1});
    EXPECT_TRUE(f.unit->IsHurtboxOff());
    EXPECT_FALSE(f.unit->GetHitReceiver()->hurtboxEnabled);
    EXPECT_EQ(f.unit->GetRevertHook(2), nullptr);
    EXPECT_TRUE(EventFrames().empty());
    EXPECT_EQ(f.actor->GetEndHooks().Count(), 0);
    // Enables the component behind the flag's back. The next start must disable it again even
    // though the flag is already set.
    f.unit->GetHitReceiver()->hurtboxEnabled = true;
    f.unit->StartHurtboxOff({-1});
    EXPECT_FALSE(f.unit->GetHitReceiver()->hurtboxEnabled) << "the component is disabled again";
    EXPECT_EQ(f.unit->GetRevertHook(2), nullptr);
    f.unit->StopHurtboxOff();
    EXPECT_FALSE(f.unit->IsHurtboxOff());
}

// ResetActionState forgets the unit's link to the hook but does not run or remove the hook, which
// belongs to the actor's end hooks until the action ends.
TEST_F(UnitSwitchTest, EnteringAStateEmptiesTheSlotsAndResetsTheFlags)
{
    f.unit->StartSecondSwitch(10);
    UnitFrameState& s = f.unit->GetFrameState();
    // Values other than the defaults, so each check below proves a reset. The ids go back to -1,
    // the value and the flags to 0.
    s.auxId = 4;
    s.visualRefId = 9;
    s.auxValue = 12;
    s.flagB = 1;
    // Set directly, without StartHurtboxOff, so no hook exists for it and only the reset can clear
    // it.
    s.hurtboxOff = 1;
    f.unit->ResetActionState();
    EXPECT_EQ(f.unit->GetRevertHook(0), nullptr);
    for (int16_t id : s.revertIds)
        EXPECT_EQ(id, -1);
    EXPECT_EQ(s.auxId, -1);
    EXPECT_EQ(s.visualRefId, -1);
    EXPECT_EQ(s.auxValue, 0);
    EXPECT_EQ(s.flagB, 0);
    EXPECT_EQ(s.hurtboxOff, 0);
    // The hook stays on the actor and still reverts when the action ends.
    EXPECT_EQ(f.actor->GetEndHooks().Count(), 1);
    EXPECT_EQ(f.unit->GetSecondSwitch(), 1);
    ASSERT_TRUE(f.actor->EnterState(f.actor->FindState(u"Kick"), 0));
    // The slot was already empty, so this revert shows that the hook runs from the actor's list
    // and does not need the slot.
    EXPECT_EQ(f.unit->GetSecondSwitch(), 0);
}

// A team that passes flag B to its marked units except the starter, as the
// battle's teams do, and records what it was told.
class FreezeTeam : public TeamBase
{
public:
    explicit FreezeTeam(int32_t index) : TeamBase(index, index) {}
    // The call is recorded even if no unit changes. Unmarked units and the starter are skipped, so
    // a test must mark its units to see them go inactive.
    void SetFlagB(bool value, Unit* unit) override
    {
        calls.push_back({value, unit});
        for (Unit* u : units)
            if (u->IsMarked() && u != unit)
                u->SetInactive(value);
    }
    std::vector<std::pair<bool, Unit*>> calls;
};

// For tests that need units but no playing action; each builds its own units and teams, and only
// the battle services are shared.
class UnitSwitchWorldTest : public ActorWorld
{
protected:
    void SetUp() override
    {
        ActorWorld::SetUp();
        UnitBattleAccess::services = &battle;
    }
    void TearDown() override
    {
        UnitBattleAccess::services = nullptr;
        ActorWorld::TearDown();
    }
    RecordingBattle battle;
};

// One freeze must reach the starter's own team and the other team once each, send one bus event at
// the start and one at the end, and hold the battle in between.
TEST_F(UnitSwitchWorldTest, AFreezeTellsEveryTeamAndTheBusOncePerStartAndEnd)
{
    auto* listener = script::New<units_test::BusRecorder>();
    roots.emplace_back(listener);
    EventBus::get_Instance()->AddListener(listener);
    Unit* starter = MakeUnit("Starter");
    Unit* ally = MakeUnit("Ally");
    Unit* foe = MakeUnit("Foe");
    FreezeTeam t0(0), t1(1);
    t0.AddUnit(starter);
    t0.AddUnit(ally);
    t1.AddUnit(foe);
    // FreezeTeam passes the flag only to marked units; without this the ally and the foe would
    // stay active.
    for (Unit* u : {starter, ally, foe})
        u->SetMarked(true);
    UnitRegistry::get_Instance()->SetTeam(&t0);
    UnitRegistry::get_Instance()->SetTeam(&t1);

    starter->BeginFreeze();
    EXPECT_EQ(t0.calls, (std::vector<std::pair<bool, Unit*>>{{true, starter}}));
    EXPECT_EQ(t1.calls, (std::vector<std::pair<bool, Unit*>>{{true, starter}}));
    // The starter is marked too, but its team leaves it out because it is the unit passed along
    // with the call.
    EXPECT_FALSE(starter->IsInactive());
    EXPECT_TRUE(ally->IsInactive());
    EXPECT_TRUE(foe->IsInactive());
    EXPECT_EQ(listener->ids, (std::vector<int32_t>{907}));
    // The order matters here: the hold comes before the pending movers are released.
    EXPECT_EQ(battle.calls, (std::vector<std::string>{"hold", "movers"}));

    starter->EndFreeze();
    EXPECT_EQ(t1.calls.back(), (std::pair<bool, Unit*>{false, starter}));
    EXPECT_FALSE(ally->IsInactive() || foe->IsInactive());
    EXPECT_EQ(listener->ids, (std::vector<int32_t>{907, 908}));
    // The end adds only the release of the hold; the movers are not released a second time.
    EXPECT_EQ(battle.calls, (std::vector<std::string>{"hold", "movers", "release hold"}));
}

// A distance equal to a threshold belongs to the farther band, and with no enemy team the result
// is the farthest band, 2.
TEST_F(UnitSwitchWorldTest, TheRangeBandCountsTheThresholdsAsTheFartherBand)
{
    Unit* hero = MakeUnit("Hero");
    EXPECT_EQ(hero->GetRangeBandToEnemy(), 2) << "no enemy team";
    Unit* foe = MakeUnit("Foe");
    TeamBase t0(0, 0), t1(1, 1);
    t0.AddUnit(hero);
    t1.AddUnit(foe);
    UnitRegistry::get_Instance()->SetTeam(&t0);
    UnitRegistry::get_Instance()->SetTeam(&t1);
    DataTableManager::get_Instance()->BandThresholdLow = Fixed::FromRaw(200);
    DataTableManager::get_Instance()->BandThresholdHigh = Fixed::FromRaw(500);
    hero->SetPosition(V(0, 0, 0));
    struct Case
    {
        // With thresholds 200 and 500, 199 gives band 0 and 200 gives band 1. An x of -499 also
        // gives 1, so the side the enemy stands on does not matter, and 500 gives 2.
        int32_t x, band;
    } cases[] = {{199, 0}, {200, 1}, {-499, 1}, {500, 2}, {900, 2}};
    for (const Case& c : cases)
    {
        foe->SetPosition(V(c.x, 0, 0));
        EXPECT_EQ(hero->GetRangeBandToEnemy(), c.band) << c.x;
    }
}

// The unit stands at y 110 with height 200, so the top is 110 + 200 = 310 and the middle 110 + 100
// = 210.
TEST_F(UnitSwitchWorldTest, SpawnsAtAnAnchorOfTheUnitSnapToTheRegionLevel)
{
    Unit* hero = MakeUnit("Hero");
    hero->bodySettings.height = 200;
    hero->SetPosition(V(100, 110, 30));
    Unit::SpawnMoverAtUnit(hero, "Spark", Unit::kAnchorTop, false, hero, nullptr);
    Unit::SpawnMoverAtUnit(hero, "Spark", Unit::kAnchorMiddle, false, hero, nullptr);
    game_test::Log().clear();
    // An unknown anchor logs one warning and still spawns, at the unit's own position with y 110.
    // The log was cleared just before, so only this call is counted.
    Unit::SpawnMoverAtUnit(hero, "Spark", "Elbow", false, hero, nullptr);
    EXPECT_EQ(game_test::CountLog(2), 1);
    // With snapping on, the region level of 25 replaces the top's 310; x and z are kept.
    Unit::SpawnMoverAtUnit(hero, "Spark", Unit::kAnchorTop, true, hero, nullptr);
    Unit::SpawnMoverAtUnit(hero, "", Unit::kAnchorTop, false, hero, nullptr);
    // Five calls but four spawns: the empty name spawns nothing.
    ASSERT_EQ(battle.spawned.size(), 4u);
    EXPECT_EQ(battle.spawned[0].position, V(100, 310, 30));
    EXPECT_EQ(battle.spawned[1].position, V(100, 210, 30));
    EXPECT_EQ(battle.spawned[2].position, V(100, 110, 30));
    EXPECT_EQ(battle.spawned[3].position, V(100, 25, 30));
    EXPECT_EQ(battle.spawned[3].owner, hero);
    // Outside every region: a warning, and the y stays.
    game_test::Log().clear();
    // An x of 5000 is past the 1000 limit of the recording battle, so no level is found and y 70
    // is kept even though snapping was asked for.
    Unit::SpawnMover(hero, hero, "Spark", V(5000, 70, 0), true, nullptr);
    EXPECT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(battle.spawned.back().position, V(5000, 70, 0));
}

// The index counts only Cape, Hood and Crown, as 0, 1 and 2. _Belt_keep and _keep take no number
// and stay on whatever is chosen.
TEST_F(UnitSwitchWorldTest, ChildVariantsCountOnlyUnskippedChildren)
{
    std::vector<ZazavEngine::GameObject*> kids;
    for (const char* name : {"Cape", "_Belt_keep", "Hood", "Crown", "_keep"})
        kids.push_back(FakeUnitScene::NewObject(name));
    // Reads the flags in the order of kids, so each expected list lines up with the names above.
    auto active = [&]
    {
        std::vector<bool> a;
        for (auto* k : kids)
            a.push_back(FakeUnitScene::active[k]);
        return a;
    };
    // Index 1 picks Hood, although it is third in the list, because _Belt_keep is not counted.
    Unit::SelectAmongChildren(kids, 1);
    EXPECT_EQ(active(), (std::vector<bool>{false, true, true, false, true}));
    Unit::SelectAmongChildren(kids, 0);
    EXPECT_EQ(active(), (std::vector<bool>{true, true, false, false, true}));
    Unit::SelectAmongChildren(kids, 3); // past the counted children: all off
    EXPECT_EQ(active(), (std::vector<bool>{false, true, false, false, true}));
    // A unit without the group changes nothing.
    Unit* hero = MakeUnit("Hero");
    // All counted children are off at this point, so a call that wrongly reached them would turn
    // Cape on.
    hero->SelectVariantB(0);
    EXPECT_EQ(active(), (std::vector<bool>{false, true, false, false, true}));
}

// The two callbacks follow different rules: the pending one runs only for the team's first unit
// here, while the state-entered one runs for both.
TEST_F(UnitSwitchWorldTest, ThePendingCallbackRunsOnlyForTheActiveUnit)
{
    Unit* lead = MakeUnit("Lead");
    Unit* bench = MakeUnit("Bench");
    TeamBase t0(0, 0);
    t0.AddUnit(lead);
    t0.AddUnit(bench);
    std::vector<std::string> calls;
    for (Unit* u : {lead, bench})
    {
        u->SetPendingCallback([&calls, u](script::Object*) { calls.push_back(u->Name + " pending"); });
        // Records whether an object was passed, since InvokeStateEnteredCallback takes no argument
        // and the unit must supply one itself.
        u->SetStateEnteredCallback([&calls](script::Object* o) { calls.push_back(o != nullptr ? "entered" : "none"); });
        u->InvokePendingCallback(nullptr);
        u->InvokeStateEnteredCallback();
    }
    // The bench unit adds only its "entered" line; its pending callback was set and invoked but
    // did not run.
    EXPECT_EQ(calls, (std::vector<std::string>{"Lead pending", "entered", "entered"}));
    lead->ClearPendingCallback();
    lead->InvokePendingCallback(nullptr);
    // Invoking after the clear does nothing, so the count stays at three.
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_FALSE(lead->IsSignFlipped());
}

class ListenerTeam : public TeamBase
{
public:
    InputState* GetHitListener() const override { return listener; }
    // Null until a test sets it, which gives the case of a team without a listener.
    InputState* listener = nullptr;
};

// Adds the conditions one at a time: a team, a listener, a target and the enabled flag. The answer
// turns true only when all are met.
TEST_F(UnitSwitchWorldTest, TheBoundListenerNeedsABoundEnabledObjectAtTheTeamsSlot)
{
    Unit* hero = MakeUnit("Hero");
    EXPECT_FALSE(hero->HasBoundListener()) << "no team";
    ListenerTeam team;
    team.AddUnit(hero);
    EXPECT_FALSE(hero->HasBoundListener()) << "no listener";
    InputState input;
    team.listener = &input;
    EXPECT_FALSE(hero->HasBoundListener()) << "not bound";
    input.SetTarget(hero);
    input.SetEnabled(true);
    EXPECT_TRUE(hero->HasBoundListener());
    // The target stays bound, so this shows that being disabled is enough on its own to make the
    // answer false.
    input.SetEnabled(false);
    EXPECT_FALSE(hero->HasBoundListener());
    input.Dispose();
}

} // namespace
