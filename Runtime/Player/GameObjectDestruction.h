#pragma once

// The engine's immediate destroy under the destruction rules: refusals are
// logged as errors and leave the object untouched; a game object goes with
// its components and descendants through batched deletion (children before
// parents). Main thread only.

class GameObject;
class Object;

// Hide flag of objects that may not be destroyed.
enum : int
{
    kHideFlagDontDestroy = 64,
};

// True when the object was destroyed (or handed to batched deletion).
// `force` skips the dependency check of components.
bool DestroyObjectChecked(Object* object, bool force);
// False (and logged) for objects that carry hide flag 64.
bool CheckDestroyAllowed(Object* object);
// The game object with its components and descendants, through batched
// deletion.
void DestroyGameObjectHierarchy(GameObject& gameObject);
