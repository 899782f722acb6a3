// The renderer scene: adding and removing with slot moves and delayed
// removals, dirty bounds, became-visible and became-invisible messages
// across cameras and frames, the culling tests and filters.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Renderers/IntermediateRenderer.h"
#include "tests/Runtime/Renderers/Scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
const char kAddDuringRendering[] =
    "Enabling or adding a Renderer during rendering; this is not allowed. Renderer '%s' will not be added.";

std::string AddMessage(const char* name)
{
    char text[256];
    std::snprintf(text, sizeof text, kAddDuringRendering, name);
    return text;
}
} // namespace

typedef RendererSceneTest RendererSceneSlots;

TEST_F(RendererSceneSlots, RemovingMovesTheLastNodeAndKeepsItDirty)
{
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 4; ++i)
        renderers.push_back(RendererOf(MakeRendererObject("R", Vector3f(float(i), 0, 0))));
    Renderer::ProcessPendingRenderers(false);
    Scene().UpdateDirtyBounds();
    ASSERT_EQ(Scene().GetNodeCount(), 4);
    EXPECT_EQ(Scene().GetStaticCount(), 0);
    Scene().SetDirty(3);
    renderers[1]->SetEnabled(false);
    EXPECT_EQ(Scene().GetNodeCount(), 3);
    EXPECT_EQ(renderers[3]->GetSceneHandle(), 1);
    EXPECT_EQ(Scene().GetNode(1).renderer, static_cast<BaseRenderer*>(renderers[3]));
    EXPECT_NE(Scene().GetNode(1).flags & kSceneNodeBoundsDirty, 0);
    EXPECT_FLOAT_EQ(Scene().GetBounds()[1].center.x, 3.0f);
    Scene().UpdateDirtyBounds();
    EXPECT_EQ(Scene().GetNode(1).flags & kSceneNodeBoundsDirty, 0);
    // The last node goes without moving anything.
    renderers[2]->SetEnabled(false);
    EXPECT_EQ(Scene().GetNodeCount(), 2);
    EXPECT_EQ(renderers[3]->GetSceneHandle(), 1);
}

TEST_F(RendererSceneSlots, DelayedBatchRemovesTheHigherHandleFirst)
{
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 7; ++i)
        renderers.push_back(RendererOf(MakeRendererObject("R")));
    Renderer::ProcessPendingRenderers(false);
    Scene().SetPreventAddRemoveRenderer(true);
    renderers[3]->SetEnabled(false);
    renderers[5]->SetEnabled(false);
    EXPECT_EQ(Scene().GetNodeCount(), 7);
    EXPECT_EQ(Scene().GetPendingRemovalCount(), 2);
    EXPECT_NE(Scene().GetNode(5).flags & kSceneNodeRemovalPending, 0);
    Scene().SetPreventAddRemoveRenderer(false);
    Scene().ApplyPendingRemovals();
    // 5 first: 6 moves to 5; then 3: the new last (5, renderer 6) moves to 3.
    ASSERT_EQ(Scene().GetNodeCount(), 5);
    EXPECT_EQ(renderers[6]->GetSceneHandle(), 3);
    EXPECT_EQ(renderers[4]->GetSceneHandle(), 4);
    for (int h = 0; h < 5; ++h)
        EXPECT_EQ(static_cast<MeshRenderer*>(Scene().GetNode(h).renderer)->GetSceneHandle(), h);
}

TEST_F(RendererSceneSlots, DelayedRemovalFollowsItsNodeWhenAnEarlierSlotIsFreed)
{
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
        renderers.push_back(RendererOf(MakeRendererObject("R")));
    Renderer::ProcessPendingRenderers(false);
    Scene().SetPreventAddRemoveRenderer(true);
    renderers[2]->SetEnabled(false);
    Scene().SetPreventAddRemoveRenderer(false);
    // The delayed node no longer names its renderer, which may go away.
    EXPECT_EQ(Scene().GetNode(2).renderer, nullptr);
    renderers[0]->SetEnabled(false);
    LogCapture log;
    Scene().ApplyPendingRemovals();
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_EQ(Scene().GetNodeCount(), 1);
    EXPECT_EQ(Scene().GetNode(0).renderer, static_cast<BaseRenderer*>(renderers[1]));
    EXPECT_EQ(renderers[1]->GetSceneHandle(), 0);
}

