// Crowd neighbours, walls and local avoidance: the bucket grid, the
// neighbour lists, the wall neighbourhoods, the obstacles' cross-sections
// and the velocity sampler.
//
// Sections: grid; neighbours; walls; cross-sections; sampler; phase 8 half.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/CrowdInternal.h"
#include "Runtime/Navigation/NavGeometry.h"

using namespace crowd;

// ---- grid ----

void SpatialBucketGrid::Clear()
{
    // Sets each bucket head to 0xFFFF, the end-of-chain mark. The item array itself keeps its old
    // contents, which no chain reaches once the heads are reset.
    if (buckets != nullptr)
        std::memset(buckets, 0xFF, size_t(bucketCount) * sizeof(uint16_t));
    used = 0;
    // The bounds start inverted, so on an empty grid a query's clamped range comes out with x0 >
    // x1 and it returns before touching a bucket.
    minX = minZ = 65535;
    maxX = maxZ = -65535;
}

namespace
{
// Hashes a cell to a bucket. The casts to unsigned make negative cells wrap in a defined way, and
// the mask works only while count is a power of two. Different cells may share a bucket, so
// readers must compare an item's x and z as well.
inline uint32_t BucketOf(int32_t x, int32_t z, int32_t count)
{
    return ((uint32_t(x) * 73856093u) ^ (uint32_t(z) * 19349663u)) & uint32_t(count - 1);
}

// Cell coordinates of a box edge; out-of-range values stay in int16 range.
inline int32_t CellOf(float v, float inverse)
{
    const float c = std::floor(v * inverse);
    // Written as a negated test so that a NaN also lands here and gives -32768; converting a NaN
    // or an out-of-range float to int32_t would be undefined.
    if (!(c > -32768.0f))
        return -32768;
    if (c > 32767.0f)
        return 32767;
    return int32_t(c);
}
} // namespace

// Adds one item per cell the box touches: with cells of 1, a box from 0.5 to 2.5 in x and 0.2 to
// 0.8 in z takes cells 0, 1 and 2 of row 0, three items with the same id. Queries therefore have
// to drop duplicates.
void SpatialBucketGrid::Insert(uint16_t id, float minx, float minz, float maxx, float maxz)
{
    const int32_t x0 = CellOf(minx, inverseX), x1 = CellOf(maxx, inverseX);
    const int32_t z0 = CellOf(minz, inverseZ), z1 = CellOf(maxz, inverseZ);
    // The bounds grow before the capacity check, so they may cover cells for which no item was
    // stored; they only limit a query's range and promise nothing about its contents.
    minX = std::min(minX, x0);
    minZ = std::min(minZ, z0);
    maxX = std::max(maxX, x1);
    maxZ = std::max(maxZ, z1);
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x)
        {
            // A full item array drops the rest of this box, and boxes inserted later, without a
            // report. The capacity limit of 65535 also keeps the largest index at 65534, clear of
            // the 0xFFFF end mark.
            if (used >= capacity)
                return;
            const uint32_t b = BucketOf(x, z, bucketCount);
            SpatialBucketItem& item = items[used];
            item.id = id;
            item.x = int16_t(x);
            item.z = int16_t(z);
            // Pushing at the head makes a chain run from the newest item to the oldest.
            // QueryGridByItems reproduces that order in its keys, so a change here must be matched
            // there.
            item.next = buckets[b];
            buckets[b] = uint16_t(used);
            ++used;
        }
}

int SpatialBucketGrid::QueryGrid(float minx, float minz, float maxx, float maxz, uint16_t* ids, int max) const
{
    if (bucketCount == 0 || max <= 0)
        return 0;
    // Clamping to the occupied bounds comes before counting cells, so a huge box over a small
    // crowd is judged by the cells that can hold something.
    const int32_t x0 = std::max(CellOf(minx, inverseX), minX), x1 = std::min(CellOf(maxx, inverseX), maxX);
    const int32_t z0 = std::max(CellOf(minz, inverseZ), minZ), z1 = std::min(CellOf(maxz, inverseZ), maxZ);
    if (x0 > x1 || z0 > z1)
        return 0;
    // A huge member or query box spans up to 2^32 cells: walking them would
    // hang the update, walking the items costs at most items x max.
    const int64_t cells = (int64_t(x1) - x0 + 1) * (int64_t(z1) - z0 + 1);
    // Picks the cheaper walk. With 40 items used, a box of 7 x 8 = 56 cells still goes by cells,
    // while one of 10 x 10 = 100 exceeds 56 and goes by items.
    if (cells > int64_t(used) + 16)
        return QueryGridByItems(minx, minz, maxx, maxz, ids, max);
    return QueryGridByCells(minx, minz, maxx, maxz, ids, max);
}

namespace
{
// The place of cell offset (ox, oz) in the square spiral of QueryGridByCells.
inline uint64_t SpiralIndex(int64_t ox, int64_t oz)
{
    // k is the square ring the offset lies on. The rings inside it hold (2k - 1)^2 cells, and the
    // four branches number this ring's sides in walking order. For k = 1, (1, 0) gives 1 + 0 = 1,
    // (1, 1) gives 2, (-1, 1) gives 4 and (1, -1), the last of the ring, gives 8.
    const int64_t k = std::max(ox < 0 ? -ox : ox, oz < 0 ? -oz : oz);
    if (k == 0)
        return 0;
    const int64_t before = (2 * k - 1) * (2 * k - 1);
    int64_t along;
    if (ox == k && oz > -k)
        along = oz + k - 1;
    else if (oz == k)
        along = 2 * k + (k - 1 - ox);
    else if (ox == -k)
        along = 4 * k + (k - 1 - oz);
    else
        along = 6 * k + (ox + k - 1);
    return uint64_t(before + along);
}
} // namespace

