/*
 * Cuts convex polygons with convex hulls made of planes and joins what is left into a mesh again.
 * ClipPolys drives the cut: it intersects each affected polygon with the hull, triangulates the
 * area outside the intersection, merges those triangles greedily and adds the pieces back through
 * the welder, so touching pieces share vertex indices. Cleanup belongs after the last cut, since
 * it removes slivers, renumbers vertices and only then links neighbours. Polygons run so that Turn
 * is positive at their corners, plane distances are negative inside a hull, and polys and
 * sourcePolys stay parallel.
 */
#include "Runtime/Navigation/NavCarveMesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Navigation/NavTileData.h"

namespace
{
// Twice the signed area of a, b, p in the xz plane: a (0,0), b (0,1), p (1,1) as (x,z) gives 1.
// Positive means the path bends towards +x while heading +z, and the convexity and area tests rely
// on that sign.
inline float Turn(const Vector3f& a, const Vector3f& b, const Vector3f& p)
{
    return (b.z - a.z) * (p.x - a.x) - (b.x - a.x) * (p.z - a.z);
}

// The welder's cell of one coordinate; NaN and huge values land in the
// outermost cells instead of overflowing the conversion.
inline int32_t WeldCell(float v, float cell)
{
    float q = v / cell;
    // The cast below truncates towards zero, so negative values are pushed down first: -0.5
    // becomes about -1.5 and lands in cell -1. Without this, cell 0 would be twice as wide as the
    // others.
    if (q < 0.0f)
        q -= 0.99999994f;
    if (!(q > -1073741824.0f))
        return q < 0.0f ? -1073741824 : 0;
    if (q > 1073741824.0f)
        return 1073741824;
    return int32_t(q);
}

// Unsigned arithmetic lets negative cells wrap without undefined behaviour, and the mask acts as a
// modulo only for a power of two. Different cells can share a bucket, so lookups must still
// compare distances.
inline uint32_t WeldBucket(int32_t ix, int32_t iy, int32_t iz, int32_t count)
{
    return (uint32_t(ix) * 2376512323u + uint32_t(iy) * 3625334849u + uint32_t(iz) * 3407524639u) & uint32_t(count - 1);
}
} // namespace

void VertexWelder::Init(dynamic_array<Vector3f>& verts, int bucketCount, float tol)
{
    vertices = &verts;
    tolerance = tol;
    buckets.resize_initialized(size_t(bucketCount), -1);
    Clear();
}

void VertexWelder::Clear()
{
    vertices->clear();
    chain.clear();
    std::fill(buckets.begin(), buckets.end(), -1);
}

// Puts p at the head of its bucket's list: with head 7 and new index 12, chain[12] becomes 7 and
// the bucket 12. chain and vertices are read with the same index, so they must grow together.
int VertexWelder::Add(const Vector3f& p)
{
    const float cell = 10.0f * tolerance;
    const uint32_t b =
        WeldBucket(WeldCell(p.x, cell), WeldCell(p.y, cell), WeldCell(p.z, cell), int32_t(buckets.size()));
    const int index = int(vertices->size());
    vertices->push_back(p);
    chain.push_back(buckets[b]);
    buckets[b] = index;
    return index;
}

// Searches the cells under the box p plus or minus the tolerance, because a close vertex may sit
// just across a cell border. Vertices are filed by the position they had when added; after moving
// them, lookups are unreliable until they are linked anew.
int VertexWelder::FindOrAdd(const Vector3f& p)
{
    const float cell = 10.0f * tolerance;
    const int32_t x0 = WeldCell(p.x - tolerance, cell), x1 = WeldCell(p.x + tolerance, cell);
    const int32_t y0 = WeldCell(p.y - tolerance, cell), y1 = WeldCell(p.y + tolerance, cell);
    const int32_t z0 = WeldCell(p.z - tolerance, cell), z1 = WeldCell(p.z + tolerance, cell);
    float best = tolerance * tolerance;
    int found = -1;
    const int32_t count = int32_t(buckets.size());
    // A tolerance of 0 or a huge one would span many cells: at most 2 per
    // axis are needed when the cell is 10 x the tolerance.
    if (int64_t(x1) - x0 <= 2 && int64_t(y1) - y0 <= 2 && int64_t(z1) - z0 <= 2)
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x)
                    for (int32_t i = buckets[WeldBucket(x, y, z, count)]; i != -1; i = chain[i])
                    {
                        const float d = SqrMagnitude((*vertices)[i] - p);
                        if (d < best)
                        {
                            best = d;
                            found = i;
                        }
                    }
    return found != -1 ? found : Add(p);
}