TEST_F(RendererSceneSlots, AddingDuringCallbacksIsRefusedAndBadHandlesAreReported)
{
    GameObject* go = MakeRendererObject("Late");
    MeshRenderer* r = RendererOf(go);
    Scene().SetPreventAddRemoveRenderer(true);
    {
        LogCapture log;
        Renderer::ProcessPendingRenderers(false);
        EXPECT_EQ(log.Count(AddMessage("Late")), 1u);
        EXPECT_EQ(Scene().AddRenderer(nullptr), -1);
        EXPECT_EQ(log.Count(AddMessage("<null>")), 1u);
    }
    EXPECT_FALSE(r->IsInScene());
    Scene().SetPreventAddRemoveRenderer(false);
    LogCapture log;
    for (int handle : {-1, 0, 5})
        EXPECT_EQ(Scene().RemoveRenderer(handle), nullptr);
    EXPECT_EQ(log.Count("Invalid SceneHandle"), 3u);
}

TEST_F(RendererSceneSlots, VisibilityMessagesAcrossCamerasAndFrames)
{
    GameObject* go = MakeRendererObject("Seen", Vector3f(0, 0, 10));
    RendererMessageLog* log = AddLog(go);
    FakeCullingCamera looking;
    FakeCullingCamera away;
    away.boxMin = Vector3f(500, 500, 500);
    // Frame n: two cameras see it; one message.
    Scene().NotifyInvisible();
    CullFrame(looking);
    CullFrame(looking);
    EXPECT_EQ(log->Count("OnBecameVisible"), 1);
    EXPECT_TRUE(RendererOf(go)->IsVisibleInScene());
    // Frame n + 1: nobody sees it; the hook only moves the bit.
    Scene().NotifyInvisible();
    CullFrame(away);
    EXPECT_EQ(log->Count("OnBecameInvisible"), 0);
    // Frame n + 2's hook sends it.
    Scene().NotifyInvisible();
    EXPECT_EQ(log->Count("OnBecameInvisible"), 1);
    EXPECT_FALSE(RendererOf(go)->IsVisibleInScene());
}

TEST_F(RendererSceneSlots, EnablingFromOnBecameVisibleIsRefusedAndDisablingIsDelayed)
{
    GameObject* seen = MakeRendererObject("Seen");
    GameObject* other = MakeRendererObject("Other");
    GameObject* dropped = MakeRendererObject("Dropped");
    static MeshRenderer* s_Other;
    static MeshRenderer* s_Dropped;
    s_Other = RendererOf(other);
    s_Dropped = RendererOf(dropped);
    s_Other->SetEnabled(false);
    Renderer::ProcessPendingRenderers(false);
    Scene().NotifyInvisible();
    RendererMessageLog* log = AddLog(seen);
    log->onVisible = [](RendererMessageLog&)
    {
        s_Other->SetEnabled(true);
        s_Other->UpdateSceneRegistration();
        s_Dropped->SetEnabled(false);
    };
    LogCapture capture;
    FakeCullingCamera camera;
    CullFrame(camera);
    EXPECT_EQ(capture.Count(AddMessage("Other")), 1u);
    EXPECT_FALSE(s_Other->IsInScene());
    EXPECT_FALSE(s_Dropped->IsInScene());
    EXPECT_EQ(Scene().GetNodeCount(), 1); // removed once the pass was over
}

typedef RendererSceneTest SceneCullingTests;

