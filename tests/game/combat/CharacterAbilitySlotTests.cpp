/*
 * Checks how an ability slot turns its kind and a unit's record into an ability, a level and an
 * icon. The fixture loads a small ability table and a category matrix, then the tests resolve
 * slots against rows built by Row. Kinds 0 and 1 look up category 1 of the matrix, kinds 2, 3 and
 * 6 category 2, and the other kinds tried have none. The tables, the warning sink and the text
 * localiser are shared static state, so they are set up before a test and put back after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/combat/CharacterAbilitySlot.h"
#include "game/flow/DataTableManager.h"
#include "tests/support/game/CharacterModelFakes.h"
#include "tests/support/game/CharacterTablesFixture.h"

namespace {
using namespace zz::game;
using game_test::U;

class CharacterAbilitySlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        DataTableManager::SetWarningSink([this](const std::string& m) { warnings.push_back(m); });
        game_test::CharacterTableRows rows;
        for (auto [id, text] : {std::pair{101, "Slash"}, {102, "Guard"}, {103, "Burst"}, {105, "Nova"}, {900, "Placed"}})
            rows.abilities.get_Rows().push_back(game_test::AbilityRow(id, text));
        // Type 0 with the kind bit: categories 1 and 2 have cells; type 1
        // without it only category 2.
        rows.matrix.get_Rows().push_back(game_test::MatrixCell(11, 0, 1, true));
        rows.matrix.get_Rows().push_back(game_test::MatrixCell(12, 0, 2, true));
        rows.matrix.get_Rows().push_back(game_test::MatrixCell(22, 1, 2, false));
        // Same type and category as cell 11 but without the kind bit: a lookup that ignored the
        // bit could not tell icon 13 from 11.
        rows.matrix.get_Rows().push_back(game_test::MatrixCell(13, 0, 1, false));
        game_test::CharacterTablesFixture::Install(rows);
        // Needs the installed table. This ability serves as a marker that tells an untouched slot
        // from one that was cleared or filled.
        placed.SetAbility(AbilityTable::get_Instance()->Get(u"Placed"));
    }
    void TearDown() override {
        CharacterAbilitySlot::SetTextLocalizer(nullptr);
        game_test::CharacterTablesFixture::Reset();
        DataTableManager::SetWarningSink(nullptr);
    }
    // The special key is Nova in every row, so a kind that wrongly used it would show Nova as its
    // ability.
    static UnitRecord Row(bool kindBit, int32_t typeIndex, std::vector<std::string_view> keys) {
        return game_test::UnitRow({.id = 0, .key = "Unit", .kindBit = kindBit, .typeIndex = typeIndex, .abilityKeys = keys,
                                   .specialKey = "Nova"});
    }
    // Gives an empty slot a text of its own, so a comparison never dereferences null.
    static Text AbilityText(const CharacterAbilitySlot& slot) { return slot.GetAbility() ? slot.GetAbility()->get_Text() : u"<none>"; }

    CharacterAbilitySlot placed{0};
    std::vector<std::string> warnings;
};

TEST_F(CharacterAbilitySlotTest, ResolveTakesAbilityLevelAndIconByKind) {
    struct Case {
        int32_t kind;
        bool kindBit;
        int32_t typeIndex;
        std::vector<std::string_view> keys;
        const char16_t* ability; // what the slot holds after resolving
        int32_t icon;
    };
    // The kind is the index into the key list, and the icon is the id of the matrix cell. For kind
    // 1, type 0 with the bit, key 1 is Guard and category 1 gives cell 11.
    const Case cases[] = {
        {0, true, 0, {"Slash", "Guard", "Burst"}, u"Slash", 11},
        {1, true, 0, {"Slash", "Guard", "Burst"}, u"Guard", 11},
        {2, true, 0, {"Slash", "Guard", "Burst"}, u"Burst", 12},
        // Too few keys: the ability stays what it was, the icon still resolves.
        {3, true, 0, {"Slash", "Guard", "Burst"}, u"Placed", 12},
        {1, false, 0, {"Slash"}, u"Placed", 13},
        // The special key for kind 6, whatever the key list holds.
        {6, false, 1, {}, u"Nova", 22},
        // No category for 4, 5 and above 6: no lookup, no icon, ability untouched.
        {4, true, 0, {"Slash", "Guard", "Burst", "Nova", "Slash"}, u"Placed", -1},
        {5, true, 0, {"Slash", "Guard", "Burst", "Nova", "Slash", "Guard"}, u"Placed", -1},
        {7, true, 0, {}, u"Placed", -1},
        // A type index past the matrix: no cell.
        {0, true, 3, {"Slash"}, u"Slash", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " type " + std::to_string(c.typeIndex));
        CharacterAbilitySlot slot(c.kind);
        // Starts from Placed, so that a case expecting Placed proves Resolve left the ability
        // alone.
        slot.SetAbility(placed.GetAbility());
        EXPECT_EQ(slot.GetLevel(), 0);
        slot.Resolve(Row(c.kindBit, c.typeIndex, c.keys));
        // The level becomes 1 even in the cases that find no ability or no icon.
        EXPECT_EQ(slot.GetLevel(), 1);
        EXPECT_EQ(slot.get_IconIndex(), c.icon);
        EXPECT_EQ(slot.get_MaterialIndex(), c.icon);
        EXPECT_EQ(AbilityText(slot), c.ability);
        EXPECT_EQ(slot.GetKind(), c.kind);
    }
    // Too few keys, a kind without a category and a missing cell are ordinary outcomes and stay
    // silent.
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CharacterAbilitySlotTest, MissingAbilityRowClearsTheSlotWithTheTablesWarning) {
    CharacterAbilitySlot slot(0);
    slot.SetAbility(placed.GetAbility());
    // The key exists here but names no row, so unlike a missing key it clears the slot and warns
    // once.
    slot.Resolve(Row(true, 0, {"Unknown"}));
    EXPECT_EQ(slot.GetAbility(), nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Unknown"), std::string::npos);
    // A negative type index is the matrix's index error.
    CharacterAbilitySlot bad(0);
    EXPECT_THROW(bad.Resolve(Row(true, -1, {"Slash"})), IndexOutOfRangeError);
}

TEST_F(CharacterAbilitySlotTest, AbilityKindsAndUnlockedKinds) {
    // One kind below 0 and several above 6 are tried too; kinds 4 and 5 are gaps inside the range.
    for (int32_t kind = -1; kind <= 8; ++kind) {
        bool expected = (kind >= 0 && kind <= 3) || kind == 6;
        CharacterAbilitySlot slot(kind);
        EXPECT_EQ(slot.HasAbilityKind(), expected) << kind;
        EXPECT_EQ(slot.IsUnlocked(), expected) << kind;
    }
    CharacterAbilitySlot slot(4);
    // The answer follows the current kind, not the one given at construction.
    slot.SetKind(2);
    EXPECT_TRUE(slot.HasAbilityKind());
}

TEST_F(CharacterAbilitySlotTest, KindTextsShareLabelsAndLeaveGapsEmpty) {
    game_test::RecordingKindLocalizer localizer;
    CharacterAbilitySlot::SetTextLocalizer(&localizer);
    std::vector<Text> texts;
    for (int32_t kind = 0; kind <= 7; ++kind) texts.push_back(CharacterAbilitySlot(kind).GetKindText());
    // Kinds 0 and 1 share one label and kinds 2 and 3 another. Kind 4 has a label although it has
    // no ability; 5, 7 and -1 give an empty text.
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(texts[2], texts[3]);
    EXPECT_NE(texts[0], texts[2]);
    EXPECT_NE(texts[4], texts[6]);
    EXPECT_NE(texts[4], texts[0]);
    EXPECT_EQ(texts[5], u"");
    EXPECT_EQ(texts[7], u"");
    EXPECT_EQ(CharacterAbilitySlot(-1).GetKindText(), u"");
    // Only the six labelled kinds asked the localiser, each for one key.
    EXPECT_EQ(localizer.keys.size(), 6u);
    // The fake localiser wraps the key in angle brackets, which shows that its answer is used and
    // not the bare key.
    EXPECT_EQ(texts[0], u"<" + localizer.keys[0] + u">");

    // Without a localiser the key itself.
    CharacterAbilitySlot::SetTextLocalizer(nullptr);
    EXPECT_EQ(CharacterAbilitySlot(6).GetKindText(), CharacterAbilitySlot::kKindLabelSpecial);
}

TEST_F(CharacterAbilitySlotTest, HeldAbilityOutlivesATableReload) {
    CharacterAbilitySlot slot(0);
    slot.Resolve(Row(true, 0, {"Slash"}));
    game_test::CharacterTableRows other;
    other.abilities.get_Rows().push_back(game_test::AbilityRow(7, "Other"));
    // Replaces the table the ability came from. What the slot holds must not depend on that
    // table's storage, or the reads below would touch a record that is gone.
    game_test::CharacterTablesFixture::Install(other);
    EXPECT_EQ(AbilityTable::get_Instance()->Get(u"Slash"), nullptr);
    ASSERT_NE(slot.GetAbility(), nullptr);
    EXPECT_EQ(slot.GetAbility()->get_Text(), u"Slash");
    EXPECT_EQ(slot.GetAbility()->get_Id(), 101u);
}

} // namespace
