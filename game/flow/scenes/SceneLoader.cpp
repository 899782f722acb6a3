/*
 * Loads scenes from asset bundles, either one bundle directly or a main scene laid over a base
 * scene, each with the dependency bundles its manifest lists. SceneLoader::Load sets up one
 * SceneBundleEntry per scene, and the bundle callbacks then start the scene loads. An entry moves
 * through entryState 1 (bundle requested), 2 (bundle arrived), 3 (scene requested), 4 (scene root
 * registered) and 5 (finished), with 0 after Unload. Entries share a static registry, through
 * which a scene root finds its entry by name, a manifest cache and a list of loaded dependencies.
 * On an entry, Load must come before LoadDependencyBundles, because it sets the scene name and
 * resets the counters.
 */
#include "game/flow/scenes/SceneLoader.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <typeinfo>

#include "engine-api/AsyncOperation.h"
#include "engine-api/SceneManagement.h"
#include "game/flow/GameDebug.h"
#include "game/flow/SessionErrors.h"
#include "game/flow/app/AppState.h"
#include "game/flow/root/GameRoot.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
ISceneLoaderServices defaultServices;
ISceneLoaderServices* installed = nullptr;

// The engine's scene load, kept alive by a strong handle while held.
class EngineSceneLoad final : public ISceneLoadOperation
{
public:
    explicit EngineSceneLoad(ZazavEngine::AsyncOperation* op)
        : op_(op), handle_(script::GCHandleNew(reinterpret_cast<script::Object*>(op), true))
    {
    }
    ~EngineSceneLoad() override { script::GCHandleFree(handle_); }
    float Progress() const override { return op_ != nullptr ? op_->get_progress() : 0.0f; }

private:
    ZazavEngine::AsyncOperation* op_;
    script::GCHandle handle_;
};

// Keeps empty parts, so n underscores always give n + 1 parts: "a__b" becomes "a", "", "b". An
// empty name gives one empty part, which is why callers may read parts[0] unchecked.
std::vector<std::string> SplitParts(const std::string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        size_t at = name.find('_', start);
        if (at == std::string::npos)
        {
            parts.push_back(name.substr(start));
            return parts;
        }
        parts.push_back(name.substr(start, at - start));
        start = at + 1;
    }
}

// True only when the whole text is one 32-bit integer: "12", "+7" and "-3" pass, while "12a", "+"
// and "3000000000" (out of range) do not.
bool ParsesAsInt(const std::string& text)
{
    if (text.empty())
        return false;
    int32_t value = 0;
    const char* begin = text.data();
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over here.
    if (*begin == '+')
        ++begin;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool Contains(const std::string& text, const char* marker)
{
    return text.find(marker) != std::string::npos;
}

// Releases dependencies outside the registry lists.
std::vector<std::shared_ptr<LoadedDependency>>& releaseList()
{
    static std::vector<std::shared_ptr<LoadedDependency>> list;
    return list;
}
} // namespace

// ---------------------------------------------------------------------------
// Default services

BundleRequestPtr ISceneLoaderServices::LoadBundle(const std::string& name, BundleLoaded handler, BundleArgs args)
{
    return AssetManager::GetAssetManager()->LoadBundle(name, std::move(handler), std::move(args));
}

void ISceneLoaderServices::UnloadBundle(const BundleRequestPtr& request, bool unloadAllLoadedObjects)
{
    if (request)
        AssetManager::GetAssetManager()->UnloadBundle(request, unloadAllLoadedObjects);
}

ResourceEntryPtr ISceneLoaderServices::LoadResource(const std::string& path)
{
    return AssetManager::GetAssetManager()->LoadResource(path);
}

void ISceneLoaderServices::ReleaseResource(const ResourceEntryPtr& entry)
{
    if (entry)
        AssetManager::GetAssetManager()->ReleaseResource(entry);
}

SceneLoadPtr ISceneLoaderServices::LoadSceneAsync(const std::string& name, bool additive)
{
    using namespace ZazavEngine::SceneManagement;
    ZazavEngine::AsyncOperation* op = SceneManager::LoadSceneAsync(
        script::StringNew(name.c_str()), additive ? LoadSceneMode::Additive : LoadSceneMode::Single);
    return std::make_shared<EngineSceneLoad>(op);
}

