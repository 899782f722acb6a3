// What the player's object rules and run-time initialisation ask of the
// scripting bridge: managed classes by name, their names and ancestry, the
// attribute queries and static calls, and the script components.

#include "Runtime/Scripting/ScriptingRuntime.h"

#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/ComponentScripting.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptComponentHooks.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/TextAsset.h"
#include "platform/scriptruntime/ScriptRuntime.h"

#include <cstdint>

// One reachability walk of the unused-asset sweep over the script runtime.
struct ScriptingReachabilityWalk
{
    // Null until LivenessBegin answers. The record has to exist before that call, because its own
    // address is handed over as the callback's user data.
    script::LivenessState* state;
    ScriptingReachabilityBatch batch;
    void* userData;
};

namespace
{
// The player module names managed classes by an opaque type of its own.
ScriptingClassPtr FromOpaque(ScriptingClass* klass)
{
    // Only the static type changes: the pointer value is kept, so null stays null in both
    // directions and nothing is looked up.
    return reinterpret_cast<ScriptingClassPtr>(klass);
}
ScriptingClass* ToOpaque(ScriptingClassPtr klass)
{
    return reinterpret_cast<ScriptingClass*>(klass);
}

ScriptingClass* NativeClass(const TypeRecord* type)
{
    // A null type, a type without a managed wrapper class and an index past the table's end all
    // answer null.
    return type != nullptr ? ToOpaque(GetScriptingClassForTypeIndex(type->typeIndex)) : nullptr;
}
bool IsSubclassOf(ScriptingClass* klass, ScriptingClass* parent)
{
    return ScriptingClassIsSubclassOf(FromOpaque(klass), FromOpaque(parent));
}
const char* ClassName(ScriptingClass* klass)
{
    const char* name = ScriptingClassGetName(FromOpaque(klass));
    // Callers get an empty string instead of null, so they can compare or print the result without
    // a check. ClassNamespace keeps the same rule.
    return name != nullptr ? name : "";
}
const char* ClassNamespace(ScriptingClass* klass)
{
    const char* name = ScriptingClassGetNamespace(FromOpaque(klass));
    return name != nullptr ? name : "";
}
ScriptingClass* ParentTypeDisallowingMultipleInclusion(ScriptingClass* klass)
{
    ManagedAttributeManager* manager = GetManagedAttributeManager();
    // With no attribute manager the answer is null, the same as for a class without such a parent.
    return manager != nullptr ? ToOpaque(manager->GetParentTypeDisallowingMultipleInclusion(FromOpaque(klass)))
                              : nullptr;
}
// Writes at most capacity classes to out and answers how many were written, not how many the
// attributes name. With three required types and a capacity of 2, the loop stops at n = 2 and the
// third is dropped without notice.
int RequiredComponents(ScriptingClass* klass, ScriptingClass** out, int capacity)
{
    ManagedAttributeManager* manager = GetManagedAttributeManager();
    if (manager == nullptr)
        return 0;
    ScriptingArrayPtr types = manager->GetRequiredComponents(FromOpaque(klass));
    int count = ScriptingArrayLength(types);
    int n = 0;
    for (int i = 0; i < count && n < capacity; ++i)
    {
        ScriptingObjectPtr type =
            *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(types, i, sizeof(ScriptingObjectPtr)));
        // A null entry still takes a slot, so the caller has to expect null classes among the
        // first n results.
        out[n++] = type != nullptr ? ToOpaque(ScriptingClassFromSystemType(type)) : nullptr;
    }
    return n;
}
void RaiseNullReference(const char* message)
{
    // The text goes in as an argument, never as the format: a percent sign in a class name or
    // message would otherwise be read as a conversion.
    RaiseNullReferenceException("%s", message);
}
void RaiseZazav(const char* message)
{
    RaiseZazavException("%s", message);
}

