// Feeds arbitrary bytes to the terrain data's stored record (name, splat
// database, detail database with the trees inside, heightmap). The first
// byte picks the reader (stream, swapped stream, converting read over the
// stored tree in either order); what reads is then checked as a load
// checks it (levels out of range, wrong sizes, bad tree and layer indices
// repaired) and woken: height and normal queries at the corners, the
// centre and a NaN point, the patch bounds of every level.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeStore.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

// The asset's record as it is stored, without the object around it.
struct TerrainRecord
{
    std::string m_Name;
    SplatDatabase splat;
    TreeStore trees;
    DetailDatabase detail{nullptr, &trees};
    Heightmap heightmap;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(splat, "m_SplatDatabase");
        transfer.Transfer(detail, "m_DetailDatabase");
        transfer.Transfer(heightmap, "m_Heightmap");
    }
};

void Exercise(TerrainRecord& record)
{
    Heightmap& map = record.heightmap;
    // A grid of 2^10 patches a side is legal but takes seconds to check;
    // the fuzzer looks at every path below it.
    if (map.m_Levels > 5 && map.m_Levels <= Heightmap::kMaxLevels)
        map.m_Levels = 5;
    map.CheckConsistency();
    if (map.m_Width != Heightmap::SideForLevels(map.m_Levels) ||
        map.m_Heights.size() != size_t(map.m_Width) * map.m_Width)
        __builtin_trap();
    record.trees.ValidateTrees();
    for (const TreeInstance& t : record.trees.m_TreeInstances)
        if (t.index < 0 || size_t(t.index) >= record.trees.m_TreePrototypes.size() || !(t.position.x >= 0.0f) ||
            !(t.position.x <= 1.0f))
            __builtin_trap();
    record.detail.RemoveInvalidLayers();
    const float points[][2] = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0.25f, 0.75f}, {std::nanf(""), 0.5f}, {-3, 9}};
    for (const auto& p : points)
    {
        (void)map.GetInterpolatedHeight(p[0], p[1]);
        (void)map.GetInterpolatedNormal(p[0], p[1]);
    }
    (void)map.GetSize();
    for (int level = 0; level <= map.m_Levels; ++level)
    {
        const int side = 1 << (map.m_Levels - level);
        (void)map.GetPatchBounds(side - 1, side - 1, level);
        (void)map.GetPatchError(0, 0, level);
    }
    Vector3f positions[17 * 17];
    map.FillPatchPositions(positions, sizeof(Vector3f), 0, 0, 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* tree = []
    {
        SetConsoleHook(Quiet);
        TypeTree* t = new TypeTree;
        TerrainRecord sample;
        sample.trees.m_TreePrototypes.resize(1);
        BuildTypeTreeOf(sample, "TerrainData", *t, 0);
        return t;
    }();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size - 1);
    if (size > 1)
        std::memcpy(bytes.data(), data + 1, size - 1);
    MemoryCacheReader cache(bytes);
    TerrainRecord record;
    if (mode == 0)
    {
        StreamReadTransfer t(0);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(record, "TerrainData");
    }
    else if (mode == 1)
    {
        SwappedStreamReadTransfer t(kSwapEndianess);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(record, "TerrainData");
    }
    else
    {
        ConvertingReadTransfer t(cache, 0, bytes.size(), tree->Root(), mode == 3 ? uint32_t(kSwapEndianess) : 0u);
        t.TransferRoot(record, "TerrainData");
    }
    Exercise(record);
    return 0;
}
