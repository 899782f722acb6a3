#include "game/tools/battle/BattleReplay.h"

#include <cstdlib>
#include <filesystem>

#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "game/flow/root/DirectStart.h"
// RunBattle.h holds the controller by value of its pointer: the whole type.
#include "game/combat/autoinput/AutoInputController.h"
#include "game/flow/root/RunBattle.h"
#include "game/flow/root/RunSwitches.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "platform/clock/Clock.h"

namespace zz::game
{
void ReplayRootServices::Login(LoginCallback callback)
{
    // What the run's login handed over, in the order its answer does: the
    // start data (current entry, profile), then the callback without error.
    StartServices().LoadPlayerData(start.startData);
    loggedIn = true;
    callback(false);
}

void SetReplaySwitches(const StartFile& file, const std::string& hashFile)
{
    if (file.seed)
        setenv(RunSwitches::kSeedVariable, std::to_string(*file.seed).c_str(), 1);
    else
        unsetenv(RunSwitches::kSeedVariable);
    if (!hashFile.empty())
        setenv(RunSwitches::kHashFileVariable, hashFile.c_str(), 1);
    else
        unsetenv(RunSwitches::kHashFileVariable);
    // The replay writes no start file of its own.
    unsetenv(RunSwitches::kStartFileVariable);
}

BattleReplayResult RunBattleReplay(const BattleReplayOptions& options, const StartFile& file)
{
    BattleReplayResult result;
    const std::filesystem::path data = std::filesystem::absolute(options.dataFolder).lexically_normal();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(data / "level0", ec))
    {
        result.error = std::string(BattleReplayResult::kNoDataFolder) + options.dataFolder;
        return result;
    }
    const std::string dataPath = data.string();
    const std::string bundlePath = data.parent_path().string();
    const std::string managed = (data / "Managed").string();

    SetReplaySwitches(file, options.hashFile);
    // The headless host's clock: one vsync is 1/60 s, whatever the wall clock.
    static VirtualClock clock(0.0);
    SetPlatformClock(&clock);
    ReplayRootServices services(file);
    GameRoot::SetServices(&services);
    // The battle's end quits the run; here it ends the frames.
    bool ended = false;
    RunBattle::quit = [&ended] { ended = true; };

    engine_api::AddEngineApiImageRegistrar();
    AddSampleGameImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    bool booted = InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv);
    if (booted)
    {
        PlayerPreInitialize();
        booted = PlayerInitEngineNoGraphics(dataPath.c_str(), bundlePath.c_str()) && PlayerInitEngineGraphics() &&
                 LoadFirstScene();
    }
    if (!booted)
        result.error = std::string(BattleReplayResult::kBootFailed) + dataPath;
    else
    {
        SetBatchMode(true);
        bool started = false;
        for (; result.frames < options.maxFrames; ++result.frames)
        {
            if (!started && result.frames >= options.startFrames)
                break;
            clock.Advance(1.0 / 60.0);
            PlayerFrameStep();
            if (GameRoot::GetBattleSession() != nullptr)
                started = true;
            if (ended)
                break;
        }
        if (!services.LoggedIn())
            result.error = BattleReplayResult::kNoLogin;
        else if (!started)
            result.error = BattleReplayResult::kNoBattle;
        else if (!ended)
            result.error = BattleReplayResult::kNoEnd;
        else
        {
            result.line = RunBattle::lastLine;
            result.ok = true;
        }
    }
    // The scene's teardown disposes the session, which closes the hash file.
    PlayerCleanup();
    CleanupScriptingRuntime();
    PlayerPostCleanup();
    GameRoot::SetServices(nullptr);
    RunBattle::quit = nullptr;
    SetPlatformClock(nullptr);
    return result;
}
} // namespace zz::game
