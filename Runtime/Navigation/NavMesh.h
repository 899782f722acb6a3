#pragma once

// dtNavMesh: the running world's navigation mesh, tiles on a square grid.
// Tiles are tile blobs used in place; polygons get 64-bit references
// (index 0-15, kind 16-19, tile slot 20-47, salt 48-63), are linked inside
// their tile and across borders of the same surface, and are found by box
// queries. Off-mesh connections live here too, outside every tile.
//
// Pointers into the pools (tiles, links, connections) are invalid after a
// record is taken from the same pool: taking may move them. The container
// has no locks: change it on one thread while no query runs; the read-only
// operations may run from several threads at once.

#include <cstddef>
#include <cstdint>

#include "Runtime/Navigation/NavMeshParams.h"
#include "Runtime/Navigation/NavTileData.h"

enum : uint32_t
{
    kNavTileFreeData = 1, // the container frees the blob with the tile
};

struct NavLink
{
    NavPolyRef target;
    int32_t next;
    uint8_t edge;
    uint8_t side;
    uint8_t bmin;
    uint8_t bmax;
};

struct dtMeshTile
{
    int32_t surfaceId;
    uint32_t salt;
    NavTileHeader* header;
    int32_t* firstLinks;
    NavTilePoly* polygons;
    float* vertices;
    NavTilePolyDetail* polyDetails;
    float* detailVertices;
    NavTileDetailTriangle* detailTriangles;
    NavTileBVNode* treeNodes;
    unsigned char* data;
    int32_t dataSize;
    uint32_t flags;
    int32_t next;
};

struct OffMeshConnectionParams
{
    float start[3] = {0.0f, 0.0f, 0.0f};
    float end[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float costModifier = -1.0f;
    uint32_t direction = 0;
    uint32_t flags = 0;
    uint8_t area = 0;
    uint16_t linkType = 0;
    uint32_t userId = 0;
};

struct NavOffMeshConnection
{
    float endpoints[2][3];  // start and end positions from the parameters
    float snapped[2][3];    // nearest points on the attached polygons
    NavPolyRef polygons[2]; // 0 while the endpoint is detached
    float radius;
    float costModifier;
    uint32_t direction;
    uint32_t flags;
    uint8_t area;
    uint16_t linkType;
    uint32_t userId;
    int32_t firstLink;
    uint32_t salt;
    int32_t next;
};

// Receives up to 32 polygons of one tile at a time.
class dtQueryCallback
{
public:
    virtual ~dtQueryCallback();
    virtual void process(const dtMeshTile* tile, const NavPolyRef* refs, const NavTilePoly* const* polygons,
                         int count) = 0;
};

// A growable pool of records chained through their `next` field.
template <class T> struct NavPool
{
    int32_t firstFree = -1;
    int32_t capacity = 0;
    T* records = nullptr;
};

inline uint32_t NavRefIndex(NavPolyRef ref)
{
    return uint32_t(ref & 0xFFFF);
}
inline uint32_t NavRefKind(NavPolyRef ref)
{
    return uint32_t((ref >> 16) & 0xF);
}
inline uint32_t NavRefSlot(NavPolyRef ref)
{
    return uint32_t((ref >> 20) & 0xFFFFFFF);
}
inline uint32_t NavRefSalt(NavPolyRef ref)
{
    return uint32_t(ref >> 48);
}
inline bool NavIsConnectionRef(NavPolyRef ref)
{
    return NavRefKind(ref) == 1;
}
inline NavPolyRef NavTileRef(uint32_t salt, uint32_t slot)
{
    return (NavPolyRef(salt) << 48) | (NavPolyRef(slot) << 20);
}
inline NavPolyRef NavConnectionRef(uint32_t salt, uint32_t index)
{
    return (NavPolyRef(salt) << 48) | 0x10000u | NavPolyRef(index);
}

class dtNavMesh
{
public:
    enum
    {
        kLookupSize = 1024,
        kLookupMask = 1023,
        kMaxBatch = 32,
        kMaxTilesPerCell = 32,
    };

    // Made and destroyed through the allocation entry points (null when
    // they cannot give the memory).
    static dtNavMesh* create();
    static void destroy(dtNavMesh* mesh);

    NavStatus initialize(const NavMeshParams& params);
    const NavMeshParams& params() const { return m_Params; }

    NavStatus insertTile(unsigned char* data, int32_t dataSize, uint32_t flags, int32_t surfaceId,
                         NavPolyRef* outTileRef);
    NavStatus eraseTile(NavPolyRef tileRef, unsigned char** outData, int32_t* outDataSize);
    const dtMeshTile* findTile(int32_t surfaceId, int32_t x, int32_t y) const;
    NavPolyRef tileRefAt(int32_t surfaceId, int32_t x, int32_t y) const;
    const dtMeshTile* tileByRef(NavPolyRef tileRef) const;
    NavPolyRef tileRefOf(const dtMeshTile* tile) const;
    int collectTilesAt(int32_t x, int32_t y, const dtMeshTile** out, int max) const;
    int collectNeighbourTiles(int32_t x, int32_t y, int side, const dtMeshTile** out, int max) const;
    int tileCount() const { return m_TileCount; }
    // Polygons of every inserted tile (bounds the queries' walks).
    int64_t polygonCount() const { return m_PolygonCount; }
    int tileCapacity() const { return m_Tiles.capacity; }
    const dtMeshTile* tileAt(int slot) const { return &m_Tiles.records[slot]; }

