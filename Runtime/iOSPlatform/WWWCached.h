#pragma once

// The cached asset-bundle download: no transport of its own. It loads the
// bundle from the bundle cache for its URL and version hash; when that
// misses it downloads through a platform download that writes the bundle
// into the cache, then loads from the cache again; when that fails too it
// downloads once more without caching and hands out that download's bundle.
// Its bytes are never handed out. Driven from the thread that polls it
// (normally the main thread); WaitUntilDone and Cancel pump the preload
// manager so that a cache load can complete.

#include <cstdint>
#include <string>

#include "Runtime/WebRequest/WWW.h"

class AssetBundle;
class AssetBundleLoadFromCacheAsyncOperation;

class WWWCached : public WWW
{
public:
    WWWCached(const char* url, const Hash128& hash, uint32_t crc);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override;
    size_t GetSize() override;
    size_t GetPartialSize() override;
    double GetETA() override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override { return 0.0f; }
    const char* GetError() override;
    const char* GetUrl() override { return m_URL.c_str(); }
    bool IsDataReady() override;
    void BlockUntilDone() override;
    int GetType() override { return 2; }
    void SetThreadPriority(int priority) override;
    bool IsDownloadDone() override;

    // The bundle, once done: the download's, or the cache load's (then
    // marked as taken); 0 for none.
    int32_t GetBundle();
    // The download in use, null for none (tests).
    WWW* GetDownload() const { return m_Download; }
    bool IsDownloadedToCache() const { return m_DownloadedToCache; }

protected:
    ~WWWCached() override;

private:
    void StartCacheLoad();
    void StartDownload(bool cache);
    void ReleaseDownload();
    void ReleaseCacheLoad();
    bool CacheLoadSucceeded() const;
    void PumpCacheLoad();

    std::string m_URL;
    bool m_DownloadedToCache = false;
    bool m_Finished = false;
    WWW* m_Download = nullptr;
    AssetBundleLoadFromCacheAsyncOperation* m_CacheLoad = nullptr;
    bool m_BundleTaken = false;
};

// A new cached download holding one reference for the caller.
WWW* CreateWWWCached(const char* url, const Hash128& hash, uint32_t crc);

// The bundle of a finished download, behind the managed assetBundle
// property: none while it runs; a cached download's own (GetBundle), else
// the one its bundle stream integrates; null unless that is an AssetBundle.
AssetBundle* GetDownloadedBundle(WWW* download);
// The same as an instance id, 0 for none: the accessor the iOS layer
// installs for WWW::GetAssetBundle.
int32_t GetDownloadedBundleInstanceID(WWW* download);
