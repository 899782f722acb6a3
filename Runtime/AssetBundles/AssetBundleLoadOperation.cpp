/*
 * Opens a bundle archive, checks it, mounts it and turns its serialized files into a registered
 * AssetBundle. An archive that can be read in place goes straight through OpenArchive; other data
 * is pushed through FeedData and FinishData, which convert it into a `__data` file in a cache or
 * memory folder and open that. Either way the result is an open m_Reader, which IntegrateArchive
 * mounts and CreateAssetBundle hands to the bundle with the data folder. Failures travel through
 * SetError, where the first one wins, and integration logs it. Until the hand-over the operation
 * owns the reader and the folder, and its destructor releases them.
 */
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/AssetBundleFileSystem.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/BackgroundWorkers.h"
#include "Runtime/AssetBundles/CacheInternal.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Strings/StringUtilities.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// Each text whole on one line, so a user's log line can be found here.
// clang-format off
const char kFilesLoadedText[] = "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already loaded.";
// This text and the next two replace the default message of kBundleErrorIncompatible when the
// exact cause is known. Like the default messages they go through Format, so each must hold
// exactly one %s.
const char kRuntimeIncompatibleText[] = "The AssetBundle '%s' could not be loaded because it is not compatible with this newer version of the Zazav runtime. Rebuild the AssetBundle to fix this error.";
const char kScriptsIncompatibleText[] = "The AssetBundle '%s' could not be loaded because it references scripts that are not compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.";
const char kClassesIncompatibleText[] = "The AssetBundle '%s' could not be loaded because it contains run-time classes of incompatible version. Rebuild the AssetBundle to fix this error.";
// clang-format on

const char* DefaultMessage(int code)
{
    // Every text returned here must contain exactly one %s, because SetError passes it to Format
    // with the bundle name as the sole argument.
    switch (code)
    {
    case kBundleErrorCancelled:
        return "Cancelled loading AssetBundle '%s'.";
    case kBundleErrorCRC:
        return "AssetBundle '%s' has invalid crc!";
    case kBundleErrorCache:
        return "Failed to initialize cache for the AssetBundle '%s'.";
    case kBundleErrorNotABundle:
        return "The '%s' file is not a valid AssetBundle.";
    case kBundleErrorNoSerializedData:
        return "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.";
    case kBundleErrorIncompatible:
        return "The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.";
    case kBundleErrorFilesLoaded:
        return kFilesLoadedText;
    case kBundleErrorRead:
        return "Failed to read data for the AssetBundle '%s'.";
    case kBundleErrorDecompress:
        return "Failed to decompress data for the AssetBundle '%s'.";
    default:
        return "The AssetBundle '%s' can't be loaded because of internal error.";
    }
}

std::string Format(const char* format, const std::string& a)
{
    // The first call only measures. The second writes n characters plus the terminator, which
    // lands on the string's own terminating null. A formatting failure (negative n) gives an empty
    // string.
    int n = std::snprintf(nullptr, 0, format, a.c_str());
    std::string out(size_t(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, a.c_str());
    return out;
}

std::string CRCMismatchText(uint32_t expected, uint32_t computed, const std::string& name)
{
    // Two 32-bit values take at most 8 hex digits each, so with the 13 characters between them and
    // the terminator 30 bytes are enough. The name has no length limit and is therefore appended
    // outside the buffer. For 0x1a2b and 0xff the text reads "Provided 1a2b, calculated ff from
    // data".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%x, calculated %x", expected, computed);
    return std::string("CRC Mismatch. Provided ") + buffer + " from data. Will not load AssetBundle '" + name + "'";
}

// Upper limit for one piece that ConvertFile reads and feeds, so a large file is never held in
// memory whole.
const uint64_t kFileFeedSize = 131072;
} // namespace

std::string GetArchiveMountPrefix(const std::string& name)
{
    // "CAB-12" gives "CAB-12/", while "BuildPlayer-Level1.sharedAssets" loses its extension and
    // gives "BuildPlayer-Level1/". Any other name gets no prefix, so its files sit directly under
    // "archive:/".
    if (BeginsWith(name.c_str(), "CustomAssetBundle") || BeginsWith(name.c_str(), "CAB"))
        return name + "/";
    if (BeginsWith(name.c_str(), "BuildPlayer"))
        return DeletePathNameExtension(GetLastPathNameComponent(name)) + "/";
    return std::string();
}

