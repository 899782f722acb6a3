// The toolkit's per-frame geometry work, against baselines in the same
// binary:
// - refilling a draw call's lists with 16000 quads (the lists keep their
//   buffers, so a steady frame allocates nothing) against std::vector
//   clear and push_back of the same vertices;
// - 2000 widgets' quads transformed into panel space and written into the
//   batch lists (UIGeometry) against a plain loop doing the same affine
//   transform into vectors.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Matrix4x4.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UiToolkit.h"

namespace
{
using namespace zz::ui;
using ZazavEngine::Color32;
using ZazavEngine::Matrix4x4;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

// Compares the toolkit's vertex lists and widget geometry with std::vector loops that do matching
// work. A process-wide World starts the scripting runtime once, and opening the bench image runs
// this registrar, which opens the engine API image before it registers the toolkit's classes. The
// timed loops clear and refill the same lists each round, so growth falls on the first rounds.
// Script objects are held through Rooted while native code uses them, and throughput is counted in
// vertices.
void RegisterBenchImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

struct World
{
    // Both registrars are added before the runtime starts, because the images are then opened by
    // name. The bench image comes last, since its registrar opens the engine API image in turn.
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("ToolkitBench.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), "ToolkitBench.dll");
    }
};
World& TheWorld()
{
    // Built on the first call and kept until the process exits, so the runtime starts once however
    // many benchmarks ask for it.
    static World world;
    return world;
}
} // namespace

// The script runtime for the other benchmarks of this binary (the text ones).
void EnsureToolkitBenchWorld() { TheWorld(); }

namespace
{

constexpr int kQuads = 16000;
constexpr int kWidgets = 2000;

Matrix4x4 PanelMatrix()
{
    Matrix4x4 m = Matrix4x4::get_identity();
    // Halves x and y, then moves by (10, -4): the point (3, 1, 0) becomes (11.5, -3.5, 0).
    m.m00 = 0.5f, m.m11 = 0.5f, m.m03 = 10, m.m13 = -4;
    return m;
}

void BM_GrowableListRefill(benchmark::State& state)
{
    TheWorld();
    script::Rooted<GrowableList<Vector3>> v(GrowableList<Vector3>::New());
    script::Rooted<GrowableList<Vector2>> u(GrowableList<Vector2>::New());
    script::Rooted<GrowableList<Color32>> c(GrowableList<Color32>::New());
    for (auto _ : state)
    {
        v.Get()->Clear(), u.Get()->Clear(), c.Get()->Clear();
        // Four vertices for each quad, so 64000 entries go into each of the three lists per round.
        for (int i = 0; i < kQuads * 4; ++i)
        {
            // x grows with i and y cycles through 0 to 7, so the stored positions are not one
            // repeated constant.
            v.Get()->Add(Vector3{float(i), float(i & 7), 0});
            u.Get()->Add(Vector2{0.5f, 0.25f});
            c.Get()->Add(Color32{255, 255, 255, 255});
        }
        benchmark::DoNotOptimize(v.Get()->buffer.Data());
    }
    state.SetItemsProcessed(state.iterations() * kQuads * 4);
}
BENCHMARK(BM_GrowableListRefill);

void BM_StdVectorRefillBaseline(benchmark::State& state)
{
    std::vector<Vector3> v;
    std::vector<Vector2> u;
    std::vector<Color32> c;
    for (auto _ : state)
    {
        // clear() keeps a vector's capacity, so after the first round this baseline does not
        // allocate either, just like the script lists.
        v.clear(), u.clear(), c.clear();
        for (int i = 0; i < kQuads * 4; ++i)
        {
            v.push_back(Vector3{float(i), float(i & 7), 0});
            u.push_back(Vector2{0.5f, 0.25f});
            c.push_back(Color32{255, 255, 255, 255});
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kQuads * 4);
}
BENCHMARK(BM_StdVectorRefillBaseline);

void BM_GeometryTransformAndWrite(benchmark::State& state)
{
    TheWorld();
    // A native vector of bare pointers would not keep the geometries alive; each Rooted element
    // does so for its own widget.
    std::vector<script::Rooted<UIGeometry>> widgets;
    for (int w = 0; w < kWidgets; ++w)
    {
        UIGeometry* g = UIGeometry::New();
        for (Vector3 p : {Vector3{0, 0, 0}, Vector3{0, 1, 0}, Vector3{1, 1, 0}, Vector3{1, 0, 0}})
        {
            // Each widget is a unit square shifted along x by its index, so widget 3 spans x from
            // 3 to 4. The uvs keep the unshifted corners.
            g->verts->Add(Vector3{p.x + float(w), p.y, 0});
            g->uvs->Add(Vector2{p.x, p.y});
            g->cols->Add(Color32{255, 0, 0, 255});
        }
        widgets.emplace_back(g);
    }
    script::Rooted<GrowableList<Vector3>> v(GrowableList<Vector3>::New());
    script::Rooted<GrowableList<Vector2>> u(GrowableList<Vector2>::New());
    script::Rooted<GrowableList<Color32>> c(GrowableList<Color32>::New());
    const Matrix4x4 m = PanelMatrix();
    for (auto _ : state)
    {
        v.Get()->Clear(), u.Get()->Clear(), c.Get()->Clear();
        // Taken by reference, so that no Rooted is copied inside the timed loop.
        for (auto& g : widgets)
        {
            g.Get()->ApplyTransform(m);
            // Appends to the lists, so the 2000 widgets together leave 8000 vertices per round.
            // The last two arguments are null because only positions, uvs and colours are
            // gathered.
            g.Get()->WriteToBuffers(v.Get(), u.Get(), c.Get(), nullptr, nullptr);
        }
        benchmark::DoNotOptimize(v.Get()->buffer.Data());
    }
    state.SetItemsProcessed(state.iterations() * kWidgets * 4);
}
BENCHMARK(BM_GeometryTransformAndWrite);

void BM_PlainTransformBaseline(benchmark::State& state)
{
    std::vector<Vector3> source;
    // Lays out the same 8000 corners as the widget benchmark, but in one flat array, so the loop
    // below has no per-widget objects to visit.
    for (int w = 0; w < kWidgets; ++w)
        for (Vector3 p : {Vector3{0, 0, 0}, Vector3{0, 1, 0}, Vector3{1, 1, 0}, Vector3{1, 0, 0}})
            source.push_back(Vector3{p.x + float(w), p.y, 0});
    std::vector<Vector3> v;
    std::vector<Vector2> u;
    std::vector<Color32> c;
    const Matrix4x4 m = PanelMatrix();
    for (auto _ : state)
    {
        v.clear(), u.clear(), c.clear();
        for (const Vector3& p : source)
        {
            // Uses the same matrix as the widgets, so the difference between the two results lies
            // in the list and geometry handling rather than in the arithmetic.
            v.push_back(m.MultiplyPointAffine(p));
            u.push_back(Vector2{p.x, p.y});
            c.push_back(Color32{255, 0, 0, 255});
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidgets * 4);
}
BENCHMARK(BM_PlainTransformBaseline);
} // namespace
