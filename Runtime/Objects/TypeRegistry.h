#pragma once

// The type registry: one static TypeRecord per engine class, numbered at
// start-up so that "is this of class X or derived from it" is one subtraction
// and one unsigned comparison.
//
// Life: Create -> value types and classes register -> Initialize (numbering)
// -> CallInitializeClass -> CallPostInitializeClass -> running (read without
// locks; only the placeholder map changes, under its reader-writer lock) ->
// CallCleanupClass -> Destroy.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"

class Object;

// How a factory's caller registers the new object (see Object::CreateByType).
enum ObjectCreationMode : int
{
    kCreateObjectDefault = 0,      // main thread: register under the object mutex
    kCreateObjectFromLoadingThread = 1,
    kCreateObjectDefaultNoLock = 2, // the caller holds the object mutex
};

typedef Object* (*TypeFactory)(MemLabelIdentifier label, ObjectCreationMode mode);
typedef void (*ClassCallback)();

enum : uint32_t
{
    kUndefinedTypeIndex = 0x80000000u,
    kMaxTypeTableRecords = 1024,
};

enum : int32_t
{
    kPersistentIdTableSize = 365,   // ids 0..364
    kFirstValueTypePersistentId = 100000,
    kValueTypeTableSize = 12,       // ids 100000..100011
};

struct TypeRecord
{
    const TypeRecord* baseType = nullptr;
    TypeFactory factory = nullptr;
    const char* className = "";
    const char* classNamespace = "";
    int32_t persistentId = -1;
    int32_t instanceSize = 0;
    uint32_t typeIndex = kUndefinedTypeIndex;
    uint32_t typeIndexCount = 0;
    bool abstractClass = false;
    bool finalClass = false;
    bool moduleFlag = false;
};

struct TypeRegistration
{
    const TypeRecord* baseType;
    TypeFactory factory;
    const char* className;
    const char* classNamespace;
    int32_t persistentId;
    int32_t instanceSize;
    bool abstractClass;
    bool finalClass;
    TypeRecord* record; // the class's static record, filled by RegisterType
    ClassCallback initializeClass;
    ClassCallback postInitializeClass;
    ClassCallback cleanupClass;
};

// The static record of a class, named by its C++ type; a forward declaration
// of the class is enough to take its address.
template <class T>
struct TypeContainer
{
    static inline TypeRecord rtti{};
};

template <class T>
inline TypeRecord* TypeOf()
{
    return &TypeContainer<T>::rtti;
}

// Parameter types of built-in messages that are not engine classes.
struct MonoObject;
struct Collision;
struct Vector3f;
struct RootMotionData;
struct Collision2D;
struct AudioMixerLiveUpdateFloat;
struct AudioMixerLiveUpdateBool;
struct Polygon2D;

struct TypeIndexRange
{
    uint32_t typeIndex;
    uint32_t typeIndexCount;
};

// Tables the inline derived-from tests read (filled by Initialize).
namespace type_registry_detail
{
extern TypeIndexRange g_RangeById[kPersistentIdTableSize];
extern TypeIndexRange g_RangeByValueId[kValueTypeTableSize];
extern uint32_t g_HighestPersistentId;
extern const TypeRecord* g_TypeTable[kMaxTypeTableRecords + 1]; // [0] holds the count
} // namespace type_registry_detail

inline bool IsDerivedFrom(uint32_t typeIndex, const TypeRecord* base)
{
    return typeIndex - base->typeIndex < base->typeIndexCount;
}

inline bool IsDerivedFrom(const TypeRecord* type, const TypeRecord* base)
{
    return IsDerivedFrom(type->typeIndex, base);
}

// The tabled index range of a persistent id, or null for ids outside both
// tables (negative, between the tables, or past the value ids).
inline const TypeIndexRange* GetTypeIndexRangeByPersistentID(int32_t id)
{
    using namespace type_registry_detail;
    if (uint32_t(id) > g_HighestPersistentId)
        return nullptr;
    if (uint32_t(id) < uint32_t(kPersistentIdTableSize))
        return &g_RangeById[id];
    uint32_t v = uint32_t(id) - uint32_t(kFirstValueTypePersistentId);
    if (v < uint32_t(kValueTypeTableSize))
        return &g_RangeByValueId[v];
    return nullptr;
}

inline bool IsDerivedFromPersistentID(int32_t id, int32_t baseId)
{
    const TypeIndexRange* derived = GetTypeIndexRangeByPersistentID(id);
    const TypeIndexRange* base = GetTypeIndexRangeByPersistentID(baseId);
    if (derived == nullptr || base == nullptr)
        return false;
    return derived->typeIndex - base->typeIndex < base->typeIndexCount;
}

// Record of a runtime type index (null when out of range).
inline const TypeRecord* GetTypeRecordByTypeIndex(uint32_t typeIndex)
{
    using namespace type_registry_detail;
    if (typeIndex >= uintptr_t(g_TypeTable[0]) || typeIndex >= kMaxTypeTableRecords)
        return nullptr;
    return g_TypeTable[typeIndex + 1];
}

class TypeRegistry
{
public:
    static void Create();
    static void Destroy();

    static void RegisterType(const TypeRegistration& registration);
    static void RegisterValueType(int32_t persistentId, TypeRecord* record, const char* name,
                                  const char* classNamespace);
    static void Initialize();
    static bool IsInitialized();

    static const TypeRecord* FindTypeByPersistentID(int32_t id);
    static const TypeRecord* FindOrCreateUnregisteredType(int32_t id);
    static const TypeRecord* FindTypeByName(const char* name, bool caseInsensitive = false);

    static void FindAllDerivedClasses(const TypeRecord* record, dynamic_array<const TypeRecord*>& out,
                                      bool onlyNonAbstract);
    static void FindAllDerivedClassIDs(int32_t persistentId, dynamic_array<int32_t>& out, bool onlyNonAbstract);

    static void CallInitializeClass();
    static void CallPostInitializeClass();
    static void CallCleanupClass();

    static void SetClassFlag(int32_t persistentId);

    // Number of runtime type indices handed out (the type table's count).
    static uint32_t GetTypeCount();
    static uint32_t GetHighestPersistentId() { return type_registry_detail::g_HighestPersistentId; }
};

// Registers the twelve value-type records of message parameters
// ("int" 100000 ... "void" 100011).
void RegisterBuiltinValueTypes();
