// The renderer scene's jobs with two workers: the chunk split of node
// fills, fills and culls that match a one-thread run item for item, and the
// per-type lists.

#include <vector>

#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "platform/ios/DeviceInfo.h"
#include "tests/Runtime/Renderers/Scene/SceneTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Runs the scene fixture with a job queue of two workers, so fills and culls are split into chunks
// that can finish in any order. The tests compare lists element by element, because the code under
// test must give the same order however the workers interleave.
class SceneJobTest : public RendererSceneTest
{
protected:
    void SetUp() override
    {
        RendererSceneTest::SetUp();
        // The override is in place before the queue is created, and stays until the queue is gone.
        // The first test asserts that three processors make two workers.
        SetProcessorCountOverride(3); // two workers
        CreateJobQueue();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the queue goes while the scene still stands, and the override
        // returns to 0 so that it does not reach other tests.
        DestroyJobQueue();
        SetProcessorCountOverride(0);
        RendererSceneTest::TearDown();
    }

    // n renderers on a line along x, all drawing one mesh.
    std::vector<MeshRenderer*> MakeRenderers(int n)
    {
        Mesh* mesh = MakeMesh();
        std::vector<MeshRenderer*> out;
        for (int i = 0; i < n; ++i)
        {
            GameObject* go = MakeRendererObject("R", Vector3f(float(i), 0, 0));
            go->QueryComponent<MeshFilter>()->SetSharedMeshObject(mesh);
            out.push_back(RendererOf(go));
        }
        // New renderers wait in a pending list. This moves them into the scene and then brings
        // their bounds up to date, so a cull right after it sees renderer i at x = i. The tests
        // rely on the visible index of a renderer being its place in the returned vector.
        Renderer::ProcessPendingRenderers(false);
        Scene().UpdateDirtyBounds();
        return out;
    }
};

// Runs the same two steps as a node fill, choosing a chunk count and then cutting the items into
// blocks, and returns the block sizes. The array holds 16 ranges, so the count must stay within
// that; the largest here is six.
std::vector<int> Chunks(int items)
{
    BlockRange ranges[16];
    int n = ConfigureBlockRanges(ranges, items, RenderNodeFillChunkCount(items));
    std::vector<int> sizes;
    for (int i = 0; i < n; ++i)
        sizes.push_back(ranges[i].rangeSize);
    return sizes;
}

// Flattens the queue in node order, so that one vector comparison checks count and order together.
std::vector<BaseRenderer*> NodeRenderers(const RenderNodeQueue& queue)
{
    std::vector<BaseRenderer*> out;
    for (int i = 0; i < queue.GetNodeCount(); ++i)
        out.push_back(queue.GetNodes()[i].renderer);
    return out;
}
} // namespace

TEST_F(SceneJobTest, FillChunksFollowTheWorkerCount)
{
    // The sizes below hold for two workers only, so a different count stops the test here.
    ASSERT_EQ(GetJobWorkerCount(), 2u);
    EXPECT_EQ(Chunks(300), (std::vector<int>{100, 100, 100}));
    // Six chunks of 1000 items round up to 167 each; five of them take 835, and the last gets the
    // remaining 165. With 100 items there is no split at all.
    EXPECT_EQ(Chunks(1000), (std::vector<int>{167, 167, 167, 167, 167, 165}));
    EXPECT_EQ(Chunks(100), (std::vector<int>{100}));
}

TEST_F(SceneJobTest, FillOnWorkersMatchesTheVisibleOrder)
{
    std::vector<MeshRenderer*> renderers = MakeRenderers(1000);
    FakeCullingCamera camera;
    // Creation order is also the visible order, so it serves as the expected node order.
    std::vector<BaseRenderer*> expected(renderers.begin(), renderers.end());
    // The first fill uploads the mesh on the main thread (deferred items);
    // the second fills every node on the workers.
    // Each node holds one reference on the mesh's data, however the chunks
    // took them, until the queue goes.
    Mesh* mesh = renderers[0]->GetCachedMesh();
    for (int pass = 0; pass < 2; ++pass)
    {
        CullResults results;
        camera.Cull(results);
        ASSERT_EQ(results.output.visible[kCullDynamicRenderers].count, 1000);
        // Declared outside the inner block so that the count taken while the queue lives can be
        // compared after the queue is destroyed.
        int refs = 0;
        {
            RenderNodeQueue queue;
            render_node_queue::FillFromResults(results, kFillProbeData, queue);
            EXPECT_EQ(queue.GetRendererNodeCount(), 1000);
            EXPECT_EQ(NodeRenderers(queue), expected) << pass;
            EXPECT_EQ(queue.GetDeferredCount(), pass == 0 ? 1000 : 0);
            // Node 999 lies in the last chunk, so its record shows that the chunk at the far end
            // was filled too.
            EXPECT_NE(queue.GetNodes()[999].typeRecord, nullptr);
            refs = mesh->GetSharedMeshData()->GetRefCount();
            // One reference for each of the 1000 nodes plus the mesh's own makes at least 1001.
            // The exact number is left open, but destroying the queue must take away exactly 1000.
            EXPECT_GE(refs, 1001) << pass;
        }
        EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), refs - 1000) << pass;
    }
    // With all source lists empty there is nothing to schedule: the fill answers null, and
    // FinishFill accepts that null and answers false.
    RenderNodeQueue empty;
    RenderNodeSourceList none[kCullingListCount];
    EXPECT_EQ(empty.ScheduleFill(none, nullptr, kFillProjectorNodes), nullptr);
    EXPECT_FALSE(RenderNodeQueue::FinishFill(nullptr));
    EXPECT_EQ(empty.GetProjectorNodeCount(), 0);
}

