#pragma once
// ActionSet: one character's actions as the action scripts describe them
// (named actions with timed events, test blocks and links, named groups,
// parameters, tags and the optional shape data). The parser fills it once,
// the cache indexes it, and afterwards it is read only.
//
// Ownership: the set owns its actions and groups (shared, so an actor may
// keep one it looked up); an action owns its links, tests and events; links
// and group members only refer to actions (weak: a removed action is never
// reached through a stale link). Texts compare ordinally.
//
// An action is also the action state an actor runs and that state's
// ability set: its tests are the abilities that can be taken while it is
// current, it has named child sets, ordered entries, text properties and
// keyed event handlers (the state's event actions), a tag and cross-set
// transitions, and it walks its tests on the state's life-cycle events.
//
// Aliases of another naming: ActionState = AbilitySet = ActionDef,
// ActionStateSet = ActionSet (its global transition lookup is FindTrigger,
// FillStateData is BuildClipMap).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/data/actions/AbilityTests.h"
#include "game/data/actions/DataObjects.h"

namespace zz::game
{

class ActionDef;
class ActionGroup;
class ActionShapeData;

// One timed event of an action; Data is built from KindName and
// ArgumentText through the data-object registry (null for an unknown kind).
class ActionEvent
{
public:
    ActionEvent() = default;
    ActionEvent(const ActionEvent& other);
    ActionEvent& operator=(const ActionEvent& other);
    ActionEvent(ActionEvent&&) = default;
    ActionEvent& operator=(ActionEvent&&) = default;

    Text KindName;
    std::optional<Text> ArgumentText; // nullopt: null
    int32_t Tick = 0;                 // simulation ticks
    DataObjectPtr Data;
};

class ActionLink
{
public:
    Text Trigger;
    ActionDef* GetTarget() const { return target_.lock().get(); }
    void SetTarget(const std::shared_ptr<ActionDef>& target) { target_ = target; }

private:
    std::weak_ptr<ActionDef> target_;
};

// A clip the actor's animation resolves; opaque here.
class ActionClipState;
// The actor side of the clip map: a clip state by clip name, or null.
class IActionClipSource
{
public:
    virtual ~IActionClipSource() = default;
    virtual ActionClipState* FindClipState(TextView clipName) = 0;
};
using ActionClipMap = std::unordered_map<int32_t, ActionClipState*>;

// A named child set of an ability set.
struct AbilitySetChild
{
    Text name;
    std::shared_ptr<ActionDef> set;
};

// One ordered entry: an order value, two texts and an object whose keyed
// text CaptureEntryTexts stores in objectText.
struct AbilitySetEntry
{
    int32_t order = 0;
    Text first;
    Text second;
    std::shared_ptr<DataObject> object;
    std::optional<Text> objectText;
};

// By order, then the first text, then the second (ordinal).
struct AbilityEntryComparer
{
    static const AbilityEntryComparer& Instance();
    int32_t Compare(const AbilitySetEntry& x, const AbilitySetEntry& y) const;
    bool operator()(const AbilitySetEntry& x, const AbilitySetEntry& y) const { return Compare(x, y) < 0; }
};

// A handler of a set's keyed event; a chained handler runs its
// predecessors first.
class AbilitySetEventHandler
{
public:
    using Function = std::function<void(CharacterActor& actor, DataObject* argument)>;
    AbilitySetEventHandler() = default;
    explicit AbilitySetEventHandler(Function function, std::shared_ptr<AbilitySetEventHandler> previous = nullptr)
        : function_(std::move(function)), previous_(std::move(previous))
    {
    }
    void Invoke(CharacterActor& actor, DataObject* argument) const;

private:
    Function function_;
    std::shared_ptr<AbilitySetEventHandler> previous_;
};

struct AbilitySetEventEntry
{
    std::shared_ptr<AbilitySetEventHandler> handler;
    std::shared_ptr<DataObject> argument;
};

class ActionDef : public std::enable_shared_from_this<ActionDef>
{
public:
    struct PairValue
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    ActionDef();
    explicit ActionDef(TextView name);
    virtual ~ActionDef();
    ActionDef(const ActionDef&) = delete;
    ActionDef& operator=(const ActionDef&) = delete;

    Text Name;
    PairValue Pair;
    bool FlagA = false;
    bool FlagB = false;

