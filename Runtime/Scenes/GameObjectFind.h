#pragma once

// Finding a game object by name or by a slash-separated path through the
// loaded scenes (the lookup behind sent messages and the script API's
// GameObject.Find). Main thread only.

class GameObject;

// The first active game object whose name matches, and along the path whose
// children's names match the following elements. A leading "/" restricts
// the first element to root objects; without it any active object may start
// the path. An empty name finds nothing.
GameObject* FindGameObjectByPath(const char* path);
