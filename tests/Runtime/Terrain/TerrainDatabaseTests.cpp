// The splat and detail databases and the tree store: stored forms in every
// reader, array resizing, the version-1 prototype upgrade, and the repairs
// of invalid detail layers and trees.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeStore.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

// Objects holding one database each, so their records go through every reader.
class SplatHolder : public Object
{
    DECLARE_OBJECT_CLASS(SplatHolder)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit SplatHolder(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode)
    {
    }
    // The database is the one thing transferred, so the written buffer begins with its first byte
    // and holds nothing of the holder itself. The size check and the offsets in the tests depend
    // on this.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splat, "m_SplatDatabase");
    }
    SplatDatabase m_Splat;
};
IMPLEMENT_OBJECT_SERIALIZE(SplatHolder)

class DetailHolder : public Object
{
    DECLARE_OBJECT_CLASS(DetailHolder)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit DetailHolder(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Object(label, mode)
    {
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The tree store is not transferred here under a name of its own. Its prototypes and
        // instances travel inside the detail database, which reaches them through the pointer it
        // is given below.
        transfer.Transfer(m_Detail, "m_DetailDatabase");
    }
    // Members are constructed in declaration order and destroyed in reverse, so the store has to
    // stay above the database that keeps its address.
    TreeStore m_Trees{this};
    DetailDatabase m_Detail{this, &m_Trees};
};
IMPLEMENT_OBJECT_SERIALIZE(DetailHolder)

namespace
{
// Gives each test a fresh object world that knows the two holder classes. Hierarchies are
// destroyed first at the end, then the remaining objects, and the world is closed last.
class TerrainDatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        RegisterObjectClass<SplatHolder, Object>("SplatHolder", "", 4311, false);
        RegisterObjectClass<DetailHolder, Object>("DetailHolder", "", 4312, false);
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
};

// Writes the object in its stored form with flags 0 and returns the raw bytes, which the tests
// measure, compare or feed back to a reader.
template <class T> dynamic_array<uint8_t> Bytes(T& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(object, bytes, 0);
    return bytes;
}

// Copies four bytes instead of casting the pointer, since an offset need not be aligned for an
// int. The caller must keep at + 4 within the buffer; there is no bounds check.
int32_t IntAt(const dynamic_array<uint8_t>& bytes, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Builds a patch whose counts show where they came from: the layer's position times 10 plus the
// sample number modulo 10. With 2 samples a side, the layer at position 1 gets 10, 11, 12, 13,
// whatever its layer index is. Counts lie layer after layer, samples x samples for each.
DetailPatch MakePatch(std::vector<uint8_t> layers, int samples)
{
    DetailPatch patch;
    patch.bounds = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    patch.layerIndices = layers;
    for (size_t l = 0; l < layers.size(); ++l)
        for (int k = 0; k < samples * samples; ++k)
            patch.numberOfObjects.push_back(uint8_t(l * 10 + k % 10));
    return patch;
}
} // namespace

TEST_F(TerrainDatabaseTest, EmptySplatDatabaseWrites24BytesAndPrototypesRoundTrip)
{
    SplatHolder* holder = NewTestObject<SplatHolder>();
    const dynamic_array<uint8_t> bytes = Bytes(*holder);
    const uint8_t expect[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0, 0};
    // The size is asserted first, so the comparison of 24 bytes cannot run past a shorter buffer.
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(std::memcmp(bytes.data(), expect, 24), 0);

    SplatDatabase& splat = holder->m_Splat;
    // Splat 0 keeps its defaults and splat 1 is changed, so the round trip checks both, and a
    // mix-up between the two elements shows.
    splat.m_Splats.resize(2);
    splat.m_Splats[1].tileSize = Vector2f(3, 4);
    splat.m_Splats[1].specularMetallic = Vector4f(0.1f, 0.2f, 0.3f, 0.4f);
    splat.m_Splats[1].smoothness = 0.75f;
    splat.m_AlphaTextures.resize(1);
    splat.m_AlphamapResolution = 256;
    splat.m_MaterialRequiresSmoothness = false;
    ExpectObjectRoundTrips<SplatHolder>(*holder,
                                        [](SplatHolder& copy, RoundTripReader)
                                        {
                                            ASSERT_EQ(copy.m_Splat.m_Splats.size(), 2u);
                                            EXPECT_EQ(copy.m_Splat.m_Splats[0].tileSize.x, 15.0f);
                                            EXPECT_EQ(copy.m_Splat.m_Splats[1].tileSize.y, 4.0f);
                                            // Exact float comparison is right here: the value is
                                            // stored and read back bit for bit, with no arithmetic
                                            // in between.
                                            EXPECT_EQ(copy.m_Splat.m_Splats[1].specularMetallic.w, 0.4f);
                                            EXPECT_EQ(copy.m_Splat.m_AlphamapResolution, 256);
                                            EXPECT_TRUE(copy.m_Splat.m_MaterialRequiresMetallic);
                                            EXPECT_FALSE(copy.m_Splat.m_MaterialRequiresSmoothness);
                                        });

    // The stored count wins both ways.
    for (size_t held : {5u, 0u})
    {
        SplatHolder* other = NewTestObject<SplatHolder>();
        // The receiving array starts with 5 or 0 elements while the buffer stores 2, so reading
        // has to shrink it once and grow it once. Elements left over from before must not survive.
        other->m_Splat.m_Splats.resize(held);
        dynamic_array<uint8_t> stored = Bytes(*holder);
        MemoryCacheReader reader(stored);
        StreamReadTransfer transfer(0);
        transfer.GetCachedReader().InitRead(reader, 0, stored.size());
        other->VirtualRedirectTransfer(transfer);
        EXPECT_EQ(other->m_Splat.m_Splats.size(), 2u);
        EXPECT_EQ(other->m_Splat.m_Splats[1].smoothness, 0.75f);
        DestroySingleObject(other);
    }
}

TEST_F(TerrainDatabaseTest, DetailPatchesPadTheirByteArrays)
{
    // The byte sizes are rounded up to a multiple of four. Three layers of 3 x 3 samples take 3
    // bytes, stored as 4, and 27 counts, stored as 28. Two layers of 8 x 8 take 2 bytes, stored as
    // 4, and 128 counts, which need no padding. An empty patch stores no bytes for either array.
    struct Case
    {
        std::vector<uint8_t> layers;
        int samples;
        size_t layerBytes, countBytes; // stored, padding included
    } cases[] = {{{0, 2, 1}, 3, 4, 28}, {{1, 0}, 8, 4, 128}, {{}, 8, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layers.size());
        DetailHolder* holder = NewTestObject<DetailHolder>();
        // Three prototypes cover the highest layer index used, 2, and give the value 3 that is
        // looked for after the patches.
        holder->m_Detail.m_DetailPrototypes.resize(3);
        holder->m_Detail.m_PatchSamples = c.samples;
        holder->m_Detail.m_Patches.push_back(MakePatch(c.layers, c.samples));
        const dynamic_array<uint8_t> bytes = Bytes(*holder);
        // Patch count, bounds, layer count and bytes, object count and bytes.
        EXPECT_EQ(IntAt(bytes, 0), 1);
        // The patch count takes 4 bytes and the bounds six floats, 24 bytes, so the layer count
        // sits at offset 28 and the layer bytes start at 32.
        EXPECT_EQ(IntAt(bytes, 28), int32_t(c.layers.size()));
        // The stored count is the unpadded one. In the first case it sits at 32 + 4 = 36 and reads
        // 27, though 28 bytes follow.
        EXPECT_EQ(IntAt(bytes, 32 + c.layerBytes), int32_t(c.layers.size() * c.samples * c.samples));
        // This offset proves the padding after the counts: in the first case 36 + 4 + 28 = 68.
        // Without the extra byte the prototype count would start at 67.
        EXPECT_EQ(IntAt(bytes, 36 + c.layerBytes + c.countBytes), 3); // the prototype count follows
        // Padding bytes must be zero. With three layers this looks at offset 35, with two at 34
        // and 35, and with none the loop does not run.
        for (size_t pad = c.layers.size(); pad < c.layerBytes; ++pad)
            EXPECT_EQ(bytes[32 + pad], 0);
        ExpectObjectRoundTrips<DetailHolder>(*holder,
                                             [&](DetailHolder& copy, RoundTripReader)
                                             {
                                                 ASSERT_EQ(copy.m_Detail.m_Patches.size(), 1u);
                                                 EXPECT_EQ(copy.m_Detail.m_Patches[0].layerIndices, c.layers);
                                                 EXPECT_EQ(copy.m_Detail.m_Patches[0].numberOfObjects,
                                                           holder->m_Detail.m_Patches[0].numberOfObjects);
                                                 EXPECT_EQ(copy.m_Detail.m_Patches[0].bounds.extent.z, 6.0f);
                                             });
    }
}

TEST_F(TerrainDatabaseTest, DatabaseWithTreesRoundTripsAndTreeInstancesTake36Bytes)
{
    DetailHolder* holder = NewTestObject<DetailHolder>();
    DetailDatabase& detail = holder->m_Detail;
    // These defaults are read before anything is changed, since the test overwrites other fields
    // of the same database further down.
    EXPECT_EQ(detail.WavingGrassTint.r, 0.7f);
    EXPECT_EQ(detail.m_PatchSamples, 8);
    const DetailPrototype fresh;
    EXPECT_EQ(fresh.healthyColor.g, 249.0f / 255.0f);
    EXPECT_EQ(fresh.renderMode, 2);
    detail.m_DetailPrototypes.resize(1);
    detail.m_DetailPrototypes[0].maxHeight = 7;
    detail.m_RandomRotations.push_back(Vector3f(1, 2, 3));
    detail.m_WavingGrassSpeed = 0.25f;
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0.25f, 0.125f);
    tree.widthScale = 2;
    tree.color = ColorRGBA32(1, 2, 3, 4);
    tree.lightmapColor = ColorRGBA32(5, 6, 7, 8);
    tree.index = 0;
    holder->m_Trees.m_TreeInstances = {tree, tree};
    holder->m_Trees.m_TreePrototypes.resize(1);
    holder->m_Trees.m_TreePrototypes[0].bendFactor = 3;
    const dynamic_array<uint8_t> withTrees = Bytes(*holder);
    // Dropping one of two equal trees and writing again isolates the size of one instance, as
    // everything else in the two buffers is the same and cancels out. The tree is put back
    // afterwards for the round trip.
    holder->m_Trees.m_TreeInstances.pop_back();
    EXPECT_EQ(withTrees.size() - Bytes(*holder).size(), 36u);
    holder->m_Trees.m_TreeInstances.push_back(tree);
    ExpectObjectRoundTrips<DetailHolder>(*holder,
                                         [](DetailHolder& copy, RoundTripReader)
                                         {
                                             EXPECT_EQ(copy.m_Detail.m_DetailPrototypes.at(0).maxHeight, 7.0f);
                                             EXPECT_EQ(copy.m_Detail.m_RandomRotations.at(0).z, 3.0f);
                                             EXPECT_EQ(copy.m_Detail.m_WavingGrassSpeed, 0.25f);
                                             ASSERT_EQ(copy.m_Trees.m_TreeInstances.size(), 2u);
                                             // The packed colours keep their byte order in every reader.
                                             EXPECT_EQ(copy.m_Trees.m_TreeInstances[1].color, ColorRGBA32(1, 2, 3, 4));
                                             EXPECT_EQ(copy.m_Trees.m_TreeInstances[1].lightmapColor,
                                                       ColorRGBA32(5, 6, 7, 8));
                                             EXPECT_EQ(copy.m_Trees.m_TreePrototypes.at(0).bendFactor, 3.0f);
                                             // The current version does not mark the trees as old
                                             // data; the version-one test below covers the other
                                             // outcome.
                                             EXPECT_FALSE(copy.m_Trees.m_OldData);
                                         });
}

