/*
 * Turns a packed navigation tile and a list of shapes into a new tile with the shapes' footprints
 * cut out. CarveTile checks the blob, unpacks its detail surface into a DetailMesh, and
 * BuildDetailHulls derives vertical planes around the surface each shape overlaps. A DynamicMesh
 * is cut by those planes, new vertices take their height from the old surface, ClipDetailMeshes
 * cuts the old detail triangles to the new pieces, and AssembleCarvedTile writes the result. The
 * cutting works relative to the tile's centre, and source polygon numbers tie the pieces to the
 * data they came from.
 */
#include "Runtime/Navigation/NavCarveTile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/NavGeometry.h"

namespace
{
// The tile's sections, read through the header's layout.
struct TileView
{
    // These point into the caller's blob, so the tile must stay alive and unchanged while a view
    // is in use.
    const NavTileHeader* header;
    const float* vertices;
    const NavTilePoly* polys;
    const NavTilePolyDetail* details;
    const float* detailVertices;
    const NavTileDetailTriangle* detailTriangles;
};

// The section offsets follow from the counts in the header, so the header has to be checked before
// this is called, as CarveTile does.
TileView ViewOf(const unsigned char* tile)
{
    TileView v;
    v.header = reinterpret_cast<const NavTileHeader*>(tile);
    const NavTileLayout l = ComputeNavTileLayout(*v.header);
    v.vertices = reinterpret_cast<const float*>(tile + l.vertices);
    v.polys = reinterpret_cast<const NavTilePoly*>(tile + l.polygons);
    v.details = reinterpret_cast<const NavTilePolyDetail*>(tile + l.polyDetails);
    v.detailVertices = reinterpret_cast<const float*>(tile + l.detailVertices);
    v.detailTriangles = reinterpret_cast<const NavTileDetailTriangle*>(tile + l.detailTriangles);
    return v;
}

inline Vector3f At(const float* v, size_t i)
{
    return Vector3f(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]);
}

// The vertical plane through a and b, its normal pointing out of a polygon that runs like the
// tile's: (0,0) to (0,2) in x and z gives (-1,0,0), so a point at x = 1 has distance -1, inside.
// For an edge of 1e-5 or less, normal and distance are 0; every point then lies on the plane and
// the clippers remove nothing.
Plane EdgePlaneXZ(const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    const Vector3f n = len > 1e-5f ? Vector3f(-dz / len, 0.0f, dx / len) : Vector3f(0.0f, 0.0f, 0.0f);
    return Plane(n, -(n.x * a.x + n.z * a.z));
}

bool BoxesIntersect(const Vector3f& amin, const Vector3f& amax, const Vector3f& bmin, const Vector3f& bmax)
{
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y && amin.z <= bmax.z &&
           amax.z >= bmin.z;
}
} // namespace

// ---- detail mesh and its trees ----

void DetailMesh::Build(const unsigned char* tile, const Vector3f& center)
{
    const TileView t = ViewOf(tile);
    const NavTileHeader& h = *t.header;
    vertices.clear();
    polys.clear();
    nodes.clear();
    vertices.reserve(size_t(h.vertexCount) + size_t(h.detailVertexCount));
    triangles.resize_initialized(size_t(h.detailTriangleCount) * 4, 0);
    polys.reserve(size_t(h.polyDetailCount));
    size_t treeTriangles = 0;
    for (int32_t p = 0; p < h.polygonCount; ++p)
    {
        const NavTilePoly& poly = t.polys[p];
        const NavTilePolyDetail& d = t.details[p];
        // A polygon's corners are stored first and its detail vertices right after, because
        // triangle indices count across both. With vertexStart 10 and 4 corners, local index 5 is
        // vertices[15], the second detail vertex. Corners shared by polygons are stored once for
        // each of them.
        PolyDetail rec = {
            int32_t(vertices.size()), poly.vertexCount + d.vertexCount, int32_t(d.triangleBase), d.triangleCount, 0, 0};
        for (int i = 0; i < poly.vertexCount; ++i)
            vertices.push_back(At(t.vertices, poly.vertexIndices[i]) - center);
        for (int i = 0; i < d.vertexCount; ++i)
            vertices.push_back(At(t.detailVertices, size_t(d.vertexBase) + i) - center);
        for (int i = 0; i < d.triangleCount; ++i)
        {
            const NavTileDetailTriangle& tri = t.detailTriangles[d.triangleBase + i];
            // Triangles keep the tile's numbering, four values apiece, so triangleBase means the
            // same in the tile and here.
            uint16_t* out = &triangles[(size_t(d.triangleBase) + i) * 4];
            out[0] = tri.vertices[0];
            out[1] = tri.vertices[1];
            out[2] = tri.vertices[2];
            out[3] = tri.edgeFlags;
        }
        // Polygons with up to 6 triangles get no tree: their treeCount stays 0 and queries go
        // through the triangles one by one.
        if (d.triangleCount > 6)
            treeTriangles += d.triangleCount;
        polys.push_back(rec);
    }
    if (treeTriangles == 0)
        return;
    // A binary tree with n leaves has 2n - 1 nodes, so twice the triangle count is enough for the
    // trees together.
    nodes.reserve(treeTriangles * 2);
    dynamic_array<DetailTreeItem> items(kMemTempAlloc);
    dynamic_array<TreeNode> scratch(kMemTempAlloc);
    for (PolyDetail& rec : polys)
    {
        if (rec.triangleCount <= 6)
            continue;
        items.resize_uninitialized(size_t(rec.triangleCount));
        for (int32_t i = 0; i < rec.triangleCount; ++i)
        {
            const uint16_t* tri = &triangles[(size_t(rec.triangleBase) + i) * 4];
            DetailTreeItem& it = items[i];
            it.min = it.max = vertices[rec.vertexStart + tri[0]];
            for (int k = 1; k < 3; ++k)
            {
                it.min = Min(it.min, vertices[rec.vertexStart + tri[k]]);
                it.max = Max(it.max, vertices[rec.vertexStart + tri[k]]);
            }
            it.triangle = i;
        }
        // Inner nodes hold skip distances relative to themselves, so a tree built from position 0
        // in scratch can be appended anywhere in nodes.
        scratch.clear();
        BuildDetailBVTree(scratch, items.data(), 0, rec.triangleCount);
        rec.treeStart = int32_t(nodes.size());
        rec.treeCount = int32_t(scratch.size());
        for (const TreeNode& n : scratch)
            nodes.push_back(n);
    }
}

