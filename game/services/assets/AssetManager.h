#pragma once
// The one way features get prefabs, textures, sounds and bundles: resource
// loads by path through a cache (a path is loaded once), and bundles by
// short name, loaded at most once each with a bounded number of loads at a
// time, registered by name once finished, and handed to every requester
// through its callback. Main thread only.
//
// Loaded and released bundles are process-wide and outlive the instance;
// the cache and the queues belong to the instance, which UnloadAll
// destroys. A callback that raises is logged and does not keep the entry's
// other callbacks, or the rest of the frame's completions, from running.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/services/assets/BundleEntry.h"

namespace zz::game
{

struct ResourceEntry
{
    AssetRef asset;
    std::string path;
};
using ResourceEntryPtr = std::shared_ptr<ResourceEntry>;

struct AssetSnapshot
{
    std::vector<ResourceEntryPtr> cached;
    std::vector<BundleHandlePtr> queued;
    std::vector<BundleHandlePtr> active;
    std::vector<BundleHandlePtr> loadedNotReady;
    std::vector<BundleHandlePtr> loadedReady;
    std::vector<BundleHandlePtr> released;
};

class AssetManager
{
public:
    static constexpr const char* kLookupName = "AssetManager";
    static constexpr const char* kCreatedName = "AssetManager";
    // Replaced by PlatformPaths::separator in requested names.
    static constexpr const char* kNameSubstring = "\\";
    static constexpr const char* kCompletionWarning = "[AssetManager] bundle completed out of turn: ";
    static constexpr const char* kCallbackError = "[AssetManager] bundle callback failed for ";
    static constexpr const char* kResourcesTitle = "Cached resources: ";
    static constexpr const char* kQueuedTitle = "Queued bundles: ";
    static constexpr const char* kActiveTitle = "Active bundles: ";
    static constexpr const char* kLoadedTitle = "Loaded bundles: ";
    static constexpr const char* kIndent = "  ";
    static constexpr const char* kLineEnd = "\n";

    // Process-wide.
    static inline int32_t minConcurrentLoads = 1;
    static inline int32_t maxConcurrentLoads = 3;
    static std::unordered_map<std::string, std::shared_ptr<BundleEntry>>& loadedBundles();
    static std::vector<std::shared_ptr<BundleEntry>>& releasedBundles();

    // The instance, created (and woken) on first use.
    static AssetManager* GetAssetManager();
    static AssetManager* Instance();
    // Destroys the instance and unloads every loaded bundle.
    static void UnloadAll();
    // The engine's root object carrying the manager: made with the
    // instance, destroyed by UnloadAll (set when the classes register).
    static void SetHostHooks(void (*make)(), void (*destroy)());

    ResourceEntryPtr LoadResource(const std::string& path) { return LoadResource(path, ""); }
    ResourceEntryPtr LoadResource(const std::string& path, const std::string& type);
    ResourceEntryPtr GetCachedResource(const std::string& path) const;
    // A path already cached raises the duplicate-key error.
    void AddResource(const ResourceEntryPtr& entry);
    void ReleaseResource(const ResourceEntryPtr& entry);
    void RemoveResource(const ResourceEntryPtr& entry);
    void RemoveResource(const std::string& path);

    BundleHandlePtr LoadBundle(const std::string& name, BundleLoaded callback, BundleArgs args = {});
    void UnloadBundle(const BundleHandlePtr& handle, bool unloadAllLoadedObjects);
    // A loaded bundle waits in the released list until the next flush.
    void ReleaseBundle(const BundleHandlePtr& handle);
    bool IsBusy() const { return !queued.empty() || !active.empty(); }
    int32_t GetLoadLimit() const;
    void AppendDebugReport(std::string& text) const;
    void Snapshot(AssetSnapshot& out) const;
    void FlushReleasedBundles();

    // Engine hooks.
    void OnCreate();
    void Tick();
    void OnDestroyed();
    void OnShutdown() { UnloadAll(); }

    std::unordered_map<std::string, ResourceEntryPtr> resourceCache;
    std::vector<std::shared_ptr<BundleEntry>> queued;
    std::vector<std::shared_ptr<BundleEntry>> active;
    bool flushRunning = false;

    AssetManager() = default;
    ~AssetManager() { OnDestroyed(); }

private:
    BundleHandlePtr RequestBundle(const std::string& fullName, BundleLoaded callback, BundleArgs args);
    void PumpQueue();
    void CompletionScan();
    void Complete(const std::shared_ptr<BundleEntry>& entry);
    void RunFlush();
    bool flushDue_ = false;
};

} // namespace zz::game
