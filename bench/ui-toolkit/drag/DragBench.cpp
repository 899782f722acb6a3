// The draggable panel against a baseline in the same binary: one frame of a
// panel gliding over 4000-wide content with a scroll bar (the base's real
// time step, bar fading, the damped step, the move of transform and clip,
// the bar's size and value, the bounds check and the second damping)
// against moving the transform and clip offset by the same step directly.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine-api/EngineApi.h"
#include "fuzz/ui_panel_live/FakePanelEngine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIDraggablePanel.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIProgressBar.h"
#include "ui-toolkit/UiToolkit.h"

namespace
{
using namespace zz::ui;
using namespace panel_fakes;

constexpr float kFrame = 1.0f / 60.0f;

void RegisterBenchImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

struct World
{
    std::vector<script::Rooted<script::Object>> keep;
    UIDraggablePanel* view = nullptr;
    UIPanel* panel = nullptr;
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("DragBench.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "DragBench.dll");
        InstallFakes();
        g_Roots = &keep;
        g_Shader = script::New<ZazavEngine::Shader>();
        Keep(g_Shader);

        auto* go = script::New<ZazavEngine::GameObject>();
        Attach(go, "View");
        Node* n = NodeOf(go);
        panel = static_cast<UIPanel*>(Add(n, script::ClassOf<UIPanel>()));
        panel->Construct();
        panel->clipModeValue = ClipMode::HardClip;
        panel->baseClipRegion = {0, 0, 100, 100};
        view = static_cast<UIDraggablePanel*>(Add(n, script::ClassOf<UIDraggablePanel>()));
        view->Awake();
        view->dragScale = {1, 0, 0};
        auto* contentObject = script::New<ZazavEngine::GameObject>();
        Attach(contentObject, "Content");
        Node* c = NodeOf(contentObject);
        c->parent = panel->transformRef();
        auto* content = static_cast<UITexture*>(Add(c, script::ClassOf<UITexture>()));
        content->Construct();
        content->set_width(4000);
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
        view->horizontalBar = bar;
        view->Start();
        view->UpdateRealTimeDelta(); // the base's first step
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

// Momentum renewed every frame, its sign turned every 100 frames, so the
// content glides to and fro inside its bounds.
void BM_DraggablePanelGlideFrame(benchmark::State& state)
{
    World& w = TheWorld();
    int frame = 0;
    float sign = 1;
    for (auto _ : state)
    {
        if (++frame % 100 == 0)
            sign = -sign;
        g_RealTime += kFrame;
        w.view->set_momentum(Vector3{sign * 20.0f, 0, 0});
        w.view->LateUpdate();
        benchmark::DoNotOptimize(w.view->momentumValue);
    }
}
BENCHMARK(BM_DraggablePanelGlideFrame);

void BM_DirectGlideBaseline(benchmark::State& state)
{
    World& w = TheWorld();
    ZazavEngine::Transform* t = w.view->get_transform();
    int frame = 0;
    float sign = 1;
    for (auto _ : state)
    {
        if (++frame % 100 == 0)
            sign = -sign;
        Vector3 momentum{sign * 20.0f, 0, 0};
        const Vector3 step = KiteMath::DampenVelocity(momentum, 9.0f, kFrame);
        const Vector3 p = t->get_localPosition();
        t->set_localPosition(Vector3{p.x + step.x, p.y, p.z});
        const ZazavEngine::Vector2 shift = w.panel->get_clipOffset();
        w.panel->set_clipOffset(ZazavEngine::Vector2{shift.x - step.x, shift.y});
        benchmark::DoNotOptimize(momentum);
    }
}
BENCHMARK(BM_DirectGlideBaseline);
} // namespace
