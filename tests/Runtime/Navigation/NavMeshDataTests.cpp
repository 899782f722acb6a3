// The baked navigation asset's transfers and the settings managers' forms.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Navigation/NavTestHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/navigation/NavTestTiles.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// Four ways to read the same bytes back. kPlain and kSwapped follow the object's own Transfer
// alone, while the two converting readers also walk the stored type tree. The two swapped kinds
// expect bytes of the other byte order, so a test has to pair them with a swapped copy.
enum Reader
{
    kPlain,
    kSwapped,
    kConverting,
    kConvertingSwapped,
};
const Reader kReaders[] = {kPlain, kSwapped, kConverting, kConvertingSwapped};

// Serializes an object through its Transfer into a growing byte array, in machine order. The
// object is taken by non-const reference because a transfer may change it: the project settings
// rename area 0 while being written.
template <class T> dynamic_array<uint8_t> Write(T& object)
{
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(object, T::GetTypeString());
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads bytes into object with the chosen reader and returns false when the reader ran past the
// end of the data. The tree is dereferenced for the two converting readers only. What the object
// already holds is left in place beforehand, which the tests on shrinking arrays and short tables
// depend on.
template <class T> bool Read(const dynamic_array<uint8_t>& bytes, TypeTree* tree, Reader reader, T& object)
{
    MemoryCacheReader cache(bytes);
    if (reader == kPlain || reader == kSwapped)
    {
        if (reader == kPlain)
        {
            StreamReadTransfer t(0);
            t.GetCachedReader().InitRead(cache, 0, bytes.size());
            t.TransferRoot(object, T::GetTypeString());
            return !t.GetCachedReader().IsOutOfBounds();
        }
        SwappedStreamReadTransfer t(kSwapEndianess);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(object, T::GetTypeString());
        return !t.GetCachedReader().IsOutOfBounds();
    }
    // Both converting kinds share this path and differ only in the swap flag: kConvertingSwapped
    // passes kSwapEndianess, kConverting passes 0.
    ConvertingReadTransfer t(cache, 0, bytes.size(), tree->Root(),
                             reader == kConvertingSwapped ? uint32_t(kSwapEndianess) : 0u);
    t.TransferRoot(object, T::GetTypeString());
    return !t.GetCachedReader().IsOutOfBounds();
}

// Builds the tree from a live object by running its Transfer, so it can change the object just as
// Write can.
template <class T> TypeTree TreeOf(T& object)
{
    TypeTree tree;
    BuildTypeTreeOf(object, T::GetTypeString(), tree, 0);
    return tree;
}

// Copies four bytes out instead of casting the pointer, so the offset needs no alignment. The
// value is taken in machine order and the offset isn't checked: offset + 4 must lie within the
// array.
int32_t Int32At(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Name "nav" (4 bytes + 3 + 1 padding = 8), then the tiles.
const size_t kTilesAt = 8;

void FillSample(NavMeshData& data)
{
    // Everything below is appended, so a second call on the same object would double the arrays.
    // Tests rely on the exact values, among them the references 17 and -23 and the counts of two
    // tiles, two heightmaps and one link.
    data.SetName("nav");
    // In order: tile size, height, radius, climb, cell size.
    data.m_NavMeshParams = {32.0f, 2.0f, 0.5f, 0.4f, 0.25f};
    for (int x = 0; x < 2; ++x)
    {
        NavFloorPlan floorPlan;
        floorPlan.tileX = x;
        floorPlan.tileSize = 32.0f;
        data.m_NavMeshTiles.emplace_back();
        data.m_NavMeshTiles.back().m_MeshData = MakeFloorTile(floorPlan);
    }
    data.m_Heightmaps.push_back(HeightmapData{Vector3f(1, 2, 3), NavObjectRef{17}});
    data.m_Heightmaps.push_back(HeightmapData{Vector3f(4, 5, 6), NavObjectRef{-23}});
    HeightMeshData mesh;
    mesh.m_Vertices.push_back(Vector3f(0, 1, 0));
    mesh.m_Vertices.push_back(Vector3f(0, 1, 4));
    mesh.m_Vertices.push_back(Vector3f(4, 1, 0));
    mesh.m_Indices.push_back(0);
    mesh.m_Indices.push_back(1);
    mesh.m_Indices.push_back(2);
    mesh.m_Nodes.push_back(HeightMeshBVNode{Vector3f(0, 1, 0), Vector3f(4, 1, 4), 0, 1});
    // Centre and extent: (2, 1, 2) with (2, 0, 2) spans 0 to 4 in x and z at y = 1, exactly the
    // three vertices above.
    mesh.m_Bounds = AABB(Vector3f(2, 1, 2), Vector3f(2, 0, 2));
    data.m_HeightMeshes.push_back(mesh);
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1, 0, 1);
    link.m_End = Vector3f(40, 0, 1);
    link.m_Radius = 0.5f;
    // The two bytes differ, so a value left in the wrong order would read back as 0x3412 and be
    // noticed.
    link.m_LinkType = 0x1234;
    link.m_Area = 2;
    link.m_LinkDirection = 1;
    data.m_OffMeshLinks.push_back(link);
}

// The same asset as written on a machine of the other byte order: every
// value reversed by the stored tree, and the tile blobs reversed inside.
dynamic_array<uint8_t> WriteOtherOrder(TypeTree& tree)
{
    NavMeshData data;
    FillSample(data);
    for (NavMeshTileData& tile : data.m_NavMeshTiles)
    {
        // The body goes first because its swap needs the header's counts in machine order. With
        // the two calls exchanged, the counts would already be reversed when the body is walked.
        EXPECT_TRUE(dtNavMeshDataSwapEndian(tile.m_MeshData.data(), tile.m_MeshData.size()));
        EXPECT_TRUE(dtNavMeshHeaderSwapEndian(tile.m_MeshData.data(), tile.m_MeshData.size()));
    }
    dynamic_array<uint8_t> bytes = Write(data);
    // The tree sees a tile blob as single UInt8 elements, which have no byte order. This pass
    // therefore reverses the counts and fields around the blobs but not their contents, which is
    // why those were reversed above.
    EXPECT_TRUE(SwapObjectDataByTree(tree, bytes.data(), bytes.size()));
    return bytes;
}

// Writes one asset in both byte orders and expects all four readers to rebuild the same object,
// including the insides of the tile blobs.
TEST(NavMeshDataTransfer, EveryReaderRestoresTheAssetInMachineOrder)
{
    NavMeshData original;
    FillSample(original);
    dynamic_array<uint8_t> bytes = Write(original);
    TypeTree tree = TreeOf(original);
    dynamic_array<uint8_t> swapped = WriteOtherOrder(tree);
    LogCapture log;
    for (Reader reader : kReaders)
    {
        SCOPED_TRACE(int(reader));
        NavMeshData copy;
        // Pairs each reader with bytes of the order it expects; the same choice is made in the
        // other tests that run all four readers.
        bool swaps = reader == kSwapped || reader == kConvertingSwapped;
        ASSERT_TRUE(Read(swaps ? swapped : bytes, &tree, reader, copy));
        ASSERT_EQ(copy.m_NavMeshTiles.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(navtest::SameBytes(copy.m_NavMeshTiles[i].m_MeshData, original.m_NavMeshTiles[i].m_MeshData));
        EXPECT_EQ(copy.m_Heightmaps.size(), 2u);
        EXPECT_EQ(copy.m_Heightmaps[1].terrainData.instanceID, -23);
        EXPECT_EQ(copy.m_HeightMeshes[0].m_Nodes[0].n, 1);
        EXPECT_EQ(copy.m_OffMeshLinks[0].m_LinkType, 0x1234);
        EXPECT_EQ(copy.m_NavMeshParams.cellSize, 0.25f);
        // Writing the copy again and comparing whole streams covers the fields that aren't checked
        // by name above.
        EXPECT_TRUE(navtest::SameBytes(Write(copy), bytes));
    }
    // One capture spans all four reads, so a tile swap that failed and logged in either swapping
    // reader would show here.
    EXPECT_TRUE(log.Entries().empty());
}

// Pins the byte layout by offsets: first an asset without arrays, then a 5-byte blob that needs
// padding, and last the size of one link.
TEST(NavMeshDataTransfer, StreamLayoutOfTilesAndLinks)
{
    NavMeshData empty;
    empty.SetName("nav");
    dynamic_array<uint8_t> bytes = Write(empty);
    EXPECT_EQ(Int32At(bytes, kTilesAt), 0);
    // The sum is 8 for the name, 4 for the tile count, 20 for five float parameters and 4 for each
    // of three further counts, 44 bytes in all.
    EXPECT_EQ(bytes.size(), kTilesAt + 4 + 20 + 4 + 4 + 4); // counts and parameters only

    NavMeshData five;
    five.SetName("nav");
    five.m_NavMeshTiles.emplace_back();
    const uint8_t tile[5] = {1, 2, 3, 4, 5};
    for (uint8_t b : tile)
        five.m_NavMeshTiles[0].m_MeshData.push_back(b);
    five.m_NavMeshParams.tileSize = 7.5f;
    bytes = Write(five);
    // The tile count sits at byte 8, the blob's length at 12, its five bytes at 16 to 20, three
    // zero bytes at 21 to 23, and the parameters begin at 24.
    EXPECT_EQ(Int32At(bytes, kTilesAt), 1);
    EXPECT_EQ(Int32At(bytes, kTilesAt + 4), 5);
    EXPECT_EQ(0, std::memcmp(bytes.data() + kTilesAt + 8, tile, 5));
    const uint8_t zeros[3] = {0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes.data() + kTilesAt + 13, zeros, 3));
    float tileSize;
    std::memcpy(&tileSize, bytes.data() + kTilesAt + 16, 4);
    EXPECT_EQ(tileSize, 7.5f);
    // Every reader skips the padding: the stored tree records the alignment.
    TypeTree tree = TreeOf(five);
    // Only the tree's values are reversed here. The blob stays as it is, since five arbitrary
    // bytes have no header to swap.
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    LogCapture log;
    for (Reader reader : kReaders)
    {
        NavMeshData copy;
        bool swaps = reader == kSwapped || reader == kConvertingSwapped;
        // A swapping reader still succeeds although the blob can't be swapped: the failure is
        // logged, the five bytes are kept and the parameters behind them are read correctly.
        ASSERT_TRUE(Read(swaps ? swapped : bytes, &tree, reader, copy)) << int(reader);
        EXPECT_EQ(copy.m_NavMeshParams.tileSize, 7.5f) << int(reader);
        ASSERT_EQ(copy.m_NavMeshTiles.size(), 1u);
        EXPECT_EQ(copy.m_NavMeshTiles[0].m_MeshData.size(), 5u);
    }
    // The 5 bytes are no tile: the swapping readers log both failed swaps.
    EXPECT_EQ(log.Count("!dtNavMeshHeaderSwapEndian (&data[0])"), 2u);

    NavMeshData linked;
    linked.m_OffMeshLinks.resize(2);
    // An unnamed asset stores just the 4-byte length, against 8 bytes for "nav", so 44 - 4 = 40
    // bytes remain as the base.
    size_t withoutLinks = Write(empty).size() - 4; // no name characters
    // A link takes 32 bytes: 12 for each end point, 4 for the radius and the last 4 for type, area
    // and direction together. Two links give 40 + 64 = 104.
    EXPECT_EQ(Write(linked).size(), withoutLinks + 2 * 32);
}

// Reads one tile, one heightmap and no links into an object that already holds two, two and one.
// Reading has to cut the arrays to the stored counts; overwriting the leading elements alone would
// leave old ones behind.
TEST(NavMeshDataTransfer, AShorterStoredArrayShrinksTheHeldOne)
{
    NavMeshData stored;
    FillSample(stored);
    stored.m_NavMeshTiles.resize(1);
    stored.m_Heightmaps.resize_initialized(1);
    stored.m_OffMeshLinks.clear();
    dynamic_array<uint8_t> bytes = Write(stored);
    TypeTree tree = TreeOf(stored);
    // Just the two unswapped readers run, because the bytes are in machine order.
    for (Reader reader : {kPlain, kConverting})
    {
        NavMeshData held;
    FillSample(held);
        ASSERT_TRUE(Read(bytes, &tree, reader, held));
        EXPECT_EQ(held.m_NavMeshTiles.size(), 1u);
        EXPECT_EQ(held.m_Heightmaps.size(), 1u);
        EXPECT_TRUE(held.m_OffMeshLinks.empty());
    }
}

// Overwrites one count at a time in otherwise valid bytes. The read must report failure, and the
// array must not have been resized to the false count.
TEST(NavMeshDataTransfer, CountsBeyondTheDataAreRefusedBeforeAllocating)
{
    NavMeshData data;
    FillSample(data);
    dynamic_array<uint8_t> bytes = Write(data);
    TypeTree tree = TreeOf(data);
    struct Case
    {
        const char* name;
        size_t offset;
        int32_t value;
    };
    // Offset 8 holds the number of tiles and offset 12 the byte length of the first blob. The
    // values cover a huge count, a negative one and a length of 1 GiB.
    const Case cases[] = {
        {"tile count", kTilesAt, 0x7FFFFFFF},
        {"negative tile count", kTilesAt, -2},
        {"tile byte count", kTilesAt + 4, 0x40000000},
    };
    for (const Case& c : cases)
        for (Reader reader : {kPlain, kConverting})
        {
            dynamic_array<uint8_t> broken(bytes);
            std::memcpy(broken.data() + c.offset, &c.value, 4);
            NavMeshData copy;
            LogCapture log;
            EXPECT_FALSE(Read(broken, &tree, reader, copy)) << c.name;
            // The real data has two tiles, so a larger array would mean that the false count had
            // been used.
            EXPECT_LE(copy.m_NavMeshTiles.size(), 2u) << c.name;
            for (const NavMeshTileData& t : copy.m_NavMeshTiles)
                EXPECT_LE(t.m_MeshData.size(), bytes.size()) << c.name;
        }
}

// An array that owns no storage takes the memory label given to the reader, while one that already
// has storage keeps its own label.
TEST(NavMeshDataTransfer, ArraysWithoutStorageTakeTheReadersLabel)
{
    NavMeshData stored;
    FillSample(stored);
    const dynamic_array<uint8_t> bytes = Write(stored);
    NavMeshData fresh;
    NavMeshData held;
    FillSample(held); // storage of its own under DynamicArray
    for (NavMeshData* target : {&fresh, &held})
    {
        MemoryCacheReader cache(bytes);
        // Read() passes no label, so the reader is built by hand here to give it kMemAI.
        StreamReadTransfer t(0, kMemAI);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(*target, "NavMeshData");
        ASSERT_FALSE(t.GetCachedReader().IsOutOfBounds());
    }
    EXPECT_EQ(fresh.m_NavMeshTiles[0].m_MeshData.get_memory_label(), kMemAI);
    EXPECT_EQ(fresh.m_Heightmaps.get_memory_label(), kMemAI);
    // The label also reaches arrays nested in elements that the read itself created.
    EXPECT_EQ(fresh.m_HeightMeshes[0].m_Vertices.get_memory_label(), kMemAI);
    EXPECT_EQ(held.m_NavMeshTiles[0].m_MeshData.get_memory_label(), kMemDynamicArray);
    EXPECT_EQ(held.m_Heightmaps.get_memory_label(), kMemDynamicArray);
}

// Records the IDs in the order they are asked for and answers with id + 1000, so a reference that
// was written back can be told from an untouched one: 17 becomes 1017.
class CollectIDs : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id + 1000;
    }
    std::vector<int32_t> seen;
};

