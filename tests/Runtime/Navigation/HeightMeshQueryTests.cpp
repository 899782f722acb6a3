// Heights from height meshes and terrains.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavAlloc.h"
#include "tests/support/navigation/FakeTerrain.h"
#include "tests/support/navigation/NavTestAlloc.h"

namespace
{
// A triangle mesh with its bounds; `nodes` adds a BV tree of one leaf per
// triangle under an inner root.
HeightMeshData MeshOf(const std::vector<std::array<float, 9>>& triangles, bool nodes)
{
    HeightMeshData mesh;
    // Inverted bounds, so the first vertex sets both ends; the list must not be empty.
    Vector3f mn(1e30f, 1e30f, 1e30f), mx(-1e30f, -1e30f, -1e30f);
    for (const auto& t : triangles)
        for (int k = 0; k < 3; ++k)
        {
            Vector3f v(t[size_t(k) * 3], t[size_t(k) * 3 + 1], t[size_t(k) * 3 + 2]);
            // Taken before the vertex is added, so it is that vertex's own position. Triangles
            // share no vertices.
            mesh.m_Indices.push_back(int32_t(mesh.m_Vertices.size()));
            mesh.m_Vertices.push_back(v);
            for (int a = 0; a < 3; ++a)
            {
                mn[a] = std::min(mn[a], v[a]);
                mx[a] = std::max(mx[a], v[a]);
            }
        }
    // AABB takes the centre and the half size, not the two corners.
    mesh.m_Bounds = AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f);
    if (nodes)
    {
        // The root's index is the negated number of nodes, itself included: -3 for two triangles.
        // A leaf holds its triangle's number and has 1 in the last field where the root has 0.
        mesh.m_Nodes.push_back(HeightMeshBVNode{mn, mx, -int32_t(triangles.size() + 1), 0});
        for (size_t i = 0; i < triangles.size(); ++i)
        {
            Vector3f tmn(1e30f, 1e30f, 1e30f), tmx(-1e30f, -1e30f, -1e30f);
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                {
                    tmn[a] = std::min(tmn[a], triangles[i][size_t(k) * 3 + size_t(a)]);
                    tmx[a] = std::max(tmx[a], triangles[i][size_t(k) * 3 + size_t(a)]);
                }
            mesh.m_Nodes.push_back(HeightMeshBVNode{tmn, tmx, int32_t(i), 1});
        }
    }
    return mesh;
}

// Covers the half of the 10 x 10 square where x + z <= 0, so the tests' point (-1, -1) lies well
// inside. The ceiling has the same outline at y 5.
const std::array<float, 9> kFloorAt1 = {-5, 1, -5, -5, 1, 5, 5, 1, -5};
const std::array<float, 9> kCeilingAt5 = {-5, 5, -5, -5, 5, 5, 5, 5, -5};

class HeightQueryTest : public testing::Test
{
protected:
    // Declared first, so it is in place before the other members are built and outlasts them.
    ScopedNavCountingAlloc alloc;
    HeightMeshQuery query;
    HeightMeshQuery::HeightMeshList meshes;
    HeightMeshQuery::HeightmapList heightmaps{kMemDynamicArray};
};

TEST_F(HeightQueryTest, NothingLoadedGivesNoHeight)
{
    float p[] = {0, 0, 0};
    EXPECT_FALSE(query.adjustHeight(p));
    // Empty lists are accepted but leave no surface behind, hence true with a count of 0.
    EXPECT_TRUE(query.addSurface(1, &meshes, &heightmaps));
    EXPECT_EQ(query.surfaceCount(), 0);
    EXPECT_FALSE(query.adjustHeight(p));
    EXPECT_EQ(p[1], 0.0f);
}

TEST_F(HeightQueryTest, RadiusComesFromTheCellSize)
{
    struct Case
    {
        float cell, radius;
    };
    // Cell sizes under 0.001, zero and negative ones included, are raised to 0.001; 0.25 passes
    // through unchanged.
    for (Case c : {Case{0.0f, 0.001f}, Case{-2.0f, 0.001f}, Case{0.001f, 0.001f}, Case{0.25f, 0.25f}})
    {
        query.setHeightParameters(0.3f, c.cell);
        EXPECT_EQ(query.searchRadius(), c.radius) << c.cell;
        EXPECT_EQ(query.verticalRange(), 0.3f);
    }
}

