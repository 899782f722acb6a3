// One level choice of a 1025 x 1025 terrain's patch tree for a camera above
// it (PatchQuadTree::SelectLOD and its neighbour pass), against the
// baseline: the same distance-against-error test over every node box of
// the tree in one flat loop.

#include <benchmark/benchmark.h>

#include <cmath>

#include "Runtime/Math/AABB.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/PatchQuadTree.h"

namespace
{
// Compares a level-of-detail pass over a terrain's patch tree with a flat distance test over the
// same nodes. The fixture fills a heightmap, computes its errors, builds the tree on it and places
// a camera, in that order. The first benchmark selects levels and then evens out neighbours; the
// second only counts nodes beyond their error limit. Both divide by the full node count, so the
// rates are per node of the tree, visited or not.
struct CullFixture
{
    CullFixture()
    {
        map.Resize(6); // 16 * 64 + 1 = 1025
        map.m_Scale = Vector3f(1, 600, 1);
        for (int x = 0; x < map.m_Width; ++x)
            for (int z = 0; z < map.m_Height; ++z)
                map.SetSample(x, z, int16_t(16000 + 8000 * std::sin(x * 0.01f) * std::cos(z * 0.013f)));
        map.PrecomputeError(0, 0, map.m_Width, map.m_Height, false);
        tree = new PatchQuadTree(&map, Vector3f(0, 0, 0));
        camera.position = Vector3f(300, 450, 200);
        camera.nearClip = 0.3f;
        camera.fieldOfView = 60.0f;
        camera.pixelHeight = 1334.0f;
    }
    // The body runs before the members are destroyed, so the tree goes while the map it was given
    // a pointer to still exists.
    ~CullFixture() { delete tree; }
    Heightmap map;
    PatchQuadTree* tree = nullptr;
    PatchLODCamera camera;
};

CullFixture& Get()
{
    static CullFixture fixture;
    return fixture;
}

void BM_PatchTreeSelectLOD(benchmark::State& state)
{
    CullFixture& f = Get();
    for (auto _ : state)
    {
        f.tree->SelectLOD(f.camera, 0, 5.0f, 1000.0f);
        // Works on the levels just chosen, so it has to follow SelectLOD.
        f.tree->EnforceNeighbourLevels(f.tree->GetRoot());
        benchmark::DoNotOptimize(f.tree->GetRoot().state);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.tree->GetNodes().size()));
}
BENCHMARK(BM_PatchTreeSelectLOD);

void BM_BaselineDistanceErrorLoop(benchmark::State& state)
{
    CullFixture& f = Get();
    // Uses the same 5.0 as the SelectLOD call above, and is computed once because the camera does
    // not move.
    const float factor = PatchQuadTree::ComputeLODFactor(f.camera, 5.0f);
    for (auto _ : state)
    {
        int drawn = 0;
        for (const PatchNode& n : f.tree->GetNodes())
        {
            const float limit = factor * n.maxError;
            // Comparing squares avoids a square root: with a limit of 30, a node counts once its
            // squared distance exceeds 900.
            drawn += SqrDistancePointAABB(f.camera.position, n.bounds) > limit * limit ? 1 : 0;
        }
        benchmark::DoNotOptimize(drawn);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.tree->GetNodes().size()));
}
BENCHMARK(BM_BaselineDistanceErrorLoop);
} // namespace
