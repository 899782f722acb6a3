/*
 * Maps files and the local ids inside them to process-wide instance ids, opens serialized files on
 * demand and turns their entries into live objects. A load creates an object, enters it in a table
 * of loading objects, reads its data and then reads the objects its references produced.
 * Integration moves the batch into the live-object map and wakes it. The load mutex guards id
 * tables, streams and reading; the integration mutex guards the loading table and is taken after
 * the load mutex when both are needed.
 */
#include "Runtime/Serialize/PersistentManager.h"

// Sections: creation, path names, id table, files, reading one object,
// whole files, integration, queries.

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_set>

#include <sparsehash/dense_hash_map>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/InstanceIDHash.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/ScalarConverters.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Strings/StringUtilities.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/PerThreadPointerSlot.h"

// Answers IsDestroyed without scanning the list of destroyed ids. RecordDestroyed adds to both,
// and ReleaseStream deletes both.
struct DestroyedLocalIDSet
    : std::unordered_set<int64_t, std::hash<int64_t>, std::equal_to<int64_t>, LabelAllocator<int64_t, kMemSerialization>>
{
};

// The library's defaults are the sizing wanted here: 32 buckets at start,
// rebuilt larger past half load, smaller below a fifth (never under 32).
namespace
{
// Null until set. Without the binder ProduceObject skips the script step; without the query
// ScriptNameOfReference returns false.
BehaviourScriptBinder g_BehaviourScriptBinder = nullptr;
ScriptClassNameQuery g_ScriptClassNameQuery = nullptr;
bool ScriptNameOfReference(const SerializedScriptReference& script, std::string& fullName);
} // namespace

// The loading table's hash keeps neighbouring ids in neighbouring buckets: a
// whole file's ids are one run of every second number, which then fills
// every second bucket in order instead of costing a cache miss per entry.
// Half the buckets of a run stay free, so that ids of another run landing
// there find a bucket at the next probe; the bits above a window of 2^21
// ids are mixed in, so that runs far apart do not land on the same buckets.
struct LoadingIDHash
{
    size_t operator()(int32_t id) const
    {
        const uint32_t v = uint32_t(id);
        // Below 2^21, which is 2097152, the shift gives 0 and an id is its own hash, so 1002, 1004
        // and 1006 lie two buckets apart. The sum is taken in 32 bits and may wrap.
        return size_t(v + (v >> 21) * 0x9E3779B1u);
    }
};

struct LoadingObjectMap
    : google::dense_hash_map<int32_t, LoadingEntry, LoadingIDHash, std::equal_to<int32_t>,
                             LabelAllocator<std::pair<const int32_t, LoadingEntry>, kMemSTL>>
{
    // The table marks its free and erased buckets with these two keys, so an object with either id
    // cannot be stored; FindOrProduceLoadingEntry turns them away through IsStorableKey.
    static constexpr int32_t kEmptyKey = -1;
    static constexpr int32_t kDeletedKey = -2;
    static constexpr size_t kStartBuckets = 32;

    LoadingObjectMap()
    {
        set_empty_key(kEmptyKey);
        set_deleted_key(kDeletedKey);
    }
    static bool IsStorableKey(int32_t id) { return id != kEmptyKey && id != kDeletedKey; }
    // The id's first probe slot: the hash spreads a file's ids over the
    // whole table, so each new entry would otherwise wait for memory.
    void Prefetch(int32_t id)
    {
        size_t buckets = bucket_count();
        if (buckets == 0)
            return;
        // The bucket count is a power of two, so the mask finds the bucket a lookup starts at:
        // hash 1002 among 32 buckets gives 10.
        const value_type* slot = &*begin(LoadingIDHash()(id) & (buckets - 1));
#if defined(__x86_64__)
        // GCC drops __builtin_prefetch of this address (into the table).
        asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(slot)));
#else
        __builtin_prefetch(slot, 1);
#endif
    }
    // Empties the map back to its starting size (the library's clear() would
    // go down to 4 buckets).
    void Reset()
    {
        if (empty() && bucket_count() == kStartBuckets)
            return;
        // After the swap the old buckets belong to the local map and are freed when it goes out of
        // scope.
        LoadingObjectMap fresh;
        swap(fresh);
    }
};

namespace
{
// Null while no manager exists; the hooks below check it on every call.
PersistentManager* g_Manager = nullptr;

// The result serves only as a lookup key; the name keeps its first spelling in m_Names.
std::string ToLower(const std::string& s)
{
    std::string r(s);
    for (char& c : r)
        c = ToLowerAscii(c);
    return r;
}

bool IsBuiltinResourcesName(const std::string& path)
{
    return StrICmp(path.c_str(), "library/zazav default resources") == 0 ||
           StrICmp(path.c_str(), "library/zazav editor resources") == 0;
}

// Loads a companion image completely; null when the file is absent.
dynamic_array<uint8_t>* LoadResourceImage(const std::string& path)
{
    if (!FileExists(path))
        return nullptr;
    uint64_t length = GetFileLength(path);
    dynamic_array<uint8_t>* image = NewWithLabel<dynamic_array<uint8_t>>(kMemResource, kMemResource);
    // Left uninitialized because the read below fills it.
    image->resize_uninitialized(size_t(length));
    // A short or failed read is logged but the image is still returned, so null tells the caller
    // only that the file is absent.
    if (image->size() != length || (length != 0 && !ReadFromFile(path, image->data(), 0, length)))
        LogErrorF("Resource image couldn't be loaded completely");
    return image;
}

// ---- global manager hooks --------------------------------------------------

int32_t HookInstanceIDForPath(const char* path, int64_t localID)
{
    // Gives the path a stream index if it had none, and returns 0 without a manager.
    return g_Manager != nullptr ? g_Manager->InstanceIDForPathAndLocalID(path, localID) : 0;
}
void HookLoadInstanceIDs(const int32_t* ids, size_t count)
{
    if (g_Manager == nullptr)
        return;
    // LoadObjects only reads; the objects go live in IntegrateAll.
    g_Manager->LoadObjects(ids, count);
    g_Manager->IntegrateAll();
}
int HookLoadFileCompletely(const char* path)
{
    // LoadFileCompletely returns true when there was no file to load, so the hook gives 0 after a
    // load and 1 without a file or a manager.
    return g_Manager != nullptr && !g_Manager->LoadFileCompletely(path) ? 0 : 1;
}
const GlobalManagerLoadHooks kLoadHooks = {&HookInstanceIDForPath, &HookLoadInstanceIDs, &HookLoadFileCompletely,
                                           nullptr};
} // namespace

// ---- creation --------------------------------------------------------------

PersistentManager* CreatePersistentManager()
{
    // The old manager has to go first: its destructor clears the scalar converters and the script
    // name callback that the new constructor sets.
    DestroyPersistentManager();
    g_Manager = NewWithLabel<PathNamePersistentManager>(kMemManager, 2);
    SetPersistentObjectProvider(g_Manager);
    SetSerializedReferenceResolver(g_Manager);
    SetGlobalManagerLoadHooks(&kLoadHooks);
    return g_Manager;
}

void DestroyPersistentManager()
{
    if (g_Manager == nullptr)
        return;
    // The hooks are taken away before the manager is deleted. The resolver and provider are reset
    // only if they still point to this manager, so a replacement set meanwhile is left in place.
    SetGlobalManagerLoadHooks(nullptr);
    if (GetSerializedReferenceResolver() == g_Manager)
        SetSerializedReferenceResolver(nullptr);
    if (GetPersistentObjectProvider() == g_Manager)
        SetPersistentObjectProvider(nullptr);
    DeleteObjectWithLabel(g_Manager, kMemManager);
    g_Manager = nullptr;
}

PersistentManager* GetPersistentManager()
{
    return g_Manager;
}

