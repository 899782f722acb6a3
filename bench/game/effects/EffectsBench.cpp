// The effects' hot paths on a started script runtime over the fake engine
// scene of the suites. "allocs" is the change of live engine allocations
// per iteration after warm-up; "ratio" the paired median time ratio of the
// measured work to its baseline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/effects/SceneCameraManager.h"
#include "game/effects/VfxInstance.h"
#include "game/effects/VfxPool.h"
#include "game/image/GameImage.h"
#include "game/scene/autoinput/AiBattleContext.h"
#include "game/simulation/units/Unit.h"
#include "tests/support/game/FakeEffectsEngine.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector3;

// Times a camera manager's blending frame, the distance between two units and a pooled effect
// spawn, on one script runtime that StartRuntime brings up on first use; it must run before any
// scene or script object is made. Each benchmark has its usual timed loop and then a PairedRatio
// run that sets the same work against a bare version of it. The scene objects are kept in statics
// and reused between calls. This function adds up live allocations over all engine allocators, so
// memory taken and given back between two readings does not show.
int64_t LiveAllocations()
{
    MemoryManager& mm = GetMemoryManager();
    int64_t n = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        n += mm.GetAllocator(i)->GetNumberOfAllocations();
    if (mm.GetFallbackAllocator() != nullptr)
        n += mm.GetFallbackAllocator()->GetNumberOfAllocations();
    return n;
}

// Quaternion blends that record nothing (the suites' fakes keep a log).
void PlainBlend(Quaternion* a, Quaternion* b, float t, Quaternion* out)
{
    *out = Engine::Nlerp(*a, *b, t);
}

// Handed to the fake engine at install and also used for the two units below. It is a static, so
// whatever it roots stays reachable by the script collector until the process ends.
std::vector<script::Rooted<script::Object>>& Roots()
{
    static std::vector<script::Rooted<script::Object>> roots;
    return roots;
}

void StartRuntime()
{
    static bool started = false;
    if (started)
        return;
    // The flag makes later calls return at once, since each benchmark calls this and the library
    // may run a benchmark function several times to find its iteration count.
    started = true;
    // Both image registrars are added before the runtime starts, and the game assembly is opened
    // only once there is a domain to open it in.
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    Engine::Install(&Roots());
    // Registered after Engine::Install so that these replace the fakes' logging blends. A log
    // growing with every frame would show up in both the time and the allocation count.
    script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_Slerp(ZazavEngine.Quaternion&,"
                            "ZazavEngine.Quaternion&,System.Single,ZazavEngine.Quaternion&)",
                            &PlainBlend);
    script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_Lerp(ZazavEngine.Quaternion&,"
                            "ZazavEngine.Quaternion&,System.Single,ZazavEngine.Quaternion&)",
                            &PlainBlend);
}

// A manager with nine views, each pushed with a transition and the clock
// standing, so every frame blends the whole chain.
SceneCameraManager* BlendingManager()
{
    // Built once: pushing the views again on a later call would lengthen the chain and change the
    // measured work.
    static SceneCameraManager* manager = nullptr;
    if (manager != nullptr)
        return manager;
    ZazavEngine::GameObject* go = Scene::NewObject("Main Camera");
    Scene::Add<ZazavEngine::Camera>(go);
    manager = Scene::Add<SceneCameraManager>(go);
    manager->Awake();
    for (int i = 0; i < 10; ++i)
    {
        ZazavEngine::GameObject* v = Scene::NewObject(std::string("V").append(std::to_string(i)));
        Scene::Add<ZazavEngine::Camera>(v);
        auto* view = Scene::Add<CameraControl>(v);
        view->Awake();
        // The pose goes straight into the fake scene's maps before the view is pushed. The
        // quaternion holds the sine and cosine of half the angle, so it has unit length and view i
        // is turned by 0.2 * i radians about y: 0.6 for view 3.
        Scene::positions[Scene::transformOf[v]] = Vector3{float(i), 1.0f, 2.0f};
        Scene::rotations[Scene::transformOf[v]] = Quaternion{0.0f, std::sin(0.1f * i), 0.0f, std::cos(0.1f * i)};
        manager->PushView(view, true);
    }
    // With no time passing per frame the pushed transitions never advance to their end. The value
    // is global to the fake engine and stays 0 for whatever runs later.
    Engine::deltaTime = 0.0f;
    return manager;
}