int SpatialBucketGrid::QueryGridByItems(float minx, float minz, float maxx, float maxz, uint16_t* ids, int max) const
{
    if (bucketCount == 0 || max <= 0)
        return 0;
    const int32_t x0 = std::max(CellOf(minx, inverseX), minX), x1 = std::min(CellOf(maxx, inverseX), maxX);
    const int32_t z0 = std::max(CellOf(minz, inverseZ), minZ), z1 = std::min(CellOf(maxz, inverseZ), maxZ);
    if (x0 > x1 || z0 > z1)
        return 0;
    // In a single cell an id can occur just once, and walking that one bucket chain is cheaper
    // than scanning the items.
    if (x0 == x1 && z0 == z1)
        return QueryGridByCells(minx, minz, maxx, maxz, ids, max);
    const int32_t cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
    // Each kept id with the smallest key it was seen at, ascending. A key
    // orders like the spiral walk: the cell's spiral place, then newer items
    // first as a bucket's chain holds them.
    uint64_t local[64];
    // Stays empty for results of up to 64 ids, which is what the neighbour search asks for, so
    // that path allocates nothing.
    std::vector<uint64_t> wide;
    uint64_t* keys = local;
    if (max > 64)
    {
        wide.resize(size_t(max));
        keys = wide.data();
    }
    int n = 0;
    for (int32_t i = 0; i < used; ++i)
    {
        const SpatialBucketItem& item = items[i];
        if (item.x < x0 || item.x > x1 || item.z < z0 || item.z > z1)
            continue;
        // The spiral place fills the upper bits and the reversed item index the low 16, so within
        // one cell a later item gets the smaller key. Item 7 in the centre cell has key 0xFFF8 and
        // comes before item 3 with 0xFFFC.
        const uint64_t key = (SpiralIndex(int64_t(item.x) - cx, int64_t(item.z) - cz) << 16) | uint64_t(0xFFFF - i);
        int at = 0;
        while (at < n && ids[at] != item.id)
            ++at;
        if (at < n)
        {
            // The id is already kept from a cell at least as near, so this item adds nothing.
            if (keys[at] <= key)
                continue;
            // Seen farther out before: take it out and place it again.
            for (int j = at; j + 1 < n; ++j)
            {
                ids[j] = ids[j + 1];
                keys[j] = keys[j + 1];
            }
            --n;
        }
        else if (n == max)
        {
            // With the list full, a new id must beat the farthest one kept. With max 2 and keys 5
            // and 9 held, key 7 pushes out the 9, while key 10 is ignored.
            if (keys[n - 1] <= key)
                continue;
            --n;
        }
        // Insertion step: larger keys move up one place together with their ids, since ids and
        // keys are parallel arrays that must stay aligned.
        int j = n;
        for (; j > 0 && keys[j - 1] > key; --j)
        {
            ids[j] = ids[j - 1];
            keys[j] = keys[j - 1];
        }
        ids[j] = item.id;
        keys[j] = key;
        ++n;
    }
    return n;
}

int SpatialBucketGrid::QueryGridByCells(float minx, float minz, float maxx, float maxz, uint16_t* ids, int max) const
{
    if (bucketCount == 0 || max <= 0)
        return 0;
    const int32_t x0 = std::max(CellOf(minx, inverseX), minX), x1 = std::min(CellOf(maxx, inverseX), maxX);
    const int32_t z0 = std::max(CellOf(minz, inverseZ), minZ), z1 = std::min(CellOf(maxz, inverseZ), maxZ);
    int n = 0;
    // Appends the ids of one cell. Chains are per bucket, not per cell, so items of other cells
    // that hash alike are skipped by their coordinates. The duplicate search is needed when
    // several cells are visited, because a box leaves its id in each cell it covers.
    auto visit = [&](int32_t x, int32_t z, bool unique) {
        for (uint16_t i = buckets[BucketOf(x, z, bucketCount)]; i != 0xFFFF && n < max; i = items[i].next)
        {
            const SpatialBucketItem& item = items[i];
            if (item.x != int16_t(x) || item.z != int16_t(z))
                continue;
            if (unique && std::find(ids, ids + n, item.id) != ids + n)
                continue;
            ids[n++] = item.id;
        }
    };
    if (x0 > x1 || z0 > z1)
        return 0;
    if (x0 == x1 && z0 == z1)
    {
        visit(x0, z0, false);
        return n;
    }
    // A square spiral from the centre cell, so a full result keeps the nearest.
    const int32_t cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
    // The side is forced odd so that the spiral has a middle cell, and takes the longer axis so
    // that it covers the whole range. For x 0 to 3 the centre is 1 and a side of 5 reaches -1 to
    // 3; cells outside the range are stepped over below.
    const int32_t side = std::max((x1 - x0 + 1) | 1, (z1 - z0 + 1) | 1);
    int32_t ox = 0, oz = 0, sx = 0, sz = -1;
    // Counted in 64 bits because side can reach 65537, whose square does not fit in 32.
    const int64_t steps = int64_t(side) * side;
    for (int64_t k = 0; k < steps && n < max; ++k)
    {
        const int32_t x = cx + ox, z = cz + oz;
        if (x >= x0 && x <= x1 && z >= z0 && z <= z1)
            visit(x, z, true);
        // Turns the step by 90 degrees at the corners. The last test fires one cell later than a
        // corner would, at (1, 0) and (2, -1), which is where the walk passes into the next ring.
        // SpiralIndex encodes the same path, so the two must change together.
        if (ox == oz || (ox < 0 && ox == -oz) || (ox > 0 && ox == 1 - oz))
        {
            const int32_t t = sx;
            sx = -sz;
            sz = t;
        }
        ox += sx;
        oz += sz;
    }
    return n;
}

