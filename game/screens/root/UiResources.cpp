/*
 * Fills one shared holder of UI resources on the first Get and hands back that same object until
 * ResetForTests drops it, each field coming through Load from its own path.
 */
#include "game/screens/root/UiResources.h"

#include "game/screens/manager/UiPrefabCache.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/assets/EngineAssetEnvironment.h"

namespace zz::game
{
namespace
{
// The prefab cache's loadResource hook, when set, replaces the asset manager entirely and is given
// no type; without it, a missing entry gives null.
ZazavEngine::Object* Load(const std::string& path, const char* type)
{
    if (UiPrefabCache::loadResource)
        return UiPrefabCache::loadResource(path);
    ResourceEntryPtr entry = AssetManager::GetAssetManager()->LoadResource(path, type);
    return entry ? EngineObjectOf(entry->asset.get()) : nullptr;
}
UiResources*& Instance()
{
    static UiResources* instance = nullptr;
    return instance;
}
} // namespace

UiResources* UiResources::Get()
{
    UiResources*& instance = Instance();
    if (instance != nullptr)
        return instance;
    instance = new UiResources();
    instance->defaultFont = static_cast<ZazavEngine::Font*>(Load(kFontPath, "ZazavEngine.Font"));
    instance->textBannerPrefab = static_cast<ZazavEngine::GameObject*>(Load(kTextBannerPath, "ZazavEngine.GameObject"));
    instance->bannerPrefab = static_cast<ZazavEngine::GameObject*>(Load(kBannerPath, "ZazavEngine.GameObject"));
    return instance;
}

void UiResources::ResetForTests()
{
    // Deleting null does nothing, so this also works before the first Get; the next Get loads all
    // three resources again.
    delete Instance();
    Instance() = nullptr;
}
} // namespace zz::game
