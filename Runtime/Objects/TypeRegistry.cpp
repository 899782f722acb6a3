/*
 * Records the engine's classes by persistent id and by name, and turns their inheritance into
 * runtime type indices in which a class and its descendants form one contiguous range. Create must
 * come first, then the registrations, then Initialize, which builds the inheritance forest,
 * numbers it and fills the global tables. Until then a newly registered record has no type index.
 * Ids without a class can get placeholder records on demand. Only the placeholder map has a lock,
 * so registration must not overlap with lookups from other threads.
 */
#include "Runtime/Objects/TypeRegistry.h"

#include <sparsehash/dense_hash_map>

#include <cstring>
#include <unordered_map>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Strings/StringUtilities.h"
#include "Runtime/Threads/ReadWriteLock.h"

namespace type_registry_detail
{
// Index ranges keyed directly by persistent id, so reading a class's range needs no hash lookup.
// Value types have their own table, offset by their first id.
TypeIndexRange g_RangeById[kPersistentIdTableSize];
TypeIndexRange g_RangeByValueId[kValueTypeTableSize];
uint32_t g_HighestPersistentId = 0;
// Slot 0 holds the record count cast to a pointer, and the record with type index i sits in slot i
// + 1, hence the extra slot.
const TypeRecord* g_TypeTable[kMaxTypeTableRecords + 1];
} // namespace type_registry_detail

using namespace type_registry_detail;

namespace
{
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

struct NameHash
{
    size_t operator()(const char* name) const
    {
        // FNV-1a over the bytes up to the terminator. A null name hashes to the starting value
        // instead of being dereferenced.
        uint64_t h = kFnvOffset;
        if (name != nullptr)
            for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
                h = (h ^ *p) * kFnvPrime;
        return size_t(h);
    }
};

struct NameEqual
{
    // Null has to be handled before strcmp because the name map uses null as its empty key, and
    // the map compares keys against it while probing.
    bool operator()(const char* a, const char* b) const
    {
        return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
    }
};

struct IdHash
{
    size_t operator()(int32_t id) const
    {
        uint32_t v = uint32_t(id);
        // The four bytes are fed from the highest to the lowest by shifting, so the hash does not
        // depend on the machine's byte order: 0x01020304 is hashed as 01, 02, 03, 04.
        uint64_t h = kFnvOffset;
        for (int shift = 24; shift >= 0; shift -= 8)
            h = (h ^ ((v >> shift) & 0xff)) * kFnvPrime;
        return size_t(h);
    }
};

// Keys the id map reserves; no class registers them.
constexpr int32_t kEmptyIdKey = 0x7fffffff;
// dense_hash_map marks erased buckets with this key and unused ones with the empty key, so neither
// may be inserted or searched for. RegisterType and FindTypeByPersistentID turn both away before
// touching the map.
constexpr int32_t kDeletedIdKey = 0x7ffffffe;

typedef google::dense_hash_map<int32_t, TypeRecord*, IdHash, std::equal_to<int32_t>,
                               LabelAllocator<std::pair<const int32_t, TypeRecord*>, kMemBaseObject>>
    IdMap;
typedef google::dense_hash_map<const char*, TypeRecord*, NameHash, NameEqual,
                               LabelAllocator<std::pair<const char* const, TypeRecord*>, kMemBaseObject>>
    NameMap;
typedef std::unordered_map<int32_t, TypeRecord*, IdHash, std::equal_to<int32_t>,
                           LabelAllocator<std::pair<const int32_t, TypeRecord*>, kMemBaseObject>>
    PlaceholderMap;

struct ClassCallbacks
{
    ClassCallback initializeClass;
    ClassCallback postInitializeClass;
    ClassCallback cleanupClass;
};

// The maps hold pointers to records. Registered records belong to whoever registered them, while
// placeholder records are allocated here and released by Destroy.
struct Registry
{
    IdMap byId;
    NameMap byName;
    PlaceholderMap placeholders;
    ReadWriteLock placeholderLock; // lookups shared, insertion exclusive
    dynamic_array<ClassCallbacks> classCallbacks{kMemBaseObject};
    bool initialized = false;

