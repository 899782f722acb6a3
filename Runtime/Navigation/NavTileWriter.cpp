/*
 * Builds a tile blob by collecting polygons, details and tree nodes in separate vectors and then
 * copying them into one buffer. The section counts become known along the way, and the layout may
 * be computed only once all of them are in the header. Subdivide produces the tree in the order in
 * which it is stored, and NavFanTriangles fills in for polygons without detail triangles. Vertex
 * indices of the input must lie inside its vertex array, since the tree step reads through them.
 */
#include "Runtime/Navigation/NavTileWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
// A polygon's quantised box; the polygon number travels with it because sorting changes the order.
struct BoundsItem
{
    uint16_t bmin[3], bmax[3];
    int32_t polygon;
};

// Appends the subtree for items begin to end (exclusive), parent before children. The range must
// hold at least one item, or the recursion would not end. Three items give five nodes: the root
// holds -5, node 1 is a leaf, node 2 holds -3 and nodes 3 and 4 are its leaves.
void Subdivide(std::vector<BoundsItem>& items, int begin, int end, std::vector<NavTileBVNode>& nodes)
{
    // The position is kept because the recursive calls may reallocate the vector and leave the
    // node reference dangling.
    int at = int(nodes.size());
    nodes.push_back(NavTileBVNode{});
    NavTileBVNode& node = nodes.back();
    if (end - begin == 1)
    {
        std::memcpy(node.quantMin, items[begin].bmin, sizeof(node.quantMin));
        std::memcpy(node.quantMax, items[begin].bmax, sizeof(node.quantMax));
        node.index = items[begin].polygon;
        return;
    }
    uint16_t mn[3] = {0xFFFF, 0xFFFF, 0xFFFF}, mx[3] = {0, 0, 0};
    for (int i = begin; i < end; ++i)
        for (int a = 0; a < 3; ++a)
        {
            mn[a] = std::min(mn[a], items[i].bmin[a]);
            mx[a] = std::max(mx[a], items[i].bmax[a]);
        }
    std::memcpy(node.quantMin, mn, sizeof(mn));
    std::memcpy(node.quantMax, mx, sizeof(mx));
    // Split the longer horizontal axis at the median.
    int axis = (mx[0] - mn[0]) >= (mx[2] - mn[2]) ? 0 : 2;
    // Minimum plus maximum is twice the box centre, so halving is not needed for ordering. The sum
    // is computed as int and cannot wrap at 16 bits.
    std::sort(items.begin() + begin, items.begin() + end,
              [axis](const BoundsItem& l, const BoundsItem& r)
              { return l.bmin[axis] + l.bmax[axis] < r.bmin[axis] + r.bmax[axis]; });
    // With two or more items both halves are non-empty.
    int mid = begin + (end - begin) / 2;
    Subdivide(items, begin, mid, nodes);
    Subdivide(items, mid, end, nodes);
    // The node count has grown by the whole subtree, so the difference is its size including this
    // node. Adding that to the position gives the next node outside the subtree.
    nodes[size_t(at)].index = -(int32_t(nodes.size()) - at);
}

uint16_t QuantiseFloor(float v)
{
    // Written as a negated test so that NaN also becomes 0.
    if (!(v > 0.0f))
        return 0;
    // The clamp has to precede the cast, as converting an out-of-range float to an integer is
    // undefined.
    return v >= 65535.0f ? 65535 : uint16_t(v);
}
} // namespace

void NavFanTriangles(int vertexCount, std::vector<NavTileDetailTriangle>& out)
{
    out.clear();
    for (int k = 0; k + 2 < vertexCount; ++k)
    {
        NavTileDetailTriangle t{};
        t.vertices[0] = 0;
        t.vertices[1] = uint16_t(k + 1);
        t.vertices[2] = uint16_t(k + 2);
        // The edge between corners k+1 and k+2 lies on the outline in every triangle, the edge
        // leaving corner 0 only in the first, the edge returning to it only in the last. A quad
        // gets 5 and 20, a single triangle 21.
        t.edgeFlags = uint16_t(4 | (k == 0 ? 1 : 0) | (k + 3 == vertexCount ? 16 : 0));
        out.push_back(t);
    }
}

