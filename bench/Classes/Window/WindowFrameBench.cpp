#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Classes/ZazavAppController.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"
#include "platform/window/WindowHost.h"
#include "tools/sample-data/SampleData.h"

// One vsync of the windowed run on the sample scene at every-vsync frames:
// the host's tick (queue, events, display link, the engine's frame and its
// present's read-back), the frame into the window's texture and the window
// shown; against its baseline, the same tick on the headless host. Its time
// is the frame time the windowed mode must keep under 1/60 s (16.7 ms) on
// two cores (taskset -c 0,1). SDL's dummy video driver stands in when
// there is no display.

namespace
{
ZazavAppController* g_Shell = nullptr;
std::unique_ptr<WindowHost> g_Window;

bool WriteSample(const std::string& data)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        std::string error;
        _exit(WriteSampleDataFolder(data, error) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Boot()
{
    if (g_Shell != nullptr)
        return true;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    if (!HasDesktopDisplay())
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    g_Window = WindowHost::Open(2.0f, error);
    if (g_Window == nullptr)
        return false;
    char pattern[] = "/tmp/zz-bench-window-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    std::string root = pattern;
    if (std::system(("mkdir -p '" + root + "/Zazav.app'").c_str()) != 0 || !WriteSample(root + "/Zazav.app/Data"))
        return false;
    SetSandboxRoot(root.c_str());
    InitShellEnvironment();
    InstallShellEntryPointTable();
    static char program[] = "zazav";
    static char* argv[] = {program, nullptr};
    PlayerInitRuntime(1, argv);
    RegisterShellClasses();
    RegisterSystemClasses();
    UIApplication& app = UIApplication::sharedApplication();
    app.setDelegate(As<UIApplicationDelegate>(MakeHostObject(appDelegateClassName)));
    g_Shell = static_cast<ZazavAppController*>(app.delegate().get());
    // The boot's console lines would mix into the benchmark's table.
    std::fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    g_Shell->didFinishLaunchingWithOptions(app, std::make_shared<NSDictionary>());
    app.SendDidBecomeActive();
    HostRunLoop::main().Tick();
    g_Shell->callbackFramerateChange(60);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    std::system(("rm -rf '" + root + "'").c_str());
    return playerReady;
}

void BM_WindowedVsyncOnTheSampleScene(benchmark::State& state)
{
    if (!Boot())
    {
        state.SkipWithError("the shell or the window did not start");
        return;
    }
    HostRunLoop& loop = HostRunLoop::main();
    g_Window->Install();
    const int shown = g_Window->Window().FramesShown();
    for (auto _ : state)
    {
        loop.Tick();
        g_Window->AfterVsync(loop);
    }
    SetHostPresentObserver(nullptr, nullptr);
    SetHostFrameDriver(nullptr);
    state.counters["shown"] = double(g_Window->Window().FramesShown() - shown) / double(state.iterations());
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowedVsyncOnTheSampleScene)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BaselineHeadlessVsyncOnTheSampleScene(benchmark::State& state)
{
    if (!Boot())
    {
        state.SkipWithError("the shell or the window did not start");
        return;
    }
    HostRunLoop& loop = HostRunLoop::main();
    for (auto _ : state)
        loop.Tick();
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BaselineHeadlessVsyncOnTheSampleScene)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
