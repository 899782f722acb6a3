// The mover pool and movers over a recording engine: pool ids per battle,
// the state block, prewarming, the step contract (movers spawned during a
// step, destroyed entries, deferred releases), the snapshot block and a
// pool that runs dry in battle.
#include <gtest/gtest.h>

#include <cstring>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/Mover.h"
#include "game/scene/MoverPool.h"
#include "game/scene/PrefabPool.h"
#include "game/simulation/SimObjectTable.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/MoverFakes.h"

namespace
{
using namespace zz::game;
using game_test::TestMover;

// The pool, the object table and the installed engine are static and outlive a test, so the
// fixture resets them both before and after. Its fake engine creates the instances that the pool
// lends out.
class MoverPoolTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        SimObjectTable::Teardown();
        MoverEngine::Install(&engine);
        MoverPool::Reset();
        // Restarts the id counter, so that the ids a test expects don't depend on how many movers
        // earlier tests registered.
        Mover::ResetPoolIds();
        darts = engine.Token("Darts");
    }
    void TearDown() override
    {
        // The world and the pools go while the engine is still installed. The engine is a member
        // of the fixture, so its static pointer must be cleared before the fixture is destroyed.
        SimObjectTable::Teardown();
        MoverPool::Reset();
        MoverEngine::Install(nullptr);
        GameTestWorld::TearDown();
    }
    // Sixteen free darts, registered by a started battle world.
    void StartBattle()
    {
        // The instances must exist before the world starts, as starting it is what registers and
        // numbers them.
        MoverPool::Prewarm(darts, MoverPool::Capacity);
        SimObjectTable::Init();
    }
    // The fake engine's instances are TestMover objects, which makes the downcast valid. A refused
    // spawn stays null through the cast.
    TestMover* Spawn() { return static_cast<TestMover*>(MoverPool::SpawnMover(darts, u"dart")); }
    std::vector<int16_t> ActiveIds() const
    {
        std::vector<int16_t> ids;
        for (Mover* m : MoverPool::GetActive())
            ids.push_back(m->GetPoolId());
        return ids;
    }

    game_test::FakeMoverEngine engine;
    ZazavEngine::GameObject* darts = nullptr;
};

TEST_F(MoverPoolTest, PoolIdsCountFromZeroInEveryBattle)
{
    TestMover a, b, c;
    a.RegisterInSimulation();
    b.RegisterInSimulation();
    c.RegisterInSimulation();
    EXPECT_EQ(a.GetPoolId(), 0);
    EXPECT_EQ(b.GetPoolId(), 1);
    EXPECT_EQ(c.GetPoolId(), 2);

    // A battle world's reset and registration number the free movers again.
    StartBattle();
    // The three movers above already took 0, 1 and 2. Numbering still starts at 0, so the world's
    // start must have reset the counter.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(engine.Instance(i)->GetPoolId(), static_cast<int16_t>(i));
    EXPECT_NE(engine.Instance(0)->get_SimId(), -1);
    SimObjectTable::Teardown();
    EXPECT_EQ(MoverPool::PoolCount(), 0); // torn down with the world
    StartBattle();
    // The second battle creates new instances after the first sixteen: entry 16 is the first of
    // them and takes id 0 again.
    EXPECT_EQ(engine.Instance(16)->GetPoolId(), 0);
}

