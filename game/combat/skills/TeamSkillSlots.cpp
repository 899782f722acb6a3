/*
 * Follows a team's skills from button press to running action. BeginInput hooks callbacks onto the
 * units' actors and empties the slots, which Assign then fills; Tick stores each button's state
 * and affordability, and CanUse judges by those stored values. Request turns a usable slot into
 * player input and stays pending until CancelRequest. When an actor schedules an action,
 * OnUnitBranchScheduled finds its button; when the state is entered, OnUnitStateEntered moves the
 * skill to the in-progress slot and may hand the stage back to the primary unit. Listeners are
 * told through EventBus.
 */
#include "game/combat/skills/TeamSkillSlots.h"

#include <stdexcept>

#include "game/combat/actor/ActionStateActor.h"
#include "game/flow/EventBus.h"
#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/GameBinary.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"
#include "game/tools/PlayerInput.h"

namespace zz::game::combat
{
namespace
{
// Turns a null pointer into the null-reference error, so callers can go on with a plain reference.
template <class T> T& Need(T* p, const char* what)
{
    if (p == nullptr)
        throw NullReferenceError(what);
    return *p;
}

script::Object* BoxInt(int32_t n)
{
    return script::Box(script::ClassOf<int32_t>(), &n);
}

// The places in PostArgs::held.
constexpr int32_t kPlayerArgs = 0;
constexpr int32_t kSlotArgs = 1;
constexpr int32_t kSlotBoxes = 2; // slots 0-2
// With three buttons the slot boxes take places 2 to 4, this box takes place 5, and the array
// holds 6 entries.
constexpr int32_t kPlayerBox = kSlotBoxes + zz::game::combat::TeamSkillSlots::kButtonCount;
constexpr int32_t kHeldCount = kPlayerBox + 1;

std::unique_ptr<zz::game::TeamSkillSlots> MakeSlots(TeamBase& team)
{
    Team* t = team.AsTeam();
    // A team that is not a Team gets the plain zz::game class; the unqualified name below is the
    // one from the combat namespace.
    if (t == nullptr)
        return std::make_unique<zz::game::TeamSkillSlots>();
    return std::make_unique<TeamSkillSlots>(*t, t->GetInputSource());
}
} // namespace

void TeamSkillSlots::Install()
{
    zz::game::TeamSkillSlots::factory = &MakeSlots;
}

TeamSkillSlots::TeamSkillSlots(Team& owner, UnitInputSource* source) : inputSource(source), team(&owner)
{
    for (int32_t i = 0; i < kButtonCount; ++i)
    {
        slots[i].Reset();
        slots[i].Clear();
    }
    slots[kCurrent].Clear();
    currentSlot = -1;
    // The pending request is already -1 from its initialiser, so no slot is touched here.
    CancelRequest();
    auto held = script::ArrayOf<script::Object*>::New(kHeldCount);
    held[kPlayerArgs] = script::ArrayOf<script::Object*>::New(1).Get();
    held[kSlotArgs] = script::ArrayOf<script::Object*>::New(2).Get();
    // The player's box is left out: BoxedPlayerIndex makes it when a post first needs it.
    for (int32_t i = 0; i < kButtonCount; ++i)
        held[kSlotBoxes + i] = BoxInt(i);
    postArgs.held = held;
    postArgs.handle = script::GCHandleNew(held.Get(), false);
}

TeamSkillSlots::~TeamSkillSlots()
{
    script::GCHandleFree(postArgs.handle);
    // The team is half gone here (it owns these slots); a callback left on
    // an actor finds the slots gone through the shared handle.
    *self = nullptr;
}

void TeamSkillSlots::RegisterTracking()
{
    TrackedObject::Register();
}

void TeamSkillSlots::StartInput(int32_t value)
{
    (void)value;
}

void TeamSkillSlots::Bind(bool on)
{
    for (Unit* unit : team->GetUnits())
    {
        auto* actor = unit != nullptr ? dynamic_cast<ActionStateActor*>(unit->GetActor()) : nullptr;
        if (actor == nullptr)
            continue;
        if (on)
        {
            // The callback holds a shared pointer to a pointer, not this object itself. The
            // destructor nulls the inner pointer, so a callback that outlives the slots does
            // nothing.
            actor->pendingCallback = [handle = self](ActionStateActor&, Unit* target) {
                if (*handle != nullptr)
                    (*handle)->OnUnitBranchScheduled(target);
            };
            // This callback receives only the actor, so the unit is captured along with the
            // handle.
            actor->stateEnteredCallback = [handle = self, unit](ActionStateActor&) {
                if (*handle != nullptr)
                    (*handle)->OnUnitStateEntered(unit);
            };
        }
        else
        {
            actor->pendingCallback = nullptr;
            actor->stateEnteredCallback = nullptr;
        }
    }
}

// Fill the slots after this call, not before, since ClearAll empties all four. A pending request
// is left as it is.
void TeamSkillSlots::BeginInput()
{
    Bind(true);
    ClearAll();
}

void TeamSkillSlots::EndInput()
{
    Bind(false);
}

void TeamSkillSlots::Tick()
{
    for (int32_t i = 0; i < kButtonCount; ++i)
    {
        // Slots 0 to 2 are refreshed, not the in-progress slot. An empty slot costs 0, but its
        // state still comes out as not usable.
        slots[i].data.affordable = IsAffordable(i);
        slots[i].data.state = SlotState(i);
    }
}

void TeamSkillSlots::Write(GameBinaryWriter& writer)
{
    // The four raw records take 192 bytes and the current slot follows them. The pending request
    // is not written, so Read must use the same order and has no request to restore.
    SkillSlot::WriteArray(writer, slots);
    writer.WriteInt32(currentSlot);
}

void TeamSkillSlots::Read(GameBinaryReader& reader)
{
    SkillSlot::ReadArray(reader, slots);
    currentSlot = reader.ReadInt32();
    // Runs after the array is loaded, so the flag of the slot that was pending is cleared in the
    // new record; done earlier, the load could bring it back.
    CancelRequest();
}

bool TeamSkillSlots::IsAffordable(int32_t i) const
{
    // Having exactly the cost is enough: a value of 50 affords a cost of 50, and 49 does not.
    return team->GetStateB().GetValue() >= slots[i].GetCost();
}

uint8_t TeamSkillSlots::SlotState(int32_t i) const
{
    // Checked first, so a team whose buttons are all empty can tick without an active unit or
    // actor.
    if (slots[i].IsEmpty())
        return SkillSlotData::kNotUsable;
    Unit& active = Need(team->GetActiveUnit(), "TeamSkillSlots: the team has no active unit");
    CharacterActor& actor = Need(active.GetActor(), "TeamSkillSlots: the active unit has no actor");
    // While an action is scheduled only its own button shows progress. With currentSlot 1 the
    // three states are 0, 2, 0; with -1 they are all 0.
    if (actor.HasScheduledAction())
        return i == currentSlot ? SkillSlotData::kInProgress : SkillSlotData::kNotUsable;
    AbilityBranchingTestResult r = actor.EvaluateBranchingTests(Team::SlotToButton(i));
    return r.matched && r.ready ? SkillSlotData::kUsable : SkillSlotData::kNotUsable;
}

bool TeamSkillSlots::CanUse(int32_t slot) const
{
    if (!IsButton(slot))
        return false;
    // These team flags block every button, while flag 2 below blocks only the character skill,
    // index 4.
    if (team->GetFlagA() || team->GetFlagB() || team->HasFlag(1))
        return false;
    const SkillSlotData& d = slots[slot].data;
    if (d.skillIndex == SkillSlotData::kCharacterSkill && team->HasFlag(2))
        return false;
    return d.state == SkillSlotData::kUsable && d.affordable;
}

bool TeamSkillSlots::CanRequest(int32_t slot) const
{
    return !IsRequestPending() && CanUse(slot);
}

bool TeamSkillSlots::Request(int32_t slot)
{
    if (!IsButton(slot) || IsRequestPending() || !CanUse(slot))
        return false;
    const int32_t button = Team::SlotToButton(slot);
    if (button == 0)
        return false;
    // The press goes in before anything is recorded, so a refused input leaves no pending request
    // behind.
    if (!PlayerInputList::Get(GetPlayerIndex()).AddInput(static_cast<uint32_t>(button)))
        return false;
    // Set before the post, so listeners already see the request. After Request(1), Request(2)
    // returns false until CancelRequest runs.
    pendingRequest = slot;
    slots[slot].requested = 1;
    Post(kRequestedEvent, slot, true);
    return true;
}

void TeamSkillSlots::CancelRequest()
{
    // The range check keeps -1 from being used as an index, so cancelling with nothing pending is
    // harmless.
    if (IsButton(pendingRequest))
        slots[pendingRequest].requested = 0;
    pendingRequest = -1;
}

void TeamSkillSlots::ClearAll()
{
    // Only marks the slots empty; their unit and skill index stay in the records.
    for (int32_t i = 0; i < kButtonCount; ++i)
        slots[i].Clear();
    ClearCurrent();
    currentSlot = -1;
}

void TeamSkillSlots::Assign(int32_t index, const SkillSlot& record)
{
    // Index 3, the in-progress slot, is accepted too. The slot's stored state and affordability
    // wait for the next Tick.
    if (index < 0 || index >= kSlotCount)
        throw IndexOutOfRangeError("TeamSkillSlots.Assign: slot " + std::to_string(index));
    slots[index].CopyFrom(record);
}

const SlotSkill* TeamSkillSlots::GetSkillAt(int32_t i) const
{
    return IsButton(i) ? slots[i].GetSkill() : nullptr;
}

int32_t TeamSkillSlots::GetActiveSlot() const
{
    // A pending request wins over the action under way: pending 2 with current 0 gives 2.
    if (IsButton(pendingRequest))
        return pendingRequest;
    return IsButton(currentSlot) ? currentSlot : -1;
}

int32_t TeamSkillSlots::GetPendingSkillIndex() const
{
    return IsButton(pendingRequest) ? slots[pendingRequest].GetSkillIndex() : kNoPendingSkill;
}

int32_t TeamSkillSlots::GetPlayerIndex() const
{
    return team->GetPlayerIndex();
}

int32_t TeamSkillSlots::GetSourceValue() const
{
    return inputSource != nullptr ? inputSource->GetWord() : 0;
}

void TeamSkillSlots::OnUnitBranchScheduled(Unit* unit)
{
    // Reset first, so an action that matches no button leaves no button current.
    currentSlot = -1;
    Unit& active = Need(team->GetActiveUnit(), "TeamSkillSlots: the team has no active unit");
    auto* actor = dynamic_cast<ActionStateActor*>(active.GetActor());
    if (actor == nullptr)
        throw NullReferenceError("TeamSkillSlots: the active unit has no action-state actor");
    for (int32_t i = 0; i < kButtonCount; ++i)
    {
        if (slots[i].IsEmpty() || slots[i].GetUnit() != unit)
            continue;
        const SlotSkill* skill = slots[i].GetSkill();
        // There is no early exit: if two buttons match, the higher one becomes current.
        if (skill != nullptr && skill->actionName == actor->GetPendingName())
            currentSlot = i;
    }
}

void TeamSkillSlots::OnUnitStateEntered(Unit* unit)
{
    // An inactive unit's state changes return before currentSlot is reset, so they do not disturb
    // the active unit's button.
    if (unit == nullptr || !unit->IsActive())
        return;
    currentSlot = -1;
    auto* actor = dynamic_cast<ActionStateActor*>(unit->GetActor());
    if (actor == nullptr)
        throw NullReferenceError("TeamSkillSlots: the unit has no action-state actor");
    const ActionDef* state = actor->GetCurrentState();
    const Text stateName = state != nullptr ? state->Name : Text();
    bool inCurrent = false;
    if (const SlotSkill* current = slots[kCurrent].GetSkill())
    {
        const int32_t hash = StableHash(TextView(stateName));
        // A skill can run through several states. As long as the new one is in its list, the slots
        // stay as they are.
        for (int32_t h : current->stateHashes)
            inCurrent = inCurrent || h == hash;
    }
    if (!inCurrent)
    {
        bool any = false;
        for (int32_t i = 0; i < kButtonCount; ++i)
        {
            if (slots[i].IsEmpty() || slots[i].GetUnit() != unit)
                continue;
            const SlotSkill* skill = slots[i].GetSkill();
            // Entering the state named by slot 0's skill id moves that skill to slot 3 and posts
            // event 3200 with slot 0. A later state outside its list, matching no button, empties
            // slot 3 and posts 3203.
            if (skill != nullptr && skill->id == stateName)
            {
                Consume(i);
                any = true;
            }
        }
        if (!any)
        {
            ClearCurrent();
            Post(kNoButtonStateEvent, 0, false);
        }
    }
    // The hand-over happens only when the unit's data flag is 0 and no skill is in progress; a
    // skill consumed above has filled the slot and ends the method here.
    if (unit->GetDataFlag() != 0 || !slots[kCurrent].IsEmpty())
        return;
    team->SwitchActiveUnit(team->GetPrimaryUnit());
    actor->RequestAtEnd(std::string(kHandOverState));
}

void TeamSkillSlots::Consume(int32_t slot)
{
    // Copy before clearing: CopyFrom also copies the empty mark, so the other order would leave
    // the in-progress slot empty.
    slots[kCurrent].CopyFrom(slots[slot]);
    slots[slot].Clear();
    team->GetStateC().OnSkillUsed();
    Post(kMovedToCurrentEvent, slot, true);
}

script::Object* TeamSkillSlots::BoxedPlayerIndex() const
{
    script::Object*& box = postArgs.held[kPlayerBox];
    const int32_t player = GetPlayerIndex();
    // The null test matters for player 0: boxedPlayer starts at 0 too, so the comparison alone
    // would miss that no box exists yet.
    if (box == nullptr || postArgs.boxedPlayer != player)
    {
        box = BoxInt(player);
        postArgs.boxedPlayer = player;
    }
    return box;
}

// Listeners get the same array and boxes on every post (a tick allocates
// nothing): a listener must copy what it keeps past its call, and must not
// write into them. A post from inside a listener gets arrays of its own.
void TeamSkillSlots::Post(int32_t id, int32_t slot, bool withSlot) const
{
    const bool boxedSlot = IsButton(slot);
    if (postArgs.posting)
    {
        auto args = script::ArrayOf<script::Object*>::New(withSlot ? 2 : 1);
        args[0] = BoxInt(GetPlayerIndex());
        if (withSlot)
            args[1] = BoxInt(slot);
        EventBus::get_Instance()->Post(id, args);
        return;
    }
    script::ArrayOf<script::Object*> args(
        static_cast<script::Array*>(postArgs.held[withSlot ? kSlotArgs : kPlayerArgs]));
    args[0] = BoxedPlayerIndex();
    if (withSlot)
        args[1] = boxedSlot ? postArgs.held[kSlotBoxes + slot] : BoxInt(slot);
    postArgs.posting = true;
    // The destructor resets the flag even if a listener throws; otherwise every later post would
    // take the allocating path.
    struct Done
    {
        bool& posting;
        ~Done() { posting = false; }
    } done{postArgs.posting};
    EventBus::get_Instance()->Post(id, args);
}

AbilityValue TeamSkillSlots::GetValue(int32_t index) const
{
    if (index < 0 || index >= kSlotCount)
        throw IndexOutOfRangeError("TeamSkillSlots.GetValue: slot " + std::to_string(index));
    const SkillSlot& s = slots[index];
    if (s.IsEmpty())
        return AbilityValue::Initial();
    AbilityValue v;
    v.Init(s.data.unitIndex, s.data.skillIndex);
    // The amount is 1 only for a usable and affordable slot. Team flags are not considered here,
    // so CheckSlot can still refuse a slot with amount 1.
    v.amount = s.data.state == SkillSlotData::kUsable && s.data.affordable ? 1 : 0;
    return v;
}

} // namespace zz::game::combat
