/*
 * Turns resource paths into live UI objects and unloads textures when screens go. Loading goes
 * through the replaceable loadResource function or, when that is empty, the asset manager, and the
 * result is instantiated. The list of kept textures ties the rest together: Keep adds to it,
 * ReleaseUnsharedTextures spares what is on it, and Clear unloads and empties it.
 */
#include "game/screens/manager/UiPrefabCache.h"

#include <algorithm>

#include "engine-api/GameObject.h"
#include "engine-api/Resources.h"
#include "engine-api/Texture.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/assets/EngineAssetEnvironment.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::game
{
using ZazavEngine::Object;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

Object* LoadThroughAssetManager(const std::string& path)
{
    ResourceEntryPtr entry = AssetManager::GetAssetManager()->LoadResource(path, "ZazavEngine.GameObject");
    return entry ? EngineObjectOf(entry->asset.get()) : nullptr;
}
} // namespace

UiPrefabCache* UiPrefabCache::GetUiPrefabCache()
{
    static UiPrefabCache cache;
    return &cache;
}

UiScreen* UiPrefabCache::LoadScreenPrefab(const std::string& key)
{
    return LoadScreenPrefabFrom(key, kScreenPrefix);
}

UiScreen* UiPrefabCache::LoadScreenPrefabFrom(const std::string& key, const std::string& prefix)
{
    // A set loadResource replaces the asset manager entirely; a null from it is not tried again
    // there. The prefix is joined as it stands, so it must bring its own slash: key "Shop" gives
    // "UI/Screens/Shop".
    Object* prefab = loadResource ? loadResource(prefix + key) : LoadThroughAssetManager(prefix + key);
    if (!Alive(prefab))
        return nullptr;
    auto* instance = static_cast<ZazavEngine::GameObject*>(Object::Instantiate(prefab));
    if (!Alive(instance))
        return nullptr;
    auto* screen = instance->GetComponent<UiScreen>();
    if (!Alive(screen))
        screen = instance->AddComponent<UiScreen>();
    // The name has to be right before anything calls UiScreen::CachedName, which keeps the first
    // name it reads and which Close uses to find the screen.
    instance->set_name(script::StringNew(key.c_str()));
    return screen;
}

void UiPrefabCache::Keep(ZazavEngine::Texture* texture)
{
    // Repeats are not filtered: a texture kept twice counts as two in keptTextureCount.
    if (Alive(texture))
        kept_.emplace_back(texture);
}

// Meant for a tree that is about to go, because its widgets still refer to the textures unloaded
// here.
void UiPrefabCache::ReleaseUnsharedTextures(ZazavEngine::GameObject* root)
{
    if (!Alive(root))
        return;
    script::ArrayOf<ui::UIWidget*> widgets = root->GetComponentsInChildren<ui::UIWidget>(true);
    const int32_t n = widgets ? widgets.Length() : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        ui::UIWidget* w = widgets[i];
        ZazavEngine::Texture* texture = Alive(w) ? w->get_mainTexture() : nullptr;
        if (!Alive(texture))
            continue;
        // Textures are compared by object identity, so an equal image loaded as another object is
        // not spared.
        const bool kept = std::any_of(kept_.begin(), kept_.end(), [&](const auto& k) { return k.Get() == texture; });
        if (!kept)
            ZazavEngine::Resources::UnloadAsset(texture);
    }
}

void UiPrefabCache::Clear()
{
    // A kept texture may have been destroyed elsewhere in the meantime; such entries are skipped
    // and simply dropped with the list.
    for (const auto& texture : kept_)
        if (Alive(texture.Get()))
            ZazavEngine::Resources::UnloadAsset(texture.Get());
    kept_.clear();
}

void UiPrefabCache::LoadSceneView(const std::function<void(Object*)>& loaded)
{
    // The resources are local: the load completes before the caller's frame ends.
    Object* prefab = loadResource ? loadResource(kSceneViewPath) : LoadThroughAssetManager(kSceneViewPath);
    // A missing prefab still leads to the callback, with null, so the caller always learns the
    // outcome.
    Object* instance = Alive(prefab) ? Object::Instantiate(prefab) : nullptr;
    if (loaded)
        loaded(Alive(instance) ? instance : nullptr);
}

bool UiPrefabCache::HasCachedResource(const std::string& path)
{
    // Without an asset manager nothing can be cached, so the answer is false.
    AssetManager* assets = AssetManager::Instance();
    return assets != nullptr && assets->GetCachedResource(path) != nullptr;
}

void UiPrefabCache::ForgetResource(const std::string& path)
{
    if (AssetManager* assets = AssetManager::Instance())
        assets->RemoveResource(path);
}
} // namespace zz::game
