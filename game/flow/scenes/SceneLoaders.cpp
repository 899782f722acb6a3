/*
 * Layers this module's scene loaders over whatever loaders and flow are already in the scene
 * set-up services, and forwards what it does not handle to those earlier objects. Unit assets and
 * effect preloading are served by small adapters that own or share the real preloaders. Entering a
 * battle takes two steps: the scene name and callback are parked in static members while AppState
 * runs the transit scene, then Continue picks them up and starts a SceneLoader. Only one entry can
 * be pending, because a second request overwrites the parked values.
 */
#include "game/flow/scenes/SceneLoaders.h"

#include <memory>

#include "game/flow/app/AppState.h"
#include "game/flow/scenes/BattlePreloader.h"
#include "game/flow/scenes/CharacterPreload.h"
#include "game/flow/scenes/SceneLoader.h"
#include "game/scene/SceneSetupServices.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
class UnitAssets final : public IUnitAssetLoader
{
public:
    // Each call builds a fresh group, and the assignment destroys any earlier one before the new
    // group starts.
    void Start(const std::vector<int64_t>& keys, std::function<void()> done) override
    {
        group_ = std::make_unique<CharacterPreloadGroup>();
        group_->Start(keys, std::move(done));
    }
    void ReleaseAll() override
    {
        // A static call, so the character cache is released even when Start never created a group;
        // resetting an empty group_ does nothing.
        CharacterPreloadGroup::ReleaseCachedCharacters();
        group_.reset();
    }

private:
    std::unique_ptr<CharacterPreloadGroup> group_;
};

// Keeps its preloader alive for as long as the host holds the routine.
class OwningRoutine final : public SceneRoutine
{
public:
    // inner_ is built from owner_, not from the parameter, which has already been moved from. This
    // relies on owner_ being declared before inner_, since members initialise in declaration
    // order.
    explicit OwningRoutine(std::shared_ptr<BattlePreloader> owner)
        : owner_(std::move(owner)), inner_(owner_->PreloadRoutine())
    {
    }
    // Mirrors the inner routine's current value and finished flag after each step. If the inner
    // step returns true but already reports finished, this call still returns true; the next one
    // returns false without advancing the inner routine again.
    bool MoveNext() override
    {
        bool more = !finished && inner_->MoveNext();
        current = inner_->get_Current();
        finished = inner_->IsFinished() || !more;
        return more;
    }

private:
    std::shared_ptr<BattlePreloader> owner_;
    std::shared_ptr<SceneRoutine> inner_;
};

class ScenePreload final : public IScenePreloader
{
public:
    // The routine shares ownership of preloader_, so it can outlive this object. Every routine
    // made here uses the same preloader, the one ReleaseAll acts on.
    std::shared_ptr<SceneRoutine> CreateRoutine() override { return std::make_shared<OwningRoutine>(preloader_); }
    void ReleaseAll() override { preloader_->ReleaseResources(); }

private:
    std::shared_ptr<BattlePreloader> preloader_ = std::make_shared<BattlePreloader>();
};

class Loaders final : public ISceneLoaders
{
public:
    explicit Loaders(ISceneLoaders* previous) : previous_(previous) {}
    std::shared_ptr<IMatchContentLoader> CreateContentLoader() override
    {
        // With no previous loaders the result is null, so callers must be ready for that.
        return previous_ != nullptr ? previous_->CreateContentLoader() : nullptr;
    }
    void CleanupContent() override
    {
        if (previous_ != nullptr)
            previous_->CleanupContent();
    }
    std::shared_ptr<IUnitAssetLoader> CreateUnitAssetLoader() override { return std::make_shared<UnitAssets>(); }
    std::shared_ptr<IScenePreloader> CreatePreloader() override { return std::make_shared<ScenePreload>(); }

private:
    ISceneLoaders* previous_;
};

// The battle launcher's road: through the transit scene, then the battle
// scene from its bundle; the rest of the flow stays the previous one's.
class BundledSceneFlow final : public ISceneFlow
{
public:
    // Requires a non-null flow that outlives this object: the pointer is not owned, and the
    // forwarding methods use it directly.
    explicit BundledSceneFlow(ISceneFlow* previous) : previous_(previous) {}

