/*
 * Runs a match from set-up to result screen, on this device alone or over a connection.
 * MatchSession holds the shared course: Prepare, StartRound, a freeze on time up or a decisive
 * blow, Finish, then the end and result routines. LiveMatchSession adds the link, input log,
 * connection and result report. The field phase ties them together: 0 before a round, 1 from its
 * start through the freeze, 2 once finished. At battle end a networked session sends its side
 * results and later plays the server's answer, while a local one plays the result from its own
 * health figures.
 */
#include "game/flow/match/MatchSession.h"

#include <algorithm>
#include <cstring>

#include "engine-api/TimeScreen.h"
#include "game/data/JsonDict.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/ServiceSlot.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/match/Rejoin.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/web/ApiCall.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{
namespace
{
// Stands in while no presentation is installed, so Presentation() can return a reference and
// callers need no null check.
IMatchPresentation s_DefaultPresentation;
ServiceSlot<IMatchPresentation> s_Presentation("MatchSession.SetPresentation");

constexpr int32_t kEventTimeUp = 1119;
constexpr int32_t kEventDecisive = 404;
constexpr int32_t kEventBattleEnd = 2013;
constexpr int32_t kEventWaitOpponent = 2618;
constexpr int32_t kEventAnnounceWin = 1104;
constexpr int32_t kEventAnnounceLoss = 1105;
constexpr int32_t kEventAnnounceDraw = 1106;
// The report's answer code that leads to another try after a wait; OnResultAnswer treats 0 as
// success and other codes as a failed report.
constexpr int32_t kRetryCode = 8;

// The routines below yield this as a wait in seconds. OpponentWaitRoutine takes the same number
// off its budget.
script::Object* BoxFloat(float f)
{
    return script::Box(script::ClassOf<float>(), &f);
}

void Post(int32_t id)
{
    EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
}

void Warn(const std::string& text)
{
    GameDebug::LogWarning(text.c_str());
}

// Null when there is no registry, no team on that side, or the team base is not a Team, so each
// caller has to test it.
Team* TeamOf(int32_t side)
{
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    TeamBase* t = registry != nullptr ? registry->GetTeam(side) : nullptr;
    return t != nullptr ? t->AsTeam() : nullptr;
}

// A seed in [0, 2147483647) from the engine's generator.
int32_t RandomSeed()
{
    return MatchContext::Services().RandomRange(0, 2147483647);
}

// Also accepts a null object, which lets ApplyResultAnswer read from an absent data or profile
// part and get the fallback.
int32_t IntOrNull(const JsonObject* o, const char16_t* key, int32_t fallback)
{
    return o != nullptr ? JsonDict::GetInt(o, key, fallback) : fallback;
}
} // namespace

// ---- Side results

int32_t SideResults::Ratio(int32_t value, int32_t maximum)
{
    // A side with no maximum, such as one whose team is missing, counts as empty instead of
    // dividing by zero.
    if (maximum == 0)
        return 0;
    // Thousandths of a percent, rounded down: 750 of 1000 gives 75000. The product is taken in 64
    // bits because a value above 21474 times 100000 no longer fits in 32.
    return static_cast<int32_t>(static_cast<int64_t>(value) * 100000 / maximum);
}

// Compares shares of the maximum, not raw values, so 750 of 1000 against 1500 of 2000 is a draw
// (-1). Otherwise the result is the index of the side with the larger share, 0 or 1. A side absent
// from the list counts as 0.
int32_t SideResults::ComputeOutcome()
{
    int32_t a = sides.size() > 0 ? Ratio(sides[0].value, sides[0].maximum) : 0;
    int32_t b = sides.size() > 1 ? Ratio(sides[1].value, sides[1].maximum) : 0;
    outcome = a == b ? -1 : (b > a ? 1 : 0);
    return outcome;
}

void SideResults::BuildFromTeams()
{
    sides.clear();
    for (int32_t side = 0; side < 2; ++side)
    {
        SideResult r;
        if (Team* team = TeamOf(side); team != nullptr)
        {
            r.value = team->GetHealthGauge().GetValue();
            r.maximum = team->GetHealthGauge().GetMax();
        }
        // Pushed even without a team, so that the index in the list stays the side number
        // ComputeOutcome returns.
        sides.push_back(r);
    }
    ComputeOutcome();
}

// ---- Match session