    int16_t GetNumber() const { return number_; }
    const std::shared_ptr<ActionGroup>& GetGroup() const { return group_; }
    void SetGroup(std::shared_ptr<ActionGroup> group) { group_ = std::move(group); }
    int32_t GetResolvedValue() const { return resolvedValue_; }

    const std::vector<std::shared_ptr<ActionLink>>& Links() const { return links_; }
    const std::vector<std::shared_ptr<ActionLink>>& SelfLinks() const { return selfLinks_; }
    const std::vector<std::shared_ptr<AbilityBranchingTest>>& Tests() const { return tests_; }
    const std::vector<ActionEvent>& Events() const { return events_; }
    std::vector<ActionEvent>& MutableEvents() { return events_; }
    // Trigger text to target action name, for links whose target was not
    // defined when the link was read.
    const std::unordered_map<Text, Text>& PendingLinks() const { return pendingLinks_; }

    // Append unless already present.
    void AddLink(std::shared_ptr<ActionLink> link);
    void AddSelfLink(std::shared_ptr<ActionLink> link);
    void AddTest(std::shared_ptr<AbilityBranchingTest> test);
    void AddEvent(ActionEvent event);
    // The first record of a trigger wins.
    void RecordPendingLink(TextView trigger, TextView targetName);
    // Each event's ArgumentText = the canonical text of its Data.
    void RewriteEventTexts();
    // By Tick, then KindName, then ArgumentText (null first); stable.
    void SortEvents();
    // The first test that reports a value gives it; 0 when none.
    void ResolveValue();
    // The clip state of the first test of the clip kind, as the actor
    // resolves its clip name; null when there is none.
    ActionClipState* FindClip(IActionClipSource& actor) const;

    static bool EventLess(const ActionEvent& a, const ActionEvent& b);

    // ---- The action state ----

    // The state's tag, absent without a data record.
    std::optional<Text> Tag;
    // Event name to the name of a state in the other set of the actor.
    const std::vector<std::pair<Text, Text>>& CrossSetTransitions() const { return crossSetTransitions; }
    // The first pair of an event name wins.
    void AddCrossSetTransition(TextView eventName, TextView targetName);
    // The per-fighter runtime data this state makes for an actor: the
    // combat layer installs its maker; none without one.
    using StateDataMaker = std::shared_ptr<void> (*)(const ActionDef& state, CharacterActor& actor);
    static inline StateDataMaker stateDataMaker = nullptr;
    virtual std::shared_ptr<void> CreateStateData(CharacterActor& actor) const
    {
        return stateDataMaker != nullptr ? stateDataMaker(*this, actor) : nullptr;
    }

    // Every runnable test is asked; the first refusal refuses.
    bool CanEnter(CharacterActor& actor, int32_t argument);
    // The runnable tests' enter (leave) hooks, the whole list.
    virtual void Enter(CharacterActor& actor, int32_t argument);
    virtual void Leave(CharacterActor& actor, int32_t argument);
    // The tick, signal, input, value and combat-event walks: each stops as
    // soon as the actor's current state is no longer this one. Actor is the
    // actor's class (it answers GetAbilitySet).
    template <class Actor> void TickTests(Actor& actor)
    {
        Walk(actor, [&](AbilityBranchingTest& t) { t.OnTick(actor); });
    }
    template <class Actor> void SignalTests(Actor& actor, int32_t value)
    {
        Walk(actor, [&](AbilityBranchingTest& t) { t.OnSignal(actor, value); });
    }
    template <class Actor> void InputTests(Actor& actor, const std::vector<int32_t>& events)
    {
        Walk(actor, [&](AbilityBranchingTest& t) { t.OnInputEvents(actor, events); });
    }
    template <class Actor> void ValueTests(Actor& actor, int32_t value)
    {
        Walk(actor, [&](AbilityBranchingTest& t) { t.OnValue(actor, value); });
    }
    template <class Actor> void CombatEventTests(Actor& actor, int32_t kind, const void* details)
    {
        Walk(actor, [&](AbilityBranchingTest& t) { t.OnCombatEvent(actor, kind, details); });
    }

    // ---- The ability set ----

