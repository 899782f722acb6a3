// Carving's detail geometry: per-polygon triangle trees and batched
// queries, height picking, clipping by planes and the detail meshes of new
// polygons.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Navigation/NavCarveTile.h"
#include "Runtime/Navigation/NavTileWriter.h"

namespace carvedetailtest
{
// One square polygon [0, 4]^2 with corner heights 0, 1, 2, 3 and the given
// detail points and triangles (blob numbering: 0-3 the corners).
dynamic_array<uint8_t> Square(const std::vector<float>& detailVertices,
                              const std::vector<NavTileDetailTriangle>& triangles)
{
    NavTileInput in;
    in.vertices = {0, 0, 0, 0, 1, 4, 4, 2, 4, 4, 3, 0};
    NavTilePolygonInput p;
    p.vertexCount = 4;
    for (uint16_t i = 0; i < 4; ++i)
        p.vertices[i] = i;
    p.detailVertices = detailVertices;
    p.detailTriangles = triangles;
    in.polygons.push_back(p);
    in.boundsMax[0] = in.boundsMax[2] = 4.0f;
    in.boundsMax[1] = 6.0f;
    in.treeQuantFactor = 255.0f / 4.0f;
    return WriteNavTile(in, kMemDynamicArray);
}

NavTileDetailTriangle Tri(uint16_t a, uint16_t b, uint16_t c)
{
    return NavTileDetailTriangle{{a, b, c}, 0};
}

class Recorder : public QueryDetailBVTreeCallback
{
public:
    void process(const DetailMesh&, const DetailMesh::PolyDetail&, const int32_t* tris, int count) override
    {
        batches.push_back(count);
        seen.insert(seen.end(), tris, tris + count);
    }
    std::vector<int> batches;
    std::vector<int32_t> seen;
};

TEST(NavCarveDetailTest, TreesOnlyAboveSixTrianglesAndQueriesSkipMissedSubtrees)
{
    const Vector3f centre(0, 0, 0);
    // Six triangles: no tree, all reported whatever the box.
    std::vector<NavTileDetailTriangle> six(6, Tri(0, 1, 2));
    DetailMesh small;
    small.Build(Square({}, six).data(), centre);
    EXPECT_EQ(small.polys[0].treeCount, 0);
    Recorder all;
    QueryDetailBVTree(small, small.polys[0], {100, 0, 100}, {101, 0, 101}, all);
    EXPECT_EQ(all.seen.size(), 6u);

    // A strip of 16 triangles along x: a box over the first cell reports its two.
    std::vector<float> dv;
    for (int i = 0; i <= 8; ++i)
        dv.insert(dv.end(), {float(i) * 0.5f, 0, 0, float(i) * 0.5f, 0, 1});
    std::vector<NavTileDetailTriangle> strip;
    for (uint16_t i = 0; i < 8; ++i)
    {
        const uint16_t a = uint16_t(4 + 2 * i);
        strip.push_back(Tri(a, uint16_t(a + 1), uint16_t(a + 3)));
        strip.push_back(Tri(a, uint16_t(a + 3), uint16_t(a + 2)));
    }
    DetailMesh tree;
    tree.Build(Square(dv, strip).data(), centre);
    ASSERT_GT(tree.polys[0].treeCount, 0);
    EXPECT_EQ(tree.polys[0].treeCount, 2 * 16 - 1);
    EXPECT_EQ(tree.nodes[size_t(tree.polys[0].treeStart)].index, -(2 * 16 - 1));
    Recorder first;
    QueryDetailBVTree(tree, tree.polys[0], {0.1f, 0, 0.2f}, {0.4f, 0, 0.8f}, first);
    std::vector<int32_t> expected = {0, 1};
    std::sort(first.seen.begin(), first.seen.end());
    EXPECT_EQ(first.seen, expected);
    Recorder none;
    QueryDetailBVTree(tree, tree.polys[0], {0.1f, 0, 2.0f}, {0.4f, 0, 3.0f}, none);
    EXPECT_TRUE(none.seen.empty());
    EXPECT_TRUE(none.batches.empty());

    // 33 overlapping triangles: batches of 32 and 1.
    std::vector<NavTileDetailTriangle> many(33, Tri(0, 1, 2));
    DetailMesh big;
    big.Build(Square({}, many).data(), centre);
    Recorder batches;
    QueryDetailBVTree(big, big.polys[0], {0, 0, 0}, {4, 0, 4}, batches);
    EXPECT_EQ(batches.batches, (std::vector<int>{32, 1}));
}

TEST(NavCarveDetailTest, HeightsComeFromTheLaterContainingTriangleOrTheNearestEdge)
{
    // The triangle (0, 1, 2) covers x <= z; a copy 5 higher comes later.
    DetailMesh mesh;
    mesh.Build(Square({0, 5, 0, 0, 5, 4, 4, 5, 4}, {Tri(0, 1, 2), Tri(4, 5, 6)}).data(), {0, 0, 0});
    EXPECT_FLOAT_EQ(PickDetailPolyHeight(mesh, 0, {1, 0, 3}), 5.0f);
    // Only the lower one: a point at x > z takes the diagonal's height at its
    // nearest point (2, 2), halfway from 0 to 2.
    DetailMesh lower;
    lower.Build(Square({}, {Tri(0, 1, 2)}).data(), {0, 0, 0});
    EXPECT_NEAR(PickDetailPolyHeight(lower, 0, {3, 7, 1}), 1.0f, 1e-5f);
    // Relative to a tile centre the same holds.
    DetailMesh shifted;
    shifted.Build(Square({}, {Tri(0, 1, 2)}).data(), {2, 1, 2});
    EXPECT_NEAR(PickDetailPolyHeight(shifted, 0, {1, 0, -1}), 0.0f, 1e-5f);
}

TEST(NavCarveDetailTest, ClippingByPlanes)
{
    const Vector3f tri[3] = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}};
    Vector3f out[kCarveMaxCutVertices];
    int n = -1;
    EXPECT_EQ(ClipPolygonByPlane(out, n, tri, 3, Plane({1, 0, 0}, -3)), -1); // x <= 3 holds it
    EXPECT_EQ(n, -1);
    EXPECT_EQ(ClipPolygonByPlane(out, n, tri, 3, Plane({1, 0, 0}, 3)), 1);  // x <= -3
    ASSERT_EQ(ClipPolygonByPlane(out, n, tri, 3, Plane({1, 0, 0}, -1)), 0); // x <= 1
    EXPECT_EQ(n, 4);
    Vector3f poly[kCarveMaxCutVertices] = {tri[0], tri[1], tri[2]}, scratch[kCarveMaxCutVertices];
    const Plane planes[2] = {Plane({1, 0, 0}, -1), Plane({0, 0, 1}, -1)};
    EXPECT_EQ(ClipPolygonByPlanes(poly, 3, planes, 2, scratch), 4);     // the unit square's corner piece
    const Plane away[2] = {Plane({1, 0, 0}, -1), Plane({0, 0, -1}, 5)}; // then z >= 5
    Vector3f again[kCarveMaxCutVertices] = {tri[0], tri[1], tri[2]};
    EXPECT_EQ(ClipPolygonByPlanes(again, 3, away, 2, scratch), 0);
}