TEST_F(TerrainDatabaseTest, VersionOnePrototypesTakeTheMeshFlagFromTheirReference)
{
    GameObject* prefab = MakeTestGameObject("Grass");
    DetailHolder* holder = NewTestObject<DetailHolder>();
    holder->m_Detail.m_DetailPrototypes.resize(2);
    // Both flags contradict their references on purpose: set with a null reference, clear with a
    // real one. An upgrade that does nothing, or sets one fixed value, therefore fails.
    holder->m_Detail.m_DetailPrototypes[0].usePrototypeMesh = 1; // null reference
    holder->m_Detail.m_DetailPrototypes[1].prototype = PPtr<GameObject>(prefab->GetInstanceID());
    holder->m_Detail.m_DetailPrototypes[1].usePrototypeMesh = 0;
    const dynamic_array<uint8_t> bytes = Bytes(*holder);
    TypeTree tree;
    BuildTypeTree(*holder, tree, 0);
    // Every record of the stored tree at version 1: the prototypes and the database.
    for (int version : {2, 1})
    {
        SCOPED_TRACE(version);
        // Only the version numbers in the type tree are rewritten. Both passes read the same
        // bytes, so a difference in the result can come only from the version.
        for (TypeTreeNode& node : tree.Nodes())
            if (node.version == 2 || node.version == 1)
                node.version = int16_t(version);
        DetailHolder* copy = NewTestObject<DetailHolder>();
        MemoryCacheReader cache(bytes);
        // This reader follows the stored type tree passed to it, which is how the altered version
        // reaches the Transfer code.
        ConvertingReadTransfer transfer(cache, 0, bytes.size(), tree.Root(), 0);
        copy->VirtualRedirectTransfer(transfer);
        ASSERT_EQ(copy->m_Detail.m_DetailPrototypes.size(), 2u);
        // At version 2 the stored flags 1 and 0 come back unchanged. At version 1 they are
        // replaced by whether a prototype is referenced: 0 for the null reference, 1 for the
        // prefab.
        EXPECT_EQ(copy->m_Detail.m_DetailPrototypes[0].usePrototypeMesh, version == 1 ? 0 : 1);
        EXPECT_EQ(copy->m_Detail.m_DetailPrototypes[1].usePrototypeMesh, version == 1 ? 1 : 0);
        EXPECT_EQ(copy->m_Trees.m_OldData, version == 1);
        DestroySingleObject(copy);
    }
}

