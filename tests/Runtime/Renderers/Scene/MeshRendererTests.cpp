// The mesh filter and the mesh renderer: keeping the renderer's mesh in
// step with the filter, local bounds of whole meshes and static-batch
// ranges, render nodes with the mesh's data, and the old field name.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Renderers/Scene/SceneTestSupport.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A mesh filter as stored under the old field name. The type string is the current one, so only
// the name of the mesh field differs for the converting read to resolve.
struct OldMeshFilter
{
    PPtr<GameObject> gameObject;
    PPtr<Mesh> mesh;
    static const char* GetTypeString() { return "MeshFilter"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(gameObject, "m_GameObject");
        t.Transfer(mesh, "m_LodMesh");
    }
};

// Fills the queue from a single renderer through a hand-made scene node and returns the number of
// nodes written, 0 if the renderer gave none. The node, index and lists are locals, so the
// scheduled fill is finished before the function returns.
int FillOne(MeshRenderer& r, RenderNodeQueue& queue, uint32_t flags = kFillProbeData)
{
    SceneNode node;
    node.renderer = &r;
    int index = 0;
    RenderNodeSourceList lists[kCullingListCount];
    lists[1] = RenderNodeSourceList{&node, &index, 1};
    RenderNodeQueue::FinishFill(queue.ScheduleFill(lists, nullptr, flags));
    return queue.GetNodeCount();
}

// Does the same for many renderers. The index list is the identity, so the visible order is the
// order of the vector. The nodes in the queue may still come out in another order, since deferred
// renderers are filled after the job-filled ones.
int FillAll(const std::vector<MeshRenderer*>& renderers, RenderNodeQueue& queue)
{
    std::vector<SceneNode> nodes(renderers.size());
    std::vector<int> indices(renderers.size());
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        nodes[i].renderer = renderers[i];
        indices[i] = int(i);
    }
    RenderNodeSourceList lists[kCullingListCount];
    lists[1] = RenderNodeSourceList{nodes.data(), indices.data(), int(nodes.size())};
    RenderNodeQueue::FinishFill(queue.ScheduleFill(lists, nullptr, kFillProbeData));
    return queue.GetNodeCount();
}

// A shader with a bare runtime form, so that its materials build (job
// fills take only built materials); the runtime form is the test's.
struct BuildableShader
{
    Shader* shader = NewTestObject<Shader>();
    BuildableShader() { shader->SetRuntimeShader(new ShaderLab::RuntimeShader); }
    ~BuildableShader()
    {
        // The shader stays in the object world after this, so its pointer is cleared as well as
        // the form deleted. The tests declare this struct before their queues, and so it is
        // destroyed after them.
        delete shader->GetRuntimeShader();
        shader->SetRuntimeShader(nullptr);
    }
    // The custom queue number doubles as a mark: tests read it back from a node to tell which
    // material was written there.
    Material* MakeMaterial(int customQueue)
    {
        Material* m = Material::CreateMaterial(shader, 0);
        m->SetCustomRenderQueue(customQueue);
        return m;
    }
};

// The record is held untyped. The cast is right only for nodes written by a MeshRenderer, the one
// kind of renderer these tests fill.
const MeshNodeRenderData& MeshRecordOf(const RenderNode& node)
{
    return *static_cast<const MeshNodeRenderData*>(node.typeRecord);
}

