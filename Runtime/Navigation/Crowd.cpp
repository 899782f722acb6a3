/*
 * Keeps a pool of crowd members and a pool of obstacles, and runs an ordered series of phase
 * functions over them in each Update. Init must come before InitQueries, because it releases the
 * query that AddMember needs. Slots are handed out by index from free lists threaded through the
 * pools, which double when a list runs out. Update gathers the active slots, rebuilds the sorted
 * set of link connections in use, cuts the members into slices and then, phase by phase, either
 * schedules one job per slice and waits or makes a single direct call. Phase functions and job
 * queries are file-wide, so CrowdSystem instances share them.
 */
#include "Runtime/Navigation/Crowd.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Threads/JobQueue.h"

// Sections: slicing; set-up; members; obstacles; growth; update.

namespace
{
// One entry per possible slice. InitQueries replaces the set and ReleaseAll destroys it.
dtNavMeshQuery* g_JobQueries[kCrowdMaxSlices] = {};
CrowdPhaseFunction g_Phases[kCrowdPhaseCount] = {};

// Phases 0, 5, 6, 7 and 9 run as jobs, the others as one call from Update. A function registered
// for a job phase is called concurrently with different slice indices, so it must not write data
// that another slice reads or writes.
const bool kJobPhase[kCrowdPhaseCount] = {true, false, false, false, false, true, true, true, false, true, false};

void DestroyJobQueries()
{
    for (dtNavMeshQuery*& q : g_JobQueries)
    {
        dtNavMeshQuery::destroyQuery(q);
        // ReleaseAll runs again on the next Init and in the destructor, so a stale pointer here
        // would be destroyed twice.
        q = nullptr;
    }
}

void RunJobSlice(void* userData, unsigned index)
{
    // The context is shared by the slices of a phase. Reading context.phase is sound because
    // Update changes it only after the fence has been waited on. A phase with no function
    // registered does nothing.
    CrowdJobContext& context = *static_cast<CrowdJobContext*>(userData);
    if (CrowdPhaseFunction f = g_Phases[context.phase])
        f(context, context.phase, int(index));
}

// On failure the array pointer is left as it was and the caller still owns the old block. No
// constructor runs on added elements, so the caller has to initialise the new tail.
template <class T> bool Reallocate(T*& array, int count)
{
    void* moved = navReallocate(array, size_t(count) * sizeof(T));
    if (moved == nullptr)
        return false;
    array = static_cast<T*>(moved);
    return true;
}

void Copy3(float* to, const float* from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}
} // namespace

// ---- slicing ----

int CrowdSystem::CountSlices(uint32_t workers, int members)
{
    // Past this test there are enough members for bySize to be at least 1, so the result is never
    // 0.
    if (workers == 0 || members < kCrowdMinSliceMembers)
        return 1;
    // Three workers allow up to 4 * (3 + 1) = 16 slices, which the size limit then lowers so that
    // slices average at least kCrowdMinSliceMembers members. The 64-bit type keeps a large worker
    // count from overflowing.
    int64_t byWorkers = 4 * (int64_t(workers) + 1);
    int64_t bySize = members / kCrowdMinSliceMembers;
    return int(std::min<int64_t>(std::min<int64_t>(kCrowdMaxSlices, byWorkers), bySize));
}

void CrowdSystem::SplitSlices(int members, int slices, int32_t* outCounts)
{
    int remaining = members;
    for (int k = 0; k < slices; ++k)
    {
        // Dividing what remains by the slices still to fill spreads the remainder and uses up
        // every member: 10 members in 4 slices give 10/4 = 2, 8/3 = 2, 6/2 = 3 and 3/1 = 3.
        outCounts[k] = remaining / (slices - k);
        remaining -= outCounts[k];
    }
}

bool IsCrowdJobPhase(int phase)
{
    return phase >= 0 && phase < kCrowdPhaseCount && kJobPhase[phase];
}

void CrowdSystem::SetPhaseFunction(int phase, CrowdPhaseFunction function)
{
    if (phase >= 0 && phase < kCrowdPhaseCount)
        g_Phases[phase] = function;
}

// ---- set-up ----

CrowdSystem::CrowdSystem() = default;

CrowdSystem::~CrowdSystem()
{
    // ReleaseAll leaves the request query alone, so the destructor has to destroy it separately.
    dtNavMeshQuery::destroyQuery(m_Requests.query);
    m_Requests.query = nullptr;
    ReleaseAll();
}

