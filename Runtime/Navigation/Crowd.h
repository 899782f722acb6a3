#pragma once

// CrowdSystem: every navigation agent of the world as one crowd. One
// CrowdMember per agent and one CrowdObstacle per avoided obstacle live in
// flat arrays addressed by handle (signed index, -1 none). Handles carry no
// generation count: a freed index is handed out again by the next add, most
// recently freed first, so owners clear theirs on removal. Arrays grow by
// reallocation: no pointer into them survives an add; keep handles.
//
// Update(dt) runs eleven phases in a fixed order, five of them as jobs over
// up to 16 slices of the active members (slice s uses job query s). Every
// interface runs on the main thread; jobs run only inside Update, which
// waits for each job phase before the next one starts.
//
// All memory comes from the navigation allocation entry points (NavAlloc.h).

#include <cstdint>

#include "Runtime/Navigation/NavMeshQuery.h"

class HeightMeshQuery;

// What an agent hands the crowd.
struct CrowdMemberParams
{
    float radius = 0.5f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float stoppingDistance = 0.0f;
    uint32_t areaMask = 0xFFFFFFFFu;
    uint8_t priority = 49;
    uint8_t updateFlags = 0;
    uint8_t avoidanceType = 4;
    uint8_t spare = 0;
};

enum : uint8_t
{
    kCrowdUpdateAvoidance = 1,
    kCrowdUpdateTraverseLinks = 2,
    kCrowdUpdateBraking = 4,
    kCrowdUpdateRepath = 8,
};

enum : uint8_t
{
    kCorridorValid = 1,
    kCorridorPartial = 2,
};

// A member's path of polygons from its position to its target.
struct PolygonCorridor
{
    float position[3];
    float target[3];
    const dtNavMesh* mesh;
    NavPolyRef* path;
    int32_t pathCount;
    int32_t pathCapacity;
    int32_t growth;
    uint8_t flags;
    uint32_t stamp;
};

struct WallSegment
{
    float start[3];
    float end[3];
    float distance;
};

struct WallNeighbourhood
{
    float centre[3];
    WallSegment segments[8];
    int32_t segmentCount;
};

struct CrowdNeighbour
{
    int32_t id;
    float timeKey;
};

enum : uint8_t
{
    kCrowdTargetNone = 0,
    kCrowdTargetQueued = 1,
    kCrowdTargetSearching = 2,
};

enum : uint8_t
{
    kCrowdMemberIdle = 0,
    kCrowdMemberMoving = 1,
    kCrowdMemberOnLink = 2,
    kCrowdMemberWaitingAtLink = 3,
};

enum : uint8_t
{
    kCrowdMemberActive = 0x01,
    kCrowdMemberBraking = 0x02,
    kCrowdMemberQueued = 0x04,
    kCrowdMemberHasTarget = 0x10,
    kCrowdMemberReplan = 0x20,
};

struct CrowdMember
{
    PolygonCorridor corridor;
    WallNeighbourhood walls;
    CrowdMemberParams params;
    CrowdNeighbour neighbours[8];
    int32_t neighbourCount; // the next free index while the slot is free
    NavPolyRef cornerPolygons[4];
    float cornerPoints[4][3];
    uint8_t cornerFlags[4];
    int32_t cornerCount;
    float position[3];
    float displacement[3];
    float desiredVelocity[3];
    float velocity[3];
    float newVelocity[3];
    float remainingDistance;
    float topologyTimer;
    float desiredSpeed;
    float requestedTarget[3];
    float meshTarget[3];
    NavPolyRef targetPolygon;
    uint8_t targetState;
    uint8_t state;
    uint8_t flags;
};

// A member's crossing of an off-mesh connection (connection 0: none).
struct LinkTraversal
{
    float approachStart[3]; // where the member stood when it started
    float linkStart[3];     // the connection's ends in the direction of travel
    float linkEnd[3];
    NavPolyRef connection;
    float progress; // distance units along approach and link
    float length;   // horizontal length of the link
};

