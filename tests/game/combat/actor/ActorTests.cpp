/*
 * Drives an ActionStateActor through loading its sets, resolving triggers, entering states,
 * pending and delayed actions, branching tests, snapshots and hand-overs. A typical test loads a
 * set, plays a clip so that there is a current state, clears the trace or the log, acts, and
 * compares what was recorded in exact order. The actor keeps its state number, trigger frame and
 * target in the unit's frame state, which some tests read or overwrite directly. Two tests work
 * with the real AnimationPlayer, the others that need a player with the fake one.
 */
#include <gtest/gtest.h>

#include "game/flow/GameTime.h"
#include "game/network/encoding/GameBinary.h"
#include "tests/game/combat/actor/ActorTestWorld.h"
#include "tests/game/shared/GameTestWorld.h"
#include "engine-api/Animation.h"
#include "tests/support/game/AnimationSceneFakes.h"
#include "tests/support/game/RecordingCrashReporter.h"

namespace
{
using namespace actor_test;

// Default set: Idle, Walk, Jab (own transitions Idle -Punch-> Jab, Jab -End-> Idle),
// global Hit -> Hurt. Override set: Idle (its own), Kick, global Hit -> Kick.
SetScript DefaultScript()
{
    return {"Base", {"Idle", "Walk", "Jab", "Hurt"}, {{"Idle", "Punch", "Jab"}, {"Jab", "End", "Idle"}},
            {{"Hurt", "Hit"}}};
}
SetScript OverrideScript()
{
    // Idle is in both sets under the same name, so comparing pointers tells which set a lookup
    // asked first. Hit is in both as well, leading to Hurt in one and to Kick in the other.
    return {"Extra", {"Idle", "Kick"}, {}, {{"Kick", "Hit"}}};
}

class ActorTest : public ActorWorld
{
protected:
    // Only describes the two sets. Nothing is loaded until LoadBoth or LoadDefault, so a test can
    // still change def or ovr before that.
    void SetUp() override
    {
        ActorWorld::SetUp();
        f = MakeFighter("Hero");
        def = Reference(DefaultScript(), {Text(u"idle"), Text(u"jab")});
        ovr = Reference(OverrideScript(), {Text(u"kick")});
    }
    void LoadBoth() { ASSERT_TRUE(f.actor->SetStateSets(&def, &ovr)); }
    void LoadDefault() { ASSERT_TRUE(f.actor->SetStateSets(&def, nullptr)); }
    // Needs a loaded default set, since the set pointer is used unchecked. The state returned is
    // the set's own object, so tags, tests and handlers put on it take effect at once.
    ActionDef* Def(const char16_t* name) { return f.actor->GetDefaultSet()->FindAction(name); }
    ActionDef* Ovr(const char16_t* name) { return f.actor->GetOverrideSet()->FindAction(name); }
    std::string Current() { return f.actor->GetCurrentState() ? ToUtf8(f.actor->GetCurrentState()->Name) : "none"; }
    // The state and the caller hold the same object, so changing accept, Enabled or onTick later
    // changes what the actor meets.
    std::shared_ptr<TraceTest> AddTest(ActionDef* state, const std::string& label)
    {
        auto t = std::make_shared<TraceTest>(label);
        state->AddTest(t);
        return t;
    }

