#pragma once

// The sample's humanoid: a game object "Humanoid" under "World" with a
// flattened Animator (no bone objects: the skeleton lives in its human
// avatar) whose one-state controller plays a muscle clip bending the body
// from the avatar's reference pose over a few seconds. Two children named
// like avatar nodes are exposed: a white box on the left hand and a dark
// box on the right foot, clear of the hand. The avatar, clip, controller
// and materials go into "sharedassets0.assets".

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class GameObject;
class SerializedFileWriter;
class Shader;
class Transform;

extern const Vector3f kSampleHumanoidPosition; // the avatar root, in the world
extern const float kSampleHumanoidScale;       // uniform, of the root
extern const float kSampleHumanoidClipLength;  // seconds from the reference pose to the clip's end pose
extern const float kSampleHumanoidBoxSize;     // edge of the exposed boxes
extern const Vector3f kSampleHumanoidBodyPosition; // the clip's body position, in the human's size
extern const float kSampleHumanoidHandColor[4];
extern const char kSampleHumanoidHandName[]; // the left hand's exposed child
extern const char kSampleHumanoidFootName[];
extern const int kSampleHumanoidGameObjectCount; // in level0: the humanoid and its two boxes

// Muscle i of the clip's end pose (the start is all zeros).
float SampleHumanoidMuscle(int i);

void AddSampleHumanoidAssets(SerializedFileWriter& w, Shader& shader);
// Adds "Humanoid" under `world` with its Animator and exposed boxes.
void AddSampleHumanoidObjects(SerializedFileWriter& w, Transform& world, int32_t meshID, int32_t sharedAssets);
