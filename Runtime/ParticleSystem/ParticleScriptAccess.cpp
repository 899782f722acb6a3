// Scripts reading and rewriting a system's particles through the managed
// particle record, and the record's current colour.
#include "Runtime/ParticleSystem/ParticleScriptAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

// Copies particles between the store's per-field arrays and interleaved script records, and turns
// a script's edited records into the new contents of a system. GetParticles and SetParticles
// complete the particle jobs before touching the arrays, prepare optional channels, and then run
// one of the two copy functions. The copies go by the store's uses flags: a channel the store
// lacks reads as a default and is dropped on writing, so SetParticles must enable channels before
// it copies. GetCurrentColor reads no particle arrays and works from a record and the colour
// modules.
void copyToScriptRecords(const ParticleArrays& p, ScriptParticle* records, size_t count, size_t first)
{
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = first + k;
        ScriptParticle& r = records[k];
        for (int a = 0; a < 3; ++a)
        {
            r.position[a] = p.position[a][i];
            r.velocity[a] = p.velocity[a][i];
            r.animatedVelocity[a] = p.animatedVelocity[a][i];
            r.initialVelocity[a] = p.usesInitialVelocity ? p.initialVelocity[a][i] : 0.0f;
            r.axisOfRotation[a] = p.usesAxisOfRotation ? p.axisOfRotation[a][i] : (a == 1 ? 1.0f : 0.0f);
            const bool axis = a == 2 || p.uses3DRotation;
            r.rotation[a] = axis ? p.rotation[a][i] : 0.0f;
            r.angularVelocity[a] = axis && p.usesAngularVelocity ? p.angularVelocity[a][i] : 0.0f;
            r.size[a] = p.size[p.uses3DSize ? a : 0][i];
        }
        const uint32_t c = p.color[i];
        std::memcpy(r.color, &c, 4);
        r.randomSeed = p.randomSeed[i];
        // The store keeps age as a percentage and lifetime as its inverse. At age 25 with an
        // inverse of 0.2, the record gets (1 - 0.25) / 0.2 = 3.75 seconds left of 5.
        r.remainingLifetime = (1.0f - p.agePercent[i] * 0.01f) / p.inverseStartLifetime[i];
        r.startLifetime = 1.0f / p.inverseStartLifetime[i];
        for (int e = 0; e < 2; ++e)
            r.emitAccumulator[e] = e < p.emitAccumulatorCount ? p.emitAccumulator[e][i] : 0.0f;
    }
}

void copyFromScriptRecords(ParticleArrays& p, const ScriptParticle* records, size_t count, size_t first)
{
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = first + k;
        const ScriptParticle& r = records[k];
        for (int a = 0; a < 3; ++a)
        {
            p.position[a][i] = r.position[a];
            p.velocity[a][i] = r.velocity[a];
            p.animatedVelocity[a][i] = r.animatedVelocity[a];
            if (p.usesInitialVelocity)
                p.initialVelocity[a][i] = r.initialVelocity[a];
            if (p.usesAxisOfRotation)
                p.axisOfRotation[a][i] = r.axisOfRotation[a];
            const bool axis = a == 2 || p.uses3DRotation;
            if (axis)
                p.rotation[a][i] = r.rotation[a];
            if (axis && p.usesAngularVelocity)
                p.angularVelocity[a][i] = r.angularVelocity[a];
            if (a == 0 || p.uses3DSize)
                p.size[a][i] = r.size[a];
        }
        uint32_t c;
        std::memcpy(&c, r.color, 4);
        p.color[i] = c;
        p.randomSeed[i] = r.randomSeed;
        const float s = r.startLifetime;
        // A start lifetime of zero or infinity could make the division end in NaN, so such a
        // particle gets age 0. Otherwise 1 second left of 4 gives (4 - 1) / 4 * 100 = 75.
        p.agePercent[i] = s == 0.0f || s == std::numeric_limits<float>::infinity()
                              ? 0.0f
                              : (s - r.remainingLifetime) / s * 100.0f;
        p.inverseStartLifetime[i] = 1.0f / s;
        for (int e = 0; e < 2 && e < p.emitAccumulatorCount; ++e)
            p.emitAccumulator[e][i] = r.emitAccumulator[e];
        // The slot may now hold a different particle, so its inside state is cleared. The range
        // test covers a flag set shorter than the store.
        if (p.usesTriggerInsideFlags && i < p.triggerInsideFlags.BitCount())
            p.triggerInsideFlags.Set(i, false);
    }
}

