// One camera pass of the terrain's tree renderer over 10,000 mesh trees on
// a 100 x 100 grid of a 1000 x 1000 terrain (the billboard node walk, the
// near trees' per-tree properties, the far list's sort), against a loop of
// the same squared horizontal distance tests over the instances.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/TerrainTreeRenderer.h"
#include "Runtime/Terrain/TreeStore.h"

namespace
{
const Vector3f kSize(1000, 50, 1000);
const Vector3f kOrigin(0, 0, 0);
// Live allocations over every allocator of the engine: a change between two
// reads means the code between kept memory.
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

const float kTreeDistance = 400, kBillboardDistance = 50, kFade = 5;

void FillStore(TreeStore& store)
{
    store.m_Records.resize(1);
    TreePrototypeRecord& r = store.m_Records[0];
    r.kind = kTreePrototypeMesh;
    r.centre = Vector3f(0, 2, 0);
    r.extents = Vector3f(1, 2, 1);
    r.bendFactor = 1;
    for (int z = 0; z < 100; ++z)
        for (int x = 0; x < 100; ++x)
        {
            TreeInstance t;
            t.position = Vector3f((float(x) + 0.5f) / 100.0f, 0, (float(z) + 0.5f) / 100.0f);
            t.widthScale = t.heightScale = 1;
            t.color = t.lightmapColor = ColorRGBA32(255, 255, 255, 255);
            store.m_TreeInstances.push_back(t);
        }
}

void BM_PrepareForCamera(benchmark::State& state)
{
    if (!FastPropertyName::IsRegistryCreated())
        FastPropertyName::InitializeRegistry();
    TreeStore store;
    FillStore(store);
    {
        TerrainTreeRenderer renderer(store, kOrigin, kSize);
        TreeCamera view;
        view.position = Vector3f(500, 30, 500);
        // Warm: the near trees' sheets and the lists' capacity exist (the
        // second pass sizes the copy of the first pass's used nodes).
        for (int pass = 0; pass < 2; ++pass)
            renderer.PrepareForCamera(nullptr, view, 0, kTreeDistance, kBillboardDistance, kFade, nullptr);
        const int64_t before = LiveAllocations();
        for (auto _ : state)
        {
            renderer.PrepareForCamera(nullptr, view, 0, kTreeDistance, kBillboardDistance, kFade, nullptr);
            benchmark::DoNotOptimize(renderer.GetNearInstances().data());
        }
        state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
        state.counters["near"] = double(renderer.GetNearInstances().size());
        state.counters["billboards"] = double(renderer.GetIndividualBillboards().size());
    }
    store.m_Records.clear();
    state.SetItemsProcessed(state.iterations() * int64_t(store.m_TreeInstances.size()));
}
BENCHMARK(BM_PrepareForCamera);

void BM_BaselineDistanceLoop(benchmark::State& state)
{
    TreeStore store;
    FillStore(store);
    const Vector3f c(500, 30, 500);
    const float m = (kBillboardDistance + kFade) * (kBillboardDistance + kFade), t = kTreeDistance * kTreeDistance;
    std::vector<uint64_t> near, far;
    near.reserve(store.m_TreeInstances.size());
    far.reserve(store.m_TreeInstances.size());
    for (auto _ : state)
    {
        near.clear();
        far.clear();
        for (size_t i = 0; i < store.m_TreeInstances.size(); ++i)
        {
            TreeInstance& tree = store.m_TreeInstances[i];
            const float x = tree.position.x * kSize.x + kOrigin.x, z = tree.position.z * kSize.z + kOrigin.z;
            const float d = (x - c.x) * (x - c.x) + (z - c.z) * (z - c.z);
            tree.squaredDistance = d;
            if (d >= t)
                continue;
            (d >= m ? far : near).push_back(i);
        }
        benchmark::DoNotOptimize(near.data());
        benchmark::DoNotOptimize(far.data());
    }
    store.m_Records.clear();
    state.SetItemsProcessed(state.iterations() * int64_t(store.m_TreeInstances.size()));
}
BENCHMARK(BM_BaselineDistanceLoop);
} // namespace