void CrowdSystem::ReleaseAll()
{
    // Each member owns its corridor path, so the paths must go before the array that holds their
    // pointers.
    for (int i = 0; i < m_MemberCapacity; ++i)
        navRelease(m_Members[i].corridor.path);
    navRelease(m_Members);
    navRelease(m_Traversals);
    navRelease(m_Filters);
    navRelease(m_Obstacles);
    navRelease(m_ActiveMembers);
    navRelease(m_ActiveObstacles);
    navRelease(m_Requests.handles);
    navRelease(m_Grid.items);
    navRelease(m_Grid.buckets);
    navRelease(m_Before);
    m_Before = nullptr;
    navRelease(m_Scratch);
    navRelease(m_InUse);
    navRelease(m_Requests.pathBuffer);
    m_Requests.pathBuffer = nullptr;
    m_Requests.resultCapacity = m_Requests.resultCount = 0;
    m_Requests.Drop();
    m_Members = nullptr;
    m_Traversals = nullptr;
    m_Filters = nullptr;
    m_Obstacles = nullptr;
    m_ActiveMembers = nullptr;
    m_ActiveObstacles = nullptr;
    m_Requests.handles = nullptr;
    m_Grid = SpatialBucketGrid();
    m_Scratch = nullptr;
    m_InUse = nullptr;
    // With both values 0 the free list reads as exhausted, so the next add goes through growth
    // instead of touching the released array.
    m_MemberCapacity = m_FirstFreeMember = 0;
    m_ObstacleCapacity = m_FirstFreeObstacle = 0;
    m_ActiveMemberCount = m_ActiveObstacleCount = 0;
    m_InUseCount = m_InUseCapacity = 0;
    m_Requests.count = 0;
    m_ScratchCapacity = 0;
    m_Requests.runningRequest = 0;
    dtNavMeshQuery::destroyQuery(m_Query);
    m_Query = nullptr;
    DestroyJobQueries();
    m_HasDefaultFilter = false;
}

bool CrowdSystem::Init(int capacity)
{
    ReleaseAll();
    for (int i = 0; i < 5; ++i)
        m_Avoidance[i] = AvoidanceSettings();
    // The default filter has to be in place before GrowMembers, which copies it into each new
    // slot.
    m_DefaultFilter = dtQueryFilter();
    m_HasDefaultFilter = true;
    // A capacity of 0 is accepted: the pools stay empty and the first add grows them to one slot.
    if (capacity > 0 && (!GrowMembers(capacity) || !GrowObstacles(capacity)))
        return false;
    m_Scratch = static_cast<NavPolyRef*>(navAllocate(32 * sizeof(NavPolyRef)));
    if (m_Scratch == nullptr)
        return false;
    m_ScratchCapacity = 32;
    return true;
}

bool CrowdSystem::InitQueries(const dtNavMesh* mesh, const HeightMeshQuery* heightQuery, int nodes, float extent)
{
    dtNavMeshQuery::destroyQuery(m_Requests.query);
    m_Requests.query = dtNavMeshQuery::createQuery(mesh, nodes);
    navRelease(m_Requests.pathBuffer);
    m_Requests.pathBuffer = static_cast<NavPolyRef*>(navAllocate(32 * sizeof(NavPolyRef)));
    m_Requests.resultCapacity = m_Requests.pathBuffer != nullptr ? 32 : 0;
    m_Requests.resultCount = 0;
    // A search in flight belonged to the query destroyed above, so its record is dropped with it.
    m_Requests.Drop();
    m_Requests.runningRequest = 0;
    if (m_Requests.query == nullptr || m_Requests.pathBuffer == nullptr)
        return false;
    dtNavMeshQuery::destroyQuery(m_Query);
    // The request query gets the full node count while this one is capped: nodes = 2048 gives 2048
    // there and 512 here.
    m_Query = dtNavMeshQuery::createQuery(mesh, std::min(nodes, 512));
    if (m_Query == nullptr)
        return false;
    DestroyJobQueries();
    for (dtNavMeshQuery*& q : g_JobQueries)
    {
        q = dtNavMeshQuery::createQuery(mesh, kCrowdJobQueryNodes);
        if (q == nullptr)
            return false;
    }
    // Search box that AddMember passes to findNearestPoly, flatter in height than across: an
    // extent of 0.5 gives (1, 0.75, 1).
    m_Extent[0] = 2.0f * extent;
    m_Extent[1] = 1.5f * extent;
    m_Extent[2] = 2.0f * extent;
    m_HeightQuery = heightQuery;
    return true;
}