// Writes the tree depth first, each node ahead of its children. A leaf's index is its triangle, an
// inner node's the negated size of its subtree: two triangles give a root with -3 followed by two
// leaves. The range must not be empty, as items[first] is read at once.
void BuildDetailBVTree(dynamic_array<DetailMesh::TreeNode>& nodes, DetailTreeItem* items, int first, int end)
{
    const size_t at = nodes.size();
    DetailMesh::TreeNode node;
    node.min = items[first].min;
    node.max = items[first].max;
    for (int i = first + 1; i < end; ++i)
    {
        node.min = Min(node.min, items[i].min);
        node.max = Max(node.max, items[i].max);
    }
    node.index = items[first].triangle;
    nodes.push_back(node);
    if (end - first < 2)
        return;
    const Vector3f e = node.max - node.min;
    int axis = e.x < e.y ? 1 : 0;
    if (e.z > e[axis])
        axis = 2;
    // Comparing min + max orders by centre without halving. The split takes the middle item
    // instead of a middle position, so both halves hold something even when the centres coincide.
    std::sort(items + first, items + end,
              [axis](const DetailTreeItem& a, const DetailTreeItem& b)
              { return a.min[axis] + a.max[axis] < b.min[axis] + b.max[axis]; });
    const int mid = first + (end - first) / 2;
    BuildDetailBVTree(nodes, items, first, mid);
    BuildDetailBVTree(nodes, items, mid, end);
    // Known only after both children are written. The node is addressed by position because the
    // pushes in between may have reallocated the array.
    nodes[at].index = -int32_t(nodes.size() - at);
}

// Reports candidates, not hits: with a tree, triangles whose box overlaps in x and z; without one,
// every triangle of the polygon. Height is not tested, so callbacks must clip or measure for
// themselves. process gets at most 32 triangles at a time, numbered over the whole mesh, and may
// run several times or not at all.
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMesh::PolyDetail& poly, const Vector3f& boxMin,
                       const Vector3f& boxMax, QueryDetailBVTreeCallback& callback)
{
    int32_t batch[32];
    int n = 0;
    auto report = [&](int32_t triangle)
    {
        if (n == 32)
        {
            callback.process(mesh, poly, batch, n);
            n = 0;
        }
        batch[n++] = poly.triangleBase + triangle;
    };
    if (poly.treeCount <= 0)
    {
        for (int32_t i = 0; i < poly.triangleCount; ++i)
            report(i);
    }
    else
    {
        for (int32_t i = 0; i < poly.treeCount;)
        {
            const DetailMesh::TreeNode& node = mesh.nodes[poly.treeStart + i];
            const bool overlap =
                !(boxMin.x > node.max.x || boxMax.x < node.min.x || boxMin.z > node.max.z || boxMax.z < node.min.z);
            const bool leaf = node.index >= 0;
            if (leaf && overlap)
                report(node.index);
            // One step from an overlapping inner node leads to its first child. A miss on an inner
            // node jumps over the whole subtree, so an index of -3 moves i by 3.
            i += (overlap || leaf) ? 1 : -node.index;
        }
    }
    if (n > 0)
        callback.process(mesh, poly, batch, n);
}

namespace
{
// Finds the surface height at point. A triangle that contains it sets best to 0, which ends the
// comparison of edges; until then the closest edge supplies the height, interpolated at s. best
// and height carry over between batches, so they and point must be set before the query.
class PickHeightCallback : public QueryDetailBVTreeCallback
{
public:
    Vector3f point;
    float height;
    float best;