const GlobalManagerLoadHooks& GetPersistentManagerLoadHooks()
{
    return kLoadHooks;
}

// The loading table is defined in this file alone, so the manager holds a reference to a heap
// copy, which the destructor deletes.
PersistentManager::PersistentManager(int cacheBlockCount)
    : m_CacheBlockCount(cacheBlockCount), m_LoadingObjects(*NewWithLabel<LoadingObjectMap>(kMemSerialization))
{
    RegisterScalarConverters();
    SetScriptNameForReference(&ScriptNameOfReference);
}

PersistentManager::~PersistentManager()
{
    Mutex::AutoLock lock(m_LoadMutex);
    for (StreamEntry& s : m_Streams)
        ReleaseStream(s, true);
    // The converters were registered by the constructor.
    ClearScalarConverters();
    SetScriptNameForReference(nullptr);
    DeleteObjectWithLabel(&m_LoadingObjects, kMemSerialization);
}

void LoadProgress::Step()
{
    // Clamped, so extra steps cannot push progress past scale. With total 4 and scale 0.5 the
    // first step reports 0.125 and the fourth 0.5; a total of 0 reports 1.
    done = std::min(done + 1.0f, total);
    if (progress != nullptr)
        *progress = total == 0.0f ? 1.0f : done * scale / total;
}

// ---- path names ------------------------------------------------------------

int PersistentManager::StreamIndexForPath(const char* path, bool create)
{
    return StreamIndexForPath(std::string(path != nullptr ? path : ""), create);
}

