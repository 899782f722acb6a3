// The base renderer and the Renderer component: flags and defaults,
// lightmap indices, sort keys, subset indices, material lists, flattening
// into render nodes (materials, probes, intermediate renderers) and scene
// membership through the pending list.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Renderers/Scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A renderer that is not a component, for the base behaviours.
class PlainRenderer : public BaseRenderer
{
public:
    // The base class gets only a type, so its constructor alone decides the flag word. No scene,
    // GameObject or Transform takes part, which lets the tests put this renderer on the stack.
    explicit PlainRenderer(int type) : BaseRenderer(type) {}
    int GetLayer() const override { return 3; }
    int GetMaterialCount() const override { return int(materials.size()); }
    // Reads the vector without a range check, so the index must be below GetMaterialCount().
    int32_t GetMaterial(int index) const override { return materials[size_t(index)]; }
    void UpdateTransformInfo() override { ++updates; }
    std::vector<int32_t> materials;
    int updates = 0;
};

// Must match the logged text, since LightmapIndexRange counts the captured messages by it.
const char kLightmapMessage[] = "Lightmap index must be less than 65535";

// Records the streams and ranges of each DrawBuffers call.
class StreamRecordingDevice : public RecordingGfxDevice
{
public:
    // Keeps just the stride of the first stream and the index count of the first range. The counts
    // are tested before element 0 is read, so a call without streams or ranges is recorded with
    // zeros. Nothing is passed on to the base recorder.
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*) override
    {
        calls.push_back({indexBuffer, streamCount > 0 ? streams[0].stride : 0u, rangeCount > 0 ? ranges[0].indexCount : 0u});
    }
    struct Call
    {
        GfxBuffer* indexBuffer;
        uint32_t stride;
        uint32_t indexCount;
    };
    std::vector<Call> calls;
};
} // namespace

typedef RendererSceneTest BaseRendererTest;

TEST_F(BaseRendererTest, ConstructorsSetTheFlagWord)
{
    PlainRenderer base(kRendererIntermediate);
    // 0x540 is 0x40 | 0x100 | 0x400, the bits the mesh renderer below has too. The two probe usage
    // bits, 0x4000 and 0x10000, are absent, hence the light probe usage of 0.
    EXPECT_EQ(base.GetFlags(), 0x540u | kRendererIntermediate);
    EXPECT_EQ(base.GetLightProbeUsage(), 0);
    MeshRenderer* r = NewTestObject<MeshRenderer>();
    // Casts and receives shadows, motion vectors 1, both probe usages 1.
    EXPECT_EQ(r->GetFlags(), uint32_t(kRendererMesh) | 0x40u | 0x100u | 0x400u | 0x4000u | 0x10000u);
    EXPECT_EQ(r->GetLayeringKey(), 0x80008000u);
    EXPECT_EQ(r->GetLightmapIndex(0), -1);
    EXPECT_EQ(r->GetLightmapST(0), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(r->GetSceneHandle(), -1);
}

TEST_F(BaseRendererTest, LightmapIndexRange)
{
    struct Case
    {
        int value;
        int readBack;
        bool logs;
    };
    // -1 and 65535 both read back as -1 without a message, so 65534 is the highest index that can
    // be stored. Values from 65536 up or below -1 also end as -1, but log the message.
    const Case cases[] = {{-1, -1, false}, {0, 0, false}, {65534, 65534, false}, {65535, -1, false},
                          {65536, -1, true}, {70000, -1, true}, {-2, -1, true}};
    PlainRenderer r(kRendererIntermediate);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        for (int which : {0, 1})
        {
            // A fresh renderer already reads -1. Storing 5 first means that a -1 read back must
            // come from the call under test, not from the default. The log capture starts after
            // this call, so it counts that one call's messages.
            r.SetLightmapIndex(5, which);
            LogCapture log;
            r.SetLightmapIndex(c.value, which);
            EXPECT_EQ(r.GetLightmapIndex(which), c.readBack);
            EXPECT_EQ(log.Count(kLightmapMessage), c.logs ? 1u : 0u);
        }
    }
}

