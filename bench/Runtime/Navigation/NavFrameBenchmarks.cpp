// Hook 53 of the navigation frame. 500 moving (avoided) obstacles handed to
// the crowd by UpdateObstacles, against the same crowd calls made straight
// from precomputed shapes; and one carving obstacle sliding over a 4 x 4
// floor, re-carved every frame through the scheduler (hook 53 schedules
// and starts, hook 48 applies), against carving the tiles it touches
// directly with CarveTile.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/NavCarveTile.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/navigation/NavTestTiles.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Each benchmark builds its own World, an object world with a baked 4 x 4 floor registered with
// the navigation manager, and tears it down on return. The obstacle pair feeds the spots from Spot
// to the crowd, once through transforms and the manager, once directly. The carving pair slides
// one box along Slide: the manager's version runs UpdateObstacles, UpdateCarving and Update in
// that order, while the direct one finds the touched tiles itself and throws the carved blobs
// away.
const int kSide = 4;
// Goes into the mesh parameters, while the floor plans below keep their default tile size, so the
// two have to agree.
const float kTileSize = 8.0f;

struct World
{
    World()
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        RegisterNavigationModuleClasses();
        FinishTestObjectWorld();
        // The play mode flag outlives this World, so its old value is kept for the destructor to
        // put back.
        wasPlaying = GetPlayModeFlag();
        SetPlayModeFlag(true);
        data = NewTestObject<NavMeshData>();
        data->m_NavMeshParams = {kTileSize, 2.0f, 0.5f, 0.25f, 0.2f};
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                NavFloorPlan plan;
                plan.tileX = x;
                plan.tileY = y;
                plan.cells = 4;
                data->m_NavMeshTiles.emplace_back();
                data->m_NavMeshTiles.back().m_MeshData = MakeFloorTile(plan);
            }
        GetNavMeshManager().AddDataForOwner(1, data);
    }
    ~World()
    {
        // Objects go first, while the manager context and the object world they live in still
        // exist.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
        SetPlayModeFlag(wasPlaying);
    }
    // The transform is added and placed before the obstacle, and Activate comes last, so the
    // obstacle goes live with its position set. The caller does not own the result; ~World
    // destroys it.
    NavMeshObstacle* AddObstacle(const Vector3f& at, bool carve)
    {
        GameObject* go = NewTestObject<GameObject>();
        Transform* t = NewTestObject<Transform>();
        t->Reset();
        go->AddComponentInternal(t);
        t->SetPosition(at);
        NavMeshObstacle* o = NewTestObject<NavMeshObstacle>();
        o->Reset();
        o->m_Extents = Vector3f(0.5f, 0.5f, 0.5f);
        o->m_Carve = carve;
        o->m_CarveOnlyStationary = false;
        go->AddComponentInternal(o);
        go->Activate();
        return o;
    }
    NavMeshData* data = nullptr;
    bool wasPlaying = false;
};

// 97 and 89 share no factor, so all 500 obstacles start at different places: number 1 starts at x
// = 37/97 * 32 = 12.2, z = 53/89 * 32 = 19.1. Each frame adds 0.01 to x, up to 0.63, and frame 64
// jumps back.
Vector3f Spot(int i, int frame)
{
    const float size = kSide * kTileSize;
    return Vector3f(float((i * 37) % 97) / 97.0f * size + 0.01f * float(frame & 63), 0.5f,
                    float((i * 53) % 89) / 89.0f * size);
}

void BM_ObstaclesHook(benchmark::State& state)
{
    World world;
    std::vector<NavMeshObstacle*> obstacles;
    for (int i = 0; i < 500; ++i)
        obstacles.push_back(world.AddObstacle(Spot(i, 0), false));
    NavMeshManager& manager = GetNavMeshManager();
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        // Moving the transforms is set-up; only the manager's pass over the obstacles is timed.
        state.PauseTiming();
        for (size_t i = 0; i < obstacles.size(); ++i)
            obstacles[i]->GetGameObjectPtr()->GetTransform()->SetPosition(Spot(int(i), frame));
        state.ResumeTiming();
        manager.UpdateObstacles(1.0f / 30.0f);
    }
}
BENCHMARK(BM_ObstaclesHook)->Unit(benchmark::kMicrosecond);

