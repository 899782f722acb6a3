// Off-mesh connections: records in the container's own pool, each endpoint
// attached to the nearest polygon within the walkable radius and climb,
// detached when its tile goes and attached again when tiles come.

#include <cstring>

#include "Runtime/Navigation/NavMeshInternal.h"

// Keeps each connection as a pooled record on the active list and ties it to the mesh with links
// tagged by end, 0 for start and 1 for end. Adding needs at least one tile and a spare record,
// else it returns 0. An end that finds no polygon stays pending while the ref is still returned,
// and reattachPendingConnections tries it again later. Detaching frees one tile's links but keeps
// the record; removal unlinks both ends and changes the salt. The salt is carried across the
// record reset here, because refs combine salt and index.
NavPolyRef dtNavMesh::addOffMeshConnection(const OffMeshConnectionParams& params)
{
    if (m_TileCount == 0)
        return 0;
    int32_t index = NavPoolTake(m_Connections, kNavMaxConnections);
    if (index < 0)
        return 0;
    NavOffMeshConnection& c = m_Connections.records[index];
    uint32_t salt = c.salt;
    NavInitRecord(c);
    c.salt = salt;
    c.next = m_ActiveConnections;
    m_ActiveConnections = index;
    std::memcpy(c.endpoints[0], params.start, sizeof(params.start));
    std::memcpy(c.endpoints[1], params.end, sizeof(params.end));
    c.radius = params.radius;
    c.costModifier = params.costModifier;
    c.direction = params.direction;
    c.flags = params.flags;
    c.area = params.area;
    c.linkType = params.linkType;
    c.userId = params.userId;
    c.firstLink = -1;
    attachOffMeshConnection(index);
    advanceRevision();
    return NavConnectionRef(m_Connections.records[index].salt, uint32_t(index));
}

void dtNavMesh::attachOffMeshConnection(int32_t index)
{
    const float r = m_Params.walkableRadius, climb = m_Params.walkableClimb;
    const float extents[3] = {r, climb, r};
    for (int end = 0; end < 2; ++end)
    {
        NavOffMeshConnection* c = &m_Connections.records[index];
        // An end that is already attached is skipped, so a retry adds no second set of links.
        if (c->polygons[end] != 0)
            continue;
        float position[3], nearest[3];
        // The search starts from the original endpoint, not an earlier snapped point, so repeated
        // attaching does not drift.
        std::memcpy(position, c->endpoints[end], sizeof(position));
        NavPolyRef poly = findNearestPoly(position, extents, nearest);
        if (poly == 0)
            continue;
        float dx = nearest[0] - position[0], dz = nearest[2] - position[2], dy = nearest[1] - position[1];
        // The search box has corners outside the radius: with r = 0.5, an offset of 0.4 on both x
        // and z gives 0.32, above 0.25, and is refused. The negated form also refuses NaN.
        if (!(dx * dx + dz * dz <= r * r) || !(dy <= climb && dy >= -climb))
            continue;
        int32_t* polyHead = linkHeadOf(poly);
        if (polyHead == nullptr)
            continue;
        std::memcpy(c->snapped[end], nearest, sizeof(nearest));
        c->polygons[end] = poly;
        NavPolyRef self = NavConnectionRef(c->salt, uint32_t(index));
        // The connection links to both polygons, but a polygon links back only where travel may
        // begin: at the start, or at the end too when direction bit 0 is set.
        bool entered = end == 0 || (c->direction & 1) != 0;
        // Link growth moves neither tiles nor connections, but the heads are
        // looked up again after each take to stay independent of that.
        prependLink(&m_Connections.records[index].firstLink, poly, uint8_t(end), 255, 0, 0);
        if (entered)
            prependLink(linkHeadOf(poly), self, uint8_t(end), 255, 0, 0);
    }
}

void dtNavMesh::reattachPendingConnections()
{
    for (int32_t i = m_ActiveConnections; i >= 0; i = m_Connections.records[i].next)
    {
        const NavOffMeshConnection& c = m_Connections.records[i];
        if (c.polygons[0] == 0 || c.polygons[1] == 0)
            attachOffMeshConnection(i);
    }
}

