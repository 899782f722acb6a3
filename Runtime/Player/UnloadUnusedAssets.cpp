/*
 * Frees objects that nothing reaches any more, by mark and sweep over instance ids.
 * CollectUnusedAssets lists the live objects in a CollectorState and marks the first roots. It
 * then builds an id map, lets a CollectorWalker follow references from the roots, and destroys the
 * entries left unmarked. The order matters: the map and both stacks hold entry indices, so the
 * entry list must be final before the map is built, and marking by id needs the map. Script
 * objects are followed through a table of hooks, which may be absent.
 */
#include "Runtime/Player/UnloadUnusedAssets.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/BatchDelete.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/Transform.h"
#include "platform/clock/Clock.h"

// Sections: classes by persistent id - the state and its id map - the
// walker's visits - hooks - the collection.

namespace
{
// ---------------------------------------------------------------------------
// Classes by persistent id

enum : int32_t
{
    kGameObjectID = 1,
    kComponentID = 2,
    kTransformID = 4,
    kMonoBehaviourID = 114,
    kAssetBundleID = 142,
};

// Objects of these classes hold no references worth following (or only
// references that must not keep anything alive): marked, never visited.
const int32_t kNeverFollowedClassIDs[] = {
    115, // MonoScript
    149, // NetworkManager
    147, // ResourceManager
    150, // PreloadData
    27,  // Texture
    28,  // Texture2D
    117, // Texture3D
    187, // Texture2DArray
    188, // CubemapArray
    89,  // Cubemap
    171, // SparseTexture
    158, // WebCamTexture
    84,  // RenderTexture
    142, // AssetBundle
    43,  // Mesh
    78,  // TagManager
};

// A single bit of the hide flags, tested with a mask; an object that carries it becomes a root
// whatever else refers to it.
const int kHideFlagDontUnloadUnusedAsset = 32;
// These two values mark free and used-up buckets, so TakeUnmarkedIndex refuses them as ids to look
// up.
const int32_t kEmptyKey = -1;
const int32_t kDeletedKey = -2;
// Must stay a power of two: the table grows by doubling from here, and the probe wraps with a mask
// of size minus one.
const size_t kMinBuckets = 32;

// The pointer is kept, not a copy of the table, so the table must outlive its installation.
const UnloadUnusedAssetsScriptingHooks* g_ScriptingHooks = nullptr;

// Monotonic clock ticks in nanoseconds (the platform clock, so a test's
// virtual clock drives the reported times).
uint64_t ReadTicks()
{
    double seconds = GetPlatformClock().Now();
    // A clock at or below zero reads as 0, because converting a negative double to an unsigned
    // integer is undefined. A reading of 1.5 seconds gives 1500000000.
    return seconds > 0.0 ? uint64_t(seconds * 1e9) : 0;
}

float TicksToMilliseconds(uint64_t ticks)
{
    // Nanoseconds to seconds, then to milliseconds: 2500000 ticks give 2.5.
    return float(ticks) * 1e-9f * 1000.0f;
}

int32_t PersistentIDOf(const Object& object)
{
    // The runtime type index decides; the object's own type record is used when that index has no
    // record.
    const TypeRecord* record = GetTypeRecordByTypeIndex(object.GetRuntimeTypeIndex());
    if (record == nullptr)
        record = object.GetTypeRecord();
    return record->persistentId;
}

// The exact class of an object, by the record of a built-in class.
bool IsExactly(const Object& object, const TypeRecord* type)
{
    // An exact match, so an object of a derived class fails here and is visited by its serialized
    // references. A record with an index count of zero matches nothing.
    return type->typeIndexCount != 0 && object.GetRuntimeTypeIndex() == type->typeIndex;
}

bool IsComponent(const Object& object, const TypeRecord* component)
{
    return component != nullptr && IsDerivedFrom(object.GetRuntimeTypeIndex(), component);
}

void NoThreadHook(void*) {}
} // namespace

// ---------------------------------------------------------------------------
// The state and its id map

