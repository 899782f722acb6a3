/*
 * Computes where the sections of a tile blob lie, reverses their byte order in place and checks
 * their contents. All section offsets come from the header's counts, so the header has to be in
 * machine order before the sections are swapped or validated. Loading from a file therefore runs
 * the header swap first and the section swap second. Validation copies each record out of the blob
 * into a local before reading its fields, so it does not depend on the blob's alignment.
 */
#include "Runtime/Navigation/NavTileData.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
inline void Swap16(unsigned char* p)
{
    unsigned char t = p[0];
    p[0] = p[1];
    p[1] = t;
}
inline void Swap32(unsigned char* p)
{
    unsigned char t0 = p[0], t1 = p[1];
    p[0] = p[3];
    p[1] = p[2];
    p[2] = t1;
    p[3] = t0;
}
inline uint32_t Load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline bool Finite(float f)
{
    // NaN fails the first comparison; an infinity fails the second, because infinity minus itself
    // is NaN.
    return f == f && f - f == 0.0f;
}
} // namespace

NavTileLayout ComputeNavTileLayout(const NavTileHeader& h)
{
    NavTileLayout l{};
    l.valid = h.polygonCount >= 0 && h.vertexCount >= 0 && h.polyDetailCount >= 0 && h.detailVertexCount >= 0 &&
              h.detailTriangleCount >= 0 && h.treeNodeCount >= 0;
    // Negative counts still get a layout (larger than any real blob) so the
    // size check refuses them too.
    auto n = [](int32_t c) { return uint64_t(uint32_t(c)); };
    l.vertices = sizeof(NavTileHeader);
    // Each offset is the previous one plus that section's bytes. With 4 vertices, 1 polygon, 1
    // detail, 2 detail triangles and nothing else, the offsets run 72, 120, 152, 164, 164, 180 and
    // the total is 180. A count of -1 enters as 4294967295, which alone adds over 51 billion
    // bytes.
    l.polygons = l.vertices + 12 * n(h.vertexCount);
    l.polyDetails = l.polygons + 32 * n(h.polygonCount);
    l.detailVertices = l.polyDetails + 12 * n(h.polyDetailCount);
    l.detailTriangles = l.detailVertices + 12 * n(h.detailVertexCount);
    l.treeNodes = l.detailTriangles + 8 * n(h.detailTriangleCount);
    l.total = l.treeNodes + 16 * n(h.treeNodeCount);
    return l;
}

bool dtNavMeshHeaderSwapEndian(unsigned char* data, size_t size)
{
    if (data == nullptr || size < sizeof(NavTileHeader))
        return false;
    uint32_t magic = Load32(data);
    uint32_t version = Load32(data + 4);
    // The magic tells which order the header is in now, and the version must agree with that order
    // before any byte is changed.
    if (magic == NAV_TILE_MAGIC)
    {
        if (version != uint32_t(NAV_TILE_VERSION))
            return false;
    }
    else if (magic == NAV_TILE_MAGIC_SWAPPED)
    {
        // This is version 16 (0x00000010) with its four bytes reversed.
        if (version != 0x10000000u)
            return false;
    }
    else
        return false;
    // Every header field, floats included, is four bytes wide, so one loop over words covers them
    // all.
    for (size_t i = 0; i < sizeof(NavTileHeader); i += 4)
        Swap32(data + i);
    return true;
}

bool dtNavMeshDataSwapEndian(unsigned char* data, size_t size)
{
    if (data == nullptr || size < sizeof(NavTileHeader))
        return false;
    NavTileHeader h;
    std::memcpy(&h, data, sizeof(h));
    // In the other byte order the counts below would be misread, so an unswapped header is refused
    // here.
    if (h.magic != NAV_TILE_MAGIC || h.version != NAV_TILE_VERSION)
        return false;
    NavTileLayout l = ComputeNavTileLayout(h);
    // Checked before the first write. A blob with extra bytes at its end passes, gets its sections
    // swapped and still returns false at the last line.
    if (!l.valid || l.total > size)
        return false;
    unsigned char* p = data + l.vertices;
    for (int32_t i = 0; i < h.vertexCount * 3; ++i, p += 4)
        Swap32(p);
    p = data + l.polygons;
    for (int32_t i = 0; i < h.polygonCount; ++i, p += sizeof(NavTilePoly))
    {
        // Six vertex indices and six neighbour codes are 16 bits each; the 32-bit areaFlags follow
        // at byte 24. The last four bytes are single-byte fields and stay as they are.
        for (int k = 0; k < 12; ++k)
            Swap16(p + 2 * k);
        Swap32(p + 24);
    }
    p = data + l.polyDetails;
    for (int32_t i = 0; i < h.polyDetailCount; ++i, p += sizeof(NavTilePolyDetail))
    {
        Swap32(p);
        Swap32(p + 4);
        Swap16(p + 8);
        Swap16(p + 10);
    }
    p = data + l.detailVertices;
    for (int32_t i = 0; i < h.detailVertexCount * 3; ++i, p += 4)
        Swap32(p);
    p = data + l.detailTriangles;
    for (int32_t i = 0; i < h.detailTriangleCount * 4; ++i, p += 2)
        Swap16(p);
    p = data + l.treeNodes;
    for (int32_t i = 0; i < h.treeNodeCount; ++i, p += sizeof(NavTileBVNode))
    {
        for (int k = 0; k < 6; ++k)
            Swap16(p + 2 * k);
        Swap32(p + 12);
    }
    return l.total == size;
}