// A tile size of 16 gives a weld tolerance of about 0.00098. The welder holds the address of this
// object's vertices, so the mesh must stay where it was built.
DynamicMesh::DynamicMesh(float tileSize) : weldTolerance(tileSize / 16384.0f)
{
    m_Welder.Init(vertices, 2048, weldTolerance);
}

void DynamicMesh::Reserve(int vertexCount, int polygonCount)
{
    vertices.reserve(size_t(vertexCount));
    m_Welder.chain.reserve(size_t(vertexCount));
    polys.reserve(size_t(polygonCount));
    sourcePolys.reserve(size_t(polygonCount));
}

// Takes the tile's vertex indices unchanged, which is right only if the tile's vertices were added
// before, in order and without merging. Neighbours start at 0 and are worked out in
// BuildNeighbours.
void DynamicMesh::AddTilePolygon(const NavTilePoly& tile, int32_t source)
{
    Poly p = {};
    p.vertexCount = uint8_t(std::min<int>(tile.vertexCount, 6));
    for (int i = 0; i < p.vertexCount; ++i)
        p.vertices[i] = tile.vertexIndices[i];
    p.status = 0;
    polys.push_back(p);
    sourcePolys.push_back(source);
}

void DynamicMesh::AddPolygon(const Vector3f* points, int count, int32_t source, uint8_t status)
{
    Poly p = {};
    p.vertexCount = uint8_t(std::min(count, 6));
    for (int i = 0; i < p.vertexCount; ++i)
    {
        int v = m_Welder.FindOrAdd(points[i]);
        // Index 0 only keeps the polygon readable; the flag stays set, so Overflowed tells the
        // caller to drop the mesh.
        if (v > kCarveMaxVertices - 1)
        {
            m_VertexOverflow = true;
            v = 0;
        }
        p.vertices[i] = uint16_t(v);
    }
    p.status = status;
    polys.push_back(p);
    sourcePolys.push_back(source);
}

int DynamicMesh::GetPolygonPoints(int polygon, Vector3f* out) const
{
    const Poly& p = polys[polygon];
    for (int i = 0; i < p.vertexCount; ++i)
        out[i] = vertices[p.vertices[i]];
    return p.vertexCount;
}

bool DynamicMesh::Overflowed() const
{
    return m_VertexOverflow || vertices.size() > size_t(kCarveMaxVertices) || polys.size() > size_t(kCarveMaxPolygons);
}

