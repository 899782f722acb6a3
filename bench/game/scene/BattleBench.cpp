// The battle scene Parts' per-tick paths against the same work written
// bare: two button trackers' tick against a loop of their 46 mask tests,
// a team meter's tick against its integer steps inline, the gauge pool's
// snapshot write against a memcpy of 96 bytes. "heap_blocks" counts heap
// blocks per iteration after warm-up (the memory manager's observer).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/GameBinary.h"
#include "game/scene/ButtonTracker.h"
#include "game/scene/Gauge.h"
#include "game/scene/TeamLink.h"
#include "game/scene/TeamMeter.h"

namespace
{
using namespace zz::game;

// Drives the tracker, meter and gauge classes one tick or one write per iteration, and repeats
// their arithmetic over plain locals as baselines. Benchmarks of the real classes finish their
// set-up, call ObserveHeap right before the timed loop and ReportHeap right after it; in between,
// CountBlock raises this counter for each block the memory manager reports. The tracker registry,
// the gauge pool and the installed services are global, so a benchmark puts the ones it uses into
// a known state before its loop.
long g_Blocks = 0;
void CountBlock(MemLabelIdentifier, size_t)
{
    ++g_Blocks;
}

// The observer sees the manager's own allocators, set up here once.
void ObserveHeap()
{
    if (!GetMemoryManager().IsActive())
        GetMemoryManager().ThreadInitialize(64 * 1024);
    // Zeroed after the manager is set up and before the observer is attached, so set-up blocks
    // stay out of the count.
    g_Blocks = 0;
    MemoryManager::SetHeapAllocationObserver(&CountBlock);
}
void ReportHeap(benchmark::State& state)
{
    MemoryManager::SetHeapAllocationObserver(nullptr);
    state.counters["heap_blocks"] = double(g_Blocks) / double(state.iterations());
}

// A word pattern that presses, holds and releases several buttons.
constexpr std::array<int32_t, 8> kWords = {0x1, 0x1, 0x2011, 0x2010, 0x0, 0x400008, 0x400008, 0x0};

void BM_TrackerTickAll(benchmark::State& state)
{
    // The registry is global: trackers left in it would be ticked by TickAll and timed too.
    ButtonTracker::ClearAll();
    auto a = ButtonTracker::Create();
    auto b = ButtonTracker::Create();
    ButtonTracker::Register(a);
    ButtonTracker::Register(b);
    SimTime& time = GameTime::GetSimTime();
    size_t i = 0;
    ObserveHeap();
    for (auto _ : state)
    {
        // The index wraps after eight words and b runs three words ahead: at i = 2, a gets 0x2011
        // and b gets 0x400008.
        a->SetWord(kWords[i & 7]);
        b->SetWord(kWords[(i + 3) & 7]);
        time.tick = static_cast<int32_t>(i);
        ButtonTracker::TickAll();
        benchmark::DoNotOptimize(a->GetEntries().data());
        ++i;
    }
    ReportHeap(state);
    ButtonTracker::ClearAll();
}
BENCHMARK(BM_TrackerTickAll);

// The same 2 x 23 mask tests and phase writes over plain arrays.
void BM_TrackerMaskLoop(benchmark::State& state)
{
    struct Plain
    {
        int32_t previous = 0, current = 0;
        ButtonState states[23];
    };
    Plain trackers[2];
    size_t i = 0;
    for (auto _ : state)
    {
        trackers[0].current = kWords[i & 7];
        trackers[1].current = kWords[(i + 3) & 7];
        const int32_t tick = static_cast<int32_t>(i);
        for (Plain& t : trackers)
        {
            // Bits 0 to 22 reach 0x400000, the highest bit used in kWords.
            for (int32_t bit = 0; bit < 23; ++bit)
            {
                const int32_t m = 1 << bit;
                ButtonState& s = t.states[bit];
                // Bit 0 over the first five words: pressed at tick 0, held at ticks 1 and 2 with
                // heldTicks 1 and 2, released at tick 3 when the word is 0x2010, up at tick 4.
                if ((t.current & m) == 0)
                {
                    s.phase = (t.previous & m) != 0 ? ButtonPhase::Released : ButtonPhase::Up;
                    s.heldTicks = 0;
                }
                else if ((t.previous & m) != 0)
                {
                    s.phase = ButtonPhase::Held;
                    s.heldTicks = tick - s.pressTick;
                }
                else
                {
                    s.phase = ButtonPhase::Pressed;
                    s.pressTick = tick;
                }
            }
            // Only after all bits are tested, since each test compares with the word of the tick
            // before.
            t.previous = t.current;
        }
        benchmark::DoNotOptimize(trackers);
        ++i;
    }
}
BENCHMARK(BM_TrackerMaskLoop);

// Its action kind is 0, while the inline baseline tests for 1, so the unit counts as idle on every
// tick.
class IdleUnit final : public IUnit
{
public:
    bool IsLive() const override { return true; }
    ITeam* GetTeam() override { return nullptr; }
    int32_t GetActionKind() const override { return 0; }
    ZazavEngine::Component* GetInputComponent() override { return nullptr; }
};

class OneUnitTeam final : public ITeam
{
public:
    int32_t GetUnitCount() const override { return 1; }
    IUnit* GetUnit(int32_t) override { return &unit; }
    void SetAutoInput(InputState*) override {}
    InputState* GetAutoInput() const override { return nullptr; }
    void SetButtonTracker(std::shared_ptr<ButtonTracker>) override {}
    IdleUnit unit;
};

// A linear steady phase that fills 10 units in 60000 ticks.
class BenchServices final : public IBattleServices
{
public:
    BenchServices()
    {
        row.set_Value2(0);
        row.set_Duration3(100000);
    }
    int32_t GetBattleKind() override { return 0; }
    int32_t GetAutoInputLevel() override { return 0; }
    bool GetMeterCostsEnabled() override { return true; }
    int32_t GetMeterCapacity() override { return 10; }
    AutoInputTuning GetAutoInputTuning(int32_t) override { return {}; }
    const MeterPhaseRow* GetMeterPhaseRow(int32_t) override { return &row; }
    MeterPhaseRow row;
};

void BM_MeterTick(benchmark::State& state)
{
    BenchServices services;
    // The services are a local object reached through a global pointer, so they are installed
    // before the meter is built and removed before this function returns.
    BattleServices::Install(&services);
    Gauge::ResetHandles();
    OneUnitTeam team;
    TeamMeter meter(&team);
    meter.Reset();
    meter.ActivePhase().Begin();
    int32_t n = 0;
    ObserveHeap();
    for (auto _ : state)
    {
        // A full gauge would leave the ticks with nothing to add, so on every 60,000th pass the
        // gauge is emptied and the phase begun again.
        if (++n == 60000)
        {
            n = 0;
            meter.GetMeterGauge().Clear();
            meter.ActivePhase().Begin();
        }
        meter.Tick();
    }
    ReportHeap(state);
    benchmark::DoNotOptimize(meter.GetMeterView().GetValue());
    BattleServices::Install(nullptr);
}
BENCHMARK(BM_MeterTick);

// The meter's integer steps inline: the linear curve, the gain, the
// clamped add, the fraction and the idle-unit test.
void BM_MeterIntegerSteps(benchmark::State& state)
{
    int32_t value = 0, fraction = 0, step = 0;
    // Read at run time, as the meter reads them from its gauges and state.
    volatile int32_t table[3] = {10, 1000, 60000};
    const int32_t maximum = table[0], fillAmount = table[1], steps = table[2];
    int32_t n = 0;
    volatile int32_t actionKind = 0;
    for (auto _ : state)
    {
        if (++n == 60000)
        {
            n = 0;
            value = step = fraction = 0;
        }
        int32_t gain = 0;
        if (step < steps)
        {
            ++step;
            // c and t are in hundredths of a unit. At step 33,000, c is 33,000 * 1,000 / 60,000 =
            // 550 and the offset is 10 * 100 - 1,000 = 0, so the target is 5 units with fraction
            // 50.
            const int32_t c = static_cast<int32_t>(int64_t{step} * fillAmount / steps);
            const int32_t t = c + (maximum * 100 - fillAmount);
            // The gain is the distance to the target, so it is 1 once in 6,000 steps and 0
            // otherwise.
            gain = t / 100 - value;
            fraction = t % 100;
        }
        value += gain;
        value = value > maximum ? maximum : (value < 0 ? 0 : value);
        const bool busy = actionKind == 1;
        benchmark::DoNotOptimize(busy);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(fraction);
    }
}
BENCHMARK(BM_MeterIntegerSteps);

void BM_GaugePoolWrite(benchmark::State& state)
{
    for (int32_t i = 0; i < Gauge::PoolSize; ++i)
        Gauge::Pool()[static_cast<size_t>(i)] = i * 7;
    MemoryStream stream(96);
    GameBinaryWriter writer(stream);
    ObserveHeap();
    for (auto _ : state)
    {
        // Without the rewind each pass would write behind the last one instead of over the same 96
        // bytes.
        stream.SetPosition(0);
        Gauge::WritePool(writer);
        benchmark::DoNotOptimize(stream.GetBuffer());
        benchmark::ClobberMemory();
    }
    ReportHeap(state);
}
BENCHMARK(BM_GaugePoolWrite);

void BM_Memcpy96(benchmark::State& state)
{
    std::array<int32_t, 24> pool{};
    for (int32_t i = 0; i < 24; ++i)
        pool[static_cast<size_t>(i)] = i * 7;
    uint8_t buffer[96];
    for (auto _ : state)
    {
        // Exposes the pool's address, so the clobber below forces a fresh read of it in the next
        // pass.
        benchmark::DoNotOptimize(pool.data());
        std::memcpy(buffer, pool.data(), sizeof buffer);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy96);

} // namespace
