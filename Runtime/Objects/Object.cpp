/*
 * Gives objects their instance ids, keeps them findable by id in one hash map, and takes them
 * apart again. CreateByType runs a type's factory, sets the id and type index and normally enters
 * the object in the map; destruction undoes this in UnregisterForDestruction before the memory is
 * freed. The map's allocator publishes its bucket array, so inline dereferencing can read it
 * without a call. Ids that are not in the map are passed to the persistent object provider, if one
 * is set. InitializeObjectSystem must run before objects are registered or looked up.
 */
#include "Runtime/Objects/Object.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/InstanceIDHash.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace instance_id_map_detail
{
TableView g_Table = {nullptr, 0};
}

namespace
{
typedef std::pair<const int32_t, Object*> InstanceIDEntry;

// The map's allocator (label STL). It publishes the bucket array it hands out
// as the table view that inline dereferencing probes: sparsehash allocates
// the new array before it frees the old one when it rebuilds, and nothing but
// bucket arrays goes through this allocator.
template <class T>
class InstanceIDTableAllocator : public LabelAllocator<T, kMemSTL>
{
public:
    // Rebinding has to yield this allocator again; with the plain label allocator the container's
    // arrays would be handed out without being published.
    template <class U>
    struct rebind
    {
        typedef InstanceIDTableAllocator<U> other;
    };
    InstanceIDTableAllocator() = default;
    template <class U>
    InstanceIDTableAllocator(const InstanceIDTableAllocator<U>&)
    {
    }

