/*
 * Holds the current table of resolved engine classes and methods behind one atomic pointer and
 * replaces it whole on a rebuild or reset. The rebuild publishes an empty table, fills it from the
 * macro list, and puts itself on the lookup list so that later assembly loads run it again. A
 * first request for the table triggers the same rebuild. The attribute queries at the end call
 * managed methods through whichever table is current.
 */
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/SceneNotifications.h"

#include <atomic>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/CallbackArray.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// The macro list in the header refers to this constant by name, so it must be declared before the
// list is expanded with its namespaces.
const char kGameCenterNamespace[] = "ZazavEngine.SocialPlatforms.GameCenter";
const char kEngineAssembly[] = "ZazavEngine.dll";

// Read from any attached thread (the trace provider); written on the main
// thread at start-up and shut-down only.
std::atomic<CommonScriptingClasses*> g_Current{nullptr};
// Both lists keep their entries after they run, so a callback registered once takes part in each
// later run.
CallbackArray g_Lookups;
CallbackArray g_Cleanups;
ManagedAttributeManager* g_AttributeManager = nullptr;

// Writes fields but does not clear any first, so it expects a fresh table.
void BuildInto(CommonScriptingClasses& table)
{
    // Each entry is stored as soon as it is found: a lookup that logs may
    // reach code that reads the table while it fills.
#define ZZ_LOOKUP_CLASS(field, nameSpace, name, optional)                                                              \
    table.field = (optional) ? GetScriptingClassByName(kEngineAssembly, nameSpace, name)                               \
                             : GetRequiredScriptingClass(kEngineAssembly, nameSpace, name);
// For example, the fireOnPreCull row becomes an assignment to table.fireOnPreCull from
// GetRequiredScriptingMethod, as its optional flag is false.
#define ZZ_LOOKUP_METHOD(field, nameSpace, className, name, optional)                                                  \
    table.field = (optional) ? GetScriptingMethod(kEngineAssembly, nameSpace, className, name)                         \
                             : GetRequiredScriptingMethod(kEngineAssembly, nameSpace, className, name);
    ZZ_COMMON_SCRIPTING_CLASSES(ZZ_LOOKUP_CLASS, ZZ_LOOKUP_METHOD)
#undef ZZ_LOOKUP_CLASS
#undef ZZ_LOOKUP_METHOD
}

// The memory label must match the one Replace deletes with.
CommonScriptingClasses* NewTable()
{
    return NewWithLabel<CommonScriptingClasses>(kMemScriptManager);
}

// The exchange means readers find the old table or the new one, with no null in between. The old
// table is deleted at once, which ends the life of references to it.
void Replace(CommonScriptingClasses* table)
{
    CommonScriptingClasses* old = g_Current.exchange(table);
    DeleteObjectWithLabel(old, kMemScriptManager);
}
} // namespace

const CommonScriptingClassEntry* GetCommonScriptingClassEntries(size_t* count)
{
#define ZZ_ENTRY_CLASS(field, nameSpace, name, optional) CommonScriptingClassEntry{nameSpace, name, nullptr, optional},
#define ZZ_ENTRY_METHOD(field, nameSpace, className, name, optional)                                                   \
    CommonScriptingClassEntry{nameSpace, className, name, optional},
    // Built on the first call and kept for the life of the process, so callers may hold the
    // returned pointer.
    static const CommonScriptingClassEntry entries[] = {ZZ_COMMON_SCRIPTING_CLASSES(ZZ_ENTRY_CLASS, ZZ_ENTRY_METHOD)};
#undef ZZ_ENTRY_CLASS
#undef ZZ_ENTRY_METHOD
    *count = sizeof entries / sizeof entries[0];
    return entries;
}

const CommonScriptingClasses& GetCommonScriptingClasses()
{
    // One load serves both the test and the result, so the two can't see different tables.
    if (CommonScriptingClasses* table = g_Current.load())
        return *table;
    RebuildCommonScriptingClasses();
    return *g_Current.load();
}

void RebuildCommonScriptingClasses()
{
    // Current before it fills: a lookup that logs may come back here.
    CommonScriptingClasses* table = NewTable();
    Replace(table);
    BuildInto(*table);
    // Repeats are ignored, so running from the list does not add a second entry.
    RegisterScriptingClassesCallbacks(&RebuildCommonScriptingClasses, nullptr);
    // Comes after the fill, when the scene manager's method entries have been looked up.
    InstallSceneNotifications();
}

// Installs an empty table instead of a null pointer. A later GetCommonScriptingClasses then
// returns null entries and does not start lookups by itself; that takes a rebuild. With no table
// yet, nothing happens.
void ResetCommonScriptingClasses()
{
    if (g_Current.load() != nullptr)
        Replace(NewTable());
}

// Either argument may be null, and each list is checked for repeats separately.
void RegisterScriptingClassesCallbacks(ScriptingClassesCallback lookup, ScriptingClassesCallback cleanup)
{
    if (lookup != nullptr && !g_Lookups.IsRegistered(lookup))
        g_Lookups.Register(lookup);
    if (cleanup != nullptr && !g_Cleanups.IsRegistered(cleanup))
        g_Cleanups.Register(cleanup);
}

void RunScriptingClassesLookups()
{
    // The common table is always among them.
    if (!g_Lookups.IsRegistered(&RebuildCommonScriptingClasses))
        g_Lookups.Register(&RebuildCommonScriptingClasses);
    g_Lookups.Invoke();
}

void RunScriptingClassesCleanups()
{
    g_Cleanups.Invoke();
}

// ---------------------------------------------------------------------------
// Attribute queries

namespace
{
// Passes the class as its managed System.Type object, the single argument the attribute queries
// take.
ScriptingObjectPtr InvokeAttributeQuery(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                        ScriptingObjectPtr* exception)
{
    ScriptingInvocation invocation(method);
    invocation.AddObject(ScriptingClassGetSystemType(klass));
    return invocation.Invoke(exception);
}
} // namespace

ScriptingClassPtr ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    // Receives the exception but is not read: the returned type alone decides the answer.
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr type =
        InvokeAttributeQuery(GetCommonScriptingClasses().getParentTypeDisallowingMultipleInclusion, klass, &exception);
    return type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
}

ScriptingArrayPtr ManagedAttributeManager::GetRequiredComponents(ScriptingClassPtr klass)
{
    ScriptingObjectPtr exception = nullptr;
    return reinterpret_cast<ScriptingArrayPtr>(
        InvokeAttributeQuery(GetCommonScriptingClasses().getRequiredComponents, klass, &exception));
}

int32_t ManagedAttributeManager::GetDefaultExecutionOrderFor(ScriptingClassPtr klass)
{
    ScriptingInvocation invocation(GetCommonScriptingClasses().getDefaultExecutionOrderFor);
    invocation.AddObject(ScriptingClassGetSystemType(klass));
    return invocation.InvokeInt();
}

void CreateManagedAttributeManager()
{
    // A second call keeps the existing manager.
    if (g_AttributeManager == nullptr)
        g_AttributeManager = NewWithLabel<ManagedAttributeManager>(kMemManagedAttributeManager);
}

void DestroyManagedAttributeManager()
{
    DeleteObjectWithLabel(g_AttributeManager, kMemManagedAttributeManager);
    // Cleared so that the getter reports null and a later create builds a new manager.
    g_AttributeManager = nullptr;
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return g_AttributeManager;
}
