#pragma once

// The sample's particle emitter (SampleDataOptions::particles) on the scene
// object "Sparks" (under "World"): a
// seeded cone pointing up, below and to the right of the turning cube and
// clear of the corners, the centre row and column, the crate and the mover;
// its particles are drawn in one colour the scene lacks (yellow) by the
// sample's unlit shader.

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class GameObject;
class SerializedFileWriter;
class Shader;

extern const float kSampleParticleColor[4];
extern const Vector3f kSampleParticlePosition;
extern const uint32_t kSampleParticleSeed;
// How far a particle can get from the emitter: its speed times its
// lifetime, plus the cone's spread and half a particle.
extern const float kSampleParticleReach;

void RegisterSampleParticleClasses();
void AddSampleParticleAssets(SerializedFileWriter& w, Shader& shader);
void AddSampleParticleObjects(SerializedFileWriter& w, GameObject& holder, int32_t sharedAssets);
