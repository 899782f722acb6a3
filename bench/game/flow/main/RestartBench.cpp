// The soft restart: GameMain's reset sequence (every step, with the game's
// event bus and session manager made again before each round, as the next
// scene's start makes them) against the load request of build index 0 alone
// with only those two dropped and made again. Outside services whose engine parts the
// bench has no engine for (the scene load, routines, screens) do nothing.
// "ratio" is the paired median time ratio of 200 rounds of each.
#include <benchmark/benchmark.h>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/flow/EventBus.h"
#include "game/flow/app/AppState.h"
#include "game/flow/app/SessionFlowServices.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/session/SessionManager.h"
#include "game/image/GameImage.h"

namespace
{
using namespace zz::game;

void QuietLog(int32_t, script::String*, script::Object*) {}

class NoSceneLoad : public IAppStateServices
{
public:
    void LoadSceneByIndex(int32_t index) override { benchmark::DoNotOptimize(index); }
};

// The real services where they reach no engine object.
class BenchFlow : public SessionFlowServices
{
public:
    void StopAllRoutines(GameMain&) override {}
    void DetachCameraViews() override {}
    void ClearVfxPool() override {}
    void ShutdownAssets() override {}
    bool IsInGameState() override { return true; }
};

struct Runtime
{
    Runtime()
    {
        engine_api::AddEngineApiImageRegistrar();
        AddGameImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AddInternalCall("ZazavEngine.DebugLogHandler::Internal_Log", &QuietLog);
        script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
        AppState::SetServices(&scenes);
        GameMain::SetFlowServices(&flow);
        main = script::New<GameMain>();
        handle = script::GCHandleNew(main, false);
    }
    NoSceneLoad scenes;
    BenchFlow flow;
    GameMain* main = nullptr;
    script::GCHandle handle = script::kNoGCHandle;
};

Runtime& R()
{
    static Runtime runtime;
    return runtime;
}

// What the next scene's start makes again.
void Remake()
{
    benchmark::DoNotOptimize(GetSessionManager());
    benchmark::DoNotOptimize(EventBus::get_Instance());
}

void LoadAlone(Runtime& r)
{
    EventBus::Reset();
    SessionManager::ResetInstance();
    Remake();
    r.flow.LoadFirstScene();
}

void BM_ResetSequence(benchmark::State& state)
{
    Runtime& r = R();
    for (auto _ : state)
    {
        Remake();
        r.main->RunResetSequence();
    }
}
BENCHMARK(BM_ResetSequence);

void BM_LoadBuildIndexZero(benchmark::State& state)
{
    Runtime& r = R();
    for (auto _ : state)
    {
        LoadAlone(r);
    }
}
BENCHMARK(BM_LoadBuildIndexZero);

void BM_RatioResetSequenceToLoad(benchmark::State& state)
{
    Runtime& r = R();
    double ratio = 0.0;
    for (auto _ : state)
    {
        ratio = PairedRatio(
            [&]
            {
                for (int i = 0; i < 200; ++i)
                {
                    Remake();
                    r.main->RunResetSequence();
                }
            },
            [&]
            {
                for (int i = 0; i < 200; ++i)
                    LoadAlone(r);
            },
            15);
    }
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_RatioResetSequenceToLoad)->Iterations(3);

} // namespace
