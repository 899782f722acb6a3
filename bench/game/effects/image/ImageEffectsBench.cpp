// A 1024 x 768 frame of each camera post effect on a started script runtime,
// against one plain Graphics.Blit of that size. The engine answers quietly
// (blits, properties and temporaries are counted, not drawn), so "ratio" is
// the effect's own per-frame work over the blit call's; "allocs" the heap
// allocations per frame after the first.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Graphics.h"
#include "game/effects/image/AntialiasingEffect.h"
#include "game/effects/image/CreaseEffect.h"
#include "game/effects/image/CurvesColorCorrectionEffect.h"
#include "game/effects/image/LookupTexture2DEffect.h"
#include "game/effects/image/LookupTexture3DEffect.h"
#include "game/effects/image/UnsharpMaskEffect.h"
#include "game/image/GameImage.h"
#include "tests/game/effects/image/RecordingImageEngine.h"

namespace
{
// Measures the script-side cost of a frame for each post effect, with the engine's drawing calls
// replaced by stubs that do next to nothing. Bench starts the shared runtime, adds the effect to
// the one camera and lets a callback assign its shaders; RunFrames then warms it up, counts
// allocations over the timed frames and takes the ratio to a plain blit. The order is fixed, since
// the first frame needs the shaders and the count must start after it. This counter is raised by
// the malloc wrappers below, and it is atomic because any thread may allocate.
std::atomic<int64_t> g_Allocations{0};
}
// These names follow the linker's --wrap option: references to malloc are sent to __wrap_malloc,
// and __real_malloc reaches the C library's function. The program must be linked with that option
// for all three functions, or the __real_ names stay undefined. Calls made inside shared libraries
// are not redirected and so not counted.
extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* p, size_t size);
// Relaxed order is enough, as only the total is read and no other data is published through it.
// Nothing in here may allocate through malloc, or it would call itself.
extern "C" void* __wrap_malloc(size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size);
}
extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_calloc(count, size);
}
// Counted as one allocation whether the block grows, shrinks or moves. Since free is not wrapped,
// the total only rises: it tells how often memory was asked for, not how much is still held.
extern "C" void* __wrap_realloc(void* p, size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_realloc(p, size);
}