    T* allocate(size_t n)
    {
        T* p = LabelAllocator<T, kMemSTL>::allocate(n);
        // Bucket counts are powers of two, so n - 1 serves as the probe mask: 0x20000 buckets give
        // 0x1ffff.
        if constexpr (std::is_same_v<T, InstanceIDEntry>)
            instance_id_map_detail::g_Table = {reinterpret_cast<const instance_id_map_detail::Bucket*>(p), n - 1};
        return p;
    }
    void deallocate(T* p, size_t n)
    {
        // During a rebuild the view already names the new array when the old one is freed, so it
        // is cleared only if it still points at the array going away. Deleting the map therefore
        // leaves a null view, on which FindLive returns null.
        if constexpr (std::is_same_v<T, InstanceIDEntry>)
            if (reinterpret_cast<const instance_id_map_detail::Bucket*>(p) == instance_id_map_detail::g_Table.buckets)
                instance_id_map_detail::g_Table = {nullptr, 0};
        LabelAllocator<T, kMemSTL>::deallocate(p, n);
    }
};

// FindLive reads the map's pairs as Bucket values, so the size and the position of the object
// pointer must match exactly.
static_assert(sizeof(InstanceIDEntry) == sizeof(instance_id_map_detail::Bucket), "16-byte buckets");
static_assert(offsetof(InstanceIDEntry, second) == offsetof(instance_id_map_detail::Bucket, object), "bucket layout");

// FindLive repeats this map's probing by hand, so the hash used here must give the same values as
// HashInstanceID, or live objects would be missed.
typedef google::dense_hash_map<int32_t, Object*, InstanceIDHash, std::equal_to<int32_t>,
                               InstanceIDTableAllocator<InstanceIDEntry>>
    InstanceIDMap;

constexpr size_t kInitialBuckets = 0x20000;

InstanceIDMap* g_InstanceIDMap = nullptr;
int32_t g_NextInstanceID = -10; // nothing but TakeNextInstanceID writes it
int g_DisableImmediateDestroy = 0;
bool g_PlayModeFlag = true;
IPersistentObjectProvider* g_Persistent = nullptr;
ManagedWrapperHooks g_WrapperHooks = {nullptr, nullptr, nullptr};

void EraseFromMap(int32_t id)
{
    // After CleanupObjectSystem there is no map, and an object destroyed that late has no entry to
    // erase.
    if (g_InstanceIDMap != nullptr)
        g_InstanceIDMap->erase(id);
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
size_t GetInstanceIDOffset()
{
    static_assert(offsetof(Object, m_InstanceID) == 8, "the managed layer reads instance ids at byte 8");
    // The vtable pointer takes 8 bytes, the id and packed word 4 each, and the three remaining
    // fields 8 each: 40 in all.
    static_assert(sizeof(Object) == 40, "Object's fields");
    return offsetof(Object, m_InstanceID);
}
#pragma GCC diagnostic pop

Mutex& GetObjectMutex()
{
    static Mutex mutex;
    return mutex;
}

void LockObjectMutex()
{
    GetObjectMutex().Lock();
}

void UnlockObjectMutex()
{
    GetObjectMutex().Unlock();
}

bool GetPlayModeFlag()
{
    return g_PlayModeFlag;
}

void SetPlayModeFlag(bool playing)
{
    g_PlayModeFlag = playing;
}

void SetPersistentObjectProvider(IPersistentObjectProvider* provider)
{
    g_Persistent = provider;
}

IPersistentObjectProvider* GetPersistentObjectProvider()
{
    return g_Persistent;
}

void SetManagedWrapperHooks(const ManagedWrapperHooks* hooks)
{
    // The hooks are copied, so the caller's struct need not outlive the call. Passing null
    // restores three empty hooks, and each hook is tested before it is called.
    g_WrapperHooks = hooks != nullptr ? *hooks : ManagedWrapperHooks{nullptr, nullptr, nullptr};
}

// ---------------------------------------------------------------------------
// Object

Object::Object(MemLabelIdentifier label, ObjectCreationMode)
    : m_InstanceID(0), m_Bits((uint32_t(label) & 0x7ff) | (kObjectUnregisteredTypeIndex << 21)),
      m_EventList(nullptr), m_WrapperHandle(0), m_Wrapper(nullptr)
{
}

// Does no unregistering: that has to happen earlier, while CleanupOnDestroy still reaches the
// derived class's override.
Object::~Object() {}

void Object::operator delete(void* p)
{
    FreeWithLabel(p, kMemBaseObject);
}

const TypeRecord* Object::GetTypeRecord() const
{
    return TypeOf<Object>();
}

void Object::SetHideFlags(int flags)
{
    // Seven bits are kept, so 0x85 is stored as 0x05; the label, persistent bit and type index in
    // the same word stay as they were.
    m_Bits = (m_Bits & ~(0x7fu << 13)) | ((uint32_t(flags) & 0x7f) << 13);
}

void Object::SetManagedWrapper(void* wrapper)
{
    if (wrapper != nullptr)
    {
        m_WrapperHandle = g_WrapperHooks.createPinnedHandle ? g_WrapperHooks.createPinnedHandle(wrapper) : 0;
        // Released: a thread that reads the wrapper unlocked sees it whole.
        __atomic_store_n(&m_Wrapper, wrapper, __ATOMIC_RELEASE);
        return;
    }
    // Detaching an object that has no wrapper does nothing, so the hooks are not called a second
    // time.
    if (m_Wrapper == nullptr)
        return;
    // The wrapper's native pointer is cleared while the pinned handle still holds the wrapper in
    // place; once the handle is freed, the collector may move or reclaim it.
    if (g_WrapperHooks.clearNativePointer)
        g_WrapperHooks.clearNativePointer(m_Wrapper);
    if (g_WrapperHooks.freeHandle)
        g_WrapperHooks.freeHandle(m_WrapperHandle);
    m_WrapperHandle = 0;
    __atomic_store_n(&m_Wrapper, static_cast<void*>(nullptr), __ATOMIC_RELEASE);
}

void Object::VirtualRedirectTransfer(StreamWriteTransfer&) {}
void Object::VirtualRedirectTransfer(StreamReadTransfer&) {}
void Object::VirtualRedirectTransfer(RemapReferencesTransfer&) {}
void Object::VirtualRedirectTransfer(TypeTreeBuildTransfer&) {}
void Object::VirtualRedirectTransfer(SwappedStreamReadTransfer&) {}
void Object::VirtualRedirectTransfer(ConvertingReadTransfer&) {}

int32_t Object::TakeNextInstanceID()
{
    // Counting down by two from -10 makes the first id -12 and the next -14. This stays clear of
    // the map's marker keys -1 and -2, and LoadObjectByInstanceID does not try to load negative
    // ids. The counter has no lock of its own.
    g_NextInstanceID -= 2;
    return g_NextInstanceID;
}

void Object::SetTypeIndexFromType(Object* object)
{
    // Asks the object through a virtual call, so it must be fully constructed. Index 5 becomes 5
    // << 21 = 0xa00000, while the mask 0x1fffff keeps the 21 bits below it.
    uint32_t index = object->GetTypeRecord()->typeIndex & 0x7ff;
    object->m_Bits = (object->m_Bits & 0x1fffffu) | (index << 21);
}

// The id must already be final, because destruction erases the entry by that same id. The map must
// exist, and the caller provides any locking.
void Object::InsertIntoInstanceIDMap(Object* object)
{
    // An id already present keeps its first object.
    g_InstanceIDMap->insert(std::make_pair(object->m_InstanceID, object));
}

void Object::ReserveInstanceIDMap(size_t additional, bool growNow)
{
    if (g_InstanceIDMap == nullptr || additional == 0)
        return;
    InstanceIDMap& map = *g_InstanceIDMap;
    size_t wanted = map.size() + additional;
    float shrink = map.min_load_factor(), grow = map.max_load_factor();
    size_t buckets = map.bucket_count();
    // With 0x20000 buckets and a load limit of 0.5 the table holds 65536 entries. 60000 live
    // objects plus 10000 more exceed that, so a table of 0x40000 buckets is built.
    if (growNow && wanted > size_t(float(buckets) * grow))
    {
        // The insertions would rebuild the table, perhaps many times (a
        // pending shrink first, then one doubling after another): build it
        // once at the size that holds them all.
        InstanceIDMap* fresh = NewWithLabel<InstanceIDMap>(kMemBaseObject, wanted);
        // The empty key must be set before anything is inserted. Setting it allocates the bucket
        // array, which also makes the new array the published view.
        fresh->set_empty_key(-1);
        fresh->set_deleted_key(-2);
        fresh->max_load_factor(grow);
        fresh->min_load_factor(shrink);
        fresh->insert(map.begin(), map.end());
        // The global pointer keeps its value and now owns the new array. The old array is freed
        // with the temporary map, and the view is unaffected because it already names the new one.
        map.swap(*fresh);
        DeleteObjectWithLabel(fresh, kMemBaseObject);
    }
    else if (float(wanted) >= float(buckets) * shrink)
        // The insertions keep the table above the shrink threshold: a shrink
        // pending from erasures would only be undone. Resetting the
        // thresholds drops it; deleted buckets still go at the library's
        // next rebuild.
        map.min_load_factor(shrink);
}

// Takes no lock, unlike RegisterInstanceIDLocked and AssignInstanceID, so the caller must already
// have exclusive use of the map.
void Object::RegisterWithTypeIndex(Object* object)
{
    SetTypeIndexFromType(object);
    InsertIntoInstanceIDMap(object);
}

void Object::RegisterWithTypeIndex(Object* object, const TypeRecord* type)
{
    uint32_t index = type->typeIndex & 0x7ff;
    object->m_Bits = (object->m_Bits & 0x1fffffu) | (index << 21);
    InsertIntoInstanceIDMap(object);
}

void Object::RegisterInstanceIDLocked(Object* object)
{
    Mutex::AutoLock lock(GetObjectMutex());
    InsertIntoInstanceIDMap(object);
}

Object* Object::AssignInstanceID(Object* object)
{
    // One lock covers both drawing the id and inserting the object, so two threads cannot draw the
    // same id or change the map together.
    Mutex::AutoLock lock(GetObjectMutex());
    object->m_InstanceID = TakeNextInstanceID();
    SetTypeIndexFromType(object);
    InsertIntoInstanceIDMap(object);
    return object;
}

void Object::SetIsPersistent(Object* object, bool persistent)
{
    // Changes the bit alone; the provider is not told, and the object's id and map entry stay the
    // same.
    if (persistent)
        object->m_Bits |= 1u << 20;
    else
        object->m_Bits &= ~(1u << 20);
}

Object* Object::CreateByType(const TypeRecord* type, int32_t instanceID, MemLabelIdentifier label,
                             ObjectCreationMode mode)
{
    // Abstract classes are registered without a factory, so asking for one yields null, as does a
    // failed allocation in the factory.
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    if (instanceID != 0)
    {
        // Set before registration, since the id is the map key. If the id is already in the map,
        // the new object is still returned but does not replace the first one there.
        object->m_InstanceID = instanceID;
        SetTypeIndexFromType(object);
        if (mode == kCreateObjectDefaultNoLock)
            InsertIntoInstanceIDMap(object);
        else if (mode == kCreateObjectDefault)
            RegisterInstanceIDLocked(object);
        // Loading thread: its caller registers the object later.
        return object;
    }
    // With id 0 a fresh id is drawn and the object is registered at once, even in the
    // loading-thread mode; the no-lock mode relies on the caller for exclusion.
    if (mode == kCreateObjectDefaultNoLock)
    {
        object->m_InstanceID = TakeNextInstanceID();
        RegisterWithTypeIndex(object);
    }
    else
        AssignInstanceID(object);
    return object;
}

void Object::UnregisterForDestruction(Object* object)
{
    // Listeners are told first, while the object still has its id and can be found by it.
    if (object->m_EventList != nullptr)
    {
        EventManager::Invoke(object, kObjectDestroyedEvent);
        EventManager::RemoveAllListeners(object);
    }
    // Must come before the id is zeroed, because the id is the key. CleanupOnDestroy then still
    // sees the id, though lookups no longer find the object.
    EraseFromMap(object->m_InstanceID);
    object->CleanupOnDestroy();
    object->m_InstanceID = 0;
    if (object->m_Wrapper != nullptr)
        object->SetManagedWrapper(nullptr);
}

namespace
{
template <class Out, class Get>
void CollectDerived(const TypeRecord* type, dynamic_array<Out>& out, bool sorted, Get get)
{
    if (g_InstanceIDMap == nullptr || type == nullptr)
        return;
    size_t first = out.size();
    // The unsigned subtraction tests both ends of the range at once. For a type with index 10 and
    // count 3, indices 10 to 12 pass, while 9 wraps to a huge number and fails.
    for (const auto& entry : *g_InstanceIDMap)
        if (entry.second != nullptr && entry.second->GetRuntimeTypeIndex() - type->typeIndex < type->typeIndexCount)
            out.push_back(get(entry));
    // Results are appended, and only the new ones are sorted by ascending id; what the caller
    // already had in the array keeps its place. Unsorted results come in hash table order.
    if (sorted)
        std::sort(out.begin() + first, out.end(),
                  [](const Out& a, const Out& b) {
                      if constexpr (std::is_pointer_v<Out>)
                          return a->GetInstanceID() < b->GetInstanceID();
                      else
                          return a < b;
                  });
}
} // namespace

void Object::FindAllDerivedObjects(const TypeRecord* type, dynamic_array<Object*>& out, bool sorted)
{
    CollectDerived(type, out, sorted, [](const auto& e) { return e.second; });
}

void Object::FindAllDerivedInstanceIDs(const TypeRecord* type, dynamic_array<int32_t>& out, bool sorted)
{
    CollectDerived(type, out, sorted, [](const auto& e) { return e.first; });
}

void Object::FindAllDerivedClasses(int32_t persistentTypeId, dynamic_array<int32_t>& out, bool onlyNonAbstract)
{
    TypeRegistry::FindAllDerivedClassIDs(persistentTypeId, out, onlyNonAbstract);
}

const char* Object::GetClassName(const Object* object)
{
    // The index lookup avoids a virtual call; the object's own type record answers when the index
    // leads to no record.
    const TypeRecord* r = GetTypeRecordByTypeIndex(object->GetRuntimeTypeIndex());
    return r != nullptr ? r->className : object->GetTypeRecord()->className;
}

size_t Object::GetLiveObjectCount()
{
    return g_InstanceIDMap != nullptr ? g_InstanceIDMap->size() : 0;
}

size_t Object::GetInstanceIDMapBucketCount()
{
    return g_InstanceIDMap != nullptr ? g_InstanceIDMap->bucket_count() : 0;
}

// ---------------------------------------------------------------------------
// Lookup

Object* LoadObjectByInstanceID(int32_t id)
{
    // Only positive ids can be loaded; the negative ones handed out here belong to objects made at
    // run time.
    if (id <= 0 || g_Persistent == nullptr)
        return nullptr;
    return g_Persistent->LoadObject(id);
}

Object* FindObjectThreadSafe(int32_t id, int flags)
{
    // Without bit 0 this is the ordinary unlocked dereference, which may load the object. With it,
    // the call searches under the lock and asks only for objects that are already loaded.
    if ((flags & 1) == 0)
        return DereferenceInstanceID(id);
    if (id == 0)
        return nullptr;
    auto registered = [id](Object*& out)
    {
        Mutex::AutoLock lock(GetObjectMutex());
        InstanceIDMap::const_iterator it = g_InstanceIDMap->find(id);
        if (it == g_InstanceIDMap->end())
            return false;
        out = it->second;
        return true;
    };
    Object* found = nullptr;
    if (registered(found) || g_Persistent == nullptr)
        return found;
    // Asked without the object lock: an integration holds its own lock while
    // it takes the object lock, so holding them the other way round could
    // deadlock with a loading thread. It registers what it takes from the
    // loaded objects before it lets its lock go: look again after.
    if (Object* loaded = g_Persistent->FindLoadedUnregisteredObject(id))
        return loaded;
    registered(found);
    return found;
}

Object* ResolveLoadedReference(int32_t id, bool whileLoading)
{
    // While loading, the provider alone answers for the id and the map is not consulted here.
    // Without a provider, the ordinary dereference is used even during loading.
    if (whileLoading && g_Persistent != nullptr)
        return id == 0 ? nullptr : g_Persistent->ProduceObjectWhileLoading(id);
    return DereferenceInstanceID(id);
}

bool IsObjectLoadedOrAvailable(int32_t id)
{
    if (id == 0)
        return false;
    InstanceIDMap::const_iterator it = g_InstanceIDMap->find(id);
    // An entry with a null object does not count as loaded, so the provider is still asked about
    // it.
    if (it != g_InstanceIDMap->end() && it->second != nullptr)
        return true;
    return g_Persistent != nullptr && g_Persistent->IsInstanceIDAvailable(id);
}

void FilterOutLoadedInstanceIDs(int32_t* ids, size_t count)
{
    // Ids are zeroed in place and the array keeps its length: {5, 0, 7} with 5 in the map becomes
    // {0, 0, 7}. Presence in the map is enough here, whatever object the entry holds.
    for (size_t i = 0; i < count; ++i)
        if (ids[i] != 0 && g_InstanceIDMap->find(ids[i]) != g_InstanceIDMap->end())
            ids[i] = 0;
}

bool FileAndLocalIDToInstanceID(const FileAndLocalID& fileAndLocal, int32_t& out)
{
    // The output is written even on failure, and 0 then stands for no id.
    out = g_Persistent != nullptr ? g_Persistent->FileAndLocalIDToInstanceID(fileAndLocal) : 0;
    return out != 0;
}

bool InstanceIDToFileAndLocalID(int32_t id, FileAndLocalID& out)
{
    return g_Persistent != nullptr && g_Persistent->InstanceIDToFileAndLocalID(id, out);
}

const char* GetClassNameByPersistentID(int32_t id)
{
    const TypeRecord* r = TypeRegistry::FindTypeByPersistentID(id);
    return r != nullptr ? r->className : "";
}

int32_t GetPersistentIDByClassName(const char* name)
{
    const TypeRecord* r = TypeRegistry::FindTypeByName(name);
    // An unknown name gives -1, since 0 is Object's own persistent id.
    return r != nullptr ? r->persistentId : -1;
}

const TypeRecord* GetTypeByPersistentID(int32_t id)
{
    return TypeRegistry::FindTypeByPersistentID(id);
}

// ---------------------------------------------------------------------------
// Destruction

namespace
{
void DestructAndFree(Object* object)
{
    // The label lives inside the object, so it must be read before the destructor ends the
    // object's life.
    MemLabelIdentifier label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}
} // namespace

// The caller must hold the object mutex; DestroyObjectUnderLock is the variant that takes it.
void DestroyObjectWithoutLock(Object* object)
{
    if (object == nullptr)
        return;
    Object::UnregisterForDestruction(object);
    DestructAndFree(object);
}

void DestroyObjectUnderLock(Object* object)
{
    if (object == nullptr)
        return;
    // Held from unregistering until the memory is freed, so locked lookups cannot meet a
    // half-destroyed object. Listeners and CleanupOnDestroy therefore also run with the mutex
    // held.
    Mutex::AutoLock lock(GetObjectMutex());
    DestroyObjectWithoutLock(object);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    // The provider is called before the object mutex is taken, which keeps to the lock order
    // described in FindObjectThreadSafe, and while the object still has its id.
    if (object->IsPersistent() && g_Persistent != nullptr)
        g_Persistent->MakeObjectUnpersistent(object->GetInstanceID(), 1);
    DestroyObjectUnderLock(object);
}

void DestroyObjectByInstanceID(int32_t id)
{
    if (g_Persistent != nullptr)
        g_Persistent->MakeObjectUnpersistent(id, 0);
    Object* object = nullptr;
    if (g_InstanceIDMap != nullptr)
    {
        // Searches the map directly instead of dereferencing, so an object that is not loaded is
        // not loaded just to be destroyed.
        InstanceIDMap::const_iterator it = g_InstanceIDMap->find(id);
        if (it != g_InstanceIDMap->end())
            object = it->second;
    }
    DestroyObjectUnderLock(object);
}

// Meant for an object that never entered the map: no listeners are told, CleanupOnDestroy is not
// called and no wrapper is detached.
void DeleteUnregisteredObject(Object* object)
{
    if (object != nullptr)
        DestructAndFree(object);
}

int GetDisableImmediateDestroy()
{
    return g_DisableImmediateDestroy;
}

int SetDisableImmediateDestroy(int value)
{
    // The old value is returned so that a caller can put it back afterwards.
    int previous = g_DisableImmediateDestroy;
    g_DisableImmediateDestroy = value;
    return previous;
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

namespace
{
bool g_ObjectSystemUp = false;

void InitializeObjectSystemRecord(void*)
{
    InitializeObjectSystem();
}
void CleanupObjectSystemRecord(void*)
{
    CleanupObjectSystem();
}
// Constructed during static initialisation, this record hands both functions to the start-up list
// with order 0.
RegisterInitializeCleanup s_ObjectSystemRecord(&InitializeObjectSystemRecord, &CleanupObjectSystemRecord, 0);
} // namespace

void InitializeObjectSystem()
{
    // Start-up runs this from its record; explicit callers (tests, tools)
    // may run it too.
    if (g_ObjectSystemUp)
        return;
    g_ObjectSystemUp = true;
    // The type registry must exist before Object is registered further down.
    TypeRegistry::Create();
    if (g_InstanceIDMap == nullptr)
    {
        g_InstanceIDMap = NewWithLabel<InstanceIDMap>(kMemBaseObject);
        g_InstanceIDMap->set_empty_key(-1);
        g_InstanceIDMap->set_deleted_key(-2);
        // At the default load limit of 0.5, 65535 expected entries need exactly 0x20000 buckets;
        // asking for 65536 would double that.
        g_InstanceIDMap->resize(kInitialBuckets / 2 - 1);
    }
    // Filled in by hand because RegisterObjectClass needs a base class, and the root has none. It
    // is marked abstract and has no factory, so CreateByType refuses it.
    TypeRegistration object = {nullptr, nullptr, "Object",          "",      0,       int32_t(sizeof(Object)),
                               true,    false,   TypeOf<Object>(), nullptr, nullptr, nullptr};
    TypeRegistry::RegisterType(object);
    EventManager::StaticInitialize();
}

void CleanupObjectSystem()
{
    if (!g_ObjectSystemUp)
        return;
    g_ObjectSystemUp = false;
    if (g_InstanceIDMap != nullptr)
    {
        // Frees the map but not the objects still listed in it. Resetting the pointer and the flag
        // lets a later InitializeObjectSystem build everything anew.
        DeleteObjectWithLabel(g_InstanceIDMap, kMemBaseObject);
        g_InstanceIDMap = nullptr;
    }
    TypeRegistry::Destroy();
}
