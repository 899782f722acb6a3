// Feeds arbitrary bytes to the navigation data reader and the container.
// The first byte picks the reader (stream, swapped stream, converting read
// over the stored tree in either order); every tile that reads is inserted,
// queried and erased, the links are added, and heights are asked for; a
// query object then searches and runs the local queries between the tile
// centres and the links' (fuzzed, NaN included) end points; last, a
// navigation manager loads and unloads the data.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

// A request for zero bytes asks for one instead, because malloc(0) may return null and the caller
// could not tell that from a failed allocation.
void* Allocate(size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}
// Passing size 0 straight to realloc may free the block and return null, so the request is raised
// to one byte and p stays a live allocation.
void* Reallocate(void* p, size_t size)
{
    return std::realloc(p, size == 0 ? 1 : size);
}
// Both allocate/free pairs and the reallocate entry go to the same C heap, so a block from either
// allocator may be grown or freed through any of these entries.
const NavAllocFunctions kHeap = {Allocate, std::free, Allocate, std::free, Reallocate};

class Visit : public dtQueryCallback
{
public:
    // Checks a batch handed over by visitPolygonsInBox: it must hold 1 to 32 polygons, and the
    // pointers must fall inside the tile's own polygon array. The vertex count is read only after
    // that range check, so a bad pointer traps before it is followed.
    void process(const dtMeshTile* tile, const NavPolyRef*, const NavTilePoly* const* polygons, int count) override
    {
        if (count < 1 || count > 32)
            __builtin_trap();
        for (int i = 0; i < count; ++i)
        {
            if (polygons[i] < tile->polygons || polygons[i] >= tile->polygons + tile->header->polygonCount)
                __builtin_trap();
            total += polygons[i]->vertexCount;
        }
    }
    int total = 0;
};

// Walks neighbouring pairs of points, so count points give count - 1 runs: three points give 0 to
// 1 and 1 to 2. The path array is shared by the calls below and overwritten as they go; only the
// result of copySearchResult has to survive, since findCorners reads it.
void RunQueries(const dtNavMesh* mesh, const float* points, int count)
{
    dtNavMeshQuery* query = dtNavMeshQuery::createQuery(mesh, 256);
    if (query == nullptr)
        return;
    dtQueryFilter filter;
    const float ext[3] = {2.0f, 4.0f, 2.0f};
    for (int i = 0; i + 1 < count; ++i)
    {
        const float* a = &points[i * 3];
        const float* b = &points[(i + 1) * 3];
        NavPolyRef from = 0, to = 0;
        float pa[3], pb[3];
        query->findNearestPoly(a, ext, filter, &from, pa);
        query->findNearestPoly(b, ext, filter, &to, pb);
        // Without a start polygon there is nothing for the local queries to begin from. A missing
        // end polygon is tested further down, so the ray, slide and neighbourhood queries still
        // run for such a pair.
        if (from == 0)
            continue;
        NavRayHit hit;
        NavPolyRef path[64];
        int n = 0;
        query->castRay(from, a, b, filter, &hit, path, &n, 64);
        if (n < 0 || n > 64)
            __builtin_trap();
        float out[3];
        query->slideAlongSurface(from, pa, b, filter, out, path, &n, 64);
        NavPolyRef parents[64];
        query->collectLocalPolygons(from, a, filter, path, parents, &n, 64, 3.0f);
        // Six floats for each of the 64 segments the call may report, matching the limit passed
        // with it.
        float segments[64 * 6];
        query->polygonWallSegments(from, filter, segments, path, &n, 64);
        if (to == 0)
            continue;
        NavStatus s = query->beginPathSearch(from, to, pa, pb, filter);
        // At most 64 slices of 16 iterations, 1024 in total, so a search that stays in progress
        // cannot hang the run.
        for (int slice = 0; (s & kNavInProgress) != 0 && slice < 64; ++slice)
            s = query->continuePathSearch(16, nullptr);
        query->finishPathSearch(&n);
        s = query->copySearchResult(path, &n, 64);
        if (NavFailed(s))
            continue;
        // A copy that did not fail must give at least one polygon and no more than path can hold,
        // because n is passed on to findCorners as the length of path.
        if (n < 1 || n > 64)
            __builtin_trap();
        float corners[16 * 3];
        uint8_t flags[16];
        NavPolyRef cornerRefs[16];
        int c = 0;
        query->findCorners(pa, b, path, n, corners, flags, cornerRefs, &c, 16);
        if (c < 0 || c > 16)
            __builtin_trap();
    }
    dtNavMeshQuery::destroyQuery(query);
}

