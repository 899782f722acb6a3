#pragma once

// Component rules: which components a game object may gain or lose, the
// components a class requires (added before it), creating and attaching
// components, and creating game objects with a list of components. The single
// path through which scripts and engine modules add components.
//
// Every refusal has one fixed message. A check given an error text writes the
// first failing rule's message there; given none, it only answers false.
// Main thread only.

#include <cstdarg>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Strings/CoreString.h"

class GameObject;
class Object;
struct TypeRecord;
struct ScriptingClass;
namespace Zazav
{
class Component;
}

enum : int32_t
{
    kGameObjectPersistentId = 1,
    kComponentPersistentId = 2,
    kTransformPersistentId = 4,
    kAssetBundlePersistentId = 142,
    kRectTransformPersistentId = 224,
};

// The three rule tables, keyed by persistent type id: required classes (in
// the order they are added), conflicting classes, and the exact ids of which
// a game object may hold several. Created empty at engine start, filled by
// class name on first use (classes missing from the build are left out), and
// freed at clean-up; a refill after clean-up sees the classes then registered.
class ComponentRequirementTables
{
public:
    static void Initialize();
    static void Cleanup();

    static const int32_t* GetRequired(int32_t persistentId, int* count);
    static const int32_t* GetConflicting(int32_t persistentId, int* count);
    static bool IsMultipleAllowed(int32_t persistentId);
};

// One class to create: (persistent type id, managed class or null).
struct AddComponentEntry
{
    int32_t typeId;
    ScriptingClass* scriptClass;
};
typedef dynamic_array<AddComponentEntry> AddComponentList;

// The game object's first component that is-a the class; null for an
// unknown id.
Zazav::Component* FindComponentByPersistentID(const GameObject* gameObject, int32_t persistentId);

// The recursive admission check; on success appends every missing required
// component and then the requested one to `add`.
bool CheckCanAddComponent(GameObject& gameObject, int32_t typeId, ScriptingClass* scriptClass, AddComponentList& add,
                          AddComponentList& pending, CoreString* error);
Zazav::Component* AddComponentWithChecks(GameObject& gameObject, int32_t typeId, ScriptingClass* scriptClass,
                                         CoreString* error);
// Engine class names may carry the "ZazavEngine." prefix; other names are
// script class names.
Zazav::Component* AddComponentByClassName(GameObject& gameObject, const char* className, CoreString* error);
// The terrain code's name for it.
inline Zazav::Component* AddComponentByName(GameObject& gameObject, const char* className, CoreString* error)
{
    return AddComponentByClassName(gameObject, className, error);
}

// Creation and attachment of one class, without admission checks.
Zazav::Component* CreateAndAttachComponent(GameObject& gameObject, int32_t typeId, ScriptingClass* scriptClass,
                                           Object* script, CoreString* error);
Zazav::Component* CreateAndAttachComponentOfClass(GameObject& gameObject, int32_t typeId,
                                                  ScriptingClass* scriptClass, CoreString* error);
Zazav::Component* AddComponentUnchecked(GameObject& gameObject, int32_t typeId);
Zazav::Component* ProduceComponent(int32_t typeId, CoreString* error);

// Game objects with components. The class name lists end with null.
GameObject* CreateGameObjectWithComponents(const char* name, bool activate, int hideFlags, const char* firstClassName,
                                           ...);
GameObject* CreateGameObjectWithComponentsV(const char* name, bool activate, int hideFlags,
                                            const char* firstClassName, va_list rest);
void NameAndActivateGameObject(GameObject& gameObject, const char* name);
void AddComponentsByClassNames(GameObject& gameObject, const char* firstClassName, ...);
void AddComponentsByClassNamesV(GameObject& gameObject, const char* firstClassName, va_list rest);

// Whether the component may leave its game object (no other component
// requires its class, or another of its kind stays).
bool CanRemoveComponent(const Zazav::Component& component, CoreString* error);

// Replaces the transform a game object had with the one just added, or the
// new one with the old (see the rules of EnsureSingleTransform); exactly one
// transform component remains.
void ReconcileTransformComponents(GameObject& gameObject, Zazav::Component* added);
