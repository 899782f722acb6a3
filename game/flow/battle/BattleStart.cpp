// Opening and closing a battle: the start record, StartBattle and its
// set-up, Begin with the intro routines, End and the finish posts.
#include <stdexcept>

#include "game/flow/EventBus.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/flow/battle/SnapshotCheck.h"
#include "game/flow/GameDebug.h"
#include "game/scene/InputCommand.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/collision/CollisionBody.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/simulation/kernel/SimRandom.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{
namespace
{
BattleSessionFactory s_Factory = nullptr;

script::Object* BoxInt(int32_t n)
{
    return script::Box(script::ClassOf<int32_t>(), &n);
}

script::Object* BoxFloat(float f)
{
    return script::Box(script::ClassOf<float>(), &f);
}

void Post(int32_t id)
{
    EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
}

// Raw hundredths of the fixed-point table: x, z per phase, slot and member.
constexpr int32_t kSlotPlaces[2][2][3][2] = {
    {{{-260, -225}, {-621, -317}, {-537, 96}}, {{528, -192}, {728, 96}, {806, -286}}},
    {{{-234, -214}, {-319, -414}, {-155, -14}}, {{541, -190}, {459, 10}, {677, -297}}},
};

Fixed Hundredths(int32_t h)
{
    return Fixed::FromHundredths(h);
}
// 1121 with [step, the side's slot record (null here: the records are plain)].
void PostIntro(int32_t step)
{
    auto args = script::ArrayOf<script::Object*>::New(2);
    args[0] = BoxInt(step);
    args[1] = nullptr;
    EventBus::get_Instance()->Post(1121, args);
}
} // namespace

// A negative participant count gives an empty array, where a plain cast to size_t would ask for a
// huge one. Building a record also sets LastBattleKind, before StartBattle has looked at the kind.
BattleStartRecord::BattleStartRecord(int32_t kindValue, int32_t variantValue, int32_t participantCount,
                                     std::string scene)
    : kind(kindValue), variant(variantValue), participants(static_cast<size_t>(participantCount < 0 ? 0 : participantCount)),
      sceneName(std::move(scene))
{
    LastBattleKind = kind;
}

// The constructor fixes the number of participants, so an index outside it throws and the array
// never grows here.
void BattleStartRecord::SetParticipant(int32_t index, const MatchParticipant& participant)
{
    if (index < 0 || index >= static_cast<int32_t>(participants.size()))
        throw std::out_of_range("BattleStartRecord: participant index outside the array");
    participants[static_cast<size_t>(index)] = participant;
}

// The scan does not stop at a match: each entry that differs overwrites remoteIndex, so the last
// one wins. With ids 7 and 9 and local id 9, remoteIndex becomes 0 and localIndex 1. If no id
// matches, localIndex keeps its earlier value.
void BattleStartRecord::FindSides(int64_t localPlayerId)
{
    for (size_t i = 0; i < participants.size(); ++i)
    {
        if (participants[i].playerId == localPlayerId)
            localIndex = static_cast<int32_t>(i);
        else
            remoteIndex = static_cast<int32_t>(i);
    }
}

// The same scan over the text ids, which must match exactly, letter case included.
void BattleStartRecord::FindSides(const std::string& localPlayerId)
{
    for (size_t i = 0; i < participants.size(); ++i)
    {
        if (participants[i].playerIdText == localPlayerId)
            localIndex = static_cast<int32_t>(i);
        else
            remoteIndex = static_cast<int32_t>(i);
    }
}

// Null is accepted: StartBattle then makes no session and stops after changing the app state.
void SetBattleSessionFactory(BattleSessionFactory factory)
{
    s_Factory = factory;
}