TEST_F(HeightQueryTest, MeshHeightsBelowTheSearchPoint)
{
    // The tree may only speed up the search: both rounds expect the same heights.
    for (bool nodes : {false, true})
    {
        meshes.clear();
        meshes.push_back(MeshOf({kFloorAt1, kCeilingAt5}, nodes));
        query.setHeightParameters(0.5f, 0.2f);
        ASSERT_TRUE(query.addSurface(3, &meshes, nullptr));
        struct Case
        {
            const char* name;
            float y;
            bool found;
            float height;
        };
        // The search starts 0.5 above the point and takes the highest surface strictly below. From
        // y 3 it starts at 3.5 and sees only the floor; from 7 it sees both and takes 5. From 0.5
        // it starts at 1.0, level with the floor, which does not count, while 0.51 starts at 1.01
        // and does.
        const Case cases[] = {
            {"above the floor", 3.0f, true, 1.0f},
            {"above the ceiling", 7.0f, true, 5.0f},
            {"search point exactly at the floor", 0.5f, false, 0.0f},
            {"just above", 0.51f, true, 1.0f},
            {"below everything", -2.0f, false, 0.0f},
        };
        for (const Case& c : cases)
        {
            float p[] = {-1.0f, c.y, -1.0f};
            EXPECT_EQ(query.adjustHeight(p), c.found) << c.name << " nodes " << nodes;
            // A miss leaves the point's height as it was.
            EXPECT_EQ(p[1], c.found ? c.height : c.y) << c.name;
        }
        float outside[] = {20.0f, 3.0f, 0.0f};
        EXPECT_FALSE(query.adjustHeight(outside));
    }
    query.removeSurface(3);
    float p[] = {-1.0f, 3.0f, -1.0f};
    EXPECT_FALSE(query.adjustHeight(p));
}

TEST_F(HeightQueryTest, ATriangleReachingIntoTheSquareGivesItsHighestPointThere)
{
    // Rises with x from y 1 at x 0.3; the point at x 0 is not over it.
    meshes.push_back(MeshOf({{0.3f, 1, -5, 0.3f, 1, 5, 5, 6, 0}}, false));
    // The square reaches 0.5 to each side, from x -0.5 to 0.5, and so overlaps the triangle from x
    // 0.3 on.
    query.setHeightParameters(0.0f, 0.5f);
    query.addSurface(1, &meshes, nullptr);
    float p[] = {0.0f, 10.0f, 0.0f};
    ASSERT_TRUE(query.adjustHeight(p));
    // The highest corner of the clipped piece: x = 0.5 on the edge toward (5, 6, 0).
    const float expected = 1.0f + 0.2f * (5.0f / 4.7f);
    EXPECT_NEAR(p[1], expected, 1e-4);
    // This square ends at x -0.1, short of the triangle's start at 0.3.
    float far[] = {-0.6f, 10.0f, 0.0f};
    EXPECT_FALSE(query.adjustHeight(far));
}

TEST_F(HeightQueryTest, TerrainsThroughTheTerrainManager)
{
    query.setHeightParameters(0.0f, 0.2f);
    float p[] = {-1.0f, 10.0f, -1.0f};
    heightmaps.push_back(HeightmapData{Vector3f(-5, 2, -5), NavObjectRef{0}});
    query.addSurface(1, nullptr, &heightmaps);
    EXPECT_FALSE(query.adjustHeight(p)) << "no terrain manager";

    // Creating the fake is enough: the surface added before is found without adding it again.
    FakeTerrainManager terrain;
    terrain.slopeX = 0.5f;
    ASSERT_TRUE(query.adjustHeight(p));
    // The point is 4 along x from the terrain's corner at -5, so the slope adds 4 * 0.5 = 2 to the
    // terrain's own y of 2.
    EXPECT_EQ(p[1], 4.0f);
    EXPECT_EQ(terrain.lastObject, nullptr); // id 0 names no object

    // Mesh and terrain under the point: the higher wins; equal, the terrain.
    meshes.push_back(MeshOf({kFloorAt1}, true));
    query.addSurface(2, &meshes, nullptr);
    struct Case
    {
        const char* name;
        float terrain;
        float expected;
    };
    terrain.useFixed = true;
    const Case cases[] = {{"terrain higher", 1.5f, 1.5f}, {"mesh higher", 0.5f, 1.0f}, {"equal", 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        terrain.fixedHeight = c.terrain;
        float q[] = {-1.0f, 4.0f, -1.0f};
        ASSERT_TRUE(query.adjustHeight(q)) << c.name;
        EXPECT_EQ(q[1], c.expected) << c.name;
    }
    // Equal heights that differ only in sign show which one was taken.
    meshes[0] = MeshOf({{-5, 0, -5, -5, 0, 5, 5, 0, -5}}, false);
    terrain.fixedHeight = -0.0f;
    float q[] = {-1.0f, 4.0f, -1.0f};
    ASSERT_TRUE(query.adjustHeight(q));
    // -0.0 equals 0.0 in a comparison; only the sign bit tells the terrain's height from the
    // mesh's.
    EXPECT_TRUE(std::signbit(q[1]));
}
} // namespace
