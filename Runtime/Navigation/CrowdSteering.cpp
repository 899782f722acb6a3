// Crowd steering, integration, collisions and off-mesh links, and the table
// of phase bodies the update runs.
//
// Sections: phase 7; phase 8; phase 9; phase 11; phase table.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/CrowdInternal.h"
#include "Runtime/Navigation/NavGeometry.h"

using namespace crowd;

// AvoidAndIntegrate calls this for a member just before Integrate. ownId is the member's index in
// activeMembers, the same numbering that neighbour ids below the active member count use.
void CrowdAvoidMember(const CrowdJobContext& context, int32_t handle, int ownId);

namespace
{
// Horizontal distance to the path end, capped at x.
float EndDistance(const CrowdMember& m, float x)
{
    // With no corners, the straight horizontal distance to the corridor target stands in for the
    // path end.
    if (m.cornerCount == 0)
        return std::min(std::sqrt(DistSqr2D(m.position, m.corridor.target)), x);
    // Only a last corner flagged as the end marks where the path stops. Without the flag the end
    // lies beyond the known corners, so the cap x is returned and Steer's "closer than x" tests
    // fail.
    const int last = m.cornerCount - 1;
    if ((m.cornerFlags[last] & kNavCornerEnd) == 0)
        return x;
    return std::min(std::sqrt(DistSqr2D(m.position, m.cornerPoints[last])), x);
}

// Sets desiredSpeed and desiredVelocity from the first corner, then applies braking near the path
// end, then adds separation from neighbours. It reads the corners and remainingDistance that
// SteerMembers refreshed in its first loop, so that loop has to finish first.
void Steer(const CrowdJobContext& ctx, int32_t handle)
{
    CrowdMember& m = ctx.members[handle];
    // The braking flag holds for one update: it is cleared here and set again below only if this
    // pass brakes, and Integrate then reads it.
    m.flags = uint8_t(m.flags & ~kCrowdMemberBraking);
    if (m.state != kCrowdMemberMoving)
    {
        m.desiredSpeed = 0.0f;
        m.desiredVelocity[0] = m.desiredVelocity[1] = m.desiredVelocity[2] = 0.0f;
        return;
    }
    PolygonCorridor& c = m.corridor;
    float dx = 0.0f, dz = 0.0f;
    if (m.cornerCount > 0)
        dx = m.cornerPoints[0][0] - m.position[0], dz = m.cornerPoints[0][2] - m.position[2];
    else if (c.pathCount >= 1)
        dx = c.target[0] - m.position[0], dz = c.target[2] - m.position[2];
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len > 0.0f)
        dx /= len, dz /= len;
    float speed = m.params.maxSpeed;
    // Inside the stopping distance the wanted speed is zero, provided there is a corner or at
    // least two path polygons left to measure against.
    if (m.remainingDistance < m.params.stoppingDistance && (m.cornerCount > 0 || c.pathCount >= 2))
        speed = 0.0f;
    m.desiredSpeed = speed;
    if ((m.params.updateFlags & kCrowdUpdateBraking) != 0)
    {
        // Braking starts within two radii of the end. D is capped at 2r, so D < 2r means that the
        // end really is that near.
        const float r = m.params.radius;
        const float D = EndDistance(m, 2.0f * r);
        const float v = Length3(m.velocity);
        const float step = ctx.dt * v;
        // Two cases count as arrival: the end is within 2r and this step would cover the rest, or
        // the step is itself longer than 2r and the end lies inside it. The second case measures
        // again with the step as cap, because D cannot show distances above 2r.
        if ((D < 2.0f * r && D < step + 1e-4f) || (2.0f * r < step && EndDistance(m, step) < step))
        {
            // Arrival: snap onto the target and stop.
            Copy3(c.position, c.target);
            // The member now stands on the target, so the path shrinks to its last polygon,
            // keeping corridor position and path in agreement.
            if (c.pathCount > 0)
            {
                c.path[0] = c.path[c.pathCount - 1];
                c.pathCount = 1;
            }
            Copy3(m.position, c.target);
            m.velocity[0] = m.velocity[1] = m.velocity[2] = 0.0f;
            EmptyWalls(m.walls);
            m.flags |= kCrowdMemberBraking;
            m.desiredSpeed = speed = 0.0f;
        }
        else if (D < 2.0f * r && m.params.maxSpeed * D < 2.0f * r * v)
        {
            // Constant deceleration v*v/(2D) brings the member to rest over distance D. With v =
            // 4, D = 1 and dt = 0.05 the deceleration is 8 and the speed becomes 3.6. The arrival
            // test has already failed, so D exceeds dt*v and one step takes off less than half of
            // v.
            speed = v - ctx.dt * v * v / (2.0f * D);
            m.desiredSpeed = speed;
            EmptyWalls(m.walls);
            m.flags |= kCrowdMemberBraking;
        }
    }
    m.desiredVelocity[0] = dx * speed;
    m.desiredVelocity[1] = 0.0f;
    m.desiredVelocity[2] = dz * speed;
    if (m.neighbourCount == 0)
        return;
    const float r = m.params.radius;
    // Separation acts within 2.5 radii of this member, measured with its own radius only.
    const float range = 2.5f * r;
    float sx = 0.0f, sz = 0.0f, count = 0.0f;
    for (int i = 0; i < m.neighbourCount; ++i)
    {
        const int id = m.neighbours[i].id;
        // Ids from activeMemberCount upwards denote obstacles, which take no part in separation.
        if (id >= ctx.activeMemberCount)
            continue;
        const int32_t other = ctx.activeMembers[id];
        // Neighbour positions come from ctx.before, not from the member records, because Steer can
        // itself overwrite a member's position on arrival.
        const float* op = ctx.before[other];
        const float ox = m.position[0] - op[0], oz = m.position[2] - op[2];
        const float d2 = ox * ox + oz * oz;
        // Nearly coincident pairs are skipped, since the offset gives no usable direction and is
        // divided by d below.
        if (d2 < 1e-5f || d2 > range * range)
            continue;
        const uint8_t p = ctx.members[other].params.priority;
        // A neighbour with a higher priority value pushes twice as hard and one with a lower value
        // not at all. The latter still adds to count, so it thins out the average.
        const float f = p > m.params.priority ? 2.0f : (p == m.params.priority ? 1.0f : 0.0f);
        const float d = std::sqrt(d2);
        const float q = d / range;
        // The push fades from 0.7*f close by to zero at the range. At half the range with equal
        // priority it is (1 - 0.25) * 0.7 = 0.525.
        const float w = (1.0f - q * q) * 0.7f * f;
        sx += ox * w / d;
        sz += oz * w / d;
        count += 1.0f;
    }
    if (count > 1e-4f)
    {
        m.desiredVelocity[0] += sx / count;
        m.desiredVelocity[2] += sz / count;
        const float l2 = m.desiredVelocity[0] * m.desiredVelocity[0] + m.desiredVelocity[2] * m.desiredVelocity[2];
        // Separation may turn the member but not raise it above the chosen speed. When speed is 0
        // the factor is 0 as well, so a member that has arrived or is inside its stopping distance
        // is not nudged away.
        if (l2 > speed * speed)
        {
            const float k = speed * speed / l2;
            m.desiredVelocity[0] *= k;
            m.desiredVelocity[2] *= k;
        }
    }
}

