// Quit, restart and the session-error flow on GameMain, and the application
// pause watcher: outside steps recorded, routines stepped one end of frame
// at a time, the bus's events recorded.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/flow/session/SessionManager.h"
#include "tests/game/flow/battle/BattleWorld.h"
#include "tests/support/game/GameMainFakes.h"
#include "tests/support/game/SessionFlowFakes.h"

namespace battle_test
{
namespace
{
// Runs the real GameMain on recorders: flow logs the outside steps by name and steps the routines
// at EndFrame, services takes the engine settings, and listener keeps the ids posted on the event
// bus.
class SessionFlowTest : public BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        GameMain::ResetInstance();
        GameMain::SetServices(nullptr); // the game image's own goes first
        // Awake already uses the services, so the recorders go in first.
        GameMain::SetServices(&services);
        GameMain::SetFlowServices(&flow);
        EventBus::Reset();
        main = game_test::FakeUnitScene::Add<GameMain>(game_test::FakeUnitScene::NewObject("Main"));
        main->Awake();
        EventBus::get_Instance()->AddListener(&listener);
        // Drops whatever start-up recorded, so that the exact call lists in the tests hold just
        // their own steps.
        flow.calls.clear();
    }
    void TearDown() override
    {
        // A restart replaces the bus, so the one found here may not hold the listener; asking for
        // an existing bus avoids making one just for this.
        if (EventBus* bus = EventBus::InstanceIfExists(); bus != nullptr)
            bus->RemoveListener(&listener);
        flow.DropRoutines();
        // The clocks are shared by the whole program, and a test may end paused, as the one for
        // kind three does.
        GameTime::GetSimTime().SetPaused(false);
        GameTime::GetGameClock().SetPaused(false);
        GameMain::SetFlowServices(nullptr);
        GameMain::ResetInstance();
        GameMain::SetServices(nullptr);
        EventBus::Reset();
        BattleWorld::TearDown();
    }
    AppPauseWatcher& Watcher() { return *main->GetHelperObject(); }
    bool Ran(const char* step) const { return flow.Count(step) != 0; }

    game_test::RecordingGameMainServices services;
    game_test::RecordingSessionFlow flow;
    game_test::RecordingBusListener listener;
    GameMain* main = nullptr;
};

TEST_F(SessionFlowTest, ASessionErrorWithoutPopupRestartsTwoFrameEndsLaterInTheFixedOrder)
{
    SessionManager* before = GetSessionManager();
    // Puts something in the list beforehand, so that finding it empty after the restart means it
    // was cleared.
    main->ScheduleAtServerTime(1, 10, [] {});
    std::string detail = "socket closed";
    GameMain::HandleSessionError(true, false, "link lost", &detail);

    EXPECT_EQ(listener.ids, std::vector<int32_t>{GameMain::kSessionErrorEvent});
    // The digits are the first two arguments, true and false, followed by the message and the
    // detail; a null detail is written as null.
    EXPECT_EQ(flow.logged, std::vector<std::string>{"10link lost|socket closed"});
    EXPECT_TRUE(flow.touchEnabled);
    EXPECT_EQ(flow.LiveRoutines(), 1u);
    EXPECT_FALSE(Ran("ShowMessagePopup"));
    flow.EndFrame();
    EXPECT_FALSE(Ran("LoadFirstScene"));
    flow.EndFrame();
    ASSERT_TRUE(Ran("LoadFirstScene"));

    const std::vector<std::string> expected = {
        "DisableReconnect", "LogSessionError", "CloseInfoPanel", "SetTouchEnabled", "DetachCameraViews",
        "ClearContextInfo", "ResetClientSessionState", "CloseInfoPanel", "CloseAllPopups",
        // The pause watcher's reset resumes what the player did not pause.
        "ResumeAudio", "CameraResume", "ClearPendingInput", "ClearUnits", "ClearVfxPool", "ResetAudio",
        "ReleaseSoundSets", "TeardownUiSceneRoot", "ClearSceneSetupDoneFlag", "ResetSceneQuery", "StopAllRoutines",
        "CloseWebSocket", "AbortHttpRequests", "ClearApiQueue", "ResetTrackedRegistry", "ShutdownAssets",
        "UnloadDataTables", "ClearLaunchConfig", "CollectGarbage", "LoadFirstScene"};
    // Compares the whole list, so an added, missing or moved step fails. LoadFirstScene has to
    // come last, so that the scene loads on state already torn down.
    EXPECT_EQ(flow.calls, expected);
    // GameMain survives; the bus and the session manager are new.
    EXPECT_EQ(GameMain::get_Instance(), main);
    EXPECT_TRUE(main->GetServerTimeCallbacks().empty());
    EXPECT_FALSE(EventBus::get_Instance()->HasListener(&listener));
    EXPECT_NE(GetSessionManager(), before);
    EXPECT_EQ(flow.LiveRoutines(), 0u);
}