// The same blends on plain values: nine position, rotation and field of
// view lerps.
struct PlainPose
{
    Quaternion r;
    Vector3 p;
    float f;
};
// Starts from the last pose and folds the earlier ones into it, down to index 0, so each step
// needs the result of the one before. An empty list is not allowed, as back() is read first.
float PlainLerps(const std::vector<PlainPose>& poses)
{
    Quaternion r = poses.back().r;
    Vector3 p = poses.back().p;
    float f = poses.back().f;
    for (int i = int(poses.size()) - 2; i >= 0; --i)
    {
        // A cosine ease at nine tenths of the way: cos(0.9 pi) is about -0.951, so w is about
        // 0.976. The running pose keeps that share and the earlier pose gives the remaining 0.024.
        // It is worked out anew in every step, as part of the baseline's cost.
        float w = 0.5f - 0.5f * std::cos(3.14159265f * 0.9f);
        r = Engine::Nlerp(poses[size_t(i)].r, r, w);
        p = p * w + poses[size_t(i)].p * (1.0f - w);
        f = f * w + poses[size_t(i)].f * (1.0f - w);
    }
    // Summing one part of each result keeps all three blends in use, so the compiler cannot drop
    // any of them.
    return r.w + p.x + f;
}

void BM_ComposeFrameNineViews(benchmark::State& state)
{
    StartRuntime();
    SceneCameraManager* manager = BlendingManager();
    std::vector<PlainPose> poses;
    for (int i = 0; i < 9; ++i)
        poses.push_back({Quaternion{0.0f, std::sin(0.1f * i), 0.0f, std::cos(0.1f * i)}, Vector3{float(i), 1, 2}, 40});
    // Warm-up frames, so that allocations made only in the first frames are not charged to the
    // timed ones.
    for (int i = 0; i < 100; ++i)
        manager->ComposeFrame();
    int64_t before = LiveAllocations();
    int64_t iterations = 0;
    for (auto _ : state)
    {
        manager->ComposeFrame();
        ++iterations;
    }
    // Read before PairedRatio runs, whose own allocations would otherwise be counted.
    int64_t allocs = LiveAllocations() - before;
    // Being volatile, it forces every baseline result to be written out.
    volatile float sink = 0;
    double ratio = PairedRatio(
        [&]
        {
            // Both sides repeat 200 times, so the ratio of two batches is also the ratio of one
            // frame to one set of plain blends.
            for (int i = 0; i < 200; ++i)
                manager->ComposeFrame();
        },
        [&]
        {
            for (int i = 0; i < 200; ++i)
                sink = sink + PlainLerps(poses);
        },
        51);
    state.counters["allocs"] = iterations > 0 ? double(allocs) / double(iterations) : 0.0;
    state.counters["ratio"] = ratio;
    // Shows that the setup held: 0 would mean that the transitions had ended and the figures no
    // longer describe blending.
    state.counters["blending"] = manager->IsTransitioning() ? 1 : 0;
}
BENCHMARK(BM_ComposeFrameNineViews);