    void process(const DetailMesh& mesh, const DetailMesh::PolyDetail& poly, const int32_t* tris, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            const uint16_t* t = &mesh.triangles[size_t(tris[i]) * 4];
            const Vector3f v[3] = {mesh.vertices[poly.vertexStart + t[0]], mesh.vertices[poly.vertexStart + t[1]],
                                   mesh.vertices[poly.vertexStart + t[2]]};
            float h;
            if (triangleHeightAt(&point.x, &v[0].x, &v[1].x, &v[2].x, h))
            {
                height = h;
                best = 0.0f;
                continue;
            }
            if (!(best > 0.0f))
                continue;
            float edgeBest = FLT_MAX, edgeHeight = point.y;
            for (int e = 0; e < 3; ++e)
            {
                const Vector3f& p0 = v[e];
                const Vector3f& p1 = v[(e + 1) % 3];
                float s;
                const float d = segmentDistanceSqr2D(&point.x, &p0.x, &p1.x, s);
                if (d < edgeBest)
                {
                    edgeBest = d;
                    edgeHeight = p0.y + (p1.y - p0.y) * s;
                }
            }
            if (edgeBest < best)
            {
                best = edgeBest;
                height = edgeHeight;
            }
        }
    }
};
} // namespace

// The point's own height comes back when the query reports no triangle. The box reaches 0.1 to
// each side so that a point slightly off the surface still meets the triangles near it.
float PickDetailPolyHeight(const DetailMesh& mesh, int polygon, const Vector3f& point)
{
    PickHeightCallback cb;
    cb.point = point;
    cb.height = point.y;
    cb.best = 3.4028235e38f;
    const Vector3f lo(point.x - 0.1f, point.y, point.z - 0.1f), hi(point.x + 0.1f, point.y, point.z + 0.1f);
    QueryDetailBVTree(mesh, mesh.polys[polygon], lo, hi, cb);
    return cb.height;
}

// ---- clipping by planes ----

int ClipPolygonByPlane(Vector3f* out, int& outCount, const Vector3f* polygon, int count, const Plane& plane)
{
    // Returns -1 when nothing lies outside and the polygon stands as it is, 1 when it lies wholly
    // outside, and 0 when out holds the cut polygon; out and outCount are written only for 0.
    // Unlike DynamicMesh::IntersectPolygonWithHull, this neither snaps points to the plane nor
    // keeps tags.
    float d[kCarveMaxCutVertices];
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (int k = 0; k < count; ++k)
    {
        d[k] = Dot(plane.normal, polygon[k]) + plane.distance;
        lo = std::min(lo, d[k]);
        hi = std::max(hi, d[k]);
    }
    if (hi <= 0.0f)
        return -1;
    // Strict, so a polygon that just touches the plane from outside is not rejected but reduced to
    // the points on it. Callers therefore have to expect results of 1 or 2 points.
    if (lo > 0.0f)
        return 1;
    int n = 0;
    int prev = count - 1;
    for (int k = 0; k < count && n + 2 <= kCarveMaxCutVertices; ++k)
    {
        const float dp = d[prev], dc = d[k];
        if (dp > 0.0f && dc < 0.0f)
        {
            const float t = -dc / (dp - dc);
            out[n++] = polygon[prev] * t + polygon[k] * (1.0f - t);
        }
        else if (dp < 0.0f && dc > 0.0f)
        {
            // dp = -1 and dc = 3 give t = 0.25: the crossing lies a quarter of the way from the
            // previous point to this one.
            const float t = -dp / (dc - dp);
            out[n++] = polygon[prev] * (1.0f - t) + polygon[k] * t;
        }
        if (dc <= 0.0f)
            out[n++] = polygon[k];
        prev = k;
    }
    outCount = n;
    return 0;
}

// Works in place, with scratch receiving each cut before it is copied back. Both arrays need
// kCarveMaxCutVertices entries, since a cut through a convex polygon can add a point. Returns 0 as
// soon as one plane has the whole polygon outside.
int ClipPolygonByPlanes(Vector3f* polygon, int count, const Plane* planes, int planeCount, Vector3f* scratch)
{
    for (int j = 0; j < planeCount && count > 0; ++j)
    {
        int n = 0;
        const int r = ClipPolygonByPlane(scratch, n, polygon, count, planes[j]);
        if (r == 1)
            return 0;
        if (r == 0)
        {
            std::copy(scratch, scratch + n, polygon);
            count = n;
        }
    }
    return count;
}