// Moves v toward target by at most maxStep. The len <= maxStep branch also takes the case where
// both are equal, so the division below never sees a zero length.
void MoveToward(float* v, const float* target, float maxStep)
{
    const float d[3] = {target[0] - v[0], target[1] - v[1], target[2] - v[2]};
    const float len = Length3(d);
    if (len <= maxStep)
    {
        Copy3(v, target);
        return;
    }
    const float k = maxStep / len;
    v[0] += d[0] * k;
    v[1] += d[1] * k;
    v[2] += d[2] * k;
}

void Integrate(const CrowdJobContext& ctx, int32_t handle)
{
    CrowdMember& m = ctx.members[handle];
    // The position advances with the velocity held on entry; the velocity worked out below first
    // moves the member in the next update.
    for (int i = 0; i < 3; ++i)
        m.position[i] += ctx.dt * m.velocity[i];
    const float maxStep = ctx.dt * m.params.maxAcceleration;
    if ((m.flags & kCrowdMemberBraking) != 0)
    {
        // While braking, a gain in speed still obeys the acceleration limit, but a loss is taken
        // over at once. Limiting it would let the member overrun the stopping distance that Steer
        // planned for.
        if (LengthSqr3(m.desiredVelocity) > LengthSqr3(m.velocity))
        {
            MoveToward(m.velocity, m.desiredVelocity, maxStep);
            Copy3(m.desiredVelocity, m.velocity);
            Copy3(m.newVelocity, m.velocity);
        }
        else
        {
            Copy3(m.velocity, m.desiredVelocity);
            Copy3(m.newVelocity, m.desiredVelocity);
        }
        return;
    }
    MoveToward(m.velocity, m.newVelocity, maxStep);
}
} // namespace