TEST_F(BaseRendererTest, SortKeyBiasesLayerValueAndOrder)
{
    MeshRenderer* r = NewTestObject<MeshRenderer>();
    struct Case
    {
        int value, order;
        uint32_t key;
    };
    // The layer value fills the high 16 bits and the order the low 16, each with 0x8000 added so
    // that signed values sort correctly as one unsigned number. For example, layer 2 gives 0x8002
    // and order -32768 gives 0x0000, together 0x80020000, while -1 gives 0x7FFF, just below the
    // 0x8000 of zero.
    for (const Case& c : {Case{-1, -1, 0x7FFF7FFFu}, Case{0, 0, 0x80008000u}, Case{2, -32768, 0x80020000u}})
    {
        r->SetSortingLayerValue(c.value);
        r->SetSortingOrder(c.order);
        EXPECT_EQ(r->GetLayeringKey(), c.key);
    }
}

TEST_F(BaseRendererTest, SubsetIndexAndMaterialCountFollowTheStaticBatch)
{
    MeshRenderer* r = NewTestObject<MeshRenderer>();
    r->SetMaterialCount(4);
    // The batch starts at sub-mesh 5 and has 2 of them, so the subset is 5 + min(index, 1).
    // Materials beyond the batch's last sub-mesh draw that last one again, so indices 1, 2 and 3
    // all give 6.
    r->SetStaticBatchInfo(5, 2);
    EXPECT_EQ(r->GetSubsetIndex(0), 5);
    EXPECT_EQ(r->GetSubsetIndex(1), 6);
    EXPECT_EQ(r->GetSubsetIndex(2), 6);
    EXPECT_EQ(r->GetSubsetIndex(3), 6);
    r->SetStaticBatchInfo(0, 3);
    // Shrinking the material list also cuts the batch's sub-mesh count, here from 3 to 1.
    r->SetMaterialCount(1);
    EXPECT_EQ(r->GetStaticBatchInfo().subMeshCount, 1);
    // A count of 0 means there is no static batch. The index then comes back unchanged, even
    // though 3 is past the single material left.
    r->SetStaticBatchInfo(0, 0);
    EXPECT_EQ(r->GetSubsetIndex(3), 3);
}

TEST_F(BaseRendererTest, MissingMaterialFlattensToTheDefaultMaterial)
{
    GameObject* go = MakeRendererObject("Materials");
    MeshRenderer* r = RendererOf(go);
    Material* first = MakeMaterial(2000);
    Material* third = MakeMaterial(3000);
    r->SetMaterialCount(3);
    r->SetMaterial(first->GetInstanceID(), 0);
    r->SetMaterial(987654, 1); // resolves to nothing
    r->SetMaterial(third->GetInstanceID(), 2);
    ShaderPropertySheet& sheet = r->UnsharePropertySheet();
    sheet.SetFloat(7, 1.0f);
    // The node's customPropertiesWordA is compared with the sheet's full hash further down, so the
    // hash is brought up to date after the last change and before flattening.
    sheet.ComputeHash();

    RenderNodeQueue queue;
    // The buffer works on the queue's page storage, so it is declared after the queue and is
    // destroyed before it.
    PagedBuffer buffer(queue.GetPageStorage());
    // The slot is raw memory until FlattenToRenderNode fills it. Reading or releasing the node
    // before that would work on garbage.
    queue.GetNodeArray().resize_uninitialized(1);
    RenderNodeFlattenRequest request{r, 0.25f, 0, &buffer};
    // The result is the index of the node written, or -1 when the renderer yields no node. The
    // assertion stops the test before it could read an unfilled slot.
    ASSERT_EQ(r->FlattenToRenderNode(queue.GetNodes(), request), 0);
    RenderNode& node = queue.GetNode(0);
    ASSERT_EQ(node.materialCount, 3);
    EXPECT_EQ(node.materials[0].customRenderQueue, 2000);
    EXPECT_EQ(node.materials[0].sharedData, first->GetSharedData());
    // The slot keeps its place in the list, so the third material stays at index 2. It takes the
    // default material's data and the queue value -1.
    EXPECT_EQ(node.materials[1].customRenderQueue, -1);
    EXPECT_EQ(node.materials[1].sharedData, Material::GetDefaultMaterial()->GetSharedData());
    EXPECT_EQ(node.materials[2].customRenderQueue, 3000);
    EXPECT_EQ(node.instanceID, r->GetInstanceID());
    EXPECT_EQ(node.renderer, r);
    EXPECT_EQ(node.lodFade, 0.25f);
    EXPECT_EQ(node.customProperties, &sheet);
    EXPECT_EQ(node.customPropertiesWordA, sheet.GetFullHash());
    // The node holds one reference on the sheet and on each material's data.
    EXPECT_EQ(sheet.GetRefCount(), 2);
    EXPECT_EQ(first->GetSharedData()->GetRefCount(), 2);
    // The references are the test's to drop.
    node.cleanupFunction(queue, 0);
    ReleaseRenderNodeReferences(node);
    // A queue that is destroyed drops the references of the nodes it still holds. This node's
    // references are already gone, so the array is emptied to prevent a second release.
    queue.GetNodeArray().clear();
    EXPECT_EQ(sheet.GetRefCount(), 1);
    EXPECT_EQ(first->GetSharedData()->GetRefCount(), 1);
}

