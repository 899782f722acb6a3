// The toolkit's event side against baselines in the same binary, over the
// engine fakes of the panel fuzz target (plus a camera and a physics query
// of its own here):
// - UICamera.CastRay by depth through 50 stacked widget colliders against
//   the physics query alone on the same ray; the cast allocates nothing of
//   its own beyond the query's result (counted through operator new);
// - 1000 running position tweens updated for a frame against a loop doing
//   the same interpolations and transform writes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine-api/Camera.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Physics.h"
#include "fuzz/ui_panel_live/FakePanelEngine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UiToolkit.h"

namespace
{
// Times the toolkit's ray cast and tween update on a scene built once and shared by the four
// benchmarks. The World constructor starts the script runtime, binds the camera, physics, time and
// curve fakes below to the engine's internal calls, then creates the panels, widgets and tweens
// that use them. The fakes answer from g_Colliders, g_Time and g_Delta, so a benchmark steers the
// engine by changing those globals. The cast benchmarks read this counter before and after their
// loop, and the replaced operator new raises it.
std::atomic<long> g_Allocations{0};
}

// Replaces the program's global allocation function, so allocations made by the library and the
// toolkit count as well as those made here. The default array form forwards to this one and is
// counted too.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    // Relaxed order is enough because the total alone is read and no other data is published
    // through it.
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so a request for 0 bytes
    // asks for 1.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so it has to go back through free.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
using namespace zz::ui;
using namespace panel_fakes;
using ZazavEngine::RaycastHit;

constexpr int kStacked = 50;
constexpr int kTweens = 1000;

// An entry's index sets its distance in RaycastAll: entry 0 lies at 10, entry 49 at 59.
std::vector<script::Object*> g_Colliders; // the stack under the ray, nearest first
// The game clock as the toolkit sees it. It moves only when a benchmark adds g_Delta to g_Time.
float g_Time = 0, g_Delta = 1.0f / 60.0f;

// Scales by a fixed 750 × 1334 screen and passes z through: the cast's point (100, 500, 0) becomes
// about (0.133, 0.375, 0).
void ToViewport(ZazavEngine::Camera*, Vector3* in, Vector3* out)
{
    *out = {in->x / 750.0f, in->y / 1334.0f, in->z};
}
// The ray runs straight along +z from z = -10 with the screen point as its x and y. It meets the
// plane z = 0 after 10 units, which agrees with the nearest distance RaycastAll reports.
void ToRay(ZazavEngine::Camera*, Vector3* in, ZazavEngine::Ray* out)
{
    *out = ZazavEngine::Ray{{in->x, in->y, -10.0f}, {0, 0, 1}};
}
int32_t CullingMask(ZazavEngine::Camera*)
{
    // All bits set, so the mask leaves out no layer.
    return -1;
}
float Near(ZazavEngine::Camera*)
{
    return 0.3f;
}
float Far(ZazavEngine::Camera*)
{
    return 1000.0f;
}
float Depth(ZazavEngine::Camera*)
{
    return 0.0f;
}
// Ignores direction, length, mask and trigger setting and reports the whole stack on each call, so
// the query's cost stays the same whatever ray is cast. A new script array is made per call.
script::ArrayOf<RaycastHit> RaycastAll(Vector3* origin, Vector3*, float, int32_t, ZazavEngine::QueryTriggerInteraction)
{
    auto hits = script::ArrayOf<RaycastHit>::New(int32_t(g_Colliders.size()));
    for (size_t i = 0; i < g_Colliders.size(); ++i)
    {
        RaycastHit& h = hits[int32_t(i)];
        h.m_Point = {origin->x, origin->y, 0.0f};
        h.m_Distance = 10.0f + float(i);
        h.m_Collider = static_cast<ZazavEngine::Object*>(g_Colliders[i]);
    }
    return hits;
}
float GameTime()
{
    return g_Time;
}
float GameDelta()
{
    return g_Delta;
}
// Keyframes are dropped, since CurveEvaluate needs none.
void CurveInit(ZazavEngine::AnimationCurve*, script::Array*) {}
// An identity curve: a tween's factor comes back as it went in, so its easing is linear and
// comparable with the plain interpolation loop.
float CurveEvaluate(ZazavEngine::AnimationCurve*, float t)
{
    return t;
}

void RegisterBenchImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

