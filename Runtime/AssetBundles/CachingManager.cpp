/*
 * Keeps an index of the cached bundle folders, ordered by last use, and evicts the oldest when
 * space is needed. Opening a cache reads its stored expiration and can start a thread that
 * measures the folders and fills the index; later updates, evictions and queries share that index
 * under the cache's mutex. The ready flag says that indexing is over and also serves to stop it
 * early. A process-wide manager, created on first request, owns the current cache and replaces it
 * as a whole.
 */
#include "Runtime/AssetBundles/CachingManager.h"

// Sections: folder names; the cache (opening, the index thread, the index,
// space and eviction, cleaning); the caching manager.

#include <algorithm>
#include <atomic>

#include "Runtime/AssetBundles/CacheInternal.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Sha1HexString.h"

namespace
{
// The largest signed 64-bit value, in effect no limit, so the free disk space is what bounds
// GetSpaceFree by default.
const uint64_t kDefaultMaximumBytes = 9223372036854775807ull;
const int32_t kDefaultExpirationDelay = 12960000; // 150 days

// Compares nothing but the time. Folders with equal times are equivalent to the set, so a given
// folder has to be searched for by path.
bool EarlierUse(const CacheEntry& a, const CacheEntry& b)
{
    return a.lastUsed < b.lastUsed;
}
} // namespace

// ---- folder names -----------------------------------------------------------------

std::string Cache::GetBundleFolderName(const std::string& address, const Hash128& hash)
{
    // Folders and query strings of the address do not matter; each version
    // hash gets a folder of its own.
    size_t slash = address.rfind('/');
    // For files/ui.bundle?v=2 the name comes to ui.bundle; a valid hash is then appended as hex
    // before the whole is hashed.
    std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
    size_t query = name.find('?');
    if (query != std::string::npos)
        name.resize(query);
    if (hash.IsValid())
        name += BytesToHexString(hash.bytes, sizeof(hash.bytes));
    return Sha1HexString(name.data(), name.size());
}

// ---- the cache ------------------------------------------------------------------------

Cache::Cache()
    : m_Expiration(2147483647), m_BytesUsed(0), m_MaximumBytes(kDefaultMaximumBytes),
      m_ExpirationDelay(kDefaultExpirationDelay), m_Ready(true), m_Entries(&EarlierUse)
{
}

Cache::~Cache()
{
    // ReadIndex checks this flag before each folder and stops when it is true. The thread works on
    // this object's members, so it must have ended before they are destroyed.
    m_Ready.store(true);
    m_IndexThread.WaitForExit(true);
}

std::string Cache::GetFolderPath(const std::string& relativePath, bool create) const
{
    std::string folder = GetCachePath(m_CacheName, false);
    std::string path = relativePath.empty() ? folder : AppendPathName(folder, relativePath);
    return create ? CreateCacheFolder(path) : path;
}

// The name is set before the info file is looked up, because the folder path is built from it. The
// expiration starts as now plus the delay and is replaced by the stored one if that can be read.
// Without startIndex the index keeps its former content.
void Cache::Open(const std::string& name, bool startIndex)
{
    // A second Open first stops the index of the first.
    m_Ready.store(true);
    m_IndexThread.WaitForExit(true);

    m_CacheName = name;
    m_Expiration = GetCacheTime() + m_ExpirationDelay;
    int64_t expiration = m_Expiration;
    ReadCacheInfo(GetFolderPath("", false), &expiration, nullptr);
    m_Expiration = expiration;
    if (!startIndex)
    {
        m_Ready.store(true);
        return;
    }
    // Must be false before the thread runs, or ReadIndex would stop at its first folder.
    m_Ready.store(false);
    {
        // Indexing adds to both, so they start empty; otherwise folders from an earlier index
        // would be counted again.
        Mutex::AutoLock lock(m_Mutex);
        m_BytesUsed = 0;
        m_Entries.clear();
    }
    m_IndexThread.SetName("ReadCacheIndex");
    m_IndexThread.Run(&Cache::ReadIndexThread, this);
}

void* Cache::ReadIndexThread(void* cache)
{
    static_cast<Cache*>(cache)->ReadIndex();
    return nullptr;
}

