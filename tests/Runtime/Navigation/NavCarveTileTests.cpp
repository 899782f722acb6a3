// Carving whole tiles: the statuses, the carved blob's layout, what stays
// byte for byte, the area left, border codes, repeatability and the
// container taking the result.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/NavCarveTile.h"
#include "tests/Runtime/Navigation/NavMeshFixture.h"
#include "tests/Runtime/Navigation/NavTestHelpers.h"

#include <fstream>
#include <sstream>
#include <string>

namespace carvetiletest
{
using navtest::NavMeshTest;

// The bounds are centre plus and minus the half extents, which holds only while the axes stay the
// world axes. A test that turns the axes afterwards must set the bounds again.
NavMeshCarveShape Box(Vector3f centre, Vector3f half, int kind = kCarveShapeBox)
{
    NavMeshCarveShape s;
    s.shape = kind;
    s.center = centre;
    s.extents = half;
    s.xAxis = Vector3f(1, 0, 0);
    s.yAxis = Vector3f(0, 1, 0);
    s.zAxis = Vector3f(0, 0, 1);
    s.bounds = MinMaxAABB(centre - half, centre + half);
    return s;
}

// Holds what one carve returned and owns the blob: the destructor passes it to navRelease, also
// when no blob came out and data is null. Keep it in one place and pass it by reference, since a
// copy would release the same blob a second time.
struct Carved
{
    int32_t status = -1;
    unsigned char* data = nullptr;
    int32_t size = 0;
    ~Carved() { navRelease(data); }
};

// Gives each test a fresh flat-indexed floor of 4 x 4 squares and one way to carve it, with
// walkable height 2, radius 0.5 and 8 for the tile's side.
class NavCarveTileTest : public NavMeshTest
{
protected:
    void SetUp() override
    {
        NavMeshTest::SetUp();
        NavFloorPlan plan;
        plan.cells = 4; // 16 squares of 2 x 2 over [0, 8]
        plan.tree = false;
        floor = MakeFloorTile(plan);
    }
    // Overwrites the data pointer in out, so each call needs a new Carved; one that already holds
    // a blob would lose it without releasing it.
    void Carve(Carved& out, const dynamic_array<uint8_t>& blob, std::initializer_list<NavMeshCarveShape> shapes)
    {
        std::vector<NavMeshCarveShape> list(shapes);
        out.status =
            CarveTile(&out.data, &out.size, blob.data(), blob.size(), int(list.size()), list.data(), 2.0f, 0.5f, 8.0f);
    }
    dynamic_array<uint8_t> floor{kMemDynamicArray};
};

// Shoelace area of polygon p in the xz plane, with y left out. The sign depends on the winding, so
// the absolute value is taken: for (0,0), (0,2), (2,2), (2,0) the sum is -8 and the area 4.
float PolygonArea(const NavTileHeader& h, const unsigned char* blob, int p)
{
    const NavTileLayout l = ComputeNavTileLayout(h);
    const float* v = reinterpret_cast<const float*>(blob + l.vertices);
    const NavTilePoly& poly = reinterpret_cast<const NavTilePoly*>(blob + l.polygons)[p];
    float s = 0.0f;
    for (int i = 0; i < poly.vertexCount; ++i)
    {
        const float* a = v + poly.vertexIndices[i] * 3;
        const float* b = v + poly.vertexIndices[(i + 1) % poly.vertexCount] * 3;
        s += a[0] * b[2] - b[0] * a[2];
    }
    return std::fabs(s) * 0.5f;
}

// Runs CarveTile directly instead of through the fixture, so the outputs can start with stale
// values. Built comes with a blob or without one: a box from -2 to 10 cuts all of [0, 8] away and
// returns Built with null data.
TEST_F(NavCarveTileTest, StatusTable)
{
    // The bad blobs are copies, so that the rows using the floor itself still see a valid tile.
    dynamic_array<uint8_t> v15 = floor;
    HeaderOf(v15).version = 15;
    dynamic_array<uint8_t> reversed = floor;
    HeaderOf(reversed).magic = NAV_TILE_MAGIC_SWAPPED;
    dynamic_array<uint8_t> cut = floor;
    // The header keeps its counts, so they now ask for 4 bytes more than the size passed in.
    cut.resize_uninitialized(cut.size() - 4);
    // The rows point at the blobs instead of copying them, so the blobs must be declared before
    // the table and outlive it.
    struct Case
    {
        const char* what;
        const dynamic_array<uint8_t>* blob;
        std::vector<NavMeshCarveShape> shapes;
        int32_t status;
        bool blobOut;
    } cases[] = {
        {"no shapes", &floor, {}, CarveStatusUnchanged, false},
        {"version 15", &v15, {Box({4, 0, 4}, {1, 1, 1})}, CarveStatusBadData, false},
        {"reversed magic", &reversed, {Box({4, 0, 4}, {1, 1, 1})}, CarveStatusBadData, false},
        {"short blob", &cut, {Box({4, 0, 4}, {1, 1, 1})}, CarveStatusBadData, false},
        {"unknown kinds",
         &floor,
         {Box({4, 0, 4}, {1, 1, 1}, 7), Box({4, 0, 4}, {1, 1, 1}, -1)},
         CarveStatusUnchanged,
         false},
        {"floating above walkable height", &floor, {Box({4, 3.0f, 4}, {1, 0.5f, 1})}, CarveStatusUnchanged, false},
        {"far outside the tile", &floor, {Box({40, 0, 40}, {1, 1, 1})}, CarveStatusUnchanged, false},
        {"non-finite shape", &floor, {Box({4, 0, 4}, {NAN, 1, 1})}, CarveStatusUnchanged, false},
        {"over the whole tile", &floor, {Box({4, 0, 4}, {6, 1, 6})}, CarveStatusBuilt, false},
        {"in the middle", &floor, {Box({4, 0, 4}, {1, 1, 1})}, CarveStatusBuilt, true},
    };
    for (const Case& c : cases)
    {
        // Taken per row, because the rows that build a blob raise the count for those after them.
        const int64_t before = alloc.counts().allocations;
        unsigned char stale = 0;
        unsigned char* data = &stale; // must be cleared
        // Neither start value can pass for a cleared output: a return that leaves data or size
        // alone fails the two checks below in the rows that expect no blob.
        int32_t size = -5;
        const int32_t status = CarveTile(&data, &size, c.blob->data(), c.blob->size(), int(c.shapes.size()),
                                         c.shapes.data(), 2.0f, 0.5f, 8.0f);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(data != nullptr, c.blobOut) << c.what;
        EXPECT_EQ(size != 0, c.blobOut) << c.what;
        if (!c.blobOut)
        {
            EXPECT_EQ(alloc.counts().allocations, before) << c.what << ": allocated a blob";
        }
        navRelease(data);
    }
    // No memory for the blob: a status of its own, so the tile is not taken for wholly cut.
    alloc.counts().failAllocateAfter = 0;
    Carved none;
    Carve(none, floor, {Box({4, 0, 4}, {1, 1, 1})});
    // Reset straight after the carve, so the forced failure is limited to that one call and can't
    // reach later allocations.
    alloc.counts().failAllocateAfter = -1;
    EXPECT_EQ(none.status, CarveStatusOutOfMemory);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.size, 0);
}

