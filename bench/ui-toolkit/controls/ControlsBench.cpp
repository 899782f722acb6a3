// The toolkit's controls against baselines in the same binary:
// - one drag step of a horizontal scroll view over 400-wide content with a
//   scroll bar (the pointer's ray, the axis mask, momentum, the edge test,
//   the move and the bar's size and value) against writing the same local
//   position and clip offset directly;
// - the spring factor over 1000 one-millisecond steps (a frame of a second)
//   against the closed form 1 - (1 - s/1000)^n.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine-api/Camera.h"
#include "engine-api/EngineApi.h"
#include "fuzz/ui_panel_live/FakePanelEngine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIProgressBar.h"
#include "ui-toolkit/UIScrollView.h"
#include "ui-toolkit/UiToolkit.h"

namespace
{
using namespace zz::ui;
using namespace panel_fakes;

// Times a scroll view's drag step and the spring factor, each next to a direct computation. World
// starts the script runtime over fake engine calls and builds a small scene: a clipped panel with
// a scroll view, a wide texture as content and a scroll bar. It ends by pressing the view, and the
// drag benchmark then only moves the shared touch and calls Drag. The fake camera turns a screen
// point into a ray along +z with the same x and y, so screen pixels and world units are equal.
void ToRay(ZazavEngine::Camera*, Vector3* in, ZazavEngine::Ray* out)
{
    *out = ZazavEngine::Ray{{in->x, in->y, -10.0f}, {0, 0, 1}};
}
// Serves both TransformDirection and InverseTransformDirection: with directions left unchanged,
// the one is the exact inverse of the other.
void SameDirection(ZazavEngine::Transform*, Vector3* in, Vector3* out)
{
    *out = *in;
}

void RegisterBenchImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

struct World
{
    // g_Roots points at this vector, so it has to last as long as the fakes are in use. It does,
    // as World is a function-local static.
    std::vector<script::Rooted<script::Object>> keep;
    UIScrollView* view = nullptr;
    UIPanel* panel = nullptr;
    TouchRecord* touch = nullptr;
    // The order matters: registrars and runtime settings, then Initialize and the image, then the
    // fake engine calls, and only then the scene objects that depend on all of them.
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("ControlsBench.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "ControlsBench.dll");
        InstallFakes();
        using script::AddInternalCall;
        // These three calls are registered after InstallFakes and before the scene is built, so
        // they are in place when the view first needs them.
        AddInternalCall(
            "ZazavEngine.Camera::INTERNAL_CALL_ScreenPointToRay(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Ray&)",
            &ToRay);
        AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_TransformDirection(ZazavEngine.Transform,"
                        "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                        &SameDirection);
        AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_InverseTransformDirection(ZazavEngine.Transform,"
                        "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                        &SameDirection);
        // Has to be set before the first Keep below, which relies on the root list.
        g_Roots = &keep;
        g_Shader = script::New<ZazavEngine::Shader>();
        Keep(g_Shader);

        auto* go = script::New<ZazavEngine::GameObject>();
        Attach(go, "View");
        Node* n = NodeOf(go);
        // The panel and the scroll view are added to the same node, so they share one transform;
        // the baseline below depends on this.
        panel = static_cast<UIPanel*>(Add(n, script::ClassOf<UIPanel>()));
        panel->Construct();
        panel->clipModeValue = ClipMode::HardClip;
        panel->baseClipRegion = {0, 0, 100, 100};
        view = static_cast<UIScrollView*>(Add(n, script::ClassOf<UIScrollView>()));
        view->Awake();
        view->scrollAxis = ScrollAxis::Horizontal;
        view->smoothDragStart = false;
        auto* contentObject = script::New<ZazavEngine::GameObject>();
        Attach(contentObject, "Content");
        Node* c = NodeOf(contentObject);
        // Places the content under the panel before the texture is added to its node.
        c->parent = panel->transformRef();
        auto* content = static_cast<UITexture*>(Add(c, script::ClassOf<UITexture>()));
        content->Construct();
        // The content is 400 wide against a clip region of 100, which leaves 300 units to scroll
        // horizontally. Its height equals that of the region.
        content->set_width(400);
        content->set_height(100);

        auto* barObject = script::New<ZazavEngine::GameObject>();
        Attach(barObject, "Bar");
        auto* bar = static_cast<UIScrollBar*>(Add(NodeOf(barObject), script::ClassOf<UIScrollBar>()));
        bar->Construct();
        auto* handleObject = script::New<ZazavEngine::GameObject>();
        Attach(handleObject, "Handle");
        auto* handle = static_cast<UITexture*>(Add(NodeOf(handleObject), script::ClassOf<UITexture>()));
        handle->Construct();
        bar->foregroundValue = handle;
        // Links the bar to the view, so that a drag step also pays for updating the bar's size and
        // value.
        view->horizontalBar = bar;

        UICamera::activeCamera = script::New<ZazavEngine::Camera>();
        Keep(UICamera::activeCamera);
        touch = script::New<TouchRecord>();
        Keep(touch);
        UICamera::activeTouch = touch;
        UICamera::lastRayHit.m_Point = {0, 0, 0};
        // Pressed once and not released here, so the view is already held when the drag benchmark
        // starts. Touch, camera and hit point have to be set before this.
        view->Press(true);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

// Back and forth by a pixel, so the content stays inside its window.
void BM_ScrollViewDragStep(benchmark::State& state)
{
    World& w = TheWorld();
    float x = 0, step = 1;
    for (auto _ : state)
    {
        x += step;
        // x climbs to 41, where step turns to -1, and falls to -41, where it turns back. At 40 on
        // the way back the test is false, so the direction does not flip twice.
        if (x > 40 || x < -40)
            step = -step;
        w.touch->position = {x, 0};
        w.view->Drag();
        benchmark::DoNotOptimize(w.view->momentum);
    }
}
BENCHMARK(BM_ScrollViewDragStep);

void BM_DirectMoveBaseline(benchmark::State& state)
{
    World& w = TheWorld();
    // This is the panel's transform too, so the loop moves the same object that a drag moves.
    ZazavEngine::Transform* t = w.view->get_transform();
    float x = 0, step = 1;
    for (auto _ : state)
    {
        x += step;
        if (x > 40 || x < -40)
            step = -step;
        const Vector3 p = t->get_localPosition();
        t->set_localPosition(Vector3{p.x + step, p.y, p.z});
        const ZazavEngine::Vector2 shift = w.panel->get_clipOffset();
        // The clip offset moves against the transform by the same amount, so the clip window stays
        // put while the content slides. With step 1, position x gains 1 and offset x loses 1.
        w.panel->set_clipOffset(ZazavEngine::Vector2{shift.x - step, shift.y});
        benchmark::DoNotOptimize(shift);
    }
}
BENCHMARK(BM_DirectMoveBaseline);

void BM_SpringFactorThousandSteps(benchmark::State& state)
{
    float s = 8.0f;
    for (auto _ : state)
    {
        // Makes the compiler treat s as possibly changed, so the factor cannot be computed once
        // and reused for all iterations.
        benchmark::DoNotOptimize(s);
        float f = KiteMath::SpringFactor(s, 1.0f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_SpringFactorThousandSteps);

void BM_SpringClosedFormBaseline(benchmark::State& state)
{
    float s = 8.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(s);
        // With s = 8 each step keeps 0.992 of the remaining distance, and 0.992 to the power 1000
        // is about 0.0003, so f comes to about 0.9997.
        float f = 1.0f - std::pow(1.0f - s / 1000.0f, 1000.0f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_SpringClosedFormBaseline);
} // namespace
