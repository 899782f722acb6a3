// One frame of the shell in the seeded sample battle (the game server of
// the run on 127.0.0.1, the sample data as scripts/run writes it, the
// direct start logging in there as the run's tests have it) with the
// six fighters drawn as their models, against the same frames with the
// models' presentation off (FighterModel::presentationOff: hidden and not
// posed), in one process. The counters give the heap allocations per frame
// of each: the engine heaps' (the memory manager's observer) and the C
// library's (wrapped malloc, calloc and realloc); BM_HostVsyncWithoutFrame
// gives the headless host's own share of them.
#include <benchmark/benchmark.h>

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "Classes/RunReport.h"
#include "Classes/Zazav/WWWConnection.h"
#include "Classes/ZazavAppController.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "engine-api/EngineApi.h"
#include "game/flow/battle/BattleSession.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "game/scene/models/FighterModel.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"

extern const char* const kSampleDataProgram;
extern const char* const kTableProgram;
extern const char* const kGameServerScript;

namespace
{
std::atomic<int64_t> g_Allocations{0};

// ZZ_BENCH_ALLOCATION_STACKS=N prints, after each benchmark, the N most
// frequent distinct stacks of its counted allocations with their counts (a
// lead for whoever finds a count above 0).
constexpr int kMaxStacks = 256;
constexpr int kStackDepth = 24;
struct Stack
{
    int depth;
    long count;
    void* frames[kStackDepth];
};
Stack g_Stacks[kMaxStacks];
int g_StackCount = 0;
std::atomic<int> g_StackWanted{0};
std::atomic_flag g_StackLock = ATOMIC_FLAG_INIT;
thread_local bool t_InStack = false;

void KeepStack()
{
    if (g_StackWanted.load(std::memory_order_relaxed) == 0 || t_InStack)
        return;
    t_InStack = true;
    void* frames[kStackDepth];
    const int depth = backtrace(frames, kStackDepth);
    while (g_StackLock.test_and_set(std::memory_order_acquire))
    {
    }
    int i = 0;
    while (i < g_StackCount && (g_Stacks[i].depth != depth ||
                                std::memcmp(g_Stacks[i].frames, frames, sizeof(void*) * size_t(depth)) != 0))
        ++i;
    if (i < g_StackCount)
        ++g_Stacks[i].count;
    else if (g_StackCount < kMaxStacks)
    {
        g_Stacks[i].depth = depth;
        g_Stacks[i].count = 1;
        std::memcpy(g_Stacks[i].frames, frames, sizeof(void*) * size_t(depth));
        ++g_StackCount;
    }
    g_StackLock.clear(std::memory_order_release);
    t_InStack = false;
}

void Count()
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    KeepStack();
}

void StartStacks()
{
    const char* wanted = std::getenv("ZZ_BENCH_ALLOCATION_STACKS");
    const int n = wanted != nullptr ? std::atoi(wanted) : 0;
    if (n > 0)
    {
        void* prime[1];
        backtrace(prime, 1);
    }
    g_StackCount = 0;
    g_StackWanted.store(n);
}

void PrintStacks(int fd)
{
    const int wanted = g_StackWanted.exchange(0);
    while (g_StackLock.test_and_set(std::memory_order_acquire))
    {
    }
    g_StackLock.clear(std::memory_order_release);
    std::sort(g_Stacks, g_Stacks + g_StackCount, [](const Stack& x, const Stack& y) { return x.count > y.count; });
    for (int i = 0; i < std::min(wanted, g_StackCount); ++i)
    {
        dprintf(fd, "allocation stack %d: %ld times\n", i, g_Stacks[i].count);
        backtrace_symbols_fd(g_Stacks[i].frames, g_Stacks[i].depth, fd);
    }
}
} // namespace
extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* p, size_t size);
extern "C" void* __wrap_malloc(size_t size)
{
    Count();
    return __real_malloc(size);
}
extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    Count();
    return __real_calloc(count, size);
}
extern "C" void* __wrap_realloc(void* p, size_t size)
{
    Count();
    return __real_realloc(p, size);
}
// The engine's operator new and containers are served by its heaps:
// counted through the memory manager's observer.
namespace
{
void CountHeap(MemLabelIdentifier, size_t)
{
    Count();
}
} // namespace