TEST_F(MoverPoolTest, TheStateBlockFollowsTheTransformAndReferencesAreIds)
{
    TestMover m;
    m.state.age = 7;
    m.state.lifetime = 9;
    m.state.keyHash = 0x01020304;
    MemoryStream stream(256);
    GameBinaryWriter writer(stream);
    m.WriteState(writer);
    // 48 bytes of transform, 64 of state and a 4-byte reference count make 116.
    ASSERT_EQ(stream.Position(), 48u + 64u + 4u);
    int32_t raw;
    // The age lies 24 bytes into the state block, at byte 72 of the stream. Moving a field of the
    // block breaks this.
    std::memcpy(&raw, stream.GetBuffer() + 48 + 24, 4);
    EXPECT_EQ(raw, 7);
    std::memcpy(&raw, stream.GetBuffer() + 48 + 64, 4);
    EXPECT_EQ(raw, 0); // no references: the count alone

    m.references = {nullptr};
    stream.SetPosition(0);
    m.WriteState(writer);
    // Each reference adds a two-byte id after the count, so one entry makes 118 bytes. A null
    // entry is still written, as id -1, and comes back as null below.
    ASSERT_EQ(stream.Position(), 48u + 64u + 4u + 2u);
    int16_t id;
    std::memcpy(&id, stream.GetBuffer() + 48 + 68, 2);
    EXPECT_EQ(id, -1);

    TestMover copy;
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    copy.ReadState(reader);
    EXPECT_EQ(copy.GetAge(), 7);
    EXPECT_EQ(copy.GetLifetime(), 9);
    EXPECT_EQ(copy.state.keyHash, 0x01020304);
    EXPECT_EQ(copy.references, std::vector<ISimObject*>{nullptr});
    EXPECT_EQ(copy.GetMoverOwner(), nullptr);
}

TEST_F(MoverPoolTest, PrewarmingTwiceCreatesTheInstancesOnce)
{
    MoverPool::Prewarm(darts, 16);
    MoverPool::Prewarm(darts, 16);
    // The second call finds sixteen instances already there and adds none.
    EXPECT_EQ(engine.instances.size(), 16u);
    EXPECT_EQ(MoverPool::CountFreeByName("Darts"), 16);
    EXPECT_EQ(MoverPool::CountFreeByName("Arrows"), 0);
    EXPECT_TRUE(MoverPool::GetActive().empty());
    EXPECT_FALSE(engine.activeFlags[engine.Instance(3)]);

    MoverPool::PrewarmDefault();
    MoverPool::PrewarmDefault(); // finds its template among the pools
    EXPECT_EQ(engine.templatesMade, 1);
    // The default template brings sixteen instances of its own: 16 darts and 16 defaults make 32.
    EXPECT_EQ(engine.instances.size(), 32u);
}

// A spawn finds its template by the name the pool was made with: the engine
// is asked once, when the pool is added, not on every spawn (each answer is
// a new string).
TEST_F(MoverPoolTest, TheTemplateIsFoundByTheNameItsPoolWasMadeWith)
{
    // The template name is static, so it is put back at the end. The checks in between are
    // EXPECTs, which carry on after a failure, so the last line is still reached.
    const std::string kept = MoverPool::templateName;
    MoverPool::templateName = "Darts";
    MoverPool::Prewarm(darts, 2);
    engine.names.clear(); // the engine's names are not asked again
    EXPECT_EQ(MoverPool::GetTemplate(), darts);
    EXPECT_EQ(MoverPool::CountFreeByName("Darts"), 2);
    EXPECT_EQ(engine.templatesMade, 0);

    MoverPool::templateName = "Arrows"; // no pool of that name: a new template
    EXPECT_NE(MoverPool::GetTemplate(), darts);
    EXPECT_EQ(engine.templatesMade, 1);
    MoverPool::templateName = kept;
}

TEST_F(MoverPoolTest, AMoverSpawnedDuringAStepIsSteppedInTheSameTick)
{
    StartBattle();
    TestMover* a = Spawn();
    TestMover* b = Spawn();
    TestMover* spawned = nullptr;
    a->onStep = [&](TestMover&) {
        // The guard limits this to one spawn, however often the mover is stepped.
        if (spawned == nullptr)
            spawned = Spawn();
    };
    EXPECT_TRUE(MoverPool::IsSlotActive(a->GetPoolId()));
    MoverPool::StepAll(1);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->steps, 1);
    EXPECT_EQ(b->steps, 1);
    // The new mover is appended behind a and b, and the running step still reaches it. A loop over
    // a size taken beforehand would miss it.
    EXPECT_EQ(MoverPool::GetActive().back(), spawned);
    EXPECT_EQ(a->GetAge(), 1);
}

