// Links across tile borders: polygons of two tiles of one surface are
// matched by the overlap of their border edges and the agreement of their
// heights along them, from the detail vertices on each edge.

#include <cstring>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMeshInternal.h"

namespace
{
// These size the local buffers: an edge gathers up to 64 points, is thinned to 16 for matching,
// and takes at most 4 neighbours per target tile.
enum
{
    kMaxEdgePoints = 64,
    kMaxReducedPoints = 16,
    kMaxBorderNeighbours = 4,
};

// Index of the coordinate that varies along a border edge: z for sides 0 and 4, x otherwise.
// FixedAxis gives the one across the border, on which both edges must agree.
inline int RunningAxis(int side)
{
    return (side == 0 || side == 4) ? 2 : 0;
}
inline int FixedAxis(int side)
{
    return (side == 0 || side == 4) ? 0 : 2;
}
inline bool StraightSide(int side)
{
    return side == 0 || side == 2 || side == 4 || side == 6;
}
inline float Clamp01(float t)
{
    // Written as a negated test so that NaN also becomes 0.
    if (!(t >= 0.0f))
        return 0.0f;
    return t > 1.0f ? 1.0f : t;
}
} // namespace

// Reduces edge points to pairs of running coordinate and height, in ascending order. Sides without
// a single running axis get zeros.
void edgeProfile(const float* points, int count, int side, float* outPairs)
{
    if (!StraightSide(side))
    {
        std::memset(outPairs, 0, sizeof(float) * 2 * size_t(count));
        return;
    }
    int r = RunningAxis(side);
    // The two polygons at a border can walk it in opposite directions; turning a descending edge
    // round lets their profiles be compared piece by piece.
    bool forward = count < 1 || points[r] < points[(count - 1) * 3 + r];
    for (int i = 0; i < count; ++i)
    {
        const float* p = &points[(forward ? i : count - 1 - i) * 3];
        outPairs[i * 2] = p[r];
        outPairs[i * 2 + 1] = p[1];
    }
}

// Collects the corners of an edge and the detail vertices lying on it, ordered from the first
// corner to the second, and returns their count. outPoints needs room for max points, and for two
// at the least, since both corners are always kept.
int dtNavMesh::buildDetailEdge(const dtMeshTile* tile, int polygon, int edge, float* outPoints, int max) const
{
    const NavTilePoly& poly = tile->polygons[polygon];
    const NavTilePolyDetail& detail = tile->polyDetails[polygon];
    const float* a = &tile->vertices[poly.vertexIndices[edge] * 3];
    const float* b = &tile->vertices[poly.vertexIndices[(edge + 1) % poly.vertexCount] * 3];
    float dx = b[0] - a[0], dz = b[2] - a[2];
    float length = __builtin_sqrtf(dx * dx + dz * dz);
    // An edge of no horizontal length gets factor 0, which puts every detail vertex at 0 and drops
    // it below, leaving the corners.
    float k = length > 0.0f ? 1.0f / length : 0.0f;

    float ts[kMaxEdgePoints];
    const float* ps[kMaxEdgePoints];
    int n = 2;
    ts[0] = 0.0f;
    ps[0] = a;
    ts[1] = 1.0f;
    ps[1] = b;
    for (int i = 0; i < detail.vertexCount; ++i)
    {
        if (n > kMaxEdgePoints - 1)
            break;
        const float* v = &tile->detailVertices[(detail.vertexBase + i) * 3];
        float t;
        // The limit is on a squared distance, so a vertex counts as on the edge within 0.01 units.
        if (segmentDistanceSqr2D(v, a, b, t) >= 1e-4f)
            continue;
        float vx = v[0] - a[0], vz = v[2] - a[2];
        float tv = k * __builtin_sqrtf(vx * vx + vz * vz);
        // Drops vertices that coincide with a corner, which is already in the list.
        if (tv < 1e-4f || tv > 0.9999f)
            continue;
        // Insertion into the sorted arrays: later points move up one place, so the order along the
        // edge holds after each vertex.
        int at = 0;
        while (at < n && ts[at] < tv)
            ++at;
        for (int j = n; j > at; --j)
        {
            ts[j] = ts[j - 1];
            ps[j] = ps[j - 1];
        }
        ts[at] = tv;
        ps[at] = v;
        ++n;
    }
    if (max < 2)
        max = 2;
    // While there are too many points, removes the inner one closest to the line between its two
    // neighbours, the one whose loss changes the height profile least. Distances are measured
    // again each round because removal changes the neighbours.
    while (n > max)
    {
        int best = 1;
        float bestD = 0.0f;
        for (int i = 1; i < n - 1; ++i)
        {
            float t;
            float d = segmentDistanceSqr3D(ps[i], ps[i - 1], ps[i + 1], t);
            if (i == 1 || d < bestD)
            {
                best = i;
                bestD = d;
            }
        }
        for (int j = best; j < n - 1; ++j)
        {
            ts[j] = ts[j + 1];
            ps[j] = ps[j + 1];
        }
        --n;
    }
    for (int i = 0; i < n; ++i)
        std::memcpy(&outPoints[i * 3], ps[i], sizeof(float) * 3);
    return n;
}

