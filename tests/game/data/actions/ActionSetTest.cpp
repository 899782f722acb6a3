/*
 * Tests how an action set orders, finds, groups and removes its actions, how it builds its trigger
 * index, resolved values and clip map, and how events and action numbers behave. The set shares
 * ownership of its actions, while links and the numbering refer to them without keeping them
 * alive. Index, values and clip map come from separate calls, made once the actions, links and
 * tests are in place. The fixture resets the numbering, so the first action of each test gets 0.
 */
#include <gtest/gtest.h>

#include "game/data/actions/ActionNumbering.h"
#include "game/data/actions/ActionSet.h"
#include "tests/game/data/actions/ActionTestSupport.h"

using namespace zz::game;
using action_test::U8;

namespace
{
class ActionSetTest : public action_test::ActionWorld
{
};

std::shared_ptr<ActionDef> Add(ActionSet& set, const char16_t* name)
{
    auto a = std::make_shared<ActionDef>(name);
    set.AddAction(a);
    return a;
}

std::string Names(const ActionSet& set)
{
    std::string out;
    for (const auto& a : set.Actions())
        out += U8(a->Name) + " ";
    return out;
}

std::shared_ptr<ActionLink> SelfLink(const std::shared_ptr<ActionDef>& action, const char16_t* trigger)
{
    auto link = std::make_shared<ActionLink>();
    link->Trigger = trigger;
    link->SetTarget(action);
    action->AddSelfLink(link);
    return link;
}

struct FakeActor : IActionClipSource
{
    ActionClipState* FindClipState(TextView name) override
    {
        asked.push_back(U8(name));
        // Made-up addresses that are never dereferenced. The name is pushed first, so the first
        // call returns 0x1001, the second 0x1002, and a test can tell the calls apart.
        return reinterpret_cast<ActionClipState*>(uintptr_t(0x1000 + asked.size()));
    }
    std::vector<std::string> asked;
};
} // namespace

TEST_F(ActionSetTest, ActionsStayInOrdinalNameOrder)
{
    ActionSet set;
    for (const char16_t* n : {u"walk", u"run", u"Jump", u"idle", u"attack", u"run"})
        Add(set, n);
    // Ordinal: upper case before lower case; equal names keep their arrival order.
    EXPECT_EQ(Names(set), "Jump attack idle run run walk ");
    // Index 3 is the earlier of the two equal names: Jump, attack and idle take 0 to 2, run takes
    // 3 and 4. The lookup returns the first match.
    EXPECT_EQ(set.FindAction(u"run"), set.Actions()[3].get());
    EXPECT_EQ(set.FindAction(u"RUN"), nullptr);
}

TEST_F(ActionSetTest, RemoveActionAndGroups)
{
    ActionSet set;
    auto walk = Add(set, u"walk");
    auto run = Add(set, u"run");
    auto group = set.AddGroup(u"moves");
    ActionGroup::AddMember(group, walk);
    ActionGroup::AddMember(group, run);
    ASSERT_EQ(group->Members().size(), 2u);
    EXPECT_EQ(U8(group->Members()[0]->Name), "run");

    // A stranger, even one that names the set's group, changes nothing.
    auto stranger = std::make_shared<ActionDef>(u"walk");
    // SetGroup only sets the action's own reference; the member list grows through AddMember.
    // Removal goes by identity, so sharing the name walk isn't enough.
    stranger->SetGroup(group);
    EXPECT_FALSE(set.RemoveAction(stranger.get()));
    EXPECT_EQ(set.Actions().size(), 2u);
    EXPECT_EQ(group->Members().size(), 2u);

    // A member leaves its group with the list.
    EXPECT_TRUE(set.RemoveAction(walk.get()));
    EXPECT_FALSE(set.ContainsAction(walk.get()));
    ASSERT_EQ(group->Members().size(), 1u);

    // Removing the group leaves its members in the set, their group reference kept.
    EXPECT_TRUE(set.RemoveGroup(group.get()));
    EXPECT_FALSE(set.RemoveGroup(group.get()));
    EXPECT_EQ(set.FindGroup(u"moves"), nullptr);
    EXPECT_TRUE(set.ContainsAction(run.get()));
    EXPECT_EQ(run->GetGroup().get(), group.get());
}

