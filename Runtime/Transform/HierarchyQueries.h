#pragma once

// GameObject services that walk the transform hierarchy (GameObject cannot:
// the hierarchy sits above it).

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"

class GameObject;
namespace Zazav
{
class Component;
}

// Appends every component derived from the type of that persistent id: the
// game object's own first, then each child's, recursively in child order.
void GetComponentsInChildrenByTypeId(GameObject& gameObject, int32_t persistentTypeID,
                                     dynamic_array<Zazav::Component*>& out);
// Whether it and every parent have their own active flag set (unlike
// IsActive, a prefab's objects can pass).
bool IsActiveUpChain(const GameObject& gameObject);
