/*
 * Lets a suite drive the session flow and the pause watcher without an engine: queries are
 * answered from public fields, and commands leave a trace. Callbacks handed to popups are stored
 * rather than run, so the suite plays the user by calling them. A routine enters through
 * StartRoutine, moves on with EndFrame, and loses its slot when it finishes or StopAllRoutines is
 * called. Its handle is then parked in a second list and freed only by DropRoutines.
 */
#pragma once
// Recording services of the quit, restart and session-error flow and the
// pause watcher: every outside step is named in `calls`; routines started on
// GameMain are kept by handles and stepped by EndFrame (one engine end of
// frame each); a bus listener records event ids.
#include <functional>
#include <string>
#include <vector>

#include "game/flow/EventBus.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/main/SessionFlow.h"

namespace game_test
{
class RecordingSessionFlow : public zz::game::ISessionFlowServices
{
public:
    ~RecordingSessionFlow() override { DropRoutines(); }

    void StartRoutine(zz::game::GameMain&, script::IEnumerator routine) override
    {
        // Like the engine: the routine runs to its first yield at once.
        routines.push_back(script::GCHandleNew(routine.Get(), false));
        // A routine that never yields has finished, and its slot is empty again, before
        // StartRoutine returns.
        Step(routines.size() - 1);
    }
    void StopAllRoutines(zz::game::GameMain&) override
    {
        calls.push_back("StopAllRoutines");
        for (script::GCHandle& h : routines)
        {
            // Handles are parked, not freed, because this may be called from inside a routine's
            // own MoveNext, and that routine must stay referenced until it returns.
            stopped.push_back(h);
            // Emptying the slot instead of erasing it keeps the indices valid for a Step or
            // EndFrame already under way.
            h = script::kNoGCHandle;
        }
    }
    // What a routine yields is never looked at, so null will do: a yield lasts until the next
    // EndFrame, whatever it waits for.
    script::Object* EndOfFrame() override { return nullptr; }
    // One end of frame: every live routine moves on one step.
    void EndFrame()
    {
        // The count is taken first, so a routine started during this frame is not stepped a second
        // time. With two slots at the start and a third added by the first routine, only indices 0
        // and 1 are stepped.
        const size_t count = routines.size();
        for (size_t i = 0; i < count; ++i)
            Step(i);
    }
    size_t LiveRoutines() const
    {
        size_t n = 0;
        for (script::GCHandle h : routines)
            n += h != script::kNoGCHandle ? 1 : 0;
        return n;
    }
    // Clearing both lists lets the destructor call this again after a suite has, with nothing left
    // to free. It must not run from within a routine, since Step reads the slot again after
    // MoveNext.
    void DropRoutines()
    {
        for (script::GCHandle h : routines)
            script::GCHandleFree(h);
        for (script::GCHandle h : stopped)
            script::GCHandleFree(h);
        routines.clear();
        stopped.clear();
    }

    void DisableReconnect() override { calls.push_back("DisableReconnect"); }
    void LogSessionError(bool first, bool popup, const std::string& message, const std::string* detail) override
    {
        calls.push_back("LogSessionError");
        // Packs the arguments into one string: first true, popup false, message "lost" and no
        // detail give "10lost|null".
        logged.push_back(std::to_string(first) + std::to_string(popup) + message + "|" +
                         (detail != nullptr ? *detail : std::string("null")));
    }
    void CloseInfoPanel() override { calls.push_back("CloseInfoPanel"); }
    void SetTouchEnabled(bool value) override
    {
        calls.push_back("SetTouchEnabled");
        touchEnabled = value;
    }
    bool HasPopupRoot() override { return popupRoot; }
    void ShowMessagePopup(const std::string& message, const std::string& second, std::function<void()> action) override
    {
        calls.push_back("ShowMessagePopup");
        popupText = message + "|" + second;
        popupAction = std::move(action);
    }
    void DetachCameraViews() override { calls.push_back("DetachCameraViews"); }
    void CloseTopPopup() override { calls.push_back("CloseTopPopup"); }
    void CloseAllPopups() override { calls.push_back("CloseAllPopups"); }
    void QuitApplication() override { calls.push_back("QuitApplication"); }
    void CloseWebSocket() override { calls.push_back("CloseWebSocket"); }
    void ShowLocalizedConfirm(const std::string& text, std::function<void()> confirm,
                              std::function<void()> cancel) override
    {
        // The recorded name is shorter than the method's, so Count has to be asked for
        // "ShowConfirm".
        calls.push_back("ShowConfirm");
        confirmText = text;
        confirmAction = std::move(confirm);
        cancelAction = std::move(cancel);
    }
    void ClearContextInfo() override { calls.push_back("ClearContextInfo"); }
    void ResetClientSessionState() override { calls.push_back("ResetClientSessionState"); }
    void ClearUnits() override { calls.push_back("ClearUnits"); }
    void ClearVfxPool() override { calls.push_back("ClearVfxPool"); }
    void ResetAudio() override { calls.push_back("ResetAudio"); }
    void ReleaseSoundSets() override { calls.push_back("ReleaseSoundSets"); }
    void TeardownUiSceneRoot() override { calls.push_back("TeardownUiSceneRoot"); }
    void ClearSceneSetupDoneFlag() override { calls.push_back("ClearSceneSetupDoneFlag"); }
    void ResetSceneQuery() override { calls.push_back("ResetSceneQuery"); }
    void AbortHttpRequests() override { calls.push_back("AbortHttpRequests"); }
    void ClearApiQueue() override { calls.push_back("ClearApiQueue"); }
    void ResetTrackedRegistry() override { calls.push_back("ResetTrackedRegistry"); }
    void ShutdownAssets() override { calls.push_back("ShutdownAssets"); }
    void UnloadDataTables() override { calls.push_back("UnloadDataTables"); }
    void ClearLaunchConfig() override { calls.push_back("ClearLaunchConfig"); }
    void CollectGarbage() override { calls.push_back("CollectGarbage"); }
    void LoadFirstScene() override { calls.push_back("LoadFirstScene"); }
    void ScheduleLocalNotification(int32_t id, int64_t ms, const std::string& title, const std::string& text,
                                   const std::string& action) override
    {
        calls.push_back("ScheduleLocalNotification");
        notifications.push_back(std::to_string(id) + "|" + std::to_string(ms) + "|" + title + "|" + text + "|" +
                                action);
    }
    // Goes to cancelled only and adds nothing to calls, so its order among the other steps is not
    // kept.
    void CancelLocalNotification(int32_t id) override { cancelled.push_back(id); }

