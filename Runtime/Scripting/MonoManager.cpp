/*
 * Turns the stored list of assembly names into open images, finds managed classes and methods in
 * them by name, and ties engine types to managed classes in both directions. AfterLoad drives it
 * in a fixed order: images first, because name lookups of everything outside the core library walk
 * them, then the core classes, then the type tables, which use both. Code reaches the finished
 * tables through the manager slot, through the callbacks given to the access layer, or through
 * engine data stamped on the classes themselves. One global stamp decides whether that data still
 * counts, and it moves on with each table build and when the manager owning the current tables
 * ends. The same object keeps the registry of shared script caches, in which it owns one reference
 * per entry.
 */
#include "Runtime/Scripting/MonoManager.h"

// Sections: script references / construction and tables / after-load /
// lookups.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptFieldRenames.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

namespace
{
const char kEngineAssembly[] = "ZazavEngine.dll";
const char kCorlibAssembly[] = "mscorlib.dll";

// The one order of the set: signed, so negative ids come before positive ones. Insert, Contains
// and Normalize must all use it, or the binary searches would miss ids that are present.
bool ByInstanceID(const ScriptReference& a, const ScriptReference& b)
{
    return a.instanceID < b.instanceID;
}

// What the access layer reads of the manager.
ScriptingClassPtr AccessClassForTypeIndex(uint32_t typeIndex)
{
    // The manager is fetched anew on each call, so the callbacks hold no pointer that could
    // outlive it; without a manager they answer null.
    MonoManager* manager = GetMonoManagerIfExists();
    return manager != nullptr ? manager->GetScriptingClassForTypeIndex(typeIndex) : nullptr;
}
ScriptingImagePtr AccessFirstImage()
{
    MonoManager* manager = GetMonoManagerIfExists();
    return manager != nullptr ? manager->GetAssemblyImage(0) : nullptr;
}
// Passed on by address in AfterLoad, hence the static storage: the pointer stays valid until the
// destructor replaces it with null.
const ScriptingManagerAccess kManagerAccess = {&AccessClassForTypeIndex, &AccessFirstImage};
} // namespace

// ---------------------------------------------------------------------------
// Script references

bool ScriptReferenceSet::Insert(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    ScriptReference r{instanceID};
    // The position found serves both tests: an equal id there is a duplicate, otherwise it is the
    // place that keeps the order. With {3, 9}, inserting 5 lands on 9 and gives {3, 5, 9}.
    ScriptReference* at = std::lower_bound(m_Items.begin(), m_Items.end(), r, &ByInstanceID);
    if (at != m_Items.end() && at->instanceID == instanceID)
        return false;
    m_Items.insert(at, r);
    return true;
}

bool ScriptReferenceSet::Contains(int32_t instanceID) const
{
    // Needs sorted items. After a resize or a write through operator[], Normalize has to run
    // before this answer means anything.
    ScriptReference r{instanceID};
    const ScriptReference* at = std::lower_bound(m_Items.begin(), m_Items.end(), r, &ByInstanceID);
    return at != m_Items.end() && at->instanceID == instanceID;
}

// Sorts, then compacts in place: out marks the end of the kept items and never passes it. {7, 0,
// 3, 7} sorts to {0, 3, 7, 7}; the 0 and the second 7 are dropped, leaving {3, 7}.
void ScriptReferenceSet::Normalize()
{
    // A set holds no null references and no repeats, whatever the file says.
    std::sort(m_Items.begin(), m_Items.end(), &ByInstanceID);
    ScriptReference* out = m_Items.begin();
    for (ScriptReference* it = m_Items.begin(); it != m_Items.end(); ++it)
    {
        if (it->instanceID == 0)
            continue;
        // Compares with the last item kept, not the last one read; sorting has put equal ids side
        // by side, so this one comparison finds every repeat.
        if (out != m_Items.begin() && (out - 1)->instanceID == it->instanceID)
            continue;
        *out++ = *it;
    }
    m_Items.resize_uninitialized(size_t(out - m_Items.begin()));
}