TEST_F(TerrainDatabaseTest, InvalidDetailLayersGoWithTheirCounts)
{
    DetailHolder* holder = NewTestObject<DetailHolder>();
    DetailDatabase& detail = holder->m_Detail;
    // Two prototypes make 0 and 1 the valid layer indices, so 5, 9 and the second 5 have to go
    // from the first patch.
    detail.m_DetailPrototypes.resize(2);
    detail.m_PatchSamples = 2;
    detail.m_Patches.push_back(MakePatch({5, 1, 9, 5}, 2));
    detail.m_Patches.push_back(MakePatch({0}, 2));
    LogCapture log;
    detail.RemoveInvalidLayers();
    EXPECT_EQ(detail.m_Patches[0].layerIndices, (std::vector<uint8_t>{1}));
    // The surviving layer stood at position 1, so its counts are 10 to 13. They move to the front
    // together with it; counts from 0, 20 or 30 upwards would belong to a removed layer.
    EXPECT_EQ(detail.m_Patches[0].numberOfObjects, (std::vector<uint8_t>{10, 11, 12, 13}));
    EXPECT_EQ(detail.m_Patches[1].numberOfObjects.size(), 4u);
    // Layer 5 occurs twice but is reported once, so there are two messages for three removed
    // layers, in the order the layers were met.
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Detail removed: invalid detail layer 5");
    EXPECT_EQ(log.Entries()[1].message, "Detail removed: invalid detail layer 9");

    // A vast stored sample count with few stored counts never grows the array.
    detail.m_PatchSamples = 40000;
    // The patch holds two counts, one per layer, while 40000 x 40000 samples would call for 1.6
    // billion per layer. The repair has to go by the counts present and not by the sample setting.
    detail.m_Patches.assign(1, MakePatch({7, 0}, 1));
    detail.RemoveInvalidLayers();
    EXPECT_EQ(detail.m_Patches[0].layerIndices, (std::vector<uint8_t>{0}));
    EXPECT_LE(detail.m_Patches[0].numberOfObjects.size(), 2u);
}

