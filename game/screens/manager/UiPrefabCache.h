#pragma once
// The UI prefab cache's screen side: screen prefabs instantiated by key
// (under the cache's resources prefix), the textures of a screen that the
// cache does not keep released when it is destroyed, and the scene view
// loaded for the UI scene root.
#include <functional>
#include <string>
#include <vector>

#include "engine-api/Texture.h"
#include "game/screens/manager/UiScreen.h"

namespace ZazavEngine
{
class GameObject;
class Object;
} // namespace ZazavEngine

namespace zz::game
{
class UiPrefabCache
{
public:
    static constexpr const char* kScreenPrefix = "UI/Screens/";
    static constexpr const char* kSceneViewPath = "UI/SceneView";

    static UiPrefabCache* GetUiPrefabCache();

    // A new instance of the prefix + key resource with its UiScreen (one is
    // added when the prefab has none), named after the key; null when the
    // resource is missing.
    UiScreen* LoadScreenPrefab(const std::string& key);
    UiScreen* LoadScreenPrefabFrom(const std::string& key, const std::string& prefix);
    static std::string GetScreenPrefabPath(const std::string& key) { return kScreenPrefix + key; }
    // Unloads the textures of the widgets below the object (inactive ones
    // too) that the cache does not keep.
    void ReleaseUnsharedTextures(ZazavEngine::GameObject* root);
    // Unloads the kept textures and forgets them.
    void Clear();
    // Loads the scene view and calls back with it (null when missing).
    void LoadSceneView(const std::function<void(ZazavEngine::Object*)>& loaded);

    // A prefab by resource path: the asset manager's cached resource load
    // in the running program; tests give their own.
    static inline std::function<ZazavEngine::Object*(const std::string& path)> loadResource;
    // Whether a cached resource entry exists for a path, and dropping it.
    static bool HasCachedResource(const std::string& path);
    static void ForgetResource(const std::string& path);

    int32_t keptTextureCount() const { return static_cast<int32_t>(kept_.size()); }
    void Keep(ZazavEngine::Texture* texture);

private:
    std::vector<script::Rooted<ZazavEngine::Texture>> kept_;
};
} // namespace zz::game