TEST_F(MoverPoolTest, ADestroyedEntryIsDroppedAndEndsThatTicksStepping)
{
    StartBattle();
    std::vector<TestMover*> m;
    for (int i = 0; i < 5; ++i)
        m.push_back(Spawn());
    // A mover that ends itself while being stepped is only marked; it leaves the active list after
    // the stepping.
    m[0]->onStep = [](TestMover& self) { self.End(); };
    m[2]->alive = false;
    MoverPool::StepAll(1);
    EXPECT_EQ(m[0]->steps, 1);
    EXPECT_EQ(m[1]->steps, 1);
    // Meeting the dead entry at index 2 stops the loop, so the two movers behind it wait for the
    // next tick.
    EXPECT_EQ(m[3]->steps + m[4]->steps, 0);
    // The deferred release still ran.
    EXPECT_EQ(MoverPool::GetActive(), (std::vector<Mover*>{m[1], m[3], m[4]}));
    EXPECT_TRUE(MoverPool::GetReleased().empty());
    EXPECT_FALSE(MoverPool::IsSlotActive(m[0]->GetPoolId()));
    // Sixteen less five spawned leaves 11, and the ended mover makes 12. The destroyed one does
    // not come back to the free list.
    EXPECT_EQ(MoverPool::CountFreeByName("Darts"), 12);
    MoverPool::StepAll(1);
    EXPECT_EQ(m[3]->steps, 1);
}

TEST_F(MoverPoolTest, ReleasesLeaveInMarkingOrderAndOnce)
{
    StartBattle();
    TestMover* a = Spawn();
    TestMover* b = Spawn();
    TestMover* c = Spawn();
    MoverPool::MarkForRelease(b);
    MoverPool::MarkForRelease(a);
    // Marking b again neither adds a second entry nor moves the first.
    MoverPool::MarkForRelease(b);
    EXPECT_EQ(MoverPool::GetReleased(), (std::vector<Mover*>{b, a}));
    MoverPool::StepAll(1);
    EXPECT_EQ(MoverPool::GetActive(), std::vector<Mover*>{c});
    // Thirteen were free with three lent out; two releases make 15.
    EXPECT_EQ(MoverPool::CountFreeByName("Darts"), 15);
    // Despawned b then a: a is lent out first.
    EXPECT_EQ(Spawn(), a);
    EXPECT_EQ(Spawn(), b);
}

TEST_F(MoverPoolTest, MoversEndAtTheirLifetimeOrTheirMaximumAge)
{
    StartBattle();
    TestMover* a = Spawn();
    TestMover* b = Spawn();
    a->SetLifetime(3);
    b->maxAgeTicks = 2;
    MoverPool::StepAll(2);
    // Both limits are strict: at age 2, b is not yet past its maximum of 2, nor a past its
    // lifetime of 3.
    EXPECT_EQ(MoverPool::GetActive().size(), 2u);
    int warnings = game_test::CountLog(2);
    MoverPool::StepAll(2); // a at 4 > 3, b at 4 > 2 with a warning
    EXPECT_TRUE(MoverPool::GetActive().empty());
    // Two movers ended but one warning was logged: running out of lifetime is normal, reaching the
    // maximum age is not. The count is compared with an earlier one because the log may already
    // hold warnings.
    EXPECT_EQ(game_test::CountLog(2), warnings + 1);

    TestMover* frozen = Spawn();
    MoverPool::SetFrozenAll(true);
    MoverPool::StepAll(5);
    EXPECT_EQ(frozen->GetAge(), 0);
}