// Server data is committed for every record, but only kind 1 goes further. The new session is made
// first, then the current one is disposed, the new one is set up, and last it becomes current.
void StartBattle(const BattleStartRecord& record)
{
    IMatchRoad& road = BattleFlowHooks::Road();
    road.CommitServerData();
    if (record.kind != 1)
        return;
    BattleSession* session = nullptr;
    // Any other variant leaves the session null. The app state still moves to 13 in that case, so
    // a null session does not mean that nothing happened.
    if ((record.variant == 0 || record.variant == 1) && s_Factory != nullptr)
        session = s_Factory(record);
    road.SetAppState(13);
    if (session == nullptr)
        return;
    // A battle begun while another is current ends that one first: its
    // controllers and listening go before the new set-up makes its own.
    BattleSession::DisposeCurrent();
    // BattleSession::current is assigned only after this returns, so set-up code has to work
    // through the session reference it is given.
    SetUpBattle(record, *session);
    BattleSession::current = session;
}

// Rebuilds what a battle stands on, in dependency order: old registry and teams out, random source
// reset, new registry, two teams, then the scene load that uses them.
void SetUpBattle(const BattleStartRecord& record, BattleSession& session)
{
#ifndef NDEBUG
    // No battle rule asks the input commands yet: a Debug build checks once
    // that their matching works.
    static const bool commandsMatch = InputCommand::SelfCheck();
    if (!commandsMatch)
        GameDebug::LogWarning(script::StringNew("InputCommand: the self-check failed; special moves would not match."));
#endif
    IMatchRoad& road = BattleFlowHooks::Road();
    IBattlePresentation& view = BattleFlowHooks::Presentation();
    road.SetBattleSetUpFlag();
    view.PrepareLoadingScreen(road.GetSetupKind() == 1 ? 1 : 0);
    view.ResetCameraViews();
    // The registry is given plain pointers to teams the session owns, so the old one goes before
    // those teams are released. Deleting null does nothing, which covers a first battle.
    delete UnitRegistry::InstanceIfExists();
    session.ownedTeams[0].reset();
    session.ownedTeams[1].reset();
    // The simulation random source starts from its reset state; Begin seeds it.
    SimRandomSource::Reset();
    // No owner is recorded here: other code finds the registry through InstanceIfExists, and the
    // next set-up deletes it the same way.
    auto* registry = new UnitRegistry();
    // The mask keeps the low 31 bits of the address, so the logged number fits a non-negative
    // int32.
    GameDebug::LogWarning(script::StringNew(std::string(std::string(BattleSession::kRegistryWarning) +
                                std::to_string(reinterpret_cast<uintptr_t>(registry) & 0x7FFFFFFF)).c_str()));
    for (int32_t side = 0; side < 2; ++side)
    {
        session.ownedTeams[side] = std::make_unique<Team>(side);
        registry->SetTeam(session.ownedTeams[side].get());
    }
    BattleFlowHooks::Scene().LoadBattle(record, session);
}

// Needs the registry and teams from SetUpBattle. Clocks and random source are reset before the
// routines start, and the tracked objects are registered before the tick driver starts, so the
// first tick already has a complete object table to save.
void BattleSession::Begin(int32_t seed)
{
    IBattlePresentation& view = BattleFlowHooks::Presentation();
    IMatchRoad& road = BattleFlowHooks::Road();
    if (!setup.musicName.empty())
        view.PlayMusic(setup.musicName);
    else
        view.StopTracks(false);
    TickDriver::SeedRandom(seed);
    GameTime::ResetAll();
    // Comes after ResetAll, so that the reset cannot undo the pause.
    GameTime::GetInputPause().SetPaused(true);
    SetHudVisible(false);
    view.SetUpCameras(*this);
    PlayerInputList::ClearAll();
    // Progress steps 0 and 1 get a countdown of 1; from step 2 on the configured length applies.
    // The same value feeds the highlight routine and the round timer.
    int32_t countdown = road.GetProgressStep() > 1 ? road.GetCountdownLength() : 1;
    StartTickRoutine(IntroRoutine());
    StartFrameRoutine(HighlightRoutine(static_cast<float>(countdown)));
    BattleFlowHooks::Main().SetTargetFrameRate(60);
    view.ClearLoadingViewSoon();
    BattleFlowHooks::Scene().SetPhase(5);
    // Read before the registration below, whose closing SnapshotRoundTrip::Reset clears the counts
    // but leaves the switch as set here.
    SnapshotRoundTrip::ReadEnvironment();
    RegisterTrackedObjects();
    if (!BattleStateHash::recordPath.empty())
        BattleStateHash::StartRecording(BattleStateHash::recordPath);
    for (size_t i = 0; i < slotData.size(); ++i)
        road.ApplyTeamSetting(static_cast<int32_t>(i), slotData[i].teamSetting);
    if (!tickDriver)
        script::RaiseNullReference("BattleSession: no tick driver");
    tickDriver->Start();
    view.RefreshUi();
    SetMode(1);
    roundTimer.SetDuration(countdown);
}

