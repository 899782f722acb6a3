/*
 * Drives one battle from Init to Dispose. Update turns frames into ticks, StepLocal surrounds
 * SimulateTick with the optional snapshot and hash work, and Present draws between ticks. The mode
 * decides whether a tick takes input, steps plainly or is dropped; it changes through SetMode,
 * from the round timer or from bus events. Time is read from the shared GameTime clocks, and
 * outside services are reached through BattleFlowHooks. Init must run before Update in modes 1 and
 * 2, because it makes the tick driver.
 */
#include "game/flow/battle/BattleSession.h"

#include "game/flow/EventBus.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/flow/battle/SnapshotCheck.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{
namespace
{
// Steps a session's routine while the session lives; once it is gone the
// routine's body (which reads the session) is never resumed again.
script::IEnumerator WhileAlive(std::shared_ptr<const bool> alive, script::IEnumerator routine)
{
    // The flag is tested before MoveNext, so a routine whose session has been freed is not
    // entered. The shared pointer held by this coroutine keeps the flag readable after the session
    // is gone.
    while (*alive && routine.MoveNext())
    {
        script::Object* yielded = routine.Current();
        co_yield yielded;
    }
}
} // namespace

void RoundTimer::SetDuration(int32_t seconds)
{
    durationSeconds = seconds;
    // The deadline counts from startTick, so that must be set first. Starting at tick 500 with 90
    // seconds gives 500 + 90 * TicksPerSecond; zero or negative seconds give -1, which means no
    // deadline.
    deadlineTick = seconds < 1 ? -1 : startTick + seconds * GameTime::TicksPerSecond;
}

int32_t RoundTimer::GetElapsedSeconds() const
{
    const SimTime& sim = GameTime::GetSimTime();
    // An end tick of -1 means none is set, so the current tick counts; otherwise the elapsed time
    // stays frozen at the end tick.
    int32_t end = sim.GetEndTick() == -1 ? sim.GetTick() : sim.GetEndTick();
    return (end - startTick) / GameTime::TicksPerSecond;
}

int32_t RoundTimer::GetRemainingSeconds() const
{
    // Elapsed time drops the partial second, so a 60 second round still shows 60 half a second in.
    // A duration of -1 ends up as 0 through the clamp below.
    int32_t left = durationSeconds - GetElapsedSeconds();
    return left > 0 ? left : 0;
}

bool RoundTimer::IsDue()
{
    // The match is on equality, so a deadline set behind the current tick does not fire. Clearing
    // it below makes a second call on the same tick return false.
    if (deadlineTick == -1 || deadlineTick != GameTime::GetSimTime().GetTick())
        return false;
    deadlineTick = -1;
    return true;
}

BattleSession::BattleSession(const BattleStartRecord& record) : setup(record)
{
    roundTimer.startTick = 0;
    roundTimer.deadlineTick = -1;
    fpsStats.Reset();
}

BattleSession::~BattleSession()
{
    *alive = false;
    ReleaseStateBlocks();
    if (current == this)
        current = nullptr;
    if (settingUp == this)
        settingUp = nullptr;
    // Covers a session deleted without Dispose; after Dispose the listener is normally gone
    // already.
    if (EventBus* bus = EventBus::InstanceIfExists(); bus != nullptr && bus->HasListener(this))
        bus->RemoveListener(this);
}

void BattleSession::Init(int32_t localSlot, std::vector<BattleSlotRecord> records, std::vector<Unit*> units)
{
    PauseAllowed::value = setup.pauseAllowed;
    BattleFlags::Option0 = false;
    BattleFlags::PresentPerFrame = true;
    playerIndex = localSlot;
    slotData = std::move(records);
    slots = std::move(units);
    slotCount = static_cast<int32_t>(slots.size());
    // Input stays paused through the countdown until RoundStart lifts it.
    GameTime::GetInputPause().SetPaused(true);
    BattleFlowHooks::Road().RefreshProgressHints();
    battleRecord = std::make_unique<BattleRecord>();
    battleRecord->battleKind = setup.kind;
    // The driver must exist before the loop below hands it the input targets.
    CreateTickDriver();
    PlayerController::ClearAll();
    controllers.clear();
    for (int32_t i = 0; i < slotCount; ++i)
    {
        Unit* unit = slots[static_cast<size_t>(i)];
        // Empty slots get no controller, so positions in controllers can differ from slot numbers.
        // Slots {A, null, B} give two controllers, bound to driver targets 0 and 2.
        if (unit == nullptr)
            continue;
        std::shared_ptr<PlayerController> controller = PlayerController::Create();
        if (TeamBase* team = unit->GetTeam(); team != nullptr)
            team->SetButtonTracker(controller);
        PlayerController::Register(controller);
        // The driver gets a raw pointer, taken before the move below empties the local one; the
        // controllers list keeps the object alive.
        tickDriver->SetInputTarget(i, controller.get());
        controllers.push_back(std::move(controller));
    }
    // Listening starts last, so an event finds the driver and controllers ready.
    EventBus::get_Instance()->AddListener(this);
    OnInit();
}