// Rebuilds the grid from the active lists. The ids stored are positions in those lists, not
// handles: members take 0 to n - 1 and obstacles follow from n on. They, and the neighbour lists
// made from them, mean something only while the active lists stay unchanged.
void CrowdSystem::BuildGrid()
{
    SpatialBucketGrid& g = m_Grid;
    const float T = predictionTime;
    const int n = std::min(m_ActiveMemberCount, 65535);
    // Members and obstacles share the 16-bit id space; members take it first and obstacles get
    // what remains.
    const int mo = std::min(m_ActiveObstacleCount, 65535 - n);
    g.inverseX = g.inverseZ = 1.0f;
    if (n + mo > 0)
    {
        // The cell size is the average box swept over the prediction time, and at least 1. A lone
        // member of radius 0.5 moving at 3 along x with a prediction of 2 gives cells of 1 + 6 = 7
        // by 1.
        float sx = 0.0f, sz = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const CrowdMember& m = m_Members[m_ActiveMembers[i]];
            sx += 2.0f * m.params.radius + T * std::fabs(m.velocity[0]);
            sz += 2.0f * m.params.radius + T * std::fabs(m.velocity[2]);
        }
        for (int j = 0; j < mo; ++j)
        {
            const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[j]];
            sx += 2.0f * o.worldExtents[0] + T * std::fabs(o.velocity[0]);
            sz += 2.0f * o.worldExtents[2] + T * std::fabs(o.velocity[2]);
        }
        const float count = float(n + mo);
        const float cellX = std::max(sx / count, 1.0f), cellZ = std::max(sz / count, 1.0f);
        // (a NaN average keeps cells of 1)
        g.inverseX = cellX == cellX && cellX < FLT_MAX ? 1.0f / cellX : 1.0f;
        g.inverseZ = cellZ == cellZ && cellZ < FLT_MAX ? 1.0f / cellZ : 1.0f;
    }
    // Must follow the choice of cell size, since the stored cell coordinates depend on the inverse
    // sizes. Clearing before the null check leaves a grid without items reporting nothing.
    g.Clear();
    if (g.items == nullptr)
        return;
    for (int i = 0; i < n; ++i)
    {
        const CrowdMember& m = m_Members[m_ActiveMembers[i]];
        const float* p = m.position;
        const float* v = m.velocity;
        const float r = m.params.radius;
        // The box covers both the present position and the predicted one, widened by the radius,
        // so a fast mover is found anywhere along its predicted straight path.
        const float ex = p[0] + T * v[0], ez = p[2] + T * v[2];
        g.Insert(uint16_t(i), std::min(p[0], ex) - r, std::min(p[2], ez) - r, std::max(p[0], ex) + r,
                 std::max(p[2], ez) + r);
    }
    for (int j = 0; j < mo; ++j)
    {
        const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[j]];
        const float* c = o.centre;
        const float* v = o.velocity;
        const float* h = o.worldExtents;
        const float ex = c[0] + T * v[0], ez = c[2] + T * v[2];
        g.Insert(uint16_t(n + j), std::min(c[0], ex) - h[0], std::min(c[2], ez) - h[2], std::max(c[0], ex) + h[0],
                 std::max(c[2], ez) + h[2]);
    }
}

// ---- neighbours ----

namespace
{
// Fills a member's neighbour list with up to 8 ids, ordered by the earliest moment contact is
// possible. It writes only this member's list and reads from others just parameters, position and
// velocity, which this phase leaves alone, so slices can run side by side.
void FindNeighbours(const CrowdJobContext& ctx, const SpatialBucketGrid& grid, int32_t handle)
{
    CrowdMember& m = ctx.members[handle];
    // Reset before the early return, so a member without avoidance or on a link does not keep last
    // update's ids, which may now name someone else.
    m.neighbourCount = 0;
    if ((m.params.updateFlags & kCrowdUpdateAvoidance) == 0 || m.state == kCrowdMemberOnLink)
        return;
    const float T = ctx.predictionTime;
    const float r = m.params.radius;
    // The farthest the member can reach within the prediction time: radius 0.5, speed 3.5 and 2
    // seconds give 0.5 + 7 = 7.5. Others' movement is already in the boxes of the grid.
    const float q = r + m.params.maxSpeed * T;
    uint16_t ids[64];
    const int found = grid.QueryGrid(m.position[0] - q, m.position[2] - q, m.position[0] + q, m.position[2] + q, ids, 64);
    const float len = Length3(m.desiredVelocity);
    const bool heading = len > 0.01f;
    // The length includes the vertical part, so on a slope (hx, hz) is shorter than 1. Without a
    // heading both are 0 and the behind test is skipped.
    const float hx = heading ? m.desiredVelocity[0] / len : 0.0f, hz = heading ? m.desiredVelocity[2] / len : 0.0f;
    const int n = ctx.activeMemberCount;
    for (int k = 0; k < found; ++k)
    {
        const int id = ids[k];
        float pos[3], vel[3], r2, bottom, top;
        if (id < n)
        {
            const int32_t other = ctx.activeMembers[id];
            if (other == handle)
                continue;
            const CrowdMember& o = ctx.members[other];
            // Members with a lower priority number are ignored: at 49 this member disregards a 48
            // but reacts to a 49 or 50.
            if (o.params.priority < m.params.priority)
                continue;
            r2 = o.params.radius;
            Copy3(pos, o.position);
            Copy3(vel, o.velocity);
            bottom = o.position[1];
            top = bottom + o.params.height;
        }
        else
        {
            if (id - n >= ctx.activeObstacleCount)
                continue;
            const CrowdObstacle& o = ctx.obstacles[ctx.activeObstacles[id - n]];
            // An obstacle is taken as the circle around its horizontal extents, a cautious size
            // for this coarse choice; BuildAvoidance uses the real shape.
            r2 = std::sqrt(o.worldExtents[0] * o.worldExtents[0] + o.worldExtents[2] * o.worldExtents[2]);
            Copy3(pos, o.centre);
            Copy3(vel, o.velocity);
            bottom = o.centre[1] - o.worldExtents[1];
            top = o.centre[1] + o.worldExtents[1];
        }
        const float dx = pos[0] - m.position[0], dz = pos[2] - m.position[2];
        // Drops what lies wholly behind the heading, farther back than the two radii together.
        if (heading && hx * dx + hz * dz < -(r + r2))
            continue;
        // Height spans that do not overlap cannot collide, such as members on different floors. A
        // member's position is its lowest point, an obstacle's centre its middle.
        if (m.position[1] + m.params.height < bottom || top < m.position[1])
            continue;
        // Assumes the worst case, both heading straight at each other. At distance 8 with radii of
        // 0.5 and speeds of 3.5 the gap is 7 and the key 7 / 7 = 1 second. Overlapping pairs get a
        // negative key and sort first.
        const float speed = m.params.maxSpeed + Length3(vel);
        const float gap = std::sqrt(dx * dx + dz * dz) - r2 - r;
        // A member that cannot move meets only what already touches it.
        const float key = speed > 0.0f ? gap / speed : (gap <= 0.0f ? 0.0f : FLT_MAX);
        // The negated form also rejects a NaN key, which would upset the ordering.
        if (!(key <= T))
            continue;
        // Insert by key, keeping the 8 smallest.
        int at = m.neighbourCount;
        while (at > 0 && m.neighbours[at - 1].timeKey > key)
            --at;
        if (at >= 8)
            continue;
        // When the list is full, the shift starts at slot 7 and overwrites the last entry.
        // Inserting at 3 moves 3 to 6 into 4 to 7, and the old slot 7 is lost.
        const int last = std::min(m.neighbourCount, 7);
        for (int i = last; i > at; --i)
            m.neighbours[i] = m.neighbours[i - 1];
        m.neighbours[at] = CrowdNeighbour{id, key};
        m.neighbourCount = std::min(m.neighbourCount + 1, 8);
    }
}

// ---- walls ----

void UpdateWallNeighbourhood(const CrowdJobContext& ctx, const dtNavMeshQuery& query, int32_t handle)
{
    CrowdMember& m = ctx.members[handle];
    WallNeighbourhood& w = m.walls;
    const PolygonCorridor& c = m.corridor;
    // No walls are gathered when the path is empty, starts and ends in the same polygon, or has
    // its end or an off-mesh connection as the next corner.
    if (c.pathCount <= 0 || c.path[0] == c.path[c.pathCount - 1] ||
        (m.cornerCount > 0 && (m.cornerFlags[0] & (kNavCornerEnd | kNavCornerOffMesh)) != 0))
    {
        EmptyWalls(w);
        return;
    }
    // The search radius follows the current speed, and the old result is reused until the member
    // has moved a quarter of it: radius 0.5 at speed 3.5 with a prediction of 2 gives 7.5, so it
    // refreshes after 1.875. A centre x of FLT_MAX forces a refresh.
    const float q = m.params.radius + ctx.predictionTime * Length3(m.velocity);
    if (w.centre[0] != FLT_MAX && DistSqr2D(w.centre, m.position) < (q * 0.25f) * (q * 0.25f))
        return;
    if (c.path[0] == 0)
    {
        EmptyWalls(w);
        return;
    }
    const dtQueryFilter& filter = ctx.filters[handle];
    const dtNavMesh& mesh = *query.mesh();
    Copy3(w.centre, m.position);
    w.segmentCount = 0;
    NavPolyRef polys[16], parents[16];
    int polyCount = 0;
    query.collectLocalPolygons(c.path[0], m.position, filter, polys, parents, &polyCount, 16, q);
    for (int p = 0; p < polyCount; ++p)
    {
        float segs[18 * 6];
        NavPolyRef refs[18];
        int segCount = 0;
        query.polygonWallSegments(polys[p], filter, segs, refs, &segCount, 18);
        for (int k = 0; k < segCount; ++k)
        {
            // An edge whose neighbour polygon passes the member's include flags can be crossed, so
            // it is no wall for this member. What counts as a wall thus depends on the filter.
            if (refs[k] != 0 && (mesh.polygonFlags(refs[k]) & filter.includeFlags) != 0)
                continue;
            const float* a = &segs[k * 6];
            const float* b = &segs[k * 6 + 3];
            float t;
            // d is a squared distance, and so is the segment's distance field it ends up in;
            // compare it with squared values only.
            const float d = segmentDistanceSqr2D(m.position, a, b, t);
            if (!(d <= q * q))
                continue;
            // The same bounded insertion as for neighbours, keeping the 8 nearest, except that a
            // segment at an equal distance goes ahead of the one already there.
            int at = 0;
            while (at < w.segmentCount && w.segments[at].distance < d)
                ++at;
            if (at >= 8)
                continue;
            const int last = std::min(w.segmentCount, 7);
            for (int i = last; i > at; --i)
                w.segments[i] = w.segments[i - 1];
            WallSegment& s = w.segments[at];
            Copy3(s.start, a);
            Copy3(s.end, b);
            s.distance = d;
            w.segmentCount = std::min(w.segmentCount + 1, 8);
        }
    }
}
} // namespace

