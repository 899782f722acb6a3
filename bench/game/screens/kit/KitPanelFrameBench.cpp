// One frame of the shell on level0 (the game server of the run on
// 127.0.0.1, the sample data as scripts/run writes it) with the toolkit's
// check panel, against the same frames with the panel's root "UI Root"
// inactive, in one process. The counters give the heap allocations per
// frame of each: the engine heaps' (the memory manager's observer) and the
// C library's (wrapped malloc, calloc and realloc). The panel's steady
// frames allocate nothing: "panel allocations/frame", the run before's
// figure with the panel less the baseline's, stays 0 (the battle beside it
// allocates alike in both).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "Classes/RunReport.h"
#include "Classes/Zazav/WWWConnection.h"
#include "Classes/ZazavAppController.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"
#include "platform/scriptruntime/ScriptRuntime.h"

extern const char* const kSampleDataProgram;
extern const char* const kTableProgram;
extern const char* const kGameServerScript;

namespace
{
std::atomic<int64_t> g_Allocations{0};
}
extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* p, size_t size);
extern "C" void* __wrap_malloc(size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size);
}
extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_calloc(count, size);
}
extern "C" void* __wrap_realloc(void* p, size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_realloc(p, size);
}

namespace
{
// The engine's operator new and containers are served by its heaps.
void CountHeap(MemLabelIdentifier, size_t)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
}

ZazavAppController* g_Shell = nullptr;
bool g_Tried = false;
ZazavEngine::GameObject* g_PanelRoot = nullptr;
// Level0 is loaded and the panel laid out well before this.
constexpr int kWarmFrames = 300;
// The last run's allocations per frame with the panel, for the difference.
double g_WithPanel = -1;

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// The server runs in the background for at most five minutes; its port is
// its first line.
int StartServer(const std::string& root)
{
    const std::string portFile = root + "/port";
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

// The run's console lines would mix into the benchmark's table.
struct QuietStdout
{
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    int saved = -1;
};

bool Boot()
{
    if (g_Tried)
        return g_PanelRoot != nullptr;
    g_Tried = true;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("ZZ_RUN_SEED", "7", 1);
    char pattern[] = "/tmp/zz-bench-kit-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    const std::string root = pattern;
    const int port = StartServer(root);
    if (port == 0)
        return false;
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
    QuietStdout quiet;
    g_Shell->didFinishLaunchingWithOptions(app, std::make_shared<NSDictionary>());
    app.SendDidBecomeActive();
    HostRunLoop& loop = HostRunLoop::main();
    loop.Tick();
    g_Shell->callbackFramerateChange(60);
    g_Shell->zazavDisplayLink()->paused = false;
    for (int i = 0; i < kWarmFrames; ++i)
        loop.Tick();
    ZazavEngine::GameObject* panel = ZazavEngine::GameObject::Find(script::StringNew("UI Root"));
    g_PanelRoot = ZazavEngine::Object::op_Implicit(panel) ? panel : nullptr;
    return g_PanelRoot != nullptr;
}

void RunFrames(benchmark::State& state, bool panel)
{
    if (!Boot())
    {
        state.SkipWithError("the shell did not boot into level0 with the toolkit panel");
        return;
    }
    HostRunLoop& loop = HostRunLoop::main();
    int64_t allocations = 0;
    {
        QuietStdout quiet;
        g_PanelRoot->SetActive(panel);
        // The switch takes effect and the panel's first frame back is behind.
        for (int i = 0; i < 3; ++i)
            loop.Tick();
        MemoryManager::SetHeapAllocationObserver(&CountHeap);
        const int64_t before = g_Allocations.load();
        for (auto _ : state)
            loop.Tick();
        allocations = g_Allocations.load() - before;
        MemoryManager::SetHeapAllocationObserver(nullptr);
        g_PanelRoot->SetActive(true);
    }
    const double perFrame = double(allocations) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["allocations/frame"] = perFrame;
    if (panel)
        g_WithPanel = perFrame;
    else if (g_WithPanel >= 0)
        state.counters["panel allocations/frame"] = g_WithPanel - perFrame;
}

void BM_Level0FrameWithToolkitPanel(benchmark::State& state)
{
    RunFrames(state, true);
}

// The baseline: the same frames with the panel's root inactive.
void BM_BaselineLevel0FramePanelInactive(benchmark::State& state)
{
    RunFrames(state, false);
}

// Interleaved, so both see the same stretch of the run.
BENCHMARK(BM_Level0FrameWithToolkitPanel)->Iterations(240);
BENCHMARK(BM_BaselineLevel0FramePanelInactive)->Iterations(240);
BENCHMARK(BM_Level0FrameWithToolkitPanel)->Iterations(240);
BENCHMARK(BM_BaselineLevel0FramePanelInactive)->Iterations(240);
} // namespace
