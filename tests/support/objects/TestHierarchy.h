#pragma once

// Tears down a game object with its whole hierarchy for suites that run
// without the player's destruction rules (and its deletion thread): the
// subtree is deactivated, told it is being destroyed, detached from its
// parent, then every component and game object is destroyed on the spot.

class GameObject;

void DestroyTestHierarchy(GameObject& gameObject);