    float RealtimeSinceStartup() override { return now; }
    int32_t AbsenceLimitSeconds() override { return absenceLimit; }
    bool IsInGameState() override { return inMenus; }
    int32_t SceneQueryCount() override { return sceneCount; }
    bool PauseAllowed() override { return pauseAllowed; }
    bool IsPastStep12() override { return pastStep12; }
    std::string TopScreenName() override { return topScreen; }
    void ShowPauseScreen() override
    {
        calls.push_back("ShowPauseScreen");
        // Later TopScreenName queries now see the pause screen. Closing popups does not undo this;
        // a suite resets topScreen itself.
        topScreen = zz::game::AppPauseWatcher::kPauseScreen;
    }
    bool HasAudio() override { return audio; }
    void PauseAudio() override { calls.push_back("PauseAudio"); }
    void ResumeAudio() override { calls.push_back("ResumeAudio"); }
    void CameraPause() override { calls.push_back("CameraPause"); }
    void CameraResume() override { calls.push_back("CameraResume"); }
    void ClearPendingInput() override { calls.push_back("ClearPendingInput"); }

    size_t Count(const std::string& name) const
    {
        size_t n = 0;
        for (const std::string& c : calls)
            n += c == name ? 1 : 0;
        return n;
    }

    std::vector<std::string> calls;
    std::vector<std::string> logged;
    std::vector<std::string> notifications;
    std::vector<int32_t> cancelled;
    bool touchEnabled = false;
    bool popupRoot = true;
    std::string popupText;
    std::function<void()> popupAction;
    std::string confirmText;
    std::function<void()> confirmAction;
    std::function<void()> cancelAction;
    // Time stands still until a suite moves it: going from 0 to 601 makes an absence longer than
    // the default limit of 600.
    float now = 0.0f;
    int32_t absenceLimit = 600;
    // A running battle that may pause, past step 12, by default.
    bool inMenus = false;
    int32_t sceneCount = 5;
    bool pauseAllowed = true;
    bool pastStep12 = true;
    std::string topScreen;
    bool audio = true;

private:
    void Step(size_t i)
    {
        // A copy, not a reference: MoveNext may start another routine, and the growing vector
        // could move its elements.
        script::GCHandle h = routines[i];
        if (h == script::kNoGCHandle)
            return;
        script::IEnumerator routine(script::GCHandleGetTarget(h));
        // The slot is compared again because the routine may have called StopAllRoutines during
        // MoveNext. That already parked h and emptied the slot, so parking it here too would make
        // DropRoutines free the same handle twice.
        if (!routine.MoveNext() && routines[i] == h)
        {
            stopped.push_back(h);
            routines[i] = script::kNoGCHandle;
        }
    }
    std::vector<script::GCHandle> routines;
    std::vector<script::GCHandle> stopped;
};

// Records the ids the bus posts.
class RecordingBusListener : public zz::game::IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { ids.push_back(id); }
    std::vector<int32_t> ids;
};
} // namespace game_test