std::string ISceneLoaderServices::GetActiveSceneName()
{
    return AppState::Services().GetActiveSceneName();
}

void ISceneLoaderServices::LoadScene(const std::string& name, bool postEvent)
{
    AppState::LoadScene(name, postEvent);
}

void ISceneLoaderServices::SetLoadingProgress(float progress)
{
    AppState::SetLoadingProgress(progress);
}

void ISceneLoaderServices::ShowLoadingView() {}

void ISceneLoaderServices::SetSceneStartCallback(std::function<void()> callback)
{
    GameRoot::SetSceneStartCallback(std::move(callback));
}

void ISceneLoaderServices::LogException(const std::string& message)
{
    GameDebug::LogError(message.c_str());
}

void ISceneLoaderServices::LogError(const std::string& message)
{
    GameDebug::LogError(message.c_str());
}

void ISceneLoaderServices::HandleSessionError(const std::string& message)
{
    SessionErrors::Report(true, true, message);
}

// Keeps the bare pointer without taking ownership, so the object must outlive its use here. Null
// brings the default services back, and a later call replaces an earlier one.
void SceneLoader::SetServices(ISceneLoaderServices* services)
{
    installed = services;
}

ISceneLoaderServices& SceneLoader::Services()
{
    return installed != nullptr ? *installed : defaultServices;
}

// ---------------------------------------------------------------------------
// DependencyInfo

std::shared_ptr<SceneDependencyManifest> SceneDependencyManifest::FromText(const std::string& text)
{
    auto manifest = std::make_shared<SceneDependencyManifest>();
    bool counted = false;
    size_t start = 0;
    // The bound includes text.size(): a text ending in a newline gets one last empty line, which
    // is skipped, and a last line without a newline moves start past the end and stops the loop.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const size_t space = line.find(' ');
        if (space == std::string::npos || space + 1 >= line.size())
            return nullptr;
        const std::string key = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        if (key == "bundlesA")
            manifest->bundlesA.emplace_back(value);
        else if (key == "bundlesB")
            manifest->bundlesB.emplace_back(value);
        else if (key == "uncounted")
            manifest->uncountedNames.emplace_back(value);
        else if (key == "dependencyCount" && !counted)
        {
            int32_t count = 0;
            auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), count);
            if (error != std::errc() || last != value.data() + value.size() || count < 0)
                return nullptr;
            manifest->dependencyCount = count;
            counted = true;
        }
        else
            return nullptr;
    }
    return counted ? manifest : nullptr;
}

DependencyInfo DependencyInfo::FromManifest(const SceneDependencyManifest& manifest)
{
    // Each element must hold a std::string; any other type makes any_cast throw std::bad_any_cast.
    auto copy = [](const std::vector<std::any>& from, std::vector<std::string>& to)
    {
        to.clear();
        to.reserve(from.size());
        for (const std::any& element : from)
            to.push_back(std::any_cast<std::string>(element));
    };
    DependencyInfo info;
    copy(manifest.bundlesA, info.bundlesA);
    copy(manifest.bundlesB, info.bundlesB);
    copy(manifest.uncountedNames, info.uncountedNames);
    info.dependencyCount = manifest.dependencyCount;
    return info;
}

// The object's name serves as the registry key. A root whose name has no registered entry is
// ignored, so an entry has to be registered before its scene's root comes up.
void SceneRoot::Register(const std::string& objectName)
{
    if (SceneBundleEntry* entry = SceneBundleEntry::Find(objectName))
        entry->RegisterSceneRoot(this);
}

// ---------------------------------------------------------------------------
// SceneBundleEntry

std::map<std::string, SceneBundleEntry*>& SceneBundleEntry::entryRegistry()
{
    static std::map<std::string, SceneBundleEntry*> registry;
    return registry;
}

// Keyed by scene name plus manifest suffix. Unloading a scene leaves the cached lists in place;
// ClearAll empties them.
std::map<std::string, std::shared_ptr<DependencyInfo>>& SceneBundleEntry::dependencyInfos()
{
    static std::map<std::string, std::shared_ptr<DependencyInfo>> infos;
    return infos;
}

// Shared by all entries and kept in order of arrival. A name loaded twice appears twice, and
// FindLoadedAsset answers with the first.
std::vector<std::shared_ptr<LoadedDependency>>& SceneBundleEntry::loadedDependencies()
{
    static std::vector<std::shared_ptr<LoadedDependency>> list;
    return list;
}

