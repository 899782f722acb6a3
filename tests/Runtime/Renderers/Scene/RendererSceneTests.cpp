// The renderer scene: adding and removing with slot moves and delayed
// removals, dirty bounds, became-visible and became-invisible messages
// across cameras and frames, the culling tests and filters.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Renderers/Scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The tests count log entries by this text, so it has to match the scene's own message word for
// word, with the renderer's name in place of the format item.
const char kAddDuringRendering[] =
    "Enabling or adding a Renderer during rendering; this is not allowed. Renderer '%s' will not be added.";

std::string AddMessage(const char* name)
{
    char text[256];
    std::snprintf(text, sizeof text, kAddDuringRendering, name);
    return text;
}

// What the node and plane tests keep of a list, in its order.
std::vector<int> ScalarCull(const CullingListDescriptor& list, const SceneCullingParameters& p)
{
    // This is the reference the jobs are compared with. The node test comes first, so the box of a
    // node that is left out is not looked at.
    std::vector<int> kept;
    for (int i = 0; i < list.count; ++i)
        if (IsNodeEligible(list.nodes[i], p) && IsBoxInPlanes(list.bounds[i], p.cullingPlanes, p.cullingPlaneCount))
            kept.push_back(i);
    return kept;
}

// The culling jobs' answer for one list of p.
std::vector<int> JobCull(RendererScene& scene, const SceneCullingParameters& p, int list, uint8_t* flags = nullptr)
{
    // An empty list still gets one element, so the output has real storage behind it. Filling with
    // -1 makes an entry that no job wrote stand out from a real index.
    std::vector<int> indices(size_t(std::max(p.lists[list].count, 1)), -1);
    CullingOutput o;
    // The fields are the storage, the count so far and the capacity. The count starts at zero and
    // the capacity covers the whole list, so every node could be kept.
    o.visible[list] = IndexList{indices.data(), 0, int(indices.size())};
    JobFence fence;
    scene.ScheduleCulling(fence, JobFence(), p, o);
    // The jobs write into the local vector and output, so they must finish before either is read
    // or goes out of scope.
    SyncJobFence(fence);
    if (flags != nullptr)
        *flags = o.visibleNodeFlags[list];
    indices.resize(size_t(o.visible[list].count));
    return indices;
}

// The renderers of the scene's visible dynamic nodes, in order.
std::vector<BaseRenderer*> VisibleRenderers(const CullResults& results)
{
    // The visible entries are indices into the node list that was culled, so they are turned into
    // renderers through the parameters of the same results. Call this before the scene changes,
    // because a removal can put another renderer in a slot.
    std::vector<BaseRenderer*> out;
    const IndexList& visible = results.output.visible[kCullDynamicRenderers];
    for (int i = 0; i < visible.count; ++i)
        out.push_back(results.parameters.lists[kCullDynamicRenderers].nodes[visible.indices[i]].renderer);
    return out;
}
} // namespace

typedef RendererSceneTest RendererSceneSlots;

// Removal fills the freed slot with the last node, so the test checks that everything tied to the
// slot moves along: the renderer's handle, the node, its bounds and its dirty flag.
TEST_F(RendererSceneSlots, RemovingMovesTheLastNodeAndKeepsItDirty)
{
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 4; ++i)
        renderers.push_back(RendererOf(MakeRendererObject("R", Vector3f(float(i), 0, 0))));
    Renderer::ProcessPendingRenderers(false);
    // Bringing the bounds up to date first means that the dirty flag seen later can only come from
    // the SetDirty call on slot 3.
    Scene().UpdateDirtyBounds();
    ASSERT_EQ(Scene().GetNodeCount(), 4);
    EXPECT_EQ(Scene().GetStaticCount(), 0);
    Scene().SetDirty(3);
    renderers[1]->SetEnabled(false);
    EXPECT_EQ(Scene().GetNodeCount(), 3);
    EXPECT_EQ(renderers[3]->GetSceneHandle(), 1);
    EXPECT_EQ(Scene().GetNode(1).renderer, static_cast<BaseRenderer*>(renderers[3]));
    EXPECT_NE(Scene().GetNode(1).flags & kSceneNodeBoundsDirty, 0);
    // Renderer 3 was placed at x = 3, so this value in slot 1 shows that the bounds moved together
    // with the node.
    EXPECT_FLOAT_EQ(Scene().GetBounds()[1].center.x, 3.0f);
    Scene().UpdateDirtyBounds();
    EXPECT_EQ(Scene().GetNode(1).flags & kSceneNodeBoundsDirty, 0);
    // The last node goes without moving anything.
    renderers[2]->SetEnabled(false);
    // Renderer 2 was in the last slot, so the count falls from 3 to 2 and renderer 3 keeps handle
    // 1.
    EXPECT_EQ(Scene().GetNodeCount(), 2);
    EXPECT_EQ(renderers[3]->GetSceneHandle(), 1);
}

