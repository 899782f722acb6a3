#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleTrails.h"

namespace
{
// n particles at the origin with trail rings of the default size.
struct TrailFixture
{
    ParticleArrays p;
    ParticleRenderModules modules;

    explicit TrailFixture(size_t n)
    {
        p.reserve(n + 4);
        p.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int a = 0; a < 3; ++a)
                p.position[a][i] = p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
            p.size[0][i] = 1.0f;
            p.color[i] = 0xFF8040FFu;
            p.randomSeed[i] = uint32_t(i + 1);
            p.agePercent[i] = 10.0f;
            p.inverseStartLifetime[i] = 1.0f;
        }
        p.ensureTrailHistory();
        modules.trail.enabled = true;
        modules.trail.minVertexDistance = 0.0f;
        modules.trail.colorOverLifetime.maxColor = ColorRGBA32(255, 255, 255, 255);
        modules.trail.colorOverTrail.maxColor = ColorRGBA32(255, 255, 255, 255);
        SetCurveScalar(modules.trail.lifetime, 1.0f);
    }
    void Step(float dt = 0.01f) { UpdateTrailModule(modules.trail, p, 0, dt, false, Matrix4x4f::identity); }
    // Moves particle i along x and steps.
    void MoveAndStep(size_t i, float x)
    {
        p.position[0][i] = x;
        Step();
    }
    size_t Points(size_t i) const { return size_t(p.trailHistory.entryCount[i]); }
    ParticleTrailJob Job()
    {
        ParticleTrailJob job;
        job.particles = &p;
        job.modules = &modules;
        job.inheritParticleColor = modules.trail.inheritParticleColor;
        job.sizeAffectsWidth = modules.trail.sizeAffectsWidth;
        job.toCamera.Get(2, 2) = -1.0f;
        job.cameraToWorld.Get(2, 2) = -1.0f;
        return job;
    }
};
} // namespace

TEST(ParticleTrailModule, RecordingRatioExpiryAndVertexCount)
{
    TrailFixture f(3);
    f.modules.trail.ratio = 0.0f;
    f.MoveAndStep(0, 1.0f);
    EXPECT_EQ(f.Points(0), 0u);

    f.modules.trail.ratio = 1.0f;
    // Particle 0 records 1 point, particle 1 is dead and records nothing,
    // particle 2 records 5.
    f.p.agePercent[1] = 100.0f;
    for (int k = 0; k < 5; ++k)
    {
        f.p.position[0][2] = float(k + 1);
        if (k == 0)
            f.p.position[0][0] = 2.0f;
        f.Step();
    }
    EXPECT_EQ(f.Points(0), 1u);
    EXPECT_EQ(f.Points(1), 0u);
    EXPECT_EQ(f.Points(2), 5u);
    EXPECT_EQ(CountTrailVertices(f.modules.trail, f.p), 6u + 14u);
    EXPECT_EQ(f.modules.trail.trailVertexCount, 20u);
    // The five-point ring outgrew its default four entries.
    EXPECT_GE(f.p.trailHistory.entriesPerParticle, 8u);

    // Points older than lifetime × start lifetime (1 s) expire.
    f.modules.trail.ratio = 0.0f;
    f.Step(2.0f);
    EXPECT_EQ(f.Points(2), 0u);
}

TEST(ParticleTrailModule, AFullRingDoublesAndEndlessTrailsStopAtTheCap)
{
    TrailFixture f(1);
    ASSERT_EQ(f.p.trailHistory.entriesPerParticle, 4u);
    for (int k = 0; k < 5; ++k)
        f.MoveAndStep(0, float(k + 1));
    EXPECT_EQ(f.p.trailHistory.entriesPerParticle, 8u);
    EXPECT_EQ(f.Points(0), 5u);
    EXPECT_EQ(f.p.trailHistory.At(0, 0).x, 1.0f); // nothing lost in the growth

    // An inverse lifetime of 0: nothing expires, and the ring stops at the
    // cap, dropping its oldest point.
    f.p.inverseStartLifetime[0] = 0.0f;
    for (size_t k = 0; k < kMaxTrailPointsPerParticle + 10; ++k)
        f.MoveAndStep(0, float(k + 10));
    EXPECT_EQ(f.p.trailHistory.entriesPerParticle, kMaxTrailPointsPerParticle);
    EXPECT_EQ(f.Points(0), kMaxTrailPointsPerParticle);
    EXPECT_EQ(f.p.trailHistory.At(0, kMaxTrailPointsPerParticle - 1).x, float(kMaxTrailPointsPerParticle + 9 + 10));
}

