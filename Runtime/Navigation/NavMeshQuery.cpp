// Filtered point queries and the sliced A* path search of dtNavMeshQuery.

#include "Runtime/Navigation/NavMeshQuery.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavQueryMath.h"

using namespace navquery;

namespace
{
// Keeps the estimate just under the straight-line distance. It is a lower bound only while area
// costs are about 1 or more: at cost 0.5, 10 units really cost 5 but are estimated at 9.99.
const float kHeuristicScale = 0.999f;


// Vertex v of a detail triangle: a polygon vertex below vertexCount, else a
// detail vertex of the polygon's own run.
const float* DetailVertex(const dtMeshTile* tile, const NavTilePoly* poly, const NavTilePolyDetail* detail, int v)
{
    // With vertexCount 5, v = 6 selects the second detail vertex of the run, vertexBase + 1.
    if (v < poly->vertexCount)
        return &tile->vertices[poly->vertexIndices[v] * 3];
    return &tile->detailVertices[(detail->vertexBase + uint32_t(v - poly->vertexCount)) * 3];
}

// Visitor for findNearestPoly that carries the best candidate from one batch to the next. Distance
// is measured in 3D to the point on the polygon, and a tie keeps the earlier polygon. It holds
// references and the caller's center pointer, so it must not outlive the call that builds it.
class NearestQuery : public dtQueryCallback
{
public:
    NearestQuery(const dtNavMeshQuery& query, const dtQueryFilter& filter, const float* center)
        : m_Query(query), m_Filter(filter), m_Center(center)
    {
    }
    void process(const dtMeshTile*, const NavPolyRef* refs, const NavTilePoly* const* polygons, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            if (!m_Filter.passes(polygons[i]->areaFlags))
                continue;
            float point[3];
            if (NavFailed(m_Query.nearestPointOnPolygon(refs[i], m_Center, point)))
                continue;
            float d = DistanceSqr3(point, m_Center);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = refs[i];
                Copy3(bestPoint, point);
            }
        }
    }

    NavPolyRef best = 0;
    float bestDistance = kFloatMax;
    float bestPoint[3] = {0.0f, 0.0f, 0.0f};

private:
    const dtNavMeshQuery& m_Query;
    const dtQueryFilter& m_Filter;
    const float* m_Center;
};
} // namespace

// --- Node pool and open list -------------------------------------------

uint64_t SearchNodePool::hashRef(NavPolyRef ref)
{
    // Buckets are picked from the low bits alone, so the upper bits have to be mixed downwards
    // first; otherwise refs that differ only there would pile up in one chain. Unsigned overflow
    // is intended.
    uint64_t k = ref;
    k = ~k + (k << 18);
    k ^= k >> 31;
    k *= 21;
    k ^= k >> 11;
    k *= 65;
    k ^= k >> 22;
    return k;
}

// bucketCount must be a power of two, because lookups mask with bucketCount - 1. The capacity must
// keep node indices within 16 bits and distinct from kNone.
bool SearchNodePool::initialize(int capacity, int bucketCount)
{
    release();
    m_Nodes = static_cast<SearchNode*>(navAllocate(sizeof(SearchNode) * size_t(capacity)));
    m_Next = static_cast<uint16_t*>(navAllocate(sizeof(uint16_t) * size_t(capacity)));
    m_Buckets = static_cast<uint16_t*>(navAllocate(sizeof(uint16_t) * size_t(bucketCount)));
    if (m_Nodes == nullptr || m_Next == nullptr || m_Buckets == nullptr)
    {
        release();
        return false;
    }
    std::memset(static_cast<void*>(m_Nodes), 0, sizeof(SearchNode) * size_t(capacity));
    m_Capacity = capacity;
    m_BucketCount = bucketCount;
    clear();
    return true;
}

void SearchNodePool::release()
{
    navRelease(m_Nodes);
    navRelease(m_Next);
    navRelease(m_Buckets);
    m_Nodes = nullptr;
    m_Next = nullptr;
    m_Buckets = nullptr;
    // A zero bucket count makes both lookups return null, so a released pool can still be queried.
    m_Capacity = m_BucketCount = m_Count = 0;
}

