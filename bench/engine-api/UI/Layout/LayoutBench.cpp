// One layout pass of a vertical group of 100 children, each with a layout
// element (queued by a mark, run by the update registry's pass), against
// placing the same 100 children straight with SetInsetAndSizeFromParentEdge
// at the positions the pass computes. One preferred-size query against
// reading the element's field. The counters: managed bytes a warm pass and
// a warm query allocate, which must be 0.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GUIStyle.h"
#include "engine-api/RectTransform.h"
#include "engine-api/UI/CanvasUpdateRegistry.h"
#include "engine-api/UI/HorizontalOrVerticalLayoutGroup.h"
#include "engine-api/UI/LayoutElement.h"
#include "engine-api/UI/LayoutRebuilder.h"
#include "engine-api/UI/LayoutUtility.h"
#include "engine-api/UI/UIImage.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/engine-api/UI/Layout/LayoutFakes.h"

namespace
{
using namespace ZazavEngine;
using namespace ZazavEngine::UI;

constexpr int kChildren = 100;

struct World
{
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        AddUIImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), kUIImageFileName);
        layout_fakes::InstallLayoutFakes();
        column = layout_fakes::NewRect(nullptr, {200, 3000});
        group = layout_fakes::Add<VerticalLayoutGroup>(column);
        group->Construct();
        group->m_Spacing = 2;
        group->m_ChildForceExpandHeight = false;
        keep = script::ArrayOf<script::Object*>::New(2 * kChildren + 2);
        script::GCHandleNew(keep.Get(), false);
        keep[0] = column;
        keep[1] = group;
        for (int i = 0; i < kChildren; ++i)
        {
            RectTransform* child = layout_fakes::NewRect(column);
            LayoutElement* e = layout_fakes::Add<LayoutElement>(child);
            e->m_PreferredHeight = float(10 + i % 7);
            e->m_MinWidth = 50;
            children.push_back(child);
            keep[2 + 2 * i] = child;
            keep[3 + 2 * i] = e;
        }
    }
    void Pass()
    {
        LayoutRebuilder::MarkLayoutForRebuild(children[0]);
        CanvasUpdateRegistry::get_instance()->PerformUpdate();
    }
    RectTransform* column = nullptr;
    VerticalLayoutGroup* group = nullptr;
    std::vector<RectTransform*> children;
    script::ArrayOf<script::Object*> keep;
};

World& TheWorld()
{
    static World w;
    return w;
}

void BM_LayoutPassOf100ChildrenInAVerticalGroup(benchmark::State& state)
{
    World& w = TheWorld();
    w.Pass(); // warm: the pools, the queue, the children list
    for (auto _ : state)
        w.Pass();
    const size_t before = script::GCUsedHeapSize();
    w.Pass();
    state.counters["pass_bytes"] = double(script::GCUsedHeapSize() - before);
}
BENCHMARK(BM_LayoutPassOf100ChildrenInAVerticalGroup);

// The same children placed on both axes at the same sizes, with no queries.
void BM_Baseline_PlaceChildrenDirectly(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
    {
        float y = 0;
        for (int i = 0; i < kChildren; ++i)
        {
            const float h = float(10 + i % 7);
            w.children[size_t(i)]->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 0, 200);
            w.children[size_t(i)]->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, y, h);
            y += h + 2;
        }
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_Baseline_PlaceChildrenDirectly);

void BM_PreferredHeightQuery(benchmark::State& state)
{
    World& w = TheWorld();
    RectTransform* child = w.children[3];
    benchmark::DoNotOptimize(LayoutUtility::GetPreferredHeight(child));
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutUtility::GetPreferredHeight(child));
    const size_t before = script::GCUsedHeapSize();
    benchmark::DoNotOptimize(LayoutUtility::GetPreferredHeight(child));
    state.counters["query_bytes"] = double(script::GCUsedHeapSize() - before);
}
BENCHMARK(BM_PreferredHeightQuery);

// The element's own field, read through its interface.
void BM_Baseline_ReadTheElementsField(benchmark::State& state)
{
    World& w = TheWorld();
    ILayoutElement* e = dynamic_cast<ILayoutElement*>(static_cast<script::Object*>(w.keep[3 + 2 * 3]));
    for (auto _ : state)
        benchmark::DoNotOptimize(e->get_preferredHeight());
}
BENCHMARK(BM_Baseline_ReadTheElementsField);
} // namespace