CollectorState::CollectorState()
    : m_Entries(kMemGarbageCollector), m_SharedStack(kMemGarbageCollector), m_NeverFollowed(kMemGarbageCollector)
{
    // Must be ready before the first MarkEntry, which consults the list while the live objects are
    // still being sorted out.
    LoadNeverFollowedClasses();
}

CollectorState::~CollectorState()
{
    if (m_Buckets != nullptr)
        ZZ_FREE(kMemGarbageCollector, m_Buckets);
}

void CollectorState::LoadNeverFollowedClasses()
{
    // A class this build does not register is simply absent.
    for (int32_t id : kNeverFollowedClassIDs)
        if (const TypeRecord* record = TypeRegistry::FindTypeByPersistentID(id))
            if (record->typeIndexCount != 0)
                m_NeverFollowed.push_back(record->typeIndex);
}

bool CollectorState::IsNeverFollowed(const CollectorObjectEntry& entry) const
{
    uint32_t typeIndex = entry.object->GetRuntimeTypeIndex();
    // Compares exact type indices, so a class derived from a listed one is still followed unless
    // it has its own place in the list.
    for (uint32_t t : m_NeverFollowed)
        if (t == typeIndex)
            return true;
    return false;
}

void CollectorState::MarkEntry(uint32_t index, IndexStack& stack)
{
    CollectorObjectEntry& entry = m_Entries[index];
    // The mark is set before the entry is queued or visited, so objects that refer to each other
    // in a circle do not loop forever.
    entry.bits |= CollectorObjectEntry::kMarked;
    if (!IsNeverFollowed(entry))
        stack.push_back(index);
}

// Queues on the shared stack, so it has to run before MarkObjects copies that stack's size into
// the cursor; a root added later would not be taken by Walk.
void CollectorState::MarkRootByInstanceID(int32_t instanceID)
{
    int32_t index = TakeUnmarkedIndex(instanceID);
    if (index >= 0)
        MarkEntry(uint32_t(index), m_SharedStack);
}

void CollectorState::BuildObjectMapping()
{
    size_t buckets = kMinBuckets;
    // At least two buckets per entry: 16 entries fit in 32 buckets, 17 need 64, and 100 need 256.
    while (buckets < m_Entries.size() * 2)
        buckets *= 2;
    m_Buckets = static_cast<Bucket*>(ZZ_MALLOC(kMemGarbageCollector, buckets * sizeof(Bucket)));
    if (m_Buckets == nullptr)
        return; // logged by the allocator; nothing can be looked up, so nothing more is marked
    m_BucketCount = buckets;
    for (size_t i = 0; i < buckets; ++i)
        m_Buckets[i] = Bucket{kEmptyKey, 0};
    const size_t mask = buckets - 1;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        // Roots marked while the objects were listed stay out of the map; a lookup of their id
        // then finds nothing, which is the right answer for something already marked.
        if (m_Entries[i].IsMarked())
            continue;
        int32_t id = m_Entries[i].object->GetInstanceID();
        size_t b = instance_id_map_detail::HashInstanceID(id) & mask;
        // The step grows by one each time, so a start at bucket 5 tries 5, 6, 8, 11 and so on. In
        // a table whose size is a power of two this sequence reaches every bucket.
        for (size_t probe = 1; m_Buckets[b].id != kEmptyKey; ++probe)
            b = (b + probe) & mask;
        m_Buckets[b] = Bucket{id, uint32_t(i)};
    }
}

// Hands out the index for an id at most once and answers -1 for an id that is unknown, already
// taken or already marked. Callers can therefore pass duplicates and ids of objects outside the
// collection.
int32_t CollectorState::TakeUnmarkedIndex(int32_t instanceID)
{
    // Without this test the empty key would match a free bucket and the deleted key a used-up one,
    // each giving an index that does not belong to the id.
    if (instanceID == 0 || instanceID == kEmptyKey || instanceID == kDeletedKey || m_Buckets == nullptr)
        return -1;
    const size_t mask = m_BucketCount - 1;
    size_t b = instance_id_map_detail::HashInstanceID(instanceID) & mask;
    // Never more than half full, so an empty bucket ends every probe.
    for (size_t probe = 1;; ++probe)
    {
        int32_t key = m_Buckets[b].id;
        if (key == instanceID)
        {
            uint32_t index = m_Buckets[b].index;
            // The bucket becomes deleted, not empty: other ids may have been placed beyond it, and
            // an empty key here would end their probes too early.
            m_Buckets[b].id = kDeletedKey;
            return m_Entries[index].IsMarked() ? -1 : int32_t(index);
        }
        if (key == kEmptyKey)
            return -1;
        b = (b + probe) & mask;
    }
}

