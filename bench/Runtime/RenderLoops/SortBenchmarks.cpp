// The forward loop's sort of 10,000 pass entries by the opaque order,
// against std::sort on the same entries and comparator; and the scheduled
// opaque sort fresh, on a frame like the last one (the camera's kept order
// checked instead of sorting) and with the camera moving a little each
// frame (the kept order mended).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Math/Vector3.h"
#include "Runtime/RenderLoops/RenderObjectSorting.h"
#include "Runtime/Renderers/RenderNode.h"

namespace
{
// Times several ways of putting the same pass entries into opaque order. Scene builds the entries,
// the records and nodes they are compared by, and a context pointing at both; its fixed seed gives
// the benchmarks equal input. The unsorted entries are copied back, untimed, before each sort.
// ScheduledOpaqueSort runs the sort as a job and can hand it a history that lives across the
// iterations, and it can move the camera between them.
const int kEntries = 10000;

// The context holds raw pointers into the vectors beside it. Resizing nodes or records would leave
// them dangling, and a copied Scene would still point into the original.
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
        // Zeroes the fields that are not set below, so that they are equal in all elements and
        // cannot influence the order.
        std::memset(static_cast<void*>(nodes.data()), 0, sizeof(RenderNode) * nodes.size());
        std::memset(static_cast<void*>(records.data()), 0, sizeof(RenderObjectRecord) * records.size());
        std::mt19937 random(62);
        for (int i = 0; i < kEntries; ++i)
        {
            RenderObjectRecord& r = records[size_t(i)];
            r.nodeIndex = uint32_t(i);
            // Spreads the entries over the queues 2000, 2050 and 2100, distances from 0 down to
            // -9999.9 and ten material keys, so ties in queue and material are common.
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
        // Without this copy the second and later iterations would sort input that is already in
        // order. It reuses the vector's storage after the first time.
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

// The history starts empty on each call and then persists over that call's iterations. Without
// coherent the context gets a null history.
void ScheduledOpaqueSort(benchmark::State& state, bool coherent, bool moving = false)
{
    Scene scene;
    ForwardSortHistory history;
    scene.context.history = coherent ? &history : nullptr;
    // Objects on a 100 x 100 grid, the camera above it sliding along.
    std::vector<Vector3f> positions;
    for (int i = 0; i < kEntries; ++i)
        positions.push_back(Vector3f(float(i % 100), 0, float(i / 100)));
    std::vector<ForwardPassEntry> work;
    int frame = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = scene.entries;
        if (moving)
        {
            // Slides x from 50.00 to 59.95 in steps of 0.05, then jumps back to 50 after 200
            // frames.
            const Vector3f camera(50.0f + 0.05f * float(frame++ % 200), 10.0f, -5.0f);
            for (int i = 0; i < kEntries; ++i)
            {
                const Vector3f d = positions[size_t(i)] - camera;
                // The negated squared distance makes nearer objects the larger values. With the
                // camera at (50, 10, -5), object 0 gets -(2500 + 100 + 25) = -2625.
                scene.records[size_t(i)].sortDistance = -Dot(d, d);
            }
        }
        state.ResumeTiming();
        // The second fence is left empty as the dependency, so the sort waits for nothing.
        JobFence fence, none;
        ScheduleForwardSort(fence, none, work.data(), int(work.size()), scene.context, true);
        // The sort must be finished before work is read here or overwritten by the next iteration.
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

// The records never change here, so after the first iteration the history meets the same frame
// again.
void BM_ScheduledOpaqueSortCoherent(benchmark::State& state)
{
    ScheduledOpaqueSort(state, true);
}
BENCHMARK(BM_ScheduledOpaqueSortCoherent);

void BM_ScheduledOpaqueSortCameraMovingFresh(benchmark::State& state)
{
    ScheduledOpaqueSort(state, false, true);
}
BENCHMARK(BM_ScheduledOpaqueSortCameraMovingFresh);

void BM_ScheduledOpaqueSortCameraMoving(benchmark::State& state)
{
    ScheduledOpaqueSort(state, true, true);
}
BENCHMARK(BM_ScheduledOpaqueSortCameraMoving);
} // namespace