// The arrays grow together with m_Names, so one index means the same file in each. Slots are not
// removed when a file closes, which keeps indexes valid in ids and reference tables.
void PersistentManager::AddStreamSlot()
{
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// Names differing only in case share one index, and the spelling seen first is the one kept.
// Without create an unknown name gives -1 and nothing is added.
int PathNamePersistentManager::StreamIndexForPath(const std::string& path, bool create)
{
    std::string key = ToLower(path);
    auto it = m_IndexByLowerName.find(key);
    if (it != m_IndexByLowerName.end())
        return it->second;
    if (!create)
        return -1;
    int index = int(m_Names.size());
    m_Names.push_back(path);
    m_IndexByLowerName.emplace(key, index);
    AddStreamSlot();
    return index;
}

std::string PathNamePersistentManager::PathForStreamIndex(int index)
{
    // An index out of range gives an empty name, which GetStream takes as having no file to open.
    return index >= 0 && size_t(index) < m_Names.size() ? m_Names[size_t(index)] : std::string();
}

CoreString PathNamePersistentManager::PathForStreamIndexCore(int index)
{
    return CoreString(PathForStreamIndex(index).c_str());
}

// ---- id table --------------------------------------------------------------

int32_t PersistentManager::IdentifierToInstanceID(int32_t fileIndex, int64_t localID)
{
    // Looks in the active range, then in the file's reserved block, then in the table, and last
    // hands out a new id. A reference therefore gets an id even before the file of its target is
    // open.
    Mutex::AutoLock lock(m_LoadMutex);
    if (fileIndex == -1)
        return 0;
    // Only local ids inside the range computed for the file map into it: any
    // other (a reference to an object the file does not hold) takes an id of
    // its own below, so it can never name another object.
    if (m_RangeFileIndex != -1 && fileIndex == m_RangeFileIndex && localID >= 0 &&
        localID <= (int64_t(m_RangeLastID) - m_RangeFirstID) / 2)
        return int32_t(int64_t(m_RangeFirstID) + 2 * localID);
    // With base 1000 and span 5, local ids 1 to 5 give 1002 to 1010. A forgotten local id falls
    // through to the table and gets a new id there, so its old id does not come back.
    if (!m_IDBlocks.empty())
        if (IDBlock* b = FindIDBlockOfFile(fileIndex))
            if (localID >= 1 && localID <= b->span && (b->forgotten.empty() || b->forgotten.count(localID) == 0))
                return int32_t(int64_t(b->base) + 2 * localID);
    auto it = m_IDByIdentifier.find(Identifier(fileIndex, localID));
    if (it != m_IDByIdentifier.end())
        return it->second;
    if (m_HighestInstanceID > INT32_MAX - 2)
        return 0; // ids are spent; nothing more can be mapped
    // New ids, ranges and blocks all advance this one counter, which is what keeps them from
    // overlapping.
    m_HighestInstanceID += 2;
    int32_t id = m_HighestInstanceID;
    // The two maps mirror each other; whoever adds to or erases from one must do the same to the
    // other.
    m_IDByIdentifier.emplace(Identifier(fileIndex, localID), id);
    m_IdentifierByID.emplace(id, Identifier(fileIndex, localID));
    return id;
}

bool PersistentManager::InstanceIDToIdentifier(int32_t id, int32_t& fileIndex, int64_t& localID)
{
    Mutex::AutoLock lock(m_LoadMutex);
    // The inverse of the range formula: with a first id of 1002, id 1012 is local id 5.
    if (m_RangeFileIndex != -1 && id >= m_RangeFirstID && id <= m_RangeLastID)
    {
        fileIndex = m_RangeFileIndex;
        localID = (int64_t(id) - m_RangeFirstID) / 2;
        return true;
    }
    // Ids from a block have no entries in the maps below, so this arithmetic is the only way back
    // to their file.
    if (!m_IDBlocks.empty())
        if (IDBlock* b = FindIDBlockOfID(id))
        {
            fileIndex = b->fileIndex;
            localID = (int64_t(id) - b->base) / 2;
            return true;
        }
    auto it = m_IdentifierByID.find(id);
    if (it == m_IdentifierByID.end())
    {
        // The outputs are set on failure too; AppendSerializedType passes them on as they are.
        fileIndex = -1;
        localID = 0;
        return false;
    }
    fileIndex = it->second.first;
    localID = it->second.second;
    return true;
}

PersistentManager::IDBlock* PersistentManager::FindIDBlockOfFile(int32_t fileIndex)
{
    // A file has one block at most, because ReserveIDBlock refuses a second.
    for (IDBlock& b : m_IDBlocks)
        if (b.fileIndex == fileIndex)
            return &b;
    return nullptr;
}

// Only ids the block still gives out: a forgotten one belongs to no file.
PersistentManager::IDBlock* PersistentManager::FindIDBlockOfID(int32_t id)
{
    for (IDBlock& b : m_IDBlocks)
    {
        // With base 1000 and span 3 the block owns 1002, 1004 and 1006; 1003 fails the parity test
        // and 1008 lies past the span.
        int64_t offset = int64_t(id) - b.base;
        if (offset <= 0 || (offset & 1) != 0 || offset / 2 > b.span)
            continue;
        // Blocks do not overlap, so no other one can own the id and the search can stop.
        if (!b.forgotten.empty() && b.forgotten.count(offset / 2) != 0)
            return nullptr;
        return &b;
    }
    return nullptr;
}

// For a file none of whose objects has an id yet, and whose local ids are
// dense enough that the block is not mostly holes. Local id n gets
// base + 2n: the ids one-by-one assignment in local id order would give a
// file of local ids 1 to n.
void PersistentManager::ReserveIDBlock(int32_t fileIndex, int64_t largest, int64_t count)
{
    // For 10 objects the largest local id may be 1064, which limits the ids lost to holes. This
    // test stands before the sum, so largest is already bounded when it is doubled.
    if (fileIndex < 0 || count <= 0 || largest < 1 || largest > 4 * count + 1024 ||
        int64_t(m_HighestInstanceID) + 2 * largest > int64_t(INT32_MAX) - 2 || FindIDBlockOfFile(fileIndex))
        return;
    // The table is ordered by file and then local id, so the first entry from the lowest local id
    // onwards shows whether the file has any. One is enough to refuse, or its object would have
    // two ids.
    auto first = m_IDByIdentifier.lower_bound(Identifier(fileIndex, INT64_MIN));
    if (first != m_IDByIdentifier.end() && first->first.first == fileIndex)
        return;
    IDBlock b;
    b.fileIndex = fileIndex;
    // The base is the last id in use, and local id 1 lands two above it. From 1000 with a largest
    // local id of 5, the counter moves to 1010.
    b.base = m_HighestInstanceID;
    b.span = largest;
    m_HighestInstanceID = int32_t(int64_t(b.base) + 2 * largest);
    m_IDBlocks.push_back(std::move(b));
}

bool PersistentManager::InstanceIDToFileAndLocalID(int32_t id, FileAndLocalID& out)
{
    return InstanceIDToIdentifier(id, out.fileIndex, out.localID);
}

int32_t PersistentManager::LocalToInstanceIDInFile(int32_t fileIndex, int32_t localFileID, int64_t pathID)
{
    Mutex::AutoLock lock(m_LoadMutex);
    // Path id 0 is the null reference, whatever file it names.
    if (pathID == 0)
        return 0;
    int32_t global = fileIndex;
    // File number 0 is the file itself. Other numbers go through the table filled when the file
    // was opened; a number missing there gives 0.
    if (localFileID != 0)
    {
        if (fileIndex < 0 || size_t(fileIndex) >= m_LocalToGlobal.size())
            return 0;
        auto it = m_LocalToGlobal[size_t(fileIndex)].find(localFileID);
        if (it == m_LocalToGlobal[size_t(fileIndex)].end())
            return 0;
        global = it->second;
    }
    return IdentifierToInstanceID(global, pathID);
}

int32_t PersistentManager::LocalToInstanceID(int32_t localFileID, int64_t pathID)
{
    // Has meaning only while a file is being read. Otherwise the active index is -1 and the result
    // is 0.
    return LocalToInstanceIDInFile(m_ActiveReadFileIndex, localFileID, pathID);
}

void PersistentManager::InstanceIDToLocal(int32_t instanceID, int32_t& localFileID, int64_t& pathID)
{
    Mutex::AutoLock lock(m_LoadMutex);
    // Cleared first, so each early return leaves a null reference behind.
    localFileID = 0;
    pathID = 0;
    int32_t global;
    int64_t local;
    if (instanceID == 0 || !InstanceIDToIdentifier(instanceID, global, local))
        return;
    // Nothing in the player writes serialized files: without a file being
    // written there is no table to add an external reference to.
    int32_t w = m_ActiveWriteFileIndex;
    if (w < 0 || size_t(w) >= m_GlobalToLocal.size())
        return;
    auto it = m_GlobalToLocal[size_t(w)].find(global);
    if (it == m_GlobalToLocal[size_t(w)].end())
        return;
    localFileID = it->second;
    pathID = local;
}

int32_t PersistentManager::InstanceIDForPathAndLocalID(const std::string& path, int64_t localID)
{
    Mutex::AutoLock lock(m_LoadMutex);
    // Registers an unknown path, so an id can be had before the file is opened or even exists.
    return IdentifierToInstanceID(StreamIndexForPath(path, true), localID);
}

bool PersistentManager::ForgetInstanceIDsOfFile(const std::string& path)
{
    Mutex::AutoLock lock(m_LoadMutex);
    int index = StreamIndexForPath(path, false);
    if (index < 0)
        return false;
    // The entries of one file are neighbours in the ordered map, so the run from the lowest local
    // id onwards holds all of them. The reverse map is cleaned first, while the ids can still be
    // read from this one.
    auto first = m_IDByIdentifier.lower_bound(Identifier(index, INT64_MIN));
    auto last = first;
    for (; last != m_IDByIdentifier.end() && last->first.first == index; ++last)
        m_IdentifierByID.erase(last->second);
    m_IDByIdentifier.erase(first, last);
    for (size_t i = 0; i < m_IDBlocks.size(); ++i)
        if (m_IDBlocks[i].fileIndex == index)
        {
            // The counter stays where it is, so the ids of the dropped block are not given out
            // again.
            m_IDBlocks.erase(m_IDBlocks.begin() + std::ptrdiff_t(i));
            break;
        }
    return true;
}

// ---- files -----------------------------------------------------------------

bool PersistentManager::IsDestroyed(const StreamEntry& stream, int64_t localID) const
{
    return stream.destroyedLookup != nullptr && stream.destroyedLookup->count(localID) != 0;
}

void PersistentManager::RecordDestroyed(StreamEntry& stream, int64_t localID)
{
    if (stream.destroyedLocalIDs == nullptr)
    {
        stream.destroyedLocalIDs = NewWithLabel<dynamic_array<int64_t>>(kMemSerialization, kMemSerialization);
        stream.destroyedLookup = NewWithLabel<DestroyedLocalIDSet>(kMemSerialization);
    }
    // The list keeps the order in which objects were destroyed and the set gives fast lookups, so
    // both need the id.
    stream.destroyedLocalIDs->push_back(localID);
    stream.destroyedLookup->insert(localID);
}

void PersistentManager::RecordFileIndexes(int index, StreamEntry& stream)
{
    stream.highestLocalID = std::max(stream.highestLocalID, stream.file->GetLastPathID());
    const std::vector<FileIdentifier>& externals = stream.file->GetExternals();
    // StreamIndexForPath may grow the tables: index them afresh each time.
    for (size_t n = 1; n <= externals.size(); ++n)
    {
        int g = StreamIndexForPath(externals[n - 1].pathName, true);
        // Externals are numbered from 1, because 0 stands for the file itself.
        m_GlobalToLocal[size_t(index)][g] = int32_t(n);
        m_LocalToGlobal[size_t(index)][int32_t(n)] = g;
    }
    // Written after the externals, so that a file which lists itself is still number 0 in the
    // table by global index.
    m_GlobalToLocal[size_t(index)][index] = 0;
    m_LocalToGlobal[size_t(index)][0] = index;
}

void PersistentManager::ReleaseStream(StreamEntry& stream, bool releaseDestroyedList)
{
    // Closing a file does not by itself forget what was destroyed. Unless the caller asks for the
    // list to go, a reopened file still hides those objects.
    if (stream.file != nullptr)
        stream.file->Release();
    stream.file = nullptr;
    if (releaseDestroyedList && stream.destroyedLocalIDs != nullptr)
    {
        DeleteObjectWithLabel(stream.destroyedLocalIDs, kMemSerialization);
        DeleteObjectWithLabel(stream.destroyedLookup, kMemSerialization);
        stream.destroyedLocalIDs = nullptr;
        stream.destroyedLookup = nullptr;
    }
}

StreamEntry* PersistentManager::FindReadableStream(int32_t id, int32_t& fileIndex, int64_t& localID)
{
    // The common test before reading an object: the id is known, its file can be opened, holds the
    // local id, and the object was not destroyed. It may open the file.
    if (!InstanceIDToIdentifier(id, fileIndex, localID))
        return nullptr;
    StreamEntry* stream = GetStream(fileIndex);
    if (stream == nullptr || stream->file == nullptr || !stream->file->HasObject(localID) ||
        IsDestroyed(*stream, localID))
        return nullptr;
    return stream;
}

StreamEntry* PersistentManager::GetStream(int index)
{
    // Null means only a bad index. When the file is missing or does not open, the entry comes back
    // with a null file, so callers test both. A failed attempt does not stop the next call from
    // trying again.
    Mutex::AutoLock lock(m_LoadMutex);
    if (index < 0 || size_t(index) >= m_Streams.size())
        return nullptr;
    if (m_Streams[size_t(index)].file != nullptr)
        return &m_Streams[size_t(index)];
    std::string name = PathForStreamIndex(index);
    if (name.empty())
        return &m_Streams[size_t(index)];
    std::string physical;
    // Names are compared without case, as in the stream index, and a remap replaces the usual path
    // resolution.
    for (const auto& remap : m_PathRemaps)
        if (StrICmp(remap.first.c_str(), name.c_str()) == 0)
            physical = remap.second;
    if (physical.empty())
        physical = ResolveFileSystemPath(name);
    if (!FileExists(physical))
        return &m_Streams[size_t(index)];
    uint32_t options = IsBuiltinResourcesName(name) ? uint32_t(kSerializedFileBuiltinResources) : 0u;
    ResourceImageTable* images = nullptr;
    // The companions are looked for beside the physical file, after any remap. If neither exists,
    // the file is opened with no image table.
    dynamic_array<uint8_t>* resG = LoadResourceImage(physical + ".resG");
    dynamic_array<uint8_t>* res = LoadResourceImage(physical + ".res");
    if (resG != nullptr || res != nullptr)
    {
        images = NewWithLabel<ResourceImageTable>(kMemResource);
        images->images[0] = resG;
        images->images[1] = res;
    }
    SerializedFile* file = CreateSerializedFile();
    int status = file->Open(physical.c_str(), images, SerializedFile::kDefaultCacheBlockSize, options, 0, -1);
    StreamEntry& stream = m_Streams[size_t(index)];
    // Kept whether or not the open worked, because LoadErrorMessage builds its text from it.
    stream.status = status;
    if (status != 0)
    {
        file->Release();
        return &stream;
    }
    stream.file = file;
    RecordFileIndexes(index, stream);
    // Indexed afresh, because recording the externals may have added slots and moved the entries.
    return &m_Streams[size_t(index)];
}

SerializedFile* PersistentManager::SerializedFileForPath(const std::string& path)
{
    Mutex::AutoLock lock(m_LoadMutex);
    // Registers the path and opens the file if need be; null means it could not be opened.
    StreamEntry* s = GetStream(StreamIndexForPath(path, true));
    return s != nullptr ? s->file : nullptr;
}

bool PersistentManager::IsStreamOpen(const std::string& path)
{
    Mutex::AutoLock lock(m_LoadMutex);
    // Only looks: an unknown path is not registered and a closed file is not opened.
    int index = StreamIndexForPath(path, false);
    return index >= 0 && m_Streams[size_t(index)].file != nullptr;
}

bool PersistentManager::LoadExternalStream(const std::string& name, const std::string& physicalPath, uint32_t flags,
                                           uint64_t start, int64_t end)
{
    Mutex::AutoLock lock(m_LoadMutex);
    int index = StreamIndexForPath(name, true);
    // GetStream would hand back the open file. Here a second open is refused, because the caller's
    // path and range might differ from those in use.
    if (m_Streams[size_t(index)].file != nullptr)
    {
        LogErrorF("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!FileExists(physicalPath))
        return false;
    SerializedFile* file = CreateSerializedFile();
    // A negative end is passed on as -1, the value GetStream uses to open a whole file. Otherwise
    // start 100 and end 400 give length 300, and 400 is passed on.
    int64_t length = end < 0 ? -1 : end - int64_t(start);
    int status = file->Open(physicalPath.c_str(), nullptr, SerializedFile::kDefaultCacheBlockSize, flags, start,
                            length < 0 ? -1 : int64_t(start) + length);
    StreamEntry& stream = m_Streams[size_t(index)];
    stream.status = status;
    if (status != 0)
    {
        file->Release();
        return false;
    }
    file->SetExternallyLoaded(true);
    stream.file = file;
    RecordFileIndexes(index, stream);
    // The set of external names has its own mutex, so IsExternalStream need not wait for a load to
    // finish.
    Mutex::AutoLock external(m_ExternalStreamsMutex);
    m_ExternalStreams.insert(name);
    return true;
}

void PersistentManager::UnloadStream(const std::string& path, bool releaseDestroyedList)
{
    Mutex::AutoLock lock(m_LoadMutex);
    int index = StreamIndexForPath(path, false);
    if (index < 0 || m_Streams[size_t(index)].file == nullptr)
        return;
    ReleaseStream(m_Streams[size_t(index)], releaseDestroyedList);
    // The file numbers belong to the closed file; opening it again fills both tables anew. The
    // instance ids of its objects are kept.
    m_GlobalToLocal[size_t(index)].clear();
    m_LocalToGlobal[size_t(index)].clear();
    Mutex::AutoLock external(m_ExternalStreamsMutex);
    m_ExternalStreams.erase(path);
}

void PersistentManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_LoadMutex);
    int unloaded = 0, kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamEntry& s = m_Streams[i];
        if (s.file == nullptr)
            continue;
        // An external file was opened from a path and range that GetStream cannot work out from
        // its name. A file with destroyed objects stays because releasing it would drop that list,
        // and the objects could be loaded again.
        bool keep = !s.file->IsUnloadable() || IsExternalStream(PathForStreamIndex(int(i))) ||
                    (s.destroyedLocalIDs != nullptr && !s.destroyedLocalIDs->empty());
        if (keep)
        {
            ++kept;
            continue;
        }
        ReleaseStream(s, true);
        m_GlobalToLocal[i].clear();
        m_LocalToGlobal[i].clear();
        ++unloaded;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, kept);
}