// Filled by position, so the order must follow the member order of ComponentScriptingHooks.
// ClassName and ClassNamespace share one signature, as do the two raise functions; swapping either
// pair would still compile.
const ComponentScriptingHooks kComponentHooks = {
    &script_component_hooks::ComponentClass,
    &NativeClass,
    &IsSubclassOf,
    &ClassName,
    &ClassNamespace,
    &script_component_hooks::FindScriptOfClass,
    &script_component_hooks::FindScriptByClassName,
    &script_component_hooks::DescribeScript,
    &script_component_hooks::ScriptOfComponent,
    &ParentTypeDisallowingMultipleInclusion,
    &RequiredComponents,
    &script_component_hooks::BindScript,
    &script_component_hooks::IsBeingDestroyed,
    &RaiseNullReference,
    &RaiseZazav,
};

// Classes and methods cross this table as void pointers. What FindClass answers is cast back in
// FindStaticMethod, and that result in InvokeStatic, so a caller must pass each value on
// unchanged.
void* FindClass(const char* assembly, const char* nameSpace, const char* name)
{
    return GetScriptingClassByName(assembly, nameSpace, name);
}
void* FindStaticMethod(void* klass, const char* name)
{
    return FindMethodInClassOrBases(static_cast<ScriptingClassPtr>(klass), name, 0);
}
void InvokeStatic(void* method)
{
    // No target and no arguments are set. A managed exception is logged inside Invoke and ends
    // only this call, so the caller can go on with its next method.
    ScriptingInvocation invocation(static_cast<ScriptingMethodPtr>(method));
    invocation.Invoke();
}
const RuntimeInitializeScriptingHooks kRuntimeInitializeHooks = {&FindClass, &FindStaticMethod, &InvokeStatic};

// The unused-asset collection's reachability walk: script code holds engine
// objects through statics and through strong handles (the engine's links to
// its own wrappers left out), and a script component through its instance.
ScriptingClass* UnloadEngineObjectClass()
{
    return ToOpaque(GetCommonScriptingClasses().engineObject);
}
void UnloadReportBatch(script::Object** objects, int count, void* walk)
{
    // The runtime hands back the walk record given to LivenessBegin; the collector's own callback
    // and user data are unpacked from it here.
    auto* w = static_cast<ScriptingReachabilityWalk*>(walk);
    w->batch(reinterpret_cast<ScriptingObject**>(objects), size_t(count), w->userData);
}
ScriptingReachabilityWalk* ScriptingReachabilityBegin(ScriptingClass* filter, size_t capacity,
                                                      ScriptingReachabilityBatch batch, void* userData,
                                                      ScriptingReachabilityThreadHook beforeStop,
                                                      ScriptingReachabilityThreadHook afterStop)
{
    // Without the engine's class every managed object would pass for a wrapper.
    if (batch == nullptr || filter == nullptr)
        return nullptr;
    // The runtime's threads take no part in a walk, so nothing stops.
    if (beforeStop != nullptr)
        beforeStop(userData);
    // Both hooks still run, one right after the other and before the walk starts, so whatever the
    // first one takes the second can release.
    if (afterStop != nullptr)
        afterStop(userData);
    auto* walk = new ScriptingReachabilityWalk{nullptr, batch, userData};
    // The runtime takes an int. A capacity of 500 passes through as 500, while 0 or anything from
    // INT32_MAX up becomes INT32_MAX, so the cast can't produce a negative limit.
    const int maxObjects = capacity > 0 && capacity < size_t(INT32_MAX) ? int(capacity) : INT32_MAX;
    // The state keeps the walk's address for its callbacks, so the record lives on the heap until
    // ScriptingReachabilityEnd deletes it.
    walk->state = script::LivenessBegin(FromOpaque(filter), maxObjects, &UnloadReportBatch, walk);
    return walk;
}
void ScriptingReachabilityFromObject(ScriptingObject* object, ScriptingReachabilityWalk* walk)
{
    // A null walk is what Begin answers when it refuses to start; this function and the two below
    // accept it and do nothing.
    if (walk != nullptr && object != nullptr)
        script::LivenessFromRoot(reinterpret_cast<script::Object*>(object), walk->state);
}
void ScriptingReachabilityFromStatics(ScriptingReachabilityWalk* walk)
{
    if (walk == nullptr)
        return;
    script::LivenessFromStatics(walk->state);
    script::LivenessFromHandles(walk->state);
}
void ScriptingReachabilityEnd(ScriptingReachabilityWalk* walk)
{
    if (walk == nullptr)
        return;
    // The state goes first, since it was set up with the walk as its callback data.
    script::LivenessEnd(walk->state);
    delete walk;
}
int32_t ScriptingInstanceIDOf(ScriptingObject* object)
{
    // 0 stands for no object.
    return object != nullptr ? GetInstanceIDFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(object)) : 0;
}

