#pragma once

// Curve and gradient values over the particles of one system, four
// particles at a time. Each user of a random factor adds its own stream
// offset to the particle's seed, so every factor stays fixed over the
// particle's life and independent of the other modules'.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/Modules/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/MinMaxGradient.h"

// The first 23 output bits of xorshift128 seeded with `seed`, in [0, 1].
inline float RandomFromSeed(uint32_t seed)
{
    const uint32_t x = seed;
    const uint32_t w = x * 1790253981u + 1900727103u;
    const uint32_t u = x ^ (x << 11);
    const uint32_t bits = (w ^ (w >> 19) ^ u ^ (u >> 8)) & 0x007FFFFFu;
    return float(bits) * 1.1920930376163597e-07f;
}

// The per-particle factor under the modules' other name.
inline float ParticleRandom01(uint32_t seed)
{
    return RandomFromSeed(seed);
}

struct ScaleOffset
{
    float scale, offset;
};
// Maps range.x to 0 and range.y to 1.
ScaleOffset RangeToScaleOffset(const Vector2f& range);

// out[i] = the curve at t[i] with the factor of stream `offset`, for n
// particles; t, seeds and out are read and written up to the next multiple
// of four.
void EvaluateCurveOverParticles(MinMaxCurve& curve, const float* t, const uint32_t* seeds, uint32_t offset, float* out,
                                size_t n);

// A gradient prepared for lookups: sample colours, times and inverse steps.
typedef OptimizedGradient GradientSampleTable;
inline void BuildGradientSampleTable(const Gradient& gradient, GradientSampleTable& table)
{
    gradient.BuildOptimized(table);
}
// Tables of maxGradient, and of minGradient in the two-gradient mode
// (MinMaxGradient::BuildSampleTables).
void BuildGradientSampleTables(const MinMaxGradient& gradient, GradientSampleTable tables[2]);
// A table's colour at t, by the mode of the gradient it was built from.
uint32_t LookupGradientBlend(const OptimizedGradient& table, float t);
uint32_t LookupGradientFixed(const OptimizedGradient& table, float t);

// colors[i] := colors[i] times the gradient's colour of particle i.
void ApplyGradientOverParticles(const MinMaxGradient& gradient, const float* t, const uint32_t* seeds, uint32_t offset,
                                uint32_t* colors, size_t n);
