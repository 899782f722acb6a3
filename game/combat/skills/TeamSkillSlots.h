#pragma once
// The team skill slots: the model behind a side's three skill buttons.
// Slots 0-2 are the buttons, slot 3 the skill whose action is in progress.
// Every tick it refreshes each button's state and affordability; a request
// for a button becomes a press of that button's input bit for the team's
// player; two callbacks on the team's actors tell it when a requested
// skill's action was scheduled and when its state was entered, which moves
// the skill into the in-progress slot. A tracked object: its slots and
// current button are part of the snapshot. Main thread only.
//
// It is the automatic input's view of the slots too (TeamAbilitySlots):
// values 0-3 are the four slots, the queued slot is the pending request.
#include <array>
#include <cstdint>
#include <memory>

#include "game/combat/skills/SkillSlot.h"
#include "game/scene/Tracked.h"
#include "game/scene/autoinput/AiBattleContext.h"

namespace zz::game
{
class Team;
class Unit;
class ActionStateActor;
class UnitInputSource;

namespace combat
{

class TeamSkillSlots : public TeamAbilitySlots, public TrackedObject
{
public:
    static constexpr int32_t kSlotCount = 4;
    static constexpr int32_t kButtonCount = 3;
    static constexpr int32_t kCurrent = 3;
    static constexpr int32_t kNoPendingSkill = 6;
    static constexpr int32_t kMovedToCurrentEvent = 3200;
    static constexpr int32_t kRequestedEvent = 3202;
    static constexpr int32_t kNoButtonStateEvent = 3203;
    // The state a partner hands the stage back through.
    static constexpr const char* kHandOverState = "TagOut";

    TeamSkillSlots(Team& team, UnitInputSource* source);
    TeamSkillSlots(const TeamSkillSlots&) = delete; // it owns a collector handle
    TeamSkillSlots& operator=(const TeamSkillSlots&) = delete;
    ~TeamSkillSlots() override;

    void RegisterTracking();
    void StartInput(int32_t value);
    void BeginInput();
    void EndInput();
    void Tick() override;
    void Write(GameBinaryWriter& writer);
    void Read(GameBinaryReader& reader);
    bool Request(int32_t slot);
    bool CanRequest(int32_t slot) const;
    bool CanUse(int32_t slot) const;
    void CancelRequest();
    void ClearCurrent() { slots[kCurrent].Clear(); }
    void ClearAll();
    void Assign(int32_t index, const SkillSlot& record);
    std::array<SkillSlot, kSlotCount>& GetSlots() { return slots; }
    const std::array<SkillSlot, kSlotCount>& GetSlots() const { return slots; }
    SkillSlot GetCurrent() const { return slots[kCurrent]; }
    const SlotSkill* GetSkillAt(int32_t i) const;
    bool IsRequestPending() const { return IsButton(pendingRequest); }
    bool HasCurrent() const { return IsButton(currentSlot); }
    bool IsRequested(int32_t i) const { return pendingRequest == i; }
    bool IsCurrent(int32_t i) const { return currentSlot == i; }
    int32_t GetActiveSlot() const override;
    int32_t GetPendingSkillIndex() const;
    int32_t GetPlayerIndex() const;
    Team& GetTeam() const { return *team; }
    int32_t GetSourceValue() const;
    int32_t GetCurrentSlot() const { return currentSlot; }
    int32_t GetPendingRequest() const { return pendingRequest; }

    bool IsAffordable(int32_t i) const;
    uint8_t SlotState(int32_t i) const;
    void OnUnitBranchScheduled(Unit* unit);
    void OnUnitStateEntered(Unit* unit);

    // The team's calls.
    void Start(int32_t value) override { StartInput(value); }
    void Begin() override { BeginInput(); }
    void End() override { EndInput(); }
    void Register() override { RegisterTracking(); }
    void OnUnitHit(int32_t, script::Object*) override {}
    void CancelPending() override { CancelRequest(); }

    // The automatic input's view.
    AbilityValue GetValue(int32_t index) const override;
    int32_t GetQueuedSlot() const override { return pendingRequest; }
    bool CheckSlot(int32_t slot) const override { return CanUse(slot); }
    bool QueueSlot(int32_t slot) override { return Request(slot); }

    // Snapshot.
    void WriteState(GameBinaryWriter& writer) override { Write(writer); }
    void ReadState(GameBinaryReader& reader) override { Read(reader); }

    // Makes the slots of every battle team (the registry's factory).
    static void Install();

private:
    static bool IsButton(int32_t i) { return static_cast<uint32_t>(i) <= 2u; }
    void Consume(int32_t slot);
    void Post(int32_t id, int32_t slot, bool withSlot) const;
    script::Object* BoxedPlayerIndex() const;
    void Bind(bool on);

    // The posts' argument arrays and boxed values, made once and reused:
    // [player] and [player, slot], the boxes of slots 0-2 and of the player
    // index last boxed. One handle keeps them all from the collector.
    struct PostArgs
    {
        script::ArrayOf<script::Object*> held;
        script::GCHandle handle = script::kNoGCHandle;
        int32_t boxedPlayer = 0;
        bool posting = false;
    };
    mutable PostArgs postArgs;

    std::array<SkillSlot, kSlotCount> slots{};
    int32_t currentSlot = -1;
    UnitInputSource* inputSource = nullptr;
    Team* team = nullptr;
    int32_t pendingRequest = -1;
    std::shared_ptr<TeamSkillSlots*> self = std::make_shared<TeamSkillSlots*>(this);
};

} // namespace combat
} // namespace zz::game