// Fills out in parallel with dm.polys. An entry stays null for an input polygon, and for a piece
// with as many corners as its source has corners and detail vertices together; AssembleCarvedTile
// copies the source's detail for the first and writes a fan for the second. The caller must
// release the entries with FreeClippedDetailMeshes.
void ClipDetailMeshes(dynamic_array<ClippedDetailMesh*>& out, const DynamicMesh& dm, const DetailMesh& mesh,
                      const Vector3f& center, float tolerance)
{
    // A new polygon's detail mesh: its source's triangles cut to its prism.
    class ClipCallback : public QueryDetailBVTreeCallback
    {
    public:
        ClippedDetailMesh* out = nullptr;
        const Plane* planes = nullptr;
        int planeCount = 0;
        VertexWelder* welder = nullptr;

        void process(const DetailMesh& mesh, const DetailMesh::PolyDetail& poly, const int32_t* tris,
                     int count) override
        {
            Vector3f pts[kCarveMaxCutVertices], scratch[kCarveMaxCutVertices];
            for (int i = 0; i < count; ++i)
            {
                const uint16_t* t = &mesh.triangles[size_t(tris[i]) * 4];
                for (int k = 0; k < 3; ++k)
                    pts[k] = mesh.vertices[poly.vertexStart + t[k]];
                // What remains of a triangle is a convex polygon, stored below as a fan from its
                // first point.
                const int n = ClipPolygonByPlanes(pts, 3, planes, planeCount, scratch);
                if (n < 2)
                    continue;
                const int i0 = welder->FindOrAdd(pts[0]);
                int prev = welder->FindOrAdd(pts[1]);
                for (int m = 2; m < n; ++m)
                {
                    const int im = welder->FindOrAdd(pts[m]);
                    // Welding can make corners coincide, and such triangles are dropped. Indices
                    // are narrowed to 16 bits here; an index beyond that implies more than 0xFFFF
                    // vertices, and CarveTile then discards the whole result.
                    if (i0 != prev && prev != im && i0 != im && im <= 0xFFFF)
                    {
                        out->triangles.push_back(uint16_t(i0));
                        out->triangles.push_back(uint16_t(prev));
                        out->triangles.push_back(uint16_t(im));
                    }
                    prev = im;
                }
            }
        }
    };

    out.resize_initialized(dm.polys.size(), nullptr);
    std::fill(out.begin(), out.end(), nullptr);
    // One welder serves the meshes in turn: Init points it at the next vertex array and clears the
    // links of the one before.
    VertexWelder welder;
    Plane planes[6];
    Vector3f pts[6];
    for (size_t k = 0; k < dm.polys.size(); ++k)
    {
        const DynamicMesh::Poly& p = dm.polys[k];
        const DetailMesh::PolyDetail& src = mesh.polys[dm.sourcePolys[k]];
        if (p.status != 1 || p.vertexCount == src.vertexCount)
            continue;
        const int n = dm.GetPolygonPoints(int(k), pts);
        Vector3f lo = pts[0], hi = pts[0];
        for (int i = 0; i < n; ++i)
        {
            planes[i] = EdgePlaneXZ(pts[i], pts[(i + 1) % n]);
            lo = Min(lo, pts[i]);
            hi = Max(hi, pts[i]);
        }
        // Only x and z are widened, as the query ignores height.
        lo.x -= 2.0f * tolerance;
        lo.z -= 2.0f * tolerance;
        hi.x += 2.0f * tolerance;
        hi.z += 2.0f * tolerance;
        void* mem = AllocateWithLabel(sizeof(ClippedDetailMesh), kMemTempAlloc, 16, __FILE__, __LINE__);
        // Built by placement new on labelled memory, so plain delete would not match; the
        // destructor and the release are separate calls in FreeClippedDetailMeshes.
        ClippedDetailMesh* cm = new (mem) ClippedDetailMesh();
        cm->polygon = int32_t(k);
        welder.Init(cm->vertices, 64, tolerance);
        ClipCallback cb;
        cb.out = cm;
        cb.planes = planes;
        cb.planeCount = n;
        cb.welder = &welder;
        QueryDetailBVTree(mesh, src, lo, hi, cb);
        // The shift back to tile coordinates has to wait until the query is done: the welder files
        // vertices by position, so they must not move while triangles are still being added.
        for (Vector3f& v : cm->vertices)
            v = v + center;
        out[k] = cm;
    }
}

// Freed entries become null, so a second call on the same array does nothing.
void FreeClippedDetailMeshes(dynamic_array<ClippedDetailMesh*>& meshes)
{
    for (ClippedDetailMesh*& m : meshes)
        if (m != nullptr)
        {
            m->~ClippedDetailMesh();
            FreeWithLabel(m, kMemTempAlloc);
            m = nullptr;
        }
}

// ---- assembly ----

namespace
{
// Compared with squared distances: 1e-4 means that a vertex closer than 0.01 to an edge counts as
// lying on it.
float EdgeMaskLimit()
{
    static const float limit = 1e-4f;
    return limit;
}

// Gives the link value of an edge on the tile's border, or 0. Both ends must lie within 0.01 of
// the side, and the edge must run as it does in a polygon inside the tile: with boundsMax[0] = 10,
// going from (10,5) to (10,2) in x and z gives 0x8000. The high bit keeps these values apart from
// polygon links, which stay below 0x8000.
uint16_t BorderValue(const Vector3f& a, const Vector3f& b, const NavTileHeader& h)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    auto near = [](float p, float q, float bound)
    { return std::max(std::fabs(p - bound), std::fabs(q - bound)) < 0.01f; };
    if (dz < 0.0f && near(a.x, b.x, h.boundsMax[0]))
        return 0x8000;
    if (dx > 0.0f && near(a.z, b.z, h.boundsMax[2]))
        return 0x8002;
    if (dz > 0.0f && near(a.x, b.x, h.boundsMin[0]))
        return 0x8004;
    if (dx < 0.0f && near(a.z, b.z, h.boundsMin[2]))
        return 0x8006;
    return 0;
}
} // namespace

