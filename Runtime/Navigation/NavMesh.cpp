/*
 * Keeps tiles in a pool, finds them by grid cell through a hash table of slot chains, and answers
 * box and nearest-polygon queries over them. initialize must succeed before tiles go in, because
 * the table it makes is what insertion and lookup use. Inserting a tile checks its blob, chains
 * the slot into its bucket, then links its polygons among themselves and with the tiles around it;
 * erasing undoes this in reverse before the slot is freed. References carry a salt that must match
 * the record, so one to an erased tile stops resolving. Links are records of one shared pool,
 * chained by index from each polygon or connection.
 */
#include "Runtime/Navigation/NavMesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMeshInternal.h"

dtQueryCallback::~dtQueryCallback() = default;

namespace
{
// Turns a position divided by the tile size into a cell number. The clamp comes first because
// casting a float outside the int32_t range is undefined.
inline int32_t FloorCell(float quotient)
{
    // Clamped before the floor; NaN lands on the lower end.
    if (!(quotient >= -16777216.0f))
        quotient = -16777216.0f;
    else if (quotient > 16777216.0f)
        quotient = 16777216.0f;
    // Floor and not a plain cast, which truncates towards zero: a quotient of -0.5 belongs to cell
    // -1, while the cast would put it in cell 0.
    return int32_t(std::floor(quotient));
}

inline bool OverlapBounds(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    // The comparisons are strict, so boxes that only touch count as overlapping.
    return !(amin[0] > bmax[0] || amax[0] < bmin[0] || amin[1] > bmax[1] || amax[1] < bmin[1] || amin[2] > bmax[2] ||
             amax[2] < bmin[2]);
}

// Truncates to a whole 16-bit step and saturates at both ends; NaN, zero and negative values give
// 0.
inline uint16_t Quantise(float v)
{
    // The box is clamped to the tile; a large factor must still not overflow.
    if (!(v > 0.0f))
        return 0;
    if (v >= 65535.0f)
        return 65535;
    return uint16_t(v);
}

// Grid step for each side, going round the cell. Opposite sides are four entries apart, so (side +
// 4) & 7 turns a side into the one seen from the other tile: 1 is (1, 1) and 5 is (-1, -1).
const int kSideOffsets[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
} // namespace

dtNavMesh::dtNavMesh() = default;
dtNavMesh::~dtNavMesh() = default;

// The object is built in place in memory from navAllocate, so it has to end in destroy and never
// in a plain delete.
dtNavMesh* dtNavMesh::create()
{
    void* memory = navAllocate(sizeof(dtNavMesh));
    return memory != nullptr ? new (memory) dtNavMesh() : nullptr;
}

// Frees what the tiles own first, since that is reached through the tile pool, then the table and
// pools, and the object last. Null is accepted.
void dtNavMesh::destroy(dtNavMesh* mesh)
{
    if (mesh == nullptr)
        return;
    // Goes over the whole capacity, free slots included; a null header marks a slot that holds no
    // tile.
    for (int32_t i = 0; i < mesh->m_Tiles.capacity; ++i)
    {
        dtMeshTile& tile = mesh->m_Tiles.records[i];
        if (tile.header == nullptr)
            continue;
        // Without this flag the blob still belongs to whoever inserted it and is left alone.
        if (tile.flags & kNavTileFreeData)
            navRelease(tile.data);
        navRelease(tile.firstLinks);
    }
    navRelease(mesh->m_Lookup);
    NavPoolRelease(mesh->m_Connections);
    NavPoolRelease(mesh->m_Links);
    NavPoolRelease(mesh->m_Tiles);
    mesh->~dtNavMesh();
    navRelease(mesh);
}

// A second call replaces the parameters but keeps the table, and with it the tiles already chained
// there. Every bucket starts at -1, the end-of-chain mark.
NavStatus dtNavMesh::initialize(const NavMeshParams& params)
{
    m_Params = params;
    if (m_Lookup == nullptr)
    {
        m_Lookup = static_cast<int32_t*>(navAllocate(sizeof(int32_t) * kLookupSize));
        if (m_Lookup == nullptr)
            return kNavFailure | kNavOutOfMemory;
        for (int i = 0; i < kLookupSize; ++i)
            m_Lookup[i] = -1;
    }
    return kNavSuccess;
}

// Unsigned arithmetic makes negative coordinates wrap in a defined way, and the mask keeps the
// result in 0 to 1023. Cell (1, 0) gives 835 and (0, 1) gives 65. Different cells can share a
// bucket, so whoever walks a chain must still compare the coordinates.
uint32_t dtNavMesh::bucketOf(int32_t x, int32_t y)
{
    return (uint32_t(x) * 0x8DA6B343u + uint32_t(y) * 0xD8163841u) & kLookupMask;
}

// Reads each header without a null test: only slots with a tile are chained, and eraseTile takes a
// slot out of its chain before clearing it.
const dtMeshTile* dtNavMesh::findTile(int32_t surfaceId, int32_t x, int32_t y) const
{
    if (m_Lookup == nullptr)
        return nullptr;
    for (int32_t i = m_Lookup[bucketOf(x, y)]; i >= 0; i = m_Tiles.records[i].next)
    {
        const dtMeshTile& tile = m_Tiles.records[i];
        if (tile.header->tileX == x && tile.header->tileY == y && tile.surfaceId == surfaceId)
            return &tile;
    }
    return nullptr;
}

// The slot comes from pointer subtraction, so the tile must be a record of this mesh's pool, not a
// copy. The index and kind bits stay 0, which lets callers OR a polygon index into the result.
NavPolyRef dtNavMesh::tileRefOf(const dtMeshTile* tile) const
{
    if (tile == nullptr)
        return 0;
    return NavTileRef(tile->salt, uint32_t(tile - m_Tiles.records));
}

NavPolyRef dtNavMesh::tileRefAt(int32_t surfaceId, int32_t x, int32_t y) const
{
    return tileRefOf(findTile(surfaceId, x, y));
}

// Looks only at slot and salt, so a polygon's reference finds its tile too. The header is not
// tested; a caller that needs a live tile checks it, as eraseTile does.
const dtMeshTile* dtNavMesh::tileByRef(NavPolyRef tileRef) const
{
    if (tileRef == 0)
        return nullptr;
    uint32_t slot = NavRefSlot(tileRef);
    if (slot >= uint32_t(m_Tiles.capacity))
        return nullptr;
    const dtMeshTile& tile = m_Tiles.records[slot];
    if (tile.salt != NavRefSalt(tileRef))
        return nullptr;
    return &tile;
}

dtMeshTile* dtNavMesh::tileForRef(NavPolyRef ref)
{
    return const_cast<dtMeshTile*>(tileByRef(ref));
}

// Gives the tiles of every surface at the cell, unlike findTile, and stops silently once max are
// stored.
int dtNavMesh::collectTilesAt(int32_t x, int32_t y, const dtMeshTile** out, int max) const
{
    if (m_Lookup == nullptr)
        return 0;
    int n = 0;
    for (int32_t i = m_Lookup[bucketOf(x, y)]; i >= 0 && n < max; i = m_Tiles.records[i].next)
    {
        const dtMeshTile& tile = m_Tiles.records[i];
        if (tile.header->tileX == x && tile.header->tileY == y)
            out[n++] = &tile;
    }
    return n;
}

int dtNavMesh::collectNeighbourTiles(int32_t x, int32_t y, int side, const dtMeshTile** out, int max) const
{
    if (side < 0 || side > 7)
        return 0;
    // Wrapping at the int range matches the bucket arithmetic.
    int32_t nx = int32_t(uint32_t(x) + uint32_t(kSideOffsets[side][0]));
    int32_t ny = int32_t(uint32_t(y) + uint32_t(kSideOffsets[side][1]));
    return collectTilesAt(nx, ny, out, max);
}

// Every check and allocation comes before the slot is filled in. On failure the blob is not
// released here, even with kNavTileFreeData set, so it stays with the caller; on success the tile
// points into it and it must outlive the tile.
NavStatus dtNavMesh::insertTile(unsigned char* data, int32_t dataSize, uint32_t flags, int32_t surfaceId,
                                NavPolyRef* outTileRef)
{
    if (data == nullptr || dataSize < int32_t(sizeof(NavTileHeader)) || m_Lookup == nullptr)
        return kNavFailure | kNavInvalidParam;
    NavTileHeader* header = reinterpret_cast<NavTileHeader*>(data);
    if (header->magic != NAV_TILE_MAGIC)
        return kNavFailure | kNavWrongMagic;
    if (header->version != NAV_TILE_VERSION)
        return kNavFailure | kNavWrongVersion;
    // A surface has at most one tile per cell; the old one must be erased before its replacement
    // goes in.
    if (findTile(surfaceId, header->tileX, header->tileY) != nullptr)
        return kNavFailure;
    NavTileLayout layout = ComputeNavTileLayout(*header);
    if (!layout.valid)
        return kNavFailure | kNavInvalidParam;
    // The sizes are summed in 64 bits: no count can wrap the total.
    if (layout.total != uint64_t(dataSize))
        return kNavFailure;
    // Counts, shapes and indices must stay inside the blob before any
    // pointer into it is used.
    NavStatus contents = ValidateNavTileContents(data, size_t(dataSize));
    if (NavFailed(contents))
        return contents;

    // One list head per polygon, kept outside the blob. A tile with no polygons still asks for one
    // entry, so that a null result can only mean that memory ran out.
    int32_t* firstLinks = static_cast<int32_t*>(
        navAllocate(sizeof(int32_t) * size_t(header->polygonCount > 0 ? header->polygonCount : 1)));
    if (firstLinks == nullptr)
        return kNavFailure | kNavOutOfMemory;
    int32_t slot = NavPoolTake(m_Tiles, kNavMaxTileSlots);
    if (slot < 0)
    {
        navRelease(firstLinks);
        return kNavFailure | kNavOutOfMemory;
    }

    // The reference is taken only after NavPoolTake, which may move the records.
    dtMeshTile& tile = m_Tiles.records[slot];
    uint32_t bucket = bucketOf(header->tileX, header->tileY);
    tile.next = m_Lookup[bucket];
    m_Lookup[bucket] = slot;
    tile.surfaceId = surfaceId;
    tile.header = header;
    tile.vertices = reinterpret_cast<float*>(data + layout.vertices);
    tile.polygons = reinterpret_cast<NavTilePoly*>(data + layout.polygons);
    tile.polyDetails = reinterpret_cast<NavTilePolyDetail*>(data + layout.polyDetails);
    tile.detailVertices = reinterpret_cast<float*>(data + layout.detailVertices);
    tile.detailTriangles = reinterpret_cast<NavTileDetailTriangle*>(data + layout.detailTriangles);
    // A null tree makes visitPolygonsInBox test the polygons one by one.
    tile.treeNodes = header->treeNodeCount > 0 ? reinterpret_cast<NavTileBVNode*>(data + layout.treeNodes) : nullptr;
    tile.data = data;
    tile.dataSize = dataSize;
    tile.flags = flags;
    tile.firstLinks = firstLinks;
    for (int32_t i = 0; i < header->polygonCount; ++i)
        firstLinks[i] = -1;

    linkInternalEdges(&tile);

    // Tiles of the same place: only another surface can be there, and
    // surfaces never link, so this finds nothing to join (kept for carving).
    const dtMeshTile* others[kMaxTilesPerCell];
    int count = collectTilesAt(header->tileX, header->tileY, others, kMaxTilesPerCell);
    for (int i = 0; i < count; ++i)
    {
        if (others[i] == &m_Tiles.records[slot])
            continue;
        linkTileBorder(&m_Tiles.records[slot], others[i], -1);
        linkTileBorder(const_cast<dtMeshTile*>(others[i]), &m_Tiles.records[slot], -1);
    }
    // Links run one way, so each pair is joined twice: from the new tile across this side, and
    // from the neighbour across the opposite one. A neighbour on side 1 sees the new tile on its
    // side 5.
    for (int side = 0; side < 8; ++side)
    {
        count = collectNeighbourTiles(header->tileX, header->tileY, side, others, kMaxTilesPerCell);
        for (int i = 0; i < count; ++i)
        {
            linkTileBorder(&m_Tiles.records[slot], others[i], side);
            linkTileBorder(const_cast<dtMeshTile*>(others[i]), &m_Tiles.records[slot], (side + 4) & 7);
        }
    }
    reattachPendingConnections();

    if (outTileRef != nullptr)
        *outTileRef = NavTileRef(m_Tiles.records[slot].salt, uint32_t(slot));
    ++m_TileCount;
    m_PolygonCount += header->polygonCount;
    // These extents only grow; eraseTile does not shrink them. They may therefore cover empty
    // cells but never miss a tile, which is what the clamp in visitPolygonsInBox relies on.
    if (header->tileX < m_MinX)
        m_MinX = header->tileX;
    if (header->tileX > m_MaxX)
        m_MaxX = header->tileX;
    if (header->tileY < m_MinY)
        m_MinY = header->tileY;
    if (header->tileY > m_MaxY)
        m_MaxY = header->tileY;
    return kNavSuccess;
}

// Takes the tile out of its bucket, then cuts its links and connections, then settles the blob,
// and only then resets the record.
NavStatus dtNavMesh::eraseTile(NavPolyRef tileRef, unsigned char** outData, int32_t* outDataSize)
{
    dtMeshTile* tile = tileRef != 0 ? tileForRef(tileRef) : nullptr;
    if (tile == nullptr || tile->header == nullptr)
        return kNavFailure | kNavInvalidParam;
    int32_t slot = int32_t(tile - m_Tiles.records);
    m_PolygonCount -= tile->header->polygonCount;
    uint32_t bucket = bucketOf(tile->header->tileX, tile->header->tileY);
    // `at` points at the index that leads to the slot, either the bucket head or the previous
    // tile's `next`, so one assignment removes the tile from any place in the chain.
    for (int32_t* at = &m_Lookup[bucket]; *at >= 0; at = &m_Tiles.records[*at].next)
    {
        if (*at == slot)
        {
            *at = tile->next;
            break;
        }
    }
    // Must run while header and salt are intact: the polygon references are rebuilt from them, and
    // links between polygons of this tile are resolved through them.
    unlinkTile(tile);
    detachConnectionsFromTile(tile);
    // A blob the container owns is freed and reported as null with size 0. Otherwise it is handed
    // back, and the caller has to free it.
    if (tile->flags & kNavTileFreeData)
    {
        navRelease(tile->data);
        if (outData != nullptr)
            *outData = nullptr;
        if (outDataSize != nullptr)
            *outDataSize = 0;
    }
    else
    {
        if (outData != nullptr)
            *outData = tile->data;
        if (outDataSize != nullptr)
            *outDataSize = tile->dataSize;
    }
    navRelease(tile->firstLinks);
    // The salt moves on so that references to the old tile no longer match. It stays within the 16
    // bits a reference has room for and skips 0: 65535 is followed by 1. With salt 0, slot 0 would
    // produce the reference 0, which means none.
    uint32_t salt = (tile->salt + 1) & 0xFFFF;
    int32_t surfaceId = tile->surfaceId;
    NavInitRecord(*tile);
    tile->surfaceId = surfaceId;
    tile->salt = salt == 0 ? 1 : salt;
    NavPoolFree(m_Tiles, slot);
    --m_TileCount;
    return kNavSuccess;
}

// The kind bits are not tested. A connection reference has zero slot bits and would be read as
// slot 0, so callers sort those out first with NavIsConnectionRef. On failure the outputs are left
// untouched.
NavStatus dtNavMesh::resolveRef(NavPolyRef ref, const dtMeshTile** outTile, const NavTilePoly** outPolygon) const
{
    if (ref == 0)
        return kNavFailure;
    uint32_t slot = NavRefSlot(ref);
    if (slot >= uint32_t(m_Tiles.capacity))
        return kNavFailure | kNavInvalidParam;
    const dtMeshTile& tile = m_Tiles.records[slot];
    if (tile.salt != NavRefSalt(ref) || tile.header == nullptr)
        return kNavFailure | kNavInvalidParam;
    uint32_t index = NavRefIndex(ref);
    if (index >= uint32_t(tile.header->polygonCount))
        return kNavFailure | kNavInvalidParam;
    if (outTile != nullptr)
        *outTile = &tile;
    if (outPolygon != nullptr)
        *outPolygon = &tile.polygons[index];
    return kNavSuccess;
}

// The index alone is not enough, since a record can be reused; the salt has to agree as well.
const NavOffMeshConnection* dtNavMesh::connectionForRef(NavPolyRef ref) const
{
    if (!NavIsConnectionRef(ref))
        return nullptr;
    uint32_t index = NavRefIndex(ref);
    if (index >= uint32_t(m_Connections.capacity))
        return nullptr;
    const NavOffMeshConnection& c = m_Connections.records[index];
    return c.salt == NavRefSalt(ref) ? &c : nullptr;
}

NavOffMeshConnection* dtNavMesh::connectionForRef(NavPolyRef ref)
{
    // The cast to const picks the other overload; without it this function would call itself.
    return const_cast<NavOffMeshConnection*>(static_cast<const dtNavMesh*>(this)->connectionForRef(ref));
}

bool dtNavMesh::isValidRef(NavPolyRef ref) const
{
    if (ref == 0)
        return false;
    if (NavIsConnectionRef(ref))
        return connectionForRef(ref) != nullptr;
    return NavSucceeded(resolveRef(ref, nullptr, nullptr));
}

uint32_t dtNavMesh::polygonFlags(NavPolyRef ref) const
{
    uint32_t flags = 0;
    polygonFlagsAndArea(ref, &flags, nullptr);
    return flags;
}

uint8_t dtNavMesh::polygonArea(NavPolyRef ref) const
{
    uint8_t area = 0;
    polygonFlagsAndArea(ref, nullptr, &area);
    return area;
}

// The outputs are zeroed first, so a null or stale reference reads as flags 0 and area 0 and not
// as an error. Either pointer may be null.
void dtNavMesh::polygonFlagsAndArea(NavPolyRef ref, uint32_t* outFlags, uint8_t* outArea) const
{
    if (outFlags != nullptr)
        *outFlags = 0;
    if (outArea != nullptr)
        *outArea = 0;
    if (ref == 0)
        return;
    if (NavIsConnectionRef(ref))
    {
        if (const NavOffMeshConnection* c = connectionForRef(ref))
        {
            if (outFlags != nullptr)
                *outFlags = c->flags;
            if (outArea != nullptr)
                *outArea = c->area;
        }
        return;
    }
    const NavTilePoly* poly = nullptr;
    if (NavSucceeded(resolveRef(ref, nullptr, &poly)))
    {
        if (outFlags != nullptr)
            *outFlags = poly->areaFlags;
        if (outArea != nullptr)
            *outArea = poly->area;
    }
}

// Null means either no links or a reference that does not resolve; a caller that must tell them
// apart uses isValidRef.
const NavLink* dtNavMesh::firstLink(NavPolyRef ref) const
{
    int32_t head = -1;
    if (NavIsConnectionRef(ref))
    {
        if (const NavOffMeshConnection* c = connectionForRef(ref))
            head = c->firstLink;
    }
    else
    {
        const dtMeshTile* tile = nullptr;
        if (NavSucceeded(resolveRef(ref, &tile, nullptr)))
            head = tile->firstLinks[NavRefIndex(ref)];
    }
    return head >= 0 ? &m_Links.records[head] : nullptr;
}

// Gives the address of the list head, so that callers can change the list of a polygon and of a
// connection in the same way.
int32_t* dtNavMesh::linkHeadOf(NavPolyRef ref)
{
    if (NavIsConnectionRef(ref))
    {
        NavOffMeshConnection* c = connectionForRef(ref);
        return c != nullptr ? &c->firstLink : nullptr;
    }
    const dtMeshTile* tile = nullptr;
    if (NavFailed(resolveRef(ref, &tile, nullptr)))
        return nullptr;
    return &const_cast<dtMeshTile*>(tile)->firstLinks[NavRefIndex(ref)];
}

// Returns the vertex count, or 0 with the buffers untouched for a connection or a stale reference.
// The caller provides 3 floats per vertex and perEdge references per edge.
int dtNavMesh::polygonOutline(NavPolyRef ref, float* outVertices, NavPolyRef* outNeighbours, int perEdge) const
{
    if (NavIsConnectionRef(ref))
        return 0;
    const dtMeshTile* tile = nullptr;
    const NavTilePoly* poly = nullptr;
    if (NavFailed(resolveRef(ref, &tile, &poly)))
        return 0;
    int n = poly->vertexCount;
    if (outVertices != nullptr)
        for (int k = 0; k < n; ++k)
            std::memcpy(&outVertices[k * 3], &tile->vertices[poly->vertexIndices[k] * 3], sizeof(float) * 3);
    if (outNeighbours != nullptr && perEdge > 0)
    {
        // Zero marks a free entry, and the loop below looks for the first one in the edge's row.
        // With perEdge 4, edge 2 fills entries 8 to 11; neighbours beyond the fourth are dropped.
        std::memset(outNeighbours, 0, sizeof(NavPolyRef) * size_t(n) * size_t(perEdge));
        for (int32_t i = tile->firstLinks[NavRefIndex(ref)]; i >= 0; i = m_Links.records[i].next)
        {
            const NavLink& l = m_Links.records[i];
            // In a link to a connection, `edge` does not stand for a neighbour across an edge of
            // the outline, so it is skipped.
            if (NavIsConnectionRef(l.target) || l.edge >= n)
                continue;
            NavPolyRef* row = &outNeighbours[l.edge * perEdge];
            for (int k = 0; k < perEdge; ++k)
                if (row[k] == 0)
                {
                    row[k] = l.target;
                    break;
                }
        }
    }
    return n;
}

int32_t dtNavMesh::takeLink()
{
    return NavPoolTake(m_Links, kNavMaxLinks);
}

void dtNavMesh::freeLink(int32_t index)
{
    NavPoolFree(m_Links, index);
}

// If the pool gives no record, the list stays as it was. `head` must not point into the link pool
// itself, because takeLink may move that.
void dtNavMesh::prependLink(int32_t* head, NavPolyRef target, uint8_t edge, uint8_t side, uint8_t bmin, uint8_t bmax)
{
    // `head` may point into the connection pool, which link growth leaves.
    int32_t index = takeLink();
    if (index < 0)
        return;
    NavLink& l = m_Links.records[index];
    l.target = target;
    l.edge = edge;
    l.side = side;
    l.bmin = bmin;
    l.bmax = bmax;
    l.next = *head;
    *head = index;
}

// A positive neighbour value is a polygon index in this tile plus one: 3 on an edge links to
// polygon 2. Zero and negative values get no link here. Edges are taken from last to first because
// each link is prepended, so the finished list runs in rising edge order.
void dtNavMesh::linkInternalEdges(dtMeshTile* tile)
{
    NavPolyRef base = tileRefOf(tile);
    for (int32_t i = 0; i < tile->header->polygonCount; ++i)
    {
        const NavTilePoly& poly = tile->polygons[i];
        for (int k = poly.vertexCount - 1; k >= 0; --k)
        {
            int16_t value = int16_t(poly.neighbours[k]);
            if (value > 0)
                prependLink(&tile->firstLinks[i], base | NavPolyRef(value - 1), uint8_t(k), 255, 0, 0);
        }
    }
}

// Removes just the first link to the target. unlinkTile calls it once for each link it drops, so
// polygons joined by several links are separated one pair at a time.
void dtNavMesh::removeLinkTo(NavPolyRef ref, NavPolyRef target)
{
    int32_t* head = linkHeadOf(ref);
    if (head == nullptr)
        return;
    for (int32_t* at = head; *at >= 0; at = &m_Links.records[*at].next)
    {
        int32_t index = *at;
        NavLink& l = m_Links.records[index];
        if (l.target != target)
            continue;
        *at = l.next;
        // For a connection, `edge` is the endpoint number, and a 0 polygon marks that endpoint as
        // detached. This comes before freeLink because `l` refers to the record about to be freed.
        if (NavIsConnectionRef(ref) && l.edge < 2)
            connectionForRef(ref)->polygons[l.edge] = 0;
        freeLink(index);
        return;
    }
}

// Drops each link together with its counterpart in the target's list, so no list elsewhere keeps a
// reference to the tile. For a link inside the tile this already shortens a list that the loop
// reaches later.
void dtNavMesh::unlinkTile(dtMeshTile* tile)
{
    NavPolyRef base = tileRefOf(tile);
    for (int32_t i = 0; i < tile->header->polygonCount; ++i)
    {
        int32_t index = tile->firstLinks[i];
        while (index >= 0)
        {
            int32_t next = m_Links.records[index].next;
            NavPolyRef target = m_Links.records[index].target;
            // Links of the polygon itself are still chained: its list is cut
            // first so the other end cannot reach it.
            tile->firstLinks[i] = next;
            removeLinkTo(target, base | NavPolyRef(i));
            freeLink(index);
            // The head is read again, not taken from `next`, because removeLinkTo changes this
            // very list when a polygon is linked to itself.
            index = tile->firstLinks[i];
        }
        tile->firstLinks[i] = -1;
    }
}

void dtNavMesh::advanceRevision()
{
    m_Revision = m_Revision == 0xFFFFFFFFu ? 1u : m_Revision + 1;
}

// ---- box queries -----------------------------------------------------------

NavStatus dtNavMesh::visitPolygonsInBox(const float* center, const float* halfExtents, dtQueryCallback& callback) const
{
    // Finds candidates by bounding box only, so the callback may receive polygons that the box
    // does not really touch.
    float bmin[3], bmax[3];
    for (int a = 0; a < 3; ++a)
    {
        bmin[a] = center[a] - halfExtents[a];
        bmax[a] = center[a] + halfExtents[a];
    }
    if (m_Lookup == nullptr || m_TileCount == 0)
        return kNavSuccess;
    float ts = m_Params.tileSize;
    // Cells count from the world origin: with a tile size of 10, a box from -3 to 12 covers cells
    // -1 to 1. The z axis supplies the grid's y.
    int32_t x0 = FloorCell(bmin[0] / ts), x1 = FloorCell(bmax[0] / ts);
    int32_t y0 = FloorCell(bmin[2] / ts), y1 = FloorCell(bmax[2] / ts);
    // Clamping to the cells ever used keeps a huge box from walking through empty grid.
    if (x0 < m_MinX)
        x0 = m_MinX;
    if (x1 > m_MaxX)
        x1 = m_MaxX;
    if (y0 < m_MinY)
        y0 = m_MinY;
    if (y1 > m_MaxY)
        y1 = m_MaxY;
    // Only y needs the early return; if x0 is past x1, the inner loop simply does not run.
    if (y0 > y1)
        return kNavSuccess;

    NavPolyRef refs[kMaxBatch];
    const NavTilePoly* polys[kMaxBatch];
    const dtMeshTile* tiles[kMaxTilesPerCell];
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x)
        {
            int tileCount = collectTilesAt(int32_t(x), int32_t(y), tiles, kMaxTilesPerCell);
            for (int t = 0; t < tileCount; ++t)
            {
                const dtMeshTile* tile = tiles[t];
                const NavTileHeader& h = *tile->header;
                // Only tiles the box meets: the clamp below would otherwise
                // turn a box wholly above or below a tile into its top or
                // bottom layer.
                if (!OverlapBounds(bmin, bmax, h.boundsMin, h.boundsMax))
                    continue;
                NavPolyRef base = tileRefOf(tile);
                int n = 0;
                // Passes on a full batch before storing the next polygon. What remains is sent
                // after the tile is done, so a batch never mixes tiles: 70 matches arrive as 32,
                // 32 and 6.
                auto add = [&](int32_t index)
                {
                    if (n == kMaxBatch)
                    {
                        callback.process(tile, refs, polys, n);
                        n = 0;
                    }
                    refs[n] = base | NavPolyRef(index);
                    polys[n] = &tile->polygons[index];
                    ++n;
                };
                if (tile->treeNodes != nullptr)
                {
                    float q = h.treeQuantFactor;
                    uint16_t qmin[3], qmax[3];
                    for (int a = 0; a < 3; ++a)
                    {
                        // Clamps the box to the tile and measures it from the tile's minimum
                        // corner, the space the tree's 16-bit bounds are compared in.
                        float lo = bmin[a] < h.boundsMin[a] ? h.boundsMin[a]
                                                            : (bmin[a] > h.boundsMax[a] ? h.boundsMax[a] : bmin[a]);
                        float hi = bmax[a] < h.boundsMin[a] ? h.boundsMin[a]
                                                            : (bmax[a] > h.boundsMax[a] ? h.boundsMax[a] : bmax[a]);
                        // Rounds outwards so that quantising cannot lose a polygon: the minimum
                        // goes down to an even number, the maximum gets one added and goes up to
                        // an odd one. With q = 10, offsets 1.55 and 2.15 become 14 and 23.
                        qmin[a] = uint16_t(Quantise((lo - h.boundsMin[a]) * q) & 0xFFFE);
                        qmax[a] = uint16_t(Quantise((hi - h.boundsMin[a]) * q + 1.0f) | 1);
                    }
                    int32_t end = h.treeNodeCount - 1;
                    int32_t i = 0;
                    while (i < end)
                    {
                        // The tree is a flat array walked without a stack. An index of 0 or more
                        // is a leaf's polygon; a negative one is the distance to skip when the
                        // node's box is missed. At node 3 with index -5, a miss goes on to node 8
                        // and a hit to node 4.
                        const NavTileBVNode& node = tile->treeNodes[i];
                        bool overlap = qmin[0] <= node.quantMax[0] && qmax[0] >= node.quantMin[0] &&
                                       qmin[1] <= node.quantMax[1] && qmax[1] >= node.quantMin[1] &&
                                       qmin[2] <= node.quantMax[2] && qmax[2] >= node.quantMin[2];
                        bool leaf = node.index >= 0;
                        if (leaf && overlap)
                            add(node.index);
                        if (overlap || leaf)
                            ++i;
                        else
                            i += -node.index;
                    }
                }
                else
                {
                    // Without a tree, each polygon's box is built from its vertices, so the cost
                    // grows with the tile's polygon count.
                    for (int32_t p = 0; p < h.polygonCount; ++p)
                    {
                        const NavTilePoly& poly = tile->polygons[p];
                        float pmin[3], pmax[3];
                        const float* v = &tile->vertices[poly.vertexIndices[0] * 3];
                        for (int a = 0; a < 3; ++a)
                            pmin[a] = pmax[a] = v[a];
                        for (int k = 1; k < poly.vertexCount; ++k)
                        {
                            v = &tile->vertices[poly.vertexIndices[k] * 3];
                            for (int a = 0; a < 3; ++a)
                            {
                                pmin[a] = v[a] < pmin[a] ? v[a] : pmin[a];
                                pmax[a] = v[a] > pmax[a] ? v[a] : pmax[a];
                            }
                        }
                        if (OverlapBounds(bmin, bmax, pmin, pmax))
                            add(p);
                    }
                }
                if (n > 0)
                    callback.process(tile, refs, polys, n);
            }
        }
    return kNavSuccess;
}

