// Crowd paths: the corridor operations, the single-slot path request queue,
// move requests and their processing, corridor checks and repairs, topology
// optimisation, and the corridor-following phase.
//
// Sections: corridor; queue; requests; phase 1; phases 2 and 4; phase 10.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/CrowdInternal.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavAlloc.h"

using namespace crowd;

namespace
{
// Capacity grows in whole multiples of `step`, which must be positive: 33 refs with a step of 32
// give (33 + 31) / 32 * 32 = 64. If the reallocation fails, `buffer` and `capacity` keep their
// values, so a caller that ignores the result must clamp to the capacity afterwards.
bool GrowRefs(NavPolyRef*& buffer, int32_t& capacity, int needed, int step)
{
    if (needed <= capacity)
        return true;
    const int grown = ((needed + step - 1) / step) * step;
    void* moved = navReallocate(buffer, size_t(grown) * sizeof(NavPolyRef));
    if (moved == nullptr)
        return false;
    buffer = static_cast<NavPolyRef*>(moved);
    capacity = grown;
    return true;
}

// Tests just the include flags of the filter. Ref 0 is rejected before the mesh is asked, so an
// empty corridor counts as impassable.
bool Passes(const dtNavMesh& mesh, const dtQueryFilter& filter, NavPolyRef ref)
{
    return ref != 0 && (mesh.polygonFlags(ref) & filter.includeFlags) != 0;
}
} // namespace

// ---- corridor ----

