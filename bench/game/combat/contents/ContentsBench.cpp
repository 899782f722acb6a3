// The screens' question for every character: the registry's answer for 256
// scheduled characters (three windows each) against reading 256 statuses
// from a plain array. "ratio" is the paired median time ratio.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench/support/PairedRatio.h"
#include "game/combat/contents/ContentsAvailability.h"
#include "game/data/JsonValue.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"

namespace
{
using namespace zz::game;

constexpr int32_t kCharacters = 256;

class FixedClock : public ContentsServices
{
public:
    // A constant time gives every pass the same answers, so the work does not drift during a
    // measurement.
    int64_t Now() override { return 1500; }
    bool IsOwned(int32_t id) override { return id % 7 == 0; }
    bool IsScheduled(int32_t) override { return false; }
    bool WasAnnounced(int32_t) override { return false; }
    void MarkAnnounced(int32_t) override {}
};

FixedClock& Clock()
{
    // The registry is given this object's address, and a static outlives each benchmark that loads
    // it.
    static FixedClock clock;
    return clock;
}

void LoadRegistry()
{
    ContentsAvailabilityRegistry::SetServices(&Clock());
    std::string text = "[";
    for (int32_t id = 0; id < kCharacters; ++id) {
        // Three windows of 300 follow one another from 1000 + id. At the fixed time of 1500, id 0
        // is in its second window (1300 to 1600) and id 255 in its first (1255 to 1555); id 200
        // sits exactly on the border between the two. No character has reached its third, which
        // starts at 1600 at the earliest.
        const int64_t base = 1000 + id;
        // A comma goes before every entry but the first, as JSON allows none at the end.
        text.append(id ? "," : "");
        text += std::string("{\"id\":") + std::to_string(id) + ",\"scheduled\":true,\"until\":" +
                std::to_string(base + 900) + ",\"states\":[{\"state\":1,\"start\":" + std::to_string(base) +
                ",\"end\":" + std::to_string(base + 300) + "},{\"state\":2,\"start\":" + std::to_string(base + 300) +
                ",\"end\":" + std::to_string(base + 600) + "},{\"state\":3,\"start\":" + std::to_string(base + 600) +
                ",\"end\":" + std::to_string(base + 900) + "}]}";
    }
    text += "]";
    // Static, so the parsed array is still there after this function returns; Load receives a bare
    // pointer to it.
    static JsonValue parsed;
    parsed = JsonParser::Parse(FromUtf8(text));
    ContentsAvailabilityRegistry::Load(parsed.AsArray().get());
}

int64_t RegistryPass()
{
    int64_t sum = 0;
    for (int32_t id = 0; id < kCharacters; ++id) {
        const AvailabilityAnswer a = ContentsAvailabilityRegistry::GetAvailability(id);
        // Adding both fields makes the whole answer count towards the result.
        sum += a.status + a.remaining;
    }
    return sum;
}

// Copies the statuses out of the registry, so LoadRegistry must have run first. Both sides then
// read the same values.
std::array<int32_t, kCharacters> PlainStatuses()
{
    std::array<int32_t, kCharacters> statuses{};
    for (int32_t id = 0; id < kCharacters; ++id)
        statuses[static_cast<size_t>(id)] = ContentsAvailabilityRegistry::GetAvailability(id).status;
    return statuses;
}

// Sums the statuses alone, so its total is not meant to equal that of RegistryPass.
int64_t PlainPass(const std::array<int32_t, kCharacters>& statuses)
{
    int64_t sum = 0;
    for (int32_t id = 0; id < kCharacters; ++id)
        sum += statuses[static_cast<size_t>(id)];
    return sum;
}

void BM_ContentsStatus256(benchmark::State& state)
{
    LoadRegistry();
    for (auto _ : state)
        benchmark::DoNotOptimize(RegistryPass());
}
BENCHMARK(BM_ContentsStatus256);

void BM_PlainStatusLookup256(benchmark::State& state)
{
    LoadRegistry();
    const std::array<int32_t, kCharacters> statuses = PlainStatuses();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainPass(statuses));
}
BENCHMARK(BM_PlainStatusLookup256);

void BM_RatioContentsStatusToPlainLookup(benchmark::State& state)
{
    LoadRegistry();
    const std::array<int32_t, kCharacters> statuses = PlainStatuses();
    for (auto _ : state) {
        const double ratio = PairedRatio(
            [] {
                // A hundred passes on either side make 25600 lookups a batch, long enough to time.
                for (int i = 0; i < 100; ++i)
                    benchmark::DoNotOptimize(RegistryPass());
            },
            [&] {
                for (int i = 0; i < 100; ++i)
                    benchmark::DoNotOptimize(PlainPass(statuses));
            },
            51);
        state.counters["ratio"] = ratio;
    }
}
// One iteration is enough because PairedRatio repeats the work itself; the time shown for this
// benchmark is that of the whole comparison, and the counter is the result to read.
BENCHMARK(BM_RatioContentsStatusToPlainLookup)->Iterations(1);

} // namespace
