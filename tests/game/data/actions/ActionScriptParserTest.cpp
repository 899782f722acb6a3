/*
 * Feeds small scripts to the action parser and checks the resulting set. A source carries up to
 * three texts, which Load parses into one new set; sections add actions, groups, links, parameters
 * and tags, and override sections change what is already there. Parser state such as an open block
 * passes from one text to the next within a load but not into the next load. Problems surface
 * either as recorded warnings, after which parsing continues, or as a KernelError that names the
 * asset and line.
 */
#include <gtest/gtest.h>

#include "game/data/actions/ActionScriptParser.h"
#include "game/data/actions/DataObjectKinds.h"
#include "tests/game/data/actions/ActionTestSupport.h"

using namespace zz::game;
using action_test::U8;
using action_test::Warnings;

namespace
{
class ActionScriptParserTest : public action_test::ActionWorld
{
protected:
    // Builds a source from up to three texts. A null pointer leaves that script unset, while an
    // empty literal is a script with no lines. The default name ends in the suffix that the parser
    // strips.
    std::shared_ptr<ActionSet> Load(const char16_t* a, const char16_t* b = nullptr, const char16_t* c = nullptr,
                                    const char16_t* name = u"Hero_Actions")
    {
        ActionSetSource source;
        source.Name = name;
        if (a)
            source.ScriptA = Text(a);
        if (b)
            source.ScriptB = Text(b);
        if (c)
            source.ScriptC = Text(c);
        std::shared_ptr<ActionSet> set;
        EXPECT_TRUE(ActionScriptParser::Load(&source, set));
        return set;
    }
};

// Writes events in list order as kind@tick=arguments; so that one comparison covers order, ticks
// and texts. A missing argument text shows as <null>, distinct from an empty one.
std::string Events(const ActionDef& action)
{
    std::string out;
    for (const ActionEvent& e : action.Events())
        out += U8(e.KindName) + "@" + std::to_string(e.Tick) + "=" + (e.ArgumentText ? U8(*e.ArgumentText) : "<null>") +
               ";";
    return out;
}
} // namespace

TEST_F(ActionScriptParserTest, NullSourceIsRefused)
{
    // Starts with a real set so the test can see that a refused load clears the output and does
    // not leave the old value.
    std::shared_ptr<ActionSet> set = std::make_shared<ActionSet>();
    EXPECT_FALSE(ActionScriptParser::Load(nullptr, set));
    EXPECT_EQ(set, nullptr);
}

TEST_F(ActionScriptParserTest, TicksDoubleUnlessFinalAndOptionsStayInTheirText)
{
    // The first text declares its ticks final, so 15 stays 15. The second has no options of its
    // own, so its 15 doubles to 30.
    auto set = Load(u"==options==\n[TicksAreFinal]\n==actions==\n[a]\n@Hit 15\n", u"==actions==\n[b]\n@Hit 15\n");
    EXPECT_EQ(Events(*set->FindAction(u"a")), "Hit@15=Damage:10,Knockback:0;");
    EXPECT_EQ(Events(*set->FindAction(u"b")), "Hit@30=Damage:10,Knockback:0;");
    // In the longer name below, taking out both suffixes joins "B_Act" and "ions" into a new
    // "_Actions". It stays, because the result is not searched again.
    EXPECT_EQ(U8(*set->Name), "Hero");
    // Every occurrence of the suffix goes, in one pass.
    EXPECT_EQ(U8(*Load(u"", nullptr, nullptr, u"A_ActionsB_Act_Actionsions")->Name), "AB_Actions");
}

