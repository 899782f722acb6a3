// The run program connected to tools/net-peer as `scripts/run -net` does:
// the connection, the peer's call on level0's player, and its departure
// reach SampleHero; the peer's observed state moves level0's net marker in
// its camera's viewport.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <png.h>
#include <sys/wait.h>
#include <vector>

#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/player/ChildProcess.h"
#include "tools/sample-data/SampleNetwork.h"

extern const char* const ZZ_SHELL_PROGRAM;
extern const char* const ZZ_NET_PEER;

namespace
{
std::string RunProgram(const ScratchFolder& sandbox, const std::string& arguments, const std::string& env = "")
{
    std::string command = "ZZ_SANDBOX_ROOT='" + sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 " + env + " '" +
                          ZZ_SHELL_PROGRAM + "' " + arguments + " 2>&1";
    std::string output;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return output;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        output += buffer;
    pclose(p);
    return output;
}

TEST(NetworkRun, ThePlayerConnectsTakesTheCallAndSeesThePeerLeave)
{
    ScratchFolder sandbox("zz-net-run");
    ASSERT_TRUE(MakeSampleSandbox(sandbox));
    // The peer leaves 0.5 s after the player took its id; 1500 vsyncs leave a
    // wide margin for the departure to arrive under load.
    setenv("NET_PEER_ARGS", "--rpc Greet --rpc-argument 7 --view 1 --leave-after-init 0.5", 1);
    auto peer = std::make_unique<LocalHttpServer>("/tmp", false, ZZ_NET_PEER, false);
    unsetenv("NET_PEER_ARGS");
    ASSERT_TRUE(peer->IsRunning());
    const std::string out =
        RunProgram(sandbox, "-frames 1500 -net-connect 127.0.0.1:" + std::to_string(peer->Port()));
    const size_t connected = out.find("SampleHero: OnConnectedToServer\n");
    const size_t called = out.find("SampleHero: RPC Greet 7 from player 0\n");
    const size_t left = out.find("SampleHero: OnDisconnectedFromServer (19)\n");
    ASSERT_NE(connected, std::string::npos) << out;
    ASSERT_NE(called, std::string::npos) << out;
    ASSERT_NE(left, std::string::npos) << out;
    EXPECT_LT(connected, called);
    EXPECT_LT(called, left);
    EXPECT_EQ(CountOccurrences(out, "SampleHero: RPC Greet"), 1u);
    // The script's types resolve and the call found its view.
    EXPECT_EQ(out.find("Unable to find type"), std::string::npos) << out;
    EXPECT_EQ(out.find("doesn't exist"), std::string::npos) << out;
    EXPECT_EQ(out.find("Remote call to unregistered function"), std::string::npos) << out;
}

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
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

// The sample cube's unlit orange (255, 128, 0).
bool Orange(const uint8_t* p)
{
    return p[0] >= 200 && p[1] >= 90 && p[1] <= 170 && p[2] <= 60;
}

TEST(NetworkRun, ThePeersStateMovesTheMarker)
{
    ScratchFolder sandbox("zz-net-state");
    ASSERT_TRUE(MakeSampleSandbox(sandbox));
    // The marker runs from x -1.5 and stops at 1.5 (after 200 s), at 0.015
    // a second of the peer's wall clock (0.6 pixels a second): presents 300
    // and 600 are five seconds or more apart on a quick machine (3 pixels),
    // and a sanitizer build under load reaches both before the marker stops.
    const std::string origin = std::to_string(int(kSampleNetMarkerOrigin[0])) + "," +
                               std::to_string(int(kSampleNetMarkerOrigin[1])) + "," +
                               std::to_string(int(kSampleNetMarkerOrigin[2]));
    setenv("NET_PEER_ARGS",
           ("--state --state-view " + std::to_string(kSampleNetMarkerViewSceneID) + " --state-origin " + origin +
            " --state-ramp 0.015")
               .c_str(),
           1);
    auto peer = std::make_unique<LocalHttpServer>("/tmp", false, ZZ_NET_PEER, false);
    unsetenv("NET_PEER_ARGS");
    ASSERT_TRUE(peer->IsRunning());
    const std::string out = RunProgram(sandbox, "-frames 1500 -net-connect 127.0.0.1:" + std::to_string(peer->Port()),
                                       "ZZ_PRESENT_PNG='" + sandbox.File("frame-%d.png") + "' ZZ_PRESENT_FRAMES=300,600");
    ASSERT_NE(out.find("SampleHero: OnConnectedToServer\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Received state update for view"), std::string::npos) << out;
    Frame early, late;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-300.png"), early)) << out;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-600.png"), late)) << out;
    ASSERT_EQ(early.width, 750);
    ASSERT_EQ(late.width, 750);
    const int* r = kSampleNetViewRect;
    int orangeEarly = 0, orangeLate = 0, differing = 0;
    long columnsEarly = 0, columnsLate = 0;
    for (int y = r[1]; y < r[3]; ++y)
        for (int x = r[0]; x < r[2]; ++x)
        {
            const bool a = Orange(early.At(x, y)), b = Orange(late.At(x, y));
            orangeEarly += a ? 1 : 0, orangeLate += b ? 1 : 0, differing += a != b ? 1 : 0;
            columnsEarly += a ? x : 0, columnsLate += b ? x : 0;
        }
    // A unit cube is 40 x 40 pixels in the 3-unit-high view.
    EXPECT_GT(orangeEarly, 800);
    EXPECT_GT(orangeLate, 800);
    EXPECT_GE(differing, 40) << out; // one column of its 40 rows at least
    // Moving right: the late mean column is the larger.
    ASSERT_GT(orangeEarly, 0);
    ASSERT_GT(orangeLate, 0);
    EXPECT_LT(double(columnsEarly) / orangeEarly, double(columnsLate) / orangeLate);
    // Outside the viewport the marker is nowhere.
    EXPECT_FALSE(Orange(late.At(r[0] - 1, (r[1] + r[3]) / 2)) && Orange(late.At(r[2], (r[1] + r[3]) / 2)));
}
} // namespace
