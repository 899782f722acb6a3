#pragma once

// The asset-bundle cache. Downloaded bundles are kept in folders of their
// own under <Library>/ZazavCache/<cache name>, named by a SHA-1 of the
// bundle's file name and version hash. A background thread indexes the
// folders (size, last use); expired folders are deleted as they are found,
// the least recently used ones are evicted when room is needed, and folders
// in use by loaded bundles are never deleted. Downloads are written into
// private folders under <Library>/ZazavCache/Temp, whose "__lock" file is
// held locked while they are written.
//
// The folder layout and both "__info" files persist across runs and are
// read and written exactly as other versions of the player do.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Hash128.h"

struct CacheEntry
{
    std::string folderPath;
    uint64_t folderBytes;
    int64_t lastUsed; // seconds since the epoch; 0 when the folder had no readable time
};

class Cache
{
public:
    Cache();
    // Stops the index thread first (it ends at the next folder).
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    static std::string GetBundleFolderName(const std::string& address, const Hash128& hash);

    void Open(const std::string& name, bool startIndex);
    // The cache folder joined with a relative path (the folder itself when
    // empty); with create, the folder is made when missing ("" on failure).
    std::string GetFolderPath(const std::string& relativePath, bool create) const;

    void AddFolder(const std::string& folderPath, uint64_t size);
    void UpdateTimestamp(const std::string& folderPath, int64_t time);
    void MarkInUse(const std::string& folderPath);
    void MarkUnused(const std::string& folderPath);
    uint64_t GetSpaceFree();
    bool FreeSpace(uint64_t bytes);
    bool FreeSpaceForDownload(uint64_t bytes);
    bool Clean();
    void WriteCacheInfo(bool refreshExpiration);

    // Waits for the index thread to end (tests; the cached download polls
    // IsReady instead).
    void WaitForIndex();
    bool IsReady() const { return m_Ready.load(); }
    uint64_t GetBytesUsed();
    std::vector<CacheEntry> GetEntries();
    bool IsInUse(const std::string& folderPath);
    void SetMaximumBytes(uint64_t bytes) { m_MaximumBytes = bytes; }
    uint64_t GetMaximumBytes() const { return m_MaximumBytes; }
    int64_t GetExpiration() const { return m_Expiration; }
    int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    const std::string& GetName() const { return m_CacheName; }

private:
    static void* ReadIndexThread(void* cache);
    void ReadIndex();
    void InsertEntry(const CacheEntry& entry); // under m_Mutex
    uint64_t GetSpaceFreeLocked();
    bool Evict(uint64_t bytes, bool forDownload);

    std::string m_CacheName;
    int64_t m_Expiration;
    uint64_t m_BytesUsed;
    uint64_t m_MaximumBytes;
    int32_t m_ExpirationDelay;
    Thread m_IndexThread;
    Mutex m_Mutex;
    // Also a stop request for the index thread; whoever sets it to stop the
    // thread joins it before relying on the index.
    std::atomic<bool> m_Ready;
    std::multiset<CacheEntry, bool (*)(const CacheEntry&, const CacheEntry&)> m_Entries;
    std::set<std::string> m_InUse;
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();

    void Initialize();
    void SetCurrentCache(const std::string& name, uint64_t maximumBytes);
    Cache& GetCurrentCache() { return *m_CurrentCache; }
    void MarkUnused(const std::string& folderPath) { m_CurrentCache->MarkUnused(folderPath); }
    bool IsCachingEnabled() const { return m_CachingEnabled; }
    bool GetCompressCachedBundles() const { return m_CompressCachedBundles; }

private:
    Cache* m_CurrentCache;
    bool m_CachingEnabled;
    bool m_CompressCachedBundles;
};

// Created and initialised on first call; published only once initialised.
CachingManager& GetCachingManager();
// Tests only: destroys the manager so the next call starts afresh.
void ResetCachingManagerForTests();

// ---- paths and files of the cache ----

// <Library>/ZazavCache, or "" when the platform reports no Library folder.
std::string GetCacheRoot();
std::string GetCachePath(const std::string& name, bool create);

// The cache info file in `folder`: true when valid. The expiration is
// delivered whenever the file has a first line.
bool ReadCacheInfo(const std::string& folder, int64_t* expiration, int64_t* thirdValue);
// A bundle folder's info file. The last-use time is delivered as soon as
// line 1 is negative and line 2 exists.
bool ReadBundleInfo(const std::string& folder, int64_t* lastUsed, std::vector<std::string>* files);
// Bytes written, 0 on failure.
uint32_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& files, int64_t time);
uint32_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& files);
uint64_t GetFolderSize(const std::string& path);
// `base` followed by a fresh GUID, created; "" when an attempt fails to
// create it or every attempt finds its name taken.
std::string CreateUniqueTemporaryFolder(const std::string& base, int attempts);
std::string GetCachingTempDirectory();
bool MoveCacheFolder(const std::string& from, const std::string& to);
void CleanCachingTempFolder();

// Seconds since the epoch; tests may replace the clock (0 restores it).
int64_t GetCacheTime();
void SetCacheTimeForTests(int64_t seconds);
// Tests: the device's free space as the cache sees it (0 asks the device).
void SetCacheDiskSpaceForTests(uint64_t bytes);
// Tests: make the platform appear to report no Library folder.
void SetLibraryFolderReportedForTests(bool reported);
