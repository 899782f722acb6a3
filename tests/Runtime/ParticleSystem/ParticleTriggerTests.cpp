/*
 * Tests a trigger module with a fake physics layer: spheres registered under the collider's type
 * name and a sweep test done by plain geometry. The fixture sets up the object world and installs
 * the fake as the ray cast interface. Most tests place resting particles by hand, call the
 * module's Update directly and then read the ages and the four index lists: 0 inside, 1 outside, 2
 * entered, 3 left. The last test runs a complete ParticleSystem instead, to see the lists filled
 * by an update and emptied by its completion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Player/RaycastInterface.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace particle_trigger_tests
{
// Stands in for the physics module's collider: a sphere, registered under
// the collider's type name.
class FakeSphereCollider : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(FakeSphereCollider)
public:
    using Zazav::Component::Component;
    Vector3f centre{0, 0, 0};
    float radius = 1.0f;
};

// Marks lanes whose swept sphere meets one of the fake spheres.
class SphereTestRaycast : public IRaycast
{
public:
    // Counts the sweep tests, so that a test can prove that none was asked for.
    int calls = 0;
    void BatchedSphereSweep(const SweepSegmentPacket*, int, dynamic_array<SphereSweepContact>&, int32_t, bool, int, int,
                            bool) override
    {
    }
    // Tests four segments per packet against each collider. It only sets lanes to 1 and never
    // writes 0, so a lane without contact keeps the value it came in with.
    void BatchedSweepTest(SweepTestPacket* packets, int packetCount, Collider* const* colliders,
                          int colliderCount) override
    {
        ++calls;
        for (int k = 0; k < packetCount; ++k)
            for (int lane = 0; lane < 4; ++lane)
            {
                const SweepSegmentPacket& g = packets[k].segments;
                const Vector3f a(g.startX[lane], g.startY[lane], g.startZ[lane]);
                const Vector3f b(g.endX[lane], g.endY[lane], g.endZ[lane]);
                for (int c = 0; c < colliderCount; ++c)
                {
                    // The pointers are typed as Collider, but the objects behind them are the
                    // fakes made by Sphere(). The cast holds only while the shapes that tests
                    // assign come from there.
                    const FakeSphereCollider* s = reinterpret_cast<const FakeSphereCollider*>(colliders[c]);
                    const Vector3f ab = b - a, ac = s->centre - a;
                    const float len2 = Dot(ab, ab);
                    // Finds the point of the segment nearest to the centre, as a fraction of its
                    // length from 0 to 1. A segment without length would divide by zero, so its
                    // start is used.
                    const float t = len2 > 0.0f ? std::clamp(Dot(ac, ab) / len2, 0.0f, 1.0f) : 0.0f;
                    const Vector3f d = a + ab * t - s->centre;
                    // Squares are compared to avoid a root, and touching counts as contact. For a
                    // particle radius of 0.5 and a sphere of 1, a distance of 1.4 hits (1.96
                    // against 2.25) and 1.6 misses (2.56).
                    if (Dot(d, d) <= (s->radius + g.radius[lane]) * (s->radius + g.radius[lane]))
                        packets[k].result[lane] = 1;
                }
            }
    }
    bool Raycast(const Ray&, int32_t, int, RaycastHit&, float) override { return false; }
    void RaycastAll(const Ray&, int32_t, int, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
};

// Update takes one step length for each of the four lanes of a block, here all the same.
const float kDt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
// The age given to a killed particle, just past the full 100 percent. The tests compare it
// exactly, so it must be the same float that the module writes.
constexpr float kKilled = 100.00001f;

class ParticleTriggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Classes can be registered only between the begin and finish calls, and the fake must be
        // among them before any test makes a sphere.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        ParticleSystem::RegisterClass();
        RegisterObjectClass<FakeSphereCollider, Zazav::Component>("Collider", "", 56, false);
        FinishTestObjectWorld();
        SetPlayModeFlag(true);
        SetTimeManager(&time);
        SetIRaycast(&raycast);
        // With 1 the positions are already in world space and localToWorld is not applied to them.
        // The first test sets 0 to cover local space.
        settings.moveWithTransform = 1;
    }
    void TearDown() override
    {
        // The globals point at members of this fixture, so they are cleared before those members
        // go away.
        SetIRaycast(nullptr);
        SetTimeManager(nullptr);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // The test geometry uses only the centre and radius stored here. The transform of the game
    // object plays no part in it.
    FakeSphereCollider* Sphere(const Vector3f& centre, float radius)
    {
        FakeSphereCollider* c = NewTestObject<FakeSphereCollider>();
        MakeTestGameObject("Trigger", nullptr, c);
        c->centre = centre;
        c->radius = radius;
        return c;
    }

    // Particles at rest at the given x positions, size 1.
    void Place(std::initializer_list<float> xs)
    {
        // The spare capacity leaves room for filling up the last block of four at the end of this
        // method. Five particles, for example, take two blocks with three spare lanes.
        particles.reserve(xs.size() + 4);
        particles.resize(xs.size());
        size_t i = 0;
        for (float x : xs)
        {
            for (int a = 0; a < 3; ++a)
                particles.position[a][i] = particles.velocity[a][i] = particles.animatedVelocity[a][i] = 0.0f;
            particles.position[0][i] = x;
            particles.size[0][i] = 1.0f;
            // Placing again also resets the ages, so particles killed in an earlier pass of a test
            // are alive once more.
            particles.agePercent[i] = 10.0f;
            particles.inverseStartLifetime[i] = 1.0f;
            ++i;
        }
        particles.fillToMultipleOfFour();
    }
    std::vector<uint32_t> List(int k) const
    {
        return std::vector<uint32_t>(particles.triggerParticleLists[k].begin(), particles.triggerParticleLists[k].end());
    }

    TimeManager time;
    SphereTestRaycast raycast;
    ParticleMainSettings settings;
    ParticleArrays particles;
    TriggerModule module;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
};

TEST_F(ParticleTriggerTest, DefaultKillsParticlesWhoseSphereOverlapsTheCollider)
{
    module.collisionShapes[3] = PPtr<Zazav::Component>(Sphere(Vector3f(0, 0, 0), 1.0f));
    // An instance ID with no object behind it, in a slot before the real one. Update has to pass
    // over it and over the empty slots and still find the sphere in slot 3.
    module.collisionShapes[0] = PPtr<Zazav::Component>(98765);
    // Radius 0.5 x radiusScale x size: 1.4 overlaps, 1.6 does not; with
    // radiusScale 2 the second overlaps too.
    for (float scale : {1.0f, 2.0f})
    {
        module.radiusScale = scale;
        Place({1.4f, 1.6f, 2.2f});
        module.Update(settings, localToWorld, particles, 0, kDt);
        EXPECT_EQ(particles.agePercent[0], kKilled);
        EXPECT_EQ(particles.agePercent[1], scale == 2.0f ? kKilled : 10.0f);
        // At scale 2 the particle radius is 1, so the reach is 1 + 1 = 2 and 2.2 stays outside.
        EXPECT_EQ(particles.agePercent[2], 10.0f);
    }
    // A local system is tested in world space.
    settings.moveWithTransform = 0;
    module.radiusScale = 1.0f;
    // The shift by -10 takes 1.4 to -8.6, far outside, and 11.4 to 1.4, within the reach of 1.5.
    // Without the matrix the two results would be swapped.
    localToWorld.SetTranslate(Vector3f(-10, 0, 0));
    Place({1.4f, 11.4f});
    module.Update(settings, localToWorld, particles, 0, kDt);
    EXPECT_EQ(particles.agePercent[0], 10.0f);
    EXPECT_EQ(particles.agePercent[1], kKilled);
}

TEST_F(ParticleTriggerTest, AllIgnoreTestsNothingButEmptiesInsideAndOutside)
{
    module.collisionShapes[0] = PPtr<Zazav::Component>(Sphere(Vector3f(0, 0, 0), 1.0f));
    // Inside is the only state that acts by default, so turning it off leaves the module with
    // nothing to test for.
    module.inside = TriggerModule::kIgnore;
    Place({0.0f});
    for (int k = 0; k < 4; ++k)
        particles.triggerParticleLists[k].push_back(7);
    module.Update(settings, localToWorld, particles, 0, kDt);
    EXPECT_EQ(raycast.calls, 0);
    EXPECT_TRUE(List(0).empty());
    EXPECT_TRUE(List(1).empty());
    // Enter and exit entries stay, because these two lists gather over several updates. They are
    // emptied only when the system's update completes.
    EXPECT_EQ(List(2).size(), 1u);
    EXPECT_EQ(List(3).size(), 1u);
    EXPECT_EQ(particles.agePercent[0], 10.0f);
}

TEST_F(ParticleTriggerTest, EnterAndExitReportEachChangeOnce)
{
    FakeSphereCollider* sphere = Sphere(Vector3f(0, 0, 0), 1.0f);
    module.collisionShapes[1] = PPtr<Zazav::Component>(sphere);
    module.inside = TriggerModule::kIgnore;
    module.enter = TriggerModule::kCallback;
    module.exit = TriggerModule::kCallback;
    Place({0.0f, 5.0f});
    for (int step = 0; step < 3; ++step)
        module.Update(settings, localToWorld, particles, 0, kDt);
    // The particle stays inside through three updates. As Update does not empty this list, a
    // single entry shows that only the first update reported it.
    EXPECT_EQ(List(2), std::vector<uint32_t>{0});
    EXPECT_TRUE(List(3).empty());
    // The collider goes away: those inside at the last test leave once.
    module.collisionShapes[1] = PPtr<Zazav::Component>();
    for (int step = 0; step < 2; ++step)
        module.Update(settings, localToWorld, particles, 0, kDt);
    EXPECT_EQ(List(3), std::vector<uint32_t>{0});
    EXPECT_TRUE(particles.usesTriggerInsideFlags);
    // The flag remembers the result of the last test. It must be cleared on leaving, or the second
    // update would report the same exit again.
    EXPECT_FALSE(particles.triggerInsideFlags.Test(0));

    // "exit" kill: a particle leaving dies.
    module.collisionShapes[1] = PPtr<Zazav::Component>(sphere);
    module.enter = TriggerModule::kIgnore;
    module.exit = TriggerModule::kKill;
    // This update finds particle 0 inside again and sets its flag. Only then can the move to x = 5
    // count as leaving; particle 1 was never inside and must not die.
    module.Update(settings, localToWorld, particles, 0, kDt);
    particles.position[0][0] = 5.0f;
    module.Update(settings, localToWorld, particles, 0, kDt);
    EXPECT_EQ(particles.agePercent[0], kKilled);
    EXPECT_EQ(particles.agePercent[1], 10.0f);
}

TEST_F(ParticleTriggerTest, SpareLanesNeverReachALaneList)
{
    module.collisionShapes[0] = PPtr<Zazav::Component>(Sphere(Vector3f(0, 0, 0), 1.0f));
    module.inside = TriggerModule::kCallback;
    module.outside = TriggerModule::kCallback;
    // The fifth particle is the first lane of the last block and inside.
    Place({5.0f, 0.0f, 5.0f, 5.0f, 0.0f});
    module.Update(settings, localToWorld, particles, 0, kDt);
    // The second block has one real particle and three spare lanes. An index of 5 to 7 in either
    // list would mean that a spare lane was taken for a particle.
    EXPECT_EQ(List(0), (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(List(1), (std::vector<uint32_t>{0, 2, 3}));
    // Without enter or exit actions no earlier state is needed, so the flags are not put to use.
    EXPECT_FALSE(particles.usesTriggerInsideFlags);
}

TEST_F(ParticleTriggerTest, ListsAreEmptyAgainAfterTheTriggerMessage)
{
    FakeSphereCollider* sphere = Sphere(Vector3f(0, 0, 0), 5.0f);
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    MakeTestGameObject("Effect", nullptr, system);
    system->GetShapeModule().enabled = false;
    SetCurveScalar(system->GetInitialModule().gravityModifier, 0.0f);
    TriggerModule& t = system->GetTriggerModule();
    t.enabled = true;
    t.inside = TriggerModule::kCallback;
    t.enter = TriggerModule::kCallback;
    t.collisionShapes[0] = PPtr<Zazav::Component>(sphere);
    system->Play();
    // The first update only emits; the second tests its particles.
    system->RunSystemUpdateNow(0, 0.1f);
    ASSERT_GT(system->GetParticleCount(), 0u);
    // The phases are called one by one here, because the lists can be seen filled only between
    // UpdateSystem and CompleteSystemUpdate.
    system->PrepareSystemUpdate(false, 0.1f);
    system->UpdateSystem(0, 0, 0.1f);
    EXPECT_FALSE(system->GetParticles().triggerParticleLists[0].empty());
    // Newly tested particles count as outside before, so those found inside are also reported as
    // entered.
    EXPECT_FALSE(system->GetParticles().triggerParticleLists[2].empty());
    system->CompleteSystemUpdate();
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(system->GetParticles().triggerParticleLists[k].empty()) << k;
}
} // namespace particle_trigger_tests
