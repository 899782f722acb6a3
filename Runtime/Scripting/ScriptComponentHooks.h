#pragma once

// The script-component members of the player's component hooks; the table
// itself is in ScriptingPlayerHooks.cpp. Internal to this module.

struct ScriptingClass;
struct ScriptAssetInfo;
class Object;
namespace Zazav
{
class Component;
}

namespace script_component_hooks
{
ScriptingClass* ComponentClass(const Zazav::Component* component);
Object* FindScriptOfClass(ScriptingClass* klass);
Object* FindScriptByClassName(const char* name);
void DescribeScript(Object* script, ScriptAssetInfo* out);
Object* ScriptOfComponent(const Zazav::Component* component);
void BindScript(Zazav::Component* component, Object* script, ScriptingClass* klass);
bool IsBeingDestroyed(const Zazav::Component* component);
} // namespace script_component_hooks