MatchSession::MatchSession(const BattleStartRecord& record) : BattleSession(record)
{
    // Starts as a draw until BuildFromTeams has compared the teams.
    sideResults.outcome = -1;
}

MatchSession::~MatchSession() = default;

void MatchSession::SetPresentation(IMatchPresentation* value)
{
    s_Presentation.Install(value);
}

IMatchPresentation& MatchSession::Presentation()
{
    return s_Presentation.Get() != nullptr ? *s_Presentation.Get() : s_DefaultPresentation;
}

// Either the service's switch or a player not yet past step 12 lifts the limit. GetRoundSeconds
// then skips the data table and returns the fixed unlimited length.
bool MatchSession::IsUnlimitedTime()
{
    return MatchContext::Services().UnlimitedRounds() || !GetSessionManager()->IsPastStep12();
}

int32_t MatchSession::GetRoundSeconds()
{
    if (IsUnlimitedTime())
        return kUnlimitedRoundSeconds;
    return DataTableManager::get_Instance()->GetIntConstant(kRoundSecondsKey, kDefaultRoundSeconds);
}

// Must run before StartRound: it sets phase to 0, which OpponentWaitRoutine reads as "no round has
// begun", and it stores remoteSide, on which the outcome mapping depends.
void MatchSession::Prepare()
{
    MatchContext* context = GetMatchContext();
    remoteSide = context->GetRemoteSide();
    roundSeconds = GetRoundSeconds();
    phase = 0;
    OnPrepare();
    Presentation().ResetBattleCamera();
    // The panel is asked for only without a connection and once the player is past step 12.
    Presentation().ShowStartPanel(context->GetConnection() == nullptr && GetSessionManager()->IsPastStep12());
}

void MatchSession::StartRound(int32_t matchNumber, int32_t seed, int32_t startTick)
{
    // Lifts the ban that FreezeRound puts on time scaling at the end of a round.
    TimeUtil::AllowTimeScale();
    GetMatchContext()->SetMatchNumber(matchNumber);
    Begin(seed);
    // The stats are refreshed after Begin; a side without a team is passed over.
    for (int32_t side = 0; side < slotCount; ++side)
        if (Team* team = TeamOf(side); team != nullptr)
            team->RefreshStatsAndFlags();
    // From here OnUnitEvent accepts a decisive blow, and OpponentWaitRoutine no longer starts a
    // local round.
    phase = 1;
    BattleFlags::PresentPerFrame = true;
    OnRoundStarted(matchNumber, seed, startTick);
}

void MatchSession::FreezeRound()
{
    // Kept for later, since ApplyResultAnswer reports it long after the round has stopped.
    remainingSecondsAtEnd = GetRemainingSeconds();
    // Makes the current tick the last one of the simulation.
    GameTime::GetSimTime().SetEndTick(GameTime::GetSimTime().GetTick());
    TimeUtil::DisallowTimeScale();
    // Stays 1, not 2: FrameUpdate calls Finish only in phase 1, once the link has run to its end.
    phase = 1;
    SetHudVisible(false);
}

void MatchSession::Finish()
{
    // Leaving phase 1 first means FrameUpdate does not call Finish again on the next frame.
    phase = 2;
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
    {
        registry->EndTeamInputs();
        registry->ClearCombatantStatusEffects();
    }
    SetHudVisible(false);
    if (tickDriver)
        tickDriver->Stop();
    OnFinished();
}

// Stops input and arms the end with 1 (time up). If a unit is still flagged, OnEvent211 is not
// called from here and the end stays armed until that event comes.
void MatchSession::OnRoundTimeUp()
{
    GameTime::GetInputPause().SetPaused(true);
    BattleFlowHooks::Road().SetMessageSwitch(true);
    eventHookArmed = 1;
    if (!AnyUnitFlagged())
        OnEvent211();
}

void MatchSession::OnUnitEvent(script::Object* unitEvent)
{
    // The round ends once: a second blow while the end runs changes nothing.
    if (phase != 1 || eventHookArmed != 0)
        return;
    GameTime::GetInputPause().SetPaused(true);
    BattleFlowHooks::Road().SetMessageSwitch(true);
    eventHookArmed = 2;
    // Held only while the end is pending; OnEvent211 clears it.
    pendingUnitEvent = unitEvent;
    if (!AnyUnitFlagged())
        OnEvent211();
}