NavStatus ValidateNavTileContents(const unsigned char* data, size_t size)
{
    const NavStatus bad = kNavFailure | kNavInvalidParam;
    if (data == nullptr || size < sizeof(NavTileHeader))
        return bad;
    NavTileHeader h;
    std::memcpy(&h, data, sizeof(h));
    NavTileLayout l = ComputeNavTileLayout(h);
    if (!l.valid || l.total != size)
        return bad;
    // Polygon indices of a reference have 16 bits; details are one per polygon.
    if (h.polygonCount > 0x10000 || h.polyDetailCount != h.polygonCount || h.vertexCount > 0x10000)
        return bad;
    for (int a = 0; a < 3; ++a)
        if (!Finite(h.boundsMin[a]) || !Finite(h.boundsMax[a]) || h.boundsMin[a] > h.boundsMax[a])
            return bad;
    if (!Finite(h.treeQuantFactor) || h.treeQuantFactor < 0.0f)
        return bad;

    for (int32_t i = 0; i < h.polygonCount; ++i)
    {
        NavTilePoly poly;
        std::memcpy(&poly, data + l.polygons + uint64_t(i) * sizeof(poly), sizeof(poly));
        // Areas stop at 31 because areaFlags has 32 bits, one for each area.
        if (poly.vertexCount < 3 || poly.vertexCount > NAV_TILE_MAX_POLY_VERTICES || poly.area >= 32)
            return bad;
        for (int k = 0; k < poly.vertexCount; ++k)
        {
            if (poly.vertexIndices[k] >= h.vertexCount)
                return bad;
            uint16_t nei = poly.neighbours[k];
            if (nei & NAV_TILE_BORDER_EDGE)
            {
                // A border code may use only its low byte, up to 7: 0x8007 passes, 0x8008 and
                // 0x8107 fail. Other codes are 0 or a polygon number counted from 1, which is why
                // a code equal to polygonCount is accepted.
                if ((nei & 0x7F00) != 0 || (nei & 0xFF) > 7)
                    return bad;
            }
            else if (nei != 0 && int32_t(nei) > h.polygonCount)
                return bad;
        }
        NavTilePolyDetail detail;
        std::memcpy(&detail, data + l.polyDetails + uint64_t(i) * sizeof(detail), sizeof(detail));
        // The sum is taken in 64 bits, so a base near the 32-bit limit cannot wrap round to a
        // small value.
        if (uint64_t(detail.vertexBase) + detail.vertexCount > uint64_t(h.detailVertexCount) ||
            uint64_t(detail.triangleBase) + detail.triangleCount > uint64_t(h.detailTriangleCount))
            return bad;
        for (int t = 0; t < detail.triangleCount; ++t)
        {
            NavTileDetailTriangle tri;
            std::memcpy(&tri, data + l.detailTriangles + (uint64_t(detail.triangleBase) + t) * sizeof(tri),
                        sizeof(tri));
            // Indices below the polygon's vertexCount name its own corners, the rest its extra
            // detail points. A quad with 2 detail points allows 0 to 5.
            for (int k = 0; k < 3; ++k)
                if (tri.vertices[k] >= poly.vertexCount + detail.vertexCount)
                    return bad;
        }
    }
    for (int32_t i = 0; i < h.treeNodeCount; ++i)
    {
        // An index of zero or more is a leaf's polygon; a negative one is the distance to skip
        // ahead past the subtree. The skip may land one past the last node: with 8 nodes, node 3
        // may hold -5 but not -6.
        NavTileBVNode node;
        std::memcpy(&node, data + l.treeNodes + uint64_t(i) * sizeof(node), sizeof(node));
        if (node.index >= 0)
        {
            if (node.index >= h.polygonCount)
                return bad;
        }
        else if (int64_t(i) - int64_t(node.index) > int64_t(h.treeNodeCount))
            return bad;
    }
    return kNavSuccess;
}

void SwapNavTileBlobFromFile(unsigned char* data, size_t size)
{
    if (size == 0)
        return;
    // The section swap depends on the counts this step has just reversed. A header refused here is
    // refused there too, so such a blob logs both messages.
    if (!dtNavMeshHeaderSwapEndian(data, size))
        WriteLogMessage("!dtNavMeshHeaderSwapEndian (&data[0])", 0, "", 0, kLogError);
    if (!dtNavMeshDataSwapEndian(data, size))
        WriteLogMessage("!dtNavMeshDataSwapEndian (&data[0], data.size ())", 0, "", 0, kLogError);
}