// While changes are prevented, disabling only marks the nodes and queues them. Working down from
// the highest handle means that the node moved into a freed slot is not itself one still waiting
// to be removed.
TEST_F(RendererSceneSlots, DelayedBatchRemovesTheHigherHandleFirst)
{
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 7; ++i)
        renderers.push_back(RendererOf(MakeRendererObject("R")));
    Renderer::ProcessPendingRenderers(false);
    Scene().SetPreventAddRemoveRenderer(true);
    renderers[3]->SetEnabled(false);
    renderers[5]->SetEnabled(false);
    // Both nodes still hold their slots here, so indices taken before the removals stay valid.
    EXPECT_EQ(Scene().GetNodeCount(), 7);
    EXPECT_EQ(Scene().GetPendingRemovalCount(), 2);
    EXPECT_NE(Scene().GetNode(5).flags & kSceneNodeRemovalPending, 0);
    Scene().SetPreventAddRemoveRenderer(false);
    Scene().ApplyPendingRemovals();
    // 5 first: 6 moves to 5; then 3: the new last (5, renderer 6) moves to 3.
    ASSERT_EQ(Scene().GetNodeCount(), 5);
    EXPECT_EQ(renderers[6]->GetSceneHandle(), 3);
    EXPECT_EQ(renderers[4]->GetSceneHandle(), 4);
    // After all the moves each remaining renderer must still hold the number of the slot its node
    // is in.
    for (int h = 0; h < 5; ++h)
        EXPECT_EQ(static_cast<MeshRenderer*>(Scene().GetNode(h).renderer)->GetSceneHandle(), h);
}

// A removal is queued for slot 2, then slot 0 is freed at once. The last node, which is the
// waiting one, moves to slot 0, and the queued removal must go there with it instead of keeping
// the old number.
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
    // Changes are allowed again, so this removal takes effect at once and does not join the queue.
    renderers[0]->SetEnabled(false);
    LogCapture log;
    Scene().ApplyPendingRemovals();
    // A queued handle still naming slot 2 would by now be out of range and would log an error.
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_EQ(Scene().GetNodeCount(), 1);
    EXPECT_EQ(Scene().GetNode(0).renderer, static_cast<BaseRenderer*>(renderers[1]));
    // Removing the placeholder from slot 0 brings renderer 1 down from slot 1, so its handle
    // becomes 0.
    EXPECT_EQ(renderers[1]->GetSceneHandle(), 0);
}

TEST_F(RendererSceneSlots, AddingDuringCallbacksIsRefusedAndBadHandlesAreReported)
{
    GameObject* go = MakeRendererObject("Late");
    MeshRenderer* r = RendererOf(go);
    Scene().SetPreventAddRemoveRenderer(true);
    {
        LogCapture log;
        // The renderer was waiting to be added. Processing it while changes are prevented logs one
        // refusal carrying its object's name.
        Renderer::ProcessPendingRenderers(false);
        EXPECT_EQ(log.Count(AddMessage("Late")), 1u);
        // A null renderer is refused the same way, with a substitute name in the message and -1 as
        // the handle.
        EXPECT_EQ(Scene().AddRenderer(nullptr), -1);
        EXPECT_EQ(log.Count(AddMessage("<null>")), 1u);
    }
    EXPECT_FALSE(r->IsInScene());
    // With the ban lifted, the failures below come from the handles themselves.
    Scene().SetPreventAddRemoveRenderer(false);
    LogCapture log;
    // The scene is empty because its only candidate was refused, so 0 is already past the end. The
    // three handles cover below the range, exactly at the count and well beyond it.
    for (int handle : {-1, 0, 5})
        EXPECT_EQ(Scene().RemoveRenderer(handle), nullptr);
    EXPECT_EQ(log.Count("Invalid SceneHandle"), 3u);
}