// A kept node array filled by chunk jobs: a frame that skips items early
// in the first chunk moves the later chunks' nodes down, their entries and
// records (kept in the slots) with them; the frames after still match.
TEST_F(SceneJobTest, KeptNodeArrayOnWorkersFollowsMovedChunks)
{
    // The runtime shader is allocated here and deleted by hand at the end of the test, where the
    // shader's pointer to it is cleared as well.
    Shader* shader = NewTestObject<Shader>();
    shader->SetRuntimeShader(new ShaderLab::RuntimeShader);
    std::vector<Material*> materials;
    // Four materials are dealt out in turn, so neighbouring nodes differ. A node that moved
    // without its material entry would show the wrong shared data.
    for (int i = 0; i < 4; ++i)
        materials.push_back(Material::CreateMaterial(shader, 0));
    std::vector<MeshRenderer*> renderers = MakeRenderers(600);
    for (size_t i = 0; i < renderers.size(); ++i)
        renderers[i]->SetMaterial(materials[i % materials.size()]->GetInstanceID(), 0);
    // The store outlives the queues and keeps the node array between frames. The test drops its
    // own reference after the last queue is gone.
    RenderNodeStore* store = NewWithLabel<RenderNodeStore>(kMemRenderer);
    std::vector<SceneNode> nodes(renderers.size());
    std::vector<int> indices(renderers.size());
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        nodes[i].renderer = renderers[i];
        indices[i] = int(i);
    }
    // Uploads, images made, kept, a gap in the first chunk, kept again.
    for (int frame = 0; frame < 6; ++frame)
    {
        SCOPED_TRACE(frame);
        // Items 10 to 39 are marked as pending removal in frame 3 alone, and the flag is cleared
        // again in the other frames. That opens a gap of 30 nodes near the front.
        for (int i = 10; i < 40; ++i)
            nodes[size_t(i)].flags = frame == 3 ? kSceneNodeRemovalPending : 0;
        RenderNodeSourceList lists[kCullingListCount];
        lists[1] = RenderNodeSourceList{nodes.data(), indices.data(), int(nodes.size())};
        RenderNodeQueue queue;
        // The queue borrows the store for one frame. The borrow must succeed in all six frames, so
        // each queue has to hand the store back when it is destroyed.
        ASSERT_TRUE(queue.BorrowStore(store));
        RenderNodeQueue::FinishFill(queue.ScheduleFill(lists, nullptr, kFillProbeData));
        const int skipped = frame == 3 ? 30 : 0;
        ASSERT_EQ(queue.GetRendererNodeCount(), int(renderers.size()) - skipped);
        // The first two frames may defer items. From frame 2 on none may be deferred, not even in
        // the frame with the gap or the one after it.
        if (frame >= 2)
        {
            EXPECT_EQ(queue.GetDeferredCount(), 0);
        }
        for (int k = 0; k < queue.GetRendererNodeCount(); ++k)
        {
            const RenderNode& node = queue.GetNodes()[k];
            // Maps a node back to its item. In frame 3 node 9 is item 9, but node 10 is item 40,
            // because 30 items before it were skipped.
            const size_t i = size_t(k < 10 || skipped == 0 ? k : k + skipped);
            ASSERT_EQ(node.renderer, renderers[i]) << k;
            ASSERT_EQ(node.materialCount, 1);
            ASSERT_EQ(node.materials[0].sharedData, materials[i % materials.size()]->GetSharedData()) << k;
            // The type record is reached through a pointer in the node, so a moved node must point
            // at a record that moved with it. The instance id tells the records apart, since all
            // renderers share one mesh.
            const MeshNodeRenderData& record = *static_cast<const MeshNodeRenderData*>(node.typeRecord);
            ASSERT_EQ(record.meshData, renderers[i]->GetCachedMesh()->GetSharedMeshData()) << k;
            ASSERT_EQ(record.rendererInstanceID, renderers[i]->GetInstanceID()) << k;
            ASSERT_EQ(node.worldMatrix.GetPosition(), Vector3f(float(i), 0, 0)) << k;
        }
    }
    store->ReleaseReference();
    delete shader->GetRuntimeShader();
    shader->SetRuntimeShader(nullptr);
}