    Registry()
    {
        // dense_hash_map requires its empty key to be set before the first insertion, so this
        // belongs in the constructor.
        byId.set_empty_key(kEmptyIdKey);
        byId.set_deleted_key(kDeletedIdKey);
        byName.set_empty_key(nullptr);
    }
};

Registry* g_Registry = nullptr;

// Gives each id an undefined start and a length of 0, so an id without a class reads as an empty
// range rather than as one starting at index 0.
void ResetTables()
{
    for (TypeIndexRange& r : g_RangeById)
        r = TypeIndexRange{kUndefinedTypeIndex, 0};
    for (TypeIndexRange& r : g_RangeByValueId)
        r = TypeIndexRange{kUndefinedTypeIndex, 0};
    g_HighestPersistentId = 0;
    std::memset(g_TypeTable, 0, sizeof(g_TypeTable));
}

// Links are positions in the node array, with -1 for none, because positions stay valid when the
// array grows and moves its elements.
struct Node
{
    TypeRecord* record;
    int firstChild;
    int nextSibling;
};

// Works in two phases that share TypeRecord::typeIndex: Insert uses it for node numbers, then
// Number replaces it with the final index. Object with children A and B, and C below A, is
// numbered Object 0, A 1, C 2, B 3, with counts 4, 2, 1, 1. A and its descendants are then the
// indices from 1 up to but not including 3.
class Forest
{
public:
    explicit Forest(size_t reserve) { m_Nodes.reserve(reserve); }

    // Inserts the record after its base chain; answers its node number.
    int Insert(TypeRecord* record)
    {
        // typeIndex holds the node number while the forest is built; a stale
        // index from an earlier registry (an unregistered base) is not one.
        uint32_t known = record->typeIndex;
        // Both tests are needed: the bound keeps a leftover index from reading past the array, and
        // the record comparison rejects one that happens to fall inside it.
        if (known < m_Nodes.size() && m_Nodes[known].record == record)
            return int(known);
        int parent = -1;
        // The base is inserted first, so a parent has a lower node number than its children, which
        // Number relies on. The chain follows baseType and not the id map, so an unregistered base
        // gets a node too.
        if (record->baseType != nullptr)
            parent = Insert(const_cast<TypeRecord*>(record->baseType));
        int node = int(m_Nodes.size());
        m_Nodes.push_back(Node{record, -1, -1});
        record->typeIndex = uint32_t(node);
        if (parent >= 0)
        {
            // Siblings run in ascending byte-wise name order.
            int* link = &m_Nodes[parent].firstChild;
            // link points at the field that will hold the new node, either the parent's firstChild
            // or a sibling's nextSibling, so inserting at the front needs no special case. It must
            // be taken after push_back, which may move the nodes. With "Camera" and "Light"
            // present, "Cloth" stops at the link holding "Light" and goes between them. Sorting
            // keeps the order of siblings independent of the hash map's iteration order.
            while (*link != -1 && std::strcmp(m_Nodes[*link].record->className, record->className) < 0)
                link = &m_Nodes[*link].nextSibling;
            m_Nodes[node].nextSibling = *link;
            *link = node;
        }
        return node;
    }

    void Number()
    {
        // Ends the use of typeIndex as a node number; from here the undefined value means "not
        // numbered yet".
        for (Node& n : m_Nodes)
            n.record->typeIndex = kUndefinedTypeIndex;
        uint32_t next = 0;
        // Parents precede their children in the array and NumberTree numbers whole subtrees, so a
        // node found without a number here is a root.
        for (size_t i = 0; i < m_Nodes.size(); ++i)
            if (m_Nodes[i].record->typeIndex == kUndefinedTypeIndex)
                NumberTree(int(i), next);
        m_Count = next;
    }

    uint32_t Count() const { return m_Count; }
    const dynamic_array<Node>& Nodes() const { return m_Nodes; }

private:
    // The node takes its index before its children, and each child finishes its subtree before the
    // next one starts. That makes a subtree contiguous, and the returned count includes the node
    // itself.
    uint32_t NumberTree(int node, uint32_t& next)
    {
        TypeRecord* r = m_Nodes[node].record;
        r->typeIndex = next++;
        uint32_t count = 1;
        for (int c = m_Nodes[node].firstChild; c != -1; c = m_Nodes[c].nextSibling)
            count += NumberTree(c, next);
        r->typeIndexCount = count;
        return count;
    }