namespace crowd
{
void CorridorReset(PolygonCorridor& c, NavPolyRef ref, const float* point)
{
    CrowdSystem::ResetCorridor(c, ref, point);
}

// Replaces path, target and flags together. An empty `refs` leaves the corridor as it was. Callers
// must not pass `c.path` itself as `refs`, because growing may move that buffer.
void SetCorridor(PolygonCorridor& c, const float* target, const dtNavMeshQuery& query, const NavPolyRef* refs, int n,
                 bool partial)
{
    if (n < 1)
        return;
    // A buffer that cannot grow takes only what it holds.
    GrowRefs(c.path, c.pathCapacity, n, c.growth > 0 ? c.growth : 32);
    // After a failed growth the far end of the path is cut, so `refs[n - 1]` below may be an
    // earlier polygon than the caller's last one.
    n = std::min(n, c.pathCapacity);
    if (n < 1)
        return;
    Copy3(c.target, target);
    std::memmove(c.path, refs, size_t(n) * sizeof(NavPolyRef));
    c.pathCount = n;
    c.flags = uint8_t(kCorridorValid | (partial ? kCorridorPartial : 0));
    float h;
    // The target takes its height from the last polygon kept; if that lookup fails, the caller's y
    // stays.
    if (NavSucceeded(query.polygonHeight(refs[n - 1], c.target, &h)))
        c.target[1] = h;
}

// Joins the polygons crossed by a move to the front of the path. `visited` runs from the old start
// to the new one, so its part from the shared polygon onward goes in reversed. With path 1 2 3 4
// and visited 1 2 5, the furthest shared polygon is 2 and the result is 5 2 3 4. Without a shared
// polygon the path is unchanged.
int MergeStartMoved(NavPolyRef* path, int n, int capacity, const NavPolyRef* visited, int m)
{
    int fi = -1, fj = -1;
    // Searching the path from its end finds the furthest shared polygon, so a loop walked in
    // between is cut out.
    for (int i = n - 1; i >= 0 && fi < 0; --i)
        for (int j = 0; j < m; ++j)
            if (path[i] == visited[j])
            {
                fi = i;
                fj = j;
                break;
            }
    if (fi < 0)
        return n;
    const int keep = std::min(m - fj, capacity);
    const int from = std::min(fi + 1, n);
    const int tail = std::max(0, std::min(n - from, capacity - keep));
    // The tail has to move before the new front is written, which could otherwise overwrite it.
    // When the capacity is short, polygons at the target end are lost first.
    if (tail > 0)
        std::memmove(path + keep, path + from, size_t(tail) * sizeof(NavPolyRef));
    for (int k = 0; k < keep; ++k)
        path[k] = visited[m - 1 - k];
    return keep + tail;
}

// Here `visited` runs in the path's own direction, so it replaces the front without reversal. With
// path 1 2 3 4 5 and visited 1 6 4, the shared polygon is 4 (fi = 3, fj = 2): 1 6 is written in
// front of 4 5, giving 1 6 4 5.
int MergeStartShortcut(NavPolyRef* path, int n, int capacity, const NavPolyRef* visited, int m)
{
    int fi = -1, fj = -1;
    for (int i = n - 1; i >= 0 && fi < 0; --i)
        for (int j = 0; j < m; ++j)
            if (path[i] == visited[j])
            {
                fi = i;
                fj = j;
                break;
            }
    // A match at visited[0] means that nothing precedes the shared polygon, so there is no new
    // front to put in.
    if (fi < 0 || fj <= 0)
        return n;
    // The shared polygon itself comes from the path's tail, which is why `keep` stops before `fj`
    // and the tail starts at `fi`.
    const int keep = std::min(fj, capacity);
    const int tail = std::max(0, std::min(n - fi, capacity - keep));
    if (tail > 0)
        std::memmove(path + keep, path + fi, size_t(tail) * sizeof(NavPolyRef));
    for (int k = 0; k < keep; ++k)
        path[k] = visited[k];
    return keep + tail;
}

// Slides the corridor's position towards `point` along the mesh and updates the path start to
// match. The position reached may differ from `point`, so FollowPositions copies it back to the
// member.
void MovePosition(PolygonCorridor& c, const float* point, const dtNavMeshQuery& query,
                          const dtQueryFilter& filter)
{
    // Height is left out of the test, so a point that differs just in y causes no slide.
    if (point[0] == c.position[0] && point[2] == c.position[2])
        return;
    float moved[3];
    NavPolyRef visited[16];
    int visitedCount = 0;
    const NavPolyRef first = c.pathCount > 0 ? c.path[0] : 0;
    const NavStatus s = query.slideAlongSurface(first, c.position, point, filter, moved, visited, &visitedCount, 16);
    if (!NavSucceeded(s))
    {
        // Position and path stay as they were. The cleared valid flag is what CheckCorridors later
        // turns into a replan for members that have a target and allow repathing.
        c.flags = uint8_t(c.flags & ~kCorridorValid);
        return;
    }
    // The merge comes before the height lookup because path[0] must already be the polygon that
    // `moved` lies in.
    c.pathCount = MergeStartMoved(c.path, c.pathCount, c.pathCapacity, visited, visitedCount);
    float h = c.position[1];
    if (c.pathCount > 0 && NavSucceeded(query.polygonHeight(c.path[0], moved, &h)))
        moved[1] = h;
    else
        moved[1] = c.position[1];
    Copy3(c.position, moved);
}

// Moves the target without a search when the new point lies in the polygon where the path already
// ends. The path must stem from the mesh's current revision; a stamp of 0, which Fetch gives when
// the search ran out of nodes, is refused too.
bool RetargetWithinEndPolygon(PolygonCorridor& c, NavPolyRef ref, const float* point)
{
    const NavPolyRef last = c.pathCount > 0 ? c.path[c.pathCount - 1] : 0;
    if (last != ref || c.stamp == 0 || c.mesh == nullptr || c.stamp != c.mesh->revision())
        return false;
    Copy3(c.target, point);
    return true;
}

// Tries to replace the start of the path with the polygons on a straight line to `point`. The path
// changes when the ray gets almost the whole way and crosses at least two polygons; `count` is
// tested first, so a one-polygon ray changes nothing.
void OptimizeShortcut(PolygonCorridor& c, const float* point, const dtNavMeshQuery& query,
                              const dtQueryFilter& filter)
{
    NavRayHit hit;
    NavPolyRef visited[32];
    int count = 0;
    const NavPolyRef first = c.pathCount > 0 ? c.path[0] : 0;
    query.castRay(first, c.position, point, filter, &hit, visited, &count, 32);
    if (count >= 2 && hit.t > 0.99f)
        c.pathCount = MergeStartShortcut(c.path, c.pathCount, c.pathCapacity, visited, count);
}

// Searches briefly from the first to the last polygon of the path and splices what it finds into
// the front. Returns true when a result was merged, even if the merge left the path the same. It
// uses the sliced search of `query`, so no other search may be under way there.
bool OptimizeTopology(PolygonCorridor& c, dtNavMeshQuery& query, const dtQueryFilter& filter)
{
    if (c.pathCount < 3)
        return false;
    query.beginPathSearch(c.path[0], c.path[c.pathCount - 1], c.position, c.target, filter);
    query.continuePathSearch(8, nullptr);
    // A search still in progress after its 8 iterations does not count as succeeded, and the path
    // is left alone.
    if (!NavSucceeded(query.searchStatus()))
        return false;
    int n = 0;
    if (!NavSucceeded(query.finishPathSearchToCorridor(c.path, c.pathCount, &n)))
        return false;
    NavPolyRef found[8];
    int copied = 0;
    // At most 8 polygons are taken, enough to improve the near part; MergeStartShortcut keeps the
    // rest of the path behind them.
    if (!NavSucceeded(query.copySearchResult(found, &copied, 8)) || copied < 1)
        return false;
    c.pathCount = MergeStartShortcut(c.path, c.pathCount, c.pathCapacity, found, copied);
    return true;
}

// Fills the member's corner list with up to 4 corners ahead. It reports success even when there
// are none, passing on just the partial bit from the query.
NavStatus FindCorridorCorners(CrowdMember& m, const dtNavMeshQuery& query)
{
    PolygonCorridor& c = m.corridor;
    int n = 0;
    const NavStatus s = query.findCorners(c.position, c.target, c.path, c.pathCount, &m.cornerPoints[0][0],
                                          m.cornerFlags, m.cornerPolygons, &n, 4);
    m.cornerCount = 0;
    if (n <= 0)
        return kNavSuccess;
    int drop = 0;
    // Skips leading corners within 0.01 units horizontally (1e-4 is the squared distance), as the
    // member already stands on them. An off-mesh corner is kept however near, because it marks
    // where a link begins.
    while (drop < n && (m.cornerFlags[drop] & kNavCornerOffMesh) == 0 &&
           DistSqr2D(m.cornerPoints[drop], c.position) <= 1e-4f)
        ++drop;
    int kept = 0;
    for (int i = drop; i < n; ++i)
    {
        if (kept != i)
        {
            Copy3(m.cornerPoints[kept], m.cornerPoints[i]);
            m.cornerFlags[kept] = m.cornerFlags[i];
            m.cornerPolygons[kept] = m.cornerPolygons[i];
        }
        ++kept;
        // The list ends with the first off-mesh corner. If 4 corners come back, the first is
        // dropped and the third is off-mesh, the member keeps two: the second and third.
        if ((m.cornerFlags[kept - 1] & kNavCornerOffMesh) != 0)
            break;
    }
    m.cornerCount = kept;
    return kNavSuccess | (s & kNavPartialResult);
}

// Sums the straight legs through the corners, provided the last one is the end of the path. From
// (0, 0, 0) through (3, 0, 4) to an end at (3, 0, 10) that is 5 + 6 = 11. INFINITY means the end
// is not yet among the corners.
float RemainingDistance(const CrowdMember& m, const float* position)
{
    if (m.cornerCount > 0)
    {
        if ((m.cornerFlags[m.cornerCount - 1] & kNavCornerEnd) == 0)
            return INFINITY;
        float sum = Dist3D(position, m.cornerPoints[0]);
        for (int i = 1; i < m.cornerCount; ++i)
            sum += Dist3D(m.cornerPoints[i - 1], m.cornerPoints[i]);
        return sum;
    }
    // Without corners, a single-polygon corridor still has a known distance: the straight line to
    // the target.
    if (m.corridor.pathCount == 1)
        return Dist3D(position, m.corridor.target);
    return INFINITY;
}

// A centre at FLT_MAX makes the squared distance from an ordinary position overflow to infinity,
// so it cannot pass for a nearby one.
void EmptyWalls(WallNeighbourhood& walls)
{
    walls.centre[0] = walls.centre[1] = walls.centre[2] = FLT_MAX;
    walls.segmentCount = 0;
}
} // namespace crowd

