// The game main behaviour: one instance, its start-up settings, the
// server-time callbacks, the frame callbacks, due ticks outside a battle,
// the pause input bit and the runners the battle loop advances.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine-api/SceneManagement.h"
#include "game/data/LaunchConfig.h"
#include "tests/game/flow/battle/BattleWorld.h"
#include "tests/support/game/GameMainFakes.h"

namespace battle_test
{
namespace
{
class GameMainTest : public BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        GameMain::ResetInstance();
        GameMain::SetServices(nullptr); // the game image's own goes first
        GameMain::SetServices(&services);
    }
    void TearDown() override
    {
        DropBattle();
        GameMain::ResetInstance();
        GameMain::SetServices(nullptr);
        BattleWorld::TearDown();
    }
    GameMain* NewMain()
    {
        auto* main = game_test::FakeUnitScene::Add<GameMain>(game_test::FakeUnitScene::NewObject("Main"));
        main->Awake();
        return main;
    }
    game_test::RecordingGameMainServices services;
};

TEST_F(GameMainTest, StartUpSetsTheEngineWideSettingsOnce)
{
    GameMain* main = NewMain();
    EXPECT_EQ(GameMain::get_Instance(), main);
    EXPECT_EQ(services.frameRate, 30);
    EXPECT_FLOAT_EQ(services.timeScale, 1.0f);
    EXPECT_EQ(services.ignored, (std::vector<std::pair<int32_t, bool>>{{1616, true}}));
    EXPECT_EQ(services.listeners, 1);
    EXPECT_EQ(services.kept, 1);
    EXPECT_TRUE(main->GetPauseLatch());
    ASSERT_NE(main->GetFrameRunner(), nullptr);
    EXPECT_NE(main->GetFrameRunner(), main->GetTickRunner());
    EXPECT_EQ(&BattleFlowHooks::Main(), static_cast<IGameMainHooks*>(main));

    // A second one destroys its own object and changes nothing.
    services.frameRate = 0;
    services.timeScale = 0.5f;
    GameMain* second = NewMain();
    EXPECT_EQ(services.destroyed, std::vector<GameMain*>{second});
    EXPECT_EQ(GameMain::get_Instance(), main);
    EXPECT_EQ(services.frameRate, 0);
    EXPECT_FLOAT_EQ(services.timeScale, 0.5f);
    EXPECT_EQ(services.listeners, 1);
    EXPECT_EQ(second->GetTickRunner(), nullptr);
}

TEST_F(GameMainTest, AListenerIsMadeOnlyWhenTheScenesHaveNone)
{
    services.listeners = 1;
    NewMain();
    EXPECT_EQ(services.listeners, 1);
}

// The engine's scene-loaded event reaches the instance's routine start until
// the instance goes; a second object joins nothing.
TEST_F(GameMainTest, EngineSceneLoadsStartTheRoutineUntilTheInstanceGoes)
{
    using namespace ZazavEngine::SceneManagement;
    ASSERT_NE(SceneManager::s_SceneLoadedClass, nullptr);
    static int loads = 0;
    loads = 0;
    auto previous = IGameMainServices::sceneLoaded;
    IGameMainServices::sceneLoaded = [](GameMain&) { ++loads; };
    SceneManager::sceneLoaded = nullptr;
    GameMain* main = NewMain();
    NewMain();
    SceneManager::Internal_SceneLoaded(Scene(), LoadSceneMode::Single);
    EXPECT_EQ(loads, 1);
    main->OnDestroy();
    SceneManager::Internal_SceneLoaded(Scene(), LoadSceneMode::Single);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(SceneManager::sceneLoaded, nullptr);
    IGameMainServices::sceneLoaded = previous;
}

TEST_F(GameMainTest, ASecondScheduleOfAnIdReplacesItInPlace)
{
    GameMain* main = NewMain();
    std::vector<int> fired;
    GameTime::GetServerClock().Set(1000);
    main->ScheduleAtServerTime(1, 5000, [&] { fired.push_back(1); });
    main->ScheduleAtServerTime(2, 5000, [&] { fired.push_back(2); });
    main->ScheduleAtServerTime(3, 5000, [&] { fired.push_back(3); });
    main->ScheduleAtServerTime(2, 900, [&] { fired.push_back(22); });
    ASSERT_EQ(main->GetServerTimeCallbacks().size(), 3u);
    EXPECT_EQ(main->GetServerTimeCallbacks()[1].id, 2);
    EXPECT_EQ(main->GetServerTimeCallbacks()[1].dueTime, 900);
    main->RunServerTimeCallbacks();
    EXPECT_EQ(fired, std::vector<int>{22});
    EXPECT_EQ(main->GetServerTimeCallbacks().size(), 2u);
}