const MonoBehaviour* AsScriptComponent(const Zazav::Component* c)
{
    // The type test makes the downcast valid. Null and components that are not scripts both give
    // null, which each caller below turns into its neutral answer.
    return c != nullptr && c->Is(TypeOf<MonoBehaviour>()) ? static_cast<const MonoBehaviour*>(c) : nullptr;
}
int32_t UnloadScriptInstanceID(const Zazav::Component* c)
{
    const MonoBehaviour* b = AsScriptComponent(c);
    return b != nullptr ? b->GetScriptInstanceID() : 0;
}
ScriptingObject* UnloadManagedInstance(const Zazav::Component* c)
{
    const MonoBehaviour* b = AsScriptComponent(c);
    return b != nullptr ? reinterpret_cast<ScriptingObject*>(b->GetInstance()) : nullptr;
}
void UnloadForEachCoroutineIterator(const Zazav::Component* c, ScriptingObjectVisitor visit, void* userData)
{
    auto* b = const_cast<MonoBehaviour*>(AsScriptComponent(c));
    if (b == nullptr)
        return;
    CoroutineListNode& list = b->GetCoroutineList();
    // The list is circular with the head inside the component, so reaching the head again ends the
    // loop; an empty list whose head points to itself visits nothing. The next link is read after
    // visit returns, so visit must not unlink or free the coroutine.
    for (CoroutineListNode* n = list.next; n != nullptr && n != &list; n = n->next)
        visit(reinterpret_cast<ScriptingObject*>(Coroutine::FromNode(n)->enumerator), userData);
}
bool UnloadPrepare(Zazav::Component* c)
{
    auto* b = const_cast<MonoBehaviour*>(AsScriptComponent(c));
    // A component that isn't a script has nothing to disable and answers true; for a script the
    // answer is that of DisableBeforeUnload.
    return b == nullptr || b->DisableBeforeUnload();
}
// Also filled by position, in the member order of UnloadUnusedAssetsScriptingHooks.
const UnloadUnusedAssetsScriptingHooks kUnloadHooks = {
    &UnloadEngineObjectClass,         &ScriptingReachabilityBegin,
    &ScriptingReachabilityFromObject, &ScriptingReachabilityFromStatics,
    &ScriptingReachabilityEnd,        &ScriptingInstanceIDOf,
    &UnloadScriptInstanceID,          &UnloadManagedInstance,
    &UnloadForEachCoroutineIterator,  &UnloadPrepare,
};
} // namespace

void InstallScriptingPlayerHooks()
{
    // The tables are constants with static lifetime, so the player module can keep these pointers
    // until they are removed.
    SetComponentScriptingHooks(&kComponentHooks);
    SetRuntimeInitializeScriptingHooks(&kRuntimeInitializeHooks);
    SetUnloadUnusedAssetsScriptingHooks(&kUnloadHooks);
}

void RemoveScriptingPlayerHooks()
{
    // Cleared only while this file's table is the installed one; a table that someone else has set
    // since stays in place. The run-time initialisation hooks are cleared without that test.
    if (GetComponentScriptingHooks() == &kComponentHooks)
        SetComponentScriptingHooks(nullptr);
    SetRuntimeInitializeScriptingHooks(nullptr);
    if (GetUnloadUnusedAssetsScriptingHooks() == &kUnloadHooks)
        SetUnloadUnusedAssetsScriptingHooks(nullptr);
}

void RegisterScriptingEngineClasses()
{
    MonoManager::RegisterClass();
    TextAsset::RegisterClass();
    // MonoScript derives from TextAsset, so its base is registered before it.
    MonoScript::RegisterClass();
}
