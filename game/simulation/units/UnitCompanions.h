#pragma once
// The unit's companions as the unit calls them. Each is a small class with
// overridable operations that do nothing (or the least the unit relies on)
// where the feature that owns it does not override them: the actor, the
// animation player, the hit receiver, the motor, the skill set, status
// effects, revert hooks, the team, the effect spawners and the
// toggled-objects holder. The game root's battle mode and the hold switch
// are reached through GameRootAccess.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/data/actions/AbilityTests.h"
#include "game/network/encoding/KernelText.h"
#include "game/scene/HitRecord.h"
#include "game/scene/Hurtbox.h"
#include "game/scene/TeamLink.h"
#include "game/scene/Tracked.h"
#include "game/simulation/units/ActionEndHook.h"
#include "game/simulation/kernel/FixedVector.h"
#include "game/simulation/units/CharacterModel.h"
#include "game/simulation/units/CharacterStats.h"
#include "game/simulation/units/UnitFrameState.h"

namespace zz::game
{

class Unit;
class DataObject;
class TeamBase;
class Team;
class GameBinaryWriter;
class GameBinaryReader;
namespace effects
{
class StatusEffect;
}

// The body numbers of a fighter, set in the scene.
struct UnitBodySettings
{
    ZazavEngine::Vector3 centre{0, 0, 0};
    FixedVector3 centreFixed;
    int32_t radius = 50;
    int32_t height = 150;
    int32_t thirdValue = 0;
    // Above 0 the body hovers this high over the ground (raw Fixed).
    int32_t hoverAltitude = 0;
    // Length of the move direction per unit of x and of z input (raw Fixed).
    int32_t speedFactorX = 100;
    int32_t speedFactorZ = 100;
    float viewValue = 0.0f;
    float turnRate = 10.0f;
    float airTurnRate = 10.0f;
};

// Members of the actor's event list, each naming a transition.
struct ActorEvent
{
    static constexpr int32_t None = 0;
    static constexpr int32_t TimerEnded = 1;
    static constexpr int32_t Signal = 2;
    static constexpr int32_t SignalWhileTimed = 3;
};

// One state of an actor's state machine: an action of the action scripts.
class ActionDef;
using ActorState = ActionDef;

// The action-state machine of a fighter as the unit and its team call it.
// These bodies are the least the unit relies on; the combat actor
// (ActionStateActor) runs the real machine.
class CharacterActor : public ZazavEngine::MonoBehaviour
{
public:
    // The current state: its tests are the abilities that can be taken now.
    virtual ActionDef* GetAbilitySet() const { return nullptr; }
    static constexpr int32_t kDefaultKind = 0;
    virtual void SetAllowGlobalTransitions(bool value) { allowGlobalTransitions = value; }
    virtual void BindRecord(ActorStateRecord* record) { this->record = record; }
    virtual int32_t GetKind() const { return record != nullptr ? record->kind : 0; }
    virtual bool HasState(const std::string* name) const;
    virtual void PlayClip(const std::string& name) { currentState = name; }
    virtual void ReceiveInput(const std::vector<int32_t>&) {}
    // The tick's input word, to the current state's tests.
    virtual void Signal(int32_t value) { (void)value; }
    virtual void TickWithTests() {}
    virtual void DetachStartListeners() {}
    virtual void ClearDelayedActions() {}
    virtual void ClearHookLists() {}
    // The actor's lists in the unit's snapshot, after the unit's own parts.
    virtual void WriteState(GameBinaryWriter&) const {}
    virtual void ReadState(GameBinaryReader&) {}
    virtual void RestoreReferences() {}
    virtual void InitTransitions() {}
    virtual void OnHit(int32_t, script::Object*) {}
    // The ready and affordable answers of the current state's tests for a
    // button; nothing is ready here (the action-state actor answers).
    virtual AbilityBranchingTestResult EvaluateBranchingTests(int32_t bits)
    {
        (void)bits;
        return {};
    }
    // Whether an action is scheduled (the record's trigger frame is set);
    // the action states answer it once they land.
    virtual bool HasScheduledAction() const { return false; }
    // Triggers the transition named by a member of the actor's event list.
    virtual void TriggerEvent(int32_t member) { triggeredEvents.push_back(member); }
    // Takes the transition of that name; the action states answer it.
    virtual bool TriggerTransition(TextView name, int32_t argument)
    {
        (void)argument;
        triggeredTransitions.emplace_back(name);
        return false;
    }
    // The one-shot hooks run when the current action ends; the action
    // states keep and run them.
    virtual void AddEndHook(ActionEndHook* hook) { (void)hook; }
    virtual void RemoveEndHook(ActionEndHook* hook)
    {
        if (hook != nullptr)
            hook->Release();
    }
    // Asks for a state once the current action ends.
    virtual void RequestAtEnd(const std::string& state) { requestedAtEnd = state; }
    // The state of that name and the states its follow-ups lead to; none
    // here (the action-state actor answers).
    virtual std::vector<const ActorState*> GetStateChain(const std::string& name)
    {
        (void)name;
        return {};
    }

