// The fighter statistics over a bare block: streaks, their timing and
// events, attacks by type and level, exchanges, the seen-ids set, wrapping;
// and the counter block's report items.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "game/scene/HitRecord.h"
#include "game/simulation/teams/BattleStatsTracker.h"

namespace
{
using namespace zz::game;

// The block is declared before the tracker because the tracker is given its address. The handlers
// write into events, so a test can compare the kind, order and hit count of what was raised.
struct StatsFixture : ::testing::Test
{
    StatsFixture()
    {
        // The 1 is the side that comes back in each event; the 3 is the streak window in ticks.
        tracker.Bind(nullptr, 1, 3);
        tracker.onHit.Add([this](int32_t side, int32_t hits) { events.push_back({'h', side, hits}); });
        tracker.onStreakEnded.Add([this](int32_t side, int32_t hits) { events.push_back({'e', side, hits}); });
        tracker.onReceivedStreakEnded.Add([this](int32_t side, int32_t hits) { events.push_back({'r', side, hits}); });
    }
    static HitRecord Hit(uint8_t kind = 0, int32_t hitClass = 0)
    {
        HitRecord h;
        h.SetOutcome(kind);
        h.SetHitClass(hitClass);
        return h;
    }
    struct Event
    {
        char what;
        int32_t side, hits;
        bool operator==(const Event&) const = default;
    };
    BattleStatsBlock block{};
    BattleStatsTracker tracker{&block};
    std::vector<Event> events;
};

TEST_F(StatsFixture, StreakLastsItsWindowPlusOneTickAfterTheLastHit)
{
    tracker.OnHitDealt(Hit(), 10);
    tracker.OnHitDealt(Hit(), 15);
    EXPECT_EQ(tracker.GetStreakHits(), 2);
    EXPECT_EQ(tracker.GetStreakDamage(), 25);
    int32_t ticks = 0;
    // The cap of 100 ends the loop if a streak never runs out, so the test fails instead of
    // hanging.
    while (tracker.GetStreakHits() != 0 && ticks < 100)
    {
        tracker.Tick();
        ++ticks;
    }
    // The timer holds 3 after the last hit, and the streak survives three ticks; the fourth ends
    // it and raises 'e' with the final count of 2.
    EXPECT_EQ(ticks, 3 + 1);
    EXPECT_EQ(block.counters.a, 1);
    EXPECT_EQ(block.counters.b, 2);
    EXPECT_EQ(block.counters.c, 25);
    EXPECT_EQ(tracker.GetStreakDamage(), 0);
    EXPECT_EQ(events, (std::vector<Event>{{'h', 1, 1}, {'h', 1, 2}, {'e', 1, 2}}));
    // A shorter later streak keeps the best values.
    tracker.OnHitDealt(Hit(), 5);
    for (int i = 0; i < 4; ++i)
        tracker.Tick();
    EXPECT_EQ(block.counters.a, 2);
    EXPECT_EQ(block.counters.b, 2);
    EXPECT_EQ(block.counters.c, 25);
}

TEST_F(StatsFixture, KindThreeCountsDamageWithoutAStreakAndClassesSplitTotals)
{
    // A hit of kind 3 adds its 40 to the totals but neither starts a streak nor sets the timer.
    // Its event is still raised, with 0 hits.
    tracker.OnHitDealt(Hit(3, 1), 40);
    EXPECT_EQ(tracker.GetStreakHits(), 0);
    EXPECT_EQ(tracker.GetStreakTimer(), 0);
    EXPECT_EQ(block.counters.totals[TeamCounters::DamageTotal], 40);
    EXPECT_EQ(block.counters.totals[TeamCounters::DamageKind1], 40);
    // Class 2 adds to the overall total, 40 + 7 = 47, and leaves the total of class 1 at 40.
    tracker.OnHitDealt(Hit(0, 2), 7);
    EXPECT_EQ(block.counters.totals[TeamCounters::DamageTotal], 47);
    EXPECT_EQ(block.counters.totals[TeamCounters::DamageKind1], 40);
    EXPECT_EQ(events, (std::vector<Event>{{'h', 1, 0}, {'h', 1, 1}}));
    tracker.OnEnergySpent(12);
    // A negative amount is subtracted, so 12 and -2 leave 10.
    tracker.OnEnergySpent(-2);
    EXPECT_EQ(block.counters.totals[TeamCounters::EnergySpent], 10);
}

TEST_F(StatsFixture, EachSideInterruptsTheOthersStreak)
{
    tracker.OnHitDealt(Hit(), 10);
    tracker.OnHitReceived(Hit());
    EXPECT_EQ(tracker.GetStreakHits(), 0);
    EXPECT_EQ(tracker.GetReceivedHits(), 1);
    EXPECT_EQ(tracker.GetReceivedTimer(), 3);
    tracker.OnHitReceived(Hit(3)); // not counted, timer untouched
    EXPECT_EQ(tracker.GetReceivedHits(), 1);
    tracker.OnHitDealt(Hit(), 1);
    EXPECT_EQ(tracker.GetReceivedHits(), 0);
    // The received hit has no event of its own; it only ends the dealt streak. On the next dealt
    // hit the received streak's end comes out before the new hit.
    EXPECT_EQ(events, (std::vector<Event>{{'h', 1, 1}, {'e', 1, 1}, {'r', 1, 1}, {'h', 1, 1}}));
    // A received streak runs out on its own as well.
    tracker.OnHitReceived(Hit());
    for (int i = 0; i < 4; ++i)
        tracker.Tick();
    EXPECT_EQ(tracker.GetReceivedHits(), 0);
    EXPECT_EQ(events.back(), (Event{'r', 1, 1}));
}

TEST_F(StatsFixture, HandlerListsAreReplacedSoARaiseKeepsItsList)
{
    int32_t lateCalls = 0;
    int32_t handle = 0;
    // The handler captures handle by reference because its value is known only once Add has
    // returned.
    handle = tracker.onHit.Add(
        [&](int32_t, int32_t)
        {
            tracker.onHit.Add([&](int32_t, int32_t) { ++lateCalls; });
            tracker.onHit.Remove(handle);
        });
    tracker.OnHitDealt(Hit(), 1);
    // The raise keeps to the list it began with, so a handler added during it is first called on
    // the next hit. Keeping that list also matters for Remove, which here takes out the handler
    // that is still running.
    EXPECT_EQ(lateCalls, 0);
    EXPECT_EQ(tracker.onHit.Count(), 2); // the recorder and the late one
    tracker.OnHitDealt(Hit(), 1);
    EXPECT_EQ(lateCalls, 1);
}

TEST_F(StatsFixture, AttacksCountByTypeLevelAndCategory)
{
    // The values are type, level, category and flag. Types 1, 2 and 3 select groupA, groupB and
    // groupC, and the level is the index in the row.
    tracker.OnAttackStarted({1, 3, 0, false});
    tracker.OnAttackStarted({2, 15, 2, true}); // level clamped to 10
    tracker.OnAttackStarted({3, -4, 5, true}); // clamped to 0
    tracker.OnAttackStarted({3, 0, 9, true});  // unknown category: no flag count
    tracker.OnAttackStarted({7, 2, 4, false}); // unknown type: no row
    const TeamCounters& c = block.counters;
    EXPECT_EQ(c.groupA[3], 1);
    EXPECT_EQ(c.groupB[10], 1);
    EXPECT_EQ(c.groupC[0], 2);
    // All five starts count here, those with an unknown type or category included, and the last
    // category is kept even from the unknown type 7.
    EXPECT_EQ(tracker.GetAttackCount(), 5);
    EXPECT_EQ(tracker.GetLastAttackCategory(), 4);
    EXPECT_EQ(c.singles[TeamCounters::CategoryA], 1);
    EXPECT_EQ(c.singles[TeamCounters::CategoryB], 1);
    EXPECT_EQ(c.singles[TeamCounters::CategoryC], 1);
    EXPECT_EQ(c.singles[TeamCounters::CategoryD], 1);
    // Of the three flagged starts, the one with category 9 is left out.
    EXPECT_EQ(c.singles[TeamCounters::FlaggedAttacks], 2);
}

TEST_F(StatsFixture, ExchangesCountOncePerIdAndByOutcome)
{
    const TeamCounters& c = block.counters;
    tracker.OnExchangeA(2, {0, 1}, 5);
    tracker.OnExchangeA(2, {0, 2}, 5); // id already seen
    tracker.OnExchangeA(1, {0, 3}, 6);
    tracker.OnExchangeA(1, {1, 9}, 7); // first kind set: no type count
    // A repeated id stops only the type count. The second call still adds its outcome, which is
    // where the 1 in Outcome2 comes from.
    EXPECT_EQ(c.singles[TeamCounters::ExchangeType2], 1);
    EXPECT_EQ(c.singles[TeamCounters::ExchangeType1], 1);
    EXPECT_EQ(c.singles[TeamCounters::Outcome1], 1);
    EXPECT_EQ(c.singles[TeamCounters::Outcome2], 1);
    EXPECT_EQ(c.singles[TeamCounters::Outcome3], 1);

    // OnExchangeB takes no id and uses the attack count instead, so both later calls carry 9 and
    // the type counts once.
    tracker.SetAttackCount(9);
    tracker.OnExchangeB(3, {0, 1}); // first kind 0: nothing
    tracker.OnExchangeB(3, {2, 0});
    tracker.OnExchangeB(3, {2, 0}); // attack count 9 already seen
    EXPECT_EQ(c.singles[TeamCounters::ExchangeType3], 1);
    // The first kind, 2, gives the outcome here, and it counts on both calls: 1 + 2 = 3.
    EXPECT_EQ(c.singles[TeamCounters::Outcome2], 3);
    tracker.OnExchangeC();
    tracker.OnSkillUsed();
    tracker.OnProjectileContact();
    EXPECT_EQ(c.singles[TeamCounters::ExchangeC], 1);
    EXPECT_EQ(c.singles[TeamCounters::Skills], 1);
    EXPECT_EQ(c.singles[TeamCounters::ProjectileContacts], 1);
}

TEST(SeenIdSetTest, RefusesZeroOutOfRangeAndRepeats)
{
    uint64_t set = 0;
    const std::pair<int32_t, bool> cases[] = {{0, false}, {-3, false}, {65, false}, {1, true},
                                              {64, true}, {1, false},  {64, false}, {33, true}};
    for (auto [id, expected] : cases)
        EXPECT_EQ(SeenIdSet::TryAdd(set, id), expected) << id;
    // Id n is kept in bit n - 1, so 1 to 64 fill the 64 bits exactly: 1 is bit 0, 33 is bit 32 and
    // 64 is bit 63.
    EXPECT_EQ(set, (uint64_t{1} << 0) | (uint64_t{1} << 63) | (uint64_t{1} << 32));
}

TEST_F(StatsFixture, EightBitCountersWrapAt256)
{
    for (int i = 0; i < 256; ++i)
        tracker.OnSkillUsed();
    EXPECT_EQ(block.counters.singles[TeamCounters::Skills], 0);
    for (int i = 0; i < 257; ++i)
        tracker.OnHitDealt(Hit(), 1);
    // The streak count wraps as well: 257 hits in one streak read as 1, and the event carries the
    // wrapped number.
    EXPECT_EQ(tracker.GetStreakHits(), 1);
    EXPECT_EQ(events.back(), (Event{'h', 1, 1}));
}

TEST(TeamCountersTest, ZeroBlockGives54DistinctItemsInOrder)
{
    TeamCounters zero{};
    std::vector<TeamReportItem> items{{"before", 5}};
    // Items are added behind those already in the list, so "before" keeps place 0 and the block's
    // own items start at 1.
    zero.AppendItems(items);
    ASSERT_EQ(items.size(), 1u + 54u);
    std::set<std::string> keys;
    for (size_t i = 1; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i].value, 0);
        EXPECT_FALSE(items[i].key.empty());
        keys.insert(items[i].key);
    }
    EXPECT_EQ(keys.size(), 54u);
    EXPECT_EQ(items[0].key, "before");
    // Three single values come first, then three rows of 11 levels, 14 singles and 4 totals: 3 +
    // 33 + 14 + 4 = 54.
    EXPECT_EQ(items[4].key, std::string(TeamCounters::kPrefixA) + "0");
    EXPECT_EQ(items[14].key, std::string(TeamCounters::kPrefixA) + "10");
    EXPECT_EQ(items[15].key, std::string(TeamCounters::kPrefixB) + "0");
}