// ---- queue ----

uint32_t PathRequestQueue::Request(const float* startPoint, const float* endPoint, NavPolyRef startPolygon,
                                   NavPolyRef endPolygon, const dtQueryFilter& requestFilter)
{
    // There is one slot: while it is taken, the caller gets 0, the value that stands for no
    // request.
    if (id != 0)
        return 0;
    id = nextRequestId++;
    // Zero is skipped when the counter wraps, since an id of 0 marks the slot as free.
    if (nextRequestId == 0)
        nextRequestId = 1;
    Copy3(start, startPoint);
    Copy3(end, endPoint);
    startRef = startPolygon;
    endRef = endPolygon;
    filter = requestFilter;
    // Status 0 means not begun; the search starts in the next Update, not here.
    status = 0;
    resultCount = 0;
    age = 0;
    return id;
}

// Advances the request by up to `budget` iterations and returns the number used, so the caller can
// spend the rest on another request. Once finished, the result waits in `pathBuffer` for Fetch.
int PathRequestQueue::Update(int budget)
{
    if (id == 0 || query == nullptr)
        return 0;
    if ((status & (kNavSuccess | kNavFailure)) != 0)
    {
        // An unfetched result lives two more updates.
        if (age >= 2)
            Drop();
        else
            ++age;
        return 0;
    }
    if (status == 0)
    {
        status = query->beginPathSearch(startRef, endRef, start, end, filter);
        // The revision is taken when the search begins, so a mesh change while it runs leaves the
        // result with an outdated stamp.
        stamp = query->mesh() != nullptr ? query->mesh()->revision() : 0;
    }
    int used = 0;
    if ((status & kNavInProgress) != 0)
        status = query->continuePathSearch(budget, &used);
    if (NavSucceeded(status))
    {
        int n = 0;
        const NavStatus finished = query->finishPathSearch(&n);
        if (NavSucceeded(finished))
        {
            GrowRefs(pathBuffer, resultCapacity, n, growth);
            int copied = 0;
            // The copy is limited to the real capacity, so a buffer that failed to grow yields a
            // shorter path.
            const NavStatus copy = query->copySearchResult(pathBuffer, &copied, resultCapacity);
            resultCount = copied;
            // The copy decides success or failure, while the detail bits of search and finish,
            // such as a partial result, are carried along for Fetch.
            status = (status & kNavStatusDetailMask) | (finished & kNavStatusDetailMask) | copy;
        }
        else
            status = finished;
    }
    return used;
}