// Rebuilds the object table for this battle. The work sits in a hook because it has to run inside
// SimObjectTable::Init, at the StartServices stage, and not before or after it.
void BattleSession::RegisterTrackedObjects()
{
    SimObjectTable::Hook hook = [](void* self)
    {
        // The lambda captures nothing; the session arrives through the pointer given to AddHook.
        auto& session = *static_cast<BattleSession*>(self);
        SimulationGlobals::Create();
        session.trackedState = std::make_unique<SessionTrackedState>(session);
        if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
            registry->AttachStateTracking();
        // Bodies made before the table registered (the fighters' hurtboxes)
        // take their ids now, in slot order: the collision world saves its
        // bodies by id.
        for (int16_t i = 0; i < CollisionBody::SlotCount; ++i)
            if (CollisionBody* body = CollisionBody::SlotBodies[i]; CollisionBody::IsLive(body) && body->GetTrackId() < 0)
                body->Register();
        // The state-tracking pass: the blocks of this battle laid out in the
        // frame-state buffer, the fighters' ids in theirs.
        FrameStateBlock::ClearRegistry();
        // The order matters: Prepare sizes the block from the unit count, Register makes it part
        // of the layout, AllocateAll places it, and Refresh fills it. Refresh returns at once on a
        // block that is not placed.
        session.unitBlock = std::make_unique<UnitListBlock>();
        session.unitBlock->Prepare();
        FrameStateBlock::Register(session.unitBlock.get());
        FrameStateBlock::AllocateAll();
        session.unitBlock->Refresh();
    };
    ReleaseStateBlocks();
    SimObjectTable::Teardown();
    SimObjectTable::AddHook(SimHookStage::StartServices, hook, this);
    SimObjectTable::Init();
    // Removed straight after use, so a later Init cannot call the hook with a session that is
    // gone.
    SimObjectTable::RemoveHook(SimHookStage::StartServices, hook, this);
    SnapshotRoundTrip::Reset();
}

script::IEnumerator BattleSession::IntroRoutine()
{
    IMatchRoad& road = BattleFlowHooks::Road();
    // Early progress steps yield the same three numbers as the full intro, 160, 160 and 100, but
    // move no unit, play no clip and post no event.
    if (road.GetProgressStep() < 8)
    {
        co_yield BoxInt(160);
        co_yield BoxInt(160);
        co_yield BoxInt(100);
        co_return;
    }
    // The pointer is kept across the yields below, so the registry must not be replaced while this
    // routine can still resume.
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    auto teamOf = [&](int32_t i) -> Team*
    {
        TeamBase* t = registry != nullptr ? registry->GetTeam(i) : nullptr;
        return t != nullptr ? t->AsTeam() : nullptr;
    };
    // The primary unit takes member place 0 and the others take 1 and 2 in list order. If the
    // primary is second of three, the first unit gets place 1 and the third gets place 2. Facing
    // is copied from the primary in phase 0 only.
    auto place = [&](int32_t phase)
    {
        for (int32_t i = 0; i < slotCount; ++i)
        {
            Team* team = teamOf(i);
            if (team == nullptr || team->GetPrimaryUnit() == nullptr)
                continue;
            Unit* primary = team->GetPrimaryUnit();
            primary->SetPosition(SlotPosition(phase, i, 0));
            int32_t j = 0;
            for (Unit* u : team->GetUnits())
            {
                if (u == primary)
                    continue;
                if (phase == 0)
                    u->SetFacing(primary->GetFacing());
                u->SetPosition(SlotPosition(phase, i, j + 1));
                ++j;
            }
        }
    };
    place(0);
    int32_t local = road.GetLocalSide();
    int32_t remote = road.GetRemoteSide();
    PlayTeamClip(teamOf(local), 1);
    PlayTeamClip(teamOf(remote), 0);
    PostIntro(0);
    co_yield BoxInt(160);
    // The second half swaps the clip arguments of the two sides, and PostIntro reports it as step
    // 1.
    PlayTeamClip(teamOf(remote), 1);
    PlayTeamClip(teamOf(local), 0);
    PostIntro(1);
    co_yield BoxInt(160);
    Post(1122);
    place(1);
    co_yield BoxInt(100);
    if (registry != nullptr)
        registry->ResetUnitSkills();
}