// Carries out the end that was armed: 1 is time up, 2 a decisive blow, and 0 does nothing. The
// armed value is left in place because EndRoutine later chooses its pause by it.
void MatchSession::OnEvent211()
{
    if (eventHookArmed == 1)
    {
        endReason = 1;
        Post(kEventTimeUp);
        FreezeRound();
    }
    else if (eventHookArmed == 2)
    {
        endReason = 2;
        Post(kEventDecisive);
        StartRoutine(DecisiveBlowRoutine());
        pendingUnitEvent = nullptr;
        FreezeRound();
    }
}

// The game main behaviour's frame runner keeps the routine alive, for as
// long as the session lives.
void MatchSession::StartRoutine(script::IEnumerator routine)
{
    StartFrameRoutine(routine);
}

// Runs alongside the frozen round: close-up for 0.75 seconds, then normal time scale and the
// camera back. The hint panel is left out for players at the top rank.
script::IEnumerator MatchSession::DecisiveBlowRoutine()
{
    if (!GetSessionManager()->IsAtMaxRank())
        Presentation().ShowHintPanel();
    Presentation().PushCloseUp();
    BattleFlags::PresentPerFrame = true;
    co_yield BoxFloat(0.75f);
    TimeUtil::SetTimeScale(1.0f);
    Presentation().PopCloseUp();
}

void MatchSession::StartEndRoutine(int32_t outcome, bool flag)
{
    StartRoutine(EndRoutine(outcome, flag));
}

script::IEnumerator MatchSession::EndRoutine(int32_t outcome, bool flag)
{
    if (flag)
    {
        // The mode changes before the connection is closed. UpdateConnection watches the link only
        // in modes 1 and 2, so this deliberate close is not meant to be reported as a lost
        // connection.
        SetMode(4);
        GetMatchContext()->CloseConnection();
    }
    // Time up resets the mover camera and waits 1.5 seconds; after any other end 0.7 seconds are
    // enough, as DecisiveBlowRoutine has its own camera work.
    if (eventHookArmed == 1)
    {
        Presentation().ResetMoverCamera();
        co_yield BoxFloat(1.5f);
    }
    else
    {
        co_yield BoxFloat(0.7f);
    }
    if (flag)
    {
        // The actors are reset only after the pause. The outcome was passed in as a number, so it
        // does not depend on the teams any more.
        if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
            registry->ResetActors();
    }
    Presentation().CameraEffect(kEndEffectName, {0.0f, 2.0f, 0.0f, 1.0f});
    OnEndSequenceDone(outcome, flag);
}

// Turns a side number into the local player's view: 0 draw, 1 win, 2 loss. With playerIndex 1 and
// remoteSide 0, winner 1 gives 1 and winner 0 gives 2. A side that is neither counts as a draw.
int32_t MatchSession::OutcomeKindOf(int32_t winner) const
{
    if (winner == -1)
        return 0;
    if (winner == playerIndex)
        return 1;
    if (winner == remoteSide)
        return 2;
    return 0;
}

// Reasons 0 and 1 name the winning side itself, 8 gives the win to the remote side, and 4 is a
// draw. An unknown reason is logged and also ends as a draw.
int32_t MatchSession::DecideOutcome(int32_t reason) const
{
    int32_t winner = -1;
    switch (reason)
    {
    case 0:
        winner = 0;
        break;
    case 1:
        winner = 1;
        break;
    case 8:
        winner = remoteSide;
        break;
    case 4:
        winner = -1;
        break;
    default:
        Warn(kUnknownReasonWarning + std::to_string(reason));
        winner = -1;
        break;
    }
    return OutcomeKindOf(winner);
}

// Only a win gets a code other than -1, chosen by the progress step. At step 14 with slotIndex 2
// the code is 38 and slotsFlag is true; at step 3 the caller's slotCode passes through. It reads
// and changes the shared reward summary, so slotIndex has to be stored there beforehand.
MatchResult MatchSession::BuildMatchResult(int32_t outcomeKind, int32_t slotCode) const
{
    MatchResult result;
    result.outcomeKind = outcomeKind;
    result.code = -1;
    BattleRewardSummary* rewards = GetSessionManager()->GetBattleRewards();
    if (outcomeKind == 1)
    {
        int32_t step = GetSessionManager()->GetProgressStep();
        if (step == 11 || step == 12)
        {
            result.code = 37;
        }
        else if (step == 14 || step == 15)
        {
            result.code = 38;
            if (rewards != nullptr)
                rewards->slotsFlag = rewards->slotIndex != -1;
        }
        else if (step == 1 || step == 2)
        {
            result.code = 35;
        }
        else
        {
            result.code = slotCode;
        }
        if ((result.code == 35 || result.code == 37) && rewards != nullptr)
            rewards->slotsFlag = false;
    }
    return result;
}

