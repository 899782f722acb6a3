/*
 * Runs a battle whose ticks go ahead only once every input holder has a word for them. ApplyInput
 * writes the local word ahead of the simulation and has InputSync exchange words with the peer;
 * Step then checks the lead, applies the tick and records whether it stalled. LinkMonitor reads
 * the current stall back from the simulation, weighs it against the time since the link was last
 * heard and reports a lost player to OnPlayerLost, which retires the monitor. OnAdded builds the
 * sync and the monitor; local input is scheduled only after OnStart.
 */
#include "game/flow/match/Lockstep.h"

#include <exception>

#include "engine-api/TimeScreen.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/match/MatchSession.h"

namespace zz::game
{
namespace
{
void Warn(const std::string& text)
{
    GameDebug::LogWarning(text.c_str());
}
} // namespace

// ---- Lag statistics

float LagStats::Now()
{
    return realClock ? realClock() : ZazavEngine::Time::get_realtimeSinceStartup();
}

void LagStats::Sample(int32_t value)
{
    last = value;
    window[static_cast<size_t>(windowNext)] = value;
    windowNext = (windowNext + 1) % kWindow;
    windowCount = std::min(windowCount + 1, kWindow);
    float now = Now();
    // Each sample enters the window, but the averages are renewed at most once a second, which
    // keeps a displayed value steady.
    if (now - lastRollOver < 1.0f)
        return;
    int64_t sum = 0;
    for (int32_t i = 0; i < windowCount; ++i)
        sum += window[static_cast<size_t>(i)];
    // This is a whole-number division, so fractions are lost: a sum of 10 over 4 samples gives 2.
    average = windowCount > 0 ? sum / windowCount : 0;
    slow[static_cast<size_t>(slowNext)] = average;
    slowNext = (slowNext + 1) % kSlowWindow;
    slowCount = std::min(slowCount + 1, kSlowWindow);
    int64_t slowSum = 0;
    for (int32_t i = 0; i < slowCount; ++i)
        slowSum += slow[static_cast<size_t>(i)];
    // slowCount is at least 1 here because an average has just been stored, so the division needs
    // no check.
    smoothed = slowSum / slowCount;
    lastRollOver = now;
}

// ---- Input sync

InputSync::InputSync(TickDriver* driverValue, IPeerTransport* transportValue)
    : driver(driverValue), transport(transportValue)
{
    if (InputHolder* local = driver != nullptr ? driver->GetLocalHolder() : nullptr; local != nullptr)
        message.playerIndex = local->GetPlayerIndex();
}

void InputSync::Update(int32_t scheduled, int32_t delay)
{
    // Both max calls keep a zero out of the division and the modulo. At 60 ticks per second, 20
    // sends per second give an interval of 3, while 120 sends are held to one per tick.
    int32_t interval = std::max(1, GameTime::TicksPerSecond / std::max(1, sendsPerSecond));
    if (GameTime::GetFixedTicker().GetTickCount() % interval == 0)
        Send(scheduled, delay);
    // Receive also returns true for a message it dropped, so one bad message does not keep those
    // behind it waiting.
    while (Receive())
    {
    }
}

void InputSync::Send(int32_t end, int32_t delay)
{
    if (transport == nullptr)
        return;
    InputHolder* local = driver->GetLocalHolder();
    message.inputWords.clear();
    // The window reaches back two delays and leaves out end itself: with end 100 and delay 24 it
    // holds ticks 52 to 99. Successive windows overlap, so a word missing from one message can
    // still arrive with a later one. Early in the battle the start is held at 0.
    int32_t first = std::max(0, end - 2 * delay);
    for (int32_t t = first; t < end; ++t)
    {
        message.inputWords.push_back(local != nullptr ? local->GetInput(t) : -1);
        transport->OnTickPacked(t);
    }
    message.firstTick = first;
    transport->Send(message);
}

bool InputSync::Receive()
{
    if (transport == nullptr || !transport->TryReceive(received))
        return false;
    RemoteInputHolder* holder = nullptr;
    for (int32_t i = 0; i < driver->GetRemoteHolderCount(); ++i)
        if (driver->GetRemoteHolder(i)->GetPlayerIndex() == received.playerIndex)
            holder = driver->GetRemoteHolder(i);
    // The peer's slot and window are not trusted: a slot that is no remote
    // holder, a negative tick or more ticks than the ring keeps would write
    // into another player's or older ticks.
    const char* fault = nullptr;
    if (holder == nullptr)
        fault = "no remote holder for slot ";
    else if (received.firstTick < 0)
        fault = "negative first tick from slot ";
    else if (received.inputWords.size() > static_cast<size_t>(kRingTicks))
        fault = "window longer than the ring from slot ";
    if (fault != nullptr)
    {
        ++dropped;
        Warn(std::string(kDroppedWarning) + fault + std::to_string(received.playerIndex));
        // True means that a message was consumed, not that its words were stored.
        return true;
    }
    try
    {
        for (size_t i = 0; i < received.inputWords.size(); ++i)
        {
            int32_t tick = received.firstTick + static_cast<int32_t>(i);
            holder->SetInput(tick, received.inputWords[i]);
            transport->OnInputStored(received.playerIndex, tick);
        }
    }
    catch (const std::exception& e)
    {
        GameDebug::LogError((std::string("InputSync: ") + e.what()).c_str());
    }
    return true;
}

void InputSync::Dispose()
{
    if (transport != nullptr)
        transport->Close();
    transport = nullptr;
}

// ---- Link monitor

float LinkMonitor::Now()
{
    return clock ? clock() : ZazavEngine::Time::get_time();
}

void LinkMonitor::Init(LockstepSimulation* simulationValue, IPeerLink* linkValue, int32_t local, int32_t remote)
{
    simulation = simulationValue;
    link = linkValue;
    localSide = local;
    remoteSide = remote;
    // Silence is counted from now; left at 0, the times could make the link look silent from the
    // outset.
    heardA = heardB = Now();
    if (link != nullptr)
        link->callback = [this](int32_t notice, int32_t side)
        {
            if (notice == IPeerLink::kHeard)
                Touch();
            else if (notice == IPeerLink::kPlayerLeft)
                OnPlayerLeft(side);
        };
}

void LinkMonitor::Evaluate()
{
    float now = Now();
    if (state == 1 || state == 2)
    {
        // During a stall one side's link is shown as down. If nothing was heard for 1.5 seconds it
        // is the local one; if the link is still heard, it is the remote one.
        bool silent = now - heardA > kSilenceSeconds || now - heardB > kSilenceSeconds;
        SetLink(localSide, !silent);
        SetLink(remoteSide, silent);
    }
    else
    {
        SetLink(localSide, true);
        SetLink(remoteSide, true);
    }
    int32_t stall = simulation != nullptr ? simulation->GetStallRun() : 0;
    // State 0 is normal play, 1 a stall of more than 50 frames, 2 one that has gone on for 10.5
    // seconds. States 3 (remote player lost) and 4 (local player lost) have no way out here. A
    // stall noticed at second 20 reaches state 2 at 30.5, and state 4 follows once the link has
    // been silent for 11 seconds. In state 2 that silence is tested before recovery.
    switch (state)
    {
    case 0:
        if (stall > kLongStallFrames)
            SetState(1);
        break;
    case 1:
        if (stall <= kLongStallFrames)
            SetState(0);
        else if (now - stallStart >= kLongStallSeconds)
            SetState(2);
        break;
    case 2:
        if (now - heardB >= kLostSeconds)
            SetState(4);
        else if (stall <= kLongStallFrames)
            SetState(0);
        break;
    default:
        break;
    }
}

void LinkMonitor::SetState(int32_t value)
{
    Warn("LinkMonitor: state " + std::to_string(state) + " -> " + std::to_string(value));
    state = value;
    switch (value)
    {
    case 0:
        SetLink(localSide, true);
        SetLink(remoteSide, true);
        break;
    case 1:
        stallStart = Now();
        break;
    case 3:
        remoteLost = true;
        SetLink(remoteSide, false);
        // The callback is called through a copy because OnPlayerLost detaches this monitor, which
        // clears onPlayerLost while the call is still running.
        if (auto lost = onPlayerLost; lost)
            lost(remoteSide);
        break;
    case 4:
        SetLink(localSide, false);
        if (auto lost = onPlayerLost; lost)
            lost(localSide);
        break;
    default:
        break;
    }
}

void LinkMonitor::SetLink(int32_t side, bool up)
{
    // An unchanged link returns early: Evaluate sets both links on each call, and without this it
    // would log and notify every time.
    if (side < 0 || side >= 2 || linkUp[static_cast<size_t>(side)] == up)
        return;
    linkUp[static_cast<size_t>(side)] = up;
    Warn("LinkMonitor: link of side " + std::to_string(side) + (up ? " up" : " down"));
    if (onLinkChanged)
        onLinkChanged(side, up);
}

void LinkMonitor::Touch()
{
    heardA = heardB = Now();
}

void LinkMonitor::OnPlayerLeft(int32_t side)
{
    Warn("LinkMonitor: player of side " + std::to_string(side) + " left");
    SetState(side == localSide ? 4 : 3);
}

void LinkMonitor::Detach()
{
    // The slot holds a lambda that captures this monitor, so it has to be emptied before the
    // monitor is destroyed.
    if (link != nullptr)
        link->callback = nullptr;
    simulation = nullptr;
    link = nullptr;
    onLinkChanged = nullptr;
    onPlayerLost = nullptr;
}

void LinkMonitor::ResetLinks()
{
    linkUp = {true, true};
}

// ---- Lockstep simulation

LockstepSimulation::LockstepSimulation(TickDriver* driverValue, IPeerLink* linkValue)
    : driver(driverValue), link(linkValue), stallRing(static_cast<size_t>(StallRingSize), 0)
{
}

LockstepSimulation::~LockstepSimulation()
{
    DropMonitor();
}

void LockstepSimulation::OnAdded()
{
    MatchContext* context = GetMatchContext();
    localSide = context->GetLocalSide();
    remoteSide = context->GetRemoteSide();
    // Without a link there is neither sync nor monitor, and the rest of the class checks for both.
    // A link without a transport still gets its monitor.
    if (link == nullptr)
        return;
    if (IPeerTransport* transport = link->GetTransport(); transport != nullptr)
        inputSync = std::make_unique<InputSync>(driver, transport);
    linkMonitor = std::make_unique<LinkMonitor>();
    linkMonitor->Init(this, link, localSide, remoteSide);
    linkMonitor->SetOnLinkChanged([](int32_t, bool) {});
    linkMonitor->SetOnPlayerLost([this](int32_t side) { OnPlayerLost(side); });
}

void LockstepSimulation::OnRemoved()
{
    DropMonitor();
    // The sync object stays but loses its transport, after which its Send and Receive do nothing.
    if (inputSync)
        inputSync->Dispose();
}

void LockstepSimulation::OnStart()
{
    scheduledTick = 0;
    std::fill(stallRing.begin(), stallRing.end(), 0);
    stallIndex = 0;
    stalledFrames = 0;
    running = true;
    localHolder = driver->GetLocalHolder();
    // The holders are made after the sync: the message names the slot now.
    if (inputSync)
        inputSync->message.playerIndex = localHolder != nullptr ? localHolder->GetPlayerIndex() : 0;
}

void LockstepSimulation::ApplyInput(int32_t tick, int32_t word)
{
    if (running && localHolder != nullptr)
    {
        for (int32_t i = 0; i < GameTime::TicksPerStep; ++i)
        {
            int32_t existing = localHolder->GetInput(scheduledTick);
            // While the simulation waits, scheduledTick stops at tick + inputDelay and later words
            // are merged into that slot: at tick 10 with delay 24, words 1 and 4 both land in slot
            // 34 and give 5. No press is lost, and the slot is not sent yet because the window
            // ends before scheduledTick.
            localHolder->SetInput(scheduledTick, existing == -1 ? word : (word | existing));
            if (scheduledTick < tick + inputDelay)
                ++scheduledTick;
        }
        if (inputSync)
            inputSync->Update(scheduledTick, inputDelay);
    }
    for (int32_t i = 0; i < driver->GetHolderCount(); ++i)
        driver->GetHolder(i)->OnTickInput(tick);
}

bool LockstepSimulation::IsReady(int32_t tick)
{
    if (linkMonitor)
        linkMonitor->Evaluate();
    return scheduledTick - tick >= requiredLead;
}

void LockstepSimulation::Step(int32_t tick)
{
    if (linkMonitor)
        linkMonitor->Evaluate();
    // ApplyInput raises the lead to inputDelay at most, so requiredLead must not be larger than
    // inputDelay, or no tick would ever run.
    if (scheduledTick - tick < requiredLead)
        return;
    if (!TryApplyTick(tick))
        return;
    if (callbacks.stepCallback != nullptr)
        callbacks.Step();
    if (!BattleFlags::PresentPerFrame && callbacks.presentCallback != nullptr)
        callbacks.Present(GameTime::GetSimTime().GetDeltaTime());
}

bool LockstepSimulation::TryApplyTick(int32_t tick)
{
    // A stopped simulation clears the inputs and reports the tick as done, so Step still runs its
    // callbacks and no stall is recorded.
    if (!running)
    {
        for (int32_t i = 0; i < driver->GetHolderCount(); ++i)
            driver->GetHolder(i)->Clear();
        return true;
    }
    // All holders are checked before any is applied, so a missing word (-1) cannot leave a tick
    // applied for some players only.
    for (int32_t i = 0; i < driver->GetHolderCount(); ++i)
        if (driver->GetHolder(i)->GetInput(tick) == -1)
        {
            RecordStall(true);
            return false;
        }
    for (int32_t i = 0; i < driver->GetHolderCount(); ++i)
        driver->GetHolder(i)->ApplyTick(tick);
    RecordStall(false);
    return true;
}

void LockstepSimulation::RecordStall(bool stalled)
{
    int32_t size = static_cast<int32_t>(stallRing.size());
    if (stalled)
    {
        // Stalls in a row share one slot: three of them leave 3 there. The next tick that runs
        // moves on to a fresh slot set to 0, which is why GetStallRun drops to 0 at once.
        if (stallRing[static_cast<size_t>(stallIndex)] != 0)
        {
            ++stallRing[static_cast<size_t>(stallIndex)];
        }
        else
        {
            stallIndex = (stallIndex + 1) % size;
            stallRing[static_cast<size_t>(stallIndex)] = 1;
        }
        ++stalledFrames;
    }
    else
    {
        stallIndex = (stallIndex + 1) % size;
        stalledFrames -= stallRing[static_cast<size_t>(stallIndex)];
        stallRing[static_cast<size_t>(stallIndex)] = 0;
    }
    lagStats.Sample(GetStallRun());
}

void LockstepSimulation::OnPlayerLost(int32_t side)
{
    if (side == localSide)
    {
        // Losing the local side ends the match for this player: time stops, the connection closes
        // and the box's button leaves the battle. Losing the remote side only marks the opponent
        // as lost.
        GameTime::GetSimTime().SetPaused(true);
        GetMatchContext()->CloseConnection();
        IMatchPresentation& view = MatchSession::Presentation();
        MatchRoadServices& services = MatchContext::Services();
        view.ShowMessageBox(services.Localize(kLostTitleKey), services.Localize(kLostTextKey),
                            []
                            {
                                MatchSession::Presentation().ClosePopup("MessageBox");
                                MatchSession::Presentation().LeaveBattle();
                            });
    }
    else if (side == remoteSide)
    {
        GetMatchContext()->SetOpponentLost(true);
    }
    // The monitor is told from inside its own SetState: it goes after it returns.
    if (linkMonitor)
    {
        // With linkMonitor empty from here on, IsReady and Step skip Evaluate, so no second loss
        // is reported.
        linkMonitor->Detach();
        retiredMonitor = std::move(linkMonitor);
    }
}

// This also frees the retired monitor, so it must not be called from inside a monitor's own call.
void LockstepSimulation::DropMonitor()
{
    if (linkMonitor)
        linkMonitor->Detach();
    linkMonitor.reset();
    retiredMonitor.reset();
}

} // namespace zz::game
