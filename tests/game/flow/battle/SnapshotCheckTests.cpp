// The snapshot's round-trip switch on the 2x3 test battle, a field left out
// of a snapshot and how the switch names it, the fighters' ids in the
// frame-state buffer, the random source in the snapshot, and the rollback
// of the networked catch-up: twelve ticks simulated again from the snapshot
// every tick give the straight run's hashes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/flow/battle/SnapshotCheck.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/simulation/units/UnitFrameState.h"
#include "tests/game/flow/battle/BattleWorld.h"

namespace battle_test
{
namespace
{
constexpr int kFrames = 150;
constexpr int kRollbackDepth = 12;

// A tracked object whose snapshot leaves `speed` out: after a restore the
// next tick starts from the speed of the tick after.
class Pendulum final : public TrackedObject
{
public:
    void Tick()
    {
        speed += 1;
        phase += speed;
    }
    void WriteState(GameBinaryWriter& writer) override { writer.WriteInt32(phase); }
    void ReadState(GameBinaryReader& reader) override { phase = reader.ReadInt32(); }
    std::string DescribeStateObject() const override { return "Pendulum (id " + std::to_string(GetTrackId()) + ")"; }
    std::string DescribeStateField(int32_t offset) const override { return offset < 4 ? "phase" : ""; }

    int32_t phase = 0;
    int32_t speed = 0;
};

// A tracked object whose read swaps its two fields: every step sets both,
// so a step taken again after a restore covers the fault.
class Swapped final : public TrackedObject
{
public:
    void Tick()
    {
        ++first;
        second = first * 2;
    }
    void WriteState(GameBinaryWriter& writer) override
    {
        writer.WriteInt32(first);
        writer.WriteInt32(second);
    }
    void ReadState(GameBinaryReader& reader) override
    {
        second = reader.ReadInt32();
        first = reader.ReadInt32();
    }
    std::string DescribeStateObject() const override { return "Swapped (id " + std::to_string(GetTrackId()) + ")"; }
    std::string DescribeStateField(int32_t offset) const override { return offset < 4 ? "first" : "second"; }

    int32_t first = 0;
    int32_t second = 0;
};

class SnapshotCheckTest : public BattleWorld
{
protected:
    // The input the test battles play: a press every seventh frame.
    static int32_t WordAt(int frame) { return frame % 7 == 0 ? 0x11 : 0; }

    // One tick through the tick driver, as the loop hands it the local word
    // in the countdown and the round (frames would run none or two).
    void Tick(int i)
    {
        session->GetTickDriver()->ApplyAndStep(GameTime::GetSimTime().GetTick(), WordAt(i));
    }

    // Countdown and round, tick by tick; the hash of every tick.
    std::vector<uint64_t> PlayStraight(int32_t seed)
    {
        MakeBattle(seed);
        GameTime::GetInputPause().SetPaused(false);
        std::vector<uint64_t> hashes;
        for (int i = 0; i < kFrames; ++i)
        {
            Tick(i);
            hashes.push_back(BattleStateHash::GetLast());
        }
        return hashes;
    }

