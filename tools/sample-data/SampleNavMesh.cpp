/*
 * Bakes a small two by two tile navigation mesh in code and proves it usable before it is stored.
 * Tile inputs are made from a height function, turned into blobs and height meshes, cut by a wall
 * and loaded into a trial mesh, where an off-mesh link must attach and a corner-to-corner path
 * must be found. The same bake feeds a loose bytes file and an object in the shared assets. A last
 * step places scene objects for it: settings that refer to that asset, walkers, a carving pillar
 * and a link over the wall. Errors come back as text with a false return.
 */
#include "tools/sample-data/SampleNavMesh.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/NavCarveTile.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavTileWriter.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"

namespace
{
const float kTileSize = 32.0f;
const int kCells = 8;         // polygons per tile side
// Columns -32 and -31 with rows 0 and 1 cover x from -1024 to -960 and z from 0 to 64.
const int kFirstColumn = -32; // the cells around x = -1000
const float kRampTop = 4.0f;

// The rise is linear in z and reaches kRampTop at the far edge of the north row: z = 32 gives 0, z
// = 48 gives 2 and z = 64 gives 4. The bounds below rely on the height never falling as z grows.
float GroundHeight(float z)
{
    // Flat on the south row, rising over the north row.
    return z <= kTileSize ? 0.0f : (z - kTileSize) / kTileSize * kRampTop;
}

// Builds the input of one tile as a grid of 8 x 8 square polygons over 9 x 9 shared vertices, in
// world coordinates. With a step of 4 units, tile (-32, 0) starts at x = -1024, z = 0.
// HeightMeshOf reads the same vertices and bounds, so it depends on the layout chosen here.
NavTileInput TileInput(int tx, int ty)
{
    NavTileInput in;
    in.tileX = tx;
    in.tileY = ty;
    const float step = kTileSize / float(kCells);
    const float x0 = float(tx) * kTileSize, z0 = float(ty) * kTileSize;
    // Rows run along z with x fastest, the order that vertex() below and HeightMeshOf index by.
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
        {
            float x = x0 + float(i) * step, z = z0 + float(j) * step;
            in.vertices.insert(in.vertices.end(), {x, GroundHeight(z), z});
        }
    auto vertex = [](int i, int j) { return uint16_t(j * (kCells + 1) + i); };
    // Polygon numbers here start at 1, one more than the polygon's place in the list: cell (0, 0)
    // is 1 and cell (0, 1) is 9.
    auto poly = [](int i, int j) { return uint16_t(j * kCells + i + 1); };
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
        {
            // Corners wound so that an edge on the +x border runs toward -z.
            NavTilePolygonInput p;
            p.vertexCount = 4;
            p.vertices[0] = vertex(i, j);
            p.vertices[1] = vertex(i, j + 1);
            p.vertices[2] = vertex(i + 1, j + 1);
            p.vertices[3] = vertex(i + 1, j);
            // Neighbour k lies across the edge from corner k to corner k + 1, so the sides come in
            // the order -x, +z, +x, -z. Cell (0, 0) has corners 0, 9, 10, 1; its -x and -z sides
            // are tile borders, its +z neighbour is 9 and its +x neighbour is 2. Changing the
            // corner order means changing this order too.
            p.neighbours[0] = i > 0 ? poly(i - 1, j) : uint16_t(NAV_TILE_BORDER_EDGE | 4);
            p.neighbours[1] = j + 1 < kCells ? poly(i, j + 1) : uint16_t(NAV_TILE_BORDER_EDGE | 2);
            p.neighbours[2] = i + 1 < kCells ? poly(i + 1, j) : uint16_t(NAV_TILE_BORDER_EDGE | 0);
            p.neighbours[3] = j > 0 ? poly(i, j - 1) : uint16_t(NAV_TILE_BORDER_EDGE | 6);
            in.polygons.push_back(p);
        }
    in.boundsMin[0] = x0;
    // The heights at the two z ends are the lowest and highest of the tile because the ground
    // never falls toward +z. On the south row both are 0, so that box is flat.
    in.boundsMin[1] = GroundHeight(z0);
    in.boundsMin[2] = z0;
    in.boundsMax[0] = x0 + kTileSize;
    in.boundsMax[1] = GroundHeight(z0 + kTileSize);
    in.boundsMax[2] = z0 + kTileSize;
    in.treeQuantFactor = 4.0f; // a quarter-unit cell
    in.buildTree = true;
    return in;
}

// Two triangles per polygon cell, one leaf per cell row under a root.
HeightMeshData HeightMeshOf(const NavTileInput& in)
{
    HeightMeshData mesh;
    for (size_t v = 0; v + 2 < in.vertices.size(); v += 3)
        mesh.m_Vertices.push_back(Vector3f(in.vertices[v], in.vertices[v + 1], in.vertices[v + 2]));
    // The root's n is the negated node count, itself plus one leaf per row: -9 for 8 rows. It has
    // to change with the number of leaves pushed below.
    mesh.m_Nodes.push_back(HeightMeshBVNode{Vector3f(in.boundsMin[0], in.boundsMin[1], in.boundsMin[2]),
                                            Vector3f(in.boundsMax[0], in.boundsMax[1], in.boundsMax[2]), -(kCells + 1),
                                            0});
    for (int j = 0; j < kCells; ++j)
    {
        HeightMeshBVNode leaf{};
        // Taken before the row's indices are added, so it is the row's first triangle: 0 for row
        // 0, 16 for row 1, as a row has 2 * 8 triangles.
        leaf.i = int32_t(mesh.m_Indices.size() / 3);
        leaf.n = 2 * kCells;
        // The row's first vertex on its near side and last vertex on its far side are opposite
        // corners of its box, in height as well, since the ground does not fall along z. Row 0
        // uses vertices 0 and 17.
        const Vector3f& lo = mesh.m_Vertices[size_t(j * (kCells + 1))];
        const Vector3f& hi = mesh.m_Vertices[size_t((j + 1) * (kCells + 1) + kCells)];
        leaf.min = Vector3f(lo.x, lo.y, lo.z);
        leaf.max = Vector3f(hi.x, hi.y, hi.z);
        for (int i = 0; i < kCells; ++i)
        {
            // a and b are the cell's near and far corners on its -x side. Cell 0 gives triangles
            // 0, 9, 10 and 0, 10, 1, wound like the tile's polygon and split along the diagonal
            // from a to b + 1.
            int32_t a = j * (kCells + 1) + i, b = a + kCells + 1;
            for (int32_t index : {a, b, b + 1, a, b + 1, a + 1})
                mesh.m_Indices.push_back(index);
        }
        mesh.m_Nodes.push_back(leaf);
    }
    Vector3f mn(in.boundsMin[0], in.boundsMin[1], in.boundsMin[2]),
        mx(in.boundsMax[0], in.boundsMax[1], in.boundsMax[2]);
    // The box is kept as centre and half size, hence both halvings.
    mesh.m_Bounds = AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f);
    return mesh;
}

