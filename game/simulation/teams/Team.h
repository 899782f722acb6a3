#pragma once
// Team: one side of a battle. It owns the side's fighters (one active on
// the stage, the others benched), its shared gauges (health, special and a
// timer), the mode controller (the team meter), the fighter statistics, two
// command slots and its per-tick state record. Damage is taken by the team:
// every hit that reaches a member lowers the team's health, and the team is
// defeated when it is empty. A tracked object; its 184-byte frame state and
// the meter's state are what a snapshot keeps. Main thread only; a tick
// allocates nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/Gauge.h"
#include "game/scene/TeamMeter.h"
#include "game/scene/Tracked.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/teams/BattleStatsTracker.h"
#include "game/simulation/teams/TeamFrameState.h"
#include "game/simulation/teams/TeamInputSource.h"
#include "game/simulation/units/UnitCompanions.h"

namespace zz::game
{

class HitRecord;
class Unit;
class UnitHitReceiver;

class GameBinaryReader;
class GameBinaryWriter;
class Team;

// A computer team's input controller (the brain's): it thinks once per
// tick at the start of its team's tick and its state block follows the
// team's in the snapshot. The brain layer installs the factory; a team
// without a controller is driven by its input source alone.
class TeamInputController
{
public:
    virtual ~TeamInputController() = default;
    virtual void Seed(int32_t battleSeed) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Tick() = 0;
    virtual void Write(GameBinaryWriter& writer) const = 0;
    virtual void Read(GameBinaryReader& reader) = 0;

    // The controller of a brain kind for a team; null when none is installed.
    using Factory = std::unique_ptr<TeamInputController> (*)(Team& team, const std::string& kind);
    static inline Factory factory = nullptr;
};

class Team : public TeamBase, public TrackedObject
{
public:
    // Input bits of the command and skill buttons.
    static constexpr int32_t kSpecialButton = 0x1000;
    static constexpr int32_t kExtraButtonMinus = 0x200000;
    static constexpr int32_t kExtraButtonPlus = 0x400000;
    static constexpr int32_t kSpecialEntry = 12;
    static constexpr int32_t kExtraMinusEntry = 21;
    static constexpr int32_t kExtraPlusEntry = 22;
    static constexpr int32_t kSkillButtons[3] = {0x2000, 0x4000, 0x8000};
    // Members of the actor's event list the team triggers.
    static constexpr int32_t kTimerEndEvent = ActorEvent::TimerEnded;
    static constexpr int32_t kSignalEvent = ActorEvent::Signal;
    static constexpr int32_t kSignalTimerEvent = ActorEvent::SignalWhileTimed;
    static constexpr int32_t kHealthStat = 16;
    static constexpr const char* kPartnerEntryState = "TagIn";
    static constexpr const char* kOldPrimaryState = "TagOut";
    static constexpr const char* kDumpLabel = "Team ";
    static constexpr const char* kDumpPlayerLabel = " player ";

    explicit Team(int32_t playerIndex = 0);
    ~Team() override;

    void Init(int32_t playerIndex);
    Team* AsTeam() override { return this; }
    // The unit behind a hit's unit view, or null.
    static Unit* UnitOf(IUnit* unit) { return unit != nullptr ? unit->AsUnit() : nullptr; }
    void SetPlayerIndex(int32_t value) { playerIndex = index = value; }
    int32_t GetConfigurationIndex() const { return configurationIndex; }
    void SetConfigurationIndex(int32_t v) { configurationIndex = v; }
    const void* GetAbilityRow() const { return abilityRow; }
    void SetAbilityRow(const void* row) { abilityRow = row; }
    InputState* GetHitListener() const override { return hitListener; }
    void SetHitListener(InputState* listener) { hitListener = listener; }
    // The input state bound to a member is the team's automatic input and
    // hears the hits on its active unit.
    void SetAutoInput(InputState* input) override
    {
        TeamBase::SetAutoInput(input);
        SetHitListener(input);
    }
    bool GetFlagA() const { return state.GetLocked(); }
    bool GetFlagB() const { return state.GetSuspended(); }
    bool IsTimerRunning() const { return state.GetTimerRunning(); }
    void SetTimerRunning(bool v) { state.SetTimerRunning(v); }

    // The views the HUD and the members read.
    GaugeView GetStateA() const { return healthView; }
    GaugeView GetStateB() const { return modeViewA; }
    BattleStatsTracker& GetStateC() { return hitTracker; }
    GaugeView GetSpecialView() const { return specialView; }
    void SetSpecialView(GaugeView v) { specialView = v; }
    GaugeView GetModeViewB() const { return modeViewB; }
    void SetModeViewB(GaugeView v) { modeViewB = v; }
    GaugeView GetTimerView() const { return timerView; }
    void SetTimerView(GaugeView v) { timerView = v; }
    Gauge& GetHealthGauge() { return healthGauge; }
    Gauge& GetSpecialGauge() { return specialGauge; }
    Gauge& GetTimerGauge() { return timerGauge; }
    TeamMeter& GetModeController() { return *modeController; }
    int32_t GetBaseHealth() const { return baseHealth; }