TEST_F(SceneCullingTests, LayerDistanceAndLODTests)
{
    SceneCullingParameters p;
    SceneNode node;
    PlainSceneRendererForTests dummy;
    node.renderer = &dummy;
    node.layer = 5;
    p.position = Vector3f(0, 0, 0);
    p.layerCullMode = kLayerCullSpherical;
    struct Case
    {
        float distance, centerX;
        bool passes;
    };
    for (const Case& c : {Case{0, 1e6f, true}, Case{100, 100.0f, true}, Case{100, 100.01f, false}})
    {
        p.layerCullDistances[5] = c.distance;
        AABB box(Vector3f(c.centerX, 0, 0), Vector3f(1, 1, 1));
        EXPECT_EQ(IsWithinLayerDistance(node, box, p), c.passes) << c.distance << " " << c.centerX;
    }
    // Planar: the box must reach the plane at the layer distance.
    p.layerCullMode = kLayerCullPlanar;
    p.layerFarCullPlane = Plane(Vector3f(0, 0, -1), 0);
    p.layerCullDistances[5] = 100;
    EXPECT_TRUE(IsWithinLayerDistance(node, AABB(Vector3f(50, 0, 100.5f), Vector3f(1, 1, 1)), p));
    EXPECT_FALSE(IsWithinLayerDistance(node, AABB(Vector3f(0, 0, 102), Vector3f(1, 1, 1)), p));

    // LOD: index 0 passes regardless; word 0x2 against active 0x1 fails.
    uint8_t active[3] = {0, 0x1, 0x3};
    p.lodActiveMasks[0] = active;
    p.lodActiveMaskCounts[0] = 3;
    node.lodMask = 0x2;
    node.lodGroupIndex = 0;
    EXPECT_TRUE(IsNodeEligible(node, p));
    node.lodGroupIndex = 1;
    EXPECT_FALSE(IsNodeEligible(node, p));
    node.lodGroupIndex = 2;
    EXPECT_TRUE(IsNodeEligible(node, p));
    // Culling mask, placeholders and pending removals.
    p.cullingMask = ~(1u << 5);
    EXPECT_FALSE(IsNodeEligible(node, p));
    p.cullingMask = ~0u;
    node.flags = kSceneNodeRemovalPending;
    EXPECT_FALSE(IsNodeEligible(node, p));
    node.flags = 0;
    node.renderer = nullptr;
    EXPECT_FALSE(IsNodeEligible(node, p));
}