void Exercise(NavMeshData& data)
{
    dtNavMesh* mesh = dtNavMesh::create();
    if (mesh == nullptr)
        return;
    mesh->initialize(data.m_NavMeshParams);
    HeightMeshQuery heights;
    heights.setHeightParameters(data.m_NavMeshParams.walkableClimb, data.m_NavMeshParams.cellSize);
    heights.addSurface(1, &data.m_HeightMeshes, &data.m_Heightmaps);
    NavPolyRef refs[8] = {};
    int inserted = 0;
    float points[24 * 3];
    int pointCount = 0;
    for (NavMeshTileData& tile : data.m_NavMeshTiles)
    {
        // Only inserted tiles count towards the eight slots of refs. A refused tile leaves
        // inserted unchanged, so the next one reuses its slot and the first inserted entries all
        // belong to live tiles.
        if (inserted == 8 || tile.m_MeshData.empty())
            continue;
        // The container keeps pointers into the blob: it must outlive the
        // tile, which it does here (the asset outlives the mesh).
        NavStatus status =
            mesh->insertTile(tile.m_MeshData.data(), int32_t(tile.m_MeshData.size()), 0, inserted % 2, &refs[inserted]);
        if (NavFailed(status))
            continue;
        // The blob is viewed as a header only once insertTile has accepted it; before that its
        // bytes are arbitrary input.
        const NavTileHeader& h = *reinterpret_cast<const NavTileHeader*>(tile.m_MeshData.data());
        float center[3], half[3], nearest[3];
        for (int a = 0; a < 3; ++a)
        {
            // The box is the tile's bounds grown by half a unit per side: bounds 2 to 6 give
            // centre 4 and half size 2.5, so the query covers 1.5 to 6.5.
            center[a] = 0.5f * (h.boundsMin[a] + h.boundsMax[a]);
            half[a] = 0.5f * (h.boundsMax[a] - h.boundsMin[a]) + 0.5f;
        }
        std::memcpy(&points[pointCount++ * 3], center, sizeof(center));
        Visit visit;
        mesh->visitPolygonsInBox(center, half, visit);
        NavPolyRef nearestRef = mesh->findNearestPoly(center, half, nearest);
        if (nearestRef != 0 && !mesh->isValidRef(nearestRef))
            __builtin_trap();
        // Room for six edges with four neighbour references each, and for six vertices of three
        // floats; the 4 passed below is the per-edge limit.
        NavPolyRef outline[6 * 4];
        float vertices[18];
        mesh->polygonOutline(refs[inserted] | 0, vertices, outline, 4);
        ++inserted;
    }
    for (const AutoOffMeshLinkData& link : data.m_OffMeshLinks)
    {
        OffMeshConnectionParams p;
        std::memcpy(p.start, &link.m_Start, sizeof(p.start));
        std::memcpy(p.end, &link.m_End, sizeof(p.end));
        p.direction = link.m_LinkDirection;
        // Area 5 gives the mask 32. Areas of 32 and above get no flag, since shifting a 32-bit one
        // that far is undefined.
        p.flags = link.m_Area < 32 ? 1u << link.m_Area : 0u;
        NavPolyRef c = mesh->addOffMeshConnection(p);
        // Stopping at 22 keeps two of the 24 places free for the points appended after the loop.
        // With eight tile centres, seven links fit (8 + 14 = 22); later links are still added to
        // the mesh but give no points.
        if (pointCount + 2 <= 22)
        {
            std::memcpy(&points[pointCount++ * 3], p.start, sizeof(p.start));
            std::memcpy(&points[pointCount++ * 3], p.end, sizeof(p.end));
        }
        float start[3], end[3];
        if (c != 0)
            mesh->offMeshConnectionEndPoints(mesh->offMeshConnectionByRef(c)->polygons[0], c, start, end);
    }
    // The appended points copy from the first one, so at least one must have been stored.
    if (pointCount > 0)
    {
        // A NaN point between two real ones.
        const float nan = std::nanf("");
        const float bad[3] = {nan, points[1], nan};
        std::memcpy(&points[pointCount * 3], bad, sizeof(bad));
        std::memcpy(&points[(pointCount + 1) * 3], points, sizeof(float) * 3);
        RunQueries(mesh, points, pointCount + 2);
    }
    for (const HeightMeshData& hm : data.m_HeightMeshes)
    {
        // The probe starts at the top of the bounds above their centre: centre height 3 and extent
        // 2 give 5.
        float p[3] = {hm.m_Bounds.center.x, hm.m_Bounds.center.y + hm.m_Bounds.extent.y, hm.m_Bounds.center.z};
        heights.adjustHeight(p);
    }
    // Tiles are erased one by one before the mesh is destroyed, so that removal runs with the
    // links still added.
    for (int i = 0; i < inserted; ++i)
        mesh->eraseTile(refs[i], nullptr, nullptr);
    dtNavMesh::destroy(mesh);

    // The same data through a navigation manager: loaded (every refusal
    // with its message), loaded again as a second surface, and unloaded.
    // The manager installs the entry points it is given and clears them.
    {
        NavMeshManager manager(&kHeap);
        const uint32_t first = manager.LoadData(&data);
        // A non-zero result means the data was loaded, and a loaded surface requires a mesh to
        // exist.
        if (first != 0 && manager.GetNavMesh() == nullptr)
            __builtin_trap();
        manager.AddDataForOwner(7, &data);
        manager.RemoveDataOfOwner(7);
        manager.UnloadData(&data);
        // With the owner's surface and the directly loaded one both removed, the manager must hold
        // no surface and have dropped its mesh.
        if (manager.GetSurfaceCount() != 0 || manager.GetNavMesh() != nullptr)
            __builtin_trap();
    }
    // The manager has cleared the entry points by now, and the one-time setup in
    // LLVMFuzzerTestOneInput will not run again, so they are put back for the next input.
    SetNavAllocFunctions(&kHeap);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for the whole process. The tree describes NavMeshData as
    // the code lays it out now and serves as the stored layout for the converting reads.
    static TypeTree* tree = []
    {
        SetConsoleHook(Quiet);
        SetNavAllocFunctions(&kHeap);
        TypeTree* t = new TypeTree;
        NavMeshData sample;
        BuildTypeTreeOf(sample, "NavMeshData", *t, 0);
        return t;
    }();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size - 1);
    // An input of one byte leaves an empty payload, which is still read; only the copy is skipped.
    if (size > 1)
        std::memcpy(bytes.data(), data + 1, size - 1);
    MemoryCacheReader cache(bytes);
    NavMeshData asset;
    if (mode == 0)
    {
        StreamReadTransfer t(0);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(asset, "NavMeshData");
    }
    else if (mode == 1)
    {
        SwappedStreamReadTransfer t(kSwapEndianess);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(asset, "NavMeshData");
    }
    else
    {
        // Modes 2 and 3 differ only in the swap flag: a first byte of 7 gives mode 3 and a swapped
        // read, 6 gives mode 2 and a plain one.
        ConvertingReadTransfer t(cache, 0, bytes.size(), tree->Root(), mode == 3 ? uint32_t(kSwapEndianess) : 0u);
        t.TransferRoot(asset, "NavMeshData");
    }
    Exercise(asset);
    return 0;
}