// Each frame starts with NotifyInvisible and then culls for its cameras. Becoming visible is
// reported during the first culling that sees the renderer, while becoming invisible is known only
// after a whole frame without a sighting, so it is reported by the following frame's call.
TEST_F(RendererSceneSlots, VisibilityMessagesAcrossCamerasAndFrames)
{
    GameObject* go = MakeRendererObject("Seen", Vector3f(0, 0, 10));
    RendererMessageLog* log = AddLog(go);
    FakeCullingCamera looking;
    FakeCullingCamera away;
    // The renderer stands at (0, 0, 10), below this minimum on every axis, so this camera does not
    // see it.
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

// One renderer is in view all the time while another enters, leaves and enters again. The steady
// one must not hide the newcomer's message, and the newcomer must not cause the steady one to be
// told again.
TEST_F(RendererSceneSlots, RenderersJoiningASteadyViewAreToldOnce)
{
    GameObject* steady = MakeRendererObject("Steady", Vector3f(0, 0, 10));
    GameObject* late = MakeRendererObject("Late", Vector3f(500, 0, 10));
    RendererMessageLog* steadyLog = AddLog(steady);
    RendererMessageLog* lateLog = AddLog(late);
    FakeCullingCamera camera;
    camera.boxMax = Vector3f(100, 100, 100);
    // Three frames settle the view, so the steady renderer's single message shows that being seen
    // again in later frames sends nothing.
    for (int frame = 0; frame < 3; ++frame)
    {
        Scene().NotifyInvisible();
        CullFrame(camera);
    }
    EXPECT_EQ(steadyLog->Count("OnBecameVisible"), 1);
    EXPECT_EQ(lateLog->Count("OnBecameVisible"), 0);
    // It moves into view beside one seen every frame; a second camera of
    // the same frame sends nothing more.
    late->GetTransform()->SetPosition(Vector3f(10, 0, 10));
    Scene().NotifyInvisible();
    CullFrame(camera);
    CullFrame(camera);
    EXPECT_EQ(lateLog->Count("OnBecameVisible"), 1);
    EXPECT_EQ(steadyLog->Count("OnBecameVisible"), 1);
    // Out of view for a frame and back: told again.
    late->GetTransform()->SetPosition(Vector3f(500, 0, 10));
    // Two frames are needed: the first passes without a sighting, and the NotifyInvisible of the
    // second sends the message.
    for (int frame = 0; frame < 2; ++frame)
    {
        Scene().NotifyInvisible();
        CullFrame(camera);
    }
    EXPECT_EQ(lateLog->Count("OnBecameInvisible"), 1);
    late->GetTransform()->SetPosition(Vector3f(10, 0, 10));
    Scene().NotifyInvisible();
    CullFrame(camera);
    EXPECT_EQ(lateLog->Count("OnBecameVisible"), 2);
    // The whole log is compared, so a stray invisible message to the steady renderer would fail
    // here too.
    EXPECT_EQ(steadyLog->messages, std::vector<std::string>{"OnBecameVisible"});
}

// A visibility callback runs in the middle of a culling pass, when nodes must keep their slots.
// The test tries both kinds of change from inside it: the addition is turned down with a message,
// and the removal waits for the end of the pass.
TEST_F(RendererSceneSlots, EnablingFromOnBecameVisibleIsRefusedAndDisablingIsDelayed)
{
    GameObject* seen = MakeRendererObject("Seen");
    GameObject* other = MakeRendererObject("Other");
    GameObject* dropped = MakeRendererObject("Dropped");
    // Static pointers let the callback below reach the two renderers without capturing anything.
    // They are assigned anew each time the test runs.
    static MeshRenderer* s_Other;
    static MeshRenderer* s_Dropped;
    s_Other = RendererOf(other);
    s_Dropped = RendererOf(dropped);
    // Disabled before the pending renderers are processed, so only two of the three enter the
    // scene.
    s_Other->SetEnabled(false);
    Renderer::ProcessPendingRenderers(false);
    Scene().NotifyInvisible();
    RendererMessageLog* log = AddLog(seen);
    log->onVisible = [](RendererMessageLog&)
    {
        s_Other->SetEnabled(true);
        // Asks for registration at once, so that the attempt falls inside the pass and does not
        // wait for later processing.
        s_Other->UpdateSceneRegistration();
        s_Dropped->SetEnabled(false);
    };
    LogCapture capture;
    FakeCullingCamera camera;
    CullFrame(camera);
    EXPECT_EQ(capture.Count(AddMessage("Other")), 1u);
    EXPECT_FALSE(s_Other->IsInScene());
    // The removal has been carried out by the time CullFrame returns, with no extra call from the
    // test.
    EXPECT_FALSE(s_Dropped->IsInScene());
    EXPECT_EQ(Scene().GetNodeCount(), 1); // removed once the pass was over
}

typedef RendererSceneTest SceneCullingTests;

// Calls the node tests directly, changing one condition at a time and putting it back, so that
// each failure has a single cause.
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
    // A distance of 0 means no limit, so a box a million units away passes. With 100 the limit
    // itself still passes and 100.01 does not, although a box with half-size 1 reaches back to
    // 99.01, so the centre is what is measured.
    for (const Case& c : {Case{0, 1e6f, true}, Case{100, 100.0f, true}, Case{100, 100.01f, false}})
    {
        p.layerCullDistances[5] = c.distance;
        AABB box(Vector3f(c.centerX, 0, 0), Vector3f(1, 1, 1));
        EXPECT_EQ(IsWithinLayerDistance(node, box, p), c.passes) << c.distance << " " << c.centerX;
    }
    // Planar: the box must reach the plane at the layer distance.
    p.layerCullMode = kLayerCullPlanar;
    // The normal faces back along z, so the plane measures depth only. The first box starts at
    // 99.5 and passes even though its centre is about 112 units away; the second starts at 101 and
    // fails.
    p.layerFarCullPlane = Plane(Vector3f(0, 0, -1), 0);
    p.layerCullDistances[5] = 100;
    EXPECT_TRUE(IsWithinLayerDistance(node, AABB(Vector3f(50, 0, 100.5f), Vector3f(1, 1, 1)), p));
    EXPECT_FALSE(IsWithinLayerDistance(node, AABB(Vector3f(0, 0, 102), Vector3f(1, 1, 1)), p));

    // LOD: index 0 passes regardless; word 0x2 against active 0x1 fails.
    uint8_t active[3] = {0, 0x1, 0x3};
    // The mask array is passed as a pointer with its length, and a node's group index picks the
    // entry. The local array has to outlive the checks that use it.
    p.lodActiveMasks[0] = active;
    p.lodActiveMaskCounts[0] = 3;
    node.lodMask = 0x2;
    node.lodGroupIndex = 0;
    EXPECT_TRUE(IsNodeEligible(node, p));
    // Entry 1 is 0x1, which shares no bit with the node's 0x2. Entry 2 is 0x3 and does, so the
    // same node passes there.
    node.lodGroupIndex = 1;
    EXPECT_FALSE(IsNodeEligible(node, p));
    node.lodGroupIndex = 2;
    EXPECT_TRUE(IsNodeEligible(node, p));
    // Culling mask, placeholders and pending removals.
    p.cullingMask = ~(1u << 5);
    EXPECT_FALSE(IsNodeEligible(node, p));
    // The mask is opened again and the group index is left on the entry that passes, so only the
    // removal flag can reject the node next.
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
    // The setting is read from the renderer itself, so changing it affects the test without
    // touching the node.
    dummy.SetCastShadows(0);
    EXPECT_FALSE(IsShadowCaster(node, box, t));
    dummy.SetCastShadows(1);
    // Clears the bit of layer 2, the node's own layer.
    t.layerMask = ~(1u << 2);
    EXPECT_FALSE(IsShadowCaster(node, box, t));
    t.layerMask = ~0u;
    t.lightCenter = Vector3f(0, 0, 0);
    // The box is centred at depth 10 with half-size 1, so its nearest point is 9 away. A radius of
    // 9.5 reaches it, while 9.0 only touches it and does not count.
    t.lightRadius = 9.5f;
    EXPECT_TRUE(IsPointLightCaster(node, box, t));
    t.lightRadius = 9.0f;
    EXPECT_FALSE(IsPointLightCaster(node, box, t));

    LightInfluenceRecord sphere;
    sphere.sphere = true;
    sphere.center = Vector3f(0, 0, 0);
    // The radius is given squared. The nearest point is 9 away, so the squared distance is 81:
    // 81.5 reaches the box and 80 falls short.
    sphere.sqrRadius = 81.5f;
    EXPECT_TRUE(DoesLightInfluenceBox(box, sphere));
    sphere.sqrRadius = 80.0f;
    EXPECT_FALSE(DoesLightInfluenceBox(box, sphere));
}

