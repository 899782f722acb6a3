/*
 * Lets a test run the battle scene set-up without an engine scene. FakeSceneSetup plays all four
 * service roles and installs itself on construction; the loaders it creates point back to it and
 * write into its log. With autoRun on, each continuation runs inside the call that receives it, so
 * the set-up advances in one go; with it off, the test invokes sceneLoaded, uiDone and the
 * loaders' done by hand. Routines move only when the test calls Frame.
 */
#pragma once
// Recording fakes of the battle scene set-up's neighbours: every call is
// appended to one log (so tests read the order across neighbours), the
// loaders and the UI keep their continuations for the test to run (or run
// them at once when asked), units and teams keep what they are handed, and
// the scene answers from fields. Installed for the fake's lifetime.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/scene/SceneSetupServices.h"

namespace game_test
{

// Set-up steps append a word to calls, so "slot side bind " shows their order within one unit.
// Position, activation, visibility and ClearPending change only their fields and leave no trace in
// that order.
class FakeBattleUnit final : public zz::game::IBattleUnit
{
public:
    explicit FakeBattleUnit(std::string name) : name(std::move(name)) {}
    bool IsLive() const override { return live; }
    void SetSlot(int32_t value) override { slot = value, calls += "slot "; }
    void SetSide(int32_t value) override { side = value, calls += "side "; }
    int32_t GetSide() const override { return side; }
    void BindComponents() override { calls += "bind "; }
    void SetUpView() override { calls += "view "; }
    void SetEntry(const zz::game::TeamEntry& e) override { entry = e, calls += "entry "; }
    void BuildAbilities() override { calls += "abilities "; }
    void InitAnimation() override { calls += "animation "; }
    void SetPositionAndFacing(const zz::game::FixedVector3& p, int32_t f) override { position = p, facing = f; }
    void Activate() override { activated = true; }
    void Show() override { shown = 1; }
    void Hide() override { shown = 0; }
    void ClearPending() override { pendingCleared = true; }

