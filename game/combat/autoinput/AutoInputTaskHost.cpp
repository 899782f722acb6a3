/*
 * Runs the automatic input once a frame and offers its operations to the behaviour tree as tasks.
 * Tick first advances the stream that polls the running tasks, then the built-in plan if it is
 * switched on, and last hands the controller's word to the player's input. A task is an operation
 * polled through Every until it answers true or the fighter can no longer act; Report then tells
 * the finish callback or the graph. The plan calls the controller and executor directly, without
 * tasks.
 */
#include "game/combat/autoinput/AutoInputTaskHost.h"

#include <memory>

#include "game/shared/BehaviourGraph.h"
#include "game/simulation/units/Unit.h"
#include "game/tools/PlayerInput.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game::combat
{

AutoInputTaskHost::~AutoInputTaskHost()
{
    // The polled callbacks hold this host's pointer, so they must end with it.
    stream.DisposeAll();
}

void AutoInputTaskHost::Update()
{
    Tick(IAutoInputWorld::Get().GetDeltaTime());
}

void AutoInputTaskHost::Tick(float deltaTime)
{
    clock += deltaTime;
    ++frame;
    stream.Tick(clock, frame);
    if (builtInPlan)
        RunBuiltInPlan();
    // Last, so the word carries what the tasks and the plan decided in this frame.
    PushWord();
}

void AutoInputTaskHost::PushWord()
{
    if (controller == nullptr || !controller->IsBoundAndEnabled())
        return;
    Unit* unit = controller->GetUnit();
    TeamBase* team = unit != nullptr ? unit->GetTeam() : nullptr;
    if (team == nullptr)
        return;
    int32_t player = team->GetPlayerIndex();
    if (player >= 0 && player < PlayerInputList::Count() && controller->word != 0)
        PlayerInputList::Get(player).AddInput(static_cast<uint32_t>(controller->word));
}

bool AutoInputTaskHost::Finished() const
{
    return controller == nullptr || !controller->IsBoundAndEnabled() || !controller->IsActive();
}

void AutoInputTaskHost::Report(bool success)
{
    if (finish)
        finish(success);
    else
        BehaviourGraphPlayer::Trigger(this, success ? 1 : 0);
}

script::Object* AutoInputTaskHost::Every(std::function<bool()> operation, bool waits)
{
    auto* handle = script::New<TaskSubscription>();
    // The callback needs its own subscription to end it, but that exists only once Interval
    // returns; the shared holder is created first and filled afterwards.
    auto shared = std::make_shared<Subscription>();
    *shared = stream.Interval(clock, 0.0f, [this, operation = std::move(operation), waits, shared] {
        // The null test comes first because the operations use controller unchecked. Unless waits
        // is set, a fighter that is unbound or inactive ends the task too, and this also reports
        // success.
        bool done = controller == nullptr || operation() || (!waits && Finished());
        if (!done)
            return;
        // Disposed before reporting, so this task has stopped by the time the tree reacts.
        shared->Dispose();
        Report(true);
    });
    handle->subscription = *shared;
    return handle;
}

script::Object* AutoInputTaskHost::WaitBound()
{
    ClearInput();
    // waits must be true: Finished holds while the fighter is unbound, which would end this wait
    // at its first poll.
    return Every([this] { return controller->IsBoundAndEnabled() && controller->IsFighting(); }, true);
}

script::Object* AutoInputTaskHost::WaitActive()
{
    ClearInput();
    return Every(
        [this] {
            controller->PreUpdate();
            return controller->IsActive();
        },
        true);
}

script::Object* AutoInputTaskHost::FollowTarget()
{
    return Every([this] { return controller->FollowTarget(); });
}

script::Object* AutoInputTaskHost::Approach()
{
    // Done once when the task starts and not in the polled operation, so it does not repeat at
    // each poll. keep is false here and true for the two walks below.
    if (controller != nullptr)
        controller->ResetWaypointMarks(false);
    return Every([this] { return controller->Approach(); });
}

script::Object* AutoInputTaskHost::WalkToMarker()
{
    if (controller != nullptr)
        controller->ResetWaypointMarks(true);
    return Every([this] { return controller->WalkToMarker(); });
}

script::Object* AutoInputTaskHost::WalkRoute()
{
    if (controller != nullptr)
        controller->ResetWaypointMarks(true);
    return Every([this] { return controller->WalkRoute(); });
}

script::Object* AutoInputTaskHost::Run()
{
    return Every([this] { return controller->executor.Run(); });
}

script::Object* AutoInputTaskHost::RunSteps()
{
    return Every([this] { return controller->executor.RunSteps(); });
}

script::Object* AutoInputTaskHost::ChordAttack()
{
    // Ends at its first poll, having only queued the inputs; Run or RunSteps has to play them
    // afterwards. The taps, holds and skill below work the same way.
    return Every([this] { return controller->executor.ChordAttack(); });
}

script::Object* AutoInputTaskHost::TapAttackA()
{
    return Every([this] {
        controller->executor.TapAttack(false);
        return true;
    });
}

script::Object* AutoInputTaskHost::TapAttackB()
{
    return Every([this] {
        controller->executor.TapAttack(true);
        return true;
    });
}

script::Object* AutoInputTaskHost::HoldLong()
{
    return Every([this] { return controller->executor.HoldLong(); });
}

script::Object* AutoInputTaskHost::HoldShort()
{
    return Every([this] { return controller->executor.HoldShort(); });
}

script::Object* AutoInputTaskHost::UseSkillSlot()
{
    // skillSlot is read when polled, not when the task is created; a slot outside 0 to 3 ends the
    // task with no press.
    return Every([this] { return controller->executor.UseSkillSlot(skillSlot); });
}

void AutoInputTaskHost::RunBuiltInPlan()
{
    if (controller == nullptr)
        return;
    AutoInputController& c = *controller;
    AutoInputExecutor& x = c.executor;
    c.PreUpdate();
    if (!c.IsActive())
        return;
    // No new decision is made until the queue, the current entry and the turn tap are done.
    if (x.IsBusy())
    {
        x.Run();
        return;
    }
    c.AcquireTarget();
    if (c.GetState() == AutoInputController::kEngaged && c.target != nullptr && c.GetUnit() != nullptr)
    {
        Float3 d = Sub(FixedVector3::ToVector3(c.target->GetPosition()), FixedVector3::ToVector3(c.GetUnit()->GetPosition()));
        if (Abs(d.x) <= kPlanReachX && Abs(d.z) <= kPlanReachZ)
        {
            c.ClearInput();
            c.RerollDelay();
            // The skill roll is drawn only when the attack roll fails, and picks B over A. The
            // inputs are just queued here; the busy branch above plays them from the next frame
            // on.
            if (c.RollAttackChance())
                x.ChordAttack();
            else
                x.TapAttack(c.RollSkillChance());
            return;
        }
        c.FollowTarget();
        return;
    }
    if (c.HasMarker())
        c.WalkToMarker();
    else
        c.WalkRoute();
}

void RegisterAutoInputTaskClasses(script::ImageBuilder& image)
{
    using H = AutoInputTaskHost;
    // Scripts reach the host through the names listed here; skillSlot is the one field among them.
    image.Class<H>("", "AutoInputTaskHost")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("skillSlot", &H::skillSlot)
        .Method(ZZ_MEMBER(H, Update))
        .Method(ZZ_MEMBER(H, OnDestroy))
        .Method(ZZ_MEMBER(H, IsActive))
        .Method(ZZ_MEMBER(H, IsState0))
        .Method(ZZ_MEMBER(H, IsState1))
        .Method(ZZ_MEMBER(H, IsState2))
        .Method(ZZ_MEMBER(H, HasMarker))
        .Method(ZZ_MEMBER(H, StopOnContact))
        .Method(ZZ_MEMBER(H, EngageOnContact))
        .Method(ZZ_MEMBER(H, ReachAndOwnState3))
        .Method(ZZ_MEMBER(H, ReachAndTargetState4))
        .Method(ZZ_MEMBER(H, ReachAndTargetState1))
        .Method(ZZ_MEMBER(H, RerollDelay))
        .Method(ZZ_MEMBER(H, RollAttackChance))
        .Method(ZZ_MEMBER(H, RollSkillChance))
        .Method(ZZ_MEMBER(H, IsModeTwo))
        .Method(ZZ_MEMBER(H, PreUpdate))
        .Method(ZZ_MEMBER(H, AcquireTarget))
        .Method(ZZ_MEMBER(H, ReacquireTarget))
        .Method(ZZ_MEMBER(H, ChaseTarget))
        .Method(ZZ_MEMBER(H, ChooseFlankGoal))
        .Method(ZZ_MEMBER(H, ClearInput))
        .Method(ZZ_MEMBER(H, ResetSequences))
        .Method(ZZ_MEMBER(H, WaitBound))
        .Method(ZZ_MEMBER(H, WaitActive))
        .Method(ZZ_MEMBER(H, FollowTarget))
        .Method(ZZ_MEMBER(H, Approach))
        .Method(ZZ_MEMBER(H, WalkToMarker))
        .Method(ZZ_MEMBER(H, WalkRoute))
        .Method(ZZ_MEMBER(H, Run))
        .Method(ZZ_MEMBER(H, RunSteps))
        .Method(ZZ_MEMBER(H, ChordAttack))
        .Method(ZZ_MEMBER(H, TapAttackA))
        .Method(ZZ_MEMBER(H, TapAttackB))
        .Method(ZZ_MEMBER(H, HoldLong))
        .Method(ZZ_MEMBER(H, HoldShort))
        .Method(ZZ_MEMBER(H, UseSkillSlot));
}

} // namespace zz::game::combat
