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

namespace
{
// The player module names managed classes by an opaque type of its own.
ScriptingClassPtr FromOpaque(ScriptingClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}
ScriptingClass* ToOpaque(ScriptingClassPtr klass)
{
    return reinterpret_cast<ScriptingClass*>(klass);
}

ScriptingClass* NativeClass(const TypeRecord* type)
{
    return type != nullptr ? ToOpaque(GetScriptingClassForTypeIndex(type->typeIndex)) : nullptr;
}
bool IsSubclassOf(ScriptingClass* klass, ScriptingClass* parent)
{
    return ScriptingClassIsSubclassOf(FromOpaque(klass), FromOpaque(parent));
}
const char* ClassName(ScriptingClass* klass)
{
    const char* name = ScriptingClassGetName(FromOpaque(klass));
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
    return manager != nullptr ? ToOpaque(manager->GetParentTypeDisallowingMultipleInclusion(FromOpaque(klass)))
                              : nullptr;
}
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
        out[n++] = type != nullptr ? ToOpaque(ScriptingClassFromSystemType(type)) : nullptr;
    }
    return n;
}
void RaiseNullReference(const char* message)
{
    RaiseNullReferenceException("%s", message);
}
void RaiseZazav(const char* message)
{
    RaiseZazavException("%s", message);
}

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
    ScriptingInvocation invocation(static_cast<ScriptingMethodPtr>(method));
    invocation.Invoke();
}
const RuntimeInitializeScriptingHooks kRuntimeInitializeHooks = {&FindClass, &FindStaticMethod, &InvokeStatic};

// The unused-asset collection's script-component members; the runtime's
// reachability walk is not installed, so script components are visited
// through their serialized references.
const MonoBehaviour* AsScriptComponent(const Zazav::Component* c)
{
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
    for (CoroutineListNode* n = list.next; n != nullptr && n != &list; n = n->next)
        visit(reinterpret_cast<ScriptingObject*>(Coroutine::FromNode(n)->enumerator), userData);
}
bool UnloadPrepare(Zazav::Component* c)
{
    auto* b = const_cast<MonoBehaviour*>(AsScriptComponent(c));
    return b == nullptr || b->DisableBeforeUnload();
}
const UnloadUnusedAssetsScriptingHooks kUnloadHooks = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &UnloadScriptInstanceID,
    &UnloadManagedInstance,
    &UnloadForEachCoroutineIterator,
    &UnloadPrepare,
};
} // namespace

void InstallScriptingPlayerHooks()
{
    SetComponentScriptingHooks(&kComponentHooks);
    SetRuntimeInitializeScriptingHooks(&kRuntimeInitializeHooks);
    SetUnloadUnusedAssetsScriptingHooks(&kUnloadHooks);
}

void RemoveScriptingPlayerHooks()
{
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
    MonoScript::RegisterClass();
}