TEST_F(ActionSetTest, RemovedActionIsNotReachedThroughALink)
{
    ActionSet set;
    auto a = Add(set, u"a");
    auto link = std::make_shared<ActionLink>();
    {
        // The only other owner of b is the set. Once RemoveAction and the end of this scope drop
        // both references, the action dies, and the link, which doesn't own its target, reports
        // null.
        auto b = Add(set, u"b");
        link->SetTarget(b);
        a->AddLink(link);
        EXPECT_EQ(link->GetTarget(), b.get());
        set.RemoveAction(b.get());
    }
    EXPECT_EQ(link->GetTarget(), nullptr);
}

TEST_F(ActionSetTest, TriggerIndexKeepsTheFirstSelfLinkByActionName)
{
    ActionSet set;
    auto zeta = Add(set, u"zeta");
    auto alpha = Add(set, u"alpha");
    SelfLink(zeta, u"go");
    auto first = SelfLink(alpha, u"go");
    SelfLink(alpha, u"go"); // a second link of the same text in one action
    auto other = SelfLink(zeta, u"stop");
    // Actions count in name order and the first link of a text wins: alpha's first go beats its
    // second one and zeta's, though zeta was added earlier. Four links with two distinct texts
    // leave a count of 2.
    set.BuildTriggerIndex();
    EXPECT_EQ(set.FindTrigger(u"go"), first.get());
    EXPECT_EQ(set.FindTrigger(u"go")->GetTarget(), alpha.get());
    EXPECT_EQ(set.FindTrigger(u"stop"), other.get());
    EXPECT_EQ(set.FindTrigger(u"Go"), nullptr);
    EXPECT_EQ(set.TriggerCount(), 2u);
}

TEST_F(ActionSetTest, TriggerIndexIsKeyedByTextNotByHash)
{
    // "Aa" and "BB" share the 31-multiplier string hash many runtimes use;
    // each keeps its own slot here.
    ActionSet set;
    auto a = Add(set, u"a");
    auto b = Add(set, u"b");
    // With that hash Aa gives 65 * 31 + 97 = 2112 and BB gives 66 * 31 + 66 = 2112, so an index
    // keyed by hash alone would mix them up.
    auto aa = SelfLink(a, u"Aa");
    auto bb = SelfLink(b, u"BB");
    set.BuildTriggerIndex();
    EXPECT_EQ(set.FindTrigger(u"Aa"), aa.get());
    EXPECT_EQ(set.FindTrigger(u"BB"), bb.get());
}

TEST_F(ActionSetTest, ResolveActionsAndClipMap)
{
    ActionSet set;
    auto none = Add(set, u"none");
    auto valued = Add(set, u"valued");
    auto silent = std::make_shared<game_test::FakeRangeTest>();
    auto reporting = std::make_shared<game_test::FakeRangeTest>();
    reporting->Report = true;
    reporting->Max = 7;
    valued->AddTest(silent);
    valued->AddTest(reporting);
    valued->AddTest(reporting); // present already: not added twice
    EXPECT_EQ(valued->Tests().size(), 2u);
    auto clip = std::make_shared<game_test::FakeClipTest>();
    clip->Clip = u"Swing";
    none->AddTest(clip);
    set.ResolveActions();
    // The reporting test supplies its Max; the silent one leaves the value alone, and an action
    // with no reporting test resolves to 0.
    EXPECT_EQ(valued->GetResolvedValue(), 7);
    EXPECT_EQ(none->GetResolvedValue(), 0);

    FakeActor actor;
    ActionClipMap map;
    auto* kept = reinterpret_cast<ActionClipState*>(uintptr_t(0x42));
    map[none->GetNumber()] = kept;
    set.BuildClipMap(actor, map);
    EXPECT_EQ(map[none->GetNumber()], kept); // a present key keeps its value
    ASSERT_EQ(map.count(valued->GetNumber()), 1u);
    EXPECT_EQ(map[valued->GetNumber()], nullptr); // no clip test: null
    // The only clip test belongs to none, whose key was there already, so its clip is never looked
    // up and the actor gets no call.
    EXPECT_TRUE(actor.asked.empty());
}

