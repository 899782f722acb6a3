/*
 * Times PlayerLoop() with the global PlayerLoopHooks table empty and then filled, next to a
 * baseline that walks a local table. The filled run zeroes the global table afterwards, so its
 * hooks do not reach whatever runs next.
 */
#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/Player/PlayerLoop.h"

// One pass over the hook table against its baseline, a loop of 98 indirect
// calls through a table of empty functions.

namespace
{
int g_Counter = 0;
// Kept out of line and given a visible effect, so each call really happens.
__attribute__((noinline)) void EmptyHook()
{
    benchmark::DoNotOptimize(g_Counter);
}

void BM_PlayerLoopEmptyTable(benchmark::State& state)
{
    std::memset(PlayerLoopHooks, 0, sizeof(PlayerLoopHooks));
    for (auto _ : state)
        PlayerLoop();
}
BENCHMARK(BM_PlayerLoopEmptyTable);

void BM_PlayerLoopEveryCalledSlotFilled(benchmark::State& state)
{
    for (int s = 0; s < kPlayerLoopSlotCount; s++)
        PlayerLoopHooks[s] = s == kPlayerLoopVREndOfFrameSlot ? nullptr : EmptyHook;
    for (auto _ : state)
        PlayerLoop();
    std::memset(PlayerLoopHooks, 0, sizeof(PlayerLoopHooks));
}
BENCHMARK(BM_PlayerLoopEveryCalledSlotFilled);

void BM_Baseline98IndirectCalls(benchmark::State& state)
{
    PlayerLoopHook table[98];
    for (auto& hook : table)
        hook = EmptyHook;
    // Lets the table escape, so the compiler cannot turn the indirect calls into direct ones.
    benchmark::DoNotOptimize(table);
    for (auto _ : state)
    {
        for (PlayerLoopHook hook : table)
            hook();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline98IndirectCalls);
} // namespace
