/*
 * Checks how a character's stats are stored, computed, packed into an identity and dumped, using a
 * fake base lookup and counting bonus callbacks. The fixture hands its lookup to a static setter,
 * so the CharacterStats objects in a test share one set of bases and keys, which the test fills
 * before asserting. The last test works without the fixture: it clears the lookup so that the
 * character table answers instead. Lookup and tables are process-wide, which is why they are reset
 * around the tests.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/flow/DataTableManager.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/units/CharacterStats.h"

using namespace zz::game;

namespace
{
// Base values by stat (the same for every character) and a key table.
class FakeLookup : public ICharacterBaseLookup
{
public:
    int32_t GetBaseStat(int32_t, int32_t stat, int32_t) override
    {
        // Counted before the search, so a test can prove that a stat never reached the lookup. A
        // stat missing from the map yields 1000, which cannot be confused with the 0 of a stat
        // that has no base.
        ++calls;
        auto it = bases.find(stat);
        return it == bases.end() ? 1000 : it->second;
    }
    bool GetRecordKey(int32_t id, std::string& key) override
    {
        auto it = keys.find(id);
        // On a miss the key stays untouched, and false makes the caller use its own fallback.
        if (it == keys.end())
            return false;
        key = it->second;
        return true;
    }
    std::map<int32_t, int32_t> bases;
    std::map<int32_t, std::string> keys;
    int calls = 0;
};

// Target of a bonus callback. Call receives the object as void*, so the pointer given along with
// it must be a Counter that outlives the provider.
struct Counter
{
    int calls = 0;
    int32_t percent = 0;
    // Starts at -1, which is no valid stat index, so a callback that never ran can be told from
    // one asked for stat 0.
    int32_t lastStat = -1;
    static int32_t Call(void* self, int32_t stat)
    {
        auto* c = static_cast<Counter*>(self);
        ++c->calls;
        c->lastStat = stat;
        return c->percent;
    }
};

class CharacterStatsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CharacterStats::SetBaseLookup(&lookup);
        DataTableManager::ResetInstance();
    }
    void TearDown() override
    {
        // The static setter still holds the address of the fixture's member, so it is cleared
        // before that member is destroyed.
        CharacterStats::SetBaseLookup(nullptr);
        DataTableManager::ResetInstance();
    }
    FakeLookup lookup;
};

TEST_F(CharacterStatsTest, FreshStatsAreZeroAndSet)
{
    CharacterStats stats(42);
    for (int32_t i = 0; i < kStatCount; ++i)
    {
        EXPECT_EQ(stats.Get(i), 0) << i;
        EXPECT_FALSE(stats.IsUnset(i)) << i;
    }
    EXPECT_EQ(stats.GetLevel(), 0);
    EXPECT_EQ(stats.GetIdentity(), 42);
    // Valid indexes run from 0 to 17; both ends are checked, one by reading and one by writing.
    EXPECT_THROW(stats.Get(18), IndexOutOfRangeError);
    EXPECT_THROW(stats.Set(-1, 3), IndexOutOfRangeError);

    stats.Clear(5);
    EXPECT_TRUE(stats.IsUnset(5));
    // Clear stores the lowest int32 as its unset marker. It is written as a subtraction because
    // 2147483648 does not fit an int before the minus sign is applied.
    EXPECT_EQ(stats.Get(5), -2147483647 - 1);
    stats.Set(5, 7);
    EXPECT_FALSE(stats.IsUnset(5));
}

TEST_F(CharacterStatsTest, IdentityPacksTheCharacterIdLow)
{
    CharacterStats stats(7);
    // The second number fills the upper 32 bits, so -1 sets them all and must leave the 7 in the
    // lower half alone.
    stats.SetSecondNumber(-1);
    EXPECT_EQ(stats.GetCharacterId(), 7);
    EXPECT_EQ(static_cast<uint64_t>(stats.GetIdentity()), 0xFFFFFFFF00000007ull);
    // The unsigned low half widens with zeros, so the 3 above it survives the OR; read back as a
    // signed number it is -2.
    stats.SetIdentity((int64_t{3} << 32) | 0xFFFFFFFEu);
    EXPECT_EQ(stats.GetCharacterId(), -2);
    EXPECT_EQ(stats.GetSecondNumber(), 3);
}

TEST_F(CharacterStatsTest, OnlyFiveStatsHaveABase)
{
    CharacterStats stats(1);
    // 18 and -1 would throw in Get, but GetBase answers 0 for them. The call count is checked
    // before the second loop, which does reach the lookup.
    for (int32_t stat : {0, 2, 3, 12, 16, 17, 18, -1})
        EXPECT_EQ(stats.GetBase(stat), 0) << stat;
    EXPECT_EQ(lookup.calls, 0);
    for (int32_t stat : {1, 7, 9, 11, 13})
        EXPECT_EQ(stats.GetBase(stat), 1000) << stat;
}

TEST_F(CharacterStatsTest, ComputeStatAppliesBonusOfTheNextIndexAndClamps)
{
    CharacterStats stats(1);
    Counter first, last;
    first.percent = 90;
    last.percent = 10;
    stats.GetBonus().Add(&Counter::Call, &first);
    stats.GetBonus().Add(&Counter::Call, &last);
    // 101 plus the last target's 10 percent is 111.1, rounded up to 112. The first target's 90
    // percent would have given 192.
    lookup.bases[7] = 101;

    // Combined provider: every target runs, the last result counts.
    EXPECT_EQ(stats.ComputeStat(7), 112);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(last.lastStat, 8);

    lookup.bases[12] = 55; // never asked: 12 has no base
    EXPECT_EQ(stats.ComputeStat(12), 0);
    // Still 1 from stat 7: without a base the bonus is not asked either.
    EXPECT_EQ(last.calls, 1);

    DataTableManager::get_Instance()->Kind13Min = 50;
    DataTableManager::get_Instance()->Kind13Max = 150;
    // 200 plus 10 percent is 220, cut to the maximum 150; below, 10 becomes 11 and is raised to
    // the minimum 50.
    lookup.bases[13] = 200;
    EXPECT_EQ(stats.ComputeStat(13), 150);
    EXPECT_EQ(last.lastStat, 14);
    lookup.bases[13] = 10;
    EXPECT_EQ(stats.ComputeStat(13), 50);
}

TEST_F(CharacterStatsTest, BonusRoundsUpForPositivesAndTowardZeroForNegatives)
{
    Counter c;
    StatBonusProvider provider(&Counter::Call, &c);
    // The rows all match (value * (100 + percent) + 99) / 100 with division that truncates toward
    // zero. 101 at 10 gives 11209 / 100 = 112, -101 at 10 gives -11011 / 100 = -110, and 100 at
    // -150 gives -4901 / 100 = -49.
    struct Case
    {
        int32_t value, percent, expected;
    } cases[] = {{100, 0, 100},    {101, 10, 112}, {1, 1, 2},       {0, 50, 0},
                 {-101, 10, -110}, {100, -100, 0}, {100, -150, -49}};
    for (const Case& k : cases)
    {
        c.percent = k.percent;
        EXPECT_EQ(StatRules::ApplyStatBonus(&provider, 1, k.value), k.expected) << k.value << " " << k.percent;
    }
    // Whether a missing provider matters depends on the index: 9 needs it and throws, while 4
    // passes the value through unchanged.
    EXPECT_THROW(StatRules::ApplyStatBonus(nullptr, 9, 5), NullReferenceError);
    EXPECT_EQ(StatRules::ApplyStatBonus(nullptr, 4, 5), 5);
}

TEST_F(CharacterStatsTest, DumpShowsTheStoredValueOnlyWhenItDiffers)
{
    CharacterStats stats(1);
    lookup.bases[7] = 30;
    stats.Set(7, 30);
    std::string text = "x\n";
    // Dump appends, so the earlier "x" line stays, and indent level 2 means four spaces.
    stats.Dump(7, text, 2);
    EXPECT_EQ(text, "x\n    Defence: 30\n");

    // The computed value is still 30, so it leads the text and the stored 45 follows it.
    stats.Set(7, 45);
    text.clear();
    stats.Dump(7, text, 0);
    EXPECT_NE(text.find("45"), std::string::npos);
    EXPECT_EQ(text.find("Defence: 30"), 0u);
}

TEST_F(CharacterStatsTest, RecordKeyFallsBackWithoutRecord)
{
    lookup.keys[3] = "Hero_A";
    EXPECT_EQ(CharacterStats(3).GetRecordKey(), "Hero_A");
    EXPECT_EQ(CharacterStats(3).GetDisplayKey(), "Hero_A");
    EXPECT_EQ(CharacterStats(4).GetRecordKey(), CharacterStats::kFallbackKey);
}

TEST_F(CharacterStatsTest, RecomputeStoresEveryStatOfTheUnitInOrder)
{
    struct Source : IStatSource
    {
        std::string order;
        int32_t GetStat(int32_t stat) override
        {
            order += std::to_string(stat) + ",";
            return stat * 3;
        }
    } unit;
    CharacterStats stats(1);
    // Starts stat 4 as unset to show that Recompute overwrites the marker, here with 4 * 3 = 12.
    stats.Clear(4);
    stats.Recompute(unit);
    EXPECT_EQ(unit.order, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,");
    EXPECT_EQ(stats.Get(4), 12);
    EXPECT_EQ(stats.Get(17), 51);
}
} // namespace

#include "game/flow/TableAccess.h"

namespace
{
TEST(CharacterStatsTableTest, BasesComeFromTheCharacterTable)
{
    zz::game::CharacterStats::SetBaseLookup(nullptr);
    // Drops rows another test may have loaded, since this test relies on an empty table.
    zz::game::CharacterTable::ResetInstance();
    zz::game::CharacterStats stats(3);
    // No rows: the table's index error for a base stat, 0 without asking for the rest.
    EXPECT_THROW(stats.GetBase(7), zz::game::IndexOutOfRangeError);
    EXPECT_EQ(stats.GetBase(2), 0);
    EXPECT_EQ(stats.GetRecordKey(), zz::game::CharacterStats::kFallbackKey);
    zz::game::CharacterTable::ResetInstance();
}
} // namespace