void Cache::ReadIndex()
{
    for (const std::string& path : ListFolder(GetFolderPath("", false)))
    {
        if (m_Ready.load())
            break;
        // Files beside the bundle folders (the cache's own "__info") are
        // not entries.
        if (IsDirectoryAtPath(path))
            AddFolder(path, GetFolderSize(path));
        if (m_IndexThread.IsQuitSignaled())
            break;
    }
    // WriteCacheInfo takes this mutex again, so it has to be lockable twice by one thread. The
    // summary is written once the walk ends, even when it was cut short.
    Mutex::AutoLock lock(m_Mutex);
    WriteCacheInfo(false);
    m_Ready.store(true);
}

void Cache::WaitForIndex()
{
    // Passes false where the stopping calls pass true: this one lets the index run to its end.
    m_IndexThread.WaitForExit(false);
}

void Cache::InsertEntry(const CacheEntry& entry)
{
    // A multiset inserts after the entries that compare equal.
    m_Entries.insert(entry);
}

// Deletes the folder if it has expired, otherwise adds it to the index. At time 20000000 with the
// default delay the limit is 7040000: a last use of 7000000 is deleted, 7040000 is kept. A folder
// without a readable time keeps 0, does not expire here and sorts first for eviction. Nothing
// checks for an earlier entry, so adding a folder twice counts its size twice.
void Cache::AddFolder(const std::string& folderPath, uint64_t size)
{
    int64_t lastUsed = 0;
    ReadBundleInfo(folderPath, &lastUsed, nullptr);
    if (lastUsed > 0 && lastUsed < GetCacheTime() - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(folderPath);
        return;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_BytesUsed += size;
    InsertEntry(CacheEntry{folderPath, size, lastUsed});
}

void Cache::UpdateTimestamp(const std::string& folderPath, int64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->folderPath != folderPath)
            continue;
        // The set is ordered by time, so an entry cannot be changed in place; it is copied, erased
        // and inserted at its new position. An unknown folder changes nothing, and the folder's
        // info file is not touched.
        CacheEntry entry = *it;
        m_Entries.erase(it);
        entry.lastUsed = time;
        InsertEntry(entry);
        return;
    }
}

void Cache::MarkInUse(const std::string& folderPath)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.insert(folderPath);
}

// Marks are not counted: one call here ends the use, however often MarkInUse was called for the
// folder.
void Cache::MarkUnused(const std::string& folderPath)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.erase(folderPath);
}

bool Cache::IsInUse(const std::string& folderPath)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_InUse.count(folderPath) != 0;
}

uint64_t Cache::GetBytesUsed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

std::vector<CacheEntry> Cache::GetEntries()
{
    Mutex::AutoLock lock(m_Mutex);
    return std::vector<CacheEntry>(m_Entries.begin(), m_Entries.end());
}

void Cache::WriteCacheInfo(bool refreshExpiration)
{
    std::string folder = GetFolderPath("", false);
    // A cache whose folder does not exist yet is left without one.
    if (!IsDirectoryAtPath(folder))
        return;
    Mutex::AutoLock lock(m_Mutex);
    if (refreshExpiration)
        m_Expiration = GetCacheTime() + m_ExpirationDelay;
    // The first entry is the least recently used, thanks to the set's order; an empty index writes
    // 0.
    WriteCacheInfoFile(folder, m_Expiration, m_Entries.empty() ? 0 : m_Entries.begin()->lastUsed);
}

// ---- space and eviction -------------------------------------------------------------------

// The counters are read under the lock: the index thread adds to them.
uint64_t Cache::GetSpaceFree()
{
    Mutex::AutoLock lock(m_Mutex);
    return GetSpaceFreeLocked();
}

// The caller must hold the mutex. With a limit of 100, 30 used and 50 free on disk the result is
// 50; if the disk cannot be asked, it is 70. Usage above the limit gives 0 instead of wrapping.
uint64_t Cache::GetSpaceFreeLocked()
{
    uint64_t room = m_MaximumBytes > m_BytesUsed ? m_MaximumBytes - m_BytesUsed : 0;
    std::string root = GetCachePath("", true);
    uint64_t disk = 0;
    if (!root.empty() && GetCacheDiskSpace(root, disk))
        return std::min(room, disk);
    return room;
}

bool Cache::FreeSpace(uint64_t bytes)
{
    return Evict(bytes, false);
}

bool Cache::FreeSpaceForDownload(uint64_t bytes)
{
    return Evict(bytes, true);
}