bool PersistentManager::IsExternalStream(const std::string& path)
{
    Mutex::AutoLock external(m_ExternalStreamsMutex);
    return m_ExternalStreams.count(path) != 0;
}

void PersistentManager::SetPathRemap(const std::string& name, const std::string& physicalPath)
{
    Mutex::AutoLock lock(m_LoadMutex);
    // The list is kept sorted without regard to case, which the lower bound search and the test
    // for an existing entry both need.
    auto less = [](const std::pair<std::string, std::string>& a, const std::string& b) {
        return StrICmp(a.first.c_str(), b.c_str()) < 0;
    };
    auto it = std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), name, less);
    bool present = it != m_PathRemaps.end() && StrICmp(it->first.c_str(), name.c_str()) == 0;
    if (physicalPath.empty())
    {
        if (present)
            m_PathRemaps.erase(it);
    }
    else if (!present)
        m_PathRemaps.insert(it, std::make_pair(name, physicalPath));
}

std::string PersistentManager::LoadErrorMessage(const std::string& path)
{
    Mutex::AutoLock lock(m_LoadMutex);
    int index = StreamIndexForPath(path, false);
    char text[1024];
    // A path that was never registered counts as an unknown error. Statuses other than 1 and -1
    // give an empty text.
    int status = index < 0 ? -1 : m_Streams[size_t(index)].status;
    if (status == 1)
        std::snprintf(text, sizeof(text),
                      "Failed to load '%s' because its serialized file version is higher than what this version of Zazav supports.",
                      path.c_str());
    else if (status == -1)
        std::snprintf(text, sizeof(text), "Unknown error occurred while loading '%s'.", path.c_str());
    else
        text[0] = 0;
    return text;
}

// ---- reading one object ------------------------------------------------------