std::string GetArchiveRootPath(const std::string& name)
{
    // Must use the same prefix that IntegrateArchive sets on the reader, or the paths built from
    // this root would not match the mounted files.
    return "archive:/" + GetArchiveMountPrefix(name);
}

bool CheckRuntimeCompatibility(AssetBundle& bundle, const std::string& name, std::string& message)
{
    // Any nonzero value passes. Zero is also what CreateAssetBundle writes into a bundle it had to
    // make up, so such a bundle is refused here while the checks are on.
    message.clear();
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    message = Format(kRuntimeIncompatibleText, name);
    return false;
}

// ---------------------------------------------------------------------------

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation()
    : m_Cached(false), m_UsesMemoryFileSystem(false), m_Reader(nullptr), m_BundleID(0), m_ExpectedCRC(0),
      m_ErrorCode(0), m_CompatibilityChecks(true), m_QueuedForIntegration(false)
{
    // The pipeline's reference, dropped after the worker step.
    AddRef();
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    // Both calls do nothing after a successful load, because CreateAssetBundle has moved the
    // reader and the folder to the bundle by then.
    DropReader();
    ReleaseDataFolder();
}

void AssetBundleLoadFromAsyncOperation::DropReader()
{
    if (m_Reader != nullptr)
    {
        m_Reader->Release();
        m_Reader = nullptr;
    }
}

void AssetBundleLoadFromAsyncOperation::ReleaseDataFolder()
{
    // An empty folder name means there is nothing to release: none was prepared, or the bundle has
    // taken it over.
    if (m_DataFolder.empty())
        return;
    // A cached folder stays on disk for later loads and is only marked unused; any other folder is
    // temporary and is deleted.
    if (m_Cached)
        GetCachingManager().MarkUnused(m_DataFolder);
    else
        DeleteFileOrDirectory(m_DataFolder);
    // Comes after the deletion, since a folder under "mem:/" needs the memory file system to still
    // be there. It balances the acquire in PrepareMemoryFolder.
    if (m_UsesMemoryFileSystem)
        GetFileSystem()->ReleaseMemoryFileSystem();
    m_UsesMemoryFileSystem = false;
    m_DataFolder.clear();
}

void AssetBundleLoadFromAsyncOperation::SetError(int code, const char* text)
{
    // The exchange succeeds only while the code is still 0, so the first error keeps its code and
    // text. Callers rely on this: a general decompress error set on the way out does not hide a
    // CRC or cache error set deeper down.
    int expected = 0;
    if (code == 0 || !m_ErrorCode.compare_exchange_strong(expected, code))
        return;
    Mutex::AutoLock lock(m_Mutex);
    // A given text is stored as it is and not treated as a format, so percent signs in it do no
    // harm.
    m_ErrorText = text != nullptr ? std::string(text) : Format(DefaultMessage(code), m_Name);
}

std::string AssetBundleLoadFromAsyncOperation::GetErrorText()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_ErrorText;
}

void AssetBundleLoadFromAsyncOperation::LogError()
{
    int code = m_ErrorCode.load();
    // Cancelling is the caller's own wish, so it is not reported as an error.
    if (code == 0 || code == kBundleErrorCancelled)
        return;
    Mutex::AutoLock lock(m_Mutex);
    LogErrorF("%s", m_ErrorText.c_str());
}

int AssetBundleLoadFromAsyncOperation::OpenArchive(const std::string& path, uint64_t offset)
{
    // Returns 0 with m_Reader left open, 1 when the archive must be converted first, and -1 on
    // failure. In the last two cases m_Reader is null again, which FeedData requires before it
    // accepts data.
    DropReader();
    m_Reader = ArchiveStorageReader::Create();
    const int opened = m_Reader->OpenArchive(path.c_str(), offset);
    // A positive result means that the reader logged nothing itself, and LoadNow then supplies a
    // message. A CRC failure further down leaves this false, because CheckCRC sets its own error.
    m_OpenRefusedSilently = opened > 0;
    if (opened != 0)
    {
        DropReader();
        return -1;
    }
    bool directReadable = m_Reader->IsDirectoryKnown() && !m_Reader->HasStreamedCompressedBlocks();
    if (!directReadable)
    {
        DropReader();
        return 1;
    }
    if (!CheckCRC())
    {
        DropReader();
        return -1;
    }
    // Only after CheckCRC, which still reads the whole content through the reader.
    m_Reader->ReleaseFile();
    return 0;
}

