// The run's battle with the networked path's catch-up: from the fight's
// moment, a battle that every tick goes back twelve ticks to their snapshot
// and simulates them again gives the straight battle's per-tick hashes.
// Each battle is a child forked at that moment, so both play one fight,
// through its hits to the knock-out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "game/flow/GameTime.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/flow/root/GameRoot.h"
#include "game/simulation/SimObjectTable.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/battle/BattleHost.h"

extern const char* const kSampleDataProgram;
extern const char* const kTableProgram;

namespace rollback_program
{
using namespace zz::game;

// The run's start as its game server answers the log-in (seed 1234).
constexpr const char kRunStart[] =
    R"({"seed":1234,"entry":[0,3,5],"startData":{"level":1,"playerId":"uid-run-1","playerName":"Runner",)"
    R"("currentEntry":0,"entries":[{"kind":1,"ids":[0,3,5],"counterA":0,"counterB":0}],)"
    R"("selection":[0,3,5],"progress":{"step":20}}})";
constexpr int32_t kDepth = 12;
// The whole round (60 s): stepped without the frames between, the
// fighters' automatic input is not the run's, and the round may go to its
// time-up rather than a knock-out.
constexpr int32_t kTicks = 3600;

void StepAndSave()
{
    GameRoot::GetBattleSession()->StepLocal();
    SimObjectTable::SaveSnapshot(GameTime::GetSimTime().GetTick());
}

// One child's battle from here: each tick's hash, a line each, into `path`.
void PlayChild(const std::string& path, bool rollBack)
{
    std::ofstream out(path);
    for (int32_t i = 0; i < kDepth + 1; ++i)
        StepAndSave();
    for (int32_t i = 0; i < kTicks && GameRoot::GetBattleSession()->GetMode() == 2; ++i)
    {
        StepAndSave();
        if (rollBack)
        {
            SimObjectTable::LoadSnapshot(GameTime::GetSimTime().GetTick() - kDepth);
            for (int32_t k = 0; k < kDepth; ++k)
                StepAndSave();
        }
        out << GameTime::GetSimTime().GetTick() << ' ' << BattleStateHash::GetLast() << '\n';
    }
    // The round's end within the ticks played: 2 a knock-out, 1 the time-up.
    out << "end hook " << GameRoot::GetBattleSession()->eventHookArmed << '\n';
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(BattleRollbackTest, TwelveTicksSimulatedAgainEveryTickGiveTheStraightHashes)
{
    ScratchFolder scratch{"zz-battle-rollback"};
    const std::string data = scratch.File("Zazav.app/Data");
    const std::string write = "mkdir -p '" + scratch.File("Zazav.app") + "' && '" + kSampleDataProgram +
                              "' --server http://127.0.0.1:9/ '" + data + "' >/dev/null 2>&1 && '" + kTableProgram +
                              "' '" + data + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(write.c_str()), 0) << write;
    StartFile start;
    std::string error;
    ASSERT_TRUE(StartFile::Parse(kRunStart, "(the run's start)", start, error)) << error;
    BattleReplayOptions options;
    options.dataFolder = data;
    const std::string files[2] = {scratch.File("straight.txt"), scratch.File("rollback.txt")};
    int32_t fighting = 0;
    bool forked = false;
    options.onBattleFrame = [&](int32_t)
    {
        BattleSession* session = GameRoot::GetBattleSession();
        if (session == nullptr || session->GetMode() != 2 || ++fighting < 30)
            return false;
        for (int i = 0; i < 2; ++i)
        {
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0)
            {
                PlayChild(files[i], i == 1);
                _exit(0);
            }
            int status = 0;
            EXPECT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        forked = true;
        return true;
    };
    RunBattleReplay(options, start);
    ASSERT_TRUE(forked);
    const std::vector<std::string> straight = Lines(files[0]), rolled = Lines(files[1]);
    ASSERT_GT(straight.size(), 100u);
    EXPECT_NE(straight.back(), "end hook 0"); // the round's end is rolled back over too
    EXPECT_EQ(rolled, straight);
}

} // namespace rollback_program