Object* PersistentManager::ProduceObject(SerializedFile& file, int fileIndex, int64_t localID, int32_t id)
{
    // Creates the object from the file's description of it, without reading any fields. Returns
    // null if the file does not describe the local id or the class cannot be created.
    int32_t classID;
    SerializedScriptReference script;
    int label;
    if (!file.DescribeObject(localID, classID, script, label))
        return nullptr;
    // A negative class id is not looked up and ends in the error below.
    const TypeRecord* type = classID >= 0 ? TypeRegistry::FindTypeByPersistentID(classID) : nullptr;
    Object* object =
        type != nullptr ? Object::CreateByType(type, id, MemLabelIdentifier(label), kCreateObjectFromLoadingThread)
                        : nullptr;
    if (object == nullptr)
    {
        LogErrorF("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                  classID);
        return nullptr;
    }
    // A behaviour learns its script before it is read, so the scripting
    // layer can lay out its fields. The caller holds the integration mutex.
    if (script.pathID != 0 && g_BehaviourScriptBinder != nullptr)
    {
        const TypeRecord* behaviour = TypeRegistry::FindTypeByName("MonoBehaviour");
        if (behaviour != nullptr && IsDerivedFrom(type, behaviour))
        {
            // The file index is passed in explicitly, because the object is produced before its
            // own read makes that file the active one.
            int32_t scriptID = LocalToInstanceIDInFile(fileIndex, script.fileIndex, script.pathID);
            Object* scriptObject = nullptr;
            // A script loaded in the same batch is not in the live map yet, so the loading table
            // is asked first. If neither has it, the binder gets the id with a null object.
            auto it = m_LoadingObjects.find(scriptID);
            if (it != m_LoadingObjects.end())
                scriptObject = it->second.object;
            else
            {
                Mutex::AutoLock objects(GetObjectMutex());
                scriptObject = instance_id_map_detail::FindLive(scriptID);
            }
            g_BehaviourScriptBinder(object, scriptID, scriptObject);
        }
    }
    return object;
}

void SetBehaviourScriptBinder(BehaviourScriptBinder binder)
{
    // Null turns the script step in ProduceObject off.
    g_BehaviourScriptBinder = binder;
}

void SetScriptClassNameQuery(ScriptClassNameQuery query)
{
    g_ScriptClassNameQuery = query;
}

namespace
{
// A size-mismatch report names the script when it is already in memory. Runs
// while the file is being read, so the reference maps within that file.
bool ScriptNameOfReference(const SerializedScriptReference& script, std::string& fullName)
{
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr || g_ScriptClassNameQuery == nullptr || script.pathID == 0)
        return false;
    // Resolved against the active read file, the one whose object is being reported.
    int32_t id = manager->LocalToInstanceID(script.fileIndex, script.pathID);
    if (id == 0)
        return false;
    Object* object;
    {
        Mutex::AutoLock objects(GetObjectMutex());
        // Only a live object is taken; loading the script from here would be refused in the middle
        // of a read.
        object = instance_id_map_detail::FindLive(id);
    }
    return object != nullptr && g_ScriptClassNameQuery(object, fullName);
}
} // namespace

Object* PersistentManager::FindOrProduceLoadingEntry(SerializedFile& file, int fileIndex, int64_t localID, int32_t id,
                                                     bool requested, int32_t prefetchID)
{
    // Held from the lookup to the insertion, so that two threads cannot both miss the id and
    // produce two objects for it.
    Mutex::AutoLock lock(m_IntegrationMutex);
    if (prefetchID != 0)
        m_LoadingObjects.Prefetch(prefetchID);
    auto it = m_LoadingObjects.find(id);
    if (it != m_LoadingObjects.end())
    {
        // The flag is only ever raised. An object that was first produced for a reference and is
        // now asked for counts as requested from here on.
        if (requested)
            it->second.requested = true;
        return it->second.object;
    }
    if (!LoadingObjectMap::IsStorableKey(id))
        return nullptr;
    // Produced before the entry is inserted, so a failure leaves nothing in the table.
    Object* object = ProduceObject(file, fileIndex, localID, id);
    if (object == nullptr)
        return nullptr;
    LoadingEntry entry;
    entry.instanceID = id;
    entry.object = object;
    entry.requested = requested;
    m_LoadingObjects.insert(std::make_pair(id, entry));
    // Tells ReadPendingObjects that there is something to look for.
    if (!requested)
        m_UnrequestedAdded = true;
    return object;
}

void PersistentManager::ReadInto(SerializedFile& file, int fileIndex, int64_t localID, int32_t id, Object& object,
                                 bool persistent)
{
    // Saved and restored because this read may run inside a caller that has already set the active
    // file.
    int32_t previous = m_ActiveReadFileIndex;
    m_ActiveReadFileIndex = fileIndex;
    TypeTree* tree = nullptr;
    bool converted = false;
    // References met during this call are mapped through the active file, and their targets are
    // produced without being read. The targets wait in the table as unrequested entries.
    file.LoadObject(localID, 1, persistent, &tree, &converted, object);
    m_ActiveReadFileIndex = previous;
    MarkObjectRead(id, object, tree, converted);
}

void PersistentManager::MarkObjectRead(int32_t id, Object& object, TypeTree* storedTypeTree, bool typeTreeChanged)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    object.AfterReadThreaded();
    // Looked up again: reading may have produced referenced objects, and an
    // insertion moves the entries.
    auto it = m_LoadingObjects.find(id);
    if (it == m_LoadingObjects.end())
        return;
    // The fast path of LoadObject and TakeReadObject accept an entry only once read is set, so it
    // is set last, after the data and the object's own step are done.
    it->second.storedTypeTree = storedTypeTree;
    it->second.typeTreeChanged = typeTreeChanged;
    it->second.read = true;
}

Object* PersistentManager::ReadObject(int32_t id)
{
    // Reads one object and leaves it in the loading table; it goes live only when integrated. Null
    // if its file, entry or class cannot be had.
    Mutex::AutoLock lock(m_LoadMutex);
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        auto it = m_LoadingObjects.find(id);
        // Requested means the read is done or under way, so the object is returned as it stands
        // and is not read twice. An unrequested entry goes on and is read below.
        if (it != m_LoadingObjects.end() && it->second.requested)
            return it->second.object;
    }
    int32_t fileIndex;
    int64_t localID;
    StreamEntry* stream = FindReadableStream(id, fileIndex, localID);
    if (stream == nullptr)
        return nullptr;
    SerializedFile& file = *stream->file;
    Object* object = FindOrProduceLoadingEntry(file, fileIndex, localID, id, true);
    if (object == nullptr)
        return nullptr;
    ReadInto(file, fileIndex, localID, id, *object, true);
    return object;
}