bool AssetBundleLoadFromAsyncOperation::CheckCRC()
{
    // An expected value of 0 means that no check was asked for.
    if (m_ExpectedCRC == 0)
        return true;
    // The checksum covers the uncompressed content of all blocks, so it does not depend on how the
    // archive is compressed.
    uint64_t total = 0;
    for (const ArchiveBlock& block : m_Reader->GetBlocks())
        total += block.uncompressedSize;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The content is read in pieces of at most 32768 bytes, with the checksum carried from one to
    // the next: 70000 bytes are read as 32768, 32768 and 4464.
    buffer.resize_uninitialized(size_t(std::min<uint64_t>(total, 32768)));
    uint32_t crc = 0;
    uint64_t position = 0;
    while (position < total)
    {
        uint64_t read = 0;
        uint64_t want = std::min<uint64_t>(total - position, buffer.size());
        // A failed or empty read ends the loop instead of repeating forever. The checksum then
        // covers only the part read so far, and the comparison below decides.
        if (!m_Reader->ReadAt(position, want, buffer.data(), &read) || read == 0)
            break;
        crc = ComputeCRC32(buffer.data(), size_t(read), crc);
        position += read;
    }
    if (crc == m_ExpectedCRC)
        return true;
    SetError(kBundleErrorCRC, CRCMismatchText(m_ExpectedCRC, crc, m_Name).c_str());
    return false;
}

