// The unit's timed switches: the hit receiver's three switch bytes, the
// hurtbox switched off and the costume variants. A change ends at its
// scheduled frame or when the action ends, whichever comes first; the
// later one finds the slot empty and only reverts again.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/network/encoding/GameBinary.h"
#include "game/simulation/units/HitZoneSet.h"
#include "game/scene/InputState.h"
#include "game/shared/ComponentLookup.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{

namespace
{

// Hooks waiting for reuse, taken from and returned to the back. The pointers own nothing; the
// objects themselves belong to MadeHooks.
std::vector<UnitRevertHook*>& FreeHooks()
{
    static std::vector<UnitRevertHook*> s_Free;
    return s_Free;
}

// The pool owns every hook it made for the life of the program.
std::vector<std::unique_ptr<UnitRevertHook>>& MadeHooks()
{
    // Each hook is held through its own unique_ptr, so its address stays the same when this vector
    // grows. The raw pointers in the free list and in the units' slots rely on that.
    static std::vector<std::unique_ptr<UnitRevertHook>> s_Made;
    return s_Made;
}

// Turns a missing part into a NullReferenceError with the given text; otherwise returns a
// reference, so that callers can chain a call on it.
template <class T> T& NeedPart(T* p, const char* what)
{
    if (p == nullptr)
        throw NullReferenceError(what);
    return *p;
}

// Indexed by revert code. StopSlot holds the inverse table: code 2 gives slot 0 there and slot 0
// gives code 2 back. Change both together, along with the slot numbers the Start methods pass.
constexpr int32_t kSlotOfCode[5] = {3, 4, 0, 1, 2};

} // namespace

// UnitRevertHook.

UnitRevertHook* UnitRevertHook::Create(int32_t code)
{
    // Reuses the most recently released hook and makes a new one only when none is free, so the
    // pool grows to the largest number in use at once.
    auto& free = FreeHooks();
    UnitRevertHook* hook = nullptr;
    if (free.empty())
    {
        MadeHooks().push_back(std::make_unique<UnitRevertHook>());
        hook = MadeHooks().back().get();
    }
    else
    {
        hook = free.back();
        free.pop_back();
        // A recycled hook whose track id is negative is registered again before it is handed out;
        // one that still has an id keeps it.
        if (hook->GetTrackId() < 0)
            hook->Register();
    }
    hook->pooled = true;
    hook->code = code;
    return hook;
}

int32_t UnitRevertHook::FreeCount()
{
    return static_cast<int32_t>(FreeHooks().size());
}

// The pooled flag makes a second release do nothing; without it the same hook could enter the free
// list twice and be handed to two users. The code becomes -1, which OnActionEnded ignores.
void UnitRevertHook::Release()
{
    if (!pooled)
        return;
    pooled = false;
    code = -1;
    FreeHooks().push_back(this);
}

// Both endings of a timed change meet here: OnActionEnded passes the hook's code, StopSlot the
// code of its slot. One change can be reverted twice, so each branch must tolerate being repeated.
// An unknown code does nothing.
void UnitRevertHook::Revert(Unit& unit, int32_t code)
{
    switch (code)
    {
    case kVariants:
        unit.ApplyVariantValues();
        break;
    case kFirstSwitch:
        unit.ClearFirstSwitch();
        break;
    case kSecondSwitch:
        unit.ClearSecondSwitch();
        break;
    case kThirdSwitch:
        unit.ClearThirdSwitch();
        break;
    case kHurtboxOff:
        unit.ClearHurtboxOff();
        break;
    default:
        break;
    }
}

void UnitRevertHook::OnActionEnded(ActionStateActor& actor, ActionDef* state, int32_t argument)
{
    (void)state, (void)argument;
    if (code < 0 || code > 4)
        return;
    // The hook stores no unit and looks it up from the actor. With a valid code, a missing lookup
    // function or unit throws.
    Unit* unit = ActorUnitLookup::get != nullptr ? ActorUnitLookup::get(actor) : nullptr;
    Revert(NeedPart(unit, "UnitRevertHook: the actor has no unit"), code);
}