void SearchNodePool::clear()
{
    // Emptying the buckets is enough to forget every node. The node and chain entries are
    // rewritten when nodeFor hands them out again.
    for (int i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = kNone;
    m_Count = 0;
}

// Looks up without creating, so it tells whether the search has a node for this ref.
SearchNode* SearchNodePool::existingNode(NavPolyRef ref) const
{
    if (m_BucketCount == 0)
        return nullptr;
    // The mask stands in for a modulo: with 8 buckets, a hash of 29 lands in bucket 5.
    uint32_t bucket = uint32_t(hashRef(ref) & uint64_t(m_BucketCount - 1));
    for (uint16_t i = m_Buckets[bucket]; i != kNone; i = m_Next[i])
        if (m_Nodes[i].id == ref)
            return &m_Nodes[i];
    return nullptr;
}

// Finds the node of a ref or takes the next unused one, returning null when the pool is full.
// Nodes do not move until release, so the heap and the search may keep pointers to them.
SearchNode* SearchNodePool::nodeFor(NavPolyRef ref)
{
    if (m_BucketCount == 0)
        return nullptr;
    uint32_t bucket = uint32_t(hashRef(ref) & uint64_t(m_BucketCount - 1));
    for (uint16_t i = m_Buckets[bucket]; i != kNone; i = m_Next[i])
        if (m_Nodes[i].id == ref)
            return &m_Nodes[i];
    if (m_Count >= m_Capacity)
        return nullptr;
    uint16_t i = uint16_t(m_Count++);
    SearchNode& node = m_Nodes[i];
    node.cost = 0.0f;
    node.total = 0.0f;
    // State 0, neither open nor closed, is how expandLink recognises a node it has not reached
    // before.
    node.state = 0;
    node.id = ref;
    m_Next[i] = m_Buckets[bucket];
    m_Buckets[bucket] = i;
    return &node;
}

bool SearchNodeHeap::initialize(int capacity)
{
    release();
    m_Heap = static_cast<SearchNode**>(navAllocate(sizeof(SearchNode*) * size_t(capacity + 1)));
    if (m_Heap == nullptr)
        return false;
    m_Capacity = capacity;
    m_Size = 0;
    return true;
}

void SearchNodeHeap::release()
{
    navRelease(m_Heap);
    m_Heap = nullptr;
    m_Capacity = m_Size = 0;
}

// Treats slot i as a hole: heavier parents slide down into it and the node is written once at the
// end. From slot 4 the path up is 1, then 0.
void SearchNodeHeap::bubbleUp(int i, SearchNode* node)
{
    int parent = (i - 1) / 2;
    while (i > 0 && m_Heap[parent]->total > node->total)
    {
        m_Heap[i] = m_Heap[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    m_Heap[i] = node;
}

// Sinks the hole to a leaf along the lighter children without comparing against the node, then
// lets bubbleUp lift the node to its place. Popping from totals 1, 3, 2, 5 moves 2 to the top and
// puts 5 in slot 2, leaving 2, 3, 5.
void SearchNodeHeap::trickleDown(int i, SearchNode* node)
{
    int child = i * 2 + 1;
    while (child < m_Size)
    {
        if (child + 1 < m_Size && m_Heap[child]->total > m_Heap[child + 1]->total)
            ++child;
        m_Heap[i] = m_Heap[child];
        i = child;
        child = i * 2 + 1;
    }
    bubbleUp(i, node);
}

void SearchNodeHeap::push(SearchNode* node)
{
    // Every node is in the heap at most once, so capacity + 1 never fills.
    if (m_Size > m_Capacity)
        return;
    ++m_Size;
    bubbleUp(m_Size - 1, node);
}

SearchNode* SearchNodeHeap::pop()
{
    if (m_Size == 0)
        return nullptr;
    SearchNode* top = m_Heap[0];
    --m_Size;
    // After the decrement, m_Size indexes the former last entry, which is taken out and placed
    // again from the root.
    if (m_Size > 0)
        trickleDown(0, m_Heap[m_Size]);
    return top;
}

// Restores the order after a queued node's total has dropped. The slot is found by a linear scan,
// since nodes do not record it, and the node only moves up, so a raised total would not be
// handled.
void SearchNodeHeap::raise(SearchNode* node)
{
    for (int i = 0; i < m_Size; ++i)
        if (m_Heap[i] == node)
        {
            bubbleUp(i, node);
            return;
        }
}

// --- Creation -------------------------------------------------------------

dtNavMeshQuery* dtNavMeshQuery::createQuery(const dtNavMesh* mesh, int maxNodes)
{
    // Zero nodes is allowed: point queries work, while beginPathSearch refuses a search between
    // two different polygons.
    if (mesh == nullptr || maxNodes < 0 || maxNodes > kMaxNodes)
        return nullptr;
    void* memory = navAllocate(sizeof(dtNavMeshQuery));
    if (memory == nullptr)
        return nullptr;
    dtNavMeshQuery* query = new (memory) dtNavMeshQuery();
    query->m_Mesh = mesh;
    bool ok = query->m_SmallPool.initialize(kSmallPoolNodes, kSmallPoolBuckets);
    if (ok && maxNodes > 0)
    {
        // Rounds a quarter of the node count up to a power of two, as the pool's mask requires:
        // 2048 nodes give 512 buckets, 100 nodes give 32.
        int buckets = 1;
        while (buckets < maxNodes / 4)
            buckets *= 2;
        ok = query->m_Pool.initialize(maxNodes, buckets) && query->m_Open.initialize(maxNodes);
    }
    if (!ok)
    {
        // destroyQuery also cleans up after a failure part way through.
        destroyQuery(query);
        return nullptr;
    }
    return query;
}

void dtNavMeshQuery::destroyQuery(dtNavMeshQuery* query)
{
    if (query == nullptr)
        return;
    // The object was built with placement new in navAllocate memory, so its storage, its
    // destructor and the block itself are handled in separate steps, the block last.
    query->m_SmallPool.release();
    query->m_Pool.release();
    query->m_Open.release();
    query->~dtNavMeshQuery();
    navRelease(query);
}

// --- Point queries ----------------------------------------------------------

NavStatus dtNavMeshQuery::findNearestPoly(const float* center, const float* halfExtents, const dtQueryFilter& filter,
                                          NavPolyRef* outRef, float* outPoint) const
{
    // Finding nothing still returns success, so callers must test the ref for 0; the point is then
    // all zeros.
    NearestQuery nearest(*this, filter, center);
    m_Mesh->visitPolygonsInBox(center, halfExtents, nearest);
    if (outRef != nullptr)
        *outRef = nearest.best;
    if (outPoint != nullptr)
        Copy3(outPoint, nearest.bestPoint);
    return kNavSuccess;
}

// Shared body of the two nearest-point calls. A connection answers with the nearer of its snapped
// ends. A polygon answers with the position itself when it lies inside the outline, else with the
// closest point on the nearest edge; withHeight then replaces y by the detail surface height.
NavStatus dtNavMeshQuery::polygonClosestPoint(NavPolyRef ref, const float* position, float* outPoint,
                                              bool withHeight) const
{
    if (NavIsConnectionRef(ref))
    {
        const NavOffMeshConnection* c = m_Mesh->offMeshConnectionByRef(ref);
        if (c == nullptr)
            return withHeight ? kNavFailure : kNavFailure | kNavInvalidParam;
        const float* pick =
            DistanceSqr3(position, c->snapped[0]) < DistanceSqr3(position, c->snapped[1]) ? c->snapped[0]
                                                                                            : c->snapped[1];
        Copy3(outPoint, pick);
        return kNavSuccess;
    }
    const dtMeshTile* tile = nullptr;
    const NavTilePoly* poly = nullptr;
    if (NavFailed(m_Mesh->resolveRef(ref, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    float verts[NAV_TILE_MAX_POLY_VERTICES * 3];
    float distances[NAV_TILE_MAX_POLY_VERTICES], ts[NAV_TILE_MAX_POLY_VERTICES];
    const int n = poly->vertexCount;
    for (int k = 0; k < n; ++k)
        Copy3(&verts[k * 3], &tile->vertices[poly->vertexIndices[k] * 3]);
    if (polygonEdgeDistances(position, verts, n, distances, ts))
        Copy3(outPoint, position);
    else
    {
        // ts[best] is the fraction along the nearest edge, which runs from vertex best to the next
        // one. The modulo closes the ring: in a quad, edge 3 goes from vertex 3 back to vertex 0.
        int best = 0;
        for (int k = 1; k < n; ++k)
            if (distances[k] < distances[best])
                best = k;
        Lerp3(outPoint, &verts[best * 3], &verts[((best + 1) % n) * 3], ts[best]);
    }
    if (withHeight)
    {
        float h = 0.0f;
        // A polygon without detail triangles has no height to give: the
        // point keeps its own rather than taking the float maximum.
        if (NavSucceeded(polygonHeight(ref, outPoint, &h)) && h != kFloatMax)
            outPoint[1] = h;
    }
    return kNavSuccess;
}

NavStatus dtNavMeshQuery::nearestPointOnPolygon(NavPolyRef ref, const float* position, float* outPoint) const
{
    return polygonClosestPoint(ref, position, outPoint, true);
}

// A position inside the polygon is not moved to an edge but comes back unchanged, y included,
// because no height is sampled.
NavStatus dtNavMeshQuery::nearestPointOnPolygonBoundary(NavPolyRef ref, const float* position, float* outPoint) const
{
    return polygonClosestPoint(ref, position, outPoint, false);
}

// A polygon is sampled in two passes: first the detail triangle that contains the position, then,
// if none does, the closest point on any triangle edge. This gives positions slightly outside the
// outline a height as well.
NavStatus dtNavMeshQuery::polygonHeight(NavPolyRef ref, const float* position, float* outHeight) const
{
    if (NavIsConnectionRef(ref))
    {
        const NavOffMeshConnection* c = m_Mesh->offMeshConnectionByRef(ref);
        if (c == nullptr)
            return kNavFailure | kNavInvalidParam;
        // The height is blended by the share of the distance to each end: d0 = 1, d1 = 3, y0 = 2
        // and y1 = 6 give 2 + 0.25 * 4 = 3. When both distances are zero, y0 is used to avoid
        // dividing by zero.
        float d0 = Distance3(position, c->snapped[0]), d1 = Distance3(position, c->snapped[1]);
        float y0 = c->snapped[0][1], y1 = c->snapped[1][1];
        *outHeight = d0 + d1 > 0.0f ? y0 + d0 / (d0 + d1) * (y1 - y0) : y0;
        return kNavSuccess;
    }
    const dtMeshTile* tile = nullptr;
    const NavTilePoly* poly = nullptr;
    if (NavFailed(m_Mesh->resolveRef(ref, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    // Detail records run parallel to the polygons, so the ref's polygon index selects both.
    const NavTilePolyDetail* detail = &tile->polyDetails[NavRefIndex(ref)];
    const NavTileDetailTriangle* triangles = &tile->detailTriangles[detail->triangleBase];
    for (int i = 0; i < detail->triangleCount; ++i)
    {
        const uint16_t* t = triangles[i].vertices;
        float h = 0.0f;
        if (triangleHeightAt(position, DetailVertex(tile, poly, detail, t[0]), DetailVertex(tile, poly, detail, t[1]),
                             DetailVertex(tile, poly, detail, t[2]), h))
        {
            *outHeight = h;
            return kNavSuccess;
        }
    }
    // Without detail triangles this maximum is returned together with success, and
    // polygonClosestPoint checks for it.
    float bestDistance = kFloatMax, bestHeight = kFloatMax;
    for (int i = 0; i < detail->triangleCount; ++i)
    {
        const uint16_t* t = triangles[i].vertices;
        const float* v[3] = {DetailVertex(tile, poly, detail, t[0]), DetailVertex(tile, poly, detail, t[1]),
                             DetailVertex(tile, poly, detail, t[2])};
        const int edges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
        for (const auto& e : edges)
        {
            float s = 0.0f;
            float d = segmentDistanceSqr2D(position, v[e[0]], v[e[1]], s);
            if (d < bestDistance)
            {
                bestDistance = d;
                // s runs from the first to the second vertex of the pair, so the height must be
                // interpolated in that same order.
                bestHeight = v[e[0]][1] + (v[e[1]][1] - v[e[0]][1]) * s;
            }
        }
    }
    *outHeight = bestHeight;
    return kNavSuccess;
}

NavStatus dtNavMeshQuery::portalBetween(NavPolyRef from, NavPolyRef to, float* outLeft, float* outRight) const
{
    const bool connection = NavIsConnectionRef(from) || NavIsConnectionRef(to);
    // Only polygon pairs are checked up front. A stale connection ref fails later, with a plain
    // failure instead of an invalid-parameter one.
    if (!connection && (!m_Mesh->isValidRef(from) || !m_Mesh->isValidRef(to)))
        return kNavFailure | kNavInvalidParam;
    for (const NavLink* l = m_Mesh->firstLink(from); l != nullptr; l = m_Mesh->link(l->next))
        if (l->target == to)
            return portalOfLink(from, *l, outLeft, outRight);
    return connection ? kNavFailure : kNavFailure | kNavInvalidParam;
}

// Turns one link into the segment through which the neighbour is entered. For a connection,
// link.edge names the end, and the portal shrinks to that end's snapped point, with left equal to
// right. For a polygon it is the edge, or the part of it the link covers.
NavStatus dtNavMeshQuery::portalOfLink(NavPolyRef from, const NavLink& link, float* outLeft, float* outRight) const
{
    const bool connection = NavIsConnectionRef(from) || NavIsConnectionRef(link.target);
    if (connection)
    {
        const NavOffMeshConnection* c =
            m_Mesh->offMeshConnectionByRef(NavIsConnectionRef(from) ? from : link.target);
        if (c == nullptr || link.edge > 1)
            return kNavFailure;
        Copy3(outLeft, c->snapped[link.edge]);
        Copy3(outRight, c->snapped[link.edge]);
        return kNavSuccess;
    }
    const dtMeshTile* fromTile = nullptr;
    const NavTilePoly* fromPoly = nullptr;
    if (NavFailed(m_Mesh->resolveRef(from, &fromTile, &fromPoly)) || link.edge >= fromPoly->vertexCount)
        return kNavFailure | kNavInvalidParam;
    const int e = link.edge;
    const float* v0 = &fromTile->vertices[fromPoly->vertexIndices[e] * 3];
    const float* v1 = &fromTile->vertices[fromPoly->vertexIndices[(e + 1) % fromPoly->vertexCount] * 3];
    if (link.side == 255 || (link.bmin == 0 && link.bmax == 255))
    {
        Copy3(outLeft, v0);
        Copy3(outRight, v1);
        return kNavSuccess;
    }
    // bmin and bmax are fractions of the edge in steps of 1/255: 51 and 204 on an edge 10 long
    // leave the stretch from 2 to 8. The clamps stop rounding from passing the end vertices.
    const float s = 0.003921569f;
    float tmin = float(link.bmin) * s, tmax = float(link.bmax) * s;
    Lerp3(outLeft, v0, v1, tmin > 0.0f ? tmin : 0.0f);
    Lerp3(outRight, v0, v1, tmax < 1.0f ? tmax : 1.0f);
    return kNavSuccess;
}

// A connection's own cost overrides the filter unless it is -1; a connection ref that no longer
// resolves costs 0.
float areaCostOf(const dtNavMesh& mesh, const dtQueryFilter& filter, NavPolyRef ref)
{
    if (NavIsConnectionRef(ref))
    {
        const NavOffMeshConnection* c = mesh.offMeshConnectionByRef(ref);
        if (c == nullptr)
            return 0.0f;
        return c->costModifier != -1.0f ? c->costModifier : filter.areaCost(c->area);
    }
    return filter.areaCost(mesh.polygonArea(ref));
}

// --- Path search -----------------------------------------------------------

NavStatus dtNavMeshQuery::beginPathSearch(NavPolyRef startRef, NavPolyRef endRef, const float* startPos,
                                          const float* endPos, const dtQueryFilter& filter)
{
    clearSearch();
    m_Search.status = kNavFailure;
    m_Search.startRef = startRef;
    m_Search.endRef = endRef;
    Copy3(m_Search.startPos, startPos);
    Copy3(m_Search.endPos, endPos);
    // Only the address is kept, so the filter must outlive every continuePathSearch call of this
    // search.
    m_Search.filter = &filter;
    if (!m_Mesh->isValidRef(startRef) || !m_Mesh->isValidRef(endRef))
        return m_Search.status = kNavFailure | kNavInvalidParam;
    // Only the start is tested here. The end polygon meets the filter when expandLink reaches it,
    // so a blocked end leads to a partial path.
    if (!filter.passes(m_Mesh->polygonFlags(startRef)))
        return m_Search.status = kNavFailure;
    // Finished without creating a node; the finish and copy steps test for equal refs and report a
    // path of one polygon.
    if (startRef == endRef)
        return m_Search.status = kNavSuccess;
    if (m_Pool.capacity() == 0)
        return m_Search.status = kNavFailure | kNavInvalidParam;
    m_Pool.clear();
    m_Open.clear();
    // Preset to the start position, which stands if the nearest-point call fails.
    float nearest[3] = {startPos[0], startPos[1], startPos[2]};
    nearestPointOnPolygon(startRef, endPos, nearest);
    const float h = kHeuristicScale * Distance3(endPos, nearest);
    SearchNode* start = m_Pool.nodeFor(startRef);
    Copy3(start->position, startPos);
    start->cost = 0.0f;
    start->total = h;
    start->state = kSearchNodeOpen;
    m_Open.push(start);
    // With the start as first best candidate, a search that gets nowhere still has a path to
    // return.
    m_Search.best = start;
    m_Search.bestValue = h;
    return m_Search.status = kNavInProgress;
}

// Tries to improve the target through one link. The first visit fixes the target's entry point;
// later visits only compare costs to that same point. A cheaper route rewrites parent and cost,
// and reopens the node if it was closed.
void dtNavMeshQuery::expandLink(SearchNode* node, float nodeCost, NavPolyRef parentRef, const NavLink& link)
{
    const NavPolyRef target = link.target;
    const dtQueryFilter& filter = *m_Search.filter;
    // Going straight back to the parent cannot shorten the path.
    if (target == 0 || target == parentRef)
        return;
    if (!filter.passes(m_Mesh->polygonFlags(target)))
        return;
    SearchNode* next = m_Pool.nodeFor(target);
    if (next == nullptr)
    {
        // The flag is recorded and the search goes on with the nodes it has, so the result may
        // miss better routes.
        m_Search.status |= kNavOutOfNodes;
        return;
    }
    const bool known = (next->state & (kSearchNodeOpen | kSearchNodeClosed)) != 0;
    if (!known)
    {
        float left[3], right[3];
        // The first link to the target is this one unless an earlier link
        // reached it already, in which case the node is known.
        if (NavFailed(portalOfLink(node->id, link, left, right)))
            return;
        float d[3] = {right[0] - left[0], right[1] - left[1], right[2] - left[2]};
        float lengthSqr = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Portals shorter than about 0.01, including the single points of connections, use the
        // left end, which avoids dividing by almost zero.
        if (lengthSqr > 1e-4f)
        {
            float t = ((node->position[0] - left[0]) * d[0] + (node->position[1] - left[1]) * d[1] +
                       (node->position[2] - left[2]) * d[2]) /
                      lengthSqr;
            // Projects the parent's entry point onto the portal but stays 5% away from its ends: a
            // projection at 1.2 on a portal 10 long is placed at 9.5.
            t = t < 0.05f ? 0.05f : (t > 0.95f ? 0.95f : t);
            Lerp3(next->position, left, right, t);
        }
        else
            Copy3(next->position, left);
    }
    // The stretch between the two entry points crosses the current node's polygon, so that
    // polygon's cost applies: 4 units at cost 2 add 8.
    float cost = node->cost + Distance3(node->position, next->position) * nodeCost;
    float heuristic = 0.0f;
    // The last leg to the end position is charged at once and leaves nothing to estimate, so the
    // totals of different ways into the end polygon compare fully.
    if (target == m_Search.endRef)
        cost += Distance3(next->position, m_Search.endPos) * areaCostOf(*m_Mesh, filter, target);
    else
    {
        float boundary[3];
        if (NavFailed(nearestPointOnPolygonBoundary(target, m_Search.endPos, boundary)))
            return;
        heuristic = kHeuristicScale * Distance3(m_Search.endPos, boundary);
    }
    // Remembers the node with the lowest estimate to the goal; finishPathSearch falls back on it
    // when the end is not reached.
    if (heuristic < m_Search.bestValue)
    {
        m_Search.best = next;
        m_Search.bestValue = heuristic;
    }
    const float total = cost + heuristic;
    if (known && next->total <= total)
        return;
    const bool wasOpen = (next->state & kSearchNodeOpen) != 0;
    next->id = target;
    next->cost = cost;
    next->total = total;
    // One word holds both parent number and flags, so this assignment also drops the closed flag.
    next->state = m_Pool.numberOf(node) | kSearchNodeOpen;
    // A queued node must be moved, not pushed again, to stay in the heap at most once. A closed
    // one has left the heap and can be pushed.
    if (wasOpen)
        m_Open.raise(next);
    else
        m_Open.push(next);
}

// Runs up to maxIterations node expansions and keeps its state in the pool and heap for the next
// call. The status stays in progress until the end polygon is popped, the open list runs dry or a
// ref turns invalid.
NavStatus dtNavMeshQuery::continuePathSearch(int maxIterations, int* outDone)
{
    if (outDone != nullptr)
        *outDone = 0;
    if ((m_Search.status & kNavInProgress) == 0)
        return m_Search.status;
    // The mesh may have changed between slices, so both ends are checked again on each call.
    if (!m_Mesh->isValidRef(m_Search.startRef) || !m_Mesh->isValidRef(m_Search.endRef))
        return m_Search.status = kNavFailure;
    int done = 0;
    const NavStatus details = kNavStatusDetailMask;
    while (done < maxIterations && !m_Open.empty())
    {
        SearchNode* node = m_Open.pop();
        node->state = (node->state & ~kSearchNodeOpen) | kSearchNodeClosed;
        ++done;
        // The search ends when the end polygon is popped, not when it is first reached, because a
        // cheaper way in may still turn up while it is queued.
        if (node->id == m_Search.endRef)
        {
            m_Search.best = node;
            m_Search.status = kNavSuccess | (m_Search.status & details);
            if (outDone != nullptr)
                *outDone = done;
            return m_Search.status;
        }
        if (!m_Mesh->isValidRef(node->id))
        {
            if (outDone != nullptr)
                *outDone = done;
            return m_Search.status = kNavFailure;
        }
        // The start node has no parent, which gives parentRef 0.
        const SearchNode* parent = m_Pool.nodeNumbered(node->parent());
        const NavPolyRef parentRef = parent != nullptr ? parent->id : 0;
        const float nodeCost = areaCostOf(*m_Mesh, *m_Search.filter, node->id);
        for (const NavLink* l = m_Mesh->firstLink(node->id); l != nullptr; l = m_Mesh->link(l->next))
            expandLink(node, nodeCost, parentRef, *l);
    }
    // Running dry without reaching the end also counts as success; finishPathSearch marks it
    // partial by comparing the best node with the end ref.
    if (m_Open.empty())
        m_Search.status = kNavSuccess | (m_Search.status & details);
    if (outDone != nullptr)
        *outDone = done;
    return m_Search.status;
}

// Flips the parent chain in place so the path reads from start to end. If C points to B and B to
// A, then afterwards A points to B, B to C, and C to nothing, with A returned and a count of 3. A
// second run from the same node would find a chain of one.
SearchNode* dtNavMeshQuery::reverseChain(SearchNode* last, int* outCount)
{
    // Each parent number becomes the number of the node's successor. The
    // chain is bounded by the pool so a damaged one cannot loop.
    uint32_t previous = 0;
    SearchNode* node = last;
    SearchNode* head = last;
    int count = 0;
    while (node != nullptr && count < m_Pool.capacity())
    {
        // The parent must be read before setParent overwrites it.
        SearchNode* parent = m_Pool.nodeNumbered(node->parent());
        node->setParent(previous);
        previous = m_Pool.numberOf(node);
        head = node;
        node = parent;
        ++count;
    }
    *outCount = count;
    return head;
}

// May be called while the search is still in progress: it then closes the search and yields the
// path to the best node so far, marked partial. A status of 0 means there is no search to finish.
NavStatus dtNavMeshQuery::finishPathSearch(int* outCount)
{
    int count = 0;
    if (outCount != nullptr)
        *outCount = 0;
    if (NavFailed(m_Search.status) || m_Search.status == 0)
    {
        clearSearch();
        return kNavFailure;
    }
    const NavStatus details = m_Search.status & kNavStatusDetailMask;
    if (m_Search.startRef == m_Search.endRef)
    {
        if (outCount != nullptr)
            *outCount = 1;
        return m_Search.status = kNavSuccess | details;
    }
    NavStatus status = kNavSuccess | details;
    if (m_Search.best == nullptr)
    {
        clearSearch();
        return kNavFailure;
    }
    if (m_Search.best->id != m_Search.endRef)
        status |= kNavPartialResult;
    m_Search.head = reverseChain(m_Search.best, &count);
    if (outCount != nullptr)
        *outCount = count;
    return m_Search.status = status;
}

// Ends the path on an earlier corridor instead of at the best node. Scanning backwards finds the
// furthest corridor polygon the search has a node for: with A, B, C, D given and nodes for A to C,
// the path ends at C. If none has a node, it fails and leaves the search as it was.
NavStatus dtNavMeshQuery::finishPathSearchToCorridor(const NavPolyRef* existing, int n, int* outCount)
{
    if (outCount != nullptr)
        *outCount = 0;
    if (existing == nullptr || n <= 0)
        return kNavFailure | kNavInvalidParam;
    if (NavFailed(m_Search.status) || m_Search.status == 0)
    {
        clearSearch();
        return kNavFailure;
    }
    const NavStatus details = m_Search.status & kNavStatusDetailMask;
    if (m_Search.startRef == m_Search.endRef)
    {
        if (outCount != nullptr)
            *outCount = 1;
        return m_Search.status = kNavSuccess | details;
    }
    for (int i = n - 1; i >= 0; --i)
    {
        SearchNode* node = existing[i] != 0 ? m_Pool.existingNode(existing[i]) : nullptr;
        if (node == nullptr)
            continue;
        int count = 0;
        m_Search.head = reverseChain(node, &count);
        if (outCount != nullptr)
            *outCount = count;
        return m_Search.status = kNavSuccess | details;
    }
    return kNavFailure;
}

NavStatus dtNavMeshQuery::copySearchResult(NavPolyRef* out, int* outCount, int capacity)
{
    if (outCount != nullptr)
        *outCount = 0;
    if (NavFailed(m_Search.status) || m_Search.status == 0)
    {
        clearSearch();
        return kNavFailure;
    }
    // Missing output pointers leave the search intact, so the caller can ask again.
    if (out == nullptr || outCount == nullptr)
        return kNavFailure | kNavInvalidParam;
    NavStatus status = kNavSuccess | (m_Search.status & kNavStatusDetailMask);
    if (m_Search.startRef == m_Search.endRef)
    {
        if (capacity > 0)
        {
            out[0] = m_Search.startRef;
            *outCount = 1;
        }
        else
            status |= kNavBufferTooSmall;
        clearSearch();
        return status;
    }
    // No head means that neither finish call has built the chain yet.
    if (m_Search.head == nullptr)
        return kNavFailure;
    int n = 0;
    const SearchNode* node = m_Search.head;
    // The chain was reversed earlier, so following parent numbers walks from start to end. The
    // guard bounds the walk by the pool size.
    for (int guard = 0; node != nullptr && guard < m_Pool.capacity(); ++guard)
    {
        if (n >= capacity)
        {
            status |= kNavBufferTooSmall;
            break;
        }
        out[n++] = node->id;
        if (n >= capacity)
        {
            status |= kNavBufferTooSmall;
            break;
        }
        node = m_Pool.nodeNumbered(node->parent());
    }
    *outCount = n;
    // The search is dropped once its path has been handed over, so a result is copied once.
    clearSearch();
    return status;
}
