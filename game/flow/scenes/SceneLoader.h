#pragma once
// Scenes delivered in asset bundles. SceneLoader is one load request of the
// scene-flow host: the direct path (LoadBundledScene) loads the scene's
// bundle and then the scene by name; the pair path (Load, Preload) loads a
// main scene, optionally over a base scene, each with its dependency
// bundles. SceneBundleEntry is one scene in a bundle; a process-wide
// registry maps registry keys to entries so that the SceneRoot of a freshly
// loaded scene finds the entry that loaded it.
//
// Everything beyond the loader (the asset manager, the engine's scene
// manager, the state machine's loading view, the game root's start
// callback, logging and the session-error flow) goes through
// ISceneLoaderServices; the default reaches the real ones. Main thread only:
// bundle completions arrive as asset-manager callbacks on the main thread.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/services/assets/AssetManager.h"
#include "game/services/assets/SmallBehaviours.h"

namespace zz::game
{

using BundleRequest = BundleHandle;
using BundleRequestPtr = BundleHandlePtr;

// The engine's scene load in progress (AsyncOperation).
class ISceneLoadOperation
{
public:
    virtual ~ISceneLoadOperation() = default;
    virtual float Progress() const = 0;
};
using SceneLoadPtr = std::shared_ptr<ISceneLoadOperation>;

// The resource asset that lists a scene's dependency bundles: three string
// arrays and the total, in that order. Elements are kept as loaded, so an
// element of another type is caught when the lists are copied.
class SceneDependencyManifest : public virtual AssetObject
{
public:
    std::vector<std::any> bundlesA;
    std::vector<std::any> bundlesB;
    std::vector<std::any> uncountedNames;
    int32_t dependencyCount = 0;

    bool Alive() const override { return true; }
    std::string Name() const override { return name; }
    void SetName(const std::string& value) override { name = value; }
    int32_t Id() const override { return 0; }
    std::string TypeName() const override { return "SceneDependencyManifest"; }
    std::string name;

    // The manifest shipped as a text resource: one "<list> <bundle>" line per
    // name ("bundlesA", "bundlesB", "uncounted") and one "dependencyCount <n>"
    // line; blank lines are skipped. Null for any other line.
    static std::shared_ptr<SceneDependencyManifest> FromText(const std::string& text);
};

// The root component of a loaded scene; its object name is its registry key.
class SceneRoot
{
public:
    virtual ~SceneRoot() = default;
    // Resolves missing references by name through FindLoadedAsset; true
    // when nothing is left unresolved.
    virtual bool ValidateReferences() { return true; }
    // Looks its entry up under its own object name and registers with it.
    void Register(const std::string& objectName);
};

class ISceneLoaderServices
{
public:
    virtual ~ISceneLoaderServices() = default;
    // The asset manager.
    virtual BundleRequestPtr LoadBundle(const std::string& name, BundleLoaded handler, BundleArgs args);
    virtual void UnloadBundle(const BundleRequestPtr& request, bool unloadAllLoadedObjects);
    virtual ResourceEntryPtr LoadResource(const std::string& path);
    virtual void ReleaseResource(const ResourceEntryPtr& entry);
    // The engine's scene manager; may raise.
    virtual SceneLoadPtr LoadSceneAsync(const std::string& name, bool additive);
    virtual std::string GetActiveSceneName();
    // The state machine: AppState.LoadScene (event 330 when postEvent),
    // AppState.SetLoadingProgress, and the loading view of the UI scene root
    // made sure of and attached.
    virtual void LoadScene(const std::string& name, bool postEvent);
    virtual void SetLoadingProgress(float progress);
    virtual void ShowLoadingView();
    virtual void SetSceneStartCallback(std::function<void()> callback);
    virtual void LogException(const std::string& message);
    virtual void LogError(const std::string& message);
    // The quit, restart and session-error flow.
    virtual void HandleSessionError(const std::string& message);
};

struct DependencyInfo
{
    std::vector<std::string> bundlesA;
    std::vector<std::string> bundlesB;
    std::vector<std::string> uncountedNames;
    int32_t dependencyCount = 0;

    // Raises std::bad_any_cast for an element that is not a string.
    static DependencyInfo FromManifest(const SceneDependencyManifest& manifest);
};

struct LoadedDependency
{
    BundleRequestPtr request;
    std::string name;
    AssetRef mainAsset;
};

class SceneBundleEntry final : public SceneLoadEntry
{
public:
    using Callback = std::function<void()>;

    // Naming constants.
    static constexpr const char* kBaseSceneMarker = "_base";
    static constexpr const char* kAlternativeMarker = "alt";
    static constexpr const char* kManifestSuffix = "_dependencies";
    static constexpr const char* kBundleRootPrefix = "scenes/";
    static constexpr const char* kPathSeparator = "/";
    static constexpr const char* kKeptBundleMarker = "_keep";
    static constexpr const char* kDefaultBaseSceneName = "arena_default";
    static constexpr const char* kBasePathInfix = "/base/";
    static constexpr const char* kBasePathText = "_";
    static constexpr const char* kBasePathEnding = kBaseSceneMarker;

    SceneBundleEntry(std::string key, Callback bundleLoaded, Callback ready);