TEST_F(SceneCullingTests, ShadowCasterAndLightTests)
{
    PlainSceneRendererForTests dummy;
    SceneNode node;
    node.renderer = &dummy;
    node.layer = 2;
    AABB box(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
    ShadowCasterTestData t;
    EXPECT_TRUE(IsShadowCaster(node, box, t));
    dummy.SetCastShadows(0);
    EXPECT_FALSE(IsShadowCaster(node, box, t));
    dummy.SetCastShadows(1);
    t.layerMask = ~(1u << 2);
    EXPECT_FALSE(IsShadowCaster(node, box, t));
    t.layerMask = ~0u;
    t.lightCenter = Vector3f(0, 0, 0);
    t.lightRadius = 9.5f;
    EXPECT_TRUE(IsPointLightCaster(node, box, t));
    t.lightRadius = 9.0f;
    EXPECT_FALSE(IsPointLightCaster(node, box, t));

    LightInfluenceRecord sphere;
    sphere.sphere = true;
    sphere.center = Vector3f(0, 0, 0);
    sphere.sqrRadius = 81.5f;
    EXPECT_TRUE(DoesLightInfluenceBox(box, sphere));
    sphere.sqrRadius = 80.0f;
    EXPECT_FALSE(DoesLightInfluenceBox(box, sphere));
}

TEST_F(SceneCullingTests, FiltersKeepOrderAndEmptyListsWriteZero)
{
    SceneNode nodes[4];
    AABB bounds[4];
    PlainSceneRendererForTests dummy;
    for (int i = 0; i < 4; ++i)
    {
        nodes[i].renderer = &dummy;
        bounds[i] = AABB(Vector3f(float(i) * 10, 0, 0), Vector3f(1, 1, 1));
    }
    CullingListDescriptor list{bounds, nodes, 4};
    SceneCullingParameters p;
    Plane planes[1] = {Plane(Vector3f(-1, 0, 0), 15)}; // x <= 15
    SetCullingPlanes(p, planes, 1);
    int storage[4] = {3, 0, 1, 2};
    IndexList in{storage, 4, 4};
    FrustumCullList(list, p, in);
    ASSERT_EQ(in.count, 2);
    EXPECT_EQ(storage[0], 0);
    EXPECT_EQ(storage[1], 1);
    int out[4] = {9, 9, 9, 9};
    IndexList empty{out, 5, 4};
    FrustumCullRange(list, p, 2, 2, empty);
    EXPECT_EQ(empty.count, 0);
    empty.count = 0;
    DirectionalCasterCullList(list, ShadowCasterTestData(), empty);
    EXPECT_EQ(empty.count, 0);

    float spheres[8] = {0, 0, 0, 1, 30, 0, 0, 1};
    uint8_t states[2] = {0x80, 0x80};
    MarkVisibleSpheres(spheres, 0, 2, planes, 1, states, 0x80, false);
    EXPECT_EQ(states[1], 0x80); // clear off never clears
    MarkVisibleSpheres(spheres, 0, 2, planes, 1, states, 0x80, true);
    EXPECT_EQ(states[0], 0x80);
    EXPECT_EQ(states[1], 0);
}

TEST_F(SceneCullingTests, FrustumCullingJobAnswersAsThePlaneTestForEveryPlaneCount)
{
    // Boxes on a grid, one touching a plane exactly, one unbounded and one
    // not a number, against planes of every count up to the most.
    PlainSceneRendererForTests dummy;
    std::vector<AABB> boxes;
    for (int x = -4; x <= 4; ++x)
        for (int y = -4; y <= 4; ++y)
            boxes.push_back(AABB(Vector3f(float(x) * 3.0f, float(y) * 3.0f, float(x * y)), Vector3f(1, 0.5f, 2)));
    boxes.push_back(AABB(Vector3f(-6, 0, 0), Vector3f(1, 1, 1))); // touches x >= -5
    const float inf = std::numeric_limits<float>::infinity();
    boxes.push_back(AABB(Vector3f(100, 100, 100), Vector3f(inf, 1, 1)));
    boxes.push_back(AABB(Vector3f(std::nanf(""), 0, 0), Vector3f(1, 1, 1)));
    std::vector<SceneNode> nodes(boxes.size());
    for (SceneNode& n : nodes)
        n.renderer = &dummy;
    Plane planes[kMaxCullingPlanes];
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(int(seed >> 8) % 2001 - 1000) / 100.0f;
    };
    for (int count = 0; count <= kMaxCullingPlanes; ++count)
    {
        for (int i = 0; i < count; ++i)
            planes[i] = Plane(Vector3f(next(), next(), next()), next());
        if (count > 0)
            planes[0] = Plane(Vector3f(1, 0, 0), 5); // x >= -5
        SceneCullingParameters p;
        p.lists[kCullDynamicRenderers] = CullingListDescriptor{boxes.data(), nodes.data(), int(nodes.size())};
        SetCullingPlanes(p, planes, count);
        std::vector<int> indices(nodes.size(), -1);
        CullingOutput o;
        o.visible[kCullDynamicRenderers] = IndexList{indices.data(), 0, int(indices.size())};
        JobFence fence;
        Scene().ScheduleCulling(fence, JobFence(), p, o);
        SyncJobFence(fence);
        std::vector<int> expected;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (IsBoxInPlanes(boxes[i], p.cullingPlanes, p.cullingPlaneCount))
                expected.push_back(int(i));
        ASSERT_EQ(o.visible[kCullDynamicRenderers].count, int(expected.size())) << count << " planes";
        EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + long(expected.size())), expected)
            << count << " planes";
        if (count == 0)
            EXPECT_EQ(expected.size(), boxes.size());
        else
            EXPECT_NE(std::find(expected.begin(), expected.end(), int(boxes.size()) - 2), expected.end())
                << "the unbounded box is seen through " << count << " planes";
    }
}