void CrowdSystem::SetAvoidanceSettings(int index, const AvoidanceSettings& settings)
{
    if (index >= 0 && index < 5)
        m_Avoidance[index] = settings;
}

const AvoidanceSettings& CrowdSystem::GetAvoidanceSettings(int index) const
{
    // An index out of range reads entry 0, whereas the setter ignores it.
    return m_Avoidance[index >= 0 && index < 5 ? index : 0];
}

// ---- members ----

bool CrowdSystem::IsActiveMember(int32_t handle) const
{
    return handle >= 0 && handle < m_MemberCapacity && (m_Members[handle].flags & kCrowdMemberActive) != 0;
}

// Collapses the corridor to one polygon with the target at the position itself. A ref of 0 leaves
// it without kCorridorValid. The stamp records the mesh revision the corridor was built against.
// MoveMember passes corridor.position as the position, so the copies must tolerate source and
// destination being the same.
void CrowdSystem::ResetCorridor(PolygonCorridor& corridor, NavPolyRef ref, const float* position)
{
    Copy3(corridor.position, position);
    Copy3(corridor.target, position);
    if (corridor.pathCapacity > 0)
    {
        corridor.path[0] = ref;
        corridor.pathCount = 1;
    }
    corridor.flags = ref != 0 ? kCorridorValid : 0;
    corridor.stamp = corridor.mesh != nullptr ? corridor.mesh->revision() : 0;
}

void CrowdSystem::ApplyParams(CrowdMember& member, dtQueryFilter& filter, const CrowdMemberParams& params)
{
    member.params = params;
    // Non-finite or negative sizes and speeds would spread NaN through every
    // neighbour's avoidance and collisions.
    CrowdMemberParams& p = member.params;
    // NaN, infinity and negative values all take the fallback: a bad radius becomes 0.5, a bad
    // maxSpeed 0.
    auto sane = [](float v, float fallback) { return std::isfinite(v) && v >= 0.0f ? v : fallback; };
    p.radius = sane(p.radius, 0.5f);
    p.height = sane(p.height, 2.0f);
    p.maxAcceleration = sane(p.maxAcceleration, 0.0f);
    p.maxSpeed = sane(p.maxSpeed, 0.0f);
    p.stoppingDistance = sane(p.stoppingDistance, 0.0f);
    // AddMember stores the mask in the filter before calling, so a new member returns here and its
    // fresh corridor is not marked stale.
    if (params.areaMask == filter.includeFlags)
        return;
    filter.includeFlags = params.areaMask;
    // The corridor was planned under the old mask: stale unless it is a
    // single whole polygon with nothing planned ahead.
    if (member.cornerCount > 0 || member.corridor.pathCount > 1 || (member.corridor.flags & kCorridorPartial) != 0)
        member.corridor.stamp = 0;
    // (the running search was planned under the old mask too)
    if (member.targetState == kCrowdTargetSearching && m_Requests.runningRequest != 0 &&
        m_Requests.id == m_Requests.runningRequest && (m_Requests.status & kNavInProgress) != 0)
        m_Requests.stamp = 0;
}