// Compares bits, not values: 0 and -0 differ here, and so would a matrix that is merely close. A
// node copied from an image has to match a fresh one exactly.
bool SameBytes(const void* a, const void* b, size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

// A job-filled node against what a fresh fill of the renderer writes now,
// field by field (the per-frame parts by what they must be).
void ExpectFreshNode(MeshRenderer& r, const RenderNode& node)
{
    // The node to compare with is written directly from the renderer as it stands now, with the
    // game object's current layer and without going through a queue.
    RenderNode fresh;
    MeshNodeRenderData record;
    const GameObject* go = r.GetGameObjectPtr();
    r.WriteNodeImage(fresh, record, int(go->GetLayer()));
    EXPECT_TRUE(SameBytes(&node.worldMatrix, &fresh.worldMatrix, sizeof(Matrix4x4f)));
    EXPECT_TRUE(SameBytes(&node.prevWorldMatrix, &fresh.prevWorldMatrix, sizeof(Matrix4x4f)));
    EXPECT_TRUE(SameBytes(&node.worldAABB, &fresh.worldAABB, sizeof(AABB)));
    EXPECT_TRUE(SameBytes(&node.localAABB, &fresh.localAABB, sizeof(AABB)));
    EXPECT_EQ(node.transformType, fresh.transformType);
    EXPECT_EQ(node.staticBatchInfo.firstSubMesh, fresh.staticBatchInfo.firstSubMesh);
    EXPECT_EQ(node.staticBatchInfo.subMeshCount, fresh.staticBatchInfo.subMeshCount);
    EXPECT_EQ(node.layeringKey, fresh.layeringKey);
    EXPECT_EQ(node.customProperties, fresh.customProperties);
    ShaderPropertySheet* sheet = r.GetCustomProperties();
    // The hashes are expected from the sheet itself, not from the fresh node. A sheet can be
    // edited in place while a node image stays in use, so a fill has to read them again even when
    // it copies the image.
    EXPECT_EQ(node.customPropertiesWordA, sheet != nullptr ? sheet->GetFullHash() : 0u);
    EXPECT_EQ(node.customPropertiesWordB, sheet != nullptr ? sheet->GetLayoutHash() : 0u);
    EXPECT_TRUE(SameBytes(&node.lightmapST, &fresh.lightmapST, sizeof(Vector4f)));
    EXPECT_TRUE(SameBytes(&node.lightmapSTDynamic, &fresh.lightmapSTDynamic, sizeof(Vector4f)));
    EXPECT_EQ(node.lightmapIndex, fresh.lightmapIndex);
    EXPECT_EQ(node.lightmapIndexDynamic, fresh.lightmapIndexDynamic);
    EXPECT_EQ(node.lastLightProbeTetIndex, fresh.lastLightProbeTetIndex);
    EXPECT_EQ(node.flags, fresh.flags);
    EXPECT_EQ(node.layer, fresh.layer);
    // Expected as a plain 1, since the test renderers have one material each. Tests that care
    // which material it is compare its shared data and queue themselves.
    EXPECT_EQ(node.materialCount, 1);
    EXPECT_EQ(node.rendererData, fresh.rendererData);
    EXPECT_EQ(node.sortBias, fresh.sortBias);
    EXPECT_EQ(node.lightProbeProxyVolumeIndex, fresh.lightProbeProxyVolumeIndex);
    EXPECT_EQ(node.subsetIndexOffset, fresh.subsetIndexOffset);
    EXPECT_EQ(node.reflectionProbeIndexA, fresh.reflectionProbeIndexA);
    EXPECT_EQ(node.reflectionProbeIndexB, fresh.reflectionProbeIndexB);
    EXPECT_TRUE(SameBytes(&node.reflectionProbeSampleAABB, &fresh.reflectionProbeSampleAABB, sizeof(AABB)));
    EXPECT_EQ(node.drawFunction, fresh.drawFunction);
    EXPECT_EQ(node.batchDrawFunction, fresh.batchDrawFunction);
    EXPECT_EQ(node.batchFlag, fresh.batchFlag);
    EXPECT_EQ(node.instanceID, fresh.instanceID);
    EXPECT_EQ(node.renderer, &r);
    // Compared by pointer: the node has to refer to the very data objects the mesh holds now.
    // Equal contents in an older, since replaced object would not pass.
    const MeshNodeRenderData& held = MeshRecordOf(node);
    EXPECT_EQ(held.meshData, record.meshData);
    EXPECT_EQ(held.renderingData, record.renderingData);
    EXPECT_EQ(held.additionalData, record.additionalData);
    EXPECT_EQ(held.additionalRenderingData, record.additionalRenderingData);
    EXPECT_EQ(held.rendererInstanceID, record.rendererInstanceID);
}

// What may change on a renderer, its material or its mesh between two
// fills.
struct ChangeCase
{
    const char* name;
    // Applies the change to r. The other material and mesh are ready-made replacements, ignored by
    // the cases that need none.
    void (*change)(MeshRenderer& r, Material& other, Mesh& otherMesh);
};
// Two tests run this table: JobFillFollowsChangesBetweenFills and
// KeptChunksFollowEveryChangeBetweenFrames. The second picks out "property block", "additional
// streams" and "probe anchor" by name as cases whose chunk cannot be kept, so renaming one of them
// here changes what is expected there.
const ChangeCase kChanges[] = {
    {"material slot", [](MeshRenderer& r, Material& other, Mesh&) { r.SetMaterial(other.GetInstanceID(), 0); }},
    {"material instanced", [](MeshRenderer& r, Material&, Mesh&) { r.GetMaterialInstance(0); }},
    {"custom queue",
     [](MeshRenderer& r, Material&, Mesh&)
     {
         // Looked up through the renderer's slot, so that the edit lands on the material in use at
         // that moment.
         Material* m = static_cast<Material*>(DereferenceInstanceID(r.GetMaterial(0)));
         m->SetCustomRenderQueue(3100);
     }},
    {"material property",
     [](MeshRenderer& r, Material&, Mesh&)
     {
         Material* m = static_cast<Material*>(DereferenceInstanceID(r.GetMaterial(0)));
         m->SetFloat(11, 2.0f);
     }},
    {"mesh", [](MeshRenderer& r, Material&, Mesh& otherMesh)
     { r.GetGameObjectPtr()->QueryComponent<MeshFilter>()->SetSharedMeshObject(&otherMesh); }},
    {"transform",
     [](MeshRenderer& r, Material&, Mesh&) { r.GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(4, 5, 6)); }},
    {"nothing", [](MeshRenderer&, Material&, Mesh&) {}},
    {"mesh data unshared",
     [](MeshRenderer& r, Material&, Mesh&)
     {
         // The mesh object stays the same while its data objects may be replaced, because the
         // earlier queue still shares the old ones. A check of the mesh alone would miss this
         // change.
         r.GetCachedMesh()->UnshareMeshData();
         r.GetCachedMesh()->UnshareRenderingData();
     }},
    {"additional streams",
     [](MeshRenderer& r, Material&, Mesh& otherMesh)
     {
         // The setter takes an instance ID. The cached meshes are updated at once, so the next
         // fill already meets the additional streams.
         r.SetAdditionalVertexStreams(otherMesh.GetInstanceID());
         r.UpdateCachedMeshes();
     }},
    {"lightmap index", [](MeshRenderer& r, Material&, Mesh&) { r.SetLightmapIndex(3, 1); }},
    {"lightmap tiling", [](MeshRenderer& r, Material&, Mesh&) { r.SetLightmapST(Vector4f(2, 2, 0.5f, 0.5f)); }},
    {"sorting order", [](MeshRenderer& r, Material&, Mesh&) { r.SetSortingOrder(7); }},
    {"sorting layer", [](MeshRenderer& r, Material&, Mesh&) { r.SetSortingLayerValue(-3); }},
    {"receive shadows", [](MeshRenderer& r, Material&, Mesh&) { r.SetReceiveShadows(false); }},
    {"motion vectors", [](MeshRenderer& r, Material&, Mesh&) { r.SetMotionVectors(2); }},
    {"light probes off", [](MeshRenderer& r, Material&, Mesh&) { r.SetLightProbeUsage(0); }},
    {"reflection probes off", [](MeshRenderer& r, Material&, Mesh&) { r.SetReflectionProbeUsage(0); }},
    {"probe anchor",
     [](MeshRenderer& r, Material&, Mesh&)
     {
         // The anchor is the renderer's own transform, so this case moves the object as well as
         // setting an anchor.
         Transform* anchor = r.GetGameObjectPtr()->GetTransform();
         anchor->SetPosition(Vector3f(0, 3, 0));
         r.SetProbeAnchor(anchor->GetInstanceID());
     }},
    {"game object layer", [](MeshRenderer& r, Material&, Mesh&) { r.GetGameObjectPtr()->SetLayer(5); }},
    {"property block", [](MeshRenderer& r, Material&, Mesh&) { r.UnsharePropertySheet().SetFloat(12, 1.0f); }},
    {"static batch", [](MeshRenderer& r, Material&, Mesh&) { r.SetStaticBatchInfo(0, 1); }},
    {"dynamic batching off", [](MeshRenderer& r, Material&, Mesh&) { r.SetDisableDynamicBatching(true); }},
};
} // namespace