// Runs the list filters without the scheduler, looking at three things: the order of what is kept,
// the count written when nothing is kept, and when a state bit may be cleared.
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
    // The input order is mixed on purpose. The boxes stand at x = 0, 10, 20 and 30, so the plane
    // at 15 drops 3 and 2, and the survivors 0 and 1 close up at the front of the same storage.
    int storage[4] = {3, 0, 1, 2};
    IndexList in{storage, 4, 4};
    FrustumCullList(list, p, in);
    ASSERT_EQ(in.count, 2);
    EXPECT_EQ(storage[0], 0);
    EXPECT_EQ(storage[1], 1);
    int out[4] = {9, 9, 9, 9};
    // The count starts at a leftover 5, so a final zero shows that the function sets the count and
    // does not add to what it finds.
    IndexList empty{out, 5, 4};
    FrustumCullRange(list, p, 2, 2, empty);
    EXPECT_EQ(empty.count, 0);
    empty.count = 0;
    DirectionalCasterCullList(list, ShadowCasterTestData(), empty);
    EXPECT_EQ(empty.count, 0);

    // Each sphere takes four floats, the centre and then the radius. The first lies inside x <=
    // 15; the second spans 29 to 31 and lies outside.
    float spheres[8] = {0, 0, 0, 1, 30, 0, 0, 1};
    uint8_t states[2] = {0x80, 0x80};
    MarkVisibleSpheres(spheres, 0, 2, planes, 1, states, 0x80, false);
    EXPECT_EQ(states[1], 0x80); // clear off never clears
    // The same spheres with clearing switched on: the one in view keeps its bit and the one
    // outside loses it.
    MarkVisibleSpheres(spheres, 0, 2, planes, 1, states, 0x80, true);
    EXPECT_EQ(states[0], 0x80);
    EXPECT_EQ(states[1], 0);
}