// Installs the engine's allocation entry points while no manager has.
struct ScopedNavAllocators
{
    // The destructor sets null instead of bringing back an earlier table, so scopes must not nest,
    // and whatever was allocated through the table must be released before the scope ends.
    ScopedNavAllocators() { SetNavAllocFunctions(&GetDefaultNavAllocFunctions()); }
    ~ScopedNavAllocators() { SetNavAllocFunctions(nullptr); }
};

// Size of the found path; filled in when the whole search has succeeded and otherwise left as it
// was.
struct SamplePath
{
    int polygons = 0;
    int corners = 0;
};

// From the flat floor's south-west corner to the far corner at the top of
// the ramp, in slices as the crowd searches; anything short of a whole path
// means the tiles or their links are broken.
bool SearchSamplePath(const dtNavMesh* mesh, SamplePath& result, std::string& error)
{
    const float x0 = float(kFirstColumn) * kTileSize;
    const float start[3] = {x0 + 1.0f, 0.0f, 1.0f};
    // One unit inside the far corner, at (-961, 4, 63). The ramp there is 3.875 high, so the point
    // floats 0.125 above it, well within the vertical search extent of 2.
    const float end[3] = {x0 + 2.0f * kTileSize - 1.0f, kRampTop, 2.0f * kTileSize - 1.0f};
    const float extents[3] = {1.0f, 2.0f, 1.0f};
    dtNavMeshQuery* query = dtNavMeshQuery::createQuery(mesh, 4096);
    if (query == nullptr)
    {
        error = "navigation query: out of memory";
        return false;
    }
    dtQueryFilter filter;
    NavPolyRef startRef = 0, endRef = 0;
    float startPoint[3], endPoint[3];
    query->findNearestPoly(start, extents, filter, &startRef, startPoint);
    query->findNearestPoly(end, extents, filter, &endRef, endPoint);
    NavStatus status = query->beginPathSearch(startRef, endRef, startPoint, endPoint, filter);
    // The slice limit keeps a search that never finishes from hanging the bake.
    for (int slice = 0; (status & kNavInProgress) != 0 && slice < 4096; ++slice)
        status = query->continuePathSearch(16, nullptr);
    int count = 0;
    if (NavSucceeded(status))
        status = query->finishPathSearch(&count);
    NavPolyRef path[256];
    if (NavSucceeded(status))
        status = query->copySearchResult(path, &count, 256);
    float corners[16 * 3];
    int cornerCount = 0;
    // Starts as a failure so that a path search that failed, or was partial or cut short, is also
    // refused by the corner test below.
    NavStatus cornerStatus = kNavFailure;
    if (NavSucceeded(status) && (status & (kNavPartialResult | kNavBufferTooSmall)) == 0)
        cornerStatus = query->findCorners(startPoint, endPoint, path, count, corners, nullptr, nullptr,
                                          &cornerCount, 16);
    // Destroyed before the results are judged, so the failing and the succeeding return both leave
    // no query behind; the path and corners are already in local arrays.
    dtNavMeshQuery::destroyQuery(query);
    if (!NavSucceeded(status) || (status & (kNavPartialResult | kNavBufferTooSmall)) != 0 ||
        !NavSucceeded(cornerStatus) || (cornerStatus & kNavStatusDetailMask) != 0)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "navigation path failed: status %x, corners %x", status, cornerStatus);
        error = text;
        return false;
    }
    result.polygons = count;
    result.corners = cornerCount;
    return true;
}

