// SampleHero's immediate-mode GUI, set up as scripts/run sets it up: the
// built-in skin's flat grey button "Go", the text field holding "abc" and
// the laid-out area with a label and a toggle over level0 in present 100;
// the scenario's tap on the button prints its press once, the tap on the
// field opens the on-screen keyboard, whose "xyz" and "done" leave the field
// reading "abcxyz"; the run ends cleanly.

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
// PNG pixels of the 750 x 1334 present, x0, y0, x1, y1 with exclusive ends
// (game/sample/SampleHeroGui.h).
const int kButton[4] = {690, 770, 740, 840};
const int kField[4] = {690, 860, 740, 910};
const int kArea[4] = {670, 930, 740, 995};
const int kPresent = 100;
// The last scenario event is the keyboard's "done" at vsync 840; the run
// goes on well past it so that the field's line has come.
const int kFrames = 1100;

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    bool Is(int x, int y, int r, int g, int b) const
    {
        const uint8_t* p = At(x, y);
        return p[0] == r && p[1] == g && p[2] == b;
    }
    // Pixels of the region whose channels all lie within [lo, hi].
    int Count(const int (&region)[4], int lo, int hi) const
    {
        int n = 0;
        for (int y = region[1]; y < region[3]; ++y)
            for (int x = region[0]; x < region[2]; ++x)
            {
                const uint8_t* p = At(x, y);
                n += p[0] >= lo && p[0] <= hi && p[1] >= lo && p[1] <= hi && p[2] >= lo && p[2] <= hi;
            }
        return n;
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

TEST(ImmediateGuiRun, TheHerosButtonFieldAndAreaDrawAndAnswerTheScenario)
{
    ScratchFolder sandbox("zz-immediate-gui-run");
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
                                    std::to_string(kPresent) + " " + Quote(kShellProgram) + " -frames " +
                                    std::to_string(kFrames) + " -scenario " + Quote(scenario));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "SampleHero: the GUI button was pressed at frame "), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "SampleHero: the field reads abcxyz\n"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "SampleHero: the field reads"), 1u) << "no other change of the field";
    EXPECT_EQ(Count(run.output, "Recursive Serialization"), 0u) << "the skin loads its references first";
    EXPECT_EQ(Count(run.output, "different serialization layout"), 0u) << run.output;
    EXPECT_EQ(Count(run.output, "Couldn't load default font"), 0u) << run.output;

    Frame f;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-" + std::to_string(kPresent) + ".png"), f));
    ASSERT_EQ(f.width, 750);
    ASSERT_EQ(f.height, 1334);
    // The button: the skin's flat grey in its corners, edges exact.
    for (const auto& [x, y] : {std::pair{695, 780}, {735, 830}, {kButton[0], kButton[1]}, {kButton[2] - 1, kButton[3] - 1}})
        EXPECT_TRUE(f.Is(x, y, 200, 200, 200)) << x << ", " << y;
    EXPECT_FALSE(f.Is(kButton[0] - 1, 805, 200, 200, 200));
    EXPECT_FALSE(f.Is(kButton[2], 805, 200, 200, 200));
    // "Go" in the button's middle: darker ink than its grey.
    const int goInk[4] = {695, 785, 735, 825};
    EXPECT_GT(f.Count(goInk, 0, 190), 20);
    // The field: its light fill inside its frame, and "abc" in dark ink.
    EXPECT_TRUE(f.Is(kField[0] + 20, kField[1] + 5, 235, 235, 235));
    EXPECT_GT(f.Count(kField, 0, 120), 40);
    EXPECT_LT(f.Count(kField, 0, 120), 2000) << "a few glyphs and the frame, not a dark field";
    // The area: the label's light ink in its first rows (the skin's font at
    // 16 pixels, about 20 rows with the margins), the toggle's dark fill
    // right below it across the area's width.
    const int labelRows[4] = {kArea[0], kArea[1], kArea[2], kArea[1] + 22};
    EXPECT_GT(f.Count(labelRows, 150, 255), 50) << "the label";
    EXPECT_LT(f.Count(labelRows, 45, 55), 50) << "no toggle in the label's rows";
    const int toggleRows[4] = {kArea[0], kArea[1] + 24, kArea[2], kArea[1] + 44};
    EXPECT_GT(f.Count(toggleRows, 45, 55), 400) << "the toggle";
    const int belowRows[4] = {kArea[0], kArea[1] + 50, kArea[2], kArea[3]};
    EXPECT_EQ(f.Count(belowRows, 45, 55), 0) << "nothing laid out further down";
}
