// A clipping pass of one rect mask over 200 graphics that did not move
// (the clip rectangle recomputed, nothing pushed, each graphic asked whether
// it moved) against 200 rectangle overlap tests. The counter: managed bytes
// a warm pass allocates, which must be 0.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/Canvas.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Rect.h"
#include "engine-api/UI/ClipperRegistry.h"
#include "engine-api/UI/MaskableGraphic.h"
#include "engine-api/UI/RectMask2D.h"
#include "engine-api/UI/UIImage.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/engine-api/UI/Masking/MaskingScene.h"
#include "tests/engine-api/UI/UIFakes.h"

namespace
{
using namespace ZazavEngine;

constexpr int kTargets = 200;

class BenchClipped : public UI::MaskableGraphic
{
};

void RegisterBenchImage(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), UI::kUIImageFileName);
    b.Class<BenchClipped>("UIBench", "BenchClipped").Parent<UI::MaskableGraphic>();
}

struct World
{
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        UI::AddUIImageRegistrar();
        script::AddImageRegistrar("UIMaskingBench.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), UI::kUIImageFileName);
        script::AssemblyOpen(script::DomainGet(), "UIMaskingBench.dll");
        ui_test::InstallFakes();
        masking_scene::InstallMaskingScene();
        using masking_scene::Add;
        masking_scene::Node* root = masking_scene::MakeNode(nullptr, 0, 0, 750, 1334);
        Add<Canvas>(root);
        masking_scene::Node* maskNode = masking_scene::MakeNode(root, 100, 100, 400, 400);
        mask = Add<UI::RectMask2D>(maskNode);
        mask->OnEnable();
        for (int i = 0; i < kTargets; ++i)
        {
            masking_scene::Node* n = masking_scene::MakeNode(maskNode, float(100 + i), float(100 + i), 20, 20);
            Add<CanvasRenderer>(n);
            Add<BenchClipped>(n)->OnEnable();
        }
    }
    void Pass() { UI::ClipperRegistry::get_instance()->Cull(); }
    UI::RectMask2D* mask = nullptr;
};

World& TheWorld()
{
    static World w;
    return w;
}

void BM_ClippingPassOver200StillTargets(benchmark::State& state)
{
    World& w = TheWorld();
    w.Pass(); // warm: the applicable masks, the pools, the first push
    for (auto _ : state)
        w.Pass();
    const size_t before = script::GCUsedHeapSize();
    w.Pass();
    state.counters["pass_bytes"] = double(script::GCUsedHeapSize() - before);
}
BENCHMARK(BM_ClippingPassOver200StillTargets);

// The overlap tests a pass would make if every target had moved.
void BM_Baseline_200RectOverlaps(benchmark::State& state)
{
    std::vector<Rect> rects;
    for (int i = 0; i < kTargets; ++i)
        rects.push_back(Rect{float(100 + i), float(100 + i), 20, 20});
    const Rect clip{100, 100, 400, 400};
    for (auto _ : state)
    {
        int overlapping = 0;
        for (const Rect& r : rects)
            overlapping += clip.Overlaps(r, true) ? 1 : 0;
        benchmark::DoNotOptimize(overlapping);
    }
}
BENCHMARK(BM_Baseline_200RectOverlaps);
} // namespace