void MatchSession::PlayResult(const MatchResult& result)
{
    StartRoutine(ResultRoutine(result));
}

// Takes the result by value because the routine outlives the caller's local object; a reference
// would dangle after the first wait.
script::IEnumerator MatchSession::ResultRoutine(MatchResult result)
{
    GameTime::GetInputPause().SetPaused(true);
    IMatchPresentation& view = Presentation();
    view.PlayOutcome(playerIndex, result.outcomeKind, true);
    co_yield BoxFloat(1.0f);
    // The remote fighter shows the opposite of the local one: win and loss swap, a draw stays a
    // draw.
    int32_t mirrored = result.outcomeKind == 1 ? 2 : (result.outcomeKind == 2 ? 1 : 0);
    view.PlayOutcome(remoteSide, mirrored, false);
    co_yield BoxFloat(1.0f);
    // Without the announcement the result screen opens after 2 seconds, with it after 3.5.
    if (!result.skipAnnouncement)
    {
        Post(result.outcomeKind == 1 ? kEventAnnounceWin : (result.outcomeKind == 2 ? kEventAnnounceLoss : kEventAnnounceDraw));
        co_yield BoxFloat(1.5f);
    }
    view.OpenResultScreen(result);
}

// ---- Live match session

LiveMatchSession::LiveMatchSession(const BattleStartRecord& record) : MatchSession(record)
{
}

// The connection is shared with the match context and can outlive the session, so its callback,
// which captures this object, has to be taken off.
LiveMatchSession::~LiveMatchSession()
{
    if (connection)
        connection->onEndReason = nullptr;
    if (tickDriver)
    {
        // The driver was given bare pointers to link and logWriter, so it is disposed of and
        // released while both still exist.
        tickDriver->Dispose();
        tickDriver.reset();
    }
    if (computer)
        computer->onFrame = nullptr;
}

// A set realClock replaces the engine's clock; the heartbeat spacing is measured with it.
float LiveMatchSession::Now()
{
    return realClock ? realClock() : ZazavEngine::Time::get_realtimeSinceStartup();
}

void LiveMatchSession::SetUpLink()
{
    // At least two holders are made, even when the record lists fewer participants.
    int32_t players = std::max<int32_t>(2, static_cast<int32_t>(setup.participants.size()));
    // Init has set the local player's slot before the driver is made.
    int32_t local = playerIndex;
    int32_t lastRemote = -1;
    for (int32_t i = 0; i < players; ++i)
    {
        if (i == local)
        {
            tickDriver->AddLocalHolder(i);
        }
        else
        {
            tickDriver->AddRemoteHolder(i);
            // Ends as the highest index that is not local, which is the side the computer plays:
            // with two players and local 0 it is 1, with local 1 it is 0.
            lastRemote = i;
        }
    }
    MatchContext* context = GetMatchContext();
    std::shared_ptr<IMatchConnection> conn;
    computer.reset();
    // A local match gets a computer opponent and no connection; any other gets the context's
    // connection, which may be empty, and no computer. BattleLink receives both, at least one of
    // them null.
    if (context->GetSetup() != nullptr && context->GetKind() == kMatchLocal)
    {
        computer = std::make_unique<ComputerInputSource>(lastRemote);
        Presentation().ConfigureComputer(lastRemote);
    }
    else
    {
        conn = context->connection;
    }
    link = std::make_unique<BattleLink>(tickDriver.get(), conn, computer.get());
    tickDriver->AttachSimulation(link.get());
    // Emptied before the writer is made, since the writer keeps writing into this same record
    // through its address.
    inputLog = InputLogRecord();
    logWriter = std::make_unique<InputLogWriter>(tickDriver.get(), &inputLog);
    tickDriver->AddParticipant(logWriter.get());
    logWriter->Begin(setup.participants);
}

