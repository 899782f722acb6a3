// The renderer block every renderer stores: small modes truncated to their
// bit widths, absent fields kept, alignment, round trips through every
// reader, and the order in which references are offered for remapping.

#include <cstdio>
#include <cstring>

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Renderers/Scene/SceneTestSupport.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The stored form of a mesh renderer with raw small-mode bytes; with
// `motionVectors` false the field is left out of the type tree.
struct StoredRendererBlock
{
    // This switch is not stored itself. Both the bytes and the type tree are produced through
    // Transfer, so clearing it drops the field from the two together and they still agree.
    bool motionVectors = true;
    PPtr<GameObject> gameObject;
    bool enabled = true;
    uint8_t cast = 1, receive = 1, motion = 1, lightProbes = 1, reflectionProbes = 1;
    // With 0xFFFF as the default in both slots, a test that sets neither stores the largest 16-bit
    // value rather than index 0.
    uint16_t lightmap = 0xFFFF, lightmapDynamic = 0xFFFF;
    Vector4f st{1, 1, 0, 0}, stDynamic{1, 1, 0, 0};
    dynamic_array<PPtr<Material>> materials{kMemTempAlloc};
    StaticBatchInfo batch;
    PPtr<Transform> root, anchor;
    PPtr<GameObject> volume;
    int32_t sortingLayer = 0;
    int16_t sortingOrder = 0;
    PPtr<Mesh> additional;

    static const char* GetTypeString() { return "MeshRenderer"; }
    // The calls follow the order in which the renderer reads its own block. StreamRead passes no
    // type tree, so a field moved, added or resized here would shift every later one. Only
    // ConvertingRead, which hands over a tree, can take a block with a field left out.
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(gameObject, "m_GameObject");
        t.Transfer(enabled, "m_Enabled");
        t.Transfer(cast, "m_CastShadows");
        t.Transfer(receive, "m_ReceiveShadows");
        if (motionVectors)
            t.Transfer(motion, "m_MotionVectors");
        t.Transfer(lightProbes, "m_LightProbeUsage");
        t.Transfer(reflectionProbes, "m_ReflectionProbeUsage");
        // The object reference takes 12 bytes and the six one-byte fields bring the offset to 18,
        // so two bytes of padding put the lightmap index at 20. Without the motion field the
        // offset is 17 and the padding is three bytes.
        t.Align();
        t.Transfer(lightmap, "m_LightmapIndex");
        t.Transfer(lightmapDynamic, "m_LightmapIndexDynamic");
        t.Transfer(st, "m_LightmapTilingOffset");
        t.Transfer(stDynamic, "m_LightmapTilingOffsetDynamic");
        t.Transfer(materials, "m_Materials");
        t.Transfer(batch, "m_StaticBatchInfo");
        t.Transfer(root, "m_StaticBatchRoot");
        t.Transfer(anchor, "m_ProbeAnchor");
        t.Transfer(volume, "m_LightProbeVolumeOverride");
        t.Align();
        t.Transfer(sortingLayer, "m_SortingLayerID");
        t.Transfer(sortingOrder, "m_SortingOrder");
        // The sorting order is 16 bits wide, so this pads two bytes before the next reference.
        t.Align();
        t.Transfer(additional, "m_AdditionalVertexStreams");
    }
};

// Writes the block as the root object into a memory buffer. The writer is completed before the
// buffer is returned, since callers take the stored size from bytes.size().
dynamic_array<uint8_t> Write(StoredRendererBlock& stored)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(stored, "MeshRenderer");
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads the bytes straight into the renderer with no description of their layout, so the block
// must hold every field in the renderer's own order.
void StreamRead(MeshRenderer& r, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    StreamReadTransfer reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    r.VirtualRedirectTransfer(reader);
}

// Reads through a type tree built from the same block that wrote the bytes. The tree tells the
// reader which fields exist, so a block without its motion field can still be read.
void ConvertingRead(MeshRenderer& r, StoredRendererBlock& stored)
{
    dynamic_array<uint8_t> bytes = Write(stored);
    TypeTree tree;
    BuildTypeTreeOf(stored, "MeshRenderer", tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    r.VirtualRedirectTransfer(transfer);
}

// "name type flags" of every node, depth first.
void Describe(TypeTreeIterator it, std::string& out)
{
    // Siblings are walked by the loop and children by recursion, so a parent's line comes before
    // those of its children.
    for (; it; it = it.NextSibling())
    {
        char flags[16];
        // Hex without a prefix, the form in which the type tree test spells its expected flags.
        std::snprintf(flags, sizeof flags, "%x", it.Node().metaFlags);
        out += std::string(it.Name()) + " " + it.TypeName() + " " + flags + "\n";
        Describe(it.FirstChild(), out);
    }
}

// Records each id offered with the flags in force at that moment, and returns the id unchanged, so
// the renderer keeps its references while the visit order is observed.
struct RecordingFunctor : GenerateIDFunctor
{
    std::vector<std::pair<int32_t, uint32_t>> visits;
    int32_t GenerateInstanceID(int32_t id, uint32_t flags) override
    {
        visits.emplace_back(id, flags);
        return id;
    }
};
} // namespace

