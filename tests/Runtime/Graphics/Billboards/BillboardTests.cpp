/*
 * Checks how billboard outlines get from shared asset data into recorded draws, how that data is
 * read from old or broken streams, and which shader values a camera sets. Most tests build an
 * asset, wrap its shared data in instances that point at it, and hand those to the planner or the
 * batch draw; the vertices and indices are then read back from the recording device. The node test
 * goes through a renderer instead, whose node keeps a reference to the data until its cleanup
 * function runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Billboard.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/RenderLoops/BillboardCameraHook.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "tests/Runtime/Graphics/GraphicsTestWorld.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfxthreaded/HeldThreadedDevice.h"

namespace
{
// Adds the billboard classes to the shared world and builds small outlines whose place in a
// recorded draw can be worked out by hand.
class BillboardTest : public GraphicsTestWorld
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the suite, before the per-test SetUp. The registry outlives a single
        // suite, so it is initialized only if nothing in the process has done so yet.
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
    }
    void RegisterClasses() override { RegisterBillboardClasses(); }

    // An asset of `vertexCount` outline vertices and the given indices.
    BillboardAsset* MakeAsset(int vertexCount, std::vector<uint16_t> indices, float width = 2, float height = 4)
    {
        BillboardAsset* a = NewTestObject<BillboardAsset>();
        // Writes go through MakeDataUnique, which gives the asset a block of its own if something
        // else still refers to the present one.
        SharedBillboardData& d = a->MakeDataUnique();
        d.width = width;
        d.height = height;
        d.bottom = 1;
        // x is i / vertexCount, so no two vertices of an outline share an x: of 5 vertices, number
        // 3 gets 0.6.
        for (int i = 0; i < vertexCount; ++i)
            d.vertices.push_back(Vector2f(float(i) / float(vertexCount), 0.5f));
        // Indices are taken as given, without a check against vertexCount; the test of refused
        // indices depends on this to build a broken outline.
        for (uint16_t i : indices)
            d.indices.push_back(i);
        d.imageTexCoords.push_back(Vector4f(0, 0, 0.5f, 0.5f));
        return a;
    }
    static BillboardInstance At(const SharedBillboardData& d, float x)
    {
        // The instance is given the address of the data, so the asset must keep that block alive
        // as long as the instance is used. Different x values tell instances apart in the recorded
        // vertices.
        return BillboardInstance{&d, Vector3f(x, 0, 0), {1, 2, 0.5f, 0}};
    }
    static const BillboardVertex& VertexAt(const RecordingDynamicVBO::Draw& draw, uint32_t vertex)
    {
        // Holds only for draws whose stride equals sizeof(BillboardVertex) and for vertex below
        // vertexCount; nothing is checked here.
        return *reinterpret_cast<const BillboardVertex*>(draw.vertices.data() + vertex * sizeof(BillboardVertex));
    }
};

// The version 1 layout of the asset, spelled out so that a test can produce old bytes. Rotation is
// a flag array beside the rectangles here, where the current data expresses it by sign.
struct BillboardVersion1
{
    std::string name = "Tree";
    float width = 2, bottom = 0, height = 3;
    dynamic_array<Vector4f> imageTexCoords{kMemTempAlloc};
    dynamic_array<bool> rotated{kMemTempAlloc};
    dynamic_array<Vector2f> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> indices{kMemTempAlloc};
    static const char* GetTypeString() { return "BillboardAsset"; }
    template <class TF> void Transfer(TF& t)
    {
        // The same Transfer feeds the stream writer and the type tree builder, so the bytes and
        // the tree that describes them agree on version, names and order.
        t.SetVersion(1);
        t.Transfer(name, "m_Name");
        t.Transfer(width, "width");
        t.Transfer(bottom, "bottom");
        t.Transfer(height, "height");
        t.Transfer(imageTexCoords, "imageTexCoords");
        t.Transfer(rotated, "rotated");
        t.Transfer(vertices, "vertices");
        t.Transfer(indices, "indices");
    }
};

Vector4f Global(const BuiltinShaderValues& globals, const char* name)
{
    // A name that isn't found fails the expectation and returns a value that no test expects, so
    // the caller's comparison fails too instead of indexing the vectors with -1.
    int slot = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, slot)) << name;
    return slot >= 0 ? globals.vectors[slot] : Vector4f(-99, -99, -99, -99);
}
} // namespace

TEST_F(BillboardTest, GroupsHoldWhatSixteenBitIndicesAddress)
{
    BillboardAsset* quad = MakeAsset(4, {0, 1, 2, 0, 2, 3});
    // 16384 quads have 16384 * 4 = 65536 vertices. A group stops at 16383 quads, or 65532
    // vertices, and the last quad opens a second group.
    std::vector<BillboardInstance> instances(16384, At(quad->GetData(), 0));
    dynamic_array<BillboardGroup> groups(kMemTempAlloc);
    PlanBillboardGroups(instances.data(), int(instances.size()), groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].instances.size(), 16383u);
    EXPECT_EQ(groups[1].instances.size(), 1u);
    // Groups hold positions in the instance array, not copies, so the remaining quad appears as
    // 16383.
    EXPECT_EQ(groups[1].instances[0], 16383);

    // Alternating assets: one group each, every instance once; flat data
    // is left out.
    BillboardAsset* other = MakeAsset(3, {0, 1, 2});
    BillboardAsset* flat = MakeAsset(3, {0, 1, 2}, 0, 1);
    instances.clear();
    for (int i = 0; i < 1100; ++i)
        instances.push_back(At(i % 2 == 0 ? quad->GetData() : other->GetData(), float(i)));
    // Added last, so the flat instance has index 1100, whose count must stay 0 below.
    instances.push_back(At(flat->GetData(), 0));
    // groups still holds the first plan. A size of 2 afterwards shows that planning replaces the
    // content instead of adding to it.
    PlanBillboardGroups(instances.data(), int(instances.size()), groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].data, &quad->GetData());
    std::vector<int> seen(instances.size(), 0);
    for (const BillboardGroup& g : groups)
    {
        EXPECT_EQ(g.instances.size(), 550u);
        for (int i : g.instances)
        {
            EXPECT_EQ(instances[size_t(i)].data, g.data);
            ++seen[size_t(i)];
        }
    }
    for (int i = 0; i < 1100; ++i)
        EXPECT_EQ(seen[size_t(i)], 1) << i;
    EXPECT_EQ(seen[1100], 0);
}

TEST_F(BillboardTest, JobSplitTakesTheRemainderInTheLastJob)
{
    struct Case
    {
        int count;
        std::vector<int> perJob;
    };
    // A job is added for each full 512 instances, with at least one job for a count above zero.
    // 1100 / 512 gives 2 jobs of 550; 1537 / 512 gives 3 jobs of 512, and the one instance left
    // over goes to the last.
    const Case cases[] = {{0, {}}, {1, {1}}, {511, {511}}, {512, {512}}, {1100, {550, 550}}, {1537, {512, 512, 513}}};
    // One array serves the cases in turn, so a split must also clear what the case before it left.
    dynamic_array<int> perJob(kMemTempAlloc);
    for (const Case& c : cases)
    {
        EXPECT_EQ(SplitBillboardJobs(c.count, perJob), int(c.perJob.size())) << c.count;
        EXPECT_EQ(std::vector<int>(perJob.begin(), perJob.end()), c.perJob) << c.count;
    }
}

TEST_F(BillboardTest, BatchOfOddIndexCountsWritesEveryInstanceWhole)
{
    // 9 indices over 5 vertices: three triangles.
    BillboardAsset* a = MakeAsset(5, {0, 1, 2, 0, 2, 3, 0, 3, 4});
    std::vector<BillboardInstance> instances;
    for (int i = 0; i < 1100; ++i)
        instances.push_back(At(a->GetData(), float(i)));
    DrawBillboardInstances(instances.data(), int(instances.size()), 25);
    ASSERT_EQ(Recorder().draws.size(), 1u);
    const RecordingDynamicVBO::Draw& draw = Recorder().draws[0];
    EXPECT_EQ(draw.stride, 36u);
    EXPECT_EQ(draw.channelMask, 25u);
    // 1100 instances * 5 vertices and 1100 * 9 indices. 5500 vertices fit in one group, so there
    // is one draw although two jobs of 550 instances fill it.
    ASSERT_EQ(draw.vertexCount, 5500u);
    ASSERT_EQ(draw.indices.size(), 9900u);
    // Instance 1000 lies in the second job: its base vertex counts from
    // the group's start.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(draw.indices[9000 + size_t(k)], 5000 + a->GetData().indices[size_t(k)]) << k;
    // The last instance starts at vertex 1099 * 5 = 5495, and its highest local index is 4.
    EXPECT_EQ(draw.indices.back(), 5499);
    // 5003 = 1000 * 5 + 3, so this is vertex 3 of instance 1000: its outline x is 3 / 5 = 0.6.
    const BillboardVertex& v = VertexAt(draw, 5003);
    EXPECT_EQ(v.position, Vector3f(1000, 0, 0));
    EXPECT_EQ(v.outline, Vector2f(0.6f, 0.5f));
    EXPECT_EQ(v.params[1], 2.0f);
    EXPECT_EQ(v.params[2], 0.5f);
}

namespace
{
// The instances live in this frame only, as the renderer's batch does.
[[gnu::noinline]] void DrawInterleavedFromAFrame(const SharedBillboardData& a, const SharedBillboardData& b)
{
    // Since the function isn't inlined, this array is gone once it returns, and jobs that run
    // later can't rely on it. The order a, b, a makes the first group collect instances 0 and 2
    // from either side of b.
    BillboardInstance instances[3] = {{&a, Vector3f(0, 0, 0), {1, 2, 0.5f, 0}},
                                      {&b, Vector3f(1, 0, 0), {1, 2, 0.5f, 0}},
                                      {&a, Vector3f(2, 0, 0), {1, 2, 0.5f, 0}}};
    DrawBillboardInstances(instances, 3, 25);
}
} // namespace

TEST_F(BillboardTest, ThreadedDeviceRunningTheJobsLateStillWritesEachGroupInOrder)
{
    BillboardAsset* a = MakeAsset(4, {0, 1, 2, 0, 2, 3});
    BillboardAsset* b = MakeAsset(3, {0, 1, 2});
    HeldThreadedDevice threaded;
    // Holding must start before the draw, so that the jobs run no earlier than ReleaseAndFinish,
    // when the caller's frame has gone and its stack has been overwritten.
    threaded.Hold();
    DrawInterleavedFromAFrame(a->GetData(), b->GetData());
    ScribbleOverStack();
    threaded.ReleaseAndFinish();
    const std::vector<RecordingDynamicVBO::Draw>& draws = threaded.real->Recorder().draws;
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_EQ(draws[0].vertexCount, 8u);
    EXPECT_EQ(VertexAt(draws[0], 0).position, Vector3f(0, 0, 0));
    EXPECT_EQ(VertexAt(draws[0], 4).position, Vector3f(2, 0, 0));
    // Two quads of 6 indices. The second quad's base vertex is 4, so its last index is 4 + 3 = 7.
    ASSERT_EQ(draws[0].indices.size(), 12u);
    EXPECT_EQ(draws[0].indices[11], 7);
    ASSERT_EQ(draws[1].vertexCount, 3u);
    EXPECT_EQ(VertexAt(draws[1], 2).position, Vector3f(1, 0, 0));
}

TEST_F(BillboardTest, RenderNodeDrawsOneOutlineAndReleasesItsReference)
{
    Material* m = NewTestObject<Material>();
    BillboardAsset* a = MakeAsset(5, {0, 1, 2, 0, 2, 3, 0, 3, 4});
    // The renderer gets its material through the asset, so a node needs this ID to resolve;
    // setting it to 0 at the end takes the node away again.
    a->SetMaterial(m->GetInstanceID());
    BillboardRenderer* r = AddRenderer<BillboardRenderer>("Tree", Vector3f(3, 0, 0));
    RenderNodeQueue queue;
    EXPECT_EQ(WriteNode(*r, queue), -1); // no asset
    r->SetBillboard(a->GetInstanceID());
    EXPECT_EQ(a->GetUserCount(), 1u);
    r->GetGameObjectPtr()->GetTransform()->SetLocalScale(Vector3f(2, 3, 4));
    r->UpdateTransformInfo();
    AABB world;
    r->GetWorldAABB(world);
    EXPECT_EQ(world.center, Vector3f(3, 9, 0)); // (0, 2 + 1, 0) scaled by y 3
    // The local half sizes are 2 / 2 = 1 across and 4 / 2 = 2 up, which gives 1 * 2 and 2 * 3. The
    // z scale of 4 has no part in it.
    EXPECT_EQ(world.extent, Vector3f(2, 6, 2)); // z scaled by x

    const int node = WriteNode(*r, queue);
    ASSERT_GE(node, 0);
    const SharedBillboardData* data = &a->GetData();
    // One reference is the asset's, the other the node's.
    EXPECT_EQ(data->GetRefCount(), 2);
    const BillboardNodeRecord* record = static_cast<const BillboardNodeRecord*>(queue.GetNode(node).typeRecord);
    EXPECT_EQ(record->params[0], 2.0f);
    // The object's y scale, not the asset's height of 4: the outline itself is not scaled when the
    // node is written.
    EXPECT_EQ(record->params[1], 3.0f);
    ChannelAssigns channels;
    channels.channelMask = 25;
    DrawBillboardSingle(queue.GetNode(node), channels, 0);
    ASSERT_EQ(Recorder().draws.size(), 1u);
    EXPECT_EQ(Recorder().draws[0].vertexCount, 5u);
    EXPECT_EQ(Recorder().draws[0].indices.size(), 9u);
    // The object stands at x = 3, yet the vertices of a single draw stay at the local origin,
    // unlike those of a batch, which carry the instance position.
    EXPECT_EQ(VertexAt(Recorder().draws[0], 0).position, Vector3f(0, 0, 0));

    // Changing the asset while the node holds its data copies it first.
    a->MakeDataUnique().width = 7;
    // The node's reference keeps the earlier block alive with its width of 2. This has to be read
    // before the cleanup gives that reference up.
    EXPECT_EQ(record->data->width, 2.0f);
    queue.GetNode(node).cleanupFunction(queue, uint32_t(node));
    // GetData now returns the block made for width 7, which the asset alone holds.
    EXPECT_EQ(a->GetData().GetRefCount(), 1);

    a->SetMaterial(0); // no resolvable material: no node
    EXPECT_EQ(WriteNode(*r, queue), -1);
}

TEST_F(BillboardTest, Version1RotatedFlagsNegateTheirRectangles)
{
    BillboardVersion1 old;
    old.imageTexCoords.push_back(Vector4f(0, 0, 0.5f, 0.25f));
    old.imageTexCoords.push_back(Vector4f(0.5f, 0, 0.5f, 0.25f));
    old.rotated.push_back(true);
    old.rotated.push_back(false);
    old.rotated.push_back(true); // past the rectangles: ignored
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "BillboardAsset");
    // The cached writer has to be completed before bytes is measured and read back.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    // The tree describes the old layout; the converting read uses it to find stored fields by name
    // and to see that the data is version 1.
    BuildTypeTreeOf(old, "BillboardAsset", tree, 0);
    BillboardAsset* a = NewTestObject<BillboardAsset>();
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    a->VirtualRedirectTransfer(transfer);
    const SharedBillboardData& d = a->GetData();
    ASSERT_EQ(d.imageTexCoords.size(), 2u);
    // Only the size part changes sign: (0.5, 0.25) becomes (-0.5, -0.25), while the offset stays
    // (0, 0).
    EXPECT_EQ(d.imageTexCoords[0], Vector4f(0, 0, -0.5f, -0.25f));
    EXPECT_EQ(d.imageTexCoords[1], Vector4f(0.5f, 0, 0.5f, 0.25f));
    EXPECT_EQ(d.height, 3.0f);
}

TEST_F(BillboardTest, IndicesPastTheOutlineAreRefused)
{
    // Valid indices for 3 vertices are 0 to 2, so 3 is the first one past the end.
    BillboardAsset* a = MakeAsset(3, {0, 1, 3});
    a->SetName("Bush");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*a, bytes, 0);
    BillboardAsset* back = NewTestObject<BillboardAsset>();
    LogCapture log;
    ReadObjectFromBuffer(*back, bytes, 0);
    EXPECT_TRUE(log.Contains("has an index (3) past its 3 vertices"));
    // One bad index drops the whole outline, including the vertices and the two indices that were
    // in range.
    EXPECT_TRUE(back->GetData().vertices.empty());
    EXPECT_TRUE(back->GetData().indices.empty());
    // Instances of an emptied outline are no error: they yield no group and thus no draw.
    std::vector<BillboardInstance> instances(2, At(back->GetData(), 0));
    DrawBillboardInstances(instances.data(), 2, 25);
    EXPECT_TRUE(Recorder().draws.empty());
}

TEST_F(BillboardTest, CameraSetupFollowsTheQualityLevelAndTheViewAxis)
{
    QualitySettings* quality = NewTestObject<QualitySettings>();
    quality->Reset();
    SetQualitySettings(quality);
    const ShaderKeyword keyword = ShaderKeywordRegistry::GetOrCreate("BILLBOARD_FACE_CAMERA_POS");
    ShaderKeywordMask keywords;
    BuiltinShaderValues& globals = device.GetBuiltinValues();

    // Looking along +x: f = (1, 0, 0), t = f x up = (0, 0, 1).
    Matrix4x4f view = Matrix4x4f::identity;
    // Row 2 of the view matrix supplies the view axis, here changed from (0, 0, 1) to (1, 0, 0).
    view.Get(2, 0) = 1;
    view.Get(2, 2) = 0;
    quality->GetCurrentMutable().billboardsFaceCameraPosition = true;
    SetupBillboardCamera(keywords, globals, view, Vector3f(1, 2, 3));
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    EXPECT_EQ(Global(globals, "zazav_BillboardTangent"), Vector4f(0, 0, 1, 0));
    // The normal is tangent x up, (0, 0, 1) x (0, 1, 0) = (-1, 0, 0), and so points back at the
    // camera.
    EXPECT_EQ(Global(globals, "zazav_BillboardNormal"), Vector4f(-1, 0, 0, 0));
    EXPECT_EQ(Global(globals, "zazav_BillboardCameraParams"), Vector4f(1, 2, 3, 0));

    // Straight down: the cross product vanishes and the first row,
    // unnormalised, is the tangent; its angle wraps into [0, 2pi).
    quality->GetCurrentMutable().billboardsFaceCameraPosition = false;
    Matrix4x4f down = Matrix4x4f::identity;
    down.Get(0, 0) = 2;
    down.Get(2, 1) = -1;
    down.Get(2, 2) = 0;
    {
        BillboardCameraScope scope(keywords, globals);
        scope.Setup(down, Vector3f(0, 10, 0));
        EXPECT_FALSE(keywords.IsEnabled(keyword));
        EXPECT_EQ(Global(globals, "zazav_BillboardTangent"), Vector4f(2, 0, 0, 0));
        EXPECT_EQ(Global(globals, "zazav_BillboardNormal"), Vector4f(0, 0, 1, 0));
        // 4.712389 is 3pi/2, which is -pi/2 with a full turn added.
        EXPECT_FLOAT_EQ(Global(globals, "zazav_BillboardCameraParams").w, 4.712389f);
    }
    // The scope puts the camera before it back.
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    // The quality level still has the flag off here, so the keyword comes back from what the scope
    // saved, not from the settings.
    EXPECT_EQ(Global(globals, "zazav_BillboardTangent"), Vector4f(0, 0, 1, 0));
    // The settings object dies with the test world in TearDown, so the global pointer to it is
    // cleared first.
    SetQualitySettings(nullptr);
}

// The cameras and the shadow code reach the set-up through the hook the
// module's start-up installs.
TEST_F(BillboardTest, StartUpInstallsTheCameraSetupForTheCamerasBeneath)
{
    RunInitializeCallbacks();
    // The cast gives the function's address the hook's own pointer type, so that the two can be
    // compared.
    EXPECT_EQ(GetBillboardCameraSetup(), static_cast<BillboardCameraSetupFunction>(&SetupBillboardCamera));
}
