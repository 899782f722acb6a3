// The UI root's wait indicator in the run's presents, with the game server
// holding the start data: the web request shows the indicator once it has
// waited its first wait (3 s of the game's clock) and hides it when the
// answer comes, so the presents of the hold's end show its sprite in its
// square (SampleUiRoot.h) and those after do not. The hold does not change
// the battle: the same seed gives the same end line and exit status as a
// run without it. A stalled start data keeps the indicator up until the
// request times out on the game's clock, which no wall-clock speed of the
// run changes. The runs go side by side, one sandbox and server each.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/game/flow/root/GameServerChild.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleUiRoot.h"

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
    bool Near(int x, int y, const uint8_t (&c)[3], int tolerance) const
    {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return std::abs(p[0] - c[0]) <= tolerance && std::abs(p[1] - c[1]) <= tolerance &&
               std::abs(p[2] - c[2]) <= tolerance;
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

std::string BattleLine(const std::string& output)
{
    const size_t at = output.find("Battle over:");
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

// One run: its own sandbox and game server (with `serverArgs`), presents
// 1 .. lastPresent written as PNGs when asked.
struct TwoSteps
{
    ProgramRun written, run;
};

TwoSteps RunWith(ScratchFolder& sandbox, const std::vector<std::string>& serverArgs, int frames, int lastPresent)
{
    TwoSteps r;
    GameServerChild server(kGameServerScript, serverArgs);
    if (server.port <= 0)
        return r;
    const std::string data = sandbox.File("Zazav.app/Data");
    const std::string scenario = sandbox.File("scenario.json");
    r.written = RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " + Quote(kSampleDataProgram) +
                         " --server " + server.Root() + " " + Quote(data) + " " + Quote(scenario) +
                         " >/dev/null && " + Quote(kTableProgram) + " " + Quote(data) + " >/dev/null");
    if (r.written.status != 0)
        return r;
    std::string presents;
    if (lastPresent > 0)
    {
        for (int n = 1; n <= lastPresent; ++n)
            presents.append(n == 1 ? "" : ",").append(std::to_string(n));
        presents = " ZZ_PRESENT_PNG=" + Quote(sandbox.File("frame-%d.png")) + " ZZ_PRESENT_FRAMES=" + presents;
    }
    r.run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " ZZ_RUN_SERVER=" + server.Api() +
                     " ZZ_RUN_SEED=7 LIBGL_ALWAYS_SOFTWARE=1" + presents + " " + Quote(kShellProgram) + " -frames " +
                     std::to_string(frames) + " -scenario " + Quote(scenario));
    return r;
}

// The presents the run reached, each as shown (1), clear (0) or with the
// square neither wholly the indicator nor free of it (-1).
std::vector<int> IndicatorPresents(ScratchFolder& sandbox, int lastPresent)
{
    const int(&r)[4] = kSampleWaitIndicatorRect;
    const auto& c = kSampleWaitIndicatorColor;
    std::vector<int> out;
    for (int n = 1; n <= lastPresent; ++n)
    {
        Frame f;
        if (!ReadPng(sandbox.File("frame-" + std::to_string(n) + ".png"), f) || f.width != 750 || f.height != 1334)
            break;
        int inside = 0, total = 0;
        for (int y = r[1] + 2; y < r[3] - 2; y += 4)
            for (int x = r[0] + 2; x < r[2] - 2; x += 4, ++total)
                inside += f.Near(x, y, c, 3) ? 1 : 0;
        // Nothing of it past its sides.
        bool outside = false;
        for (int y = r[1] + 2; y < r[3] - 2; y += 4)
            outside |= f.Near(r[0] - 2, y, c, 3) || f.Near(r[2] + 1, y, c, 3);
        for (int x = r[0] + 2; x < r[2] - 2; x += 4)
            outside |= f.Near(x, r[1] - 2, c, 3) || f.Near(x, r[3] + 1, c, 3);
        out.push_back(outside ? -1 : inside == total ? 1 : inside == 0 ? 0 : -1);
    }
    return out;
}

// The shown presents form one stretch inside the run and none is drawn in part.
// Returns how many are shown.
int ExpectOneStretch(const std::vector<int>& presents, const char* which)
{
    int first = 0, last = 0;
    for (size_t i = 0; i < presents.size(); ++i)
    {
        EXPECT_NE(presents[i], -1) << which << ": present " << i + 1 << " shows part of the indicator";
        if (presents[i] == 1)
        {
            if (first == 0)
                first = int(i) + 1;
            EXPECT_TRUE(last == 0 || last == int(i)) << which << ": shown again at present " << i + 1;
            last = int(i) + 1;
        }
    }
    EXPECT_NE(first, 1) << which << ": shown from the first present";
    EXPECT_LT(last, int(presents.size())) << which << ": still shown in the last present";
    return first == 0 ? 0 : last - first + 1;
}
} // namespace

TEST(WaitIndicatorRun, AHeldStartDataShowsTheIndicatorUntilItsAnswerAndLeavesTheBattleAsItWas)
{
    constexpr int kHeldPresents = 700, kStalledPresents = 700;
    ScratchFolder plain("zz-uiroot-plain"), held("zz-uiroot-held"), stalled("zz-uiroot-stalled");
    auto plainRun = std::async(std::launch::async, [&] { return RunWith(plain, {}, 6000, 0); });
    auto heldRun =
        std::async(std::launch::async, [&] { return RunWith(held, {"--delay", "/user/start=1.5"}, 6000, kHeldPresents); });
    // 15 s of the game's clock are 900 vsyncs; the run lasts well past them.
    auto stalledRun =
        std::async(std::launch::async, [&] { return RunWith(stalled, {"--stall", "/user/start"}, 1500, kStalledPresents); });
    const TwoSteps a = plainRun.get(), b = heldRun.get(), s = stalledRun.get();
    ASSERT_EQ(a.written.status, 0) << a.written.output;
    ASSERT_EQ(b.written.status, 0) << b.written.output;
    ASSERT_EQ(s.written.status, 0) << s.written.output;

    // The battle, its hash and the exit status as without the hold.
    EXPECT_EQ(a.run.status, 0) << a.run.output;
    EXPECT_EQ(b.run.status, 0) << b.run.output;
    ASSERT_FALSE(BattleLine(a.run.output).empty()) << a.run.output;
    EXPECT_EQ(BattleLine(b.run.output), BattleLine(a.run.output));
    EXPECT_EQ(b.run.output.find("UiRootWidgets:"), std::string::npos) << b.run.output;

    // The hold: how many presents it covers follows the run's speed, but
    // whatever it shows is the whole square, in one stretch, gone after the
    // answer and in the battle's presents.
    const std::vector<int> heldPresents = IndicatorPresents(held, kHeldPresents);
    ASSERT_GT(heldPresents.size(), 400u);
    ExpectOneStretch(heldPresents, "held");

    // The stall: the indicator comes up 3 s of the game's clock into the
    // wait and goes when the request gives up at 15 s.
    EXPECT_EQ(s.run.status, 0) << s.run.output;
    ASSERT_NE(s.run.output.find("WwwRequest: attempt 1 timed out after 15 s"), std::string::npos) << s.run.output;
    const std::vector<int> stalledPresents = IndicatorPresents(stalled, kStalledPresents);
    ASSERT_EQ(stalledPresents.size(), size_t(kStalledPresents));
    const int shown = ExpectOneStretch(stalledPresents, "stalled");
    // 12 s of the game's clock at 30 frames a second, less the margin of a
    // frame rate that changes while it waits.
    EXPECT_GT(shown, 200);
}
