// The canvases' frame past the batching: overlay canvases drawn in their
// own display's pass, camera and world canvases handed to cameras as
// one-frame batch renderers (a world canvas to every camera, a camera canvas
// to its own only, nothing to an inactive camera of the loop), the sorting
// key, the hierarchy bounds, the z-test mode each pass sets, the scripts'
// rebuild ahead of the updates, a script-rendered camera's hooks, the full
// camera callback list, an unchanged canvas costing no job, and what the
// device's release notification and the end of the frame take away.

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Canvas/CanvasGeometry.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Renderers/RectTransform.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/FixedSizeScreen.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using UI::Canvas;
using UI::CanvasRenderer;

// Each test steps through a canvas frame by hand against a recording device. It builds canvases,
// cameras and quads with the helpers, calls the manager's update, and then hands the canvases to
// cameras or draws the overlays. The outcome is read from the cameras' intermediate renderer
// lists, the running counters, the recorded device state and the global shader properties. The
// update has to come before the hand-over, because the renderers take the buffers and draw groups
// it builds. The canvas manager, the shader context and the script callback are shared by the
// process, so what a test installs there has to be taken out again.
class CanvasFrameFlowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = std::make_unique<ScopedTestGfxDevice>(m_Recording);
        // Kept for the process, as the player keeps it.
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
        // The context is created only if none exists, and the flag records that, so TearDown
        // destroys it only when this fixture made it.
        if (GetGlobalShaderPassContextPtr() == nullptr)
        {
            CreateGlobalShaderPassContext();
            m_MadeContext = true;
        }
        // The tests count on this size: the viewport, the screen parameters, the fitted canvas
        // rectangle and the scale of a camera canvas all derive from 1000 by 600.
        SetScreenManager(new FixedSizeScreen(1000, 600));
        // Class registration belongs between the begin and finish calls, and the first test object
        // is made only after the finish.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Material::RegisterClass();
        Camera::RegisterClass();
        UI::RegisterCanvasModuleClasses();
        UI::RectTransform::RegisterClass();
        FinishTestObjectWorld();
        m_Material = NewTestObject<Material>();
        m_Quad = NewTestObject<Mesh>();
        // The quad spans 0 to 10 in x and y with its lower left corner at the origin, so an
        // element's right edge is its x position plus 10. The bounds tests depend on this.
        const Vector3f corners[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
        EXPECT_TRUE(m_Quad->SetVertices(corners, 4));
        const int32_t indices[6] = {0, 1, 2, 2, 3, 0};
        EXPECT_TRUE(m_Quad->SetIndicesFromInt32(indices, 6, 0, 0, true));
    }
    void TearDown() override
    {
        // The renderers hold the canvases' vertex buffers, so they are dropped while cameras and
        // device still exist. Every pointer in the list must be live here; a test that destroys a
        // camera itself has to take it off the list first.
        for (Camera* c : m_Cameras)
            c->ClearIntermediateRenderers();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
        SetScreenManager(nullptr);
        if (m_MadeContext)
            DestroyGlobalShaderPassContext();
        // The callback is process-wide and the one set by a test reads that test's canvas, so it
        // must not stay behind for the next test.
        UI::SetWillRenderCanvasesScript(nullptr);
        // The device goes last, after the objects and renderers that may have resources on it.
        m_Device.reset();
    }

    // A root canvas of `mode` with one drawn quad below it.
    Canvas* DrawnCanvas(const char* name, int32_t mode, GameObject* parent = nullptr)
    {
        Canvas* c = NewTestObject<Canvas>();
        // The mode is set before the canvas is attached to an object, so the canvas enters the
        // hierarchy with its final mode.
        c->m_RenderMode = mode;
        GameObject* go = MakeTestGameObject(name, parent, c);
        Element(go);
        return c;
    }
    // Adds a child object that draws the shared quad with the shared material. FindCanvas comes
    // last, once the element already sits below its parent and has something to draw.
    CanvasRenderer* Element(GameObject* parent)
    {
        CanvasRenderer* r = NewTestObject<CanvasRenderer>();
        MakeTestGameObject("element", parent, r);
        r->SetMesh(m_Quad);
        r->SetMaterialCount(1);
        r->SetMaterial(m_Material, 0);
        r->FindCanvas();
        return r;
    }
    Camera* MakeCamera(const char* name)
    {
        Camera* camera = NewTestObject<Camera>();
        MakeTestGameObject(name, nullptr, camera);
        // Listed so that TearDown can empty the camera even when a test stops early on a failed
        // assertion.
        m_Cameras.push_back(camera);
        return camera;
    }
    // Reads back the value the last canvas pass left in the global properties. If the property was
    // never set the result is NAN, which equals nothing, so a comparison with any expected mode
    // fails.
    static float ZTestMode()
    {
        const ShaderPassContext* context = GetGlobalShaderPassContextPtr();
        const int id = PropertyNameToID("zazav_GUIZTestMode");
        const int at = context->properties.FindProperty(id, kShaderPropFloat);
        return at >= 0 ? context->properties.GetFloat(at) : NAN;
    }
    static UI::CanvasManager& Manager() { return UI::GetCanvasManager(); }

    RecordingGfxDevice m_Recording;
    // Declared after m_Recording, which it is built on, so it is also destroyed before it.
    std::unique_ptr<ScopedTestGfxDevice> m_Device;
    bool m_MadeContext = false;
    Material* m_Material = nullptr;
    Mesh* m_Quad = nullptr;
    std::vector<Camera*> m_Cameras;
};

