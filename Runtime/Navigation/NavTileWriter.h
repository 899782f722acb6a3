#pragma once

// Writes tile blobs in machine order from their parts: polygons with their
// neighbour codes, optional detail points and triangles (a fan with its
// boundary flags where none are given), and optionally a bounding-volume
// tree with the trailing node readers never visit. For the bake tools, the
// sample data and carving.

#include <cstdint>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Navigation/NavTileData.h"

struct NavTilePolygonInput
{
    uint16_t vertices[NAV_TILE_MAX_POLY_VERTICES] = {0, 0, 0, 0, 0, 0};
    uint16_t neighbours[NAV_TILE_MAX_POLY_VERTICES] = {0, 0, 0, 0, 0, 0};
    uint8_t vertexCount = 0;
    uint8_t area = 0;
    // Extra detail points (x, y, z) and triangles in the blob's numbering
    // (below vertexCount: the polygon's own vertices); empty: a fan.
    std::vector<float> detailVertices;
    std::vector<NavTileDetailTriangle> detailTriangles;
};

struct NavTileInput
{
    int32_t tileX = 0;
    int32_t tileY = 0;
    uint32_t reserved = 0;
    float boundsMin[3] = {0.0f, 0.0f, 0.0f};
    float boundsMax[3] = {0.0f, 0.0f, 0.0f};
    float treeQuantFactor = 1.0f;
    bool buildTree = false;
    std::vector<float> vertices;
    std::vector<NavTilePolygonInput> polygons;
};

dynamic_array<uint8_t> WriteNavTile(const NavTileInput& input, MemLabelIdentifier label = kMemAI);

// The fan covering a polygon of `vertexCount` corners: (0, k+1, k+2) with
// boundary flags 4, plus 1 on the first and 16 on the last triangle.
void NavFanTriangles(int vertexCount, std::vector<NavTileDetailTriangle>& out);