// Compares the culling job with the plain box test for each plane count from zero to the maximum.
// All nodes have a renderer and nothing else to exclude them, so the planes alone decide the
// answer.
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
    // The fixed seed makes the planes repeat from run to run. The generator relies on unsigned
    // wraparound, and the shift leaves 24 bits, so the cast to int cannot go negative. The
    // remainder 0 to 2000 becomes a value from -10 to 10 in steps of 0.01.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(int(seed >> 8) % 2001 - 1000) / 100.0f;
    };
    for (int count = 0; count <= kMaxCullingPlanes; ++count)
    {
        for (int i = 0; i < count; ++i)
            planes[i] = Plane(Vector3f(next(), next(), next()), next());
        // The first random plane is replaced by a known one, so the box reaching exactly x = -5 is
        // on the edge at each count above zero.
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
        // Only the counted part is compared, because entries past the count are not part of the
        // answer.
        EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + long(expected.size())), expected)
            << count << " planes";
        // With no planes nothing can be rejected, not even the box that is not a number. Otherwise
        // index size - 2 is looked for, which is the unbounded box, as one more was added after
        // it.
        if (count == 0)
            EXPECT_EQ(expected.size(), boxes.size());
        else
            EXPECT_NE(std::find(expected.begin(), expected.end(), int(boxes.size()) - 2), expected.end())
                << "the unbounded box is seen through " << count << " planes";
    }
}