    NavStatus resolveRef(NavPolyRef ref, const dtMeshTile** outTile, const NavTilePoly** outPolygon) const;
    bool isValidRef(NavPolyRef ref) const;
    uint32_t polygonFlags(NavPolyRef ref) const;
    uint8_t polygonArea(NavPolyRef ref) const;
    void polygonFlagsAndArea(NavPolyRef ref, uint32_t* outFlags, uint8_t* outArea) const;
    const NavLink* firstLink(NavPolyRef ref) const;
    const NavLink* link(int32_t index) const { return index >= 0 ? &m_Links.records[index] : nullptr; }
    int polygonOutline(NavPolyRef ref, float* outVertices, NavPolyRef* outNeighbours, int perEdge) const;

    NavStatus visitPolygonsInBox(const float* center, const float* halfExtents, dtQueryCallback& callback) const;
    NavPolyRef findNearestPoly(const float* center, const float* halfExtents, float* outNearest) const;

    // Off-mesh connections.
    NavPolyRef addOffMeshConnection(const OffMeshConnectionParams& params);
    NavStatus removeOffMeshConnection(NavPolyRef ref);
    const NavOffMeshConnection* offMeshConnectionByRef(NavPolyRef ref) const;
    NavStatus offMeshConnectionEndPoints(NavPolyRef fromRef, NavPolyRef ref, float* outStart, float* outEnd) const;
    NavStatus setOffMeshConnectionCost(NavPolyRef ref, float cost);
    NavStatus setOffMeshConnectionFlags(NavPolyRef ref, uint32_t flags);
    NavStatus offMeshConnectionUserId(NavPolyRef ref, uint32_t* outUserId) const;
    // Advanced by every change of a connection; never 0.
    uint32_t revision() const { return m_Revision; }
    void setRevisionForTest(uint32_t value) { m_Revision = value; }

    // Links whose pool is shared by every tile (for counting in checks).
    int linkCapacity() const { return m_Links.capacity; }
    int32_t gridMinX() const { return m_MinX; }
    int32_t gridMaxX() const { return m_MaxX; }

private:
    dtNavMesh();
    ~dtNavMesh();
    friend struct NavMeshAccess;

    static uint32_t bucketOf(int32_t x, int32_t y);
    dtMeshTile* tileForRef(NavPolyRef ref);
    NavOffMeshConnection* connectionForRef(NavPolyRef ref);
    const NavOffMeshConnection* connectionForRef(NavPolyRef ref) const;
    int32_t* linkHeadOf(NavPolyRef ref);
    int32_t takeLink();
    void freeLink(int32_t index);
    void prependLink(int32_t* head, NavPolyRef target, uint8_t edge, uint8_t side, uint8_t bmin, uint8_t bmax);
    void linkInternalEdges(dtMeshTile* tile);
    void removeLinkTo(NavPolyRef ref, NavPolyRef target);
    void unlinkTile(dtMeshTile* tile);
    void advanceRevision();

    // Border links (NavMeshBorder.cpp).
    void linkTileBorder(dtMeshTile* tile, const dtMeshTile* target, int side);
    int buildDetailEdge(const dtMeshTile* tile, int polygon, int edge, float* outPoints, int max) const;
    int findBorderNeighbours(const float* points, int count, const dtMeshTile* target, int side, NavPolyRef* outRefs,
                             float* outIntervals, int max) const;

    // Off-mesh connections (NavMeshOffMesh.cpp).
    void attachOffMeshConnection(int32_t index);
    void reattachPendingConnections();
    void detachConnectionsFromTile(const dtMeshTile* tile);
    void unlinkOffMeshConnection(int32_t index);

    NavMeshParams m_Params;
    int32_t* m_Lookup = nullptr;
    NavPool<dtMeshTile> m_Tiles;
    int32_t m_TileCount = 0;
    int64_t m_PolygonCount = 0;
    NavPool<NavLink> m_Links;
    NavPool<NavOffMeshConnection> m_Connections;
    int32_t m_ActiveConnections = -1;
    uint32_t m_Revision = 1;
    int32_t m_MinX = 2147483647, m_MinY = 2147483647;
    int32_t m_MaxX = -2147483647 - 1, m_MaxY = -2147483647 - 1;
};

// The (running coordinate, y) pairs of `points` along a border `side`, the
// running coordinate growing; (0, 0) pairs for a diagonal side.
void edgeProfile(const float* points, int count, int side, float* outPairs);
