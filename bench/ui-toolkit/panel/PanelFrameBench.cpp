// The toolkit's frame pass, against baselines in the same binary, over the
// engine fakes of the panel fuzz target (their lookups stand for the
// engine's calls, so the ratios weigh the toolkit's own work against the
// same number of engine reads and uploads):
// - UpdateAllPanels over 2000 unchanged widgets against a loop reading the
//   same widgets' transform change flags and positions; the steady frame
//   allocates nothing (counted through operator new);
// - a colour change refills one of four draw calls against a full rebuild
//   of all four;
// - UIDrawCall.UpdateGeometry of 16000 quads against the raw mesh setters
//   over the same buffers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine-api/EngineApi.h"
#include "fuzz/ui_panel_live/FakePanelEngine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIDrawCall.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UiToolkit.h"

namespace
{
// Times the panel's frame pass and the mesh upload on one scene of 2000 widgets. The World
// constructor builds the panel, gives the widgets four materials by depth and runs frames until
// the scene has settled; the benchmarks then drive it through World::Frame. The upload benchmarks
// each add a separate draw call with its own vertex lists. The scene is shared and changes
// persist, so a benchmark starts from whatever state the one before it left.
std::atomic<long> g_Allocations{0};
}

// Counts each request in the whole program, including the library's and the toolkit's own, and
// passes it to malloc.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    // A size of 0 is raised to 1, because malloc(0) may return null and would then be taken for
    // exhausted memory.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
using namespace zz::ui;
using namespace panel_fakes;

void RegisterBenchImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

constexpr int kWidgets = 2000;
// Four vertices a quad makes 64000 vertices.
constexpr int kQuads = 16000;

// keep holds the roots for script objects; panel and widgets are plain pointers into that scene.
struct World
{
    std::vector<script::Rooted<script::Object>> keep;
    UIPanel* panel = nullptr;
    std::vector<UITexture*> widgets;
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("PanelFrameBench.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "PanelFrameBench.dll");
        InstallFakes();
        g_Roots = &keep;
        g_Shader = script::New<ZazavEngine::Shader>();
        Keep(g_Shader);

        auto* go = script::New<ZazavEngine::GameObject>();
        Attach(go, "Panel");
        Node* root = NodeOf(go);
        panel = static_cast<UIPanel*>(Add(root, script::ClassOf<UIPanel>()));
        panel->Construct();
        // The flag is set by hand before activation, as Start is not called here.
        panel->hasStarted = true;
        panel->OnActivate();
        ZazavEngine::Material* materials[4];
        // A reference to the pointer, so the loop fills the array itself and not a copy.
        for (auto*& m : materials)
        {
            m = script::New<ZazavEngine::Material>();
            Keep(m);
        }
        for (int i = 0; i < kWidgets; ++i)
        {
            auto* wgo = script::New<ZazavEngine::GameObject>();
            Attach(wgo, "Widget");
            Node* n = NodeOf(wgo);
            n->parent = root->t;
            // A grid of 50 columns and 40 rows, 12 units apart, with widgets 10 wide. Widget 0
            // sits at (-300, -240), widget 51 at (-288, -228) and the last at (288, 228).
            n->position = Vector3{float(i % 50) * 12 - 300, float(i / 50) * 12 - 240, 0};
            auto* w = static_cast<UITexture*>(Add(n, script::ClassOf<UITexture>()));
            w->Construct();
            w->widthValue = w->heightValue = 10;
            // Multiplying before the integer division is what gives the groups: 499 * 4 / 2000 is
            // 0 and 500 * 4 / 2000 is 1. The result also indexes the four materials, so it must
            // stay below 4.
            w->depthValue = i * 4 / kWidgets; // four contiguous groups, one material each
            w->materialValue = materials[w->depthValue];
            w->hasStarted = true;
            // Comes after the parent, depth and material are set, so the widget joins the panel
            // complete.
            w->AttachToPanel();
            widgets.push_back(w);
        }
        // The first frame takes in the new widgets and the second runs with nothing changed, so
        // first-time work stays out of the timings.
        Frame();
        Frame();
    }
    // The frame number goes up before the pass, so work done once per frame is not taken as
    // already done.
    void Frame()
    {
        ++g_Frame;
        UIPanel::UpdateAllPanels();
    }
};
World& TheWorld()
{
    static World world;
    return world;
}

