// The local queries of dtNavMeshQuery: corners through the portals of a
// path, sliding along the surface, ray casts, the polygons around a point
// and a polygon's wall segments. They use the 64-node pool and fixed local
// buffers only, and never touch the path-search state.

#include <cmath>
#include <cstring>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavQueryMath.h"
#include "Runtime/Navigation/NavMeshQuery.h"

using namespace navquery;

namespace
{
// Compared with squared distances, so two points count as the same when they are less than 2^-14,
// about 0.00006 units, apart.
const float kEqualDistanceSqr = 3.7252903e-9f; // 2^-28

inline bool SamePoint(const float* a, const float* b)
{
    float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz < kEqualDistanceSqr;
}
// Twice the signed area of a, b, c on the xz plane; y is ignored. With a at the origin and b at z
// = 1, a point c at x = 1 gives +1 and one at x = -1 gives -1, so with x to the right and z up,
// positive means c lies to the right of the line from a to b. The funnel tests in findCorners
// depend on this sign.
inline float Area2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

// A first-in-first-out queue of at most 48 nodes in a fixed ring.
struct LocalQueue
{
    // The queue only borrows these pointers: the nodes live in the scratch pool and stay
    // meaningful until that pool is cleared.
    SearchNode* nodes[dtNavMeshQuery::kLocalQueue];
    int first = 0;
    int size = 0;
    bool full() const { return size >= dtNavMeshQuery::kLocalQueue; }
    // Does not check for room. A push into a full ring would overwrite the oldest entry, so
    // callers test full() first. With first = 47 and size = 2 the new node wraps round to slot 1.
    void push(SearchNode* node)
    {
        nodes[(first + size) % dtNavMeshQuery::kLocalQueue] = node;
        ++size;
    }
    // Must not be called on an empty queue, as size would go negative; the walks loop on size > 0.
    SearchNode* pop()
    {
        SearchNode* node = nodes[first];
        first = (first + 1) % dtNavMeshQuery::kLocalQueue;
        --size;
        return node;
    }
};

// Appends corners to the caller's parallel arrays and keeps their shared count. The flags and refs
// arrays may be null, the points array may not. Lowering count by one drops the last corner, which
// is how findCorners replaces a duplicate point.
struct CornerWriter
{
    float* points;
    uint8_t* flags;
    NavPolyRef* refs;
    int capacity;
    int count = 0;

    // Returns false and writes nothing once the arrays are full. findCorners ignores the result
    // and compares count with capacity instead.
    bool append(const float* p, uint8_t flag, NavPolyRef ref)
    {
        if (count >= capacity)
            return false;
        Copy3(&points[count * 3], p);
        if (flags != nullptr)
            flags[count] = flag;
        if (refs != nullptr)
            refs[count] = ref;
        ++count;
        return true;
    }
    const float* last() const { return count > 0 ? &points[(count - 1) * 3] : nullptr; }
};

// One stretch of a polygon edge in link units, where 0 is the edge's first vertex and 255 its
// second. The bounds are signed 16-bit because the sentinels use -1 and 256, which a byte cannot
// hold.
struct Interval
{
    NavPolyRef ref;
    int16_t tmin, tmax;
};

// Keeps the array sorted along the edge by inserting before the first entry that starts at or
// after tmax. With 0-100 and 180-255 present, 100-180 lands between them. The caller's array must
// have 16 slots; an insertion beyond that is dropped.
void insertInterval(Interval* intervals, int& count, int tmin, int tmax, NavPolyRef ref)
{
    if (count >= 16)
        return;
    int at = 0;
    while (at < count && intervals[at].tmin < tmax)
        ++at;
    for (int i = count; i > at; --i)
        intervals[i] = intervals[i - 1];
    intervals[at] = Interval{ref, int16_t(tmin), int16_t(tmax)};
    ++count;
}

} // namespace