// Hands over the result and frees the slot. A matching id returns success whatever the search's
// outcome, so the caller must check `status` first, as ProcessPathRequests does.
NavStatus PathRequestQueue::Fetch(uint32_t requestId, NavPolyRef* out, int capacity, int* outCount, float* outEnd,
                                  uint32_t* outStamp)
{
    *outCount = 0;
    if (requestId == 0 || requestId != id)
        return kNavFailure;
    // The status is saved before Drop() releases the slot. `resultCount`, `pathBuffer`, `end` and
    // `stamp` are read after it, so Drop() must leave those unchanged.
    const NavStatus s = status;
    Drop();
    const int n = std::max(0, std::min(resultCount, capacity));
    if (n > 0)
        std::memcpy(out, pathBuffer, size_t(n) * sizeof(NavPolyRef));
    *outCount = n;
    // This is the end point that was requested, even if the path stops short of it; the caller has
    // to pull it onto the last polygon in that case.
    Copy3(outEnd, end);
    *outStamp = (s & kNavOutOfNodes) != 0 ? 0 : stamp;
    return (s & kNavStatusDetailMask) | kNavSuccess;
}

// ---- requests ----

uint32_t CrowdSystem::meshRevision() const
{
    return m_Query != nullptr && m_Query->mesh() != nullptr ? m_Query->mesh()->revision() : 0;
}

// Appends the member at the tail without looking for duplicates or checking for room. The caller
// makes sure that it is not in the list already.
void CrowdSystem::QueueMember(int32_t handle, NavPolyRef polygon, const float* point)
{
    CrowdMember& m = m_Members[handle];
    m_Requests.handles[m_Requests.count++] = handle;
    m.targetPolygon = polygon;
    m.targetState = kCrowdTargetQueued;
    m.flags |= kCrowdMemberQueued;
    Copy3(m.meshTarget, point);
}