// "NavWall": a 4 x 1 box standing on the flat floor, 1 high, cut out of the
// tiles it touches as a carving obstacle would be.
NavMeshCarveShape SampleNavWall()
{
    // Covers x -1002 to -998, y 0 to 1 and z 5.5 to 6.5, which lies within the tile of column -32,
    // row 0.
    NavMeshCarveShape wall;
    wall.shape = kCarveShapeBox;
    wall.center = Vector3f(-1000.0f, 0.5f, 6.0f);
    wall.extents = Vector3f(2.0f, 0.5f, 0.5f);
    wall.xAxis = Vector3f(1.0f, 0.0f, 0.0f);
    wall.yAxis = Vector3f(0.0f, 1.0f, 0.0f);
    wall.zAxis = Vector3f(0.0f, 0.0f, 1.0f);
    // Centre plus and minus extents bounds the box because its axes are the world's; a turned box
    // would need wider bounds.
    wall.bounds = MinMaxAABB(wall.center - wall.extents, wall.center + wall.extents);
    return wall;
}

// Replaces every tile the wall cuts by its carved blob; bad data, a tile cut
// away whole or no memory for the blob stop the bake.
bool CarveSampleTiles(NavMeshData& data, int& carved, std::string& error)
{
    // Needs the data's parameters and tile blobs in place. It changes the mesh blobs and leaves
    // the height meshes as they were built. On failure, tiles already replaced stay replaced, so
    // the caller has to discard the data.
    const NavMeshCarveShape wall = SampleNavWall();
    const NavMeshParams& params = data.m_NavMeshParams;
    carved = 0;
    for (NavMeshTileData& tile : data.m_NavMeshTiles)
    {
        unsigned char* blob = nullptr;
        int32_t size = 0;
        const int32_t status = CarveTile(&blob, &size, tile.m_MeshData.data(), tile.m_MeshData.size(), 1, &wall,
                                         params.walkableHeight, params.walkableRadius, params.tileSize);
        if (status == CarveStatusUnchanged)
            continue;
        // A built status with no blob means that nothing of the tile is left; it is treated as an
        // error, since the sample expects four tiles that can be inserted.
        if (status != CarveStatusBuilt || blob == nullptr)
        {
            navRelease(blob);
            char text[96];
            std::snprintf(text, sizeof(text), "navigation carving failed: status %d%s", int(status),
                          status == CarveStatusBuilt ? " (the whole tile was cut)" : "");
            error = text;
            return false;
        }
        // The tile takes its own copy of the carved bytes, so the blob is released right after.
        tile.m_MeshData.assign(blob, blob + size);
        navRelease(blob);
        ++carved;
    }
    return true;
}

