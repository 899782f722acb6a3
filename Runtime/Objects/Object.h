#pragma once

// Object: the root of every engine object. Layout (checked in Object.cpp):
//   0  vtable
//   8  instance id (GetInstanceIDOffset: the managed layer reads it there)
//  12  packed word: label (bits 0-10), hide flags (13-19), persistent (20),
//      runtime type index (21-31; 0x7ff until registered)
//  16  event-listener list head
//  24  GC handle of the cached managed wrapper
//  32  the managed wrapper
//
// Objects are created only through their type record's factory
// (Object::CreateByType) and destroyed only through the destroy operations
// below, which unregister them before their destructor runs. All of this runs
// on the main thread except where a function says otherwise; the object
// mutex guards id assignment, registration from loading threads and every
// destruction.

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Objects/PersistentObjectProvider.h"
#include "Runtime/Objects/TypeRegistry.h"

class StreamWriteTransfer;
class StreamReadTransfer;
class RemapReferencesTransfer;
class TypeTreeBuildTransfer;
class SwappedStreamReadTransfer;
class ConvertingReadTransfer;
struct EventEntry;
class Mutex;

// The six transfer entry points of a class with serialized fields, declared
// in its body; IMPLEMENT_OBJECT_SERIALIZE (ObjectTransfer.h) defines them.
#define DECLARE_OBJECT_SERIALIZE()                                                                                     \
    void VirtualRedirectTransfer(StreamWriteTransfer& transfer) override;                                              \
    void VirtualRedirectTransfer(StreamReadTransfer& transfer) override;                                               \
    void VirtualRedirectTransfer(RemapReferencesTransfer& transfer) override;                                          \
    void VirtualRedirectTransfer(TypeTreeBuildTransfer& transfer) override;                                            \
    void VirtualRedirectTransfer(SwappedStreamReadTransfer& transfer) override;                                        \
    void VirtualRedirectTransfer(ConvertingReadTransfer& transfer) override;

enum : uint32_t
{
    kObjectUnregisteredTypeIndex = 0x7ff,
};

enum : int
{
    kObjectDestroyedEvent = 2, // listeners are told when their object is unregistered
};

