#include "tools/battle/BattleHost.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ScriptingPlatformServices.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "platform/clock/Clock.h"
#include "tools/battle/BattleDownloads.h"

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
// A bundle folder of the replay's own whose "Data" links a data folder of
// another name; removed with the object (the link only, never the data).
struct ScratchBundle
{
    std::filesystem::path path;
    bool Make(const std::filesystem::path& data)
    {
        std::string name = (std::filesystem::temp_directory_path() / "zz-battle-bundle-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr)
            return false;
        path = name;
        std::error_code ec;
        std::filesystem::create_directory_symlink(data, path / "Data", ec);
        return !ec;
    }
    ~ScratchBundle()
    {
        if (path.empty())
            return;
        std::error_code ec;
        std::filesystem::remove(path / "Data", ec); // the link, not what it names
        std::filesystem::remove_all(path / "Library", ec);
        std::filesystem::remove(path, ec);
    }
};
} // namespace

int32_t FrameInterval(int32_t targetFrameRate)
{
    // The shell's clamp: none (below 1) is 30 frames a second, at most 60.
    const int32_t rate = targetFrameRate < 1 ? 30 : targetFrameRate > 60 ? 60 : targetFrameRate;
    const int32_t interval = static_cast<int32_t>(60.0f / static_cast<float>(rate));
    return interval < 1 ? 1 : interval;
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
    // Without the table files the battle cannot be set up: say so now, not
    // after the frames the start is allowed.
    const char* bundles = std::getenv("ZZ_TABLE_BUNDLES");
    const char* tables = bundles != nullptr && std::string(bundles) == "1" ? "TableBundles" : "TableData";
    if (!std::filesystem::exists(data / tables, ec))
    {
        result.error = std::string(BattleReplayResult::kNoTables) + tables + " in the data folder " +
                       options.dataFolder + " (zazav_tablegen writes them)";
        return result;
    }
    // The engine finds its data as the bundle's "Data" (Application.dataPath):
    // a folder of another name is reached through a bundle of the replay's
    // own that links it under that name.
    ScratchBundle scratch;
    std::filesystem::path bundle = data.parent_path();
    std::filesystem::path library = bundle.parent_path() / "Library";
    if (data.filename() != "Data")
    {
        if (!scratch.Make(data))
        {
            result.error = std::string(BattleReplayResult::kNoBundle) + options.dataFolder;
            return result;
        }
        bundle = scratch.path;
        library = scratch.path / "Library";
    }
    const std::string dataPath = (bundle / "Data").string();
    const std::string bundlePath = bundle.string();
    const std::string managed = (bundle / "Data" / "Managed").string();

    // The bundle around the data folder, wherever it is: the game reads its
    // data path, tables and launch context from there; the library beside it.
    ApplicationFolders folders;
    folders.bundle = bundlePath;
    folders.library = library.string();
    folders.caches = folders.library + "/Caches";
    SetApplicationFolders(folders);
    InstallPreferences();
    // The data folder's bundles (the sound bank, the models) load as the
    // run loads them; nothing goes to the network.
    InstallBattleDownloads();
    // The headless host's clock: one vsync is 1/60 s, whatever the wall clock.
    static VirtualClock clock(0.0);
    SetPlatformClock(&clock);
    BattleReplayGame game(file);
    game.Begin(options.hashFile);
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
        int32_t battleFrames = 0;
        // The frames come as the run's display link fires them: every
        // FrameInterval-th vsync. The automatic input pushes one word a frame,
        // so the ticks a frame steps decide the tick each word reaches.
        for (uint64_t vsync = 1; result.frames < options.maxFrames; ++vsync)
        {
            clock.Advance(1.0 / 60.0);
            if (vsync % static_cast<uint64_t>(FrameInterval(GetTargetFrameRate())) != 0)
                continue;
            if (!game.Started() && result.frames >= options.startFrames)
                break;
            game.BeforeFrame();
            PlayerFrameStep();
            ++result.frames;
            if (game.AfterFrame())
                break;
            if (game.Started() && options.onBattleFrame && options.onBattleFrame(++battleFrames))
            {
                result.stopped = true;
                break;
            }
        }
        game.Finish(result);
    }
    // The scene's teardown disposes the session, which closes the hash file.
    PlayerCleanup();
    CleanupScriptingRuntime();
    PlayerPostCleanup();
    game.End();
    RemoveBattleDownloads();
    SetPlatformClock(nullptr);
    SetApplicationFolders(ApplicationFolders());
    return result;
}

} // namespace zz::game
