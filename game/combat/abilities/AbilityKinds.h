#pragma once
// The ability branching test kinds. Every kind is data: made by kind name
// from AbilityBranchingTestRegistry, filled by Serialize from the keyed
// archive (the shared base fields first), copied by Clone through the same
// text. Kinds decide from the actor they are handed; they keep no battle
// state besides their scaled frame copies.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/combat/abilities/AbilityWorld.h"
#include "game/data/KeyValueArchive.h"
#include "game/data/actions/AbilityTests.h"
#include "game/combat/actor/ActorHooks.h"

namespace zz::game
{

class ActionStateActor;
class Team;

// The plumbing every kind shares: its kind name and number, a fresh
// instance, and the copy through the keyed text.
template <class D, class B = AbilityBranchingTest> class AbilityKind : public B
{
public:
    static std::unique_ptr<AbilityBranchingTest> Create() { return std::make_unique<D>(); }
    Text GetTypeName() const override { return D::kKindName; }
    int32_t GetKindNumber() const override { return D::kKindNumber; }
    std::unique_ptr<AbilityBranchingTest> CreateNew() const override { return std::make_unique<D>(); }
    std::unique_ptr<AbilityBranchingTest> Clone() const override { return AbilityData::CloneThroughArchive(*this); }
};

// What the kinds share of the actor, the unit and the team.
struct AbilityBranch
{
    static ActionStateActor* Actor(CharacterActor& actor);
    static Unit* UnitOf(CharacterActor& actor);
    static Team* TeamOf(Unit* unit);
    // The frame of the actor's current clip; -1 when none plays.
    static int32_t CurrentFrame(CharacterActor& actor);
    // Whether the branch to targetName can be taken now by performer; see
    // the kinds. A missing state is a fault.
    static bool ResolveBranch(CharacterActor& actor, ActionDef* state, Unit* performer, TextView targetName, bool special,
                              bool& ready, bool& affordable);
    static void Play(CharacterActor& actor, TextView action);
    static void Warn(const std::string& message);
    // Appends unless present.
    static void AddName(std::vector<Text>& names, const Text& name);
};

// The one condition kind: the state of a unit's skill.
class SkillStateCondition : public AbilityCondition
{
public:
    static constexpr char16_t kKindName[] = u"SkillState";
    static constexpr char16_t kSkillKey[] = u"Skill";
    static constexpr char16_t kFlagKey[] = u"Ready";
    Text GetKindName() const override { return kKindName; }
    std::shared_ptr<AbilityCondition> CreateNew() const override { return std::make_shared<SkillStateCondition>(); }
    void Serialize(TextView prefix, KeyValueArchive& archive) override;
    // Holds when (the skill is ready or absent) equals the flag.
    bool Check(CharacterActor& actor) override;

    Text skillId;
    bool flag = false;
};

// The skill-ready test: with the flag set it passes while the unit's skill
// of that key is ready (state 5, which an unknown key answers too),
// otherwise while it is not.
using SkillReadyTest = SkillStateCondition;

// 1: stops the actor's animation on enter.
class PlainHandlerA : public AbilityKind<PlainHandlerA>
{
public:
    static constexpr char16_t kKindName[] = u"StopAnimation";
    static constexpr int32_t kKindNumber = 1;
    static Text TypeName() { return kKindName; }
    void Serialize(KeyValueArchive& archive) override { AbilityData::Serialize(*this, archive); }
    void OnEnter(CharacterActor& actor, int32_t argument) override;
};

// 2: plays a clip in the current state on enter.
class PlayClipStep : public AbilityKind<PlayClipStep>
{
public:
    static constexpr char16_t kKindName[] = u"PlayClip";
    static constexpr int32_t kKindNumber = 2;
    static constexpr char16_t kDescribeFormat[] = u" clip ";
    static Text TypeName() { return kKindName; }
    // The step's menu text.
    static Text MenuName() { return u"Animation/Play Clip"; }
    struct ClipOptions
    {
        bool loop = false;
        bool keepIfCurrent = false;
        bool fromStart = false;
    };