bool AssetBundleLoadFromAsyncOperation::CheckTypeCompatibility(const std::string& path, std::string& message)
{
    message.clear();
    // Finds the file only after its stream is loaded, so IntegrateArchive calls this after its
    // loading loop. A path without a file counts as compatible.
    SerializedFile* file = GetPersistentManager()->SerializedFileForPath(path);
    // A file with type trees is read through them, whatever the classes are now.
    if (file == nullptr || file->HasTypeTrees() || file->GetTypes().empty())
        return true;
    // Without build settings every hash the player knows is zero.
    const BuildSettings* settings = GetBuildSettingsIfExists();
    const TypeRecord* behaviour = TypeRegistry::FindTypeByName("MonoBehaviour");
    for (const SerializedType& t : file->GetTypes())
    {
        const bool script = behaviour != nullptr && t.type != nullptr && t.type == behaviour;
        // Stays at its default when there are no settings or the entry's class is unknown, so a
        // file entry with a real hash then counts as a mismatch.
        Hash128 expected;
        if (settings != nullptr)
        {
            // All scripts share the class MonoBehaviour, so they are told apart by script ID;
            // other types are looked up by their class.
            if (script)
            {
                Hash128 key;
                std::memcpy(key.bytes, t.scriptID, sizeof(key.bytes));
                expected = settings->GetScriptHash(key);
            }
            else if (t.type != nullptr)
                expected = settings->GetRuntimeClassHash(t.type);
        }
        Hash128 stored;
        std::memcpy(stored.bytes, t.typeHash, sizeof(stored.bytes));
        if (expected == stored)
            continue;
        // The first mismatch decides the message; later types are not looked at.
        message = Format(script ? kScriptsIncompatibleText : kClassesIncompatibleText, m_Name);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromAsyncOperation::IntegrateArchive()
{
    // Reached with an error when feeding, conversion or opening failed or the load was cancelled.
    // Nothing is mounted then, and the caller logs the error.
    if (m_ErrorCode.load() != 0)
    {
        DropReader();
        return false;
    }
    // No reader and no error means that nothing was found to load, as after a cache miss. It fails
    // without setting an error, so nothing is logged.
    if (m_Reader == nullptr)
        return false;
    const std::vector<ArchiveNode>& nodes = m_Reader->GetNodes();
    std::vector<std::string> paths;
    if (!nodes.empty())
    {
        // The prefix has to be set before AddArchive mounts the reader. The first node's name
        // decides it for the whole archive.
        m_Reader->SetMountPrefix(GetArchiveMountPrefix(nodes[0].path));
        std::string root = GetArchiveRootPath(nodes[0].path);
        for (const ArchiveNode& node : nodes)
            if ((node.flags & kNodeHoldsSerializedFile) != 0)
                paths.push_back(AppendPathName(root, node.path));
    }
    if (paths.empty())
    {
        SetError(kBundleErrorNoSerializedData);
        return false;
    }
    PersistentManager* pm = GetPersistentManager();
    // Held from the check for open streams until the last file is loaded and checked, so that no
    // other thread taking this lock can open one of the same paths in between. Each exit below has
    // to unlock it.
    pm->Lock();
    for (const std::string& path : paths)
        if (pm->IsStreamOpen(path))
        {
            pm->Unlock();
            SetError(kBundleErrorFilesLoaded);
            return false;
        }
    GetAssetBundleFileSystem()->AddArchive(m_Reader);
    // Undoes a partial integration in reverse: it closes the first `loaded` streams, then unmounts
    // the archive they read from. The reader stays with the operation, whose destructor releases
    // it.
    auto fail = [&](const char* text, size_t loaded)
    {
        SetError(kBundleErrorIncompatible, text);
        for (size_t i = 0; i < loaded; ++i)
            pm->UnloadStream(paths[i], true);
        GetAssetBundleFileSystem()->RemoveArchive(m_Reader);
        pm->Unlock();
        return false;
    };
    // If the second of three files fails, i is 1 and only paths[0] is unloaded. The null text
    // selects the default message.
    for (size_t i = 0; i < paths.size(); ++i)
        if (!pm->LoadExternalStream(paths[i], paths[i], 256))
            return fail(nullptr, i);
    if (m_CompatibilityChecks)
        for (const std::string& path : paths)
        {
            std::string message;
            if (!CheckTypeCompatibility(path, message))
                return fail(message.c_str(), paths.size());
        }
    pm->Unlock();
    // The AssetBundle object is looked for in the first serialized file only.
    return CreateAssetBundle(paths[0]);
}

bool AssetBundleLoadFromAsyncOperation::CreateAssetBundle(const std::string& firstPath)
{
    PersistentManager* pm = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    // Tries the two local IDs in order and stops at the first whose type is an AssetBundle, even
    // if the object itself can't be loaded. Checking the type first avoids loading an unrelated
    // object.
    for (int64_t localID : {int64_t(1), int64_t(2)})
    {
        const TypeRecord* type = pm->SerializedTypeForPathAndLocalID(firstPath, localID);
        if (type == nullptr || !IsDerivedFrom(type, TypeOf<AssetBundle>()))
            continue;
        Object* object = PPtr<Object>(pm->InstanceIDForPathAndLocalID(firstPath, localID));
        if (object != nullptr && object->Is<AssetBundle>())
            bundle = static_cast<AssetBundle*>(object);
        break;
    }
    // Without a usable object an empty bundle is created to own the archive. Its compatibility
    // value of 0 makes the check below refuse it, so it survives only with the checks disabled.
    if (bundle == nullptr)
    {
        bundle = static_cast<AssetBundle*>(
            Object::CreateByType(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
        bundle->Reset();
        bundle->AfterLoad(4);
        bundle->m_RuntimeCompatibility = 0;
    }
    // The reader and the folder change owner before the compatibility check, so on refusal a
    // single UnloadAssetBundle cleans up everything. Clearing the members here keeps the
    // operation's destructor from releasing them a second time.
    bundle->m_ArchiveReader = m_Reader;
    m_Reader = nullptr;
    bundle->m_DataFolder = m_DataFolder;
    bundle->m_Cached = m_Cached;
    bundle->m_UsesMemoryFileSystem = m_UsesMemoryFileSystem;
    m_DataFolder.clear();
    m_UsesMemoryFileSystem = false;
    std::string message;
    if (m_CompatibilityChecks && !CheckRuntimeCompatibility(*bundle, m_Name, message))
    {
        SetError(kBundleErrorIncompatible, message.c_str());
        UnloadAssetBundle(bundle, true);
        return false;
    }
    GetAssetBundleManager().RegisterBundle(bundle);
    // Stored last: a nonzero ID tells GetProgress and the caller that the bundle is registered.
    m_BundleID.store(bundle->GetInstanceID());
    return true;
}

void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    if (!IntegrateArchive())
        LogError();
}

void AssetBundleLoadFromAsyncOperation::CompleteNow()
{
    if (!IntegrateArchive())
        LogError();
    // Integrated here rather than by the preload manager: done all the same.
    SetStatus(kPreloadPerformed);
    SetStatus(kPreloadDone);
    // Drops the pipeline's reference, which may be the last one, so no member may be touched after
    // it.
    Release();
}

// ---------------------------------------------------------------------------

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation()
    : m_Converter(nullptr), m_LockFile(nullptr), m_ConversionProgress(0.0f), m_ThreadedConversion(true),
      m_ConvertedSize(0)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    // The converter's output lies in the data folder, so it goes first. The base destructor
    // releases the folder afterwards.
    delete m_Converter;
    CloseLockFile();
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress() const
{
    // With the conversion half done and the base progress at 0 this gives 0.45.
    if (m_BundleID.load() != 0)
        return 1.0f;
    return 0.9f * m_ConversionProgress.load() + 0.1f * PreloadManagerOperation::GetProgress();
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int priority)
{
    PreloadManagerOperation::SetPriority(priority);
    // The worker that finishes the conversion takes the converter out under
    // the mutex before it waits for it.
    Mutex::AutoLock lock(m_Mutex);
    if (m_Converter != nullptr)
        m_Converter->SetThreadPriority(priority);
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetConvertedArchiveSize() const
{
    // This is the converter's estimate taken in OnHeaderRead, not the size of the written file; it
    // is 0 until the header has been read.
    return m_ConvertedSize;
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetArchiveSizeHint() const
{
    // Falls back to 0 once FinishConversion has taken the converter.
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedData(const void* bytes, uint64_t size)
{
    // Data is refused after an error and also once an archive is open, since the conversion is
    // over by then.
    if (m_ErrorCode.load() != 0 || m_Reader != nullptr)
        return false;
    // The converter is created by the first call, even one with size 0, so SetThreadedConversion
    // has no effect after that. The mutex is needed because SetPriority may look at the pointer
    // from another thread.
    if (m_Converter == nullptr)
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Converter = new ArchiveConverter(this, m_ThreadedConversion);
        m_Converter->SetThreadPriority(GetPriority());
    }
    if (size != 0 && m_Converter->Feed(bytes, size) < 0)
    {
        // Has no effect if OnHeaderRead or OnDirectoryKnown has already set a more exact error.
        SetError(kBundleErrorDecompress);
        return false;
    }
    m_ConversionProgress = m_Converter->GetProgress();
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishData()
{
    if (m_ErrorCode.load() != 0 || m_Reader != nullptr)
        return false;
    if (FinishConversion())
    {
        m_ConversionProgress = 1.0f;
        return true;
    }
    SetError(kBundleErrorDecompress);
    return false;
}

void AssetBundleLoadFromStreamAsyncOperation::CloseLockFile()
{
    if (m_LockFile == nullptr)
        return;
    m_LockFile->Close();
    delete m_LockFile;
    m_LockFile = nullptr;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishConversion()
{
    ArchiveConverter* converter;
    {
        // Taking the pointer out under the mutex makes this function the sole owner, so
        // SetPriority can't reach a converter that is being finished or deleted. A second call
        // finds null and fails.
        Mutex::AutoLock lock(m_Mutex);
        converter = m_Converter;
        m_Converter = nullptr;
    }
    if (converter == nullptr)
        return false;
    uint32_t crc = 0;
    bool finished = converter->Finish(&crc);
    delete converter;
    // An empty folder means that OnHeaderRead never prepared an output, for example because the
    // data ended before the header was complete.
    if (!finished || m_DataFolder.empty())
        return false;
    std::string data = AppendPathName(m_DataFolder, "__data");
    if (m_ExpectedCRC != 0)
    {
        // A checksum of 0 from the converter is treated as not computed. Opening the written file
        // makes OpenArchive run CheckCRC over it, and the reader is dropped again before the
        // folder is stored.
        if (crc == 0)
        {
            if (OpenArchive(data, 0) != 0)
                return false;
            DropReader();
        }
        else if (crc != m_ExpectedCRC)
        {
            SetError(kBundleErrorCRC, CRCMismatchText(m_ExpectedCRC, crc, m_Name).c_str());
            return false;
        }
        // Already verified, so the final OpenArchive below does not read the whole content a
        // second time.
        m_ExpectedCRC = 0;
    }
    if (!StoreInCache())
        return false;
    // The path is built again because it must follow m_DataFolder as StoreInCache leaves it.
    return OpenArchive(AppendPathName(m_DataFolder, "__data"), 0) == 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryFolder(ArchiveStorageReader& reader)
{
    // A bundle converted into memory is not stored in the cache afterwards.
    m_CacheName.clear();
    // Each acquire needs one release: right here on failure, otherwise through
    // m_UsesMemoryFileSystem by whoever owns the folder in the end.
    GetFileSystem()->AcquireMemoryFileSystem();
    const std::vector<ArchiveNode>& nodes = reader.GetNodes();
    std::string base = AppendPathName("mem:/", nodes.empty() ? std::string("ZazavAssetBundle") : nodes[0].path);
    // The unique subfolder keeps two loads of the same bundle from writing to the same `__data`
    // file.
    std::string folder = CreateDirectoryRecursive(base) ? CreateUniqueTemporaryFolder(base, 100) : std::string();
    if (!folder.empty())
    {
        m_DataFolder = folder;
        m_Cached = false;
        m_UsesMemoryFileSystem = true;
        return true;
    }
    GetFileSystem()->ReleaseMemoryFileSystem();
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnHeaderRead(ArchiveConverter& converter, ArchiveStorageReader& reader)
{
    m_ConvertedSize = converter.GetEstimatedOutputSize();
    // The cache is tried first and memory is the fallback. Only when both fail is the load given
    // up.
    bool cacheFolder = PrepareCacheFolder();
    if (!cacheFolder && !PrepareMemoryFolder(reader))
    {
        SetError(kBundleErrorCache);
        return false;
    }
    if (cacheFolder)
    {
        // Held locked while written, so the start-up clean-up leaves it.
        SetFileFlags(m_DataFolder, 3, 3);
        m_LockFile = new File();
        if (!m_LockFile->Open(AppendPathName(m_DataFolder, "__lock"), kFileOpenWrite) ||
            !m_LockFile->Lock(kFileLockExclusive))
        {
            // The folder stays in m_DataFolder, so the destructor releases it.
            CloseLockFile();
            SetError(kBundleErrorCache);
            return false;
        }
    }
    bool lz4 = GetCachingManager().GetCompressCachedBundles();
    if (!converter.OpenOutput(AppendPathName(m_DataFolder, "__data").c_str(), lz4 ? 2 : 0, lz4 ? 131072 : 0))
    {
        SetError(kBundleErrorDecompress);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnDirectoryKnown(ArchiveConverter&, ArchiveStorageReader& reader)
{
    // Stops the conversion as soon as the directory shows no serialized file, instead of
    // converting everything only for IntegrateArchive to refuse it.
    for (const ArchiveNode& node : reader.GetNodes())
        if ((node.flags & kNodeHoldsSerializedFile) != 0)
            return true;
    SetError(kBundleErrorNotABundle);
    return false;
}

// ---------------------------------------------------------------------------

AssetBundleLoadFromFileAsyncOperation::AssetBundleLoadFromFileAsyncOperation(const std::string& path, uint64_t offset)
    : m_Path(path), m_Offset(offset)
{
    // Error messages name the bundle by its path.
    m_Name = path;
}

void AssetBundleLoadFromFileAsyncOperation::ConvertFile()
{
    if (!FileExists(m_Path))
        return;
    uint64_t length = GetFileLength(m_Path);
    // Also protects the unsigned subtraction below, which would wrap around for an offset beyond
    // the end.
    if (length <= m_Offset)
        return;
    // Must be set before the first FeedData, which hands it to the new converter. The load is
    // synchronous, so a thread of its own would gain nothing.
    m_ThreadedConversion = false;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(size_t(std::min<uint64_t>(length, kFileFeedSize)));
    uint64_t position = m_Offset;
    while (true)
    {
        // A file of 300000 bytes read from offset 0 is fed as 131072, 131072 and 37856 bytes; the
        // next piece is 0 and ends the loop.
        uint64_t piece = std::min<uint64_t>(length - position, buffer.size());
        // A failed read ends the feeding just like the end of the file, and FinishData then
        // decides whether the data was complete.
        if (piece == 0 || !ReadFromFile(m_Path, buffer.data(), position, piece))
        {
            FinishData();
            return;
        }
        position += piece;
        if (!FeedData(buffer.data(), piece))
            return;
    }
}

void AssetBundleLoadFromFileAsyncOperation::LoadNow()
{
    const int opened = OpenArchive(m_Path, m_Offset);
    if (opened == 1)
        ConvertFile();
    else if (opened < 0 && m_OpenRefusedSilently)
        // A whole file on disk whose header or block table does not parse is
        // damaged: say so once instead of ending without a word.
        SetError(kBundleErrorRead);
    // Runs after failures too, because it logs the error and drops the pipeline's reference.
    CompleteNow();
}

AssetBundle* LoadAssetBundleFromFile(const std::string& path, uint32_t crc, uint64_t offset)
{
    AssetBundleLoadFromFileAsyncOperation* operation =
        NewWithLabel<AssetBundleLoadFromFileAsyncOperation>(kMemAsyncOperation, path, offset);
    // Has to come before LoadNow, which checks the CRC while it opens or converts the archive.
    operation->SetCRC(crc);
    operation->LoadNow();
    // The ID is read while the creator's reference still keeps the operation alive; it is 0 after
    // a failure. The bundle outlives the operation because it owns the reader and the folder by
    // now.
    Object* object = PPtr<Object>(operation->GetBundleID());
    operation->Release();
    return object != nullptr && object->Is<AssetBundle>() ? static_cast<AssetBundle*>(object) : nullptr;
}

// ---------------------------------------------------------------------------

AssetBundleLoadFromMemoryAsyncOperation::AssetBundleLoadFromMemoryAsyncOperation()
{
    m_Name = "Memory";
}

void AssetBundleLoadFromMemoryAsyncOperation::FinishOnWorker(void* userData)
{
    AssetBundleLoadFromMemoryAsyncOperation* operation =
        static_cast<AssetBundleLoadFromMemoryAsyncOperation*>(userData);
    if (operation->GetErrorCode() != kBundleErrorCancelled)
        operation->FinishData();
    // Queued after a failure or cancellation as well, since integration is what completes the
    // operation. The pipeline's reference is dropped only after queueing, so the operation can't
    // vanish before that.
    GetPreloadManager().AddToQueue(operation);
    operation->Release();
}

void AssetBundleLoadFromMemoryAsyncOperation::FeedAll(const void* bytes, uint64_t size)
{
    // Created here, on the main thread, before a worker queues into it.
    PreloadManager& preload = GetPreloadManager();
    // Set before the work is scheduled, so a caller that waits right after this returns knows
    // there is something to wait for.
    m_QueuedForIntegration.store(true, std::memory_order_release);
    if (FeedData(bytes, size))
    {
        // Without running workers the step runs here: a load is never left
        // unscheduled.
        BackgroundWorkers::Get().Schedule(&FinishOnWorker, this);
        // Nothing may touch the operation after Schedule: FinishOnWorker may already have dropped
        // the pipeline's reference.
        return;
    }
    // Integration logs the error and completes the operation.
    preload.AddToQueue(this);
    // FinishOnWorker never runs on this path, so its reference is dropped here.
    Release();
}

AssetBundleLoadFromMemoryAsyncOperation* LoadAssetBundleFromMemoryAsync(const void* bytes, uint64_t size, uint32_t crc)
{
    // Null input gives no operation at all. Other failures are reported through the returned
    // operation.
    if (bytes == nullptr)
        return nullptr;
    AssetBundleLoadFromMemoryAsyncOperation* operation =
        NewWithLabel<AssetBundleLoadFromMemoryAsyncOperation>(kMemAsyncOperation);
    operation->SetCRC(crc);
    operation->FeedAll(bytes, size);
    return operation;
}

// ---------------------------------------------------------------------------

void WaitForAssetBundleLoad(AssetBundleLoadFromAsyncOperation& operation)
{
    // Only memory and cache loads go through the preload manager; the
    // others complete on the caller's thread, and there is nothing to drive.
    if (!operation.IsQueuedForIntegration())
        return;
    // IsDone alone is not enough: it turns true as soon as an error is set, before the main-thread
    // step has logged it. The status shows that this step is over too.
    auto finished = [&] { return operation.IsDone() && operation.GetStatus() == kPreloadDone; };
    while (!finished())
    {
        PreloadManager& preload = GetPreloadManager();
        // A stopped manager takes nothing new: what it did not finish never
        // will be.
        if (preload.IsStopping())
            return;
        preload.UpdatePreloading();
        // Checked again after the update so that a load finished by it returns without another
        // sleep.
        if (!finished())
            ThreadSleep(0.001);
    }
}
