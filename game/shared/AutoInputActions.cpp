/*
 * Bridges behaviour graphs and a fighter's automatic input. SetupBehaviour looks up the
 * controller; an action method then wraps a stream subscription in a managed handle, and Update
 * ticks the stream, which calls the matching check. A check asks the controller and, when its
 * condition holds, triggers port 1 on the graph player. The player then leaves the action and
 * disposes the handle. All of this hangs on Update: unless it ticks the stream, no check runs and
 * no action reports.
 */
#include "game/shared/AutoInputActions.h"

#include "engine-api/TimeScreen.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{

void ActionSubscription::Dispose()
{
    subscription.Dispose();
    owner = nullptr;
}

void AutoInputActions::SetupBehaviour(BehaviourGraphPlayer*)
{
    // A controller set earlier, for example through SetController, is kept; the locator is asked
    // only when there is none.
    if (controller == nullptr)
        controller = AutoInputController::Locate(this);
}

float AutoInputActions::Now() const
{
    return ZazavEngine::Time::get_time();
}

void AutoInputActions::Update()
{
    // Checks run inside this tick, so a report can move the graph on, and dispose the very
    // subscription being run, before Tick returns.
    stream.Tick(Now(), ZazavEngine::Time::get_frameCount());
}

void AutoInputActions::OnDestroy()
{
    stream.DisposeAll();
}

bool AutoInputActions::IsBattleRunning()
{
    // The order matters: the probe and the controller are each tested for null before they are
    // called.
    return battleProbe != nullptr && battleProbe() && enabledFlag != 0 && controller != nullptr &&
           controller->IsTrackedAlive();
}

bool AutoInputActions::PlannerModeIs(int32_t mode)
{
    if (controller == nullptr)
        return false;
    // A controller may have no planner, which counts as being in no mode at all.
    AutoInputPlanner* planner = controller->GetPlanner();
    return planner != nullptr && planner->GetMode() == mode;
}

void AutoInputActions::Report()
{
    BehaviourGraphPlayer::Trigger(this, 1);
}

// The fallback of most checks. It returns true only when it has reported, which CheckPlanStep
// needs to know. A dead tracked object or an inactive controller is enough on its own, and the
// graph sees that end as success, just like a finished query.
bool AutoInputActions::EndCheck()
{
    if (controller == nullptr)
        return false;
    if (controller->IsTrackedAlive() && controller->IsActive())
        return false;
    Report();
    return true;
}

void AutoInputActions::Check(Query query)
{
    if (controller == nullptr)
        return;
    if ((controller->*query)())
    {
        Report();
        // Without this return EndCheck could report a second time, and that trigger would advance
        // whatever node the first one had entered.
        return;
    }
    EndCheck();
}

void AutoInputActions::CheckSkillDone()
{
    if (controller == nullptr)
        return;
    if (controller->IsSkillDone(parameter))
    {
        Report();
        return;
    }
    EndCheck();
}

void AutoInputActions::CheckPlanStep()
{
    if (controller == nullptr)
        return;
    AutoInputPlanner* planner = controller->GetPlanner();
    if (planner != nullptr && planner->IsStepDone())
    {
        Report();
        return;
    }
    // The planner restarts only when the controller's end ended the action.
    if (EndCheck() && planner != nullptr)
        planner->Reset();
}

// There is no EndCheck here or in CheckSkillReady: an inactive controller does not end the wait,
// only the query or the player leaving the action does.
void AutoInputActions::CheckIdle()
{
    if (controller != nullptr && controller->IsIdle())
        Report();
}

void AutoInputActions::CheckSkillReady()
{
    if (controller != nullptr && controller->IsSkillReady(parameter))
        Report();
}

script::Object* AutoInputActions::Wrap(Subscription s)
{
    ActionSubscription* handle = script::New<ActionSubscription>();
    handle->owner = this;
    handle->subscription = s;
    return handle;
}

