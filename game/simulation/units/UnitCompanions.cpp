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
}

void UnitHitReceiver::SetLifeState(uint8_t value)
{
    if (state == nullptr)
        throw NullReferenceError("UnitHitReceiver: not bound");
    state->lifeState = value;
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
    unit->SetTeam(this, static_cast<int32_t>(units.size()));
    units.push_back(unit);
    if (activeUnit == nullptr)
        activeUnit = unit;
    if (primaryUnit == nullptr)
        primaryUnit = unit;
}

IUnit* TeamBase::GetUnit(int32_t index)
{
    return units.at(static_cast<size_t>(index));
}

void TeamBase::Tick()
{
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