// Fills the data from scratch, then loads it into a temporary mesh to check it. The steps depend
// on each other: parameters before carving, carving before insertion, tiles before the link, the
// link before the search. The count of carved tiles is optional and is set as soon as carving
// succeeds, even if a later step fails.
bool BakeAndSearch(NavMeshData& data, int& borderLinks, SamplePath& path, std::string& error, int* carvedTiles = nullptr)
{
    data.SetName("SampleNavMesh");
    data.m_NavMeshParams = {kTileSize, 2.0f, 0.5f, 0.4f, 0.2f};
    // Cleared so that baking twice into one object does not pile up tiles, height meshes or links.
    data.m_NavMeshTiles.clear();
    data.m_HeightMeshes.clear();
    data.m_OffMeshLinks.clear();
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = kFirstColumn; tx < kFirstColumn + 2; ++tx)
        {
            // One input gives both the mesh blob and the height mesh, so the two lists keep the
            // same tile order.
            NavTileInput in = TileInput(tx, ty);
            data.m_NavMeshTiles.emplace_back();
            data.m_NavMeshTiles.back().m_MeshData = WriteNavTile(in, kMemDynamicArray);
            data.m_HeightMeshes.push_back(HeightMeshOf(in));
        }
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(-1010.0f, 0.0f, 10.0f);
    link.m_End = Vector3f(-980.0f, kRampTop, 63.0f);
    link.m_Radius = 0.5f;
    link.m_Area = 0;
    link.m_LinkDirection = 1;
    data.m_OffMeshLinks.push_back(link);

    // The mesh the manager will build: every tile must go in.
    ScopedNavAllocators allocators;
    // The allocators declared above outlive the carving and the trial mesh, which is destroyed on
    // the way out of every return below.
    int carved = 0;
    if (!CarveSampleTiles(data, carved, error))
        return false;
    if (carvedTiles != nullptr)
        *carvedTiles = carved;
    dtNavMesh* mesh = dtNavMesh::create();
    if (mesh == nullptr || NavFailed(mesh->initialize(data.m_NavMeshParams)))
    {
        dtNavMesh::destroy(mesh);
        error = "navigation mesh: out of memory";
        return false;
    }
    for (NavMeshTileData& tile : data.m_NavMeshTiles)
    {
        NavStatus status = mesh->insertTile(tile.m_MeshData.data(), int32_t(tile.m_MeshData.size()), 0, 1, nullptr);
        if (NavFailed(status))
        {
            char text[96];
            std::snprintf(text, sizeof(text), "navigation tile refused: status %x", status);
            error = text;
            dtNavMesh::destroy(mesh);
            return false;
        }
    }
    // Counted before the off-mesh link is added, so its connections are not included. A seam
    // between tiles is counted from each polygon that holds a link across it.
    borderLinks = 0;
    for (int slot = 0; slot < mesh->tileCapacity(); ++slot)
    {
        const dtMeshTile* tile = mesh->tileAt(slot);
        // Slots without a header hold no tile; the capacity may be larger than the number of tiles
        // inserted.
        if (tile->header == nullptr)
            continue;
        NavPolyRef base = mesh->tileRefOf(tile);
        // The tile's reference has a polygon index of zero, so or-ing in p gives the reference of
        // polygon p.
        for (int32_t p = 0; p < tile->header->polygonCount; ++p)
            for (const NavLink* l = mesh->firstLink(base | NavPolyRef(p)); l != nullptr; l = mesh->link(l->next))
                borderLinks += l->side != 255 ? 1 : 0;
    }
    OffMeshConnectionParams params;
    std::memcpy(params.start, &link.m_Start, sizeof(params.start));
    std::memcpy(params.end, &link.m_End, sizeof(params.end));
    params.radius = link.m_Radius;
    params.direction = link.m_LinkDirection;
    // One bit per area: area 0 gives 1, area 3 would give 8.
    params.flags = 1u << link.m_Area;
    NavPolyRef connection = mesh->addOffMeshConnection(params);
    const NavOffMeshConnection* record = mesh->offMeshConnectionByRef(connection);
    // Both ends must have landed on a polygon; a link tied down at one end is refused.
    bool attached = record != nullptr && record->polygons[0] != 0 && record->polygons[1] != 0;
    if (!attached)
    {
        dtNavMesh::destroy(mesh);
        error = "navigation link: an end found no polygon";
        return false;
    }
    bool searched = SearchSamplePath(mesh, path, error);
    dtNavMesh::destroy(mesh);
    return searched;
}
} // namespace

