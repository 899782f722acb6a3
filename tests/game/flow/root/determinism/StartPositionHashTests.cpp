// One raw unit of a fighter's start x is state: every per-tick hash of the
// 2x3 test battle differs from the first tick on, while an unchanged rerun
// repeats them exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/game/flow/battle/BattleWorld.h"

namespace battle_test
{
namespace
{
constexpr int kFrames = 150;

class StartPositionHashTest : public BattleWorld
{
protected:
    // MakeBattle with the second side's first fighter placed raw 1 further
    // along x when shiftStart is set.
    void MakeShiftedBattle(bool shiftStart)
    {
        MakeSession();
        SetUpBattle(*record, *session);
        std::vector<Unit*> primaries;
        for (int32_t side = 0; side < 2; ++side)
        {
            Team& team = *session->ownedTeams[side];
            for (int32_t j = 0; j < 3; ++j)
            {
                Unit* u = MakeMember("B" + std::to_string(side) + std::to_string(j), j == 0 ? 1 : 0);
                team.AddUnit(u);
                UnitRegistry::get_Instance()->Register(u);
            }
            team.SetUp(0);
            team.ResetGauges();
            primaries.push_back(team.GetPrimaryUnit());
        }
        if (shiftStart)
        {
            Unit* unit = primaries[1];
            FixedVector3 p = unit->GetPosition();
            p.x = p.x + Fixed::FromRaw(1);
            unit->SetSavedPlacement(p, unit->savedFacing);
        }
        session->Init(0, {BattleSlotRecord{}, BattleSlotRecord{}}, primaries);
        session->Begin(5);
    }

    // The battle's "tick hash" lines.
    std::vector<std::string> RunBattle(bool shiftStart)
    {
        const std::string path = "/tmp/zz-start-x-" + std::to_string(getpid()) + ".txt";
        MakeShiftedBattle(shiftStart);
        EXPECT_TRUE(BattleStateHash::StartRecording(path));
        GameTime::GetInputPause().SetPaused(false);
        for (int i = 0; i < kFrames; ++i)
        {
            if (i % 5 == 0)
                PlayerInputList::Get(0).AddInput(0x11);
            Frames(1);
        }
        BattleStateHash::StopRecording();
        DropBattle();
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::remove(path.c_str());
        return lines;
    }
};

TEST_F(StartPositionHashTest, ARawUnitOfStartXChangesEveryHashFromTheFirstTickOn)
{
    const std::vector<std::string> base = RunBattle(false);
    ASSERT_EQ(base.size(), size_t(kFrames));
    EXPECT_EQ(RunBattle(false), base);
    const std::vector<std::string> moved = RunBattle(true);
    ASSERT_EQ(moved.size(), base.size());
    for (int tick = 0; tick < kFrames; ++tick)
        EXPECT_NE(moved[tick], base[tick]) << "tick " << tick + 1;
}

// With ZZ_BATTLE_HASH_FILE set, the sequence goes to that file: scripts/
// battle-hash compares the files the builds write.
TEST_F(StartPositionHashTest, TheSequenceGoesToTheNamedFileForTheBuildComparison)
{
    const std::vector<std::string> lines = RunBattle(false);
    ASSERT_EQ(lines.size(), size_t(kFrames));
    const char* path = std::getenv("ZZ_BATTLE_HASH_FILE");
    if (path == nullptr || *path == 0)
        return;
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : lines)
        out << line << "\n";
    out.close();
    EXPECT_TRUE(out.good()) << path;
}
} // namespace
} // namespace battle_test