TEST(NavMeshDataTransfer, TheReferencePassSeesOneReferencePerHeightmap)
{
    NavMeshData data;
    FillSample(data);
    CollectIDs ids;
    RemapReferencesTransfer remap(ids, true);
    remap.TransferRoot(data, "NavMeshData");
    // Exactly two IDs in array order: the heightmaps' terrain references are the only ones the
    // pass finds in the whole asset.
    EXPECT_EQ(ids.seen, (std::vector<int32_t>{17, -23}));
    EXPECT_EQ(data.m_Heightmaps[0].terrainData.instanceID, 1017);
}

TEST(NavMeshDataTransfer, TheFieldTreeNamesTheStoredTypes)
{
    // Left empty on purpose: the tree has to describe the element types of arrays that hold no
    // elements.
    NavMeshData data;
    TypeTree tree = TreeOf(data);
    std::string text;
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.NodeAt(i);
        // Joins each node as "name:type ", which lets one search string such as
        // terrainData:PPtr<Object> check a name together with its type.
        text += std::string(tree.DecodeString(node.nameOffset)) + ":" + tree.DecodeString(node.typeNameOffset) + " ";
    }
    for (const char* expected :
         {"m_NavMeshTiles", "NavMeshTileData", "m_MeshData", "UInt8", "NavMeshParams", "terrainData:PPtr<Object>",
          "m_FileID", "m_PathID", "HeightMeshBVNode", "AutoOffMeshLinkData", "m_LinkDirection"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // The asset's own Vector3f carry the meta flag, inside arrays too
    // (m_Vertices' elements); the bounds are the engine's AABB.
    int vectors = 0;
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.NodeAt(i);
        const std::string name = tree.DecodeString(node.nameOffset);
        if (std::string(tree.DecodeString(node.typeNameOffset)) != "Vector3f" || name == "m_Center" ||
            name == "m_Extent")
            continue;
        ++vectors;
        EXPECT_NE(node.metaFlags & kNavVector3MetaFlag, 0u) << tree.DecodeString(node.nameOffset);
    }
    // Also guards the loop above, which would pass without checking anything if no vector were
    // found.
    EXPECT_GE(vectors, 6); // position, data, min, max, m_Start, m_End
}

