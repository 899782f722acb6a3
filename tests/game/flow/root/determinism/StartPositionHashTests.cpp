// The 2x3 test battle's per-tick state hashes: one raw unit of a fighter's
// start x changes every one of them, a computer team's brain is part of the
// state and replays from a snapshot, and an unchanged rerun repeats them
// exactly (the build comparison's file comes from here too).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/image/BrainTeamController.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/teams/Team.h"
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
    void MakeShiftedBattle(bool shiftStart, bool brain = false, int32_t seed = 5)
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
        // The second side is the computer's: its brain thinks every tick.
        if (brain)
        {
            Team& computer = *session->ownedTeams[1];
            EXPECT_TRUE(computer.SetComputerControlled("", 5));
            auto* controller = static_cast<BrainTeamController*>(computer.GetInputController());
            // Every member slot can act.
            for (int32_t slot = 0; slot < 3; ++slot)
            {
                AbilityValue action;
                action.Init(0, slot);
                controller->Get().SetMemberAction(slot, action);
            }
        }
        if (shiftStart)
        {
            Unit* unit = primaries[1];
            FixedVector3 p = unit->GetPosition();
            p.x = p.x + Fixed::FromRaw(1);
            unit->SetSavedPlacement(p, unit->savedFacing);
        }
        session->Init(0, {BattleSlotRecord{}, BattleSlotRecord{}}, primaries);
        session->Begin(seed);
    }

    // The battle's "tick hash" lines.
    std::vector<std::string> RunBattle(bool shiftStart, bool brain = false, int32_t seed = 5)
    {
        const std::string path = "/tmp/zz-start-x-" + std::to_string(getpid()) + ".txt";
        MakeShiftedBattle(shiftStart, brain, seed);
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

TEST_F(StartPositionHashTest, AComputerTeamsBrainIsInTheSnapshotAndReplaysFromIt)
{
    const std::vector<std::string> plain = RunBattle(false);
    const std::vector<std::string> first = RunBattle(false, true);
    ASSERT_EQ(first.size(), plain.size());
    EXPECT_EQ(RunBattle(false, true), first);
    // The brain's block follows its team's: every tick's state differs.
    for (size_t tick = 0; tick < first.size(); ++tick)
        EXPECT_NE(first[tick], plain[tick]) << "tick " << tick + 1;

    // Back to a saved tick, the same steps give the same states again.
    MakeShiftedBattle(false, true);
    ASSERT_NE(session->ownedTeams[1]->GetInputController(), nullptr);
    EXPECT_EQ(session->ownedTeams[0]->GetInputController(), nullptr);
    GameTime::GetInputPause().SetPaused(false);
    Frames(60);
    const int32_t saved = GameTime::GetSimTime().GetTick();
    ASSERT_TRUE(SimObjectTable::SaveSnapshot(saved));
    auto steps = [&]
    {
        std::vector<uint64_t> hashes;
        for (int i = 0; i < 30; ++i)
        {
            session->StepLocal();
            hashes.push_back(BattleStateHash::Compute());
        }
        return hashes;
    };
    BrainInputController& brain =
        static_cast<BrainTeamController*>(session->ownedTeams[1]->GetInputController())->Get();
    const std::vector<uint64_t> once = steps();
    ASSERT_TRUE(SimObjectTable::LoadSnapshot(saved));
    EXPECT_EQ(GameTime::GetSimTime().GetTick(), saved);
    EXPECT_EQ(steps(), once);
    // It thinks on: within its interval it chooses for its members.
    for (int i = 0; i < 300; ++i)
        session->StepLocal();
    EXPECT_GT(brain.GetActionCount(), 0);
}

// The seeds of the build comparison: ZZ_BATTLE_HASH_SEEDS "A-B" (1-10 when
// unset); false for a malformed range.
bool HashSeeds(int32_t& first, int32_t& last)
{
    first = 1;
    last = 10;
    const char* text = std::getenv("ZZ_BATTLE_HASH_SEEDS");
    if (text == nullptr || *text == 0)
        return true;
    char* end = nullptr;
    const long a = std::strtol(text, &end, 10);
    if (end == text || *end != '-')
        return false;
    const char* second = end + 1;
    const long b = std::strtol(second, &end, 10);
    if (end == second || *end != 0 || a < 0 || b < a || b - a >= 1000 || b > INT32_MAX)
        return false;
    first = static_cast<int32_t>(a);
    last = static_cast<int32_t>(b);
    return true;
}

// With ZZ_BATTLE_HASH_FILE set, the sequences go to that file, a "seed N"
// line before each seed's: scripts/battle-hash and scripts/battle-arm64
// compare the files the builds write.
TEST_F(StartPositionHashTest, TheSequenceGoesToTheNamedFileForTheBuildComparison)
{
    int32_t first = 0, last = 0;
    ASSERT_TRUE(HashSeeds(first, last)) << "ZZ_BATTLE_HASH_SEEDS wants A-B, not " << std::getenv("ZZ_BATTLE_HASH_SEEDS");
    std::vector<std::vector<std::string>> runs;
    for (int32_t seed = first; seed <= last; ++seed)
    {
        runs.push_back(RunBattle(false, false, seed));
        ASSERT_EQ(runs.back().size(), size_t(kFrames)) << "seed " << seed;
    }
    // The seed is in the state from the first tick on.
    if (runs.size() > 1)
    {
        EXPECT_NE(runs[0].front(), runs[1].front());
    }
    const char* path = std::getenv("ZZ_BATTLE_HASH_FILE");
    if (path == nullptr || *path == 0)
        return;
    std::ofstream out(path, std::ios::trunc);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        out << "seed " << first + static_cast<int32_t>(i) << "\n";
        for (const std::string& line : runs[i])
            out << line << "\n";
    }
    out.close();
    EXPECT_TRUE(out.good()) << path;
}
} // namespace
} // namespace battle_test