void CrowdSystem::FindNeighboursAndWalls(const CrowdJobContext& context, int slice)
{
    const CrowdSlice& s = context.slices[slice];
    for (int32_t e = 0; e < s.count; ++e)
        FindNeighbours(context, m_Grid, s.handles[e]);
    // Each slice searches with its own query object, because a search keeps working state that two
    // jobs must not share.
    const dtNavMeshQuery& query = *context.jobQueries[slice];
    for (int32_t e = 0; e < s.count; ++e)
    {
        const CrowdMember& m = s.members[s.handles[e]];
        if ((m.params.updateFlags & kCrowdUpdateAvoidance) != 0 && m.state != kCrowdMemberOnLink)
            UpdateWallNeighbourhood(context, query, s.handles[e]);
    }
}

// ---- cross-sections ----

namespace crowd
{
namespace
{
// num / den clamped to [0, 1]; 0 / 0 counts as 0.
float Fraction(float num, float den)
{
    // L is 0 for a capsule lying flat; this keeps the division from producing a NaN or infinity
    // that would spread into the sampler.
    if (den == 0.0f)
        return num > 0.0f ? 1.0f : 0.0f;
    const float f = num / den;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}
void LerpXZ(float* out, const float* b, const float* e, float f)
{
    out[0] = b[0] + (e[0] - b[0]) * f;
    out[1] = b[2] + (e[2] - b[2]) * f;
}
} // namespace

// Cuts a capsule with the height band lo to hi. It returns 0 when the band misses, else 1 or 2
// points as x, z pairs and the radius around them; two points span the stretch of the axis inside
// the band.
int SliceCapsule(const CrowdObstacle& o, float lo, float hi, float* points, float& radius)
{
    const float R = std::max(o.extents[0], o.extents[2]);
    const float H = std::max(o.extents[1] - R, 0.0f);
    float U[3] = {o.axisY[0], o.axisY[1], o.axisY[2]};
    // The axis is turned to point upwards so that B is the lower cap centre and E the upper, which
    // the comparisons below take for granted.
    if (U[1] < 0.0f)
        U[0] = -U[0], U[1] = -U[1], U[2] = -U[2];
    const float c = U[1];
    const float B[3] = {o.centre[0] - H * U[0], o.centre[1] - H * U[1], o.centre[2] - H * U[2]};
    const float E[3] = {o.centre[0] + H * U[0], o.centre[1] + H * U[1], o.centre[2] + H * U[2]};
    const float L = E[1] - B[1];
    const float k = R * (1.0f - c);
    if (hi < B[1])
    {
        const float g = B[1] - hi;
        if (R < g)
            return 0;
        points[0] = B[0], points[1] = B[2];
        // The band passes below the lower cap centre, so only a smaller circle of that sphere is
        // met: R = 0.5 with g = 0.3 leaves sqrt(0.25 - 0.09) = 0.4.
        radius = std::sqrt(R * R - g * g);
        // For a nearly upright axis both ends fall on almost the same spot, so one circle is
        // enough.
        if (c > 0.99f)
            return 1;
        if (R > E[1] - hi)
            points[2] = E[0], points[3] = E[2];
        else
            LerpXZ(points + 2, B, E, Fraction(k + g, L));
        return 2;
    }
    if (lo > E[1])
    {
        const float g = lo - E[1];
        if (R < g)
            return 0;
        points[0] = E[0], points[1] = E[2];
        radius = std::sqrt(R * R - g * g);
        if (c > 0.99f)
            return 1;
        if (R > lo - B[1])
            points[2] = B[0], points[3] = B[2];
        else
            LerpXZ(points + 2, B, E, Fraction(lo - B[1] - k, L));
        return 2;
    }
    // The band meets the part between the cap centres, and each end moves along the axis to where
    // the band cuts it, with k as a margin for tilt. With heights 0 and 2, R = 0.5 and c = 0.8, k
    // is 0.1, and a band of 0.5 to 1.5 keeps fractions 0.2 to 0.8.
    radius = R;
    if (lo > B[1])
        LerpXZ(points, B, E, Fraction(lo - B[1] - k, L));
    else
        points[0] = B[0], points[1] = B[2];
    if (hi < E[1])
        LerpXZ(points + 2, B, E, Fraction(k + hi - B[1], L));
    else
        points[2] = E[0], points[3] = E[2];
    return 2;
}

// Cuts an oriented box with the height band and writes the convex outline of the cut as x, z
// pairs. It returns the number of corners, or 0 if the cut has no area.
int SliceBox(const CrowdObstacle& o, float lo, float hi, float* hull)
{
    float corners[24];
    orientedBoxCorners(corners, o.centre, o.extents, o.axisX, o.axisY, o.axisZ);
    // Room for the worst case: 8 corners plus 2 crossings on each of 12 edges.
    float pts[32 * 2];
    int n = 0;
    for (int i = 0; i < 8; ++i)
        if (corners[i * 3 + 1] > lo && corners[i * 3 + 1] < hi)
            pts[n * 2] = corners[i * 3], pts[n * 2 + 1] = corners[i * 3 + 2], ++n;
    // The pairs differ in exactly one index bit, so they are the box's edges only while
    // orientedBoxCorners gives each bit of the corner number to one axis.
    static const int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                      {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges)
    {
        const float* a = &corners[e[0] * 3];
        const float* b = &corners[e[1] * 3];
        if (a[1] > b[1])
            std::swap(a, b);
        for (float level : {hi, lo})
            if (a[1] < level && level < b[1])
            {
                // The level lies strictly between the two heights, so the divisor is positive. An
                // edge from height 0 to 2 crosses level 0.5 at a quarter of its length.
                const float f = (level - a[1]) / (b[1] - a[1]);
                pts[n * 2] = a[0] + (b[0] - a[0]) * f;
                pts[n * 2 + 1] = a[2] + (b[2] - a[2]) * f;
                ++n;
            }
    }
    if (n < 3)
        return 0;
    // Monotone chain over the points sorted by x, then z.
    int order[32];
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order, order + n, [&](int a, int b) {
        return pts[a * 2] < pts[b * 2] || (pts[a * 2] == pts[b * 2] && pts[a * 2 + 1] < pts[b * 2 + 1]);
    });
    int h = 0;
    int chain[66];
    // True when the newest point is to be dropped. A cross product of 0 counts too, which removes
    // collinear and repeated points and leaves an outline that turns one way throughout;
    // BuildAvoidance relies on that direction to tell which faces look at the member.
    auto turns = [&](int newest, int before, int p) {
        const float ax = pts[newest * 2] - pts[before * 2], az = pts[newest * 2 + 1] - pts[before * 2 + 1];
        const float bx = pts[p * 2] - pts[before * 2], bz = pts[p * 2 + 1] - pts[before * 2 + 1];
        return Cross2(ax, az, bx, bz) >= 0.0f;
    };
    for (int i = 0; i < n; ++i)
    {
        while (h >= 2 && turns(chain[h - 1], chain[h - 2], order[i]))
            --h;
        chain[h++] = order[i];
    }
    // Protects the finished first chain: the way back may not pop below its last point.
    const int lower = h + 1;
    for (int i = n - 2; i >= 0; --i)
    {
        while (h >= lower && turns(chain[h - 1], chain[h - 2], order[i]))
            --h;
        chain[h++] = order[i];
    }
    --h; // the closing duplicate of the first point
    // Points that all lie on one line collapse to two here and count as no cut.
    if (h < 3)
        return 0;
    for (int i = 0; i < h; ++i)
        hull[i * 2] = pts[chain[i] * 2], hull[i * 2 + 1] = pts[chain[i] * 2 + 1];
    return h;
}
} // namespace crowd