    std::string sceneName;
    BundleRequestPtr bundleRequest;
    SceneLoadPtr sceneLoad;
    Callback onBundleLoaded;
    Callback onReady;
    SceneRoot* sceneRoot = nullptr;
    int32_t entryState = 0;
    bool isReady = false;
    int32_t dependencyTotal = 0;
    int32_t pendingDependencies = -1;
    int32_t remainingDependencies = -1;
    std::string registryKey;
    std::shared_ptr<DependencyInfo> dependencies;
    // The scene's texture binder while the entry waits for it: cleared when
    // the entry completes or unloads (the binder lives in the entry's scene).
    TextureReferenceBinder* textureBinder = nullptr;

    // Stores the binder and checks at once; the entry completes only once
    // the binder has resolved all its textures.
    void AttachBinder(TextureReferenceBinder* binder) override;
    void Load(const std::string& name);
    void LoadUnregistered(const std::string& name);
    void LoadDependencyBundles(BundleLoaded handler);
    // The handler the loader passes to LoadDependencyBundles.
    BundleLoaded DependencyHandler();
    void LoadScene(bool additive, bool doRegister);
    void OnBundleLoaded(const BundleRequestPtr& request, const BundleArgs& args);
    void OnDependencyLoaded(const BundleRequestPtr& request, const BundleArgs& args);
    void OnDependencyCounted(bool flag);
    void CheckReady();
    void RegisterSceneRoot(SceneRoot* root);
    void TryFinish();
    void TryUnregister();
    void Unload();
    float get_Progress() const;

    const std::string& GetSceneName() const { return sceneName; }
    bool IsBundleLoaded() const { return entryState == 2; }
    bool IsSceneLoading() const { return entryState == 3; }
    bool IsSceneLoaded() const { return entryState > 3; }
    bool IsFinished() const { return entryState > 4; }
    bool IsReady() const { return isReady; }
    void SetState(int32_t state) { entryState = state; }

    static std::map<std::string, SceneBundleEntry*>& entryRegistry();
    static std::map<std::string, std::shared_ptr<DependencyInfo>>& dependencyInfos();
    static std::vector<std::shared_ptr<LoadedDependency>>& loadedDependencies();
    static SceneBundleEntry* Find(const std::string& key);
    static AssetRef FindLoadedAsset(const std::string& name);
    static void UnloadAllDependencies();

    static std::string GetBundleName(const std::string& scene);
    static std::string GetBundleFolder(const std::string& scene);
    // Empty when the scene has no sub-folder.
    static std::string GetSubFolder(const std::string& scene);
    static std::string GetBaseSceneName(const std::string& scene);
    static std::string GetBaseBundlePath(const std::string& scene);

private:
    void StartLoad(const std::string& name, bool doRegister);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The scene-load flow as the scene's texture binders see it: the pending
// entries by key and the loaded dependencies' main assets by name.
class SceneLoaderEntries final : public SceneLoadEntries
{
public:
    SceneLoadEntry* FindEntry(const std::string& key) override { return SceneBundleEntry::Find(key); }
    AssetRef FindLoadedAsset(const std::string& name) override { return SceneBundleEntry::FindLoadedAsset(name); }
};

struct ScenePair
{
    std::shared_ptr<SceneBundleEntry> baseSlot;
    std::shared_ptr<SceneBundleEntry> mainSlot;
};

class SceneLoader
{
public:
    static constexpr const char* baseRootKey = "BaseSceneRoot";
    static constexpr const char* mainRootKey = "SceneRoot";
    static constexpr float kProgressLoadStarted = 0.0f;
    static constexpr float kProgressSceneRequested = 0.5f;
    static constexpr float kProgressScale = 0.5f;
    static constexpr const char* kBundleFailed = "SceneLoader: the scene's bundle could not be loaded: ";

    // Null puts the default back; the caller keeps ownership.
    static void SetServices(ISceneLoaderServices* services);
    static ISceneLoaderServices& Services();

    SceneLoader();
    ~SceneLoader();

    std::map<std::string, ScenePair> pairs;
    std::shared_ptr<SceneBundleEntry> baseEntry;
    std::shared_ptr<SceneBundleEntry> mainEntry;
    std::shared_ptr<SceneBundleEntry> preloadBaseEntry;
    std::shared_ptr<SceneBundleEntry> preloadMainEntry;
    std::string baseSceneName;
    std::string mainSceneName;
    std::string preloadBaseName;
    std::string preloadMainName;
    std::string currentScene;
    bool withBaseScene = false;
    bool loadReady = false;
    bool preloadReady = false;

    void SetCurrentScene(const std::string& name);
    BundleRequestPtr LoadBundledScene(const std::string& name, std::function<void()> startCallback);
    void OnSceneBundleLoaded(const BundleRequestPtr& request, const BundleArgs& args);
    void EnterScene();
    void Load(const std::string& name, std::function<void()> startCallback);
    void Preload(const std::string& name);
    void StartScenes();
    float get_Progress() const;
    void ReleaseSceneRoots();
    void Unload();
    static void ClearAll();

    void OnBaseBundleLoaded();
    void OnMainBundleLoaded();
    void OnLoadPairReady();
    void OnPreloadPairReady();

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    template <class F> std::function<void()> Guarded(F f);
};

} // namespace zz::game
