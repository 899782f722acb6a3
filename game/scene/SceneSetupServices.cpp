/*
 * Keeps one process-wide record of the four service pointers the battle set-up calls through. Get
 * hands out that record and Install replaces it; both rely on Filled, which puts a default in
 * place of each null pointer. Flow, loaders and units share a single default object, while the
 * scene default reads the engine's scenes. The defaults call their completion callbacks before
 * returning, so a set-up that chains its steps through them runs on within the same call.
 */
#include "game/scene/SceneSetupServices.h"

#include <stdexcept>

#include "game/effects/SceneCameraManager.h"
#include "game/effects/VfxPool.h"
#include "game/scene/EngineBattleScene.h"
#include "game/scene/MoverPool.h"

namespace zz::game
{

void SceneRoutine::Reset()
{
    throw std::logic_error("SceneRoutine: reset is not supported");
}

namespace
{
// Nothing to load, show or place: the set-up runs through with no scene
// content and no units until the real neighbours are installed.
class NoSceneServices final : public ISceneFlow, public ISceneLoaders, public IBattleSceneContent, public IBattleUnits
{
public:
    void EnterBattleScene(const std::string& name, SceneLoadedCallback loaded) override
    {
        // The sender is null here, so a handler must not rely on having one.
        if (loaded)
            loaded(nullptr, name);
    }
    void SetTransitionScreen() override {}
    void ReportProgress(float) override {}
    void LeaveBattle(int32_t, const std::vector<script::Object*>&) override {}
    void PrepareBattleUi(std::function<void()> done) override
    {
        if (done)
            done();
    }
    void ClosePopup() override {}
    void EnsureLoadingScreen() override {}
    void HideLoadingPanel() override {}
    void DetachPanelWidgets(const std::string&) override {}
    // No main behaviour to host it: the routine runs to its end at once.
    void StartRoutine(std::shared_ptr<SceneRoutine> routine) override
    {
        // Steps run back to back without looking at get_Current, so a routine must reach its end
        // without needing a later frame. IsFinished is tested before each step, so a Dispose made
        // during one step stops the next.
        while (routine && !routine->IsFinished() && routine->MoveNext())
        {
        }
    }
    void RestoreQuality() override {}
    void SetLowFrameRate() override {}
    void EnsureSharedPrefabs() override {}
    // Unlike most members here, this one, ClearVfx and ClearMovers do real work, so cameras,
    // effects and movers are still cleaned up when no flow is installed.
    void ResetCameraViews() override
    {
        if (SceneCameraManager* cameras = SceneCameraManager::get_Instance())
            cameras->ResetViews();
    }
    void ClearVfx() override
    {
        if (VfxPool* pool = VfxPool::InstanceIfExists())
            pool->ClearAll();
    }
    void DestroyKeptResources() override {}
    void ClearMovers() override { MoverPool::ReleaseAllActive(); }
    bool ApplyShaders(ZazavEngine::Transform*) override { return false; }
    void StopBattleServices() override {}

    std::shared_ptr<IMatchContentLoader> CreateContentLoader() override { return std::make_shared<Content>(); }
    void CleanupContent() override {}
    std::shared_ptr<IUnitAssetLoader> CreateUnitAssetLoader() override { return std::make_shared<Assets>(); }
    std::shared_ptr<IScenePreloader> CreatePreloader() override { return std::make_shared<Preloader>(); }

    std::vector<SceneSpawnPoint> FindSpawnPoints() override { return {}; }
    void WakeBattleBehaviours() override {}
    int32_t NameToLayer(const std::string&) override { return -1; }
    std::vector<SceneSurfaceObject> FindSurfaceObjects() override { return {}; }
    void HideSceneMarkers() override {}

    // GetTeam, CreateUnit and GetRosterUnit answer null here, so callers must test their results
    // before use.
    IBattleTeam* GetTeam(int32_t) override { return nullptr; }
    void LookUpEntry(const TeamEntry&, int64_t) override {}
    IBattleUnit* CreateUnit(const TeamEntry&) override { return nullptr; }
    bool HasRoster() override { return false; }
    void SetRosterUnit(int32_t, IBattleUnit*) override {}
    IBattleUnit* GetRosterUnit(int32_t) override { return nullptr; }
    void ClearUnits() override {}
    void ResetCollision() override {}

private:
    struct Content final : IMatchContentLoader
    {
        // Completion is reported inside Start, so whatever done uses must be in place before the
        // call.
        void Start(script::Object*, const std::string&, std::function<void()> done) override
        {
            if (done)
                done();
        }
        void ReleaseHandles() override {}
        void Release() override {}
    };
    struct Assets final : IUnitAssetLoader
    {
        void Start(const std::vector<int64_t>&, std::function<void()> done) override
        {
            if (done)
                done();
        }
        void ReleaseAll() override {}
    };
    // Ends on the first MoveNext without setting finished, so go by the result of MoveNext and not
    // by IsFinished.
    struct Done final : SceneRoutine
    {
        bool MoveNext() override { return false; }
    };
    struct Preloader final : IScenePreloader
    {
        std::shared_ptr<SceneRoutine> CreateRoutine() override { return std::make_shared<Done>(); }
        void ReleaseAll() override {}
    };
};

NoSceneServices& Defaults()
{
    static NoSceneServices services;
    return services;
}

// Works on a copy and leaves non-null fields alone. With only units set, for example, flow and
// loaders become the shared default, scene becomes EngineBattleScene and units stays as given.
SceneSetupServices Filled(const SceneSetupServices& s)
{
    SceneSetupServices out = s;
    if (out.flow == nullptr)
        out.flow = &Defaults();
    if (out.loaders == nullptr)
        out.loaders = &Defaults();
    if (out.scene == nullptr)
        out.scene = &EngineBattleScene::Instance();
    if (out.units == nullptr)
        out.units = &Defaults();
    return out;
}

SceneSetupServices& Installed()
{
    static SceneSetupServices services = Filled({});
    return services;
}
} // namespace

SceneSetupServices& SceneSetupServices::Get()
{
    return Installed();
}

void SceneSetupServices::Install(const SceneSetupServices& services)
{
    // This replaces the whole record and does not merge: installing only a flow and later only
    // units puts flow back to its default. To change one service, copy Get(), alter that field and
    // install the copy. References obtained from Get see the new pointers, because the same object
    // is assigned.
    Installed() = Filled(services);
}

} // namespace zz::game