    const std::vector<Unit*>& GetUnits() const { return units; }
    Unit* GetPrimaryUnit() const { return primaryUnit; }
    const std::vector<Unit*>& GetPartnerUnits() const { return partnerUnits; }
    Unit* GetActiveUnit() const override;
    void SetActiveIndexFrom(Unit* unit);
    void SetInputSource(UnitInputSource* source) { inputSource = source; }
    // The player's tracker becomes the team's input source too (unless the
    // team was given another one): its events reach the team, the skill
    // slots made after it and the active unit's actor. A null tracker drops
    // the team's own source.
    void SetButtonTracker(std::shared_ptr<ButtonTracker> tracker) override;
    TeamSkillSlots* GetSkillSlots() const { return skillSlots.get(); }
    TeamFrameState& GetFrameState() { return state; }
    const TeamFrameState& GetFrameState() const { return state; }

    void AddUnit(Unit* unit) override;
    void SetUp(int32_t configurationIndex);
    void ResetGauges();
    void ResetForRound();
    void Tick() override;
    void PostTick() override;
    void ProcessInputEvents();
    void TickTimer();
    bool TakeDamage(const HitRecord& hit, UnitHitReceiver* receiver);
    void Heal(int32_t amount);
    void AddHealth(int32_t delta) { healthGauge.Add(delta); }
    // AddThirdGauge: frozen while flags bit 3 is set.
    void AddSpecial(int32_t delta);
    void AddThirdGauge(int32_t delta) { AddSpecial(delta); }
    void EmptySpecialGauge() { specialGauge.SetValueRaw(0); }
    // The team's energy is its mode controller's meter; nothing before Init.
    void AddEnergy(int32_t amount)
    {
        if (modeController)
            modeController->Add(amount);
    }
    void SetHealthFloor(int32_t percent) { state.SetHealthFloor(percent > 0 ? percent : 0); }
    bool HasFlag(int32_t k) const { return (flags & (1 << (k & 31))) != 0; }
    void SetFlag(int32_t k) { flags |= 1 << (k & 31); }
    void ClearFlags() { flags = 0; }
    int32_t GetFlags() const { return flags; }
    void SetFlagA(bool value, TeamBase* team) override;
    void SetFlagB(bool value, Unit* unit) override;
    int32_t SumStoredStat(int32_t stat) const;
    void RefreshStatsAndFlags() override;
    Unit* SwitchActiveUnit(Unit* unit);
    // The entry point and facing of a partner coming in.
    void ComputeEntryPoint(Unit& unit, FixedVector3& position, int32_t& facing);
    void StartTimer();
    void SignalPrimary();
    static void BenchUnit(Unit* unit);
    void OnUnitHit(Unit* unit, int32_t code, script::Object* source) override;
    void LoadAbilityRow();
    void RestoreStartStates() override;
    void RefreshStateTracking() override;

    // Command slots.
    TeamCommandSlot GetCommandSlot(bool second) const { return second ? state.slot1 : state.slot0; }
    void StoreCommandSlot(const TeamCommandSlot& slot) { (slot.kind != 0 ? state.slot1 : state.slot0) = slot; }
    bool IsCommandPressed(bool second) const { return GetCommandSlot(second).IsPressed(); }
    bool IsCommandReady(bool second) const { return GetCommandSlot(second).IsReady(); }
    bool IsCommandAffordable(bool second) const { return GetCommandSlot(second).IsAffordable(); }
    bool CanUseCommand(bool second) const;
    bool CanPressCommand(bool second) const;
    bool PressCommand(int32_t index, bool variant);
    void UpdateCommandSlots();
    void ReleaseCommandButton(int32_t bits);
    static void EvaluateSlot(TeamCommandSlot& slot, const Team& team);

    static bool IsSkillButton(int32_t bits) { return bits == 0x2000 || bits == 0x4000 || bits == 0x8000; }
    static int32_t ButtonToSlot(int32_t bits);
    static int32_t SlotToButton(int32_t slot) { return slot >= 0 && slot <= 2 ? kSkillButtons[slot] : 0; }
    static int32_t TicksFromMilliseconds(int32_t ms);

    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;
    void Dump(std::string& text, int32_t depth) const;

    // The team becomes computer-driven: a controller of the brain kind,
    // seeded from the battle seed and started. False (and no controller)
    // when no factory is installed. Made before the battle's first
    // snapshot, kept to its end: the snapshot layout does not change.
    bool SetComputerControlled(const std::string& kind, int32_t battleSeed);
    TeamInputController* GetInputController() const { return inputController.get(); }

    // Fields, in the order the team holds them.
    int32_t configurationIndex = 0;
    std::vector<Unit*> partnerUnits;
    int32_t baseHealth = 0;
    Gauge healthGauge;
    Gauge specialGauge;
    std::unique_ptr<TeamMeter> modeController;
    Gauge timerGauge;
    GaugeView healthView;
    GaugeView specialView;
    GaugeView modeViewA;
    GaugeView modeViewB;
    GaugeView timerView;
    const void* abilityRow = nullptr;
    InputState* hitListener = nullptr;
    TeamFrameState state;
    BattleStatsTracker hitTracker{&state.stats};
    int32_t flags = 0;
    std::unique_ptr<TeamInputController> inputController;
    // The source over the player's tracker (see SetButtonTracker).
    std::unique_ptr<TrackerInputSource> trackerSource;

private:
    void HearPercentChange(int32_t before, int32_t after);
    static Team* TeamOf(Unit* unit);
};

} // namespace zz::game