TEST_F(MoverPoolTest, PresentingLogsDestroyedEntriesAndKeepsThem)
{
    StartBattle();
    TestMover* a = Spawn();
    TestMover* b = Spawn();
    a->alive = false;
    int warnings = game_test::CountLog(2);
    MoverPool::PresentAll(0.5f);
    EXPECT_EQ(game_test::CountLog(2), warnings + 1);
    EXPECT_EQ(b->presented, std::vector<float>{0.5f});
    // Presenting must not change the list; the dead entry stays until a step drops it.
    EXPECT_EQ(MoverPool::GetActive().size(), 2u);
}

TEST_F(MoverPoolTest, ASnapshotRestoresSlotsListsAndFreeLists)
{
    StartBattle();
    PrefabPool* pool = MoverPool::FindPool(darts);
    ASSERT_NE(pool, nullptr);
    TestMover* a = Spawn();
    TestMover* b = Spawn();
    TestMover* c = Spawn();
    a->SetAge(11);
    // Marked but not yet released, so that the released list has something to restore.
    MoverPool::MarkForRelease(c);
    std::vector<Mover*> freeBefore = pool->items;
    std::vector<int16_t> idsBefore = ActiveIds();

    MemoryStream stream(4096);
    GameBinaryWriter writer(stream);
    MoverPool::WriteState(writer);
    // Remembers where the first block ends. Reading must follow the writing order, movers before
    // the prefab pool, and stop at the same places.
    size_t poolAt = stream.Position();
    pool->WriteState(writer);
    size_t end = stream.Position();

    // Disturbs everything that was saved: c is released, the age changes, and two new spawns
    // reorder the free list.
    MoverPool::StepAll(1);
    a->SetAge(99);
    MoverPool::ReleaseAllActive();
    Spawn();
    Spawn();

    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    MoverPool::ReadState(reader);
    EXPECT_EQ(stream.Position(), poolAt);
    pool->ReadState(reader);
    EXPECT_EQ(stream.Position(), end);
    EXPECT_EQ(ActiveIds(), idsBefore);
    EXPECT_EQ(MoverPool::GetReleased(), std::vector<Mover*>{c});
    EXPECT_EQ(a->GetAge(), 11);
    for (int32_t id = 0; id < MoverPool::Capacity; ++id)
    {
        bool lent = id == a->GetPoolId() || id == b->GetPoolId() || id == c->GetPoolId();
        EXPECT_EQ(MoverPool::IsSlotActive(id), lent) << id;
    }
    // The order counts too, since it decides which mover is lent out next.
    EXPECT_EQ(pool->items, freeBefore);

    // A pool id outside the slots is an index error.
    MemoryStream bad(64);
    GameBinaryWriter badWriter(bad);
    // A block made by hand: sixteen slot flags, a count of one active mover, then its id. Slots
    // run from 0 to 15, so id 16 is the first one outside.
    for (int i = 0; i < 16; ++i)
        badWriter.WriteBoolean(false);
    badWriter.WriteInt32(1);
    badWriter.WriteInt16(16);
    bad.SetPosition(0);
    GameBinaryReader badReader(bad);
    EXPECT_THROW(MoverPool::ReadState(badReader), IndexOutOfRangeError);
}

TEST_F(MoverPoolTest, APoolThatRunsDryInBattleRefusesWithAWarning)
{
    StartBattle();
    for (int i = 0; i < 16; ++i)
        ASSERT_NE(Spawn(), nullptr);
    int warnings = game_test::CountLog(2);
    // The seventeenth spawn returns null and creates no instance, so callers must check the
    // result. Handing that null to Despawn throws.
    EXPECT_EQ(Spawn(), nullptr);
    EXPECT_EQ(game_test::CountLog(2), warnings + 1);
    EXPECT_EQ(engine.instances.size(), 16u);
    EXPECT_THROW(MoverPool::Despawn(nullptr), NullReferenceError);
}

} // namespace
