#pragma once

// Load operations that turn a bundle archive into a registered AssetBundle:
// from a file (read in place, or converted when its blocks are streamed and
// compressed), from bytes in memory, from the bundle cache, and from a
// download fed in pieces. All are preload-manager operations: the slow step
// (conversion, cache look-up) runs on a background worker, or on the calling
// thread when none runs, and ends by queueing the operation with the preload
// manager; its main-thread step (mounting the archive, loading its
// serialized files, creating and registering the bundle) is the operation's
// IntegrateMainThread. File loads and downloads integrate on the thread that
// asks (CompleteNow) instead.
//
// A new operation holds two references: the creator's, and the one the
// pipeline drops after its worker step (CompleteNow for synchronous loads).

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Archives/ArchiveConverter.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Hash128.h"

class ArchiveStorageReader;
class AssetBundle;
class File;

enum AssetBundleLoadError
{
    kBundleErrorNone = 0,
    kBundleErrorCancelled = 1,
    kBundleErrorCRC = 2,
    kBundleErrorCache = 3,
    kBundleErrorNotABundle = 4,
    kBundleErrorNoSerializedData = 5,
    kBundleErrorIncompatible = 6,
    kBundleErrorFilesLoaded = 7,
    kBundleErrorRead = 8,
    kBundleErrorDecompress = 9,
};

// The mount prefix of an archive from the name of its first node, and the
// root under which its serialized files are named.
std::string GetArchiveMountPrefix(const std::string& firstNodeName);
std::string GetArchiveRootPath(const std::string& firstNodeName);
bool CheckRuntimeCompatibility(AssetBundle& bundle, const std::string& name, std::string& message);

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    AssetBundleLoadFromAsyncOperation();
    ~AssetBundleLoadFromAsyncOperation() override;

    // Done once an error is set, or once the preload manager finished it.
    bool IsDone() const override { return m_ErrorCode.load() != 0 || PreloadManagerOperation::IsDone(); }
    // The loading thread has nothing to do: the slow work ran on a worker.
    void Perform() override {}
    // Main thread: integrates the archive, logs a failure.
    void IntegrateMainThread() override;
    // Integrates on the calling thread, marks the operation done and drops
    // the pipeline's reference.
    void CompleteNow();

    void SetError(int code, const char* text = nullptr);
    int GetErrorCode() const { return m_ErrorCode.load(); }
    std::string GetErrorText();
    void LogError();

    int OpenArchive(const std::string& path, uint64_t offset);
    bool CheckCRC();
    bool IntegrateArchive();

    void SetCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }
    void DisableCompatibilityChecks() { m_CompatibilityChecks = false; }
    int32_t GetBundleID() const { return m_BundleID.load(); }
    // Handed to the background workers and bound for the preload manager's
    // queue (memory and cache loads).
    bool IsQueuedForIntegration() const { return m_QueuedForIntegration.load(std::memory_order_acquire); }

protected:
    void DropReader();
    void ReleaseDataFolder();
    bool CreateAssetBundle(const std::string& firstPath);
    bool CheckTypeCompatibility(const std::string& path, std::string& message);

    std::string m_DataFolder;
    bool m_Cached;
    bool m_UsesMemoryFileSystem;
    ArchiveStorageReader* m_Reader;
    std::atomic<int32_t> m_BundleID;
    uint32_t m_ExpectedCRC;
    std::atomic<int32_t> m_ErrorCode;
    std::string m_ErrorText;
    Mutex m_Mutex;
    std::string m_Name;
    bool m_CompatibilityChecks;
    std::atomic<bool> m_QueuedForIntegration;
    // The last archive open was refused without a message of the reader's
    // own (a header or block table it could not make sense of).
    bool m_OpenRefusedSilently = false;
};

class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation,
                                                public IArchiveStorageConverterListener
{
public:
    AssetBundleLoadFromStreamAsyncOperation();
    ~AssetBundleLoadFromStreamAsyncOperation() override;

    // 1 once the bundle exists; until then 0.9 x the conversion progress
    // plus 0.1 x the operation's own progress.
    float GetProgress() const override;
    // Also given to the converter's thread while it converts.
    void SetPriority(int priority) override;
    bool FeedData(const void* bytes, uint64_t size);
    bool FinishData();
    uint64_t GetConvertedArchiveSize() const;
    // The archive's total size from its header once the feeding thread has
    // read it; 0 before. Ask on the thread that feeds.
    uint64_t GetArchiveSizeHint() const;
    void SetThreadedConversion(bool threaded) { m_ThreadedConversion = threaded; }
    // The folder name under the current cache; empty: do not cache.
    void SetCacheName(const std::string& name) { m_CacheName = name; }
    const std::string& GetCacheName() const { return m_CacheName; }
    const std::string& GetDataFolder() const { return m_DataFolder; }

    // The cache side: look a bundle up, prepare a folder for the converter,
    // store the converted folder.
    bool TryLoadFromCache();
    bool PrepareCacheFolder();
    bool StoreInCache();

    bool OnHeaderRead(ArchiveConverter& converter, ArchiveStorageReader& reader) override;
    bool OnDirectoryKnown(ArchiveConverter& converter, ArchiveStorageReader& reader) override;

protected:
    bool FinishConversion();
    bool PrepareMemoryFolder(ArchiveStorageReader& reader);

    void CloseLockFile();

    ArchiveConverter* m_Converter;
    File* m_LockFile;
    std::string m_CacheName;
    // Written by the worker, read by the main thread.
    std::atomic<float> m_ConversionProgress;
    bool m_ThreadedConversion;
    uint64_t m_ConvertedSize;
};

class AssetBundleLoadFromFileAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    explicit AssetBundleLoadFromFileAsyncOperation(const std::string& path, uint64_t offset = 0);
    // Opens or converts on the calling thread, then integrates.
    void LoadNow();

private:
    void ConvertFile();
    std::string m_Path;
    uint64_t m_Offset;
};

class AssetBundleLoadFromMemoryAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    AssetBundleLoadFromMemoryAsyncOperation();
    // Feeds the bytes; the conversion is finished on a background worker,
    // or here when none runs, and the operation queued for integration.
    void FeedAll(const void* bytes, uint64_t size);

private:
    static void FinishOnWorker(void* operation);
};

class AssetBundleLoadFromCacheAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    AssetBundleLoadFromCacheAsyncOperation(const std::string& url, const Hash128& hash);
    // Looks the bundle up on a background worker (here when none runs) and
    // queues the operation. A miss ends done, with no error and no bundle.
    void StartCacheLoad();

private:
    static void LoadFromCacheOnWorker(void* operation);
    std::string m_URL;
    Hash128 m_Hash;
};

// Synchronous load of a bundle file; null on failure (logged).
AssetBundle* LoadAssetBundleFromFile(const std::string& path, uint32_t crc = 0, uint64_t offset = 0);
// The operation holds a reference for the caller, which must Release it.
AssetBundleLoadFromMemoryAsyncOperation* LoadAssetBundleFromMemoryAsync(const void* bytes, uint64_t size,
                                                                        uint32_t crc = 0);

// The wait of the managed AssetBundleCreateRequest: drives the preload
// manager's per-frame update on the calling (main) thread until the
// operation is done; an operation bound for the preload manager's queue is
// also integrated (its error logged) before this returns.
void WaitForAssetBundleLoad(AssetBundleLoadFromAsyncOperation& operation);

// Unloads a bundle: unregisters it, closes its serialized files (destroying
// what was loaded from them when asked), destroys the bundle, unmounts its
// archive and releases its data folder.
void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects);
