// Lightmap index shifts and GI scene-mapping merges against baselines in the
// same binary: the additive-load raise and the unload shift over 10,000
// renderers against a plain loop over the same index fields, and appending
// then removing a 1,000-system scene mapping against rebuilding the mapping
// from its parts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Renderers/EnlightenSceneMapping.h"
#include "Runtime/Renderers/LightmapSettings.h"

namespace
{
// Times the shifting of lightmap indices and the joining of two scene mappings, each beside a
// handwritten equivalent. The index benchmarks start from the array of MakeRenderers, which the
// library calls reach through pointers and the plain loop walks directly. The mapping benchmarks
// join two results of MakeMapping. Systems, renderers and atlases refer to each other by position,
// so whatever is appended must have its references moved past the entries already there.
const int kRenderers = 10000;

// Static indices run from 0 to 39 and realtime ones from 0 to 29, with 0xFFFF standing for no
// lightmap. Renderer 35 gets 35 and 5, renderer 8 gets 8 and 0xFFFF, and multiples of 16 have
// neither.
std::vector<RendererLightmapIndices> MakeRenderers()
{
    std::vector<RendererLightmapIndices> renderers(kRenderers);
    for (int i = 0; i < kRenderers; ++i)
    {
        // Mostly lit, a few without lightmaps.
        renderers[size_t(i)].staticIndex = i % 16 == 0 ? 0xFFFF : uint16_t(i % 40);
        renderers[size_t(i)].realtimeIndex = i % 8 == 0 ? 0xFFFF : uint16_t(i % 30);
    }
    return renderers;
}

// The pointers hold only while the vector keeps its storage. The callers therefore overwrite
// elements in place and never resize it.
std::vector<RendererLightmapIndices*> PointersTo(std::vector<RendererLightmapIndices>& renderers)
{
    std::vector<RendererLightmapIndices*> out;
    for (RendererLightmapIndices& r : renderers)
        out.push_back(&r);
    return out;
}

void BM_RaiseLoadedLightmapIndices(benchmark::State& state)
{
    const std::vector<RendererLightmapIndices> pristine = MakeRenderers();
    std::vector<RendererLightmapIndices> renderers = pristine;
    const std::vector<RendererLightmapIndices*> pointers = PointersTo(renderers);
    for (auto _ : state)
    {
        // Each load starts from the stored indices, as the baseline does.
        std::copy(pristine.begin(), pristine.end(), renderers.begin());
        // The offsets 5 and 7 are those the plain loop adds to the static and realtime index.
        // Without the copy above they would pile up: a static index of 39 would reach 0xFFFE after
        // about 13,100 iterations.
        RaiseLoadedLightmapIndices(pointers, 5, 7, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}
BENCHMARK(BM_RaiseLoadedLightmapIndices);

void BM_UnloadLightmapIndexShift(benchmark::State& state)
{
    std::vector<RendererLightmapIndices> renderers = MakeRenderers();
    const std::vector<RendererLightmapIndices*> pointers = PointersTo(renderers);
    // The two shifts are opposite, -3 and then +3, so an index moved by both ends where it began.
    // That keeps the values from drifting over the iterations without a reset inside the timed
    // loop.
    LightmapIndexShift down{true, 20, -3};
    LightmapIndexShift up{true, 17, 3};
    for (auto _ : state)
    {
        ApplyLightmapIndexShift(pointers, down, false);
        ApplyLightmapIndexShift(pointers, down, true);
        ApplyLightmapIndexShift(pointers, up, false);
        ApplyLightmapIndexShift(pointers, up, true);
        benchmark::ClobberMemory();
    }
    // Four calls per iteration each go over the whole list, hence the factor: 40,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers * 4);
}
BENCHMARK(BM_UnloadLightmapIndexShift);

// The same fields, the same rule, in one array with no indirection.
void BM_Baseline_PlainIndexLoop(benchmark::State& state)
{
    const std::vector<RendererLightmapIndices> pristine = MakeRenderers();
    std::vector<RendererLightmapIndices> renderers = pristine;
    for (auto _ : state)
    {
        std::copy(pristine.begin(), pristine.end(), renderers.begin());
        for (RendererLightmapIndices& r : renderers)
        {
            // Leaves 0xFFFE and 0xFFFF alone. Adding 5 to 0xFFFF would wrap to 4 in 16 bits and
            // turn a renderer without a lightmap into one that uses lightmap 4; an ordinary 39
            // becomes 44.
            if (r.staticIndex < 0xFFFE)
                r.staticIndex = uint16_t(r.staticIndex + 5);
            if (r.realtimeIndex < 0xFFFE)
                r.realtimeIndex = uint16_t(r.realtimeIndex + 7);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}
BENCHMARK(BM_Baseline_PlainIndexLoop);

// Makes two renderers per system and eight systems per atlas. For 1,000 systems that is 2,000
// renderers and 125 atlases; system 9 has renderers 18 and 19 and lies in atlas 1. Renderer ids
// count up from firstId.
EnlightenSceneMapping MakeMapping(int systems, int32_t firstId)
{
    EnlightenSceneMapping m;
    for (int s = 0; s < systems; ++s)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = uint32_t(s * 2);
        system.rendererSize = 2;
        system.atlasIndex = s / 8;
        // The low and high byte of the number keep the hashes distinct up to 65,536 systems:
        // system 300 gives 44 and 1.
        system.inputSystemHash.bytes[0] = uint8_t(s);
        system.inputSystemHash.bytes[1] = uint8_t(s >> 8);
        m.GetSystems().push_back(system);
        for (int r = 0; r < 2; ++r)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer = PPtr<Object>(firstId + s * 2 + r);
            renderer.systemId = s;
            m.GetRenderers().push_back(renderer);
        }
    }
    // The division rounds down, so systems should be a multiple of 8; with 12, systems 8 to 11
    // would name an atlas 1 that is not added.
    for (int a = 0; a < systems / 8; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.firstSystemId = a * 8;
        m.GetSystemAtlases().push_back(atlas);
    }
    // The lists were filled directly, so the lookup is built only now that they are complete.
    m.RebuildLookup();
    return m;
}

void BM_AppendThenRemoveSceneMapping(benchmark::State& state)
{
    const EnlightenSceneMapping base = MakeMapping(1000, 1);
    // Renderer ids 100000 to 101999 do not overlap the 1 to 2000 of the base mapping.
    const EnlightenSceneMapping other = MakeMapping(1000, 100000);
    EnlightenSceneMapping merged;
    // The base goes in before timing starts. The same merged mapping is then used throughout, so
    // each append works on what the previous removal left.
    merged.AppendSceneMapping(1, base);
    for (auto _ : state)
    {
        merged.AppendSceneMapping(2, other);
        merged.RemoveSceneRange(1);
        benchmark::DoNotOptimize(merged.GetRenderers().data());
    }
}
BENCHMARK(BM_AppendThenRemoveSceneMapping)->Unit(benchmark::kMicrosecond);

// Building the merged mapping from both parts, then the remaining one from
// its own part.
void BM_Baseline_RebuildMappingFromParts(benchmark::State& state)
{
    const EnlightenSceneMapping base = MakeMapping(1000, 1);
    const EnlightenSceneMapping other = MakeMapping(1000, 100000);
    for (auto _ : state)
    {
        EnlightenSceneMapping merged;
        merged.GetRenderers() = base.GetRenderers();
        merged.GetSystems() = base.GetSystems();
        merged.GetSystemAtlases() = base.GetSystemAtlases();
        // Sizes are taken before anything is appended: 2,000 renderers, 1,000 systems and 125
        // atlases. The other mapping's system 0 thus gets renderer index 2000 and atlas 125, and
        // its renderers get system 1000.
        const uint32_t r = uint32_t(merged.GetRenderers().size());
        const int32_t s = int32_t(merged.GetSystems().size());
        const int32_t a = int32_t(merged.GetSystemAtlases().size());
        // Each loop takes its element by value, because the reference is shifted in the copy and
        // the source mapping must stay as it is for the next iteration.
        for (EnlightenRendererInformation info : other.GetRenderers())
        {
            info.systemId += s;
            merged.GetRenderers().push_back(info);
        }
        for (EnlightenSystemInformation info : other.GetSystems())
        {
            info.rendererIndex += r;
            info.atlasIndex += a;
            merged.GetSystems().push_back(info);
        }
        for (EnlightenSystemAtlasInformation info : other.GetSystemAtlases())
        {
            info.firstSystemId += s;
            merged.GetSystemAtlases().push_back(info);
        }
        merged.RebuildLookup();
        // Stands for the state after removal. The base was first in the merged mapping, so its
        // references need no shifting.
        EnlightenSceneMapping remaining;
        remaining.GetRenderers() = base.GetRenderers();
        remaining.GetSystems() = base.GetSystems();
        remaining.GetSystemAtlases() = base.GetSystemAtlases();
        remaining.RebuildLookup();
        benchmark::DoNotOptimize(merged.GetRenderers().data());
        benchmark::DoNotOptimize(remaining.GetRenderers().data());
    }
}
BENCHMARK(BM_Baseline_RebuildMappingFromParts)->Unit(benchmark::kMicrosecond);
} // namespace