TEST(NavCarveDetailTest, NewPolygonsCopyInsideTrianglesAndCutStraddlingOnes)
{
    const Vector3f centre(0, 0, 0);
    const float tolerance = 4.0f / 16384.0f;
    auto clip = [&](const DetailMesh& mesh, std::initializer_list<Vector3f> piece)
    {
        DynamicMesh dm(4.0f);
        std::vector<Vector3f> pts(piece);
        dm.AddPolygon(pts.data(), int(pts.size()), 0, 1);
        dynamic_array<ClippedDetailMesh*> out(kMemTempAlloc);
        ClipDetailMeshes(out, dm, mesh, centre, tolerance);
        EXPECT_EQ(out.size(), 1u);
        ClippedDetailMesh copy;
        if (out[0] != nullptr)
        {
            copy.vertices = out[0]->vertices;
            copy.triangles = out[0]->triangles;
        }
        FreeClippedDetailMeshes(out);
        return copy;
    };
    DetailMesh fan;
    fan.Build(Square({}, {Tri(0, 1, 2), Tri(0, 2, 3)}).data(), centre);
    // The piece is the first fan triangle: it is copied whole, the second
    // only touches along the diagonal and adds nothing.
    ClippedDetailMesh inside = clip(fan, {{0, 0, 0}, {0, 1, 4}, {4, 2, 4}});
    EXPECT_EQ(inside.vertices.size(), 3u);
    EXPECT_EQ(inside.triangles.size(), 3u);
    // A piece over the second triangle's half alone: only the segment of the
    // first touches, its two points are welded, no triangle.
    DetailMesh half;
    half.Build(Square({}, {Tri(0, 1, 2)}).data(), centre);
    ClippedDetailMesh touching = clip(half, {{0, 0, 0}, {4, 2, 4}, {4, 3, 0}});
    EXPECT_EQ(touching.vertices.size(), 2u);
    EXPECT_TRUE(touching.triangles.empty());
    // A piece across both: each fan triangle is cut to it and fanned.
    ClippedDetailMesh across = clip(fan, {{1, 0, 1}, {1, 0, 3}, {3, 0, 3}, {3, 0, 1}, {2, 0, 0.5f}});
    EXPECT_GE(across.triangles.size() / 3, 3u);
    for (size_t i = 0; i < across.triangles.size(); i += 3)
    {
        EXPECT_NE(across.triangles[i], across.triangles[i + 1]);
        EXPECT_NE(across.triangles[i + 1], across.triangles[i + 2]);
        EXPECT_NE(across.triangles[i], across.triangles[i + 2]);
    }
    for (const Vector3f& v : across.vertices)
    {
        EXPECT_GE(v.x, 1.0f - 1e-4f);
        EXPECT_LE(v.x, 3.0f + 1e-4f);
        EXPECT_GE(v.z, 0.5f - 1e-4f);
        EXPECT_LE(v.z, 3.0f + 1e-4f);
    }
}
} // namespace carvedetailtest