// ---------------------------------------------------------------------------
// Construction and tables

ScriptingManager::ScriptingManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // From here the manager can be found through its slot, although its tables stay empty until
    // AfterLoad; the type-index and image accessors answer null in the meantime.
    SetManagerInSlot(kManagerMonoManager, this);
}

namespace
{
// The stamp of the engine-type tables in force; a new build or the manager's
// end moves it on, so no class keeps a stale type.
std::atomic<uint64_t> g_ClassTypeStamp{0};
} // namespace

ScriptingManager::~ScriptingManager()
{
    // The classes' engine types go with the tables (the classes themselves
    // may be gone already: only the stamp moves).
    uint64_t current = m_ClassTypeStamp;
    // Moves the stamp only if this manager's build is still the one in force. Starting from 0, a
    // build sets 1, this end makes it 2, and the next build takes 3. If another manager has built
    // since, the exchange fails and its stamp stays. A stamp of 0 means this manager never built
    // tables.
    if (current != 0)
        g_ClassTypeStamp.compare_exchange_strong(current, current + 1);
    // The registry's references go with it.
    for (auto& entry : m_ScriptCaches)
        if (entry.second != nullptr && entry.second->Unretain() == 0)
            entry.second->Destroy();
    // Caches that still have other holders were not destroyed above; they live on with those
    // holders' references, and only the registry forgets them.
    m_ScriptCaches.clear();
}

ScriptCacheBase* ScriptingManager::FindScriptCache(ScriptingClassPtr klass) const
{
    auto it = m_ScriptCaches.find(klass);
    return it != m_ScriptCaches.end() ? it->second : nullptr;
}

// The first cache of a class wins. The answer may therefore be a different object from the one
// passed in, whose reference then stays with the caller, so callers must go on with the returned
// pointer. No count changes here: on entry the registry takes over the reference a cache is born
// with.
ScriptCacheBase* ScriptingManager::RegisterScriptCache(ScriptCacheBase* cache)
{
    if (cache == nullptr)
        return nullptr;
    // operator[] creates a null entry for an unknown class, and the reference lets the next lines
    // fill it without a second search.
    ScriptCacheBase*& slot = m_ScriptCaches[cache->GetClass()];
    if (slot == nullptr)
        slot = cache;
    return slot;
}

void ScriptingManager::ReleaseScriptCache(ScriptingClassPtr klass)
{
    auto it = m_ScriptCaches.find(klass);
    // A count of 1 is the registry's own reference. With a higher count somebody still uses the
    // cache, and it stays registered for later finds.
    if (it == m_ScriptCaches.end() || it->second == nullptr || it->second->GetReferenceCount() != 1)
        return;
    ScriptCacheBase* cache = it->second;
    // Erased before the cache can be destroyed, so the map never holds a pointer to a dead cache.
    m_ScriptCaches.erase(it);
    if (cache->Unretain() == 0)
        cache->Destroy();
}

const TypeRecord* ScriptingManager::GetEngineTypeForScriptingClassFast(ScriptingClassPtr klass)
{
    // The acquire load pairs with the release store that ends RebuildEngineTypeTables: a thread
    // that sees the new stamp also sees the engine data written to the classes before it.
    return static_cast<const TypeRecord*>(
        ScriptingClassGetEngineData(klass, g_ClassTypeStamp.load(std::memory_order_acquire)));
}

const TypeRecord* ScriptingManager::GetEngineTypeForSystemTypeFast(ScriptingObjectPtr systemType)
{
    return static_cast<const TypeRecord*>(
        ScriptingSystemTypeGetEngineData(systemType, g_ClassTypeStamp.load(std::memory_order_acquire)));
}

const std::atomic<uint64_t>& ScriptingManager::ClassTypeStampWord()
{
    return g_ClassTypeStamp;
}

