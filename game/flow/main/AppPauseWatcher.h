#pragma once
// AppPauseWatcher: told by GameMain whenever the application becomes
// inactive or active again. Posts the focus events (2801, 2802), pauses a
// running battle (clocks, audio, camera, pause screen) and resumes it, and
// after a long absence hands the session to the session-error flow so the
// game re-synchronises with the server. Main thread only.
#include <cstdint>

#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{
class AppPauseWatcher
{
public:
    static constexpr int32_t kInactiveEvent = 2801;
    static constexpr int32_t kActiveEvent = 2802;
    static constexpr int32_t kPauseEvent = 100;
    static constexpr int32_t kResumeEvent = 101;
    static constexpr const char* kPauseScreen = "PauseScreen";
    static constexpr const char* kAbsenceReason = "The game was away too long";
    static constexpr const char* kAbsenceLimitKey = "AbsenceLimitSeconds";
    static constexpr int32_t kDefaultAbsenceLimit = 600;

    void SetActive(bool value);
    void PauseGame() { Pause(false, 1); }
    void Pause(bool user, int32_t kind);
    void Resume();
    void Reset();
    // The names the toolkit's buttons use: the default pause, and the close
    // of the pause screen followed by a resume unless the player paused.
    void PauseDefault() { PauseGame(); }
    void CloseAndResume() { Reset(); }
    void SkipNextResume() { skipNextResume = true; }
    void SetCheckSuppressed(bool value);

    static script::IEnumerator AbsenceJob();
    static script::IEnumerator PauseScreenJob();

    bool active = true;
    bool userPaused = false;
    int32_t pauseKind = 0;
    bool checkSuppressed = false;
    float inactiveSince = 0.0f;
    bool skipNextResume = false;

private:
    static void Post(int32_t id);
    static bool InBattle();
};

} // namespace zz::game