// Pulls a string through the portals of the path. From the apex, the last fixed corner, a left and
// a right side are narrowed portal by portal; when one side crosses the other, the other side's
// point becomes a corner and the new apex, and the walk resumes after the portal that point came
// from. The output starts with startPos and, unless room runs out or the path breaks, closes with
// endPos. A single-polygon path skips the funnel entirely.
NavStatus dtNavMeshQuery::findCorners(const float* startPos, const float* endPos, const NavPolyRef* path,
                                      int pathCount, float* outPoints, uint8_t* outFlags, NavPolyRef* outRefs,
                                      int* outCount, int capacity) const
{
    if (outCount != nullptr)
        *outCount = 0;
    // Nothing is written without room for the start point.
    if (path == nullptr || pathCount <= 0 || path[0] == 0 || outPoints == nullptr || outCount == nullptr ||
        capacity <= 0)
        return kNavFailure | kNavInvalidParam;
    CornerWriter out{outPoints, outFlags, outRefs, capacity};
    out.append(startPos, kNavCornerStart, path[0]);

    if (pathCount >= 2)
    {
        float apex[3], left[3], right[3];
        Copy3(apex, startPos);
        Copy3(left, startPos);
        Copy3(right, startPos);
        int leftIndex = 0, rightIndex = 0;
        NavPolyRef leftRef = path[0], rightRef = path[0];
        uint32_t leftKind = 0, rightKind = 0;

        // Each restart moves the apex forward along the path; the bound only
        // guards degenerate (NaN) portals against cycling.
        int64_t budget = int64_t(pathCount) * int64_t(pathCount) * 4 + 64;
        for (int i = 0; i < pathCount; ++i)
        {
            if (--budget < 0)
            {
                // Degenerate portals: close on the end, marked partial.
                if (out.count > 0 && SamePoint(out.last(), endPos))
                    --out.count;
                out.append(endPos, kNavCornerEnd, 0);
                *outCount = out.count;
                // The buffer flag is raised whenever the output is full, so also when the last
                // point fitted exactly.
                return kNavSuccess | kNavPartialResult | (out.count >= capacity ? NavStatus(kNavBufferTooSmall) : 0u);
            }
            float portalLeft[3], portalRight[3];
            uint32_t kind = 0;
            NavPolyRef nextRef = 0;
            // The last polygon has no portal after it, so both sides aim at endPos. nextRef stays
            // 0, and a corner with ref 0 is what marks the end of the walk.
            if (i == pathCount - 1)
            {
                Copy3(portalLeft, endPos);
                Copy3(portalRight, endPos);
            }
            else
            {
                // Without a portal to the next polygon the path cannot be followed further. The
                // output then closes on the boundary point of the last reachable polygon nearest
                // to endPos, carries no end flag, and is reported as partial.
                if (NavFailed(portalBetween(path[i], path[i + 1], portalLeft, portalRight)))
                {
                    float closest[3];
                    if (NavFailed(nearestPointOnPolygonBoundary(path[i], endPos, closest)))
                        return kNavFailure | kNavInvalidParam;
                    out.append(closest, 0, path[i]);
                    *outCount = out.count;
                    return kNavSuccess | kNavPartialResult | (out.count >= capacity ? NavStatus(kNavBufferTooSmall) : 0u);
                }
                kind = NavRefKind(path[i + 1]);
                nextRef = path[i + 1];
                if (i == 0)
                {
                    float t = 0.0f;
                    // A start within about 0.001 units of the first portal already stands on it.
                    // Narrowing against that portal would give near-zero areas with unreliable
                    // signs, so it is skipped. If the next polygon is of kind 1, its entry point
                    // is still written as an off-mesh corner, replacing the start point when the
                    // two coincide.
                    if (segmentDistanceSqr2D(apex, portalLeft, portalRight, t) < 1.0000001e-6f)
                    {
                        if (kind == 1)
                        {
                            if (out.count > 0 && SamePoint(out.last(), portalLeft))
                                --out.count;
                            out.append(portalLeft, kNavCornerOffMesh, path[1]);
                        }
                        continue;
                    }
                }
            }

            // Turns a funnel side into a corner; true when the walk ends.
            int restartAt = -1;
            // Collapses both sides onto the new apex and records where to resume. A point equal to
            // the last output only updates that entry's flag and ref, and the walk goes on.
            // Otherwise the point is appended, and true is returned when it was the end (ref 0) or
            // when it filled the output.
            auto corner = [&](const float* point, NavPolyRef ref, uint32_t cornerKind, int index) -> bool {
                Copy3(apex, point);
                Copy3(left, apex);
                Copy3(right, apex);
                leftIndex = rightIndex = index;
                leftRef = rightRef = ref;
                leftKind = rightKind = cornerKind;
                restartAt = index;
                uint8_t flag = ref == 0 ? uint8_t(kNavCornerEnd) : (cornerKind == 1 ? uint8_t(kNavCornerOffMesh) : uint8_t(0));
                if (out.count > 0 && SamePoint(out.last(), apex))
                {
                    if (outFlags != nullptr)
                        outFlags[out.count - 1] = flag;
                    if (outRefs != nullptr)
                        outRefs[out.count - 1] = ref;
                    return false;
                }
                out.append(apex, flag, ref);
                return ref == 0 || out.count >= capacity;
            };

            // True when the portal's right point lies on or to the left of the current right side,
            // so the funnel would narrow. With the apex at (0, 0) in xz, right at (2, 4) and the
            // new point at (1, 6), the area is 1 * 4 - 2 * 6 = -8. A point that would widen the
            // funnel is ignored.
            if (Area2D(apex, right, portalRight) <= 0.0f)
            {
                // The narrowing holds if the right side is still collapsed on the apex, or if the
                // new point has not crossed the left side. With left at (-2, 4), the point (1, 6)
                // gives 1 * 4 + 2 * 6 = 16 and is accepted. Once it crosses, the string bends
                // round the left point.
                if (SamePoint(apex, right) || Area2D(apex, left, portalRight) > 0.0f)
                {
                    Copy3(right, portalRight);
                    rightRef = nextRef;
                    rightKind = kind;
                    rightIndex = i;
                }
                else
                {
                    float point[3];
                    Copy3(point, left);
                    if (corner(point, leftRef, leftKind, leftIndex))
                    {
                        *outCount = out.count;
                        return kNavSuccess | (out.count >= capacity ? NavStatus(kNavBufferTooSmall) : 0u);
                    }
                    // The loop's ++i moves on to the portal after the one that supplied the
                    // corner. Portals already seen beyond it are scanned again, since they must be
                    // judged from the new apex.
                    i = restartAt;
                    continue;
                }
            }
            if (Area2D(apex, left, portalLeft) >= 0.0f)
            {
                // Mirror of the right side, but run second, which matters at the last portal: if
                // right has just moved to endPos, the area against it is exactly 0, the strict
                // test fails, and endPos itself is emitted as the corner with ref 0.
                if (SamePoint(apex, left) || Area2D(apex, right, portalLeft) < 0.0f)
                {
                    Copy3(left, portalLeft);
                    leftRef = nextRef;
                    leftKind = kind;
                    leftIndex = i;
                }
                else
                {
                    float point[3];
                    Copy3(point, right);
                    if (corner(point, rightRef, rightKind, rightIndex))
                    {
                        *outCount = out.count;
                        return kNavSuccess | (out.count >= capacity ? NavStatus(kNavBufferTooSmall) : 0u);
                    }
                    i = restartAt;
                    continue;
                }
            }
        }
    }

    // A last corner lying on endPos gives way to the end entry, so the point is not listed twice.
    // When start and end coincide in a one-polygon path, the output is a single point flagged as
    // the end.
    if (out.count > 0 && SamePoint(out.last(), endPos))
        --out.count;
    out.append(endPos, kNavCornerEnd, 0);
    *outCount = out.count;
    return kNavSuccess | (out.count >= capacity ? NavStatus(kNavBufferTooSmall) : 0u);
}