const TypeRecord* ScriptingManager::GetEngineTypeForScriptingClass(ScriptingClassPtr klass) const
{
    // Asks with this manager's own stamp, not the global one, so the answer belongs to its own
    // pairs. When the class yields nothing, the binary search over the pairs decides, which relies
    // on their being sorted by class pointer.
    if (const void* type = ScriptingClassGetEngineData(klass, m_ClassTypeStamp))
        return static_cast<const TypeRecord*>(type);
    auto at = std::lower_bound(m_ClassTypePairs.begin(), m_ClassTypePairs.end(), klass,
                               [](const ClassTypePair& p, ScriptingClassPtr k) { return p.first < k; });
    return at != m_ClassTypePairs.end() && at->first == klass ? at->second : nullptr;
}

ScriptingClassPtr ScriptingManager::GetScriptingClassForTypeIndex(uint32_t typeIndex) const
{
    // The range test also covers the time before the first build, when the table is empty and
    // every index gives null.
    return typeIndex < m_ClassForTypeIndex.size() ? m_ClassForTypeIndex[typeIndex] : nullptr;
}

// A class that cannot be found is logged and left null while the rest are still filled, so users
// of the table may meet null entries.
void ScriptingManager::FillCommonCorlibClasses()
{
    CommonCorlibClasses& c = m_CommonCorlib;
    const char* m = kCorlibAssembly;
    c.iEnumerator = GetRequiredScriptingClass(m, "System.Collections", "IEnumerator");
    c.systemObject = GetRequiredScriptingClass(m, "System", "Object");
    c.systemString = GetRequiredScriptingClass(m, "System", "String");
    c.int32 = GetRequiredScriptingClass(m, "System", "Int32");
    c.floatSingle = GetRequiredScriptingClass(m, "System", "Single");
    c.floatDouble = GetRequiredScriptingClass(m, "System", "Double");
    c.sByte = GetRequiredScriptingClass(m, "System", "SByte");
    c.byte = GetRequiredScriptingClass(m, "System", "Byte");
    c.charType = GetRequiredScriptingClass(m, "System", "Char");
    c.intPtr = GetRequiredScriptingClass(m, "System", "IntPtr");
    c.uInt16 = GetRequiredScriptingClass(m, "System", "UInt16");
    c.uInt32 = GetRequiredScriptingClass(m, "System", "UInt32");
    c.uInt64 = GetRequiredScriptingClass(m, "System", "UInt64");
    c.int16 = GetRequiredScriptingClass(m, "System", "Int16");
    c.int64 = GetRequiredScriptingClass(m, "System", "Int64");
    c.boolean = GetRequiredScriptingClass(m, "System", "Boolean");
    c.multicastDelegate = GetRequiredScriptingClass(m, "System", "MulticastDelegate");
    c.hashtable = GetRequiredScriptingClass(m, "System.Collections", "Hashtable");
    c.arrayList = GetRequiredScriptingClass(m, "System.Collections", "ArrayList");
    c.iList = GetRequiredScriptingClass(m, "System.Collections", "IList");
    c.iDictionary = GetRequiredScriptingClass(m, "System.Collections", "IDictionary");
    c.dateTime = GetRequiredScriptingClass(m, "System", "DateTime");
    c.iEnumeratorMoveNext = GetRequiredScriptingMethod(m, "System.Collections", "IEnumerator", "MoveNext");
    c.iEnumeratorCurrent = GetRequiredScriptingMethod(m, "System.Collections", "IEnumerator", "get_Current");
    c.iDisposableDispose = GetRequiredScriptingMethod(m, "System", "IDisposable", "Dispose");
    c.enumType = GetRequiredScriptingClass(m, "System", "Enum");
    // Derived from floatSingle, so it has to come after that lookup.
    c.floatSingleArray = ScriptingClassGetArrayClass(c.floatSingle);
    // The only lookup here that goes to the engine assembly, and so the one that needs the images
    // already opened.
    ScriptingClassPtr engineObject = GetRequiredScriptingClass(kEngineAssembly, "ZazavEngine", "Object");
    c.engineObjectImage = ScriptingClassGetImage(engineObject);
}