TEST_F(CanvasFrameFlowTest, AWorldCanvasGoesToEveryCameraAndACameraCanvasOnlyToItsOwn)
{
    Camera* a = MakeCamera("a");
    Camera* b = MakeCamera("b");
    DrawnCanvas("world", UI::kWorldSpace);
    Manager().UpdateCanvases();

    Manager().EmitCanvasesForCamera(*a);
    Manager().EmitCanvasesForCamera(*b);
    ASSERT_EQ(a->GetIntermediateRendererCount(), 1);
    ASSERT_EQ(b->GetIntermediateRendererCount(), 1);
    // Handing canvases to a camera leaves 4 in the property, while the overlay pass further down
    // leaves 8.
    EXPECT_EQ(ZTestMode(), 4.0f);
    // One renderer each, each holding the canvas's buffers.
    auto* first = static_cast<CanvasBatchIntermediateRenderer*>(a->GetIntermediateRenderers()[0]);
    EXPECT_NE(first, b->GetIntermediateRenderers()[0]);
    EXPECT_EQ(first->GetDrawCount(), 1);
    ASSERT_NE(first->GetVertexData(), nullptr);
    // One reference is the canvas's own and one belongs to each of the two cameras' renderers,
    // which makes 3. The buffers are shared, not copied per camera.
    EXPECT_EQ(first->GetVertexData()->GetRefCount(), 3);
    // Next frame: a fresh renderer again.
    Manager().EmitCanvasesForCamera(*a);
    // Emitting appends and does not replace: nothing emptied the list since the first call, so the
    // old renderer is still there beside the new one.
    EXPECT_EQ(a->GetIntermediateRendererCount(), 2);
    // Both lists start from zero again, so the counts below show just what the second round emits.
    a->ClearIntermediateRenderers();
    b->ClearIntermediateRenderers();

    Canvas* own = DrawnCanvas("camera", UI::kScreenSpaceCamera);
    own->m_Camera = PPtr<Camera>(b);
    Manager().UpdateCanvases();
    Manager().EmitCanvasesForCamera(*a);
    Manager().EmitCanvasesForCamera(*b);
    EXPECT_EQ(a->GetIntermediateRendererCount(), 1); // the world canvas only
    // The world canvas plus the camera canvas assigned to b.
    EXPECT_EQ(b->GetIntermediateRendererCount(), 2);
}

