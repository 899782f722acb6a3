/*
 * Keeps an automatic input in step with its unit, the unit's team, the event bus and the level
 * setting. SetTarget sets up the team link and the handles; ReleaseTeam and ReleaseTargets undo
 * them for rebinding, unbinding and destruction alike. Derived behaviours act through the virtual
 * hooks, and word is cleared after the stop and reset hooks, so nothing they write to it survives.
 */
#include "game/scene/InputState.h"

#include "engine-api/Component.h"
#include "game/flow/EventBus.h"
#include "game/scene/BattleServices.h"
#include "game/scene/TeamLink.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/tools/PlayerInput.h"

namespace zz::game
{
InputState::InputState()
{
    EventBus::get_Instance()->AddListener(this);
}

InputState::~InputState()
{
    Dispose();
    ReleaseTeam();
    ReleaseTargets();
}

void InputState::ReleaseTeam()
{
    // Another state may have taken the team since, and its registration has to stay.
    if (boundTeam != nullptr && boundTeam->GetAutoInput() == this)
        boundTeam->SetAutoInput(nullptr);
    boundTeam = nullptr;
}

void InputState::HoldTargets()
{
    // Without this a rebind would leave the previous handles held.
    ReleaseTargets();
    targetHandle = script::GCHandleNew(dynamic_cast<script::Object*>(target), false);
    componentHandle = script::GCHandleNew(static_cast<script::Object*>(targetComponent), false);
}

void InputState::ReleaseTargets()
{
    script::GCHandleFree(targetHandle);
    script::GCHandleFree(componentHandle);
    targetHandle = componentHandle = script::kNoGCHandle;
}

void InputState::Dispose()
{
    if (disposed)
        return;
    disposed = true;
    // A bus that was reset (or never made) no longer holds it. Forget, not
    // Remove: a dispatch running now must not reach a destroyed state.
    if (EventBus* bus = EventBus::InstanceIfExists())
        bus->idListeners.Forget(this);
}

void InputState::SetTarget(IUnit* unit)
{
    bool live = unit != nullptr && unit->IsLive();
    if (!live)
    {
        // Cleared before the hooks run, so IsActive is already false inside them.
        target = nullptr;
        targetComponent = nullptr;
        ReleaseTeam();
        ReleaseTargets();
        OnStopHook();
        OnResetHook();
        word = 0;
    }
    else
    {
        target = unit;
        targetComponent = unit->GetInputComponent();
        HoldTargets();
        ITeam* team = unit->GetTeam();
        // A unit of the same team keeps the link; one without a team drops it.
        if (team != boundTeam)
            ReleaseTeam();
        if (team != nullptr)
        {
            InputState* previous = team->GetAutoInput();
            if (previous != nullptr && previous != this)
                previous->ForgetTeam(team);
            team->SetAutoInput(this);
            boundTeam = team;
        }
    }
    OnTargetChanged(live);
}

void InputState::SetEnabled(bool on)
{
    // Holds after SetLocked(true) followed by MarkResumeOn, since SetLocked(true) itself clears
    // resumeValue.
    if (locked && resumeValue)
        return;
    changed = on != enabled;
    enabled = on;
    OnResetHook();
    word = 0;
    if (enabled)
    {
        OnStartHook();
        started = true;
    }
    ApplyLevel();
}

void InputState::ApplyLevel()
{
    IBattleServices& services = BattleServices::Get();
    if (services.GetBattleKind() != 0)
        return;
    int32_t setting = services.GetAutoInputLevel();
    // Tuning is fetched only when the setting changes. A level outside 0..3 is stored but leaves
    // the earlier tuning values.
    if (setting == level)
        return;
    level = setting;
    if (level == 0)
    {
        tuningA = tuningB = tuningC = 0.0f;
        tuningTicks = 0;
    }
    else if (level >= 1 && level <= 3)
    {
        AutoInputTuning t = services.GetAutoInputTuning(level);
        tuningA = Fixed::ToFloat(Fixed::FromRaw(t.rawA));
        tuningB = Fixed::ToFloat(Fixed::FromRaw(t.rawB));
        tuningC = Fixed::ToFloat(Fixed::FromRaw(t.rawC));
        tuningTicks = t.ticks;
    }
    actionIndex = -1;
}

bool InputState::IsActive() const
{
    return target != nullptr && target->IsLive() && enabled;
}

// Locking forgets the remembered state. The first unlock stores enabled, and further unlocks do
// not overwrite it before ReleaseLock has used it.
void InputState::SetLocked(bool value)
{
    locked = value;
    if (value)
    {
        resumePending = false;
        resumeValue = false;
    }
    else if (!resumePending)
    {
        resumePending = true;
        resumeValue = enabled;
    }
}

void InputState::ReleaseLock()
{
    // resumePending is set by unlocking only, so locked is false here and SetEnabled does not
    // refuse.
    if (resumePending && resumeValue)
        SetEnabled(true);
    resumePending = false;
    locked = false;
    resumeValue = false;
    PlayerInputList::ClearAll();
}

void InputState::OnEvent(int32_t id, script::ArrayOf<script::Object*>)
{
    switch (id)
    {
    case kContentLoadedEvent:
    case kBattleEndedEvent:
        // enabled is left alone, so the next round start runs the start hook again.
        OnStopHook();
        word = 0;
        started = false;
        return;
    case kRoundStartEvent:
        if (enabled)
        {
            OnStartHook();
            started = true;
        }
        return;
    default:
        return;
    }
}

} // namespace zz::game
