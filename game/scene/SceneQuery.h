#pragma once
// SceneQuery: the one instance that brings a battle scene up and takes it
// down. Start keeps the record and the handler and loads the scene; the
// loaders' continuations walk it through content (state 2 -> 3), the
// battle UI, the unit assets, the units of every team, the scene's own
// set-up behaviours and surfaces and the placement on the spawn points; a
// coroutine on the main behaviour then sets state 4 and calls the handler.
// States 5..7 belong to the battle session. Teardown (from state 3 up)
// undoes it in a fixed order and ends idle with no scene name.
//
// The battle session's SetUpBattle hands it the start record and the ready
// handler (Start). Everything beyond the scene layer is reached through
// SceneSetupServices.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/Vector3.h"
#include "game/scene/SceneBoxMap.h"
#include "game/scene/SceneSetupServices.h"

namespace zz::game
{

// The ready callback: (result value, team setups, roster units). Combined
// handlers run their members in the order they were combined.
class SceneReadyHandler
{
public:
    using Function =
        std::function<void(int32_t, const std::vector<std::shared_ptr<TeamSetup>>&, const std::vector<IBattleUnit*>&)>;
    SceneReadyHandler() = default;
    SceneReadyHandler(Function f) { Combine(std::move(f)); }
    SceneReadyHandler& Combine(Function f)
    {
        if (f)
            members.push_back(std::move(f));
        return *this;
    }
    explicit operator bool() const { return !members.empty(); }
    void Invoke(int32_t value, const std::vector<std::shared_ptr<TeamSetup>>& teams,
                const std::vector<IBattleUnit*>& units) const
    {
        for (const Function& f : members)
            f(value, teams, units);
    }

private:
    std::vector<Function> members;
};

class SceneQuery
{
public:
    enum State : int32_t
    {
        kIdle = 0,
        kTearingDown = 1,
        kSceneLoaded = 2,
        kContentLoaded = 3,
        kReady = 4,
        kBeforeRound = 5,
        kRoundRunning = 6,
        kLeaving = 7,
    };
    static constexpr int32_t kContentLoadedEvent = 301;
    static constexpr int32_t kBattleExitedEvent = 317;

    // The scenes' surface layer and the walk surfaces' tag.
    static constexpr const char* kSurfaceLayer = "ArenaSurface";
    static constexpr const char* kCrashKey = "BattleSetupStep";
    static constexpr const char* kNoSceneWarning = "SceneQuery: the battle brings no scene of its own; set up in the loaded one";
    static constexpr const char* kNoSpawnPointWarning = "SceneQuery: the scene has no spawn point; units stand at the origin";
    // The UI object whose panel widgets leave with the battle.
    static constexpr const char* kBattlePanelName = "BattleHud";

    SceneQuery();
    ~SceneQuery();
    SceneQuery(const SceneQuery&) = delete;
    SceneQuery& operator=(const SceneQuery&) = delete;

    static SceneQuery* get_Instance();
    static SceneQuery* InstanceIfExists() { return s_Instance; }
    static void Reset();

    static ZazavEngine::Vector3 GetDirectionFromAngle();
    static float s_Angle;
    static ZazavEngine::Vector3 s_Direction;

    bool IsLoaded() const { return state > kSceneLoaded; }
    bool IsRoundRunning() const { return state == kRoundRunning; }
    bool IsPaused() const { return false; }
    const std::string& GetSceneName() const { return sceneName; }
    int32_t GetState() const { return state; }
    void SetState(int32_t value);
    void SetPhase(int32_t value) { SetState(value); }

    bool IsOnSurface(const FixedVector3& point, bool requireActive) const
    {
        return surfaces.IsOnSurface(point, requireActive);
    }
    Fixed GetSurfaceHeight(const FixedVector3& point) const { return surfaces.GetSurfaceHeight(point); }
    Fixed GroundHeight(const FixedVector3& point) const { return GetSurfaceHeight(point); }
    const ArenaSurfaces& GetSurfaces() const { return surfaces; }

    // Sorted by object name, ordinal (the same order on every device).
    static std::vector<SceneSpawnPoint> FindSpawnPoints();
    // Null for an empty list; past the end gives the last.
    static const SceneSpawnPoint* GetSpawnPoint(const std::vector<SceneSpawnPoint>& list, int32_t index);
    // The first by name (a copy), false when the scene has none.
    static bool GetFirstSpawnPoint(SceneSpawnPoint& out);
    static void ApplyShaders(ZazavEngine::Transform* root);
    static void HideSceneMarkers();
    std::string Describe(const std::string& text, int32_t indent) const;
    void OnStateHook() {}
    void OnRoundHook() {}

    // The flow, in order.
    void Start(const BattleSceneRecord& record, SceneReadyHandler handler);
    void LoadBattle(const BattleSceneRecord& record, SceneReadyHandler handler) { Start(record, std::move(handler)); }
    void RequestScene(const std::string& name);
    void OnSceneLoaded(script::Object* sender, const std::string& name);
    void OnContentLoaded();
    void LoadUnitAssets();
    void SpawnUnits();
    IBattleUnit* CreateUnit(int32_t side, int32_t slot, const TeamEntry& entry);
    void OnUnitsSpawned();
    void WakeSceneObjects();
    void CollectSurfaces();
    void PlaceUnits(int32_t count);
    std::shared_ptr<SceneRoutine> CreateFinishRoutine();

    // Leaving.
    void ExitBattle(int32_t nextState, const std::vector<script::Object*>& arguments);
    void RestartBattle();
    void Teardown();
    void ReleaseLoaders();
    void DetachPanelWidgets();

    // The menus' preloading, run on the main behaviour.
    static std::shared_ptr<SceneRoutine> CreatePreloadRoutine(SceneQuery* sceneQuery);

    // The 64-bit asset key of an entry: (high << 32) | id as the low word.
    static int64_t UnitKey(const TeamEntry& entry);
    // A box from a scene object, false when it gives none.
    static bool MakeSurfaceBox(const SceneSurfaceObject& source, SurfaceBox& box);

    const std::shared_ptr<IMatchContentLoader>& GetContentLoader() const { return contentLoader; }
    const std::shared_ptr<IUnitAssetLoader>& GetUnitAssetLoader() const { return unitAssetLoader; }
    const std::shared_ptr<IScenePreloader>& GetPreloader() const { return preloader; }

private:
    class FinishRoutine;
    class PreloadRoutine;
    void Step(const char* value);
    void Finish();
    // A loader's continuation that does nothing once this instance is gone.
    std::function<void()> Continue(void (SceneQuery::*step)());

    std::shared_ptr<bool> alive;
    std::shared_ptr<IMatchContentLoader> contentLoader;
    std::shared_ptr<IUnitAssetLoader> unitAssetLoader;
    std::shared_ptr<IScenePreloader> preloader;
    ArenaSurfaces surfaces;
    int32_t state = kIdle;
    std::string sceneName;
    BattleSceneRecord record;
    SceneReadyHandler handler;
    bool spawned = false;

    static SceneQuery* s_Instance;
};

} // namespace zz::game