namespace
{
ZazavAppController* g_Shell = nullptr;
bool g_Tried = false;
// The battle is well past its set-up and countdown from here on.
constexpr int kWarmFrames = 480;

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// The server runs in the background for at most five minutes; its port is
// its first line.
int StartServer(const std::string& root)
{
    const std::string portFile = root + "/port";
    // Nothing of it holds the benchmark's output open.
    const std::string command = "(sleep 300 2>/dev/null | python3 " + Quote(kGameServerScript) +
                                " --lifetime 300 > " + Quote(portFile) + " 2>/dev/null &) >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return 0;
    for (int i = 0; i < 100; ++i)
    {
        if (FILE* f = std::fopen(portFile.c_str(), "r"))
        {
            int port = 0;
            const bool read = std::fscanf(f, "%d", &port) == 1;
            std::fclose(f);
            if (read && port > 0)
                return port;
        }
        usleep(50000);
    }
    return 0;
}

bool Boot()
{
    if (g_Tried)
        return g_Shell != nullptr;
    g_Tried = true;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("ZZ_RUN_SEED", "7", 1);
    char pattern[] = "/tmp/zz-bench-models-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    const std::string root = pattern;
    const int port = StartServer(root);
    if (port == 0)
        return false;
    // The direct start logs in there: without it the scene stays idle and
    // no battle runs.
    setenv("ZZ_RUN_SERVER", ("http://127.0.0.1:" + std::to_string(port) + "/game/api/").c_str(), 1);
    const std::string data = root + "/Zazav.app/Data";
    const std::string write = "mkdir -p " + Quote(root + "/Zazav.app") + " && " + Quote(kSampleDataProgram) +
                              " --server http://127.0.0.1:" + std::to_string(port) + "/ " + Quote(data) + " " +
                              Quote(root + "/scenario.json") + " >/dev/null && " + Quote(kTableProgram) + " " +
                              Quote(data) + " >/dev/null";
    if (std::system(write.c_str()) != 0)
        return false;
    SetSandboxRoot(root.c_str());
    InitShellEnvironment();
    InstallShellEntryPointTable();
    InstallWWWConnectionFunctionTable();
    static char program[] = "zazav";
    static char* argv[] = {program, nullptr};
    PlayerInitRuntime(1, argv);
    RegisterShellClasses();
    // The images and the run's controller, as the run program adds them.
    engine_api::AddEngineApiImageRegistrar();
    AddSampleGameImageRegistrar();
    zz::game::AddGameImageRegistrar();
    RegisterRunReportController();
    RegisterSystemClasses();
    UIApplication& app = UIApplication::sharedApplication();
    app.setDelegate(As<UIApplicationDelegate>(MakeHostObject(appDelegateClassName)));
    g_Shell = static_cast<ZazavAppController*>(app.delegate().get());
    // The run's console lines would mix into the benchmark's table.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    g_Shell->didFinishLaunchingWithOptions(app, std::make_shared<NSDictionary>());
    app.SendDidBecomeActive();
    HostRunLoop& loop = HostRunLoop::main();
    loop.Tick();
    g_Shell->callbackFramerateChange(60);
    g_Shell->zazavDisplayLink()->paused = false;
    for (int i = 0; i < kWarmFrames; ++i)
        loop.Tick();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    // Frames of an idle scene would measure nothing of the battle.
    if (zz::game::BattleSession::current == nullptr)
    {
        g_Shell = nullptr;
        return false;
    }
    return true;
}

void RunFrames(benchmark::State& state, bool presentationOff)
{
    if (!Boot())
    {
        state.SkipWithError("the shell did not boot into the battle");
        return;
    }
    zz::game::FighterModel::presentationOff = presentationOff;
    HostRunLoop& loop = HostRunLoop::main();
    // The run's progress lines would mix into the benchmark's table.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    loop.Tick(); // the switch takes effect
    StartStacks();
    MemoryManager::SetHeapAllocationObserver(&CountHeap);
    const int64_t before = g_Allocations.load();
    for (auto _ : state)
        loop.Tick();
    const int64_t allocations = g_Allocations.load() - before;
    MemoryManager::SetHeapAllocationObserver(nullptr);
    PrintStacks(2);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    state.counters["allocations/frame"] = double(allocations) / double(std::max<int64_t>(1, state.iterations()));
    zz::game::FighterModel::presentationOff = false;
}

void BM_BattleFrameWithModels(benchmark::State& state)
{
    RunFrames(state, false);
}

// The baseline: the same battle's frames, the models hidden and unposed.
void BM_BaselineBattleFrameModelsOff(benchmark::State& state)
{
    RunFrames(state, true);
}

// The headless host's own share of a vsync: the same ticks of the run loop
// with the shell's display link paused, so no engine frame runs (the host
// stands in for the system's run loop, whose allocations are not the
// engine's). A frame's engine allocations are the models' figure less this.
void BM_HostVsyncWithoutFrame(benchmark::State& state)
{
    if (!Boot())
    {
        state.SkipWithError("the shell did not boot into the battle");
        return;
    }
    HostRunLoop& loop = HostRunLoop::main();
    g_Shell->zazavDisplayLink()->paused = true;
    loop.Tick();
    MemoryManager::SetHeapAllocationObserver(&CountHeap);
    const int64_t before = g_Allocations.load();
    for (auto _ : state)
        loop.Tick();
    const int64_t allocations = g_Allocations.load() - before;
    MemoryManager::SetHeapAllocationObserver(nullptr);
    g_Shell->zazavDisplayLink()->paused = false;
    state.counters["allocations/frame"] = double(allocations) / double(std::max<int64_t>(1, state.iterations()));
}

// Interleaved, so both see the same stretch of the battle.
BENCHMARK(BM_BattleFrameWithModels)->Iterations(240);
BENCHMARK(BM_BaselineBattleFrameModelsOff)->Iterations(240);
BENCHMARK(BM_BattleFrameWithModels)->Iterations(240);
BENCHMARK(BM_BaselineBattleFrameModelsOff)->Iterations(240);
BENCHMARK(BM_HostVsyncWithoutFrame)->Iterations(60);
} // namespace
