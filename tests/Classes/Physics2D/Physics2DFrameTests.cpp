// The sample's 2D bodies in the run, set up as scripts/run sets it up: the
// thin "Box2D" falls onto the static edge "Ground2D", says so once through
// its script, lies still above the edge in its own corner of the frame
// (level0's "Camera2D": PNG 562 .. 712 x 60 .. 260 of the 750 x 1334 present,
// its own clear colour), and the scenario's third finger on it (vsync 640)
// reaches the script as OnMouseDown through the camera's 2D ray. Beside it,
// the joints and effectors group in its own corner ("Camera2DJoints": PNG
// 215 .. 355 x 40 .. 300, 32 pixels a unit): the pendulum swings, the belt
// carries its box right, the thrown box rests on the one-way platform, the
// falling box breaks the hanging box's joint once, and a second run logs
// the same poses.

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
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

// The group's corner: world x 1017.8125 .. 1022.1875 and y -495.9375 ..
// -504.0625 over 140 x 260.
const int kGroupX0 = 215, kGroupY0 = 40;
int GroupColumn(float x)
{
    return kGroupX0 + int((x - 1017.8125f) * 32.0f);
}
int GroupRow(float y)
{
    return kGroupY0 + int((-495.9375f - y) * 32.0f);
}
bool Green(const uint8_t* p)
{
    return p[1] > 150 && p[0] < 100 && p[2] < 100;
}

// Green pixels of the frame in [x0, x1) x [y0, y1), with their mean column.
int CountGreen(const Frame& f, int x0, int y0, int x1, int y1, double* meanColumn = nullptr)
{
    int n = 0;
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Green(f.At(x, y)))
                ++n, sum += x;
    if (meanColumn != nullptr)
        *meanColumn = n > 0 ? sum / n : -1;
    return n;
}

std::vector<std::string> PoseLines(const std::string& output)
{
    std::vector<std::string> lines;
    const std::string mark = "SampleHero: 2D poses at step ";
    for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1))
        lines.push_back(output.substr(at, output.find('\n', at) - at));
    return lines;
}

struct SampleRun
{
    ProgramRun written, run;
};

// The sample data and a shell run on it in the sandbox, as scripts/run does.
SampleRun RunSample(ScratchFolder& sandbox, GameServerChild& server, int frames, const std::string& presents)
{
    SampleRun r;
    const std::string data = sandbox.File("Zazav.app/Data");
    const std::string scenario = sandbox.File("scenario.json");
    r.written = RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " + Quote(kSampleDataProgram) +
                         " --server " + server.Root() + " " + Quote(data) + " " + Quote(scenario) + " >/dev/null && " +
                         Quote(kTableProgram) + " " + Quote(data) + " >/dev/null");
    if (r.written.status != 0)
        return r;
    const std::string png = presents.empty() ? "" : " ZZ_PRESENT_PNG=" + Quote(sandbox.File("frame-%d.png")) +
                                                        " ZZ_PRESENT_FRAMES=" + presents;
    r.run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " ZZ_RUN_SERVER=" + server.Api() +
                     " ZZ_RUN_SEED=7 LIBGL_ALWAYS_SOFTWARE=1" + png + " " + Quote(kShellProgram) + " -frames " +
                     std::to_string(frames) + " -scenario " + Quote(scenario));
    return r;
}
} // namespace

TEST(Physics2DFrames, TheBoxLandsOnceRestsAboveTheEdgeAndTakesTheTouch)
{
    ScratchFolder sandbox("zz-physics2d-frames");
    GameServerChild server(kGameServerScript, {});
    ASSERT_GT(server.port, 0);
    // The run presents every second vsync: present 600 needs 1200 and a margin.
    const SampleRun sample = RunSample(sandbox, server, 1500, "60,75,90,200,300,600");
    ASSERT_EQ(sample.written.status, 0) << sample.written.output;
    const ProgramRun& run = sample.run;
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
    // "Pillar", carving where "Walker" stood, moved it to the hole's edge.
    EXPECT_EQ(Count(run.output, "SampleHero: the pillar moved the walker to 1.0 from its centre\n"), 1u)
        << run.output;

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

    // The joints and effectors group.
    EXPECT_EQ(Count(run.output, "SampleHero: OnJointBreak2D\n"), 1u) << run.output;
    Frame f60, f90, f600;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-60.png"), f60));
    ASSERT_TRUE(ReadPng(sandbox.File("frame-90.png"), f90));
    ASSERT_TRUE(ReadPng(sandbox.File("frame-600.png"), f600));
    // The pendulum's arc about the pivot at (1019.2, -497), 0.8 long (a
    // period of about 1.8 s). The level starts after the server's answers,
    // so the swing's phase at a given present varies from run to run; for
    // any one gap there is a phase where it stands at the same angle again,
    // swinging back. Two gaps (half a second and one) never share it.
    Frame f75;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-75.png"), f75));
    const int px0 = GroupColumn(1018.15f), px1 = GroupColumn(1020.25f);
    const int py0 = GroupRow(-496.5f), py1 = GroupRow(-498.05f);
    const auto moved = [&](const Frame& a, const Frame& b) {
        int count = 0;
        for (int y = py0; y < py1; ++y)
            for (int x = px0; x < px1; ++x)
                count += Green(a.At(x, y)) != Green(b.At(x, y)) ? 1 : 0;
        return count;
    };
    EXPECT_GT(CountGreen(f60, px0, py0, px1, py1), 60);
    const int early = moved(f60, f75), late = moved(f60, f90);
    EXPECT_GT(std::max(early, late), 40) << early << " and " << late;
    // The belt box's rows (its centre 0.2 above the belt's top at -502.6),
    // from its start at x 1018.2.
    double column = -1;
    EXPECT_GT(CountGreen(f300, kGroupX0, GroupRow(-502.15f), GroupColumn(1020.0f), GroupRow(-502.65f), &column), 100);
    EXPECT_GT(column, GroupColumn(1018.2f) + 6) << "the belt box did not move right";
    // The thrown box on the platform's top (-499.5) over the launcher (x 1020.7), nothing of it below.
    const int lx0 = GroupColumn(1020.45f), lx1 = GroupColumn(1020.95f);
    EXPECT_GT(CountGreen(f600, lx0, GroupRow(-499.05f), lx1, GroupRow(-499.5f)), 100);
    EXPECT_EQ(CountGreen(f600, lx0, GroupRow(-499.7f), lx1, GroupRow(-503.9f)), 0);

    // A second run gives the same poses, step for step.
    ScratchFolder again("zz-physics2d-again");
    const SampleRun second = RunSample(again, server, 900, "");
    ASSERT_EQ(second.written.status, 0) << second.written.output;
    ASSERT_EQ(second.run.status, 0) << second.run.output;
    const std::vector<std::string> first = PoseLines(run.output), repeat = PoseLines(second.run.output);
    ASSERT_GE(first.size(), 8u) << run.output;
    ASSERT_GE(repeat.size(), 5u) << second.run.output;
    for (size_t i = 0; i < repeat.size() && i < first.size(); ++i)
        EXPECT_EQ(repeat[i], first[i]);
}