TEST_F(TerrainDatabaseTest, TreeValidationClampsAndRemoves)
{
    TreeStore store;
    store.m_TreePrototypes.resize(3);
    TreeInstance t;
    // x lies below the range, y above it and z inside, so one tree tests both clamps, to 0 and 1,
    // and a value that must stay exactly as it was.
    t.position = Vector3f(-0.5f, 2, 0.3f);
    t.index = 1;
    store.m_TreeInstances.push_back(t);
    // With three prototypes the valid indices are 0 to 2. The two 7s and the -1 are removed, and
    // the tree with index 2 stays.
    for (int index : {7, -1, 7, 2})
    {
        t.index = index;
        store.m_TreeInstances.push_back(t);
    }
    // A NaN fails every ordered comparison, so a clamp written as two plain comparisons could let
    // it through. It is expected to become 0, and the tree is kept.
    t.position = Vector3f(NAN, 0.5f, 0.5f);
    t.index = 0;
    store.m_TreeInstances.push_back(t);
    LogCapture log;
    store.ValidateTrees();
    // Six trees go in: indices 1, 7, -1, 7, 2 and 0. Those with 1, 2 and 0 remain, in their
    // original order.
    ASSERT_EQ(store.m_TreeInstances.size(), 3u);
    EXPECT_EQ(store.m_TreeInstances[0].position.x, 0.0f);
    EXPECT_EQ(store.m_TreeInstances[0].position.y, 1.0f);
    EXPECT_EQ(store.m_TreeInstances[0].position.z, 0.3f);
    EXPECT_EQ(store.m_TreeInstances[1].index, 2);
    EXPECT_EQ(store.m_TreeInstances[2].position.x, 0.0f);
    // The two trees with prototype 7 share one message, and the tree with index -1 leaves no
    // entry.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Tree removed: invalid prototype 7");
}