    bool allowGlobalTransitions = false;
    std::vector<int32_t> triggeredEvents;
    std::vector<Text> triggeredTransitions;
    std::string requestedAtEnd;
    std::vector<std::string> states;
    std::string currentState;
    ActorStateRecord* record = nullptr;
};

// The fighter's clip playback is the combat layer's AnimationPlayer.
using UnitAnimationPlayer = AnimationPlayer;

class UnitHitReceiver;

// What the battle's teams do for a hit; the teams install them. Without
// them a hit reaches no team and is not taken.
struct UnitHitTeamHooks
{
    bool (*takeDamage)(TeamBase* team, const HitRecord& hit, UnitHitReceiver* receiver) = nullptr;
    Unit* (*switchToPrimary)(TeamBase* team) = nullptr;
    void (*addGauge)(TeamBase* team, int32_t amount) = nullptr;
    void (*countAttack)(TeamBase* team, int32_t attackKind, const ExchangeRule& rule, uint8_t statFlag) = nullptr;
    void (*countCounter)(TeamBase* team, int32_t attackKind, int32_t actionKind, const ExchangeRule& rule) = nullptr;
    void (*countHeavyReaction)(TeamBase* team) = nullptr;
};

// The life state and hurtbox of a fighter; its 12-byte state lies in the
// unit's frame state. It is the fighter as the combat exchange sees it: the
// unit, its actor and its team answer through it.
class UnitHitReceiver : public ZazavEngine::MonoBehaviour, public Hurtbox
{
public:
    using TeamHooks = UnitHitTeamHooks;
    static inline TeamHooks teamHooks{};

    // Hurtbox.
    bool IsLive() const override;
    bool IsArmoured() const override { return armoured; }
    int32_t GetHitState() const override { return state != nullptr ? state->lifeState : 0; }
    bool IsInvulnerable() const override { return invulnerable; }
    bool ReceiveHit(const HitRecord& record) override;
    IUnit* GetUnitView() override;
    bool IsActiveOfTeam() const override;
    int32_t GetActionKind() const override;
    const IHitStats* GetHitStats() const override;
    int32_t GetFacing() const override;
    bool GetDataFlag() const override;
    bool UsesVariantReaction() const override { return variantReaction; }
    FixedVector3 GetFixedPosition() const override;
    bool MayTurn() const override { return mayTurn; }
    bool MayBeKnockedBack() const override { return mayBeKnockedBack; }
    const Text& GetUnitKey() const override;
    void FireTrigger(int32_t code, const HitRecord& record) override;
    void BroadcastState(int32_t code) override { lastBroadcast = code; }
    void Flash(float seconds, ZazavEngine::Color colour) override;
    // The push and the pause wait here for the unit's motor.
    void ApplyKnock(const FixedVector3& push, int32_t pauseTicks) override
    {
        pendingKnock = push;
        pendingKnockPause = pauseTicks;
    }
    void FaceSide(bool side, bool immediate) override;
    // An on-hit effect is a status-effect key (a Text); the status effects
    // install the hook that applies it. Counted either way.
    using EffectHook = void (*)(UnitHitReceiver& target, const void* effect, Hurtbox* source);
    static inline EffectHook applyEffectHook = nullptr;
    void ApplyEffect(const void* effect, Hurtbox* source) override
    {
        if (GetHitState() != 1)
            return;
        ++effectsReceived;
        if (applyEffectHook != nullptr && effect != nullptr)
            applyEffectHook(*this, effect, source);
    }
    void StartHitPause(int32_t ticks, int32_t role) override
    {
        pendingPauseTicks = ticks;
        pendingPauseRole = role;
    }
    void PlayReaction(const Text& clip) override { PlayClip(clip); }
    void PlayClip(const Text& clip) override;
    Hurtbox* GetTeamActive() override;
    Hurtbox* SwitchTeamToPrimary() override;
    void AddTeamGauge(int32_t amount) override;
    void CountAttack(int32_t attackKind, const ExchangeRule& rule, uint8_t statFlag) override;
    void CountCounter(int32_t attackKind, int32_t actionKind, const ExchangeRule& rule) override;
    void CountHeavyReaction() override;

