#include "tests/game/flow/FlowWorld.h"

#include <stdlib.h>

#include <filesystem>

#include "Runtime/iOSPlatform/PlayerPrefsScripting.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"

namespace flow_test
{
void FlowWorld::SetUp()
{
    GameTestWorld::SetUp();
    time.emplace(&clock, true);
    SetTimeManager(&*time);
    // The first frame after a reset does not advance time and the next one
    // takes the nominal step; from then on time follows the clock exactly.
    Frame(0.0);
    Frame(0.02);
    char pattern[] = "/tmp/zz-game-flow-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    sandbox = pattern;
    previousSandbox = GetSandboxRoot();
    SetSandboxRoot(sandbox.c_str());
    UserDefaultsReload();
    InstallScriptingPlatformServicesIPhone();
    zz::game::EventBus::Reset();
    zz::game::GameTime::GetSimTime().SetPaused(false);
    zz::game::GameTime::GetGameClock().SetPaused(false);
    zz::game::TimeUtil::DisallowTimeScale();
}

void FlowWorld::TearDown()
{
    zz::game::EventBus::Reset();
    SetSandboxRoot(previousSandbox.c_str());
    UserDefaultsReload();
    std::error_code ignored;
    std::filesystem::remove_all(sandbox, ignored);
    SetTimeManager(nullptr);
    time.reset();
    GameTestWorld::TearDown();
}

void FlowWorld::Frame(double dt)
{
    clock.Advance(dt);
    time->Update();
}
} // namespace flow_test
