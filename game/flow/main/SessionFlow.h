#pragma once
// ISessionFlowServices: what the quit, restart and session-error flow and the
// application pause watcher reach outside GameMain: the WebSocket link, the
// analytics tracker, screens and popups, the camera manager, audio, the
// caches the soft restart resets, notifications, the state machine and the
// clocks. The defaults do what this module can reach and otherwise nothing;
// the game's image installs the real services.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{
class GameMain;

class ISessionFlowServices
{
public:
    virtual ~ISessionFlowServices() = default;

    // Routines on GameMain (the engine's coroutines by default).
    virtual void StartRoutine(GameMain& main, script::IEnumerator routine);
    virtual void StopAllRoutines(GameMain& main);
    // What a routine yields to wait for the end of the frame.
    virtual script::Object* EndOfFrame();

    // The session-error flow.
    virtual void DisableReconnect() {}
    virtual void LogSessionError(bool, bool, const std::string&, const std::string*) {}
    virtual void CloseInfoPanel() {}
    virtual void SetTouchEnabled(bool value);
    virtual bool HasPopupRoot() { return false; }
    virtual void ShowMessagePopup(const std::string&, const std::string&, std::function<void()>) {}
    // A session error that asked for a popup where none can show: no
    // restart (only the popup's button restarts), but the session ends: one
    // warning with the message, and a running battle ends (its ticks stop).
    virtual void EndUnshownSession(const std::string& message);
    virtual std::string Localize(const std::string& key) { return key; }

    // Quit and restart.
    virtual void DetachCameraViews() {}
    virtual void CloseTopPopup() {}
    virtual void CloseAllPopups() {}
    virtual void QuitApplication();
    virtual void CloseWebSocket() {}
    virtual void ShowLocalizedConfirm(const std::string&, std::function<void()>, std::function<void()>) {}

    // The reset sequence's steps beyond GameMain's own.
    virtual void ClearContextInfo() {}
    virtual void ResetClientSessionState() {}
    virtual void ClearUnits() {}
    virtual void ClearVfxPool() {}
    virtual void ResetAudio() {}
    virtual void ReleaseSoundSets() {}
    virtual void TeardownUiSceneRoot() {}
    virtual void ClearSceneSetupDoneFlag() {}
    virtual void ResetSceneQuery() {}
    virtual void AbortHttpRequests() {}
    virtual void ClearApiQueue() {}
    virtual void ResetTrackedRegistry() {}
    virtual void ShutdownAssets() {}
    virtual void UnloadDataTables() {}
    virtual void ClearLaunchConfig() {}
    virtual void CollectGarbage();
    // Build index 0, without the scene-load event.
    virtual void LoadFirstScene();

    // Local notifications.
    virtual void ScheduleLocalNotification(int32_t, int64_t, const std::string&, const std::string&, const std::string&)
    {
    }
    virtual void CancelLocalNotification(int32_t) {}

    // The pause watcher's reach.
    virtual float RealtimeSinceStartup();
    virtual int32_t AbsenceLimitSeconds();
    virtual bool IsInGameState() { return true; }
    virtual int32_t SceneQueryCount() { return 0; }
    virtual bool PauseAllowed();
    virtual bool IsPastStep12();
    virtual std::string TopScreenName() { return std::string(); }
    virtual void ShowPauseScreen() {}
    virtual bool HasAudio() { return false; }
    virtual void PauseAudio() {}
    virtual void ResumeAudio() {}
    virtual void CameraPause() {}
    virtual void CameraResume() {}
    virtual void ClearPendingInput();
};

} // namespace zz::game
