// The asset-bundle manager's request table: the native records behind managed
// AssetBundleRequest results, and the objects done requests keep alive for
// the unused-asset collection.

#include <algorithm>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Player/UnloadUnusedAssets.h"

namespace
{
void CollectAssetBundleObjectsInUse(dynamic_array<int32_t>& out)
{
    GetAssetBundleManager().CollectRequestObjects(out);
}
} // namespace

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
        const AssetBundleRequestRecord& request = *entry.second;
        if (!request.done.load(std::memory_order_acquire))
            continue;
        for (const dynamic_array<int32_t>& list : request.preloads)
            for (int32_t id : list)
                ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    int32_t* end = std::unique(ids.begin(), ids.end());
    for (int32_t* it = ids.begin(); it != end; ++it)
        out.push_back(*it);
}
