#pragma once

// Test tiles: a floor of cells × cells square polygons over one grid cell of
// the container, wound as the container expects (an edge on the +x border
// runs toward -z), inner edges naming their neighbours, outer edges their
// border side (or walls), a detail fan per polygon and, on request, a tree.

#include <cstdint>
#include <functional>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavTileWriter.h"

struct NavFloorPlan
{
    int32_t tileX = 0;
    int32_t tileY = 0;
    float tileSize = 8.0f;
    int cells = 2;
    float originX = 0.0f; // world position of the grid's cell (0, 0)
    float originZ = 0.0f;
    std::function<float(float x, float z)> height; // 0 when empty
    bool borders = true;
    bool tree = true;
    uint8_t area = 0;
    float quantFactor = 0.0f; // 0: 255 / tileSize
};

NavTileInput MakeFloorInput(const NavFloorPlan& floorPlan);
dynamic_array<uint8_t> MakeFloorTile(const NavFloorPlan& floorPlan);

// A tile of the given polygons (vertex lists in the container's winding),
// without borders; each polygon's edges are walls.
NavTileInput MakePolygonsInput(int32_t tileX, int32_t tileY, const std::vector<std::vector<float>>& polygons,
                               bool tree);

// Header access for tests that corrupt a blob.
NavTileHeader& HeaderOf(dynamic_array<uint8_t>& blob);
