// The collision world's per-tick step on a started script runtime (enabled
// flags answered by a fake). "allocs" is the change of live engine
// allocations per step after warm-up.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/Behaviour.h"
#include "engine-api/EngineApi.h"
#include "game/flow/GameTime.h"
#include "game/image/GameImage.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "platform/scriptruntime/ScriptRegistration.h"

using namespace zz::game;

namespace
{
// Sums the live allocations of every engine allocator, and of the fallback allocator when there is
// one.
int64_t LiveAllocations()
{
    MemoryManager& mm = GetMemoryManager();
    int64_t n = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        n += mm.GetAllocator(i)->GetNumberOfAllocations();
    if (mm.GetFallbackAllocator() != nullptr)
        n += mm.GetFallbackAllocator()->GetNumberOfAllocations();
    return n;
}

// Only its address matters: it gives the script objects below a non-null native pointer without a
// real native object behind them.
int g_Alive = 0;
int32_t FakeGetEnabled(ZazavEngine::Behaviour*)
{
    return 1;
}

// Runs once per process, however many benchmarks ask for it. Both image registrars are added
// before the runtime is initialised, and the assembly is opened after that.
void StartRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    script::AddInternalCall("ZazavEngine.Behaviour::get_enabled()", &FakeGetEnabled);
}

// 48 boxes on layers 2 and 3 of the two sides, following owners spread so
// that about half the tested pairs overlap.
std::vector<BoxCollisionBody*>& Bodies()
{
    // Filled on the first call and then shared by the benchmarks, so they see the same 48 boxes.
    // The world is created and registration opened before any body is enabled.
    static std::vector<BoxCollisionBody*> bodies;
    if (!bodies.empty())
        return bodies;
    StartRuntime();
    CollisionWorld::SetRegistrationOpen(true);
    CollisionWorld::GetInstance();
    for (int i = 0; i < 48; ++i)
    {
        auto* owner = script::New<FixedTransform>();
        owner->m_NativePtr = &g_Alive;
        // The vector holds raw pointers in native memory, so the handle is what keeps the object
        // alive for the collector.
        script::GCHandleNew(owner, true);
        owner->state.position = FixedVector3::FromRaw(i * 40, 0, 0);
        auto* b = script::New<BoxCollisionBody>();
        b->m_NativePtr = &g_Alive;
        script::GCHandleNew(b, true);
        // Even boxes get layer 2 and side 0, odd ones layer 3 and side 1.
        b->SetLayer(i % 2 == 0 ? 2 : 3);
        b->SetSide(i % 2);
        b->SetTransform(FixedVector3::Zero(), FixedVector3::One());
        b->SetShape(FixedVector3::Zero(), FixedVector3::FromRaw(900, 200, 200));
        b->SetOwner(owner);
        // Enabled last, when layer, side, shape and owner are all set.
        b->OnEnable();
        bodies.push_back(b);
    }
    return bodies;
}

void BM_CollisionWorldStep48(benchmark::State& state)
{
    Bodies();
    CollisionWorld* world = CollisionWorld::GetInstance();
    GameTime::GetSimTime().SetPaused(false);
    // Two warm-up steps let first-time allocations happen before the count is taken.
    world->Step();
    world->Step();
    int64_t before = LiveAllocations();
    for (auto _ : state)
        world->Step();
    // A difference of live counts, so memory allocated and freed within the same step does not
    // show. Zero means the steps left nothing behind.
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
    size_t touching = 0;
    for (BoxCollisionBody* b : Bodies())
        touching += b->GetContacts().size();
    state.counters["contacts"] = double(touching);
}
BENCHMARK(BM_CollisionWorldStep48);