    dynamic_array<Node> m_Nodes{kMemTempAlloc};
    uint32_t m_Count = 0;
};

void StoreRange(TypeRecord* r)
{
    if (r->persistentId >= 0 && r->persistentId < kPersistentIdTableSize)
        g_RangeById[r->persistentId] = TypeIndexRange{r->typeIndex, r->typeIndexCount};
    // The unsigned subtraction lets one comparison check both ends: an id just below the first
    // value type wraps to 0xffffffff and fails the test.
    uint32_t v = uint32_t(r->persistentId) - uint32_t(kFirstValueTypePersistentId);
    if (v < uint32_t(kValueTypeTableSize))
        g_RangeByValueId[v] = TypeIndexRange{r->typeIndex, r->typeIndexCount};
}
} // namespace

void TypeRegistry::Create()
{
    if (g_Registry != nullptr)
        return;
    g_Registry = NewWithLabel<Registry>(kMemBaseObject);
    ResetTables();
}

// Registered records are left alone, since the registry does not own them, and they keep their old
// typeIndex. Placeholder pointers handed out earlier are invalid after this.
void TypeRegistry::Destroy()
{
    if (g_Registry == nullptr)
        return;
    for (auto& entry : g_Registry->placeholders)
        FreeWithLabel(entry.second, kMemBaseObject);
    DeleteObjectWithLabel(g_Registry, kMemBaseObject);
    g_Registry = nullptr;
    ResetTables();
}

bool TypeRegistry::IsInitialized()
{
    return g_Registry != nullptr && g_Registry->initialized;
}