// An alias for the shared fixture, which gives these tests their own suite name.
typedef RendererSceneTest RendererBlock;

// Stores mode bytes too large for their fields and checks that only the low bits survive: two bits
// for cast shadows, motion vectors and light probes, one bit for receive shadows.
TEST_F(RendererBlock, SmallModesAreTruncatedToTheirBitWidths)
{
    struct Case
    {
        uint8_t cast, receive, motion;
        int wantCast, wantMotion;
        bool wantReceive;
    };
    // In the first case cast 5 (binary 101) keeps 01, which is 1, and receive 2 (binary 10) keeps
    // 0, which is false. In the second, motion 6 (binary 110) keeps 10, which is 2.
    const Case cases[] = {{5, 2, 1, 1, 1, false}, {2, 3, 6, 2, 2, true}, {0, 0, 7, 0, 3, false}};
    for (const Case& c : cases)
    {
        StoredRendererBlock stored;
        stored.cast = c.cast;
        stored.receive = c.receive;
        stored.motion = c.motion;
        // Binary 110 keeps its low two bits, so every case expects 2.
        stored.lightProbes = 6;
        dynamic_array<uint8_t> bytes = Write(stored);
        MeshRenderer* r = NewTestObject<MeshRenderer>();
        StreamRead(*r, bytes);
        EXPECT_EQ(r->GetCastShadows(), c.wantCast);
        EXPECT_EQ(r->GetReceiveShadows(), c.wantReceive);
        EXPECT_EQ(r->GetMotionVectors(), c.wantMotion);
        EXPECT_EQ(r->GetLightProbeUsage(), 2);
        // Only the five fields' bits change.
        EXPECT_EQ(r->GetRendererType(), int(kRendererMesh));
        // The first mask has nine bits set, room for the five truncated fields, and the second
        // leaves out the low six bits. Anything set elsewhere would mean that an oversized byte
        // had spilled into a neighbouring flag.
        EXPECT_EQ(r->GetFlags() & ~uint32_t(0x3cdc0 | 0x3f), 0u);
        DestroySingleObject(r);
    }
}

TEST_F(RendererBlock, AbsentFieldKeepsTheCurrentValue)
{
    MeshRenderer* r = NewTestObject<MeshRenderer>();
    // The value 2 differs from the 1 held by the stored block, so a reader that wrote the block's
    // value over it would be noticed.
    r->SetMotionVectors(2);
    StoredRendererBlock stored;
    stored.motionVectors = false;
    stored.cast = 0;
    ConvertingRead(*r, stored);
    EXPECT_EQ(r->GetMotionVectors(), 2);
    // The stored 0 arrives, which shows that the block was read and that only the absent field was
    // passed over.
    EXPECT_EQ(r->GetCastShadows(), 0);
}