namespace
{
// Carries the closest polygon so far from one batch to the next, across tiles. Distances are
// squared and measured in all three axes to the detail triangles, so height counts as well.
class NearestQuery : public dtQueryCallback
{
public:
    // Keeps the pointer, not a copy, so the centre must stay alive as long as the query.
    explicit NearestQuery(const float* center) : m_Center(center) {}

    void process(const dtMeshTile* tile, const NavPolyRef* refs, const NavTilePoly* const* polygons, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            const NavTilePoly& poly = *polygons[i];
            // Detail records run parallel to the polygons; the index comes from pointer
            // subtraction, so the entries must point into this tile's own array.
            const NavTilePolyDetail& detail = tile->polyDetails[polygons[i] - tile->polygons];
            float bestD = 3.4028235e38f, bestP[3] = {0.0f, 0.0f, 0.0f};
            bool any = false;
            for (int t = 0; t < detail.triangleCount; ++t)
            {
                const NavTileDetailTriangle& tri = tile->detailTriangles[detail.triangleBase + t];
                const float* v[3];
                for (int k = 0; k < 3; ++k)
                {
                    uint16_t n = tri.vertices[k];
                    // Numbers below the vertex count are the polygon's own corners, and the rest
                    // count into its detail vertices. With 4 corners and vertexBase 10, number 5
                    // is detail vertex 11.
                    v[k] = n < poly.vertexCount
                               ? &tile->vertices[poly.vertexIndices[n] * 3]
                               : &tile->detailVertices[(detail.vertexBase + (n - poly.vertexCount)) * 3];
                }
                float p[3];
                closestPointOnTriangle(p, m_Center, v[0], v[1], v[2]);
                float dx = p[0] - m_Center[0], dy = p[1] - m_Center[1], dz = p[2] - m_Center[2];
                float d = dx * dx + dy * dy + dz * dz;
                if (!any || d < bestD)
                {
                    any = true;
                    bestD = d;
                    bestP[0] = p[0];
                    bestP[1] = p[1];
                    bestP[2] = p[2];
                }
            }
            // A polygon without triangles cannot win. On equal distances the one met first stays.
            if (any && bestD < m_BestDistance)
            {
                m_BestDistance = bestD;
                m_Best = refs[i];
                std::memcpy(m_BestPoint, bestP, sizeof(bestP));
            }
        }
    }

    const float* m_Center;
    NavPolyRef m_Best = 0;
    float m_BestDistance = 3.4028235e38f;
    float m_BestPoint[3] = {0.0f, 0.0f, 0.0f};
};
} // namespace

NavPolyRef dtNavMesh::findNearestPoly(const float* center, const float* halfExtents, float* outNearest) const
{
    // The box only selects candidates, so the nearest point itself may lie outside it. If nothing
    // is found, the result is 0 and outNearest is set to (0, 0, 0); callers must test the
    // reference before using the point.
    NearestQuery query(center);
    visitPolygonsInBox(center, halfExtents, query);
    if (outNearest != nullptr)
        std::memcpy(outNearest, query.m_BestPoint, sizeof(query.m_BestPoint));
    return query.m_Best;
}