bool AssembleCarvedTile(unsigned char** outData, int32_t* outSize, const unsigned char* tile, const DynamicMesh& dm,
                        const dynamic_array<ClippedDetailMesh*>& clipped, const Vector3f& center)
{
    *outData = nullptr;
    *outSize = 0;
    // The first pass below counts and the later one writes. Both must pick the same branch for
    // each polygon, or the detail sections would run past the room reserved for them.
    const TileView t = ViewOf(tile);
    const size_t nv = dm.vertices.size(), np = dm.polys.size();
    size_t ndv = 0, ndt = 0;
    for (size_t k = 0; k < np; ++k)
    {
        const DynamicMesh::Poly& p = dm.polys[k];
        if (p.status == 1 && clipped[k] != nullptr)
        {
            ndv += clipped[k]->vertices.size();
            ndt += clipped[k]->triangles.size() / 3;
        }
        else if (p.status == 1)
            ndt += size_t(p.vertexCount - 2);
        else
        {
            ndv += t.details[dm.sourcePolys[k]].vertexCount;
            ndt += t.details[dm.sourcePolys[k]].triangleCount;
        }
    }
    // Section sizes in the order they are laid out below; 72 has to match sizeof header, by which
    // the write position advances. 4 vertices and one 4-cornered piece written as a fan take 72 +
    // 48 + 32 + 12 + 0 + 16 = 180 bytes.
    const size_t size = 72 + 12 * nv + 32 * np + 12 * np + 12 * ndv + 8 * ndt;
    if (size > size_t(INT32_MAX))
        return false;
    // On success the blob passes to the caller. On failure the outputs keep the null and 0 set at
    // the start.
    unsigned char* blob = static_cast<unsigned char*>(navAllocate(size));
    if (blob == nullptr)
        return false;
    // Polygons with fewer than 6 corners leave array slots unwritten, and zeroing gives those a
    // fixed value.
    std::memset(blob, 0, size);

    NavTileHeader header;
    std::memcpy(&header, t.header, sizeof header);
    header.polygonCount = int32_t(np);
    header.vertexCount = int32_t(nv);
    header.polyDetailCount = int32_t(np);
    header.detailVertexCount = int32_t(ndv);
    header.detailTriangleCount = int32_t(ndt);
    // The new tile has no tree section and size holds no room for one, so the count copied from
    // the source must go.
    header.treeNodeCount = 0;
    std::memcpy(blob, &header, sizeof header);
    unsigned char* at = blob + sizeof header;
    float* verts = reinterpret_cast<float*>(at);
    at += 12 * nv;
    NavTilePoly* polys = reinterpret_cast<NavTilePoly*>(at);
    at += 32 * np;
    NavTilePolyDetail* details = reinterpret_cast<NavTilePolyDetail*>(at);
    at += 12 * np;
    float* dverts = reinterpret_cast<float*>(at);
    at += 12 * ndv;
    NavTileDetailTriangle* dtris = reinterpret_cast<NavTileDetailTriangle*>(at);

    for (size_t i = 0; i < nv; ++i)
    {
        const Vector3f w = dm.vertices[i] + center;
        verts[i * 3] = w.x;
        verts[i * 3 + 1] = w.y;
        verts[i * 3 + 2] = w.z;
    }
    const float limit = EdgeMaskLimit();
    uint32_t vb = 0, tb = 0;
    for (size_t k = 0; k < np; ++k)
    {
        const DynamicMesh::Poly& p = dm.polys[k];
        const NavTilePoly& src = t.polys[dm.sourcePolys[k]];
        NavTilePoly& out = polys[k];
        const int n = p.vertexCount;
        for (int j = 0; j < n; ++j)
        {
            out.vertexIndices[j] = p.vertices[j];
            out.neighbours[j] = p.neighbours[j];
        }
        out.vertexCount = uint8_t(n);
        out.area = src.area;
        // Shifting by 32 or more would be undefined for a 32-bit value, hence the check. Area 3
        // gives 8.
        out.areaFlags = src.area < 32 ? (1u << src.area) : 0u;
        // Only edges without a neighbour can be border edges. The test reads the finished verts,
        // which are in the same coordinates as the header's bounds; the centred vertices of dm
        // would not match.
        for (int j = 0; j < n; ++j)
            if (out.neighbours[j] == 0)
                out.neighbours[j] = BorderValue(At(verts, p.vertices[j]), At(verts, p.vertices[(j + 1) % n]), header);

        NavTilePolyDetail& d = details[k];
        const ClippedDetailMesh* m = clipped[k];
        if (p.status == 1 && m != nullptr)
        {
            d.vertexBase = vb;
            d.vertexCount = uint16_t(m->vertices.size());
            d.triangleBase = tb;
            d.triangleCount = uint16_t(m->triangles.size() / 3);
            dynamic_array<uint8_t> masks(m->vertices.size(), 0, kMemTempAlloc);
            for (size_t q = 0; q < m->vertices.size(); ++q)
            {
                const Vector3f& v = m->vertices[q];
                dverts[(vb + q) * 3] = v.x;
                dverts[(vb + q) * 3 + 1] = v.y;
                dverts[(vb + q) * 3 + 2] = v.z;
                // Bit j records that the vertex lies on the edge from corner j to the next one. A
                // vertex at a corner gets the bits of both its edges, and at most 6 edges fit the
                // 8 bits.
                for (int j = 0; j < n; ++j)
                {
                    float s;
                    const Vector3f a = At(verts, p.vertices[j]), b = At(verts, p.vertices[(j + 1) % n]);
                    if (segmentDistanceSqr2D(&v.x, &a.x, &b.x, s) < limit)
                        masks[q] |= uint8_t(1u << j);
                }
            }
            for (size_t tri = 0; tri < m->triangles.size() / 3; ++tri)
            {
                const uint16_t i0 = m->triangles[tri * 3], i1 = m->triangles[tri * 3 + 1],
                               i2 = m->triangles[tri * 3 + 2];
                NavTileDetailTriangle& o = dtris[tb + tri];
                // Local numbering starts with the polygon's n corners, so detail vertex 2 of a
                // 4-cornered polygon becomes 6.
                o.vertices[0] = uint16_t(i0 + n);
                o.vertices[1] = uint16_t(i1 + n);
                o.vertices[2] = uint16_t(i2 + n);
                // A triangle side is on the polygon's border when its ends share an edge bit.
                // Asking for a common bit, not just for two non-zero masks, leaves a side unmarked
                // that crosses from one edge to another.
                o.edgeFlags = uint16_t(((masks[i0] & masks[i1]) ? 1 : 0) | ((masks[i1] & masks[i2]) ? 4 : 0) |
                                       ((masks[i2] & masks[i0]) ? 16 : 0));
            }
        }
        else if (p.status == 1)
        {
            d.vertexBase = 0;
            d.vertexCount = 0;
            d.triangleBase = tb;
            d.triangleCount = uint16_t(n - 2);
            // A fan from corner 0. Its middle side is a polygon edge in each triangle (4), the
            // first side only in the first triangle (1), the last side only in the last (16). Four
            // corners give the flags 5 and 20, three corners give 21.
            for (int i = 0; i < n - 2; ++i)
            {
                NavTileDetailTriangle& o = dtris[tb + i];
                o.vertices[0] = 0;
                o.vertices[1] = uint16_t(i + 1);
                o.vertices[2] = uint16_t(i + 2);
                o.edgeFlags = uint16_t(4 | (i == 0 ? 1 : 0) | (i == n - 3 ? 16 : 0));
            }
        }
        else
        {
            const NavTilePolyDetail& sd = t.details[dm.sourcePolys[k]];
            d.vertexBase = vb;
            d.triangleBase = tb;
            d.vertexCount = sd.vertexCount;
            d.triangleCount = sd.triangleCount;
            // Copied without adding the centre, because the source tile's detail vertices were
            // never shifted. Triangle indices count within their polygon, so only the two bases
            // change.
            std::memcpy(dverts + size_t(vb) * 3, t.detailVertices + size_t(sd.vertexBase) * 3,
                        size_t(sd.vertexCount) * 12);
            std::memcpy(dtris + tb, t.detailTriangles + sd.triangleBase, size_t(sd.triangleCount) * 8);
        }
        vb += d.vertexCount;
        tb += d.triangleCount;
    }
    *outData = blob;
    *outSize = int32_t(size);
    return true;
}

