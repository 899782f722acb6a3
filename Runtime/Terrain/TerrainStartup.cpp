/*
 * Prepares what terrain drawing needs at static initialisation: shader property ids, plus start-up
 * and clean-up records for a renderer pool and a table of patch index lists. The table's entries
 * start empty; the first request for an edge mask builds its triangle list, and later requests
 * return the same one until clean-up. A patch is a grid of 16 by 16 cells, and stitched sides drop
 * every other border vertex so that they meet a neighbour of half the resolution.
 */
#include "Runtime/Terrain/TerrainStartup.h"

#include <cstring>
#include <utility>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Terrain/PatchQuadTree.h"
#include "Runtime/Utilities/FixedBlockPool.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
TerrainShaderIds g_Ids;
FixedBlockPool* g_RendererPool = nullptr;
PatchIndexPattern** g_Patterns = nullptr;

const char* const kIdNames[] = {
    "_MainTex",     "_Cutoff",      "_MainTex",     "_maxDistanceSqr", "_CameraPosition", "_WaveAndDistance",
    "_WavingTint",  "_CameraRight", "_CameraUp",    "_Control",        "_SpecColor",      "_Shininess",
    "_Smoothness",  "_SpecularTex", "_MetallicTex", "_Splat0",         "_Splat1",         "_Splat2",
    "_Splat3",      "_Normal0",     "_Normal1",     "_Normal2",        "_Normal3",        "_Specular0",
    "_Specular1",   "_Specular2",   "_Specular3",   "_Metallic0",      "_Metallic1",      "_Metallic2",
    "_Metallic3",   "_Smoothness0", "_Smoothness1", "_Smoothness2",    "_Smoothness3",    "_MainTex",
    "_Wind",        "_WindQuality", "_WindEnabled",
};
constexpr int kIdCount = int(sizeof(kIdNames) / sizeof(kIdNames[0]));
// Catches a missing or extra name but not two swapped ones, which would compile and give the
// fields each other's ids.
static_assert(sizeof(TerrainShaderIds) == kIdCount * sizeof(FastPropertyName), "one id per name, in order");

// Treats the struct as an array, which needs it to hold nothing but FastPropertyName members in
// the order of kIdNames.
FastPropertyName& IdAt(int index)
{
    return reinterpret_cast<FastPropertyName*>(&g_Ids)[index];
}

void LookUpIds(int first, int last)
{
    for (int i = first; i < last; ++i)
    {
        IdAt(i).index = -1;
        IdAt(i).Init(kIdNames[i]);
    }
}

// Static initialisation, in the module's order: ids 1-9, the pool's
// record, ids 10-36, the pattern table's record, ids 37-39.
struct TerrainStartupRegistration
{
    TerrainStartupRegistration()
    {
        // g_Ids is defined above s_Registration, so it is constructed first and its own
        // initialisation can't overwrite the ids written here.
        LookUpIds(0, 9);
        AddInitializeCleanupRecord(&CreateQuadTreeNodeRendererPool, &DestroyQuadTreeNodeRendererPool, -1, nullptr);
        LookUpIds(9, 36);
        AddInitializeCleanupRecord(&CreatePatchPatternTable, &DestroyPatchPatternTable, 0, nullptr);
        LookUpIds(36, kIdCount);
    }
} s_Registration;

