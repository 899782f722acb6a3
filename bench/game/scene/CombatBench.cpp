// The combat exchange and the mover pool against baselines in the same
// binary: a plain hit's resolution against the damage formula alone, a step
// of 16 movers against a loop of the same virtual steps, the snapshot write
// of 16 movers against a memcpy of their blocks. "allocs" is the change of
// live engine allocations per iteration after warm-up.
#include <benchmark/benchmark.h>

#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "game/image/GameImage.h"
#include "game/network/encoding/GameBinary.h"
#include "game/scene/DamageFormula.h"
#include "game/scene/HitResolver.h"
#include "game/scene/MoverPool.h"
#include "game/simulation/SimObjectTable.h"
#include "tests/support/game/HitFakes.h"
#include "tests/support/game/MoverFakes.h"

using namespace zz::game;

namespace
{
// Sums the live allocation counts of all the memory manager's allocators, plus the fallback when
// there is one. Benchmarks sample it before and after their timed loop and divide the change by
// the iterations, so a block that is both allocated and freed inside the loop does not show. The
// hit benchmark resolves one attack between two fake fighters over and over. The mover benchmarks
// build a MoverRig, which fills the global pool with live movers, and their baselines walk a copy
// of the active list.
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

void StartRuntime()
{
    // The benchmark library may call a benchmark function several times, while the runtime is to
    // start once per process.
    static bool started = false;
    if (started)
        return;
    started = true;
    // The registrars go in before the runtime starts, so the game image is known when AssemblyOpen
    // asks for it by name.
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
}

// A fighter that takes every hit and keeps nothing.
class QuietFighter final : public game_test::FakeFighter
{
public:
    bool ReceiveHit(const HitRecord& record) override
    {
        // The overrides store plain values, so a hit has a visible result without allocating here.
        last = record.GetAmount();
        return true;
    }
    void FireTrigger(int32_t code, const HitRecord&) override { lastCode = code; }
    void BroadcastState(int32_t) override {}
    void Flash(float, ZazavEngine::Color) override {}
    void ApplyKnock(const FixedVector3& push, int32_t) override { lastPush = push.x.raw; }
    void FaceSide(bool, bool) override {}
    void StartHitPause(int32_t ticks, int32_t) override { lastPause = ticks; }
    void PlayReaction(const Text&) override {}
    // Keeps the address only, so no text is copied in the timed path.
    void PlayClip(const Text& clip) override { lastClip = &clip; }
    void CountAttack(int32_t, const ExchangeRule&, uint8_t) override {}
    int32_t last = 0, lastCode = 0, lastPush = 0, lastPause = 0;
    const Text* lastClip = nullptr;
};

void BM_ResolvePlainHit(benchmark::State& state)
{
    StartRuntime();
    QuietFighter attacker, target;
    target.position = FixedVector3::FromRaw(500, 0, 0);
    AttackInfo attack;
    attack.damage = 100;
    attack.owner = &attacker;
    attack.pauseTicks = 3;
    attack.knock.x = Fixed::FromInt(2);
    // A first hit outside the loop lets one-time allocations happen before the count is taken.
    HitResolver::ResolveHit(&attack, &target);
    int64_t before = LiveAllocations();
    for (auto _ : state)
    {
        HitResolver::ResolveHit(&attack, &target);
        benchmark::DoNotOptimize(target.last);
    }
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
}
BENCHMARK(BM_ResolvePlainHit);

void BM_DamageFormulaAloneBaseline(benchmark::State& state)
{
    game_test::FakeHitStats attacker, target;
    int32_t damage = 100;
    for (auto _ : state)
    {
        // Makes the compiler treat damage as changed, so it cannot compute the result once and
        // reuse it.
        benchmark::DoNotOptimize(damage);
        int32_t d = DamageFormula::Apply(&attacker, damage, &target, false);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_DamageFormulaAloneBaseline);

struct MoverRig
{
    game_test::FakeMoverEngine engine;
    ZazavEngine::GameObject* darts = nullptr;
    MoverRig()
    {
        StartRuntime();
        // The engine goes in first because the pool is filled from an object it hands out. It
        // comes out last in the destructor, before the member itself is destroyed.
        MoverEngine::Install(&engine);
        MoverPool::Reset();
        darts = engine.Token("Darts");
        MoverPool::Prewarm(darts, MoverPool::Capacity);
        SimObjectTable::Init();
        for (int i = 0; i < MoverPool::Capacity; ++i)
        {
            Mover* m = MoverPool::SpawnMover(darts, u"dart");
            // The largest int32 keeps the movers from ageing out, so all of them stay active.
            m->maxAgeTicks = std::numeric_limits<int32_t>::max();
            // Two empty references per mover give WriteState a list to write; the baseline copies
            // each as -1.
            m->references = {nullptr, nullptr};
        }
    }
    ~MoverRig()
    {
        SimObjectTable::Teardown();
        MoverPool::Reset();
        MoverEngine::Install(nullptr);
    }
};

void BM_StepAll16(benchmark::State& state)
{
    MoverRig rig;
    int64_t before = LiveAllocations();
    int32_t n = 0;
    for (auto _ : state)
    {
        MoverPool::StepAll(1);
        // Keep the ages far from their limit.
        if (++n == 1000000)
        {
            for (Mover* m : MoverPool::GetActive())
                m->SetAge(0);
            n = 0;
        }
    }
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
}
BENCHMARK(BM_StepAll16);

void BM_VirtualStepLoop16Baseline(benchmark::State& state)
{
    MoverRig rig;
    // A copy of the active list, so the loop steps the movers without the pool's own work around
    // them.
    std::vector<Mover*> movers = MoverPool::GetActive();
    int32_t n = 0;
    for (auto _ : state)
    {
        for (Mover* m : movers)
            m->Step(1);
        benchmark::ClobberMemory();
        // The same reset as in BM_StepAll16, so both loops carry its cost.
        if (++n == 1000000)
        {
            for (Mover* m : movers)
                m->SetAge(0);
            n = 0;
        }
    }
}
BENCHMARK(BM_VirtualStepLoop16Baseline);

void BM_WriteState16(benchmark::State& state)
{
    MoverRig rig;
    MemoryStream stream(4096);
    int64_t before = LiveAllocations();
    for (auto _ : state)
    {
        stream.SetPosition(0);
        GameBinaryWriter writer(stream);
        for (Mover* m : MoverPool::GetActive())
            m->WriteState(writer);
        benchmark::ClobberMemory();
    }
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
}
BENCHMARK(BM_WriteState16);

void BM_MemcpyBlocks16Baseline(benchmark::State& state)
{
    MoverRig rig;
    std::vector<Mover*> movers = MoverPool::GetActive();
    std::vector<uint8_t> out(4096);
    for (auto _ : state)
    {
        uint8_t* p = out.data();
        for (Mover* m : movers)
        {
            // Qualified, because Mover's own state member hides the one of its base
            // FixedTransform.
            std::memcpy(p, &m->FixedTransform::state, sizeof(FixedTransformState));
            p += sizeof(FixedTransformState);
            std::memcpy(p, &m->state, sizeof(MoverState));
            p += sizeof(MoverState);
            int32_t count = static_cast<int32_t>(m->references.size());
            // The count goes ahead of the ids: with two references this part takes 4 + 2 * 2 = 8
            // bytes per mover, and the blocks of all movers together must fit the 4,096 bytes of
            // out.
            std::memcpy(p, &count, 4);
            p += 4;
            for (ISimObject* r : m->references)
            {
                int16_t id = r != nullptr ? r->get_SimId() : int16_t{-1};
                std::memcpy(p, &id, 2);
                p += 2;
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBlocks16Baseline);

} // namespace
