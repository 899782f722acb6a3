/*
 * Tests the containers inside one action definition: properties, ordered children, sorted entries,
 * abilities and a second object list, plus numbering and copying. Lists of shared objects take a
 * shared pointer when adding and a raw pointer when moving or removing, so identity decides what
 * is meant. Removing something twice is harmless and, where a result is returned, answers false.
 * The fixture base supplies the surroundings that the definitions run in.
 */
#include <gtest/gtest.h>

#include "game/data/actions/ActionNumbering.h"
#include "game/data/actions/ActionSet.h"
#include "tests/game/data/actions/ActionTestSupport.h"
#include "tests/support/game/FakeAbilityTests.h"

using namespace zz::game;
using action_test::U8;

namespace
{
class AbilitySetTest : public action_test::ActionWorld
{
};

TEST_F(AbilitySetTest, PropertiesKeepTheFirstValueAndAnswerEmptyForNullOrUnknownKeys)
{
    ActionDef set;
    set.SetProperty(u"k", u"first");
    // Setting an existing key does not replace its value. To change it, remove the key first, as
    // done further down.
    set.SetProperty(u"k", u"second");
    const Text key = u"k";
    const Text other = u"other";
    EXPECT_EQ(U8(set.GetProperty(&key)), "first");
    EXPECT_EQ(set.GetProperty(nullptr), u"");
    EXPECT_EQ(set.GetProperty(&other), u"");
    set.RemoveProperty(u"k");
    set.RemoveProperty(u"k");
    EXPECT_EQ(set.GetProperty(&key), u"");
    set.SetProperty(u"k", u"again");
    EXPECT_EQ(U8(set.GetProperty(&key)), "again");
}

TEST_F(AbilitySetTest, ChildrenMoveWithinTheEndsAndRemovingOneDropsItsProperty)
{
    ActionDef set;
    auto a = std::make_shared<ActionDef>(u"a");
    auto b = std::make_shared<ActionDef>(u"b");
    auto c = std::make_shared<ActionDef>(u"c");
    for (const auto& child : {a, b, c})
        set.AddChild({child->Name, child});
    // Adding the same child again is ignored; the order below still has three letters.
    set.AddChild({u"a", a});
    auto order = [&]
    {
        std::string out;
        for (const auto& child : set.GetChildren())
            out += U8(child.name);
        return out;
    };
    EXPECT_EQ(order(), "abc");
    // True moves toward the front and false toward the back. At either end the call changes
    // nothing instead of wrapping round.
    set.MoveChild(a.get(), true);
    set.MoveChild(c.get(), false);
    EXPECT_EQ(order(), "abc");
    set.MoveChild(b.get(), true);
    EXPECT_EQ(order(), "bac");
    set.MoveChild(b.get(), false);
    EXPECT_EQ(order(), "abc");

    // A child whose set is gone is not found by name.
    set.AddChild({u"empty", nullptr});
    AbilitySetChild found;
    EXPECT_FALSE(set.FindChild(u"empty", found));
    ASSERT_TRUE(set.FindChild(u"b", found));
    EXPECT_EQ(found.set, b);

    // Properties are tied to children by name: removing child b erases property b and leaves c
    // alone.
    set.SetProperty(u"b", u"value");
    set.SetProperty(u"c", u"kept");
    EXPECT_TRUE(set.RemoveChild(b.get()));
    EXPECT_FALSE(set.RemoveChild(b.get()));
    EXPECT_TRUE(set.GetProperties().count(u"c"));
    EXPECT_FALSE(set.GetProperties().count(u"b"));
}

TEST_F(AbilitySetTest, EntriesSortByOrderThenBothTextsAndCaptureTheirObjectText)
{
    ActionDef set;
    set.AddEntry({2, u"b", u"x"});
    set.AddEntry({1, u"z", u"a"});
    set.AddEntry({2, u"a", u"y"});
    set.AddEntry({2, u"a", u"w"});
    // Orders far apart would wrap as a difference.
    set.AddEntry({INT32_MIN, u"m", u"m"});
    set.AddEntry({INT32_MAX, u"n", u"n"});
    set.SortEntries();
    std::string out;
    for (const auto& e : set.GetEntries())
        out += std::to_string(e.order) + U8(e.first) + U8(e.second) + " ";
    // The order number decides first, then the first text, then the second. Among the entries with
    // order 2, "a w" comes before "a y", and both come before "b x".
    EXPECT_EQ(out, "-2147483648mm 1za 2aw 2ay 2bx 2147483647nn ");

    // All three values must match, so "2 a y" stays.
    EXPECT_TRUE(set.RemoveEntry(2, u"a", u"w"));
    EXPECT_FALSE(set.RemoveEntry(2, u"a", u"w"));
    set.CaptureEntryTexts();
    // The entries were given only an order and two texts. Capturing still yields a text, an empty
    // one, not a missing value.
    ASSERT_TRUE(set.GetEntries()[0].objectText.has_value());
    EXPECT_EQ(*set.GetEntries()[0].objectText, u"");
}

TEST_F(AbilitySetTest, AbilitiesAreTheTestsWithoutDuplicatesAndSelectActiveTakesTheFirstId)
{
    ActionDef set;
    auto clip = std::make_shared<game_test::FakeClipTest>();
    auto range = std::make_shared<game_test::FakeRangeTest>();
    // Makes this test report with id 7, which SelectActive then picks although the clip test
    // stands before it.
    range->Report = true;
    range->Max = 7;
    set.AddAbility(clip);
    set.AddAbility(range);
    set.AddAbility(clip);
    ASSERT_EQ(set.GetAbilities().size(), 2u);
    EXPECT_EQ(set.Tests().size(), 2u);
    EXPECT_EQ(set.FindAbilityOfType<game_test::FakeRangeTest>(), range.get());
    EXPECT_EQ(set.FindAbilityOfType<game_test::FakeNamedTest>(), nullptr);

    set.SelectActive();
    EXPECT_EQ(set.GetCurrentId(), 7);
    set.MoveAbility(range.get(), true);
    EXPECT_EQ(set.GetAbilities()[0], range);
    EXPECT_TRUE(set.RemoveAbility(range.get()));
    set.SelectActive();
    // With the range test gone nothing reports an id, so the old 7 is replaced by 0, not kept.
    EXPECT_EQ(set.GetCurrentId(), 0);
}

TEST_F(AbilitySetTest, EverySetTakesTheNextSerialAndTheDefaultName)
{
    ActionDef first;
    ActionDef second;
    // Compares the two serials with each other, because the starting number does not matter. The
    // serial also leads back to the live object.
    EXPECT_EQ(second.GetSerial(), first.GetSerial() + 1);
    EXPECT_EQ(ActionNumbering::Get(second.GetSerial()), &second);
    EXPECT_FALSE(first.Name.empty());
    EXPECT_EQ(first.Pair.x, 0.0f);
}

TEST_F(AbilitySetTest, CloneByTextCopiesTheValuesIntoANewSet)
{
    ActionDef set(u"Jab");
    // Both numbers are exact in binary floating point, so the copy can be compared for equality.
    set.Pair = {1.5f, -2.25f};
    set.FlagB = true;
    set.Tag = u"AttackLow";
    set.SetProperty(u"k", u"v");
    std::shared_ptr<ActionDef> copy = set.CloneByText();
    EXPECT_EQ(copy->Name, u"Jab");
    EXPECT_EQ(copy->Pair.x, 1.5f);
    EXPECT_EQ(copy->Pair.y, -2.25f);
    EXPECT_FALSE(copy->FlagA);
    EXPECT_TRUE(copy->FlagB);
    EXPECT_EQ(copy->Tag, std::optional<Text>(u"AttackLow"));
    EXPECT_NE(copy->GetSerial(), set.GetSerial());
    // Properties are not part of the text form, so the copy starts without them, and it takes a
    // serial of its own.
    EXPECT_TRUE(copy->GetProperties().empty());
}

TEST_F(AbilitySetTest, SecondListHoldsEachObjectOnce)
{
    ActionDef set;
    auto item = std::make_shared<int>(3);
    set.AddToSecondList(item);
    // The same object is refused a second time; one removal therefore empties the list of it.
    set.AddToSecondList(item);
    EXPECT_EQ(set.GetSecondList().size(), 1u);
    EXPECT_TRUE(set.RemoveFromSecondList(item.get()));
    EXPECT_FALSE(set.RemoveFromSecondList(item.get()));
}

} // namespace