// Clips Q by one plane after another, keeping the side where the distance is negative or 0. A tag
// describes the edge ending at its point: below 0x80 it is an edge of the original polygon,
// otherwise 0x80 plus the index of the plane that made it. A hull that merely touches the polygon
// can leave 1 or 2 points, which still counts as contact.
int DynamicMesh::IntersectPolygonWithHull(Vector3f* Q, int count, const dynamic_array<Plane>& planes,
                                          uint8_t* tags) const
{
    for (int i = 0; i < count; ++i)
        tags[i] = uint8_t(i);
    if (planes.size() > size_t(kCarveMaxHullPlanes))
        return 0;
    Vector3f outQ[kCarveMaxCutVertices];
    uint8_t outTags[kCarveMaxCutVertices];
    float d[kCarveMaxCutVertices];
    for (size_t j = 0; j < planes.size(); ++j)
    {
        const Plane& pl = planes[j];
        const uint8_t planeTag = uint8_t(0x80 | j);
        float lo = FLT_MAX, hi = -FLT_MAX;
        for (int k = 0; k < count; ++k)
        {
            float v = Dot(pl.normal, Q[k]) + pl.distance;
            // Points within the tolerance count as on the plane, so no cut is made a hair away
            // from an existing corner.
            if (std::fabs(v) < weldTolerance)
                v = 0.0f;
            d[k] = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (hi < 0.0f)
            continue;
        if (lo > 0.0f)
            return 0;
        if (count == 1)
            continue;
        int n = 0;
        int prev = count - 1;
        for (int k = 0; k < count && n + 2 <= kCarveMaxCutVertices; ++k)
        {
            const float dp = d[prev], dc = d[k];
            if (dp > 0.0f && dc < 0.0f)
            {
                // Coming back inside: the edge that ends at this crossing runs along the plane,
                // hence planeTag. With dp = 3 and dc = -1, t is 0.25, so the crossing is a quarter
                // of Q[prev] plus three quarters of Q[k].
                const float t = -dc / (dp - dc);
                outQ[n] = Q[prev] * t + Q[k] * (1.0f - t);
                outTags[n++] = planeTag;
            }
            else if (dp < 0.0f && dc > 0.0f)
            {
                const float t = -dp / (dc - dp);
                outQ[n] = Q[prev] * (1.0f - t) + Q[k] * t;
                outTags[n++] = tags[k];
            }
            if (dc <= 0.0f)
            {
                outQ[n] = Q[k];
                outTags[n++] = (dp > 0.0f && dc == 0.0f) ? planeTag : tags[k];
            }
            prev = k;
        }
        count = n;
        std::copy(outQ, outQ + n, Q);
        std::copy(outTags, outTags + n, tags);
        if (count == 0)
            return 0;
    }
    return count;
}

namespace
{
// Skips triangles whose cross product is exactly zero and reports that through ok, which the walks
// in BuildRemainderTriangles use as a stop signal.
void AddTriangle(dynamic_array<CarvePiece>& out, const Vector3f& a, const Vector3f& b, const Vector3f& c, bool& ok)
{
    const Vector3f n = Cross(b - a, c - a);
    ok = !(n.x == 0.0f && n.y == 0.0f && n.z == 0.0f);
    if (!ok)
        return;
    CarvePiece& p = out.emplace_back();
    p.points[0] = a;
    p.points[1] = b;
    p.points[2] = c;
    p.count = 3;
}
} // namespace

// Fills P outside Q in three steps: mark the edges of P that Q lies on, join each plane edge of Q
// to the corner of P farthest outside that plane, then fan from Q's points over the edges of P
// still open. A 4-sided hull strictly inside a 4-cornered polygon gives 4 triangles in the second
// step and 4 in the third. n is at most 6, the size of covered.
void DynamicMesh::BuildRemainderTriangles(const Vector3f* P, int n, const Vector3f* Q, int m, const uint8_t* tags,
                                          const dynamic_array<Plane>& planes, dynamic_array<CarvePiece>& out) const
{
    bool ok = true;
    if (m == 1)
    {
        for (int i = 0; i < n; ++i)
            AddTriangle(out, Q[0], P[i], P[(i + 1) % n], ok);
        return;
    }
    // Edge e runs from P[e - 1] to P[e].
    bool covered[6] = {};
    int A[kCarveMaxCutVertices], B[kCarveMaxCutVertices];
    for (int i = 0; i < m; ++i)
    {
        A[i] = B[i] = -1;
        if (tags[i] < 0x80 && tags[i] < n)
            covered[tags[i]] = true;
    }
    for (int i = 0; i < m; ++i)
    {
        if (tags[i] < 0x80)
            continue;
        const size_t j = tags[i] & 0x7F;
        if (j >= planes.size())
            continue;
        const int prev = (i + m - 1) % m;
        float best = weldTolerance;
        int f = -1;
        for (int k = 0; k < n; ++k)
        {
            const float v = Dot(planes[j].normal, P[k]) + planes[j].distance;
            if (v > best)
            {
                best = v;
                f = k;
            }
        }
        if (f == -1)
            continue;
        // A[i] is the corner joined to the edge arriving at Q[i], B[i] the one for the edge
        // leaving it. -1 means that no triangle was planned on that edge, as when it lies on P's
        // own border.
        A[i] = f;
        B[prev] = f;
        AddTriangle(out, Q[i], Q[prev], P[f], ok);
    }
    for (int j = 0; j < m; ++j)
    {
        // The edges of P from corner A[j] to B[j] form a gap seen from Q[j]. The walk ends at
        // B[j], at a covered edge or at a flat triangle; marking each edge keeps a second triangle
        // off it.
        if (A[j] != -1 && A[j] != B[j])
        {
            int a = A[j];
            for (;;)
            {
                const int e = (a + 1) % n;
                if (covered[e])
                    break;
                AddTriangle(out, Q[j], P[a], P[e], ok);
                if (!ok)
                    break;
                covered[e] = true;
                a = e;
                if (a == B[j])
                    break;
            }
        }
        // The same gap from its other end, needed when A[j] is -1 or the forward walk stopped
        // early.
        if (B[j] != -1 && B[j] != A[j])
        {
            int b = B[j];
            for (;;)
            {
                if (covered[b])
                    break;
                AddTriangle(out, Q[j], P[(b + n - 1) % n], P[b], ok);
                if (!ok)
                    break;
                covered[b] = true;
                b = (b + n - 1) % n;
                if (b == A[j])
                    break;
            }
        }
    }
}

// The shared edge runs in opposite directions in the two lists, and its points must be exactly
// equal. Two triangles give 3 + 3 - 2 = 4 points. out is written only on success.
bool MergePolygons(CarvePiece& out, const CarvePiece& a, const CarvePiece& b)
{
    const int na = a.count, nb = b.count;
    if (na <= 2 || nb <= 2 || na + nb - 2 > 6)
        return false;
    int fi = -1, fj = -1;
    for (int i = 0; i < na && fi < 0; ++i)
        for (int j = 0; j < nb; ++j)
            if (a.points[i] == b.points[(j + 1) % nb] && a.points[(i + 1) % na] == b.points[j])
            {
                fi = i;
                fj = j;
                break;
            }
    if (fi < 0)
        return false;
    const auto A = [&](int k) -> const Vector3f& { return a.points[((fi + k) % na + na) % na]; };
    const auto B = [&](int k) -> const Vector3f& { return b.points[((fj + k) % nb + nb) % nb]; };
    // Joining changes only the corners at the two ends of the shared edge. B(0) equals A(1) and
    // B(1) equals A(0), so the calls test the corner at A(0) and, with the arguments rotated, the
    // one at A(1).
    if (!(Turn(A(-1), A(0), B(2)) > 0.0f) || !(Turn(A(1), A(2), B(-1)) > 0.0f))
        return false;
    CarvePiece m;
    for (int k = 1; k < na; ++k)
        m.points[m.count++] = A(k);
    for (int k = 1; k < nb; ++k)
        m.points[m.count++] = B(k);
    for (int k = 0; k < m.count; ++k)
        if (!(Turn(m.points[(k + m.count - 1) % m.count], m.points[k], m.points[(k + 1) % m.count]) > 0.01f))
            return false;
    out = m;
    return true;
}

void MergePolygonList(dynamic_array<CarvePiece>& pieces)
{
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        CarvePiece cur = pieces[i];
        // Runs backwards so that erase shifts only entries already tried. An entry that failed is
        // not retried after cur grows, so the result depends on the order of the pieces.
        for (size_t j = pieces.size() - 1; j > i; --j)
        {
            CarvePiece merged;
            if (MergePolygons(merged, cur, pieces[j]))
            {
                cur = merged;
                pieces.erase(pieces.begin() + j);
            }
        }
        pieces[i] = cur;
    }
}

