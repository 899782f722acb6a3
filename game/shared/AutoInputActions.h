#pragma once

// AutoInputActions: the script component that shows a fighter's
// automatic-input controller to behaviour graphs. Its bool methods are
// guards, its void methods commands, and its action methods start a check
// on the component's own per-frame stream (or one 0.2 s timer) that reports
// success to the graph player (Trigger(this, 1)) once its controller query
// holds. The player disposes the returned subscription when it leaves the
// action, which ends the checks. No decision logic lives here.
//
// The controller (and its planner) is the automatic input's, not built yet:
// AutoInputController is the interface this component needs of it, found
// for the component through an installable locator. Without a controller
// every guard but IsInputFree is false, commands do nothing and checks
// report nothing. Main thread only.
//
// Classes of the game's image: "AutoInputActions", "ActionSubscription".

#include <cstdint>
#include <functional>

#include "engine-api/MonoBehaviour.h"
#include "game/shared/BehaviourGraph.h"
#include "game/shared/FrameScheduler.h"

namespace zz::game
{

class AutoInputPlanner
{
public:
    virtual ~AutoInputPlanner() = default;
    virtual int32_t GetMode() const = 0;
    virtual bool IsStepDone() const = 0;
    // Clears the planner's current step.
    virtual void Reset() = 0;
};

class AutoInputController
{
public:
    static constexpr int32_t kStateIdle = 0;
    static constexpr int32_t kStateMove = 1;
    static constexpr int32_t kStateAttack = 2;
    using Locator = std::function<AutoInputController*(ZazavEngine::Component*)>;

    virtual ~AutoInputController() = default;
    // Queries.
    virtual bool IsIdle() = 0;
    virtual bool IsTargetNear() = 0;
    virtual bool IsTargetFar() = 0;
    virtual bool IsTargetInFront() = 0;
    virtual bool IsTargetLost() = 0;
    virtual bool IsUnderAttack() = 0;
    virtual bool IsAirborne() = 0;
    virtual bool IsCornered() = 0;
    virtual bool IsInputFree() = 0;
    virtual bool IsSkillReady(int32_t slot) = 0;
    virtual bool IsSkillDone(int32_t slot) = 0;
    virtual bool IsMoveDone() = 0;
    virtual bool IsAttackDone() = 0;
    virtual bool IsGuardDone() = 0;
    virtual bool IsJumpDone() = 0;
    virtual bool IsTurnDone() = 0;
    virtual bool IsDashDone() = 0;
    virtual bool IsComboDone() = 0;
    virtual bool IsRecovered() = 0;
    virtual int32_t GetState() = 0;
    virtual AutoInputPlanner* GetPlanner() = 0;
    // The controller's tracked engine object is alive / it is active.
    virtual bool IsTrackedAlive() = 0;
    virtual bool IsActive() = 0;
    // Commands.
    virtual void ResetInput() = 0;
    virtual void PressAttack() = 0;
    virtual void PressGuard() = 0;
    virtual void PressJump() = 0;
    virtual void ReleaseAll() = 0;

    // The controller of a component's fighter, or null.
    static AutoInputController* Locate(ZazavEngine::Component* component)
    {
        return locator ? locator(component) : nullptr;
    }
    static void SetLocator(Locator value) { locator = std::move(value); }

private:
    static inline Locator locator;
};

// An optional value: (value, has-value).
template <class T> struct OptionalValue
{
    T value{};
    bool hasValue = false;
    void Clear()
    {
        value = T{};
        hasValue = false;
    }
    void Set(const T& v)
    {
        value = v;
        hasValue = true;
    }
};

class AutoInputActions;

// The disposable an action method returns.
class ActionSubscription : public script::Object
{
public:
    AutoInputActions* owner = nullptr; // keeps the stream's owner while held
    Subscription subscription;
    void Dispose();
};

class AutoInputActions : public ZazavEngine::MonoBehaviour, public IBehaviourComponent
{
public:
    static constexpr float kPauseSeconds = 0.2f;
    // Whether a battle is running (the GameRoot present and its battle mode
    // set); the game's image installs it.
    using BattleProbe = bool (*)();
    static void SetBattleProbe(BattleProbe probe) { battleProbe = probe; }

    AutoInputController* controller = nullptr;
    int32_t enabledFlag = 1;
    int32_t parameter = 0;

    void SetupBehaviour(BehaviourGraphPlayer* player) override;
    void Update();
    void OnDestroy();
    int32_t GetEnabledFlag() const { return enabledFlag; }
    void SetController(AutoInputController* value) { controller = value; }
    FrameScheduler& Stream() { return stream; }