typedef RendererSceneTest MeshRendererTest;

TEST_F(MeshRendererTest, SettingTheFilterMeshUpdatesTheRendererInTheSameCall)
{
    GameObject* go = MakeRendererObject("Filtered");
    RendererMessageLog* log = AddLog(go);
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    MeshRenderer* r = RendererOf(go);
    Mesh* mesh = MakeMesh(2);
    filter->SetSharedMeshObject(mesh);
    // Read straight after the setter, with no fill or update in between: the filter has to pass
    // the mesh on within its own call, and with a single message.
    EXPECT_EQ(r->GetSharedMeshID(), mesh->GetInstanceID());
    EXPECT_EQ(r->GetCachedMesh(), mesh);
    EXPECT_EQ(log->Count("OnMeshFilterChanged"), 1);
    AABB local;
    r->GetLocalAABB(local);
    EXPECT_FLOAT_EQ(local.center.x, mesh->GetBounds().center.x);
    EXPECT_FLOAT_EQ(local.extent.x, mesh->GetBounds().extent.x);
}

TEST_F(MeshRendererTest, WithoutFilterOrMeshTheBoundsAreZeroAndNoNodeIsWritten)
{
    GameObject* bare = MakeTestGameObject("Bare");
    MeshRenderer* lone = NewTestObject<MeshRenderer>();
    bare->AddComponentInternal(lone);
    GameObject* empty = MakeRendererObject("Empty");
    empty->QueryComponent<MeshFilter>()->SetSharedMesh(0);
    // Two ways to have no mesh: lone has no filter on its game object, and empty has a filter
    // holding ID 0. Both must give a zero box and no node.
    for (MeshRenderer* r : {lone, RendererOf(empty)})
    {
        AABB local;
        r->GetLocalAABB(local);
        EXPECT_TRUE(local.IsZero());
        RenderNodeQueue queue;
        EXPECT_EQ(FillOne(*r, queue), 0);
    }
}

TEST_F(MeshRendererTest, StaticBatchRangeReportsTheUnionOfItsSubmeshes)
{
    GameObject* go = MakeRendererObject("Batched");
    MeshRenderer* r = RendererOf(go);
    Mesh* mesh = MakeMesh(4);
    go->QueryComponent<MeshFilter>()->SetSharedMeshObject(mesh);
    // The range is given as first submesh and count, so this covers submeshes 2 and 3.
    r->SetStaticBatchInfo(2, 2);
    AABB local;
    r->GetLocalAABB(local);
    // Submeshes 2 and 3 span x from 19.5 to 30.5.
    EXPECT_FLOAT_EQ(local.GetMin().x, 19.5f);
    EXPECT_FLOAT_EQ(local.GetMax().x, 30.5f);
    EXPECT_EQ(r->GetStaticBatchMeshID(), mesh->GetInstanceID());
    // Shrinks the range to submesh 1 alone, whose centre lies at x = 10. The bounds have to follow
    // the new range, not stay at the earlier union.
    r->SetStaticBatchInfo(1, 1);
    r->GetLocalAABB(local);
    EXPECT_FLOAT_EQ(local.center.x, 10.0f);
    // After this the batch mesh ID reads 0, although the filter still holds the mesh: the ID
    // answers only while a batch range is set.
    r->ClearStaticBatchInfo();
    EXPECT_EQ(r->GetStaticBatchMeshID(), 0);
}

TEST_F(MeshRendererTest, NodeCarriesTheMeshAndItsDrawFunctions)
{
    GameObject* go = MakeRendererObject("Drawn");
    MeshRenderer* r = RendererOf(go);
    RenderNodeQueue queue;
    // An assert rather than an expectation, because without a node GetNode(0) below would have
    // nothing to refer to.
    ASSERT_EQ(FillOne(*r, queue), 1);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.rendererData, r->GetCachedMesh()->GetRenderID());
    ASSERT_NE(node.typeRecord, nullptr);
    EXPECT_EQ(static_cast<MeshNodeRenderData*>(node.typeRecord)->rendererInstanceID, r->GetInstanceID());
    EXPECT_NE(node.drawFunction, nullptr);
    EXPECT_NE(node.cleanupFunction, nullptr);
    EXPECT_EQ(node.batchFlag, 3u);
}

