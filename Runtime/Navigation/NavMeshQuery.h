#pragma once

// dtNavMeshQuery: filtered questions about one dtNavMesh (nearest polygons,
// closest points, heights, portals, costs), the sliced A* path search, and
// the local queries the crowd follows and repairs its paths with (corners,
// sliding, ray casts, local polygons, wall segments). A query object owns
// its node pools and open list, allocated once by createQuery, and belongs
// to one thread at a time; several may read one container.

#include <cstdint>

#include "Runtime/Navigation/NavMesh.h"

class dtQueryFilter
{
public:
    dtQueryFilter()
    {
        for (float& c : areaCosts)
            c = 1.0f;
    }
    bool passes(uint32_t flags) const { return (flags & includeFlags) != 0; }
    float areaCost(uint32_t area) const { return areaCosts[area & 31]; }

    float areaCosts[32];
    uint32_t includeFlags = 0xFFFFFFFFu;
};

enum : uint32_t
{
    kSearchNodeParentMask = 0x3FFFFFFFu,
    kSearchNodeOpen = 0x40000000u,
    kSearchNodeClosed = 0x80000000u,
};

struct SearchNode
{
    float position[3];
    float cost;
    float total;
    uint32_t state; // parent index + 1 (0: none), open and closed bits
    NavPolyRef id;

    uint32_t parent() const { return state & kSearchNodeParentMask; }
    void setParent(uint32_t parentPlusOne) { state = (state & ~kSearchNodeParentMask) | parentPlusOne; }
};

class SearchNodePool
{
public:
    enum : uint16_t
    {
        kNone = 0xFFFF,
    };

    // Thomas Wang's 64-bit mix.
    static uint64_t hashRef(NavPolyRef ref);
    // Allocates through the navigation entry points; false (nothing held) on failure.
    bool initialize(int capacity, int bucketCount);
    void release();
    void clear();
    SearchNode* nodeFor(NavPolyRef ref);
    SearchNode* existingNode(NavPolyRef ref) const;
    // Parent numbering: a node's index + 1; 0 names no node.
    uint32_t numberOf(const SearchNode* node) const { return uint32_t(node - m_Nodes) + 1; }
    SearchNode* nodeNumbered(uint32_t number) const
    {
        return number != 0 && number <= uint32_t(m_Count) ? &m_Nodes[number - 1] : nullptr;
    }
    int capacity() const { return m_Capacity; }
    int bucketCount() const { return m_BucketCount; }
    int count() const { return m_Count; }

private:
    SearchNode* m_Nodes = nullptr;
    uint16_t* m_Buckets = nullptr;
    uint16_t* m_Next = nullptr;
    int m_Capacity = 0;
    int m_BucketCount = 0;
    int m_Count = 0;
};

class SearchNodeHeap
{
public:
    bool initialize(int capacity);
    void release();
    void clear() { m_Size = 0; }
    bool empty() const { return m_Size == 0; }
    int size() const { return m_Size; }
    void push(SearchNode* node);
    SearchNode* pop();
    // The node's total dropped: raise it from where it sits.
    void raise(SearchNode* node);

private:
    void bubbleUp(int i, SearchNode* node);
    void trickleDown(int i, SearchNode* node);

    SearchNode** m_Heap = nullptr;
    int m_Capacity = 0;
    int m_Size = 0;
};

// One output point of castRay.
struct NavRayHit
{
    float t;
    float normal[3]; // y stays 0
    float pathCost;
    NavPolyRef lastPolygon;
    NavPolyRef nextPolygon;
};

enum : uint8_t
{
    kNavCornerStart = 1,
    kNavCornerEnd = 2,
    kNavCornerOffMesh = 4,
};

// Cost multiplier of crossing `ref`: a connection's own cost unless it is -1.
float areaCostOf(const dtNavMesh& mesh, const dtQueryFilter& filter, NavPolyRef ref);

class dtNavMeshQuery
{
public:
    enum
    {
        kSmallPoolNodes = 64,
        kSmallPoolBuckets = 32,
        kLocalQueue = 48,
        kMaxNodes = 65535,
    };