enum : int32_t
{
    kCrowdObstacleFree = 0,
    kCrowdObstacleCapsule = 1,
    kCrowdObstacleBox = 2,
};

struct CrowdObstacle
{
    float centre[3];
    float velocity[3];
    float extents[3];
    float worldExtents[3];
    float axisX[3];
    float axisY[3];
    float axisZ[3];
    int32_t kind;
    int32_t nextFree;
};

// Sampling of one avoidance quality.
struct AvoidanceSettings
{
    float sampleBias = 0.7f;
    float desiredVelocityWeight = 0.2f;
    float currentVelocityWeight = 0.1f;
    float impactTimeWeight = 2.0f;
    uint8_t divisions = 7;
    uint8_t rings = 3;
    uint8_t depth = 3;
    uint8_t spare = 0;
};

// One slice of a job phase: `count` active handles from `handles` on.
struct CrowdSlice
{
    CrowdMember* members;
    LinkTraversal* traversals;
    const int32_t* handles;
    int32_t count;
};

enum
{
    kCrowdMaxSlices = 16,
    kCrowdMinSliceMembers = 50,
    kCrowdPhaseCount = 11,
    kCrowdJobQueryNodes = 500,
};

// Whether phase i (0-based) runs as a job.
bool IsCrowdJobPhase(int phase);

// The single search slot every member's path request goes through, with
// its own query and result buffer; beside it the crowd's queue of member
// handles (oldest first; the searching member is always the head) and the
// id of the request in flight.
struct PathRequestQueue
{
    uint32_t id = 0; // 0: idle
    float start[3] = {0, 0, 0};
    float end[3] = {0, 0, 0};
    NavPolyRef startRef = 0;
    NavPolyRef endRef = 0;
    NavPolyRef* pathBuffer = nullptr;
    int32_t resultCount = 0;
    int32_t resultCapacity = 0;
    NavStatus status = 0;
    int32_t age = 0;
    uint32_t stamp = 0; // mesh revision when the search began
    dtQueryFilter filter;
    uint32_t nextRequestId = 1;
    int32_t growth = 32;
    dtNavMeshQuery* query = nullptr;

    uint32_t runningRequest = 0; // the crowd's in-flight id
    int32_t* handles = nullptr;
    int32_t count = 0;

    // 0 when the slot is busy.
    uint32_t Request(const float* startPoint, const float* endPoint, NavPolyRef startPolygon, NavPolyRef endPolygon,
                     const dtQueryFilter& requestFilter);
    // Iterations used.
    int Update(int budget);
    NavStatus Fetch(uint32_t requestId, NavPolyRef* out, int capacity, int* outCount, float* outEnd,
                    uint32_t* outStamp);
    void Drop()
    {
        id = 0;
        status = 0;
    }
};

struct SpatialBucketItem
{
    uint16_t id;
    uint16_t next; // 0xFFFF: end of the bucket
    int16_t x, z;
};

// The neighbour search's hash grid of horizontal boxes: eight items per
// member and obstacle (at most 65535), 2^k buckets. Rebuilt every update.
struct SpatialBucketGrid
{
    float inverseX = 1.0f, inverseZ = 1.0f;
    SpatialBucketItem* items = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
    uint16_t* buckets = nullptr;
    int32_t bucketCount = 0;
    int32_t minX = 65535, minZ = 65535, maxX = -65535, maxZ = -65535;

    void Clear();
    void Insert(uint16_t id, float minx, float minz, float maxx, float maxz);
    // Ids of the items in the box, unique, nearest cells first (a square
    // spiral from the box's centre cell). Walks the box's cells or, when
    // the box spans more cells than the grid holds items, the items: both
    // give the same list.
    int QueryGrid(float minx, float minz, float maxx, float maxz, uint16_t* ids, int max) const;
    int QueryGridByCells(float minx, float minz, float maxx, float maxz, uint16_t* ids, int max) const;
    int QueryGridByItems(float minx, float minz, float maxx, float maxz, uint16_t* ids, int max) const;
};