void BattleSession::CreateTickDriver()
{
    if (tickDriver)
        tickDriver->Dispose();
    tickDriver = std::make_unique<TickDriver>();
    TickCallbacks callbacks;
    callbacks.context = this;
    // The lambdas capture nothing and get the session back through context, a raw pointer that
    // must not be used after the session is freed.
    callbacks.stepCallback = [](void* self) { static_cast<BattleSession*>(self)->StepLocal(); };
    callbacks.presentCallback = [](void* self, float dt) { static_cast<BattleSession*>(self)->Present(dt); };
    tickDriver->Bind(callbacks);
    OnTickDriverCreated();
}

void BattleSession::Update()
{
    OnFrameUpdate();
    FixedTicker& ticker = GameTime::GetFixedTicker();
    SimTime& sim = GameTime::GetSimTime();
    while (ticker.TryConsumeTick())
    {
        // The mode is read again for each tick, so a change made during one tick decides how the
        // next is handled, even within the same frame.
        if (mode == 1 || mode == 2)
        {
            int32_t word = static_cast<int32_t>(PlayerInputList::Get(playerIndex).TakeInput());
            if (!tickDriver)
                script::RaiseNullReference("BattleSession: no tick driver");
            tickDriver->ApplyAndStep(sim.GetTick(), word);
        }
        else if (mode != 3)
        {
            StepLocal();
            if (!BattleFlags::PresentPerFrame)
                Present(sim.GetDeltaTime());
        }
        // Runs in mode 3 as well: the game clock moves on and the tick is used up while the
        // simulation stands still, so no backlog waits for the resume.
        GameTime::GetGameClock().AdvanceFrame();
        BattleFlowHooks::Main().OnFrame();
    }
    if (BattleFlags::PresentPerFrame && !sim.IsPaused())
        Present(BattleFlowHooks::Main().GetFrameDeltaTime());
    if (mode == 2)
        fpsStats.Count();
}

void BattleSession::StepLocal()
{
    // The round trip is given SimulateTick rather than StepLocal, which keeps the hash and the
    // game main hook outside it and at one run per tick.
    if (SnapshotRoundTrip::enabled && SimObjectTable::IsRunning())
        SnapshotRoundTrip::Run([](void* self) { static_cast<BattleSession*>(self)->SimulateTick(); }, this);
    else
        SimulateTick();
    SimTime& sim = GameTime::GetSimTime();
    // SimulateTick has already advanced SimTime, so the hash gets the tick after the advance.
    if (BattleStateHash::enabled && SimObjectTable::IsRunning())
        BattleStateHash::OnStep(sim.GetTick());
    // A tick routine may change what the step's bytes describe: the save
    // after this step then asks the objects again.
    IGameMainHooks& main = BattleFlowHooks::Main();
    if (!main.TickRoutinesIdle())
        SimObjectTable::DropStepImage();
    main.OnTick();
}

void BattleSession::SimulateTick()
{
    ProcessCommands();
    if (CollisionWorld* world = CollisionWorld::PeekInstance(); world != nullptr)
        world->Step();
    PlayerController::TickAll();
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    if (registry != nullptr)
        registry->Tick();
    // Movers step between the registry's Tick and PostTick, so PostTick works on the movers' new
    // state.
    BattleFlowHooks::Movers().Step(GameTime::TicksPerStep);
    if (registry != nullptr)
        registry->PostTick();
    BattleFlowHooks::Scene().OnTick();
    if (unitBlock)
        unitBlock->Refresh();
    // Advancing last lets everything above, including the round timer's exact match, read the same
    // tick.
    GameTime::GetSimTime().Advance();
}

void BattleSession::Present(float dt)
{
    // Units and movers share one alpha, so both are drawn at the same point between two ticks.
    float alpha = GameTime::GetFixedTicker().GetAlpha();
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
        registry->Interpolate(alpha, dt);
    BattleFlowHooks::Movers().Present(alpha);
}

void BattleSession::ProcessCommands()
{
    // IsDue uses up the deadline in whatever mode it falls; outside modes 1 and 2 it passes
    // without effect. In mode 1 it marks the end of the countdown.
    if (roundTimer.IsDue())
    {
        if (mode == 2)
            OnRoundTimeUp();
        else if (mode == 1)
            RoundStart();
    }
    OnTick();
}