TEST(TeamCountersTest, ValuesLandUnderTheirFieldsKeys)
{
    TeamCounters c{};
    c.a = 200;
    c.b = 7;
    c.c = -5;
    c.groupB[10] = 3;
    c.groupC[4] = 9;
    c.singles[0] = 1;
    // 255 has to come out as 255, not as -1, when the 8-bit counter is widened.
    c.singles[13] = 255;
    c.totals[0] = 100000;
    c.totals[3] = 4;
    std::vector<TeamReportItem> items;
    c.AppendItems(items);
    const std::pair<size_t, int32_t> expected[] = {{0, 200}, {1, 7},    {2, -5},      {3 + 11 + 10, 3}, {3 + 22 + 4, 9},
                                                   {36, 1},  {49, 255}, {50, 100000}, {53, 4}};
    int32_t sum = 0;
    // Counts the items that are not zero. Nine fields were set, so a sum of 9 shows that no value
    // appears twice or is lost.
    for (const TeamReportItem& item : items)
        sum += item.value == 0 ? 0 : 1;
    EXPECT_EQ(sum, 9);
    // The index is the sum of the sections before it: groupB[10] sits at 3 + 11 + 10 = 24 and the
    // first single at 3 + 33 = 36.
    for (auto [index, value] : expected)
        EXPECT_EQ(items[index].value, value) << index;
    EXPECT_EQ(items[36].key, TeamCounters::kSingleKeys[0]);
    EXPECT_EQ(items[53].key, TeamCounters::kTotalKeys[3]);
}

} // namespace
