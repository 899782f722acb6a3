/*
 * Answers the player's questions about script components and script assets, taking engine
 * Component and Object pointers and working on MonoBehaviour and MonoScript behind them. The
 * component hooks pass through AsBehaviour first, so null or another component type ends in null,
 * false or no effect. The class lookups search the scripts registered with the scripting manager,
 * and BindScript builds on that search, creating a script for a class that has none.
 */
#include "Runtime/Scripting/ScriptComponentHooks.h"

#include "Runtime/Player/ComponentScripting.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"

namespace
{
const MonoBehaviour* AsBehaviour(const Zazav::Component* component)
{
    return component != nullptr && component->Is(TypeOf<MonoBehaviour>()) ? static_cast<const MonoBehaviour*>(component)
                                                                          : nullptr;
}

// Copies the manager's script ids into temporary memory on each call. Without a manager the list
// is empty, so both finders search nothing.
dynamic_array<int32_t> ScriptIDs()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    if (MonoManager* manager = GetMonoManagerIfExists())
        for (const ScriptReference& r : manager->m_Scripts)
            ids.push_back(r.instanceID);
    return ids;
}
} // namespace

namespace script_component_hooks
{
ScriptingClass* ComponentClass(const Zazav::Component* component)
{
    const MonoBehaviour* b = AsBehaviour(component);
    return b != nullptr ? reinterpret_cast<ScriptingClass*>(b->ScriptCacheClass()) : nullptr;
}

Object* FindScriptOfClass(ScriptingClass* klass)
{
    return FindScriptByClass(ScriptIDs(), reinterpret_cast<ScriptingClassPtr>(klass));
}

Object* FindScriptByClassName(const char* name)
{
    return ::FindScriptByClassName(ScriptIDs(), name);
}

void DescribeScript(Object* object, ScriptAssetInfo* out)
{
    // The caller's record stays as it was when the object is null or no script.
    if (object == nullptr || !object->Is(TypeOf<MonoScript>()))
        return;
    auto* script = static_cast<MonoScript*>(object);
    // The texts stay valid until the next call on this thread.
    thread_local CoreString fullName;
    fullName = script->GetScriptFullClassName();
    out->name = script->GetName();
    out->className = script->GetClassName().c_str();
    out->fullClassName = fullName.c_str();
    out->status = script->GetScriptType();
    out->editorScript = script->IsEditorScript();
    out->scriptClass = reinterpret_cast<ScriptingClass*>(script->GetScriptClass());
}

Object* ScriptOfComponent(const Zazav::Component* component)
{
    const MonoBehaviour* b = AsBehaviour(component);
    return b != nullptr ? b->GetScript() : nullptr;
}

void BindScript(Zazav::Component* component, Object* script, ScriptingClass* klass)
{
    MonoBehaviour* b = const_cast<MonoBehaviour*>(AsBehaviour(component));
    if (b == nullptr)
        return;
    // A given script wins over the class. With neither, nothing is bound and the component keeps
    // its script.
    if (script == nullptr && klass != nullptr)
    {
        script = script_component_hooks::FindScriptOfClass(klass);
        if (script == nullptr)
            script = MonoScript::Create(reinterpret_cast<ScriptingClassPtr>(klass));
    }
    // The component is bound by the script's instance id, not by its pointer.
    if (script != nullptr)
        b->SetScript(script->GetInstanceID());
}

bool IsBeingDestroyed(const Zazav::Component* component)
{
    const MonoBehaviour* b = AsBehaviour(component);
    return b != nullptr && b->IsBeingDestroyed();
}
} // namespace script_component_hooks
