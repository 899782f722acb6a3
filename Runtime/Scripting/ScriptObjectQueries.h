#pragma once

// What scripts ask of game objects and of the loaded objects by managed
// type: components of a game object, its parents or its children, a
// component by type name, every loaded object of a class; adding a
// component by managed type; and the text an object shows as a string.
// Main thread only; misuse a script can see raises, engine refusals log.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/CoreString.h"

class GameObject;
class Object;
struct TypeRecord;
namespace Zazav
{
class Component;
}

enum ComponentQueryDirection : int
{
    kQueryChildren = 0, // depth first
    kQueryParents = 1,
};

struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr typeObject = nullptr; // a System.Type
    ScriptingObjectPtr resultList = nullptr; // a List`1 to fill, or null
    bool recursive = false;
    bool singleResult = false;
    bool includeInactive = false;
    int direction = kQueryChildren;
    bool typedArray = false; // else the array holds ZazavEngine.Component
};

// The first match's wrapper with singleResult; else a new array of every
// match, or null after filling the result list. A null type raises
// ArgumentException "Type cannot be null.".
ScriptingObjectPtr GetComponentsOfManagedType(const ComponentQuery& query);
// The first component of the game object that matches the type.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr typeObject);
// The engine type GetComponentFastPath queries by for the type, or null
// when it takes the managed search (a script class, an interface, no type).
const TypeRecord* ComponentEngineTypeOfSystemType(ScriptingObjectPtr typeObject);
// A component by engine type name or script class name, or null.
ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* name);

enum FindObjectsMode : int
{
    kFindIncludingAssets = 0, // hidden objects left out
    kFindSceneObjects = 1,    // also only live scene objects on active game objects
    kFindAll = 2,
};
// A new array of the requested class holding the wrappers of every loaded
// object of the type; null (and a logged error) for a type that is none or
// that is no engine object class.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr typeObject, int mode);
// Lists shorter than this keep their working list on the stack.
constexpr size_t kFindObjectsStackCapacity = 250;
// How often FindAllObjectsOfType took a heap block for its list (a statistic).
uint64_t GetFindObjectsHeapListCount();

// The game object's AddComponent with a managed type: the new component, or
// null with the refusal logged.
Zazav::Component* AddComponentOfManagedType(GameObject& gameObject, ScriptingObjectPtr typeObject);

// "null" for null; else "name (ZazavEngine.Type)", a script component with
// its script's class name in the brackets.
CoreString GetObjectDescription(const Object* object);
