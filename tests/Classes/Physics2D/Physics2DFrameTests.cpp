// The sample's 2D bodies in the run, set up as scripts/run sets it up: the
// thin "Box2D" falls onto the static edge "Ground2D", says so once through
// its script, lies still above the edge in its own corner of the frame
// (level0's "Camera2D": PNG 562 .. 712 x 60 .. 260 of the 750 x 1334 present,
// its own clear colour), and the scenario's third finger on it (vsync 640)
// reaches the script as OnMouseDown through the camera's 2D ray.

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

// The 2D camera's corner and the rows the box and the edge take there: the
// view is 4 units high over 200 rows with the edge one unit below its
// centre (row 210), the box 0.5 units (25 rows) resting on it.
const int kViewX0 = 562, kViewY0 = 60, kViewX1 = 712, kViewY1 = 260;
const int kCentreX = (kViewX0 + kViewX1) / 2;
const int kEdgeRow = 210;
} // namespace

TEST(Physics2DFrames, TheBoxLandsOnceRestsAboveTheEdgeAndTakesTheTouch)
{
    ScratchFolder sandbox("zz-physics2d-frames");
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
                 " ZZ_PRESENT_FRAMES=200,300 " + Quote(kShellProgram) + " -frames 700 -scenario " + Quote(scenario));
    ASSERT_EQ(run.status, 0) << run.output;
    // One landing (the capsule lands too, but has no script), one press.
    EXPECT_EQ(Count(run.output, "SampleHero: OnCollisionEnter2D Ground2D\n"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "SampleHero: OnCollisionEnter2D"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "SampleHero: OnMouseDown Box2D\n"), 1u) << run.output;
    // The same run carries the sample terrain's check (SampleTerrain.h): the
    // crate dropped on the terrain's square lies on it at frame 300.
    EXPECT_EQ(Count(run.output, "SampleHero: the terrain crate rests at y 8.5\n"), 1u) << run.output;
    // And the navigation walkers' (SampleNavMesh.h): "WalkerA" and "WalkerB",
    // placed 0.2 apart, are pushed to touching by the end of frame 120.
    EXPECT_EQ(Count(run.output, "SampleHero: the walkers stand 1.0 apart\n"), 1u) << run.output;

    Frame f200, f300;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-200.png"), f200));
    ASSERT_TRUE(ReadPng(sandbox.File("frame-300.png"), f300));
    ASSERT_EQ(f200.width, 750);
    ASSERT_EQ(f200.height, 1334);
    ASSERT_EQ(f300.width, 750);
    ASSERT_EQ(f300.height, 1334);
    // At rest: the corner is the same, pixel for pixel, a hundred presents apart.
    int differing = 0;
    for (int y = kViewY0; y < kViewY1; ++y)
        for (int x = kViewX0; x < kViewX1; ++x)
            for (int c = 0; c < 3; ++c)
                differing += f200.At(x, y)[c] != f300.At(x, y)[c] ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // The box down the view's middle column: one run of its own pixels,
    // ending on the edge's row, neither sunk through it nor still falling.
    const Frame& f = f300;
    int top = -1, bottom = -1, runs = 0;
    bool inside = false;
    for (int y = kViewY0 + 2; y < kViewY1 - 2; ++y)
    {
        const bool box = !f.Same(kCentreX, y, kViewX0 + 2, kViewY0 + 2);
        runs += box && !inside ? 1 : 0;
        if (box)
        {
            top = top < 0 ? y : top;
            bottom = y;
        }
        inside = box;
    }
    EXPECT_EQ(runs, 1);
    EXPECT_NEAR(bottom, kEdgeRow, 2) << top << " .. " << bottom;
    EXPECT_NEAR(bottom - top + 1, 25, 3) << top << " .. " << bottom;
    // Beside the view, the frame is the battle's, not the corner's clear colour.
    EXPECT_FALSE(f.Same(kViewX0 - 4, kViewY0 + 100, kViewX0 + 2, kViewY0 + 2));
}