    Fighter f;
    ActionStateSetReference def;
    ActionStateSetReference ovr;
};

// The two lookups run in opposite orders: FindState asks the default set first, PlayClip the
// override set. Each goes on to the other set when the name is missing, which is how Kick and Walk
// are found.
TEST_F(ActorTest, OverrideSetIsPlayedFirstAndTheDefaultSetIsFoundFirst)
{
    LoadBoth();
    // The override set's tracks follow the default set's; its clips are added once.
    EXPECT_EQ(f.player->tracks, (std::vector<Text>{u"Base", u"Extra"}));
    EXPECT_EQ(f.player->clips, (std::vector<Text>{u"idle", u"jab", u"kick"}));
    EXPECT_EQ(f.actor->FindState(u"Idle"), Def(u"Idle"));
    EXPECT_EQ(f.actor->FindState(u"Kick"), Ovr(u"Kick"));
    EXPECT_TRUE(f.actor->PlayClip(u"Idle"));
    EXPECT_EQ(f.actor->GetCurrentState(), Ovr(u"Idle"));
    EXPECT_TRUE(f.actor->PlayClip(u"Walk"));
    EXPECT_EQ(f.actor->GetCurrentState(), Def(u"Walk"));
    // An unknown name returns false and leaves the current state as it was.
    EXPECT_FALSE(f.actor->PlayClip(u"Nowhere"));
    EXPECT_EQ(f.actor->GetCurrentState(), Def(u"Walk"));
    // The active set is still the override set, even though Walk came from the default one.
    EXPECT_EQ(f.actor->GetActiveSetName(), u"Extra");
    EXPECT_EQ(f.unit->GetFrameState().actor.currentStateId, Def(u"Walk")->GetNumber());
}

TEST_F(ActorTest, LoadFailuresAreLoggedWithTheActorsNameAndLeaveTheSetOut)
{
    // Two different gaps: noClips has a source but no clip list at all, while unknown has an empty
    // clip list but no source.
    ActionStateSetReference noClips = def;
    noClips.clips.reset();
    ActionStateSetReference unknown;
    unknown.clips.emplace();
    struct Case
    {
        const char* what;
        const ActionStateSetReference* first;
        const ActionStateSetReference* second;
        // A failing override makes the call return false, yet the default set loaded before it
        // stays in place.
        bool hasDefault;
    } cases[] = {
        {"no reference", nullptr, nullptr, false},
        {"no clip list", &noClips, nullptr, false},
        {"no set in the registry", &unknown, nullptr, false},
        {"override without clip list", &def, &noClips, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new fighter for each row, so no set from an earlier row can pass for a loaded one.
        Fighter g = MakeFighter("Rival");
        game_test::Log().clear();
        EXPECT_FALSE(g.actor->SetStateSets(c.first, c.second));
        EXPECT_EQ(g.actor->GetDefaultSet() != nullptr, c.hasDefault);
        EXPECT_EQ(g.actor->GetOverrideSet(), nullptr);
        ASSERT_EQ(game_test::CountLog(0), 1);
        EXPECT_NE(game_test::Log().back().text.find("Rival"), std::string::npos) << game_test::Log().back().text;
    }

    // Without a player nothing loads.
    Fighter bare = MakeFighter("Bare");
    // Binds the unit again but with no player, after MakeFighter had given it one.
    bare.actor->Bind(bare.unit, nullptr);
    game_test::Log().clear();
    EXPECT_FALSE(bare.actor->SetStateSets(&def, nullptr));
    EXPECT_EQ(game_test::CountLog(0), 1);
}

TEST_F(ActorTest, AMissingClipIsAWarningAndTheOtherClipsLoad)
{
    // An empty entry inside the list is a warning and is skipped. That differs from a list that is
    // absent as a whole, which fails the load.
    def.clips = std::vector<std::optional<Text>>{Text(u"idle"), std::nullopt, Text(u"jab")};
    game_test::Log().clear();
    LoadDefault();
    EXPECT_EQ(f.player->clips, (std::vector<Text>{u"idle", u"jab"}));
    EXPECT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(game_test::CountLog(0), 0);
    EXPECT_NE(game_test::Log().back().text.find("Hero"), std::string::npos);
}

TEST_F(ActorTest, TransitionsTakeGlobalsFirstOnlyWhileAllowedAndPassTheArgumentOnlyAcrossStates)
{
    LoadBoth();
    auto idleTest = AddTest(Def(u"Jab"), "jab");
    auto hurtTest = AddTest(Def(u"Hurt"), "hurt");
    auto kickTest = AddTest(Ovr(u"Kick"), "kick");
    // Walk belongs to the default set and Kick to the override set, so this transition can be
    // resolved only while both are loaded.
    Def(u"Walk")->AddCrossSetTransition(u"Swap", u"Kick");
    ASSERT_TRUE(f.actor->SetStateSets(&def, &ovr)); // the cross tables see the new pair
    f.actor->PlayClip(u"Walk");

    // Global: the override set's transition of the name wins, with the argument.
    Trace().clear();
    EXPECT_TRUE(f.actor->TriggerTransition(u"Hit", 7));
    EXPECT_EQ(Current(), "Kick");
    // The default set's Hit would have led to Hurt, whose test leaves no line here.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"kick.CanEnter 7", "kick.Enter 7"}));
    EXPECT_EQ(f.actor->GetLastTransition(), f.actor->GetOverrideSet()->FindTrigger(u"Hit"));

    // Own transition: no argument.
    f.actor->EnterState(Def(u"Idle"), 0);
    Trace().clear();
    EXPECT_TRUE(f.actor->TriggerTransition(u"Punch", 9));
    EXPECT_EQ(Current(), "Jab");
    // The trigger was sent with 9, but a transition inside one set hands its hooks 0.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"jab.CanEnter 0", "jab.Enter 0"}));

    // Cross-set: the argument goes on.
    f.actor->EnterState(Def(u"Walk"), 0);
    f.actor->SetAllowGlobalTransitions(false);
    Trace().clear();
    // Turning the globals off does not stop a cross-set transition, because it belongs to Walk
    // itself.
    EXPECT_TRUE(f.actor->TriggerTransition(u"Swap", 5));
    EXPECT_EQ(Current(), "Kick");
    EXPECT_EQ(Trace(), (std::vector<std::string>{"kick.CanEnter 5", "kick.Enter 5"}));

    // Not allowed: the globals are ignored even without an own transition.
    f.actor->EnterState(Def(u"Walk"), 0);
    // True does not mean that the state changed. It is returned for a non-empty name while there
    // is a current state, even if no transition is taken.
    EXPECT_TRUE(f.actor->TriggerTransition(u"Hit", 1));
    EXPECT_EQ(Current(), "Walk");
    EXPECT_EQ(f.unit->GetFrameState().actor.allowGlobalTransitions, 0);
    (void)idleTest, (void)hurtTest;
}

TEST_F(ActorTest, NamesWithoutTransitionsStillRunTheEventActions)
{
    LoadDefault();
    int runs = 0;
    auto handler = std::make_shared<AbilitySetEventHandler>([&](CharacterActor&, DataObject*) { ++runs; });
    Def(u"Walk")->AddEventHandler(u"Stomp", {handler, nullptr});
    EXPECT_FALSE(f.actor->TriggerTransition(u"Stomp", 0)); // no current state
    f.actor->PlayClip(u"Walk");
    EXPECT_TRUE(f.actor->TriggerTransition(u"Stomp", 0));
    EXPECT_TRUE(f.actor->TriggerTransition(u"Unknown", 0));
    EXPECT_FALSE(f.actor->TriggerTransition(u"", 0));
    // Only the call made in Walk ran the handler; the first one had no current state to look for
    // it in.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Current(), "Walk");
}

TEST_F(ActorTest, AnAliasSubstitutesOnceAndAnEmptySubstituteRemovesIt)
{
    LoadDefault();
    f.actor->PlayClip(u"Idle");
    f.actor->SetAlias(u"Poke", u"Punch");
    f.actor->SetAlias(u"Punch", u"Nothing");
    // Poke becomes Punch, and Punch leads from Idle to Jab. If the second alias were followed as
    // well, the name would become Nothing and no state would be found.
    EXPECT_EQ(f.actor->ResolveTransition(Def(u"Idle"), u"Poke"), Def(u"Jab"));
    // Asked for directly, Punch does use its own alias and ends at Nothing, which has no
    // transition.
    EXPECT_EQ(f.actor->ResolveTransition(Def(u"Idle"), u"Punch"), nullptr);
    EXPECT_TRUE(f.actor->TriggerTransition(u"Poke", 0));
    EXPECT_EQ(Current(), "Jab");

    const int32_t freeBefore = StateNameAlias::FreeCount();
    f.actor->SetAlias(u"Punch", u"");
    EXPECT_EQ(f.actor->GetAliases().Count(), 1);
    // The removed alias goes back to the free stack, so the stack grows by one while the alias for
    // Poke stays in use.
    EXPECT_EQ(StateNameAlias::FreeCount(), freeBefore + 1);
    f.actor->SetAlias(u"Other", u""); // nothing to remove, nothing added
    EXPECT_EQ(f.actor->GetAliases().Count(), 1);
}

TEST_F(ActorTest, ResolveTransitionWithoutAFromStateWarnsAndFindsNone)
{
    LoadDefault();
    // With globals allowed a missing from-state is no obstacle, so they are turned off to reach
    // the warning.
    f.actor->SetAllowGlobalTransitions(false);
    game_test::Log().clear();
    EXPECT_EQ(f.actor->ResolveTransition(nullptr, u"Punch"), nullptr);
    EXPECT_EQ(game_test::CountLog(2), 1);
    f.actor->SetAllowGlobalTransitions(true);
    EXPECT_EQ(f.actor->ResolveTransition(nullptr, u"Hit"), Def(u"Hurt")); // globals need no from-state
    EXPECT_EQ(f.actor->ResolveTransition(Def(u"Idle"), u""), nullptr);
}

// An entry is first put to the new state's enabled tests. Until they agree nothing is touched:
// hooks, pending action, kind and revert hook all stay. Only after that do the old state's endings
// and the new state's beginnings run.
TEST_F(ActorTest, ARefusedEntryChangesNothingAndAnAcceptedOneRunsEveryStepInOrder)
{
    LoadDefault();
    auto walk = AddTest(Def(u"Walk"), "walk");
    auto jab = AddTest(Def(u"Jab"), "jab");
    f.actor->PlayClip(u"Walk");
    TraceEndHook hook;
    TraceStartListener listener;
    f.actor->AddEndHook(&hook);
    // Adding the same hook again has no effect; the count after the refused entry is 1.
    f.actor->AddEndHook(&hook);
    f.actor->AddStartListener(&listener);
    UnitRevertHook revert;
    f.unit->SetRevertHook(2, &revert);
    f.actor->SetPending(f.unit, 30, u"Later", true);
    f.actor->stateEnteredCallback = [](ActionStateActor&) { Trace().push_back("entered"); };
    // The tag begins with Attack, so entering Jab turns the kind from 0 to 1. A refused entry has
    // to leave it at 0.
    Def(u"Jab")->Tag = u"AttackHigh";

    jab->accept = false;
    Trace().clear();
    EXPECT_FALSE(f.actor->EnterState(Def(u"Jab"), 4));
    EXPECT_EQ(Trace(), (std::vector<std::string>{"jab.CanEnter 4"}));
    EXPECT_EQ(Current(), "Walk");
    EXPECT_EQ(f.actor->GetEndHooks().Count(), 1);
    EXPECT_TRUE(f.actor->HasPending());
    EXPECT_EQ(f.actor->GetPendingName(), u"Later");
    EXPECT_EQ(f.actor->GetKind(), 0);
    EXPECT_EQ(f.unit->GetRevertHook(2), &revert);

    // A disabled test is not asked.
    jab->Enabled = false;
    auto jab2 = AddTest(Def(u"Jab"), "jab2");
    Trace().clear();
    EXPECT_TRUE(f.actor->EnterState(Def(u"Jab"), 4));
    // The end hooks and the Leave calls name the old state but carry the argument of the new
    // entry, here 4. The hook is released before the old state's tests leave.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"jab2.CanEnter 4", "end Walk 4", "release", "walk.Leave 4",
                                                 "jab2.Enter 4", "start Jab 4", "entered"}));
    EXPECT_EQ(f.actor->GetEndHooks().Count(), 0);
    EXPECT_EQ(f.unit->GetRevertHook(2), nullptr);
    EXPECT_FALSE(f.actor->HasPending());
    EXPECT_EQ(f.actor->GetPendingName(), u"");
    EXPECT_EQ(f.unit->GetFrameState().actor.pendingNameHash, ActorStateRecord::kEmptyNameHash);
    EXPECT_EQ(f.actor->GetKind(), 1);

    // Entering the current state again runs the whole sequence.
    Trace().clear();
    EXPECT_TRUE(f.actor->EnterState(Def(u"Jab"), 0));
    // No end line this time: the end hook was used up by the previous change, while the start
    // listener stays for later ones. The test jab2 sees both a Leave and an Enter, since old and
    // new state are the same.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"jab2.CanEnter 0", "jab2.Leave 0", "jab2.Enter 0", "start Jab 0",
                                                 "entered"}));
    (void)walk;
}