bool CrowdSystem::AddMember(int32_t& handle, const float* position, const CrowdMemberParams& params)
{
    handle = -1;
    if (m_Query == nullptr || !m_HasDefaultFilter)
        return false;
    // The slot's own filter does not exist yet, so the lookup uses a local copy with the new
    // member's mask.
    dtQueryFilter filter = m_DefaultFilter;
    filter.includeFlags = params.areaMask;
    NavPolyRef nearest = 0;
    float point[3];
    m_Query->findNearestPoly(position, m_Extent, filter, &nearest, point);
    if (nearest == 0)
        return false;
    if (m_HeightQuery != nullptr)
        m_HeightQuery->adjustHeight(point);
    // The last free slot links to the capacity itself, so an index at or past the capacity means
    // the list is empty. Growth goes 0, 1, 2, 4 and so on.
    if (m_FirstFreeMember >= m_MemberCapacity && !GrowMembers(std::max(1, m_MemberCapacity * 2)))
        return false;
    const int32_t slot = m_FirstFreeMember;
    CrowdMember& member = m_Members[slot];
    // Allocated before the slot leaves the free list, so a failure here returns with the list
    // intact.
    NavPolyRef* path = static_cast<NavPolyRef*>(navAllocate(32 * sizeof(NavPolyRef)));
    if (path == nullptr)
        return false;
    navRelease(member.corridor.path);
    member.corridor.path = path;
    member.corridor.pathCapacity = 32;
    member.corridor.pathCount = 0;
    member.corridor.growth = 32;
    member.corridor.mesh = m_Query->mesh();
    m_Filters[slot] = m_DefaultFilter;
    m_Filters[slot].includeFlags = params.areaMask;
    // In a free slot neighbourCount holds the index of the next free one. It must be read before
    // the reset below sets it to 0.
    m_FirstFreeMember = member.neighbourCount;
    handle = slot;

    ResetCorridor(member.corridor, nearest, point);
    member.walls.centre[0] = member.walls.centre[1] = member.walls.centre[2] = FLT_MAX;
    member.walls.segmentCount = 0;
    member.neighbourCount = 0;
    member.cornerCount = 0;
    ApplyParams(member, m_Filters[slot], params);
    Copy3(member.position, point);
    std::memset(member.displacement, 0, sizeof(member.displacement));
    std::memset(member.desiredVelocity, 0, sizeof(member.desiredVelocity));
    std::memset(member.velocity, 0, sizeof(member.velocity));
    std::memset(member.newVelocity, 0, sizeof(member.newVelocity));
    member.topologyTimer = 0.0f;
    member.desiredSpeed = 0.0f;
    member.remainingDistance = -1.0f;
    member.state = kCrowdMemberIdle;
    // The top two bits survive reuse of the slot; the other flags are cleared and the member is
    // marked active.
    member.flags = uint8_t((member.flags & 0xC0) | kCrowdMemberActive);
    member.targetPolygon = 0;
    member.targetState = kCrowdTargetNone;
    Copy3(member.requestedTarget, point);
    Copy3(member.meshTarget, point);
    return true;
}

void CrowdSystem::RemoveFromRequestQueue(int32_t handle)
{
    // Compacts in place, so the remaining requests keep their order.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_Requests.count; ++i)
        if (m_Requests.handles[i] != handle)
            m_Requests.handles[kept++] = m_Requests.handles[i];
    m_Requests.count = kept;
}

void CrowdSystem::RemoveMember(int32_t& handle)
{
    assert(IsActiveMember(handle) && "a crowd handle names an active member");
    if (!IsActiveMember(handle))
    {
        handle = -1;
        return;
    }
    // Done first because it clears the slot's connection. AddMember does not reset that field, so
    // a leftover value would pass to the slot's next owner and be counted as in use.
    CompleteLinkTraversal(handle);
    CrowdMember& member = m_Members[handle];
    member.flags = uint8_t(member.flags & ~kCrowdMemberActive);
    navRelease(member.corridor.path);
    member.corridor.path = nullptr;
    member.corridor.pathCount = 0;
    member.corridor.pathCapacity = 0;
    // neighbourCount becomes the free-list link again. The list is last in, first out, so this
    // slot is the next one handed out.
    member.neighbourCount = m_FirstFreeMember;
    m_FirstFreeMember = handle;
    if (member.targetState != kCrowdTargetNone)
    {
        RemoveFromRequestQueue(handle);
        // A member in the searching state is the one the running search works for, so the search
        // is dropped along with it.
        if (member.targetState == kCrowdTargetSearching)
            DropRunningSearch();
    }
    member.targetState = kCrowdTargetNone;
    member.flags = uint8_t(member.flags & ~kCrowdMemberQueued);
    handle = -1;
}