// Tile size, height, radius and climb decide whether two bakes match; the cell size is ignored. A
// radius of 0.500005 is 5e-6 off and still equal, while a tile size of 32.001 is 1e-3 off and is
// not.
TEST(NavMeshParamsCompare, TheFirstFourMustAgreeWithin1e5)
{
    const NavMeshParams base = {32.0f, 2.0f, 0.5f, 0.4f, 0.2f};
    struct Case
    {
        const char* name;
        NavMeshParams other;
        bool same;
    };
    const Case cases[] = {
        {"equal", base, true},
        {"another cell size", {32.0f, 2.0f, 0.5f, 0.4f, 0.7f}, true},
        {"radius within 1e-5", {32.0f, 2.0f, 0.500005f, 0.4f, 0.2f}, true},
        {"tile size", {32.001f, 2.0f, 0.5f, 0.4f, 0.2f}, false},
        {"height", {32.0f, 2.1f, 0.5f, 0.4f, 0.2f}, false},
        {"climb", {32.0f, 2.0f, 0.5f, 0.45f, 0.2f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameBakeSettings(base, c.other), c.same) << c.name;
}

// ---- settings ------------------------------------------------------------

void FillAreas(NavMeshProjectSettings& s)
{
    // Each area gets its own name and cost, so an entry that was shifted or overwritten shows up:
    // area 31 is "Area31" with cost 31.5.
    for (int i = 0; i < kNavAreaCount; ++i)
    {
        s.m_Areas[i].name = "Area" + std::to_string(i);
        s.m_Areas[i].cost = float(i) + 0.5f;
    }
}

TEST(NavMeshSettingsTransfer, AreaZeroNamedDefaultBecomesWalkableInEveryTransfer)
{
    NavMeshProjectSettings stored;
    FillAreas(stored);
    stored.m_Areas[0].name = "Default";
    // The same name at another index, to show that the renaming depends on the index being 0 and
    // not on the name alone.
    stored.m_Areas[3].name = "Default";
    dynamic_array<uint8_t> bytes = Write(stored); // the writer renames too
    EXPECT_EQ(stored.m_Areas[0].name, "Walkable");
    // The write has renamed the object itself, so the name is set back; otherwise building the
    // tree would have nothing left to rename.
    stored.m_Areas[0].name = "Default";
    TypeTree tree = TreeOf(stored);
    EXPECT_EQ(stored.m_Areas[0].name, "Walkable");
    stored.m_Areas[0].name = "Default";
    bytes = Write(stored);
    // Put "Default" back into the stored bytes: area 0's name follows the count.
    std::memcpy(bytes.data() + 8, "Default", 7);
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    for (Reader reader : kReaders)
    {
        NavMeshProjectSettings copy;
        bool swaps = reader == kSwapped || reader == kConvertingSwapped;
        ASSERT_TRUE(Read(swaps ? swapped : bytes, &tree, reader, copy)) << int(reader);
        EXPECT_EQ(copy.m_Areas[0].name, "Walkable") << int(reader);
        EXPECT_EQ(copy.m_Areas[3].name, "Default") << int(reader);
        // The last entry lies behind 31 names of differing lengths, so one wrong padding on the
        // way would spoil this cost.
        EXPECT_EQ(copy.m_Areas[31].cost, 31.5f) << int(reader);
        EXPECT_EQ(copy.m_Areas[7].name, "Area7") << int(reader);
    }
}

// Traces the first entry: the count 32 at byte 0, the length 5 at 4, "Water" at 8 to 12, zeros at
// 13 to 15 and the cost at 16.
TEST(NavMeshSettingsTransfer, NamesAreLengthBytesAndPadding)
{
    NavMeshProjectSettings s;
    FillAreas(s);
    s.m_Areas[0].name = "Water";
    s.m_Areas[0].cost = 3.0f;
    dynamic_array<uint8_t> bytes = Write(s);
    EXPECT_EQ(Int32At(bytes, 0), 32);
    EXPECT_EQ(Int32At(bytes, 4), 5);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 8, "Water\0\0\0", 8));
    float cost;
    std::memcpy(&cost, bytes.data() + 16, 4);
    EXPECT_EQ(cost, 3.0f);
}