TEST_F(CanvasFrameFlowTest, TheLoopSkipsAnInactiveCameraAScriptRenderDoesNot)
{
    Camera* camera = MakeCamera("off");
    camera->SetEnabled(false);
    Canvas* world = DrawnCanvas("world", UI::kWorldSpace);
    Manager().UpdateCanvases();
    int counter = 0;
    // The last argument decides whether a disabled camera is passed over. With true, as the loop
    // calls it, the camera gets nothing; with false the same camera and canvas yield a renderer.
    world->EmitGroupsForCamera(*camera, counter, true);
    EXPECT_EQ(camera->GetIntermediateRendererCount(), 0);
    world->EmitGroupsForCamera(*camera, counter, false);
    EXPECT_EQ(camera->GetIntermediateRendererCount(), 1);
    // The counter is shared by both calls and ends at 1, so the skipped call used up no number.
    EXPECT_EQ(counter, 1);
}

TEST_F(CanvasFrameFlowTest, OverlaysDrawOnlyInTheirTargetDisplaysPass)
{
    Canvas* second = DrawnCanvas("second", UI::kScreenSpaceOverlay);
    second->m_TargetDisplay = 1;
    Canvas* missing = DrawnCanvas("missing", UI::kScreenSpaceOverlay);
    // No pass below is run for display 5, so this canvas must not turn up in any of the three.
    missing->m_TargetDisplay = 5;
    Manager().UpdateRectTransforms();
    Manager().UpdateCanvases();
    // Fitted to the screen all the same.
    float w = 0, h = 0;
    Canvas::GetScreenSize(5, w, h);
    EXPECT_EQ(w, 1000.0f);
    EXPECT_EQ(h, 600.0f);

    std::vector<int64_t> drawn;
    for (int display = 0; display < 3; ++display)
    {
        // The counter is a running total for the process, so each pass is measured as a
        // difference.
        const int64_t before = UI::GetCanvasDrawCounters().overlayCanvases;
        Manager().DrawOverlayCanvases(display);
        drawn.push_back(UI::GetCanvasDrawCounters().overlayCanvases - before);
    }
    // Only the pass for display 1 draws, and it draws one canvas. The canvas without a matching
    // display does not fall back to display 0.
    EXPECT_EQ(drawn, (std::vector<int64_t>{0, 1, 0}));
    EXPECT_EQ(ZTestMode(), 8.0f);
    EXPECT_EQ(m_Recording.GetViewport().width, 1000);
    EXPECT_EQ(m_Recording.GetViewport().height, 600);
    int at = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_ScreenParams", at));
    const Vector4f& params = m_Recording.GetBuiltinValues().vectors[at];
    EXPECT_EQ(params.x, 1000.0f);
    EXPECT_EQ(params.y, 600.0f);
    // The last two components are one plus the reciprocal of the size: 1 + 1/1000 = 1.001 for the
    // width and 1 + 1/600 for the height.
    EXPECT_FLOAT_EQ(params.z, 1.001f);
    EXPECT_FLOAT_EQ(params.w, 1 + 1 / 600.0f);
}

TEST_F(CanvasFrameFlowTest, TheSortingKeyPutsLayerValueHighAndOrderLowOffsetByHalf)
{
    struct Case
    {
        int16_t order;
        uint32_t key;
    };
    // The low half is the order plus 32768, which turns signed order into unsigned order: -32768
    // gives 0x0000, -1 gives 0x7FFF, 0 gives 0x8000 and 32767 gives 0xFFFF. The high half stays
    // 0x8000 since the layer is not changed, and a negative order must not borrow from it.
    const Case cases[] = {{0, 0x80008000u}, {-1, 0x80007FFFu}, {1, 0x80008001u}, {-32768, 0x80000000u},
                          {32767, 0x8000FFFFu}};
    Canvas* c = DrawnCanvas("keyed", UI::kWorldSpace);
    for (const Case& k : cases)
    {
        c->m_SortingOrder = k.order;
        EXPECT_EQ(c->GetSortingKey(), k.key) << k.order;
    }
    // The key reaches the camera's renderer.
    Camera* camera = MakeCamera("cam");
    // Set before the update and the hand-over, because the renderer carries the key as a value of
    // its own. A negative order is used so that a missing offset would show.
    c->m_SortingOrder = -1;
    Manager().UpdateCanvases();
    Manager().EmitCanvasesForCamera(*camera);
    ASSERT_EQ(camera->GetIntermediateRendererCount(), 1);
    EXPECT_EQ(static_cast<CanvasBatchIntermediateRenderer*>(camera->GetIntermediateRenderers()[0])->GetSortingKey(),
              0x80007FFFu);
}