// Records the wish first, then decides whether it needs a search. Returns false for an inactive
// member, a point that is not finite or one with no polygon nearby; in the last case the requested
// target is still remembered.
bool CrowdSystem::RequestMoveTarget(int32_t handle, const float* point)
{
    if (!IsActiveMember(handle) || m_Query == nullptr)
        return false;
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
        return false;
    CrowdMember& m = m_Members[handle];
    Copy3(m.requestedTarget, point);
    m.flags |= kCrowdMemberHasTarget;
    NavPolyRef found = 0;
    float nearest[3];
    m_Query->findNearestPoly(point, m_Extent, m_Filters[handle], &found, nearest);
    if (found == 0)
    {
        m.targetPolygon = 0;
        return false;
    }
    switch (m.targetState)
    {
    case kCrowdTargetSearching:
        // The running search already leads to this polygon, so it goes on.
        if (found == m.targetPolygon)
            break;
        DropRunningSearch();
        if (m_Requests.count > 0)
        {
            // The searching member is at the head of the list, because ProcessPathRequests stops
            // there until the search ends. It gives up that place and queues again at the tail
            // with its new target.
            std::memmove(m_Requests.handles, m_Requests.handles + 1, size_t(m_Requests.count - 1) * sizeof(int32_t));
            --m_Requests.count;
        }
        QueueMember(handle, found, nearest);
        break;
    case kCrowdTargetQueued:
        // No second entry is needed: ProcessPathRequests projects `requestedTarget` afresh when
        // the member's turn comes.
        m.targetPolygon = found;
        break;
    default:
        if (RetargetWithinEndPolygon(m.corridor, found, nearest))
            m.remainingDistance = -1.0f;
        else
            QueueMember(handle, found, nearest);
        break;
    }
    if (m.state != kCrowdMemberOnLink)
        m.state = kCrowdMemberMoving;
    return true;
}

// Works through the waiting members in order with one shared iteration budget. With 100
// iterations, a first search that takes 30 leaves 70 for the next member; one that does not finish
// keeps the head of the list until the next call.
void CrowdSystem::ProcessPathRequests()
{
    int budget = iterationBudget;
    int32_t at = 0;
    while (budget > 0 && at < m_Requests.count)
    {
        const int32_t handle = m_Requests.handles[at];
        CrowdMember& m = m_Members[handle];
        const dtQueryFilter& filter = m_Filters[handle];
        // A member that was deactivated, or whose queued flag CheckCorridors cleared, has its
        // search stopped and falls through to the removal at the end of the loop.
        if ((m.flags & (kCrowdMemberActive | kCrowdMemberQueued)) != (kCrowdMemberActive | kCrowdMemberQueued))
        {
            if (m.targetState == kCrowdTargetSearching)
                DropRunningSearch();
            m.targetState = kCrowdTargetNone;
        }
        if (m.targetState == kCrowdTargetQueued)
        {
            NavPolyRef found = 0;
            float projected[3];
            // The target is projected again because it may have been changed while the member
            // waited.
            m_Query->findNearestPoly(m.requestedTarget, m_Extent, filter, &found, projected);
            m.targetPolygon = found;
            if (found == 0)
                m.targetState = kCrowdTargetNone;
            else
            {
                Copy3(m.meshTarget, projected);
                uint32_t id = 0;
                if (m.corridor.pathCount > 0 && m.corridor.path[0] != 0)
                {
                    id = m_Requests.Request(m.corridor.position, projected, m.corridor.path[0], found, filter);
                    m_Requests.runningRequest = id;
                }
                if (id != 0)
                {
                    m.targetState = kCrowdTargetSearching;
                    const NavPolyRef first = m.corridor.path[0];
                    float here[3];
                    Copy3(here, m.corridor.position);
                    // The corridor shrinks to the polygon underfoot, with the member's own
                    // position as target, while the search runs. The new path starts from this
                    // polygon and is joined to it later. Locals are passed because SetCorridor may
                    // move the path buffer.
                    SetCorridor(m.corridor, here, *m_Query, &first, 1, false);
                }
                else
                    m.targetState = kCrowdTargetNone;
            }
        }
        if (m.targetState == kCrowdTargetSearching)
        {
            budget -= m_Requests.Update(budget);
            const NavStatus status = m_Requests.status;
            // A different id means that the slot no longer holds this member's request. Either
            // case clears the valid flag, which leads to a replan through CheckCorridors.
            if (m_Requests.runningRequest != m_Requests.id || NavFailed(status))
            {
                m.corridor.flags = uint8_t(m.corridor.flags & ~kCorridorValid);
                m.targetState = kCrowdTargetNone;
            }
            else if (NavSucceeded(status))
            {
                if (m_ScratchCapacity < m_Requests.resultCount)
                    GrowRefs(m_Scratch, m_ScratchCapacity, m_Requests.resultCount, 32);
                int n = 0;
                float end[3];
                uint32_t stamp = 0;
                const NavStatus fetched =
                    m_Requests.Fetch(m_Requests.runningRequest, m_Scratch, m_ScratchCapacity, &n, end, &stamp);
                PolygonCorridor& c = m.corridor;
                c.stamp = stamp;
                // The member may have moved during the search, but the polygon it searched from
                // should still end its corridor. If the result does not begin there, the two
                // cannot be joined and the old corridor stays.
                if (n > 0 && NavSucceeded(fetched) && c.pathCount > 0 && m_Scratch[0] == c.path[c.pathCount - 1])
                {
                    if (c.pathCount >= 2)
                    {
                        // Polygons entered since the search began go in front. With corridor 7 1
                        // and result 1 2 3, the prefix is 7 and the joined path 7 1 2 3. The
                        // result is shifted first, as both share the scratch buffer, and its far
                        // end is cut if there is no room.
                        const int prefix = std::min(c.pathCount - 1, m_ScratchCapacity);
                        n = std::min(n, m_ScratchCapacity - prefix);
                        std::memmove(m_Scratch + prefix, m_Scratch, size_t(n) * sizeof(NavPolyRef));
                        std::memcpy(m_Scratch, c.path, size_t(prefix) * sizeof(NavPolyRef));
                        n += prefix;
                    }
                    const bool partial = (fetched & kNavPartialResult) != 0;
                    if (n > 0 && m_Scratch[n - 1] == m.targetPolygon)
                        SetCorridor(c, end, *m_Query, m_Scratch, n, partial);
                    else if (n > 0)
                    {
                        // The path stops short of the target polygon, so the end point is moved
                        // onto the last polygon reached; otherwise the target would lie outside
                        // the corridor.
                        float nearest[3];
                        if (NavSucceeded(m_Query->nearestPointOnPolygon(m_Scratch[n - 1], end, nearest)))
                            SetCorridor(c, nearest, *m_Query, m_Scratch, n, partial);
                    }
                }
                m.targetState = kCrowdTargetNone;
            }
            else
                break; // still searching: it keeps the head and the budget is spent
        }
        if (m.targetState == kCrowdTargetNone)
        {
            m.flags = uint8_t(m.flags & ~kCrowdMemberQueued);
            DropRunningSearch();
            // Closing the gap brings the next member to index `at`, so `at` does not advance.
            std::memmove(m_Requests.handles + at, m_Requests.handles + at + 1,
                         size_t(m_Requests.count - at - 1) * sizeof(int32_t));
            --m_Requests.count;
        }
        else
            ++at;
    }
}