// Builds two tables that are not mirror images. By type index, each engine type gets its own
// managed class or that of its nearest base having one; by class, only a type's own class is
// paired. Requires FillCommonCorlibClasses first, since the pseudo-types use its boolean, int32
// and floatSingle.
void ScriptingManager::RebuildEngineTypeTables()
{
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    const TypeRecord* objectType = TypeOf<Object>();
    TypeRegistry::FindAllDerivedClasses(objectType, types, false);

    m_ClassForTypeIndex.clear();
    // Cleared before resizing so that every entry starts as null and no class of an earlier build
    // survives.
    m_ClassForTypeIndex.resize_initialized(TypeRegistry::GetTypeCount(), nullptr);
    m_ClassTypePairs.clear();

    ScriptingClassPtr engineObject = GetScriptingClassByName(kEngineAssembly, "ZazavEngine", "Object");
    auto classOf = [engineObject](const TypeRecord* t) -> ScriptingClassPtr
    {
        ScriptingClassPtr k = GetScriptingClassForEngineTypeName(t->className);
        // A class that merely shares an engine type's name does not count: it must derive from the
        // managed Object. If that class itself is missing, no type gets a class here.
        return k != nullptr && engineObject != nullptr && ScriptingClassIsSubclassOf(k, engineObject) ? k : nullptr;
    };
    for (const TypeRecord* type : types)
    {
        // Object keeps a null entry, and the index test guards the write below.
        if (type == objectType || type->typeIndex >= m_ClassForTypeIndex.size())
            continue;
        ScriptingClassPtr own = classOf(type);
        ScriptingClassPtr klass = own;
        // Climbs until a class is found, stopping short of Object. If D derives from B and only B
        // has a class, D's index gives B's class; if no base has one, the entry stays null.
        for (const TypeRecord* t = type->baseType; klass == nullptr && t != nullptr && t != objectType; t = t->baseType)
            klass = classOf(t);
        m_ClassForTypeIndex[type->typeIndex] = klass;
        // Only the type's own class is paired. Pairing an inherited one would give B's class two
        // engine types, B and D, and the removal of duplicates could keep the wrong one.
        if (own != nullptr)
            m_ClassTypePairs.push_back(ClassTypePair(own, type));
    }

    // The parameter pseudo-types of built-in messages.
    struct PseudoPair
    {
        ScriptingClassPtr klass;
        const char* typeName;
    };
    // These enter without the subclass test, which a class such as Int32 could not pass, and only
    // in the class-to-type direction.
    const PseudoPair pseudo[] = {
        {GetScriptingClassForEngineTypeName("Collision"), "Collision"},
        {GetScriptingClassForEngineTypeName("Collision2D"), "Collision2D"},
        {m_CommonCorlib.boolean, "bool"},
        {m_CommonCorlib.int32, "int"},
        {m_CommonCorlib.floatSingle, "float"},
    };
    for (const PseudoPair& p : pseudo)
    {
        const TypeRecord* type = TypeRegistry::FindTypeByName(p.typeName);
        if (p.klass != nullptr && type != nullptr)
            m_ClassTypePairs.push_back(ClassTypePair(p.klass, type));
    }

    // Stability matters: pairs of equal class keep their insertion order, and unique keeps the
    // first, so a pair from the object types beats a pseudo-type's.
    std::stable_sort(m_ClassTypePairs.begin(), m_ClassTypePairs.end(),
                     [](const ClassTypePair& a, const ClassTypePair& b) { return a.first < b.first; });
    auto last = std::unique(m_ClassTypePairs.begin(), m_ClassTypePairs.end(),
                            [](const ClassTypePair& a, const ClassTypePair& b) { return a.first == b.first; });
    m_ClassTypePairs.resize_uninitialized(size_t(last - m_ClassTypePairs.begin()));
    // A number no class carries as current yet. The classes are marked with it first and the
    // global word changes last, so readers going by the global stamp do not take it up before all
    // pairs are in place.
    m_ClassTypeStamp = g_ClassTypeStamp.load() + 1;
    for (const ClassTypePair& pair : m_ClassTypePairs)
        ScriptingClassSetEngineData(pair.first, pair.second, m_ClassTypeStamp);
    g_ClassTypeStamp.store(m_ClassTypeStamp, std::memory_order_release);
}