    void Serialize(KeyValueArchive& archive) override;
    const Text* GetClipName() const override { return &clipName; }
    void OnEnter(CharacterActor& actor, int32_t argument) override { Enter(actor); }
    void Enter(CharacterActor& actor);
    Text Describe() const { return KindName() + kDescribeFormat + clipName; }

    Text clipName;
    int32_t durationTicks = 3;
    int32_t playMode = 1;
    ClipOptions options;
    bool randomize = false;
    int32_t clipValue = 100;
    int32_t clipValueMin = 100;
    int32_t clipValueMax = 100;
    bool flagLast = false;
    // The value the last Enter chose (what the animation component got).
    int32_t lastValue = 0;
};

// 3: turns the unit on left/right input within a window and plays the
// forward or the default action. The input word arrives by OnSignal.
class DirectionInputTest : public AbilityKind<DirectionInputTest>
{
public:
    static constexpr char16_t kKindName[] = u"DirectionInput";
    static constexpr int32_t kKindNumber = 3;
    static constexpr char16_t kForwardKey[] = u"Forward";
    static constexpr char16_t kDefaultKey[] = u"Default";

    void Serialize(KeyValueArchive& archive) override;
    void RescaleFrames() override
    {
        scaledWindowStart = ScaleFrames(windowStart);
        scaledWindowEnd = ScaleFrames(windowEnd);
    }
    void CollectActionNames(std::vector<Text>& names) const override;
    void OnSignal(CharacterActor& actor, int32_t word) override { OnInputWord(actor, word); }
    void OnInputWord(CharacterActor& actor, int32_t word);

    Text forwardAction;
    Text defaultAction;
    int32_t windowStart = -1;
    int32_t scaledWindowStart = -1;
    int32_t windowEnd = -1;
    int32_t scaledWindowEnd = -1;
};

// 4: a named button mapped to an input entry branches to an action.
class NamedButtonTest : public AbilityKind<NamedButtonTest>
{
public:
    static constexpr char16_t kKindName[] = u"NamedButton";
    static constexpr int32_t kKindNumber = 4;
    static constexpr int32_t kUnmappedEntry = 23;
    void Serialize(KeyValueArchive& archive) override;
    void RescaleFrames() override
    {
        scaledWindowStart = ScaleFrames(windowStart);
        scaledBranchFrame = ScaleFrames(branchFrame);
        scaledWindowEnd = ScaleFrames(windowEnd);
    }
    void CollectActionNames(std::vector<Text>& names) const override { AbilityBranch::AddName(names, actionName); }
    // The input entry of the button name.
    int32_t GetEntry() const;

    Text buttonName;
    Text actionName;
    int32_t windowStart = 0;
    int32_t scaledWindowStart = 0;
    int32_t branchFrame = -1;
    int32_t scaledBranchFrame = -1;
    int32_t windowEnd = -1;
    int32_t scaledWindowEnd = -1;
};

// 6: the unit's controller (gravity) flag, one value on enter, one on exit.
class UnitFlagStep : public AbilityKind<UnitFlagStep>
{
public:
    static constexpr char16_t kKindName[] = u"UnitFlag";
    static constexpr int32_t kKindNumber = 6;
    static Text TypeName() { return kKindName; }
    void Serialize(KeyValueArchive& archive) override;
    void OnEnter(CharacterActor& actor, int32_t) override;
    void OnLeave(CharacterActor& actor, int32_t) override;
    void Enter(Unit& unit);
    void Exit(Unit& unit);

    bool enterValue = true;
    bool exitValue = true;
};

// 7: a value pair and a flag for the unit's motion component.
class MotionPairHandler : public AbilityKind<MotionPairHandler>
{
public:
    static constexpr char16_t kKindName[] = u"MotionPair";
    static constexpr int32_t kKindNumber = 7;
    static Text TypeName() { return kKindName; }
    void Serialize(KeyValueArchive& archive) override;
    void OnEnter(CharacterActor& actor, int32_t) override;
    void Apply(Unit& unit);
    void ApplyFlag(Unit& unit);

