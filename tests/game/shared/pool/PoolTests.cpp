/*
 * Tests the object pools and the snapshot list they are saved with. The fixture prewarms pools of
 * a small logging object while the object table registers, then takes, releases, saves, loads and
 * clears them through the static registry. Each logged callback carries the object's id, so a test
 * can check both which objects were reached and in what order. Registry, slot table and object
 * table are process-wide, so each pool test starts from a reset and ends by clearing them. The
 * last test exercises the list alone, without the fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/network/encoding/KernelErrors.h"
#include "game/shared/pool/ObjectPoolRegistry.h"
#include "game/shared/pool/SnapshotList.h"
#include "tests/support/game/RecordingCrashReporter.h"

using namespace zz::game;

namespace
{
// Shared by all Shot objects and emptied in SetUp; tests clear it again just before the step whose
// calls they compare.
std::vector<std::string> g_Calls;

// A pooled simulation object that registers when made (while the table registers).
template <int Kind> class Shot : public IPoolable, public ISimPoolItem
{
public:
    // Each Kind gets its own static PoolType, so Shot<0> and Shot<1> land in separate pools
    // although they share all their code.
    static const PoolType Type;
    Shot() : id(SimObjectTable::Register(this)) {}
    // After ReleaseId has run, this unregisters the same object a second time.
    ~Shot() override { SimObjectTable::Unregister(this); }
    void OnTake() override { g_Calls.push_back("take " + std::to_string(id)); }
    void OnRelease() override { g_Calls.push_back("release " + std::to_string(id)); }
    const PoolType& GetPoolType() const override { return Type; }
    int16_t get_SimId() const override { return id; }
    void WriteState(GameBinaryWriter&) override {}
    void ReadState(GameBinaryReader&) override {}
    void Reset() override { g_Calls.push_back("reset " + std::to_string(id)); }
    void ReleaseId() override
    {
        // Logged before the id is overwritten, so the entry shows the id being given up and not
        // -1.
        g_Calls.push_back("releaseId " + std::to_string(id));
        SimObjectTable::Unregister(this);
        id = -1;
    }
    int16_t id;
};
template <int Kind>
const PoolType Shot<Kind>::Type{Kind == 0 ? "ShotA" : "ShotB",
                                []() -> std::unique_ptr<IPoolable> { return std::make_unique<Shot<Kind>>(); }};

class PoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        ObjectPoolRegistry::Reset();
        // Sixteen places are enough for the six pooled objects of the largest fixture test, and
        // leave 100 out of range for the test that needs it.
        TypedPool::EnsureSlotTable(16);
    }
    void TearDown() override
    {
        // The registry goes first: a Shot destroyed by this reset calls
        // SimObjectTable::Unregister, so the table must not be torn down yet.
        ObjectPoolRegistry::Reset();
        SimObjectTable::Teardown();
        // The table types are static state set by one test; clearing them keeps that choice from
        // reaching the next test.
        ObjectPoolRegistry::SetTableTypes(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // Runs f while the object table registers.
    template <class F> static void WhileRegistering(F f)
    {
        // The hook lambda takes no captures, so it reaches f through this static pointer. Each
        // lambda type passed in instantiates its own copy.
        static F* s_F = nullptr;
        s_F = &f;
        SimObjectTable::Hook hook = [](void*) { (*s_F)(); };
        SimObjectTable::AddHook(SimHookStage::StartServices, hook);
        SimObjectTable::Init();
        // f dies when this function returns, so a hook left in place would call through a dangling
        // pointer at the next Init.
        SimObjectTable::RemoveHook(SimHookStage::StartServices, hook);
    }
    game_test::RecordingCrashReporter crash;
};
} // namespace

TEST_F(PoolTest, PrewarmedObjectsComeBackInIndexOrderThenNewOnes)
{
    // The three objects get ids 1, 2 and 3, in the order of their places in the pool.
    WhileRegistering([] { ObjectPoolRegistry::Prewarm(Shot<0>::Type, 3); });
    TypedPool* pool = ObjectPoolRegistry::PoolOf(Shot<0>::Type);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->CountIdle(), 3);
    IPoolable* idle0 = pool->ItemAt(0);
    EXPECT_EQ(pool->GetSlotId(0), 1);

    // Force new never takes from the pool.
    IPoolable* fresh = ObjectPoolRegistry::Get(Shot<0>::Type, true);
    EXPECT_FALSE(pool->Contains(fresh));
    EXPECT_EQ(pool->CountIdle(), 3);
    EXPECT_TRUE(crash.records.empty());

    // Three objects are idle, so the fourth Get finds the pool empty and has to make one.
    std::vector<IPoolable*> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(ObjectPoolRegistry::Get(Shot<0>::Type, false));
    EXPECT_EQ(got[0], idle0);
    EXPECT_EQ(static_cast<Shot<0>*>(got[1])->id, 2);
    EXPECT_EQ(static_cast<Shot<0>*>(got[2])->id, 3);
    // The record comes from the fourth Get. The forced one above made an object too, but left no
    // record.
    EXPECT_EQ(crash.records.size(), 1u);
    // One forced object plus the four from the loop.
    EXPECT_EQ(ObjectPoolRegistry::Active().Count(), 5);
    // The slot table holds the id of the idle object at each place; a place whose object is out
    // reads -1.
    EXPECT_EQ(pool->GetSlotId(0), -1);

    // A second prewarm does nothing; a full pool keeps nothing more.
    ObjectPoolRegistry::Prewarm(Shot<0>::Type, 10);
    EXPECT_EQ(pool->get_Capacity(), 3);
    for (IPoolable* o : got)
        ObjectPoolRegistry::Release(o);
    // Four objects come back to three places, so the last one released, got[3], finds none.
    EXPECT_EQ(pool->CountIdle(), 3);
    EXPECT_FALSE(pool->Contains(got[3]));
    EXPECT_THROW(ObjectPoolRegistry::Release(nullptr), NullReferenceError);
}

TEST_F(PoolTest, RangesReturnAllAndAnUnknownType)
{
    WhileRegistering(
        []
        {
            ObjectPoolRegistry::Prewarm(Shot<0>::Type, 4);
            ObjectPoolRegistry::Prewarm(Shot<1>::Type, 2);
        });
    ObjectPoolRegistry::AssignSlotRanges();
    // Ranges follow prewarm order: four places for ShotA at 0 to 3, then two for ShotB at 4 and 5.
    // Ids run on across the pools, so place 4 holds id 5.
    EXPECT_EQ(ObjectPoolRegistry::PoolOf(Shot<0>::Type)->GetRangeStart(), 0);
    EXPECT_EQ(ObjectPoolRegistry::PoolOf(Shot<1>::Type)->GetRangeStart(), 4);
    EXPECT_EQ(TypedPool::SlotTable()[4], 5);

    IPoolable* a = ObjectPoolRegistry::Get(Shot<0>::Type, false);
    IPoolable* b = ObjectPoolRegistry::Get(Shot<1>::Type, false);
    IPoolable* c = ObjectPoolRegistry::Get(Shot<0>::Type, false);
    (void)a, (void)b, (void)c;
    g_Calls.clear();
    ObjectPoolRegistry::ReturnAll();
    // Two passes show here. Active objects are released first, in the order they were taken (1, 5,
    // 2); then each pooled object drops its id, pool by pool in place order, including those that
    // were never taken.
    std::vector<std::string> expected{"release 1",   "release 5",   "release 2",   "releaseId 1", "releaseId 2",
                                      "releaseId 3", "releaseId 4", "releaseId 5", "releaseId 6"};
    EXPECT_EQ(g_Calls, expected);
    EXPECT_EQ(ObjectPoolRegistry::Active().Count(), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(TypedPool::SlotTable()[i], -1) << i;
    g_Calls.clear();
    ObjectPoolRegistry::ReturnAll(); // every id dropped already: nothing more
    EXPECT_TRUE(g_Calls.empty());

    class Stray : public IPoolable
    {
    public:
        void OnTake() override {}
        void OnRelease() override {}
        const PoolType& GetPoolType() const override { return type; }
        PoolType type{"Stray", nullptr};
    } stray;
    // Stray's type was never prewarmed, so the registry has no pool to look up for it.
    EXPECT_THROW(ObjectPoolRegistry::Release(&stray), KeyNotFoundError);
    EXPECT_THROW(TypedPool(100), IndexOutOfRangeError); // beyond the slot table
}

TEST_F(PoolTest, SaveAndLoadRebuildEveryPoolFromTheIds)
{
    WhileRegistering(
        []
        {
            ObjectPoolRegistry::Prewarm(Shot<0>::Type, 3);
            ObjectPoolRegistry::Prewarm(Shot<1>::Type, 2);
        });
    ObjectPoolRegistry::AssignSlotRanges();
    TypedPool* p0 = ObjectPoolRegistry::PoolOf(Shot<0>::Type);
    TypedPool* p1 = ObjectPoolRegistry::PoolOf(Shot<1>::Type);
    IPoolable* out = ObjectPoolRegistry::Get(Shot<0>::Type, false); // id 1 leaves: place 0 empty
    // These copies keep raw pointers and the null at place 0, so the later comparison checks
    // object identity and position, not just counts.
    std::vector<IPoolable*> before0 = p0->items, before1 = p1->items;
    MemoryStream stream(256);
    GameBinaryWriter w(stream);
    ObjectPoolRegistry::Save(w);

    // Disturbs everything the save recorded: the empty place is filled again and both ShotB
    // objects go active, so Load has to undo changes in both pools and the active list.
    ObjectPoolRegistry::Release(out);
    ObjectPoolRegistry::Get(Shot<1>::Type, false);
    ObjectPoolRegistry::Get(Shot<1>::Type, false);
    EXPECT_NE(p1->items, before1);

    stream.SetPosition(0);
    GameBinaryReader r(stream);
    ObjectPoolRegistry::Load(r);
    EXPECT_EQ(p0->items, before0);
    EXPECT_EQ(p0->items[0], nullptr);
    EXPECT_EQ(p1->items, before1);
    ASSERT_EQ(ObjectPoolRegistry::Active().Count(), 1);
    // The very same object is active again, found by its saved id; the two ShotB objects are back
    // to idle.
    EXPECT_EQ(ObjectPoolRegistry::Active().ElementAt(0), out);

    std::string dump;
    ObjectPoolRegistry::DumpState(dump, 0);
    EXPECT_EQ(dump, "pools: 2\n  ShotA idle 2\n  ShotB idle 2\n  active: 1\n  ShotA 1\n");
    std::string ids;
    p0->DumpState(ids, 0);
    // Place 0 is empty and is left out of the listing.
    EXPECT_EQ(ids, "  ids: 2 3\n");

    g_Calls.clear();
    ObjectPoolRegistry::ClearAll();
    EXPECT_EQ(ObjectPoolRegistry::Active().Count(), 0);
    // Reset reaches the four idle objects. Id 1 was active, so it leaves the active list without a
    // reset call.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"reset 2", "reset 3", "reset 4", "reset 5"}));
}

TEST_F(PoolTest, PrewarmFromTablesSizesTheSlotTable)
{
    // The null types get no pool here, yet their counts still go into the slot table's size below.
    ObjectPoolRegistry::SetTableTypes(&Shot<0>::Type, nullptr, &Shot<1>::Type, nullptr, nullptr);
    ObjectPoolRegistry::PrewarmFromTables();
    EXPECT_EQ(TypedPool::SlotTable().size(), 60u); // 20 + 4 + 4 + 12 + 12 + 8
    EXPECT_EQ(ObjectPoolRegistry::PoolOf(Shot<0>::Type)->get_Capacity(), 20);
    EXPECT_EQ(ObjectPoolRegistry::PoolOf(Shot<1>::Type)->get_Capacity(), 12); // the fourth count
    EXPECT_NE(ObjectPoolRegistry::get_Instance(), nullptr);
}

TEST(SnapshotListTest, SavesAndLoadsThroughTheSnapshotWriter)
{
    SnapshotList<int32_t> list(8);
    EXPECT_EQ(list.Capacity(), 8);
    for (int32_t v : {5, -7, 9, -7})
        list.Add(v);
    // Removes the first match only, leaving 5, 9, -7, so index 1 now reads 9.
    EXPECT_TRUE(list.Remove(-7));
    EXPECT_FALSE(list.Remove(100));
    EXPECT_EQ(list.ElementAt(1), 9);
    MemoryStream s(64);
    GameBinaryWriter w(s);
    list.Save(w);
    // A two-byte count, then three four-byte values: 14 bytes.
    EXPECT_EQ(s.Position(), 2u + 3 * 4);
    SnapshotList<int32_t> other(3);
    // Load must replace this value, not append to it; the count of 3 below shows that.
    other.Add(1);
    s.SetPosition(0);
    GameBinaryReader r(s);
    other.Load(r);
    ASSERT_EQ(other.Count(), 3);
    EXPECT_EQ(other.ElementAt(0), 5);
    EXPECT_EQ(other.ElementAt(2), -7);
    EXPECT_THROW(other.ElementAt(3), IndexOutOfRangeError);
    // Gives 4, 5, 9, -7; RemoveAt(1) then takes out the 5 and the 4 stays at index 0.
    other.Insert(0, 4);
    other.RemoveAt(1);
    EXPECT_EQ(other.IndexOf(4), 0);
    other.Clear();
    EXPECT_EQ(other.Count(), 0);
}