// Records the tick only between OnRoundStarted, which opens the log's round, and OnBattleEnd,
// which closes it.
void LiveMatchSession::OnTick()
{
    if (logWriter && logWriter->IsRoundOpen())
        logWriter->OnInput(GameTime::GetSimTime().GetTick());
}

void LiveMatchSession::Start()
{
    Prepare();
    networked = false;
    // The context's connection is shared, so this session keeps it alive even if the context lets
    // go of it.
    connection = GetMatchContext()->connection;
    if (connection)
    {
        connection->onEndReason = [this](int32_t reason, bool valid) { OnEndReason(reason, valid); };
        networked = true;
        MatchContext::Services().Analytics("match_start", GetMatchContext()->GetSetupMatchId());
    }
    errorShown = false;
    // With -1 here, the "+ 1" at the local starts makes the first round number 0.
    GetMatchContext()->SetMatchNumber(-1);
    // A connected session waits for its opponent. One with no connection, or with a connection
    // already down, starts a round at once with a seed of its own.
    if (networked && connection->GetState() == IMatchConnection::kConnected)
        StartRoutine(OpponentWaitRoutine());
    else
        StartRound(GetMatchContext()->GetMatchNumber() + 1, RandomSeed(), 0);
}

// Waits in steps of 5 seconds for the round to start and falls back to a local round if it does
// not. A budget of 30 allows seven waits, 35 seconds in all, because the step at exactly 0 still
// runs and only -5 ends the loop.
script::IEnumerator LiveMatchSession::OpponentWaitRoutine()
{
    connection->SendReady(kReadyValue);
    Post(kEventWaitOpponent);
    float budget = static_cast<float>(DataTableManager::get_Instance()->GetIntConstant(kWaitBudgetKey, 30));
    const float step = 5.0f;
    for (;;)
    {
        if (budget < 0.0f)
        {
            // Still 0 means nobody started the round in time. If it did start, the routine just
            // ends.
            if (phase == 0)
            {
                Warn(kPlayedLocallyWarning);
                StartRound(GetMatchContext()->GetMatchNumber() + 1, RandomSeed(), 0);
                GetMatchContext()->CloseConnection();
                MatchContext::Services().HandleSessionError(true, true,
                                                            MatchContext::Services().Localize(kConnectionFailedKey));
            }
            co_return;
        }
        if (connection && connection->GetState() == IMatchConnection::kConnected)
        {
            budget -= step;
            co_yield BoxFloat(step);
            continue;
        }
        // The connection dropped during the wait, so the round starts now. StartRound sets phase
        // to 1, which keeps later turns of the loop from starting another.
        if (phase == 0)
        {
            Warn(kPlayedLocallyWarning);
            StartRound(GetMatchContext()->GetMatchNumber() + 1, RandomSeed(), 0);
        }
        co_yield nullptr;
        budget -= step;
        co_yield BoxFloat(step);
    }
}

void LiveMatchSession::OnRoundStarted(int32_t matchNumber, int32_t seed, int32_t startTick)
{
    GameDebug::Log((kRoundStartedLine + std::to_string(matchNumber) + " seed " + std::to_string(seed)).c_str());
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
    {
        registry->StartTeamInputs();
        registry->BeginTeamInputs();
        registry->ApplyRosterEntries();
    }
    Presentation().SetBattlePanel(true);
    // The log's round is opened before the link begins, so that OnTick finds it open from the
    // link's first tick.
    if (logWriter)
        logWriter->StartRound(matchNumber);
    if (link)
        link->Begin(startTick);
}

void LiveMatchSession::FrameUpdate()
{
    if (computer)
        computer->Relay();
    // The round is frozen in phase 1 and the link has reached its end.
    if (phase == 1 && link && link->IsFinished())
        Finish();
    UpdateConnection();
}

// Called each frame, but acts only for a networked session in mode 1 or 2.
void LiveMatchSession::UpdateConnection()
{
    if (!networked || (mode != 1 && mode != 2))
        return;
    if (!connection || connection->GetState() != IMatchConnection::kConnected)
    {
        ReportLostConnection();
        return;
    }
    float now = Now();
    if (now - lastHeartbeat >= kHeartbeatSeconds)
    {
        connection->SendHeartbeat();
        // Counted from this send, not from the planned time, so a long stall is followed by one
        // heartbeat and not a burst.
        lastHeartbeat = now;
    }
}

