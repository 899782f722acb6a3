// A typed console line (split, lower-cased, matched in a registry of 36)
// against calling the same command's action directly.
#include <benchmark/benchmark.h>

#include "game/tools/DebugConsole.h"

namespace
{
using namespace zz::game;

// Written by the timescale action and read through DoNotOptimize, which gives both command
// benchmarks a visible result.
float g_Scale = 0.0f;

// Builds 20 commands with two names each, then timescale, then 15 with one name each. It clears
// the list first because the benchmark library may call a benchmark function several times, and
// entries would otherwise pile up.
void FillRegistry()
{
    DebugConsole::commands.clear();
    for (int i = 0; i < 20; ++i)
        DebugConsole::commands.emplace_back(std::vector<std::string>{std::string("cmd").append(std::to_string(i)), std::string("c").append(std::to_string(i))},
                                            "", "", [](const ConsoleArgs&) {});
    // Must stay the 21st entry, since BM_ActionDirectly fetches it as commands[20]. The action
    // stores the number of arguments, not a parsed value, so the work behind the command stays
    // tiny.
    DebugConsole::commands.emplace_back(std::vector<std::string>{"timescale", "ts"}, "", "", [](const ConsoleArgs& a)
                                        { g_Scale = static_cast<float>(a.size()); });
    for (int i = 21; i < 36; ++i)
        DebugConsole::commands.emplace_back(std::vector<std::string>{std::string("cmd").append(std::to_string(i))}, "", "",
                                            [](const ConsoleArgs&) {});
}

void BM_ExecuteCommand(benchmark::State& state)
{
    FillRegistry();
    // Uses the second name of the command, in upper case, so that the lower-casing is part of the
    // measured work.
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
    // A reference into the vector: the registry must not change until the loop is over. With the
    // two arguments above, each Invoke sets g_Scale to 2.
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

#include "game/flow/GameTime.h"
#include "game/tools/SimulationDebugger.h"

namespace
{
// Treats the unit handle as a pointer to a std::string, so it may only be given addresses of
// strings such as those in g_Names. Apart from the name the fields are constants, which leaves
// little but copying to pay for in a capture.
class BenchProbe : public ISimUnitProbe
{
public:
    UnitSnapshot Capture(SimUnit unit) override
    {
        UnitSnapshot s;
        s.name = *static_cast<const std::string*>(unit);
        s.abilityText = "skills";
        s.position = FixedVector3::FromRaw(100, 200, 300);
        s.stateWord = 7;
        return s;
    }
};

// The addresses of these strings serve as unit handles, so the vector must not be resized while a
// recording runs.
std::vector<std::string> g_Names = {"unit-a", "unit-b", "unit-c", "unit-d", "unit-e", "unit-f"};

// Starts a fresh recording of the six names at tick 0. The debugger is given the address of the
// caller's probe, so each caller ends with Reset while its probe still exists.
void StartRecording(BenchProbe& probe)
{
    SimulationDebugger::Reset();
    SimulationDebugger::SetProbe(&probe);
    // Swallows warnings, so that printing them cannot disturb the timing.
    SimulationDebugger::warningSink = [](const std::string&) {};
    for (const std::string& name : g_Names)
        SimulationDebugger::AddUnit(&name);
    GameTime::GetSimTime().tick = 0;
    SimulationDebugger::Begin("bench", 1, 2);
}

// One captured tick of 6 units.
void BM_RecordTick6Units(benchmark::State& state)
{
    BenchProbe probe;
    StartRecording(probe);
    int32_t tick = 0;
    for (auto _ : state)
    {
        // The clock moves on before each recording, so the first recorded tick is 1 and no tick is
        // recorded twice.
        GameTime::GetSimTime().tick = ++tick;
        SimulationDebugger::RecordTick();
        // Drops the frames every 4096 ticks, at most 24,576 unit snapshots, to bound memory over
        // long runs. The timer is paused, so freeing them is not measured.
        if (tick % 4096 == 0)
        {
            state.PauseTiming();
            SimulationDebugger::frames.clear();
            state.ResumeTiming();
        }
    }
    SimulationDebugger::Reset();
}
BENCHMARK(BM_RecordTick6Units);

// Baseline: the same 6 snapshots' fields copied into an array per tick.
void BM_CopyFields6Units(benchmark::State& state)
{
    BenchProbe probe;
    std::vector<std::vector<UnitSnapshot>> rows;
    // Room for a full batch up front: the outer vector never reallocates in the timed part, and
    // clear() keeps its capacity for the next batch.
    rows.reserve(4096);
    for (auto _ : state)
    {
        std::vector<UnitSnapshot> row;
        for (const std::string& name : g_Names)
            row.push_back(probe.Capture(&name));
        rows.push_back(std::move(row));
        if (rows.size() == 4096)
        {
            state.PauseTiming();
            rows.clear();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_CopyFields6Units);

// The report of 3,600 frames of 6 units.
void BM_BuildReport3600(benchmark::State& state)
{
    BenchProbe probe;
    StartRecording(probe);
    // Records kHiddenTicks more than 3600, so that 3600 frames are left to report beyond the
    // hidden ones.
    for (int32_t tick = 1; tick <= 3600 + SimulationDebugger::kHiddenTicks; ++tick)
    {
        GameTime::GetSimTime().tick = tick;
        SimulationDebugger::RecordTick();
    }
    // Kept outside the loop because each report string is destroyed at the end of its iteration,
    // while the counter is set afterwards.
    size_t length = 0;
    for (auto _ : state)
    {
        const std::string report = SimulationDebugger::BuildReport(0, -1, -1, nullptr, nullptr, false);
        length = report.size();
        benchmark::DoNotOptimize(report.data());
    }
    state.counters["bytes"] = static_cast<double>(length);
    SimulationDebugger::Reset();
}
BENCHMARK(BM_BuildReport3600);

// Baseline: the same text appended into a std::string.
void BM_SameTextIntoString(benchmark::State& state)
{
    BenchProbe probe;
    StartRecording(probe);
    for (int32_t tick = 1; tick <= 3600 + SimulationDebugger::kHiddenTicks; ++tick)
    {
        GameTime::GetSimTime().tick = tick;
        SimulationDebugger::RecordTick();
    }
    const std::string text = SimulationDebugger::BuildReport(0, -1, -1, nullptr, nullptr, false);
    std::vector<std::string> lines;
    // Cuts the report into lines before timing starts, each keeping its line feed. "ab\ncd" gives
    // "ab\n" and then "cd", as a last line without a line feed runs to the end of the text. The
    // end is always past the start, so the loop finishes, and an empty text gives no lines.
    for (size_t start = 0; start < text.size();)
    {
        const size_t lf = text.find('\n', start);
        const size_t end = lf == std::string::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    for (auto _ : state)
    {
        std::string out;
        // Reserving first spares the appends any regrowth, as long as the text fits in
        // kReportCapacity.
        out.reserve(SimulationDebugger::kReportCapacity);
        for (const std::string& line : lines)
            out += line;
        benchmark::DoNotOptimize(out.data());
    }
    SimulationDebugger::Reset();
}
BENCHMARK(BM_SameTextIntoString);
} // namespace
