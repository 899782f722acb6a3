/*
 * Tests how groups of four samples are placed on a mesh: at a corner, on an edge or inside a
 * triangle, with the matching normal and colour. A small table of vertices and triangles is
 * described by a MeshSampleSource of pointers and strides, and a sampler draws from four random
 * lanes to fill a MeshSamples4. Positions are checked through barycentric coordinates or by where
 * they lie along x. Further tests cover scale, normal offset, the number of random draws, skinned
 * corners and the colour tint.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleMeshSampling.h"

namespace
{
// Interleaved position (3 floats), normal (3 floats), colour (4 bytes).
struct SampleVertex
{
    // Twelve bytes of position, twelve of normal and four of colour follow without padding, so one
    // stride of 28 serves all three channels.
    float p[3];
    float n[3];
    uint8_t c[4];
};

// Owns the vertex and triangle tables that source points into. Fill vertices and subMeshColors
// before calling Build, and do not resize or copy the fixture afterwards, or source would keep
// pointing at the old storage.
struct SamplingFixture
{
    std::vector<SampleVertex> vertices;
    std::vector<ShapeMeshTriangle> triangles;
    std::vector<ColorRGBA32> subMeshColors = std::vector<ColorRGBA32>(1, ColorRGBA32(255, 255, 255, 255));
    MeshSampleSource source;

    // Triangles given as corner triples over `vertices`; areas computed,
    // sorted largest first like the shape's table.
    void Build(const std::vector<std::vector<uint16_t>>& corners, bool colors)
    {
        triangles.clear();
        float total = 0.0f;
        for (const std::vector<uint16_t>& c : corners)
        {
            ShapeMeshTriangle t;
            for (int k = 0; k < 3; ++k)
                t.indices[k] = c[size_t(k)];
            // A fourth number in a corner list names the sub-mesh; three numbers mean sub-mesh 0.
            t.subMesh = c.size() > 3 ? c[3] : 0;
            const float* a = vertices[c[0]].p;
            const float* b = vertices[c[1]].p;
            const float* d = vertices[c[2]].p;
            const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
            const float x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2], z = u[0] * v[1] - u[1] * v[0];
            // Half the length of the cross product of two edges: corners (0,0), (4,0) and (0,4)
            // give 16 / 2 = 8.
            t.area = 0.5f * std::sqrt(x * x + y * y + z * z);
            total += t.area;
            triangles.push_back(t);
        }
        // Triangles of equal area keep the order in which the test lists them.
        std::stable_sort(triangles.begin(), triangles.end(),
                         [](const ShapeMeshTriangle& a, const ShapeMeshTriangle& b) { return a.area > b.area; });
        const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
        source.channels.position = base;
        source.channels.positionStride = sizeof(SampleVertex);
        source.channels.normal = base + offsetof(SampleVertex, n);
        source.channels.normalStride = sizeof(SampleVertex);
        // Static, because source keeps the address after Build returns.
        static const uint32_t white = 0xFFFFFFFFu;
        source.channels.color = colors ? base + offsetof(SampleVertex, c) : reinterpret_cast<const uint8_t*>(&white);
        // A stride of 0 makes every vertex read the same white, so the sampler needs no separate
        // path for a mesh without colours.
        source.channels.colorStride = colors ? sizeof(SampleVertex) : 0;
        source.triangles = triangles.data();
        source.triangleCount = uint32_t(triangles.size());
        // Must match the sum over the table, since picking by area measures each triangle against
        // it.
        source.totalArea = total;
        source.subMeshColors = subMeshColors.data();
    }
};

SampleVertex Corner(float x, float y, float z, uint8_t grey = 255)
{
    // The normal is +z, which suits the flat test triangles in the z = 0 plane.
    return SampleVertex{{x, y, z}, {0, 0, 1}, {grey, grey, grey, 255}};
}

enum PlacementMode
{
    kAtVertex,
    kOnEdge,
    kInTriangle
};

// Runs one sampler for a group of four. The template argument true goes with four-byte vertex
// colours; the float colour test uses false.
void SampleByMode(PlacementMode mode, MeshSamples4& out, const MeshSampleSource& s, Xorshift128x4& r)
{
    if (mode == kAtVertex)
        SampleMeshVertex<true>(out, s, r);
    else if (mode == kOnEdge)
        SampleMeshEdge<true>(out, s, r);
    else
        SampleMeshTriangle<true>(out, s, r);
}

// Barycentric coordinates of p in the triangle (a, b, c) of the z = 0 plane.
void Barycentric(const float* a, const float* b, const float* c, const Vector3f& p, float w[3])
{
    // Twice the signed area, which must not be 0. For (0,0), (2,0), (0,2) it is 4, and the point
    // (1,1) gets the weights 0, 0.5 and 0.5. The winding's sign cancels in the division.
    const float det = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1]);
    w[0] = ((b[1] - c[1]) * (p.x - c[0]) + (c[0] - b[0]) * (p.y - c[1])) / det;
    w[1] = ((c[1] - a[1]) * (p.x - c[0]) + (a[0] - c[0]) * (p.y - c[1])) / det;
    w[2] = 1.0f - w[0] - w[1];
}
} // namespace

TEST(ParticleMeshSamplingTest, EachModeKeepsToItsPartOfTheTriangle)
{
    SamplingFixture f;
    f.vertices = {Corner(0, 0, 0), Corner(2, 0, 0), Corner(0, 2, 0)};
    f.Build({{0, 1, 2}}, false);
    for (PlacementMode mode : {kAtVertex, kOnEdge, kInTriangle})
    {
        // Each mode starts again from the same seed, so a failure in one does not depend on the
        // modes before it.
        Xorshift128x4 r = SeedXorshift4(11);
        int inside = 0;
        for (int g = 0; g < 100; ++g)
        {
            MeshSamples4 out;
            SampleByMode(mode, out, f.source, r);
            for (int k = 0; k < 4; ++k)
            {
                float w[3];
                Barycentric(f.vertices[0].p, f.vertices[1].p, f.vertices[2].p, out.position[k], w);
                // The smallest weight tells the cases apart: negative is outside the triangle, 0
                // is on an edge and positive is inside.
                const float lo = std::fmin(w[0], std::fmin(w[1], w[2]));
                EXPECT_GE(lo, -1e-5f) << "mode " << mode;
                EXPECT_NEAR(out.normal[k].z, 1.0f, 1e-5f);
                if (mode == kAtVertex)
                {
                    // At a corner one weight is 1 and the others are 0.
                    const float hi = std::fmax(w[0], std::fmax(w[1], w[2]));
                    EXPECT_NEAR(hi, 1.0f, 1e-5f);
                }
                if (mode == kOnEdge)
                {
                    EXPECT_NEAR(lo, 0.0f, 1e-5f);
                }
                inside += lo > 1e-3f;
            }
        }
        if (mode == kInTriangle)
        {
            // Of 400 samples more than 300 must be truly inside, so a sampler that stays on the
            // edges fails although it passes the bounds above.
            EXPECT_GT(inside, 300);
        }
    }
}

TEST(ParticleMeshSamplingTest, VertexModePicksTrianglesEvenlyTriangleModeByArea)
{
    SamplingFixture f;
    // A triangle of area 8 and one of area 0.5 (corners 3..5).
    f.vertices = {Corner(0, 0, 0), Corner(4, 0, 0), Corner(0, 4, 0), Corner(10, 0, 0), Corner(11, 0, 0), Corner(10, 1, 0)};
    f.Build({{0, 1, 2}, {3, 4, 5}}, false);
    for (PlacementMode mode : {kAtVertex, kInTriangle})
    {
        Xorshift128x4 r = SeedXorshift4(3);
        int small = 0;
        // Four samples per group make 8000 in all, enough for the share to settle well within the
        // tolerance of 0.02.
        const int groups = 2000;
        for (int g = 0; g < groups; ++g)
        {
            MeshSamples4 out;
            SampleByMode(mode, out, f.source, r);
            for (int k = 0; k < 4; ++k)
                small += out.position[k].x >= 9.99f;
        }
        const float share = float(small) / float(4 * groups);
        // With two triangles an even pick gives 0.5. By area the small one gets 0.5 / (8 + 0.5),
        // about 0.059.
        EXPECT_NEAR(share, mode == kAtVertex ? 0.5f : 0.5f / 8.5f, 0.02f) << "mode " << mode;
    }
}

TEST(ParticleMeshSamplingTest, ColoursComeFromTheCornersOrTheSubMesh)
{
    SamplingFixture f;
    f.vertices = {Corner(0, 0, 0, 0), Corner(2, 0, 0, 255), Corner(0, 2, 0, 0)};
    f.Build({{0, 1, 2}}, true);
    // Corner colour weights truncate to bytes: an edge midpoint between black
    // and white is 127.
    const ColorRGBA32 corners[3] = {ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 255),
                                    ColorRGBA32(0, 0, 0, 255)};
    const float half[3] = {0.5f, 0.5f, 0.0f};
    EXPECT_EQ(BlendCornerColors(corners, half).r, 127);
    // Each half weight is cut to 127, and two opaque corners add up to 127 + 127 = 254, not 255.
    EXPECT_EQ(BlendCornerColors(corners, half).a, 254);
    Xorshift128x4 r = SeedXorshift4(9);
    for (int g = 0; g < 50; ++g)
    {
        MeshSamples4 out;
        SampleMeshTriangle<true>(out, f.source, r);
        for (int k = 0; k < 4; ++k)
        {
            float w[3];
            Barycentric(f.vertices[0].p, f.vertices[1].p, f.vertices[2].p, out.position[k], w);
            // Only corner 1 is white, so red follows its weight: a weight of 0.5 should give about
            // 127.5. The tolerance covers the truncation.
            EXPECT_NEAR(out.color[k].r, w[1] * 255.0f, 1.5f);
        }
    }

    // Without vertex colours every sample takes its sub-mesh's colour.
    SamplingFixture g;
    g.vertices = {Corner(0, 0, 0), Corner(1, 0, 0), Corner(0, 1, 0), Corner(5, 0, 0), Corner(6, 0, 0), Corner(5, 1, 0)};
    // Set before Build, which stores the address of this vector's data.
    g.subMeshColors = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 128)};
    // The triangles lie apart, x up to 1 for sub-mesh 0 and from 5 for sub-mesh 1, so the position
    // shows which colour is due.
    g.Build({{0, 1, 2, 0}, {3, 4, 5, 1}}, false);
    for (PlacementMode mode : {kAtVertex, kOnEdge, kInTriangle})
    {
        Xorshift128x4 rr = SeedXorshift4(4);
        for (int n = 0; n < 50; ++n)
        {
            MeshSamples4 out;
            SampleByMode(mode, out, g.source, rr);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(out.color[k], g.subMeshColors[out.position[k].x >= 4.99f ? 1 : 0]) << "mode " << mode;
        }
    }
}

TEST(ParticleMeshSamplingTest, FloatColoursScaleAndOffsetAndSteps)
{
    // Float colours, normals along +x, and the placement settings.
    struct FloatVertex
    {
        float p[3];
        float n[3];
        float c[4];
    };
    const FloatVertex vertices[3] = {
        {{1, 0, 0}, {1, 0, 0}, {1.0f, 0.5f, 0.0f, 1.0f}},
        {{0, 1, 0}, {1, 0, 0}, {1.0f, 0.5f, 0.0f, 1.0f}},
        {{0, 0, 1}, {1, 0, 0}, {1.0f, 0.5f, 0.0f, 1.0f}},
    };
    // The area is sqrt(3) / 2, about 0.866. With a single triangle it has no influence on which
    // one is picked.
    ShapeMeshTriangle t{0.866f, {0, 1, 2}, 0};
    const ColorRGBA32 white(255, 255, 255, 255);
    MeshSampleSource s;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices);
    // The offsets 12 and 24 skip three and six floats, which are the position and then the normal.
    s.channels = {base, sizeof(FloatVertex), base + 12, sizeof(FloatVertex), base + 24, sizeof(FloatVertex)};
    s.triangles = &t;
    s.triangleCount = 1;
    s.totalArea = t.area;
    s.subMeshColors = &white;
    s.positionScale = 2.0f;
    s.normalOffset = 0.5f;
    // Steps per lane: vertex 2, edge 2, triangle 3.
    const int steps[3] = {2, 2, 3};
    for (int mode = 0; mode < 3; ++mode)
    {
        // Two generators start equal: the sampler moves one, and the loop below moves the other by
        // the expected number of steps.
        Xorshift128x4 r = SeedXorshift4(1), expected = SeedXorshift4(1);
        for (int k = 0; k < 4; ++k)
            for (int n = 0; n < steps[mode]; ++n)
                NextXorshift128(expected.lane[k]);
        MeshSamples4 out;
        if (mode == 0)
            SampleMeshVertex<false>(out, s, r);
        else if (mode == 1)
            SampleMeshEdge<false>(out, s, r);
        else
            SampleMeshTriangle<false>(out, s, r);
        for (int k = 0; k < 4; ++k)
        {
            // A sampler that drew more or fewer numbers would shift whatever is drawn from the
            // lane next, so the count is part of its contract.
            EXPECT_EQ(r.lane[k].w, expected.lane[k].w) << "mode " << mode;
            // On the plane x + y + z = 1 scaled by 2, then 0.5 along +x.
            const Vector3f& p = out.position[k];
            // The corners have x + y + z = 1, so after scaling by 2 the sum is 2 once the offset
            // along the normal is taken off x.
            EXPECT_NEAR(p.x - 0.5f + p.y + p.z, 2.0f, 1e-4f);
            // A vertex is its colour; interpolated modes may lose a unit
            // to the truncated weights.
            const ColorRGBA32 c = out.color[k];
            if (mode == 0)
            {
                // A float colour is rounded when it becomes a byte: 0.5 × 255 = 127.5 gives 128.
                EXPECT_EQ(c, ColorRGBA32(255, 128, 0, 255));
            }
            EXPECT_NEAR(c.r, 255, 2) << "mode " << mode;
            EXPECT_NEAR(c.g, 128, 2) << "mode " << mode;
            EXPECT_EQ(c.b, 0) << "mode " << mode;
        }
    }
}

TEST(ParticleMeshSamplingTest, ASkinSnapshotMovesTheFetchedCorners)
{
    SamplingFixture f;
    f.vertices = {Corner(0, 0, 0), Corner(1, 0, 0), Corner(0, 1, 0)};
    f.Build({{0, 1, 2}}, false);
    SkinMeshInfo* skin = SkinMeshInfo::Allocate(2, 0, false);
    ASSERT_NE(skin, nullptr);
    skin->boneCount = 2;
    // With one bone per vertex an influence is just a bone index, so three integers cover the
    // three vertices.
    skin->bonesPerVertex = 1;
    // SampleVertex 1 rides bone 1 (moved by +10 on z), the others bone 0.
    const int32_t bones[3] = {0, 1, 0};
    // The snapshot refers to this local array, which must outlive the fetch below.
    skin->boneInfluences = bones;
    skin->boneMatrices[0].SetIdentity();
    skin->boneMatrices[1].SetIdentity();
    // Element 14 of the column-major matrix is the z translation.
    skin->boneMatrices[1].m_Data[14] = 10.0f;
    f.source.skin = skin;
    // Four lanes fetch corners 0, 1, 2 and 1 of triangle 0; the last only fills the group.
    const uint32_t triangle[4] = {0, 0, 0, 0}, corner[4] = {0, 1, 2, 1};
    Vector3f p[4], n[4];
    ColorRGBA32 c[4];
    FetchMeshCorners<true>(f.source, triangle, corner, p, n, c);
    EXPECT_EQ(p[0].z, 0.0f);
    // The vertex table itself still holds z = 0, so the 10 can come only from the skin.
    EXPECT_EQ(p[1].z, 10.0f);
    EXPECT_EQ(p[1].x, 1.0f);
    EXPECT_EQ(p[2].z, 0.0f);
    // A translation moves points but must leave directions alone.
    EXPECT_EQ(n[1].z, 1.0f);
    // Allocated by hand, so it is also released by hand once the results are checked.
    SkinMeshInfo::Free(skin);
}

TEST(ParticleMeshSamplingTest, TintMultipliesEachByteRounded)
{
    struct Case
    {
        uint8_t particle, sample, expected;
    };
    const Case cases[] = {{200, 255, 200}, {255, 128, 128}, {128, 128, 64}, {0, 255, 0}, {255, 0, 0}};
    for (const Case& c : cases)
    {
        // Multiplying by 0x01010101 copies the byte into all four channels, 200 becoming
        // 0xC8C8C8C8, so one comparison checks every channel.
        const uint32_t particle = uint32_t(c.particle) * 0x01010101u;
        // Per byte the result is a × b / 255, rounded: 128 × 128 / 255 = 64.25 gives 64. White
        // leaves the other value unchanged and 0 gives 0.
        const uint32_t tinted = TintColor32(particle, ColorRGBA32(c.sample, c.sample, c.sample, c.sample));
        EXPECT_EQ(tinted, uint32_t(c.expected) * 0x01010101u) << int(c.particle) << " by " << int(c.sample);
    }
}