TEST_F(ActorTest, KindsFollowTheTagWithThePrefixesFirst)
{
    // Kind 1 goes by prefix, so SkillFire counts. The other kinds need the whole tag with exact
    // case, which is why guard and Guarded both give 0.
    struct Case
    {
        std::optional<Text> tag;
        int32_t kind;
    } cases[] = {
        {std::nullopt, 0},
        {Text(u""), 0},
        {Text(u"Attack"), 1},
        {Text(u"SkillFire"), 1},
        {Text(u"Guard"), 3},
        {Text(u"Neutral"), 2},
        {Text(u"Hurt"), 4},
        {Text(u"Down"), 5},
        {Text(u"guard"), 0},
        {Text(u"Guarded"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActionStateActor::KindOfTag(c.tag), c.kind) << (c.tag ? ToUtf8(*c.tag) : "null");
}

TEST(ActorKinds, ATagWithAKind1PrefixThatEqualsTheChainTagIsKind1)
{
    // Uses a made-up tag table, because the clash needs a whole tag that also starts with a
    // prefix. AttChain would be kind 2 as a whole tag, but the prefix Att is tried first and gives
    // 1.
    static constexpr const char16_t* prefixes[4] = {u"Att", u"Bx", u"Cx", u"Dx"};
    constexpr ActionStateActor::KindTags tags{prefixes, u"AttChain", u"Guard", u"Chain", u"E"};
    EXPECT_EQ(ActionStateActor::KindOfTag(Text(u"AttChain"), tags), 1);
    EXPECT_EQ(ActionStateActor::KindOfTag(Text(u"Chain"), tags), 4);
}

TEST_F(ActorTest, APendingActionFiresOnceWhenThePlayerReachesItsFrame)
{
    LoadDefault();
    f.actor->PlayClip(u"Idle");
    // The fake reports -1 while it has no clip, so the clip is set by hand to make the frame
    // visible to Tick.
    f.player->clip = u"idle";
    f.player->frame = 10;
    std::vector<std::string> seen;
    f.actor->pendingCallback = [&](ActionStateActor&, Unit* target) { seen.push_back(target ? "own" : "none"); };
    // The target is kept as an index into the table of simulation objects, so the unit must be
    // registered before it can be found again.
    WhileRegistering([&] { f.unit->Register(); });
    f.actor->SetPending(f.unit, 12, u"Punch", false);
    // The callback runs when the action is set, not when it fires; the entry is already there
    // before the first tick.
    EXPECT_EQ(seen, (std::vector<std::string>{"own"}));
    EXPECT_EQ(f.actor->GetTarget(), f.unit);
    auto* jabTest = AddTest(Def(u"Jab"), "jab").get();
    // The fields are cleared before the action runs.
    jabTest->accept = true;
    Def(u"Idle")->AddEventHandler(u"Punch", {std::make_shared<AbilitySetEventHandler>(
                                                 [&](CharacterActor&, DataObject*)
                                                 {
                                                     seen.push_back(f.actor->HasPending() ? "pending" : "cleared");
                                                 }),
                                             nullptr});
    // The frame is 10 and the action waits for 12, so neither this tick nor the one at frame 11
    // may fire it.
    f.actor->Tick();
    EXPECT_EQ(Current(), "Idle");
    f.player->frame = 11;
    f.actor->Tick();
    EXPECT_EQ(Current(), "Idle");
    f.player->frame = 13; // a speed above 100 % skips frame 12
    f.actor->Tick();
    EXPECT_EQ(Current(), "Jab");
    EXPECT_EQ(seen, (std::vector<std::string>{"own", "cleared"}));
    // The frame is still past 12, but the pending action was cleared when it fired, so nothing
    // runs a second time.
    f.actor->Tick();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ActorTest, APendingActionWhoseTargetIsGoneDoesNothing)
{
    LoadDefault();
    f.actor->PlayClip(u"Idle");
    f.player->clip = u"idle";
    f.player->frame = 20;
    // A registered object that is no Unit. Its index is valid in the table, so only a check of the
    // object's type can turn it down.
    UnitRevertHook notAUnit;
    WhileRegistering([&] { notAUnit.Register(); });
    f.actor->SetPending(nullptr, 12, u"Punch", false);
    f.unit->GetFrameState().actor.targetIndex = notAUnit.get_SimId();
    EXPECT_EQ(f.actor->GetTarget(), nullptr);
    // Frame 20 is past 12, so the action is due. It is dropped and cleared without taking Punch,
    // although Idle has that transition.
    f.actor->Tick();
    EXPECT_EQ(Current(), "Idle");
    EXPECT_FALSE(f.actor->HasPending());
}

TEST_F(ActorTest, RequestAtEndWaitsForTheLastFramesOnlyInAStateWithASkillCostTest)
{
    LoadDefault();
    // The kind number alone marks Walk as a state with a skill cost; the test is otherwise the
    // ordinary tracing one.
    AddTest(Def(u"Walk"), "cost")->kind = AbilityBranchingTest::kSkillCostKind;
    WhileRegistering([&] { f.unit->Register(); });
    struct Case
    {
        const char16_t* state;
        int32_t frame;
        // With 60 frames the trigger frame is 60 - 2 = 58. Frame 50 is before it and waits, 58 and
        // 59 are not and enter at once. Idle has no cost test, so it does not wait even at 50.
        bool pends;
    } cases[] = {{u"Walk", 50, true}, {u"Walk", 58, false}, {u"Walk", 59, false}, {u"Idle", 50, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.frame));
        f.actor->PlayClip(c.state);
        f.player->clip = u"walk";
        f.player->frameCount = 60;
        f.player->frame = c.frame;
        f.actor->RequestAtEnd(Text(u"Jab"));
        if (c.pends)
        {
            EXPECT_EQ(f.unit->GetFrameState().actor.triggerFrame, 58);
            // 1 means that the name is a state to enter, not a trigger. Walk has no transition to
            // Jab, so a trigger of that name would lead nowhere.
            EXPECT_EQ(f.unit->GetFrameState().actor.pendingEntersByName, 1);
            EXPECT_EQ(f.actor->GetTarget(), f.unit);
            EXPECT_EQ(ToUtf8(f.actor->GetCurrentState()->Name), ToUtf8(c.state));
        }
        else
        {
            EXPECT_EQ(Current(), "Jab");
        }
    }
}

TEST_F(ActorTest, ScheduleFromTestPendsAtTheFirstSkillButtonTestsBranchFrame)
{
    LoadDefault();
    // A test that is no skill-button test stands first, so the search has to pass over it to reach
    // frame 17.
    AddTest(Def(u"Walk"), "plain");
    Def(u"Walk")->AddTest(std::make_shared<ButtonTest>(17));
    Def(u"Walk")->AddTest(std::make_shared<ButtonTest>(30));
    f.actor->ScheduleFromTest(u"Punch"); // no current state
    EXPECT_FALSE(f.actor->HasPending());
    f.actor->PlayClip(u"Idle");
    f.actor->ScheduleFromTest(u"Punch");
    // Idle has no skill-button test, so there is no branch frame to wait for and nothing is set.
    EXPECT_FALSE(f.actor->HasPending());
    f.actor->PlayClip(u"Walk");
    f.actor->ScheduleFromTest(u"Punch");
    EXPECT_EQ(f.unit->GetFrameState().actor.triggerFrame, 17);
    // 0 means that Punch will be sent as a trigger when the frame comes, unlike the state name
    // RequestAtEnd stores.
    EXPECT_EQ(f.unit->GetFrameState().actor.pendingEntersByName, 0);
}

TEST_F(ActorTest, DelayedActionsRunOnTheTickAfterTheirCountAndGoBackToTheFreeStack)
{
    LoadDefault();
    CountingCallback zero, two;
    f.actor->AddDelayedAction(0, &zero);
    f.actor->AddDelayedAction(2, &two);
    f.actor->AddDelayedAction(0, nullptr); // released unrun
    f.actor->Tick(); // no current state: nothing counts
    EXPECT_EQ(zero.runs, 0);
    f.actor->PlayClip(u"Idle");
    // Taken while all three actions are out of the stack, so their return shows as plus 3. The one
    // without a callback is counted too.
    const int32_t freeBefore = DelayedAction::FreeCount();
    std::vector<int> runs;
    for (int tick = 0; tick < 4; ++tick)
    {
        f.actor->Tick();
        // Packs both counters into one number, tens for zero and ones for two. The row 10, 10, 11,
        // 11 says that a count of 0 runs on the first tick, a count of 2 on the third, and neither
        // runs again.
        runs.push_back(zero.runs * 10 + two.runs);
    }
    EXPECT_EQ(runs, (std::vector<int>{10, 10, 11, 11}));
    EXPECT_TRUE(f.actor->GetPendingDelayed().empty());
    EXPECT_TRUE(f.actor->GetFinishedDelayed().empty());
    EXPECT_EQ(DelayedAction::FreeCount(), freeBefore + 3);
}

TEST_F(ActorTest, ClearDelayedActionsReleasesEveryCountingAction)
{
    LoadDefault();
    f.actor->PlayClip(u"Idle");
    CountingCallback c;
    const int32_t freeBefore = DelayedAction::FreeCount();
    const int32_t liveBefore = DelayedAction::LiveCount();
    for (int i = 0; i < 3; ++i)
        f.actor->AddDelayedAction(5, &c);
    EXPECT_EQ(DelayedAction::LiveCount(), liveBefore + 3);
    // One tick is too few for a count of 5, so the actions are still waiting when they are
    // cleared.
    f.actor->Tick();
    f.actor->ClearDelayedActions();
    EXPECT_TRUE(f.actor->GetPendingDelayed().empty());
    EXPECT_TRUE(f.actor->GetFinishedDelayed().empty());
    // Adding takes from the free stack first and makes new objects when it runs out. With 1 free,
    // two are made and 3 lie there afterwards; with 5 free, three go out and come back, leaving 5.
    EXPECT_EQ(DelayedAction::FreeCount(), std::max(freeBefore, 3));
    EXPECT_EQ(DelayedAction::LiveCount(), liveBefore);
    EXPECT_EQ(c.runs, 0);
}

TEST_F(ActorTest, ACallbackThatClearsTheListsDuringATickLeavesNothingDangling)
{
    LoadDefault();
    f.actor->PlayClip(u"Idle");
    struct Clearer : DelayedActionCallback
    {
        ActionStateActor* actor = nullptr;
        // Empties the lists from inside the tick that is working through them, so Tick cannot rely
        // on the lists being unchanged after a callback.
        void Run() override { actor->ClearDelayedActions(); }
    } clearer;
    clearer.actor = f.actor;
    CountingCallback other;
    f.actor->AddDelayedAction(0, &clearer);
    f.actor->AddDelayedAction(0, &other);
    f.actor->Tick();
    // Due on the same tick but added later, so it was cleared before its turn and must not run.
    EXPECT_EQ(other.runs, 0);
    EXPECT_TRUE(f.actor->GetPendingDelayed().empty());
    EXPECT_TRUE(f.actor->GetFinishedDelayed().empty());
}

TEST_F(ActorTest, TestWalksStopOnceTheStateIsNoLongerCurrent)
{
    LoadDefault();
    auto first = AddTest(Def(u"Idle"), "first");
    auto second = AddTest(Def(u"Idle"), "second");
    // Leaves Idle while Idle's tests are being walked. The second test belongs to a state that is
    // no longer current, so it gets no tick.
    first->onTick = [](ActionStateActor& actor) { actor.PlayClip(u"Walk"); };
    f.actor->PlayClip(u"Idle");
    Trace().clear();
    f.actor->TickWithTests();
    EXPECT_EQ(Current(), "Walk");
    // Counts single lines instead of comparing the whole trace, because the change of state adds
    // lines of its own.
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "second.Tick"), 0);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "first.Tick"), 1);
}

