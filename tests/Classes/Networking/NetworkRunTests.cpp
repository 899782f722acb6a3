// The run program connected to tools/net-peer as `scripts/run -net` does:
// the connection, the peer's call on level0's player, and its departure
// reach SampleHero.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>

#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/player/ChildProcess.h"

extern const char* const ZZ_SHELL_PROGRAM;
extern const char* const ZZ_NET_PEER;

namespace
{
std::string RunProgram(const ScratchFolder& sandbox, const std::string& arguments)
{
    std::string command = "ZZ_SANDBOX_ROOT='" + sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 '" + ZZ_SHELL_PROGRAM +
                          "' " + arguments + " 2>&1";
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
} // namespace