    void EnterBattleScene(const std::string& name, SceneLoadedCallback loaded) override
    {
        // Both values must be stored before the AppState call, because Continue is a plain
        // function without captures and reads them from the statics.
        pendingName = name;
        pendingLoaded = std::move(loaded);
        AppState::EnterBattleScene(script::StringNew(name.c_str()), &BundledSceneFlow::Continue);
    }
    void SetTransitionScreen() override { previous_->SetTransitionScreen(); }
    void ReportProgress(float progress) override { previous_->ReportProgress(progress); }
    void LeaveBattle(int32_t nextState, const std::vector<script::Object*>& arguments) override
    {
        previous_->LeaveBattle(nextState, arguments);
    }
    void PrepareBattleUi(std::function<void()> done) override { previous_->PrepareBattleUi(std::move(done)); }
    void ClosePopup() override { previous_->ClosePopup(); }
    void EnsureLoadingScreen() override { previous_->EnsureLoadingScreen(); }
    void HideLoadingPanel() override { previous_->HideLoadingPanel(); }
    void DetachPanelWidgets(const std::string& objectName) override { previous_->DetachPanelWidgets(objectName); }
    void StartRoutine(std::shared_ptr<SceneRoutine> routine) override { previous_->StartRoutine(std::move(routine)); }
    void RestoreQuality() override { previous_->RestoreQuality(); }
    void SetLowFrameRate() override { previous_->SetLowFrameRate(); }
    void EnsureSharedPrefabs() override { previous_->EnsureSharedPrefabs(); }
    void ResetCameraViews() override { previous_->ResetCameraViews(); }
    void ClearVfx() override { previous_->ClearVfx(); }
    void DestroyKeptResources() override { previous_->DestroyKeptResources(); }
    void ClearMovers() override { previous_->ClearMovers(); }
    bool ApplyShaders(ZazavEngine::Transform* root) override { return previous_->ApplyShaders(root); }
    void StopBattleServices() override { previous_->StopBattleServices(); }

private:
    // After the transit scene: the battle scene's bundle, then the scene,
    // whose game root runs the start callback instead of its own start-up.
    static void Continue(ILoadingView*, script::Object*)
    {
        std::string name = pendingName;
        // A moved-from std::function has an unspecified value, so the static is cleared explicitly
        // on the next line.
        SceneLoadedCallback loaded = std::move(pendingLoaded);
        pendingLoaded = nullptr;
        // The static holder keeps the loader alive after this function returns, while the bundle
        // is still loading. Replacing it destroys the loader of the previous battle entry.
        loader = std::make_unique<SceneLoader>();
        // The lambda holds its own copies, so a later EnterBattleScene cannot change the name or
        // callback this load reports.
        loader->LoadBundledScene(name,
                                 [loaded, name]
                                 {
                                     if (loaded)
                                         loaded(nullptr, name);
                                 });
    }

    ISceneFlow* previous_;
    static inline std::string pendingName;
    static inline SceneLoadedCallback pendingLoaded;
    static inline std::unique_ptr<SceneLoader> loader;
};

// Doubles as the installed-once flag and the result of GetSceneLoaders.
Loaders* installed = nullptr;
} // namespace

void InstallSceneLoaders()
{
    if (installed != nullptr)
        return;
    // Works on a local copy, so fields not replaced below go back unchanged through Install. The
    // wrappers must take the old pointers before these are overwritten; otherwise each would
    // forward to itself without end.
    SceneSetupServices services = SceneSetupServices::Get();
    static Loaders loaders(services.loaders);
    static BundledSceneFlow flow(services.flow);
    installed = &loaders;
    // The scene's texture binders attach to the loader's pending entries.
    static SceneLoaderEntries entries;
    SetSceneLoadEntries(&entries);
    services.loaders = &loaders;
    services.flow = &flow;
    SceneSetupServices::Install(services);
}

ISceneLoaders* GetSceneLoaders()
{
    return installed;
}

} // namespace zz::game