// Needs Create to have run. An id conflict is logged but does not stop the registration: the later
// record takes over the id in the map.
void TypeRegistry::RegisterType(const TypeRegistration& reg)
{
    Registry& r = *g_Registry;
    if (reg.persistentId == kEmptyIdKey || reg.persistentId == kDeletedIdKey)
    {
        LogErrorF("ClassID %d (%s) is reserved and cannot be registered.", reg.persistentId, reg.className);
        return;
    }
    IdMap::iterator existing = r.byId.find(reg.persistentId);
    if (existing != r.byId.end())
        LogFormatted(0x8011, 0,
                     "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                     reg.persistentId, reg.className, existing->second->className);

    TypeRecord* record = reg.record;
    record->baseType = reg.baseType;
    record->factory = reg.factory;
    record->className = reg.className;
    // A null namespace is stored as an empty string, so readers of the record need no null test.
    record->classNamespace = reg.classNamespace != nullptr ? reg.classNamespace : "";
    record->persistentId = reg.persistentId;
    record->instanceSize = reg.instanceSize;
    record->typeIndex = kUndefinedTypeIndex;
    record->typeIndexCount = 0;
    record->abstractClass = reg.abstractClass;
    record->finalClass = reg.finalClass;
    record->moduleFlag = false;

    r.byId[reg.persistentId] = record;
    if (uint32_t(reg.persistentId) > g_HighestPersistentId)
        g_HighestPersistentId = uint32_t(reg.persistentId);

    // The callback array is indexed by persistent id, so callbacks run in ascending id order
    // whatever the registration order. Registering id 78 into an empty array grows it to 79
    // entries, the gaps filled with null callbacks. Negative ids have no position and their
    // callbacks are not stored.
    if ((reg.initializeClass || reg.postInitializeClass || reg.cleanupClass) && reg.persistentId >= 0)
    {
        size_t id = size_t(reg.persistentId);
        if (r.classCallbacks.size() < id + 1)
            r.classCallbacks.resize_initialized(id + 1, ClassCallbacks{nullptr, nullptr, nullptr});
        r.classCallbacks[id] = ClassCallbacks{reg.initializeClass, reg.postInitializeClass, reg.cleanupClass};
    }
    // The key is the name pointer itself, not a copy of the characters, so className must stay
    // valid as long as the registry exists.
    r.byName[record->className] = record;
}

// Registers a type with no base, factory or callbacks, so in the forest it becomes a root with its
// own range.
void TypeRegistry::RegisterValueType(int32_t persistentId, TypeRecord* record, const char* name,
                                     const char* classNamespace)
{
    TypeRegistration reg = {nullptr, nullptr, name,   classNamespace, persistentId, 0,
                            false,   false,   record, nullptr,        nullptr,      nullptr};
    RegisterType(reg);
}

namespace
{
// A base that was never registered roots a tree of its own, outside Object's
// range: queries by any registered base (FindAllDerivedObjects, clean-up
// sweeps) then miss the class's objects without a word, so say it once here.
void ReportUnregisteredBase(Registry& r, const TypeRecord* record)
{
    for (const TypeRecord* base = record->baseType; base != nullptr; base = base->baseType)
    {
        // A matching id is not enough: the record found must be this very base, because another
        // class may be registered under the same id. The first missing base ends the walk, giving
        // at most one message per class.
        IdMap::const_iterator found = r.byId.find(base->persistentId);
        if (found != r.byId.end() && found->second == base)
            continue;
        LogErrorF("Class %s derives from %s, which is not registered: queries by its base classes will not find "
                  "its objects. Register the base class too.",
                  record->className, base->className != nullptr && *base->className != '\0' ? base->className : "a class");
        return;
    }
}
} // namespace

void TypeRegistry::Initialize()
{
    Registry& r = *g_Registry;
    Forest forest(r.byId.size());
    // Object first, so that it is index 0 and covers every engine class.
    IdMap::iterator object = r.byId.find(0);
    if (object != r.byId.end())
        forest.Insert(object->second);
    for (auto& entry : r.byId)
    {
        ReportUnregisteredBase(r, entry.second);
        forest.Insert(entry.second);
    }
    forest.Number();

    uint32_t count = forest.Count();
    // Only the lookup table is cut off. The count stored in slot 0 is the reduced one, so
    // GetTypeCount matches what the table holds.
    if (count > kMaxTypeTableRecords)
    {
        LogErrorF("The type table holds %u records; %u classes registered. Classes past the table cannot be "
                  "looked up by runtime type index.",
                  unsigned(kMaxTypeTableRecords), count);
        count = kMaxTypeTableRecords;
    }
    std::memset(g_TypeTable, 0, sizeof(g_TypeTable));
    g_TypeTable[0] = reinterpret_cast<const TypeRecord*>(uintptr_t(count));
    for (const Node& n : forest.Nodes())
    {
        // A record past the limit gets no slot, yet StoreRange still records its range, so its
        // range by persistent id remains available.
        if (n.record->typeIndex < count)
            g_TypeTable[n.record->typeIndex + 1] = n.record;
        StoreRange(n.record);
    }
    r.initialized = true;
}

uint32_t TypeRegistry::GetTypeCount()
{
    return uint32_t(uintptr_t(g_TypeTable[0]));
}

const TypeRecord* TypeRegistry::FindTypeByPersistentID(int32_t id)
{
    if (g_Registry == nullptr || id == kEmptyIdKey || id == kDeletedIdKey)
        return nullptr;
    IdMap::const_iterator it = g_Registry->byId.find(id);
    return it == g_Registry->byId.end() ? nullptr : it->second;
}

// Gives one stable record per unknown id, also when several threads ask at once. The shared lock
// covers the common case of an existing entry; on a miss, the new record is allocated outside the
// lock and offered to the map under the exclusive lock. insert keeps an entry that is already
// there, so a thread that loses the race deletes its own record and returns the winner's.
const TypeRecord* TypeRegistry::FindOrCreateUnregisteredType(int32_t id)
{
    Registry& r = *g_Registry;
    r.placeholderLock.ReadLock();
    PlaceholderMap::const_iterator it = r.placeholders.find(id);
    TypeRecord* found = it == r.placeholders.end() ? nullptr : it->second;
    r.placeholderLock.ReadUnlock();
    if (found != nullptr)
        return found;

    TypeRecord* fresh = NewWithLabel<TypeRecord>(kMemBaseObject);
    fresh->className = "[UNREGISTERED]";
    fresh->classNamespace = "";
    fresh->persistentId = id;
    // Size -1 and an undefined type index set this apart from a registered class;
    // FindAllDerivedClasses adds nothing for it.
    fresh->instanceSize = -1;
    fresh->typeIndex = kUndefinedTypeIndex;

    r.placeholderLock.WriteLock();
    std::pair<PlaceholderMap::iterator, bool> inserted = r.placeholders.insert(std::make_pair(id, fresh));
    // The pointer is copied while the lock is held, because another thread's insertion may
    // invalidate the iterator once it is released.
    TypeRecord* result = inserted.first->second;
    r.placeholderLock.WriteUnlock();
    if (!inserted.second)
        DeleteObjectWithLabel(fresh, kMemBaseObject); // another thread was first
    return result;
}

// The exact match uses the hash. The case-insensitive fallback scans the whole map, and if several
// names differ only in case, the first in map order is returned.
const TypeRecord* TypeRegistry::FindTypeByName(const char* name, bool caseInsensitive)
{
    if (g_Registry == nullptr || name == nullptr)
        return nullptr;
    NameMap::const_iterator it = g_Registry->byName.find(name);
    if (it != g_Registry->byName.end())
        return it->second;
    if (!caseInsensitive)
        return nullptr;
    for (const auto& entry : g_Registry->byName)
        if (StrICmp(entry.first, name) == 0)
            return entry.second;
    return nullptr;
}

// Reads the class's index range, so it needs Initialize to have run; an undefined index adds
// nothing. The range starts with the class itself, so the result includes it unless it is abstract
// and onlyNonAbstract is set. Results are appended to what out already holds.
void TypeRegistry::FindAllDerivedClasses(const TypeRecord* record, dynamic_array<const TypeRecord*>& out,
                                         bool onlyNonAbstract)
{
    if (record == nullptr || record->typeIndex == kUndefinedTypeIndex)
        return;
    uint32_t end = record->typeIndex + record->typeIndexCount;
    for (uint32_t i = record->typeIndex; i < end; ++i)
    {
        const TypeRecord* r = GetTypeRecordByTypeIndex(i);
        if (r != nullptr && !(onlyNonAbstract && r->abstractClass))
            out.push_back(r);
    }
}

void TypeRegistry::FindAllDerivedClassIDs(int32_t persistentId, dynamic_array<int32_t>& out, bool onlyNonAbstract)
{
    const TypeRecord* record = FindTypeByPersistentID(persistentId);
    if (record == nullptr)
        return;
    dynamic_array<const TypeRecord*> records(kMemTempAlloc);
    FindAllDerivedClasses(record, records, onlyNonAbstract);
    for (const TypeRecord* r : records)
        out.push_back(r->persistentId);
}

void TypeRegistry::CallInitializeClass()
{
    // Index-based: a callback may not register classes, but it may be long.
    for (size_t i = 0; i < g_Registry->classCallbacks.size(); ++i)
        if (ClassCallback cb = g_Registry->classCallbacks[i].initializeClass)
            cb();
}

void TypeRegistry::CallPostInitializeClass()
{
    for (size_t i = 0; i < g_Registry->classCallbacks.size(); ++i)
        if (ClassCallback cb = g_Registry->classCallbacks[i].postInitializeClass)
            cb();
}

// Runs in the same ascending id order as the initialization, not in reverse, so a cleanup callback
// cannot count on classes with lower ids still being set up.
void TypeRegistry::CallCleanupClass()
{
    for (size_t i = 0; i < g_Registry->classCallbacks.size(); ++i)
        if (ClassCallback cb = g_Registry->classCallbacks[i].cleanupClass)
            cb();
}

// Must follow the class's registration, because RegisterType sets the flag back to false. An id
// without a class is ignored silently.
void TypeRegistry::SetClassFlag(int32_t persistentId)
{
    IdMap::iterator it = g_Registry->byId.find(persistentId);
    if (it != g_Registry->byId.end())
        it->second->moduleFlag = true;
}

// Call between Create and Initialize, so that these types receive type indices along with the
// classes. The names are string literals and live for the whole program, as the name map requires
// of its keys.
void RegisterBuiltinValueTypes()
{
    struct ValueType
    {
        int32_t id;
        TypeRecord* record;
        const char* name;
    } const types[] = {
        {100000, TypeOf<int>(), "int"},
        {100001, TypeOf<bool>(), "bool"},
        {100002, TypeOf<float>(), "float"},
        {100003, TypeOf<MonoObject>(), "MonoObject"},
        {100004, TypeOf<Collision>(), "Collision"},
        {100005, TypeOf<Vector3f>(), "Vector3f"},
        {100006, TypeOf<RootMotionData>(), "RootMotionData"},
        {100007, TypeOf<Collision2D>(), "Collision2D"},
        {100008, TypeOf<AudioMixerLiveUpdateFloat>(), "AudioMixerLiveUpdateFloat"},
        {100009, TypeOf<AudioMixerLiveUpdateBool>(), "AudioMixerLiveUpdateBool"},
        {100010, TypeOf<Polygon2D>(), "Polygon2D"},
        {100011, TypeOf<void>(), "void"},
    };
    for (const ValueType& t : types)
        TypeRegistry::RegisterValueType(t.id, t.record, t.name, "");
}