// Negative signed area in the (x, z) plane: the interior cells' winding.
void AddTriangle(dynamic_array<uint16_t>& out, int ax, int az, int bx, int bz, int cx, int cz)
{
    // For (0,0), (0,1), (1,1) the area is 0 * 1 - 1 * 1 = -1, so the order is kept; (0,0), (1,0),
    // (0,1) gives 1, and b and c are swapped. Vertex indices count along z first: with 17 vertices
    // a side, (2,3) is 2 * 17 + 3 = 37.
    const int area = (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
    if (area > 0)
    {
        std::swap(bx, cx);
        std::swap(bz, cz);
    }
    out.push_back(uint16_t(ax * kPatchSide + az));
    out.push_back(uint16_t(bx * kPatchSide + bz));
    out.push_back(uint16_t(cx * kPatchSide + cz));
}

void BuildPattern(uint32_t mask, dynamic_array<uint16_t>& out)
{
    // A clear bit means the side is stitched, so these flags are true for stitched sides. With all
    // four bits set the result is the plain grid of 512 triangles; with none set it is 392 inside,
    // 72 in the strips and 16 in the corners, 480 in all.
    const bool left = (mask & kPatchEdgeLeft) == 0, right = (mask & kPatchEdgeRight) == 0;
    const bool top = (mask & kPatchEdgeTop) == 0, bottom = (mask & kPatchEdgeBottom) == 0;
    for (int x = left ? 1 : 0; x < (right ? 15 : 16); ++x)
        for (int z = bottom ? 1 : 0; z < (top ? 15 : 16); ++z)
        {
            AddTriangle(out, x, z, x, z + 1, x + 1, z + 1);
            AddTriangle(out, x, z, x + 1, z + 1, x + 1, z);
        }
    // Side strips: e(t) on the side, n(t) one step in; only even side vertices.
    struct Side
    {
        bool stitched;
        int ex, ez, nx, nz, dx, dz; // e(t) = (ex + dx t, ez + dz t)
    };
    const Side sides[4] = {{left, 0, 0, 1, 0, 0, 1},
                           {right, 16, 0, 15, 0, 0, 1},
                           {top, 0, 16, 0, 15, 1, 0},
                           {bottom, 0, 0, 0, 1, 1, 0}};
    for (const Side& s : sides)
    {
        if (!s.stitched)
            continue;
        auto e = [&](int t, int& x, int& z) { x = s.ex + s.dx * t, z = s.ez + s.dz * t; };
        auto n = [&](int t, int& x, int& z) { x = s.nx + s.dx * t, z = s.nz + s.dz * t; };
        // Strips run from 2 to 14 and leave both ends to the corner fans. Each step of two covers
        // its stretch with three triangles that meet at n(t + 1), and the odd vertex e(t + 1) is
        // passed over.
        for (int t = 2; t <= 12; t += 2)
        {
            int e0x, e0z, e2x, e2z, n0x, n0z, n1x, n1z, n2x, n2z;
            e(t, e0x, e0z);
            e(t + 2, e2x, e2z);
            n(t, n0x, n0z);
            n(t + 1, n1x, n1z);
            n(t + 2, n2x, n2z);
            AddTriangle(out, n0x, n0z, e0x, e0z, n1x, n1z);
            AddTriangle(out, e0x, e0z, e2x, e2z, n1x, n1z);
            AddTriangle(out, e2x, e2z, n2x, n2z, n1x, n1z);
        }
    }
    // Corners: a fan round the inner diagonal vertex over what is left open.
    struct Corner
    {
        bool xStitched, zStitched; // the side along z (x = const) and the one along x
        int sx, sz;                // local (a, b) -> (ox + sx a, oz + sz b)
        int ox, oz;
    };
    const Corner corners[4] = {{left, bottom, 1, 1, 0, 0},
                               {right, bottom, -1, 1, 16, 0},
                               {left, top, 1, -1, 0, 16},
                               {right, top, -1, -1, 16, 16}};
    for (const Corner& c : corners)
    {
        if (!c.xStitched && !c.zStitched)
            continue;
        // Five points is the longest ring, for a corner with both sides stitched: four triangles.
        // One stitched side gives four points and three triangles. Local points are mirrored per
        // corner: (1, 2) at the (16, 16) corner becomes (15, 14).
        int ring[5][2];
        int count = 0;
        auto push = [&](int a, int b) {
            ring[count][0] = c.ox + c.sx * a;
            ring[count][1] = c.oz + c.sz * b;
            ++count;
        };
        if (c.xStitched && c.zStitched)
        {
            push(1, 2), push(0, 2), push(0, 0), push(2, 0), push(2, 1);
        }
        else if (c.xStitched)
        {
            push(1, 0), push(0, 0), push(0, 2), push(1, 2);
        }
        else
        {
            push(0, 1), push(0, 0), push(2, 0), push(2, 1);
        }
        const int ix = c.ox + c.sx, iz = c.oz + c.sz;
        for (int i = 0; i + 1 < count; ++i)
            AddTriangle(out, ix, iz, ring[i][0], ring[i][1], ring[i + 1][0], ring[i + 1][1]);
    }
}
} // namespace

const TerrainShaderIds& GetTerrainShaderIds()
{
    return g_Ids;
}

int GetTerrainShaderIdCount()
{
    return kIdCount;
}

const char* GetTerrainShaderIdName(int index)
{
    return index >= 0 && index < kIdCount ? kIdNames[index] : nullptr;
}

FixedBlockPool* GetQuadTreeNodeRendererPool()
{
    return g_RendererPool;
}

void CreateQuadTreeNodeRendererPool(void*)
{
    if (g_RendererPool == nullptr)
        g_RendererPool = NewWithLabel<FixedBlockPool>(kMemPoolAlloc, "QuadTreeNodeRenderer",
                                                      uint32_t(sizeof(QuadTreeNodeRenderer)), 3600u, kMemTerrain, 16u);
}

void DestroyQuadTreeNodeRendererPool(void*)
{
    DeleteObjectWithLabel(g_RendererPool, kMemPoolAlloc);
    g_RendererPool = nullptr;
}

void CreatePatchPatternTable(void*)
{
    if (g_Patterns != nullptr)
        return;
    g_Patterns = static_cast<PatchIndexPattern**>(
        ZZ_MALLOC(kMemDefault, sizeof(PatchIndexPattern*) * kPatchEdgeMaskCount));
    for (int i = 0; i < kPatchEdgeMaskCount; ++i)
        g_Patterns[i] = NewWithLabel<PatchIndexPattern>(kMemDefault);
}

void DestroyPatchPatternTable(void*)
{
    if (g_Patterns == nullptr)
        return;
    for (int i = 0; i < kPatchEdgeMaskCount; ++i)
    {
        // Each block goes back under the label it was allocated with; indices is null for masks
        // never requested.
        if (g_Patterns[i]->indices != nullptr)
            ZZ_FREE(kMemVertexData, g_Patterns[i]->indices);
        DeleteObjectWithLabel(g_Patterns[i], kMemDefault);
    }
    ZZ_FREE(kMemDefault, g_Patterns);
    g_Patterns = nullptr;
}

// The reference stays valid until DestroyPatchPatternTable. Only the low four bits count, so 0x13
// is the same pattern as 3. Making the table here lets a request arrive before the start-up record
// has run.
const PatchIndexPattern& GetPatchIndexPattern(uint32_t mask)
{
    CreatePatchPatternTable();
    PatchIndexPattern& entry = *g_Patterns[mask & 15u];
    if (entry.indices == nullptr)
    {
        // Built in temporary memory because the length depends on the mask, then copied into a
        // block of exact size; count is in indices, three per triangle.
        dynamic_array<uint16_t> list(kMemTempAlloc);
        BuildPattern(mask & 15u, list);
        entry.indices = static_cast<uint16_t*>(ZZ_MALLOC(kMemVertexData, list.size() * sizeof(uint16_t)));
        std::memcpy(entry.indices, list.data(), list.size() * sizeof(uint16_t));
        entry.count = uint32_t(list.size());
    }
    return entry;
}
