#pragma once
// The real reach of the quit, restart and session-error flow and of the
// pause watcher: the WebSocket link, the analytics tracker, the camera
// manager, audio, the unit registry, the caches the soft restart resets, the
// state machine, the scene query, the event window, the shop state and the
// local notifications, and the UI scene root's teardown. Screens, popups
// and the information panel have no implementation in this build: their
// steps do nothing,
// and with no popup root a session error that asks for a popup shows none
// and does not restart: the battle ends and the flow goes back to the menus.
#include "game/flow/main/SessionFlow.h"

namespace zz::game
{
class SessionFlowServices : public ISessionFlowServices
{
public:
    static constexpr const char* kSessionErrorEvent = "SessionError";

    void DisableReconnect() override;
    void LogSessionError(bool first, bool popup, const std::string& message, const std::string* detail) override;
    // The battle ends (its ticks stop), then the match road's way back to
    // the menus.
    void EndUnshownSession(const std::string& message) override;
    void DetachCameraViews() override;
    void CloseWebSocket() override;
    void ClearUnits() override;
    void ClearVfxPool() override;
    void ResetAudio() override;
    void ReleaseSoundSets() override;
    void ResetSceneQuery() override;
    // The UI scene root's teardown (it destroys every screen), once the
    // screens are registered.
    static inline void (*teardownUiRoot)() = nullptr;
    void TeardownUiSceneRoot() override
    {
        if (teardownUiRoot != nullptr)
            teardownUiRoot();
    }
    void AbortHttpRequests() override;
    void ClearApiQueue() override;
    // The tracked-object table (the simulation's object world) is torn down:
    // no id, name or snapshot of the session survives the restart.
    void ResetTrackedRegistry() override;
    void ShutdownAssets() override;
    void UnloadDataTables() override;
    void ClearLaunchConfig() override;
    void LoadFirstScene() override;
    void ClearContextInfo() override;
    void ResetClientSessionState() override;
    void ScheduleLocalNotification(int32_t id, int64_t delayMs, const std::string& title, const std::string& body,
                                   const std::string& action) override;
    void CancelLocalNotification(int32_t id) override;

    bool IsInGameState() override;
    int32_t SceneQueryCount() override;
    bool HasAudio() override;
    void PauseAudio() override;
    void ResumeAudio() override;

    // Makes these GameMain's flow services.
    static void Install();
};

} // namespace zz::game
