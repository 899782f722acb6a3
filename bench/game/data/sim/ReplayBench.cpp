// The input lookup of a replay track against std::upper_bound over a plain
// array of the same ticks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "game/data/sim/ReplayRecords.h"

namespace zz::game {
namespace {

// Compares two ways of finding the input in force at a tick, over the same 10,000 changes. Track
// fills the replay track and the plain arrays side by side, and both benchmarks draw the same 4096
// queries from it in turn.
constexpr int kChanges = 10000;

struct Track {
    ReplayInputTrack track;
    std::vector<uint16_t> ticks;
    std::vector<int32_t> inputs;
    std::vector<int32_t> queries;
    Track() {
        for (int i = 0; i < kChanges; ++i) {
            // Steps are 7 ticks, or 2 when i % 5 wraps (28, then 30), so ticks strictly rise as
            // the binary search needs. The last is 59998, which still fits uint16_t.
            const int tick = i * 6 + (i % 5);
            ReplayInputTrack::AddChange(track, tick, i);
            ticks.push_back(static_cast<uint16_t>(tick));
            inputs.push_back(i);
        }
        for (int i = 0; i < 4096; ++i) queries.push_back((i * 7919) % 60000);
    }
};

const Track& TheTrack() {
    static Track t;
    return t;
}

void BM_InputAt(benchmark::State& state) {
    const Track& t = TheTrack();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ReplayInputTrack::InputAt(t.track, t.queries[i++ & 4095]));
}
BENCHMARK(BM_InputAt);

void BM_UpperBoundOnTickArray(benchmark::State& state) {
    const Track& t = TheTrack();
    size_t i = 0;
    for (auto _ : state) {
        const int32_t q = t.queries[i++ & 4095];
        // Finds the first tick after q; the entry before it is in force. For q = 10 over 0, 7, 14
        // that is index 2, so input 1.
        auto it = std::upper_bound(t.ticks.begin(), t.ticks.end(), q, [](int32_t v, uint16_t tick) { return v < tick; });
        benchmark::DoNotOptimize(it == t.ticks.begin() ? 0 : t.inputs[static_cast<size_t>(it - t.ticks.begin() - 1)]);
    }
}
BENCHMARK(BM_UpperBoundOnTickArray);

} // namespace
} // namespace zz::game
