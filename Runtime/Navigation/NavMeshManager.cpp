/*
 * Keeps one runtime navigation mesh together with the queries, crowd and carving that work on it,
 * and the lists of agents, obstacles and links. Baked assets load as numbered surfaces whose tile
 * bytes are used in place; the first load creates the mesh and fixes the bake settings, the last
 * unload takes it down. Per frame, the agents hook applies carving, rebuilds links, steps the
 * crowd and writes agents back; the obstacles hook passes obstacles to crowd or carving and starts
 * the tile jobs. Finished carving has to be applied before tiles or surfaces change.
 */
#include "Runtime/Navigation/NavMeshManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"

// Sections: construction; loading; surfaces; mesh set-up and cleanup;
// agents; off-mesh connections; tile services; frame; module.

namespace
{
// Null before InitializeNavigationModule and after CleanupNavigationModule; both hooks test it.
NavMeshManager* g_Manager = nullptr;
const int kAgentsHookSlot = 48;
const int kObstaclesHookSlot = 53;
// Node budget given both to the manager's own query and to the crowd's queries.
const int kSearchNodes = 4096;

// Gives null when the allocator fails, so callers test the result. The object must go back through
// NavDelete, which uses the matching release.
template <class T> T* NavNew()
{
    void* p = navAllocate(sizeof(T));
    return p != nullptr ? new (p) T() : nullptr;
}

// Does not clear the caller's pointer; the callers that keep it set it to null themselves.
template <class T> void NavDelete(T* p)
{
    if (p == nullptr)
        return;
    p->~T();
    navRelease(p);
}

struct TileHeaderView
{
    bool valid = false;
    int32_t x = 0, y = 0;
    float boundsMin[3] = {0, 0, 0}, boundsMax[3] = {0, 0, 0};
};

// Checks only that the blob is long enough for a header; a shorter or empty one comes back with
// valid false and must be skipped.
TileHeaderView ReadTileHeader(const NavMeshTileData& tile)
{
    TileHeaderView view;
    if (tile.m_MeshData.size() < sizeof(NavTileHeader))
        return view;
    // Copied out instead of cast, so the byte array need not be aligned for the header type.
    NavTileHeader header;
    std::memcpy(&header, tile.m_MeshData.data(), sizeof(header));
    view.valid = true;
    view.x = header.tileX;
    view.y = header.tileY;
    std::memcpy(view.boundsMin, header.boundsMin, sizeof(view.boundsMin));
    std::memcpy(view.boundsMax, header.boundsMax, sizeof(view.boundsMax));
    return view;
}

const char kMixedComponents[] = "NavMeshAgent and NavMeshObstacle components are active at the same time. This can "
                                "lead to errorneous behavior.";
} // namespace

// ---- construction ----

NavMeshManager::NavMeshManager(const NavAllocFunctions* functions)
{
    // Set before anything is allocated here. The destructor resets them last, because everything
    // it frees must go back through the functions it came from.
    SetNavAllocFunctions(functions != nullptr ? functions : &GetDefaultNavAllocFunctions());
}

NavMeshManager::~NavMeshManager()
{
    // Carving jobs read the surfaces the cleanup takes away.
    if (m_Carving != nullptr)
        m_Carving->ApplyResults();
    // CleanupMesh still calls into m_Carving, so carving is deleted only after it.
    CleanupMesh();
    NavDelete(m_Crowd);
    m_Crowd = nullptr;
    NavDelete(m_Carving);
    m_Carving = nullptr;
    m_Owners.clear();
    SetNavAllocFunctions(nullptr);
}

// ---- loading ----

void NavMeshManager::AddDataForOwner(int32_t owner, NavMeshData* data)
{
    if (data == nullptr)
        return;
    // Data shared by several owners is loaded once: a second owner only adds an entry, and the
    // surface stays until the last entry naming the data is gone.
    for (const auto& entry : m_Owners)
        if (entry.second == data)
        {
            m_Owners.push_back(std::make_pair(owner, data));
            return;
        }
    LoadData(data);
    // A failed load is entered too: removing the owner then finds nothing.
    m_Owners.push_back(std::make_pair(owner, data));
}

// Works in two passes: first every entry of the owner is taken out, then data that no remaining
// entry names is unloaded. UnloadData edits m_Owners too, so the passes cannot be merged.
void NavMeshManager::RemoveDataOfOwner(int32_t owner)
{
    std::vector<NavMeshData*> collected;
    for (size_t i = 0; i < m_Owners.size();)
    {
        if (m_Owners[i].first == owner)
        {
            collected.push_back(m_Owners[i].second);
            // The last entry fills the gap and i stays put, so the moved entry is tested as well.
            m_Owners[i] = m_Owners.back();
            m_Owners.pop_back();
        }
        else
            ++i;
    }
    for (NavMeshData* data : collected)
    {
        bool held = false;
        for (const auto& entry : m_Owners)
            held = held || entry.second == data;
        if (!held)
            UnloadData(data);
    }
}

