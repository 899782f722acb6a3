// The renderer scene's hot paths against plain baselines in the same
// binary: culling 10,000 renderers through the scene culling jobs (no
// workers, two workers) against a loop of IntersectAABBFrustum over the
// same boxes; filling 10,000 mesh-renderer nodes against copying the same
// bytes; LOD selection for 10,000 groups against a loop of the threshold
// comparisons.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/CullResults.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "platform/ios/DeviceInfo.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Times culling, node filling and LOD selection for 10,000 objects, each beside a plain loop or
// copy. World holds one set of renderers in the scene, sharing a mesh, and a second set with
// separate meshes that is reached only through distinctNodes. Parameters prepares a CullResults
// from the scene and the six planes; the culling benchmark runs it, while the fill benchmark
// writes its own visible list into it. SetWorkers chooses the thread count for a run and is reset
// to none at the end. LOD selection uses a manager of its own.
const int kCount = 10000;

// Makes a new mesh on each call, so nodes built from the results share none. The single triangle
// reaches from -0.5 to 0.5 on all three axes, which makes its bounds a unit cube. The upload needs
// the device to be installed already.
Mesh* MakeBenchMesh()
{
    Mesh* mesh = NewTestObject<Mesh>();
    Vector3f corners[3] = {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)};
    mesh->SetVertices(corners, 3);
    int32_t tri[3] = {0, 1, 2};
    mesh->SetIndicesFromInt32(tri, 3, 0, 0, true);
    mesh->UploadToGfxDevice();
    return mesh;
}

struct World
{
    NullGfxDevice device;
    std::vector<MeshRenderer*> renderers;
    Plane planes[6];
    // A second set, not in the scene, with a mesh each.
    std::vector<SceneNode> distinctNodes;