// Moves from startPos towards targetPos without leaving the polygons that the filter passes. A
// breadth-first walk from startRef looks for the polygon holding the target, while remembering the
// closest edge point as a fallback. The y of outPos comes from targetPos or from the edge, not
// from the surface height.
NavStatus dtNavMeshQuery::slideAlongSurface(NavPolyRef startRef, const float* startPos, const float* targetPos,
                                            const dtQueryFilter& filter, float* outPos, NavPolyRef* outVisited,
                                            int* outVisitedCount, int capacity) const
{
    if (outVisitedCount != nullptr)
        *outVisitedCount = 0;
    if (startRef == 0 || NavIsConnectionRef(startRef) || !m_Mesh->isValidRef(startRef) || outPos == nullptr)
        return kNavFailure | kNavInvalidParam;
    if (!filter.passes(m_Mesh->polygonFlags(startRef)))
        return kNavFailure;

    m_SmallPool.clear();
    SearchNode* start = m_SmallPool.nodeFor(startRef);
    // Closed from the outset so that the walk cannot queue it again. Its parent number of 0 ends
    // the chain read back at the end.
    start->state = kSearchNodeClosed;
    start->cost = start->total = 0.0f;
    LocalQueue queue;
    queue.push(start);

    float best[3];
    Copy3(best, startPos);
    float bestDistance = kFloatMax;
    SearchNode* bestNode = nullptr;
    const float centre[3] = {(startPos[0] + targetPos[0]) * 0.5f, (startPos[1] + targetPos[1]) * 0.5f,
                             (startPos[2] + targetPos[2]) * 0.5f};
    const float dx = targetPos[0] - startPos[0], dy = targetPos[1] - startPos[1], dz = targetPos[2] - startPos[2];
    // The walk only crosses edges near the circle whose diameter is the move itself. For a move of
    // 2 units the radius is 1.001; the extra 0.001 keeps edges that just touch the circle and lets
    // a zero-length move still cross an edge it stands on.
    const float r = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f + 0.001f;
    const float radiusSqr = r * r;

    float verts[NAV_TILE_MAX_POLY_VERTICES * 3];
    NavPolyRef neighbours[NAV_TILE_MAX_POLY_VERTICES * 4];
    while (queue.size > 0)
    {
        SearchNode* node = queue.pop();
        const int n = m_Mesh->polygonOutline(node->id, verts, neighbours, 4);
        if (n > 0 && pointInConvexPolygon(targetPos, verts, n))
        {
            Copy3(best, targetPos);
            bestNode = node;
            break;
        }
        // Edge j runs from vertex j to vertex i, the one after it; starting j at n - 1 covers the
        // closing edge first. Up to four neighbours per edge are stored from j * 4, with 0 for an
        // unused slot.
        for (int i = 0, j = n - 1; i < n; j = i++)
        {
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            int counted = 0;
            for (int k = 0; k < 4; ++k)
            {
                NavPolyRef ref = neighbours[j * 4 + k];
                if (ref == 0)
                    continue;
                SearchNode* next = m_SmallPool.nodeFor(ref);
                // A null node means the scratch pool had none to give. The neighbour is passed
                // over and the walk continues with what it has.
                if (next == nullptr || (next->state & kSearchNodeClosed) != 0)
                    continue;
                if (!filter.passes(m_Mesh->polygonFlags(ref)))
                    continue;
                float t = 0.0f;
                // Written as a negated <= so that a NaN distance also rejects the neighbour.
                if (!(segmentDistanceSqr2D(centre, vj, vi, t) <= radiusSqr))
                    continue;
                ++counted;
                // With the queue full the neighbour is left unmarked, so it can still be queued
                // later through another edge.
                if (!queue.full())
                {
                    next->state = m_SmallPool.numberOf(node) | kSearchNodeClosed;
                    queue.push(next);
                }
            }
            if (counted == 0)
            {
                float t = 0.0f;
                float d = segmentDistanceSqr2D(targetPos, vj, vi, t);
                if (d < bestDistance)
                {
                    Lerp3(best, vj, vi, t);
                    bestDistance = d;
                    bestNode = node;
                }
            }
        }
    }

    Copy3(outPos, best);
    // Without a best node, outPos is startPos and the visited list is empty, yet the call
    // succeeds.
    if (bestNode == nullptr)
        return kNavSuccess;
    NavStatus status = kNavSuccess;
    int length = 0;
    // Parents lead from the final polygon back to the start, so the chain is measured first and
    // then filled from its far end. outVisited thus begins with startRef. With 5 polygons and a
    // capacity of 3, positions 4 and 3 are skipped and the first three polygons of the route are
    // kept.
    for (const SearchNode* at = bestNode; at != nullptr && length < kSmallPoolNodes;
         at = m_SmallPool.nodeNumbered(at->parent()))
        ++length;
    int position = length - 1;
    for (const SearchNode* at = bestNode; at != nullptr && position >= 0;
         at = m_SmallPool.nodeNumbered(at->parent()), --position)
        if (position < capacity && outVisited != nullptr)
            outVisited[position] = at->id;
    int written = length < capacity ? length : capacity;
    if (length >= capacity)
        status |= kNavBufferTooSmall;
    if (outVisitedCount != nullptr)
        *outVisitedCount = outVisited != nullptr ? written : 0;
    return status;
}

