/*
 * A test builds RecordingBattleHooks, which empties the shared trace and hands its five members to
 * BattleFlowHooks, then runs the loop and reads what was recorded. Calls whose order across
 * objects matters go into LoopTrace as short strings, while phases, counts and routines stay on
 * the object that received them. ImmediateSimulation is not one of the installed hooks: a test
 * creates it separately and can give it a TickDriver. Its ApplyInput feeds the driver's holders
 * and its Step runs the callbacks before returning, so nothing is left pending for a later tick.
 */
#pragma once
// Recording stand-ins for what the battle loop reaches outside the
// simulation (scene hooks, movers, presentation, match road, game main) and
// a simulation that runs every tick at once, all tracing into one list.
#include <string>
#include <vector>

#include "game/flow/battle/BattleFlowHooks.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/battle/TickDriver.h"

namespace game_test
{
// Returned by reference, so a test can clear the list halfway and look at just the calls that
// follow.
inline std::vector<std::string>& LoopTrace()
{
    // The function is inline, so its static is a single vector for the whole program and fakes
    // used from different source files still append to the same list.
    static std::vector<std::string> trace;
    return trace;
}

class RecordingBattleScene : public zz::game::IBattleScene
{
public:
    void OnTick() override { LoopTrace().push_back("scene.OnTick"); }
    // Phases stay out of the trace: a test can compare their sequence, but not where a phase
    // change fell among the traced calls.
    void SetPhase(int32_t phase) override { phases.push_back(phase); }
    void LoadBattle(const zz::game::BattleStartRecord& record, zz::game::BattleSession& session) override
    {
        // The load is counted and then passed to the base class, so a test gets the count without
        // losing what the base does with the session.
        ++loads;
        IBattleScene::LoadBattle(record, session);
    }
    void DeactivateEffects() override { LoopTrace().push_back("scene.DeactivateEffects"); }
    std::vector<int32_t> phases;
    int loads = 0;
};

class RecordingMovers : public zz::game::IBattleMovers
{
public:
    void Step(int32_t) override { LoopTrace().push_back("movers.Step"); }
    // Counted instead of traced, so the number of presents does not change the order a test
    // expects in the trace.
    void Present(float) override { ++presents; }
    int presents = 0;
};

class RecordingPresentation : public zz::game::IBattlePresentation
{
public:
    void SetHudVisible(bool visible) override { LoopTrace().push_back(visible ? "hud.Show" : "hud.Hide"); }
    void PlayMusic(const std::string& name) override { LoopTrace().push_back("music " + name); }
    void StopTracks(bool) override { LoopTrace().push_back("music.Stop"); }
    // The slot alone is traced and the colour is dropped: tinting slot 2 leaves "tint 2" whatever
    // the colour.
    void TintSlot(int32_t slot, const float (&)[4]) override { LoopTrace().push_back("tint " + std::to_string(slot)); }
    void FlashSlot(int32_t slot, const float (&)[4]) override
    {
        LoopTrace().push_back("flash " + std::to_string(slot));
    }
};

class RecordingRoad : public zz::game::IMatchRoad
{
public:
    int32_t GetProgressStep() override { return progressStep; }
    int32_t GetLocalSide() override { return localSide; }
    int32_t GetRemoteSide() override { return remoteSide; }
    int32_t GetCountdownLength() override { return countdown; }
    int32_t progressStep = 0;
    int32_t localSide = 0;
    int32_t remoteSide = 1;
    int32_t countdown = 8;
};

// Counts frames and ticks and keeps the routines the battle start hands it.
class RecordingMain : public zz::game::IGameMainHooks
{
public:
    void OnFrame() override { ++frames; }
    void OnTick() override { LoopTrace().push_back("main.OnTick"); }
    bool TickRoutinesIdle() const override { return idle; }
    zz::game::ScheduledCoroutine* StartTickRoutine(script::IEnumerator routine) override
    {
        // The handle in tickRoutines is for the test to step, and the rooted copy in keep stops
        // the collector from freeing the routine meanwhile. Nothing here advances it, and the
        // caller gets null instead of a scheduled coroutine.
        tickRoutines.push_back(routine);
        keep.emplace_back(routine.Get());
        return nullptr;
    }
    zz::game::ScheduledCoroutine* StartFrameRoutine(script::IEnumerator routine) override
    {
        // Kept apart from the tick routines so a test can step the two kinds at their own pace.
        frameRoutines.push_back(routine);
        keep.emplace_back(routine.Get());
        return nullptr;
    }
    void SetTargetFrameRate(int32_t rate) override { frameRate = rate; }
    float GetFrameDeltaTime() override { return frameDelta; }
    int frames = 0;
    // What TickRoutinesIdle answers.
    bool idle = false;
    int32_t frameRate = 0;
    // In seconds: 0.04 makes 25 frames to the second.
    float frameDelta = 0.04f;
    std::vector<script::IEnumerator> tickRoutines;
    std::vector<script::IEnumerator> frameRoutines;
    std::vector<script::Rooted<script::Object>> keep; // the routines stay alive
};

// Puts the word into the local holder and runs the tick at once.
class ImmediateSimulation : public zz::game::ISimulation, public zz::game::IParticipant
{
public:
    // The driver is borrowed and may be null; ApplyInput then just records the word.
    explicit ImmediateSimulation(zz::game::TickDriver* owner = nullptr) : driver(owner) {}
    void Init(const zz::game::TickCallbacks& value) override { callbacks = value; }
    void ApplyInput(int32_t tick, int32_t word) override
    {
        inputs.push_back(word);
        // Without a local holder no holder is ticked at all, not even the others.
        if (driver != nullptr && driver->GetLocalHolder() != nullptr)
        {
            // The word has to be in the local holder before the loop below, which applies this
            // same tick to the holders in index order.
            driver->GetLocalHolder()->SetInput(tick, word);
            for (int32_t i = 0; i < driver->GetHolderCount(); ++i)
                driver->GetHolder(i)->ApplyTick(tick);
        }
    }
    void Step(int32_t tick) override
    {
        steps.push_back(tick);
        // Init must have supplied the callbacks by now. With PresentPerFrame off, one present of a
        // full tick's length follows the step; with it on, presenting is left to whoever handles
        // frames.
        callbacks.Step();
        if (!zz::game::BattleFlags::PresentPerFrame)
            callbacks.Present(zz::game::GameTime::TickSeconds);
    }
    void OnAdded() override { LoopTrace().push_back("sim.OnAdded"); }
    void OnRemoved() override { LoopTrace().push_back("sim.OnRemoved"); }
    void OnStart() override { LoopTrace().push_back("sim.OnStart"); }
    void OnStop() override { LoopTrace().push_back("sim.OnStop"); }

    zz::game::TickDriver* driver;
    zz::game::TickCallbacks callbacks;
    std::vector<int32_t> inputs;
    std::vector<int32_t> steps;
};

// Installs every recording hook for a test's lifetime.
struct RecordingBattleHooks
{
    RecordingBattleHooks()
    {
        // Cleared before the hooks go in, so entries from an earlier test are gone while anything
        // traced during installation is kept.
        LoopTrace().clear();
        zz::game::BattleFlowHooks::SetScene(&scene);
        zz::game::BattleFlowHooks::SetMovers(&movers);
        // In place of whatever an earlier fixture left installed.
        zz::game::BattleFlowHooks::SetPresentation(nullptr);
        zz::game::BattleFlowHooks::SetPresentation(&presentation);
        zz::game::BattleFlowHooks::SetRoad(&road);
        zz::game::BattleFlowHooks::SetMain(&main);
    }
    // Runs before the members below are destroyed, so the hooks are reset while the objects they
    // point to still exist.
    ~RecordingBattleHooks() { zz::game::BattleFlowHooks::ResetAll(); }
    RecordingBattleScene scene;
    RecordingMovers movers;
    RecordingPresentation presentation;
    RecordingRoad road;
    RecordingMain main;
};

} // namespace game_test
