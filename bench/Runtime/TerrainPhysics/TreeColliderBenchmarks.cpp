// 4,096 tree colliders: the terrain collider's build of them, a box at every
// tree grouped into static actors of a grid cell (about 64 trees each,
// TerrainCollider::CreateTreeColliders), with (argument 1) or without (0)
// one ray cast down at every tree; against the baseline of the same boxes
// through the kit directly, one static actor per tree, and the same rays.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"
#include "Runtime/TerrainPhysics/TerrainPhysicsModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace physx;

namespace
{
// Compares two ways of giving 4,096 trees box colliders: the terrain collider's own grouped build,
// and one static actor per tree made directly in PhysX. A shared world sets up the object classes,
// the physics module, a tree prefab, terrain data and the collider, and records the top of each
// tree. Both benchmarks build, optionally cast a ray at each tree, and release within the timed
// loop, so each iteration starts without tree boxes. The hit counter shows whether both set-ups
// answer the same rays.
constexpr int kTreesPerSide = 64; // 4,096 trees
const Vector3f kScale(2, 50, 2);

class TreeWorld
{
public:
    TreeWorld()
    {
        // Creates a queue only when there is none yet, so an existing one is kept.
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterPhysicsModuleClasses();
        TerrainData::RegisterClass();
        RegisterTerrainPhysicsModuleClasses();
        FinishTestObjectWorld();
        // Empties and refills the manager slots before the new physics manager is put in its slot;
        // in the other order it would be cleared away again.
        ClearManagerContext();
        FillManagerContext();
        PhysicsManager* manager = NewTestObject<PhysicsManager>();
        SetManagerInSlot(kManagerPhysicsManager, manager);
        manager->AfterLoad(0);
        CreatePhysicsModule();
        SetPlayModeFlag(true);

        // The prefab, far below: a box of height 2 on its root.
        box = NewTestObject<BoxCollider>();
        box->Reset();
        box->SetSize(Vector3f(0.5f, 2.0f, 0.5f));
        // Centre 1 with height 2 makes the box reach from the tree's base to 2 above it, the same
        // 2 that is added for the recorded tops.
        box->SetCenter(Vector3f(0, 1, 0));
        GameObject* prefab = MakeTestGameObject("TreePrefab", nullptr, box);
        // The prefab's own box is moved far away, so that the rays meet only the boxes built for
        // the trees.
        prefab->GetTransform()->SetPosition(Vector3f(0, -1000, 0));

        data = NewTestObject<TerrainData>();
        Heightmap& map = data->GetHeightmap();
        map.Resize(3); // 129 x 129
        map.m_Scale = kScale;
        for (int x = 0; x < map.m_Width; ++x)
            for (int z = 0; z < map.m_Height; ++z)
                map.SetSample(x, z, int16_t(10000 + 4000 * std::sin(x * 0.1f) * std::cos(z * 0.07f)));
        map.PrecomputeError(0, 0, map.m_Width, map.m_Height, false);
        TreeStore& trees = data->GetTreeDatabase();
        trees.m_TreePrototypes.resize(1);
        trees.m_TreePrototypes[0].prefab = PPtr<GameObject>(prefab->GetInstanceID());
        const Vector3f size = map.GetSize();
        for (int i = 0; i < kTreesPerSide * kTreesPerSide; ++i)
        {
            TreeInstance t;
            // Positions are fractions of the terrain, at the middle of a 64 x 64 grid cell: tree
            // 65 is column 1, row 1, so x and z are 1.5 / 64, about 0.023.
            t.position.x = (float(i % kTreesPerSide) + 0.5f) / float(kTreesPerSide);
            t.position.z = (float(i / kTreesPerSide) + 0.5f) / float(kTreesPerSide);
            // Stores the height as a fraction of the terrain's height too, so the tree stands on
            // the surface; the line for the top multiplies it back.
            t.position.y = map.GetInterpolatedHeight(t.position.x, t.position.z) / size.y;
            t.widthScale = t.heightScale = 1;
            trees.m_TreeInstances.push_back(t);
            tops.push_back(Vector3f(size.x * t.position.x, size.y * t.position.y + 2, size.z * t.position.z));
        }
        collider = NewTestObject<TerrainCollider>();
        collider->Reset();
        // Tree colliders are off while the terrain collider is created, and switched on afterwards
        // so that the benchmark builds them itself.
        collider->m_EnableTreeColliders = false;
        collider->SetTerrainData(data->GetInstanceID());
        MakeTestGameObject("Terrain", nullptr, collider);
        collider->Create(nullptr);
        collider->m_EnableTreeColliders = true;
    }
    ~TreeWorld()
    {
        // The tree actors go first, while the collider still exists, and the physics module goes
        // only after the objects that use it.
        collider->ReleaseTreeColliders();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        DestroyPhysicsModule();
        ClearManagerContext();
        EndTestObjectWorld();
    }