    // Null when any part cannot be allocated (what was allocated is freed)
    // or maxNodes is outside 0-65535. maxNodes 0: no path search.
    static dtNavMeshQuery* createQuery(const dtNavMesh* mesh, int maxNodes);
    static void destroyQuery(dtNavMeshQuery* query);

    const dtNavMesh* mesh() const { return m_Mesh; }

    NavStatus findNearestPoly(const float* center, const float* halfExtents, const dtQueryFilter& filter,
                              NavPolyRef* outRef, float* outPoint) const;
    NavStatus nearestPointOnPolygon(NavPolyRef ref, const float* position, float* outPoint) const;
    NavStatus nearestPointOnPolygonBoundary(NavPolyRef ref, const float* position, float* outPoint) const;
    NavStatus polygonHeight(NavPolyRef ref, const float* position, float* outHeight) const;
    NavStatus portalBetween(NavPolyRef from, NavPolyRef to, float* outLeft, float* outRight) const;

    // Sliced path search.
    NavStatus beginPathSearch(NavPolyRef startRef, NavPolyRef endRef, const float* startPos, const float* endPos,
                              const dtQueryFilter& filter);
    NavStatus continuePathSearch(int maxIterations, int* outDone);
    NavStatus finishPathSearch(int* outCount);
    NavStatus finishPathSearchToCorridor(const NavPolyRef* existing, int count, int* outCount);
    NavStatus copySearchResult(NavPolyRef* out, int* outCount, int capacity);
    NavStatus searchStatus() const { return m_Search.status; }

    // Local queries.
    NavStatus findCorners(const float* startPos, const float* endPos, const NavPolyRef* path, int pathCount,
                          float* outPoints, uint8_t* outFlags, NavPolyRef* outRefs, int* outCount,
                          int capacity) const;
    NavStatus slideAlongSurface(NavPolyRef startRef, const float* startPos, const float* targetPos,
                                const dtQueryFilter& filter, float* outPos, NavPolyRef* outVisited,
                                int* outVisitedCount, int capacity) const;
    NavStatus castRay(NavPolyRef startRef, const float* startPos, const float* endPos, const dtQueryFilter& filter,
                      NavRayHit* outHit, NavPolyRef* outPath, int* outPathCount, int capacity) const;
    NavStatus collectLocalPolygons(NavPolyRef startRef, const float* centre, const dtQueryFilter& filter,
                                   NavPolyRef* outRefs, NavPolyRef* outParents, int* outCount, int capacity,
                                   float radius) const;
    NavStatus polygonWallSegments(NavPolyRef ref, const dtQueryFilter& filter, float* outSegments,
                                  NavPolyRef* outSegmentRefs, int* outCount, int capacity) const;

    // For checks of the search internals.
    const SearchNodePool& mainPool() const { return m_Pool; }

private:
    dtNavMeshQuery() = default;
    ~dtNavMeshQuery() = default;

    struct SearchState
    {
        NavStatus status = 0;
        SearchNode* best = nullptr;
        SearchNode* head = nullptr;
        float bestValue = 0.0f;
        NavPolyRef startRef = 0, endRef = 0;
        float startPos[3] = {0, 0, 0}, endPos[3] = {0, 0, 0};
        const dtQueryFilter* filter = nullptr;
    };

    void clearSearch() { m_Search = SearchState(); }
    void expandLink(SearchNode* node, float nodeCost, NavPolyRef parentRef, const NavLink& link);
    NavStatus portalOfLink(NavPolyRef from, const NavLink& link, float* outLeft, float* outRight) const;
    SearchNode* reverseChain(SearchNode* last, int* outCount);
    NavStatus polygonClosestPoint(NavPolyRef ref, const float* position, float* outPoint, bool withHeight) const;

    const dtNavMesh* m_Mesh = nullptr;
    SearchState m_Search;
    SearchNodePool m_Pool;
    SearchNodeHeap m_Open;
    // The local queries are const to callers but reuse this scratch pool.
    mutable SearchNodePool m_SmallPool;
};