    int16_t GetSerial() const { return number_; }
    int32_t GetCurrentId() const { return resolvedValue_; }
    const std::vector<AbilitySetChild>& GetChildren() const { return children_; }
    const std::vector<std::shared_ptr<void>>& GetSecondList() const { return secondList_; }
    const std::vector<std::shared_ptr<AbilityBranchingTest>>& GetAbilities() const { return tests_; }
    const std::vector<AbilitySetEntry>& GetEntries() const { return entries_; }
    std::vector<AbilitySetEntry>& GetEntries() { return entries_; }
    const std::unordered_map<Text, Text, TextHash, std::equal_to<>>& GetProperties() const { return properties_; }

    // The first value of a key stays.
    void SetProperty(TextView key, TextView value);
    void RemoveProperty(TextView key);
    // Empty for a null or unknown key.
    const Text& GetProperty(NullableText key) const;

    // Added unless a child with that set is present; removing also removes
    // the property named after the child.
    void AddChild(const AbilitySetChild& child);
    bool RemoveChild(const ActionDef* childSet);
    // One place towards the front (up) or the back; nothing at either end.
    void MoveChild(const ActionDef* childSet, bool up);
    bool FindChild(TextView name, AbilitySetChild& child) const;

    void AddToSecondList(std::shared_ptr<void> item);
    bool RemoveFromSecondList(const void* item);

    void AddAbility(std::shared_ptr<AbilityBranchingTest> ability) { AddTest(std::move(ability)); }
    bool RemoveAbility(const AbilityBranchingTest* ability);
    void MoveAbility(const AbilityBranchingTest* ability, bool up);
    AbilityBranchingTest* FindAbilityOfType(const std::type_info& type) const;
    template <class T> T* FindAbilityOfType() const { return static_cast<T*>(FindAbilityOfType(typeid(T))); }
    // The first ability that reports an id sets the current id (0 when none).
    void SelectActive() { ResolveValue(); }

    AbilitySetEntry& AddEntry(AbilitySetEntry entry);
    // The first entry with these order and texts.
    bool RemoveEntry(int32_t order, TextView first, TextView second);
    void SortEntries();
    void CaptureEntryTexts();

    // False as soon as a runnable ability refuses.
    bool CanAll(CharacterActor& actor, int32_t argument) { return CanEnter(actor, argument); }

    // The set's own values (name, pair, flags, tag) through the keyed text.
    virtual void Serialize(KeyValueArchive& archive);
    // A fresh set of the same kind.
    virtual std::shared_ptr<ActionDef> CreateNew() const { return std::make_shared<ActionDef>(); }
    // A new set of the same kind with this one's values, copied through
    // their keyed text (lists, entries and handlers are not copied).
    std::shared_ptr<ActionDef> CloneByText();

    void AddEventHandler(TextView key, AbilitySetEventEntry entry);
    // Every entry of the key in order; entries appended meanwhile run too.
    // False for an unknown key.
    bool FireEvent(CharacterActor& actor, TextView key);

private:
    template <class Actor, class F> void Walk(Actor& actor, F&& call)
    {
        for (size_t i = 0; i < tests_.size(); ++i)
        {
            if (actor.GetAbilitySet() != this)
                return;
            AbilityBranchingTest& test = *tests_[i];
            if (test.CanRun(actor))
                call(test);
        }
    }

    std::vector<std::pair<Text, Text>> crossSetTransitions;
    std::vector<AbilitySetChild> children_;
    std::vector<std::shared_ptr<void>> secondList_;
    std::vector<AbilitySetEntry> entries_;
    std::unordered_map<Text, Text, TextHash, std::equal_to<>> properties_;
    std::vector<std::pair<Text, std::vector<AbilitySetEventEntry>>> eventActions;

    std::shared_ptr<ActionGroup> group_;
    int32_t resolvedValue_ = 0;
    int16_t number_ = -1;
    std::vector<std::shared_ptr<ActionLink>> links_;
    std::vector<std::shared_ptr<ActionLink>> selfLinks_;
    std::vector<std::shared_ptr<AbilityBranchingTest>> tests_;
    std::vector<ActionEvent> events_;
    std::unordered_map<Text, Text> pendingLinks_;
};

// Ordinal order of the members' names.
struct AbilityNameComparer
{
    static const AbilityNameComparer& Instance();
    bool operator()(const ActionDef* x, const ActionDef* y) const;
};

// A named group of actions (also AbilityEntryGroup).
class ActionGroup
{
public:
    ActionGroup() = default;
    explicit ActionGroup(TextView name) : Name(name) {}

    Text Name;
    bool Flag = true;