TEST_F(ActionScriptParserTest, ActionLinesTestsAndEvents)
{
    auto set = Load(u"// a comment\n"
                    u"stray line before any section\n"
                    u"==actions==\n"
                    u"[strike]\n"
                    u"  PairX 3  \n"
                    u"PairY -2\n"
                    u"FlagA true\n"
                    u"FlagB True\n"       // only "true" is true
                    u"FlagA true extra\n" // three fields: ignored
                    u"?RangeTest\n"
                    u"{\n"
                    u"Min 2\n"
                    u"Label two words\n" // the value is all after the first space
                    u"\n"
                    u"}\n"
                    u"@Sound 4 Volume:0.5,Clip:whoosh\n"
                    u"@Hit 2 Damage:20 extra\n" // four fields: ignored
                    u"@Hit\n"                   // one field: ignored
                    u"@Mystery 1 a:b\n"         // unknown kind: kept, no data
                    u"@Hit 2 Knockback:1,Bogus:4\n"
                    u"[other]\n"
                    u"==actions==\n"
                    u"[strike]\n" // an existing action: added to
                    u"@Hit 0\n");
    // The second [strike] header reopens the existing action, so there are two actions and not
    // three.
    ASSERT_EQ(set->Actions().size(), 2u);
    ActionDef& strike = *set->FindAction(u"strike");
    EXPECT_EQ(strike.Pair.x, 3.0f);
    EXPECT_EQ(strike.Pair.y, -2.0f);
    // FlagB stays false because its value is written "True"; the comparison is case-sensitive.
    EXPECT_TRUE(strike.FlagA);
    EXPECT_FALSE(strike.FlagB);
    ASSERT_EQ(strike.Tests().size(), 1u);
    // The cast relies on the script kind RangeTest creating the fake range test.
    auto& range = static_cast<game_test::FakeRangeTest&>(*strike.Tests()[0]);
    EXPECT_EQ(range.Min, 2);
    // The block gives no Max, so the fake's own starting value remains.
    EXPECT_EQ(range.Max, -1);
    EXPECT_EQ(U8(range.Label), "two words");
    // Sorted by tick, then kind; texts rewritten from the data.
    EXPECT_EQ(Events(strike), "Hit@0=Damage:10,Knockback:0;Mystery@2=<null>;Hit@4=Damage:10,Knockback:1;"
                              "Sound@8=Clip:whoosh,Volume:0.5;");
    // Index 1 is the Mystery event: its tick 1 doubles to 2 and so sorts between the Hit events at
    // 0 and 4. The Hit at 4 keeps Knockback:1, loses the unknown Bogus and gains the default
    // Damage.
    EXPECT_EQ(strike.Events()[1].Data, nullptr);
}

TEST_F(ActionScriptParserTest, UnknownTestKindOpensNoBlock)
{
    auto set = Load(u"==actions==\n[a]\n?NoSuchTest\n{\nPairX 5\n}\n@Hit 1\n");
    ActionDef& a = *set->FindAction(u"a");
    // An unknown kind adds no test and only costs its own line; the braces around the following
    // lines have no effect.
    EXPECT_TRUE(a.Tests().empty());
    EXPECT_EQ(a.Pair.x, 5.0f); // the block's lines were ordinary lines
    EXPECT_EQ(a.Events().size(), 1u);
}

TEST_F(ActionScriptParserTest, KeepArgumentTextLastsOnlyDuringTheParse)
{
    ActionSet set;
    // Calls Parse directly, because Load would rewrite the texts before they could be inspected.
    ActionScriptParser::Parse(u"==options==\n[KeepArgumentText]\n==actions==\n[a]\n@Hit 1 Knockback:2,Junk:1\n", set);
    const ActionEvent& kept = set.FindAction(u"a")->Events()[0];
    EXPECT_EQ(U8(*kept.ArgumentText), "Knockback:2,Junk:1");
    // The option is parser-wide state and is still on when Parse returns.
    EXPECT_TRUE(ActionScriptParser::KeepArgumentText());
    // Load rewrites every event's text from its data.
    auto loaded = Load(u"==options==\n[KeepArgumentText]\n==actions==\n[a]\n@Hit 1 Knockback:2,Junk:1\n");
    const ActionEvent& e = loaded->FindAction(u"a")->Events()[0];
    EXPECT_EQ(e.ArgumentText, DataObjectRegistry::ToText(e.Data.get()));
    // The rewritten text comes from the data object: Junk has no field there and vanishes, and
    // Damage appears with its default.
    EXPECT_EQ(U8(*e.ArgumentText), "Damage:10,Knockback:2");
}