TEST_F(GameMainTest, DueCallbacksFireInListOrderAndFutureOnesStay)
{
    GameMain* main = NewMain();
    std::vector<int> fired;
    GameTime::GetServerClock().Set(1000);
    int64_t now = GameTime::GetServerClock().Now();
    main->ScheduleAtServerTime(7, now + 3600, [&] { fired.push_back(7); });
    main->ScheduleAtServerTime(4, now, [&] { fired.push_back(4); });
    main->ScheduleAtServerTime(5, now,
                               [&]
                               {
                                   fired.push_back(5);
                                   // Added during the pass: looked at in it.
                                   main->ScheduleAtServerTime(6, now - 1, [&] { fired.push_back(6); });
                               });
    main->ScheduleAtServerTime(8, now, nullptr);
    main->Update();
    EXPECT_EQ(fired, (std::vector<int>{4, 5, 6}));
    ASSERT_EQ(main->GetServerTimeCallbacks().size(), 1u);
    EXPECT_EQ(main->GetServerTimeCallbacks()[0].id, 7);
}

GameMain::FrameCallback once_self = nullptr;
GameMain::FrameCallback second_self = nullptr;

TEST_F(GameMainTest, FrameCallbacksAreKeptOnceAndTheLockSurvivesAThrow)
{
    GameMain* main = NewMain();
    static int calls = 0;
    calls = 0;
    GameMain::FrameCallback count = [] { ++calls; };
    GameMain::FrameCallback fail = [] { throw std::runtime_error("frame callback"); };
    GameMain::AddFrameCallbackStatic(count);
    main->AddFrameCallback(count);
    main->RunFrameCallbacks();
    EXPECT_EQ(calls, 1);
    main->AddFrameCallback(fail);
    EXPECT_THROW(main->RunFrameCallbacks(), std::runtime_error);
    ASSERT_TRUE(main->frameCallbackLock.try_lock());
    main->frameCallbackLock.unlock();
    GameMain::RemoveFrameCallbackStatic(fail);
    main->RunFrameCallbacks();
    EXPECT_EQ(calls, 3);
    GameMain::ResetInstance();
    GameMain::RemoveFrameCallbackStatic(count); // no instance: nothing
}

// A callback that removes itself when its work is done (the preload's frame
// watches do) ran into the pass's own lock and hung the program: it is
// dropped after the pass, which goes on to the callbacks after it.
TEST_F(GameMainTest, ACallbackMayRemoveItselfOrAnotherDuringThePass)
{
    GameMain* main = NewMain();
    static std::vector<int> calls;
    calls.clear();
    GameMain::FrameCallback once = []
    {
        calls.push_back(1);
        GameMain::RemoveFrameCallbackStatic(once_self);
    };
    once_self = once;
    GameMain::FrameCallback second = [] { calls.push_back(2); };
    GameMain::FrameCallback dropsSecond = []
    {
        calls.push_back(3);
        GameMain::RemoveFrameCallbackStatic(second_self);
    };
    second_self = second;
    main->AddFrameCallback(once);
    main->AddFrameCallback(dropsSecond);
    main->AddFrameCallback(second);
    main->RunFrameCallbacks();
    main->RunFrameCallbacks();
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 3}));
    const auto& list = main->frameCallbacks;
    EXPECT_EQ(std::count(list.begin(), list.end(), once), 0);
    EXPECT_EQ(std::count(list.begin(), list.end(), second), 0);
    EXPECT_EQ(std::count(list.begin(), list.end(), nullptr), 0);
    EXPECT_EQ(std::count(list.begin(), list.end(), dropsSecond), 1);
    // Added back after the pass, it runs again.
    main->AddFrameCallback(once);
    main->RunFrameCallbacks();
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 3, 3, 1}));
    main->RemoveFrameCallback(dropsSecond);
}

TEST_F(GameMainTest, OutsideABattleDueTicksAreDrainedOnlyWithASceneCameraManager)
{
    GameMain* main = NewMain();
    FixedTicker& ticker = GameTime::GetFixedTicker();
    Frame(0.1);
    main->Update();
    int32_t kept = 0;
    Frame(0.0);
    // Without the manager the ticks wait.
    services.cameraManager = false;
    main->Update();
    services.cameraManager = true;
    Frame(0.1);
    int32_t before = ticker.GetTickCount();
    main->Update();
    EXPECT_GE(ticker.GetTickCount() - before, 12);
    EXPECT_FALSE(ticker.TryConsumeTick());
    services.cameraManager = false;
    Frame(0.1);
    before = ticker.GetTickCount();
    main->Update();
    EXPECT_EQ(ticker.GetTickCount(), before);
    while (ticker.TryConsumeTick())
        ++kept;
    EXPECT_GE(kept, 6);
    EXPECT_EQ(GameTime::GetSimTime().GetTick(), 0);
}

