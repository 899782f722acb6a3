/*
 * Runs a computer team's skill and dash decisions as small steps on one frame stream. Start must
 * come first, because Initialise clears the flags that SetTeams and the timing loaders set and
 * UpdateReady combines. Each Tick advances the clock, judges a noted opponent skill, then lets the
 * stream run the countdown and the open tasks. A step answers 1, -1 or 0, and the first non-zero
 * answer ends its subscription and goes out through Report. The tasks share one request: a pick
 * step fills it, SendRequest queues it and WaitSkill follows it.
 */
#include "game/combat/autoinput/OpponentSkillTaskHost.h"

#include "game/scene/autoinput/AutoInputRandom.h"
#include "game/combat/autoinput/AutoInputWorld.h"
#include "game/combat/skills/TeamSkillSlots.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/shared/BehaviourGraph.h"
#include "game/simulation/teams/Team.h"
#include "game/tools/PlayerInput.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game::combat
{

// An entry other than kMoveEntryA gets the second mask. A team whose index has no input holder
// presses nothing and answers false.
bool TeamExtraButtons::Press(Team& team, int32_t entry)
{
    int32_t player = team.GetPlayerIndex();
    if (player < 0 || player >= PlayerInputList::Count())
        return false;
    uint32_t mask = entry == kMoveEntryA ? 0x400000u : 0x200000u;
    return PlayerInputList::Get(player).AddInput(mask);
}

OpponentSkillTaskHost::~OpponentSkillTaskHost()
{
    // The bus and the stream's handlers both refer to this object, so both are detached before its
    // members go.
    OnDisable();
    stream.DisposeAll();
}

void OpponentSkillTaskHost::OnEnable()
{
    if (listening)
        return;
    EventBus::get_Instance()->AddListener(this);
    listening = true;
}

void OpponentSkillTaskHost::OnDisable()
{
    if (!listening)
        return;
    listening = false;
    if (EventBus* bus = EventBus::InstanceIfExists())
        bus->idListeners.Forget(this);
}

void OpponentSkillTaskHost::Update()
{
    Tick(IAutoInputWorld::Get().GetDeltaTime());
}

void OpponentSkillTaskHost::Tick(float deltaTime)
{
    clock += deltaTime;
    // Stored before the stream runs, because the countdown handler reads lastDelta when it is
    // called. WatchTrigger comes before the stream, so it sees the cooldowns left by the previous
    // frame, and a trigger it sets is visible to this frame's tasks.
    lastDelta = deltaTime;
    ++frame;
    WatchTrigger();
    stream.Tick(clock, frame);
}

void OpponentSkillTaskHost::Initialise()
{
    if (initialised)
    {
        GameDebug::LogWarning(script::StringNew(kAlreadyInitialised));
        return;
    }
    ready = agentSet = timingLoaded = false;
    request = AiIntent{};
    for (auto& row : cooldowns)
        row.fill(0.0f);
    opponentSkillSeen = false;
    countdown = stream.Interval(clock, 0.0f, [this] { CountDown(lastDelta); });
    initialised = true;
}

void OpponentSkillTaskHost::SetTimingKey(const std::string& key)
{
    timingKey = key;
    LoadTiming();
}

void OpponentSkillTaskHost::LoadTiming()
{
    // Starting from a new object keeps values of an earlier key from surviving. timingLoaded is
    // set whatever Load finds, and freshStart stays up until the ClearFreshStart task runs.
    timing = OpponentSkillTiming{};
    timing.Load(timingKey);
    timingLoaded = true;
    freshStart = true;
}

void OpponentSkillTaskHost::UseDefaultTiming()
{
    timing = OpponentSkillTiming{};
    timing.SetDefaults();
    timingLoaded = true;
    freshStart = true;
}

void OpponentSkillTaskHost::SetTeams(Team& own, Team& opponent)
{
    agent = std::make_unique<CpuTeamAgent>(own, opponent);
    agentSet = true;
    // The team's extra buttons unless the game installed its own table.
    static TeamExtraButtons s_Buttons;
    if (AutoInputButtons::Get() == nullptr)
        AutoInputButtons::Install(&s_Buttons);
}

void OpponentSkillTaskHost::UpdateReady()
{
    // Latched: once mode 2 has been seen the mode is not asked for again, while ready itself is
    // recomputed on each call.
    if (!battleModeOk)
        battleModeOk = IAutoInputWorld::Get().GetBattleMode() == 2;
    ready = initialised && agentSet && timingLoaded && battleModeOk;
}

void OpponentSkillTaskHost::ReadStageFlag()
{
    stageFlag = IAutoInputWorld::Get().GetStageFlag();
}

bool OpponentSkillTaskHost::IsReady(int32_t column) const
{
    if (column < 0 || column > 2)
        return false;
    // A column is ready only when all three rows have run out. With 0, 2.5 and -0.01 left in
    // column 1, it stays closed until the 2.5 seconds are counted down.
    for (const auto& row : cooldowns)
        if (row[static_cast<size_t>(column)] > 0.0f)
            return false;
    return true;
}

bool OpponentSkillTaskHost::OpponentWithin4() const
{
    return agent->GetLeaderDistance() <= kWithin4Raw;
}

bool OpponentSkillTaskHost::BackToWall() const
{
    return agent->GetRoomBehind() <= kBackToWallRaw;
}

void OpponentSkillTaskHost::CountDown(float seconds)
{
    for (auto& row : cooldowns)
        for (float& cell : row)
            if (cell > 0.0f)
                cell -= seconds;
}

void OpponentSkillTaskHost::StartDelays(int32_t row)
{
    // Without a delay table (no timing record) nothing is started: the
    // columns stay as they are.
    if (!timing.HasDelayTable() || row < 0 || row > 2)
        return;
    for (int32_t c = 0; c < 3; ++c)
    {
        float d = Fixed::ToFloat(timing.Cell(row, c).Pick());
        float& cell = cooldowns[static_cast<size_t>(row)][static_cast<size_t>(c)];
        // The longer wait wins, so a new delay cannot shorten one still running: with 1.2 seconds
        // left, a pick of 0.8 changes nothing and a pick of 2.0 replaces it.
        if (d > cell)
            cell = d;
    }
}

int32_t OpponentSkillTaskHost::OpponentGauge() const
{
    return agent->GetTeamStateB(false).GetValue();
}

void OpponentSkillTaskHost::WatchTrigger()
{
    if (!IsReady(1) || !opponentSkillSeen)
        return;
    // A noted skill is kept while column 1 cools down, then consumed here before the tests. It
    // gets one chance: a gauge below the threshold or a lost roll discards it, and several skills
    // noted during the wait count as one.
    opponentSkillSeen = false;
    if (agent != nullptr && OpponentGauge() >= timing.GetGaugeThreshold())
    {
        int32_t r = AutoInputRandom::Range(1, 101);
        if (timing.GetTriggerPercent() >= r)
            triggered = true;
    }
}

// Only notes the skill; WatchTrigger judges it on a Tick when column 1 is ready. The first
// argument must be a boxed int32 holding the enemy's player index, and its class is checked before
// it is unboxed.
void OpponentSkillTaskHost::OnEvent(int32_t id, script::ArrayOf<script::Object*> args)
{
    if (id != kRequestedEvent || agent == nullptr || args.Length() != 2 || args[0] == nullptr ||
        script::ObjectGetClass(args[0]) != script::ClassOf<int32_t>())
        return;
    if (*static_cast<int32_t*>(script::Unbox(args[0])) != agent->GetEnemyPlayerIndex())
        return;
    auto* slots = dynamic_cast<TeamSkillSlots*>(agent->enemySlots);
    int32_t pending = slots != nullptr ? slots->GetPendingSkillIndex() : agent->GetEnemyQueuedKind();
    if (pending != 4 && pending != 5 && pending != 6)
        opponentSkillSeen = true;
}

void OpponentSkillTaskHost::Report(bool success)
{
    if (finish)
        finish(success);
    else
        BehaviourGraphPlayer::Trigger(this, success ? 1 : 0);
}

// The handler has to end its own subscription, which exists only once Interval has returned, so it
// captures a shared slot that is filled afterwards. The returned handle gets a copy, so the task
// can also be ended from outside.
script::Object* OpponentSkillTaskHost::RunTask(std::function<int32_t()> step)
{
    auto* handle = script::New<TaskSubscription>();
    auto shared = std::make_shared<Subscription>();
    *shared = stream.Interval(clock, 0.0f, [this, step = std::move(step), shared] {
        int32_t r = step();
        if (r == 0)
            return;
        // Disposed before reporting, because the report can move the tree on and start other
        // tasks, and this step must not run again.
        shared->Dispose();
        Report(r > 0);
    });
    handle->subscription = *shared;
    return handle;
}

script::Object* OpponentSkillTaskHost::RunTask(Step step)
{
    return RunTask([this, step] { return (this->*step)(); });
}

// The delays start when the handler runs, not when the task is created, and the task succeeds even
// if StartDelays changed nothing.
script::Object* OpponentSkillTaskHost::RunRow(int32_t row)
{
    return RunTask([this, row] {
        StartDelays(row);
        return 1;
    });
}

script::Object* OpponentSkillTaskHost::FinishIfNotReady()
{
    // When the host is ready nothing is reported, so this call does not finish the node.
    if (!ready)
        Report(true);
    return nullptr;
}

script::Object* OpponentSkillTaskHost::FinishNow()
{
    Report(true);
    return nullptr;
}

script::Object* OpponentSkillTaskHost::ClearFreshStart() { return RunTask(&OpponentSkillTaskHost::StepClearFreshStart); }
script::Object* OpponentSkillTaskHost::DashForward() { return RunTask(&OpponentSkillTaskHost::StepDashForward); }
script::Object* OpponentSkillTaskHost::DashBack() { return RunTask(&OpponentSkillTaskHost::StepDashBack); }
script::Object* OpponentSkillTaskHost::Done() { return RunTask(&OpponentSkillTaskHost::StepDone); }
script::Object* OpponentSkillTaskHost::ClearTrigger() { return RunTask(&OpponentSkillTaskHost::StepClearTrigger); }
script::Object* OpponentSkillTaskHost::CheckGauge() { return RunTask(&OpponentSkillTaskHost::StepCheckGauge); }
script::Object* OpponentSkillTaskHost::RollTrigger() { return RunTask(&OpponentSkillTaskHost::StepRollTrigger); }
script::Object* OpponentSkillTaskHost::WaitSkill() { return RunTask(&OpponentSkillTaskHost::StepWaitSkill); }
script::Object* OpponentSkillTaskHost::WaitCanRequest() { return RunTask(&OpponentSkillTaskHost::StepWaitCanRequest); }
script::Object* OpponentSkillTaskHost::PickRequestable() { return RunTask(&OpponentSkillTaskHost::StepPickRequestable); }
script::Object* OpponentSkillTaskHost::PickAffordable() { return RunTask(&OpponentSkillTaskHost::StepPickAffordable); }
script::Object* OpponentSkillTaskHost::PickKind5() { return RunTask(&OpponentSkillTaskHost::StepPickKind5); }
script::Object* OpponentSkillTaskHost::SendRequest() { return RunTask(&OpponentSkillTaskHost::StepSendRequest); }
script::Object* OpponentSkillTaskHost::StoreDistance() { return RunTask(&OpponentSkillTaskHost::StepStoreDistance); }
script::Object* OpponentSkillTaskHost::RollStep() { return RunTask(&OpponentSkillTaskHost::StepRollStep); }
script::Object* OpponentSkillTaskHost::NextStep() { return RunTask(&OpponentSkillTaskHost::StepNextStep); }
script::Object* OpponentSkillTaskHost::ResetSteps() { return RunTask(&OpponentSkillTaskHost::StepResetSteps); }

int32_t OpponentSkillTaskHost::StepClearFreshStart()
{
    freshStart = false;
    return 1;
}

int32_t OpponentSkillTaskHost::StepDashForward()
{
    // A refused press answers 0, so the dash is tried again each frame and does not fail.
    return agent->PressForward() ? 1 : 0;
}

int32_t OpponentSkillTaskHost::StepDashBack()
{
    return agent->PressBackward() ? 1 : 0;
}

int32_t OpponentSkillTaskHost::StepClearTrigger()
{
    triggered = false;
    return 1;
}

int32_t OpponentSkillTaskHost::StepCheckGauge()
{
    return OpponentGauge() >= timing.GetGaugeThreshold() ? 1 : -1;
}

int32_t OpponentSkillTaskHost::StepRollTrigger()
{
    int32_t r = AutoInputRandom::Range(1, 101);
    return timing.GetTriggerPercent() >= r ? 1 : -1;
}

bool OpponentSkillTaskHost::CurrentSkillIs(int32_t kind) const
{
    TeamAbilitySlots* slots = agent->ownSlots;
    return slots != nullptr && slots->HasActive() && slots->GetValue(slots->GetActiveSlot()).GetKind() == kind;
}

// Follows the request from queued (1) to active (2) to recognised by kind alone (3). When the slot
// no longer matches, a running skill of the same kind moves the request to state 3, and otherwise
// the task fails. Success comes when that skill ends in state 3, or at once in a state other than
// these. A full run answers 0 through states 1, 2 and 3 and then 1.
int32_t OpponentSkillTaskHost::StepWaitSkill()
{
    switch (request.state)
    {
    case 1:
        if (agent->IsQueuedSlot(request.slot))
            return 0;
        if (agent->IsActiveSlot(request.slot))
        {
            request.state = 2;
            return 0;
        }
        break;
    case 2:
        if (agent->IsActiveSlot(request.slot))
            return 0;
        break;
    case 3:
        return CurrentSkillIs(request.kind) ? 0 : 1;
    default:
        return 1;
    }
    if (CurrentSkillIs(request.kind))
    {
        request.state = 3;
        return 0;
    }
    return -1;
}

int32_t OpponentSkillTaskHost::StepWaitCanRequest()
{
    // A request that has left state 0 fails here instead of waiting; in state 0 the step waits for
    // as long as the slot cannot be queued.
    if (request.state != 0)
        return -1;
    return agent->CanQueueSlot(request.slot) ? 1 : 0;
}

int32_t OpponentSkillTaskHost::StepPickRequestable()
{
    // The state moves only after the agent has found a slot, so a failed pick does not mark the
    // request as chosen.
    if (!agent->PickUsableSlot(request))
        return -1;
    request.state = AiIntent::kChosen;
    return 1;
}

int32_t OpponentSkillTaskHost::StepPickAffordable()
{
    if (!agent->PickUsableChargedSlot(request))
        return -1;
    request.state = AiIntent::kChosen;
    return 1;
}

int32_t OpponentSkillTaskHost::StepPickKind5()
{
    int32_t s = agent->FindKind5Slot();
    if (s == -1)
        return -1;
    request.SetChosen(CpuTeamAgent::kSpecialKind, s);
    return 1;
}

int32_t OpponentSkillTaskHost::StepSendRequest()
{
    // A refusal fails at once without a retry; WaitCanRequest is the step that waits for the slot.
    if (!agent->QueueSlot(request.slot))
        return -1;
    request.state = AiIntent::kQueued;
    return 1;
}

int32_t OpponentSkillTaskHost::StepStoreDistance()
{
    // A snapshot: StoredDistanceAbove and StoredDistanceBelow judge this value, not the live
    // distance, and both are false inside the range, bounds included.
    storedDistance = Fixed::FromRaw(agent->GetLeaderDistance());
    return 1;
}

int32_t OpponentSkillTaskHost::StepRollStep()
{
    // Step 0 succeeds without a roll, and step n uses entry n - 1. With steps 70 and 40,
    // percentStep 1 rolls against 70, 2 against 40, and 3 fails.
    int32_t n = percentStep;
    if (n == 0)
        return 1;
    const std::vector<int32_t>& steps = timing.GetPercentSteps();
    if (n > 0 && static_cast<size_t>(n) <= steps.size())
    {
        int32_t r = AutoInputRandom::Range(1, 101);
        return steps[static_cast<size_t>(n - 1)] >= r ? 1 : -1;
    }
    return -1;
}

int32_t OpponentSkillTaskHost::StepNextStep()
{
    // Not capped: past the last entry RollStep keeps failing until ResetSteps.
    percentStep += 1;
    return 1;
}

int32_t OpponentSkillTaskHost::StepResetSteps()
{
    percentStep = 0;
    return 1;
}

void RegisterOpponentSkillClasses(script::ImageBuilder& image)
{
    // Taken from the core library so that script code can dispose a task's handle through the
    // standard interface.
    script::Class* disposable = script::ClassFromName(script::GetCorlib(), "System", "IDisposable");
    using H = OpponentSkillTaskHost;
    image.Class<H>("", "OpponentSkillTaskHost")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("percentStep", &H::percentStep)
        .Method(ZZ_MEMBER(H, Start))
        .Method(ZZ_MEMBER(H, OnEnable))
        .Method(ZZ_MEMBER(H, OnDisable))
        .Method(ZZ_MEMBER(H, Update))
        .Method(ZZ_MEMBER(H, UpdateReady))
        .Method(ZZ_MEMBER(H, ReadStageFlag))
        .Method(ZZ_MEMBER(H, GetReady))
        .Method(ZZ_MEMBER(H, GetStageFlag))
        .Method(ZZ_MEMBER(H, GetTriggered))
        .Method(ZZ_MEMBER(H, GetFreshStart))
        .Method(ZZ_MEMBER(H, IsReady0))
        .Method(ZZ_MEMBER(H, IsReady1))
        .Method(ZZ_MEMBER(H, IsReady2))
        .Method(ZZ_MEMBER(H, OpponentWithin4))
        .Method(ZZ_MEMBER(H, BackToWall))
        .Method(ZZ_MEMBER(H, StoredDistanceAbove))
        .Method(ZZ_MEMBER(H, StoredDistanceBelow))
        .Method(ZZ_MEMBER(H, Always))
        .Method(ZZ_MEMBER(H, FinishIfNotReady))
        .Method(ZZ_MEMBER(H, FinishNow))
        .Method(ZZ_MEMBER(H, ClearFreshStart))
        .Method(ZZ_MEMBER(H, DashForward))
        .Method(ZZ_MEMBER(H, DashBack))
        .Method(ZZ_MEMBER(H, Done))
        .Method(ZZ_MEMBER(H, DoneB))
        .Method(ZZ_MEMBER(H, StartDelays0))
        .Method(ZZ_MEMBER(H, StartDelays1))
        .Method(ZZ_MEMBER(H, StartDelays2))
        .Method(ZZ_MEMBER(H, ClearTrigger))
        .Method(ZZ_MEMBER(H, CheckGauge))
        .Method(ZZ_MEMBER(H, RollTrigger))
        .Method(ZZ_MEMBER(H, WaitSkill))
        .Method(ZZ_MEMBER(H, WaitCanRequest))
        .Method(ZZ_MEMBER(H, PickRequestable))
        .Method(ZZ_MEMBER(H, PickAffordable))
        .Method(ZZ_MEMBER(H, PickKind5))
        .Method(ZZ_MEMBER(H, SendRequest))
        .Method(ZZ_MEMBER(H, StoreDistance))
        .Method(ZZ_MEMBER(H, RollStep))
        .Method(ZZ_MEMBER(H, NextStep))
        .Method(ZZ_MEMBER(H, ResetSteps));

    using S = TaskSubscription;
    image.Class<S>("", "AutoInputTaskSubscription").Implements(disposable).VirtualMethod("Dispose", &S::Dispose);
}

} // namespace zz::game::combat