// The baseline: the crowd gets the same poses and boxes with nothing read
// from transforms and no state kept.
void BM_ObstaclesDirect(benchmark::State& state)
{
    World world;
    CrowdSystem& crowd = *GetNavMeshManager().GetCrowd();
    std::vector<int32_t> handles(500, -1);
    for (int32_t& h : handles)
        crowd.AddObstacle(h);
    const float v[3] = {0, 0, 0}, e[3] = {0.5f, 0.5f, 0.5f}, ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, az[3] = {0, 0, 1};
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (size_t i = 0; i < handles.size(); ++i)
        {
            const Vector3f p = Spot(int(i), frame);
            const float c[3] = {p.x, p.y, p.z};
            crowd.SetObstaclePose(handles[i], c, v);
            crowd.SetObstacleBox(handles[i], e, ax, ay, az);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ObstaclesDirect)->Unit(benchmark::kMicrosecond);

// x runs from 6 to 21.75 and then jumps back. At z = 7.75 a box with extents of 0.5 straddles the
// border at z = 8, so two rows are touched; near x = 8 or 16 two columns are as well, which makes
// four tiles.
Vector3f Slide(int frame)
{
    // Across tile borders, so most frames rebuild two to four tiles.
    return Vector3f(6.0f + 0.25f * float(frame % 64), 0.5f, 7.75f);
}

void BM_CarvingFrame(benchmark::State& state)
{
    World world;
    NavMeshObstacle* o = world.AddObstacle(Slide(0), true);
    NavMeshManager& manager = GetNavMeshManager();
    int frame = 0, jobs = 0;
    for (auto _ : state)
    {
        ++frame;
        o->GetGameObjectPtr()->GetTransform()->SetPosition(Slide(frame));
        manager.UpdateObstacles(1.0f / 30.0f);
        manager.UpdateCarving();
        // Counted once UpdateCarving has scheduled the frame's jobs and before Update applies
        // them.
        jobs += int(manager.GetCarving()->GetTileJobs().size());
        manager.Update(0.0f);
    }
    state.counters["tiles"] = double(jobs) / double(frame);
}
BENCHMARK(BM_CarvingFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the tiles the box's old and new places touch, carved
// straight from their baked blobs with the shape.
void BM_CarvingDirect(benchmark::State& state)
{
    World world;
    NavMeshObstacle* o = world.AddObstacle(Slide(0), true);
    const NavMeshData& data = *world.data;
    const NavMeshParams& params = data.m_NavMeshParams;
    const float r = params.walkableRadius * 1.415f;
    int frame = 0, carved = 0;
    MinMaxAABB last;
    NavMeshCarveShape shape;
    for (auto _ : state)
    {
        ++frame;
        o->GetGameObjectPtr()->GetTransform()->SetPosition(Slide(frame));
        o->BuildCarveShape(shape);
        for (const NavMeshTileData& tile : data.m_NavMeshTiles)
        {
            const NavTileHeader& h = *reinterpret_cast<const NavTileHeader*>(tile.m_MeshData.data());
            // Compares x and z only, with the tile grown by r = 0.5 * 1.415 = 0.7075. A box
            // centred at x = 6.25 ends at 6.75, short of column 1, which counts from 8 - 0.7075 =
            // 7.29.
            auto touches = [&](const MinMaxAABB& b) {
                return b.min.x <= h.boundsMax[0] + r && b.max.x >= h.boundsMin[0] - r &&
                       b.min.z <= h.boundsMax[2] + r && b.max.z >= h.boundsMin[2] - r;
            };
            // A tile the box has just left counts too, since it would have to lose its old hole.
            // On frame 1 there is no earlier box to test.
            if (!touches(shape.bounds) && !(frame > 1 && touches(last)))
                continue;
            unsigned char* blob = nullptr;
            int32_t size = 0;
            // The shape count is 0 where only the old box touched, so that tile is built without a
            // hole. The input is the baked blob each time, so holes never pile up.
            CarveTile(&blob, &size, tile.m_MeshData.data(), tile.m_MeshData.size(), touches(shape.bounds) ? 1 : 0,
                      &shape, params.walkableHeight, params.walkableRadius, params.tileSize);
            navRelease(blob);
            ++carved;
        }
        last = shape.bounds;
    }
    state.counters["tiles"] = double(carved) / double(frame);
}
BENCHMARK(BM_CarvingDirect)->Unit(benchmark::kMicrosecond);
} // namespace