// Follows the segment from polygon to polygon by clipping it against each outline and leaving
// through the edge where it exits. hit->t is the fraction of the segment covered: 1 when the end
// is reached, less when an edge stops it earlier. The filter is tested on the polygons entered,
// not on startRef.
NavStatus dtNavMeshQuery::castRay(NavPolyRef startRef, const float* startPos, const float* endPos,
                                  const dtQueryFilter& filter, NavRayHit* hit, NavPolyRef* outPath, int* outPathCount,
                                  int capacity) const
{
    if (hit == nullptr)
        return kNavFailure | kNavInvalidParam;
    std::memset(hit, 0, sizeof(*hit));
    if (outPathCount != nullptr)
        *outPathCount = 0;
    if (startRef == 0 || NavIsConnectionRef(startRef) || !m_Mesh->isValidRef(startRef))
        return kNavFailure | kNavInvalidParam;

    NavStatus status = kNavSuccess;
    float t = 0.0f, cost = 0.0f;
    int count = 0;
    NavPolyRef current = startRef, previous = 0;
    float verts[NAV_TILE_MAX_POLY_VERTICES * 3];
    int n = m_Mesh->polygonOutline(current, verts, nullptr, 0);
    // Degenerate or NaN geometry can lead the walk in a circle: no ray
    // crosses more polygons than the mesh holds.
    int64_t steps = m_Mesh->polygonCount() + 1;
    while (n > 0)
    {
        if (--steps < 0)
        {
            status = kNavFailure | (status & kNavStatusDetailMask);
            break;
        }
        float tmin = 0.0f, tmax = 0.0f;
        int segMin = -1, segMax = -1;
        if (!intersectSegmentPolygon2D(startPos, endPos, verts, n, tmin, tmax, segMin, segMax))
        {
            // The segment misses this polygon: the ray ends on its way in.
            hit->lastPolygon = previous != 0 ? previous : current;
            hit->nextPolygon = previous != 0 ? current : 0;
            break;
        }
        // Cost is summed over fractions of the segment and scaled by its full length at the end.
        // For a 10-unit ray with 0.4 in an area of cost 1 and 0.6 in one of cost 2, that is (0.4 +
        // 1.2) * 10 = 16. Only progress beyond t is charged, so no stretch is paid for twice.
        if (tmax > t)
        {
            cost += (tmax - t) * filter.areaCost(m_Mesh->polygonArea(current));
            t = tmax;
        }
        if (outPath != nullptr)
        {
            if (count < capacity)
                outPath[count++] = current;
            else
                status |= kNavBufferTooSmall;
        }
        // No exit edge means the segment ends inside this polygon. Equal lastPolygon and
        // nextPolygon mark that case.
        if (segMax == -1)
        {
            t = 1.0f;
            hit->lastPolygon = hit->nextPolygon = current;
            break;
        }

        const float* e0 = &verts[segMax * 3];
        const float* e1 = &verts[((segMax + 1) % n) * 3];
        const NavLink* passing = nullptr;
        for (const NavLink* l = m_Mesh->firstLink(current); l != nullptr; l = m_Mesh->link(l->next))
        {
            if (l->edge != segMax || NavIsConnectionRef(l->target))
                continue;
            // Such a link spans the whole edge, so the crossing point need not be compared with
            // its bounds.
            if (l->side == 255 || (l->bmin == 0 && l->bmax == 255))
            {
                passing = l;
                break;
            }
            // Partial links are compared on one axis: z for sides 0 and 4, x for sides 2 and 6.
            // Links on other sides are passed over.
            int axis = (l->side == 0 || l->side == 4) ? 2 : ((l->side == 2 || l->side == 6) ? 0 : -1);
            if (axis < 0)
                continue;
            // 1/255, turning the link's byte bounds into edge fractions. On an edge running from z
            // = 0 to z = 10, bounds 51 and 102 cover z = 2 to 4, so a ray crossing at z = 3 goes
            // through. The bounds are swapped below when the edge runs towards smaller values.
            const float s = 0.003921569f;
            float a = e0[axis] + (e1[axis] - e0[axis]) * (float(l->bmin) * s);
            float b = e0[axis] + (e1[axis] - e0[axis]) * (float(l->bmax) * s);
            float lo = a < b ? a : b, hi = a < b ? b : a;
            float p = startPos[axis] + (endPos[axis] - startPos[axis]) * tmax;
            if (p >= lo && p <= hi)
            {
                passing = l;
                break;
            }
        }
        if (passing != nullptr && filter.passes(m_Mesh->polygonFlags(passing->target)))
        {
            previous = current;
            current = passing->target;
            hit->lastPolygon = previous;
            n = m_Mesh->polygonOutline(current, verts, nullptr, 0);
            continue;
        }
        // The ray is stopped here. The normal is the edge direction turned by 90 degrees in xz: an
        // edge along +z gives (1, 0, 0). A zero-length edge leaves the normal at zero.
        float d[2] = {e1[0] - e0[0], e1[2] - e0[2]};
        float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        if (length > 0.0f)
        {
            hit->normal[0] = d[1] / length;
            hit->normal[2] = -d[0] / length;
        }
        hit->lastPolygon = current;
        // Tells the two kinds of stop apart: a polygon refused by the filter is named, while an
        // edge with no usable link gives 0.
        hit->nextPolygon = passing != nullptr ? passing->target : 0;
        break;
    }
    float dx = endPos[0] - startPos[0], dy = endPos[1] - startPos[1], dz = endPos[2] - startPos[2];
    hit->t = t;
    hit->pathCost = cost * std::sqrt(dx * dx + dy * dy + dz * dz);
    if (outPathCount != nullptr)
        *outPathCount = count;
    return status;
}

