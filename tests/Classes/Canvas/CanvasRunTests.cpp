// The run's canvas, set up as scripts/run sets it up: level0's overlay
// canvas "Hud" (sorting order 10) with "Badge" and "BadgeText", to which
// SampleHero hands a quad, the default UI material (on "UI/Default", so no
// error shader is ever asked for) and the white texture; the screen-point
// test finds the badge's centre inside it; the canvases update every frame
// and the run ends cleanly.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "tests/game/flow/root/GameServerChild.h"
#include "tests/support/scratch/ScratchFolder.h"

extern const char* const kShellProgram;
extern const char* const kSampleDataProgram;
extern const char* const kTableProgram;
extern const char* const kGameServerScript;

namespace
{
std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

struct ProgramRun
{
    int status = -1;
    std::string output;
};

ProgramRun RunShell(const std::string& command)
{
    ProgramRun run;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        run.output += buffer;
    const int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}
} // namespace

TEST(CanvasRun, TheHudCanvasCarriesTheBadgeAndTheRunEndsCleanly)
{
    ScratchFolder sandbox("zz-canvas-run");
    GameServerChild server(kGameServerScript, {});
    ASSERT_GT(server.port, 0);
    const std::string data = sandbox.File("Zazav.app/Data");
    const std::string scenario = sandbox.File("scenario.json");
    const ProgramRun written =
        RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " + Quote(kSampleDataProgram) + " --server " +
                 server.Root() + " " + Quote(data) + " " + Quote(scenario) + " >/dev/null && " + Quote(kTableProgram) +
                 " " + Quote(data) + " >/dev/null");
    ASSERT_EQ(written.status, 0) << written.output;
    const ProgramRun run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " ZZ_RUN_SERVER=" + server.Api() +
                                    " ZZ_RUN_SEED=7 LIBGL_ALWAYS_SOFTWARE=1 " + Quote(kShellProgram) +
                                    " -frames 120 -scenario " + Quote(scenario));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "SampleHero: canvas Hud root mode 0 sorting 10, badge 1 material\n"), 1u)
        << run.output;
    // Overlay, scale 1: the badge's world corner is its screen corner.
    EXPECT_EQ(Count(run.output, "SampleHero: the badge holds its centre (655, 729): yes, pixel-adjusted (655, 729)\n"),
              1u)
        << run.output;
    EXPECT_EQ(Count(run.output, "Internal-ErrorShader"), 0u) << run.output;
    EXPECT_EQ(Count(run.output, "Failed setting material"), 0u) << run.output;
}