void UnitRevertHook::WriteState(GameBinaryWriter& writer)
{
    // The code goes ahead of the base hook's state. ReadState has to keep the same order, or the
    // values after it are misread.
    writer.WriteInt32(code);
    ActionEndHook::WriteState(writer);
}

void UnitRevertHook::ReadState(GameBinaryReader& reader)
{
    code = reader.ReadInt32();
    ActionEndHook::ReadState(reader);
}

// The unit's side.

int32_t Unit::SlotOfCode(int32_t code)
{
    return code >= 0 && code < 5 ? kSlotOfCode[code] : -1;
}

// Arms both endings of a change: an animation event that calls stop with this unit, and an end
// hook on the actor. The frame is absolute, so at frame 40 a delay of 12 schedules frame 52. The
// player is checked first, so a unit without one throws before a hook is taken from the pool.
void Unit::StartTimed(int32_t slot, int32_t code, int32_t delay, void (*stop)(void*))
{
    AnimationPlayer& player = NeedPart(animationPlayer, "Unit: no animation player");
    player.ScheduleEvent(player.GetCurrentFrame() + delay, AnimationEventCallback{stop, this});
    UnitRevertHook* hook = UnitRevertHook::Create(code);
    SetRevertHook(slot, hook);
    NeedPart(actor, "Unit: no actor").AddEndHook(hook);
}

void Unit::StartSecondSwitch(int32_t delay)
{
    // An occupied slot means the switch is already running; a second start neither restarts nor
    // extends it.
    if (revertHooks[0] != nullptr)
        return;
    // Only the receiver's presence is checked here; the switch byte itself is written in the
    // unit's own state.
    NeedPart(hitReceiver, "Unit: no hit receiver");
    state_.hit.switchB = 1;
    StartTimed(0, UnitRevertHook::kSecondSwitch, delay, [](void* u) { static_cast<Unit*>(u)->StopSecondSwitch(); });
}

void Unit::StartThirdSwitch(const DelayRecord& record)
{
    if (revertHooks[1] != nullptr)
        return;
    NeedPart(hitReceiver, "Unit: no hit receiver");
    // This switch is turned on with 2, unlike the second switch, which uses 1.
    state_.hit.switchA = 2;
    StartTimed(1, UnitRevertHook::kThirdSwitch, record.delay,
               [](void* u) { static_cast<Unit*>(u)->StopThirdSwitch(); });
}

void Unit::StartHurtboxOff(const DelayRecord& record)
{
    if (revertHooks[2] != nullptr)
        return;
    // Fetched before anything is scheduled, so a unit without a receiver throws with nothing
    // armed. With a negative delay slot 2 stays empty: the action's end does not revert the change
    // through a hook, and a later timed start is not blocked. A delay of 0 still counts as timed.
    UnitHitReceiver& receiver = NeedPart(hitReceiver, "Unit: no hit receiver");
    // A negative delay lasts until something reverts it.
    if (record.delay >= 0)
        StartTimed(2, UnitRevertHook::kHurtboxOff, record.delay,
                   [](void* u) { static_cast<Unit*>(u)->StopHurtboxOff(); });
    receiver.DisableHurtbox();
    state_.hurtboxOff = 1;
}

// Needs no hook in slot 2, so it also ends a change started with a negative delay.
void Unit::ClearHurtboxOff()
{
    NeedPart(hitReceiver, "Unit: no hit receiver").EnableHurtbox();
    state_.hurtboxOff = 0;
}

// The slot must be 0 to 4, since it indexes both arrays directly. The revert runs even when the
// slot is empty; only afterwards is a remaining hook taken off the actor and the slot freed for
// the next start. Slot 3, for example, reverts code 0.
void Unit::StopSlot(int32_t slot)
{
    static constexpr int32_t kCodeOfSlot[5] = {2, 3, 4, 0, 1};
    UnitRevertHook::Revert(*this, kCodeOfSlot[slot]);
    UnitRevertHook* hook = revertHooks[static_cast<size_t>(slot)];
    if (hook == nullptr)
        return;
    NeedPart(actor, "Unit: no actor").RemoveEndHook(hook);
    SetRevertHook(slot, nullptr);
}

