// The run's canvases. Set up as scripts/run sets it up: level0's overlay
// canvas "Hud" (sorting order 10) with "Badge" and "BadgeText", to which
// SampleHero hands a blue quad with the default UI material (on
// "UI/Default", so no error shader is ever asked for) and the white texture,
// and the glyph quads of "HUD 42" in the built-in font; the screen-point
// test finds the badge's centre inside it; the canvases update every frame
// and the run ends cleanly. In present 100 the overlay pass has drawn the
// badge over the scene, filling exactly its rectangle, with white text
// inside; the scenario's touch 7 on the badge (tick 720) reaches SampleHero.
// Without the game's root the scene camera stands still at (0, 0, -5): the
// world-space canvas "Board" beside the cube shows its colour only inside
// its rect as that camera projects it.

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

#include "tests/game/flow/root/GameServerChild.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleCanvas.h"
#include "tools/sample-data/SampleData.h"

extern const char* const kShellProgram;
extern const char* const kSampleDataProgram;
extern const char* const kTableProgram;
extern const char* const kGameServerScript;

namespace
{
// Badge in PNG pixels of the 750 x 1334 present, top left, exclusive ends,
// and its colour: SampleHero's blue quad with the white texture.
const int* const kBadge = kSampleBadgeRect;
const int kBadgeColour[3] = {0, 0, 255};
// SampleHero's colour for Board's face.
const int kBoardColour[3] = {255, 0, 128};
const int kPresent = 100;

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool Is(int x, int y, const int (&c)[3], int tolerance = 0) const
    {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return std::abs(p[0] - c[0]) <= tolerance && std::abs(p[1] - c[1]) <= tolerance &&
               std::abs(p[2] - c[2]) <= tolerance;
    }
    bool IsBadge(int x, int y) const { return Is(x, y, kBadgeColour); }
    // The glyphs' cores: white at high coverage over the blue, filtered.
    bool IsLight(int x, int y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return p[0] >= 192 && p[1] >= 192 && p[2] >= 192;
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

// The sample data and its scenario in <sandbox>/Zazav.app/Data, with the
// game's root against `serverRoot` when one is given.
ProgramRun WriteSample(const ScratchFolder& sandbox, const std::string& serverRoot)
{
    const std::string data = sandbox.File("Zazav.app/Data");
    return RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " + Quote(kSampleDataProgram) +
                    (serverRoot.empty() ? "" : " --server " + serverRoot) + " " + Quote(data) + " " +
                    Quote(sandbox.File("scenario.json")) + " >/dev/null && " + Quote(kTableProgram) + " " +
                    Quote(data) + " >/dev/null");
}

// The number right after the first `what`, or -1.
int FrameAfter(const std::string& text, const std::string& what)
{
    const size_t at = text.find(what);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + what.size());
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
    const std::string scenario = sandbox.File("scenario.json");
    const ProgramRun written = WriteSample(sandbox, server.Root());
    ASSERT_EQ(written.status, 0) << written.output;
    const ProgramRun run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " ZZ_RUN_SERVER=" + server.Api() +
                                    " ZZ_RUN_SEED=7 LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG=" +
                                    Quote(sandbox.File("frame-%d.png")) + " ZZ_PRESENT_FRAMES=" +
                                    std::to_string(kPresent) + " " + Quote(kShellProgram) + " -frames 900 -scenario " +
                                    Quote(scenario));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "SampleHero: canvas Hud root mode 0 sorting 10, badge 1 material\n"), 1u)
        << run.output;
    // Overlay, scale 1: the badge's world corner is its screen corner.
    EXPECT_EQ(Count(run.output, "SampleHero: the badge holds its centre (655, 729): yes, pixel-adjusted (655, 729)\n"),
              1u)
        << run.output;
    EXPECT_EQ(Count(run.output, "SampleHero: the badge reads HUD 42 in "), 1u) << run.output;
    // Touch 7 on the badge's centre, and no other touch: as many frames after
    // the scenario's first touch as ticks (the game's root runs a frame a
    // vsync).
    EXPECT_EQ(Count(run.output, "SampleHero: a touch on the badge at frame "), 1u) << run.output;
    const int cube = FrameAfter(run.output, "SampleHero: a touch at frame ");
    const int badge = FrameAfter(run.output, "SampleHero: a touch on the badge at frame ");
    ASSERT_GT(cube, 0) << run.output;
    EXPECT_EQ(badge - cube, kSampleBadgeTouchTick - kSampleTouchTick) << run.output;
    EXPECT_EQ(Count(run.output, "Internal-ErrorShader"), 0u) << run.output;
    EXPECT_EQ(Count(run.output, "Failed setting material"), 0u) << run.output;

    Frame f;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-" + std::to_string(kPresent) + ".png"), f));
    ASSERT_EQ(f.width, 750);
    ASSERT_EQ(f.height, 1334);
    // Corners and middle inside, and the pixel just past each edge outside.
    const int x0 = kBadge[0], y0 = kBadge[1], x1 = kBadge[2] - 1, y1 = kBadge[3] - 1;
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {(x0 + x1) / 2, (y0 + y1) / 2}})
        EXPECT_TRUE(f.IsBadge(x, y)) << x << ", " << y;
    const int midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
    for (const auto& [x, y] : {std::pair{x0 - 1, midY}, {x1 + 1, midY}, {midX, y0 - 1}, {midX, y1 + 1}})
        EXPECT_FALSE(f.IsBadge(x, y)) << x << ", " << y;
    // "HUD 42" in white, in the badge's middle, no glyph reaching its edge
    // (the run's frame: about 450 such pixels over columns 601 to 709).
    int white = 0, wx0 = f.width, wx1 = -1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (f.IsLight(x, y))
                ++white, wx0 = std::min(wx0, x), wx1 = std::max(wx1, x);
    EXPECT_GE(white, 150);
    EXPECT_GT(wx0, x0 + 10);
    EXPECT_LT(wx1, x1 - 10);
    EXPECT_NEAR(0.5 * (wx0 + wx1), 0.5 * (x0 + x1), 6.0);
}

