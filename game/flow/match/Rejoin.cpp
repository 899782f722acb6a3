/*
 * Replays the logged inputs of a running match until they run out and then lets the same
 * simulation go on with live input. RejoinMatchSession builds the holders and the simulation when
 * the tick driver is created, and Start opens the current round with its logged seed. On each
 * tick, StepTick feeds recorded words or applies what the holders have, with caughtUp deciding
 * between the two. InputLogWriter produces rounds in the same per-side form, from StartRound
 * through OnInput to EndRound. The camera presets share static state that the session restarts on
 * an event.
 */
#include "game/flow/match/Rejoin.h"

#include "engine-api/TimeScreen.h"
#include "game/data/models/CharacterData.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/match/MatchContext.h"
#include "game/simulation/kernel/SimRandom.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{
// ---- Rejoin simulation

RejoinSimulation::RejoinSimulation(TickDriver* driverValue, std::shared_ptr<const RunningMatchLog> sourceValue)
    : driver(driverValue), source(std::move(sourceValue))
{
}

void RejoinSimulation::Init(const TickCallbacks& value)
{
    callbacks = value;
}

void RejoinSimulation::ApplyInput(int32_t tick, int32_t word)
{
    // Live input is dropped during the replay, so it cannot mix with the recorded words.
    if (!caughtUp || driver == nullptr)
        return;
    if (InputHolder* local = driver->GetLocalHolder(); local != nullptr && word != 0)
        local->SetInput(tick, word);
}

int32_t RejoinSimulation::GetRoundCount() const
{
    return source ? static_cast<int32_t>(source->GetRounds().size()) : 0;
}

int32_t RejoinSimulation::GetCurrentSeed() const
{
    // round can pass the end of the log, since AdvanceRoundAndPauseInput does not limit it. The
    // seed is then 0, and GetCurrentInputs gives null.
    if (round < 0 || round >= GetRoundCount())
        return 0;
    return source->GetRounds()[static_cast<size_t>(round)].seed;
}

const std::vector<InputLogSide>* RejoinSimulation::GetCurrentInputs() const
{
    if (round < 0 || round >= GetRoundCount())
        return nullptr;
    // Points into the log, so it stays valid only while source is held.
    return &source->GetRounds()[static_cast<size_t>(round)].sides;
}

void RejoinSimulation::AdvanceRoundAndPauseInput()
{
    ++round;
    GameTime::GetInputPause().SetPaused(true);
}

void RejoinSimulation::FeedRecorded(int32_t tick)
{
    if (caughtUp)
        return;
    const std::vector<InputLogSide>* inputs = GetCurrentInputs();
    if (inputs == nullptr)
        return;
    int32_t exhausted = 0;
    int32_t count = static_cast<int32_t>(inputs->size());
    for (int32_t i = 0; i < count; ++i)
    {
        const InputLogSide& side = (*inputs)[static_cast<size_t>(i)];
        // lastTick itself is still fed; a list counts as exhausted from the tick after it.
        if (side.lastTick < tick)
        {
            ++exhausted;
            continue;
        }
        // The changes are in tick order and the ticks come in order: a
        // cursor per list finds the tick's first change without a rescan.
        if (cursors.size() != inputs->size() || cursorRound != round || tick < cursorTick)
        {
            // Going back to an earlier tick or changing the round starts the search over. This
            // happens at most once per call, because cursorTick and cursorRound are updated before
            // the next list is looked at.
            cursors.assign(inputs->size(), 0);
            cursorRound = round;
        }
        cursorTick = tick;
        size_t& at = cursors[static_cast<size_t>(i)];
        // Stops on the change for this tick without passing it, so feeding the same tick again
        // finds the same change.
        while (at < side.changes.size() && side.changes[at].tick < tick)
            ++at;
        int32_t word = at < side.changes.size() && side.changes[at].tick == tick ? side.changes[at].word : 0;
        // A log with more lists than the battle has slots feeds the slots it has.
        if (i < driver->GetHolderCount())
        {
            InputHolder* holder = driver->GetHolder(i);
            holder->SetInput(tick, word);
            holder->ApplyTick(tick);
        }
    }
    // Every list has to be exhausted: if one ends at 300 and another at 320, the switch comes on
    // tick 321. A round with no lists switches at once.
    if (exhausted == count)
        caughtUp = true;
}