TEST(ParticleTrailGeometry, RibbonsPerParticleAndTextureModes)
{
    TrailFixture f(2);
    f.modules.trail.ratio = 1.0f;
    // Particle 0: one point at x = 0; it then moves on to x = 5 (camera at
    // the origin looking down +z, the trail at z = 10).
    for (size_t i = 0; i < 2; ++i)
        f.p.position[2][i] = 10.0f;
    f.Step();
    f.p.position[0][0] = 5.0f;
    f.p.agePercent[1] = 100.0f; // particle 1 keeps its point but records no more
    f.Step();
    ASSERT_EQ(f.Points(0), 2u);
    ASSERT_EQ(f.Points(1), 1u);
    const uint32_t count = CountTrailVertices(f.modules.trail, f.p);
    EXPECT_EQ(count, 8u + 6u);

    for (int mode : {0, 1})
    {
        f.modules.trail.textureMode = mode;
        std::vector<ParticleTrailVertex> out(count);
        EXPECT_EQ(GenerateTrailGeometry(f.Job(), out.data(), count), count);
        // Particle 0's last point (its oldest, 5 away) ends at u = 5 when the
        // texture tiles, at 1 when it stretches.
        EXPECT_FLOAT_EQ(out[7].u, mode == 1 ? 5.0f : 1.0f);
        EXPECT_EQ(out[0].u, 0.0f);
        // Its first vertex repeats for the join, and so does its last.
        EXPECT_EQ(std::memcmp(&out[0], &out[1], sizeof(ParticleTrailVertex)), 0);
        EXPECT_EQ(std::memcmp(&out[6], &out[7], sizeof(ParticleTrailVertex)), 0);
        // Across the last segment (along x) the ribbon is one unit wide in
        // y, v 1 on one side and 0 on the other.
        EXPECT_NEAR(std::fabs(out[5].position[1] - out[6].position[1]), 1.0f, 1e-5f);
        EXPECT_EQ(out[5].v, 1.0f);
        EXPECT_EQ(out[6].v, 0.0f);
        // Particle 1's single point: 6 vertices, all at its position.
        EXPECT_FLOAT_EQ(out[8].position[2], 10.0f);
    }
}

TEST(ParticleTrailGeometry, DegenerateTrailsStayFiniteAndColoursFollowTheSettings)
{
    // A particle that never moved: all its points coincide (length 0).
    TrailFixture f(1);
    f.modules.trail.ratio = 1.0f;
    f.Step();
    ASSERT_EQ(f.Points(0), 1u);
    f.p.size[0][0] = 0.0f; // and no width either
    const uint32_t count = CountTrailVertices(f.modules.trail, f.p);
    ASSERT_EQ(count, 6u);
    // One spare vertex past what the ribbons need repeats the last one.
    std::vector<ParticleTrailVertex> out(count + 1);
    f.modules.trail.inheritParticleColor = false;
    EXPECT_EQ(GenerateTrailGeometry(f.Job(), out.data(), count + 1), count);
    for (const ParticleTrailVertex& v : out)
    {
        for (float c : v.position)
            EXPECT_TRUE(std::isfinite(c));
        EXPECT_TRUE(std::isfinite(v.u));
        EXPECT_EQ(v.colour, 0xFFFFFFFFu); // white, tinted by white gradients
    }
    f.modules.trail.inheritParticleColor = true;
    f.modules.trail.colorOverTrail.maxColor = ColorRGBA32(255, 255, 255, 127);
    GenerateTrailGeometry(f.Job(), out.data(), count);
    ColorRGBA32 c;
    c.SetUInt32(out[0].colour);
    ColorRGBA32 particle;
    particle.SetUInt32(f.p.color[0]);
    EXPECT_EQ(c.r, particle.r);
    EXPECT_EQ(c.a, (particle.a * 128) >> 8);
}
