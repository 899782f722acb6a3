// A four-step command matched over a full history of 120 words, against one
// pass of the history's newest-first reads over the same words; heap blocks
// per match counted (none).
#include <benchmark/benchmark.h>

#include <memory>

#include "Runtime/Memory/MemoryManager.h"
#include "game/scene/InputCommand.h"

namespace
{
using namespace zz::game;

long g_CommandBlocks = 0;
void CountCommandBlock(MemLabelIdentifier, size_t)
{
    ++g_CommandBlocks;
}

// A dash forward, a quarter circle and a button, after 100 idle frames.
InputHistory MakeHistory()
{
    InputHistory h;
    for (int i = 0; i < 100; ++i)
        h.Push(0, true);
    for (int i = 0; i < 12; ++i)
        h.Push(i % 2 == 0 ? 4 : 0, true);
    for (int32_t w : {0, 2, 2, 6, 6, 4, 4, 20})
        h.Push(w, true);
    return h;
}

void BM_InputCommandMatchesFourSteps(benchmark::State& state)
{
    const std::unique_ptr<InputCommand> command = InputCommand::Create("QuarterCircle", "D,DF,F,FP", 30, 1);
    const InputHistory history = MakeHistory();
    if (!InputCommand::Matches(command.get(), &history))
        return state.SkipWithError("the command does not match its history");
    if (!GetMemoryManager().IsActive())
        GetMemoryManager().ThreadInitialize(64 * 1024);
    g_CommandBlocks = 0;
    MemoryManager::SetHeapAllocationObserver(&CountCommandBlock);
    for (auto _ : state)
        benchmark::DoNotOptimize(InputCommand::Matches(command.get(), &history));
    MemoryManager::SetHeapAllocationObserver(nullptr);
    state.counters["heap_blocks"] = double(g_CommandBlocks) / double(state.iterations());
}
BENCHMARK(BM_InputCommandMatchesFourSteps);

void BM_Baseline_HistoryNewestFirstPass(benchmark::State& state)
{
    const InputHistory history = MakeHistory();
    for (auto _ : state)
    {
        int32_t sum = 0;
        for (int32_t i = 0; i < history.GetCount(); ++i)
            sum += history.GetWord(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Baseline_HistoryNewestFirstPass);
} // namespace