// Breadth-first walk outwards from startRef through portals that come within radius of centre on
// the xz plane. Candidates overlapping an already collected polygon are dropped, so the result can
// be treated as a flat patch. Each written parent stands earlier in outRefs, and the start's
// parent is 0. The filter is not applied to startRef.
NavStatus dtNavMeshQuery::collectLocalPolygons(NavPolyRef startRef, const float* centre, const dtQueryFilter& filter,
                                               NavPolyRef* outRefs, NavPolyRef* outParents, int* outCount,
                                               int capacity, float radius) const
{
    if (outCount != nullptr)
        *outCount = 0;
    if (startRef == 0 || NavIsConnectionRef(startRef) || !m_Mesh->isValidRef(startRef) || outRefs == nullptr ||
        outCount == nullptr)
        return kNavFailure | kNavInvalidParam;

    m_SmallPool.clear();
    SearchNode* start = m_SmallPool.nodeFor(startRef);
    start->state = kSearchNodeClosed;
    LocalQueue queue;
    queue.push(start);
    int count = 0;
    NavStatus status = kNavSuccess;
    if (capacity > 0)
    {
        outRefs[count] = startRef;
        if (outParents != nullptr)
            outParents[count] = 0;
        ++count;
    }
    else
        status |= kNavBufferTooSmall;

    const float radiusSqr = radius * radius;
    float candidate[NAV_TILE_MAX_POLY_VERTICES * 3], other[NAV_TILE_MAX_POLY_VERTICES * 3];
    while (queue.size > 0)
    {
        SearchNode* node = queue.pop();
        for (const NavLink* l = m_Mesh->firstLink(node->id); l != nullptr; l = m_Mesh->link(l->next))
        {
            const NavPolyRef ref = l->target;
            if (ref == 0 || NavIsConnectionRef(ref))
                continue;
            SearchNode* next = m_SmallPool.nodeFor(ref);
            if (next == nullptr || (next->state & kSearchNodeClosed) != 0)
                continue;
            if (!filter.passes(m_Mesh->polygonFlags(ref)))
                continue;
            float left[3], right[3], t = 0.0f;
            if (NavFailed(portalBetween(node->id, ref, left, right)))
                continue;
            if (!(segmentDistanceSqr2D(centre, left, right, t) <= radiusSqr))
                continue;
            // Marked before the overlap test, so a polygon refused there is not tried again from
            // another neighbour.
            next->state = m_SmallPool.numberOf(node) | kSearchNodeClosed;

            const int nc = m_Mesh->polygonOutline(ref, candidate, nullptr, 0);
            bool overlaps = false;
            for (int k = 0; k < count && !overlaps; ++k)
            {
                // Collected polygons that the current one links to directly are exempt from the
                // overlap test; the others are compared outline against outline.
                bool linked = false;
                for (const NavLink* m = m_Mesh->firstLink(node->id); m != nullptr; m = m_Mesh->link(m->next))
                    if (m->target == outRefs[k])
                    {
                        linked = true;
                        break;
                    }
                if (linked)
                    continue;
                const int no = m_Mesh->polygonOutline(outRefs[k], other, nullptr, 0);
                if (nc > 0 && no > 0 && convexPolygonsOverlap2D(candidate, nc, other, no))
                    overlaps = true;
            }
            if (overlaps)
                continue;
            // A full output does not stop the walk: the polygon is left out and the flag raised,
            // but it may still be queued. Conversely, with the queue full a polygon is written but
            // not expanded.
            if (count < capacity)
            {
                outRefs[count] = ref;
                if (outParents != nullptr)
                    outParents[count] = node->id;
                ++count;
            }
            else
                status |= kNavBufferTooSmall;
            if (!queue.full())
                queue.push(next);
        }
    }
    *outCount = count;
    return status;
}

