/*
 * Answers which method a script class has under a name, and holds two smaller lookups: a per-type
 * order table and the step from instance id to managed object. The method lookup goes through an
 * open-addressing hash table keyed by class and name, which fills on a miss and is emptied after
 * each scene load; before initialization or after cleanup the same question is answered by a
 * direct search. The order table packs two 32-bit values per type and gives defaults while it does
 * not exist. The method cache and the order table take no lock themselves.
 */
#include "Runtime/Scripting/ScriptMethodCache.h"

#include <cstring>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Math/Hash.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Threads/Mutex.h"

uint32_t ScriptMethodNameHash(const char* name)
{
    return MurmurHash2A(name, std::strlen(name), kScriptMethodNameSeed);
}

// Hashes the pointer value, not the class's name, so a bucket position means something only within
// the running process.
uint32_t ScriptMethodKeyHash(ScriptingClassPtr klass, uint32_t nameHash)
{
    // The class pointer's 8 bytes, then the hash widened to 64 bits.
    unsigned char key[16];
    uint64_t pointer = uint64_t(reinterpret_cast<uintptr_t>(klass));
    uint64_t wide = nameHash;
    std::memcpy(key, &pointer, 8);
    std::memcpy(key + 8, &wide, 8);
    return MurmurHash2A(key, sizeof key, kScriptMethodKeySeed);
}

// ---------------------------------------------------------------------------
// The method cache

namespace
{
// The null class marks a bucket as unused, so a real entry must have a class; its hash may then be
// any value, 0 and 1 included. Copying a bucket copies the name pointer, so just one copy may free
// it.
struct Bucket
{
    ScriptingClassPtr klass;
    uint32_t hash; // with a null class: 0 empty, 1 deleted
    char* name;    // owned copy, LazyScriptCache
    ScriptingMethodRef result;
};

const ScriptingClassPtr kNoClass = nullptr;
constexpr uint32_t kEmptyHash = 0;
constexpr uint32_t kDeletedHash = 1;
constexpr size_t kMinBuckets = 32;

bool IsEmpty(const Bucket& b)
{
    return b.klass == kNoClass && b.hash == kEmptyHash;
}
bool IsDeleted(const Bucket& b)
{
    return b.klass == kNoClass && b.hash == kDeletedHash;
}

class MethodCache
{
public:
    MethodCache() { Reset(kMinBuckets); }
    ~MethodCache() { FreeAll(); }
    MethodCache(const MethodCache&) = delete;
    MethodCache& operator=(const MethodCache&) = delete;

    // Class and hash are compared first and the string last, so two names with equal hashes still
    // get separate entries. The result is returned by value and stays usable after the table is
    // rebuilt or cleared.
    ScriptingMethodRef Get(ScriptingClassPtr klass, const char* name)
    {
        uint32_t hash = ScriptMethodNameHash(name);
        size_t mask = m_Buckets.size() - 1;
        size_t pos = ScriptMethodKeyHash(klass, hash) & mask;
        size_t firstDeleted = SIZE_MAX;
        for (size_t step = 1;; ++step)
        {
            Bucket& b = m_Buckets[pos];
            if (IsEmpty(b))
                break;
            if (IsDeleted(b))
            {
                if (firstDeleted == SIZE_MAX)
                    firstDeleted = pos;
            }
            else if (b.klass == klass && b.hash == hash && std::strcmp(b.name, name) == 0)
                return b.result;
            // The step grows by one each round, giving offsets 1, 3, 6, 10 from the start. With a
            // power-of-two bucket count this sequence reaches every bucket, and since the table is
            // kept at most half full, the loop meets an empty one and ends.
            pos = (pos + step) & mask;
        }

        // A failed search is stored too, with a null method, so asking again for a method the
        // class lacks costs a probe and not another walk through its bases.
        ScriptingMethodRef result = Search(klass, name);
        if (MakeRoomForOne())
            firstDeleted = SIZE_MAX; // rebuilt: probe again
        Insert(klass, hash, name, result, firstDeleted);
        return result;
    }

    void Clear()
    {
        FreeAll();
        Reset(kMinBuckets);
    }

    size_t BucketCount() const { return m_Buckets.size(); }
    size_t ElementCount() const { return m_Elements; }
    uint64_t searches = 0;

private:
    ScriptingMethodRef Search(ScriptingClassPtr klass, const char* name)
    {
        ++searches;
        ScriptingMethodRef r;
        r.method = FindMethodInClassOrBases(klass, name, 0);
        return r;
    }