// Job-filled nodes do not take references one by one: the queue holds them
// for all its nodes and drops them when destroyed. Many materials and two
// meshes make lookups and reference slots collide within one fill.
TEST_F(MeshRendererTest, QueueHoldsOneReferencePerJobFilledNodeUntilDestroyed)
{
    // 120 renderers over 40 materials and 2 meshes: each material serves 3 nodes and each mesh 60.
    // The reference counts below rise by just these numbers.
    const int kMaterials = 40, kRenderers = 120;
    BuildableShader shader;
    Mesh* meshes[2] = {MakeMesh(), MakeMesh(2)};
    std::vector<Material*> materials;
    for (int i = 0; i < kMaterials; ++i)
        materials.push_back(shader.MakeMaterial(2000 + i));
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < kRenderers; ++i)
    {
        GameObject* go = MakeRendererObject("Held");
        go->QueryComponent<MeshFilter>()->SetSharedMeshObject(meshes[i % 2]);
        MeshRenderer* r = RendererOf(go);
        r->SetMaterial(materials[size_t(i % kMaterials)]->GetInstanceID(), 0);
        renderers.push_back(r);
    }
    {
        // The first fill runs on the main thread: it builds the materials,
        // uploads the meshes and refreshes the transforms.
        RenderNodeQueue warm;
        // The queue dies with this block, so its references are gone before the counts are taken.
        ASSERT_EQ(FillAll(renderers, warm), kRenderers);
    }
    // Collects the counts in a fixed order: data and rendering data of mesh 0, the same for mesh
    // 1, then the materials. Slots 0 to 3 are the meshes', and material i sits at slot 4 + i.
    auto refs = [&]() {
        std::vector<int> counts;
        for (Mesh* m : meshes)
        {
            counts.push_back(m->GetSharedMeshData()->GetRefCount());
            counts.push_back(m->GetRenderingData()->GetRefCount());
        }
        for (Material* m : materials)
            counts.push_back(m->GetSharedData()->GetRefCount());
        return counts;
    };
    const std::vector<int> before = refs();
    // A moved renderer is filled on the main thread, its node holding its own
    // references among the queue's.
    renderers[5]->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(0, 1, 0));
    {
        RenderNodeQueue queue;
        ASSERT_EQ(FillAll(renderers, queue), kRenderers);
        // Of all the renderers only number 5 has moved since the warm-up, so it alone is left to
        // the main thread.
        EXPECT_EQ(queue.GetDeferredCount(), 1);
        for (int k = 0; k < kRenderers; ++k)
        {
            const RenderNode& node = queue.GetNode(k);
            // The deferred node does not keep its place in the input order, so each node's
            // renderer is found by pointer. If it were not found, the index would be kRenderers,
            // which the assert below catches.
            const int i = int(std::find(renderers.begin(), renderers.end(), node.renderer) - renderers.begin());
            ASSERT_LT(i, kRenderers);
            const Material& material = *materials[size_t(i % kMaterials)];
            ASSERT_EQ(node.materialCount, 1);
            EXPECT_EQ(node.materials[0].sharedData, material.GetSharedData());
            EXPECT_EQ(node.materials[0].customRenderQueue, 2000 + i % kMaterials);
            EXPECT_EQ(MeshRecordOf(node).meshData, meshes[i % 2]->GetSharedMeshData());
            EXPECT_EQ(MeshRecordOf(node).renderingData, meshes[i % 2]->GetRenderingData());
            EXPECT_EQ(MeshRecordOf(node).rendererInstanceID, renderers[size_t(i)]->GetInstanceID());
        }
        // A node counts for one reference whoever holds it, the queue or, for renderer 5, the node
        // itself. The moved renderer therefore does not upset the totals: 120 / 2 = 60 for each
        // mesh object and 120 / 40 = 3 for each material.
        std::vector<int> during = refs();
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(during[k], before[k] + kRenderers / 2) << k;
        for (size_t k = 4; k < during.size(); ++k)
            EXPECT_EQ(during[k], before[k] + kRenderers / kMaterials) << k;
    }
    // The queue has been destroyed, and every count has to be back exactly where it began, with
    // none dropped twice.
    EXPECT_EQ(refs(), before);
}

// Between two fills the renderer, its material or its mesh changes (the
// earlier queue still alive, holding the old data): the later fill follows,
// whether it reuses the renderer's node image or makes it again.
TEST_F(MeshRendererTest, JobFillFollowsChangesBetweenFills)
{
    BuildableShader shader;
    for (const ChangeCase& c : kChanges)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = MakeRendererObject("Changing");
        MeshRenderer* r = RendererOf(go);
        Material* material = shader.MakeMaterial(2000);
        Material* other = shader.MakeMaterial(2200);
        Mesh* otherMesh = MakeMesh(2);
        r->SetMaterial(material->GetInstanceID(), 0);
        std::vector<MeshRenderer*> one{r};
        {
            // The warm-up fills once with each material, so that both are built before the
            // measured fills. The "material slot" case can then switch to other without a material
            // that a job could not take. The first material is put back afterwards.
            RenderNodeQueue warm;
            FillAll(one, warm);
            RenderNodeQueue warmOther;
            r->SetMaterial(other->GetInstanceID(), 0);
            FillAll(one, warmOther);
            r->SetMaterial(material->GetInstanceID(), 0);
        }
        RenderNodeQueue first;
        ASSERT_EQ(FillAll(one, first), 1);
        c.change(*r, *other, *otherMesh);
        RenderNodeQueue second;
        ASSERT_EQ(FillAll(one, second), 1);
        // Nothing was deferred in the first fill, so its node came from a job. The second fill is
        // not asked the same, since a change such as a move sends the renderer to the main thread.
        EXPECT_EQ(first.GetDeferredCount(), 0);
        const RenderNode& node = second.GetNode(0);
        // Looked up again after the change, because some cases put a different material into the
        // slot. Comparing with the earlier pointer would then expect the wrong data.
        Material* now = static_cast<Material*>(DereferenceInstanceID(r->GetMaterial(0)));
        ASSERT_EQ(node.materialCount, 1);
        EXPECT_EQ(node.materials[0].sharedData, now->GetSharedData());
        EXPECT_EQ(node.materials[0].customRenderQueue, now->GetCustomRenderQueue());
        EXPECT_EQ(MeshRecordOf(node).meshData, r->GetCachedMesh()->GetSharedMeshData());
        EXPECT_EQ(node.rendererData, r->GetCachedMesh()->GetRenderID());
        EXPECT_EQ(node.worldMatrix.GetPosition(), go->GetTransform()->GetPosition());
        ExpectFreshNode(*r, node);
    }
}

