// Opening and closing a battle: StartBattle's choices, the set-up's fresh
// registry and teams, Begin's resets and countdown, the intro and highlight
// routines, the intro places and End.
#include <gtest/gtest.h>

#include "game/flow/EventBus.h"
#include "tests/game/flow/battle/BattleWorld.h"

namespace battle_test
{
namespace
{
class BattleStartTest : public BattleWorld
{
protected:
    // Steps a routine on a scheduler by tick numbers until it ends; the
    // ticks it took.
    static int32_t RunByTicks(script::IEnumerator routine)
    {
        auto* runner = script::New<CoroutineScheduler>();
        script::Rooted<CoroutineScheduler> keep(runner);
        runner->Start(routine);
        int32_t n = 0;
        runner->Advance(n, 0.0f);
        // The routine first runs at tick 0, so the count returned is the tick on which it ended.
        // The limit of 5000 keeps a routine that never finishes from hanging the test.
        while (runner->HasWork() && n < 5000)
            runner->Advance(++n, 0.0f);
        return n;
    }
    game_test::RecordingBattleHooks& H() { return *hooks; }
};

// Keeps event ids in order of arrival. It lives on a test's stack, so a test that adds it to the
// bus must remove it before the scope ends.
struct BusIds : IEventListener
{
    void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { ids.push_back(id); }
    std::vector<int32_t> ids;
};

TEST_F(BattleStartTest, SetUpMakesAFreshRegistryWithTeamsZeroAndOne)
{
    // The old registry knows a unit; the new one starts empty (its address
    // may be the old one's).
    UnitRegistry::get_Instance()->Register(T(0).GetUnits()[0]);
    MakeSession();
    auto warned = [](const std::string& prefix)
    {
        // With position 0, rfind can match only at the very start, so this counts type 2 entries
        // that begin with the prefix, whatever text follows it.
        return std::count_if(game_test::Log().begin(), game_test::Log().end(), [&](const game_test::LogEntry& e)
                             { return e.type == 2 && e.text.rfind(prefix, 0) == 0; });
    };
    SetUpBattle(*record, *session);
    UnitRegistry* made = UnitRegistry::InstanceIfExists();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->get_Units().empty());
    ASSERT_EQ(made->get_Teams().size(), 2u);
    EXPECT_EQ(made->GetTeam(0), session->ownedTeams[0].get());
    EXPECT_EQ(made->GetTeam(1), session->ownedTeams[1].get());
    EXPECT_EQ(made->GetTeam(1)->GetIndex(), 1);
    EXPECT_EQ(H().scene.loads, 1);
    EXPECT_EQ(warned(BattleSession::kRegistryWarning), 1);
    EXPECT_EQ(warned(BattleSession::kNoSceneLoadWarning), 0);
    // A record that loads no scene warns once more and goes on.
    record->loadScene = false;
    SetUpBattle(*record, *session);
    EXPECT_EQ(warned(BattleSession::kNoSceneLoadWarning), 1);
    // The counts run over the whole test: the second set-up finds the first one's registry and
    // warns again. The scene count rises to 2 as well, so loadScene = false adds a warning here
    // but does not skip the scene call.
    EXPECT_EQ(warned(BattleSession::kRegistryWarning), 2);
    EXPECT_EQ(H().scene.loads, 2);
    EXPECT_EQ(UnitRegistry::InstanceIfExists()->get_Teams().size(), 2u);
}

TEST_F(BattleStartTest, StartBattleCreatesBySessionKindAndVariant)
{
    // Static because the captureless lambda used as the factory cannot reach an automatic local;
    // set to 0 again in case the test runs repeatedly in one process.
    static int made = 0;
    made = 0;
    SetBattleSessionFactory([](const BattleStartRecord& r) -> BattleSession*
                            { return r.variant == 0 ? (++made, new TestSession(r)) : nullptr; });
    struct Case
    {
        int32_t kind, variant;
        int32_t appState;
        bool session;
    };
    // Kind 2 touches neither the app state nor the factory, although its variant 0 would have
    // produced a session; the final count of 1 confirms that. Kind 1 with variant 5 sets the state
    // to 13 even though the factory returns null, and current stays null.
    for (const Case& c : {Case{2, 0, 0, false}, Case{1, 5, 13, false}, Case{1, 0, 13, true}})
    {
        H().road.appState = 0;
        BattleSession::current = nullptr;
        BattleStartRecord r(c.kind, c.variant, 2, "Arena");
        StartBattle(r);
        EXPECT_EQ(H().road.appState, c.appState) << c.kind << c.variant;
        EXPECT_EQ(BattleSession::current != nullptr, c.session) << c.kind << c.variant;
        EXPECT_EQ(BattleStartRecord::GetLastBattleKind(), c.kind);
    }
    EXPECT_EQ(made, 1);
    // Takes the session over from current, which is null again once the session has been
    // destroyed.
    std::unique_ptr<BattleSession> owned(BattleSession::current);
    EXPECT_EQ(UnitRegistry::InstanceIfExists()->get_Teams().size(), 2u);
    owned.reset();
    EXPECT_EQ(BattleSession::current, nullptr);
    SetBattleSessionFactory(nullptr);
}

// The flow owns the current session: a battle begun while another is
// current disposes and frees that one first, and DisposeCurrent frees the
// last.
TEST_F(BattleStartTest, StartingABattleFreesTheOneBefore)
{
    static int freed = 0;
    freed = 0;
    struct Counted : TestSession
    {
        using TestSession::TestSession;
        ~Counted() override { ++freed; }
    };
    SetBattleSessionFactory([](const BattleStartRecord& r) -> BattleSession* { return new Counted(r); });
    BattleSession::current = nullptr;
    BattleStartRecord r(1, 0, 2, "Arena");
    StartBattle(r);
    ASSERT_NE(BattleSession::current, nullptr);
    // Init puts the first session on the event bus, so the next start has a registered listener to
    // dispose and not just memory to free.
    BattleSession::current->Init(0, {BattleSlotRecord{}, BattleSlotRecord{}}, {});
    EXPECT_TRUE(EventBus::get_Instance()->HasListener(BattleSession::current));
    StartBattle(r);
    EXPECT_EQ(freed, 1);
    ASSERT_NE(BattleSession::current, nullptr);
    BattleSession::DisposeCurrent();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(BattleSession::current, nullptr);
    // With no current session the call does nothing, so it may be repeated.
    BattleSession::DisposeCurrent();
    EXPECT_EQ(freed, 2);
    SetBattleSessionFactory(nullptr);
}

TEST_F(BattleStartTest, BeginResetsTimeSeedsStartsTheDriverAndOpensTheCountdown)
{
    Frame(0.5);
    // Time and tick are moved off zero first, so the tick of 0 below proves a reset and is not
    // just the starting value.
    GameTime::GetSimTime().Advance();
    TestSession& s = MakeBattle(4321);
    EXPECT_EQ(SimRandomSource::GetSeed(), 4321);
    EXPECT_EQ(GameTime::GetSimTime().GetTick(), 0);
    EXPECT_TRUE(GameTime::GetInputPause().IsPaused());
    EXPECT_TRUE(s.GetTickDriver()->IsRunning());
    EXPECT_EQ(H().main.frameRate, 60);
    EXPECT_EQ(s.GetMode(), 1);
    EXPECT_EQ(H().scene.phases, std::vector<int32_t>{5});
    // The fake keeps the routines instead of running them: the intro among the tick routines, the
    // highlight among the frame routines. Later tests take them from these lists and drive them by
    // hand.
    EXPECT_EQ(H().main.tickRoutines.size(), 1u);
    EXPECT_EQ(H().main.frameRoutines.size(), 1u);
    EXPECT_NE(std::find(LoopTrace().begin(), LoopTrace().end(), "music.Stop"), LoopTrace().end());
    EXPECT_NE(std::find(LoopTrace().begin(), LoopTrace().end(), "sim.OnStart"), LoopTrace().end());
    EXPECT_NE(SimulationGlobals::get_Instance(), nullptr);
    EXPECT_GE(s.ownedTeams[0]->GetUnits()[0]->GetTrackId(), 0);
}

TEST_F(BattleStartTest, TheCountdownIsLongOnlyPastTheFirstProgressSteps)
{
    struct Case
    {
        int32_t step, length, deadline;
    };
    // Begin leaves the tick at 0, so the deadline equals the countdown's length in ticks. Steps 0
    // and 1 get one second, 60 ticks, although a length of 8 is set; steps 2 and 9 use the set
    // length: 8 * 60 = 480 and 5 * 60 = 300.
    for (const Case& c : {Case{0, 8, 60}, Case{1, 8, 60}, Case{2, 8, 480}, Case{9, 5, 300}})
    {
        H().road.progressStep = c.step;
        H().road.countdown = c.length;
        TestSession& s = MakeBattle();
        EXPECT_EQ(s.GetRoundTimer().deadlineTick, c.deadline) << c.step;
        DropBattle();
    }
}

TEST_F(BattleStartTest, BeforeProgressStepEightTheIntroOnlyWaits)
{
    BusIds bus;
    EventBus::get_Instance()->AddListener(&bus);
    H().road.progressStep = 7;
    MakeBattle();
    FixedVector3 before = session->ownedTeams[0]->GetPrimaryUnit()->GetPosition();
    // The intro takes 420 ticks, 7 seconds at 60 a second, with or without the placing of the
    // fighters, so leaving that out does not shorten it.
    EXPECT_EQ(RunByTicks(H().main.tickRoutines.at(0)), 420);
    EXPECT_EQ(std::count(bus.ids.begin(), bus.ids.end(), 1121), 0);
    EXPECT_EQ(std::count(bus.ids.begin(), bus.ids.end(), 1122), 0);
    EXPECT_EQ(session->ownedTeams[0]->GetPrimaryUnit()->GetPosition(), before);
    EventBus::get_Instance()->RemoveListener(&bus);
}

TEST_F(BattleStartTest, FromProgressStepEightTheIntroPlacesTheFightersAndPosts)
{
    BusIds bus;
    EventBus::get_Instance()->AddListener(&bus);
    H().road.progressStep = 8;
    MakeBattle();
    EXPECT_EQ(RunByTicks(H().main.tickRoutines.at(0)), 420);
    EXPECT_EQ(std::count(bus.ids.begin(), bus.ids.end(), 1121), 2);
    EXPECT_EQ(std::count(bus.ids.begin(), bus.ids.end(), 1122), 1);
    Team& right = *session->ownedTeams[1];
    // After the whole intro the fighters stand at the places of phase 1. Member 0 is the primary
    // unit; the others take the following numbers in the team's order, so j starts at 1 and moves
    // on only for them.
    EXPECT_EQ(right.GetPrimaryUnit()->GetPosition(), BattleSession::SlotPosition(1, 1, 0));
    int32_t j = 1;
    for (Unit* u : right.GetUnits())
    {
        if (u != right.GetPrimaryUnit())
        {
            EXPECT_EQ(u->GetPosition(), BattleSession::SlotPosition(1, 1, j++));
        }
    }
    EventBus::get_Instance()->RemoveListener(&bus);
}

TEST_F(BattleStartTest, TheHighlightWaitsAndFlashesOnlyPastTheFirstSteps)
{
    for (int32_t step : {0, 2})
    {
        BusIds bus;
        EventBus::get_Instance()->AddListener(&bus);
        H().road.progressStep = step;
        MakeBattle();
        LoopTrace().clear();
        script::IEnumerator routine = H().main.frameRoutines.at(0);
        ASSERT_TRUE(routine.MoveNext());
        // The routine yields one boxed float, its wait, and does its work in the second MoveNext,
        // which also ends it. At step 0 it still yields, but then neither posts 312 nor flashes.
        EXPECT_FLOAT_EQ(*static_cast<float*>(script::Unbox(routine.Current())), step == 0 ? -2.5f : 4.5f);
        EXPECT_FALSE(routine.MoveNext());
        EXPECT_EQ(std::count(bus.ids.begin(), bus.ids.end(), 312), step == 0 ? 0 : 1) << step;
        EXPECT_EQ(LoopTrace(), step == 0 ? std::vector<std::string>{} : std::vector<std::string>{"flash 0"});
        EventBus::get_Instance()->RemoveListener(&bus);
        DropBattle();
        // DropBattle leaves the hooks alone, so without this the second pass would find the first
        // battle's routine at index 0.
        H().main.frameRoutines.clear();
    }
}

TEST_F(BattleStartTest, SlotPositionsFollowTheTableAndAreZeroElsewhere)
{
    struct Case
    {
        int32_t phase, slot, member;
        int32_t x, z; // hundredths
    };
    for (const Case& c : {Case{0, 0, 0, -260, -225}, Case{0, 1, 2, 806, -286}, Case{1, 0, 1, -319, -414},
                          Case{1, 1, 1, 459, 10}})
    {
        FixedVector3 p = BattleSession::SlotPosition(c.phase, c.slot, c.member);
        EXPECT_EQ(p.x.raw, c.x);
        EXPECT_EQ(p.y.raw, 103);
        EXPECT_EQ(p.z.raw, c.z);
    }
    // Each tuple puts one index just out of range: phase 2 or -1, member 3, slot 2. The answer is
    // the zero vector, height included, not an exception.
    for (auto [phase, slot, member] : {std::tuple{2, 0, 0}, std::tuple{0, 0, 3}, std::tuple{0, 2, 0},
                                       std::tuple{-1, 0, 0}})
        EXPECT_EQ(BattleSession::SlotPosition(phase, slot, member), FixedVector3::Zero());
}

TEST_F(BattleStartTest, EndRestoresTimeScaleStopsTheDriverAndEndsTheBattle)
{
    TestSession& s = MakeBattle();
    // Both the permission and the scale outlive the session. End puts the scale back to 1, and the
    // last line of the test withdraws the permission for the tests that follow.
    TimeUtil::AllowTimeScale();
    TimeUtil::SetTimeScale(0.25f);
    LoopTrace().clear();
    H().scene.phases.clear();
    s.End();
    EXPECT_FLOAT_EQ(TimeUtil::GetTimeScale(), 1.0f);
    EXPECT_FALSE(s.GetTickDriver()->IsRunning());
    EXPECT_EQ(s.GetMode(), 4);
    EXPECT_EQ(H().scene.phases, std::vector<int32_t>{7});
    // The driver stops before the HUD and the effects go, and the session's own hook comes last.
    EXPECT_EQ(LoopTrace(), (std::vector<std::string>{"sim.OnStop", "hud.Hide", "scene.DeactivateEffects",
                                                     "session.OnEnded"}));
    TimeUtil::DisallowTimeScale();
}

TEST_F(BattleStartTest, FinishPostsTheResultAndTheEffectsFlag)
{
    BusIds bus;
    EventBus::get_Instance()->AddListener(&bus);
    // Called without a session. It posts 306 first either way, then 307 for true and 305 for
    // false.
    BattleSession::Finish(true);
    BattleSession::Finish(false);
    EXPECT_EQ(bus.ids, (std::vector<int32_t>{306, 307, 306, 305}));
    EventBus::get_Instance()->RemoveListener(&bus);
}

TEST_F(BattleStartTest, FindSidesTakesTheLastMatchAndSetParticipantChecksTheIndex)
{
    BattleStartRecord r(1, 0, 3, "Arena");
    r.SetParticipant(0, {5});
    r.SetParticipant(1, {9});
    r.SetParticipant(2, {5});
    // The search does not stop at a match: index 0 fits id 5 first, then index 2 replaces it. Id 9
    // is the only other one, so the remote side is 1.
    r.FindSides(5);
    EXPECT_EQ(r.localIndex, 2);
    EXPECT_EQ(r.remoteIndex, 1);
    EXPECT_THROW(r.SetParticipant(3, {1}), std::out_of_range);
    EXPECT_THROW(r.SetParticipant(-1, {1}), std::out_of_range);
}

} // namespace
} // namespace battle_test