// Takes the hook out of slot 3 without reverting, so the variants now showing stay and the
// action's end no longer changes them through this hook.
void Unit::DropVariantHook()
{
    UnitRevertHook* hook = revertHooks[3];
    if (hook == nullptr)
        return;
    NeedPart(actor, "Unit: no actor").RemoveEndHook(hook);
    SetRevertHook(3, nullptr);
}

// Selects the variants named by the character data, which is also how a temporary variant change
// is undone. Both values start at 0 in case the data leaves them unwritten.
void Unit::ApplyVariantValues()
{
    IUnitCharacterData* data = &NeedPart(characterData, "Unit: no character data");
    int32_t a = 0;
    int32_t b = 0;
    data->GetVariantValues(a, b);
    SelectVariantA(a);
    SelectVariantB(b);
}

// Gathers the group's direct children in their order and leaves the choice to SelectAmongChildren.
// A missing spawner, group or transform leaves everything as it was.
void Unit::SelectChildVariant(const char* groupName, int32_t index)
{
    ZazavEngine::GameObject* group = effectSpawnerA != nullptr ? effectSpawnerA->FindAttachPoint(groupName) : nullptr;
    if (group == nullptr)
        return;
    ZazavEngine::Transform* root = group->get_transform();
    if (root == nullptr)
        return;
    std::vector<ZazavEngine::GameObject*> children;
    int32_t n = root->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        ZazavEngine::Transform* child = root->GetChild(i);
        if (child != nullptr && child->get_gameObject() != nullptr)
            children.push_back(child->get_gameObject());
    }
    SelectAmongChildren(children, index);
}

// Shows the child at the index and hides the others. Names with both the skip prefix and the skip
// suffix are left alone and not counted: for children A, skipped, B, index 1 shows B. An index
// outside the counted range hides every counted child.
void Unit::SelectAmongChildren(const std::vector<ZazavEngine::GameObject*>& children, int32_t index)
{
    const std::string prefix = kVariantSkipPrefix;
    const std::string suffix = kVariantSkipSuffix;
    int32_t counter = 0;
    for (ZazavEngine::GameObject* object : children)
    {
        std::string name = lookup_detail::Utf8(object->get_name());
        if (name.starts_with(prefix) && name.ends_with(suffix))
            continue;
        object->SetActive(counter == index);
        ++counter;
    }
}

void Unit::ResetActionState()
{
    // The slots are emptied directly, not through StopSlot, so no revert runs and no hook is taken
    // off the actor here.
    revertHooks.fill(nullptr);
    state_.ResetIds();
    state_.auxValue = 0;
    state_.hurtboxOff = 0;
    state_.flagB = 0;
    if (attachmentGroup != nullptr)
        attachmentGroup->Reset();
    // A zone is on only within the move that switched it on.
    if (hitZones != nullptr)
        hitZones->SwitchAllOff();
}

// Freezes.

void Unit::BeginFreeze()
{
    // Without battle services the hold and the mover release are skipped, but the teams' flag and
    // the event still go out. The event is posted last, so its listeners find the freeze already
    // in place.
    IUnitBattleServices* battle = UnitBattleAccess::services;
    if (battle != nullptr)
    {
        battle->SetHeld(true);
        battle->ReleasePendingMovers();
    }
    UnitRegistry::get_Instance()->SetTeamsFlagB(true, this);
    EventBus::get_Instance()->Post(kFreezeBeginEvent, EventBus::EmptyArgs());
}

void Unit::EndFreeze()
{
    // Undoes the hold and the team flag in the order BeginFreeze set them, then posts the end
    // event.
    if (UnitBattleAccess::services != nullptr)
        UnitBattleAccess::services->SetHeld(false);
    UnitRegistry::get_Instance()->SetTeamsFlagB(false, this);
    EventBus::get_Instance()->Post(kFreezeEndEvent, EventBus::EmptyArgs());
}

// Spawns.

