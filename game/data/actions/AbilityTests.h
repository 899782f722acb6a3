#pragma once
// What the action scripts need of the ability test kinds: a test block is
// made by type name from a registry of prototypes, reads its fields from a
// keyed archive, and carries an enabled flag and a second flag (both true
// when built). The kinds themselves belong to the combat code and register
// their prototypes here; an unknown type name makes nothing.
//
// A test is also one ability of its action state: the state calls its hooks
// on the state's life-cycle events, only while the test can run (enabled and
// every condition holding), and asks Test when a button is pressed.
#include <algorithm>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/network/encoding/KernelText.h"

namespace zz::game
{

class KeyValueArchive;
class CharacterActor;
class Unit;

// What a branching test answers for a button; the empty result has every
// flag false and no target or performer.
struct AbilityBranchingTestResult
{
    AbilityBranchingTestResult() = default;
    // The two answers a team's slots keep.
    AbilityBranchingTestResult(bool ready, bool affordable) : ready(ready), affordable(affordable) {}

    bool matched = false;
    bool ready = false;
    Text target;
    bool affordable = false;
    Unit* performer = nullptr;
};

// A condition a test's hooks wait for; its kinds come with the ability data
// and are made by kind name from AbilityConditionRegistry.
class AbilityCondition
{
public:
    virtual ~AbilityCondition() = default;
    // Written before the condition's fields; empty for a kind without one.
    virtual Text GetKindName() const { return {}; }
    virtual std::shared_ptr<AbilityCondition> CreateNew() const { return nullptr; }
    // The fields under prefix + each field's own key.
    virtual void Serialize(TextView prefix, KeyValueArchive& archive) { (void)prefix, (void)archive; }
    virtual bool Check(CharacterActor& actor) = 0;
};

class AbilityBranchingTest
{
public:
    // The kind numbers the actor asks for.
    static constexpr int32_t kSkillCostKind = 10;
    static constexpr int32_t kFollowUpKind = 12;

    virtual ~AbilityBranchingTest() = default;

    // The registry's key, e.g. "RangeTest".
    virtual Text GetTypeName() const = 0;
    // A copy sharing nothing with this test (the kinds copy through their
    // keyed text).
    virtual std::unique_ptr<AbilityBranchingTest> Clone() const = 0;
    // A fresh default instance of the same kind; a copy for kinds that do
    // not say otherwise.
    virtual std::unique_ptr<AbilityBranchingTest> CreateNew() const { return Clone(); }
    Text GetKindName() const { return GetTypeName(); }
    Text KindName() const { return GetTypeName(); }
    // Kinds that name actions add each name unless already present.
    virtual void CollectActionNames(std::vector<Text>& names) const { (void)names; }
    // Kinds with frame windows recompute their scaled copies.
    virtual void RescaleFrames() {}
    bool RescaleAndGetValue(int32_t& value)
    {
        RescaleFrames();
        return TryGetValue(value);
    }
    // Two-way keyed serialisation of the kind's fields.
    virtual void Serialize(KeyValueArchive& archive) { (void)archive; }
    // The value the test reports to its action, when it reports one.
    virtual bool TryGetValue(int32_t& value) const
    {
        (void)value;
        return false;
    }
    // The clip a test of the clip kind names; null for other kinds.
    virtual const Text* GetClipName() const { return nullptr; }
    // The name text of a test whose exact kind is NamedTest (the kind that
    // carries a name text); null for every other kind.
    virtual const Text* GetNamedTestName() const { return nullptr; }

    // The kind's number in the registry's order; 0 for the base.
    virtual int32_t GetKindNumber() const { return 0; }
    // The follow-up action a test of the follow-up kind names; null otherwise.
    virtual const Text* GetActionName() const { return nullptr; }
    // Hooks, in the order the state walks them.
    virtual bool CanEnter(CharacterActor& actor, int32_t argument)
    {
        (void)actor, (void)argument;
        return true;
    }
    virtual void OnEnter(CharacterActor& actor, int32_t argument) { (void)actor, (void)argument; }
    virtual void OnLeave(CharacterActor& actor, int32_t argument) { (void)actor, (void)argument; }
    virtual void OnTick(CharacterActor& actor) { (void)actor; }
    virtual void OnSignal(CharacterActor& actor, int32_t value) { (void)actor, (void)value; }
    virtual void OnInputEvents(CharacterActor& actor, const std::vector<int32_t>& events)
    {
        (void)actor, (void)events;
    }
    virtual AbilityBranchingTestResult Test(CharacterActor& actor, int32_t button)
    {
        (void)actor, (void)button;
        return {};
    }
    virtual void OnValue(CharacterActor& actor, int32_t value) { (void)actor, (void)value; }
    virtual void OnCombatEvent(CharacterActor& actor, int32_t kind, const void* details)
    {
        (void)actor, (void)kind, (void)details;
    }

