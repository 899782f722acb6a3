/*
 * Runs a cached bundle request as a small state machine that IsDownloadDone advances one step per
 * poll. It starts with a cache load; a miss starts a download, which gives way to a second cache
 * load once it has filled the cache. Should that miss as well, a last download runs without
 * caching and supplies the bundle itself. Between calls at most one of m_CacheLoad and m_Download
 * is held, and m_Finished marks a request that ended by failure or Cancel. BlockUntilDone repeats
 * the polling, GetBundle waits through it, and Cancel uses GetBundle to find what to unload.
 */
#include "Runtime/iOSPlatform/WWWCached.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/iOSPlatform/iPhoneWWW.h"

namespace
{
const char kDataRefused[] = "WWWCached data can only be accessed using the assetBundle property!";
constexpr double kPollInterval = 0.05;

AssetBundle* BundleOf(int32_t instanceID)
{
    Object* object = instanceID != 0 ? static_cast<Object*>(PPtr<Object>(instanceID)) : nullptr;
    return object != nullptr && object->Is<AssetBundle>() ? static_cast<AssetBundle*>(object) : nullptr;
}

void PreloadStep()
{
    PreloadManager& preload = GetPreloadManager();
    if (!preload.IsStopping())
        preload.UpdatePreloading();
}
} // namespace

WWWCached::WWWCached(const char* url, const Hash128& hash, uint32_t crc)
    : WWW(false, hash, crc), m_URL(url != nullptr ? url : "")
{
    // Creating the caching manager initialises it: the cache is always the
    // first place to look.
    GetCachingManager();
    StartCacheLoad();
}

WWWCached::~WWWCached()
{
    ReleaseCacheLoad();
    ReleaseDownload();
}

// Checksum and priority are set before the start so that the load has them from its beginning.
// This also serves the second try, after a download has filled the cache.
void WWWCached::StartCacheLoad()
{
    ReleaseCacheLoad();
    m_CacheLoad = NewWithLabel<AssetBundleLoadFromCacheAsyncOperation>(kMemAsyncOperation, m_URL, GetCacheHash());
    m_CacheLoad->SetCRC(GetCacheChecksum());
    m_CacheLoad->SetPriority(GetThreadPriority());
    m_CacheLoad->StartCacheLoad();
}

void WWWCached::StartDownload(bool cache)
{
    ReleaseDownload();
    PrintConsole("starting www download: %s\n", m_URL.c_str());
    m_Download = WWW::Create(m_URL.c_str(), nullptr, 0, HeaderMap(), cache, GetCacheHash(), GetCacheChecksum());
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(GetThreadPriority());
    else
    {
        // No platform download here: the request ends with that as its error.
        SetError("No download is available for " + m_URL);
        m_Finished = true;
    }
}

void WWWCached::ReleaseDownload()
{
    if (m_Download != nullptr)
        WWW::Release(m_Download);
    m_Download = nullptr;
}

void WWWCached::ReleaseCacheLoad()
{
    if (m_CacheLoad != nullptr)
        m_CacheLoad->Release();
    m_CacheLoad = nullptr;
}

bool WWWCached::CacheLoadSucceeded() const
{
    return m_CacheLoad != nullptr && m_CacheLoad->IsDone() && m_CacheLoad->GetErrorCode() == kBundleErrorNone &&
           m_CacheLoad->GetBundleID() != 0;
}

const uint8_t* WWWCached::GetData()
{
    LogErrorF("%s", kDataRefused);
    return nullptr;
}
const uint8_t* WWWCached::GetPartialData()
{
    LogErrorF("%s", kDataRefused);
    return nullptr;
}
size_t WWWCached::GetSize()
{
    LogErrorF("%s", kDataRefused);
    return 0;
}
size_t WWWCached::GetPartialSize()
{
    LogErrorF("%s", kDataRefused);
    return 0;
}

double WWWCached::GetETA()
{
    if (m_DownloadedToCache || CacheLoadSucceeded())
        return 0.0;
    return m_Download != nullptr ? m_Download->GetETA() : 0.0;
}

