/*
 * Drives the ability tests, handlers and steps attached to a fighter's states, and checks which
 * state the actor ends in and what they asked of the world. Those requests go through the function
 * hooks of AbilityWorld, which are replaced by fakes that answer from a Seen record and write into
 * it. A test attaches a kind to a state, sends input, a transition, an event or a tick, then reads
 * the current state and the record. The world, the unit registry and the ability table are shared,
 * so what a test installs must be taken out again before its local objects die.
 */
#include <gtest/gtest.h>

#include "game/combat/abilities/AbilityBranchingTestRegistry.h"
#include "game/combat/abilities/AbilityKinds.h"
#include "game/combat/abilities/AbilityTableRules.h"
#include "game/data/actions/ActionSet.h"
#include "game/data/tables/DataTables.h"
#include "game/scene/Gauge.h"
#include "game/simulation/kernel/SimRandom.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/UnitRegistry.h"
#include "tests/game/combat/actor/ActorTestWorld.h"
#include "tests/support/game/BattleFakes.h"
#include "tests/support/game/TeamFakes.h"

namespace
{
using namespace actor_test;

// What the kinds asked of the world, for the fakes below.
struct Seen
{
    std::vector<std::string> warnings;
    std::vector<std::string> used;
    std::vector<int32_t> moveInputs;
    std::vector<int32_t> bodyStates;
    // In these tests 5 stands for a skill that is ready and 3 for one that is not.
    int32_t skillStateAnswer = 5;
    // Unlike the values UnitLimitsStep sets, so a restore can be told from a leftover.
    int32_t limitA = 11, limitB = 22;
    // Stays -1 until a step stores a clip value.
    int32_t storedClipValue = -1;
    // While this is null the fake skillSlot reports that the slot has no skill.
    Unit* slotUnit = nullptr;
    Text slotAction;
    Text specialAction;
};
// The fakes capture nothing and reach the running test's record through this pointer, so it must
// be set before a hook is called.
Seen* seen = nullptr;

void InstallFakes()
{
    AbilityWorld& w = AbilityWorld::Get();
    // Fire, at cost 30, is the only skill known. Other names return false and leave the cost as it
    // was.
    w.findSkill = [](Unit&, TextView name, int32_t& cost) {
        if (name != u"Fire")
            return false;
        cost = 30;
        return true;
    };
    w.useSkill = [](Unit&, TextView name) { seen->used.push_back(ToUtf8(Text(name))); };
    w.warning = [](const std::string& m) { seen->warnings.push_back(m); };
    w.skillState = [](Unit&, TextView) { return seen->skillStateAnswer; };
    w.setMoveInput = [](Unit&, int32_t d) { seen->moveInputs.push_back(d); };
    w.setBodyState = [](Unit&, uint8_t v) { seen->bodyStates.push_back(v); };
    // Reads and writes the same two numbers as setLimits, so a step that changes and later
    // restores them can be followed in the record.
    w.getLimits = [](Unit&, int32_t& a, int32_t& b) { a = seen->limitA, b = seen->limitB; };
    w.setLimits = [](Unit&, int32_t a, int32_t b) { seen->limitA = a, seen->limitB = b; };
    w.storeClipValue = [](Unit&, int32_t v) { seen->storedClipValue = v; };
    // Ignores the slot number: whichever button asks gets the same unit and action.
    w.skillSlot = [](Team&, int32_t, Unit*& unit, Text& action) {
        unit = seen->slotUnit;
        action = seen->slotAction;
        return unit != nullptr;
    };
    w.specialSkill = [](Unit&, Text& action) {
        action = seen->specialAction;
        return !action.empty();
    };
}

// Idle, Fwd, Def, Fire and Super, each reachable from anywhere by its name.
SetScript Script()
{
    // Idle has no entry among the name transitions, and the tests return to it with PlayClip.
    return {"Kinds", {"Idle", "Fwd", "Def", "Fire", "Super"}, {},
            {{"Fwd", "Fwd"}, {"Def", "Def"}, {"Fire", "Fire"}, {"Super", "Super"}}};
}

// Two fighters share one team: f is primary and active, mate is on the bench. Both use the same
// state set, so a test attached to a state through f belongs to that shared script.
class AbilityBehaviour : public ActorWorld
{
protected:
    void SetUp() override
    {
        ActorWorld::SetUp();
        // Comes before InstallFakes, whose hooks read through this pointer.
        seen = &record;
        AbilityWorld::Reset();
        InstallFakes();
        // The kinds are registered before the state set is built.
        RegisterAbilityTestKinds();
        f = MakeFighter("Hero");
        mate = MakeFighter("Mate");
        for (Fighter* x : {&f, &mate})
            x->unit->motor = std::make_unique<UnitMotor>(100, x->unit, x->actor, &x->unit->GetFrameState().motion,
                                                        &x->unit->bodySettings);
        ref = Reference(Script(), {});
        ASSERT_TRUE(f.actor->SetStateSets(&ref, nullptr));
        ASSERT_TRUE(mate.actor->SetStateSets(&ref, nullptr));
        team = std::make_unique<Team>(0);
        // The position in this list matches the index given to SetTeam: f is 0 and mate is 1.
        team->units = {f.unit, mate.unit};
        f.unit->SetTeam(team.get(), 0);
        mate.unit->SetTeam(team.get(), 1);
        team->primaryUnit = f.unit;
        team->SetActiveIndexFrom(f.unit);
        // Each test's gauge is the pool's first: a suite of more tests than
        // the pool holds would otherwise run out of handles.
        Gauge::ResetHandles();
        resource.Allocate();
        // The side starts with 30, exactly the cost of Fire, so taking away one point makes it too
        // poor.
        resource.Init(100, 30);
        team->modeViewA = GaugeView(&resource);
        f.actor->PlayClip(u"Idle");
    }
    void TearDown() override
    {
        // The units point at the team, so they let go of it before it is destroyed.
        f.unit->SetTeam(nullptr, 0);
        mate.unit->SetTeam(nullptr, 0);
        team.reset();
        // The hooks go before seen is cleared, since a fake called afterwards would dereference
        // null.
        AbilityWorld::Reset();
        // This hook and the table instance are static. Left in place, they would make later tests
        // use table rules they never installed.
        ActionDef::stateDataMaker = nullptr;
        AbilityTable::ResetInstance();
        seen = nullptr;
        ActorWorld::TearDown();
    }
    std::string Current() const { return ToUtf8(f.actor->GetCurrentState()->Name); }
    ActionDef* Idle() const { return f.actor->GetDefaultSet()->FindAction(u"Idle"); }

