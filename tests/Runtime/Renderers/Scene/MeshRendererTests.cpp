// The mesh filter and the mesh renderer: keeping the renderer's mesh in
// step with the filter, local bounds of whole meshes and static-batch
// ranges, render nodes with the mesh's data, and the old field name.

#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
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
    r->SetStaticBatchInfo(2, 2);
    AABB local;
    r->GetLocalAABB(local);
    // Submeshes 2 and 3 span x from 19.5 to 30.5.
    EXPECT_FLOAT_EQ(local.GetMin().x, 19.5f);
    EXPECT_FLOAT_EQ(local.GetMax().x, 30.5f);
    EXPECT_EQ(r->GetStaticBatchMeshID(), mesh->GetInstanceID());
    r->SetStaticBatchInfo(1, 1);
    r->GetLocalAABB(local);
    EXPECT_FLOAT_EQ(local.center.x, 10.0f);
    r->ClearStaticBatchInfo();
    EXPECT_EQ(r->GetStaticBatchMeshID(), 0);
}

TEST_F(MeshRendererTest, NodeCarriesTheMeshAndItsDrawFunctions)
{
    GameObject* go = MakeRendererObject("Drawn");
    MeshRenderer* r = RendererOf(go);
    RenderNodeQueue queue;
    ASSERT_EQ(FillOne(*r, queue), 1);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.rendererData, r->GetCachedMesh()->GetRenderID());
    ASSERT_NE(node.typeRecord, nullptr);
    EXPECT_EQ(static_cast<MeshNodeRenderData*>(node.typeRecord)->rendererInstanceID, r->GetInstanceID());
    EXPECT_NE(node.drawFunction, nullptr);
    EXPECT_NE(node.cleanupFunction, nullptr);
    EXPECT_EQ(node.batchFlag, 3u);
}

TEST_F(MeshRendererTest, ShadowPassSkipsRenderersThatCastNoShadows)
{
    GameObject* go = MakeRendererObject("NoShadow");
    MeshRenderer* r = RendererOf(go);
    r->SetCastShadows(0);
    RenderNodeQueue queue;
    EXPECT_EQ(FillOne(*r, queue, kFillShadowCasters), 0);
    RenderNodeQueue normal;
    EXPECT_EQ(FillOne(*r, normal, 0), 1);
}

TEST_F(MeshRendererTest, DestroyedMeshLeavesNothingToDraw)
{
    GameObject* go = MakeRendererObject("Lost");
    MeshRenderer* r = RendererOf(go);
    DestroySingleObject(r->GetCachedMesh());
    EXPECT_EQ(r->GetCachedMesh(), nullptr);
    RenderNodeQueue queue;
    EXPECT_EQ(FillOne(*r, queue), 0);
}

TEST_F(MeshRendererTest, OldFieldNameLoadsIntoTheMesh)
{
    Mesh* mesh = MakeMesh();
    OldMeshFilter old;
    old.mesh = PPtr<Mesh>(mesh->GetInstanceID());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "MeshFilter");
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    BuildTypeTreeOf(old, "MeshFilter", tree, 0);
    MeshFilter* filter = NewTestObject<MeshFilter>();
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    filter->VirtualRedirectTransfer(transfer);
    EXPECT_EQ(filter->GetMeshPPtr().GetInstanceID(), mesh->GetInstanceID());
}
