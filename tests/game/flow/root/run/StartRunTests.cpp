// The run program's direct start against the run's game server, set up as
// scripts/run sets it up: the log-in body carries the launch context's kind
// and the device, the answer's account is kept (the password only in the
// credential store, neither in the output), and a start data that stalls
// times out on the game's clock within the run's frames, however fast or
// slow the frames go by on the wall clock (the request's own transport
// time-out lies far past its game-time limit).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "tests/game/flow/root/GameServerChild.h"
#include "tests/support/scratch/ScratchFolder.h"

extern const char* const kLaunchKind;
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

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

TEST(StartRun, TheLogInSendsTheLaunchAndDeviceKeepsTheAccountAndAStalledStartTimesOutInGameTime)
{
    ScratchFolder sandbox("zz-start-run");
    const std::string record = sandbox.File("requests.jsonl");
    GameServerChild server(kGameServerScript, {"--stall", "/user/start", "--record", record});
    ASSERT_GT(server.port, 0);
    const std::string data = sandbox.File("Zazav.app/Data");
    const ProgramRun written = RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " +
                                        Quote(kSampleDataProgram) + " --server " + server.Root() + " " + Quote(data) +
                                        " >/dev/null && " + Quote(kTableProgram) + " " + Quote(data) + " >/dev/null");
    ASSERT_EQ(written.status, 0) << written.output;

    // 15 s of game time are 900 vsyncs at the default 30 frames a second.
    // The server is named to the log-in as well: a build without the
    // launch-context plug-in reads no context.
    const ProgramRun run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " ZZ_RUN_SERVER=" + server.Api() +
                                    " LIBGL_ALWAYS_SOFTWARE=1 " + Quote(kShellProgram) + " -frames 1500");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("WwwRequest: attempt 1 timed out after 15 s"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("GameRoot: the login failed, the scene stays idle: code -2"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Battle over"), std::string::npos) << run.output;

    // The log-in body as the server received it.
    std::ifstream lines(record);
    std::string login;
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"path\": \"/user/login\"") != std::string::npos)
            login = line;
    ASSERT_FALSE(login.empty()) << ReadFile(record);
    EXPECT_NE(login.find(std::string(R"(\"launchKind\":\")") + kLaunchKind + "\\\""), std::string::npos) << login;
    for (const char* key : {"deviceModel", "os", "memory"})
        EXPECT_NE(login.find(std::string("\\\"") + key + "\\\":"), std::string::npos) << key << " in " << login;
    for (const char* empty : {R"(\"deviceModel\":\"\")", R"(\"os\":\"\")", R"(\"memory\":0,)", R"(\"memory\":0})"})
        EXPECT_EQ(login.find(empty), std::string::npos) << empty << " in " << login;

    // The answer's account is kept: the id in the preferences, the password
    // in the credential store only; neither secret reaches the output.
    const std::string defaults = ReadFile(sandbox.File("Library/Preferences/defaults.txt"));
    EXPECT_NE(defaults.find("uid-run-1"), std::string::npos) << defaults;
    EXPECT_EQ(defaults.find("pw-run-1"), std::string::npos) << defaults;
    // The credential store's stand-in keeps its values as hex.
    std::string store = ReadFile(sandbox.File("Library/Keychain/credentials.txt"));
    for (char& c : store)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(store.find("70772d72756e2d31"), std::string::npos) << store; // "pw-run-1"
    for (const char* secret : {"pw-run-1", "tok-run-1"})
        EXPECT_EQ(run.output.find(secret), std::string::npos) << secret;
}
} // namespace
