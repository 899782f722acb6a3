// The run's battle with the snapshot round trip on (every tick snapshotted,
// restored and stepped again): on the run's data and start file each seed
// plays to the same end and final hash as without it, knock-outs included,
// and no round trip fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "game/data/JsonValue.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/flow/root/RunSwitches.h"
#include "tests/support/scratch/ScratchFolder.h"

extern const char* const kBattleProgram;
extern const char* const kSampleDataProgram;
extern const char* const kTableProgram;
extern const char* const kGameServerScript;

namespace round_trip_program
{
using namespace zz::game;

std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct ProgramResult
{
    int status = -1;
    std::string output;
};

ProgramResult Execute(const std::string& command)
{
    ProgramResult run;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The seed's line up to its hit counts (the end, its ticks and final hash).
std::string EndOf(const std::string& output, int seed)
{
    const std::string head = "seed " + std::to_string(seed) + ": ";
    const size_t at = output.find(head);
    if (at == std::string::npos)
        return {};
    const std::string line = output.substr(at, output.find('\n', at) - at);
    return line.substr(0, line.find("; hits"));
}

class BattleRoundTripTest : public ::testing::Test
{
protected:
    // The run's data (as scripts/run writes it) and a start file with the
    // run's server's start data.
    void SetUp() override
    {
        data = scratch.File("Zazav.app/Data");
        const ProgramResult write = Execute("mkdir -p " + Quoted(scratch.File("Zazav.app")) + " && " +
                                  Quoted(kSampleDataProgram) + " --server http://127.0.0.1:9/ " + Quoted(data) +
                                  " >/dev/null && " + Quoted(kTableProgram) + " " + Quoted(data) + " >/dev/null");
        ASSERT_EQ(write.status, 0) << write.output;
        const ProgramResult profile = Execute("python3 -c 'import json, runpy, sys; "
                                    "print(json.dumps(runpy.run_path(sys.argv[1])[\"profile\"](20, [])))' " +
                                    Quoted(kGameServerScript));
        ASSERT_EQ(profile.status, 0) << profile.output;
        const JsonValue value = JsonText::Deserialize(TextView(FromUtf8(profile.output)));
        ASSERT_EQ(value.Kind(), JsonKind::Object) << profile.output;
        start = scratch.File("start.json");
        std::ofstream(start, std::ios::binary) << RunSwitches::StartFileText(1234, {0, 3, 5}, value.AsObject());
    }

    ProgramResult Battle(const std::string& switches, bool roundTrip)
    {
        return Execute(std::string(roundTrip ? "ZZ_SNAPSHOT_ROUNDTRIP=1 " : "") + Quoted(kBattleProgram) + " -data " +
                       Quoted(data) + " -start-file " + Quoted(start) + " " + switches);
    }

    ScratchFolder scratch{"zz-battle-round-trip"};
    std::string data;
    std::string start;
};

TEST_F(BattleRoundTripTest, EachSeedPlaysToTheStraightEndAndHashWithTheRoundTripOn)
{
    const ProgramResult straight = Battle("-seeds 1-4 -jobs 4", false);
    ASSERT_EQ(straight.status, 0) << straight.output;
    const ProgramResult checked = Battle("-seeds 1-4 -jobs 4", true);
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(checked.output.find("failed"), std::string::npos) << checked.output;
    int defeats = 0;
    for (int seed = 1; seed <= 4; ++seed)
    {
        const std::string end = EndOf(straight.output, seed);
        ASSERT_NE(end.find("final state hash "), std::string::npos) << straight.output;
        EXPECT_EQ(EndOf(checked.output, seed), end);
        defeats += end.find("end reason defeat") != std::string::npos ? 1 : 0;
    }
    // The knock-outs are where the round trip used to fail: the run's
    // battles end by them.
    EXPECT_GT(defeats, 0) << straight.output;

    // The run's own start (its seed) passes too, with the battle line.
    const ProgramResult one = Battle("", true);
    EXPECT_EQ(one.status, 0) << one.output;
    EXPECT_EQ(one.output.find("round trip failed"), std::string::npos) << one.output;
    EXPECT_NE(one.output.find("Battle over: "), std::string::npos) << one.output;
}

} // namespace round_trip_program
