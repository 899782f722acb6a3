/*
 * Checks how WindowTest reads its text, writes it back, validates against slot contents and turns
 * frames into ticks, and how IntValueObject goes through the object registry. Most cases enter
 * through Read, which parses a short key:value string into a fresh object. The last fixture takes
 * the longer path, from script blocks through the action parser to the tests hanging on an action.
 * Frame numbers matter throughout: text without the TicksAreFinal marker is doubled on reading,
 * text with it is not.
 */
#include <gtest/gtest.h>

#include "game/data/actions/ActionScriptParser.h"
#include "game/data/actions/WindowTest.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/FrameState.h"
#include "tests/game/data/actions/ActionTestSupport.h"

using namespace zz::game;

namespace
{

// Deserialize takes the text by address, so the literal is first put into a named local. Keys
// missing from the text leave the defaults, which several cases rely on.
WindowTest Read(const char16_t* text)
{
    WindowTest test;
    Text t(text);
    KeyValueArchive::Deserialize(&t, test);
    return test;
}

TEST(WindowTest, UnmarkedFramesDoubleAndMarkedStay)
{
    // No marker here, so 10 becomes 20 and 4 becomes 8. The -1 must stay -1 and not turn into -2.
    WindowTest old = Read(u"Enabled:True,Slot:Head,Mode:Hit,Trigger:fx_slash,FrameA:10,FrameB:-1,FrameC:4");
    EXPECT_EQ(old.FrameA, 20);
    EXPECT_EQ(old.FrameB, -1);
    EXPECT_EQ(old.FrameC, 8);
    EXPECT_EQ(old.Mode, WindowMode::Hit);
    EXPECT_EQ(old.GetSlot(), 1);
    EXPECT_EQ(old.ResourceName, u"fx_slash");

    KeyValueArchive out;
    old.Serialize(out);
    // The written text has to carry the marker. Without it the second Read would double again and
    // FrameA would come back as 40.
    EXPECT_NE(out.get_Text().find(u"TicksAreFinal:True"), Text::npos);
    WindowTest again = Read(out.get_Text().c_str());
    EXPECT_EQ(again.FrameA, 20);
    EXPECT_EQ(again.FrameB, -1);
    EXPECT_EQ(again.FrameC, 8);
    EXPECT_EQ(again.Mode, WindowMode::Hit);
    EXPECT_EQ(again.SlotName, u"Head");
    EXPECT_TRUE(NameHashTable::Contains(u"fx_slash"));
}

TEST(WindowTest, ModeTextsAndSlots)
{
    EXPECT_EQ(ModeNameParser::Parse(u"Airborne"), 2);
    EXPECT_EQ(ModeNameParser::Parse(u"airborne"), 0);  // ordinal
    EXPECT_EQ(SlotNameTable::Get(u"Nowhere"), SlotNameTable::kAbsent);

    // Names that match nothing do not fail the read: the slot becomes 23 and the mode falls back
    // to Always.
    WindowTest unknown = Read(u"Slot:Nowhere,Mode:Bogus");
    EXPECT_EQ(unknown.GetSlot(), 23);
    EXPECT_EQ(unknown.Mode, WindowMode::Always);
    unknown.Validate({});  // unknown slot: nothing to check

    WindowTest fresh;  // defaults, never read: slot not known yet
    EXPECT_EQ(fresh.GetSlot(), 23);
    EXPECT_EQ(fresh.FrameB, -1);
    EXPECT_EQ(Read(u"").GetSlot(), 0);  // the built-in slot name is known
}

TEST(WindowTest, ValidateNeedsTheResourceInTheSlot)
{
    WindowTest test = Read(u"Slot:Head,Trigger:fx");
    // The outer index is the slot number. Head is slot 1, so its resources are the second list and
    // the empty first one belongs to slot 0.
    test.Validate({{}, {u"fx"}});
    EXPECT_THROW(test.Validate({{u"fx"}}), InvalidOperationError);  // slot 1 missing
    EXPECT_THROW(test.Validate({{}, {u"other"}}), InvalidOperationError);  // does not hold it
}

TEST(WindowTest, TicksResourcesAndDescription)
{
    WindowTest test = Read(u"FrameA:5,FrameB:9,FrameC:-1,TicksAreFinal:True,Trigger:fx");
    // At speed 200 the frames are halved: 5 gives 2 and 9 gives 4. The speed is static, so it goes
    // back to 100 before the checks.
    AbilityBranchingTest::SetPlaybackSpeed(200);
    test.RecomputeTicks();
    AbilityBranchingTest::SetPlaybackSpeed(100);
    EXPECT_EQ(test.tickA, 2);
    EXPECT_EQ(test.tickB, 4);
    EXPECT_EQ(test.tickC, 0);  // -1 / 2 truncates toward zero

    // The list already holds fx, so collecting must not add it a second time.
    std::vector<Text> names{u"fx"};
    test.CollectResources(names);
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(test.Describe(), u"WindowTest slot Body");
}

TEST(IntValueObject, CreateAndCanonicalText)
{
    Text empty;
    auto made = IntValueObject::Create(&empty);
    EXPECT_EQ(static_cast<IntValueObject&>(*made).Value, 100);
    Text text = u"Value:-7";
    made = IntValueObject::Create(&text);
    EXPECT_EQ(static_cast<IntValueObject&>(*made).Value, -7);
    EXPECT_EQ(*DataObjectRegistry::ToText(made.get()), u"Value:-7");
    // A script line of its kind meets it by name in the catalogue.
    Text line = u"Value:12";
    auto byName = DataObjectRegistry::Create(u"Value", &line);
    ASSERT_NE(dynamic_cast<IntValueObject*>(byName.get()), nullptr);
    EXPECT_EQ(static_cast<IntValueObject&>(*byName).Value, 12);
    EXPECT_EQ(DataObjectRegistry::GetId(u"Value"), 20);
}

class WindowTestScript : public action_test::ActionWorld
{
protected:
    void SetUp() override
    {
        ActionWorld::SetUp();
        // The parser meets both kinds by the name after the question mark, so they are registered
        // before a script is loaded.
        AbilityTestRegistry::Register(WindowTest::Create());
        AbilityTestRegistry::Register(PlainBranchingTest::Create());
    }
};

TEST_F(WindowTestScript, BlocksParseIntoTheActionsTests)
{
    ActionSetSource source;
    source.Name = u"Hero_Actions";
    source.ScriptA = Text(u"==actions==\n[strike]\n?WindowTest\n{\nSlot HandL\nFrameA 6\nTrigger fx_a\n}\n"
                          u"?PlainBranchingTest\n{\nEnabled False\n}\n");
    std::shared_ptr<ActionSet> set;
    ASSERT_TRUE(ActionScriptParser::Load(&source, set));
    const ActionDef& strike = *set->FindAction(u"strike");
    ASSERT_EQ(strike.Tests().size(), 2u);
    auto& window = dynamic_cast<WindowTest&>(*strike.Tests()[0]);
    EXPECT_EQ(window.GetSlot(), 2);
    EXPECT_EQ(window.FrameA, 12);  // block text without the marker: doubled
    EXPECT_EQ(window.ResourceName, u"fx_a");
    EXPECT_EQ(strike.Tests()[1]->GetTypeName(), u"PlainBranchingTest");
    EXPECT_FALSE(strike.Tests()[1]->Enabled);

    // Cloning copies the converted value: 12 stays 12 and is not doubled to 24.
    auto copy = window.Clone();
    EXPECT_EQ(static_cast<WindowTest&>(*copy).FrameA, 12);
}

} // namespace
