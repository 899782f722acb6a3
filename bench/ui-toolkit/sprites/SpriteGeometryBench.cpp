// The sprite fills against a baseline in the same binary: BuildGeometry of
// 1000 sliced (nine cells) and 1000 tiled (3 × 2 tiles) sprites into
// lists kept from the last frame, against copying the same number of
// vertices, texture coordinates and colours into the same lists. After the
// warm-up frame a build allocates nothing: operator new is counted and the
// lists' buffers must stay the ones they were.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UiToolkit.h"

namespace
{
// Times the filling of vertex lists by 2000 sprites against plain copies into the same lists. The
// World constructor makes an atlas with two records, the sprites that use them and three output
// lists; Build empties the lists and lets the sprites append to them in turn. Each benchmark calls
// Build once before its loop, so the lists have already grown when timing starts. The first
// benchmark also fails its run if the counter below moved or a list changed its buffer.
std::atomic<long> g_Allocations{0};
}

[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    // Asks for at least 1 byte, since a null from malloc(0) would be taken for a failed
    // allocation.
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
using ZazavEngine::Color32;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

constexpr int kSprites = 1000;
// Its address serves as a native pointer that is not null; the value itself is never read here.
int g_Alive = 0;

void RegisterBenchImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

// Owns the scene. The sprites and the three lists are raw pointers, kept alive by their entries in
// keep.
struct World
{
    std::vector<script::Rooted<script::Object>> keep;
    std::vector<UISprite*> sliced, tiled;
    GrowableList<Vector3>* v = nullptr;
    GrowableList<Vector2>* uv = nullptr;
    GrowableList<Color32>* c = nullptr;

    // Makes a script object, gives it a native pointer so that it does not look destroyed, and
    // roots it. All objects made this way share the one address.
    template <class T> T* Alive()
    {
        T* o = script::New<T>();
        o->m_NativePtr = &g_Alive;
        keep.emplace_back(o);
        return o;
    }
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("SpriteGeometryBench.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "SpriteGeometryBench.dll");
        UIAtlas* atlas = Alive<UIAtlas>();
        UISpriteRecord* frame = UISpriteRecord::New();
        frame->name = script::StringNew("frame");
        frame->SetRect(0, 0, 24, 24);
        // Borders of 8 on a 24 × 24 record leave an 8 × 8 centre, so the record divides into nine
        // equal cells.
        frame->SetBorder(8, 8, 8, 8);
        UISpriteRecord* tile = UISpriteRecord::New();
        tile->name = script::StringNew("tile");
        // On an 80 × 40 sprite this record fits 2.5 times across and 1.25 times down, hence 3 × 2
        // tiles with the last column and row only partly covered.
        tile->SetRect(32, 0, 32, 32);
        atlas->get_spriteList()->Add(frame);
        atlas->get_spriteList()->Add(tile);
        // Both records are in the atlas before this runs, so the name can be found there. Width
        // and height are written straight to the fields, not through setters.
        auto make = [&](const char* name, SpriteType type, int32_t w, int32_t h)
        {
            UISprite* s = Alive<UISprite>();
            s->Construct();
            s->set_spriteName(name);
            s->set_atlas(atlas);
            s->set_type(type);
            s->widthValue = w;
            s->heightValue = h;
            return s;
        };
        for (int i = 0; i < kSprites; ++i)
        {
            sliced.push_back(make("frame", SpriteType::Sliced, 150, 120));
            tiled.push_back(make("tile", SpriteType::Tiled, 80, 40));
        }
        v = GrowableList<Vector3>::New();
        uv = GrowableList<Vector2>::New();
        c = GrowableList<Color32>::New();
        keep.emplace_back(v), keep.emplace_back(uv), keep.emplace_back(c);
    }
    void Clear() { v->Clear(), uv->Clear(), c->Clear(); }
    // Emptying the lists first gives each build the same final size; without it they would grow
    // with every iteration.
    void Build()
    {
        Clear();
        for (UISprite* s : sliced)
            s->BuildGeometryFor(64, 64, v, uv, c);
        for (UISprite* s : tiled)
            s->BuildGeometryFor(64, 64, v, uv, c);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void SpriteBuildGeometry(benchmark::State& state)
{
    World& w = TheWorld();
    w.Build(); // warm-up: the lists reach their size
    // Taken after the warm-up, since the first build may replace the buffers as the lists grow.
    const void* buffers[3] = {w.v->buffer.Get(), w.uv->buffer.Get(), w.c->buffer.Get()};
    const long before = g_Allocations.load();
    for (auto _ : state)
    {
        w.Build();
        benchmark::DoNotOptimize(w.v->size);
    }
    // The two checks cover different cases: the counter sees operator new, while a changed buffer
    // shows that a list grew even if its memory came from the script runtime.
    if (g_Allocations.load() != before || buffers[0] != w.v->buffer.Get() || buffers[1] != w.uv->buffer.Get() ||
        buffers[2] != w.c->buffer.Get())
        state.SkipWithError("the geometry build allocated after the warm-up");
    state.counters["vertices"] = double(w.v->size);
}
BENCHMARK(SpriteBuildGeometry)->Unit(benchmark::kMicrosecond);

// Baseline: the same vertices copied into the same lists.
void SpriteCopyBaseline(benchmark::State& state)
{
    World& w = TheWorld();
    w.Build();
    // The count of the position list is used to index all three, so the lists must be equally
    // long.
    const int32_t n = w.v->size;
    // The values are copied out first, because the timed loop overwrites the lists they come from.
    std::vector<Vector3> pv;
    for (int32_t i = 0; i < n; ++i)
        pv.push_back(w.v->buffer[i]);
    std::vector<Vector2> puv;
    std::vector<Color32> pc;
    for (int32_t i = 0; i < n; ++i)
        puv.push_back(w.uv->buffer[i]), pc.push_back(w.c->buffer[i]);
    for (auto _ : state)
    {
        // Clearing brings the size to 0 each time, so the additions refill the room left by the
        // build and the lists end at n again.
        w.Clear();
        for (int32_t i = 0; i < n; ++i)
        {
            w.v->Add(pv[size_t(i)]);
            w.uv->Add(puv[size_t(i)]);
            w.c->Add(pc[size_t(i)]);
        }
        benchmark::DoNotOptimize(w.v->size);
    }
    state.counters["vertices"] = double(n);
}
BENCHMARK(SpriteCopyBaseline)->Unit(benchmark::kMicrosecond);
} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