TEST_F(SceneJobTest, CullOnWorkersMatchesAOneThreadFilter)
{
    std::vector<MeshRenderer*> renderers = MakeRenderers(2000);
    FakeCullingCamera camera;
    camera.boxMin = Vector3f(100.5f, -10, -10);
    camera.boxMax = Vector3f(1500.5f, 10, 10);
    camera.layerCullMode = kLayerCullSpherical;
    // The layer distance ends the visible run before the box does: the box reaches 1500.5, yet
    // 1200 is the last renderer expected.
    camera.layerDistances[0] = 1200;
    CullResults results;
    camera.Cull(results);
    const IndexList& visible = results.output.visible[kCullDynamicRenderers];
    std::vector<int> got(visible.indices, visible.indices + visible.count);
    std::vector<int> want;
    // Touching a plane counts as inside: the box at 100 reaches 100.5.
    for (int i = 100; i <= 1200; ++i)
        want.push_back(i);
    // The comparison includes order: indices gathered by separate jobs must still come out
    // ascending, 1101 of them.
    EXPECT_EQ(got, want);

    // No callback is registered for mesh renderers in this test, so their type list stays empty
    // although many are visible.
    ScheduleRendererTypeLists(results);
    SyncJobFence(results.typeListFence);
    EXPECT_TRUE(results.typeLists[kRendererMesh].empty());
}

TEST_F(SceneJobTest, CullWithAMemoOnWorkersFollowsMovedRenderers)
{
    // Not a multiple of four: the last job ends on a partial group.
    std::vector<MeshRenderer*> renderers = MakeRenderers(2003);
    // The memo lives outside the check because it must carry over from one cull to the next. Each
    // cull makes fresh results.
    CullingMemo memo;
    FakeCullingCamera camera;
    camera.memo = &memo;
    camera.boxMin = Vector3f(100.5f, -10, -10);
    camera.boxMax = Vector3f(2000.25f, 10, 10);
    auto check = [&](const char* when)
    {
        CullResults results;
        camera.Cull(results);
        const CullingListDescriptor& list = results.parameters.lists[kCullDynamicRenderers];
        const IndexList& visible = results.output.visible[kCullDynamicRenderers];
        // The reference answer is a plain loop over the same bounds and planes, on one thread and
        // without the memo.
        std::vector<int> want;
        for (int i = 0; i < list.count; ++i)
            if (IsBoxInPlanes(list.bounds[i], results.parameters.cullingPlanes, results.parameters.cullingPlaneCount))
                want.push_back(i);
        EXPECT_EQ(std::vector<int>(visible.indices, visible.indices + visible.count), want) << when;
        return want.size();
    };
    // Renderers 100 to 2000 are visible, which is 1901. Number 2001 starts at 2000.5, beyond the
    // face at 2000.25.
    for (const char* when : {"first", "second", "third"})
        EXPECT_EQ(check(when), 1901u);
    // Renderer 50 moves in, 1000 moves out and 2002 moves in, so the count goes from 1901 to 1902.
    // Number 2002 sits in the last, partial group of three.
    renderers[50]->GetGameObject().GetTransform()->SetPosition(Vector3f(1000, 0, 0));
    renderers[1000]->GetGameObject().GetTransform()->SetPosition(Vector3f(-500, 0, 0));
    renderers[2002]->GetGameObject().GetTransform()->SetPosition(Vector3f(1500, 0, 0));
    for (const char* when : {"moved", "moved again"})
        EXPECT_EQ(check(when), 1902u);
}

TEST_F(SceneJobTest, TypeListsOnWorkersKeepTheVisibleOrder)
{
    std::vector<MeshRenderer*> renderers = MakeRenderers(1500);
    // A lambda without captures can become a plain function pointer, so the counter has to be
    // static. It is reset by hand because a static is initialized only once, even when the test is
    // repeated.
    static int s_Seen;
    s_Seen = 0;
    RegisterRendererTypeCallback(kRendererMesh, [](BaseRenderer**, int count, void*, const Matrix4x4f&)
                                 { s_Seen += count; });
    FakeCullingCamera camera;
    camera.boxMax = Vector3f(5000, 10, 10);
    CullResults results;
    // The lists are scheduled behind the culling jobs, not after them.
    camera.SetUpParameters(results);
    Scene().ScheduleCulling(results.cullingFence, JobFence(), results.parameters, results.output);
    ScheduleRendererTypeLists(results);
    // Only the last fence is waited for. Since the type lists read the culling output, the culling
    // fence must be done by then as well.
    SyncJobFence(results.typeListFence);
    EXPECT_TRUE(IsFenceDone(results.cullingFence));
    // Unregistered before the asserts, so a failed ASSERT, which returns at once, cannot leave the
    // callback behind for other tests.
    UnregisterRendererTypeCallbacks(kRendererMesh);
    EXPECT_EQ(s_Seen, 0) << "no callback runs on the workers";
    ASSERT_EQ(results.typeLists[kRendererMesh].size(), 1500u);
    for (int i = 0; i < 1500; ++i)
        EXPECT_EQ(results.typeLists[kRendererMesh][size_t(i)], static_cast<BaseRenderer*>(renderers[size_t(i)]));
}