// The node carries the transform's own type: mirroring (an odd number of
// negative scale components over the hierarchy) sets bit 4, which flips the
// face culling of the draw.
TEST_F(MeshRendererTest, AMirroringScaleMarksTheNodeOddNegative)
{
    struct Case
    {
        Vector3f parent, own;
        uint32_t type;
    };
    // Type 1 is a uniform scale and 2 a non-uniform one, with 4 added when mirrored. A parent of
    // (-1, 1, 1) over (1, -1, 1) has two negative components, which cancel: 2. A parent of (-2,
    // -2, -2) has three: 2 + 4 = 6, although its components are equal.
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}, 0},  {{1, 1, 1}, {2, 2, 2}, 1},   {{1, 1, 1}, {1, 2, 1}, 2},
        {{1, 1, 1}, {-1, 1, 1}, 6}, {{1, 1, 1}, {-1, -1, 1}, 2}, {{-1, 1, 1}, {1, 1, 1}, 6},
        {{-1, 1, 1}, {1, -1, 1}, 2}, {{-2, -2, -2}, {1, 1, 1}, 6},
    };
    BuildableShader shader;
    Material* material = shader.MakeMaterial(2000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.parent.x << c.parent.y << c.parent.z << " " << c.own.x << c.own.y << c.own.z);
        GameObject* parent = MakeTestGameObject("Parent");
        GameObject* go = MakeRendererObject("Scaled");
        go->GetTransform()->SetParent(parent->GetTransform());
        // Scales are set after the parenting, so that both local scales are exactly those of the
        // case.
        parent->GetTransform()->SetLocalScale(c.parent);
        go->GetTransform()->SetLocalScale(c.own);
        MeshRenderer* r = RendererOf(go);
        r->SetMaterial(material->GetInstanceID(), 0);
        std::vector<MeshRenderer*> one{r};
        // There is no warm-up here: the type has to be right on the renderer's very first fill.
        RenderNodeQueue queue;
        ASSERT_EQ(FillAll(one, queue), 1);
        EXPECT_EQ(queue.GetNode(0).transformType, c.type);
    }
}

// A property sheet edited in place between fills keeps its address: the
// node still carries its new hashes. An unchanged renderer's image is reused.
TEST_F(MeshRendererTest, NodeImageReuseFollowsThePropertySheetAndKeepsItsImage)
{
    BuildableShader shader;
    GameObject* go = MakeRendererObject("Sheet");
    MeshRenderer* r = RendererOf(go);
    r->SetMaterial(shader.MakeMaterial(2000)->GetInstanceID(), 0);
    ShaderPropertySheet& sheet = r->UnsharePropertySheet();
    sheet.SetFloat(12, 1.0f);
    std::vector<MeshRenderer*> one{r};
    {
        // The first fill prepares the material and transform on the main thread. The second,
        // below, is the one that leaves a valid node image behind.
        RenderNodeQueue warm;
        FillAll(one, warm);
    }
    {
        RenderNodeQueue made;
        ASSERT_EQ(FillAll(one, made), 1);
    }
    ASSERT_TRUE(r->GetNodeImage().valid);
    // The stamp of the inputs the image was made from. It is compared again at the end: if it is
    // unchanged, the third fill copied the image and did not make a new one.
    const uint64_t version = r->GetNodeImage().inputVersion;
    sheet.SetFloat(12, 2.0f);
    const int refs = sheet.GetRefCount();
    {
        RenderNodeQueue reused;
        ASSERT_EQ(FillAll(one, reused), 1);
        EXPECT_EQ(reused.GetDeferredCount(), 0);
        // While the queue lives it holds one reference to the sheet for its node. The count is
        // back to refs once the block ends.
        EXPECT_EQ(sheet.GetRefCount(), refs + 1);
        ExpectFreshNode(*r, reused.GetNode(0));
    }
    EXPECT_EQ(sheet.GetRefCount(), refs);
    EXPECT_EQ(r->GetNodeImage().inputVersion, version);
}