    // Guards.
    bool IsIdle() { return controller != nullptr && controller->IsIdle(); }
    bool IsTargetNear() { return controller != nullptr && controller->IsTargetNear(); }
    bool IsTargetFar() { return controller != nullptr && controller->IsTargetFar(); }
    bool IsTargetInFront() { return controller != nullptr && controller->IsTargetInFront(); }
    bool IsUnderAttack() { return controller != nullptr && controller->IsUnderAttack(); }
    bool IsAirborne() { return controller != nullptr && controller->IsAirborne(); }
    bool IsCornered() { return controller != nullptr && controller->IsCornered(); }
    bool IsSkillReady() { return controller != nullptr && controller->IsSkillReady(parameter); }
    // The one guard that holds without a controller: nothing drives the input.
    bool IsInputFree() { return controller == nullptr || controller->IsInputFree(); }
    bool IsStateAttack() { return StateIs(AutoInputController::kStateAttack); }
    bool IsStateMove() { return StateIs(AutoInputController::kStateMove); }
    bool IsStateIdle() { return StateIs(AutoInputController::kStateIdle); }
    bool IsPlannerChasing() { return PlannerModeIs(1); }
    bool IsPlannerRetreating() { return PlannerModeIs(2); }
    bool IsBattleRunning();
    bool Never() { return false; }
    bool ClearParameter()
    {
        parameter = -1;
        return false;
    }

    // Commands.
    void ResetInput() { Command(&AutoInputController::ResetInput); }
    void PressAttack() { Command(&AutoInputController::PressAttack); }
    void PressGuard() { Command(&AutoInputController::PressGuard); }
    void PressJump() { Command(&AutoInputController::PressJump); }
    void ReleaseAll() { Command(&AutoInputController::ReleaseAll); }

    // Actions: each returns the subscription of its check.
    script::Object* Move() { return EveryFrame(&AutoInputActions::CheckMoveDone); }
    script::Object* Attack() { return EveryFrameAfterReset(&AutoInputActions::CheckAttackDone); }
    script::Object* Guard() { return EveryFrame(&AutoInputActions::CheckGuardDone); }
    script::Object* Jump() { return EveryFrame(&AutoInputActions::CheckJumpDone); }
    script::Object* UseSkill() { return EveryFrameAfterReset(&AutoInputActions::CheckSkillDone); }
    script::Object* Turn() { return EveryFrame(&AutoInputActions::CheckTurnDone); }
    script::Object* Dash() { return EveryFrame(&AutoInputActions::CheckDashDone); }
    script::Object* Combo() { return EveryFrame(&AutoInputActions::CheckComboDone); }
    script::Object* Recover() { return EveryFrame(&AutoInputActions::CheckRecovered); }
    script::Object* Approach() { return EveryFrame(&AutoInputActions::CheckTargetNear); }
    script::Object* Retreat() { return EveryFrame(&AutoInputActions::CheckTargetFar); }
    script::Object* Search() { return EveryFrame(&AutoInputActions::CheckTargetLost); }
    script::Object* FollowPlan() { return EveryFrame(&AutoInputActions::CheckPlanStep); }
    script::Object* WaitIdle() { return EveryFrame(&AutoInputActions::CheckIdle); }
    script::Object* WaitSkillReady() { return EveryFrame(&AutoInputActions::CheckSkillReady); }
    script::Object* Pause();

    // Checks.
    void CheckMoveDone() { Check(&AutoInputController::IsMoveDone); }
    void CheckAttackDone() { Check(&AutoInputController::IsAttackDone); }
    void CheckGuardDone() { Check(&AutoInputController::IsGuardDone); }
    void CheckJumpDone() { Check(&AutoInputController::IsJumpDone); }
    void CheckSkillDone();
    void CheckTurnDone() { Check(&AutoInputController::IsTurnDone); }
    void CheckDashDone() { Check(&AutoInputController::IsDashDone); }
    void CheckComboDone() { Check(&AutoInputController::IsComboDone); }
    void CheckRecovered() { Check(&AutoInputController::IsRecovered); }
    void CheckTargetNear() { Check(&AutoInputController::IsTargetNear); }
    void CheckTargetFar() { Check(&AutoInputController::IsTargetFar); }
    void CheckTargetLost() { Check(&AutoInputController::IsTargetLost); }
    void CheckPlanStep();
    void CheckIdle();
    void CheckSkillReady();
    void CheckPause() { Check(&AutoInputController::IsInputFree); }
    // Reports when the controller's object is gone or it went inactive.
    bool EndCheck();

private:
    using Query = bool (AutoInputController::*)();
    using Method = void (AutoInputActions::*)();
    bool StateIs(int32_t state) { return controller != nullptr && controller->GetState() == state; }
    bool PlannerModeIs(int32_t mode);
    void Command(void (AutoInputController::*command)())
    {
        if (controller != nullptr)
            (controller->*command)();
    }
    void Check(Query query);
    void Report();
    script::Object* Wrap(Subscription s);
    script::Object* EveryFrame(Method check);
    script::Object* EveryFrameAfterReset(Method check);
    float Now() const;

    FrameScheduler stream;
    static inline BattleProbe battleProbe = nullptr;
};

void RegisterAutoInputActionClasses(script::ImageBuilder& image);
} // namespace zz::game