TEST(CanvasRun, TheSceneCameraDrawsTheWorldCanvasOnlyInsideItsProjectedRect)
{
    ScratchFolder sandbox("zz-canvas-board");
    const ProgramRun written = WriteSample(sandbox, "");
    ASSERT_EQ(written.status, 0) << written.output;
    const ProgramRun run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) +
                                    " LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG=" + Quote(sandbox.File("frame-%d.png")) +
                                    " ZZ_PRESENT_FRAMES=2,60 " + Quote(kShellProgram) + " -frames 220 -scenario " +
                                    Quote(sandbox.File("scenario.json")));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(Count(run.output, "SampleHero: the camera looks on from (0, 0, -5)\n"), 1u) << run.output;

    // The scene camera: at (0, 0, -5) looking down +z, 60 degrees of the
    // frame's height; Board faces it at depth 5.
    const double tanHalf = std::tan(30.0 * M_PI / 180.0), depth = 5.0 - double(kSampleBoardPosition[2]);
    const double halfW = 0.5 * double(kSampleBoardSize[0] * kSampleBoardScale);
    const double halfH = 0.5 * double(kSampleBoardSize[1] * kSampleBoardScale);
    auto px = [&](double x) { return 0.5 * 750.0 * (1.0 + x / (depth * tanHalf * 750.0 / 1334.0)); };
    auto py = [&](double y) { return 0.5 * 1334.0 * (1.0 - y / (depth * tanHalf)); };
    const double bx0 = px(kSampleBoardPosition[0] - halfW) - 1, bx1 = px(kSampleBoardPosition[0] + halfW) + 1;
    const double by0 = py(kSampleBoardPosition[1] + halfH) - 1, by1 = py(kSampleBoardPosition[1] - halfH) + 1;
    for (const int present : {2, 60})
    {
        Frame f;
        ASSERT_TRUE(ReadPng(sandbox.File("frame-" + std::to_string(present) + ".png"), f)) << present;
        ASSERT_EQ(f.width, 750);
        ASSERT_EQ(f.height, 1334);
        int inside = 0, outside = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (f.Is(x, y, kBoardColour, 3))
                {
                    const double cx = x + 0.5, cy = y + 0.5;
                    (cx >= bx0 && cx <= bx1 && cy >= by0 && cy <= by1 ? inside : outside) += 1;
                }
        // All but the rect's edge rows and columns.
        EXPECT_GE(inside, int((bx1 - bx0 - 4) * (by1 - by0 - 4))) << present;
        EXPECT_EQ(outside, 0) << present << ": bounds " << bx0 << " .. " << bx1 << " x " << by0 << " .. " << by1;
        // Clear of the frame's middle row and column, which the cube's checks read.
        EXPECT_GT(bx0, 375.0);
        EXPECT_LT(by1, 667.0);
    }
}
