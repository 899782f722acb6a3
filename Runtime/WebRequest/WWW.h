#pragma once

// The engine's native download object: what every variant shares (error
// text, response-header text, thread priority, the bundle-cache parameters,
// a reference count) and the stream loader that decodes an asset bundle
// while it is still downloading. The platform's variant supplies the
// transfer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "Runtime/Utilities/Hash128.h"
#include "Runtime/WebRequest/WebRequestHeaders.h"

// The asset-bundle stream loader as the WWW sees it (the platform layer
// implements it).
class WWWStreamLoader
{
public:
    // Failed, or its last bytes were fed and the per-frame update finished it.
    virtual bool IsFinished() const = 0;
    virtual bool HasFailed() const = 0;
    virtual std::string GetErrorMessage() const = 0;
    virtual bool IsStoredInCache() const = 0;
    virtual void SetPriority(int priority) = 0;
    // The archive's total size from its header, 0 before it is known.
    virtual uint64_t GetSizeHint() const = 0;
    virtual void ReleaseFromWWW() = 0;

protected:
    ~WWWStreamLoader() = default;
};

class WWW
{
public:
    WWW(bool forCache, const Hash128& cacheHash, uint32_t cacheChecksum);
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    // With a stream loader its finished test, else IsDownloadDone.
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Null when there is no error; a failed stream loader's message and the
    // URL when nothing else was set.
    virtual const char* GetError();
    virtual void SetError(const std::string& text);
    virtual const char* GetUrl() = 0;
    virtual std::string GetResponseHeaders();
    virtual bool IsDataReady() = 0;
    virtual void BlockUntilDone() = 0;
    virtual int GetType() = 0;
    virtual WWWStreamLoader* GetAssetBundleStream() { return m_StreamLoader.load(std::memory_order_acquire); }
    virtual bool IsCached();
    virtual int GetThreadPriority() { return m_ThreadPriority.load(); }
    virtual void SetThreadPriority(int priority);
    virtual void* GetAssociatedObject() { return m_AssociatedObject; }
    virtual void SetAssociatedObject(void* object) { m_AssociatedObject = object; }
    virtual bool IsDownloadDone() = 0;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    static void Release(WWW* www);
    // With cancel the transfer is aborted before the reference goes.
    static void Release(WWW* www, bool cancel);

    // A new platform download holding one reference for the caller, through
    // the installed platform functions; null while none are installed. A
    // post length below 0 means no body. A body limit other than 0 is this
    // download's own: a body past it is cut off with the limit's error (0
    // keeps the download buffer's default limit). A low-speed time-out
    // above 0 is the connection's own, in seconds (0: the process default).
    static WWW* Create(const char* url, const void* postData, int postLength, const HeaderMap& headers,
                       bool forCache, const Hash128& cacheHash, uint32_t cacheChecksum, uint64_t bodyLimit = 0,
                       long lowSpeedSeconds = 0);
    // A new cached asset-bundle download (kind 2) holding one reference for
    // the caller, through the installed platform functions; null while none
    // are installed.
    static WWW* CreateCached(const char* url, const Hash128& hash, uint32_t crc);
    // Whether the data may be read now: false while the download runs, and
    // false with the logged error text after an error.
    static bool HasDownloadedOrMayBlock(WWW* www);
    // The asset bundle the download loaded, as its instance id (0 for none or
    // while the data may not be read).
    static int32_t GetAssetBundle(WWW* www);
    // The total size the stream loader read from the archive header, or 0.
    static uint64_t GetStreamSizeHint(WWW* www);

    bool IsForCache() const { return m_ForCache; }
    const Hash128& GetCacheHash() const { return m_CacheHash; }
    uint32_t GetCacheChecksum() const { return m_CacheChecksum; }

protected:
    virtual ~WWW();

    // Set on the transfer's thread, read on the owner's.
    std::atomic<WWWStreamLoader*> m_StreamLoader{nullptr};
    bool m_StreamExamined = false;
    uint64_t m_BytesFed = 0;
    std::string m_ResponseHeaderText;

private:
    void* m_AssociatedObject = nullptr;
    std::recursive_mutex m_Lock;
    std::string m_Error;
    bool m_ForCache;
    Hash128 m_CacheHash;
    uint32_t m_CacheChecksum;
    std::atomic<int> m_ThreadPriority{2};
    std::atomic<int32_t> m_RefCount{1};
};

// What the platform layer above supplies: its download object and the
// asset bundle a download streamed into. Installed at process entry.
struct WWWPlatformFunctions
{
    WWW* (*create)(const char* url, const void* postData, int postLength, const HeaderMap& headers, bool forCache,
                   const Hash128& cacheHash, uint32_t cacheChecksum, uint64_t bodyLimit, long lowSpeedSeconds) = nullptr;
    int32_t (*getAssetBundleInstanceID)(WWW* www) = nullptr;
    WWW* (*createCached)(const char* url, const Hash128& hash, uint32_t crc) = nullptr;
};
void InstallWWWPlatformFunctions(const WWWPlatformFunctions& functions);
const WWWPlatformFunctions& GetWWWPlatformFunctions();

// Seconds left: max(expected - received, 0) / (received / elapsed), the
// elapsed time counting at least 0.1 s.
double EstimateRemainingTime(uint32_t received, uint32_t expected, double startTime);
