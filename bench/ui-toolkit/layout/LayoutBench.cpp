// The table's layout against a baseline in the same binary: a reposition of
// a 10-column table of 100 children, each holding a 40 × 20 widget (listing
// the children, measuring every cell's widgets, growing the column and row
// bounds and placing each cell), against walking the same children and
// writing the same local positions directly.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine-api/EngineApi.h"
#include "fuzz/ui_panel_live/FakePanelEngine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UITable.h"
#include "ui-toolkit/UiToolkit.h"

namespace
{
using namespace zz::ui;
using namespace panel_fakes;

// Builds one table of cells through the script runtime and the engine fakes, lays it out once, and
// records where each child ended up. One benchmark repeats the full layout; the other writes the
// recorded positions back through the same transforms. Both share the static World, whose children
// must stay as they were built, because the records are matched to them by index.
constexpr int kCells = 100;

void RegisterBenchImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

// The constructor's order matters: the runtime and fakes come first, then the root list, then the
// objects, and the layout last.
struct World
{
    std::vector<script::Rooted<script::Object>> keep;
    UITable* table = nullptr;
    std::vector<Vector3> placed;
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        // AssemblyOpen below uses this same name to reach the registrar.
        script::AddImageRegistrar("LayoutBench.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "LayoutBench.dll");
        InstallFakes();
        g_Roots = &keep;
        g_Shader = script::New<ZazavEngine::Shader>();
        Keep(g_Shader);

        auto* go = script::New<ZazavEngine::GameObject>();
        Attach(go, "Table");
        table = static_cast<UITable*>(Add(NodeOf(go), script::ClassOf<UITable>()));
        // With 100 cells this makes 10 full rows.
        table->columns = 10;
        for (int i = 0; i < kCells; ++i)
        {
            auto* cell = script::New<ZazavEngine::GameObject>();
            Attach(cell, "Cell" + std::to_string(i));
            Node* n = NodeOf(cell);
            n->parent = table->get_transform();
            auto* box = static_cast<UITexture*>(Add(n, script::ClassOf<UITexture>()));
            box->Construct();
            box->set_width(40);
            box->set_height(20);
        }
        table->Init();
        // Runs before the positions are read, so placed holds the table's own result and the
        // baseline writes the same values.
        table->Reposition();
        ZazavEngine::Transform* t = table->get_transform();
        // Entry i belongs to GetChild(i). The baseline indexes placed up to the current child
        // count, so a child added later would read past its end.
        for (int i = 0; i < t->get_childCount(); ++i)
            placed.push_back(t->GetChild(i)->get_localPosition());
    }
};

// Built on the first call, ahead of the caller's timed loop.
World& TheWorld()
{
    static World world;
    return world;
}

void BM_TableReposition100(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
    {
        w.table->Reposition();
        benchmark::DoNotOptimize(w.table->children);
    }
}
BENCHMARK(BM_TableReposition100);

// Covers the walk over the children and the transform writes alone, so what Reposition costs
// beyond this is measuring and placing.
void BM_SetLocalPositionsBaseline(benchmark::State& state)
{
    World& w = TheWorld();
    ZazavEngine::Transform* t = w.table->get_transform();
    for (auto _ : state)
    {
        const int n = t->get_childCount();
        for (int i = 0; i < n; ++i)
            t->GetChild(i)->set_localPosition(w.placed[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_SetLocalPositionsBaseline);
} // namespace