MonoManager::MonoManager(MemLabelIdentifier label, ObjectCreationMode mode) : ScriptingManager(label, mode) {}

MonoManager::~MonoManager()
{
    // Runs before the base destructor, so the log hook and the access layer are detached while the
    // type tables still exist.
    RemoveLogStackTraceHook();
    SetScriptingManagerAccess(nullptr);
}

ScriptingImagePtr MonoManager::GetAssemblyImage(int index) const
{
    return index >= 0 && size_t(index) < m_AssemblyImages.size() ? m_AssemblyImages[size_t(index)] : nullptr;
}

int MonoManager::GetAssemblyIndexFromImage(ScriptingImagePtr image) const
{
    // Slots of unopened assemblies hold null, so without this test a null image would match the
    // first of them.
    if (image == nullptr)
        return -1;
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (m_AssemblyImages[i] == image)
            return int(i);
    return -1;
}

void MonoManager::RegisterClass()
{
    // GlobalGameManager is given as the base; the C++ class in between, ScriptingManager, does not
    // appear in the registration.
    RegisterObjectClass<MonoManager, GlobalGameManager>("MonoManager", "", 116, false);
}

MonoManager* GetMonoManagerIfExists()
{
    GameManager* manager = GetManagerIfExists(kManagerMonoManager);
    // The slot holds a general GameManager, so the type is checked before the downcast.
    return manager != nullptr && manager->Is<MonoManager>() ? static_cast<MonoManager*>(manager) : nullptr;
}

MonoManager* GetMonoManager()
{
    return GetMonoManagerIfExists();
}

// ---------------------------------------------------------------------------
// After-load

