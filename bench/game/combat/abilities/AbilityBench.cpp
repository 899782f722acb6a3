/*
 * Times two operations on ability branching tests and sets each against plain work of the same
 * shape: evaluating eight tests on a fighter's current state against eight integer window
 * compares, and cloning a test against building it by hand. The fighter lives on a fake scene over
 * a started scripting runtime and is never ticked here, so its frame stays put while it is
 * measured. The evaluation also reports how far the engine's live allocation count grew per call.
 * Both plain counterparts are registered as benchmarks too, so their times can be read beside the
 * ratios.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/combat/abilities/AbilityBranchingTestRegistry.h"
#include "game/combat/abilities/AbilityKinds.h"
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
// Adds up the indexed allocators and the fallback one where it exists. The sum is useful only as a
// difference between two calls, in which a block both taken and given back cancels out.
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

std::vector<script::Rooted<script::Object>> g_Roots;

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
    FakeUnitScene::Install(&g_Roots);
    GameTime::GetGameClock().SetPaused(false);
    GameTime::GetSimTime().SetPaused(false);
}

// One fighter in Idle, whose tests are seven direction-branch tests (not
// this button's) and a skill-button test whose window the frame is outside.
struct Fixture
{
    ActionStateActor* actor = nullptr;
    Fixture()
    {
        StartRuntime();
        ZazavEngine::GameObject* go = FakeUnitScene::NewObject("Bench");
        AnimationPlayer* player = FakeUnitScene::Add<AnimationPlayer>(go);
        auto view = std::make_unique<ValueAnimationView>();
        view->AddState("idle", 1000.0f);
        player->SetAnimation(std::move(view));
        player->Awake();
        actor = FakeUnitScene::Add<ActionStateActor>(go);
        Unit* unit = FakeUnitScene::Add<Unit>(go);
        (void)unit;
        actor->Awake();
        ActionStateSetReference reference;
        reference.clips = std::vector<std::optional<Text>>{Text(u"idle")};
        ActionSetSource s;
        s.Name = u"BenchSet";
        s.ScriptA = FromUtf8("==actions==\n[Idle]\n");
        reference.source = s;
        actor->SetStateSets(&reference, nullptr);
        actor->PlayClip(u"Idle");
        actor->PlayInCurrentState(u"idle", 0, 0, false);
        // The tests go to whichever state is current, so PlayClip has to come first. Their start
        // frames are 1000 to 1006.
        for (int i = 0; i < 7; ++i)
        {
            auto t = std::make_shared<DirectionBranchTest>();
            t->startFrame = 1000 + i;
            actor->GetCurrentState()->AddTest(t);
        }
        auto last = std::make_shared<SkillButtonTest>();
        last->windowStart = 1000;
        actor->GetCurrentState()->AddTest(last);
    }
};

struct Windows
{
    // An end of -1 leaves a window open. At frame 0, with starts from 1000 to 1007, nothing
    // matches, so Evaluate makes all eight compares and returns -1; at frame 1003 it would stop at
    // index 0, the first match.
    int32_t start[8], end[8];
    int32_t frame = 0;
    Windows()
    {
        for (int i = 0; i < 8; ++i)
            start[i] = 1000 + i, end[i] = -1;
    }
    int32_t Evaluate()
    {
        int32_t matched = -1;
        for (int i = 0; i < 8 && matched < 0; ++i)
            if (frame >= start[i] && (end[i] == -1 || end[i] >= frame))
                matched = i;
        // Keeps the compiler from folding the loop into a constant -1.
        benchmark::DoNotOptimize(start);
        return matched;
    }
};

void BM_EvaluateEightTests(benchmark::State& state)
{
    // Static, because the library enters this function several times while it looks for an
    // iteration count, and the fighter should be built once.
    static Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.actor->EvaluateBranchingTests(0x2000));
    Windows plain;
    state.counters["ratio"] = PairedRatio(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(f.actor->EvaluateBranchingTests(0x2000));
        },
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(plain.Evaluate());
        },
        41);
    const int64_t before = LiveAllocations();
    for (int i = 0; i < 1000; ++i)
        benchmark::DoNotOptimize(f.actor->EvaluateBranchingTests(0x2000));
    // Growth of 5 live blocks over the 1000 calls would read as 0.005.
    state.counters["allocs_per_eval"] = static_cast<double>(LiveAllocations() - before) / 1000.0;
}
BENCHMARK(BM_EvaluateEightTests);

void BM_PlainWindowCompares(benchmark::State& state)
{
    Windows plain;
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.Evaluate());
}
BENCHMARK(BM_PlainWindowCompares);

// Builds the test that the clone benchmark copies and also serves as its baseline, so both sides
// produce the same window, branch frame and condition.
std::unique_ptr<AbilityBranchingTest> Construct()
{
    auto t = std::make_unique<SkillButtonTest>();
    t->windowStart = 4;
    t->branchFrame = 9;
    t->windowEnd = 20;
    auto c = std::make_shared<SkillStateCondition>();
    c->skillId = u"Fire";
    t->AddCondition(c);
    return t;
}

void BM_CloneThroughKeyedText(benchmark::State& state)
{
    // Runs again on each entry to this function, outside the timed loop.
    RegisterAbilityTestKinds();
    std::unique_ptr<AbilityBranchingTest> source = Construct();
    for (auto _ : state)
        benchmark::DoNotOptimize(source->Clone());
    state.counters["ratio"] = PairedRatio(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                benchmark::DoNotOptimize(source->Clone());
        },
        [&]
        {
            for (int i = 0; i < 100; ++i)
                benchmark::DoNotOptimize(Construct());
        },
        41);
}
BENCHMARK(BM_CloneThroughKeyedText);

void BM_ConstructWithTheSameValues(benchmark::State& state)
{
    // The returned pointer is a temporary, so the time includes destroying the test and its
    // condition.
    for (auto _ : state)
        benchmark::DoNotOptimize(Construct());
}
BENCHMARK(BM_ConstructWithTheSameValues);

} // namespace

// Supplies main, so the program can have only one such line.
BENCHMARK_MAIN();