TEST_F(ActorTest, EventHandlersRunInOrderIncludingOnesAddedWhileFiringAndChainedOnes)
{
    LoadDefault();
    ActionDef* idle = Def(u"Idle");
    std::vector<std::string> order;
    auto base = std::make_shared<AbilitySetEventHandler>([&](CharacterActor&, DataObject*) { order.push_back("base"); });
    auto chained = std::make_shared<AbilitySetEventHandler>(
        [&](CharacterActor&, DataObject*) { order.push_back("chained"); }, base);
    auto late = std::make_shared<AbilitySetEventHandler>([&](CharacterActor&, DataObject*) { order.push_back("late"); });
    auto adder = std::make_shared<AbilitySetEventHandler>(
        [&](CharacterActor&, DataObject*)
        {
            order.push_back("adder");
            // Added under the name being fired, so it still runs in this round. The next line adds
            // the same handler under another name, and that must not add a second late to the
            // order.
            idle->AddEventHandler(u"Go", {late, nullptr});
            idle->AddEventHandler(u"Other", {late, nullptr});
        });
    idle->AddEventHandler(u"Go", {chained, nullptr});
    idle->AddEventHandler(u"Go", {adder, nullptr});
    EXPECT_TRUE(idle->FireEvent(*f.actor, u"Go"));
    EXPECT_EQ(order, (std::vector<std::string>{"base", "chained", "adder", "late"}));
    EXPECT_FALSE(idle->FireEvent(*f.actor, u"Missing"));
}