TEST_F(GameMainTest, ThePauseBitPausesOnceUntilEscapeIsReleased)
{
    GameMain* main = NewMain();
    TestSession& s = MakeBattle();
    BattleSession::current = &s;
    s.SetMode(2);
    // Held over frames without a due tick (a tick takes the word first).
    for (int i = 0; i < 5; ++i)
    {
        PlayerInputList::Get(0).bits = GameMain::kPauseBit;
        Frame(0.0);
        main->Update();
    }
    EXPECT_EQ(services.pauses, 1);
    EXPECT_FALSE(main->GetPauseLatch());
    main->RearmPauseLatch();
    EXPECT_FALSE(main->GetPauseLatch());
    services.escapeUp = true;
    main->RearmPauseLatch();
    services.escapeUp = false;
    PlayerInputList::Get(0).bits = GameMain::kPauseBit;
    main->PollKeys();
    EXPECT_EQ(services.pauses, 2);
    // Outside the round the bit does nothing.
    services.escapeUp = true;
    main->RearmPauseLatch();
    s.SetMode(1);
    main->PollKeys();
    EXPECT_EQ(services.pauses, 2);
    BattleSession::current = nullptr;
}

TEST_F(GameMainTest, EscapeGoesBackOnlyAtTheMaximumRankAndPausesReachTheWatcher)
{
    GameMain* main = NewMain();
    main->OnApplicationPause(true);
    main->OnApplicationPause(false);
    EXPECT_EQ(services.activeStates, (std::vector<bool>{false, true}));
    services.escapeDown = true;
    main->PollKeys();
    EXPECT_EQ(services.backs, 0);
    services.maxRank = true;
    main->PollKeys();
    EXPECT_EQ(services.backs, 1);
}

TEST_F(GameMainTest, TheBattleLoopAdvancesTheRunnersByTicksAndFrames)
{
    GameMain* main = NewMain();
    TestSession& s = MakeBattle();
    BattleSession::current = &s;
    // Begin started the intro (420 ticks at progress step 0) and the highlight.
    ASSERT_TRUE(main->GetTickRunner()->HasWork());
    for (int i = 0; i < 419; ++i)
    {
        Frame(1.0 / 60.0 + 1e-6);
        main->Update();
    }
    EXPECT_TRUE(main->GetTickRunner()->HasWork());
    Frame(1.0 / 60.0 + 1e-6);
    main->Update();
    Frame(1.0 / 60.0 + 1e-6);
    main->Update();
    EXPECT_FALSE(main->GetTickRunner()->HasWork());
    EXPECT_EQ(main->GetFrameRunner()->frame, GameTime::GetGameClock().GetFrame());
    EXPECT_EQ(main->GetTickRunner()->frame, GameTime::GetSimTime().GetTick());
    std::string dump;
    main->DumpState(dump, 1);
    EXPECT_EQ(dump, std::string("  ") + GameMain::kDumpLabel + "idle\n");
    // Mode 0: the game main drains instead of updating the battle.
    s.SetMode(0);
    int32_t tick = GameTime::GetSimTime().GetTick();
    Frame(0.1);
    main->Update();
    EXPECT_EQ(GameTime::GetSimTime().GetTick(), tick);
    BattleSession::current = nullptr;
}

// A session freed while its intro and highlight wait on the runners: they
// end without running, so the next battle (whose session may take the
// freed one's address) sees its own intro and highlight once each, and
// nothing reads the freed session or its registry (ASan).
TEST_F(GameMainTest, ASessionFreedWhileItsRoutinesWaitLeavesThemEndedUnrun)
{
    GameMain* main = NewMain();
    // The highlight's flash is seen by the recording presentation, whatever
    // the game main's start-up installed.
    BattleFlowHooks::SetPresentation(nullptr);
    BattleFlowHooks::SetPresentation(&hooks->presentation);
    // From step 8 the intro places the fighters and posts 1122 at its second
    // wait; from step 2 the highlight flashes the local slot after its wait.
    hooks->road.progressStep = 8;
    auto frames = [&](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame(1.0 / 60.0 + 1e-6);
            main->Update();
        }
    };
    BattleSession::current = &MakeBattle();
    frames(30);
    ASSERT_TRUE(main->GetTickRunner()->HasWork());
    ASSERT_TRUE(main->GetFrameRunner()->HasWork());
    DropBattle();
    EXPECT_EQ(BattleSession::current, nullptr);

    LoopTrace().clear();
    TestSession& next = MakeBattle(8);
    BattleSession::current = &next;
    frames(600);
    EXPECT_EQ(std::count(next.events.begin(), next.events.end(), 1122), 1);
    EXPECT_EQ(std::count(LoopTrace().begin(), LoopTrace().end(), "flash 0"), 1);
    EXPECT_FALSE(main->GetTickRunner()->HasWork());
    EXPECT_FALSE(main->GetFrameRunner()->HasWork());
    BattleSession::current = nullptr;
}

TEST_F(GameMainTest, TheQualityLevelReachesTheEngineAndTheLaunchSwitch)
{
    for (auto [level, stored] : {std::pair{0, false}, std::pair{1, true}, std::pair{3, true}, std::pair{0, false}})
    {
        GameMain::SetQualityLevel(level);
        EXPECT_EQ(services.quality, level);
        EXPECT_EQ(LaunchConfig::get_Section().get_Switch1(), stored) << level;
    }
    GameMain::ApplyQualitySetting();
    EXPECT_EQ(services.quality, 2);
}

} // namespace
} // namespace battle_test