    int32_t first = 100;
    int32_t second = 500;
    bool flag = false;
};

// 8: the unit moves toward its facing.
class FacingMoveHandler : public AbilityKind<FacingMoveHandler>
{
public:
    static constexpr char16_t kKindName[] = u"FacingMove";
    static constexpr int32_t kKindNumber = 8;
    static Text TypeName() { return kKindName; }
    void Serialize(KeyValueArchive& archive) override { AbilityData::Serialize(*this, archive); }
    void OnEnter(CharacterActor& actor, int32_t) override;
    void Apply(Unit& unit);
};

// 9: the unit's body state 2 while in the state, 0 after.
class BodyStateHandler : public AbilityKind<BodyStateHandler>
{
public:
    static constexpr char16_t kKindName[] = u"BodyState";
    static constexpr int32_t kKindNumber = 9;
    static Text TypeName() { return kKindName; }
    void Serialize(KeyValueArchive& archive) override { AbilityData::Serialize(*this, archive); }
    void OnEnter(CharacterActor& actor, int32_t) override;
    void OnLeave(CharacterActor& actor, int32_t) override;
    void Apply(Unit& unit);
    void Revert(Unit& unit);
};

// 10: the side must afford the named skill; entering uses it unless the
// test only checks.
class SkillCostTest : public AbilityKind<SkillCostTest>
{
public:
    static constexpr char16_t kKindName[] = u"SkillCost";
    static constexpr int32_t kKindNumber = kSkillCostKind;
    static constexpr char16_t kSkillKey[] = u"SkillName";
    static constexpr char16_t kCheckOnlyKey[] = u"CheckOnly";
    void Serialize(KeyValueArchive& archive) override;
    bool TryGetValue(int32_t& value) const override { return TryGetTableNumber(value); }
    bool TryGetTableNumber(int32_t& number) const;
    bool CanEnter(CharacterActor& actor, int32_t) override;
    void OnEnter(CharacterActor& actor, int32_t) override;
    bool Evaluate(Unit& unit) const;
    void Apply(Unit& unit) const;

    Text skillName;
    bool checkOnly = false;
};

// 11: plays one of its actions, drawn by weight with the simulation's
// random source.
class WeightedChoiceRecord : public AbilityKind<WeightedChoiceRecord>
{
public:
    static constexpr char16_t kKindName[] = u"WeightedAction";
    static constexpr int32_t kKindNumber = 11;
    static constexpr char16_t kVersionKey[] = u"Version";
    static constexpr char16_t kCountKey[] = u"Count";
    struct Entry
    {
        Text value;
        int32_t weight = 1;
    };
    static std::unique_ptr<WeightedChoiceRecord> Deserialize(NullableText text);
    void Serialize(KeyValueArchive& archive) override;
    void OnEnter(CharacterActor& actor, int32_t) override { PlayOn(actor); }
    // Empty when there is nothing to draw from.
    Text Pick() const;
    void PlayOn(CharacterActor& actor) const;
    void CollectValues(std::vector<Text>& names) const;
    void CollectActionNames(std::vector<Text>& names) const override { CollectValues(names); }

    std::vector<Entry> entries;
};

// 12: the follow-up action of a state and fifteen flags.
class KeyedFlagsHandler : public AbilityKind<KeyedFlagsHandler>
{
public:
    static constexpr char16_t kKindName[] = u"FollowUp";
    static constexpr int32_t kKindNumber = kFollowUpKind;
    static constexpr char16_t kKeyKey[] = u"Action";
    static Text TypeName() { return kKindName; }
    void Serialize(KeyValueArchive& archive) override;
    const Text* GetActionName() const override { return &key; }
    void CollectKeys(std::vector<Text>& keys) const { AbilityBranch::AddName(keys, key); }
    void CollectActionNames(std::vector<Text>& names) const override { CollectKeys(names); }