TEST_F(SessionFlowTest, ThePopupPathRestartsOnlyFromItsButtonAndTheCallbackIsMadeOnce)
{
    GameMain::HandleSessionError(false, true, "server error", nullptr);
    // Kept to compare addresses: the second error below must reuse this callback, not make
    // another.
    std::function<void()>* callback = GameMain::restartCallback;
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(flow.popupText, std::string("server error|") + GameMain::kRestartButtonKey);
    EXPECT_EQ(flow.logged, std::vector<std::string>{"01server error|null"});
    EXPECT_EQ(flow.LiveRoutines(), 0u);

    GameMain::HandleSessionError(false, true, "again", nullptr);
    EXPECT_EQ(GameMain::restartCallback, callback);
    // Nothing restarts until the button's action is run; two frame ends are then enough to reach
    // the first scene.
    flow.popupAction();
    flow.EndFrame();
    flow.EndFrame();
    EXPECT_TRUE(Ran("LoadFirstScene"));
}

TEST_F(SessionFlowTest, WithoutAPopupRootThePopupPathShowsNothingAndDoesNotRestart)
{
    flow.popupRoot = false;
    GameMain::HandleSessionError(false, true, "server error", nullptr);
    // The common steps still run: the event is posted, the callback made.
    EXPECT_EQ(listener.ids, std::vector<int32_t>{GameMain::kSessionErrorEvent});
    EXPECT_NE(GameMain::restartCallback, nullptr);
    EXPECT_FALSE(Ran("ShowMessagePopup"));
    EXPECT_EQ(flow.LiveRoutines(), 0u);
    // No routine is live, but two frame ends are run anyway, as many as a restart would need to
    // show itself.
    flow.EndFrame();
    flow.EndFrame();
    EXPECT_FALSE(Ran("DetachCameraViews"));
    EXPECT_FALSE(Ran("LoadFirstScene"));
}

TEST_F(SessionFlowTest, WithoutAPopupRootTheErrorEndsARunningBattleWithOneWarningAndNoRestart)
{
    flow.popupRoot = false;
    TestSession& battle = MakeBattle();
    BattleSession::current = &battle;
    ASSERT_EQ(battle.GetMode(), 1);
    // Emptied so that the count of 1 below is the error's own warning.
    game_test::Log().clear();
    // With no popup to show, the error has to end the battle itself: the mode goes from 1 to 4 and
    // OnEnded runs once.
    GameMain::HandleSessionError(true, true, "opponent stalled", nullptr);
    EXPECT_EQ(battle.GetMode(), 4);
    EXPECT_EQ(std::count(LoopTrace().begin(), LoopTrace().end(), "session.OnEnded"), 1);
    ASSERT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(game_test::Log().back().text, std::string(GameMain::kUnshownErrorWarning) + "opponent stalled");
    // An ended battle is not ended again; still no restart.
    GameMain::HandleSessionError(true, true, "again", nullptr);
    EXPECT_EQ(std::count(LoopTrace().begin(), LoopTrace().end(), "session.OnEnded"), 1);
    flow.EndFrame();
    flow.EndFrame();
    EXPECT_FALSE(Ran("LoadFirstScene"));
    // The pointer is global and the session belongs to the fixture, so it must not stay set past
    // this test.
    BattleSession::current = nullptr;
}

TEST_F(SessionFlowTest, QuitSkipsTheNextResumeSoALaterActivationPostsNoFocusEvent)
{
    main->Quit();
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"CloseTopPopup", "QuitApplication"}));
    main->OnApplicationPause(true);
    // Going inactive still posted its event, but this return uses up the skipNextResume left by
    // Quit and posts no 2802.
    main->OnApplicationPause(false);
    EXPECT_EQ(listener.ids, std::vector<int32_t>{AppPauseWatcher::kInactiveEvent});
    EXPECT_FALSE(Watcher().skipNextResume);
    // The absence job hands over to the session-error flow two frame ends later.
    EXPECT_EQ(flow.LiveRoutines(), 1u);
    flow.EndFrame();
    flow.EndFrame();
    EXPECT_EQ(listener.ids.back(), GameMain::kSessionErrorEvent);
}