void Unit::SpawnMover(ZazavEngine::Component* rotationSource, Unit* owner, const std::string& moverName,
                      const FixedVector3& position, bool snapToRegion, script::Object* target)
{
    ZazavEngine::Transform* t = NeedPart(rotationSource, "Unit.SpawnMover: no rotation source").get_transform();
    ZazavEngine::Quaternion rotation = t != nullptr ? t->get_rotation() : ZazavEngine::Quaternion::get_identity();
    IUnitBattleServices* battle = UnitBattleAccess::services;
    Fixed y = position.y;
    // Snapping replaces only the height. If no level is found, or there are no battle services,
    // the given height is kept and a warning is logged. This happens before the name check, so an
    // empty name can still log it.
    if (snapToRegion)
    {
        Fixed level;
        if (battle != nullptr && battle->GetRegionLevel(position, level))
            y = level;
        else
        {
            char text[96];
            std::snprintf(text, sizeof text, "%s(%g, %g, %g)", kNoRegionWarning,
                          static_cast<double>(Fixed::ToFloat(position.x)),
                          static_cast<double>(Fixed::ToFloat(position.y)),
                          static_cast<double>(Fixed::ToFloat(position.z)));
            GameDebug::LogWarningWithContext(script::StringNew(text), rotationSource);
        }
    }
    if (moverName.empty() || battle == nullptr)
        return;
    battle->SpawnMover(owner, moverName, {position.x, y, position.z}, target, rotation);
}

// Picks the height on the unit from the anchor name. An unknown anchor logs a warning and spawns
// at the unit's own position. The unit also supplies the rotation, while the owner may be another
// unit.
void Unit::SpawnMoverAtUnit(Unit* unit, const std::string& moverName, const std::string& anchor, bool snapToRegion,
                            Unit* owner, script::Object* target)
{
    Unit& u = NeedPart(unit, "Unit.SpawnMoverAtUnit: no unit");
    FixedVector3 p = u.GetPosition();
    Fixed height = NeedPart(u.GetMotor(), "Unit: no motor").GetHeight();
    if (anchor == kAnchorTop)
        p.y = p.y + height;
    else if (anchor == kAnchorMiddle)
        p.y = p.y + height * Fixed::FromRaw(50);
    else
        GameDebug::LogWarning((std::string(kUnknownAnchorWarning) + anchor).c_str());
    SpawnMover(&u, owner, moverName, p, snapToRegion, target);
}

// Callbacks and range.

void Unit::InvokePendingCallback(script::Object* argument)
{
    // The callback is not cleared by the call, so it can run again on the next one.
    if (IsActive() && pendingActionCallback)
        pendingActionCallback(argument);
}

void Unit::InvokeStateEnteredCallback()
{
    if (stateEnteredCallback)
        stateEnteredCallback(this);
}

int32_t Unit::GetRangeBandToEnemy() const
{
    TeamBase* enemyTeam = UnitRegistry::get_Instance()->GetTeam(MatchSides::GetOpposingSide(side));
    // With no opposing team the answer is the farthest band; a team without an active unit throws
    // instead.
    if (enemyTeam == nullptr)
        return 2;
    Unit* enemy = &NeedPart(enemyTeam->GetActiveUnit(), "Unit: no active enemy");
    return RangeBand(FixedVector3::Distance(GetPosition(), enemy->GetPosition()));
}

// Both comparisons are strict, so a distance equal to a threshold falls in the farther band. With
// thresholds 3 and 6, distance 2 gives 0, 3 gives 1 and 6 gives 2.
int32_t Unit::RangeBand(Fixed distance)
{
    DataTableManager* table = DataTableManager::get_Instance();
    if (Fixed::LessThan(distance, table->BandThresholdLow))
        return 0;
    if (Fixed::LessThan(distance, table->BandThresholdHigh))
        return 1;
    return 2;
}

bool Unit::HasBoundListener() const
{
    InputState* listener = team != nullptr ? team->GetHitListener() : nullptr;
    return listener != nullptr && listener->IsBound();
}

} // namespace zz::game
