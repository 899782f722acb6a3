// The rejoin replay and the lockstep send against baselines in the same
// binary, on a bare tick driver whose step is a fixed stand-in (so the
// ratios show the feed's and the send's own cost): replaying a 3,600-tick
// log (every tick a word, both slots) against the same steps driven by the
// live holders; a 24-word send window against a raw copy of the words.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/PairedRatio.h"
#include "game/data/TextUtf.h"
#include "game/flow/match/Lockstep.h"
#include "game/flow/match/Rejoin.h"
#include "game/flow/match/RunningMatch.h"

namespace rejoin_bench
{
using namespace zz::game;

constexpr int32_t kTicks = 3600;

// A step with some work of its own, the same for both sides.
struct Steps
{
    uint64_t state = 1;
    static void Step(void* self)
    {
        auto* s = static_cast<Steps*>(self);
        for (int i = 0; i < 16; ++i)
            s->state = s->state * 6364136223846793005ull + 1442695040888963407ull;
    }
};

struct ReplayFixture
{
    Steps steps;
    TickDriver driver;
    std::shared_ptr<RunningMatchLog> source;

    ReplayFixture()
    {
        TickCallbacks callbacks;
        callbacks.context = &steps;
        callbacks.stepCallback = &Steps::Step;
        callbacks.presentCallback = [](void*, float) {};
        driver.Bind(callbacks);
        driver.AddLocalHolder(0);
        driver.AddRemoteHolder(1);
        InputLogRecord log;
        InputLogRound round;
        round.sides.resize(2);
        for (InputLogSide& side : round.sides)
        {
            side.lastTick = kTicks - 1;
            for (int32_t t = 0; t < kTicks; ++t)
                side.changes.push_back({t, (t * 7) % 13 + 1});
        }
        log.rounds = {round};
        // The answer as the server sends it: the log as base64 text.
        JsonObjectRef answer = JsonObject::Make();
        answer->Set(RunningMatchLog::kLogKey, JsonValue(FromUtf8(log.ToBase64())));
        source = std::make_shared<RunningMatchLog>(RunningMatchInfo(), answer.get());
    }
    void Replay()
    {
        RejoinSimulation simulation(&driver, source);
        simulation.Init(driver.GetCallbacks());
        for (int32_t t = 0; t < kTicks; ++t)
            simulation.Step(t);
        benchmark::DoNotOptimize(steps.state);
    }
    // The live road: the words are already in the holders; apply and step.
    void Live()
    {
        const InputLogRound& round = source->GetRounds()[0];
        for (int32_t t = 0; t < kTicks; ++t)
        {
            for (int32_t i = 0; i < 2; ++i)
            {
                InputHolder* h = driver.GetHolder(i);
                h->SetInput(t, round.sides[static_cast<size_t>(i)].changes[static_cast<size_t>(t)].word);
                h->ApplyTick(t);
            }
            driver.GetCallbacks().Step();
        }
        benchmark::DoNotOptimize(steps.state);
    }
    static ReplayFixture& Get()
    {
        static ReplayFixture f;
        return f;
    }
};

class NullTransport : public IPeerTransport
{
public:
    void Send(const InputMessage& m) override { benchmark::DoNotOptimize(m.inputWords.data()); }
    bool TryReceive(InputMessage&) override { return false; }
    void Close() override {}
};

struct SendFixture
{
    TickDriver driver;
    NullTransport transport;
    std::unique_ptr<InputSync> sync;
    std::vector<int32_t> copy = std::vector<int32_t>(24);

    SendFixture()
    {
        TickCallbacks callbacks;
        driver.Bind(callbacks);
        driver.AddLocalHolder(0);
        driver.AddRemoteHolder(1);
        for (int32_t t = 0; t < 200; ++t)
            driver.GetLocalHolder()->SetInput(t, t);
        sync = std::make_unique<InputSync>(&driver, &transport);
        sync->Send(100, 12);
    }
    void Send() { sync->Send(100, 12); }
    // The same 24 words out of the ring, copied raw.
    void Copy()
    {
        const int32_t* ring = driver.GetLocalHolder()->buffer.data();
        for (int32_t t = 76; t < 100; ++t)
            copy[static_cast<size_t>(t - 76)] = ring[InputHolder::IndexOf(t) + 1];
        benchmark::DoNotOptimize(copy.data());
    }
    static SendFixture& Get()
    {
        static SendFixture f;
        return f;
    }
};

void BM_Replay3600(benchmark::State& state)
{
    ReplayFixture& f = ReplayFixture::Get();
    for (auto _ : state)
        f.Replay();
    state.counters["ratio"] = PairedRatio([&] { f.Replay(); }, [&] { f.Live(); }, 31);
}
BENCHMARK(BM_Replay3600);

void BM_Live3600Baseline(benchmark::State& state)
{
    ReplayFixture& f = ReplayFixture::Get();
    for (auto _ : state)
        f.Live();
}
BENCHMARK(BM_Live3600Baseline);

void BM_SendWindow24(benchmark::State& state)
{
    SendFixture& f = SendFixture::Get();
    for (auto _ : state)
        f.Send();
    state.counters["ratio"] = PairedRatio([&] { for (int i = 0; i < 100; ++i) f.Send(); },
                                          [&] { for (int i = 0; i < 100; ++i) f.Copy(); }, 101);
}
BENCHMARK(BM_SendWindow24);

void BM_RawCopy24Baseline(benchmark::State& state)
{
    SendFixture& f = SendFixture::Get();
    for (auto _ : state)
        f.Copy();
}
BENCHMARK(BM_RawCopy24Baseline);
} // namespace rejoin_bench
