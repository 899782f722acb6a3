#pragma once
// GameMain: the game's persistent manager behaviour. It sets the engine-wide
// settings the game relies on, owns the frame and tick routine runners
// (advanced only by the battle loop), the callbacks keyed to server time and
// the frame callbacks, and runs the per-frame work not tied to a screen:
// touch input, the current battle's update (or draining due ticks outside a
// battle), the screen fade, the bus delegates, two keys and the due
// server-time callbacks.
//
// What it reaches of the engine, the screens and the match road goes
// through IGameMainServices, whose defaults call the engine where it has
// the call and otherwise do nothing. Main thread only, except the frame
// callback list, which is guarded.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "game/flow/ContextInfo.h"
#include "game/flow/battle/BattleFlowHooks.h"
#include "game/flow/main/AppPauseWatcher.h"
#include "game/flow/main/SessionFlow.h"
#include "game/tools/CoroutineScheduler.h"

namespace zz::game
{
class GameMain;

class IGameMainServices
{
public:
    static constexpr int32_t kEscape = 27;
    virtual ~IGameMainServices() = default;
    // Engine.
    virtual void SetTargetFrameRate(int32_t fps);
    virtual void SetTimeScale(float scale);
    virtual void KeepAcrossLoads(GameMain& main);
    virtual void DestroyOwnObject(GameMain& main);
    virtual CoroutineScheduler* AddRunner(GameMain& main);
    virtual bool GetKeyDown(int32_t key);
    virtual bool GetKeyUp(int32_t key);
    // The physics layer rule (the game's image installs the engine's).
    virtual void IgnoreLayerCollision(int32_t, int32_t, bool) {}
    virtual int32_t CountAudioListeners() { return 1; }
    virtual void CreateAudioListener() {}
    virtual void SetQualityLevel(int32_t level);
    // Scenes, screens and the player.
    virtual bool HasSceneCameraManager() { return false; }
    virtual void StepFade() {}
    virtual bool IsAtMaxRank() { return false; }
    virtual void Back() {}
    // The pause input bit: the pause watcher's PauseGame.
    virtual void PauseGame();
    // Runs startServices (the game's image installs the audio start-up).
    virtual void InitServices();
    static inline void (*startServices)() = nullptr;
    // The pause watcher's active state (AppPauseWatcher.SetActive).
    virtual void SetAppActive(bool) {}
    // The application state machine's scene-loaded routine (the game's
    // image installs sceneLoaded).
    virtual void OnSceneLoaded(GameMain& main);
    static inline void (*sceneLoaded)(GameMain&) = nullptr;
    // The engine's scene-loaded listeners; a world without the scene
    // manager's bindings has none to join.
    virtual void SubscribeSceneLoaded(GameMain& main);
    virtual void UnsubscribeSceneLoaded(GameMain& main);
    // The game root: a roster exists while a battle session is current.
    virtual bool HasRoster();
    virtual int32_t GetBattleMode();
    virtual void UpdateBattle();
};

// A callback due once the server time reaches dueTime (whole seconds).
struct ServerTimeCallback
{
    int32_t id = 0;
    int64_t dueTime = 0;
    std::function<void()> callback;
};

class GameMain : public ZazavEngine::MonoBehaviour, public IGameMainHooks
{
public:
    using FrameCallback = void (*)();
    static constexpr int32_t kPauseBit = 0x20000;
    static constexpr int32_t kIgnoredLayer = 16;
    static constexpr const char* kDumpLabel = "GameMain tick routines ";

    static GameMain* get_Instance() { return instance; }
    // Null puts the default back; a second service while one is installed
    // is refused (warned once).
    static void SetServices(IGameMainServices* value);
    static IGameMainServices& Services();
    // Forgets the instance (tests and the process's end).
    static void ResetInstance();

    void Awake();
    void Initialize();
    void Update();
    void PollKeys();
    void RearmPauseLatch();
    void OnDestroy();
    void OnSceneLoaded() { Services().OnSceneLoaded(*this); }
    // The engine's pause callback: the watcher learns the new active state.
    void OnApplicationPause(bool paused);
    // The second per-frame callback: the pause latch's re-arm, then the
    // frame callbacks.
    void LateUpdate();
    // Interpolates the units, then the movers, with alpha.
    static void Present(float alpha);