size_t GetParticles(ParticleSystem& system, ScriptParticle* records, size_t length)
{
    CompleteParticleJobs(true);
    ParticleArrays& p = system.GetParticles();
    const size_t count = std::min(p.count(), length);
    // Both calls precede the copy, because it picks stored values or defaults by the store's axis
    // flag and accumulator count.
    p.ensureAxisOfRotation();
    p.setEmitAccumulatorCount(2);
    copyToScriptRecords(p, records, count, 0);
    return count;
}

void SetParticles(ParticleSystem& system, ScriptParticle* records, size_t length, int32_t size)
{
    CompleteParticleJobs(true);
    const size_t n = size < 0 || size_t(size) > length ? length : size_t(size);
    ParticlePlaybackState& state = system.GetState();
    ParticleArrays& p = system.GetParticles();
    state.proceduralInvalid = true;
    bool rotation3D = false, size3D = false;
    for (size_t k = 0; k < length; ++k)
    {
        ScriptParticle& r = records[k];
        // Remaining time above the start lifetime would give a negative age: 6 seconds left of 5
        // makes -20 percent.
        if (r.remainingLifetime > r.startLifetime)
            r.remainingLifetime = r.startLifetime;
        state.maxScriptParticleSize =
            std::fmax(state.maxScriptParticleSize, std::fmax(r.size[0], std::fmax(r.size[1], r.size[2])));
        rotation3D = rotation3D || r.rotation[0] != 0.0f || r.rotation[1] != 0.0f || r.angularVelocity[0] != 0.0f ||
                     r.angularVelocity[1] != 0.0f;
        size3D = size3D || r.size[0] != r.size[1] || r.size[0] != r.size[2];
    }
    // Must precede the copy, which writes x and y rotation only if the store has 3D rotation. The
    // state flag latches, so later calls skip this step.
    if (!state.scriptSet3DRotation && rotation3D)
    {
        p.ensure3DRotation();
        state.scriptSet3DRotation = true;
    }
    if (n > 0 && !state.scriptSet3DSize && size3D)
    {
        p.ensure3DSize();
        state.scriptSet3DSize = true;
    }
    p.ensureAxisOfRotation();
    p.setEmitAccumulatorCount(2);
    // Capacity is rounded up to a multiple of 32: 33 records reserve 64 slots, 32 reserve 32.
    p.reserve((n + 31) & ~size_t(31));
    p.resize(n);
    copyFromScriptRecords(p, records, n, 0);

    // Particles past their life go at once; no death sub-emitter emits here.
    size_t live = p.count();
    // Works in groups of four, last lane first. A group that lost a particle is scanned again,
    // since its slots may now hold particles not yet tested.
    for (size_t group = 0; group < live;)
    {
        bool removed = false;
        for (size_t lane = 4; lane-- > 0;)
        {
            const size_t i = group + lane;
            // The negated test also removes a particle whose age is NaN. Exactly 100 stays: 0
            // seconds left of 5 is kept, while -1 gives 120 and goes.
            if (i < live && !(p.agePercent[i] <= 100.0f))
            {
                p.removeParticle(i, live);
                removed = true;
            }
        }
        if (!removed)
            group += 4;
    }
    p.resize(live);
    system.ComputeBounds();
    system.RefreshEmitterTransform();
    system.UpdateRendererBounds();
}

ColorRGBA32 GetCurrentColor(ParticleSystem& system, const ScriptParticle& record)
{
    uint32_t c;
    std::memcpy(&c, record.color, 4);
    const ColorModule& color = system.GetColorModule();
    if (color.enabled)
        c = color.ApplyToParticle(c, record.randomSeed, record.remainingLifetime, record.startLifetime);
    const ColorBySpeedModule& bySpeed = system.GetColorBySpeedModule();
    // Takes the colour the lifetime module returned, so the order of the two modules matters. The
    // speed includes the animated velocity.
    if (bySpeed.enabled)
    {
        const float v[3] = {record.velocity[0] + record.animatedVelocity[0],
                            record.velocity[1] + record.animatedVelocity[1],
                            record.velocity[2] + record.animatedVelocity[2]};
        c = bySpeed.ApplyToParticle(c, record.randomSeed, v);
    }
    ColorRGBA32 out;
    out.SetUInt32(c);
    return out;
}