// ---------------------------------------------------------------------------
// The walker's visits

int32_t GenericSlowGarbageCollector::VisitReference(int32_t instanceID, uint32_t)
{
    m_Walker.MarkInstanceID(instanceID);
    // Answering the same id leaves the visited reference as it was; the transfer is used here just
    // to find references.
    return instanceID;
}

CollectorWalker::CollectorWalker(CollectorState& state)
    : m_State(state), m_LocalStack(kMemGarbageCollector), m_Visitor(*this), m_Transfer(m_Visitor, false),
      m_ComponentType(TypeRegistry::FindTypeByPersistentID(kComponentID))
{
    // An entry is queued at most once, so room for all of them means the stack does not grow
    // during the walk.
    m_LocalStack.reserve(state.Entries().size());
}

void CollectorWalker::MarkInstanceID(int32_t instanceID)
{
    int32_t index = m_State.TakeUnmarkedIndex(instanceID);
    if (index >= 0)
        m_State.MarkEntry(uint32_t(index), m_LocalStack);
}

void CollectorWalker::MarkComponent(const Zazav::Component* component)
{
    if (component != nullptr)
        MarkInstanceID(component->GetInstanceID());
}

// Callback for the managed walk, which reports the objects it reached in batches. The user data is
// the walker that MarkObjects gave to reachabilityBegin, and empty slots are skipped.
void CollectorWalker::MarkScriptObjectBatch(ScriptingObject** objects, size_t count, void* userData)
{
    CollectorWalker* walker = static_cast<CollectorWalker*>(userData);
    const UnloadUnusedAssetsScriptingHooks* hooks = g_ScriptingHooks;
    if (hooks == nullptr || hooks->instanceIDOf == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        if (objects[i] != nullptr)
            walker->MarkInstanceID(hooks->instanceIDOf(objects[i]));
}

void CollectorWalker::VisitObject(uint32_t index)
{
    const CollectorObjectEntry& entry = m_State.Entries()[index];
    Object& object = *entry.object;

    // Classes with fixed rules. Material, MeshRenderer, MeshFilter,
    // BoxCollider and MeshCollider join them once their classes exist; until
    // then they go through their reference transfer like any other class.
    if (IsExactly(object, TypeOf<GameObject>()))
    {
        // Run-time game objects were dropped from the entries by FindLiveObjects, which made their
        // components roots instead, transforms aside. A persistent one has to keep its components
        // itself.
        if (entry.IsPersistent())
        {
            GameObject& go = static_cast<GameObject&>(object);
            for (int i = 0; i < go.GetComponentCount(); ++i)
                MarkComponent(go.GetComponentAtIndex(i));
        }
        return;
    }
    if (IsExactly(object, TypeOf<Transform>()))
    {
        Transform& t = static_cast<Transform&>(object);
        // Together with the children and the parent below, this keeps a persistent hierarchy
        // whole: reaching one transform in the middle marks its game object and spreads both up
        // and down.
        if (entry.IsPersistent() && t.GetGameObjectPtr() != nullptr)
            MarkInstanceID(t.GetGameObjectPtr()->GetInstanceID());
        for (int i = 0; i < t.GetChildCount(); ++i)
            MarkComponent(t.GetChild(i));
        MarkComponent(t.GetParent());
        return;
    }
    // Without a managed walk, or for an object of this class that is not a component, the
    // serialized references are followed instead.
    if (entry.GetTypeID() == kMonoBehaviourID && m_ScriptWalk != nullptr && IsComponent(object, m_ComponentType))
    {
        VisitScriptComponent(entry);
        return;
    }
    VisitGeneric(object);
}

void CollectorWalker::VisitGeneric(Object& object)
{
    // Runs the object's own transfer with the marking visitor, so each reference it reports ends
    // in VisitReference and from there in MarkInstanceID.
    object.VirtualRedirectTransfer(m_Transfer);
}

// With script references a script component keeps what its managed side
// reaches; its serialized references are not visited.
void CollectorWalker::VisitScriptComponent(const CollectorObjectEntry& entry)
{
    const Zazav::Component& behaviour = static_cast<const Zazav::Component&>(*entry.object);
    // Marking the game object also brings in its other components when that object is visited.
    if (entry.IsPersistent() && behaviour.GetGameObjectPtr() != nullptr)
        MarkInstanceID(behaviour.GetGameObjectPtr()->GetInstanceID());
    const UnloadUnusedAssetsScriptingHooks* hooks = g_ScriptingHooks;
    if (hooks == nullptr)
        return;
    if (hooks->scriptInstanceID != nullptr)
        MarkInstanceID(hooks->scriptInstanceID(&behaviour));
    if (hooks->reachabilityFromObject == nullptr)
        return;
    // What the managed instance reaches comes back through MarkScriptObjectBatch, possibly later
    // than this call, since the walk's last batch arrives at its end.
    if (hooks->managedInstance != nullptr)
        if (ScriptingObject* instance = hooks->managedInstance(&behaviour))
            hooks->reachabilityFromObject(instance, m_ScriptWalk);
    // Coroutine iterators are walked as well, because an object may be held by a coroutine's
    // locals and by no field of the script. The lambda captures nothing; the walker arrives
    // through the pointer.
    if (hooks->forEachCoroutineIterator != nullptr)
        hooks->forEachCoroutineIterator(
            &behaviour,
            [](ScriptingObject* iterator, void* walker) {
                if (iterator != nullptr)
                    g_ScriptingHooks->reachabilityFromObject(iterator,
                                                             static_cast<CollectorWalker*>(walker)->m_ScriptWalk);
            },
            this);
}

void CollectorWalker::DrainLocalStack()
{
    // An explicit stack instead of recursion, so a long chain of references does not deepen the
    // call stack. Visiting may push more indices, hence the pop before the visit.
    while (!m_LocalStack.empty())
    {
        uint32_t index = m_LocalStack.back();
        m_LocalStack.pop_back();
        VisitObject(index);
    }
}

void CollectorWalker::Walk()
{
    CollectorState::IndexStack& shared = m_State.SharedStack();
    std::atomic<int32_t>& cursor = m_State.SharedCursor();
    for (;;)
    {
        // Claims one shared root per step, from the top down: with three roots the positions are
        // 2, 1, 0, and then -1 ends the loop. The stack itself is not popped, and the atomic step
        // gives each position to one taker.
        int32_t position = cursor.fetch_sub(1) - 1;
        if (position < 0)
        {
            // Needed even with no shared roots left: root callbacks, statics and the managed
            // walk's last batch put their finds on the local stack.
            DrainLocalStack();
            return;
        }
        ++m_SharedRootsTaken;
        VisitObject(shared[size_t(position)]);
        DrainLocalStack();
    }
}

// ---------------------------------------------------------------------------
// Hooks

void SetUnloadUnusedAssetsScriptingHooks(const UnloadUnusedAssetsScriptingHooks* hooks)
{
    g_ScriptingHooks = hooks;
}

const UnloadUnusedAssetsScriptingHooks* GetUnloadUnusedAssetsScriptingHooks()
{
    return g_ScriptingHooks;
}

// ---------------------------------------------------------------------------
// The collection

namespace
{
// Lists every live object and marks the first roots onto the shared stack.
void FindLiveObjects(CollectorState& state)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    {
        // Loading threads register objects under the object lock.
        Mutex::AutoLock lock(GetObjectMutex());
        // Taken under the same lock as the list, so that the count and the list agree;
        // CollectUnusedAssets compares it again after marking.
        state.RecordLiveObjectCount(Object::GetLiveObjectCount());
        Object::FindAllDerivedObjects(TypeOf<Object>(), objects, false);
    }
    dynamic_array<CollectorObjectEntry>& entries = state.Entries();
    entries.reserve(objects.size());
    for (Object* o : objects)
    {
        // The class id and the flags share one word, so the id is masked to its own bits before
        // the flags are added.
        uint32_t bits = uint32_t(PersistentIDOf(*o)) & CollectorObjectEntry::kTypeIDMask;
        if (o->IsPersistent())
            bits |= CollectorObjectEntry::kPersistent;
        if ((o->GetHideFlags() & kHideFlagDontUnloadUnusedAsset) != 0)
            bits |= CollectorObjectEntry::kKeep;
        entries.push_back(CollectorObjectEntry{o, bits});
    }

    const TypeRecord* component = TypeRegistry::FindTypeByPersistentID(kComponentID);
    size_t i = 0;
    // Decides for each entry whether it leaves the collection, is a root, or must be reached to
    // survive. A removed entry is neither marked nor destroyed, and removal wins over the keep
    // flag.
    while (i < entries.size())
    {
        const CollectorObjectEntry entry = entries[i];
        const int32_t type = entry.GetTypeID();
        bool remove = false;
        bool root = entry.IsKept();
        if (type == kAssetBundleID)
            remove = true; // never unloaded here
        else if (!entry.IsPersistent() && (type == kGameObjectID || type == kTransformID))
            remove = true; // run-time hierarchies are never collected
        else if (!entry.IsPersistent() && type == kMonoBehaviourID)
        {
            // A script object without a game object is not a root by itself; it survives if
            // something refers to it or its keep flag is set.
            if (IsComponent(*entry.object, component) &&
                static_cast<const Zazav::Component*>(entry.object)->GetGameObjectPtr() != nullptr)
                root = true;
        }
        else if (!entry.IsPersistent() && IsComponent(*entry.object, component))
            root = true;

        if (remove)
        {
            // The last entry takes the place and is examined next.
            entries[i] = entries.back();
            entries.pop_back();
            continue;
        }
        // Marked once its place is final, because the stack stores the index and not the object.
        if (root)
            state.MarkEntry(uint32_t(i), state.SharedStack());
        ++i;
    }
}

void MarkObjects(CollectorState& state, const UnloadUnusedAssetsScriptingHooks* hooks, bool scripts)
{
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        if (context.managers[slot] != nullptr)
            state.MarkRootByInstanceID(context.managers[slot]->GetInstanceID());

    if (GetUnloadUnusedAssetsRootProviders().assetBundleObjectsInUse != nullptr)
    {
        dynamic_array<int32_t> inUse(kMemTempAlloc);
        GetUnloadUnusedAssetsRootProviders().assetBundleObjectsInUse(inUse);
        for (int32_t id : inUse)
            state.MarkRootByInstanceID(id);
    }

    // Created after the entries are complete, since it sizes its stack by them. From here on,
    // finds go to the walker's own stack.
    CollectorWalker walker(state);
    ScriptingReachabilityWalk* walk = nullptr;
    if (scripts)
    {
        // The filter class is optional; null is passed when no hook supplies it.
        ScriptingClass* filter = hooks->engineObjectClass != nullptr ? hooks->engineObjectClass() : nullptr;
        walk = hooks->reachabilityBegin(filter, state.Entries().size(), &CollectorWalker::MarkScriptObjectBatch,
                                        &walker, &NoThreadHook, &NoThreadHook);
        walker.SetScriptWalk(walk);
    }
    // Fixes the number of shared roots, so the managers and the objects in use by bundles have to
    // be marked above.
    state.SharedCursor().store(int32_t(state.SharedStack().size()));

    GetGlobalCallbacks().garbageCollectionRoots.Invoke(walker);
    if (walk != nullptr && hooks->reachabilityFromStatics != nullptr)
        hooks->reachabilityFromStatics(walk);

    walker.Walk();

    if (walk != nullptr)
    {
        // Cleared before the walk ends, so script components marked by the last batch use their
        // serialized references and are not fed to a finished walk. The cursor is already below
        // zero, so the second Walk just drains the local stack.
        walker.SetScriptWalk(nullptr);
        hooks->reachabilityEnd(walk);
        // The end hands over the walk's last batch: what it marks (a
        // material a script holds) must still have its own references
        // followed, or its textures are unloaded under it.
        walker.Walk();
    }
}

void DeleteObjects(CollectorState& state, const UnloadUnusedAssetsScriptingHooks* hooks)
{
    // Ids are gathered before anything is destroyed, because the entries hold plain pointers that
    // go stale once destruction starts.
    dynamic_array<int32_t> unused(kMemTempAlloc);
    dynamic_array<int32_t> behaviours(kMemTempAlloc);
    for (const CollectorObjectEntry& entry : state.Entries())
    {
        if (entry.IsMarked())
            continue;
        int32_t id = entry.object->GetInstanceID();
        unused.push_back(id);
        if (entry.GetTypeID() == kMonoBehaviourID)
            behaviours.push_back(id);
    }
    // The disable handlers may destroy objects, so each behaviour is looked
    // up again and the batch goes by id.
    if (hooks != nullptr && hooks->prepareForUnload != nullptr)
    {
        const TypeRecord* component = TypeRegistry::FindTypeByPersistentID(kComponentID);
        for (int32_t id : behaviours)
        {
            Object* live = instance_id_map_detail::FindLive(id);
            // Script objects that are not components skip the hook, and the cast below relies on
            // this test.
            if (live != nullptr && IsComponent(*live, component))
                hooks->prepareForUnload(static_cast<Zazav::Component*>(live));
        }
    }
    DestroyObjectsBatched(unused.data(), unused.size());
}
} // namespace