namespace
{
// Per shape: its hull, the candidate polygons its grown bounds touch, their
// groups joined through inner edges, and each group's footprint planes.
void BuildDetailHulls(dynamic_array<DynamicMesh::DetailHull>& hulls, const DetailMesh& detail,
                      const unsigned char* tileData, const NavMeshCarveShape* shapes, int shapeCount, const Vector3f& c,
                      float h, float r)
{
    // Footprints: what of each reported triangle lies inside the hull, welded.
    class ClipCallback : public QueryDetailBVTreeCallback
    {
    public:
        const dynamic_array<Plane>* planes = nullptr;
        VertexWelder* welder = nullptr;
        // Set here but reset by the caller before each polygon, while the welder gathers points
        // over the whole group.
        bool touched = false;

        void process(const DetailMesh& mesh, const DetailMesh::PolyDetail& poly, const int32_t* tris,
                     int count) override
        {
            Vector3f pts[kCarveMaxCutVertices], scratch[kCarveMaxCutVertices];
            for (int i = 0; i < count; ++i)
            {
                const uint16_t* t = &mesh.triangles[size_t(tris[i]) * 4];
                for (int k = 0; k < 3; ++k)
                    pts[k] = mesh.vertices[poly.vertexStart + t[k]];
                const int n = ClipPolygonByPlanes(pts, 3, planes->data(), int(planes->size()), scratch);
                for (int k = 0; k < n; ++k)
                    welder->FindOrAdd(pts[k]);
                if (n > 0)
                    touched = true;
            }
        }
    };

    const TileView t = ViewOf(tileData);
    const int np = t.header->polygonCount;
    dynamic_array<Plane> planes(kMemTempAlloc);
    planes.reserve(32);
    dynamic_array<uint8_t> state(size_t(np), 0, kMemTempAlloc);
    dynamic_array<int32_t> stack(kMemTempAlloc);
    stack.reserve(size_t(np));
    dynamic_array<Vector3f> welded(kMemTempAlloc);
    welded.reserve(32);
    VertexWelder welder;
    welder.Init(welded, 64, 0.01f);
    dynamic_array<Vector2f> points(kMemTempAlloc), outline(kMemTempAlloc);
    points.reserve(32);
    // Each polygon's box over its detail mesh vertices.
    dynamic_array<Vector3f> polyMin(size_t(np), kMemTempAlloc), polyMax(size_t(np), kMemTempAlloc);
    for (int p = 0; p < np; ++p)
    {
        const DetailMesh::PolyDetail& d = detail.polys[p];
        Vector3f lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (int i = 0; i < d.vertexCount; ++i)
        {
            lo = Min(lo, detail.vertices[d.vertexStart + i]);
            hi = Max(hi, detail.vertices[d.vertexStart + i]);
        }
        polyMin[p] = lo;
        polyMax[p] = hi;
    }

    for (int si = 0; si < shapeCount; ++si)
    {
        const NavMeshCarveShape& shape = shapes[si];
        bool built = false;
        if (shape.shape == kCarveShapeCapsule)
            built = BuildCapsuleHull(planes, shape, c, h, r);
        else if (shape.shape == kCarveShapeBox)
            built = BuildBoxHull(planes, shape, c, h, r);
        if (!built)
            continue;
        // Sideways the bounds grow by 1.415 times r, so 0.5 adds 0.7075; they grow downwards by
        // 1.415 times h and not upwards. This only picks candidates, and the hull's planes decide
        // what is really inside.
        const Vector3f emin(shape.bounds.min.x - c.x - 1.415f * r, shape.bounds.min.y - c.y - 1.415f * h,
                            shape.bounds.min.z - c.z - 1.415f * r);
        const Vector3f emax(shape.bounds.max.x - c.x + 1.415f * r, shape.bounds.max.y - c.y,
                            shape.bounds.max.z - c.z + 1.415f * r);
        // 0 is out of reach, 1 a candidate, 2 already placed in a group. Rebuilt for each shape,
        // so a polygon can belong to groups of several shapes.
        for (int p = 0; p < np; ++p)
            state[p] = BoxesIntersect(polyMin[p], polyMax[p], emin, emax) ? 1 : 0;
        for (int start = 0; start < np; ++start)
        {
            if (state[start] != 1)
                continue;
            DynamicMesh::DetailHull& group = hulls.emplace_back();
            state[start] = 2;
            stack.clear();
            stack.push_back(start);
            while (!stack.empty())
            {
                const int32_t cur = stack.back();
                stack.pop_back();
                group.polys.push_back(cur);
                const NavTilePoly& poly = t.polys[cur];
                for (int s = 0; s < poly.vertexCount; ++s)
                {
                    const uint16_t v = poly.neighbours[s];
                    // 0 means no neighbour and values above 0x7FFF mark the tile border; the rest
                    // are polygon numbers plus one.
                    if (v < 1 || v > 0x7FFF || v - 1 >= np)
                        continue;
                    if (state[v - 1] == 1)
                    {
                        // Marked when pushed instead of when popped, so a polygon enters the stack
                        // once even if several neighbours reach it.
                        state[v - 1] = 2;
                        stack.push_back(v - 1);
                    }
                }
            }
            // The footprint: what of the group's surface lies inside the hull.
            welder.Clear();
            ClipCallback cb;
            cb.planes = &planes;
            cb.welder = &welder;
            // Boxes chose the candidates, so those with no part of a triangle inside the hull
            // leave the group here. i stays after a removal because another polygon was swapped
            // into its place.
            for (size_t i = 0; i < group.polys.size();)
            {
                cb.touched = false;
                QueryDetailBVTree(detail, detail.polys[group.polys[i]], emin, emax, cb);
                if (cb.touched)
                    ++i;
                else
                    group.polys.erase_swap_back(group.polys.begin() + i);
            }
            if (welded.empty())
            {
                // The group remains in hulls, but ClipPolys passes over groups without polygons.
                group.polys.clear();
                continue;
            }
            points.clear();
            for (const Vector3f& w : welded)
                points.push_back(Vector2f(w.x, w.z));
            // Height is dropped and one convex outline is laid around the points, so hollows
            // between the parts of a footprint are cut out as well.
            ConvexHull2D(outline, points);
            SimplifyPolygon(outline, 0.01f);
            if (outline.size() < 3 || outline.size() > size_t(kCarveMaxHullPlanes))
            {
                group.polys.clear();
                continue;
            }
            for (size_t i = 0; i < outline.size(); ++i)
            {
                const Vector2f& a = outline[i];
                const Vector2f& b = outline[(i + 1) % outline.size()];
                // The outline has to run the same way round as the tile's polygons. Otherwise the
                // normals would point inwards and the clipping would take the outside for the
                // inside.
                group.planes.push_back(EdgePlaneXZ(Vector3f(a.x, 0.0f, a.y), Vector3f(b.x, 0.0f, b.y)));
            }
        }
    }
}
} // namespace