    std::string name;
    bool live = true;
    int32_t slot = -1;
    int32_t side = -1;
    zz::game::TeamEntry entry;
    zz::game::FixedVector3 position;
    int32_t facing = 0;
    bool activated = false;
    // Three states: -1 until Show or Hide is called, then 1 or 0 for the latest of them.
    int32_t shown = -1;
    bool pendingCleared = false;
    std::string calls;
};

// The first unit added is the primary, the others reserves.
class FakeBattleTeam final : public zz::game::IBattleTeam
{
public:
    void AddUnit(zz::game::IBattleUnit* unit) override { units.push_back(unit); }
    void SetTeamValue(int32_t value) override { teamValue = value; }
    zz::game::IBattleUnit* GetPrimaryUnit() override { return units.empty() ? nullptr : units.front(); }
    std::vector<zz::game::IBattleUnit*> GetReserveUnits() override
    {
        // The size check keeps begin() + 1 from being formed on an empty list; a team of one has
        // no reserves.
        return units.size() > 1 ? std::vector<zz::game::IBattleUnit*>(units.begin() + 1, units.end())
                                : std::vector<zz::game::IBattleUnit*>{};
    }
    // Borrowed pointers; the units handed out by CreateUnit are owned by FakeSceneSetup.
    std::vector<zz::game::IBattleUnit*> units;
    int32_t teamValue = -1;
};

class FakeSceneSetup : public zz::game::ISceneFlow,
                       public zz::game::ISceneLoaders,
                       public zz::game::IBattleSceneContent,
                       public zz::game::IBattleUnits
{
public:
    using SceneRoutine = zz::game::SceneRoutine;

    // The owner must be set before use, which CreateContentLoader does, and the fake must outlive
    // the loader.
    struct Content : zz::game::IMatchContentLoader
    {
        FakeSceneSetup* owner = nullptr;
        std::function<void()> done;
        void Start(script::Object*, const std::string& name, std::function<void()> d) override
        {
            // Logged before the throw, so a failed start still shows in the log; done is then left
            // as it was.
            owner->Add("content.Start " + name);
            if (owner->throwOnContentStart)
                throw std::runtime_error("content loader failed");
            done = std::move(d);
            if (owner->autoRun)
                done();
        }
        void ReleaseHandles() override { owner->Add("content.ReleaseHandles"); }
        void Release() override { owner->Add("content.Release"); }
    };
    struct Assets : zz::game::IUnitAssetLoader
    {
        FakeSceneSetup* owner = nullptr;
        std::function<void()> done;
        void Start(const std::vector<int64_t>& k, std::function<void()> d) override
        {
            owner->Add("assets.Start");
            // Copied to the fake so the test can read the requested keys without going through the
            // loader.
            owner->keys = k;
            done = std::move(d);
            if (owner->autoRun)
                done();
        }
        void ReleaseAll() override { owner->Add("assets.ReleaseAll"); }
    };
    // Ends on its first step, so the preloader's routine is over after one Frame.
    struct Wait : SceneRoutine
    {
        bool MoveNext() override { return false; }
    };
    struct Preloader : zz::game::IScenePreloader
    {
        FakeSceneSetup* owner = nullptr;
        std::shared_ptr<SceneRoutine> CreateRoutine() override
        {
            owner->Add("preloader.Routine");
            return std::make_shared<Wait>();
        }
        void ReleaseAll() override { owner->Add("preloader.ReleaseAll"); }
    };

    // The services get pointers to this object, so the destructor installs an empty set in their
    // place. Keep one fake alive at a time: destroying either of two would clear the services for
    // both.
    FakeSceneSetup()
    {
        zz::game::SceneSetupServices s;
        s.flow = this, s.loaders = this, s.scene = this, s.units = this;
        zz::game::SceneSetupServices::Install(s);
    }
    ~FakeSceneSetup() override { zz::game::SceneSetupServices::Install({}); }

    void Add(const std::string& entry) { log.push_back(entry); }
    // Matches whole entries only. Numbers are logged through std::to_string, so a progress of 0.5
    // has to be sought as "ReportProgress 0.500000".
    bool Logged(const std::string& entry) const
    {
        for (const std::string& e : log)
            if (e == entry)
                return true;
        return false;
    }
    // Steps every started routine once (one frame).
    void Frame()
    {
        // Stepping a copy lets a routine start another without upsetting the loop; the new one
        // waits for the next Frame. A routine whose MoveNext returns false is disposed at once but
        // stays in routines, where IsFinished decides whether it is skipped.
        std::vector<std::shared_ptr<SceneRoutine>> now = routines;
        for (auto& r : now)
            if (!r->IsFinished() && !r->MoveNext())
                r->Dispose();
    }

    // ISceneFlow.
    void EnterBattleScene(const std::string& name, zz::game::SceneLoadedCallback loaded) override
    {
        Add("EnterBattleScene " + name);
        // Stored first, then called from the member, so the test can also call it later. The fake
        // passes null as the first argument and the requested name as the second.
        sceneLoaded = std::move(loaded);
        if (autoRun)
            sceneLoaded(nullptr, name);
    }
    void SetTransitionScreen() override { Add("SetTransitionScreen"); }
    void ReportProgress(float p) override { Add("ReportProgress " + std::to_string(p)); }
    // Only the next value is logged; the object list is ignored.
    void LeaveBattle(int32_t next, const std::vector<script::Object*>&) override
    {
        Add("LeaveBattle " + std::to_string(next));
    }
    void PrepareBattleUi(std::function<void()> done) override
    {
        Add("PrepareBattleUi");
        uiDone = std::move(done);
        if (autoRun)
            uiDone();
    }
    void ClosePopup() override { Add("ClosePopup"); }
    void EnsureLoadingScreen() override { Add("EnsureLoadingScreen"); }
    void HideLoadingPanel() override { Add("HideLoadingPanel"); }
    void DetachPanelWidgets(const std::string& name) override { Add("DetachPanelWidgets " + name); }
    void StartRoutine(std::shared_ptr<SceneRoutine> routine) override
    {
        Add("StartRoutine");
        routines.push_back(std::move(routine));
    }
    void RestoreQuality() override { Add("RestoreQuality"); }
    void SetLowFrameRate() override { Add("SetLowFrameRate"); }
    void EnsureSharedPrefabs() override { Add("EnsureSharedPrefabs"); }
    void ResetCameraViews() override { Add("ResetCameraViews"); }
    void ClearVfx() override { Add("ClearVfx"); }
    void DestroyKeptResources() override { Add("DestroyKeptResources"); }
    void ClearMovers() override { Add("ClearMovers"); }
    bool ApplyShaders(ZazavEngine::Transform*) override
    {
        Add("ApplyShaders");
        return hasShaderLibrary;
    }
    void StopBattleServices() override { Add("StopBattleServices"); }

    // ISceneLoaders.
    std::shared_ptr<zz::game::IMatchContentLoader> CreateContentLoader() override
    {
        Add("CreateContentLoader");
        // Kept here as well as returned, so the test can still reach done after the caller drops
        // its loader. A second call replaces the first one's entry.
        content = std::make_shared<Content>();
        content->owner = this;
        return content;
    }
    void CleanupContent() override { Add("content.Cleanup"); }
    std::shared_ptr<zz::game::IUnitAssetLoader> CreateUnitAssetLoader() override
    {
        // Creation is not logged for this loader, unlike the other two; the log starts with
        // "assets.Start".
        assets = std::make_shared<Assets>();
        assets->owner = this;
        return assets;
    }
    std::shared_ptr<zz::game::IScenePreloader> CreatePreloader() override
    {
        Add("CreatePreloader");
        // Owned by the caller alone, so a test sees it only through the log.
        auto p = std::make_shared<Preloader>();
        p->owner = this;
        return p;
    }

    // IBattleSceneContent.
    std::vector<zz::game::SceneSpawnPoint> FindSpawnPoints() override { return spawnPoints; }
    void WakeBattleBehaviours() override { Add("WakeBattleBehaviours"); }
    // Knows a single layer: with the defaults "ArenaSurface" gives 9 and other names give -1.
    int32_t NameToLayer(const std::string& name) override { return name == layerName ? layer : -1; }
    std::vector<zz::game::SceneSurfaceObject> FindSurfaceObjects() override { return surfaceObjects; }
    void HideSceneMarkers() override { Add("HideSceneMarkers"); }

    // IBattleUnits.
    zz::game::IBattleTeam* GetTeam(int32_t side) override
    {
        // A side outside the list gives null; by default 0 and 1 exist. The pointer leads into the
        // teams vector, so resizing teams invalidates pointers handed out earlier.
        return side >= 0 && side < static_cast<int32_t>(teams.size()) ? &teams[static_cast<size_t>(side)] : nullptr;
    }
    void LookUpEntry(const zz::game::TeamEntry&, int64_t key) override { lookedUp.push_back(key); }
    zz::game::IBattleUnit* CreateUnit(const zz::game::TeamEntry& entry) override
    {
        // A negative characterId stands for a unit that cannot be created, which lets a test take
        // the null path.
        if (entry.characterId < 0)
            return nullptr;
        // Names follow creation order: "u0", then "u1". Each unit has its own allocation, so
        // earlier pointers stay valid while the list grows.
        units.push_back(std::make_unique<FakeBattleUnit>("u" + std::to_string(units.size())));
        return units.back().get();
    }
    bool HasRoster() override { return hasRoster; }
    void SetRosterUnit(int32_t slot, zz::game::IBattleUnit* unit) override
    {
        // Grows the roster on demand: slot 3 on an empty roster makes four places, with 0 to 2
        // null. The slot must not be negative.
        if (slot >= static_cast<int32_t>(roster.size()))
            roster.resize(static_cast<size_t>(slot) + 1, nullptr);
        roster[static_cast<size_t>(slot)] = unit;
    }
    zz::game::IBattleUnit* GetRosterUnit(int32_t slot) override
    {
        // A slot past the end reads as null, just like one that was never filled.
        return slot < static_cast<int32_t>(roster.size()) ? roster[static_cast<size_t>(slot)] : nullptr;
    }
    // Only logs; units, teams and roster keep their content, so a test can inspect them after the
    // teardown.
    void ClearUnits() override { Add("ClearUnits"); }
    void ResetCollision() override { Add("ResetCollision"); }

    // Continuations run as soon as they are handed over.
    bool autoRun = true;
    // Makes the content loader throw from Start, to exercise the caller's failure path.
    bool throwOnContentStart = false;
    bool hasShaderLibrary = false;
    bool hasRoster = true;
    std::vector<std::string> log;
    std::vector<int64_t> keys;
    std::vector<int64_t> lookedUp;
    zz::game::SceneLoadedCallback sceneLoaded;
    std::function<void()> uiDone;
    std::shared_ptr<Content> content;
    std::shared_ptr<Assets> assets;
    std::vector<std::shared_ptr<SceneRoutine>> routines;
    std::vector<zz::game::SceneSpawnPoint> spawnPoints;
    std::string layerName = "ArenaSurface";
    int32_t layer = 9;
    std::vector<zz::game::SceneSurfaceObject> surfaceObjects;
    std::vector<FakeBattleTeam> teams = std::vector<FakeBattleTeam>(2);
    std::vector<std::unique_ptr<FakeBattleUnit>> units;
    std::vector<zz::game::IBattleUnit*> roster;
};

} // namespace game_test