TEST_F(ActionScriptParserTest, OverridesSetTheSecondFlagByPosition)
{
    auto set = Load(u"==actions==\n[a]\n?RangeTest\n{\n}\n?ClipTest\n{\nClip Swing\n}\n?RangeTest\n{\n}\n"
                    u"==action-overrides==\n"
                    u"[a]\n"
                    u"?Clip false\n"  // position 0 is a RangeTest: nothing, position advances
                    u"?Clip false\n"  // position 1 is the ClipTest
                    u"?Range false\n" // position 2
                    u"?Range false\n" // past the end: nothing
                    u"?Range\n"       // one field: ignored, position kept
                    u"PairY 9\n"
                    u"[nobody]\n"
                    u"PairY 1\n");
    ActionDef& a = *set->FindAction(u"a");
    ASSERT_EQ(a.Tests().size(), 3u);
    // Overrides touch loaderFlag only. Enabled is a separate flag and stays true for all three
    // tests.
    EXPECT_TRUE(a.Tests()[0]->loaderFlag);
    EXPECT_FALSE(a.Tests()[1]->loaderFlag);
    EXPECT_FALSE(a.Tests()[2]->loaderFlag);
    for (const auto& t : a.Tests())
        EXPECT_TRUE(t->Enabled);
    // An unknown action header must also deselect [a]; otherwise the PairY 1 after [nobody] would
    // replace this 9.
    EXPECT_EQ(a.Pair.y, 9.0f);
}