TEST_F(CanvasFrameFlowTest, HierarchyBoundsMergeNestedCanvasesAndEmptyBoundsEmitNothing)
{
    Canvas* root = DrawnCanvas("root", UI::kWorldSpace);
    Canvas* nested = NewTestObject<Canvas>();
    GameObject* nestedGo = MakeTestGameObject("nested", &root->GetGameObject(), nested);
    nestedGo->GetTransform()->SetLocalPosition(Vector3f(100, 0, 0));
    Element(nestedGo);
    ASSERT_EQ(nested->GetParentCanvas(), root);
    Manager().UpdateCanvases();
    // The update only schedules the batch jobs, so both canvases have to finish theirs before the
    // boxes are read.
    root->CompleteBatchJobs();
    nested->CompleteBatchJobs();
    // Six floats, the minimum corner followed by the maximum corner: index 0 is the lowest x, 3
    // the highest x and 4 the highest y. The root's quad covers 0 to 10 and the nested one 100 to
    // 110, so the merged box runs from 0 to 110.
    const float* b = root->GetHierarchyBounds();
    EXPECT_FLOAT_EQ(b[0], 0);
    EXPECT_FLOAT_EQ(b[3], 110); // the nested quad's right edge
    EXPECT_FLOAT_EQ(b[4], 10);
    EXPECT_FALSE(root->GetBoundsDirty());
    EXPECT_FALSE(nested->GetBoundsDirty());

    // A canvas with nothing drawn has the empty box and goes to no camera.
    Canvas* empty = NewTestObject<Canvas>();
    empty->m_RenderMode = UI::kWorldSpace;
    MakeTestGameObject("empty", nullptr, empty);
    Manager().UpdateCanvases();
    // An empty box has its minimum at plus infinity, so taking the smaller value when merging it
    // leaves the other box unchanged.
    EXPECT_EQ(empty->GetHierarchyBounds()[0], INFINITY);
    Camera* camera = MakeCamera("cam");
    int counter = 0;
    UI::CanvasDrawGroup group;
    // Called directly with a default group, past the walk over the canvas's own groups, of which
    // there are none. That way the empty bounds alone must stop the renderer.
    empty->EmitGroupRenderer(group, Matrix4x4f::identity, 0, *camera, ++counter);
    EXPECT_EQ(camera->GetIntermediateRendererCount(), 0);
}

TEST_F(CanvasFrameFlowTest, ACanvasUnderAGroupOfAlphaZeroHasNoDrawGroupsNorHaveItsNestedCanvases)
{
    GameObject* hidden = MakeTestGameObject("hidden");
    UI::CanvasGroup* group = NewTestObject<UI::CanvasGroup>();
    // Written straight to the field because the group is not attached yet. The later change goes
    // through SetAlpha, since by then canvases below have to learn of it.
    group->m_Alpha = 0;
    hidden->AddComponentInternal(group);
    Canvas* world = DrawnCanvas("world", UI::kWorldSpace, hidden);
    Canvas* nested = NewTestObject<Canvas>();
    Element(MakeTestGameObject("nested", &world->GetGameObject(), nested));
    ASSERT_EQ(nested->GetParentCanvas(), world);
    // The groups have to stay empty through a second update too, not just the first.
    for (int frame = 0; frame < 2; ++frame)
        Manager().UpdateCanvases();
    world->CompleteBatchJobs();
    nested->CompleteBatchJobs();
    EXPECT_TRUE(world->GetBatchData().groups.empty());
    EXPECT_TRUE(nested->GetBatchData().groups.empty());
    Camera* camera = MakeCamera("cam");
    Manager().EmitCanvasesForCamera(*camera);
    EXPECT_EQ(camera->GetIntermediateRendererCount(), 0);

    // Visible again: both draw.
    group->SetAlpha(1);
    // A single update after SetAlpha must bring back both canvases, giving one renderer for each
    // of them.
    Manager().UpdateCanvases();
    Manager().EmitCanvasesForCamera(*camera);
    EXPECT_EQ(camera->GetIntermediateRendererCount(), 2);
}