// A stored table of another length, written through a vector.
struct StoredAreaTable
{
    std::vector<NavMeshAreaData> areas;
    // Answers with the settings' type name, so the bytes and the tree are stored under the name
    // that the reading side uses.
    static const char* GetTypeString() { return "NavMeshProjectSettings"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(areas, "areas");
    }
};

// Stores the settings' type name without a single field, which gives an empty stream and a tree
// that has no areas.
struct NoAreas
{
    static const char* GetTypeString() { return "NavMeshProjectSettings"; }
    template <class TF> void Transfer(TF&) {}
};

// The table in memory keeps its fixed 32 entries. From 40 stored ones the first 32 are taken; from
// 20 stored ones entries 0 to 19 are replaced and 20 to 31 keep what they held.
TEST(NavMeshSettingsTransfer, StoredTablesLongerOrShorterThan32)
{
    struct Case
    {
        int stored;
    };
    for (Case c : {Case{40}, Case{20}})
    {
        StoredAreaTable table;
        for (int i = 0; i < c.stored; ++i)
            table.areas.push_back(NavMeshAreaData{"Stored" + std::to_string(i), float(100 + i)});
        dynamic_array<uint8_t> bytes = Write(table);
        TypeTree tree = TreeOf(table);
        for (Reader reader : {kPlain, kConverting})
        {
            NavMeshProjectSettings held;
    FillAreas(held);
            ASSERT_TRUE(Read(bytes, &tree, reader, held));
            EXPECT_EQ(held.m_Areas[0].name, "Stored0");
            int copied = c.stored < 32 ? c.stored : 32;
            EXPECT_EQ(held.m_Areas[copied - 1].name, "Stored" + std::to_string(copied - 1));
            // With 40 stored, entry 31 gets 100 + 31 = 131. With 20 stored, it keeps 31.5 from
            // FillAreas.
            EXPECT_EQ(held.m_Areas[31].cost, c.stored >= 32 ? 131.0f : 31.5f) << c.stored;
            if (c.stored < 32)
            {
                EXPECT_EQ(held.m_Areas[c.stored].name, "Area" + std::to_string(c.stored));
            }
        }
    }
}

