// The forward loop's sort of 10,000 pass entries by the opaque order,
// against std::sort on the same entries and comparator; and the scheduled
// opaque sort, once fresh and once on a frame like the last one (the
// camera's kept order checked instead of sorting).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/RenderLoops/RenderObjectSorting.h"
#include "Runtime/Renderers/RenderNode.h"

namespace
{
const int kEntries = 10000;

struct Scene
{
    std::vector<RenderNode> nodes;
    std::vector<RenderObjectRecord> records;
    std::vector<ForwardPassEntry> entries;
    RenderSortContext context;

    Scene()
    {
        nodes.resize(kEntries);
        records.resize(kEntries);
        std::memset(static_cast<void*>(nodes.data()), 0, sizeof(RenderNode) * nodes.size());
        std::memset(static_cast<void*>(records.data()), 0, sizeof(RenderObjectRecord) * records.size());
        std::mt19937 random(62);
        for (int i = 0; i < kEntries; ++i)
        {
            RenderObjectRecord& r = records[size_t(i)];
            r.nodeIndex = uint32_t(i);
            r.renderQueue = int16_t(2000 + int(random() % 3u) * 50);
            r.sortDistance = -float(random() % 100000u) / 10.0f;
            r.materialSortKey = random() % 10u;
            nodes[size_t(i)].lightmapIndex = uint16_t(0xFFFF);
            entries.push_back(ForwardPassEntry{nullptr, uint32_t(i), kPassEntryFirstPass});
        }
        context.records = records.data();
        context.nodes = nodes.data();
        context.frontToBack = true;
    }
};

void BM_SortRenderObjects(benchmark::State& state)
{
    Scene scene;
    std::vector<ForwardPassEntry> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = scene.entries;
        state.ResumeTiming();
        SortRenderObjects(work.data(), work.data() + work.size(), ForwardOpaqueOrder{&scene.context});
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_SortRenderObjects);

void BM_StdSortBaseline(benchmark::State& state)
{
    Scene scene;
    std::vector<ForwardPassEntry> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = scene.entries;
        state.ResumeTiming();
        std::sort(work.begin(), work.end(), ForwardOpaqueOrder{&scene.context});
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_StdSortBaseline);

void ScheduledOpaqueSort(benchmark::State& state, bool coherent)
{
    Scene scene;
    ForwardSortHistory history;
    scene.context.history = coherent ? &history : nullptr;
    std::vector<ForwardPassEntry> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = scene.entries;
        state.ResumeTiming();
        JobFence fence, none;
        ScheduleForwardSort(fence, none, work.data(), int(work.size()), scene.context, true);
        SyncJobFence(fence);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

void BM_ScheduledOpaqueSortFresh(benchmark::State& state)
{
    ScheduledOpaqueSort(state, false);
}
BENCHMARK(BM_ScheduledOpaqueSortFresh);

void BM_ScheduledOpaqueSortCoherent(benchmark::State& state)
{
    ScheduledOpaqueSort(state, true);
}
BENCHMARK(BM_ScheduledOpaqueSortCoherent);
} // namespace
