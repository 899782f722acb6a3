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
#include "engine-api/Application.h"
#include "engine-api/AssetBundle.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/SceneManagement.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"
#include "tools/sample-data/SampleArenaScene.h"
#include "tools/sample-data/SampleData.h"

// The arena scene loaded from its own bundle (the bundle opened, the scene
// loaded from it until its root object exists, the bundle closed) against
// its baseline, the second scene of the app bundle loaded the same way.
// Both replace the scenes; between two arena loads, out of the timing, the
// other scene comes back and the bundle closes.

namespace
{
bool g_Booted = false;
std::string g_Streaming;

bool WriteSample(const std::string& data)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        SampleDataOptions options;
        options.secondScene = true;
        options.arenaBundles = true;
        std::string error;
        _exit(WriteSampleDataFolder(data, error, options) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Utf8(script::String* s)
{
    char* c = s ? script::StringToCString(s) : nullptr;
    std::string out = c ? c : "";
    std::free(c);
    return out;
}

bool Boot()
{
    if (g_Booted)
        return true;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    char pattern[] = "/tmp/zz-bench-scenes-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    std::string root = pattern;
    if (std::system(("mkdir -p '" + root + "/Zazav.app'").c_str()) != 0 || !WriteSample(root + "/Zazav.app/Data"))
        return false;
    engine_api::AddEngineApiImageRegistrar();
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
    auto* shell = static_cast<ZazavAppController*>(app.delegate().get());
    // The boot's console lines would mix into the benchmark's table.
    std::fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    shell->didFinishLaunchingWithOptions(app, std::make_shared<NSDictionary>());
    app.SendDidBecomeActive();
    for (int i = 0; i < 4; ++i)
        HostRunLoop::main().Tick();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    g_Streaming = Utf8(ZazavEngine::Application::get_streamingAssetsPath());
    g_Booted = playerReady;
    return g_Booted;
}

// Loads the scene and steps frames until its root object exists.
bool LoadUntilFound(const char* scene, const char* rootName)
{
    using namespace ZazavEngine::SceneManagement;
    SceneManager::LoadScene(script::StringNew(scene), LoadSceneMode::Single);
    for (int i = 0; i < 120; ++i)
    {
        HostRunLoop::main().Tick();
        if (ZazavEngine::Object::op_Implicit(ZazavEngine::GameObject::Find(script::StringNew(rootName))))
            return true;
    }
    return false;
}

void BM_ArenaSceneFromItsBundle(benchmark::State& state)
{
    if (!Boot())
    {
        state.SkipWithError("the shell did not boot");
        return;
    }
    const std::string path = g_Streaming + "/" + kSampleArenaSceneBundle + ".bundle";
    for (auto _ : state)
    {
        ZazavEngine::AssetBundle* bundle = ZazavEngine::AssetBundle::LoadFromFile(script::StringNew(path.c_str()));
        if (bundle == nullptr || !LoadUntilFound(kSampleArenaScene, kSampleArenaRootName))
        {
            state.SkipWithError("the arena did not load from its bundle");
            return;
        }
        // Out of the timing: the arena leaves for the other scene, then its
        // bundle closes, so the next open finds none of its files loaded.
        state.PauseTiming();
        LoadUntilFound("level1", kSampleSecondSceneObjectName);
        bundle->Unload(true);
        HostRunLoop::main().Tick();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ArenaSceneFromItsBundle);

void BM_BaselineSceneFromTheAppBundle(benchmark::State& state)
{
    if (!Boot())
    {
        state.SkipWithError("the shell did not boot");
        return;
    }
    for (auto _ : state)
        if (!LoadUntilFound("level1", kSampleSecondSceneObjectName))
        {
            state.SkipWithError("the second scene did not load");
            return;
        }
}
BENCHMARK(BM_BaselineSceneFromTheAppBundle);
} // namespace
