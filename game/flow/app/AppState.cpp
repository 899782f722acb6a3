/*
 * Moves the game between its app states and the scenes behind them. GoToAppState leaves, stores
 * and enters a state directly, while entering a battle or returning from one passes through the
 * transit scene, where SceneLoadedRoutine releases resources and then runs the waiting callback. A
 * new state travels from pendingState to currentState to previousState, and its arguments are kept
 * in a garbage-collector handle until the controller takes them. Scene, sound and screen work goes
 * through Services(), which falls back to the defaults here when no other service is installed.
 */
#include "game/flow/app/AppState.h"

#include "engine-api/Resources.h"
#include "engine-api/SceneManagement.h"
#include "engine-api/TimeScreen.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/ServiceSlot.h"
#include "game/flow/main/GameMain.h"
#include "game/shared/ComponentLookup.h"

namespace zz::game
{
namespace
{
IAppStateServices s_DefaultServices;
ServiceSlot<IAppStateServices> s_Services("AppState.SetServices");

// Frees the old handle before taking a new one, so replacing a value repeatedly does not pile up
// handles.
void SetHandle(script::GCHandle& handle, script::Object* target)
{
    script::GCHandleFree(handle);
    handle = script::GCHandleNew(target, false);
}

const std::string& MenuSceneName()
{
    // The state's text doubles as the scene's name: changing "Menu" in AppStateName also changes
    // which scene is loaded and compared.
    static const std::string name = AppStateName(static_cast<int32_t>(AppStateId::Menu));
    return name;
}

const std::string& TransitSceneName()
{
    static const std::string name = AppStateName(static_cast<int32_t>(AppStateId::Transit));
    return name;
}
} // namespace

std::string AppStateName(int32_t state)
{
    switch (static_cast<AppStateId>(state))
    {
    case AppStateId::None: return "None";
    case AppStateId::Sub: return "Sub";
    case AppStateId::Transit: return "Transit";
    case AppStateId::Four: return "Four";
    case AppStateId::NoEntry: return "NoEntry";
    case AppStateId::Menu: return "Menu";
    case AppStateId::Tab3: return "Tab3";
    case AppStateId::Tab1: return "Tab1";
    case AppStateId::Tab0: return "Tab0";
    case AppStateId::Tab4: return "Tab4";
    case AppStateId::Battle: return "Battle";
    }
    return std::to_string(state);
}

std::string IAppStateServices::GetActiveSceneName()
{
    return lookup_detail::Utf8(ZazavEngine::SceneManagement::SceneManager::GetActiveScene().get_name());
}

void IAppStateServices::LoadScene(const std::string& name)
{
    ZazavEngine::SceneManagement::SceneManager::LoadScene(script::StringNew(name.c_str()));
}

void IAppStateServices::LoadSceneByIndex(int32_t index)
{
    ZazavEngine::SceneManagement::SceneManager::LoadScene(index);
}

void IAppStateServices::ApplyQualitySetting()
{
    GameMain::ApplyQualitySetting();
}

void IAppStateServices::SetSleepTimeout(int32_t value)
{
    ZazavEngine::Screen::set_sleepTimeout(value);
}

void IAppStateServices::UnloadUnusedAssets()
{
    ZazavEngine::Resources::UnloadUnusedAssets();
}

// The collector runs only between frames; the next safe point collects.
void IAppStateServices::CollectGarbage() {}

void AppState::SetServices(IAppStateServices* value)
{
    s_Services.Install(value);
}

// Chosen anew on each call, so installing null brings the defaults back at once.
IAppStateServices& AppState::Services()
{
    return s_Services.Get() != nullptr ? *s_Services.Get() : s_DefaultServices;
}

// Drops the view, controller and hooks without calling them, and leaves the installed services and
// defaultTransitCallback as they are.
void AppState::Reset()
{
    previousState = currentState = pendingState = appState = 0;
    script::GCHandleFree(transitionArgs);
    script::GCHandleFree(transitionValue);
    transitionArgs = transitionValue = script::kNoGCHandle;
    loadingView = nullptr;
    stateController = nullptr;
    sceneHooks = nullptr;
    transitCallback = nullptr;
}

// Store sets appState, so the answer already follows a state whose scene is still loading. 11 and
// 16 count as in game; 0 and 12 to 15 do not.
bool AppState::IsInGameState()
{
    return appState != 0 && (appState < 12 || appState > 15);
}

// Leave comes first so the loading view is told before Store closes the screens; Enter needs the
// pendingState that Store sets.
bool AppState::GoToAppState(int32_t state, script::ArrayOf<script::Object*> args)
{
    Leave();
    Store(state, args);
    Enter();
    return true;
}

void AppState::Leave()
{
    if (loadingView != nullptr)
        loadingView->OnStateLeave();
}

void AppState::Store(int32_t state, script::ArrayOf<script::Object*> args)
{
    // Tested before any side effect, so state 0 closes no screens and keeps the stored arguments
    // and appState.
    if (state == 0)
    {
        GameDebug::LogWarning(kNoStateWarning);
        return;
    }
    Services().CloseAllScreens();
    // Without this, a pause set in the state being left would carry over into the next one.
    GameTime::GetSimTime().SetPaused(false);
    // An empty array is held as null; either way the previous state's arguments are let go.
    SetHandle(transitionArgs, args && args.Length() > 0 ? static_cast<script::Object*>(args.Get()) : nullptr);
    pendingState = state;
    appState = state;
}

void AppState::Enter()
{
    // With current 5 and pending 7, previous becomes 5, current 7 and pending 0. The order
    // matters, since each line overwrites what the one before it copied.
    previousState = currentState;
    currentState = pendingState;
    pendingState = 0;
    // In the menu scene the controller can take over at once; otherwise SceneLoadedRoutine calls
    // EnterController once that scene is active, except for the Menu state.
    if (Services().GetActiveSceneName() == MenuSceneName())
    {
        EnterController();
    }
    else
    {
        LoadScene(MenuSceneName(), true);
        Services().ApplyQualitySetting();
    }
    Services().PlayMusic(kMenuMusic);
}

void AppState::EnterController()
{
    if (previousState == static_cast<int32_t>(AppStateId::NoEntry) || currentState == 0)
        return;
    TransitionArgs entry{currentState, GetTransitionArgs()};
    if (stateController != nullptr)
        stateController->Enter(previousState, entry);
}

void AppState::LoadScene(const std::string& name, bool postEvent)
{
    if (postEvent)
        EventBus::get_Instance()->Post(kSceneLoadEvent, EventBus::EmptyArgs());
    Services().LoadScene(name);
}

void AppState::LoadSceneByIndex(int32_t index, bool postEvent)
{
    if (postEvent)
        EventBus::get_Instance()->Post(kSceneLoadEvent, EventBus::EmptyArgs());
    Services().LoadSceneByIndex(index);
}

// Hooks are kept only beside a controller, so clearing the controller clears both.
void AppState::SetStateController(IAppStateController* controller, IMenuSceneHooks* hooks)
{
    stateController = controller;
    sceneHooks = controller != nullptr ? hooks : nullptr;
}

int32_t AppState::GetShownState()
{
    return stateController != nullptr ? stateController->GetShownState() : 0;
}

void AppState::Back()
{
    if (IsInGameState() && stateController != nullptr)
        stateController->Back();
}

// Null is ignored; ClearLoadingView is the way to drop a view. A second view replaces the first
// after a warning.
void AppState::SetLoadingView(ILoadingView* view)
{
    if (view == nullptr)
        return;
    if (loadingView != nullptr)
        GameDebug::LogWarning(kSecondViewWarning);
    loadingView = view;
    view->OnAttached();
}

void AppState::ClearLoadingView()
{
    if (loadingView == nullptr)
        return;
    loadingView->OnDetached();
    loadingView = nullptr;
}

void AppState::SetLoadingProgress(float progress)
{
    if (loadingView != nullptr)
        loadingView->SetProgress(progress);
}

// EnterBattleScene passes false and ReturnViaTransit passes true, so the two undo each other.
void AppState::SetSleepAllowed(bool allowed)
{
    Services().SetSleepTimeout(allowed ? -2 : -1);
}

void AppState::EnterBattleScene(script::Object* value, TransitCallback continuation)
{
    previousState = 0;
    SetHandle(transitionValue, value);
    // The controller is told before the screens are closed and released below.
    if (stateController != nullptr)
        stateController->OnLeaveMenus();
    SetSleepAllowed(false);
    IAppStateServices& s = Services();
    s.CloseAllScreens();
    s.ResetCameraViews();
    if (stateController != nullptr && sceneHooks != nullptr)
        sceneHooks->OnScreensReleased();
    s.ReleaseAllScreens();
    // Stored before the load, because SceneLoadedRoutine looks for it once the transit scene is
    // active.
    transitCallback = continuation;
    LoadScene(TransitSceneName(), true);
}

// Store leaves the state in pendingState, where it waits through the transit scene until
// ContinueAfterTransit calls Enter.
void AppState::ReturnViaTransit(int32_t state, script::ArrayOf<script::Object*> args)
{
    SetSleepAllowed(true);
    Store(state, args);
    // Enter copies this into previousState, so the controller is given 0 as the state it comes
    // from.
    currentState = 0;
    if (defaultTransitCallback == nullptr)
        defaultTransitCallback = &AppState::ContinueAfterTransit;
    transitCallback = defaultTransitCallback;
    LoadScene(TransitSceneName(), true);
}

// With the transit scene still active, Enter loads the menu scene, and the controller is entered
// from SceneLoadedRoutine there.
void AppState::ContinueAfterTransit(ILoadingView*, script::Object*)
{
    Services().StopAllSounds();
    Enter();
}

script::IEnumerator AppState::SceneLoadedRoutine()
{
    IAppStateServices& s = Services();
    const std::string scene = s.GetActiveSceneName();
    if (scene == TransitSceneName())
    {
        s.EnsureAudioPool();
        s.ReleaseCombatSounds();
        s.ReleasePrefabCache();
        co_yield nullptr;
        // Asks for the services again instead of using s, since others may have been installed
        // while the routine was suspended.
        Services().DestroyDrawCalls();
        Services().UnloadUnusedAssets();
        Services().CollectGarbage();
        Services().CollectGarbage();
        if (TransitCallback callback = transitCallback; callback != nullptr)
        {
            // Cleared before the call, so the callback runs once and may store a next one without
            // losing it.
            transitCallback = nullptr;
            callback(loadingView, GetTransitionValue());
        }
    }
    else if (scene == MenuSceneName())
    {
        if (currentState != static_cast<int32_t>(AppStateId::Menu))
            EnterController();
    }
}

// The cast relies on Store, which puts only an array or null into this handle.
script::ArrayOf<script::Object*> AppState::GetTransitionArgs()
{
    return script::ArrayOf<script::Object*>(static_cast<script::Array*>(script::GCHandleGetTarget(transitionArgs)));
}

script::Object* AppState::GetTransitionValue()
{
    return script::GCHandleGetTarget(transitionValue);
}

} // namespace zz::game