// Writes six floats per segment, its two end points. With outSegmentRefs, stretches leading to a
// neighbour are written too, along with its ref; walls carry 0. Without it, only walls are
// written.
NavStatus dtNavMeshQuery::polygonWallSegments(NavPolyRef ref, const dtQueryFilter& filter, float* outSegments,
                                              NavPolyRef* outSegmentRefs, int* outCount, int capacity) const
{
    if (outCount != nullptr)
        *outCount = 0;
    const dtMeshTile* tile = nullptr;
    const NavTilePoly* poly = nullptr;
    if (NavIsConnectionRef(ref) || NavFailed(m_Mesh->resolveRef(ref, &tile, &poly)) || outSegments == nullptr ||
        outCount == nullptr)
        return kNavFailure | kNavInvalidParam;
    NavStatus status = kNavSuccess;
    int count = 0;
    // Clips the edge a-b to the fractions tmin to tmax. Once the output is full, further segments
    // are dropped and only the status changes.
    auto emit = [&](const float* a, const float* b, float tmin, float tmax, NavPolyRef segmentRef) {
        if (count >= capacity)
        {
            status |= kNavBufferTooSmall;
            return;
        }
        Lerp3(&outSegments[count * 6], a, b, tmin);
        Lerp3(&outSegments[count * 6 + 3], a, b, tmax);
        if (outSegmentRefs != nullptr)
            outSegmentRefs[count] = segmentRef;
        ++count;
    };
    const NavPolyRef base = m_Mesh->tileRefOf(tile);
    const int n = poly->vertexCount;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vj = &tile->vertices[poly->vertexIndices[j] * 3];
        const float* vi = &tile->vertices[poly->vertexIndices[i] * 3];
        const uint16_t code = poly->neighbours[j];
        if ((code & NAV_TILE_BORDER_EDGE) == 0)
        {
            // Inside a tile the code is the neighbour's polygon index plus one, so 0 can mean no
            // neighbour: code 5 names polygon 4 of this tile.
            NavPolyRef neighbour = code != 0 ? (base | NavPolyRef(code - 1)) : 0;
            if (outSegmentRefs != nullptr)
                emit(vj, vi, 0.0f, 1.0f, neighbour);
            else if (neighbour == 0 || !filter.passes(m_Mesh->polygonFlags(neighbour)))
                emit(vj, vi, 0.0f, 1.0f, 0);
            continue;
        }
        // Links are held to 14 so that both sentinels always fit in the 16.
        Interval intervals[16];
        int ni = 0;
        for (const NavLink* l = m_Mesh->firstLink(ref); l != nullptr; l = m_Mesh->link(l->next))
        {
            if (l->edge != j || l->target == 0 || NavIsConnectionRef(l->target))
                continue;
            if (!filter.passes(m_Mesh->polygonFlags(l->target)))
                continue;
            if (ni < 14)
                insertInterval(intervals, ni, l->bmin, l->bmax, l->target);
        }
        // The sentinels sit just outside both ends of the edge, so uncovered stretches at the ends
        // show up as ordinary gaps between entries. With no links at all, the gap from 0 to 255
        // makes the whole edge one wall.
        insertInterval(intervals, ni, -1, 0, 0);
        insertInterval(intervals, ni, 255, 256, 0);
        const float s = 0.003921569f;
        // Entry k is compared with the one before it, so the first sentinel is never written
        // itself. For a single link 100-180 this yields the link's stretch (if refs are wanted),
        // then the wall 0-100, then the wall 180-255; the output is therefore not strictly ordered
        // along the edge.
        for (int k = 1; k < ni; ++k)
        {
            if (outSegmentRefs != nullptr && intervals[k].ref != 0)
                emit(vj, vi, float(intervals[k].tmin) * s, float(intervals[k].tmax) * s, intervals[k].ref);
            if (intervals[k - 1].tmax != intervals[k].tmin)
                emit(vj, vi, float(intervals[k - 1].tmax) * s, float(intervals[k].tmin) * s, 0);
        }
    }
    *outCount = count;
    return status;
}
