/*
 * Keeps a ring of recorded positions for each particle and turns those rings into camera-facing
 * ribbon vertices. The update step advances the module's clock, expires points by their time
 * stamps and pushes new ones. The count step then sizes a vertex reservation from the ring
 * lengths, and the geometry step walks the same rings to fill it. All three share the particle
 * arrays' trail history, so the ribbons match the counted size only if the rings stay unchanged
 * between counting and building. Random choices come from the particle's seed plus a constant, so
 * they repeat from step to step.
 */
#include "Runtime/ParticleSystem/ParticleTrails.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

namespace
{
const uint32_t kLifetimeOffset = 0x34BBAB1Bu;
const uint32_t kRatioOffset = 0x8ABFF360u;

// Adds the translation column and ignores the bottom row, so the matrix has to be affine: there is
// no perspective divide.
Vector3f Point(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3),
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3),
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3));
}

// Multiplies two colours channel by channel in integers. The + 1 makes 255 neutral: 255 * 256 >> 8
// stays 255, 200 by 127 gives 200 * 128 >> 8 = 100, and a factor of 0 gives 0.
uint32_t Tint(uint32_t colour, const ColorRGBA32& g)
{
    ColorRGBA32 c;
    c.SetUInt32(colour);
    auto mul = [](uint8_t x, uint8_t y) { return uint8_t((uint32_t(x) * (uint32_t(y) + 1u)) >> 8); };
    return ColorRGBA32(mul(c.r, g.r), mul(c.g, g.g), mul(c.b, g.b), mul(c.a, g.a)).GetUInt32();
}

// The side of a segment a→b in the camera's x-y plane: its screen
// direction turned a quarter, unit length; (0, 0) for a segment that points
// straight along the view.
void Side(const Vector3f& a, const Vector3f& b, float out[2])
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float l = std::sqrt(dx * dx + dy * dy);
    if (l > 0.0f && std::isfinite(l))
        out[0] = -dy / l, out[1] = dx / l;
    else
        out[0] = out[1] = 0.0f;
}
} // namespace

void UpdateTrailModule(TrailModule& m, ParticleArrays& p, size_t first, float dt, bool worldPoints,
                       const Matrix4x4f& localToWorld)
{
    // The clock moves before the early return, so it also runs while no history is in use.
    m.trailTime += dt;
    if (!p.usesTrailHistory)
        return;
    ParticleTrailHistory& h = p.trailHistory;
    // Particles past slotCount have no ring yet and must not be indexed in the history.
    const size_t n = std::min(p.count(), h.slotCount);
    const float clock = m.trailTime;
    const float minDistance2 = m.minVertexDistance * m.minVertexDistance;
    for (size_t i = first; i < n; ++i)
    {
        const uint32_t seed = p.randomSeed[i];
        const float t = p.agePercent[i] * 0.01f;
        // L is a fraction of the particle's own start lifetime, not seconds. Dividing by the
        // inverse lifetime makes it seconds: L = 0.5 with a lifetime of 4 s (inverse 0.25) gives a
        // span of 2 s.
        float L = m.lifetime.Evaluate(t, RandomFromSeed(seed + kLifetimeOffset));
        if (m.sizeAffectsLifetime)
            L *= p.uses3DSize ? std::max(p.size[0][i], std::max(p.size[1][i], p.size[2][i])) : p.size[0][i];
        // An inverse lifetime of 0 gives an infinite span: nothing expires.
        const float span = L / p.inverseStartLifetime[i];
        // Points are pushed in clock order, so checking the oldest until one is young enough is
        // sufficient. This runs for dead particles too, which lets their rings drain and
        // IntegrateParticles finally remove them.
        while (h.entryCount[i] > 0 && clock > h.At(i, 0).time + span)
        {
            h.oldestIndex[i] = (h.oldestIndex[i] + 1) % h.entriesPerParticle;
            --h.entryCount[i];
        }
        // The draw depends on the seed alone, so for a given ratio a particle either records
        // throughout or not at all. The separate test for 0 covers a draw of exactly 0, and the
        // negated age test also skips an age that is not a number.
        if (m.ratio == 0.0f || RandomFromSeed(seed + kRatioOffset) > m.ratio || !(p.agePercent[i] < 100.0f))
            continue;
        Vector3f pos(p.position[0][i], p.position[1][i], p.position[2][i]);
        if (worldPoints)
            pos = Point(localToWorld, pos);
        if (h.entryCount[i] > 0)
        {
            // newestIndex is a raw slot inside the particle's block of the points array, whereas
            // At counts from the oldest entry.
            const ParticleTrailPoint& newest = h.points[i * h.entriesPerParticle + h.newestIndex[i]];
            const Vector3f d = pos - Vector3f(newest.x, newest.y, newest.z);
            // Squared lengths avoid a root. Because equality also skips, a particle at rest adds
            // no points even with a minimum distance of 0.
            if (SqrMagnitude(d) <= minDistance2)
                continue;
        }
        // A full ring doubles, up to the cap; at the cap the oldest point
        // gives way (Push drops it).
        if (h.entryCount[i] == h.entriesPerParticle && h.entriesPerParticle < kMaxTrailPointsPerParticle)
            h.Grow(h.slotCount, std::min(h.entriesPerParticle * 2, kMaxTrailPointsPerParticle));
        h.Push(i, ParticleTrailPoint{pos.x, pos.y, pos.z, clock});
    }
}