// Drops the path's size but still requires the path to be found, so a bake that succeeds here has
// passed the same checks as the one written to a file.
bool BakeSampleNavMesh(NavMeshData& data, int& borderLinks, std::string& error)
{
    SamplePath path;
    return BakeAndSearch(data, borderLinks, path, error);
}

bool WriteSampleNavMesh(const std::string& folder, std::string& error)
{
    NavMeshData data(kMemAI);
    int borderLinks = 0;
    SamplePath found;
    int carved = 0;
    if (!BakeAndSearch(data, borderLinks, found, error, &carved))
        return false;
    // The cached writer has to be started on the sink before the transfer and completed after it,
    // and the byte array is read once that is done.
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(data, "NavMeshData");
    writer.GetCachedWriter().CompleteWriting();
    const std::string path = folder + "/SampleNavMesh.bytes";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file that could not be opened also leaves the stream failed, so this one test covers
    // opening and writing.
    if (!out)
    {
        error = "could not write " + path;
        return false;
    }
    std::printf("sample navigation data: %d tiles, %d border links\n", int(data.m_NavMeshTiles.size()), borderLinks);
    std::printf("sample navigation carving: %d tiles carved\n", carved);
    std::printf("sample navigation path: %d polygons, %d corners\n", found.polygons, found.corners);
    return true;
}

namespace
{
const int64_t kNavMeshDataLocalID = 47000; // in "sharedassets0.assets"
const int64_t kNavSettingsLocalID = 47001; // in "level0"
// Three IDs per walker: four walkers use 47010 to 47021. Six would fit below the pillar's 47030; a
// seventh would run into it.
const int64_t kFirstAgentLocalID = 47010; // game object, transform, agent per walker
const int64_t kPillarLocalID = 47030;     // game object, transform, obstacle
// The link takes 47033 to 47035, its start 47036 and 47037, its end 47038 and 47039.
const int64_t kLinkLocalID = 47033;       // game object, transform, link; then its two ends

// The pillar is placed by the index of its walker in the table below, so reordering the entries
// moves it to another one.
struct SampleWalker
{
    const char* name;
    Vector3f position;
};
// On the flat south row of the floor; "Stray" 100 above it, outside the
// crowd's placement box, gets no crowd member.
const SampleWalker kWalkers[] = {
    {"WalkerA", Vector3f(-1010.0f, 0.0f, 12.0f)},
    {"WalkerB", Vector3f(-1009.8f, 0.0f, 12.0f)},
    {"Walker", Vector3f(-995.0f, 0.0f, 20.0f)},
    {"Stray", Vector3f(-1000.0f, 100.0f, 20.0f)},
};

// Reset runs after creation so that the object holds its type's default values before the callers
// set fields.
template <class T> T* MakeObject()
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}
} // namespace

// Count and names repeat the walker table and must be changed along with it. The four further game
// objects are the pillar, the link and the link's two ends.
const int kSampleNavigationAgentCount = 4;
const int kSampleNavigationGameObjectCount = kSampleNavigationAgentCount + 4;
const char* const kSampleNavigationWalkerNames[] = {"WalkerA", "WalkerB", "Walker", "Stray"};

