#pragma once

// PersistentManager: owns every opened serialized file and maps objects in
// them, (serialized file index, local id), to positive instance ids (2, 4,
// ...). It opens files on demand, reads single objects when a reference is
// first followed, reads whole files, integrates what it read into the live
// registry (waking it in awake-queue order), forgets destroyed objects and
// unloads files that hold nothing any more.
//
// Locks, always in this order: loadMutex (files, id table, reading), then
// integrationMutex (the loading entries), then the object mutex.
// externalStreamsMutex is taken alone inside loadMutex. All three recursive.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/PersistentObjectProvider.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Strings/CoreString.h"
#include "Runtime/Threads/Mutex.h"

class AwakeQueue;
class Object;
class SerializedFile;
class TypeTree;
struct TypeRecord;
struct DestroyedLocalIDSet;
struct LoadingObjectMap;

struct StreamEntry
{
    SerializedFile* file = nullptr;
    int64_t highestLocalID = 0;
    dynamic_array<int64_t>* destroyedLocalIDs = nullptr; // Serialization label, made on first use
    // The same ids hashed, so a reload after mass destruction does not
    // search the list once per object; made and freed with the list.
    DestroyedLocalIDSet* destroyedLookup = nullptr;
    int32_t status = 0; // last open: 0 ok, 1 newer version, -1 other error
};

struct LoadingEntry
{
    int32_t instanceID = 0;
    TypeTree* storedTypeTree = nullptr;
    Object* object = nullptr;
    bool typeTreeChanged = false;
    bool read = false;
    bool requested = false;
};

typedef void (*LoadProgressCallback)(Object* object, void* userData);
struct LoadProgress
{
    float* progress = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    std::vector<std::pair<LoadProgressCallback, void*>> callbacks;
    void Step();
};

class PersistentManager : public IPersistentObjectProvider, public SerializedReferenceResolver
{
public:
    PersistentManager(int cacheBlockCount);
    ~PersistentManager() override;

    virtual int StreamIndexForPath(const char* path, bool create);
    virtual int StreamIndexForPath(const std::string& path, bool create) = 0;
    virtual std::string PathForStreamIndex(int index) = 0;
    virtual CoreString PathForStreamIndexCore(int index) = 0;

    void Lock() { m_LoadMutex.Lock(); }
    void Unlock() { m_LoadMutex.Unlock(); }

    // Id mapping.
    bool InstanceIDToIdentifier(int32_t id, int32_t& fileIndex, int64_t& localID);
    bool InstanceIDExists(int32_t id) { FileAndLocalID f; return InstanceIDToFileAndLocalID(id, f); } // mapped to a file
    int32_t IdentifierToInstanceID(int32_t fileIndex, int64_t localID);
    int32_t LocalToInstanceIDInFile(int32_t fileIndex, int32_t localFileID, int64_t pathID);
    int32_t InstanceIDForPathAndLocalID(const std::string& path, int64_t localID);
    bool ForgetInstanceIDsOfFile(const std::string& path);

    // Files.
    StreamEntry* GetStream(int index);
    SerializedFile* SerializedFileForPath(const std::string& path);
    bool IsStreamOpen(const std::string& path);
    bool LoadExternalStream(const std::string& name, const std::string& physicalPath, uint32_t flags,
                            uint64_t start = 0, int64_t end = -1);
    void UnloadStream(const std::string& path, bool releaseDestroyedList);
    void UnloadUnusedStreams();
    bool IsExternalStream(const std::string& path);
    void SetPathRemap(const std::string& name, const std::string& physicalPath);
    std::string LoadErrorMessage(const std::string& path);

