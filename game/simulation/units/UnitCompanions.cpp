/*
 * Supplies the out-of-line behaviour of a fighter's helper objects: hit receiver, motor, actor,
 * effect spawner and team. The hit receiver answers combat queries from its bound unit, and passes
 * hits, gauge and counts to the unit's team through one static hook table shared by all receivers.
 * Queries on an unbound receiver return neutral values, whereas writes that need a missing state
 * throw NullReferenceError. A team numbers its units as they are added and ticks them in that same
 * order.
 */
#include "game/simulation/units/UnitCompanions.h"

#include <algorithm>

#include "game/network/encoding/KernelErrors.h"
#include "game/scene/InputState.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{

bool CharacterActor::HasState(const std::string* name) const
{
    return name != nullptr && std::find(states.begin(), states.end(), *name) != states.end();
}

// Ends in ResetState, so the newly bound state has its Reset run and any earlier hit is forgotten.
// A null state is accepted here, but SetLifeState then throws.
void UnitHitReceiver::Bind(Unit* unit, HitReceiverState* value)
{
    owner = unit;
    state = value;
    ResetState();
}

void UnitHitReceiver::ResetState()
{
    if (state != nullptr)
        state->Reset();
    // Only the flag is cleared: currentHit keeps its old contents, and GetCurrentHit returns null
    // because of the flag.
    hasCurrentHit = false;
}

void UnitHitReceiver::SetLifeState(uint8_t value)
{
    if (state == nullptr)
        throw NullReferenceError("UnitHitReceiver: not bound");
    state->lifeState = value;
}

bool UnitHitReceiver::IsLive() const
{
    return owner != nullptr && owner->IsLive();
}

bool UnitHitReceiver::ReceiveHit(const HitRecord& record)
{
    if (hitsDisabled || owner == nullptr || owner->GetTeam() == nullptr || teamHooks.takeDamage == nullptr)
        return false;
    // Stored before the hook runs, so the hook can already read this hit through GetCurrentHit. It
    // stays stored even if the hook returns false, while a hit refused above leaves the previous
    // one in place.
    currentHit = record;
    hasCurrentHit = true;
    return teamHooks.takeDamage(owner->GetTeam(), record, this);
}

void UnitHitReceiver::RecordHit(int32_t tick)
{
    if (state != nullptr)
        state->lastHitTick = tick;
    if (owner != nullptr && owner->presentation != nullptr)
        owner->presentation->PlayHitVisuals();
}

IUnit* UnitHitReceiver::GetUnitView()
{
    return owner;
}

bool UnitHitReceiver::IsActiveOfTeam() const
{
    return owner != nullptr && owner->IsActive();
}

int32_t UnitHitReceiver::GetActionKind() const
{
    // A fighter without an actor has no action: the exchange's "none".
    if (owner == nullptr || owner->GetActor() == nullptr)
        return 15;
    return owner->GetActionKind();
}

int32_t UnitHitReceiver::StatsView::Get(int32_t index) const
{
    // Nothing is checked here: GetHitStats tests the owner and its stats before handing out the
    // view, so a view must not be used once the receiver is unbound.
    return receiver->owner->GetStats()->Get(index);
}

const IHitStats* UnitHitReceiver::GetHitStats() const
{
    if (owner == nullptr || owner->GetStats() == nullptr)
        return nullptr;
    // statsView is not mutable, so the cast is needed to set its back pointer from a const method.
    // Every call returns the same member object, owned by this receiver.
    auto* self = const_cast<UnitHitReceiver*>(this);
    self->statsView.receiver = this;
    return &statsView;
}

int32_t UnitHitReceiver::GetFacing() const
{
    return owner != nullptr && owner->GetMotor() != nullptr ? owner->GetFacing() : 1;
}

bool UnitHitReceiver::GetDataFlag() const
{
    return owner != nullptr && owner->GetDataFlag() != 0;
}

FixedVector3 UnitHitReceiver::GetFixedPosition() const
{
    return owner != nullptr ? owner->GetPosition() : FixedVector3::Zero();
}

// Rebuilds one member buffer and returns a reference to it, so a later call rewrites what an
// earlier caller still holds. Going through unsigned char keeps high bytes positive: 0xE9 becomes
// 0x00E9, not 0xFFE9 where char is signed.
const Text& UnitHitReceiver::GetUnitKey() const
{
    keyText.clear();
    if (owner != nullptr)
        for (char c : owner->GetBaseName())
            keyText.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return keyText;
}

void UnitHitReceiver::FireTrigger(int32_t code, const HitRecord& hit)
{
    // Hit records are not script objects: the unit's notice carries the
    // code alone.
    if (owner != nullptr && owner->IsActive() && owner->GetActor() != nullptr && owner->GetSkills() != nullptr)
    {
        // The unit's activity and skills are tested again after this call, so a unit that OnHit
        // leaves inactive gets no skill event.
        owner->OnHit(code, nullptr);
        // The hit itself goes to the skill set's area-effect rules.
        if (owner->IsActive() && owner->GetSkills() != nullptr)
            owner->GetSkills()->OnHitEvent(code, hit);
    }
}

void UnitHitReceiver::Flash(float seconds, ZazavEngine::Color colour)
{
    // Alpha is not considered: any colour with zero red, green and blue counts as no flash.
    bool black = colour.r == 0 && colour.g == 0 && colour.b == 0;
    if (owner == nullptr || seconds <= 0 || black)
        return;
    owner->StartFlash(seconds, colour);
}

void UnitHitReceiver::FaceSide(bool side, bool immediate)
{
    if (owner != nullptr && owner->GetMotor() != nullptr)
        owner->SetFacing(side ? 1 : 0, immediate);
}

