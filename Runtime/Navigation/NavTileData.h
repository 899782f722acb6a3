#pragma once

// The tile blob: a 72-byte header, then six sections without padding
// (vertices, polygons, polygon details, detail vertices, detail triangles,
// bounding-volume nodes), in the byte order of the machine that wrote it.
// The container and the queries read blobs in place.

#include <cstddef>
#include <cstdint>

typedef uint64_t NavPolyRef;
typedef uint32_t NavStatus;

enum : NavStatus
{
    kNavFailure = 0x80000000u,
    kNavSuccess = 0x40000000u,
    kNavInProgress = 0x20000000u,
    kNavWrongMagic = 0x00000001u,
    kNavWrongVersion = 0x00000002u,
    kNavOutOfMemory = 0x00000004u,
    kNavInvalidParam = 0x00000008u,
    kNavBufferTooSmall = 0x00000010u,
    kNavOutOfNodes = 0x00000020u,
    kNavPartialResult = 0x00000040u,
    kNavStatusDetailMask = 0x00FFFFFFu,
};

inline bool NavFailed(NavStatus s)
{
    return (s & kNavFailure) != 0;
}
inline bool NavSucceeded(NavStatus s)
{
    return (s & kNavSuccess) != 0;
}

enum : uint32_t
{
    NAV_TILE_MAGIC = 0x444E4156u,
    NAV_TILE_MAGIC_SWAPPED = 0x56414E44u,
};
enum : int32_t
{
    NAV_TILE_VERSION = 16,
    NAV_TILE_MAX_POLY_VERTICES = 6,
};
enum : uint16_t
{
    NAV_TILE_BORDER_EDGE = 0x8000,
};

struct NavTileHeader
{
    uint32_t magic;
    int32_t version;
    int32_t tileX;
    int32_t tileY;
    uint32_t reserved;
    int32_t polygonCount;
    int32_t vertexCount;
    int32_t polyDetailCount;
    int32_t detailVertexCount;
    int32_t detailTriangleCount;
    int32_t treeNodeCount;
    float boundsMin[3];
    float boundsMax[3];
    float treeQuantFactor;
};

struct NavTilePoly
{
    uint16_t vertexIndices[NAV_TILE_MAX_POLY_VERTICES];
    uint16_t neighbours[NAV_TILE_MAX_POLY_VERTICES];
    uint32_t areaFlags;
    uint8_t vertexCount;
    uint8_t area;
    uint8_t padding[2];
};

struct NavTilePolyDetail
{
    uint32_t vertexBase;
    uint32_t triangleBase;
    uint16_t vertexCount;
    uint16_t triangleCount;
};

struct NavTileDetailTriangle
{
    uint16_t vertices[3];
    uint16_t edgeFlags;
};

struct NavTileBVNode
{
    uint16_t quantMin[3];
    uint16_t quantMax[3];
    int32_t index;
};

static_assert(sizeof(NavTileHeader) == 72, "tile header layout");
static_assert(sizeof(NavTilePoly) == 32, "polygon layout");
static_assert(sizeof(NavTilePolyDetail) == 12, "polygon detail layout");
static_assert(sizeof(NavTileDetailTriangle) == 8, "detail triangle layout");
static_assert(sizeof(NavTileBVNode) == 16, "tree node layout");

// Section offsets of a header's counts, in 64 bits so that no sum can wrap;
// `valid` is false when a count is negative.
struct NavTileLayout
{
    bool valid;
    uint64_t vertices, polygons, polyDetails, detailVertices, detailTriangles, treeNodes, total;
};
NavTileLayout ComputeNavTileLayout(const NavTileHeader& header);

// Reverse the header's eighteen words in place; works in both directions.
// False (blob unchanged) for a short blob, another magic or a version word
// that does not match the magic's order.
bool dtNavMeshHeaderSwapEndian(unsigned char* data, size_t size);
// Reverse the six sections in place; the header must be in machine order.
// True when the computed size equals `size`; a blob shorter than its
// computed size is left untouched.
bool dtNavMeshDataSwapEndian(unsigned char* data, size_t size);

// Everything a reader relies on beyond magic, version and size: counts,
// polygon shapes, areas, indices and tree escapes inside their sections, and
// finite bounds. kNavSuccess, or failure with kNavInvalidParam. The header
// is assumed to have passed the magic, version and size checks.
NavStatus ValidateNavTileContents(const unsigned char* data, size_t size);

// Brings a tile blob read from a file of the other byte order into machine
// order, logging the failed steps (both always run).
void SwapNavTileBlobFromFile(unsigned char* data, size_t size);