// ---- phase 7 ----

void CrowdSystem::SteerMembers(const CrowdJobContext& context, int slice)
{
    // Works in two loops over the slice: the first refreshes corners and remaining distance and
    // tries path shortcuts for moving members, the second steers every member, including those
    // standing still, whose desired velocity Steer must zero.
    const CrowdSlice& s = context.slices[slice];
    const dtNavMeshQuery& query = *context.jobQueries[slice];
    for (int32_t e = 0; e < s.count; ++e)
    {
        const int32_t handle = s.handles[e];
        CrowdMember& m = s.members[handle];
        if (m.state != kCrowdMemberMoving)
            continue;
        const dtQueryFilter& filter = context.filters[handle];
        PolygonCorridor& c = m.corridor;
        const NavStatus cs = FindCorridorCorners(m, query);
        m.remainingDistance = RemainingDistance(m, m.position);
        if (m.cornerCount == 1)
        {
            // A partial result with a single corner clears the corridor's valid flag. Otherwise a
            // shortcut is tried only if the corner is at least 0.01 away, as the compared value is
            // a squared distance.
            if ((cs & kNavPartialResult) != 0)
                c.flags = uint8_t(c.flags & ~kCorridorValid);
            else if (DistSqr2D(c.position, m.cornerPoints[0]) >= 1e-4f)
                OptimizeShortcut(c, m.cornerPoints[0], query, filter);
        }
        else if (m.cornerCount >= 2 && DistSqr2D(c.position, m.cornerPoints[1]) > 1e-4f)
        {
            // Compares going straight to the second corner with going by way of the first. If the
            // direct ray costs 9 and the two legs cost 4 and 6, the corridor is shortened toward
            // the second corner. Steer still uses the corners found before the shortcut in this
            // update.
            const NavPolyRef first = c.pathCount > 0 ? c.path[0] : 0;
            NavRayHit hit;
            int n = 0;
            query.castRay(first, c.position, m.cornerPoints[1], filter, &hit, nullptr, &n, 0);
            const float cost = hit.pathCost;
            if (cost >= 1.0f)
            {
                NavRayHit h0, h1;
                query.castRay(first, c.position, m.cornerPoints[0], filter, &h0, nullptr, &n, 0);
                query.castRay(m.cornerPolygons[0], m.cornerPoints[0], m.cornerPoints[1], filter, &h1, nullptr, &n, 0);
                if (cost < h0.pathCost + h1.pathCost)
                    OptimizeShortcut(c, m.cornerPoints[1], query, filter);
            }
        }
    }
    for (int32_t e = 0; e < s.count; ++e)
        Steer(context, s.handles[e]);
}