// Returns the new surface id, or 0 on failure. The first load builds the mesh from its own
// settings; later ones must match those settings.
uint32_t NavMeshManager::LoadData(NavMeshData* data)
{
    if (data == nullptr)
        return 0;
    if (m_Mesh == nullptr)
    {
        // Leaves m_Mesh null both for data without tiles and for a failed set-up, hence the test
        // after it.
        InitializeMesh(*data);
        if (m_Mesh == nullptr)
            return 0;
    }
    else if (!sameBakeSettings(data->m_NavMeshParams, m_Params))
    {
        LogErrorF("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings.");
        return 0;
    }
    const uint32_t surface = LoadTiles(*data);
    if (surface == 0)
    {
        // A failed first load would leave a mesh with no surface, and its settings would then be
        // held against the next load.
        if (m_Surfaces.empty())
            CleanupMesh();
        return 0;
    }
    // The list may change while agents join: walk it by index.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->CreateCrowdMemberIfMissing();
    return surface;
}

// Inserts the asset's tiles, height data and baked links under a fresh surface id. Returns 0 if a
// tile is refused, with the earlier tiles taken out again.
uint32_t NavMeshManager::LoadTiles(NavMeshData& data)
{
    if (m_Carving != nullptr)
        m_Carving->ApplyResults();
    // Ids begin at 1 because 0 means failure. CleanupMesh sets the counter to 0, so numbering
    // restarts with each mesh.
    const uint32_t surface = m_NextSurfaceId == 0 ? 1 : m_NextSurfaceId;
    m_NextSurfaceId = surface + 1;
    LoadedNavMeshSurface record;
    record.data = &data;
    for (size_t i = 0; i < data.m_NavMeshTiles.size(); ++i)
    {
        NavMeshTileData& tile = data.m_NavMeshTiles[i];
        if (tile.m_MeshData.empty())
            continue;
        NavPolyRef tileRef = 0;
        // The flags are 0, not kNavTileFreeData: the bytes stay the asset's, so the asset must
        // outlive the surface.
        const NavStatus status = m_Mesh->insertTile(tile.m_MeshData.data(), int32_t(tile.m_MeshData.size()), 0,
                                                    int32_t(surface), &tileRef);
        if (NavFailed(status))
        {
            if ((status & (kNavWrongMagic | kNavWrongVersion)) != 0)
                LogErrorF("Loading NavMesh failed - wrong format. Please rebake the NavMesh.");
            else if ((status & kNavOutOfMemory) != 0)
                LogErrorF("Loading NavMesh failed - out of memory.");
            else
                LogErrorF("Loading NavMesh tile #%i failed. Error code: %x", int(i), status);
            // The tiles already in point into this data's bytes and no
            // surface record would ever remove them: take them out now.
            for (const auto& xy : record.tiles)
            {
                NavPolyRef added = m_Mesh->tileRefAt(int32_t(surface), xy.first, xy.second);
                if (added != 0)
                    m_Mesh->eraseTile(added, nullptr, nullptr);
            }
            return 0;
        }
        // The grid position is recorded, not the ref, because carving may replace the tile;
        // removal then looks up whichever tile stands there.
        const dtMeshTile* added = m_Mesh->tileByRef(tileRef);
        if (added != nullptr && added->header != nullptr)
            record.tiles.push_back(std::make_pair(added->header->tileX, added->header->tileY));
    }
    m_HeightQuery->addSurface(int32_t(surface), &data.m_HeightMeshes, &data.m_Heightmaps);
    for (const AutoOffMeshLinkData& link : data.m_OffMeshLinks)
    {
        // 1 << area is undefined from 32 on: such a link joins nothing.
        if (link.m_Area >= 32)
            continue;
        OffMeshConnectionParams params;
        std::memcpy(params.start, &link.m_Start, sizeof(params.start));
        std::memcpy(params.end, &link.m_End, sizeof(params.end));
        params.radius = link.m_Radius;
        params.costModifier = -1.0f;
        params.direction = link.m_LinkDirection;
        // One bit per area: area 3 gives flags 8.
        params.flags = 1u << link.m_Area;
        params.area = link.m_Area;
        params.linkType = link.m_LinkType;
        // User id 0 marks a baked link; Update uses this to tell it from a component's link.
        params.userId = 0;
        // A link that gets no connection is left out of the record and does not fail the load.
        if (NavPolyRef ref = m_Mesh->addOffMeshConnection(params))
            record.connections.push_back(ref);
    }
    // From here CollectTileBounds and FindBakedTile can see the surface.
    m_Surfaces[surface] = std::move(record);
    if (m_Carving != nullptr)
        m_Carving->AddPendingSurface(surface);
    return surface;
}