SceneBundleEntry::SceneBundleEntry(std::string key, Callback bundleLoaded, Callback ready)
    : onBundleLoaded(std::move(bundleLoaded)), onReady(std::move(ready)), registryKey(std::move(key))
{
}

SceneBundleEntry* SceneBundleEntry::Find(const std::string& key)
{
    auto it = entryRegistry().find(key);
    return it != entryRegistry().end() ? it->second : nullptr;
}

// Null can mean that the name is unknown or that its dependency has no main asset.
AssetRef SceneBundleEntry::FindLoadedAsset(const std::string& name)
{
    for (const auto& dependency : loadedDependencies())
        if (dependency->name == name)
            return dependency->mainAsset;
    return nullptr;
}

void SceneBundleEntry::Load(const std::string& name)
{
    StartLoad(name, true);
}

void SceneBundleEntry::LoadUnregistered(const std::string& name)
{
    StartLoad(name, false);
}

void SceneBundleEntry::StartLoad(const std::string& name, bool doRegister)
{
    isReady = false;
    // -1 means the dependencies have not been counted yet. CheckReady and TryFinish test for
    // exactly 0, so a bundle arriving before the manifest is read cannot complete the entry early.
    pendingDependencies = -1;
    remainingDependencies = -1;
    sceneName = name;
    entryState = 1;
    // Replaces whatever entry held this key, so the next root of that name reports here.
    if (doRegister)
        entryRegistry()[registryKey] = this;
    // The handler captures a bare this. The weak token expires with the entry, so a bundle
    // arriving afterwards is ignored instead of touching freed memory.
    std::weak_ptr<bool> token = alive_;
    bundleRequest =
        SceneLoader::Services().LoadBundle(GetBundleName(name),
                                           [this, token](const BundleRequestPtr& request, const BundleArgs& args)
                                           {
                                               if (!token.expired())
                                                   OnBundleLoaded(request, args);
                                           },
                                           {});
}

BundleLoaded SceneBundleEntry::DependencyHandler()
{
    std::weak_ptr<bool> token = alive_;
    return [this, token](const BundleRequestPtr& request, const BundleArgs& args)
    {
        if (!token.expired())
            OnDependencyLoaded(request, args);
    };
}

// Finds the scene's manifest, in the cache or as a resource, sets both counters from it and
// requests every named bundle. The manifest is copied into a DependencyInfo, so the resource can
// be released straight away.
void SceneBundleEntry::LoadDependencyBundles(BundleLoaded handler)
{
    ISceneLoaderServices& services = SceneLoader::Services();
    const std::string manifestName = sceneName + kManifestSuffix;
    auto found = dependencyInfos().find(manifestName);
    if (found != dependencyInfos().end())
        dependencies = found->second;
    else
    {
        dependencies = nullptr;
        ResourceEntryPtr resource = services.LoadResource(std::string(kBundleRootPrefix) + manifestName);
        if (resource && resource->asset)
        {
            auto manifest = std::dynamic_pointer_cast<SceneDependencyManifest>(resource->asset);
            // As shipped: a text asset in the manifest's form.
            if (auto* text = dynamic_cast<TextObject*>(resource->asset.get()); !manifest && text != nullptr)
                manifest = SceneDependencyManifest::FromText(text->Text());
            if (!manifest)
            {
                // The throw skips the release at the end of the block, so the resource has to be
                // given back here first.
                services.ReleaseResource(resource);
                throw std::bad_cast();
            }
            dependencies = std::make_shared<DependencyInfo>(DependencyInfo::FromManifest(*manifest));
            dependencyInfos()[manifestName] = dependencies;
        }
        services.ReleaseResource(resource);
    }
    // Without a manifest the counters keep the -1 set by StartLoad.
    if (!dependencies)
        return;
    // The counters must be set before the first request, since a completion may run inside
    // LoadBundle and count them down. Example: a count of 3 with one uncounted name gives pending
    // 3 and remaining 2. After two bundles arrive, remaining is 0 and TryFinish may pass, while
    // pending is 1 until OnDependencyCounted(true) brings it to 0.
    dependencyTotal = dependencies->dependencyCount;
    pendingDependencies = dependencies->dependencyCount;
    remainingDependencies = dependencies->dependencyCount - static_cast<int32_t>(dependencies->uncountedNames.size());
    // Copies: a synchronous completion may reload the lists.
    std::shared_ptr<DependencyInfo> info = dependencies;
    for (const auto* list : {&info->bundlesA, &info->bundlesB})
        for (const std::string& name : *list)
            if (!name.empty())
                services.LoadBundle(name, handler, BundleArgs{std::any(name)});
}

