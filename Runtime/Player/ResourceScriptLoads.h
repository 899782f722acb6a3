#pragma once

// The native side of the script API's resource loads: by path from the
// resource manager, and by name from the built-in resources. The managed
// side lives in the scripting layer, which installs the hooks below; the
// asynchronous load by path is the preload manager's LoadResourceAsync.

struct ScriptingClass;
struct ScriptingObject;
struct TypeRecord;
class GameObject;
class Object;

struct ResourceScriptingHooks
{
    // The object's managed wrapper (created on demand); null when none.
    ScriptingObject* (*wrapperFor)(Object* object) = nullptr;
    ScriptingClass* (*classOf)(ScriptingObject* object) = nullptr;
    // True when klass is parent or derives from it.
    bool (*isSubclassOf)(ScriptingClass* klass, ScriptingClass* parent) = nullptr;
    // The first component of the managed type on the game object, or null.
    ScriptingObject* (*getComponentOfType)(GameObject& gameObject, ScriptingClass* type) = nullptr;
    // The engine class behind a managed class; null for none.
    const TypeRecord* (*engineTypeForClass)(ScriptingClass* klass) = nullptr;
    // Raise a managed exception; the script call returns through it.
    void (*raiseNullReference)(const char* message) = nullptr;
    void (*raiseArgument)(const char* message) = nullptr;
    // Waits until procedural materials finished generating, when they exist.
    void (*waitForProceduralMaterialQueue)() = nullptr;
};
ResourceScriptingHooks& GetResourceScriptingHooks();

// Resources.Load: a null type raises NullReferenceException "(null)". The
// path's backslashes become slashes; the first entry at the path whose
// object (loaded with its dependencies) is of the type, or a game object
// holding a component of it, is the answer; null when none.
ScriptingObject* LoadResourceForScripts(const char* path, ScriptingClass* type);
// Resources.GetBuiltinResource: an empty name raises ArgumentException
// "Invalid path"; null unless the built-in object is of the type.
ScriptingObject* GetBuiltinResourceForScripts(ScriptingClass* type, const char* name);