TEST_F(BaseRendererTest, ProbeUsageTwoWithoutVolumesBlendsProbes)
{
    PlainRenderer r(kRendererIntermediate);
    r.SetLightProbeUsage(2);
    RenderNode node;
    // The pattern makes unwritten fields visible: a 32-bit field that flattening leaves alone
    // still reads 0x5a5a5a5a, while a written one holds its real value.
    std::memset(static_cast<void*>(&node), 0x5a, sizeof node);
    r.FlattenBasicData(node, 0);
    r.FlattenProbeData(node);
    // Usage 2 needs a proxy volume. With none present the node falls back to usage 1, and as no
    // light sampling hook is set, the cell index becomes -1.
    EXPECT_EQ(node.GetLightProbeUsage(), 1);
    EXPECT_EQ(node.lightProbeProxyVolumeIndex, -1);
    EXPECT_EQ(node.lightProbeCoordinates.cellIndex, -1);
    EXPECT_EQ(r.GetLastLightProbeTetIndex(), -1);

    // Usage 0 leaves the coordinates alone.
    PlainRenderer off(kRendererIntermediate);
    std::memset(static_cast<void*>(&node), 0x5a, sizeof node);
    off.FlattenBasicData(node, 0);
    off.FlattenProbeData(node);
    EXPECT_EQ(node.lightProbeCoordinates.cellIndex, 0x5a5a5a5a);
    // The reflection index is written even with light probes off, so only the light coordinates
    // keep the fill pattern.
    EXPECT_EQ(node.reflectionProbeIndexA, -1);
}

namespace
{
// The sampling hooks are plain function pointers with no user data, so their calls are counted in
// globals. Each case zeroes them just before it flattens.
int g_ReflectionAsked = 0, g_LightAsked = 0;
// Leaves the box as the renderer made it (moved to the anchor).
void FakeReflectionSampling(const BaseRenderer&, const AABB&, AABB&, int& outIndex, int& outImportance)
{
    // The 7 is chosen to differ from the -1 a node gets when the hook isn't asked, so the node
    // shows where its index came from.
    ++g_ReflectionAsked;
    outIndex = 7;
    outImportance = 2;
}
bool FakeLightSampling(const Vector3f&, int, LightProbeSamplingCoordinates& out)
{
    ++g_LightAsked;
    // The output is reset before the cell is set, so nothing of the caller's 0x5a fill survives in
    // the other fields.
    out = LightProbeSamplingCoordinates();
    out.cellIndex = 3;
    return true;
}
} // namespace