// The tile must still carry the salt it had when the ends were attached, otherwise its refs no
// longer match here. Both ends are tested, since both may lie in the same tile.
void dtNavMesh::detachConnectionsFromTile(const dtMeshTile* tile)
{
    uint32_t slot = uint32_t(tile - m_Tiles.records);
    for (int32_t i = m_ActiveConnections; i >= 0; i = m_Connections.records[i].next)
    {
        NavOffMeshConnection& c = m_Connections.records[i];
        NavPolyRef self = NavConnectionRef(c.salt, uint32_t(i));
        for (int end = 0; end < 2; ++end)
        {
            NavPolyRef poly = c.polygons[end];
            if (poly == 0 || NavRefSlot(poly) != slot || NavRefSalt(poly) != tile->salt)
                continue;
            for (int32_t* at = &c.firstLink; *at >= 0;)
            {
                int32_t index = *at;
                NavLink& l = m_Links.records[index];
                // Links of the other end stay, as that end may rest on another tile.
                if (l.edge != end)
                {
                    at = &l.next;
                    continue;
                }
                *at = l.next;
                removeLinkTo(l.target, self);
                freeLink(index);
            }
            // Zero marks the end as pending for reattachPendingConnections.
            c.polygons[end] = 0;
        }
    }
}

// Frees the links of both ends in both directions. The polygons entries stay set, so
// attachOffMeshConnection would still skip those ends; removeOffMeshConnection frees the record
// right after.
void dtNavMesh::unlinkOffMeshConnection(int32_t index)
{
    NavOffMeshConnection& c = m_Connections.records[index];
    NavPolyRef self = NavConnectionRef(c.salt, uint32_t(index));
    while (c.firstLink >= 0)
    {
        int32_t link = c.firstLink;
        c.firstLink = m_Links.records[link].next;
        removeLinkTo(m_Links.records[link].target, self);
        freeLink(link);
    }
    c.firstLink = -1;
}

NavStatus dtNavMesh::removeOffMeshConnection(NavPolyRef ref)
{
    NavOffMeshConnection* c = connectionForRef(ref);
    if (c == nullptr)
        return kNavFailure | kNavInvalidParam;
    int32_t index = int32_t(NavRefIndex(ref));
    unlinkOffMeshConnection(index);
    for (int32_t* at = &m_ActiveConnections; *at >= 0; at = &m_Connections.records[*at].next)
        if (*at == index)
        {
            *at = c->next;
            break;
        }
    // Changing the salt makes refs to the old connection differ from refs to the next user of this
    // record. It wraps within 16 bits and skips zero: 0xFFFF becomes 1.
    uint32_t salt = (c->salt + 1) & 0xFFFF;
    c->salt = salt == 0 ? 1 : salt;
    NavPoolFree(m_Connections, index);
    advanceRevision();
    return kNavSuccess;
}

const NavOffMeshConnection* dtNavMesh::offMeshConnectionByRef(NavPolyRef ref) const
{
    return connectionForRef(ref);
}

// Orders the endpoints by travel: the link back to fromRef tells which end is entered, so edge 1
// yields endpoints[1] as start and endpoints[0] as end. These are the original positions, not the
// snapped ones, and the outputs are untouched on failure.
NavStatus dtNavMesh::offMeshConnectionEndPoints(NavPolyRef fromRef, NavPolyRef ref, float* outStart,
                                                float* outEnd) const
{
    const NavOffMeshConnection* c = connectionForRef(ref);
    if (c == nullptr)
        return kNavFailure | kNavInvalidParam;
    if (c->firstLink < 0)
        return kNavFailure;
    for (int32_t i = c->firstLink; i >= 0; i = m_Links.records[i].next)
    {
        const NavLink& l = m_Links.records[i];
        if (l.target != fromRef)
            continue;
        if (l.edge > 1)
            return kNavFailure;
        std::memcpy(outStart, c->endpoints[l.edge], sizeof(float) * 3);
        std::memcpy(outEnd, c->endpoints[1 - l.edge], sizeof(float) * 3);
        return kNavSuccess;
    }
    return kNavFailure;
}

NavStatus dtNavMesh::setOffMeshConnectionCost(NavPolyRef ref, float cost)
{
    NavOffMeshConnection* c = connectionForRef(ref);
    if (c == nullptr)
        return kNavFailure | kNavInvalidParam;
    // Any negative cost, and NaN, becomes -1, which areaCostOf reads as "use the filter's area
    // cost". Zero is kept as a real cost.
    c->costModifier = cost >= 0.0f ? cost : -1.0f;
    advanceRevision();
    return kNavSuccess;
}

NavStatus dtNavMesh::setOffMeshConnectionFlags(NavPolyRef ref, uint32_t flags)
{
    NavOffMeshConnection* c = connectionForRef(ref);
    if (c == nullptr)
        return kNavFailure | kNavInvalidParam;
    c->flags = flags;
    advanceRevision();
    return kNavSuccess;
}

NavStatus dtNavMesh::offMeshConnectionUserId(NavPolyRef ref, uint32_t* outUserId) const
{
    const NavOffMeshConnection* c = connectionForRef(ref);
    if (c == nullptr)
        return kNavFailure | kNavInvalidParam;
    // With a null output the call only checks the ref.
    if (outUserId != nullptr)
        *outUserId = c->userId;
    return kNavSuccess;
}
