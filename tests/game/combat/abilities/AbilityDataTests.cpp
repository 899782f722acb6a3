/*
 * Checks how ability test and step kinds are registered, written to keyed text, read back, cloned
 * and used for picking, scaling and name collecting. Most tests go through two helpers: one
 * serializes an object into an archive and returns its text, the other parses a text and
 * serializes a newly built object from it. The same Serialize call therefore works in both
 * directions, and literal texts stand in for older or damaged data. The registry, the playback
 * speed, the random source and the name hash table are reached through static calls, so the
 * fixture resets the world around each test and some tests set their own starting state first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "game/combat/abilities/AbilityBranchingTestRegistry.h"
#include "game/combat/abilities/AbilityKinds.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/simulation/kernel/SimRandom.h"

namespace
{
using namespace zz::game;

// The archive is left unparsed, so Serialize fills it and the result is the keyed text in the
// order the fields were visited.
Text Write(AbilityBranchingTest& test)
{
    KeyValueArchive a;
    test.Serialize(a);
    return a.get_Text();
}

// Parse comes before Serialize, which makes the same Serialize call take values from the text. The
// object is default-constructed first, so a field the text does not touch keeps its construction
// value; several tests rely on this.
template <class T> std::unique_ptr<T> Read(const Text& text)
{
    auto t = std::make_unique<T>();
    KeyValueArchive a;
    a.Parse(text);
    t->Serialize(a);
    return t;
}

class AbilityData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first so the kinds are registered into a fresh world. As this runs
        // before each test, repeated registration has to leave the registry at the 22 entries the
        // first test counts.
        AbilityWorld::Reset();
        RegisterAbilityTestKinds();
    }
    void TearDown() override { AbilityWorld::Reset(); }
};

TEST_F(AbilityData, TheRegistryHoldsTheKindsInOrderAndMakesFreshOnes)
{
    const auto& entries = AbilityBranchingTestRegistry::Get();
    // The 21 first kinds keep their numbers; the reset action came after.
    ASSERT_EQ(entries.size(), 22u);
    // Index 21 is the last of the 22 entries, so a kind inserted before it would shift this one
    // and fail here.
    EXPECT_EQ(entries[21].first, Text(ActorResetAction::kKindName));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Kind numbers start at 1 and follow registration order: entry 0 has number 1, entry 21
        // has number 22.
        EXPECT_EQ(entries[i].second->GetKindNumber(), static_cast<int32_t>(i + 1));
        auto made = AbilityBranchingTestRegistry::Create(entries[i].first);
        ASSERT_NE(made, nullptr);
        // The registry keeps one prototype per kind. Create must return another object, or a
        // caller changing its result would change the prototype.
        EXPECT_NE(made.get(), entries[i].second.get());
        EXPECT_EQ(made->KindName(), entries[i].second->KindName());
        // The loader's registry makes the same kind by the same text.
        auto loaded = AbilityTestRegistry::Create(entries[i].first);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetKindNumber(), made->GetKindNumber());
    }
    EXPECT_EQ(AbilityBranchingTestRegistry::Create(u"NoSuchKind"), nullptr);
    EXPECT_EQ(AbilityBranchingTestRegistry::Create(u""), nullptr);
}

// Every kind, given values other than its defaults, reads back what it wrote.
TEST_F(AbilityData, EveryKindRoundTripsThroughTheKeyedText)
{
    for (const auto& [key, prototype] : AbilityBranchingTestRegistry::Get())
    {
        SCOPED_TRACE(std::string(key.begin(), key.end()));
        // The prototype itself is const-bound shared state, so the values are changed on a new
        // object made from it.
        auto test = prototype->CreateNew();
        test->Enabled = false;
        // Each cast gives null unless the object is of that kind, so the chain sets fields only
        // where they exist. The comma operator keeps the assignments inside one unbraced if. A
        // kind that matches no cast is tested with only Enabled changed, so a new kind with its
        // own fields needs a line here.
        if (auto* t = dynamic_cast<PlayClipStep*>(test.get()))
            t->clipName = u"jab", t->durationTicks = 0, t->randomize = true, t->clipValueMax = 150, t->options.loop = true;
        if (auto* t = dynamic_cast<DirectionInputTest*>(test.get()))
            t->forwardAction = u"F", t->windowStart = 3, t->windowEnd = 9;
        if (auto* t = dynamic_cast<NamedButtonTest*>(test.get()))
            t->buttonName = u"A", t->branchFrame = 4;
        if (auto* t = dynamic_cast<SkillButtonTest*>(test.get()))
            t->windowStart = 2, t->branchFrame = 6, t->windowEnd = 8;
        if (auto* t = dynamic_cast<UnitFlagStep*>(test.get()))
            t->exitValue = false;
        if (auto* t = dynamic_cast<MotionPairHandler*>(test.get()))
            t->first = 125, t->flag = true;
        if (auto* t = dynamic_cast<SkillCostTest*>(test.get()))
            t->skillName = u"Fire", t->checkOnly = true;
        if (auto* t = dynamic_cast<WeightedChoiceRecord*>(test.get()))
            t->entries = {{u"a", 2}, {u"b", 0}};
        if (auto* t = dynamic_cast<KeyedFlagsHandler*>(test.get()))
            t->flags[14] = true, t->key = u"Next";
        if (auto* t = dynamic_cast<SkillLevelActionTest*>(test.get()))
            t->skillId = u"S", t->ranges = {{1, 3, u"Low"}};
        if (auto* t = dynamic_cast<UnitLimitsStep*>(test.get()))
            t->valueA = 1, t->valueC = -5;
        if (auto* t = dynamic_cast<DirectionBranchTest*>(test.get()))
            t->mode = 2, t->keyC = u"kc", t->startFrame = 7, t->moveFrame = 8;
        if (auto* t = dynamic_cast<EnumNameTest*>(test.get()))
            t->value = AbilityNameValue::Evade;
        if (auto* t = dynamic_cast<TriggeredActionTest*>(test.get()))
            t->mode = 4, t->distanceThreshold = 250, t->useCustomAction = true, t->actionName = u"Go";
        if (auto* t = dynamic_cast<EnumValueHandler*>(test.get()))
            t->value = 7;
        const Text written = Write(*test);
        auto back = AbilityBranchingTestRegistry::Create(key);
        KeyValueArchive a;
        a.Parse(written);
        back->Serialize(a);
        EXPECT_FALSE(back->Enabled);
        // Comparing texts avoids an equality operator per kind: what was read is written again and
        // must match character for character.
        EXPECT_EQ(Write(*back), written);
        // Clone goes the same way and shares nothing.
        auto clone = test->Clone();
        EXPECT_NE(clone.get(), test.get());
        EXPECT_EQ(Write(*clone), written);
    }
}

TEST_F(AbilityData, ATestWithoutConditionsWritesNoCountAndReadsBackWithoutThem)
{
    SkillCostTest fresh;
    // The base's fields first, then the kind's: an empty name and false.
    EXPECT_EQ(Write(fresh), u"Enabled:True,SkillName:,CheckOnly:False");
    auto back = Read<SkillCostTest>(Write(fresh));
    EXPECT_FALSE(back->HasConditions());

    // A text without a count keeps the conditions a test had.
    SkillButtonTest held;
    held.AddCondition(std::make_shared<SkillStateCondition>());
    KeyValueArchive a;
    // The text has no CondCount key, which is different from a count of zero: the condition added
    // above survives the read.
    a.Parse(Text(u"Enabled:True"));
    held.Serialize(a);
    EXPECT_EQ(held.Conditions().size(), 1u);
}

TEST_F(AbilityData, ConditionsAreReadByKindAndUnknownKindsAreLeftOut)
{
    const Text text = u"Enabled:True,CondCount:3,Cond0:SkillState,Cond0Skill:Fire,Cond0Ready:True,Cond1:Bogus,"
                      u"Cond2:SkillState,Cond2Skill:Ice,Cond2Ready:False,Start:0,Branch:-1,End:-1,FrameUnits:True";
    auto t = Read<SkillButtonTest>(text);
    ASSERT_EQ(t->Conditions().size(), 2u);
    auto* first = dynamic_cast<SkillStateCondition*>(t->Conditions()[0].get());
    auto* second = dynamic_cast<SkillStateCondition*>(t->Conditions()[1].get());
    // A failed cast gives null, and the assertion ends the test before the pointers are used.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->skillId, u"Fire");
    EXPECT_TRUE(first->flag);
    EXPECT_EQ(second->skillId, u"Ice");
    EXPECT_FALSE(second->flag);
    // Written back, the count is the smaller one and the entries renumbered.
    const Text again = Write(*t);
    EXPECT_NE(again.find(u"CondCount:2,Cond0:SkillState,Cond0Skill:Fire,Cond0Ready:True,Cond1:SkillState,Cond1Skill:Ice"),
              Text::npos);

    // A kind read as empty is unknown too.
    auto empty = Read<SkillButtonTest>(u"CondCount:1,Cond0:");
    EXPECT_FALSE(empty->HasConditions());
}

TEST_F(AbilityData, CloneMakesNewConditionsOfTheSameKindsAndValues)
{
    SkillButtonTest source;
    for (const char16_t* id : {u"A", u"B"})
    {
        auto c = std::make_shared<SkillStateCondition>();
        c->skillId = id;
        // A gets false and B gets true, so the two conditions differ in both fields and a clone
        // that swapped them would fail.
        c->flag = id[0] == u'B';
        source.AddCondition(c);
    }
    auto clone = source.Clone();
    ASSERT_EQ(clone->Conditions().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // This compares shared pointers, not values: equal pointers would mean that changing the
        // clone's condition also changes the source's.
        EXPECT_NE(clone->Conditions()[i], source.Conditions()[i]);
        auto* c = dynamic_cast<SkillStateCondition*>(clone->Conditions()[i].get());
        auto* s = dynamic_cast<SkillStateCondition*>(source.Conditions()[i].get());
        ASSERT_TRUE(c && s);
        EXPECT_EQ(c->skillId, s->skillId);
        EXPECT_EQ(c->flag, s->flag);
    }
}

// Older data counted frames in half steps: without the marker every frame
// but -1 doubles; data written now carries the marker and reads back as is.
TEST_F(AbilityData, WindowKindsDoubleFramesOfDataWithoutTheMarker)
{
    auto skill = Read<SkillButtonTest>(u"Start:5,Branch:3,End:-1");
    EXPECT_EQ(skill->windowStart, 10);
    EXPECT_EQ(skill->branchFrame, 6);
    EXPECT_EQ(skill->windowEnd, -1);
    // A marker that is present but False counts as old data too, so 7 becomes 14 while -1 stays
    // -1.
    auto dir = Read<DirectionInputTest>(u"Start:-1,End:7,FrameUnits:False");
    EXPECT_EQ(dir->windowStart, -1);
    EXPECT_EQ(dir->windowEnd, 14);
    auto branch = Read<DirectionBranchTest>(u"Start:5,MoveFrame:-1,End:-1");
    EXPECT_EQ(branch->startFrame, 10);
    EXPECT_EQ(branch->moveFrame, -1);
    EXPECT_EQ(branch->endFrame, -1);

    SkillButtonTest now;
    now.windowStart = 5;
    now.windowEnd = 9;
    auto back = Read<SkillButtonTest>(Write(now));
    EXPECT_EQ(back->windowStart, 5);
    EXPECT_EQ(back->windowEnd, 9);
    EXPECT_EQ(back->branchFrame, -1);
}

TEST_F(AbilityData, ScaleFramesDividesByThePlaybackSpeed)
{
    struct Case
    {
        // The result is frames * 100 / percent, cut toward zero: 700 / 200 = 3.5 gives 3, -100 /
        // 200 = -0.5 gives 0, and -700 / 300 = -2.33 gives -2. Unlike the doubling on read, -1
        // gets no special treatment here.
        int32_t percent, frames, expected;
    } cases[] = {{100, 7, 7}, {200, 7, 3}, {200, -1, 0}, {50, 7, 14}, {300, -7, -2}};
    for (const Case& c : cases)
    {
        AbilityBranchingTest::SetPlaybackSpeed(c.percent);
        EXPECT_EQ(AbilityBranchingTest::ScaleFrames(c.frames), c.expected) << c.percent << " " << c.frames;
    }
    // Scaled copies follow only once they are rescaled.
    SkillButtonTest t;
    t.windowStart = 8;
    AbilityBranchingTest::SetPlaybackSpeed(200);
    EXPECT_EQ(t.scaledWindowStart, 0);
    int32_t value = 1;
    // Rescaling turns 8 into 8 * 100 / 200 = 4. The call returns false here and leaves the
    // caller's value at 1.
    EXPECT_FALSE(t.RescaleAndGetValue(value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(t.scaledWindowStart, 4);
    // The speed is static, so it is put back to 100 rather than left at 200 for later code.
    AbilityBranchingTest::SetPlaybackSpeed(100);
}

// Old data's floats: the C locale's form, rounded half to even.
TEST_F(AbilityData, OldFormatFloatsConvertToFixedPointHalfToEven)
{
    // Old values are scaled by 100, so 1.25 becomes 125. Flag:True has no effect in this text,
    // which carries no Version.
    auto pair = Read<MotionPairHandler>(u"First:1.25,Second:4.5,Flag:True");
    EXPECT_EQ(pair->first, 125);
    EXPECT_EQ(pair->second, 450);
    EXPECT_FALSE(pair->flag);
    // 0.125 * 100 is exactly 12.5, a tie that goes to the even 12; rounding half up would give 13.
    EXPECT_EQ(Read<MotionPairHandler>(u"First:0.125")->first, 12);
    // A version-1 record keeps its integers.
    EXPECT_EQ(Read<MotionPairHandler>(u"Version:1,First:125")->first, 125);

    // Weights are scaled by 10, not 100: 2.5 becomes 25. The second entry has no weight key and
    // gets 1.
    auto weights = Read<WeightedChoiceRecord>(u"Count:2,Value0:a,Weight0:2.5,Value1:b");
    ASSERT_EQ(weights->entries.size(), 2u);
    EXPECT_EQ(weights->entries[0].weight, 25);
    EXPECT_EQ(weights->entries[1].weight, 1);

    // Seconds become ticks at 60 per second, so 0.5 gives 30, while the clip values are scaled by
    // 100. OldLoop:True yields play mode 0, where a newly built step has 1.
    auto clip = Read<PlayClipStep>(u"Clip:jab,Seconds:0.5,Value:1.5,ValueMin:0.125,ValueMax:2.5,OldLoop:True");
    EXPECT_EQ(clip->durationTicks, 30);
    EXPECT_EQ(clip->clipValue, 150);
    EXPECT_EQ(clip->clipValueMin, 12);
    EXPECT_EQ(clip->clipValueMax, 250);
    EXPECT_EQ(clip->playMode, 0);

    auto limits = Read<UnitLimitsStep>(u"LimitA:60.5,LimitB:0.125,ValueC:2");
    EXPECT_EQ(limits->valueA, 6050);
    EXPECT_EQ(limits->valueB, 12);
    EXPECT_EQ(limits->valueC, 200);
    // A text that is no number leaves the field as it was.
    EXPECT_EQ(Read<UnitLimitsStep>(u"LimitA:1x5")->valueA, 6000);
}

TEST_F(AbilityData, WeightedChoicePicksByWeight)
{
    // A fixed seed makes the sequence of picks repeatable, so the bounds below give the same
    // result on every run.
    SimRandomSource::Seed(11);
    WeightedChoiceRecord none;
    // With no entries, or with a total weight of zero, there is nothing to choose and Pick returns
    // an empty text.
    EXPECT_EQ(none.Pick(), u"");
    WeightedChoiceRecord zeros;
    zeros.entries = {{u"a", 0}, {u"b", 0}};
    EXPECT_EQ(zeros.Pick(), u"");
    WeightedChoiceRecord single;
    single.entries = {{u"only", 1}};
    WeightedChoiceRecord skewed;
    // The total is 4, so x should come up about 3 times in 4, near 150 of 200 picks. The wide
    // bounds only demand that x leads and that y also appears; a zero weight is never picked.
    skewed.entries = {{u"never", 0}, {u"x", 3}, {u"y", 1}};
    int xs = 0;
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(single.Pick(), u"only");
        Text p = skewed.Pick();
        EXPECT_NE(p, u"never");
        xs += p == u"x";
    }
    EXPECT_GT(xs, 100);
    EXPECT_LT(xs, 200);
}

TEST_F(AbilityData, WeightsAtTheInt32LimitsStillPick)
{
    // Old-format weights beyond the int32 range saturate (a plain cast is undefined).
    auto big = Read<WeightedChoiceRecord>(u"Count:2,Value0:a,Weight0:300000000,Value1:b,Weight1:-300000000");
    ASSERT_EQ(big->entries.size(), 2u);
    EXPECT_EQ(big->entries[0].weight, INT32_MAX);
    EXPECT_EQ(big->entries[1].weight, INT32_MIN);
    // Weights whose sum passes int32 are summed in 64 bits: every pick is one of them.
    SimRandomSource::Seed(11);
    WeightedChoiceRecord heavy;
    // The sum is 6442450941, about three times what int32 holds. Equal weights make it extremely
    // unlikely that 60 picks miss one of the three.
    heavy.entries = {{u"a", INT32_MAX}, {u"b", INT32_MAX}, {u"c", INT32_MAX}};
    std::set<Text> seen;
    for (int i = 0; i < 60; ++i)
        seen.insert(heavy.Pick());
    EXPECT_EQ(seen, (std::set<Text>{u"a", u"b", u"c"}));
}

TEST_F(AbilityData, NameCollectorsAddEachNameOnce)
{
    std::vector<Text> names;
    EnumNameTest none;
    // An object left at its default value has no name to give, so the list stays empty.
    none.CollectNames(names);
    EXPECT_TRUE(names.empty());
    EnumNameTest guard;
    guard.value = AbilityNameValue::Guard;
    guard.CollectNames(names);
    guard.CollectNames(names);
    EXPECT_EQ(names, std::vector<Text>{u"Guard"});
    EXPECT_EQ(Read<EnumNameTest>(Write(guard))->value, AbilityNameValue::Guard);

    KeyedFlagsHandler follow;
    follow.key = u"Next";
    // The collectors append to the list they are given, so Guard from the step above stays in
    // front of Next.
    follow.CollectKeys(names);
    follow.CollectKeys(names);
    EXPECT_EQ(names, (std::vector<Text>{u"Guard", u"Next"}));

    TriggeredActionTest triggered;
    triggered.actionName = u"Go";
    // The action name counts only while useCustomAction is set: the first call leaves the list at
    // two names, the second adds Go.
    triggered.CollectActionNames(names);
    EXPECT_EQ(names.size(), 2u);
    triggered.useCustomAction = true;
    triggered.CollectActionNames(names);
    EXPECT_EQ(names.back(), u"Go");
}

TEST_F(AbilityData, TriggeredThresholdFollowsTheRawDistanceOnReading)
{
    TriggeredActionTest fresh;
    EXPECT_EQ(fresh.threshold.raw, 0);
    auto t = Read<TriggeredActionTest>(u"Mode:4,Distance:150");
    // The threshold is not a key in this text; reading derives it from Distance. No custom action
    // is named, so the default one is played.
    EXPECT_EQ(t->threshold.raw, 150);
    EXPECT_EQ(t->ActionToPlay(), TriggeredActionTest::kDefaultAction);
}

TEST_F(AbilityData, DirectionBranchModesReadByNameAndUnknownNamesGiveZero)
{
    DirectionBranchTest t;
    // The mode is a number in memory and a name in the text: 3 is Release and 2 is Hold. Matching
    // is case-sensitive and digits are not accepted, so both hold and 2 end as 0.
    t.mode = 3;
    EXPECT_NE(Write(t).find(u"Mode:Release"), Text::npos);
    EXPECT_EQ(Read<DirectionBranchTest>(Write(t))->mode, 3);
    EXPECT_EQ(Read<DirectionBranchTest>(u"Mode:Hold")->mode, 2);
    EXPECT_EQ(Read<DirectionBranchTest>(u"Mode:hold")->mode, 0);
    EXPECT_EQ(Read<DirectionBranchTest>(u"Mode:2")->mode, 0);
    // Its two keys are known by hash once read.
    NameHashTable::Clear();
    Read<DirectionBranchTest>(u"KeyC:LeftKey,KeyD:RightKey");
    EXPECT_TRUE(NameHashTable::Contains(u"LeftKey"));
    EXPECT_TRUE(NameHashTable::Contains(u"RightKey"));
}

TEST_F(AbilityData, StepDefaultsAreTheConstructionValues)
{
    // Other tests lean on these values; a limit whose text fails to parse, for instance, is
    // expected to stay at 6000.
    UnitLimitsStep limits;
    EXPECT_EQ(limits.valueA, 6000);
    EXPECT_EQ(limits.valueB, 2000);
    EXPECT_EQ(limits.valueC, 200);
    MotionPairHandler pair;
    EXPECT_EQ(pair.first, 100);
    EXPECT_EQ(pair.second, 500);
    PlayClipStep clip;
    EXPECT_EQ(clip.durationTicks, 3);
    EXPECT_EQ(clip.playMode, 1);
    EXPECT_EQ(clip.clipValue, 100);
    EXPECT_TRUE(clip.Enabled && clip.loaderFlag);
}

TEST_F(AbilityData, SmallRecordsReadTheirKeys)
{
    // Deserialize takes a pointer, and the address of a temporary cannot be taken directly, so the
    // cast makes it an lvalue. The temporary lives until the end of the full expression, long
    // enough for the call.
    EXPECT_EQ(TextMappedRecord::Deserialize(&static_cast<const Text&>(Text(u"OldText:back"))).text, u"Back");
    Text unknown = u"OldText:sideways,Option:True";
    TextMappedRecord r = TextMappedRecord::Deserialize(&unknown);
    // An unknown old text falls back to Front, and the keys after it are still read.
    EXPECT_EQ(r.text, u"Front");
    EXPECT_TRUE(r.option);
    // Both record types read the same Value key, each into its own field.
    Text shared = u"Value:7";
    EXPECT_EQ(ScaleRecord::Deserialize(&shared).intC, 7);
    EXPECT_EQ(ColourRecord::Deserialize(&shared).value, 7);
    // A null text is accepted and yields a record whose flag is true.
    EXPECT_TRUE(FlagRecordC::Deserialize(nullptr).flag);
}

} // namespace