// Finds polygons of the target whose edges on the given side meet the source edge, and writes a
// reference and a shared interval for each. The count must not exceed 16, the size of the source
// profile. Each polygon is reported at most once, and the search stops at max.
int dtNavMesh::findBorderNeighbours(const float* points, int count, const dtMeshTile* target, int side,
                                    NavPolyRef* outRefs, float* outIntervals, int max) const
{
    if (count < 2 || target == nullptr || target->header == nullptr || !StraightSide(side))
        return 0;
    float source[kMaxReducedPoints * 2];
    edgeProfile(points, count, side, source);
    const int fixed = FixedAxis(side);
    const float e = points[fixed];
    // The height tolerance comes to one cell size and is squared to compare without a sign.
    const float c = 2.0f * (0.5f * m_Params.cellSize);
    const float cc = c * c;
    const uint16_t wanted = uint16_t(NAV_TILE_BORDER_EDGE | side);
    NavPolyRef base = tileRefOf(target);
    int found = 0;

    float targetPoints[kMaxReducedPoints * 3];
    float profile[kMaxReducedPoints * 2];
    for (int32_t p = 0; p < target->header->polygonCount && found < max; ++p)
    {
        const NavTilePoly& poly = target->polygons[p];
        bool connected = false;
        for (int k = 0; k < poly.vertexCount && !connected; ++k)
        {
            if (poly.neighbours[k] != wanted)
                continue;
            const float* first = &target->vertices[poly.vertexIndices[k] * 3];
            // Both edges must lie on the same border line, within 0.01; the negated test also
            // rejects NaN.
            float diff = first[fixed] - e;
            if (!(diff <= 0.01f && diff >= -0.01f))
                continue;
            int m = buildDetailEdge(target, p, k, targetPoints, kMaxReducedPoints);
            edgeProfile(targetPoints, m, side, profile);
            for (int i = 0; i + 1 < count && !connected; ++i)
            {
                float a0 = source[i * 2], ay0 = source[i * 2 + 1];
                float a1 = source[i * 2 + 2], ay1 = source[i * 2 + 3];
                for (int j = 0; j + 1 < m; ++j)
                {
                    float b0 = profile[j * 2], by0 = profile[j * 2 + 1];
                    float b1 = profile[j * 2 + 2], by1 = profile[j * 2 + 3];
                    // Each piece is trimmed by 0.01 at both ends, so edges that merely touch at a
                    // corner do not link. A piece that passes is at least 0.02 long, which also
                    // keeps the slope divisions below from dividing by zero.
                    float lo = a0 + 0.01f > b0 + 0.01f ? a0 + 0.01f : b0 + 0.01f;
                    float hi = a1 - 0.01f < b1 - 0.01f ? a1 - 0.01f : b1 - 0.01f;
                    if (!(lo <= hi))
                        continue;
                    float sa = (ay1 - ay0) / (a1 - a0), sb = (by1 - by0) / (b1 - b0);
                    float dlo = (by0 + (lo - b0) * sb) - (ay0 + (lo - a0) * sa);
                    float dhi = (by0 + (hi - b0) * sb) - (ay0 + (hi - a0) * sa);
                    // Heights agree if the profiles cross or come within tolerance at either end
                    // of the overlap. With a cell size of 0.2, gaps of 0.5 and 0.1 connect,
                    // because 0.01 is below 0.04; gaps of 0.5 and 0.3 do not.
                    if (dlo * dhi < 0.0f || dhi * dhi <= cc || dlo * dlo <= cc)
                    {
                        connected = true;
                        break;
                    }
                }
            }
            if (connected)
            {
                // The interval is the overlap of the whole edges, not just of the pieces that
                // matched.
                float pmin = source[0] > profile[0] ? source[0] : profile[0];
                float pmax =
                    source[(count - 1) * 2] < profile[(m - 1) * 2] ? source[(count - 1) * 2] : profile[(m - 1) * 2];
                outRefs[found] = base | NavPolyRef(p);
                outIntervals[found * 2] = pmin;
                outIntervals[found * 2 + 1] = pmax;
                ++found;
            }
        }
    }
    return found;
}

