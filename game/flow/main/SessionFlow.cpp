/*
 * Ends, restarts or quits the game session and supplies the default services for doing so. A
 * session error leads, directly or through the popup's button, to RestartFromCallback and EndGame,
 * which starts a routine that waits two frame ends and then runs the reset sequence. That sequence
 * empties the session's state step by step and finally loads the first scene. The same GameMain
 * lives through all this, so whatever it holds for a session must be cleared by hand.
 * Notifications use the same delayed-routine pattern.
 */
#include "game/flow/main/SessionFlow.h"

#include "engine-api/Application.h"
#include "engine-api/SceneManagement.h"
#include "engine-api/TimeScreen.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/input/TouchInput.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/session/SessionManager.h"
#include "game/tools/PlayerInput.h"

namespace zz::game
{
namespace
{
ISessionFlowServices s_DefaultFlow;
ISessionFlowServices* s_Flow = &s_DefaultFlow;
// The reset routine running on GameMain: kept by a handle so that stopping
// every routine of GameMain inside its own step cannot free it.
script::GCHandle s_ResetRoutine = script::kNoGCHandle;
} // namespace

void ISessionFlowServices::StartRoutine(GameMain& main, script::IEnumerator routine)
{
    main.StartCoroutine(routine);
}

void ISessionFlowServices::StopAllRoutines(GameMain& main)
{
    main.StopAllCoroutines();
}

script::Object* ISessionFlowServices::EndOfFrame()
{
    return script::New<ZazavEngine::WaitForEndOfFrame>();
}

void ISessionFlowServices::SetTouchEnabled(bool value)
{
    TouchInput::SetEnabled(value);
}

void ISessionFlowServices::QuitApplication()
{
    ZazavEngine::Application::Quit();
}

void ISessionFlowServices::CollectGarbage() {}

void ISessionFlowServices::LoadFirstScene()
{
    ZazavEngine::SceneManagement::SceneManager::LoadScene(0);
}

float ISessionFlowServices::RealtimeSinceStartup()
{
    return ZazavEngine::Time::get_realtimeSinceStartup();
}

int32_t ISessionFlowServices::AbsenceLimitSeconds()
{
    DataTableManager* tables = DataTableManager::get_Instance();
    // Without data tables the limit is the built-in 600 seconds, the same value handed to the
    // lookup as its default.
    return tables != nullptr
               ? tables->GetIntConstant(AppPauseWatcher::kAbsenceLimitKey, AppPauseWatcher::kDefaultAbsenceLimit)
               : AppPauseWatcher::kDefaultAbsenceLimit;
}

bool ISessionFlowServices::PauseAllowed()
{
    return zz::game::PauseAllowed::value;
}

bool ISessionFlowServices::IsPastStep12()
{
    return GetSessionManager()->IsPastStep12();
}

void ISessionFlowServices::ClearPendingInput()
{
    PlayerInputList::ClearAll();
}

void GameMain::SetFlowServices(ISessionFlowServices* value)
{
    // Null selects the default, so s_Flow always points at a service and FlowServices can
    // dereference it unchecked.
    s_Flow = value != nullptr ? value : &s_DefaultFlow;
}

ISessionFlowServices& GameMain::FlowServices()
{
    return *s_Flow;
}

void GameMain::HandleSessionError(bool first, bool showPopup, const std::string& message, const std::string* detail)
{
    ISessionFlowServices& s = FlowServices();
    s.DisableReconnect();
    s.LogSessionError(first, showPopup, message, detail);
    s.CloseInfoPanel();
    s.SetTouchEnabled(true);
    EventBus::get_Instance()->Post(kSessionErrorEvent, EventBus::EmptyArgs());
    if (restartCallback == nullptr)
        restartCallback = new std::function<void()>(&GameMain::RestartFromCallback);
    // Without a popup the restart is requested within this call, but the reset itself still waits
    // for its routine.
    if (!showPopup)
        (*restartCallback)();
    // Without a popup root nothing is shown and nothing restarts (only the
    // popup's button may restart the game on this path); the session ends.
    else if (s.HasPopupRoot())
        s.ShowMessagePopup(message, s.Localize(kRestartButtonKey), *restartCallback);
    else
        s.EndUnshownSession(message);
}

void ISessionFlowServices::EndUnshownSession(const std::string& message)
{
    GameDebug::LogWarning((std::string(GameMain::kUnshownErrorWarning) + message).c_str());
    BattleSession* battle = BattleSession::current;
    // A battle in mode 0 or 4 is left as it is; in other modes it is ended here, as no restart
    // will follow to clear it.
    if (battle != nullptr && battle->GetMode() != 0 && battle->GetMode() != 4)
        battle->End();
}

void GameMain::RestartFromCallback()
{
    if (GameMain* main = get_Instance(); main != nullptr)
        main->EndGame(true);
}

void GameMain::EndGame(bool restart)
{
    ISessionFlowServices& s = FlowServices();
    if (!restart)
    {
        s.CloseTopPopup();
        MarkQuitting();
        return;
    }
    s.DetachCameraViews();
    script::IEnumerator routine = ResetRoutine(this);
    // Releases the handle of the previous reset before storing the new one, so at most one routine
    // is held. The new handle is taken before the start, so the routine is already protected when
    // it first runs.
    script::GCHandleFree(s_ResetRoutine);
    s_ResetRoutine = script::GCHandleNew(routine.Get(), false);
    s.StartRoutine(*this, routine);
}

void GameMain::MarkQuitting()
{
    // Set before quitting: should the application go inactive and come back instead of closing,
    // SetActive then starts the absence routine rather than pausing.
    pauseWatcher.SkipNextResume();
    FlowServices().QuitApplication();
}

script::IEnumerator GameMain::QuitRoutine()
{
    FlowServices().CloseWebSocket();
    co_yield FlowServices().EndOfFrame();
    co_yield FlowServices().EndOfFrame();
    FlowServices().QuitApplication();
}

script::IEnumerator GameMain::ResetRoutine(GameMain* main)
{
    // The two waits take the reset out of the call stack of the button or error handler that asked
    // for it, so popups and routines are not torn down while their own code is running.
    co_yield FlowServices().EndOfFrame();
    co_yield FlowServices().EndOfFrame();
    main->RunResetSequence();
}

void GameMain::RunResetSequence()
{
    ISessionFlowServices& s = FlowServices();
    // GameMain is kept across scene loads and Initialize does not run again, so callbacks left
    // here would fire in the next session.
    serverTimeCallbacks.clear();
    s.ClearContextInfo();
    s.ResetClientSessionState();
    s.CloseInfoPanel();
    s.CloseAllPopups();
    // May resume the battle and post kResumeEvent, so it comes before the units are cleared and
    // the event bus is reset.
    pauseWatcher.Reset();
    s.ClearUnits();
    s.ClearVfxPool();
    s.ResetAudio();
    s.ReleaseSoundSets();
    s.TeardownUiSceneRoot();
    s.ClearSceneSetupDoneFlag();
    s.ResetSceneQuery();
    SessionManager::ResetInstance();
    // The routine running this method is stopped too. The steps below still run, because this is
    // an ordinary call with no further yield in it.
    s.StopAllRoutines(*this);
    s.CloseWebSocket();
    s.AbortHttpRequests();
    s.ClearApiQueue();
    EventBus::Reset();
    s.ResetTrackedRegistry();
    s.ShutdownAssets();
    s.UnloadDataTables();
    s.ClearLaunchConfig();
    s.CollectGarbage();
    // Comes last, so the first scene starts after the old session's state has been cleared.
    s.LoadFirstScene();
}

void GameMain::ShowBackConfirm()
{
    ISessionFlowServices& s = FlowServices();
    // Confirming quits; cancelling closes the dialog.
    s.ShowLocalizedConfirm(
        s.Localize(kBackConfirmKey),
        []
        {
            if (GameMain* main = get_Instance(); main != nullptr)
                main->Quit();
        },
        [] { FlowServices().CloseTopPopup(); });
}

void GameMain::ScheduleNotification(int32_t id, int64_t delaySeconds, const std::string& textKey)
{
    // A notification due now or in the past is dropped without starting a routine.
    if (delaySeconds <= 0)
        return;
    FlowServices().StartRoutine(*this, NotificationRoutine(textKey, id, delaySeconds));
}

void GameMain::CancelNotification(int32_t id)
{
    FlowServices().CancelLocalNotification(id);
}

// The text key is taken by value: the coroutine keeps its own copy across the waits, where a
// reference to the caller's string could dangle.
script::IEnumerator GameMain::NotificationRoutine(std::string textKey, int32_t id, int64_t delaySeconds)
{
    co_yield FlowServices().EndOfFrame();
    co_yield FlowServices().EndOfFrame();
    ISessionFlowServices& s = FlowServices();
    // The service takes milliseconds, so a delay of 90 seconds is passed as 90000.
    s.ScheduleLocalNotification(id, delaySeconds * 1000, s.Localize(kNotificationTitleKey), s.Localize(textKey),
                                std::string());
}

} // namespace zz::game
