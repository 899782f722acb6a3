/*
 * Builds navigation tile inputs in memory, either a square grid floor from a plan or free polygons
 * from flat coordinate lists. Both collect vertices and polygons and work out the bounds.
 * MakeFloorTile goes one step further and writes the binary tile.
 */
#include "tests/support/navigation/NavTestTiles.h"

#include <algorithm>
#include <cstring>

NavTileInput MakeFloorInput(const NavFloorPlan& s)
{
    NavTileInput in;
    in.tileX = s.tileX;
    in.tileY = s.tileY;
    const int n = s.cells;
    const float step = s.tileSize / float(n);
    const float x0 = s.originX + float(s.tileX) * s.tileSize;
    const float z0 = s.originZ + float(s.tileY) * s.tileSize;
    float ymin = 0.0f, ymax = 0.0f;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
        {
            float x = x0 + float(i) * step, z = z0 + float(j) * step;
            float y = s.height ? s.height(x, z) : 0.0f;
            // The first vertex seeds both limits, so a floor wholly above or below 0 does not have
            // its bounds stretched to 0.
            if (i == 0 && j == 0)
                ymin = ymax = y;
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
            in.vertices.insert(in.vertices.end(), {x, y, z});
        }
    // Vertices lie in rows of n + 1, so with n 2 vertex(1, 1) is 4. Indices have 16 bits, which
    // limits n to 255.
    auto vertex = [n](int i, int j) { return uint16_t(j * (n + 1) + i); };
    // Numbers start at 1 because 0 marks a wall.
    auto poly = [n](int i, int j) { return uint16_t(j * n + i + 1); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            NavTilePolygonInput p;
            p.vertexCount = 4;
            p.area = s.area;
            p.vertices[0] = vertex(i, j);
            p.vertices[1] = vertex(i, j + 1);
            p.vertices[2] = vertex(i + 1, j + 1);
            p.vertices[3] = vertex(i + 1, j);
            const uint16_t wall = 0;
            auto border = [&](int side) { return s.borders ? uint16_t(NAV_TILE_BORDER_EDGE | side) : wall; };
            // Edge k starts at vertex k, so the four edges face -x, +z, +x and -z. With n 2, cell
            // (0, 0) has polygon 3 on +z and polygon 2 on +x.
            p.neighbours[0] = i > 0 ? poly(i - 1, j) : border(4);
            p.neighbours[1] = j + 1 < n ? poly(i, j + 1) : border(2);
            p.neighbours[2] = i + 1 < n ? poly(i + 1, j) : border(0);
            p.neighbours[3] = j > 0 ? poly(i, j - 1) : border(6);
            in.polygons.push_back(p);
        }
    in.boundsMin[0] = x0;
    in.boundsMin[1] = ymin;
    in.boundsMin[2] = z0;
    in.boundsMax[0] = x0 + s.tileSize;
    in.boundsMax[1] = ymax;
    in.boundsMax[2] = z0 + s.tileSize;
    // The default spreads the tile's width over 255 steps: 31.875 per unit at size 8.
    in.treeQuantFactor = s.quantFactor > 0.0f ? s.quantFactor : 255.0f / s.tileSize;
    in.buildTree = s.tree;
    return in;
}

dynamic_array<uint8_t> MakeFloorTile(const NavFloorPlan& floorPlan)
{
    return WriteNavTile(MakeFloorInput(floorPlan), kMemDynamicArray);
}

NavTileInput MakePolygonsInput(int32_t tileX, int32_t tileY, const std::vector<std::vector<float>>& polygons, bool tree)
{
    NavTileInput in;
    in.tileX = tileX;
    in.tileY = tileY;
    bool first = true;
    for (const std::vector<float>& outline : polygons)
    {
        NavTilePolygonInput p;
        p.vertexCount = uint8_t(outline.size() / 3);
        for (int k = 0; k < p.vertexCount; ++k)
        {
            // Each polygon gets its own vertices, even where outlines touch.
            p.vertices[k] = uint16_t(in.vertices.size() / 3);
            for (int a = 0; a < 3; ++a)
            {
                float v = outline[size_t(k) * 3 + size_t(a)];
                in.vertices.push_back(v);
                // The flag stays set for all three axes of the first vertex, so each axis is
                // seeded.
                if (first)
                    in.boundsMin[a] = in.boundsMax[a] = v;
                in.boundsMin[a] = std::min(in.boundsMin[a], v);
                in.boundsMax[a] = std::max(in.boundsMax[a], v);
            }
            first = false;
        }
        in.polygons.push_back(p);
    }
    in.treeQuantFactor = 8.0f;
    in.buildTree = tree;
    return in;
}

NavTileHeader& HeaderOf(dynamic_array<uint8_t>& blob)
{
    // Refers into the blob's own storage, so it is valid only until the blob reallocates.
    return *reinterpret_cast<NavTileHeader*>(blob.data());
}
