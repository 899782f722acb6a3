#include "game/flow/scenes/SceneLoaders.h"

#include <memory>

#include "game/flow/scenes/BattlePreloader.h"
#include "game/flow/scenes/CharacterPreload.h"
#include "game/scene/SceneSetupServices.h"

namespace zz::game
{
namespace
{
class UnitAssets final : public IUnitAssetLoader
{
public:
    void Start(const std::vector<int64_t>& keys, std::function<void()> done) override
    {
        group_ = std::make_unique<CharacterPreloadGroup>();
        group_->Start(keys, std::move(done));
    }
    void ReleaseAll() override
    {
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
    explicit OwningRoutine(std::shared_ptr<BattlePreloader> owner)
        : owner_(std::move(owner)), inner_(owner_->PreloadRoutine())
    {
    }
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

Loaders* installed = nullptr;
} // namespace

void InstallSceneLoaders()
{
    if (installed != nullptr)
        return;
    SceneSetupServices services = SceneSetupServices::Get();
    static Loaders loaders(services.loaders);
    installed = &loaders;
    services.loaders = &loaders;
    SceneSetupServices::Install(services);
}

ISceneLoaders* GetSceneLoaders() { return installed; }

} // namespace zz::game