void BattleSession::SetMode(int32_t value)
{
    mode = value;
    // Only the start tick moves. The old deadline stays until SetDuration or RestartDeadline,
    // which must therefore come after this call.
    roundTimer.SetStartTick(GameTime::GetSimTime().GetTick());
}

void BattleSession::RoundStart()
{
    if (setup.highlightLocal)
        BattleFlowHooks::Presentation().TintSlot(playerIndex, kHighlightColour);
    SetMode(2);
    // The default roundSeconds of -1 leaves the deadline at -1, so the round has no time limit.
    roundTimer.SetDuration(roundSeconds);
    SetHudVisible(true);
    BattleFlowHooks::Scene().SetPhase(6);
    // The HUD receives the address of a member, valid only as long as this session.
    BattleFlowHooks::Presentation().BindHudTimer(&roundTimer);
    EventBus::get_Instance()->Post(304, EventBus::EmptyArgs());
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
        registry->PlayRoundStartClips();
    BattleFlowHooks::Road().SetMessageSwitch(false);
    GameTime::GetInputPause().SetPaused(false);
    // Event 211 is ignored from here until eventHookArmed is set to a nonzero value again.
    eventHookArmed = 0;
}

bool BattleSession::AnyUnitFlagged() const
{
    for (int32_t i = 0; i < slotCount; ++i)
        if (BattleFlowHooks::Road().IsTeamFlagged(i))
            return true;
    return false;
}

void BattleSession::OnEvent(int32_t id, script::ArrayOf<script::Object*> args)
{
    switch (id)
    {
    case 100:
    case 102:
        // Suspending works only from the round and resuming only from mode 3, so a repeated
        // message changes nothing and one arriving in the countdown is ignored.
        if (mode == 2)
            SetMode(3);
        break;
    case 101:
    case 103:
        if (mode == 3)
            SetMode(2);
        break;
    case 211:
        if (!AnyUnitFlagged() && eventHookArmed != 0)
            OnEvent211();
        break;
    case 329:
        SetMode(0);
        break;
    case 2011:
        if (args.Length() < 1)
            script::RaiseIndexOutOfRange();
        OnUnitEvent(args[0]);
        break;
    default:
        break;
    }
    // The cases break rather than return, so this hook also sees the ids handled above, after
    // their mode changes.
    OnAnyEvent(id, args);
}

// Shuts the session down without freeing it. The life flag stays true until the destructor, so
// routines started by the session can still step after this.
void BattleSession::Dispose()
{
    if (settingUp == this)
        settingUp = nullptr;
    if (!BattleStateHash::recordPath.empty())
        BattleStateHash::StopRecording();
    PlayerController::ReleaseAll();
    PlayerController::ClearAll();
    controllers.clear();
    if (tickDriver)
    {
        tickDriver->Dispose();
        tickDriver.reset();
    }
    if (EventBus* bus = EventBus::InstanceIfExists(); bus != nullptr)
        bus->RemoveListener(this);
    ReleaseStateBlocks();
}

void BattleSession::DisposeCurrent()
{
    BattleSession* session = current;
    if (session == nullptr)
        return;
    // Dispose runs while current still points at the session, so code it reaches can find it; the
    // pointer is cleared before the delete.
    session->Dispose();
    current = nullptr;
    delete session;
}

ScheduledCoroutine* BattleSession::StartTickRoutine(script::IEnumerator routine)
{
    // An empty routine gives null, and so does the default main hook, so callers must accept a
    // null handle.
    if (!routine)
        return nullptr;
    return BattleFlowHooks::Main().StartTickRoutine(WhileAlive(alive, routine));
}

ScheduledCoroutine* BattleSession::StartFrameRoutine(script::IEnumerator routine)
{
    if (!routine)
        return nullptr;
    return BattleFlowHooks::Main().StartFrameRoutine(WhileAlive(alive, routine));
}

void BattleSession::ReleaseStateBlocks()
{
    if (unitBlock)
    {
        // The block was registered by raw pointer and must be unregistered before it is freed. The
        // null check lets both Dispose and the destructor come here.
        FrameStateBlock::Unregister(unitBlock.get());
        unitBlock.reset();
    }
    trackedState.reset();
}

void BattleSession::ApplySlotColour(int32_t slot)
{
    // Keeps the index inside the four rows of kSlotColours; negative slots are ignored as well.
    if (slot < 0 || slot >= 4)
        return;
    BattleFlowHooks::Presentation().TintSlot(slot, kSlotColours[slot]);
}

} // namespace zz::game