bool RejoinSimulation::StepTick(int32_t tick)
{
    // On the tick that exhausts the log FeedRecorded applies nothing, so the holders are applied
    // below for that same tick and none is skipped.
    bool replaying = !caughtUp;
    FeedRecorded(tick);
    // Live from here: each slot plays what its holder has for the tick.
    if (!replaying || caughtUp)
        for (int32_t i = 0; i < driver->GetHolderCount(); ++i)
            driver->GetHolder(i)->ApplyTick(tick);
    // The inputs have to be applied before this, or the step would run without them.
    if (callbacks.stepCallback != nullptr)
        callbacks.Step();
    // Passes the simulation's own tick, read after the step, rather than the tick argument.
    if (networkTickHook)
        networkTickHook(GameTime::GetSimTime().GetTick());
    if (BattleFlags::PresentPerFrame)
        return true;
    if (callbacks.presentCallback != nullptr)
        callbacks.Present(GameTime::GetSimTime().GetDeltaTime());
    return true;
}

// ---- Input log writer

void InputLogWriter::Begin(const std::vector<MatchParticipant>& list)
{
    participants = list;
    log->participants.clear();
    for (const MatchParticipant& p : participants)
    {
        InputLogParticipant entry;
        entry.index = p.index;
        // A missing character leaves its progress entry at the default, so the positions of the
        // others hold.
        for (int32_t c = 0; c < 3; ++c)
            if (const CharacterData* data = p.GetCharacter(c); data != nullptr)
                entry.progress[static_cast<size_t>(c)] = data->GetProgressValue();
        log->participants.push_back(entry);
    }
}

void InputLogWriter::StartRound(int32_t matchNumber)
{
    roundRecord = InputLogRound();
    roundRecord.matchNumber = matchNumber;
    // The seed is taken as it stands now, so it has to be set for the round before this call.
    roundRecord.seed = SimRandomSource::GetSeed();
    roundRecord.sides.resize(2);
    // -1 also marks a tick without input in OnInput, so the first real word differs from it and is
    // logged, even when it is 0.
    lastWords.assign(2, -1);
    roundOpen = true;
}

void InputLogWriter::EndRound(int32_t tick)
{
    // A second call for the same round adds nothing to the log.
    if (!roundOpen)
        return;
    for (InputLogSide& side : roundRecord.sides)
    {
        // FeedRecorded compares against this tick to tell when the list is exhausted.
        side.lastTick = tick;
        side.changes.push_back(InputLogChange{tick, 0});
    }
    roundRecord.endTick = tick;
    log->rounds.push_back(roundRecord);
    roundOpen = false;
}

void InputLogWriter::OnInput(int32_t tick)
{
    if (!roundOpen || driver == nullptr)
        return;
    // Holders beyond the round's two sides are not logged.
    int32_t count = std::min<int32_t>(driver->GetHolderCount(), static_cast<int32_t>(roundRecord.sides.size()));
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t word = driver->GetHolder(i)->GetInput(tick);
        // Only changes are kept: the words -1, 0, 0, 5, 5 on ticks 0 to 4 log 0 at tick 1 and 5 at
        // tick 3.
        if (word == -1 || word == lastWords[static_cast<size_t>(i)])
            continue;
        lastWords[static_cast<size_t>(i)] = word;
        roundRecord.sides[static_cast<size_t>(i)].changes.push_back(InputLogChange{tick, word});
    }
}

// ---- Camera presets

void CameraPresets::CreateOnce()
{
    if (created)
        return;
    created = true;
    MatchSession::Presentation().CreateCameraPresets(kCount);
}

void CameraPresets::PushNext(bool transition)
{
    // The step comes before the use, so after a reset to 0 the first push takes preset 1 % kCount.
    // Preset 0 comes up when the count wraps.
    next += 1;
    MatchSession::Presentation().PushCameraPreset(next % kCount, transition);
}