TEST_F(CanvasFrameFlowTest, ACameraCanvasStandsInFrontOfItsCameraUnlessTheCameraIsItsChild)
{
    Camera* camera = MakeCamera("cam");
    camera->GetGameObject().GetTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    // Put together by hand so that the object carries a RectTransform, which takes the size, scale
    // and position checked below. It is activated only once all its components are in place.
    GameObject* go = NewTestObject<GameObject>();
    UI::RectTransform* t = NewTestObject<UI::RectTransform>();
    t->Reset();
    go->AddComponentInternal(t);
    Canvas* c = NewTestObject<Canvas>();
    c->m_RenderMode = UI::kScreenSpaceCamera;
    c->m_Camera = PPtr<Camera>(camera);
    c->m_PlaneDistance = 10;
    go->AddComponentInternal(c);
    go->Activate();
    // The frustum's height at the plane over the target's pixel height.
    const float f = 2 * 10 * std::tan(30.0f * 3.14159265358979f / 180) / 600;

    c->UpdateCanvasRectTransform(false);
    Manager().PlaceCameraCanvases();
    EXPECT_EQ(t->GetPosition(), Vector3f(1, 2, 13)); // the plane distance along the camera's forward
    EXPECT_FLOAT_EQ(t->GetLocalScale().x, f);
    EXPECT_EQ(t->GetSizeDelta(), Vector2f(1000, 600));

    // A camera below the canvas would follow it: scaled, not moved.
    Camera* child = NewTestObject<Camera>();
    m_Cameras.push_back(child);
    MakeTestGameObject("child", go, child);
    c->m_Camera = PPtr<Camera>(child);
    // Scale and position are set to values the first half did not produce, so the scale expected
    // below must come from the new update and an unchanged position shows that no placement took
    // place.
    t->SetLocalScale(Vector3f(1, 1, 1));
    t->SetPosition(Vector3f(5, 5, 5));
    c->UpdateCanvasRectTransform(true);
    Manager().PlaceCameraCanvases();
    EXPECT_EQ(t->GetPosition(), Vector3f(5, 5, 5));
    EXPECT_FLOAT_EQ(t->GetLocalScale().x, f);
    // The child camera goes with the canvas's object.
    m_Cameras.pop_back();
    DestroySingleObject(go);
}

TEST_F(CanvasFrameFlowTest, TheScriptsRebuildBeforeTheCanvasesUpdate)
{
    // The callback captures nothing, so it reaches the canvas and its record through statics. Both
    // are set anew before use because they outlive the test.
    static Canvas* s_Canvas;
    static std::vector<bool> s_SeenCollected;
    s_Canvas = DrawnCanvas("overlay", UI::kScreenSpaceOverlay);
    s_SeenCollected.clear();
    UI::SetWillRenderCanvasesScript([] { s_SeenCollected.push_back(!s_Canvas->NeedsRecollection()); });
    Manager().WillRenderCanvases();
    Manager().WillRenderCanvases();
    // On the first call the script runs while the canvas still awaits collection, hence false. The
    // update later in that same call collects it, so the second call finds it done.
    EXPECT_EQ(s_SeenCollected, (std::vector<bool>{false, true}));
}

