/*
 * Turns changes of the application's active state into battle pauses, resumes and session
 * restarts. SetActive notes when the application went inactive and, on its return, chooses by the
 * time away between the session-error routine and a plain Pause. Pause and Resume undo each
 * other's steps and share pauseKind and userPaused, so a change to one usually needs its
 * counterpart in the other.
 */
#include "game/flow/main/AppPauseWatcher.h"

#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/main/SessionFlow.h"

namespace zz::game
{
void AppPauseWatcher::Post(int32_t id)
{
    EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
}

bool AppPauseWatcher::InBattle()
{
    ISessionFlowServices& s = GameMain::FlowServices();
    return !s.IsInGameState() && s.SceneQueryCount() > 2 && s.PauseAllowed();
}

void AppPauseWatcher::SetActive(bool value)
{
    // A repeated report of the same state must stop here, or it would post the event twice and
    // restart the absence count.
    if (value == active)
        return;
    active = value;
    ISessionFlowServices& s = GameMain::FlowServices();
    if (!value)
    {
        inactiveSince = s.RealtimeSinceStartup();
        Post(kInactiveEvent);
        return;
    }
    GameMain* main = GameMain::get_Instance();
    // One-shot flag set by MarkQuitting: the next return goes straight to the absence routine,
    // whatever the time away, and posts no kActiveEvent.
    if (skipNextResume)
    {
        skipNextResume = false;
        if (main != nullptr)
            s.StartRoutine(*main, AbsenceJob());
        return;
    }
    Post(kActiveEvent);
    if (checkSuppressed)
        return;
    const float away = s.RealtimeSinceStartup() - inactiveSince;
    // With a limit of 600, 599 seconds away leads to a pause and exactly 600 already to the
    // session error.
    if (away >= static_cast<float>(s.AbsenceLimitSeconds()))
    {
        if (main != nullptr)
            s.StartRoutine(*main, AbsenceJob());
    }
    else
    {
        Pause(false, 1);
    }
}

void AppPauseWatcher::Pause(bool user, int32_t kind)
{
    ISessionFlowServices& s = GameMain::FlowServices();
    pauseKind = kind;
    if (!InBattle())
        return;
    IGameMainServices& m = GameMain::Services();
    // With a roster, only battle mode 2 without a pause by the player gets past this; without a
    // roster the test does not apply.
    if (m.HasRoster() && !(m.GetBattleMode() == 2 || userPaused))
        return;
    if (!s.IsPastStep12())
        return;
    if (kind != 0)
        GameMain::UseMenuFrameRate();
    if (s.TopScreenName() == kPauseScreen)
        return;
    if (user)
        userPaused = true;
    GameTime::GetGameClock().SetPaused(true);
    GameTime::GetSimTime().SetPaused(true);
    if (GameMain* main = GameMain::get_Instance(); main != nullptr)
        s.StartRoutine(*main, PauseScreenJob());
    // Kind 3 leaves the audio playing; Resume reads the stored pauseKind to skip the matching
    // ResumeAudio.
    if (kind != 3 && s.HasAudio())
        s.PauseAudio();
    s.CameraPause();
    Post(kPauseEvent);
}

void AppPauseWatcher::Resume()
{
    ISessionFlowServices& s = GameMain::FlowServices();
    if (!InBattle())
        return;
    IGameMainServices& m = GameMain::Services();
    if (m.HasRoster() && m.GetBattleMode() != 3)
        return;
    GameTime::GetGameClock().SetPaused(false);
    GameTime::GetSimTime().SetPaused(false);
    if (s.TopScreenName() == kPauseScreen)
        s.CloseTopPopup();
    if (s.HasAudio() && pauseKind != 3)
        s.ResumeAudio();
    s.CameraResume();
    s.ClearPendingInput();
    GameMain::UseBattleFrameRate();
    userPaused = false;
    Post(kResumeEvent);
}

void AppPauseWatcher::Reset()
{
    ISessionFlowServices& s = GameMain::FlowServices();
    if (s.TopScreenName() == kPauseScreen)
        s.CloseTopPopup();
    if (!userPaused)
        Resume();
}

void AppPauseWatcher::SetCheckSuppressed(bool value)
{
    checkSuppressed = value;
    // Restarts the count, so time spent away under suppression does not add to the absence.
    if (!value)
        inactiveSince = GameMain::FlowServices().RealtimeSinceStartup();
}

script::IEnumerator AppPauseWatcher::AbsenceJob()
{
    co_yield GameMain::FlowServices().EndOfFrame();
    co_yield GameMain::FlowServices().EndOfFrame();
    GameMain::HandleSessionError(false, false, kAbsenceReason, nullptr);
}

script::IEnumerator AppPauseWatcher::PauseScreenJob()
{
    co_yield GameMain::FlowServices().EndOfFrame();
    co_yield GameMain::FlowServices().EndOfFrame();
    GameMain::FlowServices().ShowPauseScreen();
}

} // namespace zz::game