    void Insert(ScriptingClassPtr klass, uint32_t hash, const char* name, ScriptingMethodRef result, size_t at)
    {
        size_t mask = m_Buckets.size() - 1;
        if (at == SIZE_MAX)
        {
            size_t pos = ScriptMethodKeyHash(klass, hash) & mask;
            for (size_t step = 1; !IsEmpty(m_Buckets[pos]) && !IsDeleted(m_Buckets[pos]); ++step)
                pos = (pos + step) & mask;
            at = pos;
        }
        Bucket& b = m_Buckets[at];
        if (IsDeleted(b))
            --m_Deleted;
        // The caller's string may not outlive the call, so the entry keeps its own copy,
        // terminator included.
        size_t length = std::strlen(name) + 1;
        b.name = static_cast<char*>(ZZ_MALLOC(kMemLazyScriptCache, length));
        std::memcpy(b.name, name, length);
        b.klass = klass;
        b.hash = hash;
        b.result = result;
        ++m_Elements;
    }

    // Answers true when the buckets were rebuilt.
    bool MakeRoomForOne()
    {
        bool rebuilt = false;
        if (m_ConsiderShrink)
        {
            m_ConsiderShrink = false;
            size_t count = m_Buckets.size();
            while (count > kMinBuckets && double(m_Elements) < double(count / 2) * 0.2)
                count /= 2;
            if (count != m_Buckets.size())
            {
                Rebuild(count);
                rebuilt = true;
            }
        }
        // Keeps the load at one half or less. With 32 buckets the threshold is 16: the 16th entry
        // still fits, and the 17th makes the loop pick 64, because 17 is not below 16 but is below
        // 32.
        if (double(m_Elements + 1) > m_EnlargeThreshold)
        {
            size_t count = kMinBuckets;
            while (double(m_Elements + 1) >= double(count) * 0.5)
                count *= 2;
            if (count > m_Buckets.size())
            {
                Rebuild(count);
                rebuilt = true;
            }
        }
        return rebuilt;
    }

    // Entries move by plain copy, so their names pass to the new buckets and must not be freed
    // here. The stored name hash is enough to place them again without reading the name. Reset
    // zeroes the element count, which the loop then builds up again.
    void Rebuild(size_t count)
    {
        dynamic_array<Bucket> old(kMemLazyScriptCache);
        old.swap(m_Buckets);
        Reset(count);
        size_t mask = count - 1;
        for (const Bucket& b : old)
        {
            if (b.klass == kNoClass)
                continue;
            size_t pos = ScriptMethodKeyHash(b.klass, b.hash) & mask;
            for (size_t step = 1; !IsEmpty(m_Buckets[pos]); ++step)
                pos = (pos + step) & mask;
            m_Buckets[pos] = b;
            ++m_Elements;
        }
    }

    // The count must be a power of two, as the probes mask with count - 1. Names still held by the
    // buckets are not freed, so callers free them or take the buckets away first.
    void Reset(size_t count)
    {
        m_Buckets.resize_uninitialized(count);
        for (Bucket& b : m_Buckets)
            b = Bucket{kNoClass, kEmptyHash, nullptr, ScriptingMethodRef()};
        m_Elements = 0;
        m_Deleted = 0;
        m_EnlargeThreshold = double(count) * 0.5;
        m_ShrinkThreshold = double(count) * 0.2;
        m_ConsiderShrink = false;
    }

    void FreeAll()
    {
        for (Bucket& b : m_Buckets)
            if (b.klass != kNoClass)
                ZZ_FREE(kMemLazyScriptCache, b.name);
    }

    dynamic_array<Bucket> m_Buckets{kMemLazyScriptCache};
    size_t m_Elements = 0;
    size_t m_Deleted = 0;
    double m_EnlargeThreshold = 0;
    double m_ShrinkThreshold = 0;
    bool m_ConsiderShrink = false;
};

MethodCache* g_MethodCache = nullptr;
uint64_t g_UncachedSearches = 0;

void ClearCallback()
{
    ClearScriptMethodCache();
}

} // namespace

// Usable without the cache: each call then searches the class and its bases anew. A null name
// gives an empty result and is not counted as a search.
ScriptingMethodRef GetScriptMethodCached(ScriptingClassPtr klass, const char* name)
{
    if (name == nullptr)
        return ScriptingMethodRef();
    if (g_MethodCache == nullptr)
    {
        ++g_UncachedSearches;
        ScriptingMethodRef r;
        r.method = FindMethodInClassOrBases(klass, name, 0);
        return r;
    }
    return g_MethodCache->Get(klass, name);
}

void ClearScriptMethodCache()
{
    if (g_MethodCache != nullptr)
        g_MethodCache->Clear();
}