TEST_F(CanvasFrameFlowTest, AnUnchangedCanvasRunsNoJobsFrameAfterFrame)
{
    DrawnCanvas("steady", UI::kScreenSpaceOverlay);
    // Warm-up: these frames do the first collection and build, so that only repeat work could move
    // the counters afterwards. The calls follow the frame's order, from fitting rectangles to
    // drawing.
    for (int frame = 0; frame < 3; ++frame)
    {
        Manager().UpdateRectTransforms();
        Manager().PlaceCameraCanvases();
        Manager().WillRenderCanvases();
        Manager().DrawOverlayCanvases(0);
    }
    // Both totals are taken once things have settled and must stand still over five more full
    // frames.
    const int jobs = UI::GetCanvasGeometryCounters().jobsScheduled;
    const int chains = UI::GetCanvasGeometryCounters().chainsScheduled;
    for (int frame = 0; frame < 5; ++frame)
    {
        Manager().UpdateRectTransforms();
        Manager().PlaceCameraCanvases();
        Manager().WillRenderCanvases();
        Manager().DrawOverlayCanvases(0);
    }
    EXPECT_EQ(UI::GetCanvasGeometryCounters().jobsScheduled, jobs);
    EXPECT_EQ(UI::GetCanvasGeometryCounters().chainsScheduled, chains);
}

TEST_F(CanvasFrameFlowTest, TheDeviceReleaseAndTheFramesEndDropBuffersAndRenderersACanvasRebuilds)
{
    InstallCameraModule();
    Camera* idle = MakeCamera("idle");
    Canvas* world = DrawnCanvas("world", UI::kWorldSpace);
    Manager().UpdateCanvases();

    // Handed to a camera that never renders: the frame's end takes it away.
    Manager().EmitCanvasesForCamera(*idle);
    ASSERT_EQ(idle->GetIntermediateRendererCount(), 1);
    PlayerFrameServices& services = GetPlayerFrameServices();
    ASSERT_NE(services.clearSceneOneFrameRenderers, nullptr);
    // This empties the camera's list but leaves the canvas's own buffers alone, which is why the
    // next hand-over works without another update.
    services.clearSceneOneFrameRenderers();
    EXPECT_EQ(idle->GetIntermediateRendererCount(), 0);

    // The device lets go: the canvas's buffers and the camera's renderers
    // holding them go with it.
    Manager().EmitCanvasesForCamera(*idle);
    ASSERT_NE(world->GetBatchData().vertexBuffer, nullptr);
    GetGfxDeviceCallbacks().beforeResourcesReleased.Invoke();
    EXPECT_EQ(world->GetBatchData().vertexBuffer, nullptr);
    EXPECT_EQ(world->GetBatchData().indexBuffer, nullptr);
    EXPECT_TRUE(world->GetBatchData().groups.empty());
    EXPECT_EQ(idle->GetIntermediateRendererCount(), 0);

    // The next update builds them afresh and the canvas draws again.
    Manager().UpdateCanvases();
    world->CompleteBatchJobs();
    EXPECT_NE(world->GetBatchData().vertexBuffer, nullptr);
    EXPECT_EQ(world->GetBatchData().groups.size(), 1u);
    Manager().EmitCanvasesForCamera(*idle);
    EXPECT_EQ(idle->GetIntermediateRendererCount(), 1);
    idle->ClearIntermediateRenderers();

    UninstallCameraModule();
    // Uninstalling takes the service pointer out again, so no later frame end calls into a removed
    // module.
    EXPECT_EQ(services.clearSceneOneFrameRenderers, nullptr);
}

TEST_F(CanvasFrameFlowTest, AScriptRenderRunsThePrepareHooksAndTheCameraCallbacks)
{
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    // The hooks are process-wide, so the real ones are kept and put back before the test ends.
    PlayerLoopHook savedPlace = CanvasUpdateForCameraHook, savedWill = CanvasWillRenderHook;
    CanvasUpdateForCameraHook = [] { s_Calls.push_back("place"); };
    CanvasWillRenderHook = [] { s_Calls.push_back("will"); };
    void (*callback)(Camera&) = [](Camera& c) { s_Calls.push_back("camera " + std::to_string(c.GetCameraType())); };
    GetCameraScriptRenderCallbacks().Register(callback);
    Camera* camera = MakeCamera("scripted");
    // Without a device the render stops right after the hooks.
    m_Device.reset();
    camera->StandaloneRender(0, nullptr, "");
    // The second render, with camera type 4, adds nothing to the record: neither the hooks nor the
    // callback run for it. The expected list therefore holds just the three calls of the first
    // render, made with type 1.
    camera->SetCameraType(4);
    camera->StandaloneRender(0, nullptr, "");
    m_Device = std::make_unique<ScopedTestGfxDevice>(m_Recording);
    // Left registered, the callback would go on writing to this test's record whenever a later
    // test renders from script.
    GetCameraScriptRenderCallbacks().Unregister(callback);
    CanvasUpdateForCameraHook = savedPlace;
    CanvasWillRenderHook = savedWill;
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"place", "will", "camera 1"}));
}