    bool armoured = false;
    bool invulnerable = false;
    bool variantReaction = false;
    bool mayTurn = true;
    bool mayBeKnockedBack = true;
    int32_t lastBroadcast = 0;
    int32_t effectsReceived = 0;
    FixedVector3 pendingKnock;
    int32_t pendingKnockPause = 0;
    int32_t pendingPauseTicks = 0;
    int32_t pendingPauseRole = 0;

private:
    class StatsView final : public IHitStats
    {
    public:
        int32_t Get(int32_t index) const override;
        const UnitHitReceiver* receiver = nullptr;
    };
    StatsView statsView;
    mutable Text keyText;

public:

    virtual void Bind(Unit* unit, HitReceiverState* state);
    virtual void BindSecond(Unit*) {}
    virtual void ResetState();
    virtual void SetLifeState(uint8_t value);
    virtual void EnableHurtbox() { hurtboxEnabled = true; }
    virtual void DisableHurtbox() { hurtboxEnabled = false; }
    virtual void WriteState(GameBinaryWriter&) {}
    virtual void ReadState(GameBinaryReader&) {}
    virtual void RegisterCollider() {}
    virtual void ReleaseCollider() {}
    // A hit that reached the team: the tick it landed on; the unit's
    // presentation then shows the hit.
    virtual void RecordHit(int32_t tick);
    // The last hit received; null before the first one.
    const HitRecord* GetCurrentHit() const { return hasCurrentHit ? &currentHit : nullptr; }

    // Hits are refused everywhere while set (debug and scripted scenes).
    static inline bool hitsDisabled = false;
    Unit* owner = nullptr;
    HitReceiverState* state = nullptr;
    bool hurtboxEnabled = true;
    // Presentation only: never written to the state.
    HitRecord currentHit;
    bool hasCurrentHit = false;
};
using UnitColliderLink = UnitHitReceiver;

// Movement and gravity; its motion state lies in the unit's frame state.
// These bodies are the least the unit relies on; the arena motor
// (game/simulation/motor) moves fighters once it is installed as the
// factory.
class UnitMotor
{
public:
    using Factory = std::unique_ptr<UnitMotor> (*)(Unit* owner, CharacterActor* actor, MotionState* state,
                                                   const UnitBodySettings* settings);
    // Installed by the game image; the unit makes its motor through it.
    static inline Factory factory = nullptr;
    static std::unique_ptr<UnitMotor> Create(Unit* owner, CharacterActor* actor, MotionState* state,
                                             const UnitBodySettings* settings);

    UnitMotor(int32_t percent, Unit* owner, CharacterActor* actor, MotionState* state,
              const UnitBodySettings* settings);
    virtual ~UnitMotor() = default;
    virtual void CheckFallOut() {}
    virtual void ApplyGravity() {}
    virtual void Jump(Fixed height) { (void)height; }
    virtual void BeginTick() {}
    virtual void SetInput(int32_t x, int32_t z)
    {
        if (state != nullptr)
            state->inputX = x, state->inputZ = z;
    }
    virtual void UpdateInputDirection() {}
    virtual void Step() {}
    virtual void PlaceOnGround() {}
    virtual void StopMotion() {}
    virtual void SetFacing(int32_t facing, bool immediate);
    virtual void Face(int32_t facing) { SetFacing(facing, true); }
    virtual void Face(int32_t facing, bool rotate) { SetFacing(facing, rotate); }
    virtual int32_t GetFacing() const { return state != nullptr ? state->facing : 1; }
    virtual void SetGravityEnabled(bool enabled);
    virtual Fixed GetHeight() const { return Fixed::FromRaw(settings != nullptr ? settings->height : 0); }
    virtual Fixed GetRadius() const { return Fixed::FromRaw(settings != nullptr ? settings->radius : 0); }
    int32_t GetPercent() const { return percent; }
    void SetAnimationPlayer(AnimationPlayer* player) { animationPlayer = player; }