bool DynamicMesh::ClipPolys(const dynamic_array<DetailHull>& hulls)
{
    bool cut = false;
    Vector3f P[6];
    Vector3f Q[kCarveMaxCutVertices];
    uint8_t tags[kCarveMaxCutVertices];
    dynamic_array<CarvePiece> pieces(kMemTempAlloc);
    pieces.reserve(32);
    dynamic_array<uint8_t> removed(kMemTempAlloc);
    for (const DetailHull& hull : hulls)
    {
        if (hull.polys.empty() || hull.planes.size() > size_t(kCarveMaxHullPlanes))
            continue;
        // Fixed before cutting: pieces made for this hull lie past n and are not cut by it again,
        // while later hulls do reach them through their inherited source.
        const size_t n = polys.size();
        removed.resize_initialized(n, 0);
        std::fill(removed.begin(), removed.end(), uint8_t(0));
        bool any = false;
        for (size_t k = 0; k < n; ++k)
        {
            if (std::find(hull.polys.begin(), hull.polys.end(), sourcePolys[k]) == hull.polys.end())
                continue;
            const int count = GetPolygonPoints(int(k), P);
            std::copy(P, P + count, Q);
            const int m = IntersectPolygonWithHull(Q, count, hull.planes, tags);
            if (m == 0)
                continue;
            pieces.clear();
            BuildRemainderTriangles(P, count, Q, m, tags, hull.planes, pieces);
            MergePolygonList(pieces);
            removed[k] = 1;
            any = true;
            const int32_t source = sourcePolys[k];
            for (const CarvePiece& piece : pieces)
                AddPolygon(piece.points, piece.count, source, 1);
        }
        if (!any)
            continue;
        cut = true;
        // Cut polygons go, keeping the others' order; the pieces follow.
        size_t w = 0;
        for (size_t k = 0; k < polys.size(); ++k)
        {
            if (k < n && removed[k])
                continue;
            polys[w] = polys[k];
            sourcePolys[w] = sourcePolys[k];
            ++w;
        }
        polys.resize_uninitialized(w);
        sourcePolys.resize_uninitialized(w);
    }
    return cut;
}

