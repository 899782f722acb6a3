// Status-effect ticks against the bare countdown loop they amount to.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "game/data/records/TableRecords.h"
#include "game/data/tables/StatusEffectCache.h"
#include "game/simulation/effects/StatusEffect.h"

namespace
{
// Counts calls to the replaced operator new, which serves the whole program. Frees are not
// subtracted.
std::atomic<int64_t> g_Allocations{0};
} // namespace

// Neither inlined: GCC would pair the malloc or free inside with the other.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for size 0, while operator new must return a valid pointer, so at
    // least one byte is requested.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace
{
using namespace zz::game;
using effects::StatusEffect;

constexpr int kUnits = 6;
constexpr int kEffects = 11;

// A world with no team: operations run their list and change nothing.
struct QuietWorld : effects::StatusEffectWorld
{
    bool HasTeam(const Unit*) const override { return false; }
    int16_t ObjectId(const Unit*) const override { return -1; }
};

struct Fixture
{
    Fixture()
    {
        effects::StatusEffectWorld::Set(&world);
        // Sized once up front, because the effects are created from the addresses of these rows
        // and growing the vector would move them.
        rows.resize(kEffects);
        for (int i = 0; i < kEffects; ++i)
        {
            // The keys run from "EA" to "EK", so each row has its own.
            rows[i].set_Key(u"E" + Text(1, char16_t(u'A' + i)));
            rows[i].set_Duration(-1);
            rows[i].set_Period(5 * (i + 1));
            rows[i].set_MaxStacks(1);
            rows[i].set_StepCodes(SharedList<int32_t>{1});
            rows[i].set_StepValues(SharedList<int32_t>{3});
            rows[i].set_StepCodes2(SharedList<int32_t>{0});
            StatusEffectCache::Prepare(&rows[i]);
        }
        // Six distinct 16-byte slots that serve only as unit identities. QuietWorld answers
        // without looking at the pointer.
        alignas(16) static unsigned char units[kUnits][16];
        for (int u = 0; u < kUnits; ++u)
            for (int e = 0; e < kEffects; ++e)
            {
                StatusEffect* effect = StatusEffect::Create(&rows[e]);
                effect->Apply(reinterpret_cast<Unit*>(units[u]), nullptr, nullptr);
                effects.push_back(effect);
            }
    }
    // The installed pointer must not outlive the world member.
    ~Fixture() { effects::StatusEffectWorld::Set(nullptr); }
    QuietWorld world;
    std::vector<StatusEffectRecord> rows;
    std::vector<StatusEffect*> effects;
};

void BM_TickEffects(benchmark::State& state)
{
    Fixture f;
    int64_t allocations = 0;
    for (auto _ : state)
    {
        // The counter is read around the ticks alone, so allocations made by the fixture or the
        // benchmark library are left out.
        const int64_t before = g_Allocations.load(std::memory_order_relaxed);
        for (StatusEffect* e : f.effects)
        {
            e->Tick();
            benchmark::DoNotOptimize(e->IsActive());
        }
        allocations += g_Allocations.load(std::memory_order_relaxed) - before;
    }
    // One tick here is a pass over all 66 effects, not a tick of a single one.
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TickEffects);

// The baseline: the same countdowns and remaining-tick checks as integers.
void BM_CountdownLoop(benchmark::State& state)
{
    struct Countdown
    {
        int32_t countdown, period, remaining, applied;
    };
    std::vector<Countdown> items;
    for (int u = 0; u < kUnits; ++u)
        for (int e = 0; e < kEffects; ++e)
            items.push_back({5 * (e + 1) * 60 / 100, 5 * (e + 1) * 60 / 100, 0, 0});
    for (auto _ : state)
    {
        for (Countdown& c : items)
        {
            // The reload takes a pass of its own. A period of 3 goes 3, 2, 1, 0 and reloads on the
            // fourth pass, so it applies every 4 passes.
            if (c.countdown <= 0)
            {
                c.countdown = c.period;
                ++c.applied;
            }
            else
                --c.countdown;
            // remaining starts at 0 and is never raised, so only the cost of the check is
            // measured.
            if (c.remaining > 0)
                --c.remaining;
            benchmark::DoNotOptimize(c.remaining > 0);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CountdownLoop);

} // namespace

BENCHMARK_MAIN();