class CrowdSystem;

// What the job phases read: filled at the start of every update.
struct CrowdJobContext
{
    const HeightMeshQuery* heightQuery;
    const AvoidanceSettings* avoidance;
    const dtQueryFilter* filters;
    CrowdMember* members;
    LinkTraversal* traversals;
    const CrowdObstacle* obstacles;
    const int32_t* activeMembers;
    int32_t activeMemberCount;
    const int32_t* activeObstacles;
    int32_t activeObstacleCount;
    float predictionTime;
    dtNavMeshQuery* const* jobQueries;
    CrowdSystem* crowd;
    float dt;
    CrowdSlice slices[kCrowdMaxSlices];
    int32_t sliceCount;
    int32_t phase;
    // Every member's position and velocity as they were before the phase
    // (phases 7 and 8 read other members only from here).
    const float (*before)[6];
};

// Runs a phase's work (the phases' bodies); slice is -1 for main-thread
// phases. Null: the phase does nothing.
typedef void (*CrowdPhaseFunction)(CrowdJobContext& context, int phase, int slice);

class CrowdSystem
{
public:
    CrowdSystem();
    ~CrowdSystem();
    CrowdSystem(const CrowdSystem&) = delete;
    CrowdSystem& operator=(const CrowdSystem&) = delete;

    bool Init(int capacity);
    bool InitQueries(const dtNavMesh* mesh, const HeightMeshQuery* heightQuery, int nodes, float extent);
    void SetAvoidanceSettings(int index, const AvoidanceSettings& settings);
    const AvoidanceSettings& GetAvoidanceSettings(int index) const;

    bool AddMember(int32_t& handle, const float* position, const CrowdMemberParams& params);
    void RemoveMember(int32_t& handle);
    void UpdateMemberParams(int32_t handle, const CrowdMemberParams& params);
    void SetMemberAreaCosts(int32_t handle, const float* costs, int count);
    void MoveMember(int32_t handle, const float* position);
    const CrowdMember& GetMember(int32_t handle) const;
    const dtQueryFilter& GetMemberFilter(int32_t handle) const;
    const LinkTraversal& GetLinkTraversal(int32_t handle) const;
    void SetLinkConnectionRef(int32_t handle, NavPolyRef ref);
    bool IsActiveMember(int32_t handle) const;

    bool AddObstacle(int32_t& handle);
    void RemoveObstacle(int32_t& handle);
    void SetObstaclePose(int32_t handle, const float* centre, const float* velocity);
    void SetObstacleCapsule(int32_t handle, const float* extents, const float* axisX, const float* axisY,
                            const float* axisZ);
    void SetObstacleBox(int32_t handle, const float* extents, const float* axisX, const float* axisY,
                        const float* axisZ);
    const CrowdObstacle& GetObstacle(int32_t handle) const;

    void Update(float dt);

    // Asks for a path to `point` (false: no polygon near it).
    bool RequestMoveTarget(int32_t handle, const float* point);

    // The phases' bodies (installed by InstallCrowdPhases).
    void CheckCorridors(const CrowdJobContext& context, int slice);
    void RequestReplans();
    void ProcessPathRequests();
    void OptimizeOneCorridor(float dt);
    void BuildGrid();
    void FindNeighboursAndWalls(const CrowdJobContext& context, int slice);
    void SteerMembers(const CrowdJobContext& context, int slice);
    void AvoidAndIntegrate(const CrowdJobContext& context, int slice);
    void ResolveCollisions();
    void FollowPositions(const CrowdJobContext& context, int slice);
    void UpdateLinks(float dt);
    const SpatialBucketGrid& grid() const { return m_Grid; }
    uint32_t meshRevision() const;

    // Corridor helpers the phases and the registry share.
    static void ResetCorridor(PolygonCorridor& corridor, NavPolyRef ref, const float* position);