TEST_F(ActionScriptParserTest, GroupsLinksParametersAndTags)
{
    auto set = Load(u"==actions==\n[run]\n[walk]\n[jump]\n"
                    u"==groups==\n[ground]\nMember walk\nMember run\nMember nobody\nEnabled false\n[air]\nMember jump\n"
                    u"==links==\n[walk]\nTarget run\nTrigger fast\nTarget later\nTrigger soon\n[nobody]\nTarget run\n"
                    u"==selflinks==\n[jump]\nTrigger jump\nTrigger hop\n[run]\nTrigger jump\n"
                    u"==parameters==\n[speed]\nValue 40\nText 12px\n[plain]\n"
                    u"==tags==\n[hero]\nignored line\n[melee]\n",
                    u"==group-overrides==\n[air]\nEnabled false\n[nothing]\nEnabled false\n");
    auto ground = set->FindGroup(u"ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_FALSE(ground->Flag);
    // The unknown member is skipped, and run comes before walk although the script lists walk
    // first.
    ASSERT_EQ(ground->Members().size(), 2u);
    EXPECT_EQ(U8(ground->Members()[0]->Name), "run");
    // Membership is visible from both sides: the group lists the action, and the action returns
    // its group.
    EXPECT_EQ(set->FindAction(u"walk")->GetGroup(), ground);
    // Switched off by the override section in the second text, after the first text had created
    // the group.
    EXPECT_FALSE(set->FindGroup(u"air")->Flag);

    ActionDef& walk = *set->FindAction(u"walk");
    // Two Target and Trigger pairs make two links. The link section for the unknown action
    // [nobody] creates no action.
    ASSERT_EQ(walk.Links().size(), 2u);
    EXPECT_EQ(U8(walk.Links()[0]->Trigger), "fast");
    EXPECT_EQ(walk.Links()[0]->GetTarget(), set->FindAction(u"run"));
    // A target not defined yet: a target-less link and a pending record.
    EXPECT_EQ(U8(walk.Links()[1]->Trigger), "soon");
    EXPECT_EQ(walk.Links()[1]->GetTarget(), nullptr);
    EXPECT_EQ(U8(walk.PendingLinks().at(u"soon")), "later");

    // The first self link of a trigger wins by action name: "jump" < "run".
    EXPECT_EQ(set->FindTrigger(u"jump"), nullptr); // Load does not index; the cache does
    // The run action keeps its own self link for "jump" even though the index built next answers
    // that trigger with the jump action.
    EXPECT_EQ(set->FindAction(u"run")->SelfLinks().size(), 1u);
    set->BuildTriggerIndex();
    EXPECT_EQ(set->FindTrigger(u"jump")->GetTarget(), set->FindAction(u"jump"));
    EXPECT_EQ(set->FindTrigger(u"hop")->GetTarget(), set->FindAction(u"jump"));

    ASSERT_EQ(set->ActionParameters().size(), 2u);
    EXPECT_EQ(set->ActionParameters()[0]->Value, 40);
    // The number is taken from the leading digits of "12px".
    EXPECT_EQ(set->ActionParameters()[0]->TextNumber, 12);
    // A parameter without any lines gets the defaults 15 and 1.
    EXPECT_EQ(set->ActionParameters()[1]->Value, 15);
    EXPECT_EQ(set->ActionParameters()[1]->Second, 1);
    ASSERT_EQ(set->ActionTags().size(), 2u);
    EXPECT_EQ(U8(set->ActionTags()[1]->Name), "melee");
}

TEST_F(ActionScriptParserTest, ParseOverridesKnowsOnlyTheOverrideSections)
{
    ActionSet set;
    ActionScriptParser::Parse(u"==actions==\n[a]\n", set);
    // The actions header is not an override section. The [a] under the override header is looked
    // up in the existing set, so the count stays at one.
    ActionScriptParser::ParseOverrides(u"==actions==\n[a]\nPairX 4\n==action-overrides==\n[a]\nPairX 7\n", set);
    EXPECT_EQ(set.Actions().size(), 1u);
    EXPECT_EQ(set.FindAction(u"a")->Pair.x, 7.0f);
}

TEST_F(ActionScriptParserTest, EachLoadStartsWithFreshState)
{
    // An unclosed block in one asset: its texts share it, the next asset does not.
    auto first = Load(u"==actions==\n[a]\n?RangeTest\n{\nMin 3\n", u"==actions==\nMax 4\n}\n");
    // Min was written in the first text, and Max and the closing brace in the second. Both values
    // reach the test, so the block stayed open across the texts.
    auto& range = static_cast<game_test::FakeRangeTest&>(*first->FindAction(u"a")->Tests()[0]);
    EXPECT_EQ(range.Min, 3);
    EXPECT_EQ(range.Max, 4);
    EXPECT_TRUE(Warnings().empty());

    auto open = Load(u"==actions==\n[a]\n?RangeTest\n{\nMin 3\n", nullptr, nullptr, u"Broken_Actions");
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("\"Broken_Actions\" line 3"), std::string::npos) << Warnings()[0];

    // If the open block leaked into this load, PairX would be collected as a test value and the
    // brace would apply it to the other asset's test. Here the brace closes nothing.
    auto next = Load(u"==actions==\n[b]\nPairX 6\n}\n", nullptr, nullptr, u"Next_Actions");
    EXPECT_EQ(next->FindAction(u"b")->Pair.x, 6.0f);
    EXPECT_EQ(next->Actions().size(), 1u);
    // The action of the other asset stays where it was.
    EXPECT_EQ(static_cast<game_test::FakeRangeTest&>(*open->FindAction(u"a")->Tests()[0]).Min, -1);
}

