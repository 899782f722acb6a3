#pragma once
// One fighter of the deterministic battle: its fixed placement (the
// FixedTransform base), stats, status effects, life state, team and the
// companions it drives once per tick in a fixed order. Everything that
// decides the battle is Fixed and integers; the 176-byte UnitFrameState and
// the companions' records are copied raw into snapshots.
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/Color.h"
#include "game/scene/FixedTransform.h"
#include "game/scene/PassiveEffect.h"
#include "game/network/link/UnitBehaviourLink.h"
#include "game/simulation/units/AttachmentSet.h"
#include "game/simulation/units/CharacterStats.h"
#include "game/simulation/units/UnitCompanions.h"
#include "game/simulation/units/UnitFrameState.h"

namespace zz::game
{

class CollisionBody;
class HitZoneSet;

class Unit : public FixedTransform,
             public IStatSource,
             public IUnit,
             public AnimationEventListener,
             public IPassiveParty,
             public IBodyLookup
{
public:
    static constexpr int32_t kLayer = 16;
    static constexpr const char* kBaseNameMarker = "(Clone)";
    static constexpr const char* kDefaultStartState = "Idle";
    static constexpr const char* kFallbackState = "Stand";
    static constexpr const char* kChildAName = "ViewPoint";
    static constexpr const char* kChildBName = "Overlay";
    static constexpr const char* kChildCName = "Shadow";
    static constexpr const char* kRenderRootName = "Model";
    static constexpr const char* kCameraViewName = "BattleView";
    static constexpr const char* kSpawnerAttachPoint = "Aura";
    static constexpr const char* kMissingColliderError = ": no fixed-point collider; one is added";
    static constexpr const char* kFallbackDisplayName = "Unknown";
    static constexpr int32_t kRevertSlots = UnitFrameState::RevertSlots;

    // Turns the model toward its facing while enabled.
    struct UnitTurnSetting
    {
        bool enabled = true;
    };

    Unit();
    ~Unit() override;

    // Set-up.
    void Awake();
    void BindAnimationPlayer();
    void ResetForBattle();
    void SetCharacterData(IUnitCharacterData* data);
    void SetUpSkills();
    // The actor states of the skills this fighter's partner character brings.
    std::vector<const ActorState*> GetStateChains() const;

    // Stats.
    int32_t GetStat(int32_t stat) override;
    static int32_t ApplyEffectModifiers(const StatusEffectList& list, int32_t stat, int32_t value);
    static int32_t ApplyStatBonus(const StatBonusProvider* provider, int32_t stat, int32_t value)
    {
        return StatRules::ApplyStatBonus(provider, stat, value);
    }
    static int32_t ClampStat(int32_t stat, int32_t value) { return StatRules::ClampStat(stat, value); }
    static int32_t GetZero(void* unit, int32_t stat);
    void RefreshStats();
    int32_t CountEffectsOfKind(int32_t kind) const;

    // Simulation.
    void Tick();
    void FeedInput();
    void UpdateAnimationSpeed();
    void UpdateTint();
    void FaceActiveEnemy();
    void Interpolate(float alpha, float deltaTime);
    void TurnTowardFacing(float deltaTime);
    void UpdateFlash();
    void StartFlash(float duration, ZazavEngine::Color colour);

    // Activation and visibility.
    void Show();
    void Hide();
    void SetInactive(bool inactive);
    void SetHidden(bool hidden);
    void ResetTint();
    void SetToggledObjectsActive(bool active);
    // Ends every status effect (keeping the ones that survive a clear when
    // asked); the effects' visuals come with the presentation.
    void ClearStatusEffects(bool keepSurvivors);
    // The presentation's deactivation at the end of a battle.
    void Deactivate();
    // The end-of-fight presentation; the info is current while it runs.
    void PlayFinish(const FinishInfo* info);
    static inline const FinishInfo* CurrentFinishInfo = nullptr;
    // Ends the list's effects, keeping one (the effects' own ending comes
    // with the status effects).
    static void ClearEffectList(StatusEffectList& list, const StatusEffect* keep);
    void ClearEffectsA(const StatusEffect* keep) { ClearEffectList(trackedSetA, keep); }
    void ClearEffectsB(const StatusEffect* keep) { ClearEffectList(trackedSetB, keep); }
    void ClearEffectsC(const StatusEffect* keep) { ClearEffectList(trackedSetC, keep); }

    // Placement.
    void SetSavedPlacement(const FixedVector3& position, uint8_t facing);
    void RestorePlacement();
    void ResetVerticalPosition();

    void OnHit(int32_t code, script::Object* source);
    void RemoveFromPlay(bool silent);
    void ResetActor();
    void PlayStateOrDefault(const std::string* name);
    // The battle set-up's entry for this unit; what an entry does comes
    // with the battle set-up.
    void ApplyRosterEntry(const RosterEntry& entry) { appliedRosterEntries.push_back(entry); }
    std::vector<RosterEntry> appliedRosterEntries;
    // The slot lists SetUpSkills hands the skill set.
    std::vector<SkillEntry> skillList1;
    std::vector<SkillEntry> skillList2;
    SkillEntry specialEntry;
    SkillEntry sixthEntry;

    // Snapshots.
    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;
    void RestoreReferences();
    void StoreReferenceIds();
    // The snapshot check's names: the fighter, and the field at a byte of
    // its state (the transform block, then the frame state).
    std::string DescribeStateObject() const override;
    std::string DescribeStateField(int32_t offset) const override;
    void CaptureReferenceIds() { StoreReferenceIds(); }
    void AttachStateTracking();
    void RegisterForSimulation() { AttachStateTracking(); }
    void DetachStateTracking();
    static int16_t GetObjectId(const ISimObject* object)
    {
        return object == nullptr ? int16_t{-1} : object->get_SimId();
    }

    // Accessors.
    CharacterActor* GetActor() const { return actor; }
    UnitSkillSet* GetSkills() const { return skillSet.get(); }
    UnitHitReceiver* GetHitReceiver() const { return hitReceiver; }
    IUnitCharacterData* GetCharacterData() const { return characterData; }
    TeamBase* GetTeam() const { return team; }
    // IUnit: the scene layer's view of the fighter.
    bool IsLive() const override;
    TeamBase* GetTeam() override { return team; }
    int32_t GetActionKind() const override { return actor != nullptr ? actor->GetKind() : -1; }
    ZazavEngine::Component* GetInputComponent() override { return inputComponent; }
    Unit* AsUnit() override { return this; }
    // IPassiveParty: the character record the area-effect rules compare.
    bool HasCharacterRecord() const override;
    int32_t GetCategoryValue() const override;
    const Text* GetLinkedKey() const override;
    int16_t GetPartyObjectId() const override { return GetObjectId(this); }
    ZazavEngine::Component* inputComponent = nullptr;
    CharacterStats* GetStats() const { return stats; }
    UnitMotor* GetMotor() const { return motor.get(); }
    AnimationPlayer* GetAnimationPlayer() const { return animationPlayer; }
    // The events its player does not handle itself reach its named messages.
    void OnAnimationEvent(TextView name, DataObject* argument) override { HandleMessage(name, argument); }
    // A named message: the attachment group, then effect spawner A, then B
    // try it first, then the unit's own table; true when one of them
    // handled it.
    bool HandleMessage(TextView name, DataObject* argument);
    bool HandleMessage(uint32_t id, DataObject* argument);
    AttachmentSet* GetAttachmentGroup() const { return attachmentGroup; }
    CollisionBody* GetBodyCollider() const { return bodyCollider; }
    // The unit link finds the unit's body here.
    ICollisionBody* FindBody() override;
    const std::string& GetBaseName() const { return Name; }
    const std::string& get_Name() const { return Name; }
    int32_t GetSide() const { return side; }
    void SetSide(int32_t value) { side = value; }
    int32_t GetRosterSlot() const { return rosterSlot; }
    void SetRosterSlot(int32_t value) { rosterSlot = value; }
    int32_t get_TeamSlot() const { return TeamSlot; }
    void set_TeamSlot(int32_t value) { TeamSlot = value; }
    const std::string* GetStartStateName() const { return startClipName.get(); }
    void SetStartStateName(const std::string* name);
    int32_t GetAnimationSpeedOverride() const { return animationSpeedPercent; }
    void SetAnimationSpeedOverride(int32_t value) { animationSpeedPercent = value; }
    StatusEffectList& GetEffectsA() { return trackedSetA; }
    StatusEffectList& GetEffectsB() { return trackedSetB; }
    StatusEffectList& GetEffectsC() { return trackedSetC; }
    bool IsMarked() const { return state_.marked != 0; }
    void SetMarked(bool value) { state_.marked = value ? 1 : 0; }
    bool IsInactive() const { return state_.inactive != 0; }
    int32_t GetFacing() const;
    bool IsOutOfPlay() const { return state_.hit.lifeState != 1; }
    void SetLifeState(uint8_t value) { state_.hit.lifeState = value; }
    int32_t GetDataFlag() const;
    bool IsActive() const;
    UnitInputSource* GetInputSource() const;
    int32_t GetLevel() const { return stats != nullptr ? stats->GetLevel() : 0; }
    int32_t GetActionSpeedStat() const { return stats != nullptr ? stats->Get(13) : 100; }
    bool HasStat15() const { return stats != nullptr && stats->Get(15) > 0; }
    std::string GetDisplayName();
    void SetTeam(TeamBase* team, int32_t index);
    int32_t GetIndexInTeam() const { return indexInTeam; }
    UnitEffectSpawner* GetEffectSpawnerA() const { return effectSpawnerA; }
    UnitEffectSpawner* GetEffectSpawnerB() const { return effectSpawnerB; }
    void SetEffectSpawnerA(UnitEffectSpawner* spawner);
    void SetEffectSpawnerB(UnitEffectSpawner* spawner) { effectSpawnerB = spawner; }
    void SetToggledObjectsHolder(ToggledObjectsHolder* holder) { toggledObjects = holder; }
    void SetFacing(int32_t facing, bool immediate = false);
    void StopMotion();
    void SetGravityEnabled(bool enabled);
    static void PostUnitEvent(script::Object* object);
    UnitRevertHook* GetRevertHook(int32_t slot) const { return revertHooks[static_cast<size_t>(slot)]; }
    void SetRevertHook(int32_t slot, UnitRevertHook* hook);
    // Timed switches (UnitSwitches.cpp): each start schedules its stop on
    // the animation and registers a revert hook on the actor, whichever
    // comes first undoes the change.
    struct DelayRecord
    {
        int32_t delay = 0;
    };
    static constexpr const char* VariantGroupA = "VariantsA";
    static constexpr const char* VariantGroupB = "VariantsB";
    static constexpr const char* kVariantSkipPrefix = "_";
    static constexpr const char* kVariantSkipSuffix = "_keep";
    void StartSecondSwitch(int32_t delay);
    void StartThirdSwitch(const DelayRecord& record);
    void StartHurtboxOff(const DelayRecord& record);
    void SetFirstSwitch(uint8_t value) { state_.hit.valueB = value; }
    void StopSecondSwitch() { StopSlot(0); }
    void StopThirdSwitch() { StopSlot(1); }
    void StopHurtboxOff() { StopSlot(2); }
    void StopVariantValues() { StopSlot(3); }
    void StopFirstSwitch() { StopSlot(4); }
    void ClearSecondSwitch() { state_.hit.switchB = 0; }
    void ClearThirdSwitch() { state_.hit.switchA = 0; }
    void ClearFirstSwitch() { state_.hit.valueB = 0; }
    void ClearHurtboxOff();
    void ApplyVariantValues();
    void SelectVariantA(int32_t index) { SelectChildVariant(VariantGroupA, index); }
    void SelectVariantB(int32_t index) { SelectChildVariant(VariantGroupB, index); }
    void SelectChildVariant(const char* groupName, int32_t index);
    // The group's children in transform order: a child named with the skip
    // prefix and suffix is neither counted nor changed; every other child
    // is active exactly when its count equals index.
    static void SelectAmongChildren(const std::vector<ZazavEngine::GameObject*>& children, int32_t index);
    void DropVariantHook();
    // Entering an action state: slots empty, ids -1, the value and the two
    // flags after it 0.
    void ResetActionState();
    // Stored on a slot's hook; which switch a hook code reverts.
    static int32_t SlotOfCode(int32_t code);
    // Switch bytes of the hit receiver's state.
    uint8_t GetFirstSwitch() const { return state_.hit.valueB; }
    uint8_t GetSecondSwitch() const { return state_.hit.switchB; }
    uint8_t GetThirdSwitch() const { return state_.hit.switchA; }
    bool IsHurtboxOff() const { return state_.hurtboxOff != 0; }

    // Freezes, spawns, callbacks and the range band (UnitSwitches.cpp).
    static constexpr int32_t kFreezeBeginEvent = 907;
    static constexpr int32_t kFreezeEndEvent = 908;
    static constexpr const char* kAnchorTop = "Top";
    static constexpr const char* kAnchorMiddle = "Middle";
    static constexpr const char* kUnknownAnchorWarning = "Unit.SpawnMoverAtUnit: unknown anchor ";
    static constexpr const char* kNoRegionWarning = "Unit.SpawnMover: no region under ";
    // Calls every delegate combined into it, the earlier ones first.
    using UnitCallback = std::function<void(script::Object*)>;
    void BeginFreeze();
    void EndFreeze();
    static void SpawnMover(ZazavEngine::Component* rotationSource, Unit* owner, const std::string& moverName,
                           const FixedVector3& position, bool snapToRegion, script::Object* target);
    static void SpawnMoverAtUnit(Unit* unit, const std::string& moverName, const std::string& anchor,
                                 bool snapToRegion, Unit* owner, script::Object* target);
    void SetPendingCallback(UnitCallback callback) { pendingActionCallback = std::move(callback); }
    void ClearPendingCallback() { pendingActionCallback = nullptr; }
    void InvokePendingCallback(script::Object* argument);
    void SetStateEnteredCallback(UnitCallback callback) { stateEnteredCallback = std::move(callback); }
    void ClearStateEnteredCallback() { stateEnteredCallback = nullptr; }
    void InvokeStateEnteredCallback();
    bool IsSignFlipped() const { return false; }
    // The team's hit listener is there and bound.
    bool HasBoundListener() const;
    int32_t GetRangeBandToEnemy() const;
    // 0 below the near distance, 1 below the far one, else 2.
    static int32_t RangeBand(Fixed distance);
    UnitCallback pendingActionCallback;
    UnitCallback stateEnteredCallback;

    UnitFrameState& GetFrameState() { return state_; }
    const UnitFrameState& GetFrameState() const { return state_; }
    bool IsOnStage() const { return onStage; }
    ZazavEngine::Transform* GetRenderRoot() const { return renderRoot; }
    // Child A's world position when it exists, else the unit's own.
    ZazavEngine::Vector3 GetViewPosition();
    // The object hit effects attach to: the view child (the spawners' body
    // point); null while the unit has none.
    ZazavEngine::GameObject* GetAnchor() const { return childA; }
    // The pool the unit's object parks in; its game object when unset.
    const void* poolKey = nullptr;

    // Fields, in the order the unit holds them.
    bool onStage = false;
    UnitBodySettings bodySettings;
    std::string Name;
    CharacterStats* stats = nullptr;
    StatBonusProvider statBonus;
    int32_t indexInTeam = 0;
    int32_t side = 0;
    int32_t rosterSlot = 0;
    int32_t TeamSlot = 0;
    CharacterActor* actor = nullptr;
    AnimationPlayer* animationPlayer = nullptr;
    UnitHitReceiver* hitReceiver = nullptr;
    CollisionBody* bodyCollider = nullptr;
    AttachmentSet* attachmentGroup = nullptr;
    std::unique_ptr<UnitMotor> motor;
    std::unique_ptr<UnitSkillSet> skillSet;
    UnitTurnSetting turnSetting;
    StatusEffectList trackedSetA{3};
    StatusEffectList trackedSetB{5};
    StatusEffectList trackedSetC{3};
    // The status-effect operations' names for the three lists.
    StatusEffectList& effectsA = trackedSetA;
    StatusEffectList& effectsB = trackedSetB;
    StatusEffectList& effectsC = trackedSetC;
    std::vector<void*> tintMaterials;
    std::vector<void*> rendererList;
    std::vector<std::vector<void*>> materialGroups;
    ZazavEngine::Color baseTint{0, 0, 0, 1};
    bool flashActive = false;
    float flashDuration = 0.5f;
    float flashElapsed = 0.0f;
    bool fadeActive = false;
    bool pendingPresentationRequest = false;
    ZazavEngine::GameObject* childA = nullptr;
    UnitViewChild* childAView = nullptr;
    ZazavEngine::GameObject* childB = nullptr;
    ZazavEngine::GameObject* childC = nullptr;
    ZazavEngine::Transform* renderRoot = nullptr;
    UnitEffectSpawner* effectSpawnerA = nullptr;
    UnitEffectSpawner* effectSpawnerB = nullptr;
    // The zones its moves switch on; null for a fighter without any. Their
    // records follow the actor's in the unit's snapshot.
    std::unique_ptr<HitZoneSet> hitZones;
    ToggledObjectsHolder* toggledObjects = nullptr;
    std::unique_ptr<UnitPresentationHooks> presentation;
    int32_t animationSpeedPercent = 100;
    TeamBase* team = nullptr;
    std::unique_ptr<std::string> startClipName;
    bool handlerFlag = true;
    std::vector<StatusEffect*> pendingEntries;
    IUnitCharacterData* characterData = nullptr;
    std::array<UnitRevertHook*, kRevertSlots> revertHooks{};
    FixedVector3 savedPosition;
    uint8_t savedFacing = 1;

private:
    void StopSlot(int32_t slot);
    void StartTimed(int32_t slot, int32_t code, int32_t delay, void (*stop)(void*));
    void ResetFrameState();
    ZazavEngine::GameObject& Object();

    UnitFrameState state_{};
};

} // namespace zz::game
