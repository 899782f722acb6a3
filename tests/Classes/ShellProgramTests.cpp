// The run program end to end: the real process entry on a sandbox, its
// output and exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_SHELL_PROGRAM;

namespace
{
struct ProgramResult
{
    int status = -1;
    std::string output;
};

// `root` replaces the sandbox as ZZ_SANDBOX_ROOT; `cwd` is the working folder.
ProgramResult RunProgram(const ScratchFolder& sandbox, const std::string& arguments, const std::string& env = "",
                         const std::string& root = "", const std::string& cwd = "")
{
    std::string command = (cwd.empty() ? "" : "cd '" + cwd + "' && ") + "ZZ_SANDBOX_ROOT='" +
                          (root.empty() ? sandbox.Path() : root) + "' LIBGL_ALWAYS_SOFTWARE=1 " + env + " '" +
                          ZZ_SHELL_PROGRAM + "' " + arguments + " 2>&1";
    ProgramResult r;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return r;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        r.output += buffer;
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

size_t Position(const std::string& text, const std::string& part)
{
    return text.find(part);
}
} // namespace

TEST(ShellProgram, RunsTheLifeCycleAroundTheFrames)
{
    ScratchFolder sandbox("zz-shell");
    ASSERT_TRUE(MakeSampleSandbox(sandbox));
    ProgramResult r = RunProgram(sandbox, "-frames 40");
    ASSERT_EQ(r.status, 0) << r.output;
    // level0: the scene table (10), the humanoid (3), the 2D sample (4) and its joints and effectors (11),
    // the canvases (5), the walkers (4), the terrain with its crate and its view (3), the text (3) and the
    // network marker with its view (2).
    const char* order[] = {"-> applicationDidFinishLaunching()\n", "-> applicationDidBecomeActive()\n",
                           "Initialize engine version", "player: scene \"level0\" has 61 game object(s)",
                           "player: vsync 40 of 40, 21 frame(s)", "-> applicationWillResignActive()\n",
                           "-> applicationWillTerminate()\n", "player: shut down cleanly"};
    size_t at = 0;
    for (const char* part : order)
    {
        size_t found = r.output.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part << "\n" << r.output;
        at = found;
    }
    EXPECT_EQ(CountOccurrences(r.output, "-> applicationDidBecomeActive()"), 1u);
    // One line per step: the load details wait for -verbose, and plain
    // messages carry no source location.
    for (const char* detail : {"player: manager slot", "Script fields of", "GL_EXT_", "constant data at"})
        EXPECT_EQ(Position(r.output, detail), std::string::npos) << detail << "\n" << r.output;
    const size_t awake = Position(r.output, "SampleHero.Awake");
    ASSERT_NE(awake, std::string::npos) << r.output;
    EXPECT_EQ(r.output.compare(r.output.find('\n', awake) + 1, 10, "SampleHero"), 0) << r.output;
    // A clean run: the display's surfaces go after the device left them, and
    // log locations name files as the tree does.
    EXPECT_EQ(Position(r.output, "RenderTexture warning"), std::string::npos) << r.output;
    EXPECT_EQ(Position(r.output, ".unity/"), std::string::npos) << r.output;
    EXPECT_EQ(Position(r.output, "Filename: ../"), std::string::npos) << r.output;
}

TEST(ShellProgram, ScriptedResignAndActivation)
{
    ScratchFolder sandbox("zz-shell");
    ASSERT_TRUE(MakeSampleSandbox(sandbox));
    std::string scenario = sandbox.File("events.json");
    std::FILE* f = std::fopen(scenario.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(R"({"events": [{"tick": 10, "type": "resign"}, {"tick": 20, "type": "activate"}]})", f);
    std::fclose(f);
    ProgramResult r = RunProgram(sandbox, "-frames 30 -scenario '" + scenario + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(CountOccurrences(r.output, "-> applicationWillResignActive()"), 2u) << r.output;
    EXPECT_EQ(CountOccurrences(r.output, "-> applicationDidBecomeActive()"), 2u) << r.output;
}

TEST(ShellProgram, StartupFailuresEndWithStatusOne)
{
    ScratchFolder sandbox("zz-shell");
    ASSERT_TRUE(MakeSampleSandbox(sandbox));
    ASSERT_EQ(std::remove(sandbox.File("Zazav.app/Data/globalgamemanagers").c_str()), 0);
    ProgramResult r = RunProgram(sandbox, "-frames 5");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("   engine intialization failed\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("-> applicationDidBecomeActive()"), std::string::npos);

    ProgramResult bad = RunProgram(sandbox, "-frames 5 -scenario /nonexistent.json");
    EXPECT_EQ(bad.status, 1) << bad.output;
}

// Switches and a sandbox the program cannot use end it before the engine
// starts, with one line; a first scene that fails ends a run with status 1.
TEST(ShellProgram, RefusesWhatItCannotHonour)
{
    ScratchFolder sandbox("zz-shell");
    for (const char* value : {"abc", "-5", "999999999999"})
    {
        ProgramResult r = RunProgram(sandbox, std::string("-frames ") + value);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_EQ(r.output, std::string("zazav: -frames: \"") + value +
                                "\" is not a whole number from 0 to 2147483647\n");
    }
    // A run seed that cannot be fixed would give a battle that does not
    // replay: refused before anything starts, as a bad switch is.
    for (const char* value : {"abc", "4294967296", "-2147483649", "+5", "12 "})
    {
        ProgramResult r = RunProgram(sandbox, "-frames 1", std::string("ZZ_RUN_SEED='") + value + "'");
        EXPECT_EQ(r.status, 2) << value << "\n" << r.output;
        EXPECT_EQ(r.output, std::string("zazav: ZZ_RUN_SEED: \"") + value +
                                "\" is not a 32-bit integer (-2147483648 to 4294967295): the battle would not replay\n");
    }
    ProgramResult help = RunProgram(sandbox, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("-frames N"), std::string::npos) << help.output;
    EXPECT_EQ(RunProgram(sandbox, "-h").output, help.output);

    // No data folder: named as such, not as a damaged manager file.
    ProgramResult none = RunProgram(sandbox, "-frames 1");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.output, "zazav: no data folder at " + sandbox.Path() + "/Zazav.app/Data\n");
    ProgramResult noRoot = RunProgram(sandbox, "-frames 1", "", sandbox.Path() + "/absent");
    EXPECT_EQ(noRoot.status, 1);
    EXPECT_NE(noRoot.output.find("(the sandbox root " + sandbox.Path() + "/absent does not exist)"),
              std::string::npos)
        << noRoot.output;
}

TEST(ShellProgram, RelativeRootUnknownSwitchesAndAFailedFirstScene)
{
    ScratchFolder sandbox("zz-shell");
    ASSERT_TRUE(MakeSampleSandbox(sandbox));
    // A relative root is taken from the working folder.
    const std::string parent = sandbox.Path().substr(0, sandbox.Path().rfind('/'));
    const std::string name = sandbox.Path().substr(parent.size() + 1);
    ProgramResult r = RunProgram(sandbox, "-frames 4 -bogus -also", "", name, parent);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("zazav: ignoring unknown switches: -bogus -also\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("constant data at 0x"), std::string::npos);

    ASSERT_EQ(std::remove(sandbox.File("Zazav.app/Data/level0").c_str()), 0);
    ProgramResult failed = RunProgram(sandbox, "-frames 4");
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_NE(failed.output.find("Failed to load the first scene \"level0\""), std::string::npos) << failed.output;
    EXPECT_NE(failed.output.find("-> applicationWillTerminate()"), std::string::npos);
}

// -verbose, or ZZ_VERBOSE=1, adds the load details to the steps: each
// manager, the scene's tree, the script fields and the driver's extensions.
TEST(ShellProgram, VerboseAddsTheLoadDetails)
{
    ScratchFolder sandbox("zz-shell");
    ASSERT_TRUE(MakeSampleSandbox(sandbox));
    for (const auto& [arguments, env] : {std::pair<const char*, const char*>{"-frames 2 -verbose", ""},
                                         {"-frames 2", "ZZ_VERBOSE=1"}})
    {
        ProgramResult r = RunProgram(sandbox, arguments, env);
        ASSERT_EQ(r.status, 0) << r.output;
        for (const char* detail : {"constant data at 0x", "player: manager slot 0: PlayerSettings",
                                   "player:     Player\n", "Script fields of 'Player' (SampleHero):\n", "GL_EXT_"})
            EXPECT_NE(Position(r.output, detail), std::string::npos) << env << " " << detail << "\n" << r.output;
        // The sample script's references into its scene.
        EXPECT_NE(Position(r.output, "  view = Camera (ZazavEngine.Camera)\n  children = [2: Camera "
                                     "(ZazavEngine.Transform), Weapon (ZazavEngine.Transform)]\n"),
                  std::string::npos)
            << r.output;
    }
    // Any other value is not a request.
    EXPECT_EQ(Position(RunProgram(sandbox, "-frames 2", "ZZ_VERBOSE=0").output, "Script fields of"), std::string::npos);
}