    // One tick again from the state of `tick`, as the link's step does it:
    // every holder's recorded word, then the local step.
    void StepAgain(int32_t tick)
    {
        TickDriver& driver = *session->GetTickDriver();
        for (int32_t i = 0; i < driver.GetHolderCount(); ++i)
            driver.GetHolder(i)->ApplyTick(tick);
        session->StepLocal();
    }
};

TEST_F(SnapshotCheckTest, TheRoundTripSwitchPassesOnAHundredSeeds)
{
    for (int32_t seed = 1; seed <= 100; ++seed)
    {
        SnapshotRoundTrip::enabled = true;
        MakeBattle(seed);
        GameTime::GetInputPause().SetPaused(false);
        for (int i = 0; i < kFrames; ++i)
            Tick(i);
        // Ended: the frames step locally.
        session->End();
        const int32_t ended = GameTime::GetSimTime().GetTick();
        Frames(5);
        ASSERT_EQ(SnapshotRoundTrip::GetChecked(), GameTime::GetSimTime().GetTick()) << "seed " << seed;
        ASSERT_GT(GameTime::GetSimTime().GetTick(), ended) << "seed " << seed;
        ASSERT_EQ(SnapshotRoundTrip::GetFailures(), 0) << "seed " << seed << ": " << SnapshotRoundTrip::GetFirstReport();
        DropBattle();
    }
}

TEST_F(SnapshotCheckTest, TheSwitchLeavesTheHashesOfTheStraightRun)
{
    const std::vector<uint64_t> straight = PlayStraight(3);
    DropBattle();
    SnapshotRoundTrip::enabled = true;
    EXPECT_EQ(PlayStraight(3), straight);
    EXPECT_EQ(SnapshotRoundTrip::GetFailures(), 0) << SnapshotRoundTrip::GetFirstReport();
}

TEST_F(SnapshotCheckTest, AFieldLeftOutOfTheSnapshotIsNamedWithItsObject)
{
    std::unique_ptr<Pendulum> pendulum;
    SimObjectTable::Hook make = [](void* p) { static_cast<std::unique_ptr<Pendulum>*>(p)->reset(new Pendulum()); };
    SimObjectTable::AddHook(SimHookStage::StartServices, make, &pendulum);
    SnapshotRoundTrip::enabled = true;
    MakeBattle(9);
    SimObjectTable::RemoveHook(SimHookStage::StartServices, make, &pendulum);
    ASSERT_NE(pendulum, nullptr);
    ASSERT_GE(pendulum->GetTrackId(), 0);
    session->tickHook = [&] { pendulum->Tick(); };
    for (int i = 0; i < 4; ++i)
        Tick(i);
    EXPECT_EQ(SnapshotRoundTrip::GetFailures(), 4);
    const std::string& report = SnapshotRoundTrip::GetFirstReport();
    EXPECT_NE(report.find(SnapshotRoundTrip::kReportHead), std::string::npos) << report;
    EXPECT_NE(report.find("Pendulum (id " + std::to_string(pendulum->GetTrackId()) + ")"), std::string::npos)
        << report;
    EXPECT_NE(report.find("differs at byte 0 of its state (phase)"), std::string::npos) << report;
    // The first tick: speed 1 straight, 2 after the restore.
    EXPECT_NE(report.find("straight 01000000, restored 02000000"), std::string::npos) << report;
    // The programs' closing line (they end with status 1 after it).
    EXPECT_EQ(SnapshotRoundTrip::FailureLine(), "the snapshot round trip failed on 4 of 4 ticks, first at tick " +
                                                    report.substr(std::strlen(SnapshotRoundTrip::kReportHead)));

    // Written whole, the same object passes.
    session->tickHook = nullptr;
    DropBattle();
    SnapshotRoundTrip::enabled = true;
    MakeBattle(9);
    for (int i = 0; i < 4; ++i)
        Tick(i);
    EXPECT_EQ(SnapshotRoundTrip::GetChecked(), 4);
    EXPECT_EQ(SnapshotRoundTrip::GetFailures(), 0) << SnapshotRoundTrip::GetFirstReport();
    EXPECT_EQ(SnapshotRoundTrip::FailureLine(), "");
}

// A read that does not take back what its write gave is caught even when
// the step after it covers it: the restored image is read back and written
// again.
TEST_F(SnapshotCheckTest, AReadThatSwapsItsFieldsIsCaughtWhenItsImageIsWrittenAgain)
{
    std::unique_ptr<Swapped> swapped;
    SimObjectTable::Hook make = [](void* p) { static_cast<std::unique_ptr<Swapped>*>(p)->reset(new Swapped()); };
    SimObjectTable::AddHook(SimHookStage::StartServices, make, &swapped);
    SnapshotRoundTrip::enabled = true;
    MakeBattle(9);
    SimObjectTable::RemoveHook(SimHookStage::StartServices, make, &swapped);
    ASSERT_NE(swapped, nullptr);
    session->tickHook = [&] { swapped->Tick(); };
    for (int i = 0; i < 3; ++i)
        Tick(i);
    EXPECT_EQ(SnapshotRoundTrip::GetFailures(), 3);
    const std::string& report = SnapshotRoundTrip::GetFirstReport();
    EXPECT_NE(report.find("written again after its read: Swapped (id " + std::to_string(swapped->GetTrackId()) +
                          ") differs at byte 0 of its state (first): straight 01000000, restored 02000000"),
              std::string::npos)
        << report;
    session->tickHook = nullptr;
}

TEST_F(SnapshotCheckTest, AUnitNamesTheFieldsOfItsState)
{
    MakeBattle();
    Unit* unit = session->ownedTeams[1]->GetUnits()[2];
    EXPECT_NE(unit->DescribeStateObject().find("Unit \"B12\" (id " + std::to_string(unit->get_SimId()) + ", side 1)"),
              std::string::npos)
        << unit->DescribeStateObject();
    constexpr int32_t frame = 48; // after the transform block
    const struct
    {
        int32_t offset;
        const char* field;
    } cases[] = {
        {0, "transform.previousPosition.x"},
        {17, "transform.position.y"},
        {36, "transform.facingRight"},
        {frame + 4, "frameState.actor.pendingNameHash"},
        {frame + 20, "frameState.motion.speed"},
        {frame + 20 + 32, "frameState.motion.knockback.y"},
        {frame + 146, "frameState.hit.lifeState"},
        {frame + 158, "frameState.revertIds[2]"},
        {frame + 175, "frameState.inactive"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unit->DescribeStateField(c.offset), c.field) << c.offset;
    EXPECT_NE(unit->DescribeStateField(frame + UnitFrameState::BlockSize).find("after the frame state"),
              std::string::npos);
}

TEST_F(SnapshotCheckTest, TheFightersIdsSitInTheFrameStateBufferAndTheCompareCountsAStrayOne)
{
    MakeBattle();
    Frames(2);
    ASSERT_NE(session->unitBlock, nullptr);
    const UnitListBlock& block = *session->unitBlock;
    ASSERT_TRUE(block.IsPlaced());
    const std::vector<Unit*>& units = UnitRegistry::get_Instance()->get_Units();
    ASSERT_EQ(block.GetUsed(), static_cast<int32_t>(units.size()));
    for (size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(FrameStateBlock::Buffer()[block.Offset() + static_cast<int32_t>(i)], units[i]->get_SimId());
    FrameStateBlock::CompareAll();
    EXPECT_EQ(FrameStateBlock::MismatchA(), 0);
    EXPECT_EQ(FrameStateBlock::MismatchB(), 0);

    // The buffer travels in the snapshot: a stray id written over an entry
    // is put back by a restore.
    const int32_t tick = GameTime::GetSimTime().GetTick();
    ASSERT_TRUE(SimObjectTable::SaveSnapshot(tick));
    int16_t& entry = FrameStateBlock::Buffer()[block.Offset() + 1];
    const int16_t kept = entry;
    entry = 99;
    FrameStateBlock::CompareAll();
    EXPECT_EQ(FrameStateBlock::MismatchA(), 2) << "the slot's own id and the registry's fighter";
    ASSERT_TRUE(SimObjectTable::LoadSnapshot(tick));
    EXPECT_EQ(entry, kept);
    FrameStateBlock::CompareAll();
    EXPECT_EQ(FrameStateBlock::MismatchA(), 0);
    Text dump;
    FrameStateBlock::DumpAll(dump, 0);
    EXPECT_EQ(dump.rfind(u"Frame state blocks: 1\n", 0), 0u);
}

TEST_F(SnapshotCheckTest, TheRandomSourceIsSeededByBeginAndRestoredBySnapshots)
{
    SimRandomSource::Seed(12345);
    MakeBattle(21);
    EXPECT_EQ(SimRandomSource::GetSeed(), 21);
    Frames(3);
    const int32_t tick = GameTime::GetSimTime().GetTick();
    ASSERT_TRUE(SimObjectTable::SaveSnapshot(tick));
    const int64_t first = SimRandomSource::Range(0, 1000000);
    const int32_t draws = SimRandomSource::GetDrawCount();
    ASSERT_TRUE(SimObjectTable::LoadSnapshot(tick));
    EXPECT_EQ(SimRandomSource::GetDrawCount(), draws - 1);
    EXPECT_EQ(SimRandomSource::Range(0, 1000000), first);
}

// The input gate's own flag travels in the snapshot: the simulation time's
// pause (which the gate's IsPaused includes) is the loop's, and a restore
// made while it holds must not shut the gate.
TEST_F(SnapshotCheckTest, TheInputGatesOwnFlagIsRestoredWhateverTheSimulationTimesPause)
{
    MakeBattle();
    Frames(2);
    const int32_t tick = GameTime::GetSimTime().GetTick();
    const struct
    {
        bool gate, simulation;
    } cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
    for (const auto& c : cases)
    {
        GameTime::GetInputPause().SetPaused(c.gate);
        GameTime::GetSimTime().SetPaused(c.simulation);
        ASSERT_TRUE(SimObjectTable::SaveSnapshot(tick));
        GameTime::GetInputPause().SetPaused(!c.gate);
        ASSERT_TRUE(SimObjectTable::LoadSnapshot(tick));
        EXPECT_EQ(GameTime::GetInputPause().paused, c.gate) << "gate " << c.gate << ", simulation " << c.simulation;
        EXPECT_EQ(GameTime::GetSimTime().IsPaused(), c.simulation);
    }
    GameTime::GetSimTime().SetPaused(false);
}

// A snapshot whose collision world names a body the battle does not have is
// corrupt: refused whole (the items before the world's were read already),
// and the battle goes on from the state it had, to the byte.
TEST_F(SnapshotCheckTest, ASnapshotWithACorruptCollisionIdIsRefusedAndTheStateKept)
{
    MakeBattle(5);
    GameTime::GetInputPause().SetPaused(false);
    for (int i = 0; i < 20; ++i)
        Tick(i);
    const int32_t tick = GameTime::GetSimTime().GetTick();
    ASSERT_TRUE(SimObjectTable::SaveSnapshot(tick));
    MemoryStream stream(SimObjectTable::kSnapshotBytes);
    std::vector<int32_t> starts(SimObjectTable::capacity), ends(SimObjectTable::capacity);
    WriteSnapshotGrowing(stream, starts.data(), ends.data());
    // The world's first body id (after its three counts), made to name none.
    SimulationGlobals& globals = *SimulationGlobals::get_Instance();
    const size_t id = static_cast<size_t>(globals.GetTrackId());
    int32_t firstId = -1;
    for (int32_t offset = 0; offset < ends[id] - starts[id] && firstId < 0; ++offset)
        if (globals.DescribeStateField(offset) == "collision world, byte 12")
            firstId = starts[id] + offset;
    ASSERT_GT(firstId, 0);
    const int32_t none = SimObjectTable::capacity - 1;
    std::memcpy(stream.GetBuffer() + firstId, &none, 4);
    std::memcpy(SimObjectTable::SnapshotStream(SimObjectTable::SlotOf(tick))->GetBuffer() + firstId, &none, 4);

    Tick(20);
    const uint64_t live = BattleStateHash::Compute();
    const int32_t liveTick = GameTime::GetSimTime().GetTick();
    EXPECT_THROW(SimObjectTable::ReadState(stream), FormatError);
    EXPECT_EQ(BattleStateHash::Compute(), live);
    EXPECT_FALSE(SimObjectTable::LoadSnapshot(tick));
    EXPECT_EQ(GameTime::GetSimTime().GetTick(), liveTick);
    EXPECT_EQ(BattleStateHash::Compute(), live);
}

// The networked catch-up: every tick goes back twelve ticks and simulates
// them again from the saved snapshots, as the pacer does after a late input
// frame; the hashes of the re-simulated ticks are the straight run's.
TEST_F(SnapshotCheckTest, RollingBackTwelveTicksEveryTickGivesTheStraightHashesOnTwentySeeds)
{
    for (int32_t seed = 1; seed <= 20; ++seed)
    {
        const std::vector<uint64_t> straight = PlayStraight(seed);
        DropBattle();

        MakeBattle(seed);
        GameTime::GetInputPause().SetPaused(false);
        const int32_t first = GameTime::GetSimTime().GetTick();
        ASSERT_TRUE(SimObjectTable::SaveSnapshot(first));
        int mismatches = 0;
        for (int i = 0; i < kFrames; ++i)
        {
            Tick(i);
            const int32_t tick = GameTime::GetSimTime().GetTick();
            ASSERT_EQ(tick, first + i + 1);
            ASSERT_TRUE(SimObjectTable::SaveSnapshot(tick));
            if (tick - first < kRollbackDepth)
                continue;
            const int32_t from = tick - kRollbackDepth;
            ASSERT_TRUE(SimObjectTable::LoadSnapshot(from));
            ASSERT_EQ(GameTime::GetSimTime().GetTick(), from);
            for (int32_t t = from; t < tick; ++t)
            {
                StepAgain(t);
                ASSERT_TRUE(SimObjectTable::SaveSnapshot(t + 1));
                if (BattleStateHash::GetLast() != straight[static_cast<size_t>(t - first)] && mismatches++ == 0)
                    ADD_FAILURE() << "seed " << seed << ": tick " << t + 1 << " re-simulated from " << from
                                  << " differs from the straight run";
            }
            ASSERT_EQ(GameTime::GetSimTime().GetTick(), tick);
        }
        EXPECT_EQ(mismatches, 0) << "seed " << seed;
        EXPECT_EQ(BattleStateHash::GetLast(), straight.back()) << "seed " << seed;
        DropBattle();
    }
}

} // namespace
} // namespace battle_test
