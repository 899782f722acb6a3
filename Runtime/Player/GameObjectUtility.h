#pragma once

// Queries over game objects shared by several subsystems: broadcasts to the
// active game objects, lookups by tag, type, script class, up through the
// parents and down through the children, tag numbers for the script API, and
// the descriptive texts of objects. No state of its own; main thread only.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Strings/CoreString.h"

class GameObject;
class Object;
class Transform;
struct MessageRecord;
struct MessageData;
struct TypeRecord;
namespace Zazav
{
class Component;
}

enum : int
{
    kMainCameraTag = 5,
};

void BroadcastMessageToActiveGameObjects(const MessageRecord& message, MessageData& data);
GameObject* FindGameObjectWithTagNumber(int tag);
// The "Camera" component of the first main-camera-tagged game object whose
// camera is enabled.
Zazav::Component* FindMainCamera();
// The name's number in the tag manager (manager slot 2). A null or unknown
// name raises the scripting layer's exception; without one installed the
// message is logged as an error and -1 answered.
int32_t TagNumberFromName(const char* name);

// `script` is a script asset (for MonoBehaviour) or null.
Zazav::Component* FindComponentOfTypeOrClass(const GameObject& gameObject, int32_t persistentId, Object* script);
void CollectComponentsInHierarchy(const GameObject& gameObject, bool includeInactive, const TypeRecord* type,
                                  dynamic_array<Zazav::Component*>& out);
void CollectComponentsByPersistentID(const GameObject& gameObject, int32_t persistentId,
                                     dynamic_array<Zazav::Component*>& out);
Zazav::Component* FindComponentInParents(const GameObject& gameObject, int32_t persistentId);
Transform* GetTransformOfObject(const Object* object);

// "name (class)"; "null" for none.
CoreString DescribeObject(const Object* object);
// "Root/Child/Object" for game objects and components, else empty.
CoreString GetHierarchyPath(const Object* object);
CoreString DescribeHierarchyPath(const Object* object);

bool PathStartsWithFolder(const char* text, const char* prefix);
CoreString StringAppendCString(const CoreString& string, const char* text);