// ---- Rejoin match session

RejoinMatchSession::RejoinMatchSession(const BattleStartRecord& record) : MatchSession(record)
{
}

RejoinMatchSession::~RejoinMatchSession()
{
    if (tickDriver)
    {
        // Runs before the members are destroyed, so the simulation attached to the driver still
        // exists while the driver is disposed.
        tickDriver->Dispose();
        tickDriver.reset();
    }
}

void RejoinMatchSession::OnTickDriverCreated()
{
    // At least two holders exist even with a single participant. They are added in index order
    // because FeedRecorded pairs list i with holder i.
    int32_t players = std::max<int32_t>(2, static_cast<int32_t>(setup.participants.size()));
    for (int32_t i = 0; i < players; ++i)
    {
        if (i == playerIndex)
            tickDriver->AddLocalHolder(i);
        else
            tickDriver->AddRemoteHolder(i);
    }
    simulation = std::make_unique<RejoinSimulation>(tickDriver.get(), GetMatchContext()->GetRejoinSource());
    tickDriver->AttachSimulation(simulation.get());
}

void RejoinMatchSession::OnInit()
{
    Presentation().BuildHud(playerIndex);
}

void RejoinMatchSession::Start()
{
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
        registry->ResetActors();
    Prepare();
    phase = 0;
    Presentation().SetBattlePanel(true);
    EventBus::get_Instance()->Post(kRejoinStartEvent, EventBus::EmptyArgs());
    CameraPresets::CreateOnce();
    // Without a log there is nothing to replay, so the session reports an error and no round
    // starts.
    if (!simulation || !simulation->source)
    {
        GameDebug::LogWarning(kNoSourceMessage);
        MatchContext::Services().HandleSessionError(true, true, kNoSourceMessage);
        return;
    }
    StartRound(simulation->GetRound(), simulation->GetCurrentSeed(), 0);
}

void RejoinMatchSession::OnAnyEvent(int32_t id, script::ArrayOf<script::Object*> args)
{
    if (id == 304)
    {
        // Each such event restarts the camera sequence, whatever was pushed before; the base class
        // still gets the event afterwards.
        CameraPresets::next = 0;
        Presentation().SetViewScaleInverse(2.0f);
        CameraPresets::PushNext(true);
    }
    MatchSession::OnAnyEvent(id, args);
}

void RejoinMatchSession::OnEvent211()
{
    MatchSession::OnEvent211();
    remainingSecondsAtEnd = GetRemainingSeconds();
    // The match ends at the tick already reached, and the end tick is set before Finish runs.
    GameTime::GetSimTime().SetEndTick(GameTime::GetSimTime().GetTick());
    Finish();
}

void RejoinMatchSession::End()
{
    SetMode(4);
    // Must come before the next line, which reads the outcome it works out.
    sideResults.BuildFromTeams();
    StartEndRoutine(sideResults.outcome, true);
}

void RejoinMatchSession::OnEndSequenceDone(int32_t, bool)
{
    // Both arguments are ignored: the result is the same however the sequence ended.
    MatchResult result;
    result.outcomeKind = 1;
    result.code = -1;
    result.skipAnnouncement = true;
    PlayResult(result);
}

void RejoinMatchSession::OnRoundStarted(int32_t, int32_t, int32_t)
{
    // The registry may not exist, in which case the team inputs are skipped and the battle panel
    // is still shown.
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
    {
        registry->StartTeamInputs();
        registry->BeginTeamInputs();
        registry->ApplyRosterEntries();
    }
    Presentation().SetBattlePanel(true);
}

void RejoinMatchSession::LeaveClosingPopup()
{
    Presentation().ClosePopup(kPopupName);
    // Restores normal speed, so that a changed time scale does not carry over into the menus.
    TimeUtil::SetTimeScale(1.0f);
    Leave();
}

void RejoinMatchSession::Leave()
{
    Presentation().ReturnToMenus();
}

} // namespace zz::game
