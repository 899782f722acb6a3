// The scene layer's hot paths on a started script runtime (engine transform
// calls answered by a fake that stores the value). "allocs" is the change
// of live engine allocations per iteration after warm-up.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/Component.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Transform.h"
#include "game/combat/projectiles/ProjectileRules.h"
#include "game/combat/projectiles/ProjectileWorld.h"
#include "game/image/GameImage.h"
#include "game/scene/Mover.h"
#include "game/scene/MoverEngine.h"
#include "game/scene/MoverPool.h"
#include "game/scene/FixedTransform.h"
#include "game/tools/CoroutineScheduler.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace
{
// Live allocations over every allocator of the engine (its operator new
// included): a change between two reads means the code between allocated.
int64_t LiveAllocations()
{
    // The sum is of blocks still held, not of requests made: five blocks made and five freed
    // between two reads leave it unchanged. Callers therefore use only the difference of two
    // reads.
    MemoryManager& mm = GetMemoryManager();
    int64_t n = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        n += mm.GetAllocator(i)->GetNumberOfAllocations();
    // The fallback allocator is reached by its own getter and may be null, so it is added apart
    // from the indexed ones.
    if (mm.GetFallbackAllocator() != nullptr)
        n += mm.GetFallbackAllocator()->GetNumberOfAllocations();
    return n;
}
} // namespace

using namespace zz::game;

