#pragma once

// Particle trails: the points each particle records in its history while it
// moves (in the update job), the vertex count the renderer reserves from
// them, and the ribbons the trail geometry job builds through them.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class TrailModule;
struct ParticleArrays;
struct ParticleRenderModules;

// The most points one particle's ring may hold: a trail whose points never
// expire (an inverse lifetime of 0) drops its oldest points instead of
// growing without bound.
const size_t kMaxTrailPointsPerParticle = 1024;

// One step of the trail module for the particles from `first`: the clock
// advances by dt, old points expire, moving particles record a point.
// `worldPoints` with `localToWorld`: a world-space trail of a system that
// does not simulate in world space.
void UpdateTrailModule(TrailModule& module, ParticleArrays& particles, size_t first, float dt, bool worldPoints,
                       const Matrix4x4f& localToWorld);
// The vertices the ribbons need: 2 × points + 4 per particle with points.
uint32_t CountTrailVertices(TrailModule& module, const ParticleArrays& particles);

struct ParticleTrailJob
{
    ParticleArrays* particles = nullptr;
    ParticleRenderModules* modules = nullptr;
    Matrix4x4f toCamera = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f emitterMatrix = Matrix4x4f::identity;
    Vector3f emitterScale = Vector3f(1, 1, 1);
    bool sizeAffectsWidth = true;
    bool inheritParticleColor = true;
    bool meshMode = false;
    bool worldSpaceTrail = false;
};

// The 24-byte trail vertex: world position, colour, u, v.
struct ParticleTrailVertex
{
    float position[3];
    uint32_t colour;
    float u, v;
};

// Writes the ribbons of all particles with points, at most `budget`
// vertices (any left over repeat the last one); returns what the ribbons
// took.
uint32_t GenerateTrailGeometry(const ParticleTrailJob& job, ParticleTrailVertex* out, uint32_t budget);