// Nodes copied from images come in runs: a changed renderer in the middle
// (and one removed) breaks the run, the rest still follow in order.
TEST_F(MeshRendererTest, ImageRunsStopAtChangedRenderersAndGoOnInOrder)
{
    BuildableShader shader;
    std::vector<MeshRenderer*> rs;
    for (int i = 0; i < 6; ++i)
    {
        MeshRenderer* r = RendererOf(MakeRendererObject("Run"));
        r->SetMaterial(shader.MakeMaterial(2000 + i % 2)->GetInstanceID(), 0);
        rs.push_back(r);
    }
    // Two rounds are needed: the first builds materials and refreshes transforms, and the second
    // makes the images from which the measured fill copies.
    for (int i = 0; i < 2; ++i)
    {
        RenderNodeQueue warm;
        ASSERT_EQ(FillAll(rs, warm), 6);
    }
    rs[2]->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(1, 2, 3));
    // A sorting change makes the old image unusable but leaves the transform alone, so renderer 5
    // is still filled in a job and keeps its place after 4.
    rs[5]->SetSortingOrder(4);
    std::vector<SceneNode> nodes(rs.size());
    std::vector<int> indices(rs.size());
    for (size_t i = 0; i < rs.size(); ++i)
    {
        nodes[i].renderer = rs[i];
        indices[i] = int(i);
    }
    // Renderer 3 is on its way out of the scene and gets no node: six entries give five nodes. The
    // nodes are set up by hand here because FillAll offers no way to set flags.
    nodes[3].flags = kSceneNodeRemovalPending;
    RenderNodeSourceList lists[kCullingListCount];
    lists[1] = RenderNodeSourceList{nodes.data(), indices.data(), int(nodes.size())};
    RenderNodeQueue queue;
    RenderNodeQueue::FinishFill(queue.ScheduleFill(lists, nullptr, kFillProbeData));
    ASSERT_EQ(queue.GetNodeCount(), 5);
    // The moved renderer's transform info is stale in a job: it is filled on
    // the main thread after the job-filled run, so it comes last.
    const int expected[] = {0, 1, 4, 5, 2};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        ExpectFreshNode(*rs[expected[i]], queue.GetNode(i));
    }
}

// A camera's kept node array over frames: slots that hold the same image
// again keep their copy, every other slot is written anew, whatever moved
// where; the store is lent to one queue at a time and outlives its owner's
// reference while lent.
TEST_F(MeshRendererTest, KeptNodeArrayFollowsRenderersAcrossFrames)
{
    BuildableShader shader;
    std::vector<MeshRenderer*> rs;
    for (int i = 0; i < 5; ++i)
    {
        MeshRenderer* r = RendererOf(MakeRendererObject("Kept"));
        r->SetMaterial(shader.MakeMaterial(2000 + i)->GetInstanceID(), 0);
        r->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(float(i), 0, 0));
        rs.push_back(r);
    }
    // The test owns the store through this pointer until it releases its reference at the end.
    RenderNodeStore* store = NewWithLabel<RenderNodeStore>(kMemRenderer);
    struct Frame
    {
        const char* name;
        // Positions in rs, in the order in which this frame sees them.
        std::vector<int> order;
        int removed; // a position whose scene node is being removed, or -1
        void (*change)(std::vector<MeshRenderer*>& rs);
    };
    // The frames run one after another on a single store, so each starts from the array and the
    // renderers as the one before left them. Moving or dropping an entry changes what the later
    // ones test.
    const Frame frames[] = {
        {"first", {0, 1, 2, 3, 4}, -1, nullptr},
        {"images made", {0, 1, 2, 3, 4}, -1, nullptr},
        {"same again", {0, 1, 2, 3, 4}, -1, nullptr},
        {"reordered", {4, 0, 1, 3, 2}, -1, nullptr},
        {"one changed", {4, 0, 1, 3, 2}, -1, [](std::vector<MeshRenderer*>& v) { v[1]->SetSortingOrder(3); }},
        // Another camera's fill makes the new image: this array's slot still
        // names the renderer, with the old image's stamp.
        {"changed in another queue", {4, 0, 1, 3, 2}, -1,
         [](std::vector<MeshRenderer*>& v)
         {
             // This fill goes through a queue without the store, so renderer 3 gets a new image
             // while the kept array still has the copy made from the old one. Matching by renderer
             // alone would keep stale data.
             v[3]->SetSortingOrder(5);
             std::vector<MeshRenderer*> one{v[3]};
             RenderNodeQueue elsewhere;
             FillAll(one, elsewhere);
         }},
        {"material swapped", {4, 0, 1, 3, 2}, -1,
         [](std::vector<MeshRenderer*>& v) { v[3]->SetMaterial(v[4]->GetMaterial(0), 0); }},
        {"one removed", {4, 0, 1, 3, 2}, 1, nullptr},
        {"one moved", {0, 1, 2, 3, 4}, -1,
         [](std::vector<MeshRenderer*>& v) { v[2]->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(9, 9, 9)); }},
        {"fewer", {3, 4}, -1, nullptr},
        {"all back", {0, 1, 2, 3, 4}, -1, nullptr},
    };
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.name);
        if (f.change != nullptr)
            f.change(rs);
        std::vector<SceneNode> nodes(f.order.size());
        std::vector<int> indices(f.order.size());
        for (size_t i = 0; i < f.order.size(); ++i)
        {
            nodes[i].renderer = rs[size_t(f.order[i])];
            indices[i] = int(i);
        }
        // The position counts within this frame's order, not within rs: for "one removed",
        // position 1 of {4, 0, 1, 3, 2} is renderer 0.
        if (f.removed >= 0)
            nodes[size_t(f.removed)].flags = kSceneNodeRemovalPending;
        RenderNodeSourceList lists[kCullingListCount];
        lists[1] = RenderNodeSourceList{nodes.data(), indices.data(), int(nodes.size())};
        RenderNodeQueue queue;
        ASSERT_TRUE(queue.BorrowStore(store));
        // A second queue is refused while the first has the store. The loan ends when the first
        // queue is destroyed at the end of the pass, which the next frame's BorrowStore relies on.
        RenderNodeQueue other;
        EXPECT_FALSE(other.BorrowStore(store));
        RenderNodeQueue::FinishFill(queue.ScheduleFill(lists, nullptr, kFillProbeData));
        // One node fewer than entries if one of them is being removed: 5 - 1 = 4 for "one
        // removed", and 2 for "fewer".
        const int expected = int(f.order.size()) - (f.removed >= 0 ? 1 : 0);
        ASSERT_EQ(queue.GetNodeCount(), expected);
        std::vector<const BaseRenderer*> seen;
        for (int i = 0; i < expected; ++i)
        {
            SCOPED_TRACE(i);
            const RenderNode& node = queue.GetNode(i);
            MeshRenderer* r = static_cast<MeshRenderer*>(node.renderer);
            // The pointer is checked against the test's own renderers before it is used, since a
            // slot not written this frame could still name an earlier one.
            ASSERT_NE(std::find(rs.begin(), rs.end(), r), rs.end());
            seen.push_back(r);
            ExpectFreshNode(*r, node);
            Material* now = static_cast<Material*>(DereferenceInstanceID(r->GetMaterial(0)));
            ASSERT_EQ(node.materialCount, 1);
            EXPECT_EQ(node.materials[0].sharedData, now->GetSharedData());
            EXPECT_EQ(node.worldMatrix.GetPosition(), r->GetGameObjectPtr()->GetTransform()->GetPosition());
        }
        // std::unique finds only equal neighbours, hence the sort. With the count already checked,
        // a renderer found twice would mean that another was left out. The order of nodes is not
        // checked, as a moved renderer comes last.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    }
    // The owner lets go while a queue has it: the queue's reference keeps it.
    {
        RenderNodeQueue queue;
        ASSERT_TRUE(queue.BorrowStore(store));
        // Gives up the test's own reference. From here on the queue alone keeps the store alive,
        // so the pointer must not be used once this block ends.
        store->ReleaseReference();
        ASSERT_EQ(FillAll(rs, queue), 5);
    }
}

