#include "game/tools/battle/BattleReplay.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ScriptingPlatformServices.h"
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
#include "game/shared/ComponentLookup.h"
#include "platform/clock/Clock.h"

namespace zz::game
{
namespace
{
// The preference store of the replay: kept for the process only, so every
// replay starts from none, whatever an earlier run kept.
struct Preference
{
    int kind = 0; // 1 int, 2 float, 3 string
    int32_t i = 0;
    float f = 0.0f;
    std::string s;
};
std::map<std::string, Preference>& Preferences()
{
    static std::map<std::string, Preference> store;
    return store;
}
const Preference* FindPreference(const char* key, int kind)
{
    auto it = Preferences().find(key != nullptr ? key : "");
    return it != Preferences().end() && it->second.kind == kind ? &it->second : nullptr;
}

void InstallPreferences()
{
    ScriptingPlatformServices s = GetScriptingPlatformServices();
    s.prefsSetInt = [](const char* key, int32_t value)
    {
        Preferences()[key != nullptr ? key : ""] = Preference{1, value, 0.0f, {}};
        return true;
    };
    s.prefsSetFloat = [](const char* key, float value)
    {
        Preferences()[key != nullptr ? key : ""] = Preference{2, 0, value, {}};
        return true;
    };
    s.prefsSetString = [](const char* key, const char* value)
    {
        Preferences()[key != nullptr ? key : ""] = Preference{3, 0, 0.0f, value != nullptr ? value : ""};
        return true;
    };
    s.prefsGetInt = [](const char* key, int32_t defaultValue)
    {
        const Preference* p = FindPreference(key, 1);
        return p != nullptr ? p->i : defaultValue;
    };
    s.prefsGetFloat = [](const char* key, float defaultValue)
    {
        const Preference* p = FindPreference(key, 2);
        return p != nullptr ? p->f : defaultValue;
    };
    s.prefsGetString = [](const char* key, const char* defaultValue)
    {
        const Preference* p = FindPreference(key, 3);
        return p != nullptr ? p->s : std::string(defaultValue != nullptr ? defaultValue : "");
    };
    s.prefsHasKey = [](const char* key) { return Preferences().count(key != nullptr ? key : "") != 0; };
    s.prefsDeleteKey = [](const char* key) { Preferences().erase(key != nullptr ? key : ""); };
    s.prefsDeleteAll = [] { Preferences().clear(); };
    s.prefsSync = [] {};
    InstallScriptingPlatformServices(s);
}
} // namespace

void ReplayRootServices::Login(LoginCallback callback)
{
    pending = std::move(callback);
}

bool ReplayRootServices::Answer()
{
    if (!pending)
        return false;
    LoginCallback callback = std::move(pending);
    pending = nullptr;
    loggedIn = true;
    // What the run's login handed over, in the order its answer does: the
    // start data (current entry, profile), then the callback without error.
    try
    {
        StartServices().LoadPlayerData(start.startData);
        callback(false);
    }
    catch (const script::ManagedException& e)
    {
        script::String* message = e.object != nullptr ? script::ExceptionGetMessage(e.object) : nullptr;
        std::fprintf(stderr, "%s%s\n", kAnswerError,
                     message != nullptr ? lookup_detail::Utf8(message).c_str() : "a managed exception");
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s%s\n", kAnswerError, e.what());
    }
    return true;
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

    // The bundle around the data folder, wherever it is: the game reads its
    // data path, tables and launch context from there; the library beside it.
    ApplicationFolders folders;
    folders.bundle = bundlePath;
    folders.library = (data.parent_path().parent_path() / "Library").string();
    folders.caches = folders.library + "/Caches";
    SetApplicationFolders(folders);
    SetReplaySwitches(file, options.hashFile);
    InstallPreferences();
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
            services.Answer();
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
    SetApplicationFolders(ApplicationFolders());
    return result;
}
} // namespace zz::game
