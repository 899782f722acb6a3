#pragma once
// What the battle scene set-up reaches beyond the scene layer, as small
// interfaces the game owns: the application state and its loading screen,
// the battle UI, the main behaviour's coroutine host and settings, the
// presentation pools (cameras, effects, shaders, movers, shared prefabs),
// the loaders, the scene's own content (spawn points, surface objects,
// set-up behaviours, markers) and the units and teams of the battle. The
// running program installs the real ones as they land. The scene's default
// reads the loaded scenes through the engine; the other defaults do nothing
// and find nothing. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/Vector3.h"
#include "game/simulation/kernel/FixedVector.h"

namespace script
{
class Object;
}
namespace ZazavEngine
{
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace zz::game
{
class FixedBoxVolume;

// One step of an engine coroutine as the set-up uses it: MoveNext runs a
// step and tells whether there is another; Current is what the last step
// waits for (another routine, or none for one frame).
class SceneRoutine
{
public:
    virtual ~SceneRoutine() = default;
    virtual bool MoveNext() = 0;
    SceneRoutine* get_Current() const { return current; }
    void Dispose() { finished = true; }
    // Not supported: raises std::logic_error.
    [[noreturn]] void Reset();
    bool IsFinished() const { return finished; }

protected:
    SceneRoutine* current = nullptr;
    bool finished = false;
};

// One of a team's three entries: the owned character as the battle set-up
// hands it over (the model itself stays with the session).
struct TeamEntry
{
    int32_t characterId = -1;
    int32_t packedHigh = 0;
    const void* model = nullptr;
};

struct TeamSetup
{
    int32_t side = 0;
    TeamEntry entries[3];
    int32_t teamValue = 0;

    int32_t get_Side() const { return side; }
    const TeamEntry& GetEntry(int32_t index) const { return entries[index]; }
};

// What the scene set-up takes of a battle's start: teams, the value for the
// ready handler, the scene (the battle flow builds it from its start record).
struct BattleSceneRecord
{
    std::vector<std::shared_ptr<TeamSetup>> teams;
    int32_t resultValue = 0;
    std::string sceneName;
    bool loadScene = true;

    std::vector<std::shared_ptr<TeamSetup>> CopyTeams() const { return teams; }
    int32_t get_TeamCount() const { return static_cast<int32_t>(teams.size()); }
    int32_t get_ResultValue() const { return resultValue; }
    const std::string& get_SceneName() const { return sceneName; }
    bool get_LoadScene() const { return loadScene; }
};

// A fighter as the set-up drives it.
class IBattleUnit
{
public:
    virtual bool IsLive() const = 0;
    virtual void SetSlot(int32_t slot) = 0;
    virtual void SetSide(int32_t side) = 0;
    virtual int32_t GetSide() const = 0;
    virtual void BindComponents() = 0;
    virtual void SetUpView() = 0;
    virtual void SetEntry(const TeamEntry& entry) = 0;
    virtual void BuildAbilities() = 0;
    // The unit's actor (CharacterActor.InitAnimation).
    virtual void InitAnimation() = 0;
    virtual void SetPositionAndFacing(const FixedVector3& position, int32_t facing) = 0;
    virtual void Activate() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void ClearPending() = 0;

protected:
    ~IBattleUnit() = default;
};

class IBattleTeam
{
public:
    // Decides which unit is primary and which are reserves.
    virtual void AddUnit(IBattleUnit* unit) = 0;
    virtual void SetTeamValue(int32_t value) = 0;
    virtual IBattleUnit* GetPrimaryUnit() = 0;
    virtual std::vector<IBattleUnit*> GetReserveUnits() = 0;

protected:
    ~IBattleTeam() = default;
};

// The unit registry, the root roster, the tables and the collision world.
class IBattleUnits
{
public:
    virtual ~IBattleUnits() = default;
    virtual IBattleTeam* GetTeam(int32_t side) = 0;
    // The character and id table look-ups (an unknown key is logged there).
    virtual void LookUpEntry(const TeamEntry& entry, int64_t key) = 0;
    virtual IBattleUnit* CreateUnit(const TeamEntry& entry) = 0;
    virtual bool HasRoster() = 0;
    virtual void SetRosterUnit(int32_t slot, IBattleUnit* unit) = 0;
    virtual IBattleUnit* GetRosterUnit(int32_t slot) = 0;
    // UnitRegistry.Clear.
    virtual void ClearUnits() = 0;
    // CollisionWorld.ResetStatics, then SetEnabled(false).
    virtual void ResetCollision() = 0;
};

// A spawn point found in the scene, with its object's name.
struct SceneSpawnPoint
{
    std::string name;
    FixedVector3 position;
    int32_t facing = 1;
};

// A scene object as the surface pass reads it.
struct SceneSurfaceObject
{
    ZazavEngine::GameObject* object = nullptr;
    bool alive = true;
    bool activeInHierarchy = true;
    int32_t layer = 0;
    std::string tag;
    // Its fixed-point box component, or null.
    const FixedBoxVolume* volume = nullptr;
    bool hasCollider = false;
    ZazavEngine::Vector3 colliderExtents{0, 0, 0};
    ZazavEngine::Vector3 position{0, 0, 0};
};

// The loaded scenes' content.
class IBattleSceneContent
{
public:
    virtual ~IBattleSceneContent() = default;
    // Every active spawn point, in the order the engine returns them.
    virtual std::vector<SceneSpawnPoint> FindSpawnPoints() = 0;
    // BattleSceneBehaviour.OnBattleSetUp on each, in the engine's order.
    virtual void WakeBattleBehaviours() = 0;
    // LayerMask.NameToLayer (-1 for an unknown name).
    virtual int32_t NameToLayer(const std::string& name) = 0;
    virtual std::vector<SceneSurfaceObject> FindSurfaceObjects() = 0;
    // Deactivates every scene marker's object.
    virtual void HideSceneMarkers() = 0;
};

class IMatchContentLoader
{
public:
    virtual ~IMatchContentLoader() = default;
    virtual void Start(script::Object* sender, const std::string& sceneName, std::function<void()> done) = 0;
    virtual void ReleaseHandles() = 0;
    virtual void Release() = 0;
};

class IUnitAssetLoader
{
public:
    virtual ~IUnitAssetLoader() = default;
    virtual void Start(const std::vector<int64_t>& keys, std::function<void()> done) = 0;
    virtual void ReleaseAll() = 0;
};

class IScenePreloader
{
public:
    virtual ~IScenePreloader() = default;
    virtual std::shared_ptr<SceneRoutine> CreateRoutine() = 0;
    virtual void ReleaseAll() = 0;
};

class ISceneLoaders
{
public:
    virtual ~ISceneLoaders() = default;
    virtual std::shared_ptr<IMatchContentLoader> CreateContentLoader() = 0;
    // The content loader's static clean-up.
    virtual void CleanupContent() = 0;
    virtual std::shared_ptr<IUnitAssetLoader> CreateUnitAssetLoader() = 0;
    virtual std::shared_ptr<IScenePreloader> CreatePreloader() = 0;
};

using SceneLoadedCallback = std::function<void(script::Object* sender, const std::string& sceneName)>;

// The application state machine, the UI root, the loading screen, the main
// behaviour and the presentation pools.
class ISceneFlow
{
public:
    virtual ~ISceneFlow() = default;
    // AppState.
    virtual void EnterBattleScene(const std::string& name, SceneLoadedCallback loaded) = 0;
    virtual void SetTransitionScreen() = 0;
    virtual void ReportProgress(float progress) = 0;
    virtual void LeaveBattle(int32_t nextState, const std::vector<script::Object*>& arguments) = 0;
    // UiSceneRoot and the loading screen.
    virtual void PrepareBattleUi(std::function<void()> done) = 0;
    virtual void ClosePopup() = 0;
    virtual void EnsureLoadingScreen() = 0;
    virtual void HideLoadingPanel() = 0;
    // The named UI object's UIPanel: every active widget below it is removed
    // (UIPanel.RemoveWidget).
    virtual void DetachPanelWidgets(const std::string& objectName) = 0;
    // GameMain.
    virtual void StartRoutine(std::shared_ptr<SceneRoutine> routine) = 0;
    virtual void RestoreQuality() = 0;
    virtual void SetLowFrameRate() = 0;
    // Presentation.
    virtual void EnsureSharedPrefabs() = 0;
    virtual void ResetCameraViews() = 0;
    virtual void ClearVfx() = 0;
    virtual void DestroyKeptResources() = 0;
    virtual void ClearMovers() = 0;
    // ShaderLibrary.ApplyToObjectTree over every renderer below root,
    // inactive ones included; false while no shader library exists.
    virtual bool ApplyShaders(ZazavEngine::Transform* root) = 0;
    virtual void StopBattleServices() = 0;
};

// The loaders under the names the battle code uses.
using MatchContentLoader = IMatchContentLoader;
using UnitAssetLoader = IUnitAssetLoader;
using ScenePreloader = IScenePreloader;

struct SceneSetupServices
{
    ISceneFlow* flow = nullptr;
    ISceneLoaders* loaders = nullptr;
    IBattleSceneContent* scene = nullptr;
    IBattleUnits* units = nullptr;

    // The installed services; the defaults fill any left null.
    static SceneSetupServices& Get();
    // The caller keeps ownership; an all-null record restores the defaults.
    static void Install(const SceneSetupServices& services);
};

} // namespace zz::game
