#pragma once
// GameRoot: the behaviour every playable scene carries. It holds the
// battle's two fighters by slot, the scene's camera views and the stage's
// horizontal camera limits, and (statically) the current battle session.
// Its start decides how the scene came to be: a scene the flow loaded runs
// the flow's start callback; a scene started on its own brings the game's
// services up, logs the player in and starts a local battle in place.
//
// BattleSceneSettings: the battle scene's tunable numbers.
//
// What the start reaches beyond the battle (services, the login, the
// session manager's current entry, the local match) goes through
// IGameRootServices; its defaults use what the game has and report a
// failed login where no login is installed. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <memory>

#include "engine-api/MonoBehaviour.h"
#include "game/flow/battle/BattleSession.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
class BattleSession;
class DirectStartServices;
class BattleStartRecord;
class CameraControl;
class GameMain;
class Unit;

class IGameRootServices
{
public:
    using LoginCallback = std::function<void(bool isError)>;
    virtual ~IGameRootServices() = default;
    // Screen.width / Screen.height.
    virtual float GetScreenAspect();
    // The scene camera manager, from the persistent holder's prefab when none exists.
    // Instantiates the prefab holder's camera manager when the scene has none.
    virtual void EnsureSceneCameraManager();
    // The launch-context reader: reads "LaunchContext.json" and registers itself.
    virtual void LoadLaunchContext();
    // AppServices.InitServices: the UI prefab cache, the coroutine host,
    // the text-list table and the screen registry start afresh.
    // The run's data tables come from the data folder's "TableData" here.
    virtual void InitServices();
    static constexpr const char* kTableFolder = "TableData";
    // The table files of the folder's "TableData" into every table, once:
    // false when the tables were loaded already. Missing or bad files are
    // one warning each and leave their tables empty.
    static bool LoadTables(const std::string& dataFolder);
    // A new object with GameMain on it.
    virtual GameMain* CreateGameMain();
    // The start-up login against the launch context's server.
    virtual void Login(LoginCallback callback);
    // The current entry's three ids (from the start data) into the
    // selection; false, with the failure line, when there is no entry or it
    // names a character the battle cannot make.
    virtual bool SelectCurrentEntry();
    // The session manager's selection list.
    virtual void SetSelectedIds(int32_t first, int32_t second, int32_t third);
    // MatchContext.StartLocalMatch on the selection (or the installed
    // factory's); null, with the failure line, when a side has no fighters.
    virtual std::unique_ptr<BattleStartRecord> StartLocalMatch();
    // A local match of its own in place of the match context's (tests).
    using LocalMatchFactory = std::function<std::unique_ptr<BattleStartRecord>(const std::array<int32_t, 3>& ids)>;
    static inline LocalMatchFactory localMatch;
    static DirectStartServices& StartServices();
    // What the log-in and the entry read: StartServices() by default.
    virtual DirectStartServices& LoginServices() { return StartServices(); }
    std::array<int32_t, 3> selectedIds{};
    virtual void StartBattle(const BattleStartRecord& record);
    // The persistent prefab holder's views: its networked-battle views or
    // its local ones, by index; null when it has none.
    virtual CameraControl* GetHolderView(bool networked, int32_t index);
};

class GameRoot : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr float kUnlimited = 99999.0f;
    static constexpr float kReferenceAspect = 1.7777778f;
    static constexpr const char* kGameMainName = "GameMain";
    static constexpr const char* kLoginFailedWarning = "GameRoot: the login failed, the scene stays idle: code ";
    static constexpr const char* kNoEntryReason = "the start data names no current entry";
    static constexpr const char* kUnknownCharacterReason = "the current entry names no character ";
    static constexpr const char* kEmptySideReason = "no fighters on side ";
    static constexpr const char* kEntryLog = "GameRoot: current entry ";
    static constexpr const char* kBattleFailedWarning = "GameRoot: the battle did not start, the scene stays idle: ";

    GameRoot();

    // Null puts the default back.
    static void SetServices(IGameRootServices* value);
    static IGameRootServices& Services();

    static GameRoot* GetRoster() { return current; }
    static BattleSession* GetBattleSession();
    static int32_t GetBattleMode();
    static void UpdateBattle();
    // Raises null-reference when no battle runs.
    static void EndBattle();
    static void SetSceneStartCallback(std::function<void()> callback) { sceneStartCallback = std::move(callback); }
    static bool HasSceneStartCallback() { return static_cast<bool>(sceneStartCallback); }

    // A slot outside 0-1 raises index-out-of-range.
    void SetRosterUnit(int32_t slot, Unit* unit);
    Unit* GetRosterUnit(int32_t slot) const;
    CameraControl* GetFollowView() const;
    CameraControl* GetOverviewView() const;
    CameraControl* GetExtraView() const;
    float GetLimitHigh();
    float GetLimitLow();
    float GetLeftEdge();
    float GetRightEdge();
    float GetScreenMargin();

    void Awake();
    void Start();
    void OnDestroy();
    // The direct start's login callback.
    static void OnLogin(bool isError);
    // The failure line: no battle starts, the scene stays idle.
    static void RefuseBattle(const std::string& reason);
    // Start-road hooks the game's image sets: a step run before the tables
    // and the log-in (it calls its argument to go on), and what runs after a
    // successful log-in before the battle starts.
    static inline std::function<void(std::function<void()> next)> beforeLogin;
    static inline std::function<void()> afterLogin;
    // The UI's start-up step (the named colour table), before the tables
    // load and the login; the game's image installs it.
    static inline void (*uiStart)() = nullptr;

    script::ArrayOf<Unit*> rosterSlots;
    CameraControl* followView = nullptr;
    CameraControl* overviewView = nullptr;
    CameraControl* extraView = nullptr;
    float limitHigh = kUnlimited;
    float limitLow = -kUnlimited;
    float maxX = kUnlimited;
    float minX = -kUnlimited;

    static inline GameRoot* current = nullptr;
    // The battle session StartBattle stored: the battle loop's own.
    static inline BattleSession*& currentSession = BattleSession::current;

private:
    static inline std::function<void()> sceneStartCallback;
    static inline IGameRootServices::LoginCallback loginCallback;
};

class BattleSceneSettings : public ZazavEngine::MonoBehaviour
{
public:
    BattleSceneSettings() { instance = this; }
    static BattleSceneSettings* get_Instance() { return instance; }
    void OnDestroy()
    {
        if (instance == this)
            instance = nullptr;
    }

    int32_t setting0 = 1;
    int32_t setting1 = 3;
    int32_t setting2 = 0;
    int32_t countdownLength = 8;

private:
    static inline BattleSceneSettings* instance = nullptr;
};

// The game's classes of this module in the game's image.
void RegisterRootClasses(script::ImageBuilder& image);

} // namespace zz::game