    // 1 without workers or with fewer than 50 members, else
    // min(16, 4 (workers + 1), members / 50).
    static int CountSlices(uint32_t workers, int members);
    // Slice k of `slices` takes floor(remaining / (slices - k)) entries.
    static void SplitSlices(int members, int slices, int32_t* outCounts);

    int memberCapacity() const { return m_MemberCapacity; }
    int obstacleCapacity() const { return m_ObstacleCapacity; }
    int activeMemberCount() const { return m_ActiveMemberCount; }
    int activeObstacleCount() const { return m_ActiveObstacleCount; }
    int lastSliceCount() const { return m_LastSliceCount; }
    int gridCapacity() const { return m_Grid.capacity; }
    const float* placementExtent() const { return m_Extent; }
    const dtNavMeshQuery* crowdQuery() const { return m_Query; }
    const dtNavMeshQuery* pathQuery() const { return m_Requests.query; }
    int inUseCount() const { return m_InUseCount; }
    bool isConnectionInUse(NavPolyRef ref) const;
    uint32_t runningRequest() const { return m_Requests.runningRequest; }
    uint32_t pathQueueStamp() const { return m_Requests.stamp; }
    uint32_t nextRequestId() const { return m_Requests.nextRequestId; }

    // The two values the manager writes before InitQueries.
    float predictionTime = 2.0f;
    int32_t iterationBudget = 100;

    // The phases' bodies; tests may watch the order and the slices.
    static void SetPhaseFunction(int phase, CrowdPhaseFunction function);

    // For checks of the request queue's bookkeeping: puts the member at the
    // queue's end with the target state given (searching makes it the
    // running request, with `stamp` as the search's revision stamp).
    void QueueRequestForTest(int32_t handle, uint8_t targetState);
    int requestQueueCount() const { return m_Requests.count; }

private:
    bool GrowMembers(int capacity);
    bool GrowObstacles(int capacity);
    void RebuildGrid();
    void ReleaseAll();
    void RemoveFromRequestQueue(int32_t handle);
    void ApplyParams(CrowdMember& member, dtQueryFilter& filter, const CrowdMemberParams& params);
    bool EnsureInUseCapacity(int capacity);
    void InsertInUse(NavPolyRef ref);
    // Ends a member's off-mesh traversal, where it stands or at its end.
    void CompleteLinkTraversal(int32_t handle, bool moveToEnd = false);
    void DropRunningSearch();
    void QueueMember(int32_t handle, NavPolyRef polygon, const float* point);

    int32_t m_MemberCapacity = 0;
    int32_t m_FirstFreeMember = 0;
    dtQueryFilter m_DefaultFilter;
    bool m_HasDefaultFilter = false;
    CrowdMember* m_Members = nullptr;
    LinkTraversal* m_Traversals = nullptr;
    dtQueryFilter* m_Filters = nullptr;

    PathRequestQueue m_Requests;
    AvoidanceSettings m_Avoidance[5];
    SpatialBucketGrid m_Grid;

    NavPolyRef* m_Scratch = nullptr;
    int32_t m_ScratchCapacity = 0;

    // The ordered set of connections in use (sorted, unique).
    NavPolyRef* m_InUse = nullptr;
    int32_t m_InUseCount = 0;
    int32_t m_InUseCapacity = 0;

    int32_t* m_ActiveMembers = nullptr;
    int32_t m_ActiveMemberCount = 0;
    int32_t* m_ActiveObstacles = nullptr;
    int32_t m_ActiveObstacleCount = 0;

    int32_t m_ObstacleCapacity = 0;
    int32_t m_FirstFreeObstacle = 0;
    CrowdObstacle* m_Obstacles = nullptr;

    float m_Extent[3] = {0.0f, 0.0f, 0.0f};

    dtNavMeshQuery* m_Query = nullptr;
    const HeightMeshQuery* m_HeightQuery = nullptr;
    int32_t m_LastSliceCount = 0;
    float (*m_Before)[6] = nullptr; // capacity entries
};

// Puts the crowd phases' bodies in place (the navigation module does at
// start-up).
void InstallCrowdPhases();