// Follows one carve from the raw bytes to the container: repeatability, blob size, area left,
// border codes, an untouched square's detail, then insertion beside a second tile.
TEST_F(NavCarveTileTest, MiddleBoxLeavesTheRestAndTheContainerTakesIt)
{
    Carved a, b;
    // A 2 x 2 box grown by the radius 0.5: the footprint [2.5, 5.5]^2.
    Carve(a, floor, {Box({4, 0.5f, 4}, {1, 1, 1})});
    Carve(b, floor, {Box({4, 0.5f, 4}, {1, 1, 1})});
    ASSERT_EQ(a.status, CarveStatusBuilt);
    ASSERT_NE(a.data, nullptr);
    // The sizes must agree before the memcmp, which reads a.size bytes from both blobs.
    ASSERT_EQ(a.size, b.size);
    EXPECT_EQ(std::memcmp(a.data, b.data, size_t(a.size)), 0) << "carving twice differs";

    NavTileHeader h;
    std::memcpy(&h, a.data, sizeof h);
    EXPECT_EQ(h.treeNodeCount, 0);
    // The sum has no term for tree nodes, which fits the count of 0 above. Padding or a leftover
    // section in the blob would break the equality.
    EXPECT_EQ(size_t(a.size), 72u + 12u * h.vertexCount + 44u * h.polygonCount + 12u * h.detailVertexCount +
                                  8u * h.detailTriangleCount);
    EXPECT_EQ(ValidateNavTileContents(a.data, size_t(a.size)), kNavSuccess);

    float area = 0.0f;
    for (int p = 0; p < h.polygonCount; ++p)
        area += PolygonArea(h, a.data, p);
    // The tile is 8 x 8 = 64 and the grown footprint 3 x 3 = 9, so 55 remains, with a thousandth
    // of that as tolerance.
    EXPECT_NEAR(area, 64.0f - 9.0f, 55.0f * 1e-3f);

    const NavTileLayout l = ComputeNavTileLayout(h);
    const auto* polys = reinterpret_cast<const NavTilePoly*>(a.data + l.polygons);
    const auto* verts = reinterpret_cast<const float*>(a.data + l.vertices);
    // Edges on the +x side running toward -z are border 0x8000; none faces +z there.
    int borders = 0;
    for (int p = 0; p < h.polygonCount; ++p)
        for (int j = 0; j < polys[p].vertexCount; ++j)
        {
            const float* va = verts + polys[p].vertexIndices[j] * 3;
            const float* vb = verts + polys[p].vertexIndices[(j + 1) % polys[p].vertexCount] * 3;
            if (std::fabs(va[0] - 8.0f) < 0.01f && std::fabs(vb[0] - 8.0f) < 0.01f)
            {
                EXPECT_LT(vb[2], va[2]);
                EXPECT_EQ(polys[p].neighbours[j], 0x8000);
                ++borders;
            }
        }
    // The footprint ends at x = 5.5, so the squares from x = 6 to 8 stay whole and the side of
    // length 8 keeps 8 / 2 = 4 edges.
    EXPECT_EQ(borders, 4);

    // The corner square [0, 2]^2 is no candidate: its detail stays byte for byte.
    const NavTileHeader& in = HeaderOf(floor);
    const NavTileLayout li = ComputeNavTileLayout(in);
    const auto* inPolys = reinterpret_cast<const NavTilePoly*>(floor.data() + li.polygons);
    const auto* inVerts = reinterpret_cast<const float*>(floor.data() + li.vertices);
    const auto* inDetails = reinterpret_cast<const NavTilePolyDetail*>(floor.data() + li.polyDetails);
    const auto* details = reinterpret_cast<const NavTilePolyDetail*>(a.data + l.polyDetails);
    int corner = -1, inCorner = -1;
    // Finds the square by position, since its index may differ between the two blobs. The maxima
    // can start at 0 because the tile begins there, and only [0, 2]^2 stays within 2 on both axes.
    auto isCorner = [](const float* v, const NavTilePoly& p)
    {
        float mx = 0, mz = 0;
        for (int i = 0; i < p.vertexCount; ++i)
        {
            mx = std::max(mx, v[p.vertexIndices[i] * 3]);
            mz = std::max(mz, v[p.vertexIndices[i] * 3 + 2]);
        }
        return mx <= 2.0f && mz <= 2.0f;
    };
    for (int p = 0; p < h.polygonCount; ++p)
        if (isCorner(verts, polys[p]))
            corner = p;
    for (int p = 0; p < in.polygonCount; ++p)
        if (isCorner(inVerts, inPolys[p]))
            inCorner = p;
    // Both searches start at -1, so a miss has to stop the test before the values are used as
    // indices.
    ASSERT_GE(corner, 0);
    ASSERT_GE(inCorner, 0);
    // The triangle count is also the length of the comparison below, so it must match first.
    ASSERT_EQ(details[corner].triangleCount, inDetails[inCorner].triangleCount);
    // Each blob is read from its own triangleBase, because carving other polygons can move where
    // this square's triangles start. A detail triangle takes 8 bytes.
    EXPECT_EQ(std::memcmp(a.data + l.detailTriangles + 8 * details[corner].triangleBase,
                          floor.data() + li.detailTriangles + 8 * inDetails[inCorner].triangleBase,
                          8 * details[corner].triangleCount),
              0);

    // The container takes the carved tile and links it to a baked neighbour.
    dynamic_array<uint8_t> carved(kMemDynamicArray);
    // A separate copy goes to the container, because a still owns its blob and releases it at the
    // end of the test.
    carved.assign(a.data, a.data + a.size);
    Insert(carved);
    NavFloorPlan east;
    east.tileX = 1;
    east.cells = 4;
    dynamic_array<uint8_t> neighbour = MakeFloorTile(east);
    Insert(neighbour);
    const dtMeshTile* tile = mesh->findTile(1, 0, 0);
    ASSERT_NE(tile, nullptr);
}
// Compares the carved polygons with an outside computation. The tile square, the hull's side
// planes and the polygons go into a text file, and the peer returns the area of their union, their
// overlap, the difference from the expected region and that region's area.
TEST_F(NavCarveTileTest, CarvedPolygonsCoverTheTileMinusTheFootprintWithoutOverlaps)
{
    // Cosine and sine of 30 degrees; the x and z axes built from them stay unit length and at
    // right angles.
    const float c30 = 0.8660254f, s30 = 0.5f;
    NavMeshCarveShape turned = Box({4.2f, 0.5f, 3.7f}, {1.3f, 0.5f, 0.6f});
    turned.xAxis = Vector3f(c30, 0, -s30);
    turned.zAxis = Vector3f(s30, 0, c30);
    // The turned box reaches 1.3 * 0.866 + 0.6 * 0.5 = 1.43 in x and 1.3 * 0.5 + 0.6 * 0.866 =
    // 1.17 in z, so 1.5 and 1.2 enclose it.
    turned.bounds = MinMaxAABB(turned.center - Vector3f(1.5f, 0.5f, 1.2f), turned.center + Vector3f(1.5f, 0.5f, 1.2f));
    // A capsule over the tile's +x side: the border codes come back on the rest.
    NavMeshCarveShape capsule = Box({7.6f, 1.0f, 6.0f}, {0.6f, 1.0f, 0.6f}, kCarveShapeCapsule);
    // The box footprint lies inside the tile, while the capsule reaches 7.6 + 0.6 = 8.2 even
    // before it grows, so its hull crosses the side x = 8.
    for (const NavMeshCarveShape& shape : {turned, capsule})
    {
        Carved carved;
        Carve(carved, floor, {shape});
        ASSERT_EQ(carved.status, CarveStatusBuilt);
        ASSERT_NE(carved.data, nullptr);
        NavTileHeader h;
        std::memcpy(&h, carved.data, sizeof h);
        EXPECT_EQ(ValidateNavTileContents(carved.data, size_t(carved.size)), kNavSuccess);

        // The shape kind in the name keeps the two rounds from sharing a file.
        const std::string in = navtest::PeerOutput("carved_in_" + std::to_string(shape.shape));
        const std::string out = in + ".out";
        {
            // The stream lives in its own block, so it is flushed and closed before the peer opens
            // the file.
            std::ofstream f(in);
            // Nine significant digits are enough to carry a float through text unchanged.
            f.precision(9);
            f << "tile 0 0 8 8\n";
            // The footprint is the hull's side planes, in world coordinates.
            dynamic_array<Plane> planes(kMemTempAlloc);
            const Vector3f centre(4, 0, 4);
            // Height and radius must be the ones the fixture's Carve uses, or the expected region
            // would not match the carved one.
            ASSERT_TRUE(shape.shape == kCarveShapeBox ? BuildBoxHull(planes, shape, centre, 2.0f, 0.5f)
                                                      : BuildCapsuleHull(planes, shape, centre, 2.0f, 0.5f));
            // Only planes with a normal of exactly y = 0 bound the footprint, so bottom and top
            // are passed over. Hull planes are relative to the centre, and the shift by the dot
            // product undoes that: normal (1, 0, 0) with distance -1.5 about x = 4 becomes -5.5,
            // which is x <= 5.5.
            for (const Plane& p : planes)
                if (p.normal.y == 0.0f && (p.normal.x != 0.0f || p.normal.z != 0.0f))
                    f << "plane " << p.normal.x << " " << p.normal.z << " "
                      << p.distance - (p.normal.x * centre.x + p.normal.z * centre.z) << "\n";
            const NavTileLayout l = ComputeNavTileLayout(h);
            const auto* polys = reinterpret_cast<const NavTilePoly*>(carved.data + l.polygons);
            const auto* verts = reinterpret_cast<const float*>(carved.data + l.vertices);
            for (int p = 0; p < h.polygonCount; ++p)
            {
                f << "poly";
                for (int i = 0; i < polys[p].vertexCount; ++i)
                    f << " " << verts[polys[p].vertexIndices[i] * 3] << " " << verts[polys[p].vertexIndices[i] * 3 + 2];
                f << "\n";
            }
        }
        ASSERT_TRUE(navtest::RunPeer("carved " + in + " " + out));
        std::ifstream r(out);
        // Starting at 0 means an empty or unreadable result leaves expected at 0, which the lower
        // bound of 40 below rejects.
        double unionArea = 0, overlap = 0, difference = 0, expected = 0;
        r >> unionArea >> overlap >> difference >> expected;
        std::remove(in.c_str());
        std::remove(out.c_str());
        // A loose bound: the grown box covers 3.6 x 2.2 = 7.92, leaving about 56 of 64.
        EXPECT_GT(expected, 40.0);
        EXPECT_LT(overlap, 1e-6 * expected) << "carved polygons overlap";
        // The difference catches both ground that is missing and ground left inside the footprint,
        // which equal total areas could hide.
        EXPECT_LT(difference, 1e-3 * expected) << "union " << unionArea << " expected " << expected;
    }
}
TEST_F(NavCarveTileTest, NewVerticesTakeTheDetailSurfaceHeight)
{
    // Bilinear heights: the squares are not flat, so points cut inside them
    // lie off their corners' plane until their height is picked again.
    NavFloorPlan plan;
    plan.cells = 4;
    plan.tree = false;
    // Over the square [2, 4]^2 the corners are 0.2, 0.4, 0.4 and 0.8 high, so the middle is 0.5
    // along one diagonal and 0.4 along the other.
    plan.height = [](float x, float z) { return 0.05f * x * z; };
    const dynamic_array<uint8_t> bumpy = MakeFloorTile(plan);
    NavMeshCarveShape turned = Box({4.3f, 1.0f, 3.9f}, {1.1f, 0.5f, 0.7f});
    const float c = 0.8660254f, s = 0.5f;
    turned.xAxis = Vector3f(c, 0, -s);
    turned.zAxis = Vector3f(s, 0, c);
    // The turned box reaches 1.1 * 0.866 + 0.7 * 0.5 = 1.30 in x and 1.1 * 0.5 + 0.7 * 0.866 =
    // 1.16 in z, both within these bounds.
    turned.bounds = MinMaxAABB(turned.center - Vector3f(1.5f, 0.5f, 1.3f), turned.center + Vector3f(1.5f, 0.5f, 1.3f));
    Carved carved;
    Carve(carved, bumpy, {turned});
    ASSERT_EQ(carved.status, CarveStatusBuilt);
    ASSERT_NE(carved.data, nullptr);

    // The reference surface comes from the input blob, not the carved one, so the carve's own
    // output isn't used to check itself.
    DetailMesh surface;
    surface.Build(bumpy.data(), Vector3f(0, 0, 0));
    NavTileHeader h;
    std::memcpy(&h, carved.data, sizeof h);
    const NavTileLayout l = ComputeNavTileLayout(h);
    const auto* verts = reinterpret_cast<const float*>(carved.data + l.vertices);
    int checked = 0;
    for (int v = 0; v < h.vertexCount; ++v)
    {
        const Vector3f p(verts[v * 3], verts[v * 3 + 1], verts[v * 3 + 2]);
        // The input square under the point (2 x 2 cells), its fan's height there.
        for (size_t q = 0; q < surface.polys.size(); ++q)
        {
            const DetailMesh::PolyDetail& d = surface.polys[q];
            // The input polygons are axis-aligned squares, so the box around the vertices is the
            // square itself and testing against it is exact.
            Vector3f lo = surface.vertices[d.vertexStart], hi = lo;
            for (int i = 1; i < d.vertexCount; ++i)
            {
                lo = Min(lo, surface.vertices[d.vertexStart + i]);
                hi = Max(hi, surface.vertices[d.vertexStart + i]);
            }
            // The slack keeps vertices on a square's edge from falling between two squares through
            // rounding.
            if (p.x < lo.x - 1e-4f || p.x > hi.x + 1e-4f || p.z < lo.z - 1e-4f || p.z > hi.z + 1e-4f)
                continue;
            EXPECT_NEAR(p.y, PickDetailPolyHeight(surface, int(q), p), 1e-4f) << p.x << "," << p.z;
            ++checked;
            // Stops at the first square found, so a vertex on a shared edge is counted once.
            break;
        }
    }
    // Equal counts prove that each carved vertex found a square; one outside them all would
    // otherwise go unchecked.
    EXPECT_EQ(checked, h.vertexCount);
}
} // namespace carvetiletest
