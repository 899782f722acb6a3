// The run's battle through the battle camera: the shell on the sample data
// with the game's root against the run's game server, set up as scripts/run
// sets it up, a seeded battle presented as PNG frames. Before the battle
// the sample's orbit view shows the cube close up; from the countdown on
// the game root's overview, the framing view of the two active fighters,
// stands a few units behind and above them: each team's body covers a good
// part of the portrait frame and the cube is a patch off its centre (the
// fighters' models and the arena's ground are drawn by their own features). The camera manager's
// object is a root of its own (its DontDestroyOnLoad is not refused).
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/game/flow/root/GameServerChild.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleModels.h"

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

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    // Pixels within 8 of the colour in every channel.
    int Count(int r, int g, int b) const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += IsColor(At(x, y), r, g, b) ? 1 : 0;
        return n;
    }
    static bool IsColor(const uint8_t* p, int r, int g, int b)
    {
        return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
    }
};

bool ReadPng(const std::string& path, Frame& frame)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    frame.width = int(image.width);
    frame.height = int(image.height);
    frame.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, frame.rgba.data(), 0, nullptr) != 0;
}

// A team's pixels (its body colour, within 10 in every channel): how many,
// and the rows they span.
struct TeamPixels
{
    int count = 0, top = -1, bottom = -1;
};
TeamPixels CountTeam(const Frame& f, int side)
{
    TeamPixels t;
    const float* c = kSampleTeamColors[side];
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
        {
            const uint8_t* p = f.At(x, y);
            bool match = true;
            for (int k = 0; k < 3; ++k)
                match = match && std::abs(int(p[k]) - int(std::lround(c[k] * 255.0f))) < 10;
            if (!match)
                continue;
            ++t.count;
            t.top = t.top < 0 ? y : t.top;
            t.bottom = y;
        }
    return t;
}

// Three numbers after the text, "(x, y, z)".
bool ReadPoint(const std::string& text, const std::string& after, float (&p)[3])
{
    const size_t at = text.find(after);
    return at != std::string::npos &&
           std::sscanf(text.c_str() + at + after.size(), "(%f, %f, %f)", &p[0], &p[1], &p[2]) == 3;
}

// The sample cube: orange, red after the scenario's touch. The UI
// toolkit's check panel owns 40..160 × 720..840 of every level0 present
// (tools/sample-data/Level0Regions.md); its red swatch is not the cube.
int CubePixels(const Frame& f)
{
    int n = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
        {
            if (x >= 40 && x < 160 && y >= 720 && y < 840)
                continue;
            const uint8_t* p = f.At(x, y);
            n += Frame::IsColor(p, 255, 128, 0) || Frame::IsColor(p, 255, 0, 0) ? 1 : 0;
        }
    return n;
}

TEST(BattleCameraFrames, FromTheCountdownOnTheOverviewFramesTheArenaInsteadOfTheSampleView)
{
    ScratchFolder sandbox("zz-battle-frames");
    GameServerChild server(kGameServerScript, {});
    ASSERT_GT(server.port, 0);
    const std::string data = sandbox.File("Zazav.app/Data");
    const std::string scenario = sandbox.File("scenario.json");
    const ProgramRun written = RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " +
                                        Quote(kSampleDataProgram) + " --server " + server.Root() + " " + Quote(data) +
                                        " " + Quote(scenario) + " >/dev/null && " + Quote(kTableProgram) + " " +
                                        Quote(data) + " >/dev/null");
    ASSERT_EQ(written.status, 0) << written.output;

    // Vsync 2 is the sample's view; the countdown has begun by vsync 300.
    const std::vector<int> numbers = {2, 300, 900};
    const ProgramRun run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " ZZ_RUN_SERVER=" + server.Api() +
                                    " ZZ_RUN_SEED=7 LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG=" +
                                    Quote(sandbox.File("frame-%d.png")) + " ZZ_PRESENT_FRAMES=2,300,900 " +
                                    Quote(kShellProgram) + " -frames 960 -scenario " + Quote(scenario));
    ASSERT_EQ(run.status, 0) << run.output;
    // The camera manager keeps its own object across loads: a root now.
    EXPECT_EQ(run.output.find("on root GameObjects.\nSceneCameraManager:Awake()"), std::string::npos) << run.output;
    ASSERT_NE(run.output.find("LiveMatchSession: round started"), std::string::npos) << run.output;

    // The overview frames the two fighters (on z -2 or so, on the motor's
    // floor at y 1.1) from the sample framing's 9 to 16 units back, above
    // them; along x it stays between the game root's edges (the stage's
    // -10..10 widened for the portrait screen).
    float at[3] = {};
    ASSERT_TRUE(ReadPoint(run.output, "BattleCameras: the overview looks on from ", at)) << run.output;
    EXPECT_GT(at[1], 2.0f);
    EXPECT_LT(at[1], 10.0f);
    EXPECT_GT(at[2], -20.0f);
    EXPECT_LT(at[2], -9.0f);
    EXPECT_LT(std::abs(at[0]), 10.0f);

    std::vector<Frame> frames(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        ASSERT_TRUE(ReadPng(sandbox.File("frame-" + std::to_string(numbers[i]) + ".png"), frames[i])) << numbers[i];
    const int area = frames[0].width * frames[0].height;
    // The sample's view: the cube close up.
    EXPECT_GT(CubePixels(frames[0]), area / 50);
    // The battle's: the cube behind the arena, a patch away from the centre
    // (up to about 4,500 pixels as it turns; the sample's close-up shows
    // over 20,000).
    for (size_t i = 1; i < frames.size(); ++i)
    {
        const Frame& f = frames[i];
        EXPECT_LT(CubePixels(f), area / 100) << numbers[i];
        const uint8_t* centre = f.At(f.width / 2, f.height / 2);
        EXPECT_FALSE(Frame::IsColor(centre, 255, 128, 0) || Frame::IsColor(centre, 255, 0, 0)) << numbers[i];
        // Both fighters framed large: each team's body at least 0.1 % of the
        // frame and 5 % of its height (the far overview gave about 0.03 %
        // and 1.5 %), near the middle rows rather than at an edge.
        for (int side = 0; side < 2; ++side)
        {
            SCOPED_TRACE(side);
            const TeamPixels t = CountTeam(f, side);
            EXPECT_GT(t.count, area / 1000) << numbers[i];
            EXPECT_GT(t.bottom - t.top, f.height / 20) << numbers[i];
            EXPECT_GT(t.top, f.height / 4) << numbers[i];
            EXPECT_LT(t.bottom, f.height * 3 / 4) << numbers[i];
        }
    }
}
} // namespace
