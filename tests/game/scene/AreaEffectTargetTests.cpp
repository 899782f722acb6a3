// Area rules on their targets: persistent rules put their effect on the
// selected units and follow AddTarget, RemoveTarget and End; one-shot rules
// apply once per firing, even when the chance roll keeps them idle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/records/TableRecords.h"
#include "game/scene/PassiveEffect.h"
#include "game/scene/PassiveEffectSet.h"
#include "game/simulation/kernel/SimRandom.h"

namespace
{
using namespace zz::game;

// A unit whose liveness is a plain flag. The fixture's `gone` is built with it false, so a rule
// can meet a unit that is selected but no longer live.
struct Target final : IPassiveParty
{
    explicit Target(bool live = true) : live(live) {}
    bool IsLive() const override { return live; }
    bool live;
};

// The hooks below capture nothing, so they find the running test's log through `current`. SetUp
// must set it before a rule can fire.
struct Log
{
    std::vector<std::string> calls;
    std::vector<IPassiveParty*> selected;
    static inline Log* current = nullptr;
};

class AreaEffectTargetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Log::current = &log;
        AreaEffectHooks::selectTargets = [](IPassiveParty*, IPassiveParty*, int32_t side, int32_t scope, int32_t extra)
        {
            // The three search values are joined without separators, so the record's 1, 3 and 0
            // come out as "select 130".
            Log::current->calls.push_back("select " + std::to_string(side) + std::to_string(scope) +
                                          std::to_string(extra));
            return Log::current->selected;
        };
        AreaEffectHooks::applyEffect = [](IPassiveParty* t, const Text& key, IPassiveParty*, const Text& label)
        { Log::current->calls.push_back("apply " + Name(t) + " " + Utf8(key) + " " + Utf8(label)); };
        AreaEffectHooks::removeEffect = [](IPassiveParty* t, const Text& key)
        { Log::current->calls.push_back("remove " + Name(t) + " " + Utf8(key)); };
        record.set_Key(u"Aura");
        record.set_EffectKey(u"Burn");
        record.set_TargetSearchA(1);
        record.set_TargetSearchB(3);
        record.set_TargetSearchC(0);
        // A fixed seed makes the chance rolls the same on each run.
        SimRandomSource::Seed(5);
    }
    void TearDown() override
    {
        // The hooks go before the log pointer, because each of them dereferences it, and the log
        // is a member that dies with the fixture.
        AreaEffectHooks::selectTargets = nullptr;
        AreaEffectHooks::applyEffect = nullptr;
        AreaEffectHooks::removeEffect = nullptr;
        Log::current = nullptr;
    }
    static std::string Utf8(const Text& t) { return std::string(t.begin(), t.end()); }
    static std::string Name(IPassiveParty* p)
    {
        // Units are named by address. The table is static and keeps its entries between tests, so
        // each test must set the names it expects before firing; an unlisted unit shows as "?".
        return p == names[0] ? "a" : p == names[1] ? "b" : p == names[2] ? "c" : "?";
    }
    static inline IPassiveParty* names[3] = {};

    Log log;
    PassiveRecord record;
    Target a, b, c, gone{false};
};

TEST_F(AreaEffectTargetTest, APersistentRuleFollowsItsTargets)
{
    names[0] = &a, names[1] = &b, names[2] = &c;
    record.set_TriggerKind(1);
    PassiveEffect rule(&record);
    log.selected = {&a, &gone, &b};
    rule.Fire(&a, nullptr);
    EXPECT_TRUE(rule.IsActive());
    rule.AddTarget(&c);
    rule.AddTarget(&gone);
    rule.RemoveTarget(&a);
    // The firing lists a, gone and b. AddTarget puts c at the end, the second `gone` adds no
    // duplicate, and RemoveTarget takes a out, leaving the other three in their order.
    EXPECT_EQ(rule.GetAffected(), (std::vector<IPassiveParty*>{&gone, &b, &c}));
    rule.End();
    EXPECT_FALSE(rule.IsActive());
    EXPECT_TRUE(rule.GetAffected().empty());
    // The dead unit stays in the affected list but gets neither an apply nor a remove call. The
    // remove for a comes from RemoveTarget, those for b and c from End, in list order.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"select 130", "apply a Burn Aura", "apply b Burn Aura",
                                                   "apply c Burn Aura", "remove a Burn", "remove b Burn",
                                                   "remove c Burn"}));
}

TEST_F(AreaEffectTargetTest, UnitsChangingEndsOrStartsKindOneRules)
{
    names[0] = &a;
    record.set_TriggerKind(1);
    PassiveEffect rule(&record);
    std::vector<PassiveEffect*> list{&rule};
    PassiveEffectSet set;
    set.SetEffects(&list);
    log.selected = {&a};
    PassiveEffectSet::PartyList one{&a};
    // A list with a unit in it starts the kind 1 rule without a direct Fire, and the empty list
    // further down ends it and takes the effect off.
    set.OnUnitsChanged(&one);
    EXPECT_TRUE(rule.IsActive());
    PassiveEffectSet::PartyList none;
    set.OnUnitsChanged(&none);
    EXPECT_FALSE(rule.IsActive());
    EXPECT_EQ(log.calls.back(), "remove a Burn");
}

TEST_F(AreaEffectTargetTest, OneShotRulesCoolDownWhateverTheRoll)
{
    names[0] = &a;
    record.set_TriggerKind(5);
    record.set_Duration(150);
    log.selected = {&a};
    struct Case
    {
        int32_t chance;
        size_t applies;
    };
    // A chance of 0 applies nothing in 20 firings and a chance of 100 applies each time, yet both
    // must leave the same cooldown.
    for (Case c : std::vector<Case>{{0, 0}, {100, 20}})
    {
        record.set_Chance(c.chance);
        PassiveEffect rule(&record);
        log.calls.clear();
        for (int i = 0; i < 20; ++i)
        {
            // The rule has to be reset before each Fire, or the cooldown of the previous round
            // would still be running.
            rule.EndAndReset();
            rule.Fire(&a, nullptr);
            EXPECT_EQ(rule.cooldown, 90);
        }
        EXPECT_EQ(static_cast<size_t>(std::count(log.calls.begin(), log.calls.end(), "apply a Burn Aura")), c.applies)
            << c.chance;
    }

    // A negative duration fires once a battle; EndAll makes it ready again.
    record.set_Duration(-1);
    record.set_Chance(100);
    PassiveEffect once(&record);
    std::vector<PassiveEffect*> list{&once};
    PassiveEffectSet set;
    set.SetEffects(&list);
    log.calls.clear();
    for (int i = 0; i < 5; ++i)
    {
        // Condition 5 matches the record's trigger kind, so the first round fires the rule. The
        // four later rounds, each with a cooldown tick, must not fire it again.
        set.SetCondition(5, 1, nullptr);
        set.TickCooldowns();
    }
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "apply a Burn Aura"), 1);
    set.EndAll();
    EXPECT_TRUE(once.IsReady());
}

} // namespace