TEST_F(CanvasFrameFlowTest, AFullCameraCallbackListLogsAndRefusesTheCanvas)
{
    // Takes the canvas module's own callback out first, so that it has to compete for a place when
    // it registers again below.
    UI::CleanupCanvasModule();
    CallbackArrayT<Camera&>& callbacks = GetCameraScriptRenderCallbacks();
    std::vector<int> slots(64 - callbacks.GetCount());
    void (*filler)(const void*, Camera&) = [](const void*, Camera&) {};
    for (int& slot : slots)
        callbacks.Register(filler, &slot);
    LogCapture log;
    UI::RegisterCanvasModuleClasses();
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    // The refused registration neither grew the list nor pushed out another entry.
    EXPECT_EQ(callbacks.GetCount(), 64u);
    for (int& slot : slots)
        callbacks.Unregister(filler, &slot);
    // With room again the same call succeeds, which also leaves the module registered for the
    // teardown. The remaining entry is the canvas's own.
    UI::RegisterCanvasModuleClasses();
    EXPECT_EQ(callbacks.GetCount(), 1u);
}
// Runs `work` on a thread with a small stack: a draw walk that recursed once
// per nesting level would need far more at this depth.
void RunOnSmallStack(void (*work)(void*), void* argument)
{
    // The argument block lives on the caller's stack and the thread gets a pointer to it, which is
    // valid only because the join below comes before the return.
    struct Call
    {
        void (*work)(void*);
        void* argument;
    } call{work, argument};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 256 KiB over 600 nesting levels leaves about 436 bytes per level, too little for a recursive
    // walk with frames of ordinary size.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    // On failure the assertion leaves this helper at once, so an unset thread handle is never
    // joined. It ends only the helper, not the calling test.
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* p) -> void* {
                      Call* c = static_cast<Call*>(p);
                      c->work(c->argument);
                      return nullptr;
                  },
                  &call),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST_F(CanvasFrameFlowTest, DeeplyNestedCanvasesDrawAndEmitEveryLevel)
{
    // Building the chain activates it recursively, which bounds the depth
    // here; the draw walks themselves keep explicit stacks.
    constexpr int kDepth = 600;
    Canvas* root = DrawnCanvas("root", UI::kWorldSpace);
    GameObject* at = &root->GetGameObject();
    // Starts at 1 because the root is the first level: 599 nested canvases plus the root make 600.
    for (int i = 1; i < kDepth; ++i)
    {
        Canvas* c = NewTestObject<Canvas>();
        at = MakeTestGameObject("nested", at, c);
        Element(at);
    }
    // Two updates: the first collects each level before its parent numbers.
    Manager().UpdateCanvases();
    Manager().MarkAllForRecollection();
    Manager().UpdateCanvases();
    // Static because the work is a plain function pointer and its lambda cannot capture the
    // camera.
    static Camera* s_Camera;
    s_Camera = MakeCamera("cam");
    RunOnSmallStack([](void*) { UI::GetCanvasManager().EmitCanvasesForCamera(*s_Camera); }, nullptr);
    EXPECT_EQ(s_Camera->GetIntermediateRendererCount(), kDepth); // one group per level
    // The overlay walk is called directly on a world canvas, since only its way through the
    // nesting matters here.
    RunOnSmallStack([](void* c) { static_cast<Canvas*>(c)->DrawOverlay(); }, root);
    const float* b = root->GetHierarchyBounds();
    // No level is moved, so all the quads lie on top of each other and the merged right edge stays
    // at 10.
    EXPECT_FLOAT_EQ(b[3], 10);
}
} // namespace