// ---- surfaces ----

void NavMeshManager::UnloadData(NavMeshData* data)
{
    // Ids are gathered first because UnloadSurface erases from the map being walked.
    std::vector<uint32_t> ids;
    for (const auto& s : m_Surfaces)
        if (s.second.data == data)
            ids.push_back(s.first);
    for (uint32_t id : ids)
        UnloadSurface(id);
    // Owner entries go as well, so none keeps a pointer to an asset that is being destroyed.
    for (size_t i = 0; i < m_Owners.size();)
    {
        if (m_Owners[i].second == data)
        {
            m_Owners[i] = m_Owners.back();
            m_Owners.pop_back();
        }
        else
            ++i;
    }
}

// An unknown id changes no surface. Removing the last surface also removes the mesh, after which
// data with other bake settings can be loaded.
void NavMeshManager::UnloadSurface(uint32_t surfaceId)
{
    // Applied before the lookup, so results still under way cannot put a tile back after its
    // surface has gone.
    if (m_Carving != nullptr)
        m_Carving->ApplyResults();
    auto it = m_Surfaces.find(surfaceId);
    if (it == m_Surfaces.end())
        return;
    if (m_HeightQuery != nullptr)
        m_HeightQuery->removeSurface(int32_t(surfaceId));
    if (m_Mesh != nullptr)
    {
        // Removal by position takes out the baked tile or the carved one that replaced it.
        for (const auto& xy : it->second.tiles)
            RemoveTileAt(surfaceId, xy.first, xy.second);
        for (NavPolyRef ref : it->second.connections)
            m_Mesh->removeOffMeshConnection(ref);
    }
    m_Surfaces.erase(it);
    if (m_Surfaces.empty())
        CleanupMesh();
}

// The index is a position in the map, not a surface id, and shifts when surfaces unload. Out of
// range gives 0.
int32_t NavMeshManager::GetSurfaceDataInstanceID(int i) const
{
    if (i < 0 || i >= int(m_Surfaces.size()))
        return 0;
    auto it = m_Surfaces.begin();
    std::advance(it, i);
    return it->second.data != nullptr ? it->second.data->GetInstanceID() : 0;
}

// ---- mesh set-up and cleanup ----

void NavMeshManager::ReportCreateFailure(const char* text)
{
    LogErrorF("Creating NavMesh failed: '%s'", text);
    // Frees whatever was built so far and leaves m_Mesh null, which is how LoadData notices the
    // failure.
    CleanupMesh();
}

void NavMeshManager::InitializeMesh(const NavMeshData& data)
{
    CleanupMesh();
    if (data.m_NavMeshTiles.empty())
        return;
    // Kept as the reference that later loads are compared with.
    m_Params = data.m_NavMeshParams;
    // The order matters: the query needs the mesh, and the crowd needs both the mesh and the
    // height query.
    m_Mesh = dtNavMesh::create();
    if (m_Mesh == nullptr)
        return ReportCreateFailure("Out of memory");
    if (NavFailed(m_Mesh->initialize(m_Params)))
        return ReportCreateFailure("Initialization");
    m_Query = dtNavMeshQuery::createQuery(m_Mesh, kSearchNodes);
    if (m_Query == nullptr)
        return ReportCreateFailure("Query allocation");
    m_HeightQuery = NavNew<HeightMeshQuery>();
    if (m_HeightQuery == nullptr)
        return ReportCreateFailure("Height query allocation");
    // The climb gets five percent of slack: 0.4 becomes 0.42.
    m_HeightQuery->setHeightParameters(m_Params.walkableClimb * 1.05f, m_Params.cellSize);
    // The extent is ten agent radii, so a radius of 0.5 gives 5.
    if (!InitializeCrowd(10.0f * m_Params.walkableRadius))
        return ReportCreateFailure("Crowd initialization");
    // Carving is made once and survives CleanupMesh. Failing to allocate it does not fail the
    // mesh, so each use of m_Carving tests for null.
    if (m_Carving == nullptr)
    {
        void* p = navAllocate(sizeof(NavMeshCarving));
        m_Carving = p != nullptr ? new (p) NavMeshCarving(*this) : nullptr;
    }
}