// ---- phase 1 ----

void CrowdSystem::CheckCorridors(const CrowdJobContext& context, int slice)
{
    const CrowdSlice& s = context.slices[slice];
    dtNavMeshQuery& query = *context.jobQueries[slice];
    const dtNavMesh& mesh = *query.mesh();
    for (int32_t e = 0; e < s.count; ++e)
    {
        const int32_t handle = s.handles[e];
        CrowdMember& m = s.members[handle];
        if (m.state == kCrowdMemberOnLink)
            continue;
        const dtQueryFilter& filter = context.filters[handle];
        PolygonCorridor& c = m.corridor;
        NavPolyRef first = c.pathCount > 0 ? c.path[0] : 0;
        bool failed = false;
        if (!Passes(mesh, filter, first))
        {
            float nearest[3];
            first = 0;
            // The polygon underfoot is no longer passable, so the member is placed on the nearest
            // one that is. path[0] still holds the old polygon, which makes the scan below report
            // a break at 0.
            query.findNearestPoly(m.position, m_Extent, filter, &first, nearest);
            if (first == 0)
                failed = true;
            else
                Copy3(m.position, nearest);
        }
        if (!failed)
        {
            if (m.state == kCrowdMemberIdle)
            {
                CorridorReset(c, first, m.position);
                continue;
            }
            int k = -1;
            // Looks at the first 8 polygons; breaks further along are found as the member
            // advances.
            for (int i = 0; i < std::min(c.pathCount, 8); ++i)
                if (!Passes(mesh, filter, c.path[i]))
                {
                    k = i;
                    break;
                }
            if (k < 0)
                continue;
            // Repair: bridge from the polygon before the break to the next
            // passable one (or the target's nearest polygon).
            const int start = std::max(k - 1, 0);
            int j = -1;
            // Up to 20 polygons behind the break are tried. With a break at 4, the bridge starts
            // at polygon 3 and the scan covers 5 to 24.
            for (int i = k + 1; i < std::min(k + 21, c.pathCount); ++i)
                if (Passes(mesh, filter, c.path[i]))
                {
                    j = i;
                    break;
                }
            float endPoint[3];
            Copy3(endPoint, c.target);
            NavPolyRef endRef = j >= 0 ? c.path[j] : 0;
            if (j < 0)
            {
                // If the path goes on beyond the scanned stretch, the repair is given up.
                // Otherwise the break reaches the path's end, and the bridge leads to the polygon
                // nearest the target; setting `j` to the last index means no old polygons follow
                // it.
                if (k + 21 < c.pathCount)
                    failed = true;
                else
                {
                    query.findNearestPoly(c.target, m_Extent, filter, &endRef, endPoint);
                    failed = endRef == 0;
                    j = c.pathCount - 1;
                }
            }
            NavPolyRef* found = nullptr;
            int foundCount = 0;
            if (!failed)
            {
                NavPolyRef startRef = first;
                float startPoint[3];
                Copy3(startPoint, m.position);
                if (start > 0)
                {
                    startRef = c.path[start];
                    if (!NavSucceeded(query.nearestPointOnPolygon(startRef, m.position, startPoint)))
                        Copy3(startPoint, m.position);
                }
                query.beginPathSearch(startRef, endRef, startPoint, endPoint, filter);
                NavStatus st = query.continuePathSearch(128, nullptr);
                int n = 0;
                st = query.finishPathSearch(&n);
                // A partial bridge would not reach `endRef`, so the remaining path could not be
                // attached to it.
                if (!NavSucceeded(st) || (st & kNavPartialResult) != 0)
                    failed = true;
                else
                {
                    found = static_cast<NavPolyRef*>(navAllocateTemp(128 * sizeof(NavPolyRef)));
                    if (found == nullptr || !NavSucceeded(query.copySearchResult(found, &foundCount, 128)) ||
                        foundCount < 1)
                        failed = true;
                }
            }
            if (!failed)
            {
                // The first polygon, the kept part, the bridge without its first polygon (already
                // written) and the rest behind `j`. For 10 polygons with a break at 4, start 3, j
                // = 6 and a bridge of 3, that is 1 + 3 + 2 + 3 = 9.
                const int total = 1 + start + (foundCount - 1) + std::max(0, c.pathCount - 1 - j);
                NavPolyRef* fresh = static_cast<NavPolyRef*>(navAllocateTemp(size_t(total) * sizeof(NavPolyRef)));
                if (fresh == nullptr)
                    failed = true;
                else
                {
                    int w = 0;
                    fresh[w++] = first;
                    for (int i = 1; i <= start; ++i)
                        fresh[w++] = c.path[i];
                    for (int i = 1; i < foundCount; ++i)
                        fresh[w++] = found[i];
                    for (int i = j + 1; i < c.pathCount; ++i)
                        fresh[w++] = c.path[i];
                    const NavPolyRef oldLast = c.path[c.pathCount - 1];
                    // A short path that now ends in another polygon is used for the moment, but a
                    // full search is requested as well.
                    if (w <= 7 && (m.params.updateFlags & kCrowdUpdateRepath) != 0 && fresh[w - 1] != oldLast)
                        m.flags |= kCrowdMemberReplan;
                    float target[3];
                    Copy3(target, endPoint);
                    SetCorridor(c, target, query, fresh, w, (c.flags & kCorridorPartial) != 0);
                    navReleaseTemp(fresh);
                }
            }
            navReleaseTemp(found);
            if (!failed)
                continue;
        }
        // The repair failed: the member stands afresh where it is and asks again.
        CorridorReset(c, first, m.position);
        EmptyWalls(m.walls);
        m.cornerCount = 0;
        m.neighbourCount = 0;
        // Without the queued flag, ProcessPathRequests discards the member's list entry; the
        // replan flag makes RequestReplans repeat the request from `requestedTarget`.
        m.flags = uint8_t((m.flags & ~kCrowdMemberQueued) | kCrowdMemberReplan);
        m.targetPolygon = 0;
        m.state = kCrowdMemberIdle;
        m.remainingDistance = -1.0f;
        m.desiredVelocity[0] = m.desiredVelocity[1] = m.desiredVelocity[2] = 0.0f;
    }
    const uint32_t revision = mesh.revision();
    for (int32_t e = 0; e < s.count; ++e)
    {
        CrowdMember& m = s.members[s.handles[e]];
        if (m.state == kCrowdMemberOnLink || (m.flags & kCrowdMemberHasTarget) == 0 ||
            (m.params.updateFlags & kCrowdUpdateRepath) == 0)
            continue;
        const PolygonCorridor& c = m.corridor;
        bool replan = (c.flags & kCorridorValid) == 0;
        // A partial path is searched again when the member has come within its radius of the
        // path's end and the stamp is 0 or from another mesh revision. A partial path found on the
        // current mesh is accepted.
        if (!replan && (c.flags & kCorridorPartial) != 0 && (c.stamp == 0 || c.stamp != revision) &&
            m.cornerCount > 0 && (m.cornerFlags[0] & kNavCornerEnd) != 0 &&
            DistSqr2D(m.position, m.cornerPoints[0]) < m.params.radius * m.params.radius)
            replan = true;
        if (replan)
            m.flags |= kCrowdMemberReplan;
    }
}