    std::array<bool, 15> flags{};
    Text key;
};

// 13: plays the action whose range holds the unit's value for a skill.
class SkillLevelActionTest : public AbilityKind<SkillLevelActionTest>
{
public:
    static constexpr char16_t kKindName[] = u"SkillLevelAction";
    static constexpr int32_t kKindNumber = 13;
    struct Range
    {
        int32_t minimum = 0;
        int32_t maximum = 0;
        Text action;
    };
    void Serialize(KeyValueArchive& archive) override;
    void OnEnter(CharacterActor& actor, int32_t) override;
    void CollectActionNames(std::vector<Text>& names) const override;

    Text skillId;
    std::vector<Range> ranges;
};

// The skill-level clip: the first entry whose [minimum, maximum] holds the
// unit's level of the skill names the clip played; its preload pass names
// every entry's clip.
using SkillLevelClipAction = SkillLevelActionTest;

// 14: plays the action named after the opposing unit's character.
class OpponentActionTest : public AbilityKind<OpponentActionTest>
{
public:
    static constexpr char16_t kKindName[] = u"OpponentAction";
    static constexpr int32_t kKindNumber = 14;
    static constexpr char16_t kPrefix[] = u"VS_";
    void Serialize(KeyValueArchive& archive) override { AbilityData::Serialize(*this, archive); }
    void OnEnter(CharacterActor& actor, int32_t) override;
};

// 15: tells the unit it entered the state.
class EnterNoticeTest : public AbilityKind<EnterNoticeTest>
{
public:
    static constexpr char16_t kKindName[] = u"EnterNotice";
    static constexpr int32_t kKindNumber = 15;
    void Serialize(KeyValueArchive& archive) override { AbilityData::Serialize(*this, archive); }
    void OnEnter(CharacterActor& actor, int32_t argument) override;
};

// 16: the unit's two limits replaced while in the state (restored to what
// entering found) and a third value applied.
class UnitLimitsStep : public AbilityKind<UnitLimitsStep>
{
public:
    static constexpr char16_t kKindName[] = u"UnitLimits";
    static constexpr int32_t kKindNumber = 16;
    static Text TypeName() { return kKindName; }
    void Serialize(KeyValueArchive& archive) override;
    void OnEnter(CharacterActor& actor, int32_t) override;
    void OnLeave(CharacterActor& actor, int32_t) override;
    void Enter(Unit& unit);
    void Exit(Unit& unit);

    int32_t valueC = 200;
    int32_t valueA = 6000;
    int32_t valueB = 2000;
    int32_t savedA = 0;
    int32_t savedB = 0;
};

// 17: the two extra buttons branch into one of two moves, by whether the
// pressed direction agrees with the primary unit's facing.
enum class DirectionBranchMode : int32_t
{
    Off = 0,
    Press = 1,
    Hold = 2,
    Release = 3
};

class DirectionBranchTest : public AbilityKind<DirectionBranchTest>
{
public:
    static constexpr char16_t kKindName[] = u"DirectionBranch";
    static constexpr int32_t kKindNumber = 17;
    static constexpr int32_t kButton21 = 0x200000;
    static constexpr int32_t kButton22 = 0x400000;
    static constexpr char16_t kNameAKey[] = u"NameA";
    static constexpr char16_t kNameBKey[] = u"NameB";
    static constexpr char16_t kModeKey[] = u"Mode";
    static constexpr char16_t kKeyCKey[] = u"KeyC";
    static constexpr char16_t kKeyDKey[] = u"KeyD";
    static constexpr char16_t kMoveFrameKey[] = u"MoveFrame";
    static constexpr const char16_t* kModeNames[4] = {u"Off", u"Press", u"Hold", u"Release"};