script::Object* AutoInputActions::EveryFrame(Method check)
{
    return Wrap(stream.Interval(Now(), 0.0f, [this, check] { (this->*check)(); }));
}

script::Object* AutoInputActions::EveryFrameAfterReset(Method check)
{
    // Runs once per start of the action and before its check is scheduled, so the first query
    // already sees the controller after the reset.
    ResetInput();
    return EveryFrame(check);
}

script::Object* AutoInputActions::Pause()
{
    return Wrap(stream.Timer(Now(), kPauseSeconds, [this] { CheckPause(); }));
}

void RegisterAutoInputActionClasses(script::ImageBuilder& image)
{
    script::Class* disposable = script::ClassFromName(script::GetCorlib(), "System", "IDisposable");
    using A = AutoInputActions;
    image.Class<A>("", "AutoInputActions")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Implements<IBehaviourComponent>()
        .Field("enabledFlag", &A::enabledFlag)
        .Field("parameter", &A::parameter)
        .Method(ZZ_MEMBER(A, Update))
        .Method(ZZ_MEMBER(A, OnDestroy))
        .Method(ZZ_MEMBER(A, GetEnabledFlag))
        .Method(ZZ_MEMBER(A, IsIdle))
        .Method(ZZ_MEMBER(A, IsTargetNear))
        .Method(ZZ_MEMBER(A, IsTargetFar))
        .Method(ZZ_MEMBER(A, IsTargetInFront))
        .Method(ZZ_MEMBER(A, IsUnderAttack))
        .Method(ZZ_MEMBER(A, IsAirborne))
        .Method(ZZ_MEMBER(A, IsCornered))
        .Method(ZZ_MEMBER(A, IsSkillReady))
        .Method(ZZ_MEMBER(A, IsInputFree))
        .Method(ZZ_MEMBER(A, IsStateAttack))
        .Method(ZZ_MEMBER(A, IsStateMove))
        .Method(ZZ_MEMBER(A, IsStateIdle))
        .Method(ZZ_MEMBER(A, IsPlannerChasing))
        .Method(ZZ_MEMBER(A, IsPlannerRetreating))
        .Method(ZZ_MEMBER(A, IsBattleRunning))
        .Method(ZZ_MEMBER(A, Never))
        .Method(ZZ_MEMBER(A, ClearParameter))
        .Method(ZZ_MEMBER(A, ResetInput))
        .Method(ZZ_MEMBER(A, PressAttack))
        .Method(ZZ_MEMBER(A, PressGuard))
        .Method(ZZ_MEMBER(A, PressJump))
        .Method(ZZ_MEMBER(A, ReleaseAll))
        .Method(ZZ_MEMBER(A, Move))
        .Method(ZZ_MEMBER(A, Attack))
        .Method(ZZ_MEMBER(A, Guard))
        .Method(ZZ_MEMBER(A, Jump))
        .Method(ZZ_MEMBER(A, UseSkill))
        .Method(ZZ_MEMBER(A, Turn))
        .Method(ZZ_MEMBER(A, Dash))
        .Method(ZZ_MEMBER(A, Combo))
        .Method(ZZ_MEMBER(A, Recover))
        .Method(ZZ_MEMBER(A, Approach))
        .Method(ZZ_MEMBER(A, Retreat))
        .Method(ZZ_MEMBER(A, Search))
        .Method(ZZ_MEMBER(A, FollowPlan))
        .Method(ZZ_MEMBER(A, WaitIdle))
        .Method(ZZ_MEMBER(A, WaitSkillReady))
        .Method(ZZ_MEMBER(A, Pause));

    // After the component: the subscription keeps its owner.
    using S = ActionSubscription;
    image.Class<S>("", "ActionSubscription")
        .Implements(disposable)
        .Field("owner", &S::owner, script::kFieldPrivate)
        .VirtualMethod("Dispose", &S::Dispose);
}
} // namespace zz::game