// Holds the scene for the whole run. The raw pointers in camera and tweens do not keep their
// objects alive by themselves; keep is the list of roots handed to the fakes.
struct World
{
    std::vector<script::Rooted<script::Object>> keep;
    UICamera* camera = nullptr;
    std::vector<TweenPosition*> tweens;
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        // The name has to match the one passed to AssemblyOpen below, as that is how the image is
        // found.
        script::AddImageRegistrar("EventsBench.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "EventsBench.dll");
        InstallFakes();
        using script::AddInternalCall;
        // Parameters marked & in a signature arrive as pointers, so the fakes take Vector3* and
        // write their result through the last one. The C++ parameter list must agree with the
        // string, since nothing here checks one against the other.
        AddInternalCall("ZazavEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(ZazavEngine.Camera,"
                        "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                        &ToViewport);
        AddInternalCall(
            "ZazavEngine.Camera::INTERNAL_CALL_ScreenPointToRay(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Ray&)",
            &ToRay);
        AddInternalCall("ZazavEngine.Camera::get_cullingMask()", &CullingMask);
        AddInternalCall("ZazavEngine.Camera::get_nearClipPlane()", &Near);
        AddInternalCall("ZazavEngine.Camera::get_farClipPlane()", &Far);
        AddInternalCall("ZazavEngine.Camera::get_depth()", &Depth);
        AddInternalCall("ZazavEngine.Physics::INTERNAL_CALL_RaycastAll(ZazavEngine.Vector3&,ZazavEngine.Vector3&,"
                        "System.Single,System.Int32,ZazavEngine.QueryTriggerInteraction)",
                        &RaycastAll);
        AddInternalCall("ZazavEngine.Time::get_time()", &GameTime);
        AddInternalCall("ZazavEngine.Time::get_deltaTime()", &GameDelta);
        AddInternalCall("ZazavEngine.AnimationCurve::Init(ZazavEngine.Keyframe[])", &CurveInit);
        AddInternalCall("ZazavEngine.AnimationCurve::Evaluate(System.Single)", &CurveEvaluate);
        // Set before the first Keep. The World is a static object, so the address stays valid
        // until the program ends.
        g_Roots = &keep;
        g_Shader = script::New<ZazavEngine::Shader>();
        Keep(g_Shader);

        auto* cameraObject = script::New<ZazavEngine::GameObject>();
        Attach(cameraObject, "UI Camera");
        Node* cameraNode = NodeOf(cameraObject);
        Add(cameraNode, script::ClassOf<ZazavEngine::Camera>());
        camera = static_cast<UICamera*>(Add(cameraNode, script::ClassOf<UICamera>()));
        camera->OnEnable();

        // Two panels, the front one clipping the ray's point: the ten
        // deepest widgets are passed over and the cast walks into the stack.
        UIPanel* panels[2];
        for (int p = 0; p < 2; ++p)
        {
            auto* go = script::New<ZazavEngine::GameObject>();
            Attach(go, "Panel");
            panels[p] = static_cast<UIPanel*>(Add(NodeOf(go), script::ClassOf<UIPanel>()));
            panels[p]->Construct();
        }
        panels[1]->clipModeValue = ClipMode::HardClip;
        // The cast's point (100, 500) lies far outside this 10 × 10 region, so widgets on this
        // panel cannot be hit.
        panels[1]->clipMin = {0, 0};
        panels[1]->clipMax = {10, 10};
        for (int i = 0; i < kStacked; ++i)
        {
            // 37 and 50 share no factor, so each depth from 0 to 49 comes up exactly once: i = 0,
            // 1, 2, 3 give 0, 37, 24, 11.
            const int32_t depth = (i * 37) % kStacked; // a shuffled order to sort
            // Depths 40 to 49 go to the clipping panel, which leaves 39 as the highest depth that
            // can be hit. It belongs to i = 47, near the far end of the ray, so distance alone
            // would not find it.
            UIPanel* panel = panels[depth >= kStacked - 10 ? 1 : 0]; // the ten deepest are clipped away
            auto* go = script::New<ZazavEngine::GameObject>();
            Attach(go, "Widget");
            Node* n = NodeOf(go);
            n->parent = panel->transformRef();
            auto* w = static_cast<UITexture*>(Add(n, script::ClassOf<UITexture>()));
            w->Construct();
            w->ownerPanel = panel;
            w->depthValue = depth;
            g_Colliders.push_back(Add(n, script::ClassOf<ZazavEngine::BoxCollider>()));
        }

        for (int i = 0; i < kTweens; ++i)
        {
            auto* go = script::New<ZazavEngine::GameObject>();
            Attach(go, "Tweened");
            auto* t = static_cast<TweenPosition*>(Add(NodeOf(go), script::ClassOf<TweenPosition>()));
            t->Construct();
            t->from = {0, 0, 0};
            t->to = {100, 50, float(i)};
            // Ping-pong keeps the tweens running however many iterations the library asks for.
            t->style = TweenStyle::PingPong;
            t->ignoreTimeScale = false;
            // Durations run from 1.0 to 1.6 in seven steps, so the tweens do not all turn in the
            // same frame; i = 8 gives 1.1.
            t->duration = 1.0f + float(i % 7) * 0.1f;
            t->Start();
            tweens.push_back(t);
        }
    }
};
// The static is built on the first call and reused afterwards, so the runtime is initialized once.
// Benchmarks call this before their loop, which keeps the setup out of the timing.
World& TheWorld()
{
    static World world;
    return world;
}

void BM_CastRayByDepthThroughStackedColliders(benchmark::State& state)
{
    TheWorld();
    RaycastHit hit{};
    // Read after the world exists, so its allocations are left out. The library may run the
    // function several times, and the difference gives each run its own count.
    const long before = g_Allocations.load();
    for (auto _ : state)
    {
        ++g_Frame; // alphas are worked out again each frame
        benchmark::DoNotOptimize(UICamera::CastRay({100, 500, 0}, hit));
    }
    state.counters["allocations/cast"] =
        benchmark::Counter(double(g_Allocations.load() - before) / double(state.iterations()));
    state.counters["hit depth"] = double(KiteTools::CalculateRaycastDepth(UICamera::pointedObject));
}
BENCHMARK(BM_CastRayByDepthThroughStackedColliders);

// Casts from the same point with the same fakes, a length of 1000 - 0.3 = 999.7 and the full mask,
// but does no sorting by depth and no clip test. The difference from the benchmark above is the
// toolkit's share.
void BM_RaycastAllOnTheSameRay(benchmark::State& state)
{
    World& w = TheWorld();
    ZazavEngine::Camera* cam = w.camera->renderCamera();
    const long before = g_Allocations.load();
    for (auto _ : state)
    {
        const ZazavEngine::Ray ray = cam->ScreenPointToRay({100, 500, 0});
        auto hits = ZazavEngine::Physics::RaycastAll(ray, cam->get_farClipPlane() - cam->get_nearClipPlane(),
                                                     cam->get_cullingMask(),
                                                     ZazavEngine::QueryTriggerInteraction::UseGlobal);
        benchmark::DoNotOptimize(hits.Length());
    }
    state.counters["allocations/cast"] =
        benchmark::Counter(double(g_Allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_RaycastAllOnTheSameRay);

void BM_ThousandTweensAFrame(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
    {
        // Both clocks move before the updates, so every tween sees one frame of 1/60 s. Time and
        // tween state carry over from one run of the benchmark to the next.
        g_Time += g_Delta;
        g_RealTime += g_Delta;
        for (TweenPosition* t : w.tweens)
            t->Update();
    }
}
BENCHMARK(BM_ThousandTweensAFrame);

// The same ping-pong factors and lerps, written through the same transforms.
void BM_ThousandInterpolationsAFrame(benchmark::State& state)
{
    World& w = TheWorld();
    std::vector<float> factors(kTweens, 0.0f), steps(kTweens);
    std::vector<ZazavEngine::Transform*> transforms;
    for (int i = 0; i < kTweens; ++i)
    {
        // Factor per second: a duration of 1.0 advances by 1/60 a frame, one of 1.6 by 1/96.
        steps[size_t(i)] = 1.0f / w.tweens[size_t(i)]->duration;
        transforms.push_back(w.tweens[size_t(i)]->get_transform());
    }
    float direction = 1.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kTweens; ++i)
        {
            float& f = factors[size_t(i)];
            f += direction * steps[size_t(i)] * g_Delta;
            // A step can overshoot an end, so the factor is brought back into 0 to 1 before it is
            // used.
            if (f > 1.0f || f < 0.0f)
                f = std::fmin(std::fmax(f, 0.0f), 1.0f);
            const Vector3 to = w.tweens[size_t(i)]->to;
            // The tweens start from the origin, so the interpolation reduces to the target times
            // the factor.
            transforms[size_t(i)]->set_localPosition(Vector3{to.x * f, to.y * f, to.z * f});
        }
        // One direction serves all factors. Entry 0 has the shortest duration and reaches an end
        // first, and its turn takes the others with it; one with duration 1.6 has then got to
        // about 0.625.
        if (factors[0] >= 1.0f || factors[0] <= 0.0f)
            direction = -direction;
    }
}
BENCHMARK(BM_ThousandInterpolationsAFrame);
} // namespace