// Builds lists of each length from 1 to the number of cases, starting at four different cases, and
// compares the job with the scalar tests. The changing length covers the leftovers at a list's
// end, and the changing start puts a case at different positions within a group of four.
TEST_F(SceneCullingTests, CullingJobsKeepWhatTheNodeAndPlaneTestsKeepAtEveryLengthAndLane)
{
    // The view box [-10, 10] on each axis. Boxes inside, beyond each plane,
    // straddling it and touching it; nodes that the mask, a missing
    // renderer, a pending removal or an inactive LOD level leave out; a
    // will-render node and a box that is not a number.
    PlainSceneRendererForTests dummy;
    struct Case
    {
        Vector3f center;
        int layer;
        uint8_t flags;
        bool renderer;
        uint16_t lodGroup;
    };
    // The half-sizes differ per axis, so mixing up two axes would change the answer.
    const float extent[3] = {0.75f, 1.25f, 1.5f};
    std::vector<Case> cases = {{Vector3f(0, 0, 0), 0, 0, true, 0}};
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f})
            for (float beyond : {extent[axis] + 1, extent[axis] / 2, extent[axis]})
            {
                // For x, with half-size 0.75, the centres are 11.75, 10.375 and 10.75: fully
                // outside, straddling the plane, and touching it from outside.
                const float at = side * (10 + beyond);
                cases.push_back({Vector3f(axis == 0 ? at : 0, axis == 1 ? at : 0, axis == 2 ? at : 0), 0, 0, true, 0});
            }
    // Each of the next four boxes lies inside the view, so only its node can cause it to be left
    // out: by layer, missing renderer, pending removal or LOD group.
    cases.push_back({Vector3f(1, 0, 0), 3, 0, true, 0});
    cases.push_back({Vector3f(2, 0, 0), 0, 0, false, 0});
    cases.push_back({Vector3f(3, 0, 0), 0, kSceneNodeRemovalPending, true, 0});
    cases.push_back({Vector3f(4, 0, 0), 0, 0, true, 1});
    cases.push_back({Vector3f(5, 0, 0), 0, kSceneNodeWillRenderObject, true, 0});
    cases.push_back({Vector3f(std::nanf(""), 0, 0), 0, 0, true, 0});
    // The will-render node was added second to last, so another case appended after it needs this
    // offset changed.
    const int willRender = int(cases.size()) - 2;

    SceneCullingParameters p;
    const Plane planes[6] = {Plane(Vector3f(1, 0, 0), 10), Plane(Vector3f(-1, 0, 0), 10),
                             Plane(Vector3f(0, 1, 0), 10), Plane(Vector3f(0, -1, 0), 10),
                             Plane(Vector3f(0, 0, 1), 10), Plane(Vector3f(0, 0, -1), 10)};
    SetCullingPlanes(p, planes, 6);
    p.cullingMask = ~(1u << 3);
    // No level is active in either entry. Nodes with index 0 pass regardless, while index 1 finds
    // no common bit with its mask and is left out.
    const uint8_t levels[2] = {0, 0};
    p.lodActiveMasks[0] = levels;
    p.lodActiveMaskCounts[0] = 2;
    // One memo across every list: its answers must only come back for the
    // same boxes.
    CullingMemo memo;
    // The lists are rebuilt in new vectors for each round, which may land at addresses used
    // before, so an equal address must not be taken to mean equal boxes.
    p.memo = &memo;
    const int total = int(cases.size());
    for (int n = 1; n <= total; ++n)
        for (int shift = 0; shift < 4; ++shift)
        {
            std::vector<SceneNode> nodes(static_cast<size_t>(n));
            std::vector<AABB> boxes(static_cast<size_t>(n));
            bool expectWillRender = false;
            for (int i = 0; i < n; ++i)
            {
                // The case number wraps at the end of the table, so a full-length list with a
                // shift still holds every case once.
                const int c = (i + shift) % total;
                nodes[size_t(i)].renderer = cases[size_t(c)].renderer ? &dummy : nullptr;
                nodes[size_t(i)].layer = cases[size_t(c)].layer;
                nodes[size_t(i)].flags = cases[size_t(c)].flags;
                nodes[size_t(i)].lodGroupIndex = cases[size_t(c)].lodGroup;
                nodes[size_t(i)].lodMask = 1;
                boxes[size_t(i)] = AABB(cases[size_t(c)].center, Vector3f(extent[0], extent[1], extent[2]));
                // That node is in view and passes the node tests, so the combined flags must show
                // its bit exactly when the list contains it.
                expectWillRender = expectWillRender || c == willRender;
            }
            p.lists[kCullDynamicRenderers] = CullingListDescriptor{boxes.data(), nodes.data(), n};
            // Worked out once per list, since the memo may change how the answer is reached but
            // not the answer itself.
            const std::vector<int> expected = ScalarCull(p.lists[kCullDynamicRenderers], p);
            // The memo is written by the second culling and read by the third.
            for (int pass = 0; pass < 3; ++pass)
            {
                uint8_t flags = 0;
                EXPECT_EQ(JobCull(Scene(), p, kCullDynamicRenderers, &flags), expected)
                    << n << " boxes from case " << shift << ", pass " << pass;
                EXPECT_EQ((flags & kSceneNodeWillRenderObject) != 0, expectWillRender) << n << " " << shift;
            }
        }
}