    // Sets the action's group, appends it and keeps the members in name order.
    static void AddMember(const std::shared_ptr<ActionGroup>& group, const std::shared_ptr<ActionDef>& action);
    bool RemoveMember(const ActionDef* action);
    // The live members in name order.
    std::vector<ActionDef*> Members() const;

private:
    std::vector<std::weak_ptr<ActionDef>> members_;
};

// A named number the character's scripts set; TextNumber and TextFlag are
// read off its text value.
class ActionParameter
{
public:
    ActionParameter() = default;
    explicit ActionParameter(TextView name) : Name(name) {}

    Text Name;
    int32_t Value = 15;
    int32_t Second = 1;
    const Text& GetText() const { return text_; }
    // Also sets TextNumber (the leading decimal integer, 0 when none) and
    // TextFlag (the text is "true").
    void SetText(TextView text);
    int32_t TextNumber = 0;
    bool TextFlag = false;

private:
    Text text_;
};

class ActionTag
{
public:
    ActionTag() = default;
    explicit ActionTag(TextView name) : Name(name) {}
    Text Name;
};

class ActionSet
{
public:
    ActionSet();
    ~ActionSet();

    std::optional<Text> Name; // set by the loader
    // Entries an actor adds to its own shared list (default set first).
    std::vector<std::shared_ptr<void>> SharedEntries;

    const std::vector<std::shared_ptr<ActionDef>>& Actions() const { return actions_; }
    const std::vector<std::shared_ptr<ActionGroup>>& ActionGroups() const { return groups_; }
    const std::vector<std::shared_ptr<ActionParameter>>& ActionParameters() const { return parameters_; }
    const std::vector<std::shared_ptr<ActionTag>>& ActionTags() const { return tags_; }
    const std::shared_ptr<ActionShapeData>& ShapeData() const { return shapeData_; }
    const std::shared_ptr<ActionShapeData>& GetShapeData() const { return shapeData_; }
    void SetShapeData(std::shared_ptr<ActionShapeData> data) { shapeData_ = std::move(data); }

    // Inserted in name order (after the equal names already there).
    void AddAction(std::shared_ptr<ActionDef> action);
    // False when the action is not in the list; otherwise it leaves its
    // group and the list.
    bool RemoveAction(const ActionDef* action);
    bool ContainsAction(const ActionDef* action) const;
    // The first action in list order of that name, or null.
    ActionDef* FindAction(TextView name) const;
    std::shared_ptr<ActionDef> FindActionShared(TextView name) const;

    // A new group of that name, appended (no duplicate check).
    std::shared_ptr<ActionGroup> AddGroup(TextView name);
    // The members keep their group reference.
    bool RemoveGroup(const ActionGroup* group);
    std::shared_ptr<ActionGroup> FindGroup(TextView name) const;

    void AddParameter(std::shared_ptr<ActionParameter> parameter);
    bool RemoveParameter(const ActionParameter* parameter);
    void AddTag(std::shared_ptr<ActionTag> tag);
    bool RemoveTag(const ActionTag* tag);

    using TriggerMap = std::unordered_map<Text, std::shared_ptr<ActionLink>, TextHash, std::equal_to<>>;
    // Trigger text to the first self link with that text, across the
    // actions in list order. Keyed by the text itself, so texts whose hash
    // codes collide keep slots of their own.
    void BuildTriggerIndex();
    // The character layer (CharacterActor) asks with an action's name, its
    // override set first, then its default set.
    ActionLink* FindTrigger(TextView trigger) const;
    const TriggerMap& TriggerIndex() const { return triggerIndex_; }
    size_t TriggerCount() const { return triggerIndex_.size(); }
    // Every action computes its resolved value from its tests.
    void ResolveActions();
    // Action number to the clip state the action finds on the actor; a key
    // already present keeps its value.
    void BuildClipMap(IActionClipSource& actor, ActionClipMap& map) const;

private:
    std::vector<std::shared_ptr<ActionDef>> actions_;
    std::vector<std::shared_ptr<ActionGroup>> groups_;
    std::vector<std::shared_ptr<ActionParameter>> parameters_;
    std::vector<std::shared_ptr<ActionTag>> tags_;
    TriggerMap triggerIndex_;
    std::shared_ptr<ActionShapeData> shapeData_;
};

using ActionState = ActionDef;
using AbilityEntryGroup = ActionGroup;
using AbilitySet = ActionDef;
using ActionStateSet = ActionSet;

} // namespace zz::game