void MonoManager::AfterLoad(int mode)
{
    GlobalGameManager::AfterLoad(mode);
    // Without a running runtime nothing can be opened or found.
    ScriptingDomainPtr domain = ScriptingDomainGet();
    if (domain == nullptr)
        return;

    // 1. The assemblies, in the order of their names.
    m_AssemblyImages.clear();
    // One slot per name, with null for an empty name, so an image's index is also its index in
    // m_AssemblyNames. Lookups skip the null slots.
    m_AssemblyImages.resize_initialized(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        if (!m_AssemblyNames[i].empty())
            m_AssemblyImages[i] = ScriptingAssemblyOpen(domain, m_AssemblyNames[i].c_str());
    SetScriptingManagerAccess(&kManagerAccess);

    // 2. The managed unhandled-exception catcher.
    if (ScriptingMethodPtr catcher =
            GetScriptingMethod(kEngineAssembly, "ZazavEngine", "UnhandledExceptionHandler", "RegisterUECatcher"))
    {
        ScriptingInvocation invocation(catcher);
        invocation.Invoke();
    }

    // 3. Every module's class table, then the core library's classes.
    RunScriptingClassesLookups();
    FillCommonCorlibClasses();
    RegisterScriptFieldRenames();

    // 4. Engine type to managed class.
    RebuildEngineTypeTables();

    // 5. Script stack traces for the log.
    InstallLogStackTraceHook();
}

// ---------------------------------------------------------------------------
// Lookups

bool AssemblyNameMatches(const char* requested, const char* candidate)
{
    // Null never matches, not even another null.
    if (requested == nullptr || candidate == nullptr)
        return false;
    if (std::strcmp(requested, candidate) == 0)
        return true;
    // The candidate's last path component without its extension.
    const char* base = std::strrchr(candidate, '/');
    base = base != nullptr ? base + 1 : candidate;
    // Only the last extension is cut, and only from the candidate. "mscorlib" matches
    // "mscorlib.dll" because the dot sits at offset 8, the requested length; "A.B" matches
    // "lib/A.B.dll". A requested name is compared as given, extension included.
    const char* dot = std::strrchr(base, '.');
    size_t length = dot != nullptr ? size_t(dot - base) : std::strlen(base);
    return std::strlen(requested) == length && std::strncmp(requested, base, length) == 0;
}

ScriptingClassPtr GetScriptingClassFromAssembly(const char* assembly, const char* nameSpace, const char* name)
{
    // The core library is asked for directly, so its classes can be found without a manager or any
    // opened assembly.
    if (AssemblyNameMatches(assembly, kCorlibAssembly))
        return ScriptingClassFromImage(ScriptingGetCorlib(), nameSpace, name);
    MonoManager* manager = GetMonoManagerIfExists();
    if (manager == nullptr)
        return nullptr;
    for (int i = 0, n = manager->GetAssemblyCount(); i < n; ++i)
    {
        ScriptingImagePtr image = manager->GetAssemblyImage(i);
        if (image == nullptr || !AssemblyNameMatches(assembly, ScriptingImageGetName(image)))
            continue;
        // A matching image without the class does not end the search, since a later image may
        // match the same name.
        if (ScriptingClassPtr klass = ScriptingClassFromImage(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

ScriptingClassPtr GetScriptingClassByName(const char* assembly, const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* slash = std::strchr(name, '/');
    if (slash == nullptr)
        return GetScriptingClassFromAssembly(assembly, nameSpace, name);

    // Only the outermost name is looked up in the assembly; the loop then descends one level per
    // slash. For "A/B/C" it finds A, then B among A's nested types, then C among B's, and ends
    // when no slash is left.
    CoreString part(name, size_t(slash - name));
    ScriptingClassPtr klass = GetScriptingClassFromAssembly(assembly, nameSpace, part.c_str());
    dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
    while (klass != nullptr && slash != nullptr)
    {
        const char* start = slash + 1;
        slash = std::strchr(start, '/');
        part = CoreString(start, slash != nullptr ? size_t(slash - start) : std::strlen(start));
        nested.clear();
        ScriptingClassGetNestedTypes(klass, nested);
        ScriptingClassPtr found = nullptr;
        for (ScriptingClassPtr n : nested)
        {
            // A nested class's name may carry its outer names.
            const char* full = ScriptingClassGetName(n);
            const char* last = full != nullptr ? std::strrchr(full, '/') : nullptr;
            const char* own = last != nullptr ? last + 1 : full;
            if (own != nullptr && part == own)
            {
                found = n;
                break;
            }
        }
        // A level that is not found makes this null, which ends the loop and the whole lookup.
        klass = found;
    }
    return klass;
}

ScriptingClassPtr GetRequiredScriptingClass(const char* assembly, const char* nameSpace, const char* name)
{
    ScriptingClassPtr klass = GetScriptingClassByName(assembly, nameSpace, name);
    if (klass == nullptr)
        LogErrorF("Unable to find type [%s]%s.%s", assembly, nameSpace, name);
    return klass;
}

ScriptingMethodPtr GetScriptingMethod(const char* assembly, const char* nameSpace, const char* className,
                                      const char* methodName)
{
    ScriptingClassPtr klass = GetScriptingClassByName(assembly, nameSpace, className);
    // Any argument count and no flags: of several overloads, the first one listed is the answer,
    // and base classes are searched too.
    return klass != nullptr ? FindMethod(klass, methodName, -1, 0) : nullptr;
}

ScriptingMethodPtr GetRequiredScriptingMethod(const char* assembly, const char* nameSpace, const char* className,
                                              const char* methodName)
{
    ScriptingMethodPtr method = GetScriptingMethod(assembly, nameSpace, className, methodName);
    if (method == nullptr)
        LogErrorF("Unable to find method %s in [%s]%s.%s", methodName, assembly, nameSpace, className);
    return method;
}

ScriptingMethodPtr GetScriptingMethodFromAssembly(const char* assembly, const char* nameSpace, const char* className,
                                                  const char* methodName)
{
    ScriptingClassPtr klass = GetScriptingClassFromAssembly(assembly, nameSpace, className);
    return klass != nullptr ? FindMethod(klass, methodName, -1, 0) : nullptr;
}

// Walks from the class to its root and answers the first method that passes every test, so a
// derived class's method hides a base's. A rejected one does not stop the walk: asked for one
// argument, a derived Foo() is passed over and a base Foo(int) found.
ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name, int argumentCount, int flags)
{
    if (name == nullptr)
        return nullptr;
    dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        methods.clear();
        ScriptingClassGetMethods(k, methods);
        for (ScriptingMethodPtr m : methods)
        {
            const char* methodName = ScriptingMethodGetName(m);
            if (methodName == nullptr || std::strcmp(methodName, name) != 0)
                continue;
            int count = ScriptingMethodGetArgumentCount(m);
            if (argumentCount != -1 && count != argumentCount)
                continue;
            // An open generic method is never the answer, whatever the flags.
            if (ScriptingMethodIsGenericDefinition(m))
                continue;
            // kSearchThisClassOnly is left out of this mask because it limits the walk, not the
            // choice of method; it is tested after each class's list.
            if ((flags & (kSearchInstanceOnly | kSearchStaticOnly | kSearchParameterless)) == 0)
                return m;
            bool instance = ScriptingMethodIsInstance(m);
            if ((flags & kSearchInstanceOnly) != 0 && !instance)
                continue;
            if ((flags & kSearchStaticOnly) != 0 && instance)
                continue;
            if ((flags & kSearchParameterless) != 0 && count != 0)
                continue;
            return m;
        }
        if ((flags & kSearchThisClassOnly) != 0)
            return nullptr;
    }
    return nullptr;
}

ScriptingMethodPtr FindMethodInClassOrBases(ScriptingClassPtr klass, const char* name, int flags)
{
    return klass != nullptr ? FindMethod(klass, name, -1, flags) : nullptr;
}

// stopClass itself is not searched. If it is null or not among the bases, the walk goes on to the
// root.
ScriptingMethodPtr FindMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr k = klass; k != nullptr && k != stopClass; k = ScriptingClassGetParent(k))
        if (ScriptingMethodPtr m = FindMethod(k, name, -1, kSearchThisClassOnly))
            return m;
    return nullptr;
}

// The answer may be stopClass, even a generic one, or null when the bases run out; callers have to
// expect both.
ScriptingClassPtr SkipGenericDefinitions(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    ScriptingClassPtr k = klass;
    while (k != nullptr && k != stopClass && ScriptingClassIsGeneric(k))
        k = ScriptingClassGetParent(k);
    return k;
}

// The namespaces are tried in the listed order and the first hit wins, so a name present in two of
// them resolves to the earlier. A miss costs a search in each.
ScriptingClassPtr GetScriptingClassForEngineTypeName(const char* name)
{
    static const char* const kNamespaces[] = {
        "ZazavEngine",    "ZazavEngine.Audio",     "ZazavEngine.Experimental.Director",
        "ZazavEngine.AI", "ZazavEngine.Profiling", "ZazavEngine.VR"};
    for (const char* ns : kNamespaces)
        if (ScriptingClassPtr klass = GetScriptingClassByName(kEngineAssembly, ns, name))
            return klass;
    return nullptr;
}
