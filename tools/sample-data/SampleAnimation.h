#pragma once

// The sample's animated cube: a small green cube under "World" whose
// Animation component plays a Legacy looping clip automatically, moving it
// along x below and to the left of the turning cube (clear of the centre
// row and column the frame checks read).

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class GameObject;
class SerializedFileWriter;
class Shader;

extern const float kSampleMoverColor[4];
extern const Vector3f kSampleMoverStart;
extern const Vector3f kSampleMoverEnd;
extern const float kSampleMoverClipLength; // seconds from start to end
extern const float kSampleMoverSize;
extern const char kSampleMoverClipName[];

void AddSampleMoverAssets(SerializedFileWriter& w, Shader& shader);
void AddSampleMoverObjects(SerializedFileWriter& w, GameObject& mover, int32_t meshID, int32_t sharedAssets);