// Does nothing when the member is on no link. The handle is not checked here, so the caller must
// pass a valid slot. The connection leaves the in-use set at once instead of waiting for the next
// Update.
void CrowdSystem::CompleteLinkTraversal(int32_t handle, bool moveToEnd)
{
    CrowdMember& member = m_Members[handle];
    LinkTraversal& t = m_Traversals[handle];
    if (t.connection == 0)
        return;
    NavPolyRef* end = m_InUse + m_InUseCount;
    // The set is sorted, so a binary search finds the entry and the memmove closes the gap. The
    // entry can be absent: a connection stored by SetLinkConnectionRef joins the set only in the
    // next Update.
    NavPolyRef* at = std::lower_bound(m_InUse, end, t.connection);
    if (at != end && *at == t.connection)
    {
        std::memmove(at, at + 1, size_t(end - at - 1) * sizeof(NavPolyRef));
        --m_InUseCount;
    }
    t.connection = 0;
    member.state = kCrowdMemberMoving;
    member.remainingDistance = -1.0f;
    if (moveToEnd)
        Copy3(member.position, t.linkEnd);
}

void CrowdSystem::DropRunningSearch()
{
    m_Requests.Drop();
    m_Requests.runningRequest = 0;
}

void CrowdSystem::QueueRequestForTest(int32_t handle, uint8_t targetState)
{
    if (!IsActiveMember(handle))
        return;
    m_Requests.handles[m_Requests.count++] = handle;
    m_Members[handle].targetState = targetState;
    m_Members[handle].flags |= kCrowdMemberQueued;
    // ApplyParams recognises a running search by matching ids and the in-progress status, so these
    // fields are set together. The stamp starts non-zero, which makes the 0 written on a mask
    // change visible.
    if (targetState == kCrowdTargetSearching)
    {
        m_Requests.id = m_Requests.runningRequest = m_Requests.nextRequestId++;
        m_Requests.status = kNavInProgress;
        m_Requests.stamp = 1;
    }
}

void CrowdSystem::UpdateMemberParams(int32_t handle, const CrowdMemberParams& params)
{
    assert(IsActiveMember(handle) && "a crowd handle names an active member");
    if (!IsActiveMember(handle))
        return;
    ApplyParams(m_Members[handle], m_Filters[handle], params);
}

void CrowdSystem::SetMemberAreaCosts(int32_t handle, const float* costs, int count)
{
    assert(IsActiveMember(handle) && "a crowd handle names an active member");
    if (!IsActiveMember(handle) || costs == nullptr || count <= 0)
        return;
    // Entries beyond count keep their old cost. Unlike a new area mask in ApplyParams, new costs
    // do not mark the corridor stale.
    const int n = std::min(count, 32);
    for (int i = 0; i < n; ++i)
        m_Filters[handle].areaCosts[i] = costs[i];
}

void CrowdSystem::MoveMember(int32_t handle, const float* position)
{
    assert(IsActiveMember(handle) && "a crowd handle names an active member");
    if (!IsActiveMember(handle))
        return;
    // Checked before anything is written, so a bad position leaves the member untouched.
    if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2]))
        return;
    CrowdMember& member = m_Members[handle];
    Copy3(member.position, position);
    member.remainingDistance = -1.0f;
    // A member that is moving or on a link only gets the new position; its corridor is left as it
    // was.
    if (member.state != kCrowdMemberIdle)
        return;
    // An idle member follows along the surface and starts afresh there.
    PolygonCorridor& corridor = member.corridor;
    if (m_Query != nullptr && corridor.pathCount > 0)
    {
        float moved[3];
        NavPolyRef visited[16];
        int visitedCount = 0;
        // Slides from the old corridor position towards the new one, crossing polygons the
        // member's filter admits. The last polygon visited is the one under the end point, so it
        // becomes the start of the corridor.
        if (NavSucceeded(m_Query->slideAlongSurface(corridor.path[0], corridor.position, position, m_Filters[handle],
                                                     moved, visited, &visitedCount, 16)) &&
            visitedCount > 0)
        {
            Copy3(corridor.position, moved);
            corridor.path[0] = visited[visitedCount - 1];
        }
    }
    // If the slide failed, corridor.position still holds the old point and the member is put back
    // there, overriding the position copied above. With no path the ref is 0 and the corridor ends
    // up not valid.
    ResetCorridor(corridor, corridor.pathCount > 0 ? corridor.path[0] : 0, corridor.position);
    Copy3(member.position, corridor.position);
    member.cornerCount = 0;
}

// The reference points into m_Members, which AddMember can reallocate, so do not hold it across an
// add. The same goes for the filter and traversal getters.
const CrowdMember& CrowdSystem::GetMember(int32_t handle) const
{
    assert(handle >= 0 && handle < m_MemberCapacity);
    return m_Members[handle];
}