// Walks from the oldest entry until enough is available. With a limit of 100, 90 used and 30
// wanted, the room is 10; evicting a folder of 25 leaves 65 used and a room of 35, which is
// enough. For a download the start value also respects the disk, and evicted sizes are added to it
// without asking the disk again. A false result does not bring back what was evicted on the way.
bool Cache::Evict(uint64_t bytes, bool forDownload)
{
    Mutex::AutoLock lock(m_Mutex);
    auto room = [this]() { return m_MaximumBytes > m_BytesUsed ? m_MaximumBytes - m_BytesUsed : 0; };
    uint64_t available = forDownload ? GetSpaceFreeLocked() : room();
    if (available >= bytes)
        return true;
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        FileEntry folder(it->folderPath.c_str());
        // Deletion stands last, so it is tried after the folder proved to be present, unmarked and
        // unlocked. A folder that fails any of these stays in the index and the walk goes on.
        bool evicted = folder.IsDirectory() && m_InUse.count(it->folderPath) == 0 && !folder.IsFileLocked() &&
                       DeleteFileOrDirectory(it->folderPath);
        if (!evicted)
        {
            ++it;
            continue;
        }
        uint64_t size = it->folderBytes;
        m_BytesUsed = m_BytesUsed > size ? m_BytesUsed - size : 0;
        available = forDownload ? available + size : room();
        it = m_Entries.erase(it);
        if (available >= bytes)
            return true;
    }
    return false;
}

bool Cache::Clean()
{
    // The thread is waited for before the mutex is taken; it needs that mutex to finish, so the
    // other order could block both.
    if (!m_Ready.load())
        m_IndexThread.WaitForExit(true);
    Mutex::AutoLock lock(m_Mutex);
    if (!m_InUse.empty())
        return false;
    std::string folder = GetFolderPath("", false);
    FileEntry entry(folder.c_str());
    // A folder that does not exist counts as removed, and the index is still reset.
    bool removed = !entry.Exists() || (!entry.IsFileLocked() && DeleteFileOrDirectory(folder));
    if (!removed)
        return false;
    m_BytesUsed = 0;
    m_Entries.clear();
    return true;
}

// ---- the caching manager --------------------------------------------------------------------

CachingManager::CachingManager() : m_CurrentCache(nullptr), m_CachingEnabled(false), m_CompressCachedBundles(true) {}

CachingManager::~CachingManager()
{
    DeleteObjectWithLabel(m_CurrentCache, kMemFile);
}

// Opens the cache twice. The first time loads the name and expiration without indexing, so that an
// existing folder can get a renewed expiration; the second reads that back and starts the index.
// The previous cache is deleted first, so pointers to it end here.
void CachingManager::SetCurrentCache(const std::string& name, uint64_t maximumBytes)
{
    DeleteObjectWithLabel(m_CurrentCache, kMemFile);
    m_CurrentCache = nullptr;
    Cache* cache = NewWithLabel<Cache>(kMemFile);
    m_CurrentCache = cache;
    // The name is needed for the folder before Open sets it again.
    cache->Open(name, false);
    if (IsDirectoryAtPath(GetCachePath(name, false)))
        cache->WriteCacheInfo(true);
    // Set before the index thread starts.
    cache->SetMaximumBytes(maximumBytes);
    cache->Open(name, true);
}

void CachingManager::Initialize()
{
    DeleteObjectWithLabel(m_CurrentCache, kMemFile);
    m_CurrentCache = nullptr;
    SetCurrentCache("Shared", kDefaultMaximumBytes);
    CleanCachingTempFolder();
    m_CachingEnabled = true;
    m_CompressCachedBundles = true;
}

namespace
{
std::atomic<CachingManager*> g_Manager{nullptr};
Mutex& ManagerCreationMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}
} // namespace

CachingManager& GetCachingManager()
{
    CachingManager* manager = g_Manager.load(std::memory_order_acquire);
    if (manager != nullptr)
        return *manager;
    Mutex::AutoLock lock(ManagerCreationMutex());
    // Checked again under the mutex, as another thread may have created the manager during the
    // wait.
    manager = g_Manager.load(std::memory_order_acquire);
    if (manager == nullptr)
    {
        manager = NewWithLabel<CachingManager>(kMemFile);
        manager->Initialize();
        // Published after Initialize, so other threads do not meet a half-built manager.
        // Initialize must not call GetCachingManager, which would still find null and start over.
        g_Manager.store(manager, std::memory_order_release);
    }
    return *manager;
}

// The next GetCachingManager call builds a new manager; references obtained earlier are dead after
// this.
void ResetCachingManagerForTests()
{
    Mutex::AutoLock lock(ManagerCreationMutex());
    DeleteObjectWithLabel(g_Manager.exchange(nullptr), kMemFile);
}