namespace
{
// Holds the last position passed to FakeSetPosition. The presentation benchmark and its float
// baseline both read it after a pass, which gives the stores a use.
ZazavEngine::Vector3 g_Shown;
int g_Alive = 0;
ZazavEngine::Transform* g_Transform = nullptr;
ZazavEngine::Transform* FakeGetTransform(ZazavEngine::Component*)
{
    // Every component gets the same transform, so the 64 objects of the presentation benchmark all
    // write to one place and no lookup cost varies between them.
    return g_Transform;
}
void FakeSetPosition(ZazavEngine::Transform*, ZazavEngine::Vector3* v)
{
    g_Shown = *v;
}

void StartRuntime()
{
    // Several benchmarks need the runtime and a filter can leave out some of them, so each one
    // calls this function and only the first call does the work.
    static bool started = false;
    if (started)
        return;
    started = true;
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    script::AddInternalCall("ZazavEngine.Component::get_transform", &FakeGetTransform);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_position", &FakeSetPosition);
    g_Transform = script::New<ZazavEngine::Transform>();
    g_Transform->m_NativePtr = &g_Alive;
    // g_Transform is a plain global, so a handle that is never freed keeps the object for the rest
    // of the process.
    script::GCHandleNew(g_Transform, true);
}

void BM_UpdatePresentation64(benchmark::State& state)
{
    StartRuntime();
    std::vector<FixedTransform*> transforms;
    for (int i = 0; i < 64; ++i)
    {
        auto* t = script::New<FixedTransform>();
        t->m_NativePtr = &g_Alive;
        script::GCHandleNew(t, true);
        // The previous and current positions differ by 30 raw units in x and agree in y and z. For
        // i = 2 the x values are 20 and 50.
        t->state.previousPosition = FixedVector3::FromRaw(i * 10, 5, -i);
        t->state.position = FixedVector3::FromRaw(i * 10 + 30, 5, -i);
        transforms.push_back(t);
    }
    float alpha = 0.25f;
    // One pass runs ahead of the first count, so that whatever the first call sets up is not
    // charged to the measured frames.
    for (FixedTransform* t : transforms)
        t->UpdatePresentation(alpha);
    int64_t before = LiveAllocations();
    for (auto _ : state)
    {
        for (FixedTransform* t : transforms)
            t->UpdatePresentation(alpha);
        benchmark::DoNotOptimize(g_Shown);
    }
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
}
BENCHMARK(BM_UpdatePresentation64);

void BM_FloatLerp64Baseline(benchmark::State& state)
{
    struct P
    {
        float a[3], b[3];
    };
    std::vector<P> points(64);
    for (int i = 0; i < 64; ++i)
        points[i] = {{float(i), 0.05f, -float(i) / 100}, {float(i) + 0.3f, 0.05f, -float(i) / 100}};
    float alpha = 0.25f;
    // The volatile write after each pass keeps the compiler from dropping the result of the loop.
    volatile float sink = 0;
    // Through a pointer, as the engine call would be: the loop is not folded.
    void (*volatile show)(ZazavEngine::Transform*, ZazavEngine::Vector3*) = &FakeSetPosition;
    for (auto _ : state)
    {
        for (const P& p : points)
        {
            // The same blend as a weighted sum: for i = 2 the x values are 2 and 2.3, and alpha
            // 0.25 gives 2.3 * 0.25 + 2 * 0.75 = 2.075.
            ZazavEngine::Vector3 v{p.b[0] * alpha + p.a[0] * (1 - alpha), p.b[1] * alpha + p.a[1] * (1 - alpha),
                                   p.b[2] * alpha + p.a[2] * (1 - alpha)};
            // A null transform is fine here because FakeSetPosition does not look at its first
            // argument.
            show(nullptr, &v);
        }
        sink = g_Shown.x;
    }
    (void)sink;
}
BENCHMARK(BM_FloatLerp64Baseline);

void BM_TransformWriteState(benchmark::State& state)
{
    StartRuntime();
    auto* t = script::New<FixedTransform>();
    script::GCHandleNew(t, true);
    MemoryStream stream(64);
    for (auto _ : state)
    {
        // Going back to the start makes each pass overwrite the same bytes. Without it the stream
        // would grow with every iteration and the timing would include that growth.
        stream.SetPosition(0);
        GameBinaryWriter w(stream);
        t->WriteState(w);
        // Tells the compiler that memory may be read here, so the written bytes count as used.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransformWriteState);

void BM_Memcpy48Baseline(benchmark::State& state)
{
    FixedTransformState s;
    std::vector<uint8_t> buffer(64);
    for (auto _ : state)
    {
        // The length follows the struct, so the 64 bytes of the buffer must stay at least sizeof s
        // if the state gains fields.
        std::memcpy(buffer.data(), &s, sizeof s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy48Baseline);

script::IEnumerator WaitLong()
{
    // 2^30 is far beyond any frame the benchmark reaches, yet about half of INT32_MAX, so a frame
    // number can be added to it without overflow.
    int32_t far = 1 << 30;
    co_yield script::Box(script::ClassOf<int32_t>(), &far);
}

void BM_SchedulerTick100Waiting(benchmark::State& state)
{
    StartRuntime();
    auto* s = script::New<CoroutineScheduler>();
    script::GCHandleNew(s, true);
    for (int i = 0; i < 100; ++i)
        s->Schedule(WaitLong());
    // This tick takes every routine to its yield before the count of allocations starts, so the
    // loop below measures waiting entries only.
    s->Tick(1, 0.0f); // every entry now waits far ahead
    // Frame 1 was used by the tick above, and the frame must go on rising from there.
    int32_t frame = 2;
    int64_t before = LiveAllocations();
    for (auto _ : state)
        s->Tick(frame++, 0.0f);
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
}
BENCHMARK(BM_SchedulerTick100Waiting);

void BM_PlainLoop100Baseline(benchmark::State& state)
{
    struct E
    {
        int32_t waitFrame;
        float waitTime;
        void* waitFor;
    };
    // The wait frame matches the one WaitLong yields, so the comparison below runs in full for
    // each entry and fails: 2 >= 1073741824 is false, and due stays 0.
    std::vector<E> entries(100, E{1 << 30, -1.0f, nullptr});
    int32_t frame = 2;
    int32_t due = 0;
    for (auto _ : state)
    {
        for (E& e : entries)
            due += (e.waitFrame != -1 && frame >= e.waitFrame) ? 1 : 0;
        ++frame;
        benchmark::DoNotOptimize(due);
    }
}
BENCHMARK(BM_PlainLoop100Baseline);

} // namespace

// The projectile pool's tick: 16 flying projectiles (the pool's capacity)
// stepped by the battle's entry point against the same fixed-point gravity
// and straight moves in a plain loop.
namespace
{
// Answers the pool's engine calls from plain memory: each object is live, each has the template's
// name and no mover has a collider. The timing is thus of the pool and the projectile rules, not
// of an engine.
class BenchMoverEngine final : public IMoverEngine
{
public:
    Mover* Instantiate(ZazavEngine::GameObject*) override { return &movers.emplace_back(); }
    ZazavEngine::GameObject* MakeTemplate(const std::string&) override
    {
        // The template is only a non-null address to hand around. It points at an int and must
        // never be read as a GameObject; the methods here that take one ignore it.
        return reinterpret_cast<ZazavEngine::GameObject*>(&token);
    }
    bool IsLive(const Mover*) override { return true; }
    bool IsLive(ZazavEngine::GameObject*) override { return true; }
    std::string NameOf(ZazavEngine::GameObject*) override { return MoverPool::kTemplateName; }
    void SetActive(Mover*, bool) override {}
    TrackedBehaviour* FindCollider(Mover*) override { return nullptr; }
    // A deque, because Instantiate hands out addresses of its elements and emplace_back on a deque
    // leaves those addresses valid. A vector would move the movers as it grew.
    std::deque<Mover> movers;
    int token = 0;
};

class BenchProjectileWorld final : public IProjectileWorld
{
public:
    // No arena is consulted: the mover goes exactly where it is asked, with no floor or wall to
    // stop it.
    void Place(Mover& m, const FixedVector3& at) override
    {
        m.MoveTo(at);
        m.BeginStep();
    }
};

ProjectileDefinition BenchShot()
{
    // The velocity, speed and gravity are the raw numbers BM_FixedMoves16Baseline uses. Change
    // them in both places, or the two benchmarks no longer move the same bodies.
    ProjectileDefinition d;
    d.id = 1;
    d.name = "shot";
    d.kind = 2;
    d.velocity = {100, 400, 30};
    d.speed = 600;
    d.gravity = 3000;
    return d;
}
} // namespace

void BM_ProjectileStepAll16(benchmark::State& state)
{
    StartRuntime();
    // The engine and world are installed by address, so they are static and outlive the call. The
    // installs come before the pool is reset and filled, since the pool gets its template and
    // movers from the engine.
    static BenchMoverEngine engine;
    static BenchProjectileWorld world;
    MoverEngine::Install(&engine);
    ProjectileWorld::Install(&world);
    ProjectileRules::Install();
    MoverPool::Reset();
    MoverPool::Prewarm(MoverPool::GetTemplate(), MoverPool::Capacity);
    ProjectileDefinition shot = BenchShot();
    for (int i = 0; i < MoverPool::Capacity; ++i)
    {
        Mover* p = ProjectileRules::Spawn(nullptr, shot, FixedVector3::FromRaw(i * 10, 0, 0), "", 0, 0);
        // With the age limit at INT32_MAX no projectile ends by age during the run, however many
        // iterations the library chooses.
        p->maxAgeTicks = INT32_MAX;
    }
    // A first tick outside the count, for the same reason as the warm-up pass of the presentation
    // benchmark.
    MoverPool::StepAll(1);
    int64_t before = LiveAllocations();
    for (auto _ : state)
    {
        MoverPool::StepAll(1);
        benchmark::DoNotOptimize(MoverPool::GetActive().front()->state);
    }
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
    // Shows how many projectiles are still flying at the end. A figure below the pool's capacity
    // would mean that part of the timed ticks did less work.
    state.counters["active"] = double(MoverPool::GetActive().size());
    // The library may call this function more than once with different iteration counts, so each
    // call empties the pool and clears the installed pointers, and the next one starts from the
    // same state.
    MoverPool::Reset();
    Mover::InstallLogic(nullptr);
    ProjectileWorld::Install(nullptr);
    MoverEngine::Install(nullptr);
}
BENCHMARK(BM_ProjectileStepAll16);

void BM_FixedMoves16Baseline(benchmark::State& state)
{
    struct Body
    {
        FixedVector3 position, previous, velocity;
        int32_t age = 0;
    };
    // The 16 is written out here and has to follow MoverPool::Capacity for the comparison to hold.
    std::vector<Body> bodies(16);
    for (int i = 0; i < 16; ++i)
        bodies[i] = {FixedVector3::FromRaw(i * 10, 0, 0), {}, FixedVector3::FromRaw(100, 400, 30), 0};
    const Fixed speed = Fixed::FromRaw(600);
    const int32_t gravity = 3000;
    for (auto _ : state)
    {
        for (Body& b : bodies)
        {
            b.previous = b.position;
            ++b.age;
            // Gravity is applied before the move, so a tick moves by the new velocity. 3000 / 60
            // is 50 raw units a tick, which takes the y velocity from 400 to 350 on the first one.
            b.velocity.y = b.velocity.y - Fixed::FromRaw(gravity / 60);
            b.position = b.position + FixedVector3(Fixed::FromRaw(Fixed::Multiply(b.velocity.x, speed).raw / 60),
                                                   Fixed::FromRaw(Fixed::Multiply(b.velocity.y, speed).raw / 60),
                                                   Fixed::FromRaw(Fixed::Multiply(b.velocity.z, speed).raw / 60));
        }
        benchmark::DoNotOptimize(bodies.data());
    }
}
BENCHMARK(BM_FixedMoves16Baseline);
