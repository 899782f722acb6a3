/*
 * Ticks six animation players that hold two clips in a blend, with frame events and root motion,
 * and compares the cost with the same integer arithmetic on plain records. The fixture builds the
 * clips, events and players once; every tick may schedule a callback, then advances each player
 * and takes its root motion. The plain side keeps its own six fighters in a global vector, so both
 * sides carry their state from batch to batch. Growth of the live allocation count per tick is
 * reported as well.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/data/actions/DataObjects.h"
#include "game/image/GameImage.h"
#include "tests/support/game/AnimationSceneFakes.h"
#include "tests/support/game/FakeUnitScene.h"

using namespace zz::game;
using game_test::FakeUnitScene;

namespace
{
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
    // Child walks and local positions of the scene, faked like the rest.
    game_test::AnimationSceneFakes::Install();
}

// Makes 41 frames whose raw position grows by 1 in x and 3 in z at each step, so frame 0 is at (0,
// 0, 0) and frame 40 at (40, 0, 120).
ClipEntry Clip(const std::string& name)
{
    ClipEntry e{name, {}};
    for (int32_t i = 0; i < 41; ++i)
        e.frames.push_back(ClipFrame{FixedVector3::FromRaw(i, 0, 3 * i), {}});
    return e;
}

// The callback takes a context pointer it has no use for, and the players schedule it with
// nullptr.
int g_Fired = 0;
void CountFired(void*)
{
    ++g_Fired;
}

struct Fixture
{
    // Players are given the addresses of the clip data and the event list, so both live in the
    // fixture beside them.
    AnimationClipData data;
    FrameEventList events;
    std::vector<AnimationPlayer*> players;

    Fixture()
    {
        StartRuntime();
        // The pool is filled before the players are made, so that the events scheduled in Tick can
        // draw on it.
        AnimationPlayer::PrewarmEventPool(12);
        data.clips = {Clip("Idle"), Clip("Walk")};
        for (int32_t f : {3, 9, 20})
        {
            FrameEvent e;
            e.Tick = f;
            e.KindName = u"Step";
            events.push_back(std::move(e));
        }
        for (int i = 0; i < 6; ++i)
        {
            ZazavEngine::GameObject* go = FakeUnitScene::NewObject("Bench");
            FixedTransform* placement = FakeUnitScene::Add<FixedTransform>(go);
            AnimationPlayer* p = FakeUnitScene::Add<AnimationPlayer>(go);
            auto view = std::make_unique<ValueAnimationView>();
            view->AddState("Idle", 1.0f);
            view->AddState("Walk", 1.0f);
            p->SetAnimation(std::move(view));
            p->Awake();
            p->SetOwner(placement);
            p->Initialise(&data);
            p->Play("Idle", 0, &events, 0, RootMotionMask{true, false, true}, false);
            p->Play("Walk", 10, &events, 0, RootMotionMask{true, false, true}, false);
            // Both clips stay in the blend: the fade holds where it is.
            p->playerState.fadeStep = 0;
            players.push_back(p);
        }
    }
    void Tick(int64_t tick)
    {
        for (AnimationPlayer* p : players)
        {
            // Every twentieth tick each player gets one callback two frames ahead of where it
            // stands, which keeps the event path in use throughout the run.
            if (tick % 20 == 0)
                p->ScheduleEvent(p->GetCurrentFrame() + 2, {&CountFired, nullptr});
            p->Tick();
            benchmark::DoNotOptimize(p->TakeRootMotion());
        }
    }
};

// The same integer work on plain records: frame step and wrap, two weights
// clamped, two root deltas per fighter.
struct PlainTrack
{
    // The frame count matches the 41 frames made by Clip.
    int32_t frame = 0, frameCount = 41, weight = 50, lastRoot = 0;
};
struct PlainFighter
{
    PlainTrack tracks[2];
    int32_t subTick = 0;
};
std::vector<PlainFighter> g_Plain(6);

void PlainTick()
{
    for (PlainFighter& f : g_Plain)
    {
        // The step comes to 100, so with subTick at 0 n is 100: one whole frame is played and
        // nothing is carried over. A remainder of 50 would give 150, again one frame, with 50 kept
        // for the next tick.
        int32_t n = f.subTick + 100 * 100 / 100;
        f.subTick = n % 100;
        for (int32_t s = n / 100; s > 0; --s)
        {
            PlainTrack& c = f.tracks[1];
            // Wraps one short of the count, so the frame runs from 0 to 39 and then back to 0.
            // Only the second track moves.
            if (++c.frame >= c.frameCount - 1)
                c.frame = 0;
            for (PlainTrack& t : f.tracks)
            {
                t.weight = t.weight < 0 ? 0 : (t.weight > 100 ? 100 : t.weight);
                // The root follows the frame, so the delta is 3 on an ordinary step and -117 when
                // frame 39 wraps to 0. The track that stands still gives 0.
                int32_t root = 3 * t.frame;
                benchmark::DoNotOptimize(root - t.lastRoot);
                t.lastRoot = root;
            }
        }
    }
}

void BM_AnimationPlayerTickSixFighters(benchmark::State& state)
{
    static Fixture f;
    int64_t tick = 0;
    for (int i = 0; i < 200; ++i)
        f.Tick(tick++); // warm-up: lists at their working sizes
    int64_t before = LiveAllocations();
    for (auto _ : state)
        f.Tick(tick++);
    // Worked out before PairedRatio runs, so nothing it allocates is counted here.
    state.counters["allocs_per_tick"] = double(LiveAllocations() - before) / double(state.iterations());
    state.counters["ratio"] = PairedRatio(
        [&]
        {
            // The counter is shared by reference, so the twenty-tick rhythm of scheduled events
            // goes on across batches; 200 ticks hold ten rounds.
            for (int i = 0; i < 200; ++i)
                f.Tick(tick++);
        },
        []
        {
            for (int i = 0; i < 200; ++i)
                PlainTick();
        },
        41);
}
BENCHMARK(BM_AnimationPlayerTickSixFighters);

void BM_PlainFrameArithmeticBaseline(benchmark::State& state)
{
    for (auto _ : state)
        PlainTick();
}
BENCHMARK(BM_PlainFrameArithmeticBaseline);

} // namespace