// Bakes afresh and hands the object to the writer after the bake has succeeded, so a failed bake
// adds nothing to the file.
bool AddSampleNavMeshAsset(SerializedFileWriter& w, std::string& error)
{
    NavMeshData* data = MakeObject<NavMeshData>();
    int borderLinks = 0;
    if (!BakeSampleNavMesh(*data, borderLinks, error))
        return false;
    w.AddObject(kNavMeshDataLocalID, *data);
    return true;
}

void AddSampleNavigationObjects(SerializedFileWriter& w, Transform& world, int32_t sharedAssets)
{
    // This object is here for its instance ID and is never filled: the ID is mapped to the baked
    // asset in the shared file, so the settings' pointer leads there. The local ID must be the one
    // AddSampleNavMeshAsset stores under.
    Object* dataRef = Object::CreateByType(TypeOf<NavMeshData>(), 0, kMemBaseObject, kCreateObjectDefault);
    w.MapReference(dataRef->GetInstanceID(), sharedAssets, kNavMeshDataLocalID);
    NavMeshSettings* settings = MakeObject<NavMeshSettings>();
    settings->m_NavMeshData = PPtr<NavMeshData>(dataRef->GetInstanceID());
    w.AddObject(kNavSettingsLocalID, *settings);
    int64_t id = kFirstAgentLocalID;
    for (const SampleWalker& walker : kWalkers)
    {
        GameObject* go = MakeObject<GameObject>();
        go->SetName(walker.name);
        go->SetSelfActiveFlagInternal(true);
        Transform* t = MakeObject<Transform>();
        go->AddComponentInternal(t);
        t->SetParent(&world, 0);
        t->SetLocalPosition(walker.position);
        NavMeshAgent* agent = MakeObject<NavMeshAgent>();
        go->AddComponentNoNotify(agent);
        w.AddObject(id, *go);
        w.AddObject(id + 1, *t);
        w.AddObject(id + 2, *agent);
        id += 3;
    }

    // Adds a game object and its transform under localID and localID + 1; the caller attaches the
    // further component and writes it under localID + 2. The link's ends have no such component,
    // so they take two IDs apiece.
    auto place = [&](const char* name, const Vector3f& position, int64_t localID) {
        GameObject* go = MakeObject<GameObject>();
        go->SetName(name);
        go->SetSelfActiveFlagInternal(true);
        Transform* t = MakeObject<Transform>();
        go->AddComponentInternal(t);
        t->SetParent(&world, 0);
        t->SetLocalPosition(position);
        w.AddObject(localID, *go);
        w.AddObject(localID + 1, *t);
        return go;
    };
    // "Pillar": a carving 1 x 1 box standing where "Walker" stands; its cut
    // moves the walker to the edge of the hole.
    GameObject* pillar = place("Pillar", kWalkers[2].position + Vector3f(0.0f, 0.5f, 0.0f), kPillarLocalID);
    NavMeshObstacle* obstacle = MakeObject<NavMeshObstacle>();
    // Half sizes: with the centre raised by 0.5 the box spans y 0 to 1, x -995.5 to -994.5 and z
    // 19.5 to 20.5, standing on the floor.
    obstacle->m_Extents = Vector3f(0.5f, 0.5f, 0.5f);
    obstacle->m_Carve = true;
    pillar->AddComponentNoNotify(obstacle);
    w.AddObject(kPillarLocalID + 2, *obstacle);
    // "NavLink": an off-mesh link over "NavWall", from its south side to its
    // north side.
    GameObject* start = place("NavLinkStart", Vector3f(-1000.0f, 0.0f, 4.0f), kLinkLocalID + 3);
    GameObject* end = place("NavLinkEnd", Vector3f(-1000.0f, 0.0f, 8.0f), kLinkLocalID + 5);
    GameObject* linkObject = place("NavLink", Vector3f(-1000.0f, 0.0f, 6.0f), kLinkLocalID);
    OffMeshLink* link = MakeObject<OffMeshLink>();
    link->m_Start = PPtr<Transform>(start->GetTransform()->GetInstanceID());
    link->m_End = PPtr<Transform>(end->GetTransform()->GetInstanceID());
    linkObject->AddComponentNoNotify(link);
    w.AddObject(kLinkLocalID + 2, *link);
}