// Counts one arrived bundle on both counters. The first argument must be the std::string name that
// LoadDependencyBundles attached to the request.
void SceneBundleEntry::OnDependencyLoaded(const BundleRequestPtr& request, const BundleArgs& args)
{
    if (!request)
        return;
    auto dependency = std::make_shared<LoadedDependency>();
    dependency->request = request;
    dependency->name = std::any_cast<std::string>(args.at(0));
    // Listed before the bundle is checked, so UnloadAllDependencies also gives back a request that
    // brought no bundle.
    loadedDependencies().push_back(dependency);
    BundleRef bundle = request->GetBundle();
    if (!bundle)
        return;
    --remainingDependencies;
    --pendingDependencies;
    // Set before TryFinish, so that FindLoadedAsset can already supply this asset to checks made
    // from there.
    dependency->mainAsset = bundle->MainAsset();
    TryFinish();
    CheckReady();
}

// Lowers only pendingDependencies: the uncounted names were already taken off
// remainingDependencies when the counters were set.
void SceneBundleEntry::OnDependencyCounted(bool flag)
{
    if (!flag)
        return;
    --pendingDependencies;
    CheckReady();
}

// Being ready needs both the dependencies (pending at 0) and the entry's own bundle (state 2 or
// later). They can arrive in either order, so both completion paths call this and the later one
// passes.
void SceneBundleEntry::CheckReady()
{
    if (pendingDependencies != 0 || entryState < 2)
        return;
    isReady = true;
    if (onReady)
        onReady();
}

void SceneBundleEntry::OnBundleLoaded(const BundleRequestPtr& request, const BundleArgs&)
{
    // Stored here as well as in StartLoad, because the callback below may call LoadScene, which
    // reads bundleRequest, before LoadBundle has returned it.
    bundleRequest = request;
    if (!request)
        return;
    if (request->HasError())
    {
        // The entry stays in state 1; the player is told instead of being
        // left on the loading view.
        ISceneLoaderServices& services = SceneLoader::Services();
        services.LogError(std::string(SceneLoader::kBundleFailed) + request->Name());
        services.HandleSessionError(std::string(SceneLoader::kBundleFailed) + request->Name());
        return;
    }
    entryState = 2;
    // Readiness is settled first; the callback after it may already move the entry on to state 3.
    CheckReady();
    if (onBundleLoaded)
        onBundleLoaded();
}

// With doRegister the entry is registered again and the state is not checked, which lets
// StartScenes load a scene from a bundle already held. Without it only state 2 passes, so when
// both bundle callbacks ask for the same scene, the second request finds state 3 and does nothing.
void SceneBundleEntry::LoadScene(bool additive, bool doRegister)
{
    if (doRegister)
        entryRegistry()[registryKey] = this;
    if (!doRegister && entryState != 2)
        return;
    // Moved on before the load is requested, so that this assignment cannot overwrite the 4 set
    // when the scene's root registers.
    entryState = 3;
    BundleRef bundle = bundleRequest ? bundleRequest->GetBundle() : nullptr;
    if (!bundle)
        return;
    // A failed load is logged and goes no further; sceneLoad then keeps its earlier value.
    try
    {
        sceneLoad = SceneLoader::Services().LoadSceneAsync(sceneName, additive);
    }
    catch (const std::exception& e)
    {
        SceneLoader::Services().LogException(e.what());
    }
    catch (...)
    {
        SceneLoader::Services().LogException("unknown exception in LoadSceneAsync");
    }
}

// Null only clears the stored root and leaves the state as it was. A real root moves the entry to
// state 4, and it finishes at once if its dependencies are already in.
void SceneBundleEntry::RegisterSceneRoot(SceneRoot* root)
{
    sceneRoot = root;
    if (root == nullptr)
        return;
    entryState = 4;
    TryFinish();
}

