/*
 * Checks the character model against small hand-built tables and a recording session: how a model
 * joins its row, takes server updates, prices level-ups and track upgrades, and stores its new
 * flags. Tables and session must be installed before a test builds a model, because the model
 * keeps the rows it was built from. A test then sets levels, copies or materials and reads the
 * rules back. The second fixture runs the table tool as a child process, loads its files through a
 * download pass and builds 256 models from them. Both fixtures install process-wide state and
 * clear it in TearDown.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/PlayerPrefs.h"
#include "game/data/JsonValue.h"
#include "game/data/json/JsonText.h"
#include "game/data/models/CharacterData.h"
#include "game/data/models/CharacterStateRecord.h"
#include "game/simulation/units/CharacterStats.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/support/game/CharacterModelFakes.h"
#include "tests/support/game/CharacterTablesFixture.h"

namespace {
using namespace zz::game;
using game_test::U;

// Ids of the fixture's characters.
constexpr int32_t kKnight = 0; // tier 2, kind bit: slots 0-3
constexpr int32_t kMage = 1;   // tier 1, one slot 6
constexpr int32_t kGap = 2;    // no row
constexpr int32_t kLooper = 3; // abilities whose chain loops
constexpr int32_t kDrifter = 4; // tier 3 (no type row), type index 2 (no type-matrix cell)

class CharacterDataTest : public flow_test::FlowWorld {
protected:
    void SetUp() override {
        FlowWorld::SetUp();
        game_test::CharacterTableRows rows;
        for (const game_test::UnitRowFields& s :
             {game_test::UnitRowFields{.id = kKnight, .key = "Knight", .tier = 2, .kindBit = true, .typeIndex = 0,
                                     .abilityKeys = {"Slash", "Guard", "Burst"}, .specialKey = "Nova",
                                     .unlockKeys = {"GroupA", "GroupB", "GroupC"}, .unlockLevels = {1, 5}},
              game_test::UnitRowFields{.id = kMage, .key = "Mage", .tier = 1, .typeIndex = 1, .abilityKeys = {"Slash"}, .specialKey = "Nova"},
              game_test::UnitRowFields{.id = kLooper, .key = "Looper", .kindBit = true, .abilityKeys = {"LoopA", "LoopB"}},
              game_test::UnitRowFields{.id = kDrifter, .key = "Drifter", .tier = 3, .typeIndex = 2, .specialKey = "Nova"}})
            rows.units.get_Rows().push_back(game_test::UnitRow(s));
        // The third argument names the next ability of a chain: Slash leads to Guard, while LoopA
        // and LoopB name each other.
        rows.abilities.get_Rows().push_back(game_test::AbilityRow(101, "Slash", "Guard"));
        rows.abilities.get_Rows().push_back(game_test::AbilityRow(102, "Guard"));
        rows.abilities.get_Rows().push_back(game_test::AbilityRow(103, "Burst"));
        rows.abilities.get_Rows().push_back(game_test::AbilityRow(105, "Nova"));
        rows.abilities.get_Rows().push_back(game_test::AbilityRow(201, "LoopA", "LoopB"));
        rows.abilities.get_Rows().push_back(game_test::AbilityRow(202, "LoopB", "LoopA"));
        // The knight also lists GroupC, which has neither a row here nor a third unlock level, so
        // no unlock is made for it.
        rows.passiveGroups.get_Rows().push_back(game_test::PassiveGroup("GroupA"));
        rows.passiveGroups.get_Rows().push_back(game_test::PassiveGroup("GroupB"));
        // The first number is the material index, the second the type index and the third the use:
        // 0 for the main track, 1 for slots 0 and 1, 2 for slots 2, 3 and 6. So the knight's slot
        // 2 finds 12 and the mage's slot 6 finds 22.
        rows.matrix.get_Rows().push_back(game_test::MatrixCell(10, 0, 0, true));
        rows.matrix.get_Rows().push_back(game_test::MatrixCell(11, 0, 1, true));
        rows.matrix.get_Rows().push_back(game_test::MatrixCell(12, 0, 2, true));
        rows.matrix.get_Rows().push_back(game_test::MatrixCell(20, 1, 0, false));
        rows.matrix.get_Rows().push_back(game_test::MatrixCell(22, 1, 2, false));
        // The second number is the maximum level: 10 for tier 1 and 5 for tier 2.
        rows.AddType(1, 10);
        rows.AddType(2, 5);
        // The character level's copies are the required count; the cost
        // column must not be read for them.
        for (int32_t level = 1; level <= 10; ++level) rows.AddLevel(1, level, 10 * level, 7);
        // The rows end at 4 although the maximum of tier 2 is 5, so a knight at level 4 is below
        // its maximum and still has no cost to pay.
        for (int32_t level = 1; level <= 4; ++level) rows.AddLevel(2, level, 5 * level, 7);
        // Track costs; level 4 has no row.
        for (int32_t level : {1, 2, 3, 5}) rows.AddCost(level, 100 * level);
        game_test::CharacterTablesFixture::Install(rows);

        session.materials = {{10, 1000}, {11, 200}, {12, 50}, {20, 0}, {22, 300}};
        SessionAccess::Install(nullptr); // in place of the image's own
        // The session is installed by pointer, so a test that later writes to its materials,
        // valueA or playerId changes what the models see.
        SessionAccess::Install(&session);
    }
    void TearDown() override {
        // The installed pointer leads to a member of this fixture, so it has to be withdrawn
        // before the fixture is destroyed.
        SessionAccess::Install(nullptr);
        game_test::CharacterTablesFixture::Reset();
        FlowWorld::TearDown();
    }
    // Counts the type 2 log entries that contain the text. Tests pair it with CountLog(2) to show
    // that the expected warning was also the sole one.
    static int Warnings(const std::string& text) {
        int n = 0;
        for (const game_test::LogEntry& e : game_test::Log()) n += e.type == 2 && e.text.find(text) != std::string::npos;
        return n;
    }
    // The callers pass the result on with get() inside the same expression; the temporary
    // reference keeps the object alive until that call returns.
    static JsonObjectRef Json(std::u16string_view text) { return JsonParser::Parse(text).AsObject(); }
    // Tells a missing slot from a slot without an ability, so a failed comparison shows which of
    // the two it met.
    static Text AbilityText(const CharacterAbilitySlot* slot) {
        return slot == nullptr ? u"<no slot>" : slot->GetAbility() ? slot->GetAbility()->get_Text() : u"<none>";
    }

    game_test::RecordingSession session;
};

TEST_F(CharacterDataTest, NewModelJoinsItsRowWithSlotsUnlocksAndMainTrack) {
    CharacterData knight(kKnight);
    // A fresh model has level 0 and no copies, which reads as locked and not owned; variant 0 is
    // listed from the start.
    EXPECT_EQ(knight.GetLevel(), 0);
    EXPECT_EQ(knight.get_Count(), 0);
    EXPECT_EQ(knight.get_CurrentVariant(), 0);
    EXPECT_EQ(knight.get_Variants(), std::vector<int32_t>{0});
    EXPECT_FALSE(knight.IsOwned());
    EXPECT_TRUE(knight.IsLocked());
    EXPECT_EQ(knight.GetCharacterId(), kKnight);
    EXPECT_EQ(knight.get_Key(), u"Knight");
    EXPECT_EQ(knight.get_Tier(), 2);
    ASSERT_NE(knight.get_Record(), nullptr);
    EXPECT_EQ(knight.get_Record()->get_Key(), u"Knight");

    // Kind bit: slots numbered 0-3, each resolved (level 1, ability, icon).
    ASSERT_EQ(knight.get_AbilitySlots().size(), 4u);
    // The row's three ability keys fill slots 0 to 2. Its special key Nova is not used with the
    // kind bit, so slot 3 exists without an ability.
    const char16_t* abilities[] = {u"Slash", u"Guard", u"Burst", u"<none>"};
    const int32_t icons[] = {11, 11, 12, 12};
    for (int32_t i = 0; i < 4; ++i) {
        const CharacterAbilitySlot& slot = *knight.get_AbilitySlots()[static_cast<size_t>(i)];
        EXPECT_EQ(slot.GetKind(), i);
        EXPECT_EQ(slot.get_Level(), 1);
        EXPECT_EQ(AbilityText(&slot), abilities[i]);
        EXPECT_EQ(slot.get_IconIndex(), icons[i]);
    }
    ASSERT_NE(knight.get_MainUpgrade(), nullptr);
    // Tracks start at level 1, unlike the character itself, which starts at 0.
    EXPECT_EQ(knight.get_MainUpgrade()->get_Level(), 1);
    EXPECT_EQ(knight.get_MainUpgrade()->get_MaterialIndex(), 10);
    EXPECT_TRUE(knight.get_MainUpgrade()->IsUnlocked());

    // Unlocks: only the positions both lists have; a missing group is null.
    ASSERT_EQ(knight.get_Unlocks().size(), 2u);
    ASSERT_NE(knight.get_Unlocks()[0].get_Group(), nullptr);
    EXPECT_EQ(knight.get_Unlocks()[0].get_Group()->get_Key(), u"GroupA");
    EXPECT_EQ(knight.get_Unlocks()[1].get_Level(), 5);

    // No kind bit: one slot numbered 6 with the special ability.
    CharacterData mage(kMage);
    // The mage's row also names Slash as an ordinary ability, but without the kind bit that key
    // makes no slot.
    ASSERT_EQ(mage.get_AbilitySlots().size(), 1u);
    EXPECT_EQ(mage.get_AbilitySlots()[0]->GetKind(), 6);
    EXPECT_EQ(AbilityText(mage.get_AbilitySlots()[0].get()), u"Nova");
    EXPECT_EQ(mage.get_AbilitySlots()[0]->get_IconIndex(), 22);
    EXPECT_EQ(mage.get_MainUpgrade()->get_MaterialIndex(), 20);

    // The stats object is the one a unit shares.
    knight.SetLevel(4);
    // SetLevel on the model must show in the stats object, as there is one level and not a copy on
    // either side.
    EXPECT_EQ(knight.get_Stats().GetLevel(), 4);
    EXPECT_EQ(knight.get_StatsRef()->GetCharacterId(), kKnight);

    // An unlock holds from its required level on (the count equal to it included).
    const AbilityUnlock& second = knight.get_Unlocks()[1];
    EXPECT_FALSE(second.IsUnlocked(knight));
    knight.SetLevel(5);
    EXPECT_TRUE(second.IsUnlocked(knight));
    knight.SetLevel(6);
    EXPECT_TRUE(second.IsUnlocked(knight));
    AbilityUnlock made;
    // The knight is at level 6 here, one short of the 7 asked for, and a null group does not
    // matter to the check.
    made.Init(nullptr, 7);
    EXPECT_EQ(made.get_RequiredLevel(), 7);
    EXPECT_EQ(made.get_Ability(), nullptr);
    EXPECT_FALSE(made.IsUnlocked(knight));
}

TEST_F(CharacterDataTest, ModelWithoutRowStaysMinimalAndStillTakesServerLevel) {
    // A hole between rows, the last of the 256 ids and a negative id must all behave alike.
    for (int32_t id : {kGap, 255, -1}) {
        SCOPED_TRACE(id);
        // Cleared for each id, since the checks at the end expect exactly one warning from
        // construction and update together.
        game_test::Log().clear();
        CharacterData model(id);
        EXPECT_EQ(model.get_Key(), CharacterData::kDefaultKey);
        // Without a row the tier falls back to 1, so the level rules of tier 1 apply to such a
        // model.
        EXPECT_EQ(model.get_Tier(), 1);
        EXPECT_EQ(model.get_Record(), nullptr);
        EXPECT_TRUE(model.get_AbilitySlots().empty());
        EXPECT_TRUE(model.get_Unlocks().empty());
        EXPECT_EQ(model.get_MainUpgrade(), nullptr);
        EXPECT_EQ(model.GetAbilitySlot(0), nullptr);
        // A slot that does not exist reads as level 0, while a real slot starts at 1.
        EXPECT_EQ(model.GetAbilitySlotLevel(6), 0);
        EXPECT_FALSE(model.HasAnyUpgrade());

        // Variant 2 has to be among the new ones, or the update would refuse it and add a second
        // warning. The ability entry finds no slot and is passed over without a warning.
        std::vector<int32_t> newVariants{2};
        model.UpdateFromServer(7, 3, Json(u"{\"101\":{\"name\":\"Slash\",\"level\":4}}").get(), 5, 2, &newVariants);
        EXPECT_EQ(model.GetLevel(), 7);
        EXPECT_EQ(model.get_Count(), 3);
        EXPECT_EQ(model.get_CurrentVariant(), 2);
        EXPECT_EQ(Warnings("has no table row"), 1);
        EXPECT_EQ(game_test::CountLog(2), 1);
    }
}

TEST_F(CharacterDataTest, SlotNumbersAddressPositions) {
    struct Case {
        int32_t number;
        int32_t position;
    };
    // Numbers 0 to 4 are positions as they stand, and 6, the special slot, maps to position 0. The
    // mapping does not know how many slots a character has; GetAbilitySlot checks that afterwards,
    // which is why 4 has a position but yields null for the knight.
    for (Case c : {Case{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, -1}, {6, 0}, {7, -1}, {-1, -1}, {100, -1}})
        EXPECT_EQ(CharacterData::SlotPosition(c.number), c.position) << c.number;

    CharacterData knight(kKnight);
    for (int32_t number = 0; number <= 3; ++number)
        EXPECT_EQ(knight.GetAbilitySlot(number), knight.get_AbilitySlots()[static_cast<size_t>(number)].get()) << number;
    EXPECT_EQ(knight.GetAbilitySlot(4), nullptr); // past the four slots
    EXPECT_EQ(knight.GetAbilitySlot(5), nullptr);
    // Number 6 reaches the first slot of a knight as well, although that slot's own kind is 0.
    EXPECT_EQ(knight.GetAbilitySlot(6), knight.GetAbilitySlot(0));
    EXPECT_EQ(knight.GetAbilitySlot(7), nullptr);

    CharacterData mage(kMage);
    CharacterAbilitySlot* only = mage.get_AbilitySlots()[0].get();
    EXPECT_EQ(mage.GetAbilitySlot(0), only);
    EXPECT_EQ(mage.GetAbilitySlot(6), only);
    for (int32_t number = 1; number <= 5; ++number) EXPECT_EQ(mage.GetAbilitySlot(number), nullptr) << number;

    EXPECT_EQ(mage.SetAbilitySlotLevel(6, 8), only);
    EXPECT_EQ(mage.GetAbilitySlotLevel(0), 8);
    // Setting a level returns the slot it changed, or null when the number has none, in which case
    // nothing is stored and the level still reads 0.
    EXPECT_EQ(mage.SetAbilitySlotLevel(3, 9), nullptr);
    EXPECT_EQ(mage.GetAbilitySlotLevel(3), 0);
}

TEST_F(CharacterDataTest, LevelUpRulesFollowTheTiersUpgradeRows) {
    struct Case {
        int32_t id, level, count;
        int32_t maxLevel, nextCost;
        bool isMax, canLevelUp;
    };
    // The maximum comes from the tier's type row and the cost from the row of the next level. A
    // mage at 3 needs 10 x 4 = 40 copies, a knight at 3 needs 5 x 4 = 20. At level -1 the next row
    // would be 0, which does not exist, so the cost is unpayable without the model being at its
    // maximum.
    const Case cases[] = {
        {kMage, 0, 10, 10, 10, false, true},   // level 1 costs 10 copies
        {kMage, 3, 40, 10, 40, false, true},
        {kMage, 3, 39, 10, 40, false, false},
        {kMage, 9, 100, 10, 100, false, true},
        {kMage, 10, 1000, 10, kUnpayableCost, true, false}, // at the maximum
        {kMage, 12, 1000, 10, kUnpayableCost, true, false},
        {kMage, -1, 1000, 10, kUnpayableCost, false, false},
        {kKnight, 3, 20, 5, 20, false, true},
        {kKnight, 4, 1000, 5, kUnpayableCost, false, false}, // no row for level 5
        {kDrifter, 0, 1000, 0, kUnpayableCost, true, false},  // tier 3 has no type row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " level " + std::to_string(c.level));
        CharacterData model(c.id);
        model.SetLevel(c.level);
        model.set_Count(c.count);
        EXPECT_EQ(model.GetMaxLevel(), c.maxLevel);
        EXPECT_EQ(model.GetNextLevelCost(), c.nextCost);
        EXPECT_EQ(model.IsMaxLevel(), c.isMax);
        EXPECT_EQ(model.CanLevelUp(), c.canLevelUp);
    }
    CharacterData knight(kKnight);
    knight.SetLevel(0);
    EXPECT_EQ(knight.IsOwned(), false);
    // One copy makes the character owned, but it stays locked until it has a level.
    knight.set_Count(1);
    EXPECT_TRUE(knight.IsOwned());
    EXPECT_TRUE(knight.IsLocked());
    knight.SetLevel(1);
    EXPECT_FALSE(knight.IsLocked());
}

TEST_F(CharacterDataTest, ServerUpdateSetsSlotsMainTrackAndOwnedVariant) {
    CharacterData knight(kKnight);
    std::vector<int32_t> newVariants{3};
    // The arguments are level, copies, ability entries keyed by ability id, main track level,
    // current variant and the variants to add.
    knight.UpdateFromServer(4, 12,
                            Json(u"{\"101\":{\"name\":\"Slash\",\"level\":3},\"102\":{\"name\":\"Guard\",\"level\":5},"
                                 u"\"103\":{\"name\":\"Burst\"}}")
                                .get(),
                            6, 3, &newVariants);
    EXPECT_EQ(knight.GetLevel(), 4);
    EXPECT_EQ(knight.get_Count(), 12);
    EXPECT_EQ(knight.GetAbilitySlotLevel(0), 3);
    EXPECT_EQ(knight.GetAbilitySlotLevel(1), 5);
    EXPECT_EQ(knight.GetAbilitySlotLevel(2), 1); // no level in the entry: kept
    EXPECT_EQ(knight.GetAbilitySlotLevel(3), 1); // no ability row: skipped
    // The server's level is taken as sent: 6 stands although the cost rows end at 5.
    EXPECT_EQ(knight.get_MainUpgrade()->get_Level(), 6);
    // The new variants must join the list before the current one is checked against it, or variant
    // 3 would be refused as not owned.
    EXPECT_EQ(knight.get_Variants(), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(knight.get_CurrentVariant(), 3);
    EXPECT_EQ(game_test::CountLog(2), 0);

    // The variant is the high half; the character id stays.
    EXPECT_EQ(knight.GetCharacterId(), kKnight);
    // Variant 3 over character 0 gives 3 x 2^32 = 12884901888. Both numbers share this one value,
    // so a change of variant must leave the low half alone.
    EXPECT_EQ(knight.get_Stats().GetIdentity(), (int64_t{3} << 32) | kKnight);
    EXPECT_EQ(knight.get_PackedHigh(), 3);

    // A variant the player does not own: variant 0, one warning.
    CharacterData mage(kMage);
    // Variant 5 is set first so that the 0 expected below is a reset and not a default nobody
    // touched.
    mage.SetCurrentVariant(5);
    mage.UpdateFromServer(1, 0, nullptr, 2, 3, nullptr);
    EXPECT_EQ(mage.get_CurrentVariant(), 0);
    EXPECT_EQ(mage.GetCharacterId(), kMage);
    EXPECT_EQ(Warnings("does not own variant 3"), 1);
    // The total of one also shows that null ability entries raise no warning, unlike an object
    // that lacks the ability's id.
    EXPECT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(mage.GetAbilitySlotLevel(6), 1); // no ability entries at all
}

TEST_F(CharacterDataTest, ServerAbilityEntriesThatDoNotFitWarnAndKeepTheLevel) {
    CharacterData mage(kMage);
    // Level 2 differs from the starting level 1 and from the 9 sent below, so the check can tell a
    // kept level from a reset or an applied one.
    mage.SetAbilitySlotLevel(6, 2);
    // Another name under the ability's id.
    mage.UpdateFromServer(1, 0, Json(u"{\"105\":{\"name\":\"Slash\",\"level\":9}}").get(), 1, 0, nullptr);
    EXPECT_EQ(mage.GetAbilitySlotLevel(6), 2);
    EXPECT_EQ(Warnings("came as \"Slash\""), 1);
    // No entry under the id (also an empty one).
    for (const char16_t* json : {u"{\"101\":{\"name\":\"Slash\",\"level\":9}}", u"{\"105\":{}}"}) {
        game_test::Log().clear();
        mage.UpdateFromServer(1, 0, Json(json).get(), 1, 0, nullptr);
        EXPECT_EQ(mage.GetAbilitySlotLevel(6), 2);
        EXPECT_EQ(Warnings("has no entry for ability 105 (Nova)"), 1);
        EXPECT_EQ(game_test::CountLog(2), 1);
    }

    // By id: the slot holding the ability, else a warning naming both ids.
    game_test::Log().clear();
    // This call takes the entry itself, not an object keyed by id, and works without a name in it.
    mage.UpdateAbilityById(105, Json(u"{\"level\":7}").get());
    EXPECT_EQ(mage.GetAbilitySlotLevel(6), 7);
    mage.UpdateAbilityById(105, Json(u"{}").get());
    EXPECT_EQ(mage.GetAbilitySlotLevel(6), 7);
    // Ability 103 has a table row, but the mage holds it in no slot, so the warning is about the
    // character and not about the id.
    mage.UpdateAbilityById(103, Json(u"{\"level\":1}").get());
    EXPECT_EQ(Warnings("no slot holds ability 103 of character 1"), 1);
    EXPECT_EQ(mage.GetAbilitySlotLevel(6), 7);
}

TEST_F(CharacterDataTest, AbilityLookupsByIdTextAndChain) {
    CharacterData knight(kKnight);
    // Three different levels let each result show which slot answered.
    knight.SetAbilitySlotLevel(0, 2); // Slash, chained to Guard
    knight.SetAbilitySlotLevel(1, 4); // Guard
    knight.SetAbilitySlotLevel(2, 3); // Burst
    EXPECT_EQ(knight.GetAbilityLevelById(103), 3);
    EXPECT_EQ(knight.GetAbilityLevelById(999), 0);
    EXPECT_EQ(knight.GetAbilityTextById(102), u"Guard");
    EXPECT_EQ(knight.GetAbilityTextById(999), CharacterData::kUnknownAbilityText);
    EXPECT_EQ(knight.GetAbilityLevelByText(u"Burst"), 3);
    // The lookups differ on a miss: by text gives 1, by id gave 0 above.
    EXPECT_EQ(knight.GetAbilityLevelByText(u"Nobody"), 1);

    // The result is the highest level along the chain. From Slash it sees 2 and then Guard's 4, so
    // 4; once Guard drops to 1, Slash's own 2 wins.
    EXPECT_EQ(knight.GetChainedAbilityLevel(u"Slash"), 4);
    EXPECT_EQ(knight.GetChainedAbilityLevel(u"Guard"), 4);
    knight.SetAbilitySlotLevel(1, 1);
    EXPECT_EQ(knight.GetChainedAbilityLevel(u"Slash"), 2);
    // Neither a slot nor a row.
    EXPECT_EQ(knight.GetChainedAbilityLevel(u"Nobody"), 1);
    // The one slot of a character without the kind bit.
    CharacterData mage(kMage);
    mage.SetAbilitySlotLevel(6, 6);
    EXPECT_EQ(mage.GetChainedAbilityLevel(u"Nova"), 6);

    // A chain that comes back ends at the repeated key.
    CharacterData looper(kLooper);
    // From LoopA the walk sees 3, then 5 at LoopB, then meets LoopA again and stops. Without the
    // check for a repeated key it would never end.
    looper.SetAbilitySlotLevel(0, 3);
    looper.SetAbilitySlotLevel(1, 5);
    EXPECT_EQ(looper.GetChainedAbilityLevel(u"LoopA"), 5);
    EXPECT_EQ(looper.GetChainedAbilityLevel(u"LoopB"), 5);
}

// The checks run in the order unlocked, owned, maxed, capped, cost. The first one that settles the
// matter leaves the later fields at false and 0, so a cost of 0 means that no price was looked up,
// not that the upgrade is free.
TEST_F(CharacterDataTest, UpgradeStateStopsAtTheFirstReason) {
    struct Case {
        const char* name;
        // valueA is the cap on the track level: a track at 4 with valueA 4 is capped, and 99 keeps
        // the cap out of the other cases.
        int32_t characterLevel, trackLevel, valueA, material;
        UpgradeState expected;
    };
    // Slot 0 of the knight spends material 11.
    const Case cases[] = {
        {"unowned", 0, 1, 99, 200, {true, false, false, false, false, 0}},
        {"maxed", 3, 5, 99, 200, {true, true, true, false, false, 0}},
        {"capped", 3, 4, 4, 200, {true, true, false, true, false, 0}},
        {"affordable", 3, 1, 99, 200, {true, true, false, false, true, 200}},
        {"short", 3, 1, 99, 199, {true, true, false, false, false, 200}},
        {"no cost row", 3, 3, 99, 2000000000, {true, true, false, false, false, kUnpayableCost}},
        {"level 0", 3, 0, 99, 2000000000, {true, true, false, false, false, kUnpayableCost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterData knight(kKnight);
        knight.SetLevel(c.characterLevel);
        knight.SetAbilitySlotLevel(0, c.trackLevel);
        session.valueA = c.valueA;
        // Going from level 1 to 2 costs 200, so 200 pays exactly and 199 is one short. The cases
        // with 2000000000 check that even a huge amount does not pay kUnpayableCost.
        session.materials[11] = c.material;
        UpgradeState s = knight.GetUpgradeState(*knight.GetAbilitySlot(0));
        EXPECT_EQ(s.unlocked, c.expected.unlocked);
        EXPECT_EQ(s.owned, c.expected.owned);
        EXPECT_EQ(s.maxed, c.expected.maxed);
        EXPECT_EQ(s.capped, c.expected.capped);
        EXPECT_EQ(s.affordable, c.expected.affordable);
        EXPECT_EQ(s.cost, c.expected.cost);
        // The expected value hangs on the case's name, so renaming that case means changing this
        // line too.
        EXPECT_EQ(s.CanUpgrade(), std::string(c.name) == "affordable");
    }

    // A locked track reports nothing and asks the session nothing.
    CharacterData knight(kKnight);
    knight.SetLevel(3);
    // A slot numbered 4, built by hand, counts as locked even with level 1 on an owned character.
    CharacterAbilitySlot locked(4);
    locked.set_Level(1);
    // Earlier calls are dropped so that an empty list at the end proves the lock is checked before
    // the session is read.
    session.calls.clear();
    UpgradeState s = knight.GetUpgradeState(locked);
    EXPECT_FALSE(s.unlocked || s.owned || s.maxed || s.capped || s.affordable);
    EXPECT_TRUE(session.calls.empty());
}

TEST_F(CharacterDataTest, TrackCostsAndLimitsComeFromTheLevelCostRows) {
    CharacterData knight(kKnight);
    UpgradeLevel& track = *knight.get_MainUpgrade();
    // Level 0 is unpayable although a row for level 1 exists: a track below 1 cannot be bought
    // upward. Level 3 fails for the other reason, the missing row 4.
    const std::pair<int32_t, int32_t> costs[] = {{-1, kUnpayableCost}, {0, kUnpayableCost}, {1, 200}, {2, 300},
                                                 {3, kUnpayableCost}, {4, 500}, {5, kUnpayableCost}};
    for (auto [level, cost] : costs) {
        track.set_Level(level);
        EXPECT_EQ(track.GetNextCost(), cost) << level;
        // A missing next row is not the maximum: level 3 has no cost and still counts as
        // unfinished.
        EXPECT_EQ(track.IsMaxLevel(), level >= 5) << level;
    }
    // The cap is reached when the level equals it, not one past it.
    session.valueA = 4;
    track.set_Level(3);
    EXPECT_FALSE(track.ReachesLevelCap(session));
    track.set_Level(4);
    EXPECT_TRUE(track.ReachesLevelCap(session));
}

TEST_F(CharacterDataTest, AnyUpgradeLooksAtTheMainTrackAndEveryUnlockedSlot) {
    CharacterData knight(kKnight);
    knight.SetLevel(2);
    // With no materials at all, nothing is affordable for a character that is owned and has its
    // tracks at level 1.
    session.materials = {{10, 0}, {11, 0}, {12, 0}};
    EXPECT_FALSE(knight.HasAnyUpgrade());
    session.materials[12] = 200; // slot 2 (Burst); slot 3 shares the material but has no ability
    EXPECT_TRUE(knight.HasAnyUpgrade());
    // Slot 2 is now at its maximum, yet material 12 would still pay for slot 3. The false result
    // shows that a slot without an ability is left out.
    knight.SetAbilitySlotLevel(2, 5);
    EXPECT_FALSE(knight.HasAnyUpgrade());
    // The main track goes from 1 to 2 for 200 of material 10, so it alone turns the answer to
    // true.
    session.materials[10] = 200; // the main track
    EXPECT_TRUE(knight.HasAnyUpgrade());

    // A track without a material counter is never affordable, and never an error.
    CharacterData drifter(kDrifter);
    drifter.SetLevel(1);
    EXPECT_EQ(drifter.get_MainUpgrade()->get_MaterialIndex(), -1);
    UpgradeState s = drifter.GetUpgradeState(*drifter.get_MainUpgrade());
    EXPECT_TRUE(s.owned);
    EXPECT_FALSE(s.affordable);
    // The price is still reported when there is no counter to pay it from; just affordable stays
    // false.
    EXPECT_EQ(s.cost, 200);
    EXPECT_FALSE(drifter.HasAnyUpgrade());
}

TEST_F(CharacterDataTest, NewCharacterFlagsLiveInThePlayersPreferences) {
    using ZazavEngine::PlayerPrefs;
    // The default of -1 tells a flag that was never stored from the stored values 0 (new) and 1
    // (seen).
    auto stored = [](const std::string& key) { return PlayerPrefs::GetInt(script::StringNew(key.c_str()), -1); };
    const std::string playerKey = std::string(CharacterData::kPlayerFlagPrefix) + "player-1";
    // A character's key is the prefix, the player id, an underscore and the character id, so the
    // mage of player-1 ends in player-1_1.
    const std::string mageKey = std::string(CharacterData::kCharacterFlagPrefix) + "player-1_1";

    // Before the player's flag exists: the character is marked seen.
    CharacterData mage(kMage);
    // One copy at level 0 would make the mage new, but without the player's flag the refresh
    // stores 1. A player's first refresh therefore shows no character as new.
    mage.set_Count(1);
    mage.RefreshNewFlag();
    EXPECT_EQ(stored(mageKey), 1);
    EXPECT_FALSE(mage.IsNew());
    EXPECT_EQ(stored(playerKey), -1);

    // This has to follow the first refresh of the characters: from here on, one without a flag is
    // stored as new.
    CharacterData::MarkNewFlagsReady();
    EXPECT_EQ(stored(playerKey), 1);
    // Copies without a level and no flag yet: new until seen.
    CharacterData knight(kKnight);
    knight.set_Count(2);
    const std::string knightKey = std::string(CharacterData::kCharacterFlagPrefix) + "player-1_0";
    knight.RefreshNewFlag();
    EXPECT_EQ(stored(knightKey), 0);
    EXPECT_TRUE(knight.IsNew());
    knight.RefreshNewFlag(); // already stored: unchanged
    EXPECT_TRUE(knight.IsNew());
    knight.MarkSeen();
    EXPECT_FALSE(knight.IsNew());
    EXPECT_EQ(stored(knightKey), 1);

    // Owned by level, or without copies: nothing is stored.
    CharacterData looper(kLooper);
    looper.SetLevel(1);
    looper.set_Count(3);
    looper.RefreshNewFlag();
    CharacterData drifter(kDrifter);
    drifter.RefreshNewFlag();
    // Marking a character seen that has no flag must not create one, so its key still reads -1
    // below.
    drifter.MarkSeen();
    EXPECT_EQ(stored(std::string(CharacterData::kCharacterFlagPrefix) + "player-1_3"), -1);
    EXPECT_EQ(stored(std::string(CharacterData::kCharacterFlagPrefix) + "player-1_4"), -1);

    // Another player's flags are their own.
    session.playerId = u"player-2";
    // The player id is read at the time of the call, so the same model now looks under another
    // key. Asking there finds no flag, answers false and stores nothing.
    EXPECT_FALSE(knight.IsNew());
    EXPECT_EQ(stored(std::string(CharacterData::kCharacterFlagPrefix) + "player-2_0"), -1);
}

TEST_F(CharacterDataTest, MatchedLevelStaysInRangeAndDrawsOnlyForAnEqualOrHigherTier) {
    struct Case {
        // The middle of the range is the reference level plus 2 for each tier the reference is
        // above the target, and spread goes to either side: level 4 in the same tier with spread 1
        // draws from 3 to 5. The draw is limited to 1 and the target's maximum afterwards, so the
        // range itself may reach outside them.
        int32_t targetId, referenceId, referenceLevel, spread, draw;
        std::vector<std::pair<int32_t, int32_t>> expectedDraws;
        int32_t expected;
    };
    // Mage: tier 1, maximum 10. Knight: tier 2, maximum 5.
    const Case cases[] = {
        {kMage, kMage, 4, 1, 3, {{3, 5}}, 3},
        {kMage, kKnight, 4, 1, 6, {{5, 7}}, 6},      // (2 - 1) x 2 + 4 = 6
        {kMage, kMage, 0, 1, 0, {{0, 2}}, 1},        // never below 1
        {kMage, kMage, 20, 1, 20, {{19, 21}}, 10},   // never above the maximum
        {kKnight, kMage, 9, 1, 0, {}, 5},            // lower tier: no draw, 9 - 2 = 7, capped at 5
        {kKnight, kMage, 1, 1, 0, {}, 1},            // 1 - 2 = -1, at least 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("target " + std::to_string(c.targetId) + " reference level " + std::to_string(c.referenceLevel));
        CharacterData target(c.targetId), reference(c.referenceId);
        reference.SetLevel(c.referenceLevel);
        std::vector<std::pair<int32_t, int32_t>> draws;
        // The callback takes the place of the random source: it records the range it was asked for
        // and returns the case's fixed draw. An empty record proves that no draw took place.
        int32_t result = CharacterData::RollMatchedLevel(target, reference, c.spread, [&](int32_t min, int32_t max) {
            draws.emplace_back(min, max);
            return c.draw;
        });
        EXPECT_EQ(draws, c.expectedDraws);
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(CharacterDataTest, DebugTextAndOtherNames) {
    CharacterData mage(kMage);
    mage.SetLevel(3);
    mage.set_Count(40);
    Text text = u"head\n";
    // The indent of 2 comes out as four spaces. The text is appended to the argument and returned
    // as well; canLevelUp is True because level 4 costs the 40 copies the mage has.
    Text returned = mage.AppendDebugText(text, 2);
    EXPECT_EQ(text, u"head\n    [Character key=Mage level=3 canLevelUp=True]\n");
    EXPECT_EQ(returned, text);

    // These names do not say what they return. get_Id gives the key, get_Level the tier, GetCount
    // the level 3 and not the 40 copies, and GetProgressValue the character id.
    EXPECT_EQ(mage.get_Id(), u"Mage");
    EXPECT_EQ(mage.get_Level(), mage.get_Tier());
    EXPECT_EQ(mage.GetCount(), 3);
    EXPECT_EQ(mage.GetProgressValue(), kMage);
    EXPECT_FALSE(mage.HasNoCount());
    mage.ResetLevel();
    EXPECT_EQ(mage.GetLevel(), 0);
    EXPECT_TRUE(mage.HasNoCount());
}

TEST_F(CharacterDataTest, ModelKeepsItsRowsWhenTheTablesReadAgain) {
    CharacterData knight(kKnight);
    game_test::CharacterTableRows other;
    // The new table has its own row for id 0, so a model that looked its row up again would now
    // answer Other instead of Knight.
    other.units.get_Rows().push_back(game_test::UnitRow({.id = 0, .key = "Other"}));
    other.AddType(2, 5);
    game_test::CharacterTablesFixture::Install(other);
    ASSERT_NE(CharacterTable::get_Instance()->Get(kKnight), nullptr);
    EXPECT_EQ(knight.get_Record()->get_Key(), u"Knight");
    EXPECT_EQ(knight.get_Record()->get_AbilityKeys().size(), 3u);
    // Ability 101 has no row in the new tables, so Slash can come just from the row the slot
    // already holds.
    EXPECT_EQ(knight.GetAbilityTextById(101), u"Slash");
    EXPECT_EQ(knight.get_Unlocks()[1].get_Group()->get_Key(), u"GroupB");
}

} // namespace

// The 256 models of a player over the table tool's files, read by a
// file-mode pass as the game reads them.
extern const char* const ZZ_TABLEGEN;

namespace {
using namespace zz::game;
JsonObjectRef Json(std::u16string_view text) { return JsonParser::Parse(text).AsObject(); }

class ToolTablesModelsTest : public flow_test::FlowWorld {
protected:
    void SetUp() override {
        FlowWorld::SetUp();
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        dir = std::filesystem::temp_directory_path() / ("zz_models_tablegen_" + std::to_string(::getpid()));
        // The tool must end with status 0, or the test body is skipped; TearDown still runs then
        // and removes the folder.
        ASSERT_EQ(std::system((std::string(ZZ_TABLEGEN) + " " + dir.string() + " >/dev/null").c_str()), 0);
        game_test::CharacterTablesFixture::Reset();
        RegisterDataTables();
        TableFileLoader::SetLocalFolder((dir / "TableData").string() + "/", ".bytes");
        auto pass = TableFileLoader::StartDownloadPass();
        // The loading happens inside MoveNext, one step a call, so the empty loop runs the whole
        // pass before a model is built.
        while (pass->MoveNext()) {
        }
        SessionAccess::Install(nullptr); // in place of the image's own
        SessionAccess::Install(&session);
    }
    void TearDown() override {
        SessionAccess::Install(nullptr);
        game_test::CharacterTablesFixture::Reset();
        std::filesystem::remove_all(dir);
        FlowWorld::TearDown();
    }
    std::filesystem::path dir;
    game_test::RecordingSession session;
};

TEST_F(ToolTablesModelsTest, APlayersCharactersFromTheToolsRows) {
    // Checked first because without loaded rows the models would fall back to their defaults and
    // the failures below would hide the cause.
    ASSERT_EQ(TableFileLoader::LoadState, 1);
    std::vector<std::unique_ptr<CharacterData>> models;
    for (int32_t id = 0; id < 256; ++id) models.push_back(std::make_unique<CharacterData>(id));
    const char16_t* keys[] = {u"Knight", u"Archer", u"Mage", u"Golem", u"Rogue", u"Monk"};
    for (int32_t id = 0; id < 256; ++id) {
        const CharacterData& m = *models[static_cast<size_t>(id)];
        ASSERT_EQ(m.GetCharacterId(), id);
        if (id < 6) {
            EXPECT_EQ(m.get_Key(), keys[id]);
            if (id < 2) {
                // A leader (kind bit): four slots, its two attacks in the first two.
                ASSERT_EQ(m.get_AbilitySlots().size(), 4u);
                EXPECT_NE(m.GetAbilitySlot(0)->GetAbility(), nullptr);
                EXPECT_NE(m.GetAbilitySlot(1)->GetAbility(), nullptr);
                // The tool's leaders name two abilities, so slots 2 and 3 exist for the kind bit
                // alone; slot 2 is checked to be empty.
                EXPECT_EQ(m.GetAbilitySlot(2)->GetAbility(), nullptr);
            } else {
                // No kind bit: one special slot, and every fighter names its special ability.
                ASSERT_EQ(m.get_AbilitySlots().size(), 1u);
                EXPECT_NE(m.GetAbilitySlot(6)->GetAbility(), nullptr);
                EXPECT_EQ(m.get_MainUpgrade()->get_MaterialIndex(), -1);
            }
            // Tier 0 has no upgrade type row.
            EXPECT_EQ(m.GetMaxLevel(), 0);
            EXPECT_FALSE(m.CanLevelUp());
        } else {
            EXPECT_EQ(m.get_Key(), CharacterData::kDefaultKey);
            EXPECT_TRUE(m.get_AbilitySlots().empty());
            // No row gives tier 1: the tool's type (maximum 5) and its
            // level-1 row, which asks no copies.
            EXPECT_EQ(m.GetMaxLevel(), 5);
            EXPECT_EQ(m.GetNextLevelCost(), 0);
            // Level 0 with no copies meets a cost of 0, so a model without a row can level up over
            // these tables.
            EXPECT_TRUE(m.CanLevelUp());
        }
    }
    // A full refresh as the session manager runs it.
    for (auto& m : models) m->ResetLevel();
    // An empty ability object is allowed here: the character and main track levels are taken even
    // though no slot finds an entry.
    models[1]->UpdateFromServer(3, 2, Json(u"{}").get(), 2, 0, nullptr);
    EXPECT_EQ(models[1]->GetLevel(), 3);
    EXPECT_EQ(models[1]->get_MainUpgrade()->get_Level(), 2);
    EXPECT_FALSE(models[1]->HasAnyUpgrade());
    CharacterStateRecord record = CharacterStateRecord::FromCharacter(*models[1]);
    EXPECT_EQ(record.get_key(), u"Archer");
    // The record carries the character level 3, not the main track's 2.
    EXPECT_EQ(record.get_level(), 3);
}

} // namespace