TEST_F(TerrainDatabaseTest, RefreshReportsMissingPrefabsAndNotifies)
{
    // A static local can be used in the lambda below without a capture. It keeps just the flags of
    // the latest notification.
    static int notified = 0;
    GameObject* prefab = MakeTestGameObject("Tree");
    prefab->GetTransform()->SetLocalScale(Vector3f(2, 3, 4));
    TreeStore store;
    store.SetNotifier([](Object*, int flags) { notified = flags; });
    store.m_TreePrototypes.resize(2);
    store.m_TreePrototypes[1].prefab = PPtr<GameObject>(prefab->GetInstanceID());
    LogCapture log;
    store.RefreshPrototypes();
    // A record exists for each prototype, even one that cannot be used, so a tree's prototype
    // index also fits the record list.
    ASSERT_EQ(store.m_Records.size(), 2u);
    EXPECT_EQ(log.Count("A tree couldn't be loaded because the prefab is missing."), 1u);
    EXPECT_EQ(store.m_Records[0].kind, kTreePrototypeInvalid);
    EXPECT_EQ(store.m_Records[1].prefab, prefab->GetInstanceID());
    // A prefab with nothing to draw is set up no further (TreePrototypeTests).
    EXPECT_EQ(store.m_Records[1].kind, kTreePrototypeInvalid);
    EXPECT_EQ(log.Count("The tree Tree couldn't be instanced because the prefab contains no valid mesh renderer."), 1u);
    EXPECT_EQ(notified, 8);
}