UnloadUnusedAssetsRootProviders& GetUnloadUnusedAssetsRootProviders()
{
    // Built on first use and handed out by reference, so a provider is installed by assigning to
    // its field.
    static UnloadUnusedAssetsRootProviders providers;
    return providers;
}

void CollectUnusedAssets(bool followScriptReferences)
{
    const uint64_t start = ReadTicks();
    const size_t initialCount = Object::GetLiveObjectCount();
    const UnloadUnusedAssetsScriptingHooks* hooks = g_ScriptingHooks;
    // Without the runtime's walk nothing managed can be seen, so script
    // components keep their serialized references instead.
    const bool scripts = followScriptReferences && hooks != nullptr && hooks->reachabilityBegin != nullptr &&
                         hooks->reachabilityEnd != nullptr;

    uint64_t t0 = ReadTicks();
    CollectorState state;
    FindLiveObjects(state);
    uint64_t t1 = ReadTicks();
    const uint64_t findTicks = t1 - t0;

    t0 = ReadTicks();
    state.BuildObjectMapping();
    t1 = ReadTicks();
    const uint64_t mappingTicks = t1 - t0;

    t0 = ReadTicks();
    MarkObjects(state, hooks, scripts);
    t1 = ReadTicks();
    const uint64_t markTicks = t1 - t0;

    // Marking should neither create nor destroy objects, as the entry list would no longer match
    // what is alive. A difference is logged, and the collection still goes on.
    if (Object::GetLiveObjectCount() != state.GetRecordedLiveObjectCount())
        LogErrorF("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                  "crashes.");

    t0 = ReadTicks();
    DeleteObjects(state, hooks);
    t1 = ReadTicks();
    const uint64_t deleteTicks = t1 - t0;

    const size_t now = Object::GetLiveObjectCount();
    const uint64_t total = ReadTicks() - start;
    // The difference is taken in signed 64 bits, so it comes out negative rather than huge if more
    // objects are alive now than at the start.
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 int(int64_t(initialCount) - int64_t(now)), int(now));
    // The total also covers the work between the four timed steps, so it can exceed their sum.
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  "
                 "DeleteObjects: %f ms)\n\n",
                 TicksToMilliseconds(total), TicksToMilliseconds(findTicks), TicksToMilliseconds(mappingTicks),
                 TicksToMilliseconds(markTicks), TicksToMilliseconds(deleteTicks));
}