// ---- phase 8 ----

void CrowdSystem::AvoidAndIntegrate(const CrowdJobContext& context, int slice)
{
    const CrowdSlice& s = context.slices[slice];
    for (int32_t e = 0; e < s.count; ++e)
    {
        const int32_t handle = s.handles[e];
        // Members on a link are placed by UpdateLinks, so avoidance and integration must leave
        // them alone.
        if (s.members[handle].state == kCrowdMemberOnLink)
            continue;
        // The pointer difference gives the index in the whole active list, which relies on
        // s.handles pointing into context.activeMembers.
        CrowdAvoidMember(context, handle, int(&s.handles[e] - context.activeMembers));
        Integrate(context, handle);
    }
}

// ---- phase 9 ----

void CrowdSystem::ResolveCollisions()
{
    const int n = m_ActiveMemberCount;
    // Each pass first computes every displacement from unchanged positions and only then applies
    // them, so the result does not depend on member order. Further passes work off overlap that
    // remains or that earlier pushes created.
    for (int pass = 0; pass < 4; ++pass)
    {
        for (int k = 0; k < n; ++k)
        {
            const int32_t handle = m_ActiveMembers[k];
            CrowdMember& m = m_Members[handle];
            if (m.state == kCrowdMemberOnLink)
                continue;
            float disp[3] = {0.0f, 0.0f, 0.0f};
            float count = 0.0f;
            const float r = m.params.radius;
            const float lo = m.position[1], hi = lo + m.params.height;
            for (int i = 0; i < m.neighbourCount; ++i)
            {
                const int id = m.neighbours[i].id;
                // Neighbour ids below n index the active members; the rest, less n, index the
                // active obstacles. The ids are therefore valid only while the active lists match
                // those they were made from.
                if (id < n)
                {
                    const int32_t other = m_ActiveMembers[id];
                    const CrowdMember& o = m_Members[other];
                    const float ox = m.position[0] - o.position[0], oz = m.position[2] - o.position[2];
                    const float d2 = ox * ox + oz * oz;
                    const float R = r + o.params.radius;
                    if (d2 > R * R)
                        continue;
                    const float d = std::sqrt(d2);
                    // With no offset to push along, the pair is moved sideways to the desired
                    // velocity, and comparing handles picks the side. If both want to go along +x,
                    // the higher handle moves to +z and the lower to -z, instead of both shifting
                    // the same way.
                    if (d < 1e-4f)
                    {
                        const float* w = m.desiredVelocity;
                        if (handle > other)
                            disp[0] += -w[2] * 0.01f, disp[2] += w[0] * 0.01f;
                        else
                            disp[0] += w[2] * 0.01f, disp[2] += -w[0] * 0.01f;
                    }
                    else
                    {
                        // The higher priority value stands its ground while the other member takes
                        // the whole correction; equals share it. With R = 1, d = 0.8 and equal
                        // priority each moves 0.2 * 0.5 * 0.7 = 0.07, if this is its only contact.
                        const float f = o.params.priority > m.params.priority
                                            ? 1.0f
                                            : (o.params.priority == m.params.priority ? 0.5f : 0.0f);
                        const float k2 = (R - d) * f * 0.7f / d;
                        disp[0] += ox * k2;
                        disp[2] += oz * k2;
                    }
                    count += 1.0f;
                    continue;
                }
                if (id - n >= m_ActiveObstacleCount)
                    continue;
                const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[id - n]];
                float p = -1.0f;
                const float P[2] = {m.position[0], m.position[2]};
                if (o.kind == kCrowdObstacleBox)
                {
                    float hull[66 * 2];
                    // The box is cut to the member's height span, giving an outline in x and z.
                    // Fewer than three points enclose no area, so there is nothing to collide
                    // with.
                    const int h = SliceBox(o, lo, hi, hull);
                    if (h < 3)
                        continue;
                    float cx = 0.0f, cz = 0.0f;
                    for (int v = 0; v < h; ++v)
                        cx += hull[v * 2], cz += hull[v * 2 + 1];
                    cx /= float(h);
                    cz /= float(h);
                    for (int v = 0; v < h; ++v)
                    {
                        const float* a = &hull[((v + h - 1) % h) * 2];
                        const float* b = &hull[v * 2];
                        // Seen from the outline's centre, each edge spans a wedge. This finds the
                        // one that holds the member, and only that edge is used to measure depth.
                        if (!(Cross2(a[0] - cx, a[1] - cz, P[0] - cx, P[1] - cz) <= 0.0f &&
                              0.0f <= Cross2(b[0] - cx, b[1] - cz, P[0] - cx, P[1] - cz)))
                            continue;
                        const float A[3] = {a[0], 0.0f, a[1]}, B[3] = {b[0], 0.0f, b[1]};
                        float t;
                        const float delta = std::sqrt(segmentDistanceSqr2D(m.position, A, B, t));
                        // A member inside the outline has to cover the distance to the edge plus
                        // its radius; outside, only the part of the radius that reaches over the
                        // edge. With r = 0.5 and the edge 0.2 away that is 0.7 inside and 0.3
                        // outside.
                        if (Cross2(b[0] - a[0], b[1] - a[1], P[0] - a[0], P[1] - a[1]) < 0.0f)
                            p = delta + r;
                        else if (delta < r)
                            p = r - delta;
                        break;
                    }
                }
                else if (o.kind == kCrowdObstacleCapsule)
                {
                    float pts[4], R = 0.0f;
                    // The slice yields nothing, a single point or a segment, together with a
                    // radius R. Depth is then the sum of both radii less the distance to that
                    // point or segment.
                    const int k2 = SliceCapsule(o, lo, hi, pts, R);
                    if (k2 == 0)
                        continue;
                    float delta;
                    if (k2 == 1)
                        delta = std::sqrt((P[0] - pts[0]) * (P[0] - pts[0]) + (P[1] - pts[1]) * (P[1] - pts[1]));
                    else
                    {
                        const float A[3] = {pts[0], 0.0f, pts[1]}, B[3] = {pts[2], 0.0f, pts[3]};
                        float t;
                        delta = std::sqrt(segmentDistanceSqr2D(m.position, A, B, t));
                    }
                    const float pen = R + r - delta;
                    if (pen >= 0.0f)
                        p = pen;
                }
                // p keeps its starting value of -1 when there is no contact, and such obstacles
                // must not enter the average.
                if (p < 0.0f)
                    continue;
                // The push leads away from the obstacle's centre in the horizontal plane. A member
                // right on the centre has no such direction and is sent along +x.
                float dx = m.position[0] - o.centre[0], dz = m.position[2] - o.centre[2];
                const float len = std::sqrt(dx * dx + dz * dz);
                if (len > 1e-4f)
                    dx /= len, dz /= len;
                else
                    dx = 1.0f, dz = 0.0f;
                disp[0] += dx * p * 0.7f;
                disp[2] += dz * p * 0.7f;
                count += 1.0f;
            }
            // Averaging over the contacts keeps several overlaps from adding up to one large jump.
            // The y component stays 0, so collisions do not change height.
            if (count > 1e-4f)
                for (float& d : disp)
                    d /= count;
            Copy3(m.displacement, disp);
        }
        for (int k = 0; k < n; ++k)
        {
            CrowdMember& m = m_Members[m_ActiveMembers[k]];
            if (m.state == kCrowdMemberOnLink)
                continue;
            for (int i = 0; i < 3; ++i)
                m.position[i] += m.displacement[i];
        }
    }
}