void LiveMatchSession::ReportLostConnection()
{
    // UpdateConnection comes here on every frame while the connection is down; the flag, cleared
    // in Start, keeps it to one message.
    if (errorShown)
        return;
    errorShown = true;
    MatchContext::Services().HandleSessionError(true, true, MatchContext::Services().Localize(kConnectionLostKey));
}

void LiveMatchSession::OnBattleEnd()
{
    if (logWriter && logWriter->IsRoundOpen())
        logWriter->EndRound(GameTime::GetSimTime().GetTick());
    PacerStatistics stats = link ? link->GetStatistics() : PacerStatistics();
    MatchContext::Services().Analytics("battle_end", std::to_string(GetRecordedFrames()) + " " +
                                                         std::to_string(stats.averageDelayMs));
    Post(kEventBattleEnd);
    // Taken now, while the teams still hold their final health; EndRoutine may reset the actors
    // later.
    sideResults.BuildFromTeams();
    if (networked)
    {
        // With the connection gone there is nobody to send the result to, so neither a result nor
        // the end routine follows from here.
        if (!connection || connection->GetState() != IMatchConnection::kConnected)
        {
            ReportLostConnection();
            return;
        }
        std::vector<std::array<int32_t, 2>> sides;
        for (const SideResult& s : sideResults.sides)
            sides.push_back({s.value, s.maximum});
        std::array<int32_t, 19> record{};
        // The statistics travel as raw bytes, 19 values of 4 bytes or 76 in all. A change in the
        // size of PacerStatistics stops the build here; reordering its fields does not.
        static_assert(sizeof(record) == sizeof(stats));
        std::memcpy(record.data(), &stats, sizeof(stats));
        connection->SendResult(sides, record);
        return;
    }
    StartEndRoutine(sideResults.outcome, true);
}

void LiveMatchSession::OnEndSequenceDone(int32_t outcome, bool flag)
{
    lastOutcome = outcome;
    if (onEndSequenceDone)
        onEndSequenceDone(*this, outcome);
    // Not networked: no report, the result plays from the side results.
    if (!networked && flag)
        PlayResult(BuildMatchResult(OutcomeKindOf(outcome), -1));
}

// A networked session only logs the reason and asks for the server's answer, which carries the
// outcome. Otherwise the outcome is worked out here from the reason.
void LiveMatchSession::OnEndReason(int32_t reason, bool valid)
{
    if (!valid)
    {
        Warn(kInvalidReasonWarning);
        return;
    }
    if (networked)
    {
        GameDebug::Log(("LiveMatchSession: end reason " + std::to_string(reason)).c_str());
        ReportResult();
        return;
    }
    MatchResult result;
    result.outcomeKind = DecideOutcome(reason);
    result.code = -1;
    PlayResult(result);
}

void LiveMatchSession::ReportResult()
{
    // Cleared before each report, retries included, so that ApplyResultAnswer fills in a fresh
    // summary.
    if (BattleRewardSummary* rewards = GetSessionManager()->GetBattleRewards(); rewards != nullptr)
        rewards->Reset();
    std::string label = GetMatchContext()->GetSetup() != nullptr ? GetMatchContext()->GetSetupMatchId() : std::string();
    // The answer may come after the session has gone (the player left).
    auto answer = [this, alive = GetLifeToken()](int32_t code, const JsonObjectRef& a)
    {
        if (*alive)
            OnResultAnswer(code, a);
    };
    if (sendReport)
        sendReport(label, reportAttempts, answer);
    else
        ApiCall::Create()->ReportPlay(label, reportAttempts, answer);
}

script::IEnumerator LiveMatchSession::RetryRoutine()
{
    co_yield BoxFloat(kRetrySeconds);
    ReportResult();
}

// A retry code shows the waiting sign, counts the attempt and reports again after kRetrySeconds;
// this repeats until an answer brings another code.
void LiveMatchSession::OnResultAnswer(int32_t code, const JsonObjectRef& answer)
{
    if (code == kRetryCode)
    {
        Presentation().SetWaitingChild(true);
        ++reportAttempts;
        StartRoutine(RetryRoutine());
        return;
    }
    Presentation().SetWaitingChild(false);
    if (code != 0)
    {
        // A failed report still plays a result, as a draw without a code, so the player reaches
        // the result screen.
        MatchResult result;
        result.outcomeKind = 0;
        result.code = -1;
        PlayResult(result);
        return;
    }
    ApplyResultAnswer(answer);
}

