#pragma once
// AutoInputController: the input of a fighter no person steers. It writes
// the same virtual-button word a touch player does, through InputState,
// but decides nothing itself: a behaviour tree calls its operations as
// conditions, one-shot actions and per-frame tasks. The steering is single
// precision on the units' fixed positions; only the word reaches the
// simulation. Its level map knows the markers, the waypoints and the
// opponent; its executor plays inputs at exact ticks. Main thread only.
#include <cstdint>

#include "game/combat/autoinput/AutoInputExecutor.h"
#include "game/combat/autoinput/AutoInputLevelMap.h"
#include "game/scene/InputState.h"

namespace zz::game
{
class BoxCollisionBody;
}

namespace zz::game::combat
{

// A check of the running program's path reads these: the tree and the
// built-in plan reach the steering only in a fight at a level above 0.
struct AutoInputCallCounts
{
    int64_t moveTowards = 0;
    int64_t acquireTarget = 0;
    int64_t followTarget = 0;
    int64_t rerollDelay = 0;
};

class AutoInputController : public InputState
{
public:
    static constexpr int32_t kRoaming = 0, kEngaged = 1, kFlanking = 2;
    static constexpr int32_t kActionBits = 16 | 32 | 64 | 256 | 512 | 1024 | 2048;
    static constexpr int32_t kLeftDash = 0x200000, kRightDash = 0x400000;
    static constexpr int32_t kInitialDashDelay = 20;

    AutoInputController();
    ~AutoInputController() override;

    // Conditions and queries.
    bool IsActive() const { return active && level != 0; }
    bool IsOff() const { return level == 0; }
    int32_t GetState() const { return state; }
    Unit* GetUnit() const { return boundUnit; }
    AutoInputExecutor& GetExecutor() { return executor; }
    AutoInputLevelMap& GetLevelMap() { return levelMap; }
    int32_t GetDashDelay() const { return dashDelay; }
    int32_t GetExecutorStep() const { return executor.GetStepIndex(); }
    bool GetDashFeature() const { return dashFeature; }
    void SetDashFeature(bool value) { dashFeature = value; }
    bool GetDashMode() const { return dashMode; }
    void SetDashMode(bool value) { dashMode = value; }
    bool RollAttackChance();
    bool RollSkillChance();
    bool HasMarker() const { return marker != nullptr; }
    bool IsFighting() const;
    bool IsHeld(int32_t mask) const { return (word & mask) == mask; }
    void ClearInput() { word = 0; }
    // Bound to a live unit and enabled (InputState's own IsActive).
    bool IsBoundAndEnabled() const { return InputState::IsActive(); }

    // The level parameters by their use: attackChance and skillChance are
    // the base's tuningA and tuningB, maxDelay its tuningTicks; the base's
    // changed flag is enabledChanged and its word the inputWord.
    float GetAttackChance() const { return tuningA; }
    float GetSkillChance() const { return tuningB; }
    int32_t GetMaxDelay() const { return tuningTicks; }

    // Actions and per-frame operations.
    void PreUpdate();
    void AcquireTarget();
    void ReacquireTarget();
    void ChaseTarget();
    bool MoveTowards(Float3 goal);
    bool FollowTarget();
    bool Approach();
    bool WalkToMarker();
    bool WalkRoute();
    bool StopOnContact();
    bool EngageOnContact();
    bool ReachAndOwnState3();
    bool ReachAndTargetState4();
    bool ReachAndTargetState1();
    bool RerollDelay();
    void ChooseFlankGoal();
    void ResetWaypointMarks(bool keep);
    void PressFor(int32_t mask) { executor.PressForTicks(mask); }
    void ResetSequences() { executor.ClearSequences(); }

    // Hooks.
    void OnUnitBound(bool bound);
    void Activate();
    void Deactivate();
    void LockMovement(int32_t frames) { moveLockFrames = frames; }
    void LockActions(int32_t frames) { actionLockFrames = frames; }
    void OnStartHook() override { Activate(); }
    void OnStopHook() override { Deactivate(); }
    void OnTargetChanged(bool present) override { OnUnitBound(present); }

    // The two open references, set on binding and at every acquire.
    void SetReachBody(BoxCollisionBody* body)
    {
        reachBody = body;
        approachWithReach = body != nullptr;
    }

    // How often the steering operations ran, over every controller.
    static inline AutoInputCallCounts calls{};

    int32_t state = kRoaming;
    FixedTransform* marker = nullptr;
    Unit* target = nullptr; // the opponent (hides InputState's bound unit: GetUnit answers that)
    Float3 goal{};
    BoxCollisionBody* targetBody = nullptr;
    AutoInputLevelMap levelMap;
    AutoInputExecutor executor;
    int32_t moveLockFrames = -1;
    int32_t actionLockFrames = -1;
    bool active = false;
    bool approachWithReach = false;
    BoxCollisionBody* ownBody = nullptr;
    BoxCollisionBody* reachBody = nullptr;
    int32_t dashDelay = kInitialDashDelay;
    bool dashFeature = true;
    bool dashMode = false;

private:
    Float3 OwnPosition() const;
    bool FacesRight() const;
    bool Contact() const;
    bool ReachAnd(bool ownUnit, int32_t kind);
    void ScheduleDash(int32_t key);
    void FinishAcquire(bool found, float distance);
    void TakeReachBody();
    static BoxCollisionBody* BodyOf(Unit* unit);

    Unit* boundUnit = nullptr;
};

} // namespace zz::game::combat
