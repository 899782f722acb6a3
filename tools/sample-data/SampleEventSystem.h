#pragma once

// The UI library's input in level0: "EventSystem", an object of its own
// carrying an `EventSystem`, and a `PhysicsRaycaster` on the scene's
// camera, so the current event system finds the 3D colliders under a
// pointer (the swatch's script casts the screen's centre at frame 95).

#include <cstdint>

class GameObject;
class SerializedFileWriter;
class Transform;

// In level0: EventSystem.
extern const int kSampleEventSystemGameObjectCount;

// The two components' script assets, in "globalgamemanagers.assets".
void AddSampleEventSystemScripts(SerializedFileWriter& w);
// The event system under "World" and the camera's raycaster; before the
// camera's object is stored (the raycaster joins its component list).
void AddSampleEventSystemObjects(SerializedFileWriter& w, Transform& world, GameObject& camera,
                                 int64_t cameraObjectLocalID, int32_t managerAssets);
