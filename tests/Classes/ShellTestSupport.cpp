/*
 * Prepares a sandbox, boots the shell inside the calling process and counts the notices sent
 * meanwhile. BootShellInChild registers Record before any entry step runs, so notices from launch,
 * activation and the ticks all land in the one process-wide list that CountNotices reads. Nothing
 * here empties that list.
 */
#include "tests/Classes/ShellTestSupport.h"

#include <cstdlib>

#include "Classes/ZazavAppController.h"
#include "Runtime/iOSPlatform/PlatformEvents.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"
#include "tests/support/player/ChildProcess.h"

namespace
{
void Record(const char* message, bool value)
{
    ShellNotices().emplace_back(message, value);
}
} // namespace

std::vector<std::pair<std::string, bool>>& ShellNotices()
{
    static std::vector<std::pair<std::string, bool>> notices;
    return notices;
}

int CountNotices(const char* message, bool value)
{
    int n = 0;
    for (const auto& notice : ShellNotices())
        n += notice.first == message && notice.second == value ? 1 : 0;
    return n;
}

bool MakeSampleSandbox(const ScratchFolder& folder)
{
    if (std::system(("mkdir -p '" + folder.File("Zazav.app") + "'").c_str()) != 0)
        return false;
    // Only the bundle folder is made above; Data itself is left to the child, and a status other
    // than 0 counts as not written.
    return WriteSampleInChild(folder.File("Zazav.app/Data")).status == 0;
}

void Ticks(int count)
{
    for (int i = 0; i < count; ++i)
        HostRunLoop::main().Tick();
}

ZazavAppController& BootShellInChild(const std::string& sandbox, int ticks)
{
    SetSandboxRoot(sandbox.c_str());
    SetApplicationNoticeObserver(&Record);
    InitShellEnvironment();
    InstallShellEntryPointTable();
    static char program[] = "zazav";
    static char* argv[] = {program, nullptr};
    PlayerInitRuntime(1, argv);
    RegisterShellClasses();
    RegisterSystemClasses();
    UIApplication& app = UIApplication::sharedApplication();
    app.setDelegate(As<UIApplicationDelegate>(MakeHostObject(appDelegateClassName)));
    // Unchecked cast: the class named by appDelegateClassName has to derive from
    // ZazavAppController.
    auto* controller = static_cast<ZazavAppController*>(app.delegate().get());
    controller->didFinishLaunchingWithOptions(app, std::make_shared<NSDictionary>());
    app.SendDidBecomeActive();
    Ticks(ticks);
    return *controller;
}