// ---- phase 11 ----

namespace
{
// Cuts the corridor so that it begins after the link, and fetches the link's end points. For path
// A, B, L, C, D with connection L it keeps C, D and looks up the end points with B as the polygon
// before. On false the path may already be cut, so the caller has to invalidate the corridor.
bool StartLinkTraversal(CrowdMember& m, NavPolyRef connection, float* start, float* end, const dtNavMeshQuery& query)
{
    PolygonCorridor& c = m.corridor;
    int k = -1;
    // The search starts at 1 because the polygon before the link is needed to look up its end
    // points.
    for (int i = 1; i < c.pathCount; ++i)
        if (c.path[i] == connection)
        {
            k = i;
            break;
        }
    // A link in last place leaves no polygon to arrive on, so it is refused before anything is
    // changed.
    if (k < 0 || k == c.pathCount - 1)
        return false;
    const NavPolyRef before = c.path[k - 1];
    std::memmove(c.path, c.path + k + 1, size_t(c.pathCount - k - 1) * sizeof(NavPolyRef));
    c.pathCount -= k + 1;
    if (!NavSucceeded(query.mesh()->offMeshConnectionEndPoints(before, connection, start, end)))
        return false;
    // The corridor already waits at the far end while the member itself is still at the near side;
    // UpdateLinks brings the two together on completion.
    Copy3(c.position, end);
    return true;
}

void Lerp3(float* out, const float* a, const float* b, float f)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * f;
}
} // namespace

