#pragma once

// What scripts do to a particle system: the 120-byte particle record they
// exchange with the store, and the calls behind the managed API's particle
// reads and writes. Main thread; every call but GetCurrentColor first
// completes the particle jobs.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"

class ParticleSystem;
struct ParticleArrays;

// "ParticleSystem/Particle", little-endian, byte for byte.
struct ScriptParticle
{
    float position[3];
    float velocity[3];
    float animatedVelocity[3];
    float initialVelocity[3];
    float axisOfRotation[3];
    float rotation[3];
    float angularVelocity[3];
    float size[3];
    uint8_t color[4];
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    float emitAccumulator[2];
};
static_assert(sizeof(ScriptParticle) == 120, "the managed particle record is 120 bytes");

void copyToScriptRecords(const ParticleArrays& store, ScriptParticle* records, size_t count, size_t first);
void copyFromScriptRecords(ParticleArrays& store, const ScriptParticle* records, size_t count, size_t first);

// The number copied: the smaller of the particle count and the length.
size_t GetParticles(ParticleSystem& system, ScriptParticle* records, size_t length);
// `size` below 0 or past the length means the whole array. The records'
// remaining lifetimes are lowered to their start lifetimes in place.
void SetParticles(ParticleSystem& system, ScriptParticle* records, size_t length, int32_t size);
// The record's colour through the colour modules.
ColorRGBA32 GetCurrentColor(ParticleSystem& system, const ScriptParticle& record);