    static Text GetTypeNameStatic() { return kKindName; }
    void Serialize(KeyValueArchive& archive) override;
    void Resolve();
    void RescaleFrames() override { Resolve(); }
    Text Describe() const { return KindName() + u" " + nameA; }
    AbilityBranchingTestResult Test(CharacterActor& actor, int32_t mask) override;
    void OnInputEvents(CharacterActor& actor, const std::vector<int32_t>& events) override { OnInputEntries(actor, events); }
    void OnInputEntries(CharacterActor& actor, const std::vector<int32_t>& events);
    // The target search for an entry: the move chosen by button and facing,
    // found when its branch can be taken now.
    virtual bool FindTarget(CharacterActor& actor, int32_t button, Text& target, int32_t& extra);
    void CollectActionNames(std::vector<Text>& names) const override
    {
        AbilityBranch::AddName(names, nameA);
        AbilityBranch::AddName(names, nameB);
    }
    static Text ChooseName(CharacterActor* actor, bool isButton21);

    Text nameA = u"DashForward";
    Text nameB = u"DashBack";
    int32_t mode = 0;
    Text keyC;
    Text keyD;
    int32_t startFrame = 0;
    int32_t moveFrame = -1;
    int32_t endFrame = -1;
    int32_t scaledStart = 0;
    int32_t scaledMove = -1;
    int32_t scaledEnd = -1;
};

// The shared move names of the ability rules.
struct MoveNames
{
    static constexpr char16_t kFirst[] = u"StepForward";
    static constexpr char16_t kSecond[] = u"StepBack";
};

// 18: contributes the name of its enumerated value.
enum class AbilityNameValue : int32_t
{
    None = 0,
    Guard = 1,
    Counter = 2,
    Evade = 3,
    Taunt = 4
};

class EnumNameTest : public AbilityKind<EnumNameTest>
{
public:
    static constexpr char16_t kKindName[] = u"EnumName";
    static constexpr int32_t kKindNumber = 18;
    static constexpr char16_t kValueKey[] = u"Value";
    static Text GetTypeText() { return kKindName; }
    void Serialize(KeyValueArchive& archive) override;
    void CollectNames(std::vector<Text>& names) const;
    void CollectActionNames(std::vector<Text>& names) const override { CollectNames(names); }

    AbilityNameValue value = AbilityNameValue::None;
};

// 19: plays an action after a delay, on a named combat event or on the
// distance to the opponent.
struct CombatEventDetails
{
    Text name;
    Unit* unit = nullptr;
};

class TriggeredActionTest : public AbilityKind<TriggeredActionTest>
{
public:
    static constexpr char16_t kKindName[] = u"TriggeredAction";
    static constexpr int32_t kKindNumber = 19;
    static constexpr char16_t kDefaultAction[] = u"Triggered";
    static constexpr int32_t kEventKind = 3;
    enum Mode : int32_t
    {
        None = 0,
        Delayed = 1,
        OnEvent = 2,
        OnOpponentEvent = 3,
        OnDistance = 4
    };
    void Serialize(KeyValueArchive& archive) override;
    void CollectActionNames(std::vector<Text>& names) const override;
    void OnEnter(CharacterActor& actor, int32_t) override;
    void OnCombatEvent(CharacterActor& actor, int32_t kind, const void* details) override;
    void OnTick(CharacterActor& actor) override;
    Text ActionToPlay() const { return useCustomAction ? actionName : Text(kDefaultAction); }

    int32_t mode = 0;
    int32_t delay = 0;
    Text eventName;
    int32_t distanceThreshold = 0;
    bool fartherThan = false;
    Fixed threshold = Fixed::FromRaw(0);
    bool useCustomAction = false;
    Text actionName;

private:
    class PlayCallback final : public DelayedActionCallback
    {
    public:
        void Run() override;
        TriggeredActionTest* test = nullptr;
        CharacterActor* actor = nullptr;
    };
    std::vector<std::unique_ptr<PlayCallback>> callbacks_;
};

// 20: reports its enumerated value.
class EnumValueHandler : public AbilityKind<EnumValueHandler>
{
public:
    static constexpr char16_t kKindName[] = u"EnumValue";
    static constexpr int32_t kKindNumber = 20;
    static constexpr char16_t kValueKey[] = u"Value";
    static Text TypeName() { return kKindName; }
    void Serialize(KeyValueArchive& archive) override;
    bool TryGetValue(int32_t& out) const override
    {
        out = value;
        return true;
    }
    Text ToString() const { return KindName() + u" value=" + DecimalText(value); }