    // A ray from above onto each tree's top; the hits found.
    int CastAtTrees() const
    {
        int hits = 0;
        for (const Vector3f& top : tops)
        {
            PxRaycastBuffer hit;
            // The ray starts 5 above the top and is 5.5 long, so it ends 0.5 inside the box and
            // 1.5 above the ground. A missing box therefore counts as a miss and not as a hit on
            // the terrain.
            if (GetPhysicsScene()->raycast(PxVec3(top.x, top.y + 5, top.z), PxVec3(0, -1, 0), 5.5f, hit) &&
                hit.hasBlock)
                ++hits;
        }
        return hits;
    }

    BoxCollider* box = nullptr;
    TerrainData* data = nullptr;
    TerrainCollider* collider = nullptr;
    std::vector<Vector3f> tops;
};

TreeWorld& World()
{
    static TreeWorld world;
    return world;
}

void BM_TreeCollidersInGridActors(benchmark::State& state)
{
    TreeWorld& world = World();
    int hits = 0;
    for (auto _ : state)
    {
        world.collider->CreateTreeColliders();
        hits = state.range(0) != 0 ? world.CastAtTrees() : 0;
        world.collider->ReleaseTreeColliders();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
    // Builds once more outside the timed loop, because the last iteration has already released its
    // actors and there would be none to count.
    world.collider->CreateTreeColliders();
    state.counters["actors"] = double(world.collider->GetTreeActors().size());
    // Leaves the shared world without tree actors, so the baseline's rays cannot hit boxes of this
    // benchmark.
    world.collider->ReleaseTreeColliders();
}
BENCHMARK(BM_TreeCollidersInGridActors)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BaselineOneActorPerTree(benchmark::State& state)
{
    TreeWorld& world = World();
    PxPhysics* sdk = GetPhysicsSDK();
    PxMaterial* material = nullptr;
    // Borrows the first material the SDK lists instead of creating one. The world's set-up must
    // already have made one, since the pointer is dereferenced below.
    sdk->getMaterials(&material, 1);
    // PhysX takes half extents, so this is the same 0.5 x 2 x 0.5 box as the prefab's.
    const PxBoxGeometry geometry(PxVec3(0.25f, 1.0f, 0.25f));
    std::vector<PxRigidStatic*> actors;
    int hits = 0;
    for (auto _ : state)
    {
        for (const Vector3f& top : world.tops)
        {
            PxRigidStatic* actor = sdk->createRigidStatic(PxTransform(PxVec3(top.x, top.y - 1, top.z), PxQuat()));
            actor->createShape(geometry, *material, 11);
            GetPhysicsScene()->addActor(*actor);
            actors.push_back(actor);
        }
        hits = state.range(0) != 0 ? world.CastAtTrees() : 0;
        // Releasing an actor also removes it from the scene. This is part of the measured time, as
        // the release is in the grouped benchmark.
        for (PxRigidStatic* actor : actors)
            actor->release();
        // Drops the released pointers but keeps the capacity, so later iterations do not grow the
        // vector again.
        actors.clear();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
    state.counters["actors"] = double(world.tops.size());
}
BENCHMARK(BM_BaselineOneActorPerTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
