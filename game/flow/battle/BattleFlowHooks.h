#pragma once
// What the battle loop and the battle start reach outside the simulation:
// the scene query's battle hooks, the movers, screens, HUD, loading view,
// audio, cameras, the match road (progress step, sides, set-up kind,
// application state) and the game main behaviour. Each is a small interface
// with a default that does nothing (or the stated default value); the owning
// features install theirs. Main thread only.
#include <cstdint>
#include <string>

#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{
class BattleSession;
class BattleStartRecord;
class RoundTimer;
class Team;
class ScheduledCoroutine;

// The battle scene's set-up controller.
class IBattleScene
{
public:
    virtual ~IBattleScene() = default;
    virtual void OnTick() {}
    virtual void SetPhase(int32_t) {}
    // Loads the record's scene; the default only warns when the record asks no load.
    virtual void LoadBattle(const BattleStartRecord& record, BattleSession& session);
    virtual void DeactivateEffects() {}
};

// Projectiles and other movers stepped with the simulation.
class IBattleMovers
{
public:
    virtual ~IBattleMovers() = default;
    virtual void Step(int32_t) {}
    virtual void Present(float) {}
};

// Screens, HUD, loading view, audio and cameras.
class IBattlePresentation
{
public:
    virtual ~IBattlePresentation() = default;
    virtual void SetHudVisible(bool) {}
    virtual void BindHudTimer(RoundTimer*) {}
    virtual void PrepareLoadingScreen(int32_t) {}
    virtual void ResetCameraViews() {}
    virtual void SetUpCameras(BattleSession&) {}
    virtual void RefreshUi() {}
    virtual void PlayMusic(const std::string&) {}
    virtual void StopTracks(bool) {}
    virtual void TintSlot(int32_t, const float (&)[4]) {}
    virtual void FlashSlot(int32_t, const float (&)[4]) {}
    virtual void PlayTeamClip(Team*, int32_t) {}
    virtual void ShowResultView() {}
    // AppState.ClearLoadingView after 0.1 s of real time.
    virtual void ClearLoadingViewSoon() {}
};

// The session manager, match context and application state as the battle sees them.
class IMatchRoad
{
public:
    virtual ~IMatchRoad() = default;
    virtual int32_t GetProgressStep() { return 0; }
    virtual int32_t GetLocalSide() { return -1; }
    virtual int32_t GetRemoteSide() { return -1; }
    virtual int32_t GetSetupKind() { return 99; }
    virtual void SetAppState(int32_t state) { appState = state; }
    virtual int32_t GetAppState() { return appState; }
    virtual void CommitServerData() {}
    virtual void RefreshProgressHints() {}
    virtual void SetBattleSetUpFlag() {}
    virtual void SetMessageSwitch(bool) {}
    virtual int32_t GetCountdownLength() { return 8; }
    // The unit registry team's flag that holds back event 211.
    virtual bool IsTeamFlagged(int32_t) { return false; }
    virtual void ApplyTeamSetting(int32_t, int32_t) {}
    int32_t appState = 0;
};

// The game main behaviour's side of the loop.
class IGameMainHooks
{
public:
    virtual ~IGameMainHooks() = default;
    // After GameClock.AdvanceFrame, once per due tick.
    virtual void OnFrame() {}
    // After SimTime.Advance, once per local step.
    virtual void OnTick() {}
    // True only when the coming OnTick runs nothing that could change the
    // simulation's state (no tick routine waits). An override of OnTick
    // that may change it keeps this answer false.
    virtual bool TickRoutinesIdle() const { return false; }
    virtual ScheduledCoroutine* StartTickRoutine(script::IEnumerator) { return nullptr; }
    virtual ScheduledCoroutine* StartFrameRoutine(script::IEnumerator) { return nullptr; }
    virtual void SetTargetFrameRate(int32_t) {}
    // The engine's frame time (Time.deltaTime).
    virtual float GetFrameDeltaTime();
};

struct BattleFlowHooks
{
    // Never null: a no-op default stands in for an uninstalled hook.
    static IBattleScene& Scene();
    static IBattleMovers& Movers();
    static IBattlePresentation& Presentation();
    static IMatchRoad& Road();
    static IGameMainHooks& Main();

    // nullptr puts the default back.
    static void SetScene(IBattleScene* value);
    static void SetMovers(IBattleMovers* value);
    // The presentation keeps the first one installed: a second, different
    // one is refused with one warning in the process (nullptr still puts the
    // default back). A wrapper that forwards to the installed one replaces
    // it through WrapPresentation.
    static constexpr const char* kSecondPresentationWarning =
        "BattleFlowHooks.SetPresentation: a second service was not installed; the first one stays";
    static void SetPresentation(IBattlePresentation* value);
    // wrapper takes the place of wrapped, which must be the installed one
    // (false, nothing changed, when it is not).
    static bool WrapPresentation(IBattlePresentation* wrapper, IBattlePresentation* wrapped);
    static void SetRoad(IMatchRoad* value);
    static void SetMain(IGameMainHooks* value);
    static void ResetAll();
};

} // namespace zz::game
