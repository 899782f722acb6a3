#pragma once

// The sample's controller-driven cube: a small blue cube "Slider" under
// "World" with an Animator whose controller starts in "Idle" (a constant
// clip holding the cube at its start) and leaves it on exit time 1.0 for
// "Move", a dense clip sliding the cube along x below the turning cube and
// the green mover. Both clips are muscle clips (not legacy); the controller
// blob, the clips and the material go into "sharedassets0.assets".

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class GameObject;
class SerializedFileWriter;
class Shader;

extern const float kSampleSliderColor[4];
extern const Vector3f kSampleSliderStart;
extern const Vector3f kSampleSliderEnd;
extern const float kSampleSliderIdleLength; // seconds of "Idle" before its exit time
extern const float kSampleSliderMoveLength; // seconds "Move" takes from start to end
extern const float kSampleSliderSize;
extern const char kSampleControllerName[];

void AddSampleAnimatorAssets(SerializedFileWriter& w, Shader& shader);
// Places "Slider" and adds its mesh, renderer and Animator.
void AddSampleAnimatorObjects(SerializedFileWriter& w, GameObject& slider, int32_t meshID, int32_t sharedAssets);