TEST_F(ActorTest, BranchEvaluationTakesTheFirstMatchSkipsDisabledTestsAndReportsFaults)
{
    LoadDefault();
    game_test::RecordingCrashReporter reporter;
    // Having no current state gives an unmatched result and one crash record, not an exception for
    // the caller.
    EXPECT_FALSE(f.actor->EvaluateBranchingTests(1).matched); // no current state: reported
    EXPECT_EQ(reporter.records.size(), 1u);

    auto off = AddTest(Def(u"Idle"), "off");
    // It stands first and would match button 4, so a result from a proves that disabled tests are
    // skipped.
    off->Enabled = false;
    off->matchButton = 4;
    auto a = AddTest(Def(u"Idle"), "a");
    a->matchButton = 4;
    auto b = AddTest(Def(u"Idle"), "b");
    b->matchButton = 4;
    auto broken = AddTest(Def(u"Idle"), "broken");
    // Last in the list, so button 4 never gets as far as this test: a matches first. Button 8
    // matches nothing before it and reaches the throw.
    broken->throws = true;
    f.actor->PlayClip(u"Idle");
    AbilityBranchingTestResult r = f.actor->EvaluateBranchingTests(4);
    EXPECT_TRUE(r.matched);
    EXPECT_EQ(r.target, u"from a");
    r = f.actor->EvaluateBranchingTests(8);
    EXPECT_FALSE(r.matched);
    // One record is from the call without a current state and one from the broken test. The
    // exception ends as an unmatched result.
    EXPECT_EQ(reporter.records.size(), 2u);
}

