// One crowd update (all eleven phases) of 1,000 and 5,000 walking members
// on a 32 x 32-tile floor, alone and with the job queue's workers, against
// a loop that moves the same members straight toward their targets (seek
// and integrate only). The counter "allocs" is navigation allocations per
// update after warm-up.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Threads/JobQueue.h"
#include "tests/support/navigation/NavTestAlloc.h"
#include "tests/support/navigation/NavTestTiles.h"

namespace
{
// Steps a crowd over a flat grid of tiles and compares it with a bare seek loop. Floor builds the
// mesh, the crowd and its members from a fixed seed, and records the start and target of each
// accepted member in a flat array for the baseline. BM_CrowdUpdate steps the crowd,
// BM_StraightSeek just that array. The phase functions are static to CrowdSystem, so Floor
// installs them before any update and clears them when it goes.
const int kGrid = 32;
const float kTileSize = 4.0f;
const float kDt = 1.0f / 30.0f;

struct Floor
{
    explicit Floor(int members)
    {
        mesh = dtNavMesh::create();
        NavMeshParams params;
        params.tileSize = kTileSize;
        params.walkableHeight = 2.0f;
        params.walkableRadius = 0.5f;
        params.walkableClimb = 0.4f;
        params.cellSize = 0.2f;
        mesh->initialize(params);
        // Reserving all 1024 entries keeps the vector from moving the blobs while the mesh is
        // being given pointers to their data.
        blobs.reserve(kGrid * kGrid);
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
            {
                NavFloorPlan plan;
                plan.tileX = x;
                plan.tileY = y;
                plan.tileSize = kTileSize;
                blobs.push_back(MakeFloorTile(plan));
                mesh->insertTile(blobs.back().data(), int32_t(blobs.back().size()), 0, 1, nullptr);
            }
        crowd = new CrowdSystem();
        crowd->Init(4);
        crowd->InitQueries(mesh, nullptr, 4096, 5.0f);
        InstallCrowdPhases();
        uint32_t s = 225;
        auto next = [&s] {
            s = s * 1664525u + 1013904223u;
            // Dropping 8 bits leaves 24, which a float holds exactly, so the result lies in [0,
            // 1).
            return float(s >> 8) / float(1u << 24);
        };
        CrowdMemberParams p;
        p.updateFlags = 15;
        // 32 tiles of 4 units: the floor is 128 units on a side.
        const float size = kGrid * kTileSize;
        for (int i = 0; i < members; ++i)
        {
            // Braced initialisers are evaluated left to right, so x is drawn before z and the
            // layout repeats from run to run.
            const float at[3] = {next() * size, 0.0f, next() * size};
            const float to[3] = {next() * size, 0.0f, next() * size};
            int32_t h = -1;
            // A refused member is left out of the baseline array as well, so both benchmarks move
            // the same members.
            if (!crowd->AddMember(h, at, p))
                continue;
            crowd->RequestMoveTarget(h, to);
            handles.push_back(h);
            straight.insert(straight.end(), {at[0], at[2], 0.0f, 0.0f, to[0], to[2]});
        }
    }
    ~Floor()
    {
        for (int p = 0; p < kCrowdPhaseCount; ++p)
            CrowdSystem::SetPhaseFunction(p, nullptr);
        // The crowd goes before the mesh its queries were set up on.
        delete crowd;
        dtNavMesh::destroy(mesh);
    }
    // Declared first, so it is built before the other members and destroyed after them, and the
    // counting covers the whole life of the mesh and crowd.
    ScopedNavCountingAlloc alloc;
    std::vector<dynamic_array<uint8_t>> blobs;
    dtNavMesh* mesh = nullptr;
    CrowdSystem* crowd = nullptr;
    std::vector<int32_t> handles;
    std::vector<float> straight; // x, z, vx, vz, target x, target z
};

void BM_CrowdUpdate(benchmark::State& state)
{
    const bool workers = state.range(1) != 0;
    if (workers)
        CreateJobQueue();
    {
        // The inner scope destroys the floor before the job queue is torn down; the queue likewise
        // exists before the floor is built.
        Floor floor(int(state.range(0)));
        // Ten untimed updates let buffers reach their working size before the allocation count is
        // read.
        for (int i = 0; i < 10; ++i)
            floor.crowd->Update(kDt);
        const int64_t before = floor.alloc.counts().allocations;
        int64_t updates = 0;
        for (auto _ : state)
        {
            floor.crowd->Update(kDt);
            ++updates;
        }
        state.counters["allocs"] = double(floor.alloc.counts().allocations - before) / double(updates);
        state.counters["slices"] = floor.crowd->lastSliceCount();
        state.counters["workers"] = workers ? double(GetJobWorkerCount()) : 0.0;
    }
    if (workers)
        DestroyJobQueue();
}
BENCHMARK(BM_CrowdUpdate)->Args({1000, 0})->Args({1000, 1})->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMicrosecond);

// Baseline: seek and integrate only, over the same members.
void BM_StraightSeek(benchmark::State& state)
{
    // Built for its member list; the crowd itself is not stepped here.
    Floor floor(int(state.range(0)));
    std::vector<float>& m = floor.straight;
    const float speed = 3.5f, accel = 8.0f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < m.size(); i += 6)
        {
            float dx = m[i + 4] - m[i], dz = m[i + 5] - m[i + 1];
            const float len = std::sqrt(dx * dx + dz * dz);
            // Avoids dividing by a distance near zero. At the target the wanted velocity is then
            // almost nil, so the member brakes.
            if (len > 1e-4f)
                dx *= speed / len, dz *= speed / len;
            float ax = dx - m[i + 2], az = dz - m[i + 3];
            const float al = std::sqrt(ax * ax + az * az);
            // Caps the change of velocity at 8 / 30 = 0.267 per step, so a member starting from
            // rest reaches 3.5 on its 14th step.
            if (al > accel * kDt)
                ax *= accel * kDt / al, az *= accel * kDt / al;
            m[i + 2] += ax;
            m[i + 3] += az;
            // Uses the velocity just updated. Positions carry over between iterations, so members
            // go on from where the last pass left them.
            m[i] += m[i + 2] * kDt;
            m[i + 1] += m[i + 3] * kDt;
        }
        benchmark::DoNotOptimize(m.data());
    }
}
BENCHMARK(BM_StraightSeek)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
} // namespace
