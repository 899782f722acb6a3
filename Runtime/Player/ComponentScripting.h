#pragma once

// What the component rules, the object queries and the game-object helpers
// need of the scripting layer: managed classes of script components and of
// engine classes, script assets and the attribute queries. The scripting
// bridge installs these; until it does, script components have no class and
// every script rule passes.

#include <cstdint>

class Object;
struct TypeRecord;
namespace Zazav
{
class Component;
}

// A managed class of the scripting runtime; opaque here.
struct ScriptingClass;

// What a script asset (MonoScript) tells the rules.
struct ScriptAssetInfo
{
    const char* name = "";          // the script's name
    const char* className = "";     // its class name
    const char* fullClassName = ""; // namespace and class name, "." joined
    int status = 0;                 // 0 usable; negative codes name the fault
    bool editorScript = false;
    ScriptingClass* scriptClass = nullptr;
};

enum : int32_t
{
    kMonoBehaviourPersistentId = 114,
};

struct ComponentScriptingHooks
{
    // The class of a script component's managed instance; null when none.
    ScriptingClass* (*componentClass)(const Zazav::Component* component);
    // The class registered for an engine class in the common class table.
    ScriptingClass* (*nativeClass)(const TypeRecord* type);
    // True when klass is parent or derives from it.
    bool (*isSubclassOf)(ScriptingClass* klass, ScriptingClass* parent);
    const char* (*className)(ScriptingClass* klass);
    const char* (*classNamespace)(ScriptingClass* klass);
    // The first script in the scripting manager's list with that class, or
    // whose class name equals the name; null when none.
    Object* (*findScriptOfClass)(ScriptingClass* klass);
    Object* (*findScriptByClassName)(const char* name);
    void (*describeScript)(Object* script, ScriptAssetInfo* out);
    // The script asset a script component runs, or null.
    Object* (*scriptOfComponent)(const Zazav::Component* component);
    // The class of klass's ancestry that forbids more than one instance.
    ScriptingClass* (*parentTypeDisallowingMultipleInclusion)(ScriptingClass* klass);
    // The classes the attributes of klass require, at most capacity of them
    // (null elements stand for types that could not be resolved); the count.
    int (*requiredComponents)(ScriptingClass* klass, ScriptingClass** out, int capacity);
    // Binds a script (or, without one, a class) to a new script component;
    // may create the managed instance and run its awake code.
    void (*bindScript)(Zazav::Component* component, Object* script, ScriptingClass* klass);
    // The script component's own "being destroyed" flag.
    bool (*isBeingDestroyed)(const Zazav::Component* component);
    // The runtime's System.NullReferenceException and ZazavEngine.ZazavException;
    // they do not return. Without them the queries log the message as an error.
    void (*raiseNullReference)(const char* message);
    void (*raiseZazavException)(const char* message);
};

void SetComponentScriptingHooks(const ComponentScriptingHooks* hooks);
// Null until installed.
const ComponentScriptingHooks* GetComponentScriptingHooks();

// Convenience wrappers that answer null / false / "" without hooks.
ScriptingClass* GetComponentScriptingClass(const Zazav::Component* component);
ScriptingClass* GetNativeScriptingClass(const TypeRecord* type);
bool ScriptingClassIsSubclassOf(ScriptingClass* klass, ScriptingClass* parent);
Object* FindScriptOfClass(ScriptingClass* klass);
bool DescribeScript(Object* script, ScriptAssetInfo& out);
bool IsScriptComponent(const Zazav::Component* component);
