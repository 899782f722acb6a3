// The process entry: the shell's start-up before UIKit, then the
// application's run loop under the delegate class the overrides chose.
//   zazav [-frames N] [-scenario events.json] [-window [-window-scale F]]
//         [-verbose] [engine switches...]
// The bundle is <sandbox>/Zazav.app; its "Data" folder is booted. The
// switches are checked before anything starts (ShellCommandLine.h).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "Classes/ShellCommandLine.h"

#include "Classes/Zazav/WWWConnection.h"
#include "Classes/HostKeyCodes.h"
#include "Classes/RunReport.h"
#include "Classes/ZazavAppController.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Logging/VerboseLog.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "engine-api/EngineApi.h"
#include "engine-api/UI/UIImage.h"
#include "game/flow/battle/SnapshotCheck.h"
#include "game/flow/root/RunSwitches.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/window/WindowHost.h"

namespace
{
const char kConstantData[] = "zazav";

// Nothing is registered statically in this system.
void RegisterStaticModules() {}

// The delegate overrides, in the order the program lists them: the last one
// wins.
void RegisterAppDelegateOverrides()
{
    RegisterRunReportController();
}

// ZZ_SNAPSHOT_ROUNDTRIP=1: a tick whose snapshot did not restore it fails
// the run (status 1), however the run ends.
int RunChecksStatus()
{
    const std::string failed = zz::game::SnapshotRoundTrip::FailureLine();
    if (failed.empty())
        return 0;
    std::fprintf(stderr, "zazav: %s\n", failed.c_str());
    return 1;
}

// Switches and the sandbox are outside input: a value the program cannot
// honour ends it here with one line (status 2), a missing data folder is
// named as such (status 1), before any engine start-up.
ShellCommandLine CheckCommandLine(int argc, char** argv)
{
    ShellCommandLine line = ParseShellCommandLine(argc, argv);
    if (!line.error.empty())
    {
        std::fprintf(stderr, "zazav: %s\n", line.error.c_str());
        std::exit(2);
    }
    // A run whose seed cannot be fixed would not replay.
    if (const std::string seed = zz::game::RunSwitches::SeedVariableError(
            std::getenv(zz::game::RunSwitches::kSeedVariable));
        !seed.empty())
    {
        std::fprintf(stderr, "zazav: %s\n", seed.c_str());
        std::exit(2);
    }
    // -window without a display ends here, before anything else is read.
    if (line.window && !HasDesktopDisplay())
    {
        std::fprintf(stderr, "zazav: %s\n", kWindowNeedsDisplayMessage);
        std::exit(2);
    }
    if (line.help)
    {
        std::fputs(ShellCommandLineHelp(), stdout);
        std::exit(0);
    }
    const std::string warning = UnknownSwitchesWarning(line);
    if (!warning.empty())
        std::fprintf(stderr, "%s\n", warning.c_str());
    char buffer[4096];
    const char* cwd = getcwd(buffer, sizeof(buffer));
    const char* env = std::getenv("ZZ_SANDBOX_ROOT");
    if (env != nullptr && env[0] != '\0' && env[0] != '/')
        SetSandboxRoot(AbsoluteSandboxRoot(env, cwd != nullptr ? cwd : ".").c_str());
    const std::string missing = MissingDataFolderMessage(GetSandboxRoot());
    if (!missing.empty())
    {
        std::fprintf(stderr, "zazav: %s\n", missing.c_str());
        std::exit(1);
    }
    return line;
}

// -window: the desktop window paces the ticks and shows the frames; the run
// goes on until it closes unless -frames is given. No display, or none that
// opens, ends the program here (status 2), before the engine starts.
std::unique_ptr<WindowHost> g_Window;

void OpenWindowIfAsked(const ShellCommandLine& line)
{
    if (!line.window)
        return;
    std::string error;
    g_Window = WindowHost::Open(line.windowScale, error);
    if (g_Window == nullptr)
    {
        std::fprintf(stderr, "zazav: -window: no window could be opened (%s)\n", error.c_str());
        std::exit(2);
    }
    g_Window->SetTitleSource([] {
        const PlayerSettings* settings = GetPlayerSettingsIfExists();
        return settings != nullptr ? std::string(settings->productName.c_str()) : std::string();
    });
    g_Window->Install();
    ConnectHostKeyCodesToInput();
}
} // namespace

int main(int argc, char** argv)
{
    const ShellCommandLine line = CheckCommandLine(argc, argv);
    OpenWindowIfAsked(line);
    InitShellEnvironment();
    InstallShellEntryPointTable();
    InstallWWWConnectionFunctionTable();
    PlayerInitRuntime(argc, argv);
    RegisterStaticModules();
    // -verbose or ZZ_VERBOSE=1: the load details, the script fields and the
    // driver's extensions besides the steps of the run.
    const char* verboseEnv = std::getenv("ZZ_VERBOSE");
    const bool verbose = line.verbose || (verboseEnv != nullptr && std::strcmp(verboseEnv, "1") == 0);
    SetVerboseLogging(verbose);
    if (verbose)
        NSLog("constant data at %p", static_cast<const void*>(kConstantData));
    ResetInputFeatureSwitches();
    std::signal(SIGPIPE, SIG_IGN);
    RegisterShellClasses();
    // The engine API image is known before the script runtime starts at launch.
    engine_api::AddEngineApiImageRegistrar();
    ZazavEngine::UI::AddUIImageRegistrar();
    AddSampleGameImageRegistrar();
    zz::game::AddGameImageRegistrar();
    RegisterAppDelegateOverrides();
    SetRunQuitStatusCheck(&RunChecksStatus);
    int status = UIApplicationMain(argc, argv, nullptr, appDelegateClassName.c_str());
    // The frames ran on an empty scene: the run did not do what was asked.
    if (status == 0 && FirstSceneLoadFailed())
        status = 1;
    if (status == 0)
        status = RunChecksStatus();
    g_Window.reset();
    PlayerExitProcess(status);
}