void CrowdSystem::UpdateLinks(float dt)
{
    for (int32_t k = 0; k < m_ActiveMemberCount; ++k)
    {
        const int32_t handle = m_ActiveMembers[k];
        CrowdMember& m = m_Members[handle];
        if (m.state == kCrowdMemberOnLink)
            continue;
        bool triggered = false;
        if (m.cornerCount > 0 && (m.cornerFlags[m.cornerCount - 1] & kNavCornerOffMesh) != 0)
        {
            const float r = m.params.radius;
            const float d2 = DistSqr2D(m.position, m.cornerPoints[m.cornerCount - 1]);
            // Triggers within 2.25 radii of the link corner, or when the corner is closer than one
            // step at the current velocity, so that a fast member does not run past it.
            triggered = d2 < (2.25f * r) * (2.25f * r) || d2 < dt * dt * LengthSqr3(m.velocity);
        }
        if (!triggered)
        {
            if (m.state == kCrowdMemberWaitingAtLink)
                m.state = kCrowdMemberMoving;
            continue;
        }
        // The waiting state is set before the link is known to be free. A member that finds it
        // taken stays in this state, gets zero desired velocity from Steer, keeps its corners and
        // tries again in the next update.
        m.state = kCrowdMemberWaitingAtLink;
        const NavPolyRef connection = m.cornerPolygons[m.cornerCount - 1];
        if (isConnectionInUse(connection) || m_Query == nullptr)
            continue;
        LinkTraversal& t = m_Traversals[handle];
        if (!StartLinkTraversal(m, connection, t.linkStart, t.linkEnd, *m_Query))
        {
            m.corridor.flags = uint8_t(m.corridor.flags & ~kCorridorValid);
            continue;
        }
        // Recording the connection here makes members later in this same loop wait for it.
        if (EnsureInUseCapacity(m_InUseCount + 1))
            InsertInUse(connection);
        Copy3(t.approachStart, m.position);
        t.connection = connection;
        t.progress = 0.0f;
        t.length = std::sqrt(DistSqr2D(t.linkStart, t.linkEnd));
        m.state = kCrowdMemberOnLink;
        // The old corners belong to the path before the link, and neighbours are of no use to a
        // member that skips avoidance and collisions.
        m.cornerCount = 0;
        m.neighbourCount = 0;
    }
    // Moves the members that are on a link, including those that the loop above has just started.
    for (int32_t k = 0; k < m_ActiveMemberCount; ++k)
    {
        const int32_t handle = m_ActiveMembers[k];
        CrowdMember& m = m_Members[handle];
        LinkTraversal& t = m_Traversals[handle];
        if (t.connection == 0 || (m.params.updateFlags & kCrowdUpdateTraverseLinks) == 0)
            continue;
        t.progress += 2.0f * m.params.maxSpeed * dt;
        // Progress runs at twice maxSpeed along the link's horizontal length, and its first part,
        // a, is spent walking to the link start. With radius 0.4 and length 4, a is min(0.9, 0.6)
        // = 0.6, and progress 2.3 puts the member halfway along the link. A link of zero length
        // goes straight to the final branch.
        const float a = std::min(2.25f * m.params.radius, 0.15f * t.length);
        float dir[3];
        if (t.progress < a)
        {
            Lerp3(m.position, t.approachStart, t.linkStart, a > 0.0f ? t.progress / a : 1.0f);
            for (int i = 0; i < 3; ++i)
                dir[i] = t.linkStart[i] - t.approachStart[i];
        }
        else if (t.progress < t.length)
        {
            Lerp3(m.position, t.linkStart, t.linkEnd, t.length > a ? (t.progress - a) / (t.length - a) : 1.0f);
            for (int i = 0; i < 3; ++i)
                dir[i] = t.linkEnd[i] - t.linkStart[i];
        }
        else
        {
            // The values are copied first so that the placement below does not depend on what
            // CompleteLinkTraversal leaves in t.
            float end[3];
            Copy3(end, t.linkEnd);
            float start[3];
            Copy3(start, t.linkStart);
            const float progress = t.progress, length = t.length;
            CompleteLinkTraversal(handle, false);
            // The factor is 1 or more here, which carries surplus progress past the link end.
            // MovePosition then fits that point to the corridor, and the member takes the
            // corridor's position.
            Lerp3(m.position, start, end, length > a ? (progress - a) / (length - a) : 1.0f);
            if (m_Query != nullptr)
                MovePosition(m.corridor, m.position, *m_Query, m_Filters[handle]);
            Copy3(m.position, m.corridor.position);
            for (int i = 0; i < 3; ++i)
                dir[i] = m.position[i] - end[i];
        }
        dir[1] = 0.0f;
        const float len = std::sqrt(dir[0] * dir[0] + dir[2] * dir[2]);
        if (len > 0.0f)
            dir[0] /= len, dir[2] /= len;
        // Both velocities are set, so the member leaves the link already moving at maxSpeed. If
        // the direction has no horizontal part, both become zero.
        for (int i = 0; i < 3; ++i)
            m.velocity[i] = m.newVelocity[i] = dir[i] * m.params.maxSpeed;
    }
}