// Frames where nothing changed keep a camera's chunk of nodes whole,
// without asking its renderers; any change between two fills, to one
// renderer, its material or mesh, or to the visible list and its scene
// nodes, is followed all the same, and a steady frame after it keeps the
// chunk again.
TEST_F(MeshRendererTest, KeptChunksFollowEveryChangeBetweenFrames)
{
    struct SceneChange
    {
        const char* name;
        // Edits the scene nodes or the index list that the next frame hands over. The spare is a
        // live renderer that no node names yet.
        void (*change)(std::vector<SceneNode>& nodes, std::vector<int>& indices, MeshRenderer& spare);
        // Whether a steady frame after it keeps the chunk whole again.
        bool keepable;
    };
    const SceneChange sceneChanges[] = {
        {"reordered", [](std::vector<SceneNode>&, std::vector<int>& i, MeshRenderer&) { std::swap(i[0], i[2]); }, true},
        {"one fewer", [](std::vector<SceneNode>&, std::vector<int>& i, MeshRenderer&) { i.pop_back(); }, true},
        {"renderer replaced",
         [](std::vector<SceneNode>& n, std::vector<int>&, MeshRenderer& spare) { n[1].renderer = &spare; }, true},
        // A node not filled, a layer other than the object's (whose image
        // never serves), a fade of its own: item by item from then on.
        {"being removed",
         [](std::vector<SceneNode>& n, std::vector<int>&, MeshRenderer&) { n[1].flags = kSceneNodeRemovalPending; },
         false},
        {"scene layer", [](std::vector<SceneNode>& n, std::vector<int>&, MeshRenderer&) { n[1].layer = 4; }, false},
        {"in a LOD group", [](std::vector<SceneNode>& n, std::vector<int>&, MeshRenderer&) { n[1].lodGroupIndex = 1; },
         false},
    };
    BuildableShader shader;
    // One counter runs through both tables: values below the size of kChanges pick a change to a
    // renderer, and the rest pick a change to the scene, with that size subtracted.
    const size_t total = std::size(kChanges) + std::size(sceneChanges);
    for (size_t k = 0; k < total; ++k)
    {
        const bool own = k < std::size(kChanges);
        const std::string name = own ? kChanges[k].name : sceneChanges[k - std::size(kChanges)].name;
        SCOPED_TRACE(name);
        // A property sheet, additional streams, an anchor: item by item.
        const bool keepable = own ? name != "property block" && name != "additional streams" && name != "probe anchor"
                                  : sceneChanges[k - std::size(kChanges)].keepable;
        // Each case has its own materials, renderers and store, so no change carries over into the
        // next one.
        Material* shared = shader.MakeMaterial(2000);
        Material* other = shader.MakeMaterial(2200);
        Mesh* otherMesh = MakeMesh(2);
        std::vector<MeshRenderer*> rs;
        for (int i = 0; i < 4; ++i)
        {
            MeshRenderer* r = RendererOf(MakeRendererObject("Steady"));
            // Renderer 1, the one to be changed, has a material of its own, while the others share
            // one. An edit to its material must therefore show in its node alone.
            r->SetMaterial(i == 1 ? shader.MakeMaterial(2100)->GetInstanceID() : shared->GetInstanceID(), 0);
            r->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(float(i), 0, 0));
            rs.push_back(r);
        }
        // The fourth renderer is the scene's spare, not in the list.
        std::vector<SceneNode> nodes(3);
        std::vector<int> indices;
        for (int i = 0; i < 3; ++i)
        {
            nodes[size_t(i)].renderer = rs[size_t(i)];
            indices.push_back(i);
        }
        RenderNodeStore* store = NewWithLabel<RenderNodeStore>(kMemRenderer);
        // One frame of the camera: a new queue borrows the store, fills, compares each node with
        // its renderer as it is now, and returns how many chunks were kept whole. The queue is
        // destroyed on return, which frees the store for the next frame.
        auto frame = [&]() -> int
        {
            RenderNodeSourceList lists[kCullingListCount];
            lists[1] = RenderNodeSourceList{nodes.data(), indices.data(), int(indices.size())};
            RenderNodeQueue queue;
            EXPECT_TRUE(queue.BorrowStore(store));
            RenderNodeQueue::FinishFill(queue.ScheduleFill(lists, nullptr, kFillProbeData));
            int expected = 0;
            // Counts the entries that should give a node, reading the flags anew each frame since
            // a scene change may have set one.
            for (int index : indices)
                expected += (nodes[size_t(index)].flags & kSceneNodeRemovalPending) != 0 ? 0 : 1;
            EXPECT_EQ(queue.GetNodeCount(), expected);
            for (int i = 0; i < queue.GetNodeCount(); ++i)
            {
                SCOPED_TRACE(i);
                const RenderNode& node = queue.GetNode(i);
                MeshRenderer* r = static_cast<MeshRenderer*>(node.renderer);
                if (std::find(rs.begin(), rs.end(), r) == rs.end())
                {
                    // The lambda returns an int, so the asserting macros, which return without a
                    // value, cannot be used here. The failure is recorded and the node skipped, so
                    // that a pointer not known to the test is never followed.
                    ADD_FAILURE() << "a node of no renderer of the scene";
                    continue;
                }
                ExpectFreshNode(*r, node);
                const Material* now = static_cast<Material*>(DereferenceInstanceID(r->GetMaterial(0)));
                EXPECT_EQ(node.materials[0].sharedData, now->GetSharedData());
                EXPECT_EQ(node.materials[0].customRenderQueue, now->GetCustomRenderQueue());
                EXPECT_EQ(MeshRecordOf(node).meshData, r->GetCachedMesh()->GetSharedMeshData());
                EXPECT_EQ(MeshRecordOf(node).renderingData, r->GetCachedMesh()->GetRenderingData());
            }
            return queue.GetKeptChunkCount();
        };
        int kept = 0;
        // Only the last count matters. The first three frames prepare the renderers, make the
        // images and copy them, and the fourth can keep the chunk. The three nodes fit into one
        // chunk, so the count is 1.
        for (int f = 0; f < 4; ++f)
            kept = frame();
        EXPECT_EQ(kept, 1);
        if (own)
        {
            // Applied to the middle renderer of three, so the chunk holds unchanged nodes on both
            // sides of the changed one.
            kChanges[k].change(*rs[1], *other, *otherMesh);
            // As the scene's layer message keeps its nodes' layers.
            for (int i = 0; i < 3; ++i)
                nodes[size_t(i)].layer = int(rs[size_t(i)]->GetGameObjectPtr()->GetLayer());
        }
        else
            sceneChanges[k - std::size(kChanges)].change(nodes, indices, *rs[3]);
        // Steady again (a fresh fill, one that makes images, one that copies
        // them): the chunk is kept whole once more, unless a node of it
        // cannot be.
        for (int f = 0; f < 3; ++f)
            frame();
        // In the cases that cannot be kept, the count must be 0, but each frame's nodes have still
        // been compared in full: losing the shortcut must not change the result.
        EXPECT_EQ(frame(), keepable ? 1 : 0);
        store->ReleaseReference();
    }
}