    // Reading.
    Object* LoadObject(int32_t id) override;
    Object* ObjectForIDWithoutReading(int32_t id);
    void LoadObjects(const int32_t* ids, size_t count, LoadProgress* progress = nullptr);
    // True when the file cannot be opened.
    bool LoadFileCompletely(const std::string& path, dynamic_array<int32_t>* outIDs, const int64_t* localIDs,
                            int64_t count, bool preallocate, LoadProgress* progress = nullptr);
    // Every object of the file, then integrated and woken; true on error.
    bool LoadFileCompletely(const std::string& path);
    bool ReloadFromDisk(Object& object);
    void MakeObjectUnpersistent(int32_t id, int mode) override;
    void IntegrateAll();
    void AwakeLoadedObjects();
    void SetAbortLoading(bool abort) { m_AbortLoading = abort; }
    // Step-wise integration for the preload manager (main thread): take the
    // integration mutex only when free, then TakeReadObject enters one read
    // object into the live registry, releases the mutex and wakes it.
    bool TryLockIntegration() { return m_IntegrationMutex.TryLock(); }
    void TakeReadObject(int32_t id);
    // Reads one object now without integrating it (loading thread).
    Object* ReadObjectUnintegrated(int32_t id) { return ReadObject(id); }
    // Moves the listed ids' loading entries into the queue.
    void QueueLoadingObjects(const int32_t* ids, size_t count, AwakeQueue& queue);

    // Queries.
    Object* LoadedObjectForID(int32_t id);
    Object* LoadingObjectForID(int32_t id);
    bool IsObjectAvailable(int32_t id);
    const TypeRecord* SerializedTypeOfObject(int32_t id);
    // Batch forms under one lock: one type (null when unknown) appended per
    // id, and its identifier ((-1, 0) for an id without one).
    void SerializedTypesOfObjects(const int32_t* ids, size_t count, dynamic_array<const TypeRecord*>& outTypes);
    void SerializedTypesOfObjects(const int32_t* ids, size_t count, dynamic_array<const TypeRecord*>& outTypes,
                                  dynamic_array<FileAndLocalID>& outIdentifiers);
    const TypeRecord* SerializedTypeForPathAndLocalID(const std::string& path, int64_t localID);
    // The file's local ids, destroyed ones left out; the second form also
    // appends each object's stored type (null when unknown).
    void LocalIDsInFile(const std::string& path, dynamic_array<int64_t>& out);
    void LocalIDsInFile(const std::string& path, dynamic_array<int64_t>& out,
                        dynamic_array<const TypeRecord*>& outTypes);
    void CollectLoadedObjectsOfFile(const std::string& path, std::set<int32_t>& out);
    void CollectLoadingIDs(std::set<int32_t>& out);
    int32_t GetActiveReadFileIndex() const { return m_ActiveReadFileIndex; }

    // IPersistentObjectProvider.
    Object* FindLoadedUnregisteredObject(int32_t id) override { return LoadedObjectForID(id); }
    Object* ProduceObjectWhileLoading(int32_t id) override { return ObjectForIDWithoutReading(id); }
    bool IsInstanceIDAvailable(int32_t id) override { return IsObjectAvailable(id); }
    bool InstanceIDToFileAndLocalID(int32_t id, FileAndLocalID& out) override;
    int32_t FileAndLocalIDToInstanceID(const FileAndLocalID& f) override
    {
        return IdentifierToInstanceID(f.fileIndex, f.localID);
    }

    // SerializedReferenceResolver: references of the file being read.
    int32_t LocalToInstanceID(int32_t localFileID, int64_t pathID) override;
    void InstanceIDToLocal(int32_t instanceID, int32_t& localFileID, int64_t& pathID) override;

protected:
    // A new serialized file index: its entry and index maps.
    void AddStreamSlot();

private:
    typedef std::pair<int32_t, int64_t> Identifier;
    bool IsDestroyed(const StreamEntry& stream, int64_t localID) const;
    // The open stream that holds the object `id` names, when the object is
    // there and not destroyed; else null.
    StreamEntry* FindReadableStream(int32_t id, int32_t& fileIndex, int64_t& localID);
    void RecordDestroyed(StreamEntry& stream, int64_t localID);
    void RecordFileIndexes(int index, StreamEntry& stream);
    Object* ReadObject(int32_t id);
    // The entry's object (produced when the entry is new), or null. The
    // entry itself is not handed out: an insertion may move every entry.
    // prefetchID: an id this thread looks up soon (0: none); its slot of the
    // loading table is fetched while the lock is held.
    Object* FindOrProduceLoadingEntry(SerializedFile& file, int fileIndex, int64_t localID, int32_t id,
                                      bool requested, int32_t prefetchID = 0);
    Object* ProduceObject(SerializedFile& file, int fileIndex, int64_t localID, int32_t id);
    void ReadInto(SerializedFile& file, int fileIndex, int64_t localID, int32_t id, Object& object, bool persistent);
    // After the data is in: the object's threaded after-read step, then its
    // entry keeps the stored type tree and turns read.
    void MarkObjectRead(int32_t id, Object& object, TypeTree* storedTypeTree, bool typeTreeChanged);
    void AppendSerializedType(int32_t id, dynamic_array<const TypeRecord*>& outTypes,
                              dynamic_array<FileAndLocalID>* outIdentifiers);
    void ReadPendingObjects();
    void FilterLoadedIDs(int32_t* ids, size_t count);
    void ReleaseStream(StreamEntry& stream, bool releaseDestroyedList);
    // A load about to read `count` objects, so that their registration can
    // size the instance-id map once.
    void AnnounceRegistrations(size_t count);

