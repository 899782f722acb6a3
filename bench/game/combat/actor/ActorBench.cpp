/*
 * Measures the per-tick upkeep and the named transitions of action state actors. Six fighters,
 * each with a pending transition and two delayed actions that never come due, are ticked against
 * the same countdowns on bare integers, and triggering by name is set against a hash map lookup. A
 * last benchmark runs a busier tick and reports the growth of the live allocation count. Each
 * benchmark that needs fighters keeps its own static set of six, while the runtime under them is
 * started once for all.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/combat/actor/ActionStateActor.h"
#include "game/data/TextUtf.h"
#include "game/flow/GameTime.h"
#include "game/image/GameImage.h"
#include "game/simulation/units/Unit.h"
#include "tests/support/game/FakeUnitScene.h"

using namespace zz::game;
using game_test::FakeUnitScene;

namespace
{
// Live allocations over every allocator of the engine (its operator new
// included): a change between two reads means the code between allocated.
int64_t LiveAllocations()
{
    MemoryManager& mm = GetMemoryManager();
    int64_t n = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        n += mm.GetAllocator(i)->GetNumberOfAllocations();
    // The fallback allocator may be absent, so it is checked before its count is added.
    if (mm.GetFallbackAllocator() != nullptr)
        n += mm.GetFallbackAllocator()->GetNumberOfAllocations();
    return n;
}

// Handed to the fake scene by address, and at namespace scope so that the address stays valid for
// the whole run.
std::vector<script::Rooted<script::Object>> g_Roots;

void StartRuntime()
{
    // Every fixture calls this, and the flag makes the second and later calls return at once. It
    // is a plain check for the single thread the benchmarks run on.
    static bool started = false;
    if (started)
        return;
    started = true;
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    FakeUnitScene::Install(&g_Roots);
    GameTime::GetGameClock().SetPaused(false);
    GameTime::GetSimTime().SetPaused(false);
}

// Idle and Walk; Ping and Pong are global transitions into them.
ActionSetSource Script()
{
    ActionSetSource s;
    s.Name = u"BenchSet";
    // Ping leads to Walk and Pong to Idle, so firing them in turn asks for a different state each
    // time.
    s.ScriptA = FromUtf8("==actions==\n[Idle]\n[Walk]\n==selflinks==\n[Walk]\nTrigger Ping\n[Idle]\nTrigger Pong\n");
    return s;
}

// Actors are given this by address, so it has to outlive the actions that refer to it; the fixture
// that holds it is static for that reason.
struct Callback : DelayedActionCallback
{
    void Run() override { ++runs; }
    int runs = 0;
};

// Plain pointers to components on one game object. Copying a Fighter copies the pointers, not the
// components.
struct Fighter
{
    Unit* unit = nullptr;
    ActionStateActor* actor = nullptr;
    AnimationPlayer* player = nullptr;
};

// The player gets its view and wakes before the actor is added, and the actor has its state sets
// before a clip is asked for. The action is named Idle in the script, while idle is the animation
// state in the view and in the clip list.
Fighter MakeFighter()
{
    ZazavEngine::GameObject* go = FakeUnitScene::NewObject("Bench");
    Fighter f;
    f.player = FakeUnitScene::Add<AnimationPlayer>(go);
    auto view = std::make_unique<ValueAnimationView>();
    view->AddState("idle", 1000.0f);
    f.player->SetAnimation(std::move(view));
    f.player->Awake();
    f.actor = FakeUnitScene::Add<ActionStateActor>(go);
    f.unit = FakeUnitScene::Add<Unit>(go);
    f.actor->Awake();
    ActionStateSetReference reference;
    reference.clips = std::vector<std::optional<Text>>{Text(u"idle")};
    reference.source = Script();
    f.actor->SetStateSets(&reference, nullptr);
    f.actor->PlayClip(u"Idle");
    f.actor->PlayInCurrentState(u"idle", 0, 0, false);
    return f;
}

struct SixFixture
{
    std::vector<Fighter> fighters;
    Callback callback;
    SixFixture()
    {
        StartRuntime();
        // Both pools are filled before any fighter exists. The six fighters then add two delayed
        // actions each, twelve in all.
        ActionStateActor::PrewarmAliasPool(8);
        DelayedAction::Prewarm(32);
        for (int i = 0; i < 6; ++i)
        {
            Fighter f = MakeFighter();
            // Never due: the checks run every tick, nothing fires.
            f.actor->SetPending(f.unit, 1 << 30, u"Walk", true);
            f.actor->AddDelayedAction(1 << 30, &callback);
            f.actor->AddDelayedAction(1 << 30, &callback);
            fighters.push_back(f);
        }
    }
};

// The same integers: a pending frame compared with the current one and two
// counts going down, for six fighters.
struct PlainCountdown
{
    struct Entry
    {
        // The frame stays 0 and the trigger is 1073741824, so the compare runs on every tick but
        // never succeeds. A trigger of -1 would mean nothing is pending.
        int32_t triggerFrame = 1 << 30;
        int32_t frame = 0;
        int32_t ticks[2] = {1 << 30, 1 << 30};
    };
    Entry entries[6];
    int32_t fired = 0;
    void Tick()
    {
        for (Entry& e : entries)
        {
            if (e.triggerFrame != -1 && e.frame >= e.triggerFrame)
                ++fired;
            // Counts down to zero and then counts as fired on each further tick. After 1000 ticks
            // a count started at 1 << 30 is still 1073740824, so the decrement is the path taken.
            for (int32_t& t : e.ticks)
                if (t < 1)
                    ++fired;
                else
                    --t;
        }
        benchmark::DoNotOptimize(entries);
    }
};

void BM_ActorTickSixWithPendingAndTwoDelayed(benchmark::State& state)
{
    static SixFixture f;
    for (auto _ : state)
        for (Fighter& x : f.fighters)
            x.actor->Tick();
    PlainCountdown plain;
    state.counters["ratio"] = PairedRatio(
        [&]
        {
            // One pass ticks six actors and one plain Tick covers six entries, so the two sides do
            // matching amounts of work.
            for (int i = 0; i < 1000; ++i)
                for (Fighter& x : f.fighters)
                    x.actor->Tick();
        },
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                plain.Tick();
        },
        41);
}
BENCHMARK(BM_ActorTickSixWithPendingAndTwoDelayed);

void BM_PlainCountdownBaseline(benchmark::State& state)
{
    PlainCountdown plain;
    for (auto _ : state)
        plain.Tick();
}
BENCHMARK(BM_PlainCountdownBaseline);

void BM_TriggerTransitionByName(benchmark::State& state)
{
    static SixFixture f;
    ActionStateActor* actor = f.fighters[0].actor;
    const TextView names[2] = {u"Ping", u"Pong"};
    std::unordered_map<Text, int32_t> map{{u"Ping", 1}, {u"Pong", 2}};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(actor->TriggerTransition(names[i++ & 1], 0));
    state.counters["ratio"] = PairedRatio(
        [&]
        {
            // An even count starting at Ping ends on Pong, so the alternation carries on unbroken
            // from one batch to the next.
            for (int k = 0; k < 1000; ++k)
                benchmark::DoNotOptimize(actor->TriggerTransition(names[k & 1], 0));
        },
        [&]
        {
            for (int k = 0; k < 1000; ++k)
            {
                // The map is keyed by Text, so each lookup first builds a Text from the view, and
                // that cost is part of the baseline.
                auto it = map.find(Text(names[k & 1]));
                benchmark::DoNotOptimize(it);
            }
        },
        41);
}
BENCHMARK(BM_TriggerTransitionByName);

void BM_UnorderedMapLookupBaseline(benchmark::State& state)
{
    const TextView names[2] = {u"Ping", u"Pong"};
    std::unordered_map<Text, int32_t> map{{u"Ping", 1}, {u"Pong", 2}};
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = map.find(Text(names[i++ & 1]));
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_UnorderedMapLookupBaseline);

// A tick that sets and drops an alias, adds a delayed action that runs on
// the next tick, triggers a transition and ticks: nothing reaches the heap.
void BM_ActorTickAllocationsAfterPrewarm(benchmark::State& state)
{
    static SixFixture f;
    ActionStateActor* actor = f.fighters[1].actor;
    auto tick = [&]
    {
        actor->SetAlias(u"AVeryLongRequestedActionName", u"AVeryLongSubstituteActionName");
        actor->TriggerTransition(u"AVeryLongRequestedActionName", 0);
        actor->SetAlias(u"AVeryLongRequestedActionName", u"");
        actor->AddDelayedAction(0, &f.callback);
        actor->TriggerTransition(u"Ping", 0);
        actor->TickWithTests();
    };
    // One run before the first reading keeps first-use growth out of the count.
    tick();
    const int64_t before = LiveAllocations();
    for (auto _ : state)
        tick();
    // Net growth divided by ticks: 3 more live blocks after 1000 ticks would read as 0.003.
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
}
BENCHMARK(BM_ActorTickAllocationsAfterPrewarm);
} // namespace
