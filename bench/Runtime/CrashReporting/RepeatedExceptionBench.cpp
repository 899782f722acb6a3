// The log handler on an exception it has seen (fingerprint, lookup under
// the lock, count), against one SpookyHash of the message and the stack: the
// least a repeat can cost.
#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/CrashReporting/CrashReporter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Hash.h"

namespace
{
void Drop(const std::string&, const std::string&) {}

const std::string kMessage = "InvalidOperationException: SampleHero: the crash reporting check at frames 30 to 32";
const std::string kStack = std::string("SampleHero.Update () (at game/sample/SampleGame.cpp:90)\n") +
                           std::string(600, 's');

void BM_LogHandlerOnARepeat(benchmark::State& state)
{
    CrashReporter::SetReportSender(&Drop);
    CrashReporter reporter("http://127.0.0.1:1/crash", "bench");
    reporter.OnLogMessage(kMessage.c_str(), kStack.c_str(), kLogTypeException);
    int n = 0;
    for (auto _ : state)
    {
        reporter.OnLogMessage(kMessage.c_str(), kStack.c_str(), kLogTypeException);
        // Under the repeat limit: a flush now and then keeps it counting.
        if (++n == 9000)
        {
            state.PauseTiming();
            reporter.Flush();
            reporter.OnLogMessage(kMessage.c_str(), kStack.c_str(), kLogTypeException);
            n = 0;
            state.ResumeTiming();
        }
    }
    CrashReporter::SetReportSender(nullptr);
}
BENCHMARK(BM_LogHandlerOnARepeat);

void BM_Baseline_OneSpookyHash(benchmark::State& state)
{
    for (auto _ : state)
    {
        uint64_t a = 0, b = 0;
        ComputeHash128(kMessage.data(), kMessage.size(), &a, &b);
        uint64_t c = 0, d = 0;
        ComputeHash128(kStack.data(), kStack.size(), &c, &d);
        benchmark::DoNotOptimize(a ^ c);
    }
}
BENCHMARK(BM_Baseline_OneSpookyHash);
} // namespace