Object* PersistentManager::LoadObject(int32_t id)
{
    {
        // An object that another thread has finished reading is taken from the table without the
        // load mutex, so the caller need not wait for the rest of that load.
        m_IntegrationMutex.Lock();
        auto it = m_LoadingObjects.find(id);
        if (it != m_LoadingObjects.end() && it->second.read)
        {
            Object* object = it->second.object;
            m_LoadingObjects.erase(it);
            {
                // Taken while the integration mutex is still held: the id leaves the loading table
                // and enters the live map in one step, and a thread holding that mutex finds it in
                // one or the other.
                Mutex::AutoLock objects(GetObjectMutex());
                Object::RegisterInstanceIDLocked(object);
            }
            m_IntegrationMutex.Unlock();
            {
                // Runs with both mutexes released, since waking the object may lead back into the
                // manager.
                PerThreadPointerSlotClearScope slot;
                object->CheckConsistency();
                object->AfterLoad(3);
            }
            return object;
        }
        m_IntegrationMutex.Unlock();
    }
    Mutex::AutoLock lock(m_LoadMutex);
    // Each read sets the active file with the load mutex held. As this thread now holds it, an
    // active file can only be this thread's own read further up the stack.
    if (m_ActiveReadFileIndex != -1)
    {
        LogErrorF("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = ReadObject(id);
    // Wakes everything in the loading table, including what the object's references brought in.
    if (object != nullptr)
        IntegrateAll();
    return object;
}

Object* PersistentManager::ObjectForIDWithoutReading(int32_t id)
{
    // The load mutex first, so that the order load -> integration -> object
    // holds here too (producing needs the load mutex).
    Mutex::AutoLock lock(m_LoadMutex);
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        {
            // Live objects first, then the loading table, then the file. Asking in this order
            // returns the existing object whenever there is one.
            Mutex::AutoLock objects(GetObjectMutex());
            if (Object* live = instance_id_map_detail::FindLive(id))
                return live;
        }
        auto it = m_LoadingObjects.find(id);
        if (it != m_LoadingObjects.end())
            return it->second.object;
    }
    int32_t fileIndex;
    int64_t localID;
    StreamEntry* stream = FindReadableStream(id, fileIndex, localID);
    if (stream == nullptr)
        return nullptr;
    // Entered as unrequested: the caller gets a pointer to an object whose fields are still
    // unread, and ReadPendingObjects fills them later.
    return FindOrProduceLoadingEntry(*stream->file, fileIndex, localID, id, false);
}

void PersistentManager::ReadPendingObjects()
{
    // Repeats because a read may produce further references. If A refers to B and B to C, the
    // first walk reads B, which adds C, and the second walk reads C.
    Mutex::AutoLock lock(m_LoadMutex);
    while (!m_AbortLoading)
    {
        dynamic_array<int32_t> pending(kMemTempAlloc);
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            // An entry turns from requested to unrequested never: only one
            // added unrequested since the last walk can be pending (the walk
            // reads or settles each one it finds), so a load whose
            // references all named objects already loading skips the walk
            // over the whole table.
            if (!m_UnrequestedAdded)
                break;
            // Cleared before the reads, so that entries they add raise it again for the next walk.
            m_UnrequestedAdded = false;
            pending.reserve(100);
            // The ids are copied out because the reads below insert into the table, which would
            // spoil an iteration over it.
            for (const auto& e : m_LoadingObjects)
                if (!e.second.requested)
                    pending.push_back(e.first);
        }
        if (pending.empty())
            break;
        for (int32_t id : pending)
        {
            if (m_AbortLoading)
            {
                // Left pending: the next walk must still find them.
                Mutex::AutoLock integration(m_IntegrationMutex);
                m_UnrequestedAdded = true;
                break;
            }
            // ReadObject marks the entry as requested by itself when it succeeds.
            if (ReadObject(id) == nullptr)
            {
                // Could not be read (its file went away): forget the entry so
                // the loop ends.
                Mutex::AutoLock integration(m_IntegrationMutex);
                auto it = m_LoadingObjects.find(id);
                // The entry stays in the table and only changes its mark, so no later walk
                // collects it.
                if (it != m_LoadingObjects.end() && !it->second.requested)
                    it->second.requested = true;
            }
        }
    }
}

// ---- whole files -------------------------------------------------------------

void PersistentManager::FilterLoadedIDs(int32_t* ids, size_t count)
{
    {
        // Sets the ids of objects that are loading or live to 0 in place. The array keeps its
        // length and order, so LoadFileCompletely can go on pairing it with the local ids.
        Mutex::AutoLock integration(m_IntegrationMutex);
        dynamic_array<int32_t> keys(kMemTempAlloc);
        keys.reserve(m_LoadingObjects.size());
        for (const auto& e : m_LoadingObjects)
            keys.push_back(e.first);
        // The binary searches below need the keys in order, and the table yields them in bucket
        // order.
        std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < count; ++i)
            if (std::binary_search(keys.begin(), keys.end(), ids[i]))
                ids[i] = 0;
    }
    Mutex::AutoLock objects(GetObjectMutex());
    for (size_t i = 0; i < count; ++i)
    {
        // Fetches the bucket of the id eight places ahead, so that it has arrived by the time its
        // turn comes.
        if (i + 8 < count)
            instance_id_map_detail::PrefetchBucket(ids[i + 8]);
        if (ids[i] != 0 && instance_id_map_detail::FindLive(ids[i]) != nullptr)
            ids[i] = 0;
    }
}

void PersistentManager::LoadObjects(const int32_t* ids, size_t count, LoadProgress* progress)
{
    if (count == 0)
        return;
    // Reads the given objects and all that their references pull in, but wakes none of them;
    // callers follow with IntegrateAll or take the objects one at a time.
    Mutex::AutoLock lock(m_LoadMutex);
    AnnounceRegistrations(count);
    dynamic_array<int32_t> todo(kMemTempAlloc);
    // A copy, because the filter writes zeros into it.
    todo.assign(ids, ids + count);
    FilterLoadedIDs(todo.data(), todo.size());
    for (int32_t id : todo)
    {
        if (m_AbortLoading)
            break;
        // Counted for skipped ids too, so that progress still reaches its total.
        if (progress != nullptr)
            progress->Step();
        int32_t fileIndex;
        int64_t localID;
        StreamEntry* stream = id != 0 ? FindReadableStream(id, fileIndex, localID) : nullptr;
        if (stream == nullptr)
            continue;
        Object* object = FindOrProduceLoadingEntry(*stream->file, fileIndex, localID, id, true);
        if (object == nullptr)
            continue;
        // The file stays the active one through the object's after-read
        // step too: an on-demand load from there is refused as well.
        int32_t previous = m_ActiveReadFileIndex;
        m_ActiveReadFileIndex = fileIndex;
        ReadInto(*stream->file, fileIndex, localID, id, *object, true);
        m_ActiveReadFileIndex = previous;
        if (progress != nullptr)
            for (const auto& cb : progress->callbacks)
                cb.first(object, cb.second);
    }
    // By now the directly requested objects are read; this reads the ones they refer to.
    ReadPendingObjects();
}

bool PersistentManager::LoadFileCompletely(const std::string& path, dynamic_array<int32_t>* outIDs,
                                           const int64_t* localIDs, int64_t count, bool preallocate,
                                           LoadProgress* progress)
{
    // Returns true when the file could not be opened and false once the load has run, even if it
    // was aborted. The objects are read but not woken.
    Mutex::AutoLock lock(m_LoadMutex);
    int index = StreamIndexForPath(path, true);
    StreamEntry* stream = GetStream(index);
    if (stream == nullptr || stream->file == nullptr)
        return true;
    dynamic_array<int64_t> own(kMemTempAlloc);
    // A count of -1 asks for the whole file, and LocalIDsInFile leaves out destroyed objects. The
    // total grows by addition, so one progress can span several files.
    if (count == -1)
    {
        LocalIDsInFile(path, own);
        localIDs = own.data();
        count = int64_t(own.size());
        if (progress != nullptr)
            progress->total += float(count);
    }
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.resize_initialized(size_t(count));
    int64_t largest = 0, smallest = 0;
    for (int64_t i = 0; i < count; ++i)
    {
        largest = std::max(largest, localIDs[i]);
        smallest = std::min(smallest, localIDs[i]);
    }
    // Ids computed from local ids must stay inside the positive 32-bit range;
    // a file with large (hashed) or negative local ids maps them one by one
    // instead, so that every object keeps its table entry. Halved rather than
    // doubled: a local id near the top of its range must not overflow here.
    bool useRange = preallocate && smallest >= 0 &&
                    largest <= (int64_t(INT32_MAX) - 4 - int64_t(m_HighestInstanceID)) / 2;
    // The offending id is the negative one if there is one, else the largest.
    if (preallocate && !useRange && count > 0)
        LogFormatted(kLogWarning, 0,
                     "Path id %lld in '%s' lies past the range of ids the file's object table can number; its "
                     "objects are numbered one by one.",
                     static_cast<long long>(smallest < 0 ? smallest : largest), path.c_str());
    if (useRange)
    {
        // With the counter at 1000 and a largest local id of 5, the range is 1002 to 1012 and
        // local id 3 gets 1008. While the range is active, IdentifierToInstanceID uses the same
        // formula, so references inside the file reach the same ids.
        int32_t first = m_HighestInstanceID + 2;
        m_HighestInstanceID = int32_t(int64_t(first) + 2 * largest);
        m_RangeFirstID = first;
        m_RangeLastID = m_HighestInstanceID;
        m_RangeFileIndex = index;
        for (int64_t i = 0; i < count; ++i)
            ids[size_t(i)] = int32_t(2 * localIDs[i] + first);
    }
    else
    {
        // Only the file's complete list describes how dense its local ids are; a list from the
        // caller may be a small part of it.
        if (localIDs == own.data())
            ReserveIDBlock(index, largest, count);
        for (int64_t i = 0; i < count; ++i)
            ids[size_t(i)] = IdentifierToInstanceID(index, localIDs[i]);
        // Needed here only: ids from a new range cannot belong to an object that already exists.
        FilterLoadedIDs(ids.data(), ids.size());
    }
    AnnounceRegistrations(size_t(count));
    int32_t previous = m_ActiveReadFileIndex;
    for (int64_t i = 0; i < count && !m_AbortLoading; ++i)
    {
        if (progress != nullptr)
            progress->Step();
        int32_t id = ids[size_t(i)];
        if (id == 0)
            continue;
        // Fetched again in each round, because reading an object may open or register other files
        // and grow the stream array.
        stream = &m_Streams[size_t(index)];
        if (stream->file == nullptr || !stream->file->HasObject(localIDs[i]) || IsDestroyed(*stream, localIDs[i]))
            continue;
        m_ActiveReadFileIndex = index;
        const int64_t kAhead = 8;
        // The id eight places on, whose table bucket is fetched now; 0 near the end of the list
        // means none.
        int32_t ahead = i + kAhead < count ? ids[size_t(i + kAhead)] : 0;
        Object* object = FindOrProduceLoadingEntry(*stream->file, index, localIDs[i], id, true, ahead);
        if (object == nullptr)
            continue;
        // A scene's objects belong to the scene however they were numbered.
        ReadInto(*stream->file, index, localIDs[i], id, *object, !preallocate);
        if (progress != nullptr)
            for (const auto& cb : progress->callbacks)
                cb.first(object, cb.second);
    }
    // ReadObject sets the active file for each pending object, which may come from another file.
    m_ActiveReadFileIndex = previous;
    ReadPendingObjects();
    if (useRange)
    {
        // Dropped only after the pending reads, since references into this file must map through
        // the range until then.
        m_RangeFirstID = m_RangeLastID = 0;
        m_RangeFileIndex = -1;
    }
    // One id for each local id, in the same order; without a range, objects that were already
    // loaded show as 0.
    if (outIDs != nullptr)
        *outIDs = ids;
    return false;
}

