// A typed console line (split, lower-cased, matched in a registry of 36)
// against calling the same command's action directly.
#include <benchmark/benchmark.h>

#include "game/tools/DebugConsole.h"

namespace
{
using namespace zz::game;

float g_Scale = 0.0f;

void FillRegistry()
{
    DebugConsole::commands.clear();
    for (int i = 0; i < 20; ++i)
        DebugConsole::commands.emplace_back(std::vector<std::string>{"cmd" + std::to_string(i), "c" + std::to_string(i)},
                                            "", "", [](const ConsoleArgs&) {});
    DebugConsole::commands.emplace_back(std::vector<std::string>{"timescale", "ts"}, "", "", [](const ConsoleArgs& a)
                                        { g_Scale = static_cast<float>(a.size()); });
    for (int i = 21; i < 36; ++i)
        DebugConsole::commands.emplace_back(std::vector<std::string>{"cmd" + std::to_string(i)}, "", "",
                                            [](const ConsoleArgs&) {});
}

void BM_ExecuteCommand(benchmark::State& state)
{
    FillRegistry();
    const std::string line = "TS 2";
    for (auto _ : state)
    {
        DebugConsole::ExecuteCommand(line);
        benchmark::DoNotOptimize(g_Scale);
    }
    DebugConsole::commands.clear();
}
BENCHMARK(BM_ExecuteCommand);

void BM_ActionDirectly(benchmark::State& state)
{
    FillRegistry();
    const ConsoleArgs args = {"ts", "2"};
    const ConsoleCommand& command = DebugConsole::commands[20];
    for (auto _ : state)
    {
        command.Invoke(args);
        benchmark::DoNotOptimize(g_Scale);
    }
    DebugConsole::commands.clear();
}
BENCHMARK(BM_ActionDirectly);
} // namespace
