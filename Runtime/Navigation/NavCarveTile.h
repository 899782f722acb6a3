#pragma once

// Carving one tile: the footprints of obstacle shapes cut out of a baked
// tile blob's walkable polygons into a new blob in the same format. A pure
// function of the blob, the sorted shapes and three bake values: scratch
// under TempAlloc, the blob through the navigation `allocate`; safe on job
// threads.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Navigation/NavCarveHull.h"
#include "Runtime/Navigation/NavCarveMesh.h"
#include "Runtime/Navigation/NavTileData.h"

enum CarveStatus : int32_t
{
    // A new blob; a null one means no polygon is left: the tile goes.
    CarveStatusBuilt = 0,
    // Nothing cut (or the result cannot be written as a tile): the baked tile stands.
    CarveStatusUnchanged = 1,
    // Not a tile blob of this version, or one that fails its checks.
    CarveStatusBadData = 2,
    // The blob could not be allocated: the tile stays as it is until it is
    // carved again, instead of being taken for wholly cut.
    CarveStatusOutOfMemory = 3,
};

// *outData and *outSize are set to null and 0 first. On CarveStatusBuilt
// with a blob the caller owns it (navRelease, or the container takes it).
int32_t CarveTile(unsigned char** outData, int32_t* outSize, const unsigned char* tileData, size_t tileDataSize,
                  int shapeCount, const NavMeshCarveShape* shapes, float walkableHeight, float walkableRadius,
                  float tileSize);

// ---- the tile's detail geometry, relative to the tile centre ----

struct DetailMesh
{
    struct PolyDetail
    {
        int32_t vertexStart, vertexCount, triangleBase, triangleCount, treeStart, treeCount;
    };
    struct TreeNode
    {
        Vector3f min, max;
        int32_t index; // leaf: triangle number in its polygon; inner: -(subtree node count)
    };
    dynamic_array<Vector3f> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> triangles{kMemTempAlloc}; // 3 indices and the edge flags each
    dynamic_array<PolyDetail> polys{kMemTempAlloc};
    dynamic_array<TreeNode> nodes{kMemTempAlloc};

    // The blob must have passed its checks.
    void Build(const unsigned char* tile, const Vector3f& center);
};

struct DetailTreeItem
{
    Vector3f min, max;
    int32_t triangle;
};
void BuildDetailBVTree(dynamic_array<DetailMesh::TreeNode>& nodes, DetailTreeItem* items, int first, int end);

class QueryDetailBVTreeCallback
{
public:
    virtual ~QueryDetailBVTreeCallback() = default;
    // Up to 32 indices into the mesh's triangles (triangleBase added).
    virtual void process(const DetailMesh& mesh, const DetailMesh::PolyDetail& poly, const int32_t* triangles,
                         int count) = 0;
};

// The polygon's triangles whose boxes overlap the query box in x and z (all
// of them without a tree), in batches of up to 32.
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMesh::PolyDetail& poly, const Vector3f& boxMin,
                       const Vector3f& boxMax, QueryDetailBVTreeCallback& callback);

float PickDetailPolyHeight(const DetailMesh& mesh, int polygon, const Vector3f& point);

// -1 wholly inside (out untouched), 1 wholly outside, 0 cut into `out`.
// Buffers hold kCarveMaxCutVertices points.
int ClipPolygonByPlane(Vector3f* out, int& outCount, const Vector3f* polygon, int count, const Plane& plane);
// Returns the kept point count (0 when wholly outside some plane).
int ClipPolygonByPlanes(Vector3f* polygon, int count, const Plane* planes, int planeCount, Vector3f* scratch);

struct ClippedDetailMesh
{
    int32_t polygon = -1;
    dynamic_array<Vector3f> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> triangles{kMemTempAlloc}; // 3 per triangle
};

// One entry per mesh polygon, null where none is made; free with
// FreeClippedDetailMeshes.
void ClipDetailMeshes(dynamic_array<ClippedDetailMesh*>& out, const DynamicMesh& dynamicMesh, const DetailMesh& mesh,
                      const Vector3f& center, float tolerance);
void FreeClippedDetailMeshes(dynamic_array<ClippedDetailMesh*>& meshes);

// Writes the cleaned mesh as a tile blob (no tree) through navAllocate;
// false without memory.
bool AssembleCarvedTile(unsigned char** outData, int32_t* outSize, const unsigned char* tile,
                        const DynamicMesh& dynamicMesh, const dynamic_array<ClippedDetailMesh*>& clipped,
                        const Vector3f& center);
