// Passive rules: the rule step for sustained and one-shot rules, the
// cooldown and the chance roll, and the condition entry points with their
// per-rule tests.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "game/data/records/TableRecords.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/PassiveEffectSet.h"
#include "game/simulation/kernel/SimRandom.h"

namespace
{
using namespace zz::game;

// Counts the calls that reach a rule. The sustained pair also calls the base class, which keeps
// the active state and the source that the tests read.
class CountingEffect final : public PassiveEffect
{
public:
    using PassiveEffect::PassiveEffect;
    void ApplySustained(IPassiveParty* owner, IPassiveParty* other) override
    {
        ++applies;
        lastOther = other;
        PassiveEffect::ApplySustained(owner, other);
    }
    void RemoveSustained() override
    {
        ++removes;
        PassiveEffect::RemoveSustained();
    }
    // Does not call the base class: a one-shot firing is counted and has no further effect here.
    void ApplyOnce(IPassiveParty*, IPassiveParty* other) override
    {
        ++fires;
        lastOther = other;
    }
    int applies = 0, removes = 0, fires = 0;
    IPassiveParty* lastOther = nullptr;
};

class Party final : public IPassiveParty
{
public:
    // In the initializers, key means the parameter and not the member. A null key is stored as
    // empty text with hasKey false, so GetLinkedKey returns null and not a pointer to empty text.
    Party(bool hasRecord, int32_t category, const char16_t* key)
        : hasRecord(hasRecord), category(category), key(key != nullptr ? key : u""), hasKey(key != nullptr)
    {
    }
    bool HasCharacterRecord() const override { return hasRecord; }
    int32_t GetCategoryValue() const override { return category; }
    const Text* GetLinkedKey() const override { return hasKey ? &key : nullptr; }
    bool hasRecord;
    int32_t category;
    Text key;
    bool hasKey;
};

class PassiveEffectTest : public testing::Test
{
protected:
    // A fixed seed makes the chance rolls repeat from run to run.
    void SetUp() override { SimRandomSource::Seed(99); }

    // By default a rule passes its roll and cools down for 60 ticks, so a test that fires it twice
    // must wait or clear the cooldown.
    CountingEffect* Add(int32_t kind, int32_t parameter = 0, int32_t duration = 100, int32_t chance = 100,
                        bool sustained = false)
    {
        // Growing a deque at its end leaves references to its elements valid. The effects read
        // their records later, so a vector that moved them would break the earlier rules.
        records.emplace_back();
        PassiveRecord& r = records.back();
        r.set_TriggerKind(kind);
        r.set_Threshold(parameter);
        r.set_Duration(duration);
        r.set_Chance(chance);
        r.set_FlagA(sustained);
        owned.push_back(std::make_unique<CountingEffect>(&r));
        list.push_back(owned.back().get());
        // The buckets are built from the list by this call, so it is repeated after each addition.
        set.SetEffects(&list);
        return owned.back().get();
    }

