/*
 * Times two pieces of game code against simpler loops doing comparable work: a three-member
 * brain's Think against bare counter compares, and writing four skill slots against one memcpy of
 * them. Each rig does its setup in its constructor and repeats its work kTicks times per call, so
 * one benchmark iteration stands for a thousand operations. The allocation functions are wrapped
 * to bump one shared counter, which the brain benchmark reads before and after one extra run. The
 * ratio counters come from paired runs made after the timed loop, so they add nothing to the
 * reported time.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstring>

#include "bench/support/PairedRatio.h"
#include "game/combat/skills/SkillSlot.h"
#include "game/network/encoding/GameBinary.h"
#include "game/simulation/brain/TeamBrain.h"

using namespace zz::game;

namespace
{
// Atomic because any thread of the process may allocate. Relaxed order is enough, since only the
// total matters and no other data is published through it.
std::atomic<long> g_Allocations{0};
}

extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* p, size_t size);
// The linker's --wrap option sends calls to malloc here and binds __real_malloc to the library's
// own function. Without that option for all three names the __real_ symbols stay undefined and the
// link fails.
extern "C" void* __wrap_malloc(size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size);
}
extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_calloc(count, size);
}
extern "C" void* __wrap_realloc(void* p, size_t size)
{
    // A realloc counts as one allocation even when the block grows in place, so the counter tells
    // how often the allocator was asked, not how many blocks exist.
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_realloc(p, size);
}

namespace
{
constexpr int kTicks = 1000;

struct BrainRig
{
    BrainRig() : brain(150)
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            members[i].Init(0, i);
            brain.BaseWeights(i) = {60, 40};
        }
        brain.SetDefaultRate(40);
        brain.Seed(12345);
        // The brain is handed the address of the member array, so the members are initialised
        // first. The array is also declared before brain, which means it is built earlier and
        // destroyed later.
        brain.Start(members.data());
    }
    void Run()
    {
        for (int t = 0; t < kTicks; ++t)
            brain.Think();
        benchmark::DoNotOptimize(brain.GetState());
    }
    std::array<AbilityValue, 3> members{};
    TeamBrain brain;
};

// The same per-slot amount check, count and interval compare, nothing else.
struct CompareRig
{
    void Run()
    {
        for (int t = 0; t < kTicks; ++t)
            for (int32_t i = 0; i < 3; ++i)
            {
                if (members[i].GetAmount() == 0)
                {
                    counters[i] = 0;
                    continue;
                }
                // With interval 90 a slot passes 90 ticks and decides on the 91st. Over the first
                // 1000 ticks a slot with a nonzero amount decides 10 times, at 91, 182 and so on
                // to 910, and ends with its counter at 90. Counters carry over, so the next Run
                // decides on its first tick.
                if (++counters[i] <= interval)
                    continue;
                counters[i] = 0;
                ++decisions;
            }
        benchmark::DoNotOptimize(counters);
        benchmark::DoNotOptimize(decisions);
    }
    std::array<AbilityValue, 3> members{};
    std::array<int32_t, 3> counters{};
    int32_t interval = 90;
    int32_t decisions = 0;
    CompareRig()
    {
        for (int32_t i = 0; i < 3; ++i)
            members[i].Init(0, i);
        // Hides the value from the compiler, so the compare in Run cannot be folded against a
        // known 90.
        benchmark::DoNotOptimize(interval);
    }
};

void BM_BrainThink(benchmark::State& state)
{
    BrainRig rig;
    CompareRig baseline;
    for (auto _ : state)
        rig.Run();
    // Read after the timed loop, so whatever the rig allocated while starting up is already behind
    // and only one further Run is counted.
    const long before = g_Allocations.load();
    rig.Run();
    // From C++17 on, the right side of the assignment is evaluated first, so the allocation for
    // the new counter entry and its name does not enter the difference.
    state.counters["allocations_per_1000_thinks"] = static_cast<double>(g_Allocations.load() - before);
    state.counters["ratio"] = PairedRatio([&] { rig.Run(); }, [&] { baseline.Run(); }, 201);
}
BENCHMARK(BM_BrainThink);

void BM_PlainCounterCompares(benchmark::State& state)
{
    CompareRig rig;
    for (auto _ : state)
        rig.Run();
}
BENCHMARK(BM_PlainCounterCompares);

struct ImageRig
{
    // Sized for exactly four records, and each pass rewinds to 0, so the same bytes are
    // overwritten again and again.
    ImageRig() : stream(4 * SkillSlot::RecordSize())
    {
        for (int32_t i = 0; i < 4; ++i)
            slots[i].data.skillIndex = static_cast<uint8_t>(i);
    }
    void WriteArray()
    {
        GameBinaryWriter writer(stream);
        for (int n = 0; n < kTicks; ++n)
        {
            stream.SetPosition(0);
            SkillSlot::WriteArray(writer, slots);
        }
        benchmark::DoNotOptimize(stream.GetBuffer()[0]);
    }
    void Memcpy()
    {
        for (int n = 0; n < kTicks; ++n)
        {
            stream.SetPosition(0);
            // Copies the slots as they lie in memory, which needs sizeof slots to fit in the 4 *
            // RecordSize bytes reserved by the constructor.
            std::memcpy(stream.GetBuffer() + stream.Position(), slots.data(), sizeof slots);
            stream.SetPosition(stream.Position() + sizeof slots);
            // Makes the compiler treat the copied bytes as read. Without it the thousand identical
            // copies could be merged into one.
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(stream.GetBuffer()[0]);
    }
    std::array<SkillSlot, 4> slots{};
    MemoryStream stream;
};

void BM_SlotsWriteArray(benchmark::State& state)
{
    ImageRig rig;
    for (auto _ : state)
        rig.WriteArray();
    state.counters["ratio"] = PairedRatio([&] { rig.WriteArray(); }, [&] { rig.Memcpy(); }, 201);
}
BENCHMARK(BM_SlotsWriteArray);

void BM_SlotsMemcpy(benchmark::State& state)
{
    ImageRig rig;
    for (auto _ : state)
        rig.Memcpy();
}
BENCHMARK(BM_SlotsMemcpy);

} // namespace

BENCHMARK_MAIN();