    int32_t percent;
    Unit* owner;
    CharacterActor* actor;
    MotionState* state;
    const UnitBodySettings* settings;
    AnimationPlayer* animationPlayer = nullptr;
};

// One entry of a skill set's slot lists.
struct SkillEntry
{
    std::string key;
    int32_t level = 0;
};

// The skills of a fighter.
class UnitSkillSet
{
public:
    // The skill feature's set, installed with the game image; a bare set
    // without it.
    static inline std::unique_ptr<UnitSkillSet> (*factory)() = nullptr;
    static std::unique_ptr<UnitSkillSet> Make() { return factory != nullptr ? factory() : std::make_unique<UnitSkillSet>(); }
    virtual ~UnitSkillSet() = default;
    virtual void Bind(Unit* unit) { owner = unit; }
    virtual void Tick() {}
    virtual void OnHit(int32_t, script::Object*) {}
    virtual void Register() {}
    virtual void Release() {}
    virtual void ResetSkills() {}
    // The trigger dispatcher's side: the team's per-tick condition values
    // (active kind bit, health percent, the mode view's two values), health
    // percent changes, its timers' reset and the unit's activation.
    virtual void FeedTriggerConditions(int32_t kindBit, int32_t healthPercent, int32_t modeValue, int32_t modeMax)
    {
        (void)kindBit, (void)healthPercent, (void)modeValue, (void)modeMax;
    }
    virtual void OnHealthPercentChanged(int32_t before, int32_t after) { (void)before, (void)after; }
    virtual void ResetTriggerTimers() {}
    virtual void OnActiveChanged(bool active) { (void)active; }
    // The raw value of the skill of a kind; false without one.
    virtual bool GetSkillValue(int32_t kind, int32_t& raw) const
    {
        (void)kind, (void)raw;
        return false;
    }
    // (list 1, list 2, main entry, other entry, extra entry, ability row).
    virtual void SetUp(const std::vector<SkillEntry>*, const std::vector<SkillEntry>*, const SkillEntry*,
                       const SkillEntry*, const SkillEntry*, const void*)
    {
    }
    // A combat event of the unit with the hit that caused it.
    virtual void OnHitEvent(int32_t code, const HitRecord& hit) { (void)code, (void)hit; }

    Unit* owner = nullptr;
};

// One (stat index, amount) modifier of a status effect.
struct StatModifier
{
    int32_t stat = 0;
    int32_t amount = 0;
};

// A status effect as the unit sees it: its list slot, stacks, modifiers and
// tint. The effect system's effects derive from it and answer the timer and
// trigger operations; a bare one has no timer and stays until removed.
class StatusEffect : public TrackedObject
{
public:
    virtual ~StatusEffect() = default;
    // The effect system's effect this is, or null for a bare one: asked for
    // every effect of every snapshot, so a virtual answer, not a type search.
    virtual effects::StatusEffect* AsSystemEffect() { return nullptr; }
    virtual Text GetName() const { return {}; }
    virtual int32_t GetSlot() const { return kind; }
    virtual void Tick() {}
    virtual bool IsActive() const { return active; }
    virtual int32_t RemainingTicks() const { return 0; }
    virtual void OnTrigger(int32_t triggerKind) { (void)triggerKind; }
    virtual void End() { active = false; }

