#pragma once

// The scripting manager: the global manager "MonoManager" (persistent id 116,
// manager slot 5). It lists the game's script assets and assemblies, opens
// the assemblies after loading, finds managed classes and methods by name,
// and keeps the tables that tie engine types to managed classes.
//
// The image vector, the per-type class table and the pairs are written only
// while the manager loads and runs its after-load, at start-up; afterwards
// they are only read, and lookups take no lock (the log's trace provider may
// look classes up from any thread attached to the runtime). Lookups by name
// are never cached: callers that need a class repeatedly keep it in a table
// of their own (CommonScriptingClasses).
//
// Sections: stored script references / the manager / lookups / start-up.

#include <atomic>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Strings/CoreString.h"
#include "platform/threads/PlatformAtomicWord.h"

// ---------------------------------------------------------------------------
// Stored script references: "PPtr<MonoScript>" held as instance ids, in a
// "set" (sorted, each id once).

struct ScriptReference
{
    int32_t instanceID = 0;
};

template <> struct SerializeTraits<ScriptReference>
{
    static constexpr SerializeKind kKind = kSerializeReference;
    static const char* GetTypeString() { return "PPtr<MonoScript>"; }
    static int32_t GetInstanceID(const ScriptReference& r) { return r.instanceID; }
    template <class TF> static void SetInstanceID(ScriptReference& r, int32_t id, TF&) { r.instanceID = id; }
};

class ScriptReferenceSet
{
public:
    typedef dynamic_array<ScriptReference> Storage;

    // False when the id is 0 or already present.
    bool Insert(int32_t instanceID);
    bool Contains(int32_t instanceID) const;
    void Clear() { m_Items.clear(); }
    // Restores the order after a read or a remap changed ids.
    void Normalize();

    size_t size() const { return m_Items.size(); }
    void resize(size_t n) { m_Items.resize_initialized(n); }
    ScriptReference& operator[](size_t i) { return m_Items[i]; }
    const ScriptReference& operator[](size_t i) const { return m_Items[i]; }
    ScriptReference* begin() { return m_Items.begin(); }
    ScriptReference* end() { return m_Items.end(); }
    const ScriptReference* begin() const { return m_Items.begin(); }
    const ScriptReference* end() const { return m_Items.end(); }

private:
    Storage m_Items{kMemScriptManager};
};

template <> struct SerializeTraits<ScriptReferenceSet>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef ScriptReference value_type;
    static const char* GetTypeString() { return "set"; }
    static void Resize(ScriptReferenceSet& s, size_t n) { s.resize(n); }
};

// ---------------------------------------------------------------------------
// The manager

// The core library's classes and methods the engine uses, filled by the
// after-load.
struct CommonCorlibClasses
{
    ScriptingClassPtr iEnumerator = nullptr;
    ScriptingClassPtr systemObject = nullptr;
    ScriptingClassPtr systemString = nullptr;
    ScriptingClassPtr int32 = nullptr;
    ScriptingClassPtr floatSingle = nullptr;
    ScriptingClassPtr floatDouble = nullptr;
    ScriptingClassPtr sByte = nullptr;
    ScriptingClassPtr byte = nullptr;
    ScriptingClassPtr charType = nullptr;
    ScriptingClassPtr intPtr = nullptr;
    ScriptingClassPtr uInt16 = nullptr;
    ScriptingClassPtr uInt32 = nullptr;
    ScriptingClassPtr uInt64 = nullptr;
    ScriptingClassPtr int16 = nullptr;
    ScriptingClassPtr int64 = nullptr;
    ScriptingClassPtr boolean = nullptr;
    ScriptingClassPtr multicastDelegate = nullptr;
    ScriptingClassPtr hashtable = nullptr;
    ScriptingClassPtr arrayList = nullptr;
    ScriptingClassPtr iList = nullptr;
    ScriptingClassPtr iDictionary = nullptr;
    ScriptingClassPtr dateTime = nullptr;
    ScriptingMethodPtr iEnumeratorMoveNext = nullptr;
    ScriptingMethodPtr iEnumeratorCurrent = nullptr;
    ScriptingMethodPtr iDisposableDispose = nullptr;
    ScriptingClassPtr enumType = nullptr;
    ScriptingClassPtr floatSingleArray = nullptr;
    ScriptingImagePtr engineObjectImage = nullptr;
};

// What the script cache registry knows of a script cache (the shared
// per-class record of a script's methods, which the script components
// build): the class it describes and its reference count, whose first
// reference belongs to the registry.
class ScriptCacheBase
{
public:
    explicit ScriptCacheBase(ScriptingClassPtr klass) : m_Class(klass) {}
    virtual ~ScriptCacheBase() = default;
    ScriptingClassPtr GetClass() const { return m_Class; }
    int GetReferenceCount() const { return m_ReferenceCount.load(); }
    void Retain() { m_ReferenceCount.fetch_add(1); }
    // Answers the count left.
    int Unretain() { return m_ReferenceCount.fetch_sub(1) - 1; }
    // Ends a cache whose last reference went; a cache allocated otherwise
    // than with plain new frees itself its own way.
    virtual void Destroy() { delete this; }

private:
    ScriptingClassPtr m_Class;
    AtomicWord<int> m_ReferenceCount{1};
};

// The base with the engine-type tables; MonoManager adds the assemblies.
class ScriptingManager : public GlobalGameManager
{
public:
    typedef std::pair<ScriptingClassPtr, const TypeRecord*> ClassTypePair;