void UnitHitReceiver::PlayClip(const Text& clip)
{
    if (owner == nullptr || owner->GetActor() == nullptr)
        return;
    std::string name;
    name.reserve(clip.size());
    // Each UTF-16 unit yields one char, so the length is kept; a character stored as a surrogate
    // pair becomes two question marks.
    for (char16_t c : clip)
        name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    owner->GetActor()->PlayClip(name);
}

Hurtbox* UnitHitReceiver::GetTeamActive()
{
    if (owner == nullptr || owner->GetTeam() == nullptr)
        return nullptr;
    Unit* active = owner->GetTeam()->GetActiveUnit();
    return active != nullptr ? active->GetHitReceiver() : nullptr;
}

Hurtbox* UnitHitReceiver::SwitchTeamToPrimary()
{
    TeamBase* team = owner != nullptr ? owner->GetTeam() : nullptr;
    if (team == nullptr)
        return nullptr;
    // An installed hook replaces the default switch entirely. Its returned unit is ignored, since
    // the result is read back from the team's active unit.
    if (teamHooks.switchToPrimary != nullptr)
        teamHooks.switchToPrimary(team);
    else if (team->primaryUnit != nullptr)
        team->SetActiveUnit(team->primaryUnit);
    return GetTeamActive();
}

// Without a team or a hook the amount is dropped, not kept for later; the three counting methods
// below follow the same rule.
void UnitHitReceiver::AddTeamGauge(int32_t amount)
{
    if (owner != nullptr && owner->GetTeam() != nullptr && teamHooks.addGauge != nullptr)
        teamHooks.addGauge(owner->GetTeam(), amount);
}

void UnitHitReceiver::CountAttack(int32_t attackKind, const ExchangeRule& rule, uint8_t statFlag)
{
    if (owner != nullptr && owner->GetTeam() != nullptr && teamHooks.countAttack != nullptr)
        teamHooks.countAttack(owner->GetTeam(), attackKind, rule, statFlag);
}

void UnitHitReceiver::CountCounter(int32_t attackKind, int32_t actionKind, const ExchangeRule& rule)
{
    if (owner != nullptr && owner->GetTeam() != nullptr && teamHooks.countCounter != nullptr)
        teamHooks.countCounter(owner->GetTeam(), attackKind, actionKind, rule);
}

void UnitHitReceiver::CountHeavyReaction()
{
    if (owner != nullptr && owner->GetTeam() != nullptr && teamHooks.countHeavyReaction != nullptr)
        teamHooks.countHeavyReaction(owner->GetTeam());
}

std::unique_ptr<UnitMotor> UnitMotor::Create(Unit* owner, CharacterActor* actor, MotionState* state,
                                             const UnitBodySettings* settings)
{
    if (factory != nullptr)
        return factory(owner, actor, state, settings);
    return std::make_unique<UnitMotor>(100, owner, actor, state, settings);
}

UnitMotor::UnitMotor(int32_t percent, Unit* owner, CharacterActor* actor, MotionState* state,
                     const UnitBodySettings* settings)
    : percent(percent), owner(owner), actor(actor), state(state), settings(settings)
{
}

void UnitMotor::SetFacing(int32_t facing, bool immediate)
{
    if (state == nullptr)
        throw NullReferenceError("UnitMotor: no motion state");
    // Any non-zero facing is stored as 1, so -1 also becomes 1. The state changes on every call,
    // but the owner is turned only when immediate is set.
    state->facing = facing != 0 ? 1 : 0;
    if (immediate && owner != nullptr)
        owner->SetFacingRight(facing != 0);
}

void UnitMotor::SetGravityEnabled(bool enabled)
{
    if (state == nullptr)
        throw NullReferenceError("UnitMotor: no motion state");
    state->gravityEnabled = enabled ? 1 : 0;
}

// With duplicate names the first entry wins.
ZazavEngine::GameObject* UnitEffectSpawner::FindAttachPoint(const std::string& name)
{
    for (auto& p : attachPoints)
        if (p.first == name)
            return p.second;
    return nullptr;
}

TeamBase::~TeamBase()
{
    if (autoInput != nullptr)
        autoInput->ForgetTeam(this);
}

void TeamBase::AddUnit(Unit* unit)
{
    if (unit == nullptr)
        throw NullReferenceError("Team.AddUnit: no unit");
    // The index is the size before the push, so the first unit gets 0 and the second 1. The first
    // also becomes active and primary; later units fill those roles only if they are null. The
    // team stores plain pointers and does not delete its units.
    unit->SetTeam(this, static_cast<int32_t>(units.size()));
    units.push_back(unit);
    if (activeUnit == nullptr)
        activeUnit = unit;
    if (primaryUnit == nullptr)
        primaryUnit = unit;
}

IUnit* TeamBase::GetUnit(int32_t index)
{
    // A negative index converts to a huge size_t, so at() throws std::out_of_range for it just as
    // for one past the end.
    return units.at(static_cast<size_t>(index));
}

void TeamBase::Tick()
{
    // The size is read again on each pass, so a unit added during a tick is ticked in the same
    // round, and growth of the vector does not upset the loop. A null entry throws after the units
    // before it have already ticked.
    for (size_t i = 0; i < units.size(); ++i)
    {
        if (units[i] == nullptr)
            throw NullReferenceError("Team.Tick: null unit");
        units[i]->Tick();
    }
}

IGameRootView& GameRootAccess::Require()
{
    if (root == nullptr)
        throw NullReferenceError("Unit: no game root");
    return *root;
}

} // namespace zz::game
