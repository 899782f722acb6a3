#pragma once

// The unused-asset collection: a mark-and-sweep pass over every object in the
// instance-id map that destroys what nothing live refers to.
//
// Roots: run-time components, the global managers, objects flagged 32, the
// objects asset-bundle requests hold, what script code reaches, and whatever
// the garbage-collection-roots callbacks (GlobalCallbacks slot 7) mark.
// Run-time game objects and transforms and every AssetBundle object are never
// listed, so never destroyed. Marking follows references depth first; the
// remaining unmarked objects are destroyed as one batched deletion.
//
// Main thread only; a collection keeps nothing between runs.
//
// Sections: entries and state - the visitor and the walker - hooks of the
// modules above the player - the collection.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"

class Object;
struct TypeRecord;
namespace Zazav
{
class Component;
}
struct ScriptingClass;

// ---------------------------------------------------------------------------
// Entries and state

struct CollectorObjectEntry
{
    enum : uint32_t
    {
        kTypeIDMask = 0x1fffffffu,
        kMarked = 1u << 29,
        kPersistent = 1u << 30,
        kKeep = 1u << 31, // hide flag 32: never unloaded by this collection
    };

    Object* object;
    uint32_t bits;

    int32_t GetTypeID() const { return int32_t(bits & kTypeIDMask); }
    bool IsMarked() const { return (bits & kMarked) != 0; }
    bool IsPersistent() const { return (bits & kPersistent) != 0; }
    bool IsKept() const { return (bits & kKeep) != 0; }
};

class CollectorState
{
public:
    typedef dynamic_array<uint32_t> IndexStack;

    CollectorState();
    CollectorState(const CollectorState&) = delete;
    CollectorState& operator=(const CollectorState&) = delete;
    ~CollectorState();

    dynamic_array<CollectorObjectEntry>& Entries() { return m_Entries; }
    IndexStack& SharedStack() { return m_SharedStack; }
    std::atomic<int32_t>& SharedCursor() { return m_SharedCursor; }
    // The live-object count when the list was built.
    void RecordLiveObjectCount(size_t count) { m_LiveObjectCount = count; }
    size_t GetRecordedLiveObjectCount() const { return m_LiveObjectCount; }

    // Sets the marked bit and pushes the index on the stack, unless the
    // entry's class is one whose references are never followed.
    void MarkEntry(uint32_t index, IndexStack& stack);
    // Onto the shared stack; nothing for 0, unknown ids and marked entries.
    void MarkRootByInstanceID(int32_t instanceID);

    // The id map, built once the first roots are marked: holds only the
    // entries unmarked at that time. Marking erases an id from it.
    void BuildObjectMapping();
    // The unmarked entry of an id, erasing it from the map; -1 when none.
    int32_t TakeUnmarkedIndex(int32_t instanceID);
    size_t GetBucketCount() const { return m_BucketCount; }

private:
    struct Bucket
    {
        int32_t id;
        uint32_t index;
    };
    void LoadNeverFollowedClasses();
    bool IsNeverFollowed(const CollectorObjectEntry& entry) const;

    dynamic_array<CollectorObjectEntry> m_Entries;
    Bucket* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    IndexStack m_SharedStack;
    std::atomic<int32_t> m_SharedCursor{0};
    size_t m_LiveObjectCount = 0;
    // Runtime type indices of the never-followed classes this build has.
    dynamic_array<uint32_t> m_NeverFollowed;
};

// ---------------------------------------------------------------------------
// The visitor and the walker

class CollectorWalker;

// What the reference transfer calls for each reference of a visited object.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(CollectorWalker& walker) : m_Walker(walker) {}
    // Marks the referenced entry; the id comes back unchanged.
    int32_t VisitReference(int32_t instanceID, uint32_t metaFlags);
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        return VisitReference(instanceID, metaFlags);
    }

private:
    CollectorWalker& m_Walker;
};

struct ScriptingObject;          // a managed object; opaque here
struct ScriptingReachabilityWalk; // one reachability walk of the script runtime

class CollectorWalker
{
public:
    explicit CollectorWalker(CollectorState& state);
    CollectorWalker(const CollectorWalker&) = delete;
    CollectorWalker& operator=(const CollectorWalker&) = delete;

