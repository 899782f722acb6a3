// The 2x3 test battle from Begin to End and its per-tick state hash; the
// snapshot globals and tracked-object registration.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <unistd.h>

#include "game/combat/projectiles/BattleProjectileWorld.h"
#include "game/network/encoding/GameBinary.h"
#include "game/scene/ButtonTracker.h"
#include "game/scene/Gauge.h"
#include "game/scene/MoverPool.h"
#include "game/scene/SkillCooldown.h"
#include "game/simulation/collision/CollisionBody.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/effects/UnitStatusEffects.h"
#include "game/simulation/kernel/FrameState.h"
#include "tests/game/flow/battle/BattleWorld.h"

namespace battle_test
{
namespace
{
class BattleHashTest : public BattleWorld
{
protected:
    // One whole battle: countdown, round, end, a few ended ticks; the
    // recorded "tick hash" lines.
    std::vector<std::string> RunBattle(int32_t seed)
    {
        std::string path = "/tmp/zz-battle-hash-" + std::to_string(getpid()) + ".txt";
        MakeBattle(seed);
        EXPECT_TRUE(BattleStateHash::StartRecording(path));
        GameTime::GetInputPause().SetPaused(false);
        for (int i = 0; i < 150; ++i)
        {
            if (i % 7 == 0)
                PlayerInputList::Get(0).AddInput(0x11);
            Frames(1);
        }
        session->End();
        Frames(5);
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

TEST_F(BattleHashTest, TwoRunsOfOneSeedGiveEqualHashSequences)
{
    std::vector<std::string> first = RunBattle(11);
    std::vector<std::string> second = RunBattle(11);
    ASSERT_EQ(first.size(), 155u);
    EXPECT_EQ(first.front().substr(0, 2), "1 ");
    EXPECT_EQ(first, second);
    // The tick is in the state: no two ticks share a hash.
    std::set<std::string> hashes;
    for (const std::string& l : first)
        hashes.insert(l.substr(l.find(' ') + 1));
    EXPECT_EQ(hashes.size(), first.size());
}

TEST_F(BattleHashTest, TheRecordSwitchWritesEachBattleFromItsBegin)
{
    std::string path = "/tmp/zz-battle-switch-" + std::to_string(getpid()) + ".txt";
    BattleStateHash::recordPath = path;
    MakeBattle();
    Frames(3);
    EXPECT_TRUE(BattleStateHash::IsRecording());
    session->Dispose();
    EXPECT_FALSE(BattleStateHash::IsRecording());
    BattleStateHash::recordPath.clear();
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::remove(path.c_str());
    ASSERT_EQ(lines.size(), 3u);
    char expected[40];
    std::snprintf(expected, sizeof expected, "3 %016llx", static_cast<unsigned long long>(BattleStateHash::GetLast()));
    EXPECT_EQ(lines[2], expected);
    // An unwritable path is refused.
    EXPECT_FALSE(BattleStateHash::StartRecording("/nonexistent-dir/hash.txt"));
}

TEST_F(BattleHashTest, OneRawUnitOfPositionChangesTheHash)
{
    MakeBattle();
    Frames(10);
    uint64_t before = BattleStateHash::GetLast();
    EXPECT_EQ(BattleStateHash::Compute(), before);
    Unit* unit = session->ownedTeams[1]->GetUnits()[2];
    ASSERT_GE(unit->GetTrackId(), 0);
    FixedVector3 p = unit->GetPosition();
    unit->MoveTo(FixedVector3(p.x, p.y, Fixed::FromRaw(p.z.raw + 1)));
    EXPECT_NE(BattleStateHash::Compute(), before);
    unit->MoveTo(p);
    EXPECT_EQ(BattleStateHash::Compute(), before);
}

// A step keeps its bytes and hashes them when asked: asked after the state
// has moved on, the hash is still the step's.
TEST_F(BattleHashTest, AStepsHashIsOfItsOwnBytesWhenAskedLater)
{
    MakeBattle();
    Frames(10);
    MemoryStream copy(BattleStateHash::Bytes().Length());
    SimObjectTable::WriteState(copy);
    const uint64_t atStep = BattleStateHash::Fnv1a(copy.GetBuffer(), copy.Position());
    Unit* unit = session->ownedTeams[0]->GetUnits()[0];
    const FixedVector3 p = unit->GetPosition();
    unit->MoveTo(FixedVector3(Fixed::FromRaw(p.x.raw + 1), p.y, p.z));
    EXPECT_EQ(BattleStateHash::GetLast(), atStep);
    const uint64_t now = BattleStateHash::Compute();
    EXPECT_NE(now, atStep);
    EXPECT_EQ(BattleStateHash::GetLast(), now);
    unit->MoveTo(p);
}

// A step's bytes are its tick's snapshot when no tick routine waits: the
// save copies them, and every tick's copy equals the state written at the
// save. A waiting routine (it may change the state after the hash) makes the
// save ask the objects again.
TEST_F(BattleHashTest, TheSaveAfterAStepCopiesTheStepsBytesOnlyWhileNoTickRoutineWaits)
{
    MakeBattle(13);
    hooks->main.idle = true;
    GameTime::GetInputPause().SetPaused(false);
    int copied = 0;
    for (int i = 0; i < 120; ++i)
    {
        if (i % 5 == 0)
            PlayerInputList::Get(0).AddInput(0x11);
        Frames(1);
        const int32_t tick = GameTime::GetSimTime().GetTick();
        copied += SimObjectTable::HasStepImage(tick) ? 1 : 0;
        ASSERT_TRUE(SimObjectTable::SaveSnapshot(tick));
        const MemoryStream& slot = *SimObjectTable::SnapshotStream(SimObjectTable::SlotOf(tick));
        const std::vector<uint8_t> saved(slot.GetBuffer(), slot.GetBuffer() + slot.Position());
        const MemoryStream& hashed = BattleStateHash::Bytes();
        EXPECT_EQ(saved, std::vector<uint8_t>(hashed.GetBuffer(), hashed.GetBuffer() + hashed.Position())) << tick;
        ASSERT_TRUE(SimObjectTable::SaveSnapshot(tick)); // written by the objects this time
        EXPECT_EQ(saved, std::vector<uint8_t>(slot.GetBuffer(), slot.GetBuffer() + slot.Position())) << tick;
    }
    EXPECT_EQ(copied, 120);

    hooks->main.idle = false;
    Frames(1);
    EXPECT_FALSE(SimObjectTable::HasStepImage(GameTime::GetSimTime().GetTick()));
}

TEST_F(BattleHashTest, TheHashIsFnv1aOfTheSnapshotBytes)
{
    EXPECT_EQ(BattleStateHash::Fnv1a(nullptr, 0), 14695981039346656037ull);
    const uint8_t a[] = {'a'};
    EXPECT_EQ(BattleStateHash::Fnv1a(a, 1), 0xaf63dc4c8601ec8cull);
    MakeBattle();
    uint64_t h = BattleStateHash::Compute();
    MemoryStream copy(BattleStateHash::Bytes().Length());
    SimObjectTable::WriteState(copy);
    EXPECT_EQ(BattleStateHash::Fnv1a(copy.GetBuffer(), copy.Position()), h);
    EXPECT_EQ(static_cast<int16_t>(copy.GetBuffer()[0] | copy.GetBuffer()[1] << 8), SimObjectTable::GetCount());
}

TEST_F(BattleHashTest, GlobalsWriteTheirItemsInOrderAndReadThemBack)
{
    MakeBattle();
    SimulationGlobals* globals = SimulationGlobals::get_Instance();
    ASSERT_NE(globals, nullptr);
    EXPECT_GE(globals->GetTrackId(), 0);
    SimulationGlobals::sharedBattleFlag = true;
    GameTime::GetInputPause().SetPaused(true);
    for (int i = 0; i < 5; ++i)
        GameTime::GetSimTime().Advance();
    MemoryStream saved(4096);
    {
        GameBinaryWriter w(saved);
        globals->WriteState(w);
    }
    // The gauges this battle laid out; a slot past them (an earlier battle's)
    // is written as 0.
    const int32_t laidOut = Gauge::GetNextHandle();
    ASSERT_GT(laidOut, 0);
    ASSERT_LT(laidOut, Gauge::MaxGauges);
    Gauge::PoolArray gauges = Gauge::Pool();
    for (int32_t h = laidOut; h < Gauge::MaxGauges; ++h)
        gauges[static_cast<size_t>(h)] = gauges[static_cast<size_t>(h + Gauge::MaxGauges)] = 0;
    MemoryStream expected(4096);
    {
        GameBinaryWriter w(expected);
        w.WriteBoolean(true);
        w.WriteBoolean(true);
        GameTime::GetSimTime().Write(w);
        MoverPool::WriteState(w);
        UnitStatusEffects::WriteAllLists(w);
        CollisionWorld::WriteState(w);
        Fixed::WriteShared(w);
        FrameStateBlock::WriteAll(w);
        CollisionBody::WriteSlots(w);
        SkillCooldown::WriteSlots(w);
        ButtonTracker::WriteAll(w);
        w.WriteRaw(gauges);
        // The projectile world's item (the game's image installs it).
        if (SimulationGlobals::HasItem(SimulationGlobals::HitCounts))
            w.WriteInt32Array(BattleProjectileWorld::hitsLanded);
    }
    ASSERT_EQ(saved.Position(), expected.Position());
    EXPECT_TRUE(std::equal(saved.GetBuffer(), saved.GetBuffer() + saved.Position(), expected.GetBuffer()));

    int32_t tick = GameTime::GetSimTime().GetTick();
    // The gauges (the teams' health) go back too: a restored tick must not
    // land its hits on the health the tick after it left.
    Gauge::Pool()[0] += 17;
    Gauge::Pool()[Gauge::MaxGauges] -= 5;
    SimulationGlobals::sharedBattleFlag = false;
    GameTime::GetInputPause().SetPaused(false);
    for (int i = 0; i < 9; ++i)
        GameTime::GetSimTime().Advance();
    saved.SetPosition(0);
    {
        GameBinaryReader r(saved);
        globals->ReadState(r);
    }
    EXPECT_TRUE(SimulationGlobals::sharedBattleFlag);
    EXPECT_TRUE(GameTime::GetInputPause().paused);
    EXPECT_EQ(GameTime::GetSimTime().GetTick(), tick);
    EXPECT_FLOAT_EQ(GameTime::GetSimTime().GetTime(), tick * GameTime::TickSeconds);
    EXPECT_EQ(Gauge::Pool(), gauges);
    SimulationGlobals::sharedBattleFlag = false;
}

TEST_F(BattleHashTest, AnInstalledItemTakesItsPlaceInTheOrder)
{
    // The nearest-entry search has no owner yet: its place is free.
    ASSERT_FALSE(SimulationGlobals::HasItem(SimulationGlobals::NearestSearch));
    static int32_t value = 0;
    SimulationGlobals::SetItem(
        SimulationGlobals::NearestSearch, [](GameBinaryWriter& w) { w.WriteInt32(value); },
        [](GameBinaryReader& r) { value = r.ReadInt32(); });
    SimulationGlobals::Create();
    value = 0x01020304;
    MemoryStream s(4096);
    {
        GameBinaryWriter w(s);
        SimulationGlobals::get_Instance()->WriteState(w);
    }
    // flag, pause flag, tick block, then the item before the movers.
    MemoryStream head(4096);
    int32_t itemAt = 0;
    {
        GameBinaryWriter w(head);
        w.WriteBoolean(false);
        w.WriteBoolean(GameTime::GetInputPause().paused);
        GameTime::GetSimTime().Write(w);
        itemAt = static_cast<int32_t>(head.Position());
        w.WriteInt32(value);
        MoverPool::WriteState(w);
    }
    EXPECT_TRUE(std::equal(head.GetBuffer(), head.GetBuffer() + head.Position(), s.GetBuffer()));
    // The report's names of the bytes.
    SimulationGlobals& globals = *SimulationGlobals::get_Instance();
    EXPECT_EQ(globals.DescribeStateField(itemAt + 3), "nearest search, byte 3");
    EXPECT_EQ(globals.DescribeStateField(itemAt + 4), "movers, byte 0");
    EXPECT_EQ(globals.DescribeStateField(0), "battle flag, byte 0");
    value = 0;
    s.SetPosition(0);
    {
        GameBinaryReader r(s);
        SimulationGlobals::get_Instance()->ReadState(r);
    }
    EXPECT_EQ(value, 0x01020304);
    SimulationGlobals::SetItem(SimulationGlobals::NearestSearch, nullptr, nullptr);
    EXPECT_FALSE(SimulationGlobals::HasItem(SimulationGlobals::NearestSearch));
    SimulationGlobals::Destroy();
}

TEST_F(BattleHashTest, RegistrationNeedsARecordingTable)
{
    SimObjectTable::Teardown();
    TrackedObject idle;
    EXPECT_EQ(idle.GetTrackId(), -1);
    idle.Unregister();
    EXPECT_EQ(idle.GetTrackId(), -1);
    std::unique_ptr<TrackedObject> made;
    WhileRegistering([&] { made = std::make_unique<TrackedObject>(); });
    int32_t id = made->GetTrackId();
    ASSERT_GE(id, 0);
    EXPECT_EQ(SimObjectTable::Get(id), made.get());
    made->Unregister();
    EXPECT_EQ(made->GetTrackId(), -1);
    EXPECT_EQ(SimObjectTable::Get(id), nullptr);
}

} // namespace
} // namespace battle_test