// ---- phases 2 and 4 ----

void CrowdSystem::RequestReplans()
{
    for (int32_t k = 0; k < m_ActiveMemberCount; ++k)
    {
        const int32_t handle = m_ActiveMembers[k];
        CrowdMember& m = m_Members[handle];
        if ((m.flags & kCrowdMemberReplan) == 0)
            continue;
        float target[3];
        Copy3(target, m.requestedTarget);
        RequestMoveTarget(handle, target);
        // Cleared whatever the request returned, so a target that cannot be reached is not retried
        // until the flag is raised again.
        m.flags = uint8_t(m.flags & ~kCrowdMemberReplan);
    }
}

void CrowdSystem::OptimizeOneCorridor(float dt)
{
    int32_t best = -1;
    float bestTimer = 0.5f;
    for (int32_t k = 0; k < m_ActiveMemberCount; ++k)
    {
        CrowdMember& m = m_Members[m_ActiveMembers[k]];
        if (m.state != kCrowdMemberMoving || m.corridor.pathCount < 3)
            continue;
        m.topologyTimer += dt;
        if (m.topologyTimer > bestTimer)
        {
            bestTimer = m.topologyTimer;
            best = m_ActiveMembers[k];
        }
    }
    if (best < 0 || m_Query == nullptr)
        return;
    OptimizeTopology(m_Members[best].corridor, *m_Query, m_Filters[best]);
    // Reset even if the search brought nothing, so that one member cannot hold back the others.
    m_Members[best].topologyTimer = 0.0f;
}