// ---- sampler ----

namespace
{
// A round threat. The radius already includes the member's own, so the member is treated as a
// point. The weight is the share of the avoiding this member does: 1 all of it, 0.5 half.
struct SamplerCircle
{
    float px, pz, vx, vz, radius, weight;
};
// The divisor scales the time to impact: at 0.5, a wall 1 second away counts as 2 seconds, so
// walls press less than movers do.
struct SamplerWall
{
    float sx, sz, ex, ez, divisor;
    bool touching;
};
// A straight face of an obstacle. The centre, unit direction and half length are left 0 when it is
// added and are derived in SampleVelocity.
struct SamplerSegment
{
    float sx, sz, ex, ez, vx, vz, cx, cz, dx, dz, half, radius, weight;
};
} // namespace

namespace crowd
{
// Collects the circles, faces and walls around one member and searches for the cheapest velocity
// among them. The counts have no initial value, so whoever creates a sampler must zero them and
// set the position before adding or sampling. Entries beyond kMax are silently dropped.
struct AvoidanceSampler
{
    enum
    {
        kMax = 104
    };
    SamplerCircle circles[kMax];
    SamplerWall walls[kMax];
    SamplerSegment segments[kMax];
    AvoidanceSettings settings;
    float position[3];
    float radius, height;
    float horizon, inverseHorizon, inverseSpeed;
    int32_t circleCount, wallCount, segmentCount;