    // Stores itself in manager slot 5.
    ScriptingManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // The engine type paired with the class, or null.
    const TypeRecord* GetEngineTypeForScriptingClass(ScriptingClassPtr klass) const;
    // The same from the class itself, without a search: each paired class
    // carries its engine type under the stamp of the tables' last build
    // (null when the class has no pair or the tables are gone).
    static const TypeRecord* GetEngineTypeForScriptingClassFast(ScriptingClassPtr klass);
    static const TypeRecord* GetEngineTypeForSystemTypeFast(ScriptingObjectPtr systemType);
    // The stamp itself: whoever keeps an engine type found through the tables
    // keeps it while this word still holds the value read before the lookup.
    static const std::atomic<uint64_t>& ClassTypeStampWord();
    // The class wrapping engine objects of a runtime type index, or null.
    ScriptingClassPtr GetScriptingClassForTypeIndex(uint32_t typeIndex) const;
    const CommonCorlibClasses& GetCommonClasses() const { return m_CommonCorlib; }
    const dynamic_array<ClassTypePair>& GetClassTypePairs() const { return m_ClassTypePairs; }

    // The class's registered cache, or null.
    ScriptCacheBase* FindScriptCache(ScriptingClassPtr klass) const;
    // Enters the cache under its class unless the class has one (an entry
    // without a cache counts as none); answers the class's registered cache.
    ScriptCacheBase* RegisterScriptCache(ScriptCacheBase* cache);
    // When only the registry's reference is left: drops the entry and that
    // reference, destroying the cache.
    void ReleaseScriptCache(ScriptingClassPtr klass);

    // Script assets (MonoScript::Init inserts itself).
    ScriptReferenceSet m_Scripts;

protected:
    void FillCommonCorlibClasses();
    void RebuildEngineTypeTables();

    CommonCorlibClasses m_CommonCorlib;
    dynamic_array<ScriptingClassPtr> m_ClassForTypeIndex{kMemScriptManager};
    dynamic_array<ClassTypePair> m_ClassTypePairs{kMemScriptManager};
    uint64_t m_ClassTypeStamp = 0; // the stamp the pairs' classes carry
    typedef std::map<ScriptingClassPtr, ScriptCacheBase*, std::less<ScriptingClassPtr>,
                     LabelAllocator<std::pair<const ScriptingClassPtr, ScriptCacheBase*>, kMemScriptManager>>
        ScriptCacheRegistry;
    ScriptCacheRegistry m_ScriptCaches;
};

class MonoManager : public ScriptingManager
{
    DECLARE_OBJECT_CLASS(MonoManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<CoreString, LabelAllocator<CoreString, kMemScriptManager>> AssemblyNames;

    MonoManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MonoManager() override;

    // Opens the assemblies, registers the unhandled-exception catcher, runs
    // every module's class lookup, fills the core classes, builds the
    // engine-type tables and installs the log's trace provider.
    void AfterLoad(int mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int GetAssemblyCount() const { return int(m_AssemblyImages.size()); }
    ScriptingImagePtr GetAssemblyImage(int index) const;
    int GetAssemblyIndexFromImage(ScriptingImagePtr image) const;

    static void RegisterClass();

    AssemblyNames m_AssemblyNames;

private:
    dynamic_array<ScriptingImagePtr> m_AssemblyImages{kMemScriptManager};
};

template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scripts, "m_Scripts");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        m_Scripts.Normalize();
    // References live only in m_Scripts.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

MonoManager* GetMonoManagerIfExists();
// The manager; null only before the global managers loaded.
MonoManager* GetMonoManager();

// ---------------------------------------------------------------------------
// Lookups. Nothing is logged unless the name says Required.

enum ScriptingMethodSearchFlags : int
{
    kSearchInstanceOnly = 1,
    kSearchStaticOnly = 2,
    kSearchParameterless = 4,
    kSearchThisClassOnly = 8,
};

// "Outer/Inner" names walk nested classes.
ScriptingClassPtr GetScriptingClassByName(const char* assembly, const char* nameSpace, const char* name);
// Logs "Unable to find type [%s]%s.%s" when absent.
ScriptingClassPtr GetRequiredScriptingClass(const char* assembly, const char* nameSpace, const char* name);
ScriptingMethodPtr GetScriptingMethod(const char* assembly, const char* nameSpace, const char* className,
                                      const char* methodName);
// Logs "Unable to find method %s in [%s]%s.%s" when absent.
ScriptingMethodPtr GetRequiredScriptingMethod(const char* assembly, const char* nameSpace, const char* className,
                                              const char* methodName);
// Without nested names; "mscorlib.dll" (or "mscorlib") is the core library.
ScriptingClassPtr GetScriptingClassFromAssembly(const char* assembly, const char* nameSpace, const char* name);
ScriptingMethodPtr GetScriptingMethodFromAssembly(const char* assembly, const char* nameSpace, const char* className,
                                                  const char* methodName);
// argumentCount -1 for any; flags of ScriptingMethodSearchFlags.
ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name, int argumentCount, int flags);
ScriptingMethodPtr FindMethodInClassOrBases(ScriptingClassPtr klass, const char* name, int flags);
// Each class from klass up, this class only each time; gives up at stopClass.
ScriptingMethodPtr FindMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
ScriptingClassPtr SkipGenericDefinitions(ScriptingClassPtr klass, ScriptingClassPtr stopClass);
// The class of that name in "ZazavEngine.dll" under the engine's namespaces.
ScriptingClassPtr GetScriptingClassForEngineTypeName(const char* name);
// True when requested names the candidate assembly file.
bool AssemblyNameMatches(const char* requested, const char* candidate);