// The probe hooks are asked only when the renderer has an anchor (reflection)
// or blends light probes (light); otherwise the node gets what they'd give.
TEST_F(BaseRendererTest, ProbeHooksAreAskedOnlyWhenTheyDecideSomething)
{
    struct Case
    {
        bool anchored;
        int lightUsage;
        bool lightHook;
        int reflectionAsked, lightAsked;
        int16_t indexA;
        int32_t cell;
    };
    // The anchor alone decides the reflection columns, and the usage together with the light hook
    // decides the cell. Usage 0 leaves the fill pattern, usage 1 without a hook writes -1, and
    // usage 1 with a hook writes the fake's 3.
    const Case cases[] = {
        {false, 0, true, 0, 0, -1, 0x5a5a5a5a},
        {false, 1, true, 0, 1, -1, 3},
        {false, 1, false, 0, 0, -1, -1},
        {true, 0, true, 1, 0, 7, 0x5a5a5a5a},
        {true, 1, true, 1, 1, 7, 3},
    };
    GameObject* anchor = MakeTestGameObject("Anchor");
    // The anchor sits at x = 9 and the renderers at x = 1, so the centre of the sample box tells
    // which of the two it was built around.
    anchor->GetTransform()->SetPosition(Vector3f(9, 0, 0));
    SetReflectionProbeSamplingFunction(&FakeReflectionSampling);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.anchored << c.lightUsage << c.lightHook);
        SetLightProbeSamplingFunction(c.lightHook ? &FakeLightSampling : nullptr);
        MeshRenderer* r = RendererOf(MakeRendererObject("Probed", Vector3f(1, 2, 3)));
        r->SetLightProbeUsage(c.lightUsage);
        // ID 0 stands for no anchor.
        r->SetProbeAnchor(c.anchored ? anchor->GetTransform()->GetInstanceID() : 0);
        AABB world;
        r->GetWorldAABB(world);
        // Zeroed after the renderer has been set up and its bounds read, so the counts cover the
        // two flatten calls alone.
        g_ReflectionAsked = g_LightAsked = 0;
        RenderNode node;
        std::memset(static_cast<void*>(&node), 0x5a, sizeof node);
        r->FlattenBasicData(node, 0);
        r->FlattenProbeData(node);
        EXPECT_EQ(g_ReflectionAsked, c.reflectionAsked);
        EXPECT_EQ(g_LightAsked, c.lightAsked);
        EXPECT_EQ(node.reflectionProbeIndexA, c.indexA);
        EXPECT_EQ(node.lightProbeProxyVolumeIndex, -1);
        EXPECT_EQ(node.lightProbeCoordinates.cellIndex, c.cell);
        EXPECT_FLOAT_EQ(node.reflectionProbeSampleAABB.center.x, c.anchored ? 9.0f : world.center.x);
        // The remembered tetrahedron is compared only for usage 1, where it must equal the cell
        // written to the node, be it 3 or -1. With usage 0 the expected cell is just the fill
        // pattern.
        if (c.lightUsage == 1)
        {
            EXPECT_EQ(r->GetLastLightProbeTetIndex(), c.cell);
        }
    }
    // The hooks are global and outlive the fixture. Left in place, the fakes would answer for
    // later tests too.
    SetReflectionProbeSamplingFunction(nullptr);
    SetLightProbeSamplingFunction(nullptr);
}

TEST_F(BaseRendererTest, IntermediateRendererNodeHasNoInstanceID)
{
    Mesh* mesh = MakeMesh(2);
    Material* material = MakeMaterial(1500);
    IntermediateRendererList list;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(5, 0, 0));
    MeshIntermediateRenderer* r =
        MeshIntermediateRenderer::Create(world, mesh, material->GetInstanceID(), 32, 1, true, 2, &list);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetLayer(), 0);
    EXPECT_EQ(r->GetSubMeshIndex(), 0); // 2 is not below the sub-mesh count
    EXPECT_TRUE(r->IsVisibleInScene());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Nodes()[0].occlusionIndex, -1);
    // The list stores world bounds: the mesh's own centre moved by the matrix's translation of 5.
    EXPECT_FLOAT_EQ(list.Bounds()[0].center.x, mesh->GetBounds().center.x + 5);

    RenderNodeQueue queue;
    PagedBuffer buffer(queue.GetPageStorage());
    queue.GetNodeArray().resize_uninitialized(1);
    RenderNodeFlattenRequest request{r, 0, 0, &buffer};
    ASSERT_EQ(r->FlattenToRenderNode(queue.GetNodes(), request), 0);
    // Unlike the MeshRenderer node above, which carries its component's ID, this one has 0.
    EXPECT_EQ(queue.GetNode(0).instanceID, 0);
    EXPECT_EQ(queue.GetNode(0).materialCount, 1);
    EXPECT_EQ(queue.GetNode(0).materials[0].customRenderQueue, 1500);
    EXPECT_NE(queue.GetNode(0).drawFunction, nullptr);

    // A deleted mesh leaves the renderer without a node.
    MeshIntermediateRenderer* second = MeshIntermediateRenderer::Create(world, mesh, 0, 1, 0, false, -1, &list);
    DestroySingleObject(mesh);
    EXPECT_EQ(second->GetMesh(), nullptr);
    RenderNode spare;
    RenderNodeFlattenRequest again{second, 0, 0, &buffer};
    EXPECT_EQ(second->FlattenToRenderNode(&spare, again), -1);
}