TEST_F(MeshRendererTest, ShadowPassSkipsRenderersThatCastNoShadows)
{
    GameObject* go = MakeRendererObject("NoShadow");
    MeshRenderer* r = RendererOf(go);
    r->SetCastShadows(0);
    RenderNodeQueue queue;
    // The flag decides, not the renderer: with the shadow caster flag it gives no node, and with
    // flags 0 the same renderer gives one.
    EXPECT_EQ(FillOne(*r, queue, kFillShadowCasters), 0);
    RenderNodeQueue normal;
    EXPECT_EQ(FillOne(*r, normal, 0), 1);
}

TEST_F(MeshRendererTest, DestroyedMeshLeavesNothingToDraw)
{
    GameObject* go = MakeRendererObject("Lost");
    MeshRenderer* r = RendererOf(go);
    // Neither the filter nor the renderer is told of this by the test. The renderer's cached
    // pointer must still read null afterwards, or the fill below would follow it to a destroyed
    // mesh.
    DestroySingleObject(r->GetCachedMesh());
    EXPECT_EQ(r->GetCachedMesh(), nullptr);
    RenderNodeQueue queue;
    EXPECT_EQ(FillOne(*r, queue), 0);
}

TEST_F(MeshRendererTest, OldFieldNameLoadsIntoTheMesh)
{
    Mesh* mesh = MakeMesh();
    OldMeshFilter old;
    // The mesh is stored by instance ID, under the old field name. The test passes if the same ID
    // turns up in the current filter.
    old.mesh = PPtr<Mesh>(mesh->GetInstanceID());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "MeshFilter");
    // Ends the writing before the reader below takes the size of the byte array as the end of its
    // data.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    // The tree carries the old field name along with the layout, so the converting read can tell
    // that the bytes hold m_LodMesh.
    BuildTypeTreeOf(old, "MeshFilter", tree, 0);
    MeshFilter* filter = NewTestObject<MeshFilter>();
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    filter->VirtualRedirectTransfer(transfer);
    EXPECT_EQ(filter->GetMeshPPtr().GetInstanceID(), mesh->GetInstanceID());
}
