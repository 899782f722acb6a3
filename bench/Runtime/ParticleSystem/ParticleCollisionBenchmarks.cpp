// World collision of 1,000 falling particles through one batched sphere
// sweep of the ray-cast interface, against 1,000 single sphere sweeps made
// with Bullet's own btCollisionWorld::convexSweepTest over the same ground;
// 1,000 animated property writes through the particle binding (by hash)
// against direct writes of the same fields.

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/ParticleSystem/ParticleCollisionQueries.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Player/GenericPropertyBinding.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
const size_t kParticles = 1000;
// One 0.02 step for each of four particles; at a speed of 5 it covers 0.1, the sweep length used
// in the Bullet benchmark.
const float kDt[4] = {0.02f, 0.02f, 0.02f, 0.02f};

// Particle i falls onto the ground from just above it.
Vector3f Start(size_t i)
{
    // Rows of 40 spaced 1.2 apart give 25 rows, with x from -24 to 22.8 and z from -15 to 13.8,
    // well inside the 100 by 100 ground. The height of 0.05 is the end of the move and lies below
    // the radius of 0.1, so the sphere must meet the ground on the way.
    return Vector3f(float(i % 40) * 1.2f - 24.0f, 0.05f, float(i / 40) * 1.2f - 15.0f);
}

// Builds the object world, the physics manager and a ground box whose top lies at y = 0. The
// constructor's order matters: classes are registered before any object is made, and the manager
// is in its slot before the collider is added.
class GroundWorld
{
public:
    GroundWorld()
    {
        // Created only when none exists, and the destructor leaves it in place, so later worlds in
        // the same run reuse it.
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterPhysicsModuleClasses();
        ParticleSystem::RegisterClass();
        FinishTestObjectWorld();
        ClearManagerContext();
        FillManagerContext();
        PhysicsManager* manager = NewTestObject<PhysicsManager>();
        SetManagerInSlot(kManagerPhysicsManager, manager);
        manager->AfterLoad(0);
        GameObject* go = MakeTestGameObject("Ground");
        go->GetTransform()->SetPosition(Vector3f(0, -0.5f, 0));
        BoxCollider* box = NewTestObject<BoxCollider>();
        box->Reset();
        go->AddComponentInternal(box);
        box->SetSize(Vector3f(100, 1, 100));
    }
    ~GroundWorld()
    {
        // Teardown runs from the scene hierarchies to the remaining objects, then the manager
        // slots, and ends the world last.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
    }
};

void Fill(ParticleArrays& p)
{
    // The four spare places leave room for the padding call at the end; 1,000 is already a
    // multiple of four.
    p.reserve(kParticles + 4);
    p.resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        const Vector3f s = Start(i);
        for (int a = 0; a < 3; ++a)
        {
            // Indexing from x relies on Vector3f storing x, y and z next to each other as floats.
            p.position[a][i] = (&s.x)[a];
            p.velocity[a][i] = a == 1 ? -5.0f : 0.0f;
            p.animatedVelocity[a][i] = 0.0f;
        }
        // A diameter of 0.2, matching the radius of 0.1 given to the Bullet sphere.
        p.size[0][i] = 0.2f;
        p.agePercent[i] = 10.0f;
        p.inverseStartLifetime[i] = 1.0f;
    }
    p.fillToMultipleOfFour();
}

