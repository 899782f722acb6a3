/*
 * Caches resources by path and takes bundles through their life: queued, active, loaded, released,
 * unloaded. RequestBundle answers from bundles already held or queues a new entry; PumpQueue
 * starts entries up to the load limit, and CompletionScan moves finished ones to the loaded map
 * and runs their callbacks. Tick drives the downloads, the queue and any due flush, so it has to
 * be called regularly. The queue, active list and resource cache belong to the instance, while the
 * loaded and released collections are static and outlive it.
 */
#include "game/services/assets/AssetManager.h"

#include <algorithm>
#include <exception>

#include "game/network/encoding/KernelErrors.h"
#include "game/services/assets/AssetText.h"
#include "game/services/assets/PlatformPaths.h"

namespace zz::game
{
namespace
{

std::unique_ptr<AssetManager>& InstanceSlot()
{
    static std::unique_ptr<AssetManager> instance;
    return instance;
}

using asset_text::ReplaceAll;

// Optional hooks: one runs after a new instance is set up, the other just before UnloadAll
// destroys it.
void (*g_MakeHost)() = nullptr;
void (*g_DestroyHost)() = nullptr;

} // namespace

void AssetManager::SetHostHooks(void (*make)(), void (*destroy)())
{
    g_MakeHost = make;
    g_DestroyHost = destroy;
}

std::unordered_map<std::string, std::shared_ptr<BundleEntry>>& AssetManager::loadedBundles()
{
    static std::unordered_map<std::string, std::shared_ptr<BundleEntry>> loaded;
    return loaded;
}

std::vector<std::shared_ptr<BundleEntry>>& AssetManager::releasedBundles()
{
    static std::vector<std::shared_ptr<BundleEntry>> released;
    return released;
}

AssetManager* AssetManager::Instance()
{
    return InstanceSlot().get();
}

AssetManager* AssetManager::GetAssetManager()
{
    auto& slot = InstanceSlot();
    if (!slot)
    {
        // The slot is filled before OnCreate and the host hook run, so a GetAssetManager call made
        // from the hook finds this instance instead of creating a second one.
        slot = std::make_unique<AssetManager>();
        slot->OnCreate();
        if (g_MakeHost)
            g_MakeHost();
    }
    return slot.get();
}

void AssetManager::OnCreate()
{
    AssetEnvironment& env = Assets();
    PlatformPaths::asyncLoading = env.Platform() != RuntimePlatform::WindowsPlayer;
    // Devices reporting 1000 MB or more may run five loads at once, smaller ones three;
    // GetLoadLimit lowers this further while web requests are running.
    maxConcurrentLoads = env.SystemMemoryMb() >= 1000 ? 5 : 3;
}

void AssetManager::OnDestroyed()
{
    resourceCache.clear();
}

void AssetManager::UnloadAll()
{
    // Destroying the instance abandons its queued and active loads.
    if (InstanceSlot() && g_DestroyHost)
        g_DestroyHost();
    InstanceSlot().reset();
    auto& loaded = loadedBundles();
    // Passing false unloads the bundles but leaves the objects already loaded from them in use.
    for (auto& [name, entry] : loaded)
        entry->Unload(false);
    loaded.clear();
}

int32_t AssetManager::GetLoadLimit() const
{
    // Web requests take slots from bundle loads: with a maximum of 5 and 2 requests running, 3
    // loads may be active. The minimum keeps the queue from being starved by many requests.
    return std::max(minConcurrentLoads, maxConcurrentLoads - Assets().ActiveWebRequests());
}

ResourceEntryPtr AssetManager::LoadResource(const std::string& path, const std::string& type)
{
    // The cache is keyed by path alone, so a hit returns the stored entry whatever type is asked
    // for. A failed load is not stored, and the next call tries again.
    if (auto it = resourceCache.find(path); it != resourceCache.end())
        return it->second;
    AssetRef asset = Assets().ResourcesLoad(path, type);
    if (!IsAlive(asset))
        return nullptr;
    auto entry = std::make_shared<ResourceEntry>(ResourceEntry{std::move(asset), path});
    resourceCache.emplace(path, entry);
    return entry;
}

ResourceEntryPtr AssetManager::GetCachedResource(const std::string& path) const
{
    auto it = resourceCache.find(path);
    return it == resourceCache.end() ? nullptr : it->second;
}

void AssetManager::AddResource(const ResourceEntryPtr& entry)
{
    if (!entry)
        return;
    // Unlike LoadResource, adding a path that is already cached throws and keeps the existing
    // entry.
    if (!resourceCache.emplace(entry->path, entry).second)
        throw DuplicateKeyError("An item with the same key has already been added. Key: " + entry->path);
}

void AssetManager::ReleaseResource(const ResourceEntryPtr& entry)
{
    if (!entry)
        return;
    // Entries are shared, so clearing the asset also takes it from everyone still holding this
    // entry. RemoveResource only drops the cache's reference and leaves the asset in place.
    entry->asset = nullptr;
    resourceCache.erase(entry->path);
}

void AssetManager::RemoveResource(const ResourceEntryPtr& entry)
{
    if (entry)
        resourceCache.erase(entry->path);
}

void AssetManager::RemoveResource(const std::string& path)
{
    resourceCache.erase(path);
}

BundleHandlePtr AssetManager::LoadBundle(const std::string& name, BundleLoaded callback, BundleArgs args)
{
    if (name.empty())
        return nullptr;
    std::string fullName;
    fullName.reserve(name.size() + 16);
    if (name.find(kNameSubstring) == std::string::npos)
        fullName = name;
    else
        fullName = ReplaceAll(name, kNameSubstring, PlatformPaths::separator);
    // The suffix is part of the bundle's identity: RequestBundle compares full names, so callers
    // going there directly must pass the name with separator and suffix already applied.
    fullName += PlatformPaths::GetBundleSuffix();
    return RequestBundle(fullName, std::move(callback), std::move(args));
}

// Looks in the loaded map, then the released list, then the queued and active lists, and creates
// an entry only when all of them miss, so one name is not loaded twice at once. For a loaded or
// released bundle the callback runs inside this call, before the handle is returned.
BundleHandlePtr AssetManager::RequestBundle(const std::string& fullName, BundleLoaded callback, BundleArgs args)
{
    if (fullName.empty())
        return nullptr;
    auto& loaded = loadedBundles();
    if (auto it = loaded.find(fullName); it != loaded.end())
    {
        // A copy of the pointer, not the iterator, because the callback may unload this bundle and
        // erase it from the map.
        std::shared_ptr<BundleEntry> entry = it->second;
        if (callback)
            callback(entry, args);
        return entry;
    }
    auto& released = releasedBundles();
    auto byName = [&](const std::shared_ptr<BundleEntry>& e) { return e->Name() == fullName; };
    if (auto it = std::find_if(released.begin(), released.end(), byName); it != released.end())
    {
        std::shared_ptr<BundleEntry> entry = *it;
        // A released bundle is still in memory until the flush runs, so it goes back to the loaded
        // map without a new load.
        released.erase(it);
        loaded[fullName] = entry;
        if (callback)
            callback(entry, args);
        return entry;
    }
    for (auto* list : {&queued, &active})
    {
        if (auto it = std::find_if(list->begin(), list->end(), byName); it != list->end())
        {
            (*it)->AddCallback(std::move(callback), std::move(args));
            return *it;
        }
    }
    auto entry = std::make_shared<BundleEntry>(fullName);
    entry->AddCallback(std::move(callback), std::move(args));
    queued.push_back(entry);
    // With asynchronous loading off, this can load and complete the entry at once, so its callback
    // may run before the caller has received the handle.
    PumpQueue();
    return entry;
}

void AssetManager::PumpQueue()
{
    // With a limit of 5, three active and four queued, two entries start, oldest first, and two
    // stay queued. The limit is read again on every pass because the number of web requests can
    // change.
    while (int32_t(active.size()) < GetLoadLimit() && !queued.empty())
    {
        std::shared_ptr<BundleEntry> entry = queued.front();
        queued.erase(queued.begin());
        active.push_back(entry);
        if (PlatformPaths::asyncLoading)
            entry->BeginDownload();
        else
            entry->LoadFromFileNow();
    }
    // Synchronous loads are completed right away instead of waiting for the scan in the next Tick.
    if (!PlatformPaths::asyncLoading)
        CompletionScan();
}

void AssetManager::Tick()
{
    // The download routines advance first, as coroutines do in the update.
    for (size_t i = 0; i < active.size(); ++i)
    {
        std::shared_ptr<BundleEntry> entry = active[i];
        if (entry->DownloadRunning())
            entry->StepDownload();
    }
    CompletionScan();
    // A completion callback may have called UnloadAll, in which case this object is gone and its
    // members must not be touched.
    if (Instance() != this)
        return;
    PumpQueue();
    if (flushDue_)
        RunFlush();
}

void AssetManager::CompletionScan()
{
    for (size_t i = 0; i < active.size();)
    {
        std::shared_ptr<BundleEntry> entry = active[i];
        // A failed load counts as finished too, otherwise it would hold its slot in the active
        // list for good.
        const bool finished = entry->state == BundleEntry::Finished || entry->state == BundleEntry::Ready ||
                              entry->error == BundleEntry::DownloadError || entry->error == BundleEntry::LoadError;
        if (!finished)
        {
            ++i;
            continue;
        }
        // The entry leaves the list before its callbacks run, since they may request more bundles
        // and change the list. The index stays put because the next entry has moved into this
        // position.
        active.erase(active.begin() + ptrdiff_t(i));
        Complete(entry);
        // A callback may have destroyed this instance.
        if (Instance() != this)
            return;
    }
}

void AssetManager::Complete(const std::shared_ptr<BundleEntry>& entry)
{
    AssetEnvironment& env = Assets();
    if (entry->state == BundleEntry::Idle || entry->state == BundleEntry::Loading)
    {
        env.LogWarning(kCompletionWarning + entry->Name());
        return;
    }
    // The entry is stored before the callbacks run, so a callback that requests the same name is
    // answered from the loaded map.
    auto& loaded = loadedBundles();
    if (loaded.count(entry->Name()) != 0)
        env.LogWarning(kCompletionWarning + entry->Name());
    else
        loaded.emplace(entry->Name(), entry);
    // The callbacks are moved out first, so each one is called at most once and the list being
    // walked cannot change during the calls.
    std::vector<PendingCallback> callbacks = std::move(entry->callbacks);
    entry->callbacks.clear();
    const BundleHandlePtr handle = entry;
    for (auto& pending : callbacks)
    {
        if (!pending.callback)
            continue;
        // An exception from one callback is logged with the bundle's name, and the remaining
        // callbacks still run.
        try
        {
            pending.callback(handle, pending.args);
        }
        catch (const std::exception& e)
        {
            env.LogError(kCallbackError + entry->Name() + ": " + e.what());
        }
    }
}

void AssetManager::UnloadBundle(const BundleHandlePtr& handle, bool unloadAllLoadedObjects)
{
    if (!handle)
        return;
    auto& loaded = loadedBundles();
    for (auto it = loaded.begin(); it != loaded.end(); ++it)
    {
        // Bundles are matched by identity, not name, so an old handle cannot unload a newer bundle
        // of the same name. A handle that is not in the loaded map is ignored.
        if (it->second.get() == handle.get())
        {
            // This copy keeps the entry alive after the erase, so that Unload can still be called
            // on it.
            std::shared_ptr<BundleEntry> entry = it->second;
            loaded.erase(it);
            entry->Unload(unloadAllLoadedObjects);
            return;
        }
    }
}

void AssetManager::ReleaseBundle(const BundleHandlePtr& handle)
{
    if (!handle)
        return;
    auto& loaded = loadedBundles();
    for (auto it = loaded.begin(); it != loaded.end(); ++it)
    {
        if (it->second.get() == handle.get())
        {
            // Nothing is unloaded here; the bundle only waits in the released list, where
            // RequestBundle can take it back until a flush empties it.
            releasedBundles().push_back(it->second);
            loaded.erase(it);
            return;
        }
    }
}

void AssetManager::FlushReleasedBundles()
{
    // While a flush is pending, further calls have no effect; bundles released before it runs are
    // included in it.
    if (releasedBundles().empty() || flushRunning)
        return;
    // Runs at the end of the frame: the next Tick.
    flushRunning = true;
    flushDue_ = true;
}

void AssetManager::RunFlush()
{
    flushDue_ = false;
    // The list is taken over before unloading, so the loop works on its own copy and a bundle
    // released meanwhile waits for the next flush.
    auto released = std::move(releasedBundles());
    releasedBundles().clear();
    for (auto& entry : released)
        entry->Unload(true);
    flushRunning = false;
    // Comes after the unloads, so assets that only those bundles kept in use can be collected as
    // well.
    Assets().UnloadUnusedAssets();
}

void AssetManager::AppendDebugReport(std::string& text) const
{
    auto section = [&](const char* title, size_t count) { text += title + std::to_string(count) + kLineEnd; };
    auto line = [&](const std::string& item) { text += kIndent + item + kLineEnd; };
    section(kResourcesTitle, resourceCache.size());
    for (const auto& [path, entry] : resourceCache)
        line(path);
    section(kQueuedTitle, queued.size());
    for (const auto& entry : queued)
        line(entry->Name());
    section(kActiveTitle, active.size());
    for (const auto& entry : active)
        line(entry->Name());
    // Sorted, so the listing does not move between runs.
    std::vector<std::string> names;
    for (const auto& [name, entry] : loadedBundles())
        names.push_back(name);
    std::sort(names.begin(), names.end());
    section(kLoadedTitle, names.size());
    for (const auto& name : names)
        line(name);
}

void AssetManager::Snapshot(AssetSnapshot& out) const
{
    // Entries are appended without clearing the output, so reusing a snapshot mixes old and new
    // contents. The entries are shared, not copied, and keep changing with the manager.
    for (const auto& [path, entry] : resourceCache)
        out.cached.push_back(entry);
    out.queued.insert(out.queued.end(), queued.begin(), queued.end());
    out.active.insert(out.active.end(), active.begin(), active.end());
    std::vector<std::shared_ptr<BundleEntry>> loaded;
    for (const auto& [name, entry] : loadedBundles())
        loaded.push_back(entry);
    // The map has no fixed order, so sorting by name keeps snapshots comparable.
    std::sort(loaded.begin(), loaded.end(), [](const auto& a, const auto& b) { return a->Name() < b->Name(); });
    // The loaded map also holds entries that completed without becoming ready, so the two kinds
    // are listed apart.
    for (const auto& entry : loaded)
        (entry->IsReady() ? out.loadedReady : out.loadedNotReady).push_back(entry);
    out.released.insert(out.released.end(), releasedBundles().begin(), releasedBundles().end());
}

} // namespace zz::game