// One memo is kept while renderers move, leave and join and while the camera changes. Each step
// alters something the remembered answer depended on, so an outdated answer would show up as a
// wrong list.
TEST_F(SceneCullingTests, CullingWithAMemoFollowsEveryChangeBetweenFrames)
{
    std::vector<GameObject*> objects;
    for (int i = 0; i < 9; ++i)
        objects.push_back(MakeRendererObject("R", Vector3f(float(i) * 10, 0, 0)));
    CullingMemo memo;
    FakeCullingCamera camera;
    camera.memo = &memo;
    camera.boxMin = Vector3f(-5, -5, -5);
    // Nine renderers stand ten units apart from x = 0, so a limit of 45 takes in numbers 0 to 4.
    camera.boxMax = Vector3f(45, 5, 5);
    auto renderers = [&](std::initializer_list<int> which)
    {
        std::vector<BaseRenderer*> out;
        for (int i : which)
            out.push_back(RendererOf(objects[size_t(i)]));
        return out;
    };
    // Each culling is checked twice: against the scalar tests on the same parameters here, and
    // against the list of renderers the caller expects.
    auto cull = [&]
    {
        CullResults results;
        camera.Cull(results);
        const IndexList& visible = results.output.visible[kCullDynamicRenderers];
        EXPECT_EQ(std::vector<int>(visible.indices, visible.indices + visible.count),
                  ScalarCull(results.parameters.lists[kCullDynamicRenderers], results.parameters));
        return VisibleRenderers(results);
    };
    // The memo is written by the second culling and answers the third.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(cull(), renderers({0, 1, 2, 3, 4})) << frame;
    // Moved out of view and into it.
    objects[2]->GetTransform()->SetPosition(Vector3f(200, 0, 0));
    // Number 7 now stands at x = 25 but is listed last, because the result follows the slots and
    // not the positions.
    objects[7]->GetTransform()->SetPosition(Vector3f(25, 0, 0));
    EXPECT_EQ(cull(), renderers({0, 1, 3, 4, 7}));
    EXPECT_EQ(cull(), renderers({0, 1, 3, 4, 7}));
    // Removed: the last node takes its slot, then moves into view there.
    RendererOf(objects[1])->SetEnabled(false);
    // Number 8 now holds slot 1 but still stands at x = 80, so it must not inherit the visible
    // answer remembered for the renderer that was there.
    EXPECT_EQ(cull(), renderers({0, 3, 4, 7}));
    objects[8]->GetTransform()->SetPosition(Vector3f(15, 0, 0));
    // Once it has moved to x = 15 it is listed second, the place of its new slot.
    EXPECT_EQ(cull(), renderers({0, 8, 3, 4, 7}));
    // Added at the end.
    objects.push_back(MakeRendererObject("Late", Vector3f(35, 0, 0)));
    EXPECT_EQ(cull(), renderers({0, 8, 3, 4, 7, 9}));
    EXPECT_EQ(cull(), renderers({0, 8, 3, 4, 7, 9}));
    // The camera moved, then the same boxes outside its mask.
    camera.boxMax.x = 85;
    // Numbers 5 and 6, at 50 and 60, come into view. Number 2 was moved to 200 and stays out.
    EXPECT_EQ(cull(), renderers({0, 8, 3, 4, 5, 6, 7, 9}));
    EXPECT_EQ(cull(), renderers({0, 8, 3, 4, 5, 6, 7, 9}));
    // The boxes and planes are unchanged, so a remembered plane result may still hold, but the
    // mask has to be applied afresh and leaves nothing.
    camera.cullingMask = ~1u;
    EXPECT_TRUE(cull().empty());
}

// The parameters describe no items at all, so no job may be scheduled and the output must stay as
// the caller left it.
TEST_F(SceneCullingTests, CullingRequestWithoutItemsSchedulesNothing)
{
    SceneCullingParameters p;
    CullingOutput o;
    // The output starts with a count of 7, so a write of zero would be noticed as well.
    int sentinel[1] = {42};
    o.visible[1] = IndexList{sentinel, 7, 1};
    JobFence fence;
    Scene().ScheduleCulling(fence, JobFence(), p, o);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(o.visible[1].count, 7);
}