// The leaders' distance as GetLeaderDistance takes it (a team needs its
// data tables to exist, so the two leaders are measured directly).
void BM_GetLeaderDistance(benchmark::State& state)
{
    StartRuntime();
    // Made on the first call and reused later, with Roots() keeping the objects alive between
    // calls.
    static Unit* a = nullptr;
    static Unit* b = nullptr;
    if (a == nullptr)
    {
        a = script::New<Unit>();
        b = script::New<Unit>();
        Roots().emplace_back(a);
        Roots().emplace_back(b);
        // The two positions differ by (-530, 20, -30) in raw units, a length of about 531, so
        // neither the difference nor the root is a trivial zero.
        a->MoveTo(FixedVector3::FromRaw(120, 0, 30));
        b->MoveTo(FixedVector3::FromRaw(-410, 20, 0));
    }
    // Read once in advance, so the baseline holds the subtraction and magnitude without the cost
    // of fetching positions from the units.
    FixedVector3 pa = a->GetPosition(), pb = b->GetPosition();
    volatile int32_t sink = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(AiBattleContext::DistanceBetween(a, b));
    double ratio = PairedRatio(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
            {
                Unit* x = a;
                // Hides the pointer's value from the optimizer, so the call is not computed once
                // and moved out of the loop. The baseline does the same with pa.
                benchmark::DoNotOptimize(x);
                sink = sink + AiBattleContext::DistanceBetween(x, b);
            }
        },
        [&]
        {
            for (int i = 0; i < 1000; ++i)
            {
                benchmark::DoNotOptimize(pa);
                sink = sink + FixedVector3::Magnitude(FixedVector3::Subtract(pb, pa)).raw;
            }
        },
        101);
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_GetLeaderDistance);

// One prefab behind a cache that answers its key, and particle systems
// that only answer a duration.
class OnePrefab : public VfxAssetCache
{
public:
    // Answers any key with a new entry around the one prefab. The prefab must therefore be set
    // before the first spawn asks for it.
    VfxResourceEntryPtr LoadResource(const std::string& key) override
    {
        auto e = std::make_shared<VfxResourceEntry>();
        e->asset = prefab;
        e->key = key;
        return e;
    }
    void ForgetResource(const VfxResourceEntryPtr&) override {}
    void LoadBundle(const std::string&, BundleLoaded) override {}
    void UnloadBundle(const VfxBundleRecordPtr&, bool) override {}
    ZazavEngine::GameObject* prefab = nullptr;
};
class QuietParticles : public VfxParticleSystems
{
public:
    bool HasOwn(ZazavEngine::GameObject*) override { return false; }
    // A fixed length of one second for whatever object is asked about, without looking for
    // particle systems on it.
    float MaxDuration(ZazavEngine::GameObject*) override { return 1.0f; }
    void Play(ZazavEngine::GameObject*, float) override {}
    void Stop(ZazavEngine::GameObject*) override {}
};

// A spawn and its release from a warm pool against cloning the same prefab.
void BM_VfxSpawnFromWarmPool(benchmark::State& state)
{
    StartRuntime();
    // Static because VfxServices::Install takes their addresses, and the pool instance lives on
    // after this function returns. A null prefab marks the first call.
    static OnePrefab assets;
    static QuietParticles particles;
    if (assets.prefab == nullptr)
    {
        assets.prefab = Scene::NewObject("spark");
        Scene::Child(assets.prefab, "core");
        VfxServices::Install(&assets, &particles);
    }
    VfxPool* pool = VfxPool::get_Instance();
    Quaternion identity{0, 0, 0, 1};
    VfxInstance* warm = pool->Spawn("spark", nullptr, Vector3{}, identity, 1.0f);
    // This spawn and release leave an instance behind in the pool, so the timed spawns start warm.
    warm->Release();
    for (auto _ : state)
    {
        VfxInstance* v = pool->Spawn("spark", nullptr, Vector3{1, 0, 0}, identity, 1.0f);
        // Releasing in every round lets the next spawn reuse the instance instead of making
        // another.
        v->Release();
    }
    std::vector<ZazavEngine::Object*> clones;
    // Room for 81 batches of 50, so that growing the vector does not disturb the clone timing.
    clones.reserve(4096);
    double ratio = PairedRatio(
        [&]
        {
            for (int i = 0; i < 50; ++i)
                pool->Spawn("spark", nullptr, Vector3{1, 0, 0}, identity, 1.0f)->Release();
        },
        [&]
        {
            // The clones are kept and never destroyed here: the baseline is cloning alone, while
            // the pooled side also pays for its release.
            for (int i = 0; i < 50; ++i)
                clones.push_back(ZazavEngine::Object::Instantiate(assets.prefab));
        },
        31);
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_VfxSpawnFromWarmPool);

} // namespace
