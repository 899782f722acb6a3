/*
 * Builds and drives a battle for the tests on time that moves only through Frame. Frame advances
 * the clock and the time manager; Frames does the same and then lets the session's Update consume
 * the tick that came due. The session reports back through its overridden hooks, which write to
 * the shared LoopTrace or to its own lists. The time manager, the unit registry and the flags are
 * global, so SetUp brings them to a known state, and DropBattle and TearDown take the battle apart
 * again.
 */
#pragma once
// The teams' test world with the engine's time manager on a virtual clock,
// the recording battle hooks and a session whose hooks trace their calls.
// MakeBattle builds the 2x3 test battle through SetUpBattle, Init and Begin.
#include <functional>
#include <optional>

#include "Runtime/Input/TimeManager.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/flow/battle/SnapshotCheck.h"
#include "game/scene/HitRecord.h"
#include "game/simulation/kernel/SimRandom.h"
#include "platform/clock/Clock.h"
#include "tests/game/simulation/teams/TeamTestWorld.h"
#include "tests/support/game/BattleLoopFakes.h"

namespace battle_test
{
using namespace zz::game;
using game_test::LoopTrace;

class TestSession : public BattleSession
{
public:
    using BattleSession::BattleSession;
    using BattleSession::CreateTickDriver;
    // The simulation needs the finished driver, so it is built here and then attached. The session
    // owns it and the driver gets only a raw pointer; Dispose therefore has to come before the
    // session is destroyed.
    void OnTickDriverCreated() override
    {
        tickDriver->AddLocalHolder(0);
        tickDriver->AddRemoteHolder(1);
        simulation = std::make_unique<game_test::ImmediateSimulation>(tickDriver.get());
        tickDriver->AttachSimulation(simulation.get());
    }
    void OnTick() override
    {
        LoopTrace().push_back("session.OnTick");
        // Calling an empty std::function throws, so the hook is optional.
        if (tickHook)
            tickHook();
    }
    void OnRoundTimeUp() override { ++roundTimeUps; }
    void OnAnyEvent(int32_t id, script::ArrayOf<script::Object*>) override { events.push_back(id); }
    void OnEnded() override { LoopTrace().push_back("session.OnEnded"); }
    void Present(float dt) override
    {
        presents.push_back(dt);
        BattleSession::Present(dt);
    }
    std::unique_ptr<game_test::ImmediateSimulation> simulation;
    // Runs inside each simulated tick (the session's per-tick hook).
    std::function<void()> tickHook;
    std::vector<int32_t> events;
    std::vector<float> presents;
    int roundTimeUps = 0;
};

class BattleWorld : public teams_test::TeamWorld
{
protected:
    void SetUp() override
    {
        TeamWorld::SetUp();
        time.emplace(&clock, true);
        SetTimeManager(&*time);
        Frame(0.0);
        Frame(0.02);
        hooks.emplace();
        GameTime::GetSimTime().SetPaused(false);
        GameTime::GetGameClock().SetPaused(false);
        // Follows the two opening frames, whose 0.02 s is more than one tick of 1/60 s, so that a
        // test does not start with that time still owed.
        GameTime::ResetAll();
        BattleFlags::PresentPerFrame = true;
        BattleStateHash::StopRecording();
        SnapshotRoundTrip::enabled = false;
    }
    void TearDown() override
    {
        SnapshotRoundTrip::enabled = false;
        // The battle goes while the recording hooks and the time manager still exist, as its
        // disposal can call them. The global manager pointer is cleared before the object behind
        // it is destroyed.
        DropBattle();
        BattleStateHash::StopRecording();
        hooks.reset();
        SetTimeManager(nullptr);
        time.reset();
        TeamWorld::TearDown();
    }

    void Frame(double dt)
    {
        clock.Advance(dt);
        time->Update();
    }

    // The session alone: no set-up, no Begin.
    TestSession& MakeSession(int32_t kind = 1)
    {
        record.emplace(kind, 0, 2, "Arena");
        session = std::make_unique<TestSession>(*record);
        return *session;
    }

    // SetUpBattle, three fighters per side, Init (local slot 0), Begin.
    TestSession& MakeBattle(int32_t seed = 7)
    {
        MakeSession();
        // Creates the session's teams and the new registry, so it must precede the loop that fills
        // both. Each team gets its three units before its SetUp, and its primary unit is read
        // after that. Init then makes the driver that Begin starts.
        SetUpBattle(*record, *session);
        std::vector<Unit*> primaries;
        for (int32_t side = 0; side < 2; ++side)
        {
            Team& team = *session->ownedTeams[side];
            for (int32_t j = 0; j < 3; ++j)
            {
                Unit* u = MakeMember(std::string("B").append(std::to_string(side)).append(std::to_string(j)), j == 0 ? 1 : 0);
                team.AddUnit(u);
                UnitRegistry::get_Instance()->Register(u);
            }
            team.SetUp(0);
            team.ResetGauges();
            primaries.push_back(team.GetPrimaryUnit());
        }
        session->Init(0, {BattleSlotRecord{}, BattleSlotRecord{}}, primaries);
        session->Begin(seed);
        return *session;
    }

    void DropBattle()
    {
        if (session)
        {
            // The session lets go of its driver, controllers and bus entry before it is freed, and
            // the registry goes last. Deleting a null registry does nothing, so the call also
            // suits a test that built no battle.
            session->Dispose();
            session.reset();
        }
        SimObjectTable::Teardown();
        SimulationGlobals::Destroy();
        delete UnitRegistry::InstanceIfExists();
    }

    // Steps of 1/60 s plus a little, so every frame has exactly one tick due.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The surplus adds up to only 0.00013 s over 130 frames, far from another tick of
            // about 0.0167 s, yet it keeps rounding from leaving a frame just short of its tick.
            Frame(1.0 / 60.0 + 1e-6);
            session->Update();
        }
    }

    // Declared before the time manager, which is given its address, so it is also destroyed after
    // it.
    VirtualClock clock{100.0};
    std::optional<TimeManager> time;
    std::optional<game_test::RecordingBattleHooks> hooks;
    std::optional<BattleStartRecord> record;
    std::unique_ptr<TestSession> session;
};

} // namespace battle_test
