// Cooking a 10,000-triangle grid mesh into a kit triangle mesh (collision
// data extraction, welding, the cooked stream, the kit mesh from it) against
// building Bullet's btBvhTriangleMeshShape over the same triangles directly,
// in the same binary.

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// 100 x 50 quads, two triangles each.
const int kColumns = 100, kRows = 50;

// Appends 101 * 51 = 5151 vertices row by row and 30,000 indices. Indices count from 0, so both
// vectors must come in empty. Heights vary between 0 and 0.4, which keeps the surface from being
// one flat plane.
void Grid(std::vector<Vector3f>& positions, std::vector<int32_t>& triangles)
{
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c)
            positions.push_back(Vector3f(float(c), 0.1f * float((r * 7 + c * 3) % 5), float(r)));
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
        {
            // A row holds kColumns + 1 vertices, so the one below a is 101 further on. Row 1,
            // column 2 gives a 103, b 104, d 204, e 205.
            const int a = r * (kColumns + 1) + c, b = a + 1, d = a + kColumns + 1, e = d + 1;
            triangles.insert(triangles.end(), {a, d, b, b, d, e});
        }
}

// Holds what cooking needs for the length of one benchmark: a test graphics device, the registered
// classes, a physics manager and the grid as a Mesh. The constructor registers classes between
// Begin and Finish and creates objects after that; the destructor takes the objects down before
// the world. The mesh pointer is not released on its own, as it goes with the other test objects.
class CookingWorld
{
public:
    CookingWorld() : scope(device)
    {
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        RegisterPhysicsModuleClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        FillManagerContext();
        PhysicsManager* manager = NewTestObject<PhysicsManager>();
        SetManagerInSlot(kManagerPhysicsManager, manager);
        manager->AfterLoad(0);
        std::vector<Vector3f> positions;
        std::vector<int32_t> triangles;
        Grid(positions, triangles);
        mesh = NewTestObject<Mesh>();
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        mesh->SetIndicesFromInt32(triangles.data(), uint32_t(triangles.size()), 0, kMeshTopologyTriangles, false);
    }
    ~CookingWorld()
    {
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
    }
    // Members are constructed in declaration order, so device must stay above scope, which is
    // built from it and destroyed before it.
    RecordingGfxDevice device;
    ScopedTestGfxDevice scope;
    Mesh* mesh = nullptr;
};

void BM_CookTriangleMesh10000(benchmark::State& state)
{
    CookingWorld world;
    Matrix4x4f identity;
    identity.SetIdentity();
    size_t triangles = 0;
    for (auto _ : state)
    {
        auto* kit = static_cast<physx::PxTriangleMesh*>(
            CookMesh(*world.mesh, false, false, identity, kCookNoTransform, 0.0f));
        // A failed cook returns null and is reported as 0 triangles. The counter keeps the last
        // pass's value.
        triangles = kit != nullptr ? kit->getNbTriangles() : 0;
        // Releasing inside the loop keeps memory from growing with the pass count, and its cost is
        // part of the time.
        ReleaseKitMesh(kit, false);
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_CookTriangleMesh10000)->Unit(benchmark::kMicrosecond);

void BM_BulletBvhTriangleMesh10000(benchmark::State& state)
{
    std::vector<Vector3f> positions;
    std::vector<int32_t> triangles;
    Grid(positions, triangles);
    size_t built = 0;
    for (auto _ : state)
    {
        // Both strides are 12 bytes: three 32-bit indices per triangle and three floats per
        // vertex. The array refers to the vectors' memory without copying it, so they must outlive
        // it and stay unchanged.
        btTriangleIndexVertexArray array(int(triangles.size() / 3), triangles.data(), 12, int(positions.size()),
                                         &positions[0].x, 12);
        // Constructing the shape builds its tree, which is the work being timed. It is declared
        // after the array it points to, so it is destroyed first.
        btBvhTriangleMeshShape shape(&array, true);
        built += size_t(array.getNumSubParts());
        benchmark::DoNotOptimize(shape.getOptimizedBvh());
    }
    // This is the input count, not one read back from the built shape.
    state.counters["triangles"] = double(triangles.size() / 3);
    benchmark::DoNotOptimize(built);
}
BENCHMARK(BM_BulletBvhTriangleMesh10000)->Unit(benchmark::kMicrosecond);
} // namespace