    CoroutineScheduler* GetFrameRunner() const { return frameRunner; }
    CoroutineScheduler* GetTickRunner() const { return tickRunner; }
    // IGameMainHooks: the battle loop's calls.
    ScheduledCoroutine* StartFrameRoutine(script::IEnumerator routine) override;
    ScheduledCoroutine* StartTickRoutine(script::IEnumerator routine) override;
    void OnFrame() override;
    void OnTick() override;
    bool TickRoutinesIdle() const override;
    void SetTargetFrameRate(int32_t fps) override { Services().SetTargetFrameRate(fps); }

    void ScheduleAtServerTime(int32_t id, int64_t due, std::function<void()> callback);
    void RunServerTimeCallbacks();
    const std::vector<ServerTimeCallback>& GetServerTimeCallbacks() const { return serverTimeCallbacks; }

    void AddFrameCallback(FrameCallback callback);
    void RemoveFrameCallback(FrameCallback callback);
    static void AddFrameCallbackStatic(FrameCallback callback);
    static void RemoveFrameCallbackStatic(FrameCallback callback);
    void RunFrameCallbacks();

    static void UseMenuFrameRate() { Services().SetTargetFrameRate(30); }
    static void UseBattleFrameRate() { Services().SetTargetFrameRate(60); }
    // The engine's quality level, then (level != 0) into the launch
    // configuration's first switch.
    static void SetQualityLevel(int32_t level);
    static void ApplyQualitySetting() { SetQualityLevel(qualityLevel); }
    // The kept quality level (the data tables' setting until they carry it).
    static inline int32_t qualityLevel = 2;
    static bool AllowsEffectsA() { return true; }
    static bool AllowsEffectsB() { return true; }
    void DumpState(std::string& text, int32_t indent) const;
    bool GetPauseLatch() const { return pauseLatch; }

    // Quit, restart and the session-error flow.
    static constexpr int32_t kSessionErrorEvent = 26;
    static constexpr const char* kRestartButtonKey = "TextRestart";
    static constexpr const char* kBackConfirmKey = "TextConfirmQuit";
    static constexpr const char* kNotificationTitleKey = "TextNotificationTitle";
    static constexpr const char* kUnshownErrorWarning =
        "GameMain: no popup can show the session error; the session ends: ";
    static void SetFlowServices(ISessionFlowServices* value);
    static ISessionFlowServices& FlowServices();
    AppPauseWatcher* GetHelperObject() { return &pauseWatcher; }
    static void HandleSessionError(bool first, bool showPopup, const std::string& message, const std::string* detail);
    void EndGame(bool restart);
    void Restart() { EndGame(true); }
    void Quit() { EndGame(false); }
    static void RestartFromCallback();
    void MarkQuitting();
    static script::IEnumerator QuitRoutine();
    static script::IEnumerator ResetRoutine(GameMain* main);
    void RunResetSequence();
    static void ShowBackConfirm();
    void ScheduleNotification(int32_t id, int64_t delaySeconds, const std::string& textKey);
    static void CancelNotification(int32_t id);
    static script::IEnumerator NotificationRoutine(std::string textKey, int32_t id, int64_t delaySeconds);
    // Created by the first session error, kept for the process's life.
    static inline std::function<void()>* restartCallback = nullptr;

    // The server-timed event window (one for the game).
    static ContextInfo& GetContextInfo() { return ContextInfo::Main(); }
    ContextInfo* contextInfo = &ContextInfo::Main();
    std::vector<ServerTimeCallback> serverTimeCallbacks;
    CoroutineScheduler* frameRunner = nullptr;
    CoroutineScheduler* tickRunner = nullptr;
    bool pauseLatch = true;
    std::vector<FrameCallback> frameCallbacks;
    // Recursive: a callback may add or remove callbacks (itself too) while
    // the pass holds the lock; a removal then blanks its entry until the
    // pass ends.
    std::recursive_mutex frameCallbackLock;
    bool runningFrameCallbacks = false;
    AppPauseWatcher pauseWatcher;

private:
    static inline GameMain* instance = nullptr;
};

// The game's classes of this module in the game's image.
void RegisterMainClasses(script::ImageBuilder& image);

} // namespace zz::game
