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
#include <cstdint>
#include <memory>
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

// A condition a test's hooks wait for; its kinds come with the ability data.
class AbilityCondition
{
public:
    virtual ~AbilityCondition() = default;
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
    // A fresh copy of this prototype.
    virtual std::unique_ptr<AbilityBranchingTest> Clone() const = 0;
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

    bool Enabled = true;
    bool SecondFlag = true;

private:
    std::vector<std::shared_ptr<AbilityCondition>> conditions_;
};

// The base of the skill-button kinds: the frame their branch is taken at.
class SkillButtonTest : public AbilityBranchingTest
{
public:
    int32_t branchFrame = 0;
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