const dtQueryFilter& CrowdSystem::GetMemberFilter(int32_t handle) const
{
    assert(handle >= 0 && handle < m_MemberCapacity);
    return m_Filters[handle];
}

const LinkTraversal& CrowdSystem::GetLinkTraversal(int32_t handle) const
{
    assert(handle >= 0 && handle < m_MemberCapacity);
    return m_Traversals[handle];
}

// Only stores the ref; isConnectionInUse does not see it until the next Update rebuilds the set.
void CrowdSystem::SetLinkConnectionRef(int32_t handle, NavPolyRef ref)
{
    assert(IsActiveMember(handle) && "a crowd handle names an active member");
    if (IsActiveMember(handle))
        m_Traversals[handle].connection = ref;
}

// ---- obstacles ----

bool CrowdSystem::AddObstacle(int32_t& handle)
{
    handle = -1;
    if (m_FirstFreeObstacle >= m_ObstacleCapacity && !GrowObstacles(std::max(1, m_ObstacleCapacity * 2)))
        return false;
    const int32_t slot = m_FirstFreeObstacle;
    CrowdObstacle& o = m_Obstacles[slot];
    // The link must be read before the memset wipes it.
    m_FirstFreeObstacle = o.nextFree;
    std::memset(static_cast<void*>(&o), 0, sizeof(o));
    o.kind = kCrowdObstacleCapsule;
    handle = slot;
    return true;
}

void CrowdSystem::RemoveObstacle(int32_t& handle)
{
    assert(handle >= 0 && handle < m_ObstacleCapacity && m_Obstacles[handle].kind != kCrowdObstacleFree);
    if (handle < 0 || handle >= m_ObstacleCapacity || m_Obstacles[handle].kind == kCrowdObstacleFree)
    {
        handle = -1;
        return;
    }
    m_Obstacles[handle].kind = kCrowdObstacleFree;
    m_Obstacles[handle].nextFree = m_FirstFreeObstacle;
    m_FirstFreeObstacle = handle;
    handle = -1;
}

void CrowdSystem::SetObstaclePose(int32_t handle, const float* centre, const float* velocity)
{
    if (handle < 0 || handle >= m_ObstacleCapacity)
        return;
    Copy3(m_Obstacles[handle].centre, centre);
    Copy3(m_Obstacles[handle].velocity, velocity);
}

void CrowdSystem::SetObstacleCapsule(int32_t handle, const float* extents, const float* axisX, const float* axisY,
                                     const float* axisZ)
{
    if (handle < 0 || handle >= m_ObstacleCapacity)
        return;
    CrowdObstacle& o = m_Obstacles[handle];
    o.kind = kCrowdObstacleCapsule;
    Copy3(o.extents, extents);
    Copy3(o.axisX, axisX);
    Copy3(o.axisY, axisY);
    Copy3(o.axisZ, axisZ);
    // The capsule's long axis is axisY, and reach is the half-length of its core segment beyond
    // the radius. Extents (0.5, 1, 0.5) give r = 0.5 and reach = 0.5; standing upright, with axisY
    // = (0, 1, 0), the world extents are (0.5, 1, 0.5).
    const float r = std::max(extents[0], extents[2]);
    const float reach = std::max(extents[1] - r, 0.0f);
    for (int i = 0; i < 3; ++i)
        o.worldExtents[i] = r + std::fabs(axisY[i]) * reach;
}

void CrowdSystem::SetObstacleBox(int32_t handle, const float* extents, const float* axisX, const float* axisY,
                                 const float* axisZ)
{
    if (handle < 0 || handle >= m_ObstacleCapacity)
        return;
    CrowdObstacle& o = m_Obstacles[handle];
    o.kind = kCrowdObstacleBox;
    Copy3(o.extents, extents);
    Copy3(o.axisX, axisX);
    Copy3(o.axisY, axisY);
    Copy3(o.axisZ, axisZ);
    // Projects the three half-extents on each world axis to get the enclosing axis-aligned box.
    // Extents (2, 1, 1) turned a quarter about Y, with axisX = (0, 0, -1) and axisZ = (1, 0, 0),
    // give (1, 1, 2).
    for (int i = 0; i < 3; ++i)
        o.worldExtents[i] =
            std::fabs(axisX[i]) * extents[0] + std::fabs(axisY[i]) * extents[1] + std::fabs(axisZ[i]) * extents[2];
}

