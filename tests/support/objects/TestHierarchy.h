#pragma once

// Game objects with transforms for suites that build trees of their own, and
// their teardown without the player's destruction rules (and its deletion
// thread).

#include <string>

class GameObject;
class Transform;
namespace Zazav
{
class Component;
}

// A named game object with a reset Transform (and `extra`, when given,
// attached after it), activated, then put under `parent` when given.
GameObject* MakeTestGameObject(const char* name, GameObject* parent = nullptr, Zazav::Component* extra = nullptr);

// The subtree is deactivated, told it is being destroyed and detached from
// its parent, then every component and game object is destroyed on the spot.
void DestroyTestHierarchy(GameObject& gameObject);
// Every game object without a parent transform, through `destroyHierarchy`.
void DestroyRootHierarchies(void (*destroyHierarchy)(GameObject& gameObject) = &DestroyTestHierarchy);

// Empty when the storage of the tree under the root `root` agrees with the
// transforms' own links (order, parents, subtree sizes, free list); else
// what disagrees.
std::string CheckTransformStorage(Transform* root);