// Goes through the camera for the whole path. The renderers stand at x = 0, 100, 200, 300 and 400,
// so a limit of 250 keeps the first three in slot order.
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
    // The layer limit of 150 is applied on top of the view box and also removes the renderer at
    // 200, which leaves two.
    camera.layerDistances[0] = 150;
    CullResults near;
    camera.Cull(near);
    EXPECT_EQ(near.output.visible[kCullDynamicRenderers].count, 2);
}

// First checks that gathering costs nothing when nobody asked for it: no renderer listens for the
// message and no type has a callback, so all lists stay empty although three renderers are
// visible. Then follows the lifetime of the shared scene.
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
        // A second request must return the same object and not build another.
        EXPECT_EQ(results.GetSharedRendererScene(), shared);
        EXPECT_EQ(shared->nodeQueue.GetNodeCount(), 3);
        // This extra reference stands for a second owner and keeps the object alive when the
        // results go out of scope.
        shared->AddRef(); // the render side
    }
    // The results have dropped their reference, leaving the one taken above, and the copied nodes
    // are still there. Releasing it is then up to the test.
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(shared->nodeQueue.GetNodeCount(), 3);
    shared->ReleaseReference();
}

TEST_F(SceneCullingTests, WillRenderNodesAndTypedCallbacksFillTheirLists)
{
    GameObject* go = MakeRendererObject("Watcher");
    RendererMessageLog* log = AddLog(go);
    log->supportedMask = 16;
    // The message mask was changed on the component, so the game object has to collect it again
    // before culling can take notice.
    go->UpdateSupportedMessages();
    MakeRendererObject("Plain");
    static int s_Calls;
    // The counter is static because the callback captures nothing, so it has to be reset for each
    // run of the test.
    s_Calls = 0;
    RegisterRendererTypeCallback(kRendererMesh, [](BaseRenderer**, int count, void*, const Matrix4x4f&)
                                 { s_Calls += count; });
    FakeCullingCamera camera;
    CullResults results;
    camera.Cull(results);
    ScheduleRendererTypeLists(results);
    SyncJobFence(results.typeListFence);
    // Unregistered before the first ASSERT, which could otherwise leave the test early with the
    // callback still in place for later tests.
    UnregisterRendererTypeCallbacks(kRendererMesh);
    EXPECT_EQ(s_Calls, 0) << "the lists are gathered for the camera, which calls the callbacks";
    // Both renderers are visible, but only the one listening for the message belongs here. The
    // typed list holds both, since the callback covers the whole type.
    ASSERT_EQ(results.willRenderList.size(), 1u);
    EXPECT_EQ(results.willRenderList[0], static_cast<BaseRenderer*>(RendererOf(go)));
    EXPECT_EQ(results.typeLists[kRendererMesh].size(), 2u);
    // The message is sent by this separate call, so gathering the list has not yet told anyone.
    InvokeOnWillRenderObject(results.willRenderList);
    EXPECT_EQ(log->Count("OnWillRenderObject"), 1);
}

// The renderer is already in the scene when its component starts listening, so the change has to
// reach the existing node without the renderer being added again.
TEST_F(SceneCullingTests, TheWillRenderListFollowsTheMessageBetweenCullings)
{
    GameObject* go = MakeRendererObject("Watcher");
    MakeRendererObject("Plain");
    RendererMessageLog* log = AddLog(go);
    FakeCullingCamera camera;
    // Each call culls into fresh results, so the size reflects only the present state. The fence
    // is waited for first, because the list is filled by a job.
    auto willRender = [&]
    {
        CullResults results;
        camera.Cull(results);
        ScheduleRendererTypeLists(results);
        SyncJobFence(results.typeListFence);
        return results.willRenderList.size();
    };
    EXPECT_EQ(willRender(), 0u);
    log->supportedMask = 16;
    go->UpdateSupportedMessages();
    EXPECT_EQ(willRender(), 1u);
    // Out of view it is not asked.
    camera.boxMin = Vector3f(500, 500, 500);
    EXPECT_EQ(willRender(), 0u);
}