TEST_F(ActionSetTest, EventsSortByTickKindAndText)
{
    ActionDef action(u"a");
    auto add = [&](int32_t tick, const char16_t* kind, std::optional<Text> text)
    {
        ActionEvent e;
        e.Tick = tick;
        e.KindName = kind;
        e.ArgumentText = std::move(text);
        action.AddEvent(std::move(e));
    };
    add(5, u"Sound", Text(u"b"));
    add(INT32_MIN, u"Hit", Text(u"")); // a difference of ticks would overflow here
    add(5, u"Sound", std::nullopt);
    add(5, u"Hit", Text(u"z"));
    add(INT32_MAX, u"Hit", Text(u""));
    // Tick decides first, then kind, then text, with null ahead of text. Among the three events at
    // tick 5, Hit comes before both Sounds, and the Sound with null before the one with b.
    action.SortEvents();
    std::string order;
    for (const ActionEvent& e : action.Events())
        order += std::to_string(e.Tick) + U8(e.KindName) + (e.ArgumentText ? U8(*e.ArgumentText) : "<null>") + " ";
    EXPECT_EQ(order, "-2147483648Hit 5Hitz 5Sound<null> 5Soundb 2147483647Hit ");
}

TEST_F(ActionSetTest, EventCopyRebuildsItsData)
{
    ActionEvent e;
    e.KindName = u"Hit";
    e.ArgumentText = Text(u"Damage:4");
    e.Tick = 9;
    e.Data = DataObjectRegistry::Create(e.KindName, &*e.ArgumentText);
    ActionEvent copy(e);
    ASSERT_NE(copy.Data, nullptr);
    // The copy has a separate data object with equal content: Damage 4 from the text, and
    // Knockback at its default 0 because the text doesn't name it.
    EXPECT_NE(copy.Data.get(), e.Data.get());
    EXPECT_EQ(U8(*DataObjectRegistry::ToText(copy.Data.get())), "Damage:4,Knockback:0");
    EXPECT_EQ(copy.Tick, 9);
}

TEST_F(ActionSetTest, NumberingNamesLiveActionsOnly)
{
    EXPECT_EQ(ActionNumbering::GetCount(), 0);
    auto a = std::make_shared<ActionDef>(u"a");
    int16_t bNumber;
    {
        ActionDef b(u"b");
        bNumber = b.GetNumber();
        EXPECT_EQ(ActionNumbering::Get(bNumber), &b);
    }
    EXPECT_EQ(a->GetNumber(), 0);
    EXPECT_EQ(bNumber, 1);
    EXPECT_EQ(ActionNumbering::Get(0), a.get());
    EXPECT_EQ(ActionNumbering::Get(bNumber), nullptr); // destroyed
    EXPECT_EQ(ActionNumbering::Get(-1), nullptr);
    EXPECT_EQ(ActionNumbering::Get(99), nullptr);

    // After a reset numbers start again; the old action dying later does not
    // take the new holder of its number out of the list.
    ActionNumbering::Reset();
    EXPECT_EQ(ActionNumbering::Get(0), nullptr);
    auto c = std::make_shared<ActionDef>(u"c");
    EXPECT_EQ(c->GetNumber(), 0);
    a.reset();
    EXPECT_EQ(ActionNumbering::Get(0), c.get());
}

TEST_F(ActionSetTest, NumbersRunOutWithoutReuse)
{
    // Keeps the actions alive, so the numbers from 0 to kLimit - 1 are all in use and the last one
    // can still be looked up at the end.
    std::vector<std::unique_ptr<ActionDef>> all;
    for (int i = 0; i < ActionNumbering::kLimit; ++i)
        all.push_back(std::make_unique<ActionDef>());
    EXPECT_EQ(all.back()->GetNumber(), ActionNumbering::kLimit - 1);
    ActionDef over1, over2;
    EXPECT_EQ(over1.GetNumber(), -1);
    EXPECT_EQ(over2.GetNumber(), -1);
    // Two actions went without a number, yet only one warning was raised.
    EXPECT_EQ(action_test::Warnings().size(), 1u);
    EXPECT_EQ(ActionNumbering::Get(ActionNumbering::kLimit - 1), all.back().get());
}
