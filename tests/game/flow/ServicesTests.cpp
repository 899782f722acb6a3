// The lock registry, the epoch clock and the recent-id list, the lazy
// singletons and table accessors, the threshold text table and the runtime
// option table.

#include "engine-api/TimeScreen.h"
#include "game/flow/EpochClock.h"
#include "game/flow/EventBus.h"
#include "game/flow/LockRegistry.h"
#include "game/flow/RuntimeOptionTable.h"
#include "game/flow/TableAccess.h"
#include "game/flow/shop/ClientSessionState.h"
#include "game/flow/ThresholdTextTable.h"
#include "tests/game/flow/FlowWorld.h"

namespace
{
using namespace zz::game;
using game_test::ClassNameOf;
using game_test::CountLog;
using game_test::Log;
using game_test::Raised;

// Fixture for tests that touch process-wide services: the lock registry, the recent ids, the lazy
// singletons and the runtime flag outlive a single test body, so a test resets or clears what it
// depends on.
class ServicesTest : public flow_test::FlowWorld
{
protected:
    // The base world comes up first, then the registry is fetched, so a test body never makes the
    // first request for it.
    void SetUp() override
    {
        FlowWorld::SetUp();
        LockRegistry::GetLockRegistry();
    }
};

TEST_F(ServicesTest, LocksRefuseASecondAcquireWithOneWarning)
{
    script::String* who = script::StringNew("shop");
    EXPECT_TRUE(LockRegistry::Acquire(LockKind::ShopPurchase, who));
    // The same caller is refused as well: a lock is neither counted nor re-entrant, so one Release
    // is enough to free it.
    EXPECT_FALSE(LockRegistry::Acquire(LockKind::ShopPurchase, who));
    ASSERT_EQ(CountLog(2), 1);
    // The warning joins prefix, kind name, separator and the caller's text, here "ShopPurchase"
    // and "shop".
    EXPECT_EQ(Log()[0].text,
              std::string(LockRegistry::kRefusedPrefix) + "ShopPurchase" + LockRegistry::kSeparator + "shop");
    Log().clear();
    LockRegistry::Release(LockKind::ShopPurchase, who); // silent
    EXPECT_EQ(CountLog(2), 0);
    LockRegistry::Release(LockKind::ShopPurchase, nullptr); // not held: one warning, stays free
    EXPECT_EQ(CountLog(2), 1);
    EXPECT_FALSE(LockRegistry::IsLocked(LockKind::ShopPurchase, nullptr));

    // A kind past the end reads as locked and cannot be acquired, and releasing it does nothing.
    // All three are silent: the one warning counted below is still that of the release of a free
    // lock above.
    auto beyond = static_cast<LockKind>(38);
    EXPECT_TRUE(LockRegistry::IsLocked(beyond, nullptr));
    EXPECT_FALSE(LockRegistry::Acquire(beyond, nullptr));
    LockRegistry::Release(beyond, nullptr);
    EXPECT_EQ(CountLog(2), 1);
    // A negative kind raises in all three calls instead of reading as locked. The unary plus turns
    // each lambda into a plain function pointer, which gives the braced list a single element
    // type.
    for (auto call : {+[] { LockRegistry::Acquire(static_cast<LockKind>(-1), nullptr); },
                      +[] { LockRegistry::Release(static_cast<LockKind>(-1), nullptr); },
                      +[] { LockRegistry::IsLocked(static_cast<LockKind>(-1), nullptr); }})
        EXPECT_EQ(ClassNameOf(Raised(call)), "System.IndexOutOfRangeException");
}

TEST_F(ServicesTest, AnyLockedNamesTheFirstHeldKindAndBusEventsFreeThemAll)
{
    LockRegistry::Acquire(static_cast<LockKind>(7), nullptr);
    // Kind 7 is taken before kind 3, yet the warning below names 3: the search goes by kind
    // number, not by the order of acquiring.
    LockRegistry::Acquire(static_cast<LockKind>(3), nullptr);
    Log().clear();
    EXPECT_TRUE(LockRegistry::AnyLocked(script::StringNew("screen")));
    ASSERT_EQ(CountLog(2), 1);
    EXPECT_EQ(Log()[0].text, std::string(LockRegistry::kAnyHeldPrefix) + LockRegistry::KindName(3) +
                                 LockRegistry::kSeparator + "screen");
    // Either event id alone must free every kind, so each pass takes all the locks again before it
    // posts. In the first pass kinds 3 and 7 are still held; their refusals do no harm.
    for (int32_t id : {2501, 10})
    {
        for (int32_t k = 0; k < LockRegistry::kKindCount; ++k)
            LockRegistry::Acquire(static_cast<LockKind>(k), nullptr);
        EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
        EXPECT_FALSE(LockRegistry::AnyLocked(nullptr)) << id;
    }
    LockRegistry::Acquire(LockKind::HudPanelB, nullptr);
    // Event 11 is the counter-example: a lock held while it is posted stays held.
    EventBus::get_Instance()->Post(11, EventBus::EmptyArgs());
    EXPECT_TRUE(LockRegistry::IsLocked(LockKind::HudPanelB, nullptr));
}

TEST_F(ServicesTest, EpochClockUnitsAgree)
{
    int64_t ms = EpochClock::NowMilliseconds();
    // The microsecond reading is taken between two millisecond readings, so divided by 1000 it
    // must lie between them. This holds however long the calls take, as long as the system clock
    // isn't set back meanwhile.
    int64_t us = EpochClock::NowMicroseconds();
    int64_t after = EpochClock::NowMilliseconds();
    EXPECT_GE(us / 1000, ms);
    EXPECT_LE(us / 1000, after);
    EXPECT_GT(ms, int64_t(1600000000000)); // after 2020
    // Ticks are 100 ns long. Taking off the ticks up to the Unix epoch and the 10,000,000 of the
    // added 1000 ms, then dividing by 10,000, gives epoch milliseconds again, compared with a
    // tolerance of one second.
    int64_t ticks = EpochClock::UtcNowPlusMilliseconds(1000);
    EXPECT_NEAR(double(ticks - 621355968000000000 - 10000000) / 1e4, double(ms), 1000.0);
}

TEST_F(ServicesTest, RecentIdsKeepTheTwentyMostRecent)
{
    RecentIds::Clear();
    // Ids 1 to 20 fill the list exactly; 1 is the oldest and the next to go when 21 arrives.
    for (int32_t id = 1; id <= 20; ++id)
        RecentIds::Add(id);
    EXPECT_TRUE(RecentIds::Contains(1));
    RecentIds::Add(21);
    EXPECT_FALSE(RecentIds::Contains(1)); // the oldest went
    EXPECT_EQ(RecentIds::Ids().size(), 20u);
    RecentIds::Add(10); // present: to the front, nothing dropped
    // The list runs from newest to oldest: 10 has moved to the front and 21, the front until then,
    // is second. Id 2, now the oldest, is still there because re-adding a present id takes no
    // extra place.
    std::vector<int32_t> ids = RecentIds::Ids();
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_EQ(ids.front(), 10);
    EXPECT_EQ(ids[1], 21);
    EXPECT_TRUE(RecentIds::Contains(2));
    RecentIds::Clear();
    for (int32_t id = 0; id <= 21; ++id)
        EXPECT_FALSE(RecentIds::Contains(id));
}

// A lazy object that checks, in its load, that its slot already holds it.
struct Probe
{
    static inline Probe* slot = nullptr;
    bool sawItself = false;
    // True only if the slot was assigned before the load ran, which lets a load reach its own
    // object through the slot without creating a second one.
    void Load() { sawItself = slot == this; }
};

TEST_F(ServicesTest, LazySingletonsAndTableLookups)
{
    // Dropping the instance first makes the count below that of a fresh object: one load at
    // creation, none at the second fetch.
    CharacterTable::ResetInstance();
    CharacterTable* table = CharacterTable::get_Instance();
    EXPECT_EQ(table->loads, 1);
    EXPECT_EQ(CharacterTable::get_Instance(), table);
    EXPECT_EQ(table->loads, 1);
    EXPECT_EQ(table->Get(-1), nullptr); // no file: no rows
    EXPECT_EQ(table->Get(0), nullptr);

    // Visible in its slot before its load runs.
    EXPECT_TRUE(LazyInstance(Probe::slot)->sawItself);

    DataTableManager::ResetInstance();
    DataTableManager* tables = DataTableManager::get_Instance();
    EXPECT_EQ(tables->GetIntConstant("k", 9), 9); // no base dictionary
    // Both dictionaries are optional and start out absent. A lookup tries the overrides, then the
    // constants, then the caller's default: "k" gives 9, then 1, then 2 as they are filled.
    tables->constants.emplace();
    (*tables->constants)["k"] = 1;
    EXPECT_EQ(tables->GetIntConstant("k", 9), 1);
    EXPECT_EQ(tables->GetIntConstant("missing", 9), 9);
    tables->overrides.emplace();
    (*tables->overrides)["k"] = 2;
    EXPECT_EQ(tables->GetIntConstant("k", 9), 2);

    NamedRecordTable::ResetInstance();
    NamedRecordTable* named = NamedRecordTable::get_Instance();
    // The search takes the first match in row order and respects case: "Gem" finds id 1 and not
    // the later duplicate 3, "gem" finds 2, and "GEM" finds nothing.
    named->rows = {{"Gem", 1}, {"gem", 2}, {"Gem", 3}};
    ASSERT_NE(named->FindByName("Gem"), nullptr);
    EXPECT_EQ(named->FindByName("Gem")->id, 1);
    EXPECT_EQ(named->FindByName("gem")->id, 2);
    EXPECT_EQ(named->FindByName("GEM"), nullptr);

    (*tables->constants)[std::string(ClientSessionState::kConstantPrefix) + "Daily"] = 4;
    EXPECT_EQ(ClientSessionState::GetConstantForKind("Daily"), 4);
    Log().clear();
    // A kind without a constant gives 0 and one warning with the full key, so the 0 can be told
    // from a stored one by the log alone.
    EXPECT_EQ(ClientSessionState::GetConstantForKind("Weekly"), 0);
    ASSERT_EQ(CountLog(2), 1);
    EXPECT_EQ(Log()[0].text,
              std::string(ClientSessionState::kConstantPrefix) + "Weekly" + ClientSessionState::kMissingSuffix);
    EXPECT_EQ(AppServices::GetLaunchContext(), nullptr);
}

TEST_F(ServicesTest, ThresholdTexts)
{
    ThresholdTextTable table;
    EXPECT_EQ(table.GetText(0), "");
    // The thresholds are out of order on purpose. For 12 all three entries qualify and "C" wins by
    // standing last, although "B" has the higher threshold; for 4 only "A" qualifies.
    table.entries = {{0, "A"}, {10, "B"}, {5, "C"}};
    EXPECT_EQ(table.GetText(12), "C"); // the last qualifying entry in list order
    EXPECT_EQ(table.GetText(10), "C");
    EXPECT_EQ(table.GetText(7), "C");
    EXPECT_EQ(table.GetText(4), "A");
    // Below every threshold the text is empty, just as for a table without entries.
    EXPECT_EQ(table.GetText(-1), "");
}

// The time-scale text was parsed by the current culture; it is the C
// locale's now, on every device.
TEST_F(ServicesTest, RuntimeOptions)
{
    // Numbers are clamped to 0 to 3, so "7" gives 3 and "-1" gives 0. Surrounding blanks are
    // accepted; text that is no number, a decimal comma or an empty text gives 1.
    struct Case
    {
        const char* text;
        float scale;
    } cases[] = {{"2.5", 2.5f}, {"7", 3.0f}, {"-1", 0.0f}, {"fast", 1.0f}, {" 0.5 ", 0.5f}, {"2,5", 1.0f}, {"", 1.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(RuntimeOptionTable::ParseTimeScale(c.text), c.scale) << c.text;

    RuntimeOptionTable table;
    EXPECT_EQ(table.Find(RuntimeOptionTable::kTimeScaleOption)->current, "1");
    // An unknown name is ignored: it adds no pending value to any known option.
    table.SetPending({{"unknown", "5"}});
    for (const RuntimeOption& option : table.Options())
        EXPECT_EQ(option.pending, "");
    table.SetPending({{RuntimeOptionTable::kTimeScaleOption, "2.5"}, {RuntimeOptionTable::kDebugOption, "True"}});
    table.ApplyPending();
    EXPECT_EQ(ZazavEngine::Time::get_timeScale(), 2.5f);
    EXPECT_TRUE(RuntimeOptionTable::GetFlag());
    EXPECT_EQ(table.Find(RuntimeOptionTable::kTimeScaleOption)->current, "2.5");
    // The engine's scale is moved away by hand, so a second application of the pending 2.5 would
    // show.
    ZazavEngine::Time::set_timeScale(1.0f);
    table.ApplyPending(); // nothing waits any more: applied once
    EXPECT_EQ(ZazavEngine::Time::get_timeScale(), 1.0f);
    EXPECT_EQ(table.ExpandTokens("no tokens here"), "no tokens here");
    // Every occurrence of a token is replaced by the option's current value. The scale still
    // expands to 2.5 although the engine's was set to 1 directly, and the debug option, applied as
    // "True", expands to "on".
    EXPECT_EQ(table.ExpandTokens("x{timeScale}y{timeScale}{debugOverlay}"), "x2.5y2.5on");
    table.SetPendingDefault(RuntimeOptionTable::kTimeScaleOption);
    table.ApplyPending();
    EXPECT_EQ(ZazavEngine::Time::get_timeScale(), 1.0f);
    // Setting a pending text doesn't check it; a bad boolean raises only when it is applied.
    table.SetPending({{RuntimeOptionTable::kDebugOption, "maybe"}});
    EXPECT_EQ(ClassNameOf(Raised([&] { table.ApplyPending(); })), "System.FormatException");
    // The flag is static and outlives the local table, so it is switched off for the tests that
    // follow.
    RuntimeOptionTable::SetFlag(false);
}
} // namespace
