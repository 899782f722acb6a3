// The random state's snapshot write and read against a plain copy of its
// 32 bytes into the same buffer.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "game/simulation/kernel/SimRandom.h"

namespace zz::game {
namespace {

void BM_SimRandomWriteRead(benchmark::State& state) {
    SimRandom r(7), back;
    MemoryStream stream(32);
    GameBinaryWriter writer(stream);
    GameBinaryReader reader(stream);
    for (auto _ : state) {
        stream.SetPosition(0);
        r.Write(writer);
        stream.SetPosition(0);
        back.Read(reader);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_SimRandomWriteRead);

void BM_Memcpy32BytesBothWays(benchmark::State& state) {
    SimRandom r(7), back;
    unsigned char buffer[32];
    for (auto _ : state) {
        std::memcpy(buffer, &r, sizeof r);
        benchmark::ClobberMemory();
        std::memcpy(&back, buffer, sizeof back);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_Memcpy32BytesBothWays);

} // namespace
} // namespace zz::game