    std::vector<StreamEntry> m_Streams;
    std::vector<std::map<int32_t, int32_t>> m_GlobalToLocal;
    std::vector<std::map<int32_t, int32_t>> m_LocalToGlobal;
    std::map<Identifier, int32_t> m_IDByIdentifier;
    std::map<int32_t, Identifier> m_IdentifierByID;
    // A whole-file load of a file with dense local ids takes one contiguous
    // block of ids: local id n (1 to span) of the file is base + 2n, without
    // a table entry. Ids made unpersistent are remembered as forgotten and
    // come from the tables again when asked for.
    struct IDBlock
    {
        int32_t fileIndex;
        int32_t base;
        int64_t span;
        std::unordered_set<int64_t> forgotten;
    };
    std::vector<IDBlock> m_IDBlocks;
    IDBlock* FindIDBlockOfFile(int32_t fileIndex);
    IDBlock* FindIDBlockOfID(int32_t id);
    void ReserveIDBlock(int32_t fileIndex, int64_t largest, int64_t count);
    int32_t m_HighestInstanceID = 0;
    int32_t m_RangeFirstID = 0, m_RangeLastID = 0, m_RangeFileIndex = -1;
    std::vector<std::pair<std::string, std::string>> m_PathRemaps;
    int m_CacheBlockCount;
    int32_t m_ActiveReadFileIndex = -1;
    int32_t m_ActiveWriteFileIndex = -1;
    std::set<std::string> m_ExternalStreams;
    // Open addressing keyed by instance id (empty -1, deleted -2): erasing
    // frees nothing, so integration steps do not contend with the loading
    // thread's allocations.
    LoadingObjectMap& m_LoadingObjects;
    size_t m_AnnouncedRegistrations = 0; // under the integration mutex
    bool m_UnrequestedAdded = false;      // likewise: see ReadPendingObjects
    Mutex m_LoadMutex, m_IntegrationMutex, m_ExternalStreamsMutex;
    bool m_AbortLoading = false;
};

// Files named by their path, compared without regard to ASCII case.
class PathNamePersistentManager : public PersistentManager
{
public:
    using PersistentManager::PersistentManager;
    using PersistentManager::StreamIndexForPath;
    int StreamIndexForPath(const std::string& path, bool create) override;
    std::string PathForStreamIndex(int index) override;
    CoreString PathForStreamIndexCore(int index) override;

private:
    std::map<std::string, int> m_IndexByLowerName;
    std::vector<std::string> m_Names;
};

// Builds the player's manager (two cache blocks) and installs it as the
// object model's persistent provider, the reference resolver of the read
// transfers and the global managers' load hooks.
// How a produced behaviour with a script reference learns its script: the
// script's instance id and, when it is loading or loaded, the script object
// (null otherwise). Installed by the scripting layer; called while the
// persistent manager's integration mutex is held, so it must not load.
typedef void (*BehaviourScriptBinder)(Object* behaviour, int32_t scriptInstanceID, Object* script);
void SetBehaviourScriptBinder(BehaviourScriptBinder binder);
// The full class name ("Namespace.Class", or "Class") of a script object;
// false when it has none. Installed by the scripting layer.
typedef bool (*ScriptClassNameQuery)(Object* script, std::string& fullName);
void SetScriptClassNameQuery(ScriptClassNameQuery query);

PersistentManager* CreatePersistentManager();
void DestroyPersistentManager();
PersistentManager* GetPersistentManager();
struct GlobalManagerLoadHooks;
// The hooks CreatePersistentManager installs (no preload-data reader: the
// scene layer adds it).
const GlobalManagerLoadHooks& GetPersistentManagerLoadHooks();
