#pragma once
// The direct start's battle plays itself: the local team is driven by the
// automatic input (its built-in plan) and the autoplay host's random
// buttons, the other team is the computer's (its brain thinks every tick,
// the opponent skill tasks use its team skills and dashes). When the match's
// end sequence is done the run prints one line (winner, end reason, tick
// count, final state hash), closes the hash file and quits the program.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine-api/MonoBehaviour.h"
#include "game/combat/autoinput/AutoInputController.h"

namespace zz::game
{
class BattleSession;
class LiveMatchSession;
class Team;
namespace combat
{
class AutoInputController;
class AutoInputTaskHost;
class AutoPlayHost;
class OpponentSkillTaskHost;
} // namespace combat

class RunBattle
{
public:
    static constexpr const char* kTeamsObjectName = "RunTeams";
    static constexpr const char* kLinePrefix = "Battle over: winner ";
    static constexpr const char* kNoTeamsWarning = "RunBattle: a side has no fighter; nobody plays";

    // The next battle's teams play themselves and its end ends the run.
    static void Arm();
    static void Disarm();
    // The automatic input's world of the run's arena (no level objects).
    static void InstallArenaWorld();
    // Both teams' drivers, once the session has begun.
    static void SetUpTeams(BattleSession& session);
    static void MakeDrivers(BattleSession& session);
    // "Battle over: winner side 1, end reason defeat, 2040 ticks, final state hash 0123456789abcdef";
    // winner -1 is "none", reason 1 "time-up", 2 "defeat".
    static std::string EndLine(int32_t winner, int32_t reason, int32_t ticks, uint64_t hash);
    static void OnEnd(LiveMatchSession& session, int32_t winner);
    static void Quit();

    // Application.Quit by default; tests count instead.
    static inline std::function<void()> quit;
    // After its line the run goes back to the menus (through the transit
    // scene) and quits once the menu home has shown for kMenuFrames frames,
    // or kMenuWaitFrames after the line when it never shows. Without the
    // hook (or a GameMain to count frames), or with a quit hook, the run
    // quits at its line.
    static inline void (*returnToMenus)() = nullptr;
    static inline bool (*menuShown)() = nullptr;
    static constexpr int32_t kMenuFrames = 10;
    static constexpr int32_t kMenuWaitFrames = 600;
    static constexpr const char* kNoMenuWarning = "RunBattle: the menus did not show";
    // GameMain's frame callback while the run waits in the menus.
    static void OnMenuFrame();
    static inline int32_t framesAfterLine = -1;
    static inline int32_t menuFrames = 0;
    // The last line printed (empty before the end).
    static inline std::string lastLine;
};

// The computer's skill tasks without a behaviour tree: once the host has
// started it gets the teams and the built-in timing; each frame, when its
// first row is ready, it starts that row's delays and dashes forward. Keeps
// the local fighter's automatic input. Class of the game's image: "RunTeamsPlan".
class RunTeamsPlan : public ZazavEngine::MonoBehaviour
{
public:
    RunTeamsPlan() { current = this; }
    ~RunTeamsPlan();
    void Update();

    // The last one made (null once it is gone).
    static inline RunTeamsPlan* current = nullptr;
    Team* own = nullptr;
    Team* opponent = nullptr;
    combat::OpponentSkillTaskHost* skills = nullptr;
    combat::AutoInputTaskHost* inputHost = nullptr;
    combat::AutoPlayHost* playHost = nullptr;
    std::unique_ptr<combat::AutoInputController> input;
    int32_t plays = 0;

private:
    bool configured = false;
};

void RegisterRunBattleClasses(script::ImageBuilder& image);
} // namespace zz::game