void SceneBundleEntry::AttachBinder(TextureReferenceBinder* binder)
{
    textureBinder = binder;
    TryFinish();
}

// Finishes the entry once the root is registered, remainingDependencies is exactly 0, the binder
// (if there is one) has resolved its textures and the root's references validate. A failed
// condition changes nothing here. The arrival of a dependency, a root or a binder calls this
// again, so their order does not matter.
void SceneBundleEntry::TryFinish()
{
    if (entryState < 4 || remainingDependencies != 0)
        return;
    // A binder whose textures are not all found keeps the entry pending; the
    // next step of the flow checks it again.
    if (textureBinder != nullptr && !textureBinder->ResolveAll())
        return;
    if (sceneRoot != nullptr && sceneRoot->ValidateReferences())
    {
        // From here on a root of this name no longer finds the entry, and the binder is let go
        // because its textures are resolved.
        entryRegistry().erase(registryKey);
        entryState = 5;
        textureBinder = nullptr;
    }
}

// Checks only the root's references. Unlike TryFinish it ignores dependencies and binder and
// leaves the state alone.
void SceneBundleEntry::TryUnregister()
{
    if (sceneRoot != nullptr && sceneRoot->ValidateReferences())
        entryRegistry().erase(registryKey);
}

void SceneBundleEntry::Unload()
{
    // Must come before bundleRequest is cleared below, as the request is what identifies the
    // bundle to unload.
    SceneLoader::Services().UnloadBundle(bundleRequest, true);
    entryState = 0;
    pendingDependencies = -1;
    remainingDependencies = -1;
    sceneRoot = nullptr;
    textureBinder = nullptr;
    bundleRequest = nullptr;
    sceneLoad = nullptr;
    // Another entry may have registered under the same key since, so the registration is removed
    // only if it still points here.
    auto it = entryRegistry().find(registryKey);
    if (it != entryRegistry().end() && it->second == this)
        entryRegistry().erase(it);
}

// Averages three equal parts: bundle, scene and dependencies. In state 2 with no scene load yet
// and 1 of 4 dependencies remaining, that is (1 + 0 + 0.75) / 3, about 0.58. Without dependencies
// the third part stays 0.
float SceneBundleEntry::get_Progress() const
{
    if (entryState == 0)
        return 0.0f;
    float bundlePart = entryState == 2 ? 1.0f : (bundleRequest ? bundleRequest->Progress() : 0.0f);
    float scenePart = entryState > 3 ? 1.0f : (sceneLoad ? sceneLoad->Progress() : 0.0f);
    float dependencyPart = dependencyTotal != 0
                               ? 1.0f - static_cast<float>(remainingDependencies) / static_cast<float>(dependencyTotal)
                               : 0.0f;
    return (bundlePart + scenePart + dependencyPart) / 3.0f;
}

// Unloads the dependencies of all entries, except those whose name contains the kept marker; these
// stay listed and can still be found.
void SceneBundleEntry::UnloadAllDependencies()
{
    auto& loaded = loadedDependencies();
    auto& release = releaseList();
    // Collected in a second list first, because the loop below erases from loaded and would
    // invalidate an iteration over it.
    for (const auto& dependency : loaded)
        if (!Contains(dependency->name, kKeptBundleMarker))
            release.push_back(dependency);
    for (const auto& dependency : release)
    {
        // The reference to the asset is dropped before its bundle is unloaded together with the
        // loaded objects.
        dependency->mainAsset = nullptr;
        SceneLoader::Services().UnloadBundle(dependency->request, true);
        loaded.erase(std::remove(loaded.begin(), loaded.end(), dependency), loaded.end());
    }
    release.clear();
}

std::string SceneBundleEntry::GetBundleName(const std::string& scene)
{
    return GetBundleFolder(scene) + scene;
}

std::string SceneBundleEntry::GetBundleFolder(const std::string& scene)
{
    std::string folder = kBundleRootPrefix;
    std::string sub = GetSubFolder(scene);
    if (!sub.empty())
        folder += sub + kPathSeparator;
    return folder;
}