TEST_F(SessionFlowTest, TheQuitRoutineClosesTheLinkAndQuitsTwoFrameEndsLater)
{
    flow.StartRoutine(*main, GameMain::QuitRoutine());
    // The recorder runs a routine up to its first wait when it starts, so the link is closed
    // before any frame ends.
    EXPECT_EQ(flow.calls, std::vector<std::string>{"CloseWebSocket"});
    flow.EndFrame();
    EXPECT_FALSE(Ran("QuitApplication"));
    flow.EndFrame();
    EXPECT_TRUE(Ran("QuitApplication"));
}

TEST_F(SessionFlowTest, NotificationsAreScheduledTwoFramesLaterInMillisecondsAndCancelledById)
{
    // A delay of zero or less starts no routine. The delay is given in seconds: 3600 below is
    // scheduled as 3600 * 1000 = 3600000.
    main->ScheduleNotification(7, 0, "TextIdle");
    main->ScheduleNotification(7, -5, "TextIdle");
    EXPECT_EQ(flow.LiveRoutines(), 0u);
    main->ScheduleNotification(7, 3600, "TextIdle");
    flow.EndFrame();
    EXPECT_TRUE(flow.notifications.empty());
    flow.EndFrame();
    EXPECT_EQ(flow.notifications,
              std::vector<std::string>{std::string("7|3600000|") + GameMain::kNotificationTitleKey + "|TextIdle|"});
    GameMain::CancelNotification(7);
    EXPECT_EQ(flow.cancelled, std::vector<int32_t>{7});
}

TEST_F(SessionFlowTest, TheBackConfirmationQuitsOnConfirmAndClosesOnCancel)
{
    GameMain::ShowBackConfirm();
    EXPECT_EQ(flow.confirmText, GameMain::kBackConfirmKey);
    // Cancel goes first, while the exact call list can still show that it closes the popup without
    // quitting.
    flow.cancelAction();
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"ShowConfirm", "CloseTopPopup"}));
    flow.confirmAction();
    EXPECT_TRUE(Ran("QuitApplication"));
}

TEST_F(SessionFlowTest, LateUpdateRearmsTheLatchAndRunsTheFrameCallbacks)
{
    // The callback captures nothing, so its counter is static and has to be set back to 0 for a
    // repeated run.
    static int runs = 0;
    runs = 0;
    main->AddFrameCallback([] { ++runs; });
    main->pauseLatch = false;
    services.escapeUp = true;
    main->LateUpdate();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(main->GetPauseLatch());
}

TEST_F(SessionFlowTest, GoingInactiveTwicePostsTheFocusEventOnce)
{
    flow.now = 3.0f;
    Watcher().SetActive(false);
    Watcher().SetActive(false);
    EXPECT_EQ(listener.ids, std::vector<int32_t>{AppPauseWatcher::kInactiveEvent});
    EXPECT_FLOAT_EQ(Watcher().inactiveSince, 3.0f);
}

TEST_F(SessionFlowTest, ComingBackSoonPausesTheBattleAndLaterHandsOverToTheSessionErrorFlow)
{
    Watcher().SetActive(false);
    flow.now = 599.0f;
    Watcher().SetActive(true);
    EXPECT_EQ(listener.ids, (std::vector<int32_t>{2801, 2802, AppPauseWatcher::kPauseEvent}));
    EXPECT_TRUE(GameTime::GetSimTime().IsPaused());
    EXPECT_EQ(services.frameRate, 30);
    EXPECT_TRUE(Ran("PauseAudio"));
    EXPECT_TRUE(Ran("CameraPause"));
    // The pause screen opens two frame ends later.
    flow.EndFrame();
    EXPECT_FALSE(Ran("ShowPauseScreen"));
    flow.EndFrame();
    EXPECT_TRUE(Ran("ShowPauseScreen"));

    // Resume reverses the pause: simulation time runs again, the frame rate goes from 30 to 60 and
    // the pause screen is closed.
    Watcher().Resume();
    EXPECT_EQ(listener.ids.back(), AppPauseWatcher::kResumeEvent);
    EXPECT_FALSE(GameTime::GetSimTime().IsPaused());
    EXPECT_EQ(services.frameRate, 60);
    EXPECT_TRUE(Ran("CloseTopPopup"));
    EXPECT_TRUE(Ran("ClearPendingInput"));

    listener.ids.clear();
    // 1600 - 1000 = 600 already counts as too long: no pause event follows 2801 and 2802, and the
    // session-error flow takes over. The return at 599 above still led to a pause.
    flow.now = 1000.0f;
    Watcher().SetActive(false);
    flow.now = 1600.0f;
    Watcher().SetActive(true);
    EXPECT_EQ(listener.ids, (std::vector<int32_t>{2801, 2802}));
    flow.EndFrame();
    flow.EndFrame();
    EXPECT_EQ(listener.ids.back(), GameMain::kSessionErrorEvent);
}

