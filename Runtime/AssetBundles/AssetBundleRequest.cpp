// The asset-bundle manager's request table: the native records behind managed
// AssetBundleRequest results, and the objects done requests keep alive for
// the unused-asset collection.

#include <algorithm>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/UnloadUnusedAssets.h"

namespace
{
void CollectAssetBundleObjectsInUse(dynamic_array<int32_t>& out)
{
    GetAssetBundleManager().CollectRequestObjects(out);
}
} // namespace

// The table keeps a bare pointer and unregistering does not delete it, so a record must stay alive
// until its key is unregistered. A null request gets key 0 and no entry.
uint32_t AssetBundleManager::RegisterRequest(AssetBundleRequestRecord* request)
{
    if (request == nullptr)
        return 0;
    // An empty table keeps nothing alive, so the collection needs to ask only
    // once a request exists.
    GetUnloadUnusedAssetsRootProviders().assetBundleObjectsInUse = &CollectAssetBundleObjectsInUse;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    // Keys wrap around; 0 means none and a key in use is skipped.
    uint32_t key = m_NextRequestKey;
    // With a next key of 4294967295 that is free, this request takes it and the stored next key
    // becomes 0; the following call steps past 0 and tries 1.
    while (key == 0 || m_Requests.count(key) != 0)
        ++key;
    m_NextRequestKey = key + 1;
    m_Requests[key] = request;
    return key;
}

void AssetBundleManager::UnregisterRequest(uint32_t key)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_Requests.erase(key);
}

// The lock ends with this call, so it guards the lookup but not the record that is returned.
AssetBundleRequestRecord* AssetBundleManager::FindRequest(uint32_t key)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    auto it = m_Requests.find(key);
    return it != m_Requests.end() ? it->second : nullptr;
}

void AssetBundleManager::CollectRequestObjects(dynamic_array<int32_t>& out)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    if (m_Requests.empty())
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (const auto& entry : m_Requests)
    {
        // Requests still loading are passed over. The flag is read with acquire before the lists,
        // so that lists filled before a release store of it are seen whole.
        const AssetBundleRequestRecord& request = *entry.second;
        if (!request.done.load(std::memory_order_acquire))
            continue;
        for (const dynamic_array<int32_t>& list : request.preloads)
            for (int32_t id : list)
                ids.push_back(id);
    }
    // unique drops equal neighbours only, hence the sort: 5, 3, 5 becomes 3, 5, 5 and then 3, 5.
    std::sort(ids.begin(), ids.end());
    int32_t* end = std::unique(ids.begin(), ids.end());
    for (int32_t* it = ids.begin(); it != end; ++it)
        out.push_back(*it);
}

void AssetBundleManager::CompleteRequestPreloads(int32_t bundleID, dynamic_array<int32_t>& ids)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    // The bundle is looked up by id at this moment; if it is gone or the id names another type,
    // ids stays as it was.
    Object* object = FindObjectThreadSafe(bundleID, 1);
    AssetBundle* bundle = object != nullptr && object->Is<AssetBundle>() ? static_cast<AssetBundle*>(object) : nullptr;
    if (bundle == nullptr)
    {
        LogWarningF("Asset bundle was already unloaded.");
        return;
    }
    CollectPreloadObjects(bundle, bundle->m_Dependencies, ids, true);
}

// If the request is not done, the calling thread first completes both preload lists and resolves
// the objects of the first one. The candidates are then filtered: null objects and those of
// another type are skipped, and a null type accepts any object. With single set the walk ends at
// the first match, not the first candidate.
void AssetBundleRequestRecord::GetLoadedAssets(dynamic_array<Object*>& out, bool single)
{
    if (!done.load(std::memory_order_acquire))
    {
        AssetBundleManager& manager = GetAssetBundleManager();
        manager.CompleteRequestPreloads(bundleID, preloads[0]);
        manager.CompleteRequestPreloads(bundleID, preloads[1]);
        for (int32_t id : preloads[0])
            (void)static_cast<Object*>(PPtr<Object>(id));
    }
    for (int32_t id : candidates)
    {
        Object* object = PPtr<Object>(id);
        if (object == nullptr || (type != nullptr && !object->Is(type)))
            continue;
        out.push_back(object);
        if (single)
            break;
    }
}

Object* AssetBundleRequestRecord::GetLoadedAsset()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    GetLoadedAssets(found, true);
    return found.empty() ? nullptr : found[0];
}