namespace
{
using namespace zz::game;
using E = game_test::RecordingImageEngine;
using Scene = game_test::FakeUnitScene;
using ZazavEngine::RenderTexture;

// The quiet engine: a few render textures made up front serve every
// temporary; calls are counted.
int64_t g_Calls = 0;
// Empty until StartRuntime fills it; a temporary requested earlier would be null.
RenderTexture* g_Pool[4] = {};
int g_Next = 0;
// The baseline's blit ends up here too, so both sides of the ratio pay the same small price for
// the engine's part of a plain blit.
void Blit(ZazavEngine::Object*, ZazavEngine::Object*)
{
    ++g_Calls;
}
void BlitMaterial(ZazavEngine::Object*, ZazavEngine::Object*, ZazavEngine::Object*, int32_t, int32_t)
{
    ++g_Calls;
}
void SetFloat(ZazavEngine::Material*, int32_t, float)
{
    ++g_Calls;
}
void SetColor(ZazavEngine::Material*, int32_t, ZazavEngine::Color*)
{
    ++g_Calls;
}
void SetTexture(ZazavEngine::Material*, int32_t, ZazavEngine::Texture*)
{
    ++g_Calls;
}
void SetAniso(ZazavEngine::Texture*, int32_t)
{
    ++g_Calls;
}
void SetWrap(ZazavEngine::Texture*, int32_t)
{
    ++g_Calls;
}
// Hands out the four textures in turn, 0, 1, 2, 3 and 0 again, whatever size or format is asked
// for. An effect holding more than four at once gets one of them twice, which does no harm here
// because nothing is drawn into them.
RenderTexture* Temporary(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return g_Pool[g_Next++ % 4];
}
// Nothing is given back or freed; the textures stay in the pool for the next requests.
void Release(RenderTexture*)
{
    ++g_Calls;
}

// Passed to the image engine at install; as a static it holds its roots until the process ends.
std::vector<script::Rooted<script::Object>>& Roots()
{
    static std::vector<script::Rooted<script::Object>> roots;
    return roots;
}

// The camera and both frame textures are null until StartRuntime has run, and are then shared by
// all benchmarks.
ZazavEngine::GameObject* g_Camera = nullptr;
RenderTexture* g_Source = nullptr;
RenderTexture* g_Destination = nullptr;

void StartRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    E::Install(&Roots());
    using script::AddInternalCall;
    // Registered after E::Install, so these stubs have the last word for the calls they name. Each
    // string has to match the engine's own signature exactly, because the call is looked up by
    // that text.
    AddInternalCall("ZazavEngine.Graphics::Blit(ZazavEngine.Texture,ZazavEngine.RenderTexture)", &Blit);
    AddInternalCall("ZazavEngine.Graphics::Internal_BlitMaterial(ZazavEngine.Texture,ZazavEngine.RenderTexture,"
                    "ZazavEngine.Material,System.Int32,System.Boolean)",
                    &BlitMaterial);
    AddInternalCall("ZazavEngine.Material::SetFloat(System.Int32,System.Single)", &SetFloat);
    AddInternalCall("ZazavEngine.Material::INTERNAL_CALL_SetColor(ZazavEngine.Material,System.Int32,"
                    "ZazavEngine.Color&)",
                    &SetColor);
    AddInternalCall("ZazavEngine.Material::SetTexture(System.Int32,ZazavEngine.Texture)", &SetTexture);
    AddInternalCall("ZazavEngine.Texture::set_anisoLevel(System.Int32)", &SetAniso);
    AddInternalCall("ZazavEngine.Texture::set_wrapMode(ZazavEngine.TextureWrapMode)", &SetWrap);
    AddInternalCall("ZazavEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,"
                    "ZazavEngine.RenderTextureFormat,ZazavEngine.RenderTextureReadWrite,System.Int32)",
                    &Temporary);
    AddInternalCall("ZazavEngine.RenderTexture::ReleaseTemporary(ZazavEngine.RenderTexture)", &Release);
    // Created ahead of time so that no frame pays for making a texture. They have half the frame's
    // width and height.
    for (RenderTexture*& t : g_Pool)
        t = E::NewRenderTexture("pool", 512, 384);
    g_Camera = Scene::NewObject("Camera");
    Scene::Add<ZazavEngine::Camera>(g_Camera);
    g_Source = E::NewRenderTexture("src", 1024, 768);
    g_Destination = E::NewRenderTexture("dst", 1024, 768);
}

// Reports three counters beside the time. The frame callable must be repeatable without further
// setup, since it runs twice for warm-up, then in the timed loop, then in batches of 200 for the
// ratio.
template <class Effect, class Frame> void RunFrames(benchmark::State& state, Effect* effect, Frame frame)
{
    frame(); // the first frame makes materials and tables
    frame();
    const int64_t before = g_Allocations.load();
    int64_t frames = 0;
    for (auto _ : state)
    {
        frame();
        ++frames;
    }
    // Taken before PairedRatio, so allocations made there are not charged to the frames. Ten
    // allocations over five frames would be reported as 2.
    const int64_t allocs = g_Allocations.load() - before;
    const double ratio = PairedRatio(
        [&]
        {
            for (int i = 0; i < 200; ++i)
                frame();
        },
        [&]
        {
            // The same number of blits as frames on the other side, so the batch ratio is also the
            // ratio of one frame to one blit.
            for (int i = 0; i < 200; ++i)
                ZazavEngine::Graphics::Blit(g_Source, g_Destination);
        },
        51);
    state.counters["allocs"] = frames > 0 ? double(allocs) / double(frames) : 0.0;
    state.counters["ratio"] = ratio;
    // Reported so that figures from an effect that marks itself unsupported are not taken for its
    // normal cost.
    state.counters["supported"] = effect->effectSupported ? 1 : 0;
}