bool PersistentManager::LoadFileCompletely(const std::string& path)
{
    // Here true again means that there was no file, and nothing is integrated.
    if (LoadFileCompletely(path, nullptr, nullptr, -1, false, nullptr))
        return true;
    IntegrateAll();
    return false;
}

bool PersistentManager::ReloadFromDisk(Object& object)
{
    // Reads the stored data into the existing object, which keeps its address and id and does not
    // pass through the loading table.
    Mutex::AutoLock lock(m_LoadMutex);
    int32_t fileIndex;
    int64_t localID;
    if (!InstanceIDToIdentifier(object.GetInstanceID(), fileIndex, localID))
    {
        LogErrorObjectF(object.GetInstanceID(), "Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    StreamEntry* stream = GetStream(fileIndex);
    if (stream == nullptr || stream->file == nullptr || !stream->file->HasObject(localID))
    {
        LogErrorObjectF(object.GetInstanceID(), "Trying to reload asset but can't find object on disk");
        return false;
    }
    int32_t previous = m_ActiveReadFileIndex;
    m_ActiveReadFileIndex = fileIndex;
    stream->file->LoadObject(localID, 0, true, nullptr, nullptr, object);
    object.AfterReadThreaded();
    m_ActiveReadFileIndex = previous;
    {
        PerThreadPointerSlotClearScope slot;
        object.CheckConsistency();
        object.AfterLoad(3);
    }
    // The new data may refer to objects that were not loaded before; these are read and woken
    // here.
    IntegrateAll();
    return true;
}

void PersistentManager::MakeObjectUnpersistent(int32_t id, int mode)
{
    Object* live = instance_id_map_detail::FindLive(id);
    if (live != nullptr && !live->IsPersistent())
        return;
    Mutex::AutoLock lock(m_LoadMutex);
    int32_t fileIndex;
    int64_t localID;
    bool known = InstanceIDToIdentifier(id, fileIndex, localID);
    // Mode 1 also records the object as destroyed in its file, so that it will not be read from
    // there again.
    if (mode == 1 && known)
    {
        StreamEntry* stream = GetStream(fileIndex);
        if (stream != nullptr && stream->file != nullptr)
            RecordDestroyed(*stream, localID);
    }
    if (known)
    {
        // A block holds no entry for a single id, so the local id is marked as forgotten. For such
        // ids the two erases below find nothing.
        if (IDBlock* b = FindIDBlockOfID(id))
            b->forgotten.insert(localID);
        m_IDByIdentifier.erase(Identifier(fileIndex, localID));
        m_IdentifierByID.erase(id);
    }
    if (live != nullptr)
        Object::SetIsPersistent(live, false);
}

// ---- integration -------------------------------------------------------------

void PersistentManager::IntegrateAll()
{
    // Waking objects can load others, so this goes round until the loading table is empty. The
    // load mutex is held throughout.
    Mutex::AutoLock lock(m_LoadMutex);
    for (;;)
    {
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            if (m_LoadingObjects.empty())
                return;
        }
        ReadPendingObjects();
        AwakeLoadedObjects();
        // After an abort, entries may be left that will not be read, so waiting for an empty table
        // could go on forever.
        if (m_AbortLoading)
            return;
    }
}

void PersistentManager::AnnounceRegistrations(size_t count)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    // Added up over nested and successive loads until a registration step uses the sum or the
    // queue takes over.
    m_AnnouncedRegistrations += count;
    // Sized once for the whole load instead of doubling from its first
    // buckets while the objects come in.
    if (count > 0)
        m_LoadingObjects.resize(m_LoadingObjects.size() + count);
}

void PersistentManager::TakeReadObject(int32_t id)
{
    // The caller holds the integration mutex (TryLockIntegration).
    auto it = m_LoadingObjects.find(id);
    // Not read yet, or already taken by someone else: the mutex is released on this path as well,
    // so the caller must not unlock it.
    if (it == m_LoadingObjects.end() || !it->second.read || it->second.object == nullptr)
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    Object* object = it->second.object;
    m_LoadingObjects.erase(it);
    {
        Mutex::AutoLock objects(GetObjectMutex());
        if (m_AnnouncedRegistrations != 0)
        {
            // A load is under way: the map must not shrink at this first
            // step only to grow again, a rebuild at a time, in the steps
            // that follow. Growing is left to the insertions (most objects
            // may be registered later, all at once).
            Object::ReserveInstanceIDMap(m_AnnouncedRegistrations, false);
            // Reserved once for the whole load; the objects that follow find the sum at 0 and skip
            // this.
            m_AnnouncedRegistrations = 0;
        }
        Object::RegisterInstanceIDLocked(object);
    }
    m_IntegrationMutex.Unlock();
    {
        PerThreadPointerSlotClearScope slot;
        object->CheckConsistency();
        object->AfterLoad(3);
    }
}

void PersistentManager::QueueLoadingObjects(const int32_t* ids, size_t count, AwakeQueue& queue)
{
    // Moves the named objects from the loading table into the queue. They are then in neither the
    // table nor the live map until the queue registers them.
    Mutex::AutoLock integration(m_IntegrationMutex);
    queue.Reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        auto it = m_LoadingObjects.find(ids[i]);
        if (it == m_LoadingObjects.end())
            continue;
        if (it->second.object != nullptr)
            queue.Add(*it->second.object);
        m_LoadingObjects.erase(it);
    }
}