const CrowdObstacle& CrowdSystem::GetObstacle(int32_t handle) const
{
    assert(handle >= 0 && handle < m_ObstacleCapacity);
    return m_Obstacles[handle];
}

// ---- growth ----

bool CrowdSystem::GrowMembers(int capacity)
{
    if (capacity <= m_MemberCapacity)
        return false;
    // Each array keeps the old block on failure; the capacity moves only
    // once all five are in place, so a failure leaves the crowd as it was.
    if (!Reallocate(m_Members, capacity) || !Reallocate(m_Requests.handles, capacity) ||
        !Reallocate(m_Filters, capacity) || !Reallocate(m_Traversals, capacity) ||
        !Reallocate(m_ActiveMembers, capacity) || !Reallocate(m_Before, capacity))
        return false;
    for (int i = m_MemberCapacity; i < capacity; ++i)
    {
        CrowdMember& m = m_Members[i];
        // Zeroing gives the slot a null corridor path, no flags and so an inactive state; the
        // realloc left this memory uninitialised.
        std::memset(static_cast<void*>(&m), 0, sizeof(m));
        m.walls.centre[0] = m.walls.centre[1] = m.walls.centre[2] = FLT_MAX;
        // Growing from 4 to 8 links 4 to 5, 5 to 6, 6 to 7 and 7 to 8, where 8 equals the new
        // capacity and ends the list.
        m.neighbourCount = i + 1;
        m_Filters[i] = m_DefaultFilter;
        std::memset(static_cast<void*>(&m_Traversals[i]), 0, sizeof(LinkTraversal));
    }
    // The new slots become the entire free list, replacing whatever was on it. Growth must
    // therefore happen only when the list is exhausted, as AddMember ensures, or when the pool is
    // empty, as in Init.
    m_FirstFreeMember = m_MemberCapacity;
    m_MemberCapacity = capacity;
    RebuildGrid();
    return true;
}

bool CrowdSystem::GrowObstacles(int capacity)
{
    if (capacity <= m_ObstacleCapacity)
        return true;
    if (!Reallocate(m_Obstacles, capacity) || !Reallocate(m_ActiveObstacles, capacity))
        return false;
    for (int i = m_ObstacleCapacity; i < capacity; ++i)
    {
        std::memset(static_cast<void*>(&m_Obstacles[i]), 0, sizeof(CrowdObstacle));
        m_Obstacles[i].nextFree = i + 1;
    }
    m_FirstFreeObstacle = m_ObstacleCapacity;
    m_ObstacleCapacity = capacity;
    RebuildGrid();
    return true;
}

void CrowdSystem::RebuildGrid()
{
    // The bucket heads are uint16_t, so the item pool stops at 65535. With 100 members and 100
    // obstacles there are 1600 items, and the bucket count is the next power of two, 2048.
    const int items = std::min(8 * (m_MemberCapacity + m_ObstacleCapacity), 65535);
    int buckets = 1;
    while (buckets < items)
        buckets <<= 1;
    void* pool = navAllocate(size_t(items) * sizeof(SpatialBucketItem));
    void* heads = navAllocate(size_t(buckets) * sizeof(uint16_t));
    // On failure the old grid stays in use at its old size, and the growth that asked for the
    // rebuild still succeeds.
    if (pool == nullptr || heads == nullptr)
    {
        navRelease(pool);
        navRelease(heads);
        return;
    }
    navRelease(m_Grid.items);
    navRelease(m_Grid.buckets);
    m_Grid = SpatialBucketGrid();
    m_Grid.items = static_cast<SpatialBucketItem*>(pool);
    m_Grid.capacity = items;
    m_Grid.buckets = static_cast<uint16_t*>(heads);
    m_Grid.bucketCount = buckets;
    m_Grid.Clear();
}

// ---- update ----

bool CrowdSystem::EnsureInUseCapacity(int capacity)
{
    if (capacity <= m_InUseCapacity)
        return true;
    if (!Reallocate(m_InUse, capacity))
        return false;
    m_InUseCapacity = capacity;
    return true;
}

