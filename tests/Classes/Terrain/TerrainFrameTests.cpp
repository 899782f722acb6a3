// The sample terrain in the run, set up as scripts/run sets it up: level0's
// "TerrainView" (depth 1, clearing to magenta) fills its corner of the
// frame (normalized x 0.02 .. 0.28, y 0.52 .. 0.68: PNG 15 .. 210 x
// 427 .. 640 of the 750 x 1334 present) with the terrain's flat cyan, no
// clear colour showing, in the early and the battle's presents alike; its
// yellow grass billboards stand on the two detail patches ahead of the
// square, in front of the ground drawn after them, and the purple tree copy
// beside them sways in the spherical zone's wind: its pixels move between
// presents 300 and 330; the terrain's own mesh trees near the view's foot
// stand purple in its left third.

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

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

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    bool Same(int x, int y, int x2, int y2) const
    {
        const uint8_t *p = At(x, y), *q = At(x2, y2);
        return std::abs(p[0] - q[0]) < 8 && std::abs(p[1] - q[1]) < 8 && std::abs(p[2] - q[2]) < 8;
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

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

const int kViewX0 = 15, kViewY0 = 427, kViewX1 = 210, kViewY1 = 640;

bool Purple(const uint8_t* p)
{
    return p[0] > 100 && p[0] < 160 && p[1] < 60 && p[2] > 200;
}

void CountColours(const Frame& f, int& magenta, int& cyan, int& yellow, int& purple)
{
    magenta = cyan = yellow = purple = 0;
    for (int y = kViewY0 + 1; y < kViewY1 - 1; ++y)
        for (int x = kViewX0 + 1; x < kViewX1 - 1; ++x)
        {
            const uint8_t* p = f.At(x, y);
            magenta += p[0] > 200 && p[1] < 60 && p[2] > 200 ? 1 : 0;
            cyan += p[0] < 60 && p[1] > 200 && p[2] > 200 ? 1 : 0;
            yellow += p[0] > 200 && p[1] > 200 && p[2] < 60 ? 1 : 0;
            purple += Purple(p) ? 1 : 0;
        }
}

// Pixels of the view purple in one frame and not in the other.
int PurpleDifference(const Frame& a, const Frame& b)
{
    int n = 0;
    for (int y = kViewY0; y < kViewY1; ++y)
        for (int x = kViewX0; x < kViewX1; ++x)
            n += Purple(a.At(x, y)) != Purple(b.At(x, y)) ? 1 : 0;
    return n;
}

// Purple pixels of the view's left third, where only the terrain's mesh trees stand.
int LeftPurple(const Frame& f)
{
    int n = 0;
    for (int y = kViewY0 + 1; y < kViewY1 - 1; ++y)
        for (int x = kViewX0 + 1; x < kViewX0 + (kViewX1 - kViewX0) / 3; ++x)
            n += Purple(f.At(x, y)) ? 1 : 0;
    return n;
}
} // namespace

TEST(TerrainFrames, TheTerrainViewShowsTheTerrainAndNoClearColour)
{
    ScratchFolder sandbox("zz-terrain-frames");
    GameServerChild server(kGameServerScript, {});
    ASSERT_GT(server.port, 0);
    const std::string data = sandbox.File("Zazav.app/Data");
    const std::string scenario = sandbox.File("scenario.json");
    const ProgramRun written =
        RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " + Quote(kSampleDataProgram) + " --server " +
                 server.Root() + " " + Quote(data) + " " + Quote(scenario) + " >/dev/null && " + Quote(kTableProgram) +
                 " " + Quote(data) + " >/dev/null");
    ASSERT_EQ(written.status, 0) << written.output;
    const ProgramRun run =
        RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " ZZ_RUN_SERVER=" + server.Api() +
                 " ZZ_RUN_SEED=7 LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG=" + Quote(sandbox.File("frame-%d.png")) +
                 " ZZ_PRESENT_FRAMES=2,300,330 " + Quote(kShellProgram) + " -frames 500 -scenario " + Quote(scenario));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "Unable to find shaders used for the terrain engine"), 0u) << run.output;
    for (int present : {2, 300})
    {
        SCOPED_TRACE(present);
        Frame f;
        ASSERT_TRUE(ReadPng(sandbox.File("frame-" + std::to_string(present) + ".png"), f));
        ASSERT_EQ(f.width, 750);
        ASSERT_EQ(f.height, 1334);
        int magenta = 0, cyan = 0, yellow = 0, purple = 0;
        CountColours(f, magenta, cyan, yellow, purple);
        EXPECT_EQ(magenta, 0);
        EXPECT_GE(cyan, 15000);
        // 128 billboards of 1.5 x 1.5 some 30 units away: about 1900 pixels.
        EXPECT_GE(yellow, 1000);
        // The tree copy, a cube 6 on a side some 42 away: about 1000 pixels.
        EXPECT_GE(purple, 800);
        // Two of the terrain's own mesh trees, cubes 3 wide half in the
        // ground some 14 away: about 400 pixels.
        EXPECT_GE(LeftPurple(f), 250);
        // Beside the view the frame is not the terrain's.
        const uint8_t* outside = f.At(kViewX1 + 20, (kViewY0 + kViewY1) / 2);
        EXPECT_FALSE(outside[0] < 60 && outside[1] > 200 && outside[2] > 200);
    }
    // Half a second of wind later the tree's top stands elsewhere (its
    // phase turns 2 radians a second, the strength still rising).
    Frame at300, at330;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-300.png"), at300));
    ASSERT_TRUE(ReadPng(sandbox.File("frame-330.png"), at330));
    EXPECT_GE(PurpleDifference(at300, at330), 10);
}
