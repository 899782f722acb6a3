#pragma once

// The sample's older particle emitter (SampleDataOptions::olderParticles)
// on the scene object "Embers" (under "World"): an ellipsoid emitter with
// an animator and a particle renderer, up and to the right of the cube,
// clear of the corners, the centre row and column, the crate and the
// mover; its particles drift upward and are drawn in one colour the scene
// lacks (cyan) by the sample's unlit shader.

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class GameObject;
class SerializedFileWriter;
class Shader;

extern const float kSampleOlderParticleColor[4];
extern const Vector3f kSampleOlderParticlePosition;
// How far a particle can get from the emitter: the ellipsoid, its drift
// over its life and half a particle.
extern const float kSampleOlderParticleReach;

void RegisterSampleOlderParticleClasses();
void AddSampleOlderParticleAssets(SerializedFileWriter& w, Shader& shader);
void AddSampleOlderParticleObjects(SerializedFileWriter& w, GameObject& holder, int32_t sharedAssets);
