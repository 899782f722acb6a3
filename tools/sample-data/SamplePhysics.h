#pragma once

// The sample scene's physics: "Ground" gets a box collider and a crate (a
// small cube of its own colour with a box collider and a rigid body) falls
// onto Ground's top, off the picture's centre row and column.

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class GameObject;
class SerializedFileWriter;
class Shader;

extern const float kSampleCrateColor[4];
extern const Vector3f kSampleCrateStart;
extern const float kSampleCrateSize;

// The crate's material in "sharedassets0.assets".
void AddSampleCrateMaterial(SerializedFileWriter& w, Shader& shader);
// Ground's collider and the crate's pose and components (the crate game
// object and its transform are the scene table's), written into level0.
void AddSamplePhysicsObjects(SerializedFileWriter& w, GameObject& ground, GameObject& crate, int32_t meshID,
                             int32_t sharedAssets);