// Copies the answer into the session's data, then plays the result. Absent parts leave the level
// and base amount as they are, and an absent outcome counts as a draw.
void LiveMatchSession::ApplyResultAnswer(const JsonObjectRef& answer)
{
    SessionManager* m = GetSessionManager();
    const JsonObjectRef& data = JsonDict::GetDict(answer, ApiKeys::KeyData);
    const JsonObject* d = data ? data.get() : nullptr;
    const JsonObject* profile = nullptr;
    if (d != nullptr)
        if (const JsonValue* p = d->Find(SessionManager::kProfileKey); p != nullptr && p->Kind() == JsonKind::Object)
            profile = p->AsObject().get();
    // Must be read before ParseValues, because the gain is the difference: 120 before and 135
    // after give a progressGained of 15.
    int32_t oldValue = m->GetValueB();
    if (d != nullptr)
    {
        m->ParseWallet(d);
        m->ParseValues(d);
    }
    m->SetLevel(IntOrNull(profile, SessionManager::kLevelKey, m->GetLevel()));
    // Only the base amount can change here; the other four values are handed back as they stand.
    m->SetAmounts(IntOrNull(profile, SessionManager::kBaseAmountKey, m->baseAmount), m->markerA, m->bonusA, m->markerB,
                  m->bonusB);
    int32_t outcome = IntOrNull(d, kOutcomeKey, 0);
    int32_t completed = 0;
    for (const SessionEntry& e : m->GetEntries())
        completed += e.kind == 1 && e.counterA != e.counterB ? 1 : 0;
    int32_t slot = IntOrNull(d, kSlotKey, -1);
    if (BattleRewardSummary* rewards = m->GetBattleRewards(); rewards != nullptr)
    {
        rewards->currencyGained = IntOrNull(d, kGainedKey, 0);
        rewards->SetOutcome(outcome);
        rewards->progressGained = m->GetValueB() - oldValue;
        // Has to come before BuildMatchResult, which sets slotsFlag from slotIndex. An absent slot
        // (-1) leaves the index alone.
        if (slot >= 0)
            rewards->slotIndex = slot;
    }
    MatchResult result = BuildMatchResult(outcome, slot);
    result.completedEntries = completed;
    MatchContext::Services().Analytics("battle_result", std::to_string(remainingSecondsAtEnd));
    PlayResult(result);
}

void LiveMatchSession::Leave()
{
    GetMatchContext()->CloseConnection();
    Presentation().ReturnToMenus();
}

void LiveMatchSession::ShowNotice(const std::string& key)
{
    Presentation().ShowNotice(MatchContext::Services().Localize(key));
}

script::IEnumerator LiveMatchSession::EmptyRoutine()
{
    co_return;
}

int32_t MatchRoad::GetProgressStep()
{
    return GetSessionManager()->GetProgressStep();
}

int32_t MatchRoad::GetLocalSide()
{
    return GetMatchContext()->GetLocalSide();
}

int32_t MatchRoad::GetRemoteSide()
{
    return GetMatchContext()->GetRemoteSide();
}

int32_t MatchRoad::GetSetupKind()
{
    return GetMatchContext()->GetKind();
}

void MatchRoad::SetBattleSetUpFlag()
{
    GetSessionManager()->SetBattleSetUpFlag();
}

// Never returns less than 1: a source giving 0 or -3 yields 1.
int32_t MatchRoad::GetCountdownLength()
{
    // The qualified name calls the base version directly; a plain call would come back to this
    // method without end.
    const int32_t seconds = countdownSource != nullptr ? countdownSource() : IMatchRoad::GetCountdownLength();
    return seconds > 0 ? seconds : 1;
}

// Call before the first battle is made. The start record's variant picks the session: 1 rejoins a
// match, 0 plays a live one, and any other gives null, which the factory's caller has to handle.
void InstallMatchSessions()
{
    SetBattleSessionFactory(
        [](const BattleStartRecord& record) -> BattleSession*
        {
            if (record.variant == 1)
                return new RejoinMatchSession(record);
            if (record.variant == 0)
                return new LiveMatchSession(record);
            return nullptr;
        });
}

} // namespace zz::game