// ---- phase 10 ----

void CrowdSystem::FollowPositions(const CrowdJobContext& context, int slice)
{
    const CrowdSlice& s = context.slices[slice];
    const dtNavMeshQuery& query = *context.jobQueries[slice];
    for (int32_t e = 0; e < s.count; ++e)
    {
        const int32_t handle = s.handles[e];
        CrowdMember& m = s.members[handle];
        if (m.state == kCrowdMemberOnLink)
        {
            m.remainingDistance = INFINITY;
            continue;
        }
        MovePosition(m.corridor, m.position, query, context.filters[handle]);
        Copy3(m.position, m.corridor.position);
        // An idle member needs no path, so its corridor shrinks to the polygon it stands in.
        if (m.state == kCrowdMemberIdle)
            CorridorReset(m.corridor, m.corridor.pathCount > 0 ? m.corridor.path[0] : 0, m.position);
        FindCorridorCorners(m, query);
        m.remainingDistance = RemainingDistance(m, m.position);
    }
    // Height adjustment comes after the corridor work and is applied to the member's position
    // alone; the corridor keeps the height taken from the navigation mesh.
    if (context.heightQuery != nullptr && context.heightQuery->surfaceCount() > 0)
        for (int32_t e = 0; e < s.count; ++e)
        {
            CrowdMember& m = s.members[s.handles[e]];
            if (m.state != kCrowdMemberOnLink)
                context.heightQuery->adjustHeight(m.position);
        }
}
