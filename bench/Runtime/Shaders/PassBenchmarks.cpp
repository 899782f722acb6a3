// Variant choice: a warm lookup in a program's variant cache against scoring
// all 64 variants of the program cold. Pass application on the null device
// against the same device calls made directly.

#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace ShaderLab;

namespace
{
// Holds one pass with a 64-variant program on stage 1 and a single-variant program on stage 2. The
// device is a member because the setters take its address.
struct World
{
    NullGfxDevice device;
    Program* program = nullptr;
    Pass* pass = nullptr;
    ShaderKeywordMask requested;

    World()
    {
        FastPropertyName::InitializeRegistry();
        ShaderLab::Initialize();
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        // 64 variants over six keywords: every combination.
        ShaderKeyword keywords[6];
        for (int i = 0; i < 6; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "BENCH_KW_%d", i);
            keywords[i] = ShaderKeywordRegistry::GetOrCreate(name);
        }
        program = CreateProgram(1);
        const uint8_t code[] = {1};
        // The six bits of v choose the keywords, so v = 0 enables none and v = 63 enables all. For
        // example, v = 18 is 16 + 2 and enables keywords 4 and 1.
        for (int v = 0; v < 64; ++v)
        {
            ShaderKeywordMask mask;
            for (int i = 0; i < 6; ++i)
                if (v & (1 << i))
                    mask.Enable(keywords[i]);
            program->AddSubProgram(new SubProgram("Bench", 0, code, 1, nullptr, mask));
        }
        // Keywords 1 and 4 are exactly the set of the variant added at v = 18, so the request has
        // one perfect match among the 64.
        requested.Enable(keywords[1]);
        requested.Enable(keywords[4]);

        pass = CreatePass();
        pass->state.SetProgram(1, program);
        Program* fragment = CreateProgram(2);
        fragment->AddSubProgram(new SubProgram("Bench", 0, code, 1, nullptr, ShaderKeywordMask()));
        pass->state.SetProgram(2, fragment);
        // The pass state keeps the program from here on, so the creation reference is dropped. The
        // 64-variant program keeps its own, since the benchmarks go on using it through the
        // member.
        fragment->ReleaseReference();
        // Adds the entry for state key 0, the key BM_ApplyPassNullDevice passes and the entry
        // BM_DirectDeviceCalls reads from stateCache.
        pass->state.AddStateKey(0, nullptr, nullptr);
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_VariantLookupWarm(benchmark::State& state)
{
    World& w = GetWorld();
    int status = 0;
    // Looks the mask up once before timing, so every lookup in the loop finds its answer in the
    // variant cache.
    w.program->FindSubProgram(w.requested, nullptr, status);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.program->FindSubProgram(w.requested, nullptr, status));
}
BENCHMARK(BM_VariantLookupWarm);

void BM_VariantScoringCold64(benchmark::State& state)
{
    World& w = GetWorld();
    // Calls the scoring directly instead of going through FindSubProgram, so each pass weighs all
    // the variants again.
    for (auto _ : state)
        benchmark::DoNotOptimize(w.program->FindBestSubProgramIndex(w.requested));
}
BENCHMARK(BM_VariantScoringCold64);

void BM_ApplyPassNullDevice(benchmark::State& state)
{
    World& w = GetWorld();
    ShaderPassContext context;
    // The context carries the same keywords as the lookup benchmarks, so the pass chooses the same
    // variant on stage 1.
    context.keywords = w.requested;
    SubProgram* out[kShaderTypeCount];
    for (auto _ : state)
        benchmark::DoNotOptimize(w.pass->ApplyPass(0, nullptr, context, nullptr, 0, nullptr, out));
}
BENCHMARK(BM_ApplyPassNullDevice);

// The device calls one pass application makes, with the programs and states
// already at hand.
void BM_DirectDeviceCalls(benchmark::State& state)
{
    World& w = GetWorld();
    GfxDevice& device = w.device;
    int status = 0;
    // Resolved before the loop, so choosing the variant is not part of the measured calls.
    SubProgram* vertex = w.program->FindSubProgram(w.requested, nullptr, status);
    GpuProgram* programs[kShaderTypeCount] = {};
    GpuProgramParamSet* params[kShaderTypeCount] = {};
    // Only stage 1 gets a parameter set; the other entries of both arrays stay null.
    params[1] = &vertex->GetParams();
    // A reference into the state cache, valid throughout because the loop adds no state keys.
    const DeviceStates& states = w.pass->state.stateCache[0];
    for (auto _ : state)
    {
        device.RecordSetPassCall();
        device.SetShadersMainThread(programs, params, nullptr);
        device.SetBlendState(states.blend);
        device.SetDepthState(states.depth);
        device.SetRasterState(states.raster);
        device.SetStencilState(states.stencil, 0);
        // Makes the compiler assume that the memory the device wrote is read, so the stores of one
        // pass are not merged into the next.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectDeviceCalls);
} // namespace
