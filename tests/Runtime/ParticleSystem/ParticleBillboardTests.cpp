/*
 * Turns small hand-built particle stores into vertices, sort entries and draw ranges and compares
 * them with values worked out by hand. The fixture owns the store, the job and the intermediate
 * arrays; its Generate evaluates the render modules into the arrays and then writes four vertices
 * per particle into a byte buffer that the tests read back. Particle fields and job settings
 * therefore have to be final before Generate runs, and it can run again after a change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
const float kHalfPi = 1.57079633f;

// Byte layout of the default streams: position at 0, normal at 12, colour at 24, uv at 28. It fits
// the output only with the default stream mask; other masks are read at explicit byte offsets.
struct Vertex36
{
    float position[3];
    float normal[3];
    uint32_t colour;
    float uv[2];
};
static_assert(sizeof(Vertex36) == 36, "the fixed layout is 36 bytes");

// A store of n particles at the origin, size 1, alive, with the render
// arrays already evaluated (colour white, sizes from the store).
struct BillboardFixture
{
    ParticleArrays p;
    ParticleRenderModules modules;
    ParticleRenderJob job;
    // Freed before each new allocation and once more in the destructor, because tests allocate
    // into the same arrays repeatedly.
    ParticleRenderArrays arrays;
    std::vector<uint8_t> out;

    explicit BillboardFixture(size_t n = 1)
    {
        // Work is done in blocks of four, so there must be room behind n for up to three padding
        // particles.
        p.reserve(n + 4);
        p.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int a = 0; a < 3; ++a)
                p.position[a][i] = p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
            p.rotation[2][i] = 0.0f;
            p.size[0][i] = 1.0f;
            p.color[i] = 0xFFFFFFFFu;
            p.randomSeed[i] = uint32_t(i * 7919u);
            p.agePercent[i] = 50.0f;
            p.inverseStartLifetime[i] = 0.25f;
        }
        p.fillToMultipleOfFour();
        // The job points into this fixture, so a copied fixture would still render the original's
        // store and modules.
        job.particles = &p;
        job.modules = &modules;
        job.settings.effectiveStreamMask = kParticleStreamsDefault;
        job.settings.vertexStride = 36;
        job.normalBendCos = 0.70710677f;
        // A large maximum: no clamp unless a test sets one.
        job.orthoMaxSize = 1000.0f;
    }
    ~BillboardFixture() { FreeParticleRenderArrays(arrays); }

    void Generate(bool frames = false)
    {
        FreeParticleRenderArrays(arrays);
        AllocateParticleRenderArrays(arrays, p.count(), frames, p.uses3DSize, false);
        EvaluateRenderModules(modules, p, arrays);
        // Rounds up to whole blocks: 1 particle gives n4 = 4, so 16 vertices. The writer fills the
        // padding lanes as well and would run past a buffer sized by count alone.
        const size_t n4 = (p.count() + 3) / 4 * 4;
        // The 0xCD fill makes vertices that were not written recognisable.
        out.assign(4 * n4 * job.settings.vertexStride, 0xCD);
        GenerateParticleBillboards(out.data(), job, arrays);
    }
    const Vertex36& V(size_t i) const { return reinterpret_cast<const Vertex36*>(out.data())[i]; }
    Vector3f P(size_t i) const { return Vector3f(V(i).position[0], V(i).position[1], V(i).position[2]); }
};

void ExpectNear(const Vector3f& got, const Vector3f& want, float eps = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}
} // namespace

TEST(ParticleBillboards, ViewAlignedCornersTurnClockwiseWithRotation)
{
    BillboardFixture f;
    f.p.position[0][0] = 3.0f; // W = (3, 0, 0)
    f.Generate();
    // One particle fills a block of four: 16 vertices, all written.
    ASSERT_EQ(f.out.size(), 16u * 36u);
    for (size_t i = 4; i < 16; ++i)
        EXPECT_NE(f.V(i).colour, 0xCDCDCDCDu);
    ExpectNear(f.P(0), Vector3f(2.5f, 0.5f, 0));
    ExpectNear(f.P(1), Vector3f(3.5f, 0.5f, 0));
    ExpectNear(f.P(2), Vector3f(3.5f, -0.5f, 0));
    ExpectNear(f.P(3), Vector3f(2.5f, -0.5f, 0));
    EXPECT_EQ(f.V(0).uv[0], 0.0f);
    EXPECT_EQ(f.V(0).uv[1], 1.0f);
    EXPECT_EQ(f.V(0).colour, 0xFFFFFFFFu);

    f.p.rotation[2][0] = kHalfPi;
    f.p.fillToMultipleOfFour();
    f.Generate();
    // Corner 0 moved from the upper left to the upper right of the quad, so a positive angle turns
    // it clockwise.
    ExpectNear(f.P(0), Vector3f(3.5f, 0.5f, 0));
}

TEST(ParticleBillboards, VisibilityAndClampedSizes)
{
    struct Case
    {
        float age, sizeX, sizeY, maxSize;
        // Expected offset of vertex 1, the upper right corner, from the centre: half the drawn
        // width and height. For 2 x 1 with a maximum of 1 both sides halve to 1 x 0.5, hence 0.5
        // and 0.25.
        float hx, hy;
    };
    const Case cases[] = {
        {100.0f, 1, 1, 1000, 0, 0},       // dead: collapses onto its centre
        {99.99f, 1, 1, 1000, 0.5f, 0.5f}, // still drawn
        {50.0f, 2, 1, 1.0f, 0.5f, 0.25f}, // the larger side clamped, aspect kept
        {50.0f, 0, 0, 1000, 0, 0},        // zero size: a point, not NaN
    };
    for (const Case& c : cases)
    {
        BillboardFixture f;
        // The fixture sets up size[0] alone; the separate y size has to exist before it is written
        // below.
        f.p.ensure3DSize();
        f.p.agePercent[0] = c.age;
        f.p.size[0][0] = c.sizeX;
        f.p.size[1][0] = c.sizeY;
        f.p.fillToMultipleOfFour();
        f.job.orthoMaxSize = c.maxSize;
        f.Generate();
        ExpectNear(f.P(1), Vector3f(c.hx, c.hy, 0));
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(std::isfinite(f.V(0).normal[k]));
    }
}

TEST(ParticleBillboards, WorldAlignmentScalesTheBasisCrosswise)
{
    BillboardFixture f;
    f.job.settings.m_RenderAlignment = kParticleAlignWorld;
    // Three different factors expose a mixed-up axis: the y column takes the z scale, so y is 4 *
    // 0.5 = 2, where the y scale would give 1.5.
    f.job.emitterScale = Vector3f(2, 3, 4);
    f.Generate();
    // Columns (2, 0, 0), (0, 4, 0), (0, 0, 3): vertex 1 = R' hx + U' hy.
    ExpectNear(f.P(1), Vector3f(1.0f, 2.0f, 0));
}

TEST(ParticleBillboards, TextureSheetAndFlips)
{
    BillboardFixture f;
    f.modules.uv.enabled = true;
    f.modules.uv.tilesX = f.modules.uv.tilesY = 4;
    f.modules.uv.frameOverTime.minMaxState = kMinMaxCurveConstant;
    // 0.3 of 4 x 4 = 16 tiles is frame 4.8: tile 4, the first of the second row from the top,
    // blended by 0.8 towards tile 5. Its u runs from 0 to 0.25 and its v from 0.75 down to 0.5.
    f.modules.uv.frameOverTime.scalar = 0.3f;
    f.modules.uv.startFrame.minMaxState = kMinMaxCurveConstant;
    f.modules.uv.startFrame.scalar = 0.0f;
    f.modules.uv.uvChannelMask = 0x3;
    f.job.renderFlags = 4u | (4u << 12);
    f.job.settings.effectiveStreamMask = kParticleStreamsDefault | kParticleStreamUV2BlendFrame;
    f.job.settings.vertexStride = uint16_t(ParticleVertexStride(f.job.settings.effectiveStreamMask));
    FreeParticleRenderArrays(f.arrays);
    AllocateParticleRenderArrays(f.arrays, 1, true, false, false);
    // Takes the place of EvaluateRenderModules in Generate and reaches the modules through the
    // job.
    PrepareParticleRenderJob(f.job, f.arrays);
    f.out.assign(16u * f.job.settings.vertexStride, 0);
    GenerateParticleBillboards(f.out.data(), f.job, f.arrays);
    const float wantUV[4][2] = {{0, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.5f}, {0, 0.5f}};
    const uint32_t stride = f.job.settings.vertexStride;
    for (int j = 0; j < 4; ++j)
    {
        float uv[2], uv2[4];
        std::memcpy(uv, f.out.data() + j * stride + 28, 8);
        std::memcpy(uv2, f.out.data() + j * stride + 36, 16);
        EXPECT_NEAR(uv[0], wantUV[j][0], 1e-6f) << j;
        EXPECT_NEAR(uv[1], wantUV[j][1], 1e-6f) << j;
        // Frame 5 is the next tile along the row, blend 0.8, frame 4.8.
        EXPECT_NEAR(uv2[0], wantUV[j][0] + 0.25f, 1e-6f) << j;
        EXPECT_NEAR(uv2[2], 0.8f, 1e-5f);
        EXPECT_NEAR(uv2[3], 4.8f, 1e-5f);
    }

    BillboardFixture g;
    g.modules.uv.enabled = true;
    // A chance of 1 flips whatever the seed, so corner 0 goes from uv (0, 1) to (1, 0).
    g.modules.uv.flipU = g.modules.uv.flipV = 1.0f;
    FreeParticleRenderArrays(g.arrays);
    AllocateParticleRenderArrays(g.arrays, 1, false, false, false);
    PrepareParticleRenderJob(g.job, g.arrays);
    g.out.assign(16u * 36u, 0);
    GenerateParticleBillboards(g.out.data(), g.job, g.arrays);
    EXPECT_EQ(g.V(0).uv[0], 1.0f);
    EXPECT_EQ(g.V(0).uv[1], 0.0f);
}

TEST(ParticleBillboards, GeneralLayoutWritesEveryStream)
{
    EXPECT_EQ(ParticleVertexStride(kParticleStreamsDefault), 36u);
    EXPECT_EQ(ParticleVertexStride(kParticleStreamsAll), 176u);
    EXPECT_EQ(ParticleVertexStride(kParticleStreamsDefault | kParticleStreamTangent), 52u);

    BillboardFixture f;
    // 12 + 8 + 16 bytes also make 36, so the stride alone doesn't tell this layout from the
    // default one; the mask decides. Lifetime then starts at byte 12 and tangent at byte 20.
    f.job.settings.effectiveStreamMask = kParticleStreamPosition | kParticleStreamLifetime | kParticleStreamTangent;
    f.job.settings.vertexStride = uint16_t(ParticleVertexStride(f.job.settings.effectiveStreamMask));
    ASSERT_EQ(f.job.settings.vertexStride, 36u);
    f.Generate();
    float life[2], tangent[4];
    std::memcpy(life, f.out.data() + 12, 8);
    std::memcpy(tangent, f.out.data() + 20, 16);
    EXPECT_FLOAT_EQ(life[0], 0.5f);
    EXPECT_FLOAT_EQ(life[1], 0.25f);
    EXPECT_NEAR(tangent[0], 1.0f, 1e-5f);
    EXPECT_EQ(tangent[3], -1.0f);
}

TEST(ParticleBillboards, StretchWithoutMotionStaysFinite)
{
    // At rest before a camera at rest the streak has no side direction.
    BillboardFixture f(3);
    f.job.settings.m_RenderMode = kParticleRenderStretch;
    f.job.settings.effectiveStreamMask = kParticleStreamsAll;
    f.job.settings.vertexStride = 176;
    for (int i = 0; i < 3; ++i)
        f.p.position[2][i] = -5.0f; // in front of the camera
    // It shares a block of four with particles at rest, so the fallback for a missing direction
    // has to be chosen per lane.
    f.p.velocity[0][1] = 2.0f;      // one moving particle among them
    f.p.fillToMultipleOfFour();
    f.Generate();
    // Position and normal of every vertex, the moving particle's included.
    for (int vertex = 0; vertex < 16; ++vertex)
    {
        const float* pos = reinterpret_cast<const float*>(f.out.data() + vertex * 176);
        for (int k = 0; k < 6; ++k)
            EXPECT_TRUE(std::isfinite(pos[k])) << vertex << " " << k;
    }
    // The moving particle's streak runs along x, behind its head.
    const float* v4 = reinterpret_cast<const float*>(f.out.data() + 4 * 176);
    const float* v5 = reinterpret_cast<const float*>(f.out.data() + 5 * 176);
    EXPECT_LT(v5[0], v4[0]);
}

TEST(ParticleBillboards, PolySinCosMatchesTheLibrary)
{
    // Negative angles and 40, more than six full turns, check that the result holds outside a
    // single turn. The cosine is the first output, the sine the second.
    for (float a : {-3.0f, -1.0f, 0.0f, 0.5f, 1.5707963f, 2.5f, 6.0f, 40.0f})
    {
        float c, s;
        PolySinCos(a, c, s);
        EXPECT_NEAR(c, std::cos(a), 2e-4f) << a;
        EXPECT_NEAR(s, std::sin(a), 2e-4f) << a;
    }
}

TEST(ParticleSorting, DistanceOrderPutsParticlesBehindTheCameraLast)
{
    BillboardFixture f(4);
    // The camera at the origin looks down +z; its view matrix negates z,
    // so particles in front have negative view depths.
    const float z[4] = {5.0f, 0.0f, 10.0f, -3.0f};
    for (int i = 0; i < 4; ++i)
        f.p.position[2][i] = z[i];
    Matrix4x4f toCamera = Matrix4x4f::identity;
    // Depths become -5, 0, -10 and 3, so index 2 is farthest and index 0 next.
    toCamera.Get(2, 2) = -1.0f;
    AllocateParticleRenderArrays(f.arrays, 4, false, false, true);
    SortParticlesForRendering(toCamera, toCamera, f.p, kParticleSortDistance, f.arrays);
    // Farthest first; the one on the camera plane and the one behind it
    // follow in either order.
    EXPECT_EQ(f.arrays.sortEntries[0].index, 2u);
    EXPECT_EQ(f.arrays.sortEntries[1].index, 0u);
    // Indices 1 and 3 add up to 4 in either order; both carry the same key, which leaves their
    // order open.
    EXPECT_EQ(f.arrays.sortEntries[2].index + f.arrays.sortEntries[3].index, 4u);
    EXPECT_EQ(f.arrays.sortEntries[2].key, -1.1920929e-7f);
    EXPECT_EQ(f.arrays.sortEntries[3].key, -1.1920929e-7f);

    // Ages run from 10 to 40, so index 3 is the oldest. Entries are drawn from the first on, and
    // what is drawn first lies behind: oldest in front therefore puts the youngest, index 0,
    // first.
    for (int i = 0; i < 4; ++i)
        f.p.agePercent[i] = float(10 * (i + 1));
    SortParticlesForRendering(toCamera, toCamera, f.p, kParticleSortOldestInFront, f.arrays);
    EXPECT_EQ(f.arrays.sortEntries[0].index, 0u);
    SortParticlesForRendering(toCamera, toCamera, f.p, kParticleSortYoungestInFront, f.arrays);
    EXPECT_EQ(f.arrays.sortEntries[0].index, 3u);
}

TEST(ParticleDrawing, RangesSplitAt16384QuadsAndIndicesFollowQuads)
{
    DynamicVBOChunkRange ranges[4];
    // 16384 quads use 65536 vertices, all that a 16-bit index can address. The remaining 20000 -
    // 16384 = 3616 quads form a second range, whose start is carried in firstVertex.
    ASSERT_EQ(PlanParticleDrawRanges(20000, 36, 72, ranges, 4), 2);
    EXPECT_EQ(ranges[0].vertexCount, 4u * 16384u);
    EXPECT_EQ(ranges[0].indexCount, 6u * 16384u);
    EXPECT_EQ(ranges[0].firstVertex, 2u); // byte 72 of 36-byte vertices
    EXPECT_EQ(ranges[1].vertexCount, 4u * 3616u);
    EXPECT_EQ(ranges[1].firstVertex, 2u + 4u * 16384u);
    ASSERT_EQ(PlanParticleDrawRanges(5, 36, 0, ranges, 4), 1);
    EXPECT_EQ(ranges[0].vertexCount, 20u);
    EXPECT_EQ(PlanParticleDrawRanges(0, 36, 0, ranges, 4), 0);

    uint16_t idx[12];
    WriteParticleQuadIndices(idx, 2);
    const uint16_t want[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(idx, want, sizeof(want)), 0);
}

TEST(ParticleBillboards, TheFixedLayoutLoopMatchesTheGeneralOne)
{
    // Random flipping switched on with no chance of a flip takes the general
    // loop; without it the fixed 36-byte loop runs. Both write the same.
    BillboardFixture f(7);
    // Seven particles give a full block and one with a padding lane, and they differ in place,
    // angle and size so that swapped lanes show.
    for (size_t i = 0; i < 7; ++i)
    {
        f.p.position[0][i] = float(i) * 0.3f;
        f.p.position[2][i] = 2.0f + float(i);
        f.p.rotation[2][i] = float(i) * 0.7f;
        f.p.size[0][i] = 0.5f + float(i) * 0.25f;
    }
    f.p.fillToMultipleOfFour();
    f.job.emitterScale = Vector3f(1.5f, 1.0f, 0.5f);
    f.job.normalBendVector = Vector3f(0.1f, 0.2f, 0.3f);
    f.Generate();
    const std::vector<uint8_t> fixed = f.out;
    f.job.renderFlags |= kParticleFlagFlip;
    f.Generate();
    // Byte equality leaves no tolerance: the two loops must round alike, padding vertices
    // included.
    EXPECT_EQ(fixed, f.out);
}
