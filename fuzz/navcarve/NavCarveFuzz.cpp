// Feeds arbitrary bytes to tile carving. Byte 0: bits 0-2 the shape count
// less one (1-8), bit 7 carves the built-in 3 x 3 floor tile instead of the
// input's blob. Then the shapes' raw records (any kind value, NaN or huge
// extents, axes of any length, inverted bounds; missing bytes are zero),
// then the blob. The result must be bad data, unchanged, out of memory, a
// tile cut away whole, or a blob the container takes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/NavCarveTile.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavTileWriter.h"

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void* Allocate(size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}
void* Reallocate(void* p, size_t size)
{
    return std::realloc(p, size == 0 ? 1 : size);
}

// 3 x 3 squares of 3 x 3 over [0, 9], a tilt in the detail heights.
dynamic_array<uint8_t> Floor()
{
    NavTileInput in;
    const int n = 3;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            in.vertices.insert(in.vertices.end(), {float(i) * 3.0f, float(j) * 0.1f, float(j) * 3.0f});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            NavTilePolygonInput p;
            p.vertexCount = 4;
            const auto v = [&](int x, int z) { return uint16_t(z * (n + 1) + x); };
            p.vertices[0] = v(i, j);
            p.vertices[1] = v(i, j + 1);
            p.vertices[2] = v(i + 1, j + 1);
            p.vertices[3] = v(i + 1, j);
            const auto poly = [&](int x, int z) { return uint16_t(z * n + x + 1); };
            p.neighbours[0] = i > 0 ? poly(i - 1, j) : uint16_t(0x8004);
            p.neighbours[1] = j + 1 < n ? poly(i, j + 1) : uint16_t(0x8002);
            p.neighbours[2] = i + 1 < n ? poly(i + 1, j) : uint16_t(0x8000);
            p.neighbours[3] = j > 0 ? poly(i, j - 1) : uint16_t(0x8006);
            in.polygons.push_back(p);
        }
    in.boundsMax[0] = in.boundsMax[2] = 9.0f;
    in.boundsMax[1] = 0.3f;
    in.treeQuantFactor = 255.0f / 9.0f;
    in.buildTree = true;
    return WriteNavTile(in, kMemDynamicArray);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const NavAllocFunctions functions = {Allocate, std::free, Allocate, std::free, Reallocate};
    static dynamic_array<uint8_t>* floor = []
    {
        SetNavAllocFunctions(&functions);
        return new dynamic_array<uint8_t>(Floor());
    }();
    if (size < 1)
        return 0;
    const int shapeCount = (data[0] & 7) + 1;
    const bool builtIn = (data[0] & 0x80) != 0;
    std::vector<NavMeshCarveShape> shapes(static_cast<size_t>(shapeCount));
    size_t at = 1;
    for (NavMeshCarveShape& s : shapes)
    {
        std::memset(&s, 0, sizeof s);
        const size_t n = std::min(sizeof s, size > at ? size - at : 0);
        std::memcpy(&s, data + at, n);
        at += n;
    }
    // The blob in storage of its own, so a read past it is caught.
    std::vector<uint8_t> blob;
    if (builtIn)
        blob.assign(floor->begin(), floor->end());
    else if (at < size)
        blob.assign(data + at, data + size);
    unsigned char* out = nullptr;
    int32_t outSize = 0;
    const int32_t status = CarveTile(&out, &outSize, blob.empty() ? nullptr : blob.data(), blob.size(), shapeCount,
                                     shapes.data(), 2.0f, 0.5f, 9.0f);
    Require(status >= CarveStatusBuilt && status <= CarveStatusOutOfMemory);
    Require((out != nullptr) == (outSize > 0));
    Require(status == CarveStatusBuilt || out == nullptr);
    if (builtIn)
        Require(status != CarveStatusBadData);
    if (out != nullptr)
    {
        Require(NavSucceeded(ValidateNavTileContents(out, size_t(outSize))));
        dtNavMesh* mesh = dtNavMesh::create();
        Require(mesh != nullptr);
        NavMeshParams params;
        params.tileSize = 9.0f;
        params.walkableHeight = 2.0f;
        params.walkableRadius = 0.5f;
        params.walkableClimb = 0.25f;
        params.cellSize = 0.2f;
        Require(mesh->initialize(params) == kNavSuccess);
        NavPolyRef ref = 0;
        Require(mesh->insertTile(out, outSize, kNavTileFreeData, 1, &ref) == kNavSuccess);
        dtNavMesh::destroy(mesh);
    }
    return 0;
}