TEST_F(ActorTest, StateChainsFollowEndTransitionsUntilTheChainTag)
{
    SetScript chain{"Chain",
                    {"Idle", "Combo1", "Combo2", "Finisher", "Loop"},
                    {{"Combo1", "End", "Combo2"},
                     {"Combo2", "End", "Idle"},
                     {"Combo1", "FollowUp", "Finisher"},
                     {"Loop", "End", "Loop"}},
                    {}};
    def = Reference(chain, {});
    LoadDefault();
    // The tag ends the walk: Combo2 leads to Idle, which carries it and is therefore left out of
    // the chain.
    Def(u"Idle")->Tag = Text(ActionStateActor::kChainTag);
    auto names = [&](const char16_t* start)
    {
        std::string out;
        for (ActionDef* s : f.actor->GetStateChain(start))
            out += ToUtf8(s->Name) + " ";
        return out;
    };
    // Finisher hangs on Combo1's FollowUp link and comes after the states reached by End.
    EXPECT_EQ(names(u"Combo1"), "Combo1 Combo2 Finisher ");
    // Loop's End leads back to itself, so the walk must stop at a state it has already listed.
    EXPECT_EQ(names(u"Loop"), "Loop ");
    EXPECT_EQ(names(u"Nowhere"), "");
}

// A snapshot has two parts, the frame state record and the stream from WriteState. Reading needs
// the same set loaded, then the record, then the stream, and finally RestoreReferences, which
// turns the stored numbers and hashes back into pointers.
TEST_F(ActorTest, ASnapshotReadIntoAFreshFighterRestoresStatePendingActionKindAliasesAndHooks)
{
    LoadDefault();
    Def(u"Walk")->Tag = u"Hurt";
    TraceEndHook hook;
    TraceStartListener listener;
    // The snapshot names hooks, listeners and units by their ids, so they have to be registered
    // before it is written.
    WhileRegistering(
        [&]
        {
            f.unit->Register();
            hook.Register();
            listener.Register();
            // Aliases made while the table registers take ids.
            f.actor->SetAlias(u"Poke", u"Punch");
        });
    f.actor->PlayClip(u"Walk");
    f.actor->AddEndHook(&hook);
    f.actor->AddStartListener(&listener);
    f.actor->SetPending(f.unit, 42, u"Jab", true);

    MemoryStream stream(64);
    {
        GameBinaryWriter writer(stream);
        f.actor->WriteState(writer);
    }
    const ActorStateRecord saved = f.unit->GetFrameState().actor;

    Fighter g = MakeFighter("Hero");
    // State numbers mean something only with the set they came from, so the fresh fighter loads
    // the same reference first.
    ASSERT_TRUE(g.actor->SetStateSets(&def, nullptr));
    g.unit->GetFrameState().actor = saved;
    stream.SetPosition(0);
    {
        GameBinaryReader reader(stream);
        g.actor->ReadState(reader);
    }
    g.actor->RestoreReferences();
    // The very same state object, since both fighters loaded one reference and share its states.
    EXPECT_EQ(g.actor->GetCurrentState(), f.actor->GetCurrentState());
    EXPECT_EQ(g.actor->GetPendingName(), u"Jab");
    // The target is found by its id and is still the first fighter's unit, not the unit of the
    // fighter being restored.
    EXPECT_EQ(g.actor->GetTarget(), f.unit);
    EXPECT_EQ(g.unit->GetFrameState().actor.triggerFrame, 42);
    EXPECT_EQ(g.actor->GetKind(), 4);
    ASSERT_EQ(g.actor->GetAliases().Count(), 1);
    EXPECT_EQ(g.actor->GetAliases().ElementAt(0)->GetSubstitute(), u"Punch");
    ASSERT_EQ(g.actor->GetEndHooks().Count(), 1);
    EXPECT_EQ(g.actor->GetEndHooks().ElementAt(0), &hook);
    ASSERT_EQ(g.actor->GetStartListeners().Count(), 1);
    EXPECT_EQ(g.actor->GetStartListeners().ElementAt(0), &listener);

    // The alias's own record carries both names by hash.
    MemoryStream aliasStream(16);
    {
        GameBinaryWriter writer(aliasStream);
        f.actor->GetAliases().ElementAt(0)->WriteState(writer);
    }
    StateNameAlias copy;
    aliasStream.SetPosition(0);
    GameBinaryReader reader(aliasStream);
    copy.ReadState(reader);
    EXPECT_EQ(copy.GetRequested(), u"Poke");
    EXPECT_EQ(copy.GetSubstitute(), u"Punch");
    g.actor->ClearHookLists();
}