dynamic_array<uint8_t> WriteNavTile(const NavTileInput& in, MemLabelIdentifier label)
{
    NavTileHeader h{};
    h.magic = NAV_TILE_MAGIC;
    h.version = NAV_TILE_VERSION;
    h.tileX = in.tileX;
    h.tileY = in.tileY;
    h.reserved = in.reserved;
    h.polygonCount = int32_t(in.polygons.size());
    h.vertexCount = int32_t(in.vertices.size() / 3);
    h.polyDetailCount = h.polygonCount;
    std::memcpy(h.boundsMin, in.boundsMin, sizeof(h.boundsMin));
    std::memcpy(h.boundsMax, in.boundsMax, sizeof(h.boundsMax));
    h.treeQuantFactor = in.treeQuantFactor;

    std::vector<NavTilePoly> polys;
    std::vector<NavTilePolyDetail> details;
    std::vector<float> detailVertices;
    std::vector<NavTileDetailTriangle> triangles, fan;
    for (const NavTilePolygonInput& p : in.polygons)
    {
        NavTilePoly poly{};
        std::memcpy(poly.vertexIndices, p.vertices, sizeof(poly.vertexIndices));
        std::memcpy(poly.neighbours, p.neighbours, sizeof(poly.neighbours));
        poly.vertexCount = p.vertexCount;
        poly.area = p.area;
        // Shifting by 32 or more is undefined, so such an area gets no flag;
        // ValidateNavTileContents refuses it.
        poly.areaFlags = p.area < 32 ? 1u << p.area : 0u;
        polys.push_back(poly);

        NavTilePolyDetail d{};
        // Both bases are taken before this polygon's data is appended, so they point at its first
        // entry. They count points and triangles, not floats or bytes.
        d.vertexBase = uint32_t(detailVertices.size() / 3);
        d.triangleBase = uint32_t(triangles.size());
        d.vertexCount = uint16_t(p.detailVertices.size() / 3);
        detailVertices.insert(detailVertices.end(), p.detailVertices.begin(), p.detailVertices.end());
        const std::vector<NavTileDetailTriangle>* tris = &p.detailTriangles;
        // The fan vector is reused for each polygon, so its contents are copied into triangles
        // before the next round.
        if (tris->empty())
        {
            NavFanTriangles(p.vertexCount, fan);
            tris = &fan;
        }
        d.triangleCount = uint16_t(tris->size());
        triangles.insert(triangles.end(), tris->begin(), tris->end());
        details.push_back(d);
    }
    h.detailVertexCount = int32_t(detailVertices.size() / 3);
    h.detailTriangleCount = int32_t(triangles.size());

    std::vector<NavTileBVNode> nodes;
    if (in.buildTree && !in.polygons.empty())
    {
        std::vector<BoundsItem> items;
        for (size_t i = 0; i < in.polygons.size(); ++i)
        {
            const NavTilePolygonInput& p = in.polygons[i];
            float mn[3], mx[3];
            for (int a = 0; a < 3; ++a)
                mn[a] = mx[a] = in.vertices[p.vertices[0] * 3 + a];
            for (int k = 1; k < p.vertexCount; ++k)
                for (int a = 0; a < 3; ++a)
                {
                    float v = in.vertices[p.vertices[k] * 3 + a];
                    mn[a] = std::min(mn[a], v);
                    mx[a] = std::max(mx[a], v);
                }
            BoundsItem item{};
            for (int a = 0; a < 3; ++a)
            {
                // Minima round down and maxima round up, so the quantised box does not shrink: 2.3
                // becomes 2 as a minimum and 3 as a maximum, while 3.0 stays 3.
                item.bmin[a] = QuantiseFloor((mn[a] - in.boundsMin[a]) * in.treeQuantFactor);
                item.bmax[a] = QuantiseFloor((mx[a] - in.boundsMin[a]) * in.treeQuantFactor + 0.999f);
            }
            item.polygon = int32_t(i);
            items.push_back(item);
        }
        Subdivide(items, 0, int(items.size()), nodes);
        // Three polygons take five nodes, and this one makes six; the root's skip of 5 lands on
        // it.
        nodes.push_back(NavTileBVNode{}); // the trailing node, never visited
    }
    h.treeNodeCount = int32_t(nodes.size());

    NavTileLayout l = ComputeNavTileLayout(h);
    dynamic_array<uint8_t> blob(label);
    blob.resize_initialized(size_t(l.total), 0);
    std::memcpy(blob.data(), &h, sizeof(h));
    auto put = [&](uint64_t offset, const void* src, size_t bytes)
    {
        // An empty vector may return a null pointer, which memcpy does not allow even for zero
        // bytes.
        if (bytes > 0)
            std::memcpy(blob.data() + offset, src, bytes);
    };
    put(l.vertices, in.vertices.data(), sizeof(float) * size_t(h.vertexCount) * 3);
    put(l.polygons, polys.data(), sizeof(NavTilePoly) * polys.size());
    put(l.polyDetails, details.data(), sizeof(NavTilePolyDetail) * details.size());
    put(l.detailVertices, detailVertices.data(), sizeof(float) * detailVertices.size());
    put(l.detailTriangles, triangles.data(), sizeof(NavTileDetailTriangle) * triangles.size());
    put(l.treeNodes, nodes.data(), sizeof(NavTileBVNode) * nodes.size());
    return blob;
}