// The folder under the bundle root. A base scene uses its first part alone. Otherwise a numeric
// fourth part is passed over for the second: "a_b_c_12" gives a and b, "a_b_c_night" gives a and
// night, joined by the separator. Fewer than four parts give an empty result, which places the
// bundle directly in the root.
std::string SceneBundleEntry::GetSubFolder(const std::string& scene)
{
    std::vector<std::string> parts = SplitParts(scene);
    if (Contains(scene, kBaseSceneMarker))
        return parts[0];
    if (parts.size() < 4)
        return {};
    if (ParsesAsInt(parts[3]))
        return parts[0] + kPathSeparator + parts[1];
    return parts[0] + kPathSeparator + parts[3];
}

// Builds the shared base scene's name without its marker, which Load and Preload append. Without
// the alternative marker, "a_b_c_d_e" gives "a_d_e" and "a_b_c_d_e_f" gives "a_e_f"; other lengths
// give an empty string. With the marker, the first part is joined to the third of three parts or
// the fifth of five or more, and other lengths fall back to the default name.
std::string SceneBundleEntry::GetBaseSceneName(const std::string& scene)
{
    std::vector<std::string> parts = SplitParts(scene);
    auto first = [](const std::string& a, const std::string& b) { return a + "_" + kAlternativeMarker + "_" + b; };
    auto second = [](const std::string& a, const std::string& b, const std::string& c)
    { return a + "_" + b + "_" + c; };
    if (Contains(scene, kAlternativeMarker))
    {
        if (parts.size() == 3)
            return first(parts[0], parts[2]);
        if (parts.size() >= 5)
            return first(parts[0], parts[4]);
        return kDefaultBaseSceneName;
    }
    if (parts.size() == 5)
        return second(parts[0], parts[3], parts[4]);
    if (parts.size() == 6)
        return second(parts[0], parts[4], parts[5]);
    return {};
}

std::string SceneBundleEntry::GetBaseBundlePath(const std::string& scene)
{
    std::vector<std::string> parts = SplitParts(scene);
    if (Contains(scene, kBaseSceneMarker) || parts.size() < 4)
        return {};
    // The same choice as in GetSubFolder, but used for the file name only; the folder takes the
    // second part in both cases.
    const std::string& chosen = ParsesAsInt(parts[3]) ? parts[1] : parts[3];
    return std::string(kBundleRootPrefix) + parts[0] + kPathSeparator + parts[1] + kBasePathInfix + parts[0] +
           kBasePathText + chosen + kBasePathEnding;
}

// ---------------------------------------------------------------------------
// SceneLoader

SceneLoader::SceneLoader() = default;

// The flag is lowered first, so a guarded callback set off while the members are torn down does
// nothing.
SceneLoader::~SceneLoader()
{
    *alive_ = false;
    // Entries die with the loader; keep no registration that points at them.
    auto drop = [](const std::shared_ptr<SceneBundleEntry>& entry)
    {
        if (!entry)
            return;
        // Only a registration that still points at this entry is removed, since the key may belong
        // to another entry by now.
        auto it = SceneBundleEntry::entryRegistry().find(entry->registryKey);
        if (it != SceneBundleEntry::entryRegistry().end() && it->second == entry.get())
            SceneBundleEntry::entryRegistry().erase(it);
    };
    for (auto& [name, pair] : pairs)
    {
        drop(pair.baseSlot);
        drop(pair.mainSlot);
    }
    drop(preloadBaseEntry);
    drop(preloadMainEntry);
}

// Turns a member function into a callback that entries can hold beyond the loader's life. It runs
// only while the token exists and its flag is still true.
template <class F> std::function<void()> SceneLoader::Guarded(F f)
{
    std::weak_ptr<bool> token = alive_;
    return [this, token, f]
    {
        if (auto live = token.lock(); live && *live)
            (this->*f)();
    };
}

void SceneLoader::SetCurrentScene(const std::string& name)
{
    currentScene = name;
    Services().SetLoadingProgress(kProgressLoadStarted);
}

// The short path, without entries, manifest or base scene: OnSceneBundleLoaded enters the scene
// once the bundle is there. The start callback and currentScene are set before the request,
// because the completion reads currentScene and may run at once.
BundleRequestPtr SceneLoader::LoadBundledScene(const std::string& name, std::function<void()> startCallback)
{
    Services().SetSceneStartCallback(std::move(startCallback));
    SetCurrentScene(name);
    std::weak_ptr<bool> token = alive_;
    return Services().LoadBundle(SceneBundleEntry::GetBundleName(name),
                                 [this, token](const BundleRequestPtr& request, const BundleArgs& args)
                                 {
                                     if (auto live = token.lock(); live && *live)
                                         OnSceneBundleLoaded(request, args);
                                 },
                                 {});
}

