#pragma once
// OpponentSkillTaskHost: the tasks of a computer team's second behaviour
// tree: when to use its team skills, when to dash and how long to wait in
// between. It works through the team agent (its own and the opposing team,
// their leaders and skill slots); waits are random delays from a timing
// table, counted down in real time every frame. Task methods subscribe a
// per-frame handler that finishes its node with success or failure. It
// hears the bus (3202, a skill button requested) while enabled.
// Class of the game's image: "OpponentSkillTaskHost". Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine-api/MonoBehaviour.h"
#include "game/combat/autoinput/OpponentSkillTiming.h"
#include "game/scene/autoinput/AiBattleContext.h"
#include "game/shared/EventListeners.h"
#include "game/shared/FrameScheduler.h"
#include "game/combat/autoinput/TaskSubscription.h"

namespace zz::game::combat
{

// The agent the host works through.
using CpuTeamAgent = AiBattleContext;

// The extra buttons of a team as the agent presses them: entry A the one
// toward +x, entry B the one toward -x, on the team's input holder.
class TeamExtraButtons : public AutoInputButtons
{
public:
    bool Press(Team& team, int32_t entry) override;
};

class OpponentSkillTaskHost : public ZazavEngine::MonoBehaviour, public IEventListener
{
public:
    static constexpr int32_t kRequestedEvent = 3202;
    static constexpr const char* kAlreadyInitialised = "OpponentSkillTaskHost: already initialised";
    static constexpr int32_t kWithin4Raw = 400;
    static constexpr int32_t kBackToWallRaw = 150;
    // What a finished task tells its node: true success, false failure.
    using Finish = std::function<void(bool)>;

    ~OpponentSkillTaskHost();

    // Engine callbacks.
    void Start() { Initialise(); }
    void OnEnable();
    void OnDisable();
    void Update();

    void Initialise();
    void SetTimingKey(const std::string& key);
    void LoadTiming();
    // The built-in table in place of a record (a battle without timing data).
    void UseDefaultTiming();
    void SetTeams(Team& own, Team& opponent);
    void UpdateReady();
    void ReadStageFlag();
    bool GetReady() const { return ready; }
    bool GetStageFlag() const { return stageFlag; }
    bool GetTriggered() const { return triggered; }
    bool GetFreshStart() const { return freshStart; }

    // Conditions.
    bool IsReady(int32_t column) const;
    bool IsReady0() const { return IsReady(0); }
    bool IsReady1() const { return IsReady(1); }
    bool IsReady2() const { return IsReady(2); }
    bool OpponentWithin4() const;
    bool BackToWall() const;
    bool StoredDistanceAbove() const { return storedDistance.raw > timing.distanceRange.max.raw; }
    bool StoredDistanceBelow() const { return storedDistance.raw < timing.distanceRange.min.raw; }
    bool Always() const { return true; }

    // Tasks: each returns its subscription (null for the ones that finish at once).
    script::Object* FinishIfNotReady();
    script::Object* FinishNow();
    script::Object* ClearFreshStart();
    script::Object* DashForward();
    script::Object* DashBack();
    script::Object* Done();
    script::Object* DoneB() { return Done(); }
    script::Object* StartDelays0() { return RunRow(0); }
    script::Object* StartDelays1() { return RunRow(1); }
    script::Object* StartDelays2() { return RunRow(2); }
    script::Object* ClearTrigger();
    script::Object* CheckGauge();
    script::Object* RollTrigger();
    script::Object* WaitSkill();
    script::Object* WaitCanRequest();
    script::Object* PickRequestable();
    script::Object* PickAffordable();
    script::Object* PickKind5();
    script::Object* SendRequest();
    script::Object* StoreDistance();
    script::Object* RollStep();
    script::Object* NextStep();
    script::Object* ResetSteps();

    // The handlers' bodies, one frame each: 1 success, -1 failure, 0 wait.
    void StartDelays(int32_t row);
    int32_t StepWaitSkill();
    int32_t StepRollStep();
    void CountDown(float seconds);
    void WatchTrigger();

    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override;

    // Tests and the headless host set where finishes go; the default
    // advances the behaviour-graph player of this object.
    void SetFinish(Finish value) { finish = std::move(value); }
    // Steps the per-frame handlers (the component's Update does it with the frame time).
    void Tick(float deltaTime);

    bool ready = false, initialised = false, agentSet = false, timingLoaded = false, battleModeOk = false,
         freshStart = false;
    std::unique_ptr<CpuTeamAgent> agent;
    std::string timingKey;
    OpponentSkillTiming timing;
    AiIntent request;
    std::array<std::array<float, 3>, 3> cooldowns{};
    bool stageFlag = false, triggered = false, opponentSkillSeen = false;
    Fixed storedDistance;
    int32_t percentStep = 0;

private:
    using Step = int32_t (OpponentSkillTaskHost::*)();
    script::Object* RunTask(Step step);
    script::Object* RunTask(std::function<int32_t()> step);
    script::Object* RunRow(int32_t row);
    void Report(bool success);
    int32_t StepClearFreshStart();
    int32_t StepDashForward();
    int32_t StepDashBack();
    int32_t StepDone() { return 1; }
    int32_t StepClearTrigger();
    int32_t StepCheckGauge();
    int32_t StepRollTrigger();
    int32_t StepWaitCanRequest();
    int32_t StepPickRequestable();
    int32_t StepPickAffordable();
    int32_t StepPickKind5();
    int32_t StepSendRequest();
    int32_t StepStoreDistance();
    int32_t StepNextStep();
    int32_t StepResetSteps();
    bool CurrentSkillIs(int32_t kind) const;
    int32_t OpponentGauge() const;

    FrameScheduler stream;
    Subscription countdown;
    Finish finish;
    float clock = 0.0f;
    float lastDelta = 0.0f;
    int32_t frame = 0;
    bool listening = false;
};

void RegisterOpponentSkillClasses(script::ImageBuilder& image);

} // namespace zz::game::combat
