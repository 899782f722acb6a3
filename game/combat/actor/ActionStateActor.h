#pragma once
// ActionStateActor: the fighter's CharacterActor, the component that runs
// its action-state machine. It holds a default and an optional override
// state set (action sets of the action scripts), the current state, and
// what decides the next one: transitions by event name (the sets' global
// transitions while allowed, the current state's own transitions, the
// cross-set transitions), name aliases, a pending action due at a frame of
// the current clip and delayed actions counted in ticks. It is the event
// listener of the fighter's animation player: clip events reach
// TriggerTransition.
//
// Everything a snapshot needs sits in the unit's ActorStateRecord (ids and
// name hashes) or in the three tracked lists; RestoreReferences turns the
// ids and hashes back into the state and the pending name.
//
// Main thread only. Hooks, listeners and callbacks run inside the operation
// that triggers them and may change the actor again; every walk re-reads
// its list's count.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/combat/actor/ActorAnimation.h"
#include "game/combat/actor/ActorHooks.h"
#include "game/combat/actor/AnimationPlayerPort.h"
#include "game/combat/animation/AnimationEvents.h"
#include "game/data/actions/ActionSet.h"
#include "game/data/actions/ActionSetCache.h"
#include "game/shared/pool/SnapshotList.h"
#include "game/simulation/units/UnitCompanions.h"

namespace zz::game
{

class Unit;

// What the actor loads a state set from: the set's asset (or its texts)
// and the clips the set needs.
struct ActionStateSetReference
{
    // Null: the reference has no clip list. A null entry: a missing clip.
    std::optional<std::vector<std::optional<Text>>> clips;
    ActionSetAsset* asset = nullptr;
    // Used when there is no engine asset.
    std::optional<ActionSetSource> source;

    std::string AssetName() const;
};

// Cross-set transitions: state of one set -> event name -> state of the other.
using CrossSetTable = std::unordered_map<const ActionDef*, std::unordered_map<Text, ActionDef*, TextHash, std::equal_to<>>>;

class ActionStateActor : public CharacterActor, public AnimationEventListener
{
public:
    // The tags that classify a state's kind (literals of the combat data).
    static constexpr const char16_t* kKind1Prefixes[4] = {u"Attack", u"Skill", u"Special", u"Throw"};
    static constexpr char16_t kChainTag[] = u"Neutral";
    static constexpr char16_t kKind3Tag[] = u"Guard";
    static constexpr char16_t kKind4Tag[] = u"Hurt";
    static constexpr char16_t kKind5Tag[] = u"Down";
    // The state a fighter enters after handing over to a teammate.
    static constexpr char16_t kHandOverState[] = u"HandOver";
    // ActorEvent members by number, as transition names.
    static constexpr const char16_t* kActorEventNames[5] = {u"None", u"TimerEnded", u"Signal", u"SignalWhileTimed",
                                                            u"FollowUp"};
    static constexpr int32_t kFollowUpEvent = 4;

    ActionStateActor();
    ~ActionStateActor() override;

    // Set-up.
    void Awake();
    // For a fighter put together without the engine's component lookup.
    void Bind(Unit* unit, IActorAnimation* player);
    bool SetStateSets(const ActionStateSetReference* defaultReference, const ActionStateSetReference* overrideReference);
    std::shared_ptr<ActionSet> LoadStateSet(const ActionStateSetReference* reference);
    void InitTransitions() override;
    void ReleaseStateSets();

    // Access.
    Unit* GetUnit() const { return unit_; }
    void SetUnit(Unit* unit);
    IActorAnimation* GetPlayer() const { return player_; }
    ActionSet* GetDefaultSet() const { return defaultSet.get(); }
    ActionSet* GetOverrideSet() const { return overrideSet.get(); }
    const std::vector<std::shared_ptr<void>>& GetSharedEntries() const { return sharedEntries; }
    ActionDef* GetAbilitySet() const override { return current_; }
    ActionDef* GetCurrentState() const { return current_; }
    const ActionLink* GetLastTransition() const { return lastTransition; }
    Text GetActiveSetName() const;
    Text GetOverrideSetName() const;
    const Text& GetPendingName() const { return pendingName_; }
    int32_t GetCurrentFrame() const;
    std::shared_ptr<void> GetStateData(const ActionDef* state) const;
    int32_t GetKind() const override { return record != nullptr ? record->kind : 0; }
    bool IsKind1() const { return GetKind() == 1; }
    bool IsKind2() const { return GetKind() == 2; }
    bool IsKind3() const { return GetKind() == 3; }
    bool IsKind4() const { return GetKind() == 4; }
    bool IsKind5() const { return GetKind() == 5; }
    bool HasPending() const { return record != nullptr && record->triggerFrame != -1; }
    bool HasScheduledAction() const override { return HasPending(); }
    ActorStateRecord* GetRecord() const { return record; }