void SceneLoader::OnSceneBundleLoaded(const BundleRequestPtr& request, const BundleArgs&)
{
    // A null request, an error and a missing bundle all take the failure path below.
    BundleRef bundle = request && !request->HasError() ? request->GetBundle() : nullptr;
    if (bundle)
    {
        EnterScene();
        return;
    }
    // A failed bundle would leave the player on the loading view for good.
    std::string message = std::string(kBundleFailed) + (request ? request->Name() : currentScene);
    Services().LogError(message);
    Services().HandleSessionError(message);
}

void SceneLoader::EnterScene()
{
    Services().SetLoadingProgress(kProgressLoadStarted);
    Services().LoadScene(currentScene, true);
    Services().SetLoadingProgress(kProgressSceneRequested);
}

// Works in two steps. The first call for a name requests the bundles, and their callbacks load the
// scenes; a further call while that name is still current goes to StartScenes, which loads the
// scenes from the entries already held.
void SceneLoader::Load(const std::string& name, std::function<void()> startCallback)
{
    Services().SetSceneStartCallback(std::move(startCallback));
    if (currentScene == name)
    {
        StartScenes();
        return;
    }
    SetCurrentScene(name);
    // Entries of the previous scene are forgotten before the new ones register, so a late root
    // cannot report to them.
    SceneBundleEntry::entryRegistry().clear();
    loadReady = false;
    // Coming back to an earlier scene reuses its entries, and Load on them resets their state.
    // Whether a pair has a base slot was decided by withBaseScene when it was first made.
    auto found = pairs.find(name);
    if (found == pairs.end())
    {
        ScenePair pair;
        if (withBaseScene)
            pair.baseSlot = std::make_shared<SceneBundleEntry>(baseRootKey, Guarded(&SceneLoader::OnBaseBundleLoaded),
                                                               Guarded(&SceneLoader::OnLoadPairReady));
        pair.mainSlot = std::make_shared<SceneBundleEntry>(mainRootKey, Guarded(&SceneLoader::OnMainBundleLoaded),
                                                           Guarded(&SceneLoader::OnLoadPairReady));
        found = pairs.emplace(name, pair).first;
    }
    // A copy, so its shared pointers keep both entries alive even if a callback empties pairs
    // during the calls below.
    ScenePair pair = found->second;
    if (withBaseScene)
    {
        baseSceneName = SceneBundleEntry::GetBaseSceneName(name) + SceneBundleEntry::kBaseSceneMarker;
        // baseSceneName and baseEntry are set before the load starts, because OnBaseBundleLoaded
        // compares them and may run inside it.
        baseEntry = pair.baseSlot;
        baseEntry->Load(baseSceneName);
        baseEntry->LoadDependencyBundles(baseEntry->DependencyHandler());
    }
    mainSceneName = name;
    mainEntry = pair.mainSlot;
    mainEntry->Load(name);
    mainEntry->LoadDependencyBundles(mainEntry->DependencyHandler());
}

// The callback does not tell which entry fired, so this goes by the current base entry: its name
// must match and its state must be 2. The base loads in single mode and the main scene additively,
// so the base has to go first; a main bundle that arrived earlier has been waiting in state 2 for
// this.
void SceneLoader::OnBaseBundleLoaded()
{
    if (!baseEntry || baseSceneName != baseEntry->sceneName)
        return;
    if (baseEntry->entryState == 2)
    {
        baseEntry->LoadScene(false, false);
        if (mainEntry && mainEntry->entryState == 2)
            mainEntry->LoadScene(true, false);
    }
}

void SceneLoader::OnMainBundleLoaded()
{
    if (!mainEntry || mainSceneName != mainEntry->sceneName)
        return;
    if (!withBaseScene)
    {
        mainEntry->LoadScene(false, false);
        return;
    }
    // Until the base scene is loading, OnBaseBundleLoaded loads the main
    // scene over it once it arrives; the wait ends there.
    if (baseEntry && baseEntry->entryState >= 3)
        mainEntry->LoadScene(true, false);
}

