// The carving mesh: welding, cutting polygons by hulls into covering pieces,
// merging pieces back, and the clean-up passes with the rebuilt adjacency.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Runtime/Navigation/NavCarveMesh.h"
#include "Runtime/Navigation/NavTileData.h"

namespace carvemeshtest
{
constexpr float kTile = 16.0f; // weld tolerance 1/1024

float Area(const Vector3f* p, int n)
{
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
        s += p[i].x * p[(i + 1) % n].z - p[(i + 1) % n].x * p[i].z;
    return std::fabs(s) * 0.5f;
}

bool Convex(const Vector3f* p, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const Vector3f &a = p[(i + n - 1) % n], &b = p[i], &c = p[(i + 1) % n];
        if (!((b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z) > 0.0f))
            return false;
    }
    return true;
}

// A rectangle in the tile polygons' winding: (x0, z0), (x0, z1), (x1, z1), (x1, z0).
void AddRect(DynamicMesh& mesh, float x0, float z0, float x1, float z1)
{
    const int base = int(mesh.vertices.size());
    mesh.AddVertex({x0, 0, z0});
    mesh.AddVertex({x0, 0, z1});
    mesh.AddVertex({x1, 0, z1});
    mesh.AddVertex({x1, 0, z0});
    NavTilePoly p = {};
    p.vertexCount = 4;
    for (int i = 0; i < 4; ++i)
        p.vertexIndices[i] = uint16_t(base + i);
    mesh.AddTilePolygon(p, int32_t(mesh.polys.size()));
}

// The vertical planes of a box footprint (inside: x0 <= x <= x1, z0 <= z <= z1).
void RectHull(DynamicMesh::DetailHull& hull, float x0, float z0, float x1, float z1)
{
    hull.planes.clear();
    hull.planes.push_back(Plane({-1, 0, 0}, x0));
    hull.planes.push_back(Plane({0, 0, 1}, -z1));
    hull.planes.push_back(Plane({1, 0, 0}, -x1));
    hull.planes.push_back(Plane({0, 0, -1}, z0));
}

float TotalArea(const DynamicMesh& mesh, bool checkConvex = true)
{
    float total = 0.0f;
    Vector3f pts[6];
    for (size_t i = 0; i < mesh.polys.size(); ++i)
    {
        const int n = mesh.GetPolygonPoints(int(i), pts);
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 6);
        if (checkConvex)
        {
            EXPECT_TRUE(Convex(pts, n)) << "polygon " << i;
        }
        total += Area(pts, n);
    }
    return total;
}

void ExpectClean(const DynamicMesh& mesh)
{
    std::set<int> used;
    for (size_t i = 0; i < mesh.polys.size(); ++i)
    {
        const DynamicMesh::Poly& p = mesh.polys[i];
        for (int s = 0; s < p.vertexCount; ++s)
        {
            used.insert(p.vertices[s]);
            EXPECT_NE(p.vertices[s], p.vertices[(s + 1) % p.vertexCount]) << "polygon " << i;
            if (p.neighbours[s] == 0)
                continue;
            // The neighbour names this polygon back across the same edge.
            const DynamicMesh::Poly& q = mesh.polys[p.neighbours[s] - 1];
            bool back = false;
            for (int t = 0; t < q.vertexCount; ++t)
                back |= q.neighbours[t] == i + 1 && q.vertices[t] == p.vertices[(s + 1) % p.vertexCount] &&
                        q.vertices[(t + 1) % q.vertexCount] == p.vertices[s];
            EXPECT_TRUE(back) << "polygon " << i << " slot " << s;
        }
    }
    EXPECT_EQ(used.size(), mesh.vertices.size());
}

TEST(NavCarveMeshTest, WelderMergesWithinToleranceOnly)
{
    dynamic_array<Vector3f> verts(kMemTempAlloc);
    VertexWelder w;
    w.Init(verts, 64, 0.01f);
    const int a = w.FindOrAdd({1, 2, 3});
    EXPECT_EQ(w.FindOrAdd({1.009f, 2, 3}), a);
    EXPECT_NE(w.FindOrAdd({1.011f, 2, 3}), a);
    // Across a cell boundary (cells of 0.1) the neighbour cell is searched.
    const int b = w.FindOrAdd({0.0995f, 0, 0});
    EXPECT_EQ(w.FindOrAdd({0.1005f, 0, 0}), b);
    const int c = w.FindOrAdd({-0.0995f, 0, 0});
    EXPECT_EQ(w.FindOrAdd({-0.1005f, 0, 0}), c);
    // Add never merges; the nearer of two stored vertices wins.
    const int count = int(verts.size());
    EXPECT_EQ(w.Add({1, 2, 3}), count);
    const int near = w.Add({5.004f, 0, 0});
    w.Add({4.993f, 0, 0});
    EXPECT_EQ(w.FindOrAdd({5.001f, 0, 0}), near);
    // Non-finite and huge points neither crash nor merge with anything.
    const size_t before = verts.size();
    w.FindOrAdd({std::nanf(""), 0, 0});
    w.FindOrAdd({1e30f, -1e30f, INFINITY});
    EXPECT_EQ(verts.size(), before + 2);
    EXPECT_FLOAT_EQ(DynamicMesh(kTile).weldTolerance, kTile / 16384.0f);
}