TEST(NavMeshSettingsTransfer, AbsentAreasLeaveTheTableAndTheSceneReferenceIsOne)
{
    NoAreas nothing;
    dynamic_array<uint8_t> bytes = Write(nothing);
    TypeTree tree = TreeOf(nothing);
    NavMeshProjectSettings held;
    FillAreas(held);
    // Only the converting reader can do this, since the tree tells it that the field is absent. A
    // plain reader would look for a count in an empty stream.
    ASSERT_TRUE(Read(bytes, &tree, kConverting, held));
    EXPECT_EQ(held.m_Areas[5].name, "Area5");

    NavMeshSettings scene;
    scene.m_NavMeshData = PPtr<NavMeshData>(42);
    dynamic_array<uint8_t> written = Write(scene);
    // The scene settings store a single reference of 12 bytes, with the ID 42 in the first four.
    EXPECT_EQ(written.size(), 12u);
    EXPECT_EQ(Int32At(written, 0), 42);
    CollectIDs ids;
    RemapReferencesTransfer remap(ids, true);
    remap.TransferRoot(scene, "NavMeshSettings");
    EXPECT_EQ(ids.seen, (std::vector<int32_t>{42}));
    EXPECT_EQ(scene.m_NavMeshData.GetInstanceID(), 1042);
}
} // namespace