// ---- phase table ----

namespace
{
// The case numbers count from 0 and so are one below the phase numbers in the section headings.
// Cases 0, 5, 6, 7 and 9 work on one slice; the others ignore slice and act on the crowd as a
// whole.
void Phase(CrowdJobContext& context, int phase, int slice)
{
    CrowdSystem& crowd = *context.crowd;
    switch (phase)
    {
    case 0: crowd.CheckCorridors(context, slice); break;
    case 1: crowd.RequestReplans(); break;
    case 2: crowd.ProcessPathRequests(); break;
    case 3: crowd.OptimizeOneCorridor(context.dt); break;
    case 4: crowd.BuildGrid(); break;
    case 5: crowd.FindNeighboursAndWalls(context, slice); break;
    case 6: crowd.SteerMembers(context, slice); break;
    case 7: crowd.AvoidAndIntegrate(context, slice); break;
    case 8: crowd.ResolveCollisions(); break;
    case 9: crowd.FollowPositions(context, slice); break;
    case 10: crowd.UpdateLinks(context.dt); break;
    default: break;
    }
}
} // namespace

void InstallCrowdPhases()
{
    // Every slot gets the same function, which picks the body by the phase number it is handed.
    for (int p = 0; p < kCrowdPhaseCount; ++p)
        CrowdSystem::SetPhaseFunction(p, &Phase);
}
