/*
 * Times small shared containers and the CRC-32 against the plainest equivalent: listener dispatch
 * against a loop of virtual calls, a bit set against std::bitset, and the checksum against zlib.
 * Both halves of a pair work on equal data, built before the timed loop.
 */
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <bitset>
#include <random>
#include <vector>

#include "game/shared/BitSet.h"
#include "game/shared/Crc.h"
#include "game/shared/EventListeners.h"
#include "game/shared/ListenerSet.h"

namespace
{
using zz::game::IEventListener;
using Args = script::ArrayOf<script::Object*>;

struct Counter : IEventListener
{
    // Adding the id gives each call an effect that has to reach memory.
    void OnEvent(int32_t id, Args) override { sum += id; }
    int64_t sum = 0;
};

constexpr int kListeners = 32;

void BM_ListenerSetDispatch32(benchmark::State& state)
{
    std::vector<Counter> counters(kListeners);
    zz::game::ListenerSet<IEventListener> set;
    for (Counter& c : counters)
        set.Add(&c);
    int32_t id = 0;
    for (auto _ : state)
    {
        // The mask keeps ids in 0 to 255: the 256th pass sends 0. The baseline masks the same way.
        set.Dispatch(++id & 0xFF, Args());
        // Makes the compiler treat the sums as read here, so it cannot merge the additions of
        // several passes.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(counters[0].sum);
}
BENCHMARK(BM_ListenerSetDispatch32);

void BM_Baseline_VirtualCalls32(benchmark::State& state)
{
    std::vector<Counter> counters(kListeners);
    std::vector<IEventListener*> listeners;
    for (Counter& c : counters)
        listeners.push_back(&c);
    int32_t id = 0;
    for (auto _ : state)
    {
        int32_t key = ++id & 0xFF;
        for (size_t i = 0; i < listeners.size(); ++i)
            listeners[i]->OnEvent(key, Args());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(counters[0].sum);
}
BENCHMARK(BM_Baseline_VirtualCalls32);

// 512 bits, the first clear bit near the end.
constexpr int kBits = 512;
void BM_BitSetFindFirstClearAndCount(benchmark::State& state)
{
    zz::game::BitSet set(kBits, true);
    // The search has to pass 500 set bits, and the count comes to 511.
    set.Set(500, false);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(set.FindFirstClear());
        benchmark::DoNotOptimize(set.CountSet());
    }
}
BENCHMARK(BM_BitSetFindFirstClearAndCount);

void BM_Baseline_StdBitsetFindAndCount(benchmark::State& state)
{
    std::bitset<kBits> bits;
    bits.set();
    bits.reset(500);
    for (auto _ : state)
    {
        // std::bitset can only search for a set bit, so the copy is inverted first. _Find_first is
        // a libstdc++ extension.
        std::bitset<kBits> inverted = ~bits;
        benchmark::DoNotOptimize(inverted._Find_first());
        benchmark::DoNotOptimize(bits.count());
    }
}
BENCHMARK(BM_Baseline_StdBitsetFindAndCount);

std::vector<uint8_t> MiB()
{
    std::vector<uint8_t> data(1 << 20);
    // Seeded with a constant, so both checksum benchmarks read the same bytes.
    std::mt19937 random(3);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}

void BM_Crc32OneMiB(benchmark::State& state)
{
    std::vector<uint8_t> data = MiB();
    for (auto _ : state)
        benchmark::DoNotOptimize(zz::game::Crc32::Compute(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc32OneMiB);

void BM_Baseline_ZlibCrc32OneMiB(benchmark::State& state)
{
    std::vector<uint8_t> data = MiB();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Baseline_ZlibCrc32OneMiB);
} // namespace