    // Onto this walker's local stack; nothing for 0, ids of objects not
    // listed, and entries already marked. What roots callbacks call.
    void MarkInstanceID(int32_t instanceID);
    void MarkComponent(const Zazav::Component* component);

    // Visits the marked entry by its class's rules.
    void VisitObject(uint32_t index);
    // Takes shared roots until none are left, emptying the local stack after
    // each one, then drains the local stack.
    void Walk();

    // The reachability walk's batch callback: marks the native object of
    // every managed object reported.
    static void MarkScriptObjectBatch(ScriptingObject** objects, size_t count, void* walker);

    void SetScriptWalk(ScriptingReachabilityWalk* walk) { m_ScriptWalk = walk; }
    uint32_t GetSharedRootsTaken() const { return m_SharedRootsTaken; }
    CollectorState& GetState() { return m_State; }

private:
    void DrainLocalStack();
    void VisitGeneric(Object& object);
    void VisitScriptComponent(const CollectorObjectEntry& entry);

    CollectorState& m_State;
    CollectorState::IndexStack m_LocalStack;
    uint32_t m_SharedRootsTaken = 0;
    GenericSlowGarbageCollector m_Visitor;
    RemapReferencesTransfer m_Transfer;
    ScriptingReachabilityWalk* m_ScriptWalk = nullptr;
    const TypeRecord* m_ComponentType; // looked up once, not per visit
};

// ---------------------------------------------------------------------------
// Hooks of the modules above the player

// The scripting bridge's side: the script runtime's reachability walk and
// what the collection needs of script components. Null (or a null entry)
// skips that step; without the walk, script components are visited through
// their serialized references like any other class.
typedef void (*ScriptingReachabilityBatch)(ScriptingObject** objects, size_t count, void* userData);
typedef void (*ScriptingReachabilityThreadHook)(void* userData);
typedef void (*ScriptingObjectVisitor)(ScriptingObject* object, void* userData);

struct UnloadUnusedAssetsScriptingHooks
{
    // The managed class of the engine's Object: the walk's filter.
    ScriptingClass* (*engineObjectClass)();
    // ScriptingReachabilityBegin: (filter, capacity, batch callback, user
    // data, hooks run before and after the runtime's threads stop) -> walk.
    ScriptingReachabilityWalk* (*reachabilityBegin)(ScriptingClass* filter, size_t capacity,
                                                    ScriptingReachabilityBatch batch, void* userData,
                                                    ScriptingReachabilityThreadHook beforeStop,
                                                    ScriptingReachabilityThreadHook afterStop);
    void (*reachabilityFromObject)(ScriptingObject* object, ScriptingReachabilityWalk* walk);
    void (*reachabilityFromStatics)(ScriptingReachabilityWalk* walk);
    void (*reachabilityEnd)(ScriptingReachabilityWalk* walk);
    // ScriptingInstanceIDOf: 0 for a managed object without a native one.
    int32_t (*instanceIDOf)(ScriptingObject* object);

    // Script components (persistent type id 114).
    int32_t (*scriptInstanceID)(const Zazav::Component* behaviour); // its m_Script
    ScriptingObject* (*managedInstance)(const Zazav::Component* behaviour);
    // Calls visit with the managed iterator of each running coroutine.
    void (*forEachCoroutineIterator)(const Zazav::Component* behaviour, ScriptingObjectVisitor visit,
                                     void* userData);
    // MonoBehaviour::PrepareForUnload: runs the disable handlers a script
    // component owes before it goes; answers whether its instance exists.
    bool (*prepareForUnload)(Zazav::Component* behaviour);
};

void SetUnloadUnusedAssetsScriptingHooks(const UnloadUnusedAssetsScriptingHooks* hooks);
const UnloadUnusedAssetsScriptingHooks* GetUnloadUnusedAssetsScriptingHooks();

// Objects that modules above the player keep in use. A module installs its
// entry when it comes up.
struct UnloadUnusedAssetsRootProviders
{
    // The asset-bundle manager's request objects: appended sorted, no repeats.
    void (*assetBundleObjectsInUse)(dynamic_array<int32_t>& out) = nullptr;
};
UnloadUnusedAssetsRootProviders& GetUnloadUnusedAssetsRootProviders();

// ---------------------------------------------------------------------------
// The collection

// Runs one whole collection and reports it on the console; the caller marks
// its operation complete.
void CollectUnusedAssets(bool followScriptReferences);
