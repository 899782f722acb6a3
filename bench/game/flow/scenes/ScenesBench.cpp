/*
 * Measures two pieces of scene-flow code against small baselines, with fake services in place of
 * real loading. SceneLoader's bundled load runs against a direct LoadScene call on the same
 * services object, and one warm-up frame of BattlePreloader runs against a loop that only watches
 * the clock. The services are reached through global pointers, so each benchmark that needs them
 * installs its fake first and clears it at the end.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/PairedRatio.h"
#include "game/flow/EpochClock.h"
#include "game/flow/scenes/BattlePreloader.h"
#include "game/flow/scenes/SceneLoader.h"

namespace
{
using namespace zz::game;

class ReadyBundle final : public AssetBundleObject
{
public:
    bool Alive() const override { return true; }
    std::string Name() const override { return "arena"; }
    void SetName(const std::string&) override {}
    int32_t Id() const override { return 1; }
    std::string TypeName() const override { return "AssetBundle"; }
    AssetRef MainAsset() override { return nullptr; }
    AssetRef LoadAsset(const std::string&, const std::string&) override { return nullptr; }
    void Unload(bool) override {}
};

class ReadyRequest final : public BundleHandle
{
public:
    explicit ReadyRequest(std::string n) : name(std::move(n)) {}
    const std::string& Name() const override { return name; }
    float Progress() const override { return 1.0f; }
    bool HasError() const override { return false; }
    bool IsReady() const override { return true; }
    bool IsDone() const override { return true; }
    BundleRef GetBundle() override { return bundle; }
    std::string name;
    // Each request makes its own bundle, so a bundled load in the timing includes these
    // allocations as well as the loader's work.
    BundleRef bundle = std::make_shared<ReadyBundle>();
};

// Bundles that are already in: the loader's own work is what is measured.
class InstantServices final : public ISceneLoaderServices
{
public:
    // The handler runs before this returns, so the loader gets its callback while still inside its
    // own LoadBundle call and no frame has to pass.
    BundleRequestPtr LoadBundle(const std::string& name, BundleLoaded handler, BundleArgs args) override
    {
        auto request = std::make_shared<ReadyRequest>(name);
        handler(request, args);
        return request;
    }
    // Adding up the name lengths gives the call a result that the compiler can't drop;
    // "arena_forest_day_2" adds 18 each time.
    void LoadScene(const std::string& name, bool) override { benchmark::DoNotOptimize(scenes += name.size()); }
    void SetLoadingProgress(float p) override { benchmark::DoNotOptimize(p); }
    // The callback is stored and not run here, so the timing holds the cost of handing it over but
    // not of a scene start.
    void SetSceneStartCallback(std::function<void()> callback) override { start = std::move(callback); }
    size_t scenes = 0;
    std::function<void()> start;
};

InstantServices g_Services;

// A new loader for each load, so its construction and destruction are part of the measured cost.
void LoadBundled()
{
    SceneLoader loader;
    benchmark::DoNotOptimize(loader.LoadBundledScene("arena_forest_day_2", [] {}));
}

// Goes straight to the services object and past SceneLoader, so it works without SetServices.
void LoadFromAppBundle()
{
    g_Services.LoadScene("arena_forest_day_2", true);
}

void BM_BundledSceneLoad(benchmark::State& state)
{
    SceneLoader::SetServices(&g_Services);
    for (auto _ : state)
        LoadBundled();
    // A single load is very short, so each side repeats it 1,000 times to give the clock something
    // to measure.
    state.counters["ratio_vs_app_bundle"] = PairedRatio(
        []
        {
            for (int i = 0; i < 1000; ++i)
                LoadBundled();
        },
        []
        {
            for (int i = 0; i < 1000; ++i)
                LoadFromAppBundle();
        },
        31);
    // Cleared only after the ratio, whose loads still need the services.
    SceneLoader::SetServices(nullptr);
}
BENCHMARK(BM_BundledSceneLoad);

void BM_AppBundleSceneLoad(benchmark::State& state)
{
    for (auto _ : state)
        LoadFromAppBundle();
}
BENCHMARK(BM_AppBundleSceneLoad);

// The pools accept at once; the clock is the real one.
class WarmServices final : public IPreloadServices
{
public:
    bool PreloadEffect(const std::string& n) override
    {
        benchmark::DoNotOptimize(n.data());
        return true;
    }
};

WarmServices g_Warm;

// One frame of the warm-up over many effects: it stops at the budget.
void WarmUpFrame(BattlePreloader& preloader)
{
    // The routine is new for each frame and is dropped after two steps, so no iteration resumes
    // the one before.
    auto routine = preloader.WarmUpRoutine();
    routine->MoveNext(); // the clock starts
    routine->MoveNext(); // one budgeted frame
}

void EmptyBudgetLoop()
{
    int64_t mark = EpochClock::NowMicroseconds();
    // Ends at the first clock reading past the budget, so it runs slightly over and never under,
    // as long as the clock doesn't jump.
    while (EpochClock::NowMicroseconds() - mark <= BattlePreloader::kBudgetMicroseconds)
        benchmark::ClobberMemory();
}

void BM_WarmUpFrame(benchmark::State& state)
{
    SetPreloadServices(&g_Warm);
    BattlePreloader preloader;
    // Filled outside the timing. The list is long so that the budget, and not the end of the
    // names, stops a frame.
    for (int i = 0; i < 100000; ++i)
        preloader.effectNames.push_back("fx_" + std::to_string(i));
    for (auto _ : state)
        WarmUpFrame(preloader);
    // A value near 1 means that the warm-up frame ends close to its budget.
    state.counters["ratio_vs_budget_loop"] =
        PairedRatio([&] { WarmUpFrame(preloader); }, [] { EmptyBudgetLoop(); }, 51);
    SetPreloadServices(nullptr);
}
BENCHMARK(BM_WarmUpFrame);

void BM_EmptyBudgetLoop(benchmark::State& state)
{
    for (auto _ : state)
        EmptyBudgetLoop();
}
BENCHMARK(BM_EmptyBudgetLoop);
} // namespace