    // State changes.
    bool PlayClip(TextView name);
    void PlayClip(const std::string& name) override;
    bool HasState(const std::string* name) const override;
    bool TriggerTransition(TextView name, int32_t argument) override;
    void TriggerEvent(int32_t member) override;
    // The player's events it does not handle itself.
    void OnAnimationEvent(TextView name, DataObject* argument) override;
    bool TakeTransition(ActionLink& transition, int32_t argument);
    bool EnterState(ActionDef* state, int32_t argument);
    ActionDef* ResolveTransition(ActionDef* fromState, TextView name) const;
    ActionDef* FindState(TextView name) const;
    ActionDef* CrossSetTransition(const ActionDef* state, TextView name) const;
    std::vector<ActionDef*> GetStateChain(TextView name) const;
    std::vector<const ActorState*> GetStateChain(const std::string& name) override;
    void SetAllowGlobalTransitions(bool allow) override;
    bool GetAllowGlobalTransitions() const { return record == nullptr || record->allowGlobalTransitions != 0; }
    // Kind of the state: see the tags above.
    void ClassifyKind(const ActionDef* state);
    struct KindTags
    {
        const char16_t* const* prefixes; // four
        const char16_t* chain;
        const char16_t* kind3;
        const char16_t* kind4;
        const char16_t* kind5;
    };
    static constexpr KindTags kKindTags{kKind1Prefixes, kChainTag, kKind3Tag, kKind4Tag, kKind5Tag};
    // The prefixes are tested first, then kind 3, the chain tag (2), 4, 5.
    static int32_t KindOfTag(const std::optional<Text>& tag, const KindTags& tags = kKindTags);

    // Pending and delayed actions.
    void SetPending(Unit* target, int32_t frame, TextView name, bool entersByName);
    void ClearPending();
    Unit* GetTarget() const;
    void SetTarget(Unit* unit);
    void RequestAction(Unit* target, TextView name, bool entersByName, int32_t argument);
    void RequestAtEnd(TextView name);
    void RequestAtEnd(const std::string& name) override;
    void ScheduleFromTest(TextView name);
    void Tick();
    DelayedAction* AddDelayedAction(int32_t ticks, DelayedActionCallback* callback);
    void ClearDelayedActions() override;
    const std::vector<DelayedAction*>& GetPendingDelayed() const { return pendingDelayed; }
    const std::vector<DelayedAction*>& GetFinishedDelayed() const { return finishedDelayed; }

    // Per tick and forwarding to the current state's tests.
    void TickWithTests() override;
    void Signal(int32_t value) override;
    void ReceiveInput(const std::vector<int32_t>& events) override;
    void NotifyValue(int32_t value);
    void CombatEvent(int32_t kind, const void* details);
    void OnHit(int32_t code, script::Object* source) override;
    AbilityBranchingTestResult EvaluateBranchingTests(int32_t button) override;
    void PlayInCurrentState(TextView clipName, int32_t loopLimit, int32_t mask, bool keepIfCurrent,
                            int32_t fadeTicks = 0);
    void StopAnimation();
    // The actor's animation state back to no clip (the reset the intro and
    // the reset action run).
    void Reset();

    // Hooks and aliases.
    void AddStartListener(ActionStartListener* listener);
    void RemoveStartListener(ActionStartListener* listener);
    void AddEndHook(ActionEndHook* hook) override;
    void RemoveEndHook(ActionEndHook* hook) override;
    void DetachStartListeners() override;
    void ClearHookLists() override;
    void SetAlias(TextView requested, TextView substitute);
    const SnapshotList<StateNameAlias*>& GetAliases() const { return aliases_; }
    const SnapshotList<ActionStartListener*>& GetStartListeners() const { return startListeners; }
    const SnapshotList<ActionEndHook*>& GetEndHooks() const { return endHooks; }
    static void PrewarmAliasPool(int32_t count) { StateNameAlias::Prewarm(count); }

    // Snapshots and debugging.
    void WriteState(GameBinaryWriter& writer) const override;
    void ReadState(GameBinaryReader& reader) override;
    void RestoreReferences() override;
    void Dump(std::string& text, int32_t depth) const;

    // The unit's side of a state change and a pending action; the unit's
    // timed switches fill the two callbacks.
    virtual void ResetUnitActionState();
    std::function<void(ActionStateActor&)> stateEnteredCallback;
    std::function<void(ActionStateActor&, Unit* target)> pendingCallback;

    // Errors and warnings of set-up (tests capture them).
    using LogSink = void (*)(bool error, const std::string& message);
    static void SetLogSink(LogSink sink);

private:
    TextView Substitute(TextView name) const;
    ActionLink* GlobalTransition(TextView name) const;
    static ActionLink* OwnTransition(const ActionDef& state, TextView name);
    std::string ActorName() const;
    void Log(bool error, const std::string& message) const;

    Unit* unit_ = nullptr;
    IActorAnimation* player_ = nullptr;
    std::unique_ptr<AnimationPlayerPort> ownPort_;
    std::shared_ptr<ActionSet> defaultSet;
    std::shared_ptr<ActionSet> overrideSet;
    CrossSetTable crossDefaultToOverride;
    CrossSetTable crossOverrideToDefault;
    std::unordered_map<int32_t, std::shared_ptr<void>> stateData;
    std::vector<std::shared_ptr<void>> sharedEntries;
    ActionDef* current_ = nullptr;
    ActionLink* lastTransition = nullptr;
    std::vector<DelayedAction*> pendingDelayed;
    std::vector<DelayedAction*> finishedDelayed;
    Text pendingName_;
    SnapshotList<StateNameAlias*> aliases_{3};
    SnapshotList<ActionStartListener*> startListeners{3};
    SnapshotList<ActionEndHook*> endHooks{5};
    ActorStateRecord ownRecord_;
};

} // namespace zz::game