TEST_F(SessionFlowTest, ThePauseInputBitReachesThePauseWatcher)
{
    // The qualified name skips the recorder's override and runs the interface's own PauseGame,
    // which leads to the real watcher.
    services.IGameMainServices::PauseGame();
    EXPECT_EQ(listener.ids, std::vector<int32_t>{AppPauseWatcher::kPauseEvent});
    EXPECT_FALSE(Watcher().userPaused);
    EXPECT_EQ(Watcher().pauseKind, 1);
}

TEST_F(SessionFlowTest, SuppressedChecksPostTheFocusEventOnly)
{
    Watcher().SetCheckSuppressed(true);
    Watcher().SetActive(false);
    flow.now = 10000.0f;
    Watcher().SetActive(true);
    EXPECT_EQ(listener.ids, (std::vector<int32_t>{2801, 2802}));
    EXPECT_EQ(flow.LiveRoutines(), 0u);
    // Lifting the suppression moves inactiveSince to the present, so the time spent away is not
    // counted as an absence later.
    Watcher().SetCheckSuppressed(false);
    EXPECT_FLOAT_EQ(Watcher().inactiveSince, 10000.0f);
}

TEST_F(SessionFlowTest, PauseRequestsOutsideAPausableBattleDoNothing)
{
    struct Case
    {
        const char* name;
        void (*set)(game_test::RecordingSessionFlow&);
    };
    const Case cases[] = {
        {"menus", [](game_test::RecordingSessionFlow& f) { f.inMenus = true; }},
        {"scene not ready", [](game_test::RecordingSessionFlow& f) { f.sceneCount = 2; }},
        {"matchmaking", [](game_test::RecordingSessionFlow& f) { f.pauseAllowed = false; }},
        {"before step 13", [](game_test::RecordingSessionFlow& f) { f.pastStep12 = false; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new recorder with one setting changed, so that a refusal comes from that setting
        // alone.
        game_test::RecordingSessionFlow local;
        c.set(local);
        GameMain::SetFlowServices(&local);
        listener.ids.clear();
        Watcher().Pause(true, 2);
        EXPECT_TRUE(listener.ids.empty());
        EXPECT_FALSE(Watcher().userPaused);
        // The kind is stored even when the pause is refused; userPaused is not.
        EXPECT_EQ(Watcher().pauseKind, 2);
        EXPECT_FALSE(GameTime::GetSimTime().IsPaused());
        // GameMain was given a pointer to local, which goes at the end of this pass, so flow is
        // put back first.
        GameMain::SetFlowServices(&flow);
    }
}

TEST_F(SessionFlowTest, KindThreeLeavesAudioAloneAndAShownPauseScreenStopsASecondPause)
{
    Watcher().Pause(true, 3);
    EXPECT_TRUE(Watcher().userPaused);
    EXPECT_FALSE(Ran("PauseAudio"));
    // Set by hand to act as the screen already being open; a second pause then stops before
    // posting its event.
    flow.topScreen = AppPauseWatcher::kPauseScreen;
    listener.ids.clear();
    Watcher().Pause(false, 1);
    EXPECT_TRUE(listener.ids.empty());
    // Reset closes the screen; a user pause stays paused.
    Watcher().Reset();
    EXPECT_TRUE(Ran("CloseTopPopup"));
    // The player's own pause is kept here, whereas the restart test resumes in the same Reset
    // because the player had not paused.
    EXPECT_TRUE(GameTime::GetSimTime().IsPaused());
}

} // namespace
} // namespace battle_test