TEST_F(BaseRendererTest, SameCustomPropertiesTwiceKeepTheCount)
{
    IntermediateRendererList list;
    MeshIntermediateRenderer* r =
        MeshIntermediateRenderer::Create(Matrix4x4f::identity, nullptr, 0, 0, 0, false, 0, &list);
    ShaderPropertySheet& sheet = r->GetPropertySheet();
    r->SetCustomProperties(&sheet);
    // Taken after the first call, because that call may change the count. Setting the same sheet
    // again must then be neutral: an extra reference would leak the sheet, and a missing one would
    // free it too early.
    int count = sheet.GetRefCount();
    r->SetCustomProperties(&sheet);
    EXPECT_EQ(sheet.GetRefCount(), count);
}

typedef RendererSceneTest RendererMembership;

TEST_F(RendererMembership, EnabledOnAnInactiveObjectWaitsForActivationAndTheNextCull)
{
    GameObject* go = MakeRendererObject("Late", Vector3f(0, 0, 0), false);
    MeshRenderer* r = RendererOf(go);
    r->SetEnabled(true);
    FakeCullingCamera camera;
    // Being enabled isn't enough. On an inactive object the renderer isn't even queued, so this
    // cull finds nothing to add.
    CullFrame(camera);
    EXPECT_FALSE(r->IsInScene());
    EXPECT_FALSE(r->IsPending());
    go->Activate();
    EXPECT_TRUE(r->IsPending());
    EXPECT_FALSE(r->IsInScene());
    // Activation only links the renderer into the pending list. The cull processes that list
    // first, and there the renderer gets its scene handle.
    CullFrame(camera);
    EXPECT_TRUE(r->IsInScene());
    EXPECT_EQ(Scene().GetNode(r->GetSceneHandle()).renderer, static_cast<BaseRenderer*>(r));
    // Deactivation takes it out at once.
    go->Deactivate();
    EXPECT_FALSE(r->IsInScene());
    EXPECT_EQ(Scene().GetNodeCount(), 0);
}

TEST_F(RendererMembership, DisabledWhilePendingStaysLinkedAndIsNotAdded)
{
    GameObject* go = MakeRendererObject("Pending");
    MeshRenderer* r = RendererOf(go);
    ASSERT_TRUE(r->IsPending());
    r->SetEnabled(false);
    // Disabling doesn't unlink it. The next pass over the pending list does, and it skips the
    // scene because the renderer is no longer enabled.
    EXPECT_TRUE(r->IsPending());
    Renderer::ProcessPendingRenderers(false);
    EXPECT_FALSE(r->IsPending());
    EXPECT_FALSE(r->IsInScene());
}

TEST_F(RendererMembership, MovingTheTransformRefreshesTheSceneBounds)
{
    GameObject* go = MakeRendererObject("Mover");
    MeshRenderer* r = RendererOf(go);
    // The renderer has no scene handle until the pending list is processed, and a move before that
    // would have no scene node to mark.
    Renderer::ProcessPendingRenderers(false);
    int handle = r->GetSceneHandle();
    ASSERT_GE(handle, 0);
    go->GetTransform()->SetPosition(Vector3f(50, 0, 0));
    // A move only marks the node. The stored bounds stay old until UpdateDirtyBounds recomputes
    // them, so code that reads them must run that first.
    EXPECT_EQ(Scene().GetDirtyCount(), 1);
    EXPECT_NE(Scene().GetNode(handle).flags & kSceneNodeBoundsDirty, 0);
    Scene().UpdateDirtyBounds();
    // The test mesh is centred on x = 0, so its world centre is the position itself.
    EXPECT_FLOAT_EQ(Scene().GetBounds()[handle].center.x, 50.0f);
}