class Object
{
public:
    explicit Object(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in slot order (0 and 1 are the destructors).
    virtual ~Object();
    virtual void CleanupOnDestroy() {}
    virtual void AfterLoad(int mode) {}
    virtual void AfterReadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ResetInEditMode() {}
    virtual const TypeRecord* GetTypeRecord() const;
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual bool ReservedQuery() const { return false; }
    virtual void SetHideFlags(int flags);
    virtual int64_t MemorySize() const { return 0; }
    virtual void SetManagedWrapper(void* wrapper);
    virtual bool CopyNeedsTypeTree(const Object& other) const { return false; }
    // The six transfer backends' entry points; Object's read and write no
    // fields. The transfer machinery fills these in for every class.
    virtual void VirtualRedirectTransfer(StreamWriteTransfer& transfer);
    virtual void VirtualRedirectTransfer(StreamReadTransfer& transfer);
    virtual void VirtualRedirectTransfer(RemapReferencesTransfer& transfer);
    virtual void VirtualRedirectTransfer(TypeTreeBuildTransfer& transfer);
    virtual void VirtualRedirectTransfer(SwappedStreamReadTransfer& transfer);
    virtual void VirtualRedirectTransfer(ConvertingReadTransfer& transfer);
    virtual void ReservedHook() {}

    static const TypeRecord* GetTypeStatic() { return TypeOf<Object>(); }

    int32_t GetInstanceID() const { return m_InstanceID; }
    MemLabelIdentifier GetMemoryLabel() const { return MemLabelIdentifier(m_Bits & 0x7ff); }
    int GetHideFlags() const { return int((m_Bits >> 13) & 0x7f); }
    bool IsPersistent() const { return (m_Bits & (1u << 20)) != 0; }
    uint32_t GetRuntimeTypeIndex() const { return m_Bits >> 21; }
    bool Is(const TypeRecord* type) const { return IsDerivedFrom(GetRuntimeTypeIndex(), type); }
    template <class T>
    bool Is() const
    {
        return IsDerivedFrom(GetRuntimeTypeIndex(), TypeOf<T>());
    }
    EventEntry* GetEventList() const { return m_EventList; }
    void SetEventList(EventEntry* head) { m_EventList = head; }
    uint64_t GetManagedWrapperHandle() const { return m_WrapperHandle; }
    // Read without the object mutex (the scripting layer's unlocked check
    // before it makes a wrapper); written under it by SetManagedWrapper.
    void* GetManagedWrapper() const { return __atomic_load_n(&m_Wrapper, __ATOMIC_ACQUIRE); }

    // Creation and registration.
    static Object* CreateByType(const TypeRecord* type, int32_t instanceID, MemLabelIdentifier label,
                                ObjectCreationMode mode);
    static Object* AssignInstanceID(Object* object);
    static int32_t TakeNextInstanceID();
    static void SetTypeIndexFromType(Object* object);
    static void InsertIntoInstanceIDMap(Object* object);
    static void RegisterWithTypeIndex(Object* object);
    // The same with the object's own type record already at hand (saves the
    // virtual call on an object that may not be in the cache any more).
    static void RegisterWithTypeIndex(Object* object, const TypeRecord* type);
    static void RegisterInstanceIDLocked(Object* object);
    // Prepares the instance-id map for `additional` insertions: a pending
    // shrink they would undo is dropped, and with growNow a map too small
    // for them is rebuilt once, now, at a size that holds them all (deleted
    // buckets may still cost the library one rebuild at the same size).
    // Under the object mutex, by the thread that registers the objects.
    static void ReserveInstanceIDMap(size_t additional, bool growNow = true);
    static void SetIsPersistent(Object* object, bool persistent);
    static MemLabelIdentifier GetMemoryLabel(const Object* object) { return object->GetMemoryLabel(); }
    // Stores a given id (persistent objects and loading threads).
    void SetInstanceID(int32_t id) { m_InstanceID = id; }

    // Every object in the map whose class is `type` or derived from it.
    static void FindAllDerivedObjects(const TypeRecord* type, dynamic_array<Object*>& out, bool sorted);
    static void FindAllDerivedInstanceIDs(const TypeRecord* type, dynamic_array<int32_t>& out, bool sorted);
    static void FindAllDerivedClasses(int32_t persistentTypeId, dynamic_array<int32_t>& out, bool onlyNonAbstract);
    static const char* GetClassName(const Object* object);

    // Unregisters before destruction: listeners told (code 2) and released,
    // map entry erased, CleanupOnDestroy, id 0, wrapper detached.
    static void UnregisterForDestruction(Object* object);

    // Frees the storage of a deleting-destructor call. The engine destroys
    // objects through DestroySingleObject and friends, which free with the
    // object's own label; this path is for stray deletes and uses the
    // label-tolerant free.
    static void operator delete(void* p);

    // Number of live objects in the instance-id map.
    static size_t GetLiveObjectCount();
    // Bucket count of the instance-id map.
    static size_t GetInstanceIDMapBucketCount();

private:
    int32_t m_InstanceID;
    uint32_t m_Bits;
    EventEntry* m_EventList;
    uint64_t m_WrapperHandle;
    void* m_Wrapper;

    friend size_t GetInstanceIDOffset();
};

// Declares the type-record plumbing of an Object subclass.
#define DECLARE_OBJECT_CLASS(T)                                                                                        \
public:                                                                                                                \
    static const TypeRecord* GetTypeStatic() { return TypeOf<T>(); }                                                   \
    const TypeRecord* GetTypeRecord() const override { return TypeOf<T>(); }

// The factory of a concrete class: allocates with the label and constructs.
template <class T>
Object* ProduceObject(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* p = AllocateAligned(sizeof(T), alignof(T), label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (p == nullptr)
        return nullptr;
    return new (p) T(label, mode);
}

// Registers an Object subclass T with base B; abstract classes get no factory.
template <class T, class B>
void RegisterObjectClass(const char* name, const char* classNamespace, int32_t persistentId, bool abstractClass,
                         bool finalClass = false, ClassCallback initializeClass = nullptr,
                         ClassCallback postInitializeClass = nullptr, ClassCallback cleanupClass = nullptr)
{
    TypeRegistration reg = {TypeOf<B>(),
                            abstractClass ? nullptr : &ProduceObject<T>,
                            name,
                            classNamespace,
                            persistentId,
                            int32_t(sizeof(T)),
                            abstractClass,
                            finalClass,
                            TypeOf<T>(),
                            initializeClass,
                            postInitializeClass,
                            cleanupClass};
    TypeRegistry::RegisterType(reg);
}

// A typed reference by instance id.
template <class T>
class PPtr
{
public:
    PPtr() = default;
    PPtr(int32_t id) : m_InstanceID(id) {}
    PPtr(const T* object);
    int32_t GetInstanceID() const { return m_InstanceID; }
    T* operator->() const { return static_cast<T*>(Dereference(m_InstanceID)); }
    operator T*() const { return static_cast<T*>(Dereference(m_InstanceID)); }
    bool IsNull() const { return m_InstanceID == 0; }

    // The object of an id, loading it on demand when it is positive; null for
    // 0, for unknown negative ids and for ids that cannot be loaded.
    static Object* Dereference(int32_t id);

private:
    int32_t m_InstanceID = 0;
};

Object* LoadObjectByInstanceID(int32_t id);

// The instance-id map's bucket array as its allocator last handed it out, so
// that dereferencing probes it inline: a hash, a masked probe, no call and no
// lock. Buckets hold (id, object); -1 marks an empty bucket, -2 an erased one.
namespace instance_id_map_detail
{
struct Bucket
{
    int32_t id;
    Object* object;
};
struct TableView
{
    const Bucket* buckets;
    size_t mask;
};
extern TableView g_Table;

// Robert Jenkins' 32-bit integer hash.
inline uint32_t HashInstanceID(int32_t id)
{
    uint32_t v = uint32_t(id);
    v = (v + 0x7ed55d16u) + (v << 12);
    v = (v ^ 0xc761c23cu) ^ (v >> 19);
    v = (v + 0x165667b1u) + (v << 5);
    v = (v + 0xd3a2646cu) ^ (v << 9);
    v = (v + 0xfd7046c5u) + (v << 3);
    v = (v ^ 0xb55a4f09u) ^ (v >> 16);
    return v;
}

// Asks for the line of an id's first bucket, for a loop that looks ids up
// (or inserts them) a few steps later: the hash spreads neighbouring ids
// over the whole table. Only a hint; GCC drops __builtin_prefetch of some
// such addresses, so x86 states it directly.
inline void PrefetchBucket(int32_t id)
{
    const Bucket* buckets = g_Table.buckets;
    if (buckets == nullptr)
        return;
    const Bucket* slot = buckets + (HashInstanceID(id) & g_Table.mask);
#if defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(slot)));
#else
    __builtin_prefetch(slot);
#endif
}

// The object of a live id, or null; probes as the map does (+1, +2, +3...).
inline Object* FindLive(int32_t id)
{
    const Bucket* buckets = g_Table.buckets;
    // The two marker keys are never ids; an erased bucket keeps its stale object.
    if (buckets == nullptr || uint32_t(id) >= 0xfffffffeu)
        return nullptr;
    size_t mask = g_Table.mask;
    size_t b = HashInstanceID(id) & mask;
    for (size_t probes = 1;; ++probes)
    {
        int32_t key = buckets[b].id;
        if (key == id)
            return buckets[b].object;
        if (key == -1)
            return nullptr;
        b = (b + probes) & mask;
    }
}
} // namespace instance_id_map_detail

// The object of an id, loading it on demand when it is positive.
inline Object* DereferenceInstanceID(int32_t id)
{
    if (id == 0)
        return nullptr;
    if (Object* live = instance_id_map_detail::FindLive(id))
        return live;
    return LoadObjectByInstanceID(id);
}

template <class T>
inline PPtr<T>::PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0)
{
}

template <class T>
inline Object* PPtr<T>::Dereference(int32_t id)
{
    return DereferenceInstanceID(id);
}

// Lookup.
Object* FindObjectThreadSafe(int32_t id, int flags);
Object* ResolveLoadedReference(int32_t id, bool whileLoading);
bool IsObjectLoadedOrAvailable(int32_t id);
void FilterOutLoadedInstanceIDs(int32_t* ids, size_t count);
bool FileAndLocalIDToInstanceID(const FileAndLocalID& fileAndLocal, int32_t& out);
bool InstanceIDToFileAndLocalID(int32_t id, FileAndLocalID& out);
const char* GetClassNameByPersistentID(int32_t id);
int32_t GetPersistentIDByClassName(const char* name);
const TypeRecord* GetTypeByPersistentID(int32_t id);

// Destruction.
void DestroySingleObject(Object* object);
void DestroyObjectByInstanceID(int32_t id);
void DestroyObjectUnderLock(Object* object);
void DestroyObjectWithoutLock(Object* object);
void DeleteUnregisteredObject(Object* object);
int GetDisableImmediateDestroy();
int SetDisableImmediateDestroy(int value);

size_t GetInstanceIDOffset();
Mutex& GetObjectMutex();
void LockObjectMutex();
void UnlockObjectMutex();
// The play-mode flag: true in the player.
bool GetPlayModeFlag();
void SetPlayModeFlag(bool playing);

// The managed layer attaches wrappers through these; until it installs them
// a wrapper is stored with handle 0.
struct ManagedWrapperHooks
{
    uint64_t (*createPinnedHandle)(void* wrapper);
    void (*freeHandle)(uint64_t handle);
    void (*clearNativePointer)(void* wrapper);
};
void SetManagedWrapperHooks(const ManagedWrapperHooks* hooks);

// Start-up and shutdown of the object model (the start-up records of order
// 0): the type registry, the instance-id map with 0x20000 buckets, Object's
// registration; and back.
void InitializeObjectSystem();
void CleanupObjectSystem();
