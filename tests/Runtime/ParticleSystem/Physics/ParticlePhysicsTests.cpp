/*
 * Runs a live particle system against real physics colliders and checks that particles bounce off
 * a solid box and die inside a trigger sphere. The fixture builds a fresh object world with a
 * physics manager and clock for each test, then dismantles it afterwards. Each test places a
 * collider, takes the emitter from Falling(), adjusts one module, calls Play() and steps the
 * simulation by hand with fixed time steps. Results are read straight from the system's particle
 * data between steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class ParticlePhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown leaves the job queue alone, so a later test in the same process finds it and
        // skips creation.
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
        SetPlayModeFlag(true);
        SetTimeManager(&time);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture, so the global pointer to it is cleared before the
        // fixture is destroyed.
        SetTimeManager(nullptr);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
    }

    // A unit cube at the origin, as the sample scene's "Ground".
    GameObject* Ground()
    {
        GameObject* go = MakeTestGameObject("Ground");
        BoxCollider* box = NewTestObject<BoxCollider>();
        box->Reset();
        go->AddComponentInternal(box);
        return go;
    }

    // Particles born 1.5 above the cube's centre, falling.
    ParticleSystem* Falling()
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        GameObject* go = MakeTestGameObject("Sparks", nullptr, system);
        go->GetTransform()->SetPosition(Vector3f(0, 1.5f, 0));
        system->GetShapeModule().enabled = false;
        system->GetMainSettings().moveWithTransform = 1;
        InitialModule& initial = system->GetInitialModule();
        // With no start speed, gravity alone sets the particles moving, so upward motion can only
        // come from a collision.
        SetCurveScalar(initial.startSpeed, 0.0f);
        SetCurveScalar(initial.startSize, 0.2f);
        SetCurveScalar(initial.gravityModifier, 1.0f);
        return system;
    }

    TimeManager time;
};
} // namespace

TEST_F(ParticlePhysicsTest, ParticlesBounceOffTheGroundCollider)
{
    Ground();
    ParticleSystem* system = Falling();
    CollisionModule& m = system->GetCollisionModule();
    m.enabled = true;
    m.type = CollisionModule::kWorld;
    m.collisionMessages = true;
    system->Play();
    // Starts above the spawn height of 1.5 so the first particle replaces it. With no particles it
    // would stay at 10 and pass the final check, which is why a bounce is also required.
    float lowest = 10.0f;
    bool bounced = false;
    size_t events = 0;
    // 100 steps of 0.02 s simulate 2 s.
    for (int frame = 0; frame < 100; ++frame)
    {
        system->RunSystemUpdateNow(0, 0.02f);
        ParticleArrays& p = system->GetParticles();
        for (size_t i = 0; i < p.count(); ++i)
        {
            lowest = std::fmin(lowest, p.position[1][i]);
            bounced = bounced || p.velocity[1][i] > 0.0f;
        }
        for (const ParticleCollisionEvent& e : p.collisionEvents)
        {
            EXPECT_NEAR(e.normal.y, 1.0f, 1e-3f);
            EXPECT_NE(e.colliderInstanceID, 0);
            ++events;
        }
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(events, 0u);
    // The cube's top is at 0.5, the radius 0.1: nothing falls through.
    EXPECT_GT(lowest, 0.5f);
}

TEST_F(ParticlePhysicsTest, InsideKillRemovesParticlesInASphereTrigger)
{
    GameObject* zone = MakeTestGameObject("Zone");
    zone->GetTransform()->SetPosition(Vector3f(0, 1.5f, 0));
    SphereCollider* sphere = NewTestObject<SphereCollider>();
    sphere->Reset();
    zone->AddComponentInternal(sphere);
    sphere->SetIsTrigger(true);
    ParticleSystem* system = Falling();
    // Overrides the gravity from Falling(), so particles hover at their birth point, which is the
    // sphere's centre.
    SetCurveScalar(system->GetInitialModule().gravityModifier, 0.0f);
    TriggerModule& t = system->GetTriggerModule();
    t.enabled = true;
    // Only the collider is assigned; the kill relies on the module's default action for particles
    // inside.
    t.collisionShapes[0] = PPtr<Zazav::Component>(sphere);
    system->Play();
    for (int frame = 0; frame < 10; ++frame)
        system->RunSystemUpdateNow(0, 0.1f);
    // Every particle is born inside and killed at its first test.
    EXPECT_LE(system->GetParticleCount(), 1u);

    // Moved away, the collider kills nothing.
    zone->GetTransform()->SetPosition(Vector3f(50, 0, 0));
    for (int frame = 0; frame < 10; ++frame)
        system->RunSystemUpdateNow(0, 0.1f);
    // Another 10 steps of 0.1 s must leave survivors, which shows the earlier low count came from
    // the trigger and not from an emitter that produced nothing.
    EXPECT_GT(system->GetParticleCount(), 5u);
}