void CrowdSystem::InsertInUse(NavPolyRef ref)
{
    // Keeps the array sorted and free of duplicates, which the binary searches rely on. There is
    // no capacity check: Update reserves one entry per active member, enough because a member has
    // at most one connection.
    NavPolyRef* end = m_InUse + m_InUseCount;
    NavPolyRef* at = std::lower_bound(m_InUse, end, ref);
    if (at != end && *at == ref)
        return;
    std::memmove(at + 1, at, size_t(end - at) * sizeof(NavPolyRef));
    *at = ref;
    ++m_InUseCount;
}

bool CrowdSystem::isConnectionInUse(NavPolyRef ref) const
{
    return std::binary_search(m_InUse, m_InUse + m_InUseCount, ref);
}

void CrowdSystem::Update(float dt)
{
    m_ActiveMemberCount = 0;
    m_InUseCount = 0;
    for (int32_t i = 0; i < m_MemberCapacity; ++i)
        if ((m_Members[i].flags & kCrowdMemberActive) != 0)
            m_ActiveMembers[m_ActiveMemberCount++] = i;
    // If the reservation fails, the set stays empty for this update.
    if (EnsureInUseCapacity(m_ActiveMemberCount))
        for (int32_t k = 0; k < m_ActiveMemberCount; ++k)
            if (NavPolyRef ref = m_Traversals[m_ActiveMembers[k]].connection)
                InsertInUse(ref);
    m_LastSliceCount = 0;
    // Returning only after the set was rebuilt means that it is emptied once the last member has
    // gone. No phase runs without an active member.
    if (m_ActiveMemberCount == 0)
        return;
    m_ActiveObstacleCount = 0;
    for (int32_t i = 0; i < m_ObstacleCapacity; ++i)
        if (m_Obstacles[i].kind != kCrowdObstacleFree)
            m_ActiveObstacles[m_ActiveObstacleCount++] = i;

    // Lives on the stack and holds raw pointers into the pools. A phase function must not add
    // members or obstacles, since growth can move the arrays under it.
    CrowdJobContext context;
    context.heightQuery = m_HeightQuery;
    context.avoidance = m_Avoidance;
    context.filters = m_Filters;
    context.members = m_Members;
    context.traversals = m_Traversals;
    context.obstacles = m_Obstacles;
    context.activeMembers = m_ActiveMembers;
    context.activeMemberCount = m_ActiveMemberCount;
    context.activeObstacles = m_ActiveObstacles;
    context.activeObstacleCount = m_ActiveObstacleCount;
    context.predictionTime = predictionTime;
    context.jobQueries = g_JobQueries;
    context.crowd = this;
    context.dt = dt;
    context.sliceCount = CountSlices(GetJobWorkerCount(), m_ActiveMemberCount);
    int32_t counts[kCrowdMaxSlices];
    SplitSlices(m_ActiveMemberCount, context.sliceCount, counts);
    const int32_t* next = m_ActiveMembers;
    for (int s = 0; s < context.sliceCount; ++s)
    {
        // Slices are consecutive runs of the active list: counts 2, 2, 3, 3 start at entries 0, 2,
        // 4 and 7.
        context.slices[s] = CrowdSlice{m_Members, m_Traversals, next, counts[s]};
        next += counts[s];
    }
    m_LastSliceCount = context.sliceCount;

    context.before = m_Before;
    for (int phase = 0; phase < kCrowdPhaseCount; ++phase)
    {
        context.phase = phase;
        // Snapshot of position (floats 0 to 2) and velocity (3 to 5), indexed by member slot and
        // not by place in the active list. It is taken before the jobs start, so slices can read
        // another member's state while that member is being changed, and taken again before phase
        // 7 to include the results of phase 6.
        if (phase == 6 || phase == 7)
            for (int32_t k = 0; k < m_ActiveMemberCount; ++k)
            {
                const CrowdMember& m = m_Members[m_ActiveMembers[k]];
                float* to = m_Before[m_ActiveMembers[k]];
                Copy3(to, m.position);
                Copy3(to + 3, m.velocity);
            }
        if (kJobPhase[phase])
        {
            JobFence fence;
            ScheduleJobForEach(fence, &RunJobSlice, &context, context.sliceCount);
            // Waiting here finishes the phase before the next one starts, and keeps the context
            // alive for as long as the jobs use it.
            SyncJobFence(fence);
        }
        else
        {
            // An index of -1 tells the function that it is running once for the whole crowd
            // instead of for a slice.
            if (CrowdPhaseFunction f = g_Phases[phase])
                f(context, phase, -1);
        }
    }
}
