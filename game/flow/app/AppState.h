#pragma once
// AppState: the process-wide application state machine. One number says
// which menu page the player is on, or that a battle runs (13). Moving to a
// page hands the entry to the one state controller the menu scene
// registers; battles are entered and left through the transit scene. All
// static, kept across scene loads; main thread only.
//
// What it reaches of scenes, screens, audio and the engine goes through
// IAppStateServices, whose defaults call the engine where it has the call
// and otherwise do nothing.
#include <cstdint>
#include <string>

#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
// The state numbers; Transit and Menu are also the names of their scenes.
enum class AppStateId : int32_t
{
    None = 0,
    Sub = 2,
    Transit = 3,
    Four = 4,
    NoEntry = 5,
    Menu = 6,
    Tab3 = 7,
    Tab1 = 8,
    Tab0 = 10,
    Tab4 = 11,
    Battle = 13,
};
// The member's name ("Transit", "Menu", ...); the number as text when it has none.
std::string AppStateName(int32_t state);

// One entry handed to the state controller.
struct TransitionArgs
{
    int32_t state = 0;
    script::ArrayOf<script::Object*> args;
};

class ILoadingView
{
public:
    virtual ~ILoadingView() = default;
    virtual void OnStateLeave() = 0;
    virtual void OnAttached() = 0;
    virtual void OnDetached() = 0;
    virtual void SetProgress(float progress) = 0;
};

class IAppStateController
{
public:
    virtual ~IAppStateController() = default;
    virtual void Enter(int32_t previous, const TransitionArgs& entry) = 0;
    virtual void OnLeaveMenus() = 0;
    virtual void Back() = 0;
    virtual int32_t GetShownState() = 0;
};

// The same controller's scene hooks; only the release call is made here.
class IMenuSceneHooks
{
public:
    virtual ~IMenuSceneHooks() = default;
    virtual void OnScreensReleased() = 0;
};

using TransitCallback = void (*)(ILoadingView* view, script::Object* value);

class IAppStateServices
{
public:
    virtual ~IAppStateServices() = default;
    virtual std::string GetActiveSceneName();
    virtual void LoadScene(const std::string& name);
    virtual void LoadSceneByIndex(int32_t index);
    virtual void ApplyQualitySetting();
    virtual void SetSleepTimeout(int32_t value);
    virtual void UnloadUnusedAssets();
    virtual void CollectGarbage();
    // Screens, cameras, audio and caches: nothing by default; the game's
    // image installs the camera and audio steps (the screens' and caches'
    // wait for the UI roads).
    virtual void CloseAllScreens() {}
    virtual void ReleaseAllScreens() {}
    virtual void ResetCameraViews() {}
    virtual void PlayMusic(const std::string&) {}
    virtual void StopAllSounds() {}
    virtual void EnsureAudioPool() {}
    virtual void ReleaseCombatSounds() {}
    virtual void ReleasePrefabCache() {}
    virtual void DestroyDrawCalls() {}
};

class AppState
{
public:
    static constexpr const char* kNoStateWarning = "AppState: state 0 is not a state";
    static constexpr const char* kSecondViewWarning = "AppState: a loading view is attached already";
    static constexpr const char* kMenuMusic = "MenuTheme";
    static constexpr int32_t kSceneLoadEvent = 330;

    // Null puts the default back; a second service while one is installed
    // is refused (warned once).
    static void SetServices(IAppStateServices* value);
    static IAppStateServices& Services();
    // Every field back to 0 or null (tests and the soft restart).
    static void Reset();

    static int32_t GetAppState() { return appState; }
    static void SetAppState(int32_t state) { appState = state; }
    static int32_t GetPreviousState() { return previousState; }
    static int32_t GetCurrentState() { return currentState; }
    static int32_t GetPendingState() { return pendingState; }
    static bool IsInGameState();
    static bool GoToAppState(int32_t state, script::ArrayOf<script::Object*> args);

    static void Leave();
    static void Store(int32_t state, script::ArrayOf<script::Object*> args);
    static void Enter();
    static void EnterController();
    static void LoadScene(const std::string& name, bool postEvent);
    static void LoadSceneByIndex(int32_t index, bool postEvent);

    static void SetStateController(IAppStateController* controller, IMenuSceneHooks* hooks = nullptr);
    static IAppStateController* GetStateController() { return stateController; }
    static int32_t GetShownState();
    static void Back();

    static void SetLoadingView(ILoadingView* view);
    static ILoadingView* GetLoadingView() { return loadingView; }
    static void ClearLoadingView();
    static void SetLoadingProgress(float progress);
    static void SetStateFour() { appState = 4; }

    static void EnterBattleScene(script::Object* value, TransitCallback continuation);
    static void ReturnViaTransit(int32_t state, script::ArrayOf<script::Object*> args);
    static void ContinueAfterTransit(ILoadingView* view, script::Object* value);
    // Started after every scene load.
    static script::IEnumerator SceneLoadedRoutine();

    static script::ArrayOf<script::Object*> GetTransitionArgs();
    static script::Object* GetTransitionValue();
    static TransitCallback GetTransitCallback() { return transitCallback; }

    static inline int32_t previousState = 0;
    static inline int32_t currentState = 0;
    static inline int32_t pendingState = 0;
    static inline int32_t appState = 0;

private:
    static void SetSleepAllowed(bool allowed);

    // The arguments and the value are managed: held by handles.
    static inline script::GCHandle transitionArgs = script::kNoGCHandle;
    static inline script::GCHandle transitionValue = script::kNoGCHandle;
    static inline ILoadingView* loadingView = nullptr;
    static inline IAppStateController* stateController = nullptr;
    static inline IMenuSceneHooks* sceneHooks = nullptr;
    static inline TransitCallback transitCallback = nullptr;
    static inline TransitCallback defaultTransitCallback = nullptr;
};

} // namespace zz::game