TEST_F(RendererBlock, EveryReaderReproducesTheFieldsAndAlignsAfterTheModes)
{
    GameObject* go = MakeRendererObject("Block");
    MeshRenderer* r = RendererOf(go);
    Material* a = MakeMaterial();
    r->SetMaterialCount(2);
    // Only slot 1 is filled, so the list has to come back with its length and positions intact,
    // including the slot that was not set.
    r->SetMaterial(a->GetInstanceID(), 1);
    r->SetCastShadows(2);
    r->SetReceiveShadows(false);
    r->SetLightmapIndex(7, 0);
    r->SetLightmapIndex(3, 1);
    r->SetLightmapST(Vector4f(2, 3, 0.5f, 0.25f), 1);
    r->SetSortingOrder(-4);
    r->SetStaticBatchInfo(1, 1);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*r, bytes, 0);
    // m_GameObject (12), six mode bytes, two bytes of padding.
    uint16_t lightmap = 0;
    // Without the padding after the modes the index would sit at offset 18, and these two bytes
    // would not read as 7.
    std::memcpy(&lightmap, bytes.data() + 20, 2);
    EXPECT_EQ(lightmap, 7);

    // The checks run on each copy the helper hands back, so all values above were chosen to be
    // told apart: 7 and 3 for the two lightmap indices, for example.
    ExpectObjectRoundTrips<MeshRenderer>(*r, [&](MeshRenderer& copy, RoundTripReader)
    {
        EXPECT_EQ(copy.GetCastShadows(), 2);
        EXPECT_FALSE(copy.GetReceiveShadows());
        EXPECT_EQ(copy.GetLightmapIndex(0), 7);
        EXPECT_EQ(copy.GetLightmapIndex(1), 3);
        EXPECT_EQ(copy.GetLightmapST(1), Vector4f(2, 3, 0.5f, 0.25f));
        // A wrong count ends the checks for this copy, before slot 1 is looked up.
        ASSERT_EQ(copy.GetMaterialCount(), 2);
        EXPECT_EQ(copy.GetMaterial(1), a->GetInstanceID());
        EXPECT_EQ(copy.GetSortingOrder(), -4);
        EXPECT_EQ(copy.GetStaticBatchInfo().firstSubMesh, 1);
    });
}

// A newly made renderer has no materials, and the empty list must survive each reader as a count
// of zero.
TEST_F(RendererBlock, EmptyMaterialListIsACountOfZero)
{
    MeshRenderer* r = NewTestObject<MeshRenderer>();
    ExpectObjectRoundTrips<MeshRenderer>(*r, [](MeshRenderer& copy, RoundTripReader)
                                         { EXPECT_EQ(copy.GetMaterialCount(), 0); });
}

TEST_F(RendererBlock, RemappingOffersMaterialsBeforeTheStaticBatchRoot)
{
    GameObject* go = MakeRendererObject("Remap");
    MeshRenderer* r = RendererOf(go);
    Material* a = MakeMaterial();
    Material* b = MakeMaterial();
    r->SetMaterialCount(2);
    r->SetMaterial(a->GetInstanceID(), 0);
    r->SetMaterial(b->GetInstanceID(), 1);
    // The ids 1001 to 1004 are plain numbers rather than ids of objects made here, so each
    // reference can be recognised by its value in the recorded order.
    r->SetStaticBatchRoot(1001);
    r->SetProbeAnchor(1002);
    r->SetLightProbeVolumeOverride(1003);
    r->SetAdditionalVertexStreams(1004);
    RecordingFunctor functor;
    RemapReferencesTransfer remap(functor, true);
    r->VirtualRedirectTransfer(remap);
    std::vector<int32_t> order;
    for (auto& v : functor.visits)
        order.push_back(v.first);
    EXPECT_EQ(order, (std::vector<int32_t>{go->GetInstanceID(), a->GetInstanceID(), b->GetInstanceID(), 1001, 1002,
                                           1003, 1004}));
    // Visits 0 to 2 are the game object and the two materials, so index 3 is the static batch root
    // and index 4 the probe anchor. The anchor's clear bit shows that the flag is taken off again
    // after the root.
    EXPECT_EQ(functor.visits[3].second & 1u, 1u); // the root is visited with 0x1 pushed
    EXPECT_EQ(functor.visits[4].second & 1u, 0u);
}

TEST_F(RendererBlock, TypeTreeNamesTypesAndFlags)
{
    MeshRenderer* r = NewTestObject<MeshRenderer>();
    TypeTree tree;
    BuildTypeTree(*r, tree, 0);
    std::string dump;
    Describe(tree.Root(), dump);
    // Each string ends in a newline so that the flags must match to their last digit. The fields
    // showing 4000 or 4001 are those followed by an Align call in StoredRendererBlock, so these
    // entries also pin down where padding belongs.
    for (const char* expected :
         {"m_Enabled bool 1\n", "m_CastShadows UInt8 0\n", "m_ReceiveShadows UInt8 100\n",
          "m_ReflectionProbeUsage UInt8 4000\n", "m_LightmapIndex UInt16 800001\n",
          "m_LightmapTilingOffset Vector4f a00001\n", "m_Materials vector 0\n", "data PPtr<Material> 0\n",
          "m_StaticBatchInfo StaticBatchInfo 1\n", "firstSubMesh UInt16 1\n", "m_StaticBatchRoot PPtr<Transform> 1\n",
          "m_LightProbeVolumeOverride PPtr<GameObject> 4000\n", "m_SortingLayerID int 1\n",
          "m_SortingOrder SInt16 4001\n"})
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << dump;
}