TEST_F(ActorTest, DetachAndClearTheHookLists)
{
    LoadDefault();
    TraceStartListener a, b;
    TraceEndHook hook;
    f.actor->AddStartListener(&a);
    f.actor->AddStartListener(&b);
    f.actor->AddEndHook(&hook);
    Trace().clear();
    f.actor->RemoveEndHook(&hook);
    // Removing an end hook releases it but does not tell it that a state ended.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"release"}));
    f.actor->DetachStartListeners();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"release", "detach", "detach"}));
    EXPECT_EQ(f.actor->GetStartListeners().Count(), 0);
    f.actor->AddEndHook(&hook);
    f.actor->AddStartListener(&a);
    f.actor->SetAlias(u"X", u"Y");
    // Taken after the alias for X is in use. ClearHookLists calls no hook or listener, but it does
    // give that alias back, which makes plus 1.
    const int32_t freeAliases = StateNameAlias::FreeCount();
    f.actor->ClearHookLists();
    EXPECT_EQ(f.actor->GetEndHooks().Count() + f.actor->GetStartListeners().Count() + f.actor->GetAliases().Count(), 0);
    EXPECT_EQ(Trace().size(), 3u); // nobody was told
    EXPECT_EQ(StateNameAlias::FreeCount(), freeAliases + 1);
}

} // namespace

namespace
{
using namespace actor_test;

// With the fighter's real player: a clip's end event takes the state's
// transition of that name.
TEST_F(ActorTest, TheRealPlayersEndEventTakesTheStatesEndTransition)
{
    game_test::AnimationSceneFakes::Install();
    GameTime::GetGameClock().SetPaused(false);
    GameTime::GetSimTime().SetPaused(false);
    ZazavEngine::GameObject* go = FakeUnitScene::NewObject("Hero2");
    auto* player = FakeUnitScene::Add<AnimationPlayer>(go);
    auto view = std::make_unique<ValueAnimationView>();
    view->AddState("idle", 1.0f);
    // Ownership of the view moves to the player on the next line, so this plain pointer is kept
    // for looking into it afterwards.
    ValueAnimationView* values = view.get();
    player->SetAnimation(std::move(view));
    player->Awake();
    auto* actor = FakeUnitScene::Add<ActionStateActor>(go);
    auto* unit = FakeUnitScene::Add<Unit>(go);
    unit->Name = "Hero2";
    player->SetOwner(unit);
    actor->Awake();
    // The missing clip joins the player's value store.
    ASSERT_TRUE(actor->SetStateSets(&def, nullptr));
    EXPECT_NE(values->GetState("jab"), nullptr);
    ASSERT_TRUE(actor->PlayClip(u"Jab"));
    // Plays the idle clip while Jab stays the current state. The end event comes from the clip,
    // but the transition is looked up in the state, so Jab's End link leads to Idle.
    actor->PlayInCurrentState(u"idle", 1, 7, false);
    EXPECT_EQ(actor->GetCurrentFrame(), 0);
    int ticks = 0;
    // The limit of 100 keeps the test from hanging if the end event does not come.
    for (; ticks < 100 && actor->GetCurrentState()->Name == u"Jab"; ++ticks)
        player->Tick();
    EXPECT_EQ(ticks, 60); // a one-second clip's last frame
    EXPECT_EQ(ToUtf8(actor->GetCurrentState()->Name), "Idle");
    actor->StopAnimation();
    EXPECT_EQ(actor->GetCurrentFrame(), -1);
}
} // namespace

namespace
{
using namespace actor_test;

TEST_F(ActorTest, PooledAliasesAndDelayedActionsTakeIdsWhenTheSimulationStarts)
{
    // Makes sure that both free stacks hold objects before registration begins, because only those
    // that exist by then can be given an id.
    DelayedAction::Prewarm(DelayedAction::FreeCount() + 2);
    StateNameAlias::Prewarm(StateNameAlias::FreeCount() + 2);
    // The body is empty on purpose: opening and closing the registration is enough for the pooled
    // objects to get their ids.
    WhileRegistering([] {});
    ASSERT_FALSE(SimObjectTable::CanRegister());
    // Registration is closed by now, so the valid id checked below must come from an object
    // prepared in the stack.
    DelayedAction* action = f.actor->AddDelayedAction(3, nullptr);
    f.actor->SetAlias(u"A", u"B");
    EXPECT_GE(action->GetTrackId(), 0);
    EXPECT_EQ(SimObjectTable::Get(action->GetTrackId()), action);
    EXPECT_GE(f.actor->GetAliases().ElementAt(0)->GetTrackId(), 0);

    // Its snapshot form: the ticks and the callback's index.
    CountingCallback callback;
    action->callback = &callback;
    MemoryStream stream(16);
    {
        GameBinaryWriter writer(stream);
        action->WriteState(writer);
    }
    EXPECT_EQ(stream.Position(), 6u);
    DelayedAction copy;
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    copy.ReadState(reader);
    EXPECT_EQ(copy.ticks, 3);
    EXPECT_EQ(copy.callback, &callback);
    // The action still points at the local callback, so it is given back while that callback is
    // alive.
    f.actor->ClearDelayedActions();
}
} // namespace