void SceneLoader::OnLoadPairReady()
{
    if (loadReady)
        return;
    // Each entry's ready callback comes here, so the base's arrival re-runs it.
    if (withBaseScene && !(baseEntry && baseEntry->isReady))
        return;
    // loadReady stays set until the next Load of another scene lowers it.
    if (mainEntry && mainEntry->isReady)
        loadReady = true;
}

void SceneLoader::OnPreloadPairReady()
{
    if (preloadReady)
        return;
    if (withBaseScene && !(preloadBaseEntry && preloadBaseEntry->isReady))
        return;
    if (preloadMainEntry && preloadMainEntry->isReady)
        preloadReady = true;
}

// Loads the scenes from entries set up earlier, registering them again so that the new scene roots
// find them. The base goes first, as the main scene is added to it.
void SceneLoader::StartScenes()
{
    Services().ShowLoadingView();
    Services().SetLoadingProgress(kProgressSceneRequested);
    if (withBaseScene && baseEntry && mainEntry)
    {
        baseEntry->LoadScene(false, true);
        mainEntry->LoadScene(true, true);
        return;
    }
    if (!withBaseScene && mainEntry)
    {
        mainEntry->LoadScene(false, true);
        return;
    }
    // Without usable entries the active scene is loaded again by name.
    Services().LoadScene(Services().GetActiveSceneName(), true);
}

// Fetches the bundles for a later scene without starting it: the entries get no bundle callback,
// so nothing calls LoadScene. They stay unregistered because they share their root keys with the
// entries of the running load and would displace them.
void SceneLoader::Preload(const std::string& name)
{
    preloadReady = false;
    if (withBaseScene)
    {
        preloadBaseName = SceneBundleEntry::GetBaseSceneName(name) + SceneBundleEntry::kBaseSceneMarker;
        preloadBaseEntry =
            std::make_shared<SceneBundleEntry>(baseRootKey, nullptr, Guarded(&SceneLoader::OnPreloadPairReady));
        preloadBaseEntry->LoadUnregistered(preloadBaseName);
        preloadBaseEntry->LoadDependencyBundles(preloadBaseEntry->DependencyHandler());
    }
    preloadMainName = name;
    preloadMainEntry =
        std::make_shared<SceneBundleEntry>(mainRootKey, nullptr, Guarded(&SceneLoader::OnPreloadPairReady));
    preloadMainEntry->LoadUnregistered(name);
    preloadMainEntry->LoadDependencyBundles(preloadMainEntry->DependencyHandler());
}

// The mean of both entries, scaled: 0.5 and 0.7 give 0.6 times kProgressScale. It is 0 until a
// base and a main entry both exist.
float SceneLoader::get_Progress() const
{
    if (!baseEntry || !mainEntry)
        return 0.0f;
    return (baseEntry->get_Progress() + mainEntry->get_Progress()) * kProgressScale * 0.5f;
}

void SceneLoader::ReleaseSceneRoots()
{
    if (baseEntry)
        baseEntry->TryUnregister();
    if (mainEntry)
        mainEntry->TryUnregister();
}

// Does nothing without a current scene, even if something was preloaded. Dependencies go first,
// then the bundles of every scene visited since the last unload, then the preloaded ones.
void SceneLoader::Unload()
{
    if (currentScene.empty())
        return;
    SceneBundleEntry::UnloadAllDependencies();
    for (auto& [name, pair] : pairs)
    {
        if (pair.baseSlot)
            pair.baseSlot->Unload();
        if (pair.mainSlot)
            pair.mainSlot->Unload();
    }
    pairs.clear();
    if (preloadBaseEntry)
        preloadBaseEntry->Unload();
    if (preloadMainEntry)
        preloadMainEntry->Unload();
    // With the name cleared, a Load of the same scene requests its bundles again instead of going
    // to StartScenes.
    currentScene.clear();
}

// Only empties the shared lists and unloads no bundle. UnloadAllDependencies works from
// loadedDependencies, so it has to run before this if those bundles are to be unloaded.
void SceneLoader::ClearAll()
{
    SceneBundleEntry::entryRegistry().clear();
    SceneBundleEntry::dependencyInfos().clear();
    SceneBundleEntry::loadedDependencies().clear();
}

} // namespace zz::game