    World()
    {
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        GameManager::RegisterClass();
        RegisterRendererSceneModuleClasses();
        FinishTestObjectWorld();
        CreateRendererScene();
        CreateLODGroupManager();
        Mesh* mesh = NewTestObject<Mesh>();
        Vector3f corners[3] = {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)};
        mesh->SetVertices(corners, 3);
        int32_t tri[3] = {0, 1, 2};
        mesh->SetIndicesFromInt32(tri, 3, 0, 0, true);
        // A 100 x 100 grid; the view keeps about half of it.
        for (int i = 0; i < kCount; ++i)
        {
            GameObject* go = MakeTestGameObject("R");
            // Spacing of 2 leaves gaps between the unit boxes; renderer 250 lands at (100, 4, 0).
            go->GetTransform()->SetPosition(Vector3f(float(i % 100) * 2, float(i / 100) * 2, 0));
            MeshFilter* filter = NewTestObject<MeshFilter>();
            go->AddComponentInternal(filter);
            MeshRenderer* r = NewTestObject<MeshRenderer>();
            go->AddComponentInternal(r);
            r->SetMaterialCount(1);
            filter->SetSharedMeshObject(mesh);
            renderers.push_back(r);
        }
        // Runs before the second set is created, so only the first enters the scene. The bounds
        // are then brought up to date, since culling and the frustum loop both read them.
        Renderer::ProcessPendingRenderers(false);
        GetRendererScene()->UpdateDirtyBounds();
        mesh->UploadToGfxDevice();
        for (int i = 0; i < kCount; ++i)
        {
            GameObject* go = MakeTestGameObject("D");
            MeshFilter* filter = NewTestObject<MeshFilter>();
            go->AddComponentInternal(filter);
            MeshRenderer* r = NewTestObject<MeshRenderer>();
            go->AddComponentInternal(r);
            r->SetMaterialCount(1);
            filter->SetSharedMeshObject(MakeBenchMesh());
            AABB box;
            r->GetWorldAABB(box);
            SceneNode node;
            node.renderer = r;
            distinctNodes.push_back(node);
        }
        // The planes enclose x from 0 to 100, y from 0 to 200 and z from -10 to 10. Columns 0 to
        // 50 touch that space, the last with its box from 99.5 to 100.5, so 51 x 100 = 5,100 boxes
        // remain.
        const float half = 100;
        planes[0] = Plane(Vector3f(1, 0, 0), 0);
        planes[1] = Plane(Vector3f(-1, 0, 0), half);
        planes[2] = Plane(Vector3f(0, 1, 0), 0);
        planes[3] = Plane(Vector3f(0, -1, 0), 2 * half);
        planes[4] = Plane(Vector3f(0, 0, 1), 10);
        planes[5] = Plane(Vector3f(0, 0, -1), 10);
    }

    // The order matters: the lists and planes complete the parameters, and the output is then
    // prepared from them.
    void Parameters(CullResults& r)
    {
        GetRendererScene()->FillCullingLists(r.parameters);
        SetCullingPlanes(r.parameters, planes, 6);
        r.PrepareOutput(r.parameters);
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

// Drops the old queue before making a new one. The processor count is set one higher than the
// workers wanted, so 2 asks for 3, and it must be set before the queue is created. With 0 no queue
// is left.
void SetWorkers(int workers)
{
    DestroyJobQueue();
    if (workers > 0)
    {
        SetProcessorCountOverride(workers + 1);
        CreateJobQueue();
    }
}

void BM_SceneCulling(benchmark::State& state)
{
    World& w = GetWorld();
    SetWorkers(int(state.range(0)));
    CullResults results;
    w.Parameters(results);
    for (auto _ : state)
    {
        // Parameters and output are prepared once and reused, so only the culling itself is timed.
        // The fence must be synced before the count is read or the output is written again.
        GetRendererScene()->ScheduleCulling(results.cullingFence, JobFence(), results.parameters, results.output);
        SyncJobFence(results.cullingFence);
        benchmark::DoNotOptimize(results.output.visible[1].count);
    }
    state.counters["visible"] = double(results.output.visible[1].count);
    SetWorkers(0);
}
// Wall-clock time is used because the calling thread's CPU time would leave out what the workers
// do.
BENCHMARK(BM_SceneCulling)->Arg(0)->Arg(2)->UseRealTime();

void BM_FrustumLoopBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    const AABB* bounds = GetRendererScene()->GetDynamicBounds();
    // Sized for the case that all boxes pass, so the loop can write without checking or growing.
    std::vector<int> out(kCount);
    for (auto _ : state)
    {
        int n = 0;
        for (int i = 0; i < kCount; ++i)
            if (IntersectAABBFrustum(bounds[i], w.planes))
                out[size_t(n++)] = i;
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FrustumLoopBaseline)->UseRealTime();

void BM_FillMeshRendererNodes(benchmark::State& state)
{
    World& w = GetWorld();
    SetWorkers(int(state.range(0)));
    CullResults results;
    w.Parameters(results);
    // No culling runs here: the list is overwritten to name all 10,000 renderers, so the fill does
    // not depend on what the planes let through.
    for (int i = 0; i < kCount; ++i)
        results.output.visible[1].indices[i] = i;
    results.output.visible[1].count = kCount;
    int deferred = 0;
    for (auto _ : state)
    {
        // A new queue per iteration makes each fill start from nothing; its construction and
        // destruction are part of the time.
        RenderNodeQueue queue;
        render_node_queue::FillFromResults(results, 0, queue);
        deferred = queue.GetDeferredCount();
        benchmark::DoNotOptimize(queue.GetNodeCount());
    }
    state.counters["deferred"] = double(deferred);
    SetWorkers(0);
}
BENCHMARK(BM_FillMeshRendererNodes)->Arg(0)->Arg(2)->UseRealTime();

// The same fill where no two nodes share a mesh.
void BM_FillDistinctMeshRendererNodes(benchmark::State& state)
{
    World& w = GetWorld();
    SetWorkers(int(state.range(0)));
    std::vector<int> indices(kCount);
    for (int i = 0; i < kCount; ++i)
        indices[size_t(i)] = i;
    RenderNodeSourceList lists[kCullingListCount];
    // The list only points at the nodes and indices, so both must outlive the fill.
    lists[1] = RenderNodeSourceList{w.distinctNodes.data(), indices.data(), kCount};
    int deferred = 0;
    for (auto _ : state)
    {
        RenderNodeQueue queue;
        // The fill is finished before the counts are read, since they may still be changing while
        // its jobs run.
        RenderNodeQueue::FinishFill(queue.ScheduleFill(lists, nullptr, 0));
        deferred = queue.GetDeferredCount();
        benchmark::DoNotOptimize(queue.GetNodeCount());
    }
    state.counters["deferred"] = double(deferred);
    SetWorkers(0);
}
BENCHMARK(BM_FillDistinctMeshRendererNodes)->Arg(0)->Arg(2)->UseRealTime();

void BM_NodeBytesCopyBaseline(benchmark::State& state)
{
    std::vector<RenderNode> source(kCount), target(kCount);
    std::memset(static_cast<void*>(source.data()), 1, sizeof(RenderNode) * kCount);
    for (auto _ : state)
    {
        // Moves as many bytes as 10,000 nodes occupy, with no work per node, as a floor for the
        // fills above.
        std::memcpy(static_cast<void*>(target.data()), source.data(), sizeof(RenderNode) * kCount);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NodeBytesCopyBaseline)->UseRealTime();

// Adds 10,000 three-level groups on a grid with spacing 1, so their distances from the camera, and
// with them the levels, vary.
struct LODWorld
{
    LODGroupManager manager;
    LODWorld()
    {
        LODGroupDescription d;
        d.levelCount = 3;
        d.screenRelativeHeights[0] = 0.5f;
        d.screenRelativeHeights[1] = 0.25f;
        d.screenRelativeHeights[2] = 0.1f;
        for (int i = 0; i < kCount; ++i)
            manager.AddGroup(nullptr, d, Vector3f(float(i % 100), float(i / 100), 0), 1.0f);
    }
};

// A clock the benchmark moves by hand. It advances by 1 per iteration, so the selection sees time
// pass at the same rate on any machine.
double g_BenchClock = 0;
double BenchClock()
{
    return g_BenchClock;
}

void BM_LODSelection(benchmark::State& state)
{
    // Static because the library may call this function several times to settle the iteration
    // count; the groups are then added only once.
    static LODWorld world;
    LODGroupManager::SetTimeSource(&BenchClock);
    CameraLODParameters p;
    p.lodPosition = Vector3f(50, 50, -20);
    p.fieldOfView = 60;
    // Only the address is handed over, the same one each time, so the iterations count as one
    // camera.
    int camera = 0;
    for (auto _ : state)
    {
        g_BenchClock += 1.0;
        const uint8_t* masks;
        const float* fades;
        int count;
        world.manager.ComputeCameraLOD(p, &camera, 0.016f, masks, fades, count);
        benchmark::DoNotOptimize(masks);
    }
    // Takes the benchmark's clock out of the manager again, as the setting is shared by all
    // managers.
    LODGroupManager::SetTimeSource(nullptr);
}
BENCHMARK(BM_LODSelection);

void BM_LODThresholdLoopBaseline(benchmark::State& state)
{
    static LODWorld world;
    std::vector<uint8_t> masks(size_t(world.manager.GetRecordCount()));
    Vector3f from(50, 50, -20);
    // Twice the tangent of half the 60 degree field of view, about 1.155. Multiplied by the
    // distance it gives a metric that grows as a group moves away.
    float q = 2.0f * float(std::tan(double(60.0f / 360.0f * 2.0f * 3.1415927f * 0.5f)));
    for (auto _ : state)
    {
        // Starts at record 1, so the mask of record 0 keeps its initial 0.
        for (int r = 1; r < world.manager.GetRecordCount(); ++r)
        {
            const LODGroupRecord& record = world.manager.GetRecord(r);
            Vector3f d = from - record.worldReferencePoint;
            float metric = std::sqrt(q * q * (d.x * d.x + d.y * d.y + d.z * d.z));
            int i = 0;
            // Stops at the first level whose threshold lies above the metric. The level count is
            // tested first, so no threshold past the last level is read.
            while (i < record.levelCount && metric >= record.thresholds[i])
                ++i;
            // Level 2 gives the mask 4; a group beyond its last threshold gets 0 and shows no
            // level.
            masks[size_t(r)] = i < record.levelCount ? uint8_t(1u << i) : 0;
        }
        benchmark::DoNotOptimize(masks.data());
    }
}
BENCHMARK(BM_LODThresholdLoopBaseline);
} // namespace
