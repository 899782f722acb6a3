// One rebuild pass of 100 recoloured graphics (each a quad through the
// shared vertex helper into the worker mesh, handed to its canvas renderer)
// against writing the same 400 vertices and 600 indices into one mesh from
// arrays. The counter: managed bytes a warm pass allocates, which must be 0.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/Canvas.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/RectTransform.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/UIImage.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/engine-api/UI/UIFakes.h"

namespace
{
using namespace ZazavEngine;

// Times a colour change on every graphic followed by the canvas event that makes the changed
// graphics rebuild. World starts the runtime, opens the images and only then creates the graphics,
// each with its own transform, renderer and canvas. Pass then drives the whole cycle and must be
// given a new shade each time. The baseline needs no World: it copies prepared vertices and
// indices between plain vectors.
constexpr int kGraphics = 100;

class BenchGraphic : public UI::Graphic
{
};

void RegisterBenchImage(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), UI::kUIImageFileName);
    b.Class<BenchGraphic>("UIBench", "BenchGraphic").Parent<UI::Graphic>();
}

struct World
{
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        UI::AddUIImageRegistrar();
        script::AddImageRegistrar("UIBench.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), UI::kUIImageFileName);
        script::AssemblyOpen(script::DomainGet(), "UIBench.dll");
        ui_test::InstallFakes();
        // A rectangle of 100 by 40 centred on the origin, x from -50 to 50 and y from -20 to 20.
        ui_test::Fakes().rect = Rect{-50, -20, 100, 40};
        ui_test::Fakes().defaultMaterial = Live<Material>();
        graphics = script::ArrayOf<BenchGraphic*>::New(kGraphics);
        script::GCHandleNew(graphics.Get(), false);
        for (int i = 0; i < kGraphics; ++i)
        {
            BenchGraphic* g = Live<BenchGraphic>();
            // The graphic's references are filled in directly, so this scene doesn't rely on
            // component lookups to find them.
            g->m_RectTransform = Live<RectTransform>();
            g->m_CanvasRender = Live<CanvasRenderer>();
            g->m_Canvas = Live<Canvas>();
            graphics[i] = g;
        }
    }
    template <class T> T* Live()
    {
        T* o = static_cast<T*>(script::ObjectNewOrRaise(script::ClassOf<T>()));
        o->m_NativePtr = this;
        return o;
    }
    // The shade must differ from the previous pass's, as setting an equal colour marks nothing
    // dirty and the pass would then have no graphics to rebuild.
    void Pass(float shade)
    {
        for (int i = 0; i < kGraphics; ++i)
            graphics[i]->set_color(Color{shade, 0.5f, 0.25f, 1});
        Canvas::SendWillRenderCanvases();
        // The fakes log the calls made to them; emptying the log here keeps it from growing with
        // the number of iterations.
        ui_test::Fakes().calls.clear();
    }
    script::ArrayOf<BenchGraphic*> graphics;
};

World& TheWorld()
{
    static World w;
    return w;
}

void BM_RebuildPassOf100Graphics(benchmark::State& state)
{
    World& w = TheWorld();
    float shade = 0;
    // Each pass adds 0.001 to the shade, giving 0.001, 0.002 and so on, so no pass repeats the
    // colour before it.
    w.Pass(shade += 0.001f); // warm: queues, pools, worker mesh
    for (auto _ : state)
        w.Pass(shade += 0.001f);
    const size_t before = script::GCUsedHeapSize();
    w.Pass(shade += 0.001f);
    state.counters["pass_bytes"] = double(script::GCUsedHeapSize() - before);
}
BENCHMARK(BM_RebuildPassOf100Graphics);

// The same geometry written straight from arrays into one mesh's streams.
void BM_Baseline_WriteMeshFromArrays(benchmark::State& state)
{
    // 12 bytes of position, 4 of colour and 8 of texture coordinates make 24 bytes a vertex, so
    // the 400 vertices come to 9600 bytes.
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
        float uv[2];
    };
    std::vector<Vertex> source(kGraphics * 4);
    std::vector<int32_t> indexSource(kGraphics * 6);
    for (int i = 0; i < kGraphics; ++i)
    {
        const int32_t b = i * 4;
        // Two triangles share the diagonal from b to b + 2. For i = 2, b is 8 and the indices are
        // 8, 9, 10 and 10, 11, 8.
        const int32_t quad[6] = {b, b + 1, b + 2, b + 2, b + 3, b};
        std::memcpy(&indexSource[size_t(i) * 6], quad, sizeof quad);
    }
    // Declared outside the loop so that only the first assign allocates; later ones reuse the
    // capacity and the timing is that of the copying.
    std::vector<Vertex> vertices;
    std::vector<int32_t> indices;
    for (auto _ : state)
    {
        vertices.assign(source.begin(), source.end());
        indices.assign(indexSource.begin(), indexSource.end());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
}
BENCHMARK(BM_Baseline_WriteMeshFromArrays);
} // namespace