namespace
{
using namespace actor_test;

// A hand-over to a teammate: the side switches to it, the teammate acts at
// once when its character's flag is set (else at its skill button's branch
// frame), and the giver goes to the hand-over state unless its own flag is set.
TEST_F(ActorTest, ARequestForATeammateSwitchesTheSideAndHandsOver)
{
    SetScript script{"Team", {"Idle", "Tag", "HandOver"}, {{"Idle", "Go", "Tag"}}, {}};
    def = Reference(script, {});
    struct Case
    {
        int32_t giverFlag;
        int32_t takerFlag;
        const char* giverState;
        const char* takerState;
        // -1 means that the teammate acted at once and nothing is pending. In the second row it
        // stays in Idle until frame 9, the branch frame of its button test.
        int32_t takerTrigger;
    } cases[] = {{0, 1, "HandOver", "Tag", -1}, {0, 0, "HandOver", "Idle", 9}, {1, 1, "Idle", "Tag", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.giverFlag) + std::to_string(c.takerFlag));
        Fighter giver = MakeFighter("Giver");
        Fighter taker = MakeFighter("Taker");
        ASSERT_TRUE(giver.actor->SetStateSets(&def, nullptr));
        ASSERT_TRUE(taker.actor->SetStateSets(&def, nullptr));
        units_test::FakeCharacter giverData, takerData;
        giverData.kindBit = c.giverFlag;
        takerData.kindBit = c.takerFlag;
        giver.unit->characterData = &giverData;
        taker.unit->characterData = &takerData;
        TeamBase side(0, 0);
        side.AddUnit(giver.unit);
        side.AddUnit(taker.unit);
        giver.actor->PlayClip(u"Idle");
        taker.actor->PlayClip(u"Idle");
        // Both fighters share the loaded set, and so do the later rows, so this test ends up on an
        // Idle state that outlives the row.
        taker.actor->GetCurrentState()->AddTest(std::make_shared<ButtonTest>(9));

        giver.actor->RequestAction(taker.unit, u"Go", false, 0);
        EXPECT_EQ(side.GetActiveUnit(), taker.unit);
        EXPECT_EQ(ToUtf8(giver.actor->GetCurrentState()->Name), c.giverState);
        EXPECT_EQ(ToUtf8(taker.actor->GetCurrentState()->Name), c.takerState);
        EXPECT_EQ(taker.unit->GetFrameState().actor.triggerFrame, c.takerTrigger);
        // The character data are locals of this row, so the units must let go of them before the
        // row ends.
        giver.unit->characterData = nullptr;
        taker.unit->characterData = nullptr;
        // Takes the button test off the shared Idle again; otherwise each row would add one more.
        taker.actor->GetDefaultSet()->FindAction(u"Idle")->RemoveAbility(
            taker.actor->GetDefaultSet()->FindAction(u"Idle")->Tests().back().get());
    }
    f.actor->RequestAction(nullptr, u"Go", false, 0); // no target: nothing
    // No set was loaded into this fighter, and a request without a target does not give it a state
    // either.
    EXPECT_EQ(f.actor->GetCurrentState(), nullptr);
}

TEST_F(ActorTest, DumpNamesTheStateTheClipAndTheKinds)
{
    LoadDefault();
    Def(u"Idle")->Tag = Text(ActionStateActor::kChainTag);
    f.actor->PlayClip(u"Idle");
    f.player->clip = u"idle";
    std::string text;
    f.actor->Dump(text, 2);
    // The indent of 2 comes out as four spaces. The chain tag sets chain to 1 and leaves the other
    // three kinds at 0.
    EXPECT_EQ(text, "    CharacterActor state: Idle clip: idle chain: 1 attack: 0 guard: 0 hurt: 0\n");
}
} // namespace

namespace
{
using namespace actor_test;

// Awake fills the gap itself when the object has no player: it adds one together with the
// Animation component. With no clip playing, the new player reports frame -1.
TEST_F(ActorTest, AFighterWithoutAPlayerGetsOneAndItsClipComponent)
{
    game_test::AnimationSceneFakes::Install();
    ZazavEngine::GameObject* go = FakeUnitScene::NewObject("Plain");
    auto* actor = FakeUnitScene::Add<ActionStateActor>(go);
    FakeUnitScene::Add<Unit>(go);
    actor->Awake();
    EXPECT_NE(actor->GetComponent<ZazavEngine::Animation>(), nullptr);
    EXPECT_NE(actor->GetComponent<AnimationPlayer>(), nullptr);
    ASSERT_NE(actor->GetPlayer(), nullptr);
    EXPECT_EQ(actor->GetCurrentFrame(), -1);
}
} // namespace

namespace
{
using namespace actor_test;

TEST_F(ActorTest, AnEndHookAddedByAnEndingHookWaitsForTheNextChange)
{
    LoadDefault();
    struct Adder : TraceEndHook
    {
        TraceEndHook* next = nullptr;
        void OnActionEnded(ActionStateActor& actor, ActionDef* state, int32_t argument) override
        {
            TraceEndHook::OnActionEnded(actor, state, argument);
            // Adds to the list of end hooks while the actor is working through it. The new hook
            // must wait, or it would be told of the end of a state it was never there for.
            actor.AddEndHook(next);
        }
    } adder;
    TraceEndHook later;
    adder.next = &later;
    f.actor->PlayClip(u"Idle");
    f.actor->AddEndHook(&adder);
    Trace().clear();
    f.actor->PlayClip(u"Walk");
    // One end and one release, both from the adder; the hook it added left no line.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"end Idle 0", "release"}));
    ASSERT_EQ(f.actor->GetEndHooks().Count(), 1);
    EXPECT_EQ(f.actor->GetEndHooks().ElementAt(0), &later);
    f.actor->PlayClip(u"Idle");
    // The second change uses up the waiting hook, and since it adds no other the list is empty.
    EXPECT_EQ(f.actor->GetEndHooks().Count(), 0);
    EXPECT_EQ(Trace().back(), "release");
}
} // namespace

namespace
{
using namespace actor_test;

TEST_F(ActorTest, RestoringAnUnknownStateIdOrNameHashGivesNoneInsteadOfFailing)
{
    LoadDefault();
    f.actor->PlayClip(u"Idle");
    ActorStateRecord& r = f.unit->GetFrameState().actor;
    // Overwrites the saved values directly: a number that no loaded state has, and a hash that
    // belongs to no known name.
    r.currentStateId = 30000;
    r.pendingNameHash = 12345;
    game_test::Log().clear();
    f.actor->RestoreReferences();
    EXPECT_EQ(f.actor->GetCurrentState(), nullptr);
    EXPECT_EQ(f.actor->GetPendingName(), u"");
    // The two bad values lead to a single warning between them.
    EXPECT_EQ(game_test::CountLog(2), 1);
}
} // namespace
