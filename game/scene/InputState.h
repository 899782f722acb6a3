#pragma once
// InputState: the automatic (computer-driven) input of one team: the
// virtual-button word the automatic-input behaviours write each tick, the
// enabled and started flags, the unit it steers, a small lock bookkeeping
// and tuning values taken from the automatic-input level setting in
// battles of kind 0. It listens on the event bus: 304 (round start) starts
// it, 301 (content loaded) and 306 (battle ended) stop it and clear the word.
//
// The bus holds its listeners until they leave, so the state leaves it
// itself: in Dispose and, at the latest, in its destructor; a state whose
// behaviour is gone hears no event. Main thread only.
#include <cstdint>

#include "game/shared/EventListeners.h"

namespace ZazavEngine
{
class Component;
}

namespace zz::game
{
class IUnit;
class ITeam;

class InputState : public IEventListener
{
public:
    static constexpr int32_t kContentLoadedEvent = 301;
    static constexpr int32_t kRoundStartEvent = 304;
    static constexpr int32_t kBattleEndedEvent = 306;

    InputState();
    virtual ~InputState();
    InputState(const InputState&) = delete;
    InputState& operator=(const InputState&) = delete;

    // Leaves the event bus; later events do not reach it. Safe to repeat.
    void Dispose();
    bool IsDisposed() const { return disposed; }

    // Binds the unit (null or a destroyed unit unbinds) and, for a unit with
    // a team, becomes the team's automatic input (Team.SetAutoInput).
    // Unbinding, binding a unit of another team and destruction clear the
    // team's automatic input (and so its hit listener) when it is this one.
    void SetTarget(IUnit* unit);
    void Bind(IUnit* unit) { SetTarget(unit); }
    void SetEnabled(bool on);
    void ApplyLevel();
    bool IsActive() const;
    bool IsBound() const { return IsActive(); }
    int32_t GetWord() const { return IsActive() ? word : 0; }
    void Clear() { word = 0; }
    void SetButton(int32_t mask, bool on) { word = on ? (word | mask) : (word & ~mask); }
    void SetBits(int32_t mask, bool on) { SetButton(mask, on); }
    void SetLocked(bool value);
    void MarkResumeOn() { resumeValue = true; }
    void ReleaseLock();
    bool IsBusy() { return GetBusyIndex() != -1; }
    bool HasPending() { return IsBusy(); }
    bool IsSuppressed() const { return false; }

    // The team this state is the automatic input of, or null.
    ITeam* GetBoundTeam() const { return boundTeam; }
    // Called by a team going away, or one that took another input.
    void ForgetTeam(const ITeam* team)
    {
        if (boundTeam == team)
            boundTeam = nullptr;
    }

    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override;

    // The automatic-input behaviours' hooks, in slot order.
    virtual int32_t GetBusyIndex() { return -1; }
    virtual void OnStartHook() {}
    virtual void OnStopHook() {}
    virtual void OnTargetChanged(bool present) { (void)present; }
    virtual void OnResetHook() {}
    // A hit on the bound team's active unit (Team.OnUnitHit).
    virtual void OnUnitHit(int32_t code, script::Object* source) { (void)code, (void)source; }

    bool enabled = true;
    bool started = false;
    bool resumePending = false;
    bool locked = false;
    bool resumeValue = false;
    bool changed = false;
    int32_t word = 0;
    IUnit* target = nullptr;
    ZazavEngine::Component* targetComponent = nullptr;
    int32_t level = 0;
    float tuningA = 0.0f;
    float tuningB = 0.0f;
    float tuningC = 0.0f;
    int32_t tuningTicks = 0;
    int32_t actionIndex = -1;

private:
    // The managed objects behind target and targetComponent are held while
    // bound: the collector does not see these members.
    void HoldTargets();
    void ReleaseTargets();
    void ReleaseTeam();

    bool disposed = false;
    ITeam* boundTeam = nullptr;
    script::GCHandle targetHandle = script::kNoGCHandle;
    script::GCHandle componentHandle = script::kNoGCHandle;
};

} // namespace zz::game