    int32_t kind = 0;
    int32_t stackCount = 1;
    bool active = true;
    bool survivesPurge = false;
    ZazavEngine::Color colour{0, 0, 0, 1};
    std::vector<StatModifier> modifiers;
};

// A list of tracked objects with its initial capacity, walked by index.
template <class T> class TrackedObjectCollection
{
public:
    explicit TrackedObjectCollection(int32_t capacity) : capacity_(capacity) { items_.reserve(capacity); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    int32_t Capacity() const { return capacity_; }
    T* Get(int32_t i) const { return items_[static_cast<size_t>(i)]; }
    void Add(T* item) { items_.push_back(item); }
    void RemoveAt(int32_t i) { items_.erase(items_.begin() + i); }
    void Clear() { items_.clear(); }
    // The state tracking: entries keep their own ids.
    void AttachTracking() {}

private:
    std::vector<T*> items_;
    int32_t capacity_;
};
using StatusEffectList = TrackedObjectCollection<StatusEffect>;

// The effect system's side of the unit's per-tick tint update: each list is
// ticked and spent effects leave. Installed with the game image; without it
// effects stay as they are.
struct UnitEffectHooks
{
    static inline StatusEffect* (*tickEffectList)(Unit& unit, StatusEffectList& list) = nullptr;
};

// The end hook of one of the unit's timed changes: when the action ends
// first, its code picks the unit operation that undoes the change. Pooled.
class UnitRevertHook : public ActionEndHook
{
public:
    static constexpr int32_t kVariants = 0;
    static constexpr int32_t kFirstSwitch = 1;
    static constexpr int32_t kSecondSwitch = 2;
    static constexpr int32_t kThirdSwitch = 3;
    static constexpr int32_t kHurtboxOff = 4;

    // A free hook of the pool (or a new one) with that code.
    static UnitRevertHook* Create(int32_t code);
    static int32_t FreeCount();
    // Codes outside 0..4 do nothing.
    static void Revert(Unit& unit, int32_t code);

    void OnActionEnded(ActionStateActor& actor, ActionDef* state, int32_t argument) override;
    // Back to the pool; a hook not taken from it stays where it is.
    void Release() override;
    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;

    int32_t code = -1;
    bool pooled = false;
};

// The object a fighter's effect spawner offers by attach-point name.
// The presentation's spawners (EffectSpawnerA and B) derive from it.
class UnitEffectSpawner : public ZazavEngine::MonoBehaviour
{
public:
    virtual ZazavEngine::GameObject* FindAttachPoint(const std::string& name);
    // A named message of the fighter; false when not answered.
    virtual bool HandleMessage(uint32_t id, DataObject* argument)
    {
        (void)id, (void)argument;
        return false;
    }
    // Releases every effect it tracks.
    virtual void ReleaseAll() {}
    std::vector<std::pair<std::string, ZazavEngine::GameObject*>> attachPoints;
};

// What the battle's end hands a fighter's finish: the other fighter the
// finish camera frames with it (null for none).
struct FinishInfo
{
    Unit* secondTarget = nullptr;
};

// The unit's presentation (tints, material cache, mirroring, attachment
// scaling) as the unit calls it; the presentation module installs the
// maker. Nothing here feeds back into the simulation.
class UnitPresentationHooks
{
public:
    virtual ~UnitPresentationHooks() = default;
    // Blends the tint toward the effect's colour (or the base tint).
    virtual void UpdateTint(StatusEffect* effect) { (void)effect; }
    // Once per rendered frame, after the flash.
    virtual void UpdateView() {}
    virtual void Deactivate() {}
    virtual void ResetForSpawn() {}
    virtual void LeavePlay() {}
    // The end-of-fight presentation; info may be null.
    virtual void PlayFinish(const FinishInfo* info) { (void)info; }
    // The effects and cue of the unit's current hit.
    virtual void PlayHitVisuals() {}

    static inline std::unique_ptr<UnitPresentationHooks> (*make)(Unit& unit) = nullptr;
};

// The unit's own table of named messages, tried after the attachment group
// and the spawners; the presentation module installs it. False for an id
// the table does not know.
struct UnitMessageTable
{
    static inline bool (*handle)(Unit& unit, uint32_t id, DataObject* argument) = nullptr;
};

// The fighter model's component (CharacterModel) is in CharacterModel.h.

// Child A's component: the view point that fades with the fighter and
// knows the ground under it. Its fade and ground ray come with the scene
// views; until then it keeps the alpha and probes nothing.
class UnitViewChild : public ZazavEngine::MonoBehaviour
{
public:
    virtual void SetAlpha(float value) { alpha = value; }
    virtual void ProbeGround() {}
    virtual void SetColors(ZazavEngine::Color first, ZazavEngine::Color second)
    {
        colourA = first;
        colourB = second;
    }
    float alpha = 1.0f;
    ZazavEngine::Color colourA{1, 1, 1, 1};
    ZazavEngine::Color colourB{1, 1, 1, 1};
};

// The scene services a fighter reaches while it is prepared: the camera
// manager's view stack and the scene query service. The game's image sets
// the camera manager's part at start-up (the shaders and the queries stay
// no-ops); null before that (or a test's).
class IUnitSceneServices
{
public:
    virtual ~IUnitSceneServices() = default;
    // False when the scene has no camera manager.
    virtual bool HasCameraManager() const { return false; }
    virtual bool PopCameraToName(const std::string& name)
    {
        (void)name;
        return false;
    }
    virtual void ApplyShaders(ZazavEngine::GameObject* object) { (void)object; }
    // A freshly made fighter object joins the scene's queries.
    virtual void TakeObject(ZazavEngine::GameObject* object) { (void)object; }
};

struct UnitSceneAccess
{
    static inline IUnitSceneServices* services = nullptr;
};

// The objects a fighter shows and hides with itself.
class ToggledObjectsHolder : public ZazavEngine::MonoBehaviour
{
public:
    std::vector<ZazavEngine::GameObject*> objects;
};

// The input of a team's player.
class UnitInputSource
{
public:
    virtual ~UnitInputSource() = default;
    virtual void Step() {}
    virtual const std::vector<int32_t>& GetEvents() const { return events; }
    // The tick's input bit word.
    virtual int32_t GetWord() const { return word; }
    std::vector<int32_t> events;
    int32_t word = 0;
};

// The team skill slots of a team's player (its skill buttons).
class TeamSkillSlots
{
public:
    virtual ~TeamSkillSlots() = default;
    virtual void Start(int32_t) {}
    virtual void Begin() {}
    virtual void End() {}
    virtual void Tick() {}
    // Re-registers with the state tracking.
    virtual void Register() {}
    virtual void OnUnitHit(int32_t, script::Object*) {}
    // A skill button's release cancels the pending request.
    virtual void CancelPending() {}

    // Makes a team's slots; the combat layer installs the real ones, a bare
    // side keeps these.
    using Factory = std::unique_ptr<TeamSkillSlots> (*)(TeamBase& team);
    static inline Factory factory = nullptr;
    static std::unique_ptr<TeamSkillSlots> Make(TeamBase& team)
    {
        return factory != nullptr ? factory(team) : std::make_unique<TeamSkillSlots>();
    }
};

// The skill handler the battle set-up gives a player.
class ISkillHandler
{
public:
    virtual ~ISkillHandler() = default;
};

// One roster entry the battle set-up applies to the units of a team.
struct RosterEntry
{
    int32_t kind = 0;
    int32_t value = 0;
};

// What the registry reads of the game root's battle set-up record.
class IBattleSetupView
{
public:
    virtual ~IBattleSetupView() = default;
    // Null for a team index without a player.
    virtual ISkillHandler* GetSkillHandler(int32_t teamIndex) = 0;
    virtual const std::vector<RosterEntry>* GetRosterEntries(int32_t teamIndex) = 0;
};

// A battle side as its units see it: its units in order, one of them
// active. The battle's teams derive from it; the scene layer reaches it as
// an ITeam.
class TeamBase : public ITeam
{
public:
    explicit TeamBase(int32_t index = 0, int32_t playerIndex = 0) : index(index), playerIndex(playerIndex) {}
    // A bound automatic input forgets the side, so it never reaches a gone one.
    virtual ~TeamBase();
    // The battle's team behind this side, or null for a bare side.
    virtual Team* AsTeam() { return nullptr; }
    int32_t GetIndex() const { return index; }
    int32_t GetPlayerIndex() const { return playerIndex; }
    virtual Unit* GetActiveUnit() const { return activeUnit; }
    void SetActiveUnit(Unit* unit) { activeUnit = unit; }
    // The object at the team's hit-listener slot; the battle's teams keep one.
    virtual InputState* GetHitListener() const { return nullptr; }
    virtual void AddUnit(Unit* unit);
    // The units' ticks in order; the team's own steps come with the teams.
    virtual void Tick();
    virtual void PostTick() {}
    virtual void RefreshStatsAndFlags() {}
    virtual void OnUnitHit(Unit*, int32_t, script::Object*) {}
    virtual void SetFlagA(bool, TeamBase*) {}
    virtual void SetFlagB(bool, Unit*) {}
    virtual void RestoreStartStates() {}
    virtual void RefreshStateTracking() {}
    // These reach the team's skill slots.
    virtual void BeginInput()
    {
        if (skillSlots)
            skillSlots->Begin();
    }
    virtual void EndInput()
    {
        if (skillSlots)
            skillSlots->End();
    }
    virtual void StartInput(int32_t value)
    {
        if (skillSlots)
            skillSlots->Start(value);
    }
    virtual void AttachDefaultInput() { inputHandler = nullptr; }
    virtual void AttachInput(ISkillHandler* handler) { inputHandler = handler; }
    ISkillHandler* inputHandler = nullptr;
    std::unique_ptr<TeamSkillSlots> skillSlots;
    UnitInputSource* GetInputSource() const { return inputSource; }

    int32_t index;
    int32_t playerIndex;
    Unit* activeUnit = nullptr;
    Unit* primaryUnit = nullptr;
    UnitInputSource* inputSource = nullptr;
    std::vector<Unit*> units;

    // ITeam.
    int32_t GetUnitCount() const override { return static_cast<int32_t>(units.size()); }
    IUnit* GetUnit(int32_t index) override;
    void SetAutoInput(InputState* input) override { autoInput = input; }
    InputState* GetAutoInput() const override { return autoInput; }
    void SetButtonTracker(std::shared_ptr<ButtonTracker> tracker) override { buttonTracker = std::move(tracker); }
    InputState* autoInput = nullptr;
    std::shared_ptr<ButtonTracker> buttonTracker;
};

// The player-side character a unit fights as.
class IUnitCharacterData
{
public:
    virtual ~IUnitCharacterData() = default;
    virtual CharacterStats* GetStats() = 0;
    virtual int32_t GetCharacterId() const = 0;
    // The character record's kind bit, 0 or 1.
    virtual int32_t GetKindBit() const = 0;
    // The two costume variant values of the character's table record.
    virtual void GetVariantValues(int32_t& first, int32_t& second) const
    {
        first = 0;
        second = 0;
    }
    // How hard the fighter pushes others and resists being pushed.
    virtual int32_t GetPushStrength() const { return 0; }
    virtual int32_t GetPushResistance() const { return 0; }
    // The owned level of the ability of that key.
    virtual int32_t GetAbilityLevel(const Text& key) const
    {
        (void)key;
        return 1;
    }
    // The ability slot's entry (its ability's name and the slot's level);
    // false when the character has no such slot or it holds no ability.
    virtual bool GetAbilitySlotEntry(int32_t number, SkillEntry& entry) const
    {
        (void)number;
        (void)entry;
        return false;
    }
};

// What the unit reads of the game root: whether one exists, the battle mode
// and the hold switch. The game root sets it when made; null before that
// (or a test's).
class IGameRootView
{
public:
    virtual ~IGameRootView() = default;
    virtual int32_t GetBattleMode() const = 0;
    virtual bool IsHeld() const { return false; }
};
struct GameRootAccess
{
    static inline IGameRootView* root = nullptr;
    // The game root's battle set-up record; null outside a battle.
    static inline IBattleSetupView* battleSetup = nullptr;
    static IGameRootView& Require();
};

// What a fighter's freezes and spawns reach of the battle: the game's hold
// flag, the pending movers, the stage's region levels and the mover
// factory. The projectile world installs them at start-up; while null (a
// suite without it) a freeze only tells the teams and the bus, and nothing
// is spawned.
class IUnitBattleServices
{
public:
    virtual ~IUnitBattleServices() = default;
    virtual void SetHeld(bool held) = 0;
    // Every pending mover leaves the live movers and is released.
    virtual void ReleasePendingMovers() = 0;
    // The level of the region under the point; false outside every region.
    virtual bool GetRegionLevel(const FixedVector3& position, Fixed& level) = 0;
    virtual void SpawnMover(Unit* owner, const std::string& moverName, const FixedVector3& position,
                            script::Object* target, const ZazavEngine::Quaternion& rotation) = 0;
};
struct UnitBattleAccess
{
    static inline IUnitBattleServices* services = nullptr;
};

// The opposing side of a two-side match.
struct MatchSides
{
    static int32_t GetOpposingSide(int32_t side) { return side == 0 ? 1 : 0; }
};

} // namespace zz::game