// Adds links from tile to target only; the way back needs a second call with the tiles exchanged.
// A side of -1 takes every border side.
void dtNavMesh::linkTileBorder(dtMeshTile* tile, const dtMeshTile* target, int side)
{
    if (tile == nullptr || tile->header == nullptr || target == nullptr || target->header == nullptr ||
        tile->surfaceId != target->surfaceId)
        return;
    float points[kMaxReducedPoints * 3];
    NavPolyRef refs[kMaxBorderNeighbours];
    float intervals[kMaxBorderNeighbours * 2];
    for (int32_t p = 0; p < tile->header->polygonCount; ++p)
    {
        const NavTilePoly& poly = tile->polygons[p];
        for (int k = 0; k < poly.vertexCount; ++k)
        {
            uint16_t nei = poly.neighbours[k];
            if (!(nei & NAV_TILE_BORDER_EDGE))
                continue;
            int d = nei & 0xFF;
            if (side != -1 && d != side)
                continue;
            int count = buildDetailEdge(tile, p, k, points, kMaxReducedPoints);
            // The target sees the border from the opposite side: 0 becomes 4 and 6 becomes 2.
            int found = findBorderNeighbours(points, count, target, (d + 4) & 7, refs, intervals, kMaxBorderNeighbours);
            if (found == 0)
                continue;
            int r = RunningAxis(d);
            const float* va = &tile->vertices[poly.vertexIndices[k] * 3];
            const float* vb = &tile->vertices[poly.vertexIndices[(k + 1) % poly.vertexCount] * 3];
            float a0 = va[r], a1 = vb[r];
            for (int i = 0; i < found; ++i)
            {
                // Turns the interval into fractions of this edge, which may run against the axis.
                // An edge from 10 to 0 with interval 2.5 to 5 gives 0.75 and 0.5, swapped to 0.5
                // and 0.75 and stored as 127 and 191.
                float t0 = Clamp01((intervals[i * 2] - a0) / (a1 - a0));
                float t1 = Clamp01((intervals[i * 2 + 1] - a0) / (a1 - a0));
                float lo = t0 < t1 ? t0 : t1, hi = t0 < t1 ? t1 : t0;
                prependLink(&tile->firstLinks[p], refs[i], uint8_t(k), uint8_t(d), uint8_t(255.0f * lo),
                            uint8_t(255.0f * hi));
            }
        }
    }
}
