#pragma once
// AutoInputTaskHost: the component that shows one AutoInputController to a
// behaviour tree: its conditions, one-shot actions and per-frame tasks. A
// per-frame task subscribes to this component's frame stream, calls its
// operation every frame and finishes with success when it answers true or
// as soon as the controller is not bound and enabled or not active (the
// two waiting tasks wait for exactly that instead); no task finishes with
// failure. Each frame the controller's word is handed to its team's input
// holder, the path a touch player's buttons take. Without a tree the host
// can run a built-in plan of the same operations (walk the level, chase,
// attack in chords). Class of the game's image: "AutoInputTaskHost".
// Main thread only.
#include <cstdint>
#include <functional>

#include "engine-api/MonoBehaviour.h"
#include "game/combat/autoinput/AutoInputController.h"
#include "game/combat/autoinput/TaskSubscription.h"
#include "game/shared/FrameScheduler.h"

namespace zz::game::combat
{

class AutoInputTaskHost : public ZazavEngine::MonoBehaviour
{
public:
    using Finish = std::function<void(bool)>;
    // The plan's attack distance on the ground plane (x, z), in units.
    static constexpr float kPlanReachX = 1.5f;
    static constexpr float kPlanReachZ = 0.5f;

    ~AutoInputTaskHost();

    void SetController(AutoInputController* value) { controller = value; }
    AutoInputController* GetController() const { return controller; }
    void SetFinish(Finish value) { finish = std::move(value); }
    void SetBuiltInPlan(bool on) { builtInPlan = on; }

    void Update();
    void OnDestroy() { stream.DisposeAll(); }
    // One frame: the tasks' handlers, the built-in plan when on, then the
    // word to the team's input holder.
    void Tick(float deltaTime);
    void RunBuiltInPlan();
    void PushWord();

    // Conditions.
    bool IsActive() const { return controller != nullptr && controller->IsActive(); }
    bool IsState0() const { return StateIs(0); }
    bool IsState1() const { return StateIs(1); }
    bool IsState2() const { return StateIs(2); }
    bool HasMarker() const { return controller != nullptr && controller->HasMarker(); }
    bool StopOnContact() { return controller != nullptr && controller->StopOnContact(); }
    bool EngageOnContact() { return controller != nullptr && controller->EngageOnContact(); }
    bool ReachAndOwnState3() { return controller != nullptr && controller->ReachAndOwnState3(); }
    bool ReachAndTargetState4() { return controller != nullptr && controller->ReachAndTargetState4(); }
    bool ReachAndTargetState1() { return controller != nullptr && controller->ReachAndTargetState1(); }
    bool RerollDelay() { return controller != nullptr && controller->RerollDelay(); }
    bool RollAttackChance() { return controller != nullptr && controller->RollAttackChance(); }
    bool RollSkillChance() { return controller != nullptr && controller->RollSkillChance(); }
    bool IsModeTwo() const { return controller != nullptr && controller->executor.IsModeTwo(); }

    // Actions.
    void PreUpdate() { Do(&AutoInputController::PreUpdate); }
    void AcquireTarget() { Do(&AutoInputController::AcquireTarget); }
    void ReacquireTarget() { Do(&AutoInputController::ReacquireTarget); }
    void ChaseTarget() { Do(&AutoInputController::ChaseTarget); }
    void ChooseFlankGoal() { Do(&AutoInputController::ChooseFlankGoal); }
    void ClearInput() { Do(&AutoInputController::ClearInput); }
    void ResetSequences() { Do(&AutoInputController::ResetSequences); }

    // Per-frame tasks (each returns its subscription).
    script::Object* WaitBound();
    script::Object* WaitActive();
    script::Object* FollowTarget();
    script::Object* Approach();
    script::Object* WalkToMarker();
    script::Object* WalkRoute();
    script::Object* Run();
    script::Object* RunSteps();
    script::Object* ChordAttack();
    script::Object* TapAttackA();
    script::Object* TapAttackB();
    script::Object* HoldLong();
    script::Object* HoldShort();
    script::Object* UseSkillSlot();

    // The slot UseSkillSlot asks for (a tree parameter).
    int32_t skillSlot = 0;

private:
    bool StateIs(int32_t s) const { return controller != nullptr && controller->GetState() == s; }
    void Do(void (AutoInputController::*action)())
    {
        if (controller != nullptr)
            (controller->*action)();
    }
    // waits: the task ignores the controller's activity and waits for its own answer.
    script::Object* Every(std::function<bool()> operation, bool waits = false);
    void Report(bool success);
    bool Finished() const;

    AutoInputController* controller = nullptr;
    FrameScheduler stream;
    Finish finish;
    float clock = 0.0f;
    int32_t frame = 0;
    bool builtInPlan = false;
};

void RegisterAutoInputTaskClasses(script::ImageBuilder& image);

} // namespace zz::game::combat
