#pragma once

// An orbiting view of the cube: the scene camera manager of the game's image
// on "Camera" (its own camera renders), and a root object "OrbitView" with
// an OrbitCamera aimed at "Ground" and the SceneStartView that pushes it on
// the manager's stack at Start; the game's small behaviours sit on the view
// object too (real-time deltas, frustum gizmo, UI camera attach, opacity and
// colour appliers). Scripts of "ZazavGame.dll" in
// "globalgamemanagers.assets".

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class GameObject;
class SerializedFileWriter;
class MonoManager;

extern const char kSampleOrbitViewName[];
// The orbit's settings as written: the look point's lift above the target,
// the camera offset's height and horizontal distance; the sweep is off, so
// the camera stays at angle 0: target + (0, height + elevation, -distance),
// looking along (0, -elevation, distance).
extern const float kSampleOrbitHeight;
extern const float kSampleOrbitElevation;
extern const float kSampleOrbitDistance;

// The game's image among the scripting manager's assemblies (once).
void AddSampleOrbitImage(MonoManager& manager, bool imageListed);
// The three scripts, in the manager assets.
void AddSampleOrbitScripts(SerializedFileWriter& w);
// The manager on the camera's object, the view object and its two
// behaviours (written here; the camera's object is written by the caller).
void AddSampleOrbitObjects(SerializedFileWriter& w, GameObject& cameraObject, int64_t cameraObjectLocalID,
                           int64_t targetTransformLocalID, int32_t managerAssets);
