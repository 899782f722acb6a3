#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Classes/ZazavAppController.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "platform/clock/Clock.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"
#include "tools/sample-data/SampleData.h"

// One idle frame of the shell on the sample scene (a vsync: queue drain,
// display link, repaint, input preparation, the player's frame step) against
// its baseline, a direct PlayerLoop() on the same booted scene with the same
// 1/60 s of virtual time.

namespace
{
ZazavAppController* g_Shell = nullptr;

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

// Boots once for the process, as the run program does, and brings the
// display link to every vsync.
bool Boot()
{
    if (g_Shell != nullptr)
        return true;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    char pattern[] = "/tmp/zz-bench-shell-XXXXXX";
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

void BM_ShellIdleFrameThroughHost(benchmark::State& state)
{
    if (!Boot())
    {
        state.SkipWithError("the shell did not boot");
        return;
    }
    HostRunLoop& loop = HostRunLoop::main();
    g_Shell->zazavDisplayLink()->paused = false;
    for (auto _ : state)
        loop.Tick();
}
BENCHMARK(BM_ShellIdleFrameThroughHost);

void BM_BaselineDirectPlayerLoop(benchmark::State& state)
{
    if (!Boot())
    {
        state.SkipWithError("the shell did not boot");
        return;
    }
    HostRunLoop& loop = HostRunLoop::main();
    for (auto _ : state)
    {
        loop.AdvanceClock(1.0 / 60.0);
        PlayerLoop();
    }
}
BENCHMARK(BM_BaselineDirectPlayerLoop);
} // namespace