// The last polygon takes the freed slot, so a loop that removes at i must look at i again.
void DynamicMesh::RemovePolygonSwapBack(int index)
{
    polys[index] = polys.back();
    sourcePolys[index] = sourcePolys.back();
    polys.pop_back();
    sourcePolys.pop_back();
}

void DynamicMesh::ReplaceVertex(uint16_t from, uint16_t to)
{
    for (Poly& p : polys)
        for (int i = 0; i < p.vertexCount; ++i)
            if (p.vertices[i] == from)
                p.vertices[i] = to;
}

// Removes a polygon without tearing the mesh: edges no longer than the weld tolerance shrink to
// one vertex, shortest first, in every polygon that uses it. V and len are copies because
// ReplaceVertex rewrites this polygon too; lengths are not measured again after a merge.
void DynamicMesh::CollapsePolygon(int index)
{
    uint16_t V[6];
    float len[6];
    const Poly& p = polys[index];
    int n = p.vertexCount;
    for (int k = 0; k < n; ++k)
        V[k] = p.vertices[k];
    for (int k = 0; k < n; ++k)
        len[k] = SqrMagnitude(vertices[V[(k + 1) % n]] - vertices[V[k]]);
    const float limit = weldTolerance * weldTolerance;
    while (n > 2)
    {
        int j = 0;
        for (int k = 1; k < n; ++k)
            if (len[k] < len[j])
                j = k;
        if (len[j] > limit)
            break;
        const uint16_t from = V[j], to = V[(j + 1) % n];
        if (from != to)
            ReplaceVertex(from, to);
        for (int k = j; k + 1 < n; ++k)
        {
            V[k] = V[k + 1];
            len[k] = len[k + 1];
        }
        --n;
    }
    RemovePolygonSwapBack(index);
}

void DynamicMesh::RemoveDegeneratePolygons()
{
    const float tol = 0.01f * weldTolerance;
    for (size_t i = 0; i < polys.size();)
    {
        const Poly& p = polys[i];
        const int n = p.vertexCount;
        bool keep = false;
        if (n > 2)
        {
            const Vector3f& u0 = vertices[p.vertices[0]];
            float s = 0.0f, L = 0.0f;
            for (int k = 1; k + 1 < n; ++k)
                s += Turn(u0, vertices[p.vertices[k]], vertices[p.vertices[k + 1]]);
            for (int k = 1; k < n; ++k)
                L = std::max(L, SqrMagnitude(vertices[p.vertices[k]] - u0));
            // s is twice the area and L the greatest squared distance from the first corner, so
            // this asks s / sqrt(L) > tol without a root. Roughly, the polygon must be wider than
            // a hundredth of the weld tolerance; reversed ones fail on the sign.
            keep = s > 0.0f && s * s > tol * tol * L;
        }
        if (keep)
            ++i;
        else
            CollapsePolygon(int(i));
    }
}