void BM_ParticleWorldCollisionBatched1000(benchmark::State& state)
{
    GroundWorld world;
    ParticleArrays p;
    Fill(p);
    ParticleMainSettings settings;
    settings.moveWithTransform = 1;
    ParticlePlaybackState playback;
    CollisionParameters params;
    params.raycast = GetIRaycast();
    size_t hits = 0;
    for (auto _ : state)
    {
        // Built inside the loop, so allocating and freeing the result array is part of the
        // measured time.
        dynamic_array<CollisionHit> found(kMemTempAlloc);
        // Restored before every call, so each pass starts with one query per particle whatever the
        // last call left over.
        playback.raycastBudgetThisUpdate = kParticles;
        CollideWithWorld(found, settings, playback, p, params, 0, ~0u, true, 256, true, kDt);
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    // Holds the count from the last pass. The Bullet benchmark reports a counter of the same name,
    // which shows whether both found the same contacts.
    state.counters["hits"] = double(hits);
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleWorldCollisionBatched1000)->Unit(benchmark::kMicrosecond);

void BM_BulletSphereSweeps1000(benchmark::State& state)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    // The world keeps pointers to the three objects above, so they are declared first and outlive
    // it.
    btCollisionWorld bullet(&dispatcher, &broadphase, &config);
    // Bullet takes half extents: this is the same 100 by 1 by 100 box as in GroundWorld, with its
    // top at y = 0 once the origin is set to -0.5.
    btBoxShape ground(btVector3(50, 0.5f, 50));
    btCollisionObject object;
    object.setCollisionShape(&ground);
    // Set before the object is added, because adding it computes its broadphase bounds from this
    // transform.
    object.getWorldTransform().setOrigin(btVector3(0, -0.5f, 0));
    bullet.addCollisionObject(&object);
    bullet.updateAabbs();
    btSphereShape sphere(0.1f);
    size_t hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (size_t i = 0; i < kParticles; ++i)
        {
            const Vector3f e = Start(i);
            btTransform from, to;
            from.setIdentity();
            to.setIdentity();
            // Sweeps from a height of 0.15 down to 0.05. The sphere touches the ground when its
            // centre is at 0.1, about halfway.
            from.setOrigin(btVector3(e.x, e.y + 0.1f, e.z));
            to.setOrigin(btVector3(e.x, e.y, e.z));
            // A fresh callback for each sweep: it keeps the closest hit fraction found so far, and
            // a reused one would carry the previous particle's hit along.
            btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
            bullet.convexSweepTest(&sphere, from, to, cb);
            hits += cb.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    // The object is declared after the world and so is destroyed first; left registered, it would
    // be a dangling pointer when the world's destructor walks its objects.
    bullet.removeCollisionObject(&object);
    state.counters["hits"] = double(hits);
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_BulletSphereSweeps1000)->Unit(benchmark::kMicrosecond);

// The order matches cases 0 to 3 of the switch in the direct-write benchmark; reorder both or
// neither.
const char* const kAnimated[] = {"EmissionModule.rateOverTime.scalar", "ColorModule.gradient.maxColor.r",
                                 "TrailModule.ratio", "EmissionModule.cnt0"};

void BM_ParticlePropertySetValue1000(benchmark::State& state)
{
    GroundWorld world;
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    MakeTestGameObject("Effect", nullptr, system);
    ParticleSystemPropertyBinding binding;
    BoundCurve curves[4];
    for (int k = 0; k < 4; ++k)
    {
        GenericBinding g;
        // Paths are resolved once, ahead of the timed loop, so only the writes through the bound
        // index are measured.
        binding.GenerateBinding(kAnimated[k], false, g);
        binding.BindValue(system, g, curves[k].customBindingIndex);
        curves[k].targetObject = static_cast<Object*>(system);
    }
    // The low two bits of i pick the property and the low six give the value. As 64 is a multiple
    // of 4, each property sees its own sixteen values: index 1 gets 1, 5, 9 and so on up to 61.
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            binding.SetFloatValue(curves[i & 3], float(i & 63));
    benchmark::DoNotOptimize(system->GetTrailModule().ratio);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ParticlePropertySetValue1000)->Unit(benchmark::kMicrosecond);

void BM_ParticlePropertyDirectWrites1000(benchmark::State& state)
{
    GroundWorld world;
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    MakeTestGameObject("Effect", nullptr, system);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
        {
            const float v = float(i & 63);
            switch (i & 3)
            {
            case 0:
            {
                MinMaxCurve& rate = system->GetEmissionModule().rateOverTime;
                rate.scalar = v;
                // The polynomial form is derived from the scalar, so it is rebuilt after each
                // change and its cost belongs to the write.
                rate.BuildPolynomialForm();
                break;
            }
            // Going through int32_t and a mask wraps large values instead of converting an
            // out-of-range float straight to a byte, which is undefined. The values here, 0 to 63,
            // pass unchanged.
            case 1: system->GetColorModule().gradient.maxColor.r = uint8_t(int32_t(v) & 0xFF); break;
            case 2: system->GetTrailModule().ratio = v; break;
            default: system->GetEmissionModule().cnt[0] = int32_t(v); break;
            }
            // Without this the compiler could drop writes that a later turn of the inner loop
            // overwrites.
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ParticlePropertyDirectWrites1000)->Unit(benchmark::kMicrosecond);
} // namespace