// A second call does nothing, so the clear callback is registered once. The cleanup unregisters it
// before deleting the cache and resets the pointer, which allows a later initialization.
void InitializeScriptMethodCache()
{
    if (g_MethodCache != nullptr)
        return;
    g_MethodCache = NewWithLabel<MethodCache>(kMemLazyScriptCache);
    GetGlobalCallbacks().afterSceneLoad.Register(&ClearCallback);
}

void CleanupScriptMethodCache()
{
    if (g_MethodCache == nullptr)
        return;
    GetGlobalCallbacks().afterSceneLoad.Unregister(&ClearCallback);
    DeleteObjectWithLabel(g_MethodCache, kMemLazyScriptCache);
    g_MethodCache = nullptr;
}

// Clearing the cache keeps its search count, but deleting it drops that count; the uncached
// searches are kept apart and survive both.
ScriptMethodCacheStats GetScriptMethodCacheStats()
{
    if (g_MethodCache == nullptr)
        return ScriptMethodCacheStats{0, 0, g_UncachedSearches};
    return ScriptMethodCacheStats{g_MethodCache->BucketCount(), g_MethodCache->ElementCount(),
                                  g_MethodCache->searches + g_UncachedSearches};
}

// ---------------------------------------------------------------------------
// Type order table

namespace
{
constexpr uint32_t kSortCategoryNotSet = 14;
dynamic_array<uint64_t>* g_TypeOrder = nullptr;

// The low 32 bits of an entry are the sort category and the high 32 bits the execution order. The
// default of 14 thus reads as category 14 with order 0, also for a null type or one whose index
// lies beyond the table.
uint64_t EntryOf(const TypeRecord* type)
{
    if (g_TypeOrder == nullptr || type == nullptr || type->typeIndex >= g_TypeOrder->size())
        return kSortCategoryNotSet;
    return (*g_TypeOrder)[type->typeIndex];
}
} // namespace

void CreateTypeOrderTable()
{
    // Drops an existing table first, so a repeated call starts again from defaults, sized to the
    // types registered at that moment.
    DestroyTypeOrderTable();
    g_TypeOrder = NewWithLabel<dynamic_array<uint64_t>>(kMemDynamicArray, kMemDynamicArray);
    g_TypeOrder->resize_initialized(TypeRegistry::GetTypeCount(), uint64_t(kSortCategoryNotSet));
}

void DestroyTypeOrderTable()
{
    if (g_TypeOrder != nullptr)
        DeleteObjectWithLabel(g_TypeOrder, kMemDynamicArray);
    g_TypeOrder = nullptr;
}

int32_t GetTypeSortCategory(const TypeRecord* type)
{
    return int32_t(uint32_t(EntryOf(type)));
}

// Script components carry their order per object, so the table is not asked for them, and an id
// that resolves to no such object gives 0. Other types use the upper half of their entry, and the
// signed cast keeps negative orders: 0xFFFFFFFF reads as -1.
int32_t GetObjectExecutionOrder(int32_t instanceID, const TypeRecord* type)
{
    const TypeRecord* behaviour = TypeOf<MonoBehaviour>();
    if (type != nullptr && behaviour != nullptr && IsDerivedFrom(type->typeIndex, behaviour))
    {
        MonoBehaviour* b = static_cast<MonoBehaviour*>(DereferenceInstanceID(instanceID));
        return b != nullptr && b->Is(behaviour) ? b->GetExecutionOrder() : 0;
    }
    return int32_t(uint32_t(EntryOf(type) >> 32));
}

// ---------------------------------------------------------------------------
// Instance ids to managed objects

ScriptingObjectPtr GetScriptingObjectForInstanceID(int32_t instanceID, uint32_t transferOptions)
{
    if (instanceID == 0)
        return nullptr;
    // Without the thread-safe flag the plain dereference is enough. With it, the lookup and the
    // wrapper step both happen under the object mutex, so the found object is not used after the
    // lock is gone.
    if ((transferOptions & kTransferThreadSafeLookup) == 0)
        return ScriptingWrapperFor(DereferenceInstanceID(instanceID));
    {
        Mutex::AutoLock lock(GetObjectMutex());
        Object* found = FindObjectThreadSafe(instanceID, 1);
        if (found != nullptr)
            return ScriptingWrapperFor(found);
    }
    // Reached only when the locked lookup found nothing. The inner block has ended by now, so the
    // load does not run inside this function's hold on the object mutex.
    return ScriptingWrapperFor(LoadObjectByInstanceID(instanceID));
}