void BM_UpdateAllPanelsUnchanged(benchmark::State& state)
{
    World& w = TheWorld();
    // Taken once the world is built, so the count covers the loop's frames only.
    const long before = g_Allocations.load();
    for (auto _ : state)
        w.Frame();
    state.counters["allocations/frame"] =
        benchmark::Counter(double(g_Allocations.load() - before) / double(state.iterations()));
    state.counters["draw calls"] = double(w.panel->drawCallList->size);
}
BENCHMARK(BM_UpdateAllPanelsUnchanged);

void BM_ReadWidgetTransforms(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
    {
        float sum = 0;
        for (UITexture* widget : w.widgets)
        {
            ZazavEngine::Transform* t = widget->transformRef();
            // The position is read only when the change flag is clear. Both results go into sum,
            // which keeps the compiler from dropping the reads.
            sum += t->get_hasChanged() ? 1.0f : t->get_localPosition().x;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadWidgetTransforms);

void BM_ColourChangeRefillsOneDrawCall(benchmark::State& state)
{
    World& w = TheWorld();
    bool red = false;
    for (auto _ : state)
    {
        red = !red;
        // Widget 250 has depth 250 * 4 / 2000 = 0, so it belongs to the first group. Green flips
        // between 0 and 1, so within a run each iteration sets a colour different from the last.
        w.widgets[kWidgets / 8]->set_color(ZazavEngine::Color{1, red ? 0.0f : 1.0f, 1, 1});
        w.Frame();
    }
    state.counters["draw calls"] = double(w.panel->drawCallList->size);
}
BENCHMARK(BM_ColourChangeRefillsOneDrawCall);

void BM_FullRebuild(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
    {
        // The request has to come before the frame, whose pass then carries it out.
        w.panel->RequestRebuild();
        w.Frame();
    }
}
BENCHMARK(BM_FullRebuild);

// A draw call outside the panel's own list, with its vertex lists filled once. It roots its object
// itself through dc.
struct Upload
{
    script::Rooted<UIDrawCall> dc;
    Upload()
    {
        World& w = TheWorld();
        auto* go = script::New<ZazavEngine::GameObject>();
        Attach(go, "Upload");
        auto* made = static_cast<UIDrawCall*>(Add(NodeOf(go), script::ClassOf<UIDrawCall>()));
        made->Construct();
        made->panel = w.panel;
        dc = script::Rooted<UIDrawCall>(made);
        for (int i = 0; i < kQuads * 4; ++i)
        {
            // Spreads the vertices over a grid 256 wide: i = 300 gives (44, 1) and the last,
            // 63999, gives (255, 249).
            made->positions->Add(Vector3{float(i & 255), float(i >> 8), 0});
            made->texCoords->Add(ZazavEngine::Vector2{0.5f, 0.5f});
            made->colors->Add(ZazavEngine::Color32{255, 255, 255, 255});
        }
    }
    // Restores the sizes without adding the elements again, so a timed iteration does not pay for
    // 64000 additions. This works only while emptying a list leaves its buffer and contents in
    // place.
    void Refill()
    {
        UIDrawCall* d = dc.Get();
        d->positions->size = d->texCoords->size = d->colors->size = kQuads * 4;
    }
};

void BM_DrawCallUpdateGeometry(benchmark::State& state)
{
    TheWorld();
    // Static, so the lists are filled once and not on each run. The call above makes sure the
    // world is complete first, and it is therefore also destroyed after this object.
    static Upload upload;
    for (auto _ : state)
    {
        upload.Refill();
        upload.dc.Get()->UpdateGeometry(1);
    }
    state.counters["vertices"] = double(VertexCount(upload.dc.Get()->mesh));
}
BENCHMARK(BM_DrawCallUpdateGeometry);

void BM_RawMeshSetters(benchmark::State& state)
{
    TheWorld();
    static Upload upload;
    upload.Refill();
    upload.dc.Get()->UpdateGeometry(1); // the mesh, its filter and indices
    UIDrawCall* d = upload.dc.Get();
    for (auto _ : state)
    {
        // Done inside the loop as in the benchmark above, so both sides carry the same small cost.
        upload.Refill();
        // The setters receive the backing arrays, not the lists, so the list sizes play no part in
        // what is uploaded.
        d->mesh->set_vertices(d->positions->buffer);
        d->mesh->set_uv(d->texCoords->buffer);
        d->mesh->set_colors32(d->colors->buffer);
        d->mesh->RecalculateBounds();
        d->meshFilter->set_sharedMesh(d->mesh);
        d->positions->Clear(), d->texCoords->Clear(), d->colors->Clear();
    }
}
BENCHMARK(BM_RawMeshSetters);
} // namespace