    void AddCircle(float px, float pz, float vx, float vz, float r, float w)
    {
        if (circleCount < kMax)
            circles[circleCount++] = SamplerCircle{px, pz, vx, vz, r, w};
    }
    void AddSegment(float sx, float sz, float ex, float ez, float vx, float vz, float r, float w)
    {
        if (segmentCount < kMax)
            segments[segmentCount++] = SamplerSegment{sx, sz, ex, ez, vx, vz, 0, 0, 0, 0, 0, r, w};
    }
    void AddWall(float sx, float sz, float ex, float ez, bool touching)
    {
        if (wallCount < kMax)
            walls[wallCount++] = SamplerWall{sx, sz, ex, ez, 0.5f, touching};
    }

    float Cost(float vx, float vz, const float* u, const float* w, float vmax) const;
    int SampleVelocity(const AvoidanceSettings& s, const float* velocity, const float* desired, float desiredSpeed, float T,
               float* out);
};

// Scores a candidate velocity against the current one (u) and the desired one (w); lower is
// better. It looks for the earliest impact t within the horizon, then adds the two deviations and
// a term that grows as t shrinks.
float AvoidanceSampler::Cost(float vx, float vz, const float* u, const float* w, float vmax) const
{
    (void)vmax;
    const float Px = position[0], Pz = position[2];
    float t = horizon;
    // Solves for when a point moving at (ax, az) enters and leaves a circle. A circle of radius 1
    // at distance 5 straight ahead, approached at 2, gives b = 10, aa = 4, D = 100 - 4 * 24 = 4,
    // so t0 = 2 and t1 = 3. Almost no relative speed counts as no contact.
    auto circleTimes = [&](float cx, float cz, float R, float ax, float az, float& t0, float& t1) {
        const float aa = ax * ax + az * az;
        if (aa < 1e-4f)
            return false;
        const float rx = cx - Px, rz = cz - Pz;
        const float b = rx * ax + rz * az;
        const float D = b * b - aa * (rx * rx + rz * rz - R * R);
        if (D < 0.0f)
            return false;
        const float sq = std::sqrt(D);
        t0 = (b - sq) / aa;
        t1 = (b + sq) / aa;
        return true;
    };
    for (int i = 0; i < circleCount; ++i)
    {
        const SamplerCircle& c = circles[i];
        // The weight decides whose velocity is the reference: at 1 the other's alone, at 0.5 the
        // mean of both. Two members meeting at 3 and -3 have a relative speed of 6 at weight 1 but
        // 3 at weight 0.5, as each expects the other to do its half.
        const float ax = vx - ((1.0f - c.weight) * u[0] + c.weight * c.vx);
        const float az = vz - ((1.0f - c.weight) * u[2] + c.weight * c.vz);
        float t0, t1;
        if (!circleTimes(c.px, c.pz, c.radius, ax, az, t0, t1))
            continue;
        // Already overlapping: candidates that get out sooner score a later impact. Times -1 and 4
        // give 0.5, while -4 and 1 give 8. Circles left behind keep a negative t0 and are ignored
        // below.
        if (t0 < 0.0f && t1 > 0.0f)
            t0 = -2.0f * t0 / t1;
        if (t0 >= 0.0f && t0 < t)
            t = t0;
    }
    for (int i = 0; i < segmentCount; ++i)
    {
        const SamplerSegment& s = segments[i];
        const float ax = vx - ((1.0f - s.weight) * u[0] + s.weight * s.vx);
        const float az = vz - ((1.0f - s.weight) * u[2] + s.weight * s.vz);
        float t0, t1;
        if (s.half < 1e-6f)
        {
            if (!circleTimes(s.cx, s.cz, s.radius, ax, az, t0, t1))
                continue;
        }
        else
        {
            // The face is treated as a box of the segment's length, widened by the radius. Each of
            // its two axes gives an entry and an exit time; the later entry and the earlier exit
            // bound the contact. Its ends are covered by the circles added alongside.
            t0 = -FLT_MAX;
            t1 = FLT_MAX;
            bool any = false;
            const float qx = Px - s.cx, qz = Pz - s.cz;
            const float da = s.dx * ax + s.dz * az;
            if (std::fabs(da) > 1e-6f)
            {
                const float along = s.dx * qx + s.dz * qz;
                float a0 = -(s.half + along) / da, a1 = (s.half - along) / da;
                if (a0 > a1)
                    std::swap(a0, a1);
                t0 = std::max(t0, a0);
                t1 = std::min(t1, a1);
                any = true;
            }
            const float ca = Cross2(s.dx, s.dz, ax, az);
            if (std::fabs(ca) > 1e-6f)
            {
                const float across = Cross2(s.dx, s.dz, qx, qz);
                float b0 = -(s.radius + across) / ca, b1 = (s.radius - across) / ca;
                if (b0 > b1)
                    std::swap(b0, b1);
                t0 = std::max(t0, b0);
                t1 = std::min(t1, b1);
                any = true;
            }
            if (!any || t0 > t1)
                continue;
        }
        if (t0 < 0.0f && t1 > 0.0f)
            t0 = -2.0f * t0 / t1;
        const float ex = s.ex - s.sx, ez = s.ez - s.sz;
        const float ll = ex * ex + ez * ez;
        float q = 0.0f;
        if (ll > 0.0f)
        {
            // q is where along the face the contact falls, from 0 to 1. The factor below is 1 at
            // either end, 0.625 at a quarter and 0.5 in the middle, so steering for the middle of
            // a face looks more urgent than passing near an end.
            q = (ex * (Px + t0 * ax - s.sx) + ez * (Pz + t0 * az - s.sz)) / ll;
            q = q < 0.0f ? 0.0f : (q > 1.0f ? 1.0f : q);
        }
        t0 *= (1.0f - 2.0f * q) * (1.0f - 2.0f * q) * 0.5f + 0.5f;
        if (t0 >= 0.0f && t0 < t)
            t = t0;
    }
    for (int i = 0; i < wallCount; ++i)
    {
        const SamplerWall& wl = walls[i];
        const float ex = wl.ex - wl.sx, ez = wl.ez - wl.sz;
        const float side = Cross2(ex, ez, vx, vz);
        if (wl.touching)
        {
            // At a touched wall only a velocity with a negative side is let through. Others,
            // including one exactly along the wall, get t = 0, and since no time can be lower the
            // remaining walls need no look.
            if (side < 0.0f)
                continue;
            t = 0.0f;
            break;
        }
        float hit = FLT_MAX;
        if (std::fabs(side) >= 1e-6f)
        {
            // P + tau v = S + sigma e
            const float sx = wl.sx - Px, sz = wl.sz - Pz;
            // This is side with the opposite sign, so the check above has already ruled out a
            // division by almost 0.
            const float den = Cross2(vx, vz, ex, ez);
            const float tau = Cross2(sx, sz, ex, ez) / den;
            const float sigma = Cross2(sx, sz, vx, vz) / den;
            if (tau >= 0.0f && sigma >= 0.0f && sigma <= 1.0f)
                hit = tau / wl.divisor;
        }
        t = std::min(t, hit);
    }
    // Deviations are measured relative to the desired speed. With an impact weight of 2, no impact
    // within the horizon costs 2 / 1.1, about 1.8, while an immediate one costs 2 / 0.1 = 20 and
    // outweighs any usual deviation.
    const float dwx = vx - w[0], dwz = vz - w[2];
    const float dux = vx - u[0], duz = vz - u[2];
    return settings.desiredVelocityWeight * std::sqrt(dwx * dwx + dwz * dwz) * inverseSpeed +
           settings.currentVelocityWeight * std::sqrt(dux * dux + duz * duz) * inverseSpeed +
           settings.impactTimeWeight / (t * inverseHorizon + 0.1f);
}

// Refines a sampling pattern over several levels, each centred on the best candidate of the one
// before. It writes the chosen velocity with a zero height component and returns how many
// candidates were scored.
int AvoidanceSampler::SampleVelocity(const AvoidanceSettings& s, const float* velocity, const float* desired,
                             float desiredSpeed, float T, float* out)
{
    out[1] = 0.0f;
    // Faces are left out of this test because BuildAvoidance adds circles with each of them.
    if (T < 1e-5f || (circleCount == 0 && wallCount == 0))
    {
        out[0] = desired[0];
        out[2] = desired[2];
        return 0;
    }
    out[0] = out[2] = 0.0f;
    const float vmax = desiredSpeed;
    if (vmax < 1e-5f)
        return 0;
    // Needed before the first Cost call, which reads the derived fields. A face too short for a
    // direction gets half 0 and is then scored as a circle.
    for (int i = 0; i < segmentCount; ++i)
    {
        SamplerSegment& g = segments[i];
        g.cx = (g.sx + g.ex) * 0.5f;
        g.cz = (g.sz + g.ez) * 0.5f;
        const float dx = g.ex - g.sx, dz = g.ez - g.sz;
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len < 1e-6f)
            g.dx = g.dz = g.half = 0.0f;
        else
            g.dx = dx / len, g.dz = dz / len, g.half = len * 0.5f;
    }
    settings = s;
    horizon = T;
    inverseHorizon = 1.0f / T;
    inverseSpeed = 1.0f / vmax;
    // Clamped to 7 divisions and 3 rings, which is what the pattern array is sized for, and to at
    // least 1 so that nothing divides by 0.
    const int divisions = s.divisions == 0 ? 1 : std::min<int>(s.divisions, 7);
    const int rings = s.rings == 0 ? 1 : std::min<int>(s.rings, 3);
    const int depth = s.depth;
    float pattern[(1 + 7 * 3) * 2];
    int np = 0;
    pattern[np * 2] = 0.0f, pattern[np * 2 + 1] = 0.0f, ++np;
    const float delta = 2.0f * float(M_PI) / float(divisions);
    const float heading = std::atan2(desired[2], desired[0]);
    for (int i = 0; i < rings; ++i)
    {
        // Rings run from the outside in, at 1, 2/3 and 1/3 of the spread for three rings. Odd
        // rings are turned by half a step so that their points fall between those of their
        // neighbours.
        const float f = float(rings - i) / float(rings);
        float a = heading + ((i & 1) != 0 ? delta * 0.5f : 0.0f);
        for (int d = 0; d < divisions; ++d, a += delta)
            pattern[np * 2] = f * std::cos(a), pattern[np * 2 + 1] = f * std::sin(a), ++np;
    }
    // Starts near the desired velocity with a small sideways lean, which keeps mirrored choices in
    // a head-on meeting from scoring alike. A desired (3.5, 0) with bias 0.7 gives the centre
    // (2.45, -0.14) and a spread of 1.05. With a depth of 0 this centre is the result.
    float cx = s.sampleBias * desired[0] + 0.04f * desired[2];
    float cz = s.sampleBias * desired[2] - 0.04f * desired[0];
    float spread = (1.0f - s.sampleBias) * vmax;
    const float limit = (vmax + 0.001f) * (vmax + 0.001f);
    int evaluated = 0;
    for (int level = 0; level < depth; ++level)
    {
        float best = FLT_MAX, bx = 0.0f, bz = 0.0f;
        for (int p = 0; p < np; ++p)
        {
            float vx, vz;
            // The desired velocity itself is tried first and is exempt from the speed limit. On
            // later levels point 0 is the previous winner, so as long as that is within the limit
            // a level cannot end with something worse.
            if (level == 0 && p == 0)
                vx = desired[0], vz = desired[2];
            else
            {
                vx = cx + spread * pattern[p * 2];
                vz = cz + spread * pattern[p * 2 + 1];
                if (vx * vx + vz * vz > limit)
                    continue;
            }
            const float cost = Cost(vx, vz, velocity, desired, vmax);
            ++evaluated;
            if (cost < best)
                best = cost, bx = vx, bz = vz;
        }
        cx = bx;
        cz = bz;
        // Halving narrows the search around the winner: 1.05, 0.525, then 0.2625.
        spread *= 0.5f;
    }
    out[0] = cx;
    out[2] = cz;
    return evaluated;
}
} // namespace crowd

