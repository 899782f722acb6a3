// Two headless 2x3 battles that play themselves from round start to time-up
// and End: the local side by the automatic input (controller, executor and
// level map through the task host's built-in plan) or by the autoplay
// host's random buttons, the other side by a base team brain with the
// opponent skill tasks. Every tick's state hash is the same on a second
// run with the same seeds; another seed changes them.
#include "tests/game/flow/battle/BattleWorld.h"
#include "tests/game/combat/autoinput/AutoInputTestWorld.h"

#include "game/combat/autoinput/AutoInputTaskHost.h"
#include "game/combat/autoinput/OpponentSkillTaskHost.h"
#include "game/combat/autoplay/AutoPlayDriver.h"
#include "game/combat/autoplay/AutoPlayHost.h"
#include "game/simulation/brain/BrainInputController.h"

namespace
{
using namespace battle_test;
using namespace zz::game::combat;

// The battle as the automatic input sees it: kind 1 (the opponent is the
// other side's active fighter), fighting while the session's round runs.
class SessionWorld : public IAutoInputWorld
{
public:
    explicit SessionWorld(TestSession*& s) : session(s) {}
    int32_t GetBattleKind() override { return 1; }
    bool IsFighting() override { return session != nullptr && session->GetMode() == 2; }
    float GetDeltaTime() override { return 1.0f / 60.0f; }
    void CollectLevelObjects(std::vector<LevelObject>&) override {}
    BoxCollisionBody* FindReachBody(Unit*, BoxCollisionBody* own) override { return own; }
    TestSession*& session;
};

class AutoPlayBattleWorld : public IAutoPlayWorld
{
public:
    explicit AutoPlayBattleWorld(TestSession*& s) : session(s) {}
    float GetDeltaTime() override { return 1.0f / 60.0f; }
    int32_t GetAppState() override { return 13; }
    bool IsFighting() override { return session != nullptr && session->GetMode() == 2; }
    bool IsHeld() override { return false; }
    bool IsLocked(int32_t) override { return false; }
    int32_t GetLocalSide() override { return 0; }
    TestSession*& session;
};

// The fighters' action states are not part of this battle: a small input
// source stands in for them, stepping the active fighter by its tick's word
// inside the simulation (directions walk, extra buttons dash, team skill
// buttons lunge, attack buttons sway), so the state follows the input. Side 0 reads the word the
// tick driver handed its tracker, side 1 (no network peer here) takes its
// own holder's word.
class WalkingInput : public UnitInputSource
{
public:
    WalkingInput(Team& t, bool fromTracker) : team(&t), tracker(fromTracker) {}
    void Step() override
    {
        word = tracker ? (team->buttonTracker ? team->buttonTracker->GetWord() : 0)
                       : static_cast<int32_t>(PlayerInputList::Get(team->GetPlayerIndex()).TakeInput());
        Unit* u = team->GetActiveUnit();
        int32_t dx = ((word & 8) ? 3 : 0) - ((word & 4) ? 3 : 0) + ((word & 0x400000) ? 10 : 0) - ((word & 0x200000) ? 10 : 0);
        int32_t dz = ((word & 1) ? 2 : 0) - ((word & 2) ? 2 : 0) + ((word & 64) ? 1 : 0) - ((word & 32) ? 1 : 0);
        if (word & 0x6000)
            dx += u->GetFacingRight() ? 5 : -5;
        FixedVector3 p = u->GetPosition();
        u->MoveTo(FixedVector3::FromRaw(p.x.raw + dx, p.y.raw, p.z.raw + dz));
    }
    Team* team;
    bool tracker;
};

class HeadlessBattleTest : public BattleWorld
{
protected:
    enum class Local
    {
        AutoInput,
        AutoPlay
    };

    void SetUp() override
    {
        BattleWorld::SetUp();
        IAutoInputWorld::Install(&inputWorld);
        AutoPlayDriver::SetWorld(&playWorld);
        BrainInputController::SetActionSink([](Team& team, const AbilityValue&, int32_t slot) {
            PlayerInputList::Get(team.GetPlayerIndex()).AddInput(0x2000u << (slot & 1));
        });
        battleServices.battleKind = 0;
        battleServices.level = 3;
        battleServices.tunings[3] = AutoInputTuning{60, 30, 0, 16};
    }
    void TearDown() override
    {
        BrainInputController::SetActionSink(nullptr);
        AutoInputButtons::Install(nullptr); // the opponent host installed the team's extra buttons
        AutoPlayDriver::SetWorld(nullptr);
        IAutoInputWorld::Install(nullptr);
        current = nullptr;
        BattleWorld::TearDown();
    }