TEST_F(ActionScriptParserTest, DuplicateKeysAreReportedAndSkipped)
{
    auto set = Load(u"==actions==\n[a]\n@Hit 1 Damage:1,Damage:2\n@Hit 2\n?RangeTest\n{\nMin 1\nMin 2\n}\nPairX 1\n",
                    nullptr, nullptr, u"Dup_Actions");
    ActionDef& a = *set->FindAction(u"a");
    // The event with the repeated key is dropped entirely. Only the plain Hit from tick 2 remains,
    // doubled to 4.
    EXPECT_EQ(Events(a), "Hit@4=Damage:10,Knockback:0;");
    // A repeated key discards the whole block, so not even the first Min is applied.
    EXPECT_EQ(static_cast<game_test::FakeRangeTest&>(*a.Tests()[0]).Min, -1);
    EXPECT_EQ(a.Pair.x, 1.0f); // the block closed and parsing went on
    ASSERT_EQ(Warnings().size(), 2u);
    EXPECT_NE(Warnings()[0].find("\"Dup_Actions\" line 3"), std::string::npos) << Warnings()[0];
    EXPECT_NE(Warnings()[1].find("line 9"), std::string::npos) << Warnings()[1];
}

TEST_F(ActionScriptParserTest, BadIntegersFailTheLoadNamingTheLine)
{
    struct Case
    {
        const char16_t* text;
        bool overflow;
    } cases[] = {
        {u"==actions==\n[a]\nPairX five\n", false},
        {u"==actions==\n[a]\n@Hit 1.5\n", false},
        {u"==actions==\n[a]\nPairX -\n", false},
        {u"==parameters==\n[p]\nValue 2147483648\n", true},
    };
    for (const Case& c : cases)
    {
        ActionSetSource source;
        source.Name = u"Bad_Actions";
        source.ScriptA = Text(c.text);
        std::shared_ptr<ActionSet> set;
        try
        {
            ActionScriptParser::Load(&source, set);
            // Reached only if Load returns without throwing.
            ADD_FAILURE() << U8(c.text);
        }
        catch (const KernelError& e)
        {
            EXPECT_EQ(e.Kind(), c.overflow ? KernelErrorKind::Overflow : KernelErrorKind::Format) << U8(c.text);
            EXPECT_NE(std::string(e.what()).find("\"Bad_Actions\" line 3"), std::string::npos) << e.what();
        }
        // The output began as null and must still be null, so a half-parsed set is never handed
        // out.
        EXPECT_EQ(set, nullptr);
    }
    // Extremes parse.
    auto set = Load(u"==parameters==\n[p]\nValue -2147483648\n[q]\nValue +7\n");
    // The lowest int32 is accepted, and so is an explicit plus sign in the next parameter.
    EXPECT_EQ(set->ActionParameters()[0]->Value, INT32_MIN);
    EXPECT_EQ(set->ActionParameters()[1]->Value, 7);
}

TEST_F(ActionScriptParserTest, AddEventToNamedTests)
{
    auto set = Load(u"==actions==\n[a]\n?NamedTest\n{\nName guard\n}\n?NamedTest\n{\nName other\n}\n"
                    u"[b]\n?NamedTest\n{\nName guard\n}\n@Hit 9\n");
    Text argument = u"Damage:3";
    // The event goes to the action that owns a matching test, not to the test itself. Action a
    // also has a test named "other", which adds no second event.
    ActionScriptParser::AddEventToNamedTests(*set, u"guard", u"Hit", 5, &argument);
    EXPECT_EQ(Events(*set->FindAction(u"a")), "Hit@5=Damage:3;");
    // Appended, not re-sorted, tick not doubled.
    EXPECT_EQ(Events(*set->FindAction(u"b")), "Hit@18=Damage:10,Knockback:0;Hit@5=Damage:3;");
    // The argument text is parsed into data as well, while the text itself stays as given, without
    // the default Knockback.
    EXPECT_EQ(static_cast<HitData*>(set->FindAction(u"a")->Events()[0].Data.get())->Damage, 3);
}
