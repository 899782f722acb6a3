// The run's canvas, set up as scripts/run sets it up: level0's overlay
// canvas "Hud" (sorting order 10) with "Badge" and "BadgeText", to which
// SampleHero hands a quad, the default UI material (on "UI/Default", so no
// error shader is ever asked for) and the white texture; the screen-point
// test finds the badge's centre inside it; the canvases update every frame
// and the run ends cleanly. In present 100 the overlay pass has drawn the
// badge over the scene, filling exactly its rectangle.

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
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
// Badge in PNG pixels of the 750 x 1334 present, top left, exclusive ends
// (kSampleBadgeRect of tools/sample-data/SampleCanvas.h), and its colour:
// SampleHero's quad with the white texture.
const int kBadge[4] = {580, 560, 730, 650};
const uint8_t kBadgeColour[3] = {255, 255, 255};
const int kPresent = 100;

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool IsBadge(int x, int y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return p[0] == kBadgeColour[0] && p[1] == kBadgeColour[1] && p[2] == kBadgeColour[2];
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
                                    " ZZ_RUN_SEED=7 LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG=" +
                                    Quote(sandbox.File("frame-%d.png")) + " ZZ_PRESENT_FRAMES=" +
                                    std::to_string(kPresent) + " " + Quote(kShellProgram) + " -frames 300 -scenario " +
                                    Quote(scenario));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "SampleHero: canvas Hud root mode 0 sorting 10, badge 1 material\n"), 1u)
        << run.output;
    // Overlay, scale 1: the badge's world corner is its screen corner.
    EXPECT_EQ(Count(run.output, "SampleHero: the badge holds its centre (655, 729): yes, pixel-adjusted (655, 729)\n"),
              1u)
        << run.output;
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
}