// Merging can leave an index twice in a row, also across the end: 5,7,9,5 becomes 7,9,5. k
// advances only when the next index differs, so longer runs shrink to one.
void DynamicMesh::RemoveRepeatedVertices()
{
    for (size_t i = 0; i < polys.size();)
    {
        Poly& p = polys[i];
        int n = p.vertexCount;
        for (int k = 0; k < n && n > 1;)
        {
            const int next = (k + 1) % n;
            if (p.vertices[k] != p.vertices[next])
            {
                ++k;
                continue;
            }
            for (int j = next; j + 1 < n; ++j)
                p.vertices[j] = p.vertices[j + 1];
            --n;
            if (next < k)
                --k; // the first vertex went: k moved down with the rest
        }
        p.vertexCount = uint8_t(n);
        if (n <= 2)
            RemovePolygonSwapBack(int(i));
        else
            ++i;
    }
}

// Numbers vertices by first use and drops the unused. kept is needed because Clear empties
// vertices, and Add instead of FindOrAdd refills it so that no merge shifts the indices just
// written.
void DynamicMesh::CompactVertices()
{
    dynamic_array<int32_t> remap(vertices.size(), -1, kMemTempAlloc);
    dynamic_array<Vector3f> kept(kMemTempAlloc);
    kept.reserve(vertices.size());
    for (Poly& p : polys)
        for (int i = 0; i < p.vertexCount; ++i)
        {
            int32_t& r = remap[p.vertices[i]];
            if (r < 0)
            {
                r = int32_t(kept.size());
                kept.push_back(vertices[p.vertices[i]]);
            }
            p.vertices[i] = uint16_t(r);
        }
    // The welder's chains named the old indices: link the kept ones anew.
    m_Welder.Clear();
    for (const Vector3f& v : kept)
        m_Welder.Add(v);
}

// Pairs polygons by edge direction: the one walking an edge from lower to higher index lists it
// under the lower vertex, the one walking it back looks it up. If polygon 0 has 3 to 8 and polygon
// 4 has 8 to 3, they get neighbours 5 and 1, as 0 means none. Slot s is the edge from vertex s to
// the next.
void DynamicMesh::BuildNeighbours()
{
    const uint16_t none = 0xFFFF;
    dynamic_array<Edge> edges(kMemTempAlloc);
    dynamic_array<int32_t> next(kMemTempAlloc);
    dynamic_array<int32_t> first(vertices.size(), -1, kMemTempAlloc);
    size_t slots = 0;
    for (const Poly& p : polys)
        slots += p.vertexCount;
    edges.reserve(slots);
    next.reserve(slots);
    for (size_t pi = 0; pi < polys.size(); ++pi)
    {
        Poly& p = polys[pi];
        std::fill(p.neighbours, p.neighbours + 6, uint16_t(0));
        for (int s = 0; s < p.vertexCount; ++s)
        {
            const uint16_t a = p.vertices[s], b = p.vertices[(s + 1) % p.vertexCount];
            if (a >= b)
                continue;
            edges.push_back(Edge{{a, b}, {uint16_t(pi), none}, {uint16_t(s), none}});
            next.push_back(first[a]);
            first[a] = int32_t(edges.size() - 1);
        }
    }
    for (size_t qi = 0; qi < polys.size(); ++qi)
    {
        const Poly& q = polys[qi];
        for (int s = 0; s < q.vertexCount; ++s)
        {
            const uint16_t b = q.vertices[s], a = q.vertices[(s + 1) % q.vertexCount];
            if (a >= b)
                continue;
            for (int32_t e = first[a]; e != -1; e = next[e])
                if (edges[e].vertex[1] == b)
                {
                    edges[e].poly[1] = uint16_t(qi);
                    edges[e].slot[1] = uint16_t(s);
                    break;
                }
        }
    }
    for (const Edge& e : edges)
    {
        if (e.poly[1] == none)
            continue;
        polys[e.poly[0]].neighbours[e.slot[0]] = uint16_t(e.poly[1] + 1);
        polys[e.poly[1]].neighbours[e.slot[1]] = uint16_t(e.poly[0] + 1);
    }
}

// The order matters: collapsing creates repeated indices, dropping polygons leaves unused
// vertices, and links need the final numbering. An overflowed mesh gets no links because its
// polygon numbers may not fit 16 bits.
void DynamicMesh::Cleanup()
{
    RemoveDegeneratePolygons();
    RemoveRepeatedVertices();
    CompactVertices();
    if (!Overflowed())
        BuildNeighbours();
}