// Tests every pair once, 48 * 47 / 2 = 1128, with no regard to side or layer. This is the bare
// cost of the overlap test without the bookkeeping of the world.
void BM_BoundsOverlap1128Baseline(benchmark::State& state)
{
    std::vector<FixedBounds> bounds;
    for (BoxCollisionBody* b : Bodies())
    {
        // Brings the bounds up to date with the owner before they are copied.
        b->Refresh();
        bounds.push_back(b->GetBounds());
    }
    for (auto _ : state)
    {
        int hits = 0;
        for (size_t i = 0; i + 1 < bounds.size(); ++i)
            for (size_t j = i + 1; j < bounds.size(); ++j)
                hits += CollisionTests::BoundsOverlap(bounds[i], bounds[j]) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_BoundsOverlap1128Baseline);

struct Ray
{
    FixedVector3 o, d;
};
// Origins run from x = -1000 to 785 raw, so rays start before, inside and beyond the box at 400 to
// 600. Every third ray runs straight along x, which exercises the zero-component case. The others
// are about one unit long.
std::vector<Ray> Rays()
{
    std::vector<Ray> rays;
    for (int i = 0; i < 256; ++i)
        rays.push_back({FixedVector3::FromRaw(-1000 + i * 7, (i % 13) * 10 - 60, (i % 7) * 10 - 30),
                        i % 3 == 0 ? FixedVector3::FromRaw(100, 0, 0) : FixedVector3::FromRaw(96, 20, 17)});
    return rays;
}
// 100 raw is 1.0, so this is the box from 4 to 6 in x that the float baseline spells out. Centre,
// size, min and max are set by hand and have to agree.
const FixedBounds kBox = [] {
    FixedBounds b;
    b.centre = FixedVector3::FromRaw(500, 0, 0);
    b.size = FixedVector3::FromRaw(200, 200, 200);
    b.min = FixedVector3::FromRaw(400, -100, -100);
    b.max = FixedVector3::FromRaw(600, 100, 100);
    return b;
}();

void BM_RayBounds256(benchmark::State& state)
{
    std::vector<Ray> rays = Rays();
    RaycastHitF hit;
    for (auto _ : state)
    {
        int hits = 0;
        for (const Ray& r : rays)
            hits += CollisionTests::RayBounds(r.o, r.d, kBox, hit, Fixed::MaxValue) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_RayBounds256);

// The same slab test in float.
struct FloatHit
{
    float distance, nx, ny, nz, px, py, pz;
};
// Clips the ray against one pair of planes per axis and misses once the entry lies past the exit.
// Ray 0 starts at (-10, -0.6, -0.3) and runs along x: it enters at (4 + 10) / 1 = 14 and leaves at
// 16, so the distance is 13.98.
bool FloatRayBounds(const float o[3], const float d[3], const float lo[3], const float hi[3], FloatHit& hit)
{
    // Starting at 0 rejects a box behind the origin, whose exit would be negative.
    float tmin = 0.0f, tmax = 3.4e38f;
    for (int a = 0; a < 3; ++a)
    {
        // A ray parallel to these planes can only hit if its origin lies between them. Handling it
        // here also avoids dividing by zero.
        if (d[a] == 0.0f)
        {
            if (o[a] < lo[a] || o[a] > hi[a])
                return false;
            continue;
        }
        float t1 = (lo[a] - o[a]) / d[a], t2 = (hi[a] - o[a]) / d[a];
        bool swap = t1 > t2;
        float n = swap ? t2 : t1, f = swap ? t1 : t2;
        tmin = tmin > n ? tmin : n;
        tmax = tmax < f ? tmax : f;
        if (tmin > tmax)
            return false;
        float normal = tmin == n ? (swap ? 1.0f : -1.0f) : (swap ? -1.0f : 1.0f);
        (&hit.nx)[a] = normal;
    }
    // Stops 0.02 short of the surface, but never behind the origin, so a ray starting inside the
    // box gets 0.
    hit.distance = tmin - 0.02f > 0.0f ? tmin - 0.02f : 0.0f;
    hit.px = o[0] + d[0] * hit.distance, hit.py = o[1] + d[1] * hit.distance, hit.pz = o[2] + d[2] * hit.distance;
    return true;
}

void BM_RayBoundsFloatBaseline256(benchmark::State& state)
{
    std::vector<Ray> rays = Rays();
    // Converted before timing into flat arrays, with ray i at elements 3i to 3i + 2.
    std::vector<float> fo, fd;
    for (const Ray& r : rays)
    {
        float o[3] = {Fixed::ToFloat(r.o.x), Fixed::ToFloat(r.o.y), Fixed::ToFloat(r.o.z)};
        float d[3] = {Fixed::ToFloat(r.d.x), Fixed::ToFloat(r.d.y), Fixed::ToFloat(r.d.z)};
        fo.insert(fo.end(), o, o + 3);
        fd.insert(fd.end(), d, d + 3);
    }
    const float lo[3] = {4, -1, -1}, hi[3] = {6, 1, 1};
    FloatHit hit{};
    for (auto _ : state)
    {
        int hits = 0;
        for (size_t i = 0; i < rays.size(); ++i)
            hits += FloatRayBounds(&fo[i * 3], &fd[i * 3], lo, hi, hit) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_RayBoundsFloatBaseline256);
} // namespace