TEST(NavCarveMeshTest, HoleCutLeavesConvexPiecesCoveringTheRest)
{
    DynamicMesh mesh(kTile);
    AddRect(mesh, 0, 0, 4, 4);
    AddRect(mesh, 4, 0, 8, 4); // a neighbour the hull does not name
    dynamic_array<DynamicMesh::DetailHull> hulls(kMemTempAlloc);
    RectHull(hulls.emplace_back(), 1, 1, 3, 3);
    hulls.back().polys.push_back(0);
    ASSERT_TRUE(mesh.ClipPolys(hulls));
    // The uncut polygon keeps its place ahead of the pieces.
    EXPECT_EQ(mesh.polys[0].status, 0);
    EXPECT_EQ(mesh.sourcePolys[0], 1);
    Vector3f pts[6];
    for (size_t i = 1; i < mesh.polys.size(); ++i)
    {
        EXPECT_EQ(mesh.polys[i].status, 1);
        EXPECT_EQ(mesh.sourcePolys[i], 0);
        const int n = mesh.GetPolygonPoints(int(i), pts);
        Vector3f centroid(0, 0, 0);
        for (int k = 0; k < n; ++k)
            centroid = centroid + pts[k] / float(n);
        EXPECT_FALSE(centroid.x > 1 && centroid.x < 3 && centroid.z > 1 && centroid.z < 3) << "piece in the hole";
    }
    EXPECT_NEAR(TotalArea(mesh), 32.0f - 4.0f, 1e-4f);
    mesh.Cleanup();
    EXPECT_NEAR(TotalArea(mesh), 28.0f, 1e-4f);
    ExpectClean(mesh);
    // The piece along x = 4 is joined to the uncut neighbour.
    bool joined = false;
    for (int s = 0; s < mesh.polys[0].vertexCount; ++s)
        joined |= mesh.polys[0].neighbours[s] != 0;
    EXPECT_TRUE(joined);
    // A second hull over everything removes all.
    RectHull(hulls.emplace_back(), -1, -1, 9, 5);
    hulls.back().polys.push_back(0);
    hulls.back().polys.push_back(1);
    ASSERT_TRUE(mesh.ClipPolys(hulls));
    EXPECT_TRUE(mesh.polys.empty());
}

TEST(NavCarveMeshTest, TouchingCountsWithinToleranceOnly)
{
    const float wt = kTile / 16384.0f;
    struct Case
    {
        float gap;
        bool cut;
    } cases[] = {{2.0f * wt, false}, {0.5f * wt, true}, {0.0f, true}};
    for (const Case& c : cases)
    {
        DynamicMesh mesh(kTile);
        AddRect(mesh, 0, 0, 4, 4);
        dynamic_array<DynamicMesh::DetailHull> hulls(kMemTempAlloc);
        RectHull(hulls.emplace_back(), 4 + c.gap, 1, 6, 3); // touches the edge x = 4 along z 1..3
        hulls.back().polys.push_back(0);
        EXPECT_EQ(mesh.ClipPolys(hulls), c.cut) << c.gap;
        // Cut or not, the pieces cover the whole square again.
        EXPECT_NEAR(TotalArea(mesh), 16.0f, 1e-3f) << c.gap;
        EXPECT_EQ(mesh.polys[0].status, c.cut ? 1 : 0);
    }
}

TEST(NavCarveMeshTest, SinglePointTouchFansAndMergesBack)
{
    DynamicMesh mesh(kTile);
    AddRect(mesh, 0, 0, 4, 4);
    dynamic_array<DynamicMesh::DetailHull> hulls(kMemTempAlloc);
    // A diamond whose left corner touches the square's edge at (4, 2).
    DynamicMesh::DetailHull& h = hulls.emplace_back();
    const float s = 0.70710677f;
    h.planes.push_back(Plane({-s, 0, -s}, s * 6.0f));
    h.planes.push_back(Plane({-s, 0, s}, s * 2.0f));
    h.planes.push_back(Plane({s, 0, s}, -s * 8.0f));
    h.planes.push_back(Plane({s, 0, -s}, -s * 4.0f));
    h.polys.push_back(0);
    Vector3f P[6], Q[kCarveMaxCutVertices];
    uint8_t tags[kCarveMaxCutVertices];
    const int n = mesh.GetPolygonPoints(0, P);
    std::copy(P, P + n, Q);
    ASSERT_EQ(mesh.IntersectPolygonWithHull(Q, n, h.planes, tags), 1);
    EXPECT_NEAR(Q[0].x, 4.0f, 1e-5f);
    EXPECT_NEAR(Q[0].z, 2.0f, 1e-5f);
    dynamic_array<CarvePiece> fan(kMemTempAlloc);
    mesh.BuildRemainderTriangles(P, n, Q, 1, tags, h.planes, fan);
    EXPECT_EQ(fan.size(), 3u); // the edge through the point gives a degenerate one
    MergePolygonList(fan);
    EXPECT_LT(fan.size(), 3u);

    ASSERT_TRUE(mesh.ClipPolys(hulls));
    EXPECT_LT(mesh.polys.size(), 3u);
    EXPECT_NEAR(TotalArea(mesh), 16.0f, 1e-4f);
}