TEST_F(BaseRendererTest, CanvasBatchNodesHoldTheirDataUntilTheQueueGoes)
{
    CanvasBatchUsers canvas;
    CanvasSharedBuffer* vertices = NewWithLabel<CanvasSharedBuffer>(kMemRenderer);
    CanvasSharedBuffer* indices = NewWithLabel<CanvasSharedBuffer>(kMemRenderer);
    ShaderPropertySheet* sheet = NewWithLabel<ShaderPropertySheet>(kMemShader, kMemRenderer);
    IntermediateRendererList list;
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Several arguments are checked further down: 24 comes back as the stream stride and -7 as the
    // subset index offset. In the 64-bit value, the low word 5 is the layer and the high word 2
    // the shadow casting mode.
    CanvasBatchIntermediateRenderer* batch = CanvasBatchIntermediateRenderer::Create(
        &canvas, vertices, nullptr, 24, indices, Matrix4x4f::identity, -7, box, 0, (uint64_t(2) << 32) | 5u, 0x101,
        &list);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->GetLayer(), 5);
    EXPECT_EQ(batch->GetCastShadows(), 2);
    EXPECT_TRUE(batch->GetReceiveShadows());
    // One reference is the test's own from creation, the other the batch's.
    EXPECT_EQ(vertices->GetRefCount(), 2);

    RenderNode spare;
    {
        // The inner block ends the queue's life early, so the test can see the node's references
        // go while the batch still holds its own.
        RenderNodeQueue queue;
        PagedBuffer buffer(queue.GetPageStorage());
        RenderNodeFlattenRequest request{batch, 0, 0, &buffer};
        EXPECT_EQ(batch->FlattenToRenderNode(&spare, request), -1); // no draws yet
        DrawBuffersRange range;
        range.indexCount = 6;
        batch->AddDraw(range, sheet);
        // A draw without a sheet is allowed and takes no reference, so the sheet's count stays at
        // 2.
        batch->AddDraw(range, nullptr);
        EXPECT_EQ(sheet->GetRefCount(), 2);
        queue.GetNodeArray().resize_uninitialized(1);
        ASSERT_EQ(batch->FlattenToRenderNode(queue.GetNodes(), request), 0);
        EXPECT_EQ(queue.GetNode(0).subsetIndexOffset, -7);
        StreamRecordingDevice recorder;
        {
            // Puts the recorder in the fixture device's place for this one draw.
            ScopedTestGfxDevice scope(recorder);
            queue.GetNode(0).drawFunction(queue.GetNode(0), ChannelAssigns(), 0);
        }
        ASSERT_EQ(recorder.calls.size(), 2u); // one device draw per draw record
        EXPECT_EQ(recorder.calls[0].stride, 24u);
        EXPECT_EQ(recorder.calls[1].indexCount, 6u);
        // Test, batch and node hold one reference each. The sheet also reaches 3, since just one
        // of the two draws uses it.
        EXPECT_EQ(vertices->GetRefCount(), 3);
        EXPECT_EQ(sheet->GetRefCount(), 3);
    }
    // The queue dropped the node's references; the canvas drops the batch's.
    EXPECT_EQ(vertices->GetRefCount(), 2);
    EXPECT_EQ(sheet->GetRefCount(), 2);
    canvas.ReleaseAll();
    // Releasing through the canvas empties the batch but doesn't delete it. It remains in the list
    // until Clear().
    EXPECT_EQ(batch->GetDrawCount(), 0);
    EXPECT_EQ(vertices->GetRefCount(), 1);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    list.Clear();
    // These drop the test's own references, the last ones left, so they come after the batch and
    // the node have let go.
    vertices->ReleaseReference();
    indices->ReleaseReference();
    sheet->Release(kMemShader);
}

TEST_F(BaseRendererTest, MaterialInstancesAreTheRenderersOwn)
{
    GameObject* go = MakeRendererObject("Instanced");
    MeshRenderer* r = RendererOf(go);
    Material* shared = MakeMaterial(2500);
    r->SetMaterial(shared->GetInstanceID(), 0);
    // The first access copies the shared material and puts the copy's ID in the slot, so changes
    // to the copy don't reach other users of the original.
    Material* copy = r->GetMaterialInstance(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shared);
    EXPECT_EQ(r->GetMaterial(0), copy->GetInstanceID());
    EXPECT_EQ(r->GetMaterialInstance(0), copy); // the second access keeps it
    // Past the end: a copy of the default material, the list grows.
    Material* extra = r->GetMaterialInstance(2);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(r->GetMaterialCount(), 3);
    EXPECT_EQ(r->GetMaterial(2), extra->GetInstanceID());
    // Growing from 1 slot to 3 leaves the skipped slot 1 at ID 0. Only the slot asked for gets an
    // instance.
    EXPECT_EQ(r->GetMaterial(1), 0);
}