uint32_t TrailModule::CountVertices(const ParticleArrays& particles)
{
    return CountTrailVertices(*this, particles);
}

// A ribbon runs through the stored points plus the particle itself, two vertices each, and its
// first and last vertices are doubled. Three stored points give 4 pairs + 2 = 10, which is 2 * 3 +
// 4. GenerateTrailGeometry must emit exactly this many.
uint32_t CountTrailVertices(TrailModule& m, const ParticleArrays& p)
{
    uint64_t count = 0;
    if (p.usesTrailHistory)
    {
        const size_t n = std::min(p.count(), p.trailHistory.slotCount);
        for (size_t i = 0; i < n; ++i)
            if (p.trailHistory.entryCount[i] > 0)
                count += 2 * p.trailHistory.entryCount[i] + 4;
    }
    // The sum is kept in 64 bits and saturates here instead of wrapping to a small count.
    m.trailVertexCount = uint32_t(std::min<uint64_t>(count, 0xFFFFFFFFu));
    return m.trailVertexCount;
}

uint32_t GenerateTrailGeometry(const ParticleTrailJob& job, ParticleTrailVertex* out, uint32_t budget)
{
    const ParticleArrays& p = *job.particles;
    ParticleRenderModules& modules = *job.modules;
    TrailModule& trail = modules.trail;
    uint32_t written = 0;
    if (!p.usesTrailHistory || out == nullptr)
        return 0;
    const ParticleTrailHistory& h = p.trailHistory;
    const size_t H = h.entriesPerParticle;
    dynamic_array<Vector3f> points(kMemTempAlloc), camera(kMemTempAlloc);
    dynamic_array<float> lengths(kMemTempAlloc);
    // One entry more than a full ring, for the particle's own position at index 0.
    points.resize_uninitialized(H + 1);
    camera.resize_uninitialized(H + 1);
    lengths.resize_uninitialized(H + 1);
    const Vector3f& es = job.emitterScale;
    // The geometric mean of the three scales: (1, 2, 4) gives the cube root of 8, which is 2. The
    // absolute value keeps a mirrored emitter from passing a negative base to pow, which would
    // yield NaN.
    const float s = std::pow(std::fabs(es.x * es.y * es.z), 0.33333334f);
    const size_t n = std::min(p.count(), h.slotCount);
    // Ribbons are built in camera space and turned back to world space here. Vertices beyond the
    // budget are dropped, and non-finite coordinates become 0 so they do not reach the vertex
    // buffer.
    auto emit = [&](const Vector3f& cameraPoint, uint32_t colour, float u, float v)
    {
        if (written >= budget)
            return;
        const Vector3f w = Point(job.cameraToWorld, cameraPoint);
        ParticleTrailVertex& o = out[written++];
        o.position[0] = std::isfinite(w.x) ? w.x : 0.0f;
        o.position[1] = std::isfinite(w.y) ? w.y : 0.0f;
        o.position[2] = std::isfinite(w.z) ? w.z : 0.0f;
        o.colour = colour;
        o.u = std::isfinite(u) ? u : 0.0f;
        o.v = v;
    };
    for (size_t i = 0; i < n && written < budget; ++i)
    {
        const size_t count = size_t(h.entryCount[i]);
        if (count == 0)
            continue;
        // Point 0 the particle, then its history from the newest on.
        for (size_t k = 0; k < count; ++k)
        {
            // At counts from the oldest, so the order is reversed: with count 3, entry 0 lands in
            // points[3] and entry 2 in points[1].
            const ParticleTrailPoint& e = h.At(i, k);
            points[count - k] = Vector3f(e.x, e.y, e.z);
        }
        const Vector3f pos(p.position[0][i], p.position[1][i], p.position[2][i]);
        // World-space history is already in world coordinates, so just the particle's position
        // needs the emitter matrix. A dead particle starts at its newest recorded point instead,
        // or the head would follow a moving emitter.
        if (job.worldSpaceTrail)
            points[0] = p.agePercent[i] > 100.0f ? points[1] : Point(job.emitterMatrix, pos);
        else
            points[0] = pos;

        const uint32_t seed = p.randomSeed[i];
        const float inverse = p.inverseStartLifetime[i];
        // An inverse lifetime of 0 gives start 0, which makes both remaining and age 0, so such a
        // particle stays at the beginning of its age curves.
        const float start = inverse > 0.0f ? 1.0f / inverse : 0.0f;
        const float remaining = start * (1.0f - p.agePercent[i] * 0.01f);
        float f = 1.0f;
        if (job.sizeAffectsWidth)
        {
            float size[3] = {p.size[0][i], p.uses3DSize ? p.size[1][i] : p.size[0][i],
                             p.uses3DSize ? p.size[2][i] : p.size[0][i]};
            if (modules.size.enabled)
                modules.size.ApplyToParticle(seed, remaining, start, p.uses3DSize, size);
            if (modules.sizeBySpeed.enabled)
            {
                const float v[3] = {p.velocity[0][i] + p.animatedVelocity[0][i],
                                    p.velocity[1][i] + p.animatedVelocity[1][i],
                                    p.velocity[2][i] + p.animatedVelocity[2][i]};
                modules.sizeBySpeed.ApplyToParticle(seed, v, p.uses3DSize, size);
            }
            // Three sizes must become one width: the cube root of the product for meshes, the
            // square root of x times y otherwise, so sizes 1 and 4 give 2.
            if (p.uses3DSize)
                f = job.meshMode ? std::pow(size[0] * size[1] * size[2], 0.33333334f) : std::sqrt(size[0] * size[1]);
            else
                f = size[0];
        }
        uint32_t c = 0xFFFFFFFFu;
        if (job.inheritParticleColor)
        {
            c = p.color[i];
            if (modules.color.enabled)
                c = modules.color.ApplyToParticle(c, seed, remaining, start);
            if (modules.colorBySpeed.enabled)
            {
                const float v[3] = {p.velocity[0][i] + p.animatedVelocity[0][i],
                                    p.velocity[1][i] + p.animatedVelocity[1][i],
                                    p.velocity[2][i] + p.animatedVelocity[2][i]};
                c = modules.colorBySpeed.ApplyToParticle(c, seed, v);
            }
        }
        const float age = start != 0.0f ? (start - remaining) / start : 0.0f;
        c = Tint(c, trail.colorOverLifetime.Evaluate(age, RandomFromSeed(seed + 1494990940u)));

        // Camera-space points, segment lengths and the total.
        float total = 0.0f;
        for (size_t j = 0; j <= count; ++j)
        {
            camera[j] = Point(job.toCamera, points[j]);
            lengths[j] = j == 0 ? 0.0f : Magnitude(camera[j] - camera[j - 1]);
            total += lengths[j];
        }
        // Drawn once per trail, so all points of one ribbon blend their width and colour curves by
        // the same factor.
        const float rw = RandomFromSeed(seed - 19123109u), rc = RandomFromSeed(seed + 1827843104u);
        const float b = s * f;
        // A trail of length 0 has no parameter along it: every point at 0.
        const float invTotal = total > 0.0f && std::isfinite(total) ? 1.0f / total : 0.0f;
        float d = 0.0f;
        for (size_t j = 0; j <= count; ++j)
        {
            d += lengths[j];
            // The running sum can round slightly past the total, so the parameter is clamped to
            // the curves' range.
            const float t = std::clamp(d * invTotal, 0.0f, 1.0f);
            const uint32_t colour = Tint(c, trail.colorOverTrail.Evaluate(t, rc));
            const float r = 0.5f * b * trail.widthOverTrail.Evaluate(t, rw);
            const float u = trail.textureMode == 1 ? t * total : t;
            float dir[2];
            const Vector3f& P = camera[j];
            if (j > 0 && j < count)
            {
                float s0[2], s1[2];
                Side(camera[j - 1], P, s0);
                Side(P, camera[j + 1], s1);
                // The normalised sum of both unit sides bisects the corner, and the ribbon keeps
                // half width r there. When the path doubles back exactly, the sides cancel, dir
                // stays (0, 0) and both vertices fall on P.
                dir[0] = s0[0] + s1[0], dir[1] = s0[1] + s1[1];
                const float l = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
                if (l > 0.0f)
                    dir[0] /= l, dir[1] /= l;
                const Vector3f D(r * dir[0], r * dir[1], 0.0f);
                emit(P - D, colour, u, 1.0f);
                emit(P + D, colour, u, 0.0f);
                continue;
            }
            // An end point has one neighbouring segment: j = 0 uses segment 1 and j = count uses
            // segment count.
            const size_t seg = std::min(j + 1, count);
            Side(camera[seg - 1], camera[seg], dir);
            const Vector3f D(r * dir[0], r * dir[1], 0.0f);
            emit(P + D, colour, u, 1.0f);
            if (j == 0)
                emit(P + D, colour, u, 1.0f);
            emit(P - D, colour, u, 0.0f);
            if (j == count)
                emit(P - D, colour, u, 0.0f);
        }
    }
    // Whatever is left of the reservation repeats the last vertex: no
    // triangles, no stale memory.
    for (uint32_t k = written; k < budget; ++k)
    {
        // With nothing written there is no last vertex to copy and written - 1 would wrap, so the
        // entries are zeroed.
        if (written == 0)
            std::memset(&out[k], 0, sizeof(ParticleTrailVertex));
        else
            out[k] = out[written - 1];
    }
    return written;
}