    // Enabled and every condition holding (no conditions: enabled only).
    bool CanRun(CharacterActor& actor) const
    {
        if (!Enabled)
            return false;
        for (const auto& c : conditions_)
            if (!c->Check(actor))
                return false;
        return true;
    }
    void AddCondition(std::shared_ptr<AbilityCondition> condition)
    {
        if (condition && std::find(conditions_.begin(), conditions_.end(), condition) == conditions_.end())
            conditions_.push_back(std::move(condition));
    }
    bool RemoveCondition(const AbilityCondition* condition)
    {
        auto it = std::find_if(conditions_.begin(), conditions_.end(),
                               [&](const auto& c) { return c.get() == condition; });
        if (it == conditions_.end())
            return false;
        conditions_.erase(it);
        return true;
    }
    const std::vector<std::shared_ptr<AbilityCondition>>& Conditions() const { return conditions_; }
    // Absent and empty are one: the list read from data replaces the old.
    void SetConditions(std::vector<std::shared_ptr<AbilityCondition>> conditions) { conditions_ = std::move(conditions); }
    bool HasConditions() const { return !conditions_.empty(); }

    // The playback speed in percent that frame windows are scaled by.
    static inline float PlaybackSpeedPercent = 100.0f;
    static void SetPlaybackSpeed(int32_t percent) { PlaybackSpeedPercent = static_cast<float>(percent); }
    // Single precision, truncated toward zero: at 200 a window halves.
    static int32_t ScaleFrames(int32_t frames)
    {
        return static_cast<int32_t>(static_cast<float>(frames) / (PlaybackSpeedPercent / 100.0f));
    }

    bool Enabled = true;
    // Set only by the action scripts' loader; not part of the keyed text.
    bool loaderFlag = true;

private:
    std::vector<std::shared_ptr<AbilityCondition>> conditions_;
};

// The archive form every test shares: the enabled flag, then the counted
// conditions (kind name under "Cond<i>", the fields under that prefix).
struct AbilityData
{
    static constexpr char16_t kEnabledKey[] = u"Enabled";
    static constexpr char16_t kCountKey[] = u"CondCount";
    static constexpr char16_t kConditionPrefix[] = u"Cond";
    // The frame window keys and the frame-unit marker the window kinds share.
    static constexpr char16_t kWindowStartKey[] = u"Start";
    static constexpr char16_t kBranchFrameKey[] = u"Branch";
    static constexpr char16_t kWindowEndKey[] = u"End";
    static constexpr char16_t kFrameMarkerKey[] = u"FrameUnits";

    static void Serialize(AbilityBranchingTest& test, KeyValueArchive& archive);
    // A new test of the same kind read back from this one's keyed text.
    static std::unique_ptr<AbilityBranchingTest> CloneThroughArchive(const AbilityBranchingTest& test);
    // Writes true; reading data without it doubles the frames (older data
    // counted in half steps); -1 stays -1.
    static void SerializeFrameMarker(KeyValueArchive& archive, std::initializer_list<int32_t*> frames);
};

// Condition kinds by name.
class AbilityConditionRegistry
{
public:
    // Under the prototype's kind name; a name present keeps its first.
    static void Register(std::shared_ptr<AbilityCondition> prototype);
    // A fresh condition, or null for an unknown or empty name.
    static std::shared_ptr<AbilityCondition> Create(TextView kindName);
    static void Clear();
};

// Branches on the skill buttons and the special button within a window of
// frames of the current clip. The decisions belong to the combat code,
// which installs them (Behaviour); without them the test never matches.
class SkillButtonTest;
struct SkillButtonBehaviour
{
    AbilityBranchingTestResult (*test)(SkillButtonTest& self, CharacterActor& actor, int32_t button) = nullptr;
    void (*inputEvents)(SkillButtonTest& self, CharacterActor& actor, const std::vector<int32_t>& events) = nullptr;
};

class SkillButtonTest : public AbilityBranchingTest
{
public:
    static constexpr char16_t kKindName[] = u"SkillButton";
    static constexpr int32_t kKindNumber = 5;

    using Behaviour = SkillButtonBehaviour;
    static inline Behaviour behaviour{};

    Text GetTypeName() const override { return kKindName; }
    int32_t GetKindNumber() const override { return kKindNumber; }
    std::unique_ptr<AbilityBranchingTest> Clone() const override;
    std::unique_ptr<AbilityBranchingTest> CreateNew() const override { return std::make_unique<SkillButtonTest>(); }
    void Serialize(KeyValueArchive& archive) override;
    void RescaleFrames() override
    {
        scaledWindowStart = ScaleFrames(windowStart);
        scaledBranchFrame = ScaleFrames(branchFrame);
        scaledWindowEnd = ScaleFrames(windowEnd);
    }
    AbilityBranchingTestResult Test(CharacterActor& actor, int32_t button) override
    {
        return behaviour.test != nullptr ? behaviour.test(*this, actor, button) : AbilityBranchingTestResult{};
    }
    void OnInputEvents(CharacterActor& actor, const std::vector<int32_t>& events) override
    {
        if (behaviour.inputEvents != nullptr)
            behaviour.inputEvents(*this, actor, events);
    }

    int32_t windowStart = 0;
    int32_t scaledWindowStart = 0;
    // -1: the branch is taken at once.
    int32_t branchFrame = -1;
    int32_t scaledBranchFrame = -1;
    // -1: the window stays open.
    int32_t windowEnd = -1;
    int32_t scaledWindowEnd = -1;
};

class AbilityTestRegistry
{
public:
    // Under the prototype's type name; a name already present keeps its
    // first prototype.
    static void Register(std::unique_ptr<AbilityBranchingTest> prototype);
    // A fresh copy of the prototype of that name, or null.
    static std::shared_ptr<AbilityBranchingTest> Create(TextView typeName);
    static void Unregister(TextView typeName);
    static void Clear();
};

} // namespace zz::game