    int32_t value = 0;
};

// 21: a unit switch on while in the state, off after.
class UnitSwitchTest : public AbilityKind<UnitSwitchTest>
{
public:
    static constexpr char16_t kKindName[] = u"UnitSwitch";
    static constexpr int32_t kKindNumber = 21;
    void Serialize(KeyValueArchive& archive) override { AbilityData::Serialize(*this, archive); }
    void OnEnter(CharacterActor& actor, int32_t) override;
    void OnLeave(CharacterActor& actor, int32_t) override;
};

// 22: resets the actor's animation state on enter. Appended after the 21
// older kinds, so their numbers and keys stay what stored data holds.
class ActorResetAction : public AbilityKind<ActorResetAction>
{
public:
    static constexpr char16_t kKindName[] = u"ActorReset";
    static constexpr int32_t kKindNumber = 22;
    static Text TypeName() { return kKindName; }
    void Serialize(KeyValueArchive& archive) override { AbilityData::Serialize(*this, archive); }
    void OnEnter(CharacterActor& actor, int32_t argument) override;
};

// The small records that abilities hold as sub-records.
template <class R> struct KeyedRecord
{
    static R Deserialize(NullableText text)
    {
        R record;
        KeyValueArchive::Deserialize(text, record);
        return record;
    }
};
struct TextRecordA : KeyedRecord<TextRecordA>
{
    void Serialize(KeyValueArchive& archive) { KeyValueArchive::SerializeField(archive, u"Text", text); }
    Text text;
};
struct FlagRecordA : KeyedRecord<FlagRecordA>
{
    void Serialize(KeyValueArchive& archive) { KeyValueArchive::SerializeField(archive, u"Flag", flag); }
    bool flag = true;
};
struct TextMappedRecord : KeyedRecord<TextMappedRecord>
{
    static constexpr char16_t kOldKey[] = u"OldText";
    static constexpr const char16_t* kMapped[3] = {u"Front", u"Back", u"Both"};
    void Serialize(KeyValueArchive& archive);
    Text text;
    bool option = false;
};
struct FlagRecordB : KeyedRecord<FlagRecordB>
{
    void Serialize(KeyValueArchive& archive) { KeyValueArchive::SerializeField(archive, u"FlagB", flag); }
    bool flag = false;
};
struct FlagRecordC : KeyedRecord<FlagRecordC>
{
    void Serialize(KeyValueArchive& archive) { KeyValueArchive::SerializeField(archive, u"Flag", flag); }
    bool flag = true;
};
struct IntRecord : KeyedRecord<IntRecord>
{
    void Serialize(KeyValueArchive& archive) { KeyValueArchive::SerializeField(archive, u"Value", value); }
    int32_t value = 0;
};
struct ScaleRecord : KeyedRecord<ScaleRecord>
{
    void Serialize(KeyValueArchive& archive);
    int32_t intA = 100;
    int32_t intB = 100;
    Fixed fixedA = Fixed::FromRaw(100);
    Fixed fixedB = Fixed::FromRaw(100);
    int32_t intC = 0;
};
struct ColourRecord : KeyedRecord<ColourRecord>
{
    void Serialize(KeyValueArchive& archive);
    bool flag = false;
    int32_t value = 0;
    ZazavEngine::Color colour{0, 0, 0, 0};
};
struct EmptyRecord : KeyedRecord<EmptyRecord>
{
    void Serialize(KeyValueArchive&) {}
};

// Old data's floats: read in the C locale, whatever the device's culture.
struct OldFormatFloat
{
    // False (value untouched) when the key is absent or not a number.
    static bool Read(KeyValueArchive& archive, TextView key, float& value);
    // round(f * 100), half to even.
    static int32_t Hundredths(float f) { return Fixed::RoundToInt32(f * 100.0f); }
};

} // namespace zz::game