// Every call adds another component to the same camera. Earlier ones do not disturb the figures,
// because the frame calls OnRenderImage on the new component directly. The effect type has to be
// named by the caller: it cannot be deduced from a lambda, which turns into the function pointer
// only once the type is known.
template <class Effect> void Bench(benchmark::State& state, void (*setUp)(Effect*))
{
    StartRuntime();
    auto* effect = Scene::Add<Effect>(g_Camera);
    setUp(effect);
    RunFrames(state, effect, [&] { effect->OnRenderImage(g_Source, g_Destination); });
}

void BM_Antialiasing(benchmark::State& state)
{
    Bench<AntialiasingEffect>(state,
                              [](AntialiasingEffect* fx)
                              {
                                  // Fills all seven slots, 0 to 6, through the returned pointer,
                                  // so whichever technique is chosen has a shader; the one
                                  // measured is 6, the last.
                                  for (int32_t t = 0; t < 7; ++t)
                                      *fx->ShaderSlot(t) = E::NewShader("aa", true, 3);
                                  fx->technique = int32_t(6);
                              });
}
BENCHMARK(BM_Antialiasing);

void BM_Curves(benchmark::State& state)
{
    Bench<CurvesColorCorrectionEffect>(state,
                                       [](CurvesColorCorrectionEffect* fx)
                                       {
                                           fx->simpleCurvesShader = E::NewShader("simple");
                                           fx->depthCurvesShader = E::NewShader("depth");
                                           fx->selectiveShader = E::NewShader("selective");
                                           // One straight-line curve serves all three channels. It
                                           // maps 0.25 to 0.25, so the colours are left alone and
                                           // only the work of handling the curves is measured.
                                           fx->redCurve = fx->greenCurve = fx->blueCurve =
                                               E::NewCurve([](float t) { return t; });
                                           fx->selectiveEnabled = true;
                                       });
}
BENCHMARK(BM_Curves);

// Only the shader is given, so the figures are for the effect without a lookup texture assigned
// here.
void BM_Lookup3D(benchmark::State& state)
{
    Bench<LookupTexture3DEffect>(state, [](LookupTexture3DEffect* fx) { fx->shader = E::NewShader("lookup3d"); });
}
BENCHMARK(BM_Lookup3D);

void BM_Lookup2D(benchmark::State& state)
{
    Bench<LookupTexture2DEffect>(state,
                                 [](LookupTexture2DEffect* fx)
                                 {
                                     fx->shader = E::NewShader("lookup2d");
                                     // The lookup is set explicitly to null, so this measures the
                                     // effect with no texture of the caller's and a blend of 0.5.
                                     fx->SetLookup(nullptr);
                                     fx->SetBlend(0.5f);
                                 });
}
BENCHMARK(BM_Lookup2D);

// Settings other than the shaders keep the component's defaults, so changing a default in the
// effect also changes this figure.
void BM_UnsharpMask(benchmark::State& state)
{
    Bench<UnsharpMaskEffect>(state,
                             [](UnsharpMaskEffect* fx)
                             {
                                 fx->blurShader = E::NewShader("blur");
                                 fx->compositeShader = E::NewShader("composite");
                             });
}
BENCHMARK(BM_UnsharpMask);

// Three shaders are needed here, and they must be in place before the warm-up frames in RunFrames.
void BM_Crease(benchmark::State& state)
{
    Bench<CreaseEffect>(state,
                        [](CreaseEffect* fx)
                        {
                            fx->blurShader = E::NewShader("blur");
                            fx->depthFetchShader = E::NewShader("fetch");
                            fx->applyShader = E::NewShader("apply");
                            fx->softness = 2;
                        });
}
BENCHMARK(BM_Crease);

// The baseline alone: one plain blit of the frame's size.
void BM_PlainBlit(benchmark::State& state)
{
    StartRuntime();
    // The same call as the ratio's baseline. Its time multiplied by an effect's ratio comes near
    // that effect's frame time: 20 ns and a ratio of 5 mean about 100 ns.
    for (auto _ : state)
        ZazavEngine::Graphics::Blit(g_Source, g_Destination);
}
BENCHMARK(BM_PlainBlit);
} // namespace