    // Members are destroyed in reverse order: the set goes before the list and the effects, and
    // the effects before their records.
    std::deque<PassiveRecord> records;
    std::vector<std::unique_ptr<CountingEffect>> owned;
    std::vector<PassiveEffect*> list;
    Party self{true, 1, u"a"};
    PassiveEffectSet set;
};

TEST_F(PassiveEffectTest, ASustainedRuleIsAppliedOnceAndRemovedOnce)
{
    set.SetOwner(&self);
    CountingEffect* e = Add(7, 0, 100, 100, true);
    EXPECT_TRUE(e->IsPersistent());
    set.OnFlag(true);
    // Reporting a state that already holds changes nothing. Only a change of the flag applies or
    // removes the rule.
    set.OnFlag(true);
    EXPECT_EQ(e->applies, 1);
    EXPECT_TRUE(e->IsActive());
    EXPECT_EQ(e->source, &self);
    set.OnFlag(false);
    set.OnFlag(false);
    EXPECT_EQ(e->removes, 1);
    EXPECT_FALSE(e->IsActive());
    // Kinds 0 to 2 are sustained whatever the flag says.
    EXPECT_TRUE(Add(0)->IsPersistent());
    EXPECT_FALSE(Add(3)->IsPersistent());
}

TEST_F(PassiveEffectTest, AOneShotRuleWaitsOutItsCooldown)
{
    CountingEffect* e = Add(4, 0, 5); // 0.05 s: 3 ticks
    // Durations are in hundredths of a second, at 60 ticks a second.
    EXPECT_EQ(e->cooldownLength, 3);
    set.OnEvent4();
    EXPECT_EQ(e->fires, 1);
    EXPECT_EQ(e->cooldown, 3);
    for (int tick = 0; tick < 3; ++tick)
    {
        // The reports meet a cooldown of 3, 2 and 1 and are all refused. The third tick brings it
        // to 0 and the rule is ready again.
        set.OnEvent4();
        EXPECT_EQ(e->fires, 1) << tick;
        set.TickCooldowns();
    }
    EXPECT_TRUE(e->IsReady());
    set.OnEvent4();
    EXPECT_EQ(e->fires, 2);
    set.TickCooldowns();
    set.TickCooldowns();
    set.TickCooldowns();
    set.TickCooldowns(); // stays at 0
    EXPECT_EQ(e->cooldown, 0);

    EXPECT_EQ(Add(5, 0, 150)->cooldownLength, 90); // 1.50 s
}

TEST_F(PassiveEffectTest, ChanceAndEndlessRules)
{
    CountingEffect* never = Add(5, 0, 0, 0);
    CountingEffect* always = Add(6, 0, 0, 100);
    // A duration of -1 gives a cooldown that never runs out, so this rule fires on the first
    // report and stays silent for the other 49.
    CountingEffect* once = Add(9, 7, -1, 100);
    for (int i = 0; i < 50; ++i)
    {
        set.OnEvent5();
        set.OnEvent6();
        set.OnValueEquals(7);
        set.TickCooldowns();
    }
    EXPECT_EQ(never->fires, 0);
    EXPECT_EQ(never->cooldown, 0); // entered its cooldown of 0 each time
    // A cooldown of 0 does not block, so the rule fires on each of the 50 rounds.
    EXPECT_EQ(always->fires, 50);
    EXPECT_EQ(once->fires, 1);
    EXPECT_TRUE(once->endless);

    // A failed roll still cools down.
    CountingEffect* slow = Add(10, 0, 100, 0);
    set.OnValueFlag(3);
    EXPECT_EQ(slow->fires, 0);
    // The chance is 0 and nothing fires, yet the full second of cooldown, 60 ticks, has started.
    EXPECT_EQ(slow->cooldown, 60);
}

TEST_F(PassiveEffectTest, PerRuleValueTests)
{
    struct Case
    {
        // Kind 14 includes the lower end and excludes the upper: for 10 to 20, 10 meets it and 20
        // does not. Kind 15 is reported with the upper end first and turns this round: 20 meets it
        // and 10 does not. Kinds 12 and 13 compare the reported value with the parameter; 12 is
        // strict, so 6 is not above 6.
        int32_t kind, parameter;
        void (*report)(PassiveEffectSet&);
        bool met;
    };
    const Case cases[] = {
        {14, 10, [](PassiveEffectSet& s) { s.OnValueInRange(10, 20); }, true},
        {14, 20, [](PassiveEffectSet& s) { s.OnValueInRange(10, 20); }, false},
        {15, 20, [](PassiveEffectSet& s) { s.OnValueInRangeB(20, 10); }, true},
        {15, 10, [](PassiveEffectSet& s) { s.OnValueInRangeB(20, 10); }, false},
        {16, 20, [](PassiveEffectSet& s) { s.OnValueInRangeC(20, 10); }, true},
        {12, 5, [](PassiveEffectSet& s) { s.OnValueAbove(6); }, true},
        {12, 6, [](PassiveEffectSet& s) { s.OnValueAbove(6); }, false},
        {13, 7, [](PassiveEffectSet& s) { s.OnValueBelow(6); }, true},
        {11, 4, [](PassiveEffectSet& s) { s.OnValueEqualsB(4); }, true},
        {9, 4, [](PassiveEffectSet& s) { s.OnValueEquals(5); }, false},
        {8, 0, [](PassiveEffectSet& s) { s.OnFlag(false); }, true},
        {10, 0, [](PassiveEffectSet& s) { s.OnValueFlag(2); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " parameter " << c.parameter);
        // A new set, record and effect for each case, so that no cooldown or active state carries
        // over.
        PassiveEffectSet fresh;
        PassiveRecord r;
        r.set_TriggerKind(c.kind);
        r.set_Threshold(c.parameter);
        r.set_Chance(100);
        CountingEffect e(&r);
        std::vector<PassiveEffect*> one{&e};
        fresh.SetEffects(&one);
        c.report(fresh);
        EXPECT_EQ(e.fires, c.met ? 1 : 0);
    }
}

TEST_F(PassiveEffectTest, SharedKeysAndValuesOfAUnitList)
{
    CountingEffect* linked = Add(2);
    CountingEffect* shared = Add(1);
    // a and b agree in key and value, and c differs in both. The last one has the same value 3 but
    // neither a record nor a key.
    Party a{true, 3, u"k"}, b{true, 3, u"k"}, c{true, 4, u"z"}, bare{false, 3, nullptr};
    using L = PassiveEffectSet::PartyList;
    L one{&a}, same{&a, &b}, differ{&a, &c}, empty;

    // A single party agrees with itself and meets the rule, while an empty list does not.
    set.OnSharedLinkedKey(&one);
    EXPECT_TRUE(linked->IsActive());
    set.OnSharedLinkedKey(&differ);
    EXPECT_FALSE(linked->IsActive());
    set.OnSharedLinkedKey(&same);
    EXPECT_TRUE(linked->IsActive());
    set.OnSharedLinkedKey(&empty);
    EXPECT_FALSE(linked->IsActive());
    set.OnSharedLinkedKey(nullptr);
    // Applied for the single party and again for the matching pair. The null list added no third
    // time.
    EXPECT_EQ(linked->applies, 2);

    set.OnSharedValue(&same);
    EXPECT_TRUE(shared->IsActive());
    // Both values are 3, but a party without a character record breaks the match.
    L withBare{&a, &bare};
    set.OnSharedValue(&withBare);
    EXPECT_FALSE(shared->IsActive());
    set.OnSharedValue(&one);
    EXPECT_TRUE(shared->IsActive());
    set.OnSharedValue(&differ);
    EXPECT_FALSE(shared->IsActive());
}

TEST_F(PassiveEffectTest, BattleEventsPickTheOtherParty)
{
    set.SetOwner(&self);
    CountingEffect* e = Add(3);
    // The record is changed after the effect was made, and the rule follows it because it reads
    // the record when the event arrives.
    records.back().set_TriggerValue(1);
    records.back().set_Key(u"own");
    Party foe{true, 0, nullptr}, third{true, 0, nullptr};

    // The owner is the first party here, so the other is the second. In the next event the roles
    // are swapped and the first is picked.
    set.OnBattleEvent(1, PassiveBattleEvent{&self, &foe, u"hit"});
    EXPECT_EQ(e->fires, 1);
    EXPECT_EQ(e->lastOther, &foe);
    // Clears the 60 ticks of cooldown, which would otherwise block the next event.
    e->cooldown = 0;
    set.OnBattleEvent(1, PassiveBattleEvent{&foe, &self, u"hit"});
    EXPECT_EQ(e->lastOther, &foe);
    e->cooldown = 0;
    set.OnBattleEvent(1, PassiveBattleEvent{&foe, &third, u"hit"});
    // The owner takes no part in this event. The rule fires all the same, with no other party.
    EXPECT_EQ(e->lastOther, nullptr);
    // The rule's own key, or another subtype, does not meet it.
    e->cooldown = 0;
    set.OnBattleEvent(1, PassiveBattleEvent{&self, &foe, u"own"});
    set.OnBattleEvent(4, PassiveBattleEvent{&self, &foe, u"hit"});
    // Three firings from the three events above; the cooldown was clear, so the last two were
    // turned down by key and by subtype.
    EXPECT_EQ(e->fires, 3);

    // Subtype 2 always names the first party.
    records.back().set_TriggerValue(2);
    e->cooldown = 0;
    set.OnBattleEvent(2, PassiveBattleEvent{&foe, &self, u"hit"});
    EXPECT_EQ(e->lastOther, &foe);
}

TEST_F(PassiveEffectTest, BucketsFollowTheListAndCheckTheirKind)
{
    // Before a list is set there are no buckets, and a valid kind gives null.
    EXPECT_EQ(set.GetBucket(3), nullptr);
    set.OnAlways(); // no lists yet: nothing to do
    CountingEffect* first = Add(4);
    CountingEffect* second = Add(4);
    ASSERT_NE(set.GetBucket(4), nullptr);
    EXPECT_EQ(*set.GetBucket(4), (std::vector<PassiveEffect*>{first, second}));
    // Kinds run from 0 to 16. An index outside throws, even though a missing list gives just null.
    EXPECT_THROW(set.GetBucket(17), IndexOutOfRangeError);

    PassiveRecord bad;
    bad.set_TriggerKind(17);
    CountingEffect wrong(&bad);
    // The bad rule comes last, behind two good ones. The error is thrown with part of the list
    // already sorted, so new buckets must be complete before they replace the old.
    std::vector<PassiveEffect*> withBad = list;
    withBad.push_back(&wrong);
    EXPECT_THROW(set.SetEffects(&withBad), IndexOutOfRangeError);
    EXPECT_EQ(set.GetBucket(4)->size(), 2u); // the old lists stand
    // Null is allowed for the list and drops the buckets, whereas an effect without a record can't
    // be constructed.
    set.SetEffects(nullptr);
    EXPECT_EQ(set.GetBucket(4), nullptr);
    EXPECT_THROW(CountingEffect(nullptr), ArgumentNullError);
}

} // namespace