// The crowd object outlives meshes: it is created and given its settings once, while its queries
// are set up again for each new mesh.
bool NavMeshManager::InitializeCrowd(float extent)
{
    if (m_Crowd == nullptr)
    {
        m_Crowd = NavNew<CrowdSystem>();
        if (m_Crowd == nullptr || !m_Crowd->Init(4))
        {
            // A crowd that could not take its arrays is made again next time.
            NavDelete(m_Crowd);
            m_Crowd = nullptr;
            return false;
        }
        static const uint8_t kSamples[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        for (int i = 0; i < 4; ++i)
        {
            // Slot 0 is only read, as the base. The four variants go to slots 1 to 4 and differ
            // from it in these three values.
            AvoidanceSettings s = m_Crowd->GetAvoidanceSettings(0);
            s.divisions = kSamples[i][0];
            s.rings = kSamples[i][1];
            s.depth = kSamples[i][2];
            m_Crowd->SetAvoidanceSettings(i + 1, s);
        }
    }
    // Passed on again for each mesh, because CleanupMesh puts both members back to their defaults.
    m_Crowd->predictionTime = m_PredictionTime;
    m_Crowd->iterationBudget = m_IterationBudget;
    return m_Crowd->InitQueries(m_Mesh, m_HeightQuery, kSearchNodes, extent);
}

// Returns the manager to the state without a mesh; it also runs at the start of InitializeMesh and
// after a failed set-up. The crowd and carving objects stay alive for the next mesh.
void NavMeshManager::CleanupMesh()
{
    // No carving job may read tiles or surfaces while they go.
    if (m_Carving != nullptr)
        m_Carving->ApplyResults();
    // Agents and links let go first, while the mesh and queries still exist.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->RemoveCrowdMember();
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->RemoveConnection();
    // The query was created on the mesh, so it goes before the mesh does.
    dtNavMeshQuery::destroyQuery(m_Query);
    m_Query = nullptr;
    NavDelete(m_HeightQuery);
    m_HeightQuery = nullptr;
    dtNavMesh::destroy(m_Mesh);
    m_Mesh = nullptr;
    m_NextSurfaceId = 0;
    m_Surfaces.clear();
    m_PredictionTime = 2.0f;
    m_IterationBudget = 100;
}

// ---- agents ----

void NavMeshManager::RegisterAgent(NavMeshAgent& agent, int32_t& index)
{
    // The index is the agent's place in the list; a later removal may change it through
    // SetManagerIndex.
    index = int32_t(m_Agents.size());
    m_Agents.push_back(&agent);
    GameObject* go = agent.GetGameObjectPtr();
    if (go == nullptr)
        return;
    // Both components on one object only bring a warning, given once per registration; the agent
    // stays registered.
    for (const NavMeshObstacleSlot& slot : m_Obstacles)
        if (slot.obstacle->GetGameObjectPtr() == go)
        {
            LogWarningObjectF(go->GetInstanceID(), kMixedComponents);
            return;
        }
}

// Fills the gap with the last agent, so the order is not kept: of five agents, removing index 1
// moves the one at 4 to 1. A bad index is just reset to -1.
void NavMeshManager::UnregisterAgent(int32_t& index)
{
    if (index < 0 || size_t(index) >= m_Agents.size())
    {
        index = -1;
        return;
    }
    NavMeshAgent* last = m_Agents.back();
    m_Agents[size_t(index)] = last;
    last->SetManagerIndex(index);
    m_Agents.pop_back();
    // Cleared last, since when the last agent removes itself SetManagerIndex has just written to
    // that same agent.
    index = -1;
}

// ---- obstacles and links ----

void NavMeshManager::RegisterObstacle(NavMeshObstacle& obstacle, int32_t& index)
{
    index = int32_t(m_Obstacles.size());
    NavMeshObstacleSlot slot;
    slot.obstacle = &obstacle;
    m_Obstacles.push_back(slot);
    GameObject* go = obstacle.GetGameObjectPtr();
    if (go == nullptr)
        return;
    for (NavMeshAgent* agent : m_Agents)
        if (agent->GetGameObjectPtr() == go)
        {
            LogWarningObjectF(go->GetInstanceID(), kMixedComponents);
            return;
        }
}

void NavMeshManager::UnregisterObstacle(int32_t& index)
{
    if (index < 0 || size_t(index) >= m_Obstacles.size())
    {
        index = -1;
        return;
    }
    // The handles are released before the last slot overwrites this one; afterwards they would be
    // lost and their entries left behind.
    NavMeshObstacleSlot& slot = m_Obstacles[size_t(index)];
    if (slot.carveHandle != -1 && m_Carving != nullptr)
        m_Carving->RemoveEntry(slot.carveHandle);
    if (slot.crowdHandle != -1 && m_Crowd != nullptr)
        m_Crowd->RemoveObstacle(slot.crowdHandle);
    // The whole slot moves with its handles, so the moved obstacle keeps its carving and crowd
    // entries.
    m_Obstacles[size_t(index)] = m_Obstacles.back();
    m_Obstacles[size_t(index)].obstacle->SetManagerIndex(index);
    m_Obstacles.pop_back();
    index = -1;
}

void NavMeshManager::RegisterOffMeshLink(OffMeshLink& link, int32_t& index)
{
    index = int32_t(m_Links.size());
    m_Links.push_back(&link);
}

// Same scheme as UnregisterAgent: the last link takes the free place and is told its new index.
void NavMeshManager::UnregisterOffMeshLink(int32_t& index)
{
    if (index < 0 || size_t(index) >= m_Links.size())
    {
        index = -1;
        return;
    }
    OffMeshLink* last = m_Links.back();
    m_Links[size_t(index)] = last;
    last->SetManagerIndex(index);
    m_Links.pop_back();
    index = -1;
}

// ---- off-mesh connections ----

NavPolyRef NavMeshManager::AddLinkConnection(const float* start, const float* end, uint32_t userId,
                                             bool bidirectional, int area)
{
    // Returning 0 means no connection. Areas from 32 up are refused because the shift below would
    // be undefined.
    if (m_Mesh == nullptr || area < 0 || area >= 32)
        return 0;
    OffMeshConnectionParams params;
    std::memcpy(params.start, start, sizeof(params.start));
    std::memcpy(params.end, end, sizeof(params.end));
    params.radius = m_Params.walkableRadius;
    params.costModifier = -1.0f;
    params.direction = bidirectional ? 1 : 0;
    params.flags = 1u << area;
    params.area = uint8_t(area);
    params.linkType = 0;
    // For component links this is the link's instance id; Update resolves it to find the link
    // again.
    params.userId = userId;
    return m_Mesh->addOffMeshConnection(params);
}

void NavMeshManager::RemoveLinkConnection(NavPolyRef ref)
{
    if (m_Mesh != nullptr)
        m_Mesh->removeOffMeshConnection(ref);
}

void NavMeshManager::SetLinkConnectionCost(NavPolyRef ref, float cost)
{
    if (m_Mesh != nullptr)
        m_Mesh->setOffMeshConnectionCost(ref, cost);
}

// A connection counts as inactive when its flags are 0. The area is left alone, so activating can
// rebuild the flag from it: area 5 gives 32. Nothing is written when the state already matches.
void NavMeshManager::SetLinkConnectionActive(NavPolyRef ref, bool active)
{
    if (m_Mesh == nullptr)
        return;
    uint32_t flags = 0;
    uint8_t area = 0;
    m_Mesh->polygonFlagsAndArea(ref, &flags, &area);
    if (active && flags == 0)
        m_Mesh->setOffMeshConnectionFlags(ref, 1u << (area & 31));
    else if (!active && flags != 0)
        m_Mesh->setOffMeshConnectionFlags(ref, 0);
}

// The outputs are written only when it returns true.
bool NavMeshManager::GetLinkConnectionEnds(NavPolyRef ref, float* start, float* end, float* radius) const
{
    if (m_Mesh == nullptr)
        return false;
    const NavOffMeshConnection* c = m_Mesh->offMeshConnectionByRef(ref);
    if (c == nullptr)
        return false;
    std::memcpy(start, c->endpoints[0], 3 * sizeof(float));
    std::memcpy(end, c->endpoints[1], 3 * sizeof(float));
    *radius = c->radius;
    return true;
}

// ---- tile services ----

void NavMeshManager::CollectTileBounds(std::vector<NavMeshTileBounds>& out) const
{
    // Reads the baked blobs, not the mesh, so a carved tile still reports its baked bounds.
    // Results are appended; the caller clears the vector.
    for (const auto& s : m_Surfaces)
        for (const NavMeshTileData& tile : s.second.data->m_NavMeshTiles)
        {
            TileHeaderView view = ReadTileHeader(tile);
            if (!view.valid)
                continue;
            NavMeshTileBounds b;
            std::memcpy(b.boundsMin, view.boundsMin, sizeof(b.boundsMin));
            std::memcpy(b.boundsMax, view.boundsMax, sizeof(b.boundsMax));
            b.tileX = view.x;
            b.tileY = view.y;
            b.surfaceId = int32_t(s.first);
            out.push_back(b);
        }
}

// Scans linearly and returns the first match. The pointer leads into the asset's own tile list.
const NavMeshTileData* NavMeshManager::FindBakedTile(uint32_t surfaceId, int32_t x, int32_t y) const
{
    auto it = m_Surfaces.find(surfaceId);
    if (it == m_Surfaces.end())
        return nullptr;
    for (const NavMeshTileData& tile : it->second.data->m_NavMeshTiles)
    {
        TileHeaderView view = ReadTileHeader(tile);
        if (view.valid && view.x == x && view.y == y)
            return &tile;
    }
    return nullptr;
}

// Does nothing when no tile stands at the position, so callers need not check first.
void NavMeshManager::RemoveTileAt(uint32_t surfaceId, int32_t x, int32_t y)
{
    if (m_Mesh == nullptr)
        return;
    NavPolyRef ref = m_Mesh->tileRefAt(int32_t(surfaceId), x, y);
    if (ref != 0)
        m_Mesh->eraseTile(ref, nullptr, nullptr);
}

void NavMeshManager::RestoreBakedTile(uint32_t surfaceId, int32_t x, int32_t y)
{
    const NavMeshTileData* baked = FindBakedTile(surfaceId, x, y);
    if (m_Mesh == nullptr || baked == nullptr || baked->m_MeshData.empty())
        return;
    // A tile using the asset's own bytes is already the baked one, and replacing it would be
    // wasted work.
    const dtMeshTile* current = m_Mesh->findTile(int32_t(surfaceId), x, y);
    if (current != nullptr && current->data == baked->m_MeshData.data())
        return;
    // The carved tile must leave before the baked one takes the same position. The insert again
    // passes flags 0, so the asset keeps its bytes.
    RemoveTileAt(surfaceId, x, y);
    m_Mesh->insertTile(const_cast<unsigned char*>(baked->m_MeshData.data()), int32_t(baked->m_MeshData.size()), 0,
                       int32_t(surfaceId), nullptr);
}

// Takes over the blob in every case: on success the mesh frees it with the tile, on failure it is
// released here. It must come from the navigation allocator.
void NavMeshManager::AddCarvedTile(unsigned char* blob, int32_t size, uint32_t surfaceId)
{
    if (m_Mesh == nullptr || NavFailed(m_Mesh->insertTile(blob, size, kNavTileFreeData, int32_t(surfaceId), nullptr)))
        navRelease(blob);
}

// ---- frame ----

namespace
{
// One job's slice of parallel arrays. The pointers lead into the manager's own arrays, which must
// not be resized until the fence is synced.
struct WriteBackJob
{
    NavMeshAgent* const* agents;
    int32_t* masks;
    const int32_t* depths;
    int32_t count;
    float dt;
};
// Sixteen entries match the cap in SplitWriteBackJobs.
WriteBackJob g_WriteBackJobs[16];

// Writes only agents with no agent above them. The others get mask 0 here and their real mask
// later on the calling thread, because a parent must move before its child.
void WriteBackAgentsJob(void* userData, unsigned index)
{
    const WriteBackJob& job = static_cast<const WriteBackJob*>(userData)[index];
    for (int32_t i = 0; i < job.count; ++i)
        job.masks[i] = job.depths[i] == 0 ? job.agents[i]->WriteBack(job.dt) : 0;
}

// An agent without a game object gives null.
const void* TransformOf(NavMeshAgent* agent)
{
    GameObject* go = agent->GetGameObjectPtr();
    return go != nullptr ? go->GetTransform() : nullptr;
}
} // namespace

// One job per started ten agents, at most 16, reached at 150. Dividing what is left by the jobs
// left spreads the remainder: 25 agents give 3 jobs of 8, 8 and 9. The sizes array needs room for
// 16.
int NavMeshManager::SplitWriteBackJobs(int count, int32_t* sizes)
{
    const int jobs = std::min(count / 10 + 1, 16);
    int left = count;
    for (int k = 0; k < jobs; ++k)
    {
        sizes[k] = left / (jobs - k);
        left -= sizes[k];
    }
    return jobs;
}

void NavMeshManager::Update(float dt)
{
    if (m_Query == nullptr)
        return;
    // Tiles are swapped in before links and agents use the mesh this frame.
    if (m_Carving != nullptr)
        m_Carving->ApplyResults();
    // Agents on component links, to follow the links' rebuilds.
    m_LinkRiders.clear();
    // Noted before the links update, because a rebuilt link gets a new ref and the agent would be
    // left with the old one.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        if (NavPolyRef ref = m_Agents[i]->GetCurrentOffMeshConnection())
        {
            uint32_t user = 0;
            if (NavSucceeded(m_Mesh->offMeshConnectionUserId(ref, &user)) && user != 0)
                m_LinkRiders.push_back(std::make_pair(int32_t(i), int32_t(user)));
        }
    UpdateOffMeshLinks();
    for (const auto& rider : m_LinkRiders)
    {
        // Looked up by instance id after the rebuild, as the link may be gone by now.
        Object* o = PPtr<Object>::Dereference(rider.second);
        if (o == nullptr || !o->Is<OffMeshLink>())
            continue;
        const NavPolyRef ref = static_cast<OffMeshLink*>(o)->GetConnectionRef();
        // A ref of 0 means the link has no connection now, so the agent's is left as it was.
        if (ref != 0 && size_t(rider.first) < m_Agents.size())
            m_Agents[size_t(rider.first)]->SetCurrentOffMeshConnection(ref);
    }
    UpdateCrowd(dt);
}

void NavMeshManager::UpdateOffMeshLinks()
{
    // A link's rebuild may register nothing: walk by index all the same.
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->Update();
}

// Sorts each obstacle into one of three states: a carving entry, a crowd obstacle, or neither when
// its placement is not finite. Handles of -1 mean not entered, so entries are added or removed
// only on a change of state.
void NavMeshManager::UpdateObstacles(float dt)
{
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
    {
        NavMeshObstacleSlot& slot = m_Obstacles[i];
        NavMeshObstacle& obstacle = *slot.obstacle;
        obstacle.UpdateCarveState(dt);
        Vector3f centre, axisX, axisY, axisZ;
        obstacle.GetWorldShape(centre, axisX, axisY, axisZ);
        const Vector3f extents = obstacle.GetScaledExtents();
        // A transform of NaN or infinity would poison the cut and the crowd:
        // such an obstacle is neither, until it stands somewhere again.
        const bool placed = IsFinite(centre) && IsFinite(axisX) && IsFinite(axisY) && IsFinite(axisZ) &&
                            IsFinite(extents) && IsFinite(obstacle.GetVelocity());
        const bool carve = placed && obstacle.IsCarving();
        if (m_Carving != nullptr)
        {
            if (carve && slot.carveHandle == -1)
                m_Carving->AddEntry(obstacle, slot.carveHandle);
            else if (!carve && slot.carveHandle != -1)
                m_Carving->RemoveEntry(slot.carveHandle);
        }
        if (m_Crowd == nullptr)
            continue;
        // An obstacle that cuts the mesh is not given to the crowd as well.
        if (carve || !placed)
        {
            if (slot.crowdHandle != -1)
                m_Crowd->RemoveObstacle(slot.crowdHandle);
            continue;
        }
        // A refused add leaves the handle at -1, so it is tried again next frame.
        if (slot.crowdHandle == -1 && !m_Crowd->AddObstacle(slot.crowdHandle))
        {
            slot.crowdHandle = -1;
            continue;
        }
        const Vector3f& v = obstacle.GetVelocity();
        const float c[3] = {centre.x, centre.y, centre.z}, vel[3] = {v.x, v.y, v.z};
        const float e[3] = {extents.x, extents.y, extents.z};
        const float ax[3] = {axisX.x, axisX.y, axisX.z}, ay[3] = {axisY.x, axisY.y, axisY.z},
                    az[3] = {axisZ.x, axisZ.y, axisZ.z};
        // Pose and shape are sent every frame, whether or not the obstacle moved.
        m_Crowd->SetObstaclePose(slot.crowdHandle, c, vel);
        if (obstacle.m_Shape == kCarveShapeCapsule)
            m_Crowd->SetObstacleCapsule(slot.crowdHandle, e, ax, ay, az);
        else
            m_Crowd->SetObstacleBox(slot.crowdHandle, e, ax, ay, az);
    }
}

// The first call chooses the tiles, the second starts their jobs. These keep running after the
// return, until ApplyResults collects them.
void NavMeshManager::UpdateCarving()
{
    if (m_Carving == nullptr)
        return;
    m_Carving->ScheduleTileJobs();
    m_Carving->StartJobs();
}

void NavMeshManager::UpdateCrowd(float dt)
{
    // With dt 0, as in a paused game, agents are neither stepped nor written back.
    if (m_Crowd == nullptr || dt == 0.0f || m_Agents.empty())
        return;
    m_Crowd->Update(dt);

    const int count = int(m_Agents.size());
    // Leaving the arrays uninitialized is fine because the loops and jobs below write each element
    // before it is read.
    m_WriteMasks.resize_uninitialized(size_t(count));
    m_WriteDepths.resize_uninitialized(size_t(count));
    m_AgentTransforms.resize_uninitialized(size_t(count));
    for (int i = 0; i < count; ++i)
        m_AgentTransforms[size_t(i)] = TransformOf(m_Agents[size_t(i)]);
    // Sorted by address only so that the ancestor walk can use a binary search.
    std::sort(m_AgentTransforms.begin(), m_AgentTransforms.end());
    // Depth: how many agents stand above this one in its hierarchy.
    bool anyDeep = false;
    for (int i = 0; i < count; ++i)
    {
        int32_t depth = 0;
        const Transform* t = static_cast<const Transform*>(TransformOf(m_Agents[size_t(i)]));
        // Parents without an agent are passed over but not counted: an agent under a plain object
        // under another agent has depth 1.
        for (const Transform* p = t != nullptr ? t->GetParent() : nullptr; p != nullptr; p = p->GetParent())
            if (std::binary_search(m_AgentTransforms.begin(), m_AgentTransforms.end(), static_cast<const void*>(p)))
                ++depth;
        m_WriteDepths[size_t(i)] = depth;
        anyDeep = anyDeep || depth > 0;
    }

    int32_t sizes[16];
    const int jobs = SplitWriteBackJobs(count, sizes);
    int32_t first = 0;
    for (int k = 0; k < jobs; ++k)
    {
        g_WriteBackJobs[k] = WriteBackJob{m_Agents.data() + first, m_WriteMasks.data() + first,
                                          m_WriteDepths.data() + first, sizes[k], dt};
        first += sizes[k];
    }
    JobFence fence;
    ScheduleJobForEach(fence, &WriteBackAgentsJob, g_WriteBackJobs, jobs);
    // Waiting here keeps the job pointers valid and makes sure depth 0 is written before any child
    // below.
    SyncJobFence(fence);
    // Agents under agents, on this thread, parents before their children.
    for (int32_t level = 1; anyDeep; ++level)
    {
        // Set again only if a deeper agent remains, which ends the loop. With depths 0, 2, 1,
        // level 1 writes the third agent and level 2 the second, then it stops.
        anyDeep = false;
        for (int i = 0; i < count; ++i)
            if (m_WriteDepths[size_t(i)] == level)
                m_WriteMasks[size_t(i)] = m_Agents[size_t(i)]->WriteBack(dt);
            else if (m_WriteDepths[size_t(i)] > level)
                anyDeep = true;
    }
    // Done on this thread once all transforms are written; mask 0 means nothing was written for
    // that agent.
    for (int i = 0; i < count; ++i)
        if (m_WriteMasks[size_t(i)] != 0)
            m_Agents[size_t(i)]->MarkWrittenBack(m_WriteMasks[size_t(i)]);
}

// ---- module ----

void NavigationAgentsHook()
{
    if (g_Manager == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager dt is 0: carving and links are still handled, the crowd is not.
    g_Manager->Update(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void NavigationObstaclesHook()
{
    if (g_Manager == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    // Obstacles come first, so carving schedules from this frame's entries.
    g_Manager->UpdateObstacles(time != nullptr ? time->GetDeltaTime() : 0.0f);
    g_Manager->UpdateCarving();
}

// A second call does nothing. The hooks are installed once the manager exists.
void InitializeNavigationModule()
{
    if (g_Manager != nullptr)
        return;
    void* p = AllocateAligned(sizeof(NavMeshManager), 16, kMemAI, kAllocateOptionNone, "", __LINE__);
    g_Manager = new (p) NavMeshManager();
    InstallCrowdPhases();
    PlayerLoopHooks[kAgentsHookSlot] = &NavigationAgentsHook;
    PlayerLoopHooks[kObstaclesHookSlot] = &NavigationObstaclesHook;
}

void CleanupNavigationModule()
{
    if (g_Manager == nullptr)
        return;
    // g_Manager stays set while the destructor runs, so agents and links told to let go can still
    // reach the manager. The hooks stay installed and return early afterwards.
    g_Manager->~NavMeshManager();
    FreeWithLabel(g_Manager, kMemAI);
    g_Manager = nullptr;
}

// For callers that may run before set-up or after cleanup, when it gives null.
NavMeshManager* GetNavMeshManagerPtr()
{
    return g_Manager;
}

// Only for callers that know the module is initialized; there is no null check.
NavMeshManager& GetNavMeshManager()
{
    return *g_Manager;
}
