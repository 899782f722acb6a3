/*
 * Keeps the one hook table that links the component rules to the scripting layer and wraps some of
 * its entries. The hook-backed wrappers test the table, their arguments and the entry they need,
 * so a partly filled table is tolerated too. IsScriptComponent asks the type registry instead and
 * works without hooks.
 */
#include "Runtime/Player/ComponentScripting.h"

#include "Runtime/Objects/GameObject.h"

namespace
{
const ComponentScriptingHooks* g_Hooks = nullptr;
}

void SetComponentScriptingHooks(const ComponentScriptingHooks* hooks)
{
    // Only the pointer is kept, so the table must outlive its use here; null uninstalls it.
    g_Hooks = hooks;
}

const ComponentScriptingHooks* GetComponentScriptingHooks()
{
    return g_Hooks;
}

ScriptingClass* GetComponentScriptingClass(const Zazav::Component* component)
{
    if (g_Hooks == nullptr || component == nullptr || g_Hooks->componentClass == nullptr)
        return nullptr;
    return g_Hooks->componentClass(component);
}

ScriptingClass* GetNativeScriptingClass(const TypeRecord* type)
{
    if (g_Hooks == nullptr || type == nullptr || g_Hooks->nativeClass == nullptr)
        return nullptr;
    return g_Hooks->nativeClass(type);
}

bool ScriptingClassIsSubclassOf(ScriptingClass* klass, ScriptingClass* parent)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    // Decided before the hooks are consulted, so a class counts as its own subclass even with no
    // table installed.
    if (klass == parent)
        return true;
    return g_Hooks != nullptr && g_Hooks->isSubclassOf != nullptr && g_Hooks->isSubclassOf(klass, parent);
}

Object* FindScriptOfClass(ScriptingClass* klass)
{
    if (g_Hooks == nullptr || klass == nullptr || g_Hooks->findScriptOfClass == nullptr)
        return nullptr;
    return g_Hooks->findScriptOfClass(klass);
}

bool DescribeScript(Object* script, ScriptAssetInfo& out)
{
    // Reset first, so a false return leaves defaults and no stale data from an earlier script.
    out = ScriptAssetInfo();
    if (g_Hooks == nullptr || script == nullptr || g_Hooks->describeScript == nullptr)
        return false;
    g_Hooks->describeScript(script, &out);
    return true;
}

bool IsScriptComponent(const Zazav::Component* component)
{
    const TypeRecord* mono = TypeRegistry::FindTypeByPersistentID(kMonoBehaviourPersistentId);
    return component != nullptr && mono != nullptr && component->Is(mono);
}