TEST(NavCarveMeshTest, MergeNeedsAnExactSharedEdgeAndAConvexUnion)
{
    auto piece = [](std::initializer_list<Vector3f> pts)
    {
        CarvePiece p;
        for (const Vector3f& v : pts)
            p.points[p.count++] = v;
        return p;
    };
    // Two triangles of the square (0,0),(0,1),(1,1),(1,0) across its diagonal.
    const CarvePiece a = piece({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}});
    const CarvePiece b = piece({{0, 0, 0}, {1, 0, 1}, {1, 0, 0}});
    CarvePiece out;
    ASSERT_TRUE(MergePolygons(out, a, b));
    EXPECT_EQ(out.count, 4);
    EXPECT_TRUE(Convex(out.points, out.count));
    EXPECT_FLOAT_EQ(Area(out.points, out.count), 1.0f);
    // The far corner pulled almost onto the diagonal's line: a corner turns <= 0.01.
    const CarvePiece flat = piece({{0, 0, 0}, {1, 0, 1}, {0.502f, 0, 0.498f}});
    EXPECT_FALSE(MergePolygons(out, a, flat));
    // Endpoints one bit apart are not the same edge.
    const CarvePiece nudged = piece({{0, 0, 0}, {std::nextafter(1.0f, 2.0f), 0, 1}, {1, 0, 0}});
    EXPECT_FALSE(MergePolygons(out, a, nudged));
    // A union past 6 points stays apart.
    const CarvePiece hexa = piece({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1.5f, 0, 0.8f}, {1.5f, 0, 0.2f}, {1, 0, -0.2f}});
    const CarvePiece tri = piece({{0, 0, 0}, {1, 0, -0.2f}, {0.5f, 0, -0.5f}});
    EXPECT_FALSE(MergePolygons(out, hexa, tri));
    // A concave union does not merge.
    const CarvePiece dent = piece({{0, 0, 0}, {1, 0, 1}, {2, 0, 1.5f}});
    EXPECT_FALSE(MergePolygons(out, a, dent));
}

TEST(NavCarveMeshTest, CleanupRemovesSliversRepeatsAndUnusedVertices)
{
    DynamicMesh mesh(kTile);
    // Two squares sharing the edge x = 2 by index, in opposite directions.
    for (Vector3f v : {Vector3f{0, 0, 0}, Vector3f{0, 0, 2}, Vector3f{2, 0, 2}, Vector3f{2, 0, 0}, Vector3f{4, 0, 2},
                       Vector3f{4, 0, 0}})
        mesh.AddVertex(v);
    auto tilePoly = [&](std::initializer_list<uint16_t> ids)
    {
        NavTilePoly p = {};
        for (uint16_t i : ids)
            p.vertexIndices[p.vertexCount++] = i;
        mesh.AddTilePolygon(p, int32_t(mesh.polys.size()));
    };
    tilePoly({0, 1, 2, 3});
    tilePoly({3, 2, 4, 5});
    mesh.AddVertex({9, 0, 9}); // used by nothing
    // A sliver on vertex 2 whose edge to a vertex 5e-6 away (under the
    // tolerance) collapses: vertex 2 becomes that vertex in every polygon.
    const int w = mesh.AddVertex({2.000005f, 0, 2});
    tilePoly({2, uint16_t(w), 3});
    // A quad with a repeated vertex keeps its area: it becomes a triangle.
    const Vector3f repeated[4] = {{5, 0, 5}, {5, 0, 5}, {5, 0, 6}, {6, 0, 6}};
    mesh.AddPolygon(repeated, 4, 3, 1);
    mesh.Cleanup();
    ASSERT_EQ(mesh.polys.size(), 3u);
    EXPECT_EQ(mesh.polys[2].vertexCount, 3);
    EXPECT_EQ(mesh.vertices.size(), 9u);
    bool moved = false;
    for (const Vector3f& v : mesh.vertices)
        moved |= v == Vector3f(2.000005f, 0, 2);
    EXPECT_TRUE(moved);
    ExpectClean(mesh);
    // The shared edge joins both ways; every other edge keeps 0.
    int joins = 0;
    for (const DynamicMesh::Poly& p : mesh.polys)
        for (int s = 0; s < p.vertexCount; ++s)
            joins += p.neighbours[s] != 0;
    EXPECT_EQ(joins, 2);
    EXPECT_EQ(mesh.polys[0].neighbours[2], 2); // slot 2 of the first: 2 -> 3
    EXPECT_EQ(mesh.polys[1].neighbours[0], 1);
    EXPECT_FALSE(mesh.Overflowed());
}
} // namespace carvemeshtest