    // One battle: round start, frames to time-up, End, a few ended frames;
    // the hash after every frame (one tick each).
    // `presentationDraws` engine draws follow every frame, as a camera shake makes them.
    std::vector<uint64_t> RunBattle(Local local, int32_t seed, uint32_t engineSeed, int32_t presentationDraws = 0)
    {
        autoinput_test::Draws::Seed(engineSeed);
        // The automatic input draws from its own generator, seeded as the run seeds it.
        AutoInputRandom::rangeInt = nullptr;
        AutoInputRandom::rangeFloat = nullptr;
        AutoInputRandom::Seed(static_cast<int32_t>(engineSeed));
        seenWords = 0;
        AutoPlayDriver::Reset();
        AutoPlayDriver::Seed(engineSeed);
        TestSession& s = MakeBattle(seed);
        DataTableManager::get_Instance()->ArenaMinX = Fixed::FromRaw(-1000);
        DataTableManager::get_Instance()->ArenaMaxX = Fixed::FromRaw(1000);

        current = &s;
        Team& own = *s.ownedTeams[0];
        Team& other = *s.ownedTeams[1];
        Place(own.GetActiveUnit(), -200);
        Place(other.GetActiveUnit(), 200);
        // The test fighters' tables give a small health gauge: fill it, as a round start does.
        own.GetHealthGauge().Fill();
        other.GetHealthGauge().Fill();
        WalkingInput ownInput(own, true), otherInput(other, false);
        own.SetInputSource(&ownInput);
        other.SetInputSource(&otherInput);

        auto controller = std::make_unique<AutoInputController>();
        AutoInputTaskHost* inputHost = nullptr;
        AutoPlayHost* playHost = nullptr;
        if (local == Local::AutoInput)
        {
            controller->Bind(own.GetActiveUnit());
            inputHost = game_test::FakeUnitScene::Add<AutoInputTaskHost>(game_test::FakeUnitScene::NewObject("Input"));
            inputHost->SetController(controller.get());
            inputHost->SetBuiltInPlan(true);
        }
        else
        {
            playHost = game_test::FakeUnitScene::Add<AutoPlayHost>(game_test::FakeUnitScene::NewObject("Play"));
            playHost->OnEnable();
            AutoPlayDriver::state = AutoPlayState::InBattle;
        }
        auto brain = BrainInputController::ForKind(other, "", BrainInputController::kBuiltInIntervalRaw);
        brain->Seed(seed);
        brain->Start();
        auto* skills = game_test::FakeUnitScene::Add<OpponentSkillTaskHost>(game_test::FakeUnitScene::NewObject("Cpu"));
        skills->SetFinish([](bool) {});
        skills->Initialise();
        skills->UseDefaultTiming();
        skills->SetTeams(other, own);

        s.roundSeconds = 3;
        s.RoundStart();
        std::vector<uint64_t> hashes;
        for (int frame = 0; frame < 400 && s.roundTimeUps == 0; ++frame)
        {
            if (inputHost != nullptr)
                inputHost->Tick(1.0f / 60.0f);
            if (playHost != nullptr)
                playHost->Update();
            if (skills->IsReady(0))
                skills->StartDelays(0), skills->DashForward();
            skills->Tick(1.0f / 60.0f);
            brain->Tick();
            seenWords |= static_cast<int32_t>(PlayerInputList::Get(own.GetPlayerIndex()).Bits());
            Frames(1);
            hashes.push_back(BattleStateHash::GetLast());
            for (int32_t i = 0; i < presentationDraws; ++i)
                ZazavEngine::Random::Range(-0.5f, 0.5f);
        }
        timedUp = s.roundTimeUps > 0;
        s.End();
        Frames(3);
        own.SetInputSource(nullptr);
        other.SetInputSource(nullptr);
        if (playHost != nullptr)
            playHost->OnDisable();
        skills->OnDisable();
        controller.reset();
        DropBattle();
        current = nullptr;
        return hashes;
    }
    static void Place(Unit* u, int32_t x)
    {
        u->SetPosition(FixedVector3::FromRaw(x, 0, 0));
    }

    TestSession* current = nullptr;
    SessionWorld inputWorld{current};
    AutoPlayBattleWorld playWorld{current};
    bool timedUp = false;
    int32_t seenWords = 0;
};

TEST_F(HeadlessBattleTest, AutomaticInputAgainstTheBrainReplaysTickForTick)
{
    std::vector<uint64_t> first = RunBattle(Local::AutoInput, 5, 77);
    EXPECT_TRUE(timedUp);
    EXPECT_GE(first.size(), 180u);
    EXPECT_NE(seenWords & (4 | 8), 0) << "the automatic input steered";
    EXPECT_NE(seenWords & (32 | 64), 0) << "and attacked";
    EXPECT_EQ(RunBattle(Local::AutoInput, 5, 77), first);
    EXPECT_NE(RunBattle(Local::AutoInput, 5, 78), first); // another engine seed
}

TEST_F(HeadlessBattleTest, EngineDrawsOfThePresentationBetweenTicksLeaveEveryHash)
{
    const std::vector<uint64_t> first = RunBattle(Local::AutoInput, 5, 77);
    const int32_t drawnBefore = autoinput_test::Draws::floatCalls;
    for (int32_t draws : {1, 3})
    {
        EXPECT_EQ(RunBattle(Local::AutoInput, 5, 77, draws), first) << draws << " draws a frame";
        EXPECT_GT(autoinput_test::Draws::floatCalls, drawnBefore) << "the engine was drawn from";
    }
}

TEST_F(HeadlessBattleTest, AutoplayAgainstTheBrainReplaysTickForTick)
{
    std::vector<uint64_t> first = RunBattle(Local::AutoPlay, 5, 77);
    EXPECT_TRUE(timedUp);
    EXPECT_NE(seenWords & (0x200000 | 0x400000), 0) << "the autoplay pressed extra buttons";
    EXPECT_EQ(RunBattle(Local::AutoPlay, 5, 77), first);
    EXPECT_NE(RunBattle(Local::AutoPlay, 5, 78), first);
}

} // namespace