// ---- the call ----

int32_t CarveTile(unsigned char** outData, int32_t* outSize, const unsigned char* tileData, size_t tileDataSize,
                  int shapeCount, const NavMeshCarveShape* shapes, float walkableHeight, float walkableRadius,
                  float tileSize)
{
    *outData = nullptr;
    *outSize = 0;
    if (shapeCount <= 0 || shapes == nullptr)
        return CarveStatusUnchanged;
    if (tileData == nullptr || tileDataSize < sizeof(NavTileHeader))
        return CarveStatusBadData;
    NavTileHeader header;
    std::memcpy(&header, tileData, sizeof header);
    if (header.magic != NAV_TILE_MAGIC || header.version != NAV_TILE_VERSION)
        return CarveStatusBadData;
    // Everything below reads the blob in place: it must be whole and sound.
    const NavTileLayout layout = ComputeNavTileLayout(header);
    if (!layout.valid || layout.total != tileDataSize || header.polyDetailCount != header.polygonCount ||
        NavFailed(ValidateNavTileContents(tileData, tileDataSize)))
        return CarveStatusBadData;
    // The weld tolerance is derived from tileSize, so it has to be positive and finite; the
    // outputs stay null and 0 here.
    if (!std::isfinite(walkableHeight) || !std::isfinite(walkableRadius) || !std::isfinite(tileSize) ||
        !(tileSize > 0.0f))
        return CarveStatusUnchanged;

    const TileView t = ViewOf(tileData);
    // Coordinates around the centre are small, which leaves floats more precision for the cuts.
    // The centre is added back when the detail meshes and the tile are finished.
    const Vector3f c = (Vector3f(header.boundsMin[0], header.boundsMin[1], header.boundsMin[2]) +
                        Vector3f(header.boundsMax[0], header.boundsMax[1], header.boundsMax[2])) *
                       0.5f;
    DetailMesh detail;
    detail.Build(tileData, c);

    const int np = header.polygonCount;
    dynamic_array<DynamicMesh::DetailHull> hulls(kMemTempAlloc);
    BuildDetailHulls(hulls, detail, tileData, shapes, shapeCount, c, walkableHeight, walkableRadius);

    DynamicMesh dm(tileSize);
    dm.Reserve(header.vertexCount, np);
    // Vertex i must get index i, since the polygons below bring their indices from the tile.
    // AddVertex guarantees that because it does not merge.
    for (int32_t i = 0; i < header.vertexCount; ++i)
        dm.AddVertex(At(t.vertices, size_t(i)) - c);
    for (int p = 0; p < np; ++p)
        dm.AddTilePolygon(t.polys[p], p);
    if (!dm.ClipPolys(hulls))
        return CarveStatusUnchanged;
    // Built with a null blob and size 0 means that carving left nothing of the tile.
    if (dm.polys.empty())
        return CarveStatusBuilt;

    // Heights of the vertices the pieces use, from the last piece's source.
    dynamic_array<int32_t> sourceOf(dm.vertices.size(), -1, kMemTempAlloc);
    // Has to happen before Cleanup, which renumbers the vertices. Input polygons sharing a vertex
    // with a piece get the new height too, so the surfaces stay joined.
    for (size_t k = 0; k < dm.polys.size(); ++k)
        if (dm.polys[k].status == 1)
            for (int i = 0; i < dm.polys[k].vertexCount; ++i)
                sourceOf[dm.polys[k].vertices[i]] = dm.sourcePolys[k];
    for (size_t v = 0; v < dm.vertices.size(); ++v)
        if (sourceOf[v] >= 0)
            dm.vertices[v].y = PickDetailPolyHeight(detail, sourceOf[v], dm.vertices[v]);

    // The height changes left the welder's links out of date, and Cleanup rebuilds them. It can
    // also remove polygons, so both the limits and the empty case are tested again below.
    dm.Cleanup();
    if (dm.Overflowed())
        return CarveStatusUnchanged;
    if (dm.polys.empty())
        return CarveStatusBuilt;

    dynamic_array<ClippedDetailMesh*> clipped(kMemTempAlloc);
    ClipDetailMeshes(clipped, dm, detail, c, dm.weldTolerance);
    // Detail counts are 16-bit per polygon, indices past the polygon's own vertices too.
    for (size_t k = 0; k < clipped.size(); ++k)
        if (clipped[k] != nullptr && (clipped[k]->vertices.size() + dm.polys[k].vertexCount > 0xFFFF ||
                                      clipped[k]->triangles.size() / 3 > 0xFFFF))
        {
            FreeClippedDetailMeshes(clipped);
            return CarveStatusUnchanged;
        }
    // Fails when the allocation does or when the tile would exceed INT32_MAX bytes; both are
    // reported as out of memory. The detail meshes have been copied by then, so they are freed
    // either way.
    const bool ok = AssembleCarvedTile(outData, outSize, tileData, dm, clipped, c);
    FreeClippedDetailMeshes(clipped);
    return ok ? CarveStatusBuilt : CarveStatusOutOfMemory;
}
