// The process entry: the shell's start-up before UIKit, then the
// application's run loop under the delegate class the overrides chose.
//   zazav [-frames N] [-scenario events.json] [engine switches...]
// The bundle is <sandbox>/Zazav.app; its "Data" folder is booted.

#include <csignal>
#include <cstdio>

#include "Classes/Zazav/WWWConnection.h"
#include "Classes/RunReport.h"
#include "Classes/ZazavAppController.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "engine-api/EngineApi.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"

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
} // namespace

int main(int argc, char** argv)
{
    InitShellEnvironment();
    InstallShellEntryPointTable();
    InstallWWWConnectionFunctionTable();
    PlayerInitRuntime(argc, argv);
    RegisterStaticModules();
    NSLog("constant data at %p", static_cast<const void*>(kConstantData));
    ResetInputFeatureSwitches();
    std::signal(SIGPIPE, SIG_IGN);
    RegisterShellClasses();
    // The engine API image is known before the script runtime starts at launch.
    engine_api::AddEngineApiImageRegistrar();
    AddSampleGameImageRegistrar();
    zz::game::AddGameImageRegistrar();
    RegisterAppDelegateOverrides();
    int status = UIApplicationMain(argc, argv, nullptr, appDelegateClassName.c_str());
    PlayerExitProcess(status);
}