// Yields the countdown less 3.5: 10 gives 6.5. The countdown of 1 used for early progress gives
// -2.5, and the check after the yield then ends the routine without a flash or event.
script::IEnumerator BattleSession::HighlightRoutine(float countdown)
{
    co_yield BoxFloat(countdown - 3.5f);
    if (BattleFlowHooks::Road().GetProgressStep() < 2)
        co_return;
    if (setup.highlightLocal)
        BattleFlowHooks::Presentation().FlashSlot(playerIndex, highlightColour);
    Post(312);
}

// Also works on a session without a tick driver or registry. Ticking stops before the teams and
// scene are changed, and OnEnded runs last, when mode 4 and phase 7 are already set.
void BattleSession::End()
{
    TimeUtil::SetTimeScale(1.0f);
    if (tickDriver)
        tickDriver->Stop();
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
    {
        registry->SetTeamsFlagA(false, nullptr);
        registry->SetTeamsFlagB(false, nullptr);
    }
    SetHudVisible(false);
    SetMode(4);
    BattleFlowHooks::Scene().DeactivateEffects();
    BattleFlowHooks::Scene().SetPhase(7);
    OnEnded();
}

// Phase 7 is set whatever the flag is; only a true flag switches the effects off. Event 306
// carries the flag as its single boxed argument.
void BattleSession::PostFinishEffects(bool flag)
{
    BattleFlowHooks::Scene().SetPhase(7);
    if (flag)
        BattleFlowHooks::Scene().DeactivateEffects();
    bool value = flag;
    auto args = script::ArrayOf<script::Object*>::New(1);
    args[0] = script::Box(script::ClassOf<bool>(), &value);
    EventBus::get_Instance()->Post(306, args);
}

// Listeners get 306 first, then 307 for a win or 305 for a loss.
void BattleSession::Finish(bool won)
{
    SetHudVisible(false);
    PostFinishEffects(won);
    Post(won ? 307 : 305);
    BattleFlowHooks::Road().SetMessageSwitch(true);
}

void BattleSession::PostResultView()
{
    Post(315);
    BattleFlowHooks::Presentation().ShowResultView();
}

// Indices outside the table give the zero vector instead of reading past it. Phase 0, slot 1,
// member 0 reads {528, -192} and gives x 5.28, y 1.03, z -1.92; the height is the same for all
// places.
FixedVector3 BattleSession::SlotPosition(int32_t phase, int32_t slot, int32_t member)
{
    if (phase < 0 || phase > 1 || slot < 0 || slot > 1 || member < 0 || member > 2)
        return FixedVector3::Zero();
    const int32_t* xz = kSlotPlaces[phase][slot][member];
    return FixedVector3(Hundredths(xz[0]), Hundredths(103), Hundredths(xz[1]));
}

} // namespace zz::game