    game_test::FakeBattleServices battleServices;
    game_test::FakeTeamServices services;
    Seen record;
    Fighter f, mate;
    ActionStateSetReference ref;
    std::unique_ptr<Team> team;
    Gauge resource;
};

TEST_F(AbilityBehaviour, SkillCostPassesWhenTheSideCoversTheCost)
{
    SkillCostTest t;
    t.skillName = u"Fire";
    EXPECT_TRUE(t.Evaluate(*f.unit)); // 30 of 30
    // One point short refuses without a warning; only a skill name that is not found warns, and it
    // is refused as well.
    resource.SetValueRaw(29);
    EXPECT_FALSE(t.Evaluate(*f.unit));
    EXPECT_TRUE(record.warnings.empty());

    t.skillName = u"Nope";
    EXPECT_FALSE(t.Evaluate(*f.unit));
    ASSERT_EQ(record.warnings.size(), 1u);
    EXPECT_NE(record.warnings[0].find("Nope"), std::string::npos);
}

TEST_F(AbilityBehaviour, SkillCostUsesTheSkillOnEnterUnlessItOnlyChecks)
{
    // With checkOnly the cost still decides whether the state may be entered, but the skill is not
    // used; without it, entering uses the skill once.
    for (bool checkOnly : {true, false})
    {
        record.used.clear();
        auto t = std::make_shared<SkillCostTest>();
        t->skillName = u"Fire";
        t->checkOnly = checkOnly;
        ActionDef* fire = f.actor->GetDefaultSet()->FindAction(u"Fire");
        fire->AddTest(t);
        f.actor->TriggerTransition(u"Fire", 0);
        EXPECT_EQ(Current(), "Fire");
        EXPECT_EQ(record.used.size(), checkOnly ? 0u : 1u);
        // The action outlives the round, so a test left on it would run again in the next one and
        // spoil the count.
        fire->RemoveAbility(t.get());
        f.actor->PlayClip(u"Idle");
    }
    // A side that cannot pay keeps the fighter out of the state.
    resource.SetValueRaw(0);
    // The meter is at 0 and Fire costs 30: the cost test fails before the state is entered, and
    // the fighter stays in Idle.
    auto t = std::make_shared<SkillCostTest>();
    t->skillName = u"Fire";
    f.actor->GetDefaultSet()->FindAction(u"Fire")->AddTest(t);
    f.actor->TriggerTransition(u"Fire", 0);
    EXPECT_EQ(Current(), "Idle");
}

TEST_F(AbilityBehaviour, SkillButtonAnswersItsButtonsWithinItsWindow)
{
    SkillButtonTest t;
    record.slotUnit = mate.unit;
    record.slotAction = u"Fire";
    // No clip: matched, not ready, nothing named.
    auto r = t.Test(*f.actor, 0x2000);
    EXPECT_TRUE(r.matched);
    EXPECT_FALSE(r.ready);
    EXPECT_TRUE(r.target.empty());

    // Set directly on the fake player, because the test needs a playing clip before it names a
    // target.
    f.player->clip = u"idle";
    f.player->frame = 0;
    r = t.Test(*f.actor, 0x4000);
    EXPECT_TRUE(r.matched);
    EXPECT_EQ(r.target, u"Fire");
    // A slot button is answered by the unit the slot names, here the benched mate, whereas the
    // special button below is answered by the asking fighter itself.
    EXPECT_EQ(r.performer, mate.unit);

    record.specialAction = u"Super";
    r = t.Test(*f.actor, 0x1000);
    EXPECT_EQ(r.target, u"Super");
    EXPECT_EQ(r.performer, f.unit);

    // The input is compared as a whole, not bit by bit: 0x1001 contains 0x1000 and still does not
    // match.
    for (int32_t other : {0x10, 0x800, 0x1001, 0x10000, 0x200000, 0})
        EXPECT_FALSE(t.Test(*f.actor, other).matched) << other;

    t.windowStart = 3;
    t.windowEnd = 5;
    // Both ends of the window count. Frames 3 and 5 name a target; frames 2 and 6 still match the
    // button but name nothing.
    for (auto [frame, inside] : {std::pair{2, false}, {3, true}, {5, true}, {6, false}})
    {
        f.player->frame = frame;
        r = t.Test(*f.actor, 0x8000);
        EXPECT_TRUE(r.matched);
        EXPECT_EQ(!r.target.empty(), inside) << frame;
    }
}

// The input hook: a special press the side cannot use now is a warning,
// and nothing unready is requested.
TEST_F(AbilityBehaviour, SkillButtonInputWarnsWhenTheSpecialCannotBeUsed)
{
    auto t = std::make_shared<SkillButtonTest>();
    Idle()->AddTest(t);
    record.specialAction = u"Super";
    record.slotUnit = mate.unit;
    record.slotAction = u"Fire";
    team->GetFrameState().SetSuspended(true);
    // Three inputs bring one warning, the one for the special press 0x1000; the slot button and
    // the unrelated 0x10 add none.
    f.actor->ReceiveInput({0x1000, 0x2000, 0x10});
    ASSERT_EQ(record.warnings.size(), 1u);
    EXPECT_EQ(Current(), "Idle");
    EXPECT_FALSE(f.actor->HasPending());
    team->GetFrameState().SetSuspended(false);
    record.warnings.clear();
    // The side is free again but still no clip plays, so the button matches without being ready:
    // no request and no warning.
    f.actor->ReceiveInput({0x2000});
    EXPECT_TRUE(record.warnings.empty());
    EXPECT_EQ(Current(), "Idle");
}

// The actor's walk over the current state's tests: the first enabled match
// wins even when not ready; a disabled one is skipped.
TEST_F(AbilityBehaviour, TheFirstEnabledMatchHidesLaterTests)
{
    auto disabled = std::make_shared<DirectionBranchTest>();
    disabled->Enabled = false;
    auto first = std::make_shared<SkillButtonTest>();
    auto later = std::make_shared<DirectionBranchTest>();
    Idle()->AddTest(disabled);
    Idle()->AddTest(first);
    Idle()->AddTest(later);
    // No clip plays: the skill-button test matches, not ready.
    AbilityBranchingTestResult r = f.actor->EvaluateBranchingTests(0x2000);
    EXPECT_TRUE(r.matched);
    EXPECT_FALSE(r.ready);
    // The extra button is the direction tests': the disabled one is passed.
    f.player->clip = u"idle";
    f.player->frame = 4;
    r = f.actor->EvaluateBranchingTests(0x200000);
    EXPECT_TRUE(r.matched);
    EXPECT_FALSE(r.target.empty());
    // This leaves only the skill-button test enabled, and 0x200000 is not one of its buttons.
    later->Enabled = false;
    EXPECT_FALSE(f.actor->EvaluateBranchingTests(0x200000).matched);
}

// Conditions gate the hooks, not Test.
TEST_F(AbilityBehaviour, AFailingConditionKeepsTheHooksButNotTheAnswer)
{
    // Handler and button share one condition, so a single fake answer switches both and the
    // difference between hook and Test becomes visible.
    auto body = std::make_shared<BodyStateHandler>();
    auto cond = std::make_shared<SkillStateCondition>();
    cond->skillId = u"Fire";
    cond->flag = true;
    body->AddCondition(cond);
    auto button = std::make_shared<SkillButtonTest>();
    button->AddCondition(cond);
    ActionDef* fwd = f.actor->GetDefaultSet()->FindAction(u"Fwd");
    fwd->AddTest(body);
    fwd->AddTest(button);

    record.skillStateAnswer = 3; // not ready: the condition fails
    f.actor->TriggerTransition(u"Fwd", 0);
    EXPECT_TRUE(record.bodyStates.empty());
    // The condition fails, yet the button still matches, because EvaluateBranchingTests asks Test
    // without looking at conditions.
    EXPECT_TRUE(f.actor->EvaluateBranchingTests(0x2000).matched);
    f.actor->TriggerTransition(u"Idle", 0);
    f.actor->PlayClip(u"Idle");

    record.skillStateAnswer = 5;
    f.actor->TriggerTransition(u"Fwd", 0);
    f.actor->PlayClip(u"Idle");
    // The two entries come from the second visit: 2 on entering and 0 on leaving. The first visit
    // added nothing at either end.
    EXPECT_EQ(record.bodyStates, (std::vector<int32_t>{2, 0}));
}

TEST_F(AbilityBehaviour, DirectionInputTurnsTheUnitAndPlaysAnAction)
{
    auto t = std::make_shared<DirectionInputTest>();
    t->forwardAction = u"Fwd";
    t->defaultAction = u"Def";
    struct Case
    {
        int32_t word;
        int32_t facing;
        int32_t move;
        const char* state;
    } cases[] = {
        {8, 1, 1, "Fwd"}, {4, 1, -1, "Def"}, {4, 0, -1, "Fwd"}, {8, 0, 1, "Def"},
        {12, 1, 0, "Def"}, // both bits: no direction
        {1, 1, 0, "Def"},  {0, 1, 0, "Def"},
    };
    for (const Case& c : cases)
    {
        // Packs both inputs into one number: word 8 with facing 1 reads as 81.
        SCOPED_TRACE(c.word * 10 + c.facing);
        f.actor->PlayClip(u"Idle");
        Idle()->AddTest(t);
        f.unit->GetFrameState().motion.facing = static_cast<uint8_t>(c.facing);
        record.moveInputs.clear();
        f.actor->Signal(c.word);
        EXPECT_EQ(record.moveInputs, std::vector<int32_t>{c.move});
        EXPECT_EQ(Current(), c.state);
        // Removed after each round so that the next one again has a single test and records a
        // single move.
        Idle()->RemoveAbility(t.get());
    }
    // Outside the window nothing happens.
    t->windowStart = 5;
    f.actor->PlayClip(u"Idle");
    Idle()->AddTest(t);
    record.moveInputs.clear();
    f.player->clip = u"idle";
    // One frame before the window opens at 5, so neither the move nor the action may happen.
    f.player->frame = 4;
    f.actor->Signal(8);
    EXPECT_TRUE(record.moveInputs.empty());
    EXPECT_EQ(Current(), "Idle");
}

TEST_F(AbilityBehaviour, DirectionBranchEvaluatesWithinItsWindow)
{
    DirectionBranchTest t;
    t.startFrame = 10;
    t.endFrame = 20;
    // Not one of this test's buttons, so there is no match whatever the frame.
    EXPECT_FALSE(t.Test(*f.actor, 0x1000).matched);
    f.player->clip = u"idle";
    // The window reaches one frame past endFrame: with 10 and 20, frame 21 still names a target
    // and 22 does not. Outside it the button still matches.
    for (auto [frame, evaluated] : {std::pair{9, false}, {10, true}, {21, true}, {22, false}})
    {
        f.player->frame = frame;
        auto r = t.Test(*f.actor, 0x400000);
        EXPECT_TRUE(r.matched);
        EXPECT_EQ(!r.target.empty(), evaluated) << frame;
        if (evaluated)
        {
            EXPECT_EQ(r.performer, f.unit);
        }
    }
}

TEST_F(AbilityBehaviour, ChooseNameGivesTheFirstNameWhenExactlyOneHolds)
{
    // Without an actor there is no facing to compare, and the name is empty.
    EXPECT_EQ(DirectionBranchTest::ChooseName(nullptr, true), u"");
    // The first name needs exactly one of the button and facing 1. Button with facing 0 gives the
    // first, button with facing 1 the second, and neither also the second.
    for (auto [button21, facing, first] :
         {std::tuple{true, 1, false}, {true, 0, true}, {false, 1, true}, {false, 0, false}})
    {
        f.unit->GetFrameState().motion.facing = static_cast<uint8_t>(facing);
        EXPECT_EQ(DirectionBranchTest::ChooseName(f.actor, button21),
                  first ? Text(MoveNames::kFirst) : Text(MoveNames::kSecond))
            << button21 << facing;
    }
}

TEST_F(AbilityBehaviour, TriggeredActionPlaysAfterItsDelayOrOnItsEvent)
{
    auto delayed = std::make_shared<TriggeredActionTest>();
    delayed->mode = TriggeredActionTest::Delayed;
    delayed->delay = 150;
    delayed->useCustomAction = true;
    delayed->actionName = u"Def";
    ActionDef* fwd = f.actor->GetDefaultSet()->FindAction(u"Fwd");
    fwd->AddTest(delayed);
    f.actor->TriggerTransition(u"Fwd", 0);
    ASSERT_EQ(f.actor->GetPendingDelayed().size(), 1u);
    // The delay is turned into ticks by a factor of 0.6: 150 becomes 90.
    EXPECT_EQ(f.actor->GetPendingDelayed()[0]->ticks, 90);
    // Runs the queued callback by hand instead of ticking 90 times; the queue is then cleared
    // before the next part.
    f.actor->GetPendingDelayed()[0]->callback->Run();
    EXPECT_EQ(Current(), "Def");
    f.actor->ClearDelayedActions();
    fwd->RemoveAbility(delayed.get());

    TriggeredActionTest onEvent;
    onEvent.mode = TriggeredActionTest::OnEvent;
    onEvent.eventName = u"Parry";
    onEvent.useCustomAction = true;
    onEvent.actionName = u"Fire";
    CombatEventDetails other{u"Block", nullptr};
    CombatEventDetails parry{u"Parry", nullptr};
    f.actor->PlayClip(u"Idle");
    // Three near misses: the right name under number 2, another name under 3, and no details at
    // all. Only number 3 with the name Parry may play the action.
    onEvent.OnCombatEvent(*f.actor, 2, &parry);
    onEvent.OnCombatEvent(*f.actor, 3, &other);
    onEvent.OnCombatEvent(*f.actor, 3, nullptr);
    EXPECT_EQ(Current(), "Idle");
    onEvent.OnCombatEvent(*f.actor, 3, &parry);
    EXPECT_EQ(Current(), "Fire");

    // Mode 3: only the other side's active unit counts.
    onEvent.mode = TriggeredActionTest::OnOpponentEvent;
    Fighter foe = MakeFighter("Foe");
    Team foes(1);
    foes.units = {foe.unit};
    foe.unit->SetTeam(&foes, 0);
    foe.unit->SetSide(1);
    foes.SetActiveIndexFrom(foe.unit);
    // Both send the same event name. The mate belongs to the fighter's own side and is ignored;
    // the foe is the active unit of the other side and counts.
    for (auto [unit, plays] : {std::pair{mate.unit, false}, {foe.unit, true}})
    {
        f.actor->PlayClip(u"Idle");
        CombatEventDetails e{u"Parry", unit};
        onEvent.OnCombatEvent(*f.actor, 3, &e);
        EXPECT_EQ(Current(), plays ? "Fire" : "Idle");
    }
    // The foes team is a local object, so the unit must drop its pointer before the test ends.
    foe.unit->SetTeam(nullptr, 0);
}

// Mode 4 compares the distance to the opposing active unit with the
// threshold, strictly either way.
TEST_F(AbilityBehaviour, TriggeredActionPlaysOnTheDistanceToTheOpponent)
{
    Fighter foe = MakeFighter("Foe");
    Team foes(1);
    foes.units = {foe.unit};
    foe.unit->SetTeam(&foes, 0);
    foe.unit->SetSide(1);
    foes.SetActiveIndexFrom(foe.unit);
    TriggeredActionTest t;
    t.mode = TriggeredActionTest::OnDistance;
    t.useCustomAction = true;
    t.actionName = u"Fire";
    t.threshold = Fixed::FromRaw(300);
    // No opposing team: nothing.
    t.OnTick(*f.actor);
    EXPECT_EQ(Current(), "Idle");
    // The tick finds the opponent through the registry, so both teams must be entered there before
    // a distance can count.
    UnitRegistry::get_Instance()->SetTeam(team.get());
    UnitRegistry::get_Instance()->SetTeam(&foes);
    foe.unit->MoveTo(FixedVector3::FromRaw(300, 0, 0));
    // At exactly 300 neither direction plays. With fartherThan set, 350 is over the threshold and
    // plays; without it, 250 is under and plays.
    for (auto [farther, distance, plays] :
         {std::tuple{true, 300, false}, {true, 350, true}, {false, 300, false}, {false, 250, true}})
    {
        f.actor->PlayClip(u"Idle");
        t.fartherThan = farther;
        foe.unit->MoveTo(FixedVector3::FromRaw(distance, 0, 0));
        t.OnTick(*f.actor);
        EXPECT_EQ(Current(), plays ? "Fire" : "Idle") << farther << " " << distance;
    }
    // The registry would otherwise keep pointing at a local team and at one the fixture destroys.
    UnitRegistry::get_Instance()->ClearTeam(0);
    UnitRegistry::get_Instance()->ClearTeam(1);
    foe.unit->SetTeam(nullptr, 0);
}

TEST_F(AbilityBehaviour, StepsActOnTheUnitAndRestoreWhatTheyFound)
{
    UnitLimitsStep limits;
    // Enter remembers the limits it finds, 11 and 22, before setting its own. Exit puts those back
    // even though one was changed in between.
    limits.Enter(*f.unit);
    EXPECT_EQ(record.limitA, 6000);
    EXPECT_EQ(record.limitB, 2000);
    record.limitA = 1; // changed meanwhile
    limits.Exit(*f.unit);
    EXPECT_EQ(record.limitA, 11);
    EXPECT_EQ(record.limitB, 22);

    BodyStateHandler body;
    body.Apply(*f.unit);
    body.Revert(*f.unit);
    EXPECT_EQ(record.bodyStates, (std::vector<int32_t>{2, 0}));

    // A drawn value with equal bounds is that value, and the draw counts.
    PlayClipStep clip;
    clip.clipName = u"jab";
    clip.randomize = true;
    // The draw count is static and may not start at 0, so the test compares against its value
    // before Enter.
    const int32_t draws = SimRandomSource::GetDrawCount();
    clip.Enter(*f.actor);
    EXPECT_EQ(record.storedClipValue, 100);
    // Even a draw with only one possible result advances the random source, so the number of draws
    // does not depend on the bounds.
    EXPECT_EQ(SimRandomSource::GetDrawCount(), draws + 1);
    EXPECT_EQ(f.player->clip, u"jab");
}

// The unit hands the tick's input word to its state's tests after the
// event list.
TEST_F(AbilityBehaviour, TheInputWordReachesTheStateThroughTheUnitsFeed)
{
    auto t = std::make_shared<DirectionInputTest>();
    t->forwardAction = u"Fwd";
    t->defaultAction = u"Def";
    Idle()->AddTest(t);
    // With facing 1, word 8 is the forward direction, so the expected result is a move of 1 and
    // the action Fwd.
    f.unit->GetFrameState().motion.facing = 1;
    Fighter foe = MakeFighter("Foe");
    Team foes(1);
    foes.units = {foe.unit};
    foe.unit->SetTeam(&foes, 0);
    foes.SetActiveIndexFrom(foe.unit);
    UnitRegistry::get_Instance()->SetTeam(team.get());
    UnitRegistry::get_Instance()->SetTeam(&foes);
    UnitInputSource input;
    input.word = 8;
    // The team keeps a pointer to this local source, so it is set back to null before the test
    // ends.
    team->SetInputSource(&input);
    f.unit->FeedInput();
    EXPECT_EQ(Current(), "Fwd");
    EXPECT_EQ(record.moveInputs, std::vector<int32_t>{1});
    // A benched unit is not fed.
    f.actor->PlayClip(u"Idle");
    // The same word is waiting, but mate is not the active unit: the record keeps its one move.
    mate.unit->FeedInput();
    EXPECT_EQ(record.moveInputs.size(), 1u);
    team->SetInputSource(nullptr);
    UnitRegistry::get_Instance()->ClearTeam(0);
    UnitRegistry::get_Instance()->ClearTeam(1);
    foe.unit->SetTeam(nullptr, 0);
}

// With the table rules installed, a branch asks the ability table's kind
// flags of the two states' types, the team's meter for the state's skill
// cost and the skill's cooldown, not the world's defaults.
TEST_F(AbilityBehaviour, BranchesReadTheKindFlagsTheSkillCostAndItsCooldown)
{
    // Kind flag row 1: type 1 may branch to type 2, not to type 3.
    AbilityTable::ListSet rows;
    IndexedFlagsRecord flags;
    flags.set_Index(1);
    flags.set_Flag2(true);
    // List 5 of the set holds the kind flags; the row index is the type branched from and the flag
    // number the type branched to.
    std::get<5>(rows).get_Rows().push_back(flags);
    AbilityTable* table = AbilityTable::get_Instance();
    ASSERT_TRUE(table->Adopt(std::move(rows)));
    table->OnLoaded();
    AbilityTableRules::Install();

    // Gives a state its type through an attached handler and returns that handler, so the cases
    // below can change the type later.
    auto typed = [](ActionDef* state, int32_t type) {
        auto t = std::make_shared<EnumValueHandler>();
        t->value = type;
        state->AddTest(t);
        return t;
    };
    ActionDef* fire = f.actor->GetDefaultSet()->FindAction(u"Fire");
    auto idleType = typed(Idle(), 1);
    auto fireType = typed(fire, 2);
    auto cost = std::make_shared<SkillCostTest>();
    cost->skillName = u"Fire"; // 30 in the fake skill set
    fire->AddTest(cost);
    f.actor->InitTransitions(); // the states' runtime data, made by the rules

    struct Case
    {
        const char* what;
        int32_t fromType, toType, meter, skillState;
        bool withSkill;
        // The return value is the overall answer; ready and affordable are output arguments. A
        // skill that cools down is still affordable, while refused flags or a short meter turn all
        // three false.
        bool resolved, ready, affordable;
        size_t warnings;
    };
    // Most rows change one thing from the first, which passes: 29 is one short of the cost 30, and
    // skill state 3 is not ready. Only type 20, which has no flag row, warns.
    const Case cases[] = {
        {"allowed, paid, cooled down", 1, 2, 30, 5, true, true, true, true, 0},
        {"the kind flags refuse", 1, 3, 30, 5, true, false, false, false, 0},
        {"the meter is short of the cost", 1, 2, 29, 5, true, false, false, false, 0},
        {"the skill cools down", 1, 2, 30, 3, true, false, false, true, 0},
        {"no skill: free and ready", 1, 2, 0, 3, false, true, true, true, 0},
        {"type 0 and 15 always branch", 0, 3, 30, 5, true, true, true, true, 0},
        {"type 15", 15, 4, 30, 5, true, true, true, true, 0},
        {"a type without a flag row", 20, 2, 30, 5, true, false, false, false, 1},
    };
    for (const Case& c : cases)
    {
        idleType->value = c.fromType;
        fireType->value = c.toType;
        cost->skillName = c.withSkill ? u"Fire" : u"";
        // The runtime data is made from the attached handlers, so it must be built again once the
        // types and the skill name have changed.
        f.actor->InitTransitions();
        resource.SetValueRaw(c.meter);
        record.skillStateAnswer = c.skillState;
        // Cleared after the rebuild, so that only warnings from the branch itself are counted.
        record.warnings.clear();
        // Both start true, so a false afterwards shows that ResolveBranch wrote it.
        bool ready = true, affordable = true;
        const bool resolved = AbilityBranch::ResolveBranch(*f.actor, Idle(), f.unit, u"Fire", false, ready, affordable);
        EXPECT_EQ(resolved, c.resolved) << c.what;
        EXPECT_EQ(ready, c.ready) << c.what;
        EXPECT_EQ(affordable, c.affordable) << c.what;
        EXPECT_EQ(record.warnings.size(), c.warnings) << c.what;
    }
}

} // namespace