float WWWCached::GetProgress()
{
    if (m_DownloadedToCache || CacheLoadSucceeded())
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

const char* WWWCached::GetError()
{
    // The request's own error comes first; until IsDownloadDone takes it over, a download's error
    // is passed through from the download itself.
    if (const char* own = WWW::GetError())
        return own;
    return m_Download != nullptr ? m_Download->GetError() : nullptr;
}

bool WWWCached::IsDataReady()
{
    if (const char* error = GetError())
    {
        LogErrorF("You are trying to load data from a www stream which had the following error when downloading.\n%s",
                  error);
        return false;
    }
    return m_Download != nullptr ? m_Download->IsDataReady() : true;
}

void WWWCached::SetThreadPriority(int priority)
{
    WWW::SetThreadPriority(priority);
    if (m_CacheLoad != nullptr)
        m_CacheLoad->SetPriority(priority);
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(priority);
}

// Answers for the current state and moves to the next one. Each switch returns false so that the
// next poll looks at the newly started load. A failure sets m_Finished but still answers false, so
// true comes one poll later.
bool WWWCached::IsDownloadDone()
{
    if (m_Finished)
        return true;
    if (m_Download == nullptr)
    {
        if (m_CacheLoad == nullptr || !m_CacheLoad->IsDone())
            return false;
        const int code = m_CacheLoad->GetErrorCode();
        if (code == kBundleErrorIncompatible || code == kBundleErrorFilesLoaded)
        {
            // Another download would not help: the bundle itself is refused.
            SetError(m_CacheLoad->GetErrorText());
            m_Finished = true;
            ReleaseCacheLoad();
            return false;
        }
        if (code != kBundleErrorNone || m_CacheLoad->GetBundleID() == 0)
        {
            // A ready cache gets a caching download the first time. If m_DownloadedToCache is
            // already set, the cache has missed right after being filled, so caching is given up
            // to avoid an endless round of download and load.
            StartDownload(m_DownloadedToCache ? false : GetCachingManager().GetCurrentCache().IsReady());
            ReleaseCacheLoad();
            return false;
        }
        AssetBundle* bundle = BundleOf(m_CacheLoad->GetBundleID());
        // The load reported an id but no bundle resolves from it: the request counts as done and
        // GetBundle gives 0.
        if (bundle == nullptr)
            return true;
        std::string message;
        const bool compatible = CheckRuntimeCompatibility(*bundle, m_URL, message);
        SetError(message);
        if (compatible)
            return true;
        m_Finished = true;
        return false;
    }
    if (!m_Download->IsDone())
        return false;
    const bool caching = m_Download->IsCached();
    const char* error = m_Download->GetError();
    // This download only served to fill the cache; its own bundle is not used, and the request
    // goes back to loading from the cache.
    if (caching && error == nullptr)
    {
        m_DownloadedToCache = true;
        PrintConsole("loading from cache: %s\n", m_URL.c_str());
        ReleaseDownload();
        StartCacheLoad();
        return false;
    }
    if (caching)
    {
        WWWStreamLoader* stream = m_Download->GetAssetBundleStream();
        if (stream != nullptr && !stream->GetErrorMessage().empty())
        {
            // The cache could not take the bundle: fetch it again without.
            StartDownload(false);
            return false;
        }
    }
    if (error == nullptr)
        return true; // the download's stream supplies the bundle
    // The text comes from the download, so it is recorded before the release.
    SetError(error);
    m_Finished = true;
    ReleaseDownload();
    return false;
}

void WWWCached::PumpCacheLoad()
{
    if (m_CacheLoad != nullptr)
        PreloadStep();
    ThreadSleep(kPollInterval);
}

// One wait is not enough: a finished caching download starts a cache load, and a missed cache load
// starts a download, so the loop polls again after each.
void WWWCached::BlockUntilDone()
{
    while (!IsDone())
    {
        if (m_Download != nullptr)
        {
            m_Download->BlockUntilDone();
            continue;
        }
        // A stopped preload manager never finishes the cache load.
        if (m_CacheLoad == nullptr || GetPreloadManager().IsStopping())
            return;
        PumpCacheLoad();
    }
}

void WWWCached::Cancel()
{
    if (m_Download != nullptr)
        m_Download->Cancel();
    // A cache load cannot just be dropped, as its bundle would stay loaded without an owner. It is
    // run to its end and the bundle unloaded, unless GetBundle has already handed it out.
    if (m_CacheLoad != nullptr && !m_BundleTaken)
    {
        while (!m_CacheLoad->IsDone() && !GetPreloadManager().IsStopping())
            PumpCacheLoad();
        if (CacheLoadSucceeded())
            if (AssetBundle* bundle = BundleOf(GetBundle()))
                UnloadAssetBundle(bundle, true);
    }
    m_Finished = true;
}

int32_t WWWCached::GetBundle()
{
    BlockUntilDone();
    if (m_Download != nullptr)
        return WWW::GetAssetBundle(m_Download);
    if (m_CacheLoad != nullptr)
    {
        // From here the bundle is the caller's, and Cancel leaves it loaded.
        m_BundleTaken = true;
        AssetBundle* bundle = BundleOf(m_CacheLoad->GetBundleID());
        return bundle != nullptr ? bundle->GetInstanceID() : 0;
    }
    return 0;
}

WWW* CreateWWWCached(const char* url, const Hash128& hash, uint32_t crc)
{
    return new WWWCached(url, hash, crc);
}

AssetBundle* GetDownloadedBundle(WWW* download)
{
    if (download == nullptr || !download->IsDone())
        return nullptr;
    // Type 2 is what WWWCached::GetType answers, which is what makes the cast valid. The request
    // is already done, so GetBundle has nothing to wait for.
    if (download->GetType() == 2)
        return BundleOf(static_cast<WWWCached*>(download)->GetBundle());
    return BundleOf(WWWGetAssetBundleInstanceID(download));
}

int32_t GetDownloadedBundleInstanceID(WWW* download)
{
    AssetBundle* bundle = GetDownloadedBundle(download);
    return bundle != nullptr ? bundle->GetInstanceID() : 0;
}