// ---- phase 8, first half ----

namespace
{
bool ListsId(const CrowdMember& m, int id)
{
    for (int i = 0; i < m.neighbourCount; ++i)
        if (m.neighbours[i].id == id)
            return true;
    return false;
}

// Turns a member's neighbours and walls into sampler shapes and stores the result in newVelocity;
// the velocity itself is not changed here. ownId is the member's position in the active list, the
// same numbering the neighbour lists use.
void BuildAvoidance(const CrowdJobContext& ctx, int32_t handle, int ownId, AvoidanceSampler& s)
{
    CrowdMember& m = ctx.members[handle];
    if ((m.params.updateFlags & kCrowdUpdateAvoidance) == 0)
    {
        Copy3(m.newVelocity, m.desiredVelocity);
        return;
    }
    s.circleCount = s.wallCount = s.segmentCount = 0;
    Copy3(s.position, m.position);
    s.radius = m.params.radius;
    s.height = m.params.height;
    const float r = m.params.radius;
    const float lo = m.position[1], hi = lo + m.params.height;
    const int n = ctx.activeMemberCount;
    for (int i = 0; i < m.neighbourCount; ++i)
    {
        const int id = m.neighbours[i].id;
        if (id < n)
        {
            const int32_t other = ctx.activeMembers[id];
            const CrowdMember& o = ctx.members[other];
            float w = o.params.priority > m.params.priority ? 1.0f
                                                            : (o.params.priority == m.params.priority ? 0.5f : 0.0f);
            // The other member does not list this one, for example because it is behind it, so it
            // will not give way and this member takes the whole share.
            if (!ListsId(o, ownId))
                w = 1.0f;
            // Entries 0 to 2 are the position and 3 to 5 the velocity from before the phase.
            // Reading the live member instead would make the result depend on which slice ran
            // first.
            const float* before = ctx.before[other];
            s.AddCircle(before[0], before[2], before[3], before[5], r + o.params.radius, w);
            continue;
        }
        if (id - n >= ctx.activeObstacleCount)
            continue;
        const CrowdObstacle& o = ctx.obstacles[ctx.activeObstacles[id - n]];
        if (o.kind == kCrowdObstacleCapsule)
        {
            float pts[4], R = 0.0f;
            const int k = SliceCapsule(o, lo, hi, pts, R);
            // A capsule cut in two points becomes a circle at either end and a face joining them,
            // all widened by the member's radius.
            for (int p = 0; p < k; ++p)
                s.AddCircle(pts[p * 2], pts[p * 2 + 1], o.velocity[0], o.velocity[2], R + r, 1.0f);
            if (k == 2)
                s.AddSegment(pts[0], pts[1], pts[2], pts[3], o.velocity[0], o.velocity[2], R + r, 1.0f);
        }
        else if (o.kind == kCrowdObstacleBox)
        {
            float hull[66 * 2];
            const int k = SliceBox(o, lo, hi, hull);
            bool faces[66];
            // All faces are classed before any is added, because a corner below needs to know
            // about the edge that follows it. Edge e runs from the previous corner to corner e.
            for (int e = 0; e < k; ++e)
            {
                const float* v = &hull[e * 2];
                const float* vp = &hull[((e + k - 1) % k) * 2];
                const float dx = v[0] - vp[0], dz = v[1] - vp[1];
                const float len = std::sqrt(dx * dx + dz * dz);
                float shift[2] = {0.0f, 0.0f};
                if (len > 1e-5f)
                    shift[0] = -dz * r / len, shift[1] = dx * r / len;
                const float a[3] = {vp[0] + shift[0], 0.0f, vp[1] + shift[1]};
                const float b[3] = {v[0] + shift[0], 0.0f, v[1] + shift[1]};
                float t;
                // A face counts when the member is on its outer side, or within 0.05 of the face
                // moved by the member's radius (0.0025 is 0.05 squared).
                faces[e] = Cross2(dx, dz, m.position[0] - vp[0], m.position[2] - vp[1]) >= 0.0f ||
                           segmentDistanceSqr2D(m.position, a, b, t) < 0.0025f;
            }
            for (int e = 0; e < k; ++e)
            {
                const float* v = &hull[e * 2];
                const float* vp = &hull[((e + k - 1) % k) * 2];
                if (faces[e])
                    s.AddSegment(vp[0], vp[1], v[0], v[1], o.velocity[0], o.velocity[2], r, 1.0f);
                // Corner e ends edge e and starts edge e + 1, so it gets a circle if either of
                // them counts; corners between two hidden faces are left out.
                if (faces[e] || faces[(e + 1) % k])
                    s.AddCircle(v[0], v[1], o.velocity[0], o.velocity[2], r, 1.0f);
            }
        }
    }
    for (int i = 0; i < m.walls.segmentCount; ++i)
    {
        const WallSegment& w = m.walls.segments[i];
        float t;
        const float dx = w.end[0] - w.start[0], dz = w.end[2] - w.start[2];
        // A wall of no length is measured as a point, so the segment routine is not asked to
        // project onto nothing.
        const float d2 = dx * dx + dz * dz > 0.0f ? segmentDistanceSqr2D(m.position, w.start, w.end, t)
                                                  : DistSqr2D(m.position, w.start);
        const bool touching = d2 < 0.0025f;
        // Walls act from one side only. One seen from its other side is dropped unless it is
        // within 0.05, where it is kept as touching and Cost judges it by direction alone.
        if (!touching && Cross2(dx, dz, m.position[0] - w.start[0], m.position[2] - w.start[2]) > 0.0f)
            continue;
        s.AddWall(w.start[0], w.start[2], w.end[0], w.end[2], touching);
    }
    float out[3];
    // There are five settings; a type beyond them falls back to the first.
    const AvoidanceSettings& settings = ctx.avoidance[m.params.avoidanceType < 5 ? m.params.avoidanceType : 0];
    s.SampleVelocity(settings, m.velocity, m.desiredVelocity, m.desiredSpeed, ctx.predictionTime, out);
    Copy3(m.newVelocity, out);
}
} // namespace

void CrowdAvoidMember(const CrowdJobContext& context, int32_t handle, int ownId)
{
    // The sampler, about 10 KB, lives on the stack of the calling job, so members handled at the
    // same time share no scratch data.
    AvoidanceSampler sampler;
    BuildAvoidance(context, handle, ownId, sampler);
}

// Runs the sampler without a crowd: the member stands at the origin, and each circle is six
// floats, namely x, z, velocity x, velocity z, combined radius and weight. There are no walls or
// faces, so with 0 circles the desired velocity comes back and the result is 0.
int CrowdSampleVelocityForTest(const AvoidanceSettings& settings, const float* velocity, const float* desired,
                               float desiredSpeed, float horizon, int circles, const float* circleData, float* out)
{
    AvoidanceSampler s;
    s.circleCount = s.wallCount = s.segmentCount = 0;
    s.position[0] = s.position[1] = s.position[2] = 0.0f;
    for (int i = 0; i < circles; ++i)
        s.AddCircle(circleData[i * 6], circleData[i * 6 + 1], circleData[i * 6 + 2], circleData[i * 6 + 3],
                    circleData[i * 6 + 4], circleData[i * 6 + 5]);
    return s.SampleVelocity(settings, velocity, desired, desiredSpeed, horizon, out);
}
