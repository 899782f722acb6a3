// The load operations' side of the bundle cache: a cached copy is looked up
// and touched, a converted bundle is written into a locked temporary folder
// and moved into place once complete.

#include <cstdio>
#include <vector>

#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/BackgroundWorkers.h"
#include "Runtime/AssetBundles/CacheInternal.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/GUID.h"

namespace
{
// The first snprintf only measures and the second writes; the extra byte is the string's own
// terminator. The format may hold up to three %s and no other conversion, and surplus arguments
// are ignored. A failed measurement gives an empty string.
std::string Format2(const char* format, const std::string& a, const std::string& b, const std::string& c = "")
{
    int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str());
    std::string out(size_t(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str(), c.c_str());
    return out;
}
} // namespace

bool AssetBundleLoadFromStreamAsyncOperation::TryLoadFromCache()
{
    if (m_CacheName.empty())
        return false;
    Cache& cache = GetCachingManager().GetCurrentCache();
    std::string folder = cache.GetFolderPath(m_CacheName, false);
    std::vector<std::string> files;
    int64_t lastUsed = 0;
    if (ReadBundleInfo(folder, &lastUsed, &files))
    {
        // One time value goes into both the info file and the cache's record, so the two agree.
        int64_t now = GetCacheTime();
        WriteBundleInfo(folder, files, now);
        cache.UpdateTimestamp(folder, now);
        // OpenArchive returns 0 on success. The folder is marked in use and the operation's fields
        // are set only then, so a failed attempt leaves them alone.
        if (OpenArchive(AppendPathName(folder, "__data"), 0) == 0)
        {
            cache.MarkInUse(folder);
            m_DataFolder = folder;
            m_Cached = true;
            return true;
        }
    }
    // Reached when the info can't be read or the archive doesn't open. Removing the folder keeps a
    // broken copy from being tried again.
    DeleteFileOrDirectory(folder);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareCacheFolder()
{
    if (m_CacheName.empty())
        return false;
    Cache& cache = GetCachingManager().GetCurrentCache();
    std::string folder = cache.GetFolderPath(m_CacheName, false);
    if (IsDirectoryAtPath(folder) && !DeleteFileOrDirectory(folder))
    {
        LogWarningF("Couldn't remove existing cached file '%s'.", folder.c_str());
        return false;
    }
    // m_ConvertedSize has to be set before this call. FreeSpaceForDownload is asked only when the
    // free space falls short.
    uint64_t needed = m_ConvertedSize;
    // Room on the device as well as under the cache's limit.
    if (cache.GetSpaceFree() < needed && !cache.FreeSpaceForDownload(needed))
    {
        LogWarningF("Not enough space in cache to write file.");
        return false;
    }
    // The folder it returns is this download's own: "__lock" goes right in
    // it, where the start-up clean looks for it.
    std::string temp = GetCachingTempDirectory();
    if (temp.empty())
    {
        LogWarningF("Couldn't create temporary cache directory '%s'!", GetCachePath("Temp", false).c_str());
        return false;
    }
    // Points at the temporary folder until StoreInCache moves the data into place.
    m_DataFolder = temp;
    m_Cached = true;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::StoreInCache()
{
    // Without a cache name there is nothing to store, which counts as success.
    if (m_CacheName.empty())
        return true;
    std::vector<std::string> files{"__data"};
    uint32_t infoBytes = WriteBundleInfo(m_DataFolder, files, GetCacheTime());
    if (infoBytes == 0)
    {
        SetError(kBundleErrorCache,
                 Format2("Couldn't write cache header file when caching AssetBundle '%s'.", m_Name, "").c_str());
        return false;
    }
    SetFileFlags(AppendPathName(m_DataFolder, "__info"), 10, 10);
    // Measured before the move, while m_DataFolder still names the folder that holds the file.
    uint64_t dataBytes = GetFileLength(AppendPathName(m_DataFolder, "__data"));
    // The lock is released and its file closed and deleted before the move, so no "__lock" ends up
    // in the finished cache folder.
    if (m_LockFile != nullptr)
        m_LockFile->Lock(kFileLockRelease);
    CloseLockFile();
    DeleteFile(AppendPathName(m_DataFolder, "__lock"));

    Cache& cache = GetCachingManager().GetCurrentCache();
    if (cache.GetFolderPath("", true).empty())
    {
        SetError(
            kBundleErrorCache,
            Format2("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", m_DataFolder, m_Name).c_str());
        return false;
    }
    std::string destination = cache.GetFolderPath(m_CacheName, false);
    if (!MoveCacheFolder(m_DataFolder, destination))
    {
        SetError(kBundleErrorCache,
                 Format2("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.", m_DataFolder,
                         destination, m_Name)
                     .c_str());
        return false;
    }
    SetFileFlags(AppendPathName(destination, "__data"), 8, 8);
    cache.MarkInUse(destination);
    cache.AddFolder(destination, uint64_t(infoBytes) + dataBytes);
    // The data has moved, so the temporary path must not be used any more.
    m_DataFolder = destination;
    m_Cached = true;
    return true;
}

// ---------------------------------------------------------------------------

AssetBundleLoadFromCacheAsyncOperation::AssetBundleLoadFromCacheAsyncOperation(const std::string& url,
                                                                               const Hash128& hash)
    : m_URL(url), m_Hash(hash)
{
    m_Name = url;
}

void AssetBundleLoadFromCacheAsyncOperation::LoadFromCacheOnWorker(void* userData)
{
    AssetBundleLoadFromCacheAsyncOperation* operation = static_cast<AssetBundleLoadFromCacheAsyncOperation*>(userData);
    // A cancelled load skips the look-up but is still queued, as is one without a cached copy, so
    // the preload manager receives the operation in every case.
    if (operation->GetErrorCode() != kBundleErrorCancelled)
        operation->TryLoadFromCache();
    GetPreloadManager().AddToQueue(operation);
    // Release may destroy the operation, so nothing may touch it afterwards.
    operation->Release();
}

void AssetBundleLoadFromCacheAsyncOperation::StartCacheLoad()
{
    // Set before scheduling, because TryLoadFromCache reads it on the worker.
    m_CacheName = Cache::GetBundleFolderName(m_URL, m_Hash);
    // Created here, on the main thread, before a worker queues into it.
    GetPreloadManager();
    // Stored before Schedule, since the callback can queue and release the operation before
    // Schedule even returns. For the same reason no member may be used after that call.
    m_QueuedForIntegration.store(true, std::memory_order_release);
    // Without running workers the look-up runs here: a load is never left
    // unscheduled.
    BackgroundWorkers::Get().Schedule(&LoadFromCacheOnWorker, this);
}