TEST_F(SceneCullingTests, CullingRequestWithoutItemsSchedulesNothing)
{
    SceneCullingParameters p;
    CullingOutput o;
    int sentinel[1] = {42};
    o.visible[1] = IndexList{sentinel, 7, 1};
    JobFence fence;
    Scene().ScheduleCulling(fence, JobFence(), p, o);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(o.visible[1].count, 7);
}

TEST_F(SceneCullingTests, CameraCullKeepsWhatIsInViewAndNear)
{
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 5; ++i)
        renderers.push_back(RendererOf(MakeRendererObject("R", Vector3f(float(i) * 100, 0, 0))));
    FakeCullingCamera camera;
    camera.boxMax = Vector3f(250, 1000, 1000);
    CullResults results;
    camera.Cull(results);
    const IndexList& visible = results.output.visible[kCullDynamicRenderers];
    ASSERT_EQ(visible.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Scene().GetDynamicNodes()[visible.indices[i]].renderer,
                  static_cast<BaseRenderer*>(renderers[size_t(i)]));
    camera.layerCullMode = kLayerCullSpherical;
    camera.layerDistances[0] = 150;
    CullResults near;
    camera.Cull(near);
    EXPECT_EQ(near.output.visible[kCullDynamicRenderers].count, 2);
}

TEST_F(SceneCullingTests, TypeListsStayEmptyWithoutCallbacksAndTheSharedSceneOutlivesItsResults)
{
    for (int i = 0; i < 3; ++i)
        MakeRendererObject("R");
    FakeCullingCamera camera;
    SharedRendererScene* shared = nullptr;
    {
        CullResults results;
        camera.Cull(results);
        ScheduleRendererTypeLists(results);
        SyncJobFence(results.typeListFence);
        EXPECT_TRUE(results.willRenderList.empty());
        for (int t = 0; t < kRendererTypeListCount; ++t)
            EXPECT_TRUE(results.typeLists[t].empty()) << t;
        shared = results.GetSharedRendererScene();
        EXPECT_EQ(results.GetSharedRendererScene(), shared);
        EXPECT_EQ(shared->nodeQueue.GetNodeCount(), 3);
        shared->AddRef(); // the render side
    }
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(shared->nodeQueue.GetNodeCount(), 3);
    shared->ReleaseReference();
}

TEST_F(SceneCullingTests, WillRenderNodesAndTypedCallbacksFillTheirLists)
{
    GameObject* go = MakeRendererObject("Watcher");
    RendererMessageLog* log = AddLog(go);
    log->supportedMask = 16;
    go->UpdateSupportedMessages();
    MakeRendererObject("Plain");
    static int s_Calls;
    s_Calls = 0;
    RegisterRendererTypeCallback(kRendererMesh, [](BaseRenderer**, int count, void*, const Matrix4x4f&)
                                 { s_Calls += count; });
    FakeCullingCamera camera;
    CullResults results;
    camera.Cull(results);
    ScheduleRendererTypeLists(results);
    SyncJobFence(results.typeListFence);
    UnregisterRendererTypeCallbacks(kRendererMesh);
    ASSERT_EQ(results.willRenderList.size(), 1u);
    EXPECT_EQ(results.willRenderList[0], static_cast<BaseRenderer*>(RendererOf(go)));
    EXPECT_EQ(results.typeLists[kRendererMesh].size(), 2u);
    InvokeOnWillRenderObject(results.willRenderList);
    EXPECT_EQ(log->Count("OnWillRenderObject"), 1);
}