void PersistentManager::AwakeLoadedObjects()
{
    AwakeQueue queue(kMemTempAlloc);
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        queue.Reserve(m_LoadingObjects.size());
        // Add asks each object for its type: a second iterator a few entries
        // ahead fetches the objects before their turn.
        auto ahead = m_LoadingObjects.begin();
        // Places the second iterator eight entries ahead, or at the end of a short table.
        for (int k = 0; k < 8 && ahead != m_LoadingObjects.end(); ++k)
            ++ahead;
        for (const auto& e : m_LoadingObjects)
        {
            if (ahead != m_LoadingObjects.end())
            {
                __builtin_prefetch(ahead->second.object);
                ++ahead;
            }
            if (e.second.object != nullptr)
                queue.Add(*e.second.object);
        }
        // From here the queue alone holds the objects, and anything loaded while they wake starts
        // in an empty table.
        m_LoadingObjects.Reset();
        m_AnnouncedRegistrations = 0; // the queue makes room for what it registers
    }
    // The whole batch is registered before the first object wakes, so that each can find the
    // others by id, whatever the order.
    queue.RegisterInstanceIDs();
    queue.AwakeAll(3, true);
}

// ---- queries -----------------------------------------------------------------

Object* PersistentManager::LoadedObjectForID(int32_t id)
{
    // Gives the object only once its data has been read; null also while it is still being filled.
    Mutex::AutoLock integration(m_IntegrationMutex);
    auto it = m_LoadingObjects.find(id);
    return it != m_LoadingObjects.end() && it->second.read ? it->second.object : nullptr;
}

Object* PersistentManager::LoadingObjectForID(int32_t id)
{
    // Gives the object even while its fields are unread, unlike LoadedObjectForID.
    Mutex::AutoLock integration(m_IntegrationMutex);
    auto it = m_LoadingObjects.find(id);
    return it != m_LoadingObjects.end() ? it->second.object : nullptr;
}

bool PersistentManager::IsObjectAvailable(int32_t id)
{
    // Tells whether a load could produce the object, without creating it. The file may be opened
    // for this.
    Mutex::AutoLock lock(m_LoadMutex);
    int32_t fileIndex;
    int64_t localID;
    if (!InstanceIDToIdentifier(id, fileIndex, localID))
        return false;
    StreamEntry* stream = GetStream(fileIndex);
    if (stream == nullptr || stream->file == nullptr || IsDestroyed(*stream, localID))
        return false;
    const TypeRecord* type = stream->file->GetObjectType(localID);
    // An abstract class cannot be instantiated, so such an entry does not count.
    return type != nullptr && !type->abstractClass;
}

const TypeRecord* PersistentManager::SerializedTypeOfObject(int32_t id)
{
    Mutex::AutoLock lock(m_LoadMutex);
    int32_t fileIndex;
    int64_t localID;
    if (!InstanceIDToIdentifier(id, fileIndex, localID))
        return nullptr;
    // Answers from the file's object list, so the object need not be loaded. Null if the id or the
    // file is unknown.
    StreamEntry* stream = GetStream(fileIndex);
    return stream != nullptr && stream->file != nullptr ? stream->file->GetObjectType(localID) : nullptr;
}

void PersistentManager::AppendSerializedType(int32_t id, dynamic_array<const TypeRecord*>& outTypes,
                                             dynamic_array<FileAndLocalID>* outIdentifiers)
{
    // Expects the caller to hold the load mutex. It appends in every case, a null type and file
    // index -1 for an unknown id, so that position i of the output belongs to id i of the input.
    FileAndLocalID identifier;
    identifier.fileIndex = -1;
    const TypeRecord* type = nullptr;
    if (InstanceIDToIdentifier(id, identifier.fileIndex, identifier.localID))
    {
        StreamEntry* stream = GetStream(identifier.fileIndex);
        if (stream != nullptr && stream->file != nullptr)
            type = stream->file->GetObjectType(identifier.localID);
    }
    outTypes.push_back(type);
    if (outIdentifiers != nullptr)
        outIdentifiers->push_back(identifier);
}

void PersistentManager::SerializedTypesOfObjects(const int32_t* ids, size_t count,
                                                 dynamic_array<const TypeRecord*>& outTypes)
{
    Mutex::AutoLock lock(m_LoadMutex);
    // The results go after whatever the array already holds.
    outTypes.reserve(outTypes.size() + count);
    for (size_t i = 0; i < count; ++i)
        AppendSerializedType(ids[i], outTypes, nullptr);
}

void PersistentManager::SerializedTypesOfObjects(const int32_t* ids, size_t count,
                                                 dynamic_array<const TypeRecord*>& outTypes,
                                                 dynamic_array<FileAndLocalID>& outIdentifiers)
{
    Mutex::AutoLock lock(m_LoadMutex);
    outTypes.reserve(outTypes.size() + count);
    outIdentifiers.reserve(outIdentifiers.size() + count);
    for (size_t i = 0; i < count; ++i)
        AppendSerializedType(ids[i], outTypes, &outIdentifiers);
}

const TypeRecord* PersistentManager::SerializedTypeForPathAndLocalID(const std::string& path, int64_t localID)
{
    Mutex::AutoLock lock(m_LoadMutex);
    SerializedFile* file = SerializedFileForPath(path);
    return file != nullptr ? file->GetObjectType(localID) : nullptr;
}

void PersistentManager::LocalIDsInFile(const std::string& path, dynamic_array<int64_t>& out)
{
    // Appends without clearing, in the order of the file's object list. An unknown path is
    // registered, and the file is opened if need be.
    Mutex::AutoLock lock(m_LoadMutex);
    int index = StreamIndexForPath(path, true);
    StreamEntry* stream = GetStream(index);
    if (stream == nullptr || stream->file == nullptr)
        return;
    for (const SerializedObjectEntry& e : stream->file->GetObjects())
        if (!IsDestroyed(*stream, e.pathID))
            out.push_back(e.pathID);
}

void PersistentManager::LocalIDsInFile(const std::string& path, dynamic_array<int64_t>& out,
                                       dynamic_array<const TypeRecord*>& outTypes)
{
    Mutex::AutoLock lock(m_LoadMutex);
    // The array may hold earlier entries; only the ids appended from here on get a type, one for
    // each.
    size_t first = out.size();
    LocalIDsInFile(path, out);
    SerializedFile* file = SerializedFileForPath(path);
    for (size_t i = first; i < out.size(); ++i)
        outTypes.push_back(file != nullptr ? file->GetObjectType(out[i]) : nullptr);
}

void PersistentManager::CollectLoadedObjectsOfFile(const std::string& path, std::set<int32_t>& out)
{
    Mutex::AutoLock lock(m_LoadMutex);
    // Neither registers the path nor opens the file: without an index none of its objects can have
    // an id.
    int index = StreamIndexForPath(path, false);
    if (index < 0)
        return;
    // Held over both passes, so that objects cannot come or go in the live map between them.
    Mutex::AutoLock objects(GetObjectMutex());
    for (auto it = m_IDByIdentifier.lower_bound(Identifier(index, INT64_MIN));
         it != m_IDByIdentifier.end() && it->first.first == index; ++it)
        if (instance_id_map_detail::FindLive(it->second) != nullptr)
            out.insert(it->second);
    // Ids from a block are not in the table, so the whole span is tried. Holes have no live object
    // and drop out in the lookup.
    if (IDBlock* b = FindIDBlockOfFile(index))
        for (int64_t local = 1; local <= b->span; ++local)
        {
            int32_t id = int32_t(int64_t(b->base) + 2 * local);
            if (b->forgotten.count(local) == 0 && instance_id_map_detail::FindLive(id) != nullptr)
                out.insert(id);
        }
}

void PersistentManager::CollectLoadingIDs(std::set<int32_t>& out)
{
    // Takes read and unread entries alike, and adds to what the set already holds.
    Mutex::AutoLock integration(m_IntegrationMutex);
    for (const auto& e : m_LoadingObjects)
        if (e.second.object != nullptr)
            out.insert(e.first);
}
