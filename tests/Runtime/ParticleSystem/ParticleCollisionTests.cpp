/*
 * Checks how particles respond to planes and to swept casts, on stores filled by hand and on whole
 * systems stepped frame by frame. Plane tests put planes into the playback state and read back
 * positions, velocities, ages and events. World tests hand over a fake raycast that keeps the
 * packets it gets and answers from a function, so both what is cast and what comes back can be
 * checked. System tests run in a test object world that is set up and torn down around each one,
 * with the global pointers cleared before the objects go.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleCollisionQueries.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Player/RaycastInterface.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace particle_collision_tests
{
// Particles get size 1, thus radius 0.5, and are half way through their life; tests override
// single particles with Set afterwards. The spare capacity is for padding to a block of four.
void Fill(ParticleArrays& p, size_t n)
{
    p.reserve(n + 4);
    p.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
            p.position[a][i] = p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
        p.size[0][i] = 1.0f;
        p.randomSeed[i] = uint32_t(3 + i);
        p.agePercent[i] = 50.0f;
        p.inverseStartLifetime[i] = 0.5f;
    }
    p.fillToMultipleOfFour();
}

void Set(ParticleArrays& p, size_t i, const Vector3f& position, const Vector3f& velocity)
{
    for (int a = 0; a < 3; ++a)
    {
        p.position[a][i] = (&position.x)[a];
        p.velocity[a][i] = (&velocity.x)[a];
    }
}

Vector3f PositionOf(const ParticleArrays& p, size_t i)
{
    return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
}
Vector3f VelocityOf(const ParticleArrays& p, size_t i)
{
    return Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
}

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// One step per lane of a block of four. At speed 10 a step covers 0.2, which is how far the cast
// segments reach back.
const float kDt[4] = {0.02f, 0.02f, 0.02f, 0.02f};

// The floor y = 0 as the one plane of an update.
void Floor(ParticlePlaybackState& state, int32_t id = 77)
{
    state.collisionPlanes.clear();
    // The plane holds the points where dot(normal, p) + distance is 0, so a floor at height 2
    // would have distance -2.
    state.collisionPlanes.push_back(CollisionPlane{Vector3f(0.0f, 1.0f, 0.0f), 0.0f, id});
    // The count is stored beside the array, so the two must be changed together.
    state.collisionPlaneCount = 1;
}

// Records every packet; answers each live lane with a hit from `answer`.
class RecordingRaycast : public IRaycast
{
public:
    std::vector<std::vector<SweepSegmentPacket>> batches;
    std::vector<int> laneCounts;
    std::function<bool(const Vector3f& start, const Vector3f& end, SphereSweepContact&)> answer;

    void BatchedSphereSweep(const SweepSegmentPacket* packets, int laneCount,
                            dynamic_array<SphereSweepContact>& contacts, int32_t, bool, int, int, bool) override
    {
        // Lanes come four to a packet, rounded up: 10 lanes are 3 packets, with 2 filler lanes.
        const size_t n = (size_t(laneCount) + 3) / 4;
        batches.emplace_back(packets, packets + n);
        laneCounts.push_back(laneCount);
        for (size_t g = 0; g < n; ++g)
            for (int lane = 0; lane < 4; ++lane)
            {
                const SweepSegmentPacket& p = packets[g];
                // Filler lanes carry an id not below laneCount and get no contact; neither does
                // any lane while answer is empty.
                if (p.laneId[lane] >= laneCount || !answer)
                    continue;
                SphereSweepContact c{};
                const Vector3f s(p.startX[lane], p.startY[lane], p.startZ[lane]);
                const Vector3f e(p.endX[lane], p.endY[lane], p.endZ[lane]);
                if (answer(s, e, c))
                {
                    // The id ties the contact to its lane again, since contacts are appended only
                    // for lanes that hit.
                    c.laneId = p.laneId[lane];
                    c.start = s;
                    c.direction = e - s;
                    contacts.push_back(c);
                }
            }
    }
    void BatchedSweepTest(SweepTestPacket*, int, Collider* const*, int) override {}
    bool Raycast(const Ray&, int32_t, int, RaycastHit&, float) override { return false; }
    void RaycastAll(const Ray&, int32_t, int, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
};

// The floor y = 0 for spheres falling onto it.
bool FloorAnswer(const Vector3f& s, const Vector3f& e, SphereSweepContact& c)
{
    // Takes a start above the floor and an end within 0.5 of it or below, so 0.6 to 0.4 hits. The
    // 0.5 is built in and suits spheres of size 1.
    if (!(s.y > 0.0f && e.y <= 0.5f))
        return false;
    c.normal = Vector3f(0.0f, 1.0f, 0.0f);
    // x and z come from the start, which is exact for the straight falls used here.
    c.sphereCentre = Vector3f(s.x, 0.5f, s.z);
    c.colliderInstanceID = 12;
    c.bodyInstanceID = 12;
    return true;
}

TEST(ParticleCollisionResponse, ReflectsAgesAndKillsByTheSettings)
{
    struct Case
    {
        const char* name;
        // bounce scales the velocity along the normal, dampen then takes its share off the whole
        // velocity, and loss is a fraction of the full lifetime added to the age.
        float bounce, dampen, loss, minKill, maxKill;
        Vector3f position, velocity;
        float age;
        Vector3f wantPosition, wantVelocity;
        float wantAge;
    };
    // A kill only moves the age just past 100; the particle stays in the store, as the count check
    // below shows.
    const float killed = 100.00001f;
    // With the floor at 0 and radius 0.5, height 0.2 mirrors to 0.8 and -5 to 6. For (3, -4),
    // bounce 0.5 and dampen 0.2 give x 3 * 0.8 = 2.4 and y 4 * 0.5 * 0.8 = 1.6. A loss of 0.3 adds
    // 30: 50 becomes 80, while 80 passes 100 and kills. Speed 1 under a minimum of 2 kills too,
    // with the bounce still applied.
    const Case cases[] = {
        // Contact height 0.5 (the radius): mirrored about it.
        {"defaults", 1, 0, 0, 0, 10000, {0, 0.2f, 0}, {0, -5, 0}, 50, {0, 0.8f, 0}, {0, 5, 0}, 50},
        {"bounce and dampen", 0.5f, 0.2f, 0, 0, 10000, {0, 0.5f, 0}, {3, -4, 0}, 50, {0, 0.5f, 0}, {2.4f, 1.6f, 0}, 50},
        {"loss past the end", 1, 0, 0.3f, 0, 10000, {0, 0.5f, 0}, {0, -5, 0}, 80, {0, 0.5f, 0}, {0, 5, 0}, killed},
        {"loss within life", 1, 0, 0.3f, 0, 10000, {0, 0.5f, 0}, {0, -5, 0}, 50, {0, 0.5f, 0}, {0, 5, 0}, 80},
        {"too slow", 1, 0, 0, 2, 10000, {0, 0.5f, 0}, {0, -1, 0}, 50, {0, 0.5f, 0}, {0, 1, 0}, killed},
        {"fast but kept", 1, 0, 0, 0, 10000, {0, 0.5f, 0}, {0, -9999, 0}, 50, {0, 0.5f, 0}, {0, 9999, 0}, 50},
        // Behind the plane and moving away from it: still collides.
        {"behind the plane", 1, 0, 0, 0, 10000, {0, -5, 0}, {0, -1, 0}, 50, {0, 6, 0}, {0, 1, 0}, 50},
    };
    for (const Case& c : cases)
    {
        CollisionModule module;
        SetCurveScalar(module.m_Bounce, c.bounce);
        SetCurveScalar(module.m_Dampen, c.dampen);
        SetCurveScalar(module.m_EnergyLossOnCollision, c.loss);
        module.minKillSpeed = c.minKill;
        module.maxKillSpeed = c.maxKill;
        ParticleMainSettings settings;
        // With 1 the particles are simulated in world space, so the floor is used as given; with 0
        // they are in the emitter's space.
        settings.moveWithTransform = 1;
        ParticlePlaybackState state;
        Floor(state);
        ParticleArrays p;
        Fill(p, 1);
        Set(p, 0, c.position, c.velocity);
        p.agePercent[0] = c.age;
        module.Update(settings, state, p, 0, kDt, nullptr);
        ExpectNear(PositionOf(p, 0), c.wantPosition, c.name);
        ExpectNear(VelocityOf(p, 0), c.wantVelocity, c.name);
        EXPECT_FLOAT_EQ(p.agePercent[0], c.wantAge) << c.name;
        EXPECT_EQ(p.count(), 1u) << c.name;
    }
}

TEST(ParticleCollisionResponse, RadiusFollowsSizeAndAnimatedVelocityStaysOut)
{
    // Sizes 1 and 3 start to touch the floor within 0.5 and 1.5 of it.
    ParticleMainSettings settings;
    settings.moveWithTransform = 1;
    ParticlePlaybackState state;
    Floor(state);
    ParticleArrays p;
    Fill(p, 4);
    const float sizes[4] = {1, 1, 3, 3};
    const float heights[4] = {0.49f, 0.51f, 1.49f, 1.51f};
    for (size_t i = 0; i < 4; ++i)
    {
        p.size[0][i] = sizes[i];
        Set(p, i, Vector3f(0, heights[i], 0), Vector3f(0, -1, 0));
    }
    dynamic_array<CollisionHit> hits(kMemTempAlloc);
    // 0.5 turns size into radius, so the reaches are 0.5 and 1.5: particles 0 and 2 are inside, 1
    // and 3 just outside.
    CollideWithPlanes(hits, state, p, 0, 0.5f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].index, 0);
    EXPECT_EQ(hits[1].index, 2);
    // Parallel motion never collides.
    hits.clear();
    // Particle 0 is now deep within reach but has no velocity along the normal, which leaves only
    // particle 2.
    Set(p, 0, Vector3f(0, 0.1f, 0), Vector3f(1, 0, 0));
    CollideWithPlanes(hits, state, p, 0, 0.5f);
    EXPECT_EQ(hits.size(), 1u);

    // The animated part of the velocity is reflected but not kept.
    CollisionModule module;
    ParticleArrays q;
    Fill(q, 1);
    Set(q, 0, Vector3f(0, 0.4f, 0), Vector3f(0, -3, 0));
    // The response sees -3 - 2 = -5 and reflects it to 5. Taking the animated -2 off again stores
    // 5 + 2 = 7, so that stored and animated velocity still add up to 5.
    q.animatedVelocity[1][0] = -2.0f;
    module.Update(settings, state, q, 0, kDt, nullptr);
    ExpectNear(VelocityOf(q, 0), Vector3f(0, 7, 0), "animated");
}

TEST(ParticleCollisionResponse, EventsNameTheColliderAndSkipIdZero)
{
    // Id 0 names no collider, so no event is recorded, while 55 comes back in both id fields.
    for (int32_t id : {0, 55})
    {
        CollisionModule module;
        module.collisionMessages = true;
        ParticleMainSettings settings;
        settings.moveWithTransform = 0;
        ParticlePlaybackState state;
        // The shift runs along the floor, so the plane is the same in both spaces, but the event's
        // point must move by 10.
        state.emitterMatrix.SetTranslate(Vector3f(10, 0, 0));
        Floor(state, id);
        ParticleArrays p;
        Fill(p, 2);
        Set(p, 0, Vector3f(0, 0.2f, 0), Vector3f(0, -5, 0));
        // Too high to touch the floor, so exactly one event is due.
        Set(p, 1, Vector3f(0, 3, 0), Vector3f(0, -5, 0));
        module.Update(settings, state, p, 0, kDt, nullptr);
        if (id == 0)
        {
            EXPECT_TRUE(p.collisionEvents.empty());
            continue;
        }
        ASSERT_EQ(p.collisionEvents.size(), 1u);
        const ParticleCollisionEvent& e = p.collisionEvents[0];
        EXPECT_EQ(e.otherInstanceID, 55);
        EXPECT_EQ(e.colliderInstanceID, 55);
        // Reported in world space, with the velocity before the response.
        ExpectNear(e.intersection, Vector3f(10, 0.5f, 0), "point");
        ExpectNear(e.velocity, Vector3f(0, -5, 0), "velocity");
    }
}

class ParticleCollisionSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Classes are registered between Begin and Finish, before the tests create objects of
        // them.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        ParticleSystem::RegisterClass();
        FinishTestObjectWorld();
        SetPlayModeFlag(true);
        // The manager is a member of the fixture, so TearDown clears the global pointer again
        // before the member is destroyed.
        SetTimeManager(&time);
    }
    void TearDown() override
    {
        SetIRaycast(nullptr);
        SetTimeManager(nullptr);
        // Objects go while the world still exists; ending it comes last.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    TimeManager time;
};

TEST_F(ParticleCollisionSystemTest, PlanesComeFromTheResolvingTransforms)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    MakeTestGameObject("Effect", nullptr, system);
    CollisionModule& m = system->GetCollisionModule();
    ParticlePlaybackState& state = system->GetState();
    m.PreparePlanes(system->GetMainSettings(), state);
    EXPECT_EQ(state.collisionPlaneCount, 0);
    EXPECT_EQ(state.collisionPlanes.capacity(), 0u);

    GameObject* a = MakeTestGameObject("A");
    GameObject* b = MakeTestGameObject("B");
    a->QueryComponent<Transform>()->SetPosition(Vector3f(0, 2, 0));
    // Turned a quarter about z: the normal is -x.
    b->QueryComponent<Transform>()->SetPositionAndRotation(Vector3f(3, 0, 0),
                                                          Quaternionf(0, 0, 0.70710678f, 0.70710678f));
    // Slots 0 and 4 hold ids that resolve to no object. They are skipped, and slots 2 and 5 move
    // up to entries 0 and 1 in order.
    m.planes[0] = PPtr<Transform>(123456);
    m.planes[2] = PPtr<Transform>(a->QueryComponent<Transform>());
    m.planes[4] = PPtr<Transform>(987654);
    m.planes[5] = PPtr<Transform>(b->QueryComponent<Transform>());
    m.PreparePlanes(system->GetMainSettings(), state);
    ASSERT_EQ(state.collisionPlaneCount, 2);
    ExpectNear(state.collisionPlanes[0].normal, Vector3f(0, 1, 0), "a");
    // distance is -dot(normal, position): -(1 * 2) = -2 here, and -(-1 * 3) = 3 for b.
    EXPECT_FLOAT_EQ(state.collisionPlanes[0].distance, -2.0f);
    EXPECT_EQ(state.collisionPlanes[0].instanceId, a->QueryComponent<Transform>()->GetInstanceID());
    ExpectNear(state.collisionPlanes[1].normal, Vector3f(-1, 0, 0), "b");
    EXPECT_NEAR(state.collisionPlanes[1].distance, 3.0f, 1e-5f);

    // A local system shifted by (0, 2, 0) sees the first plane through its origin.
    system->GetMainSettings().moveWithTransform = 0;
    state.emitterInverse.SetTranslate(Vector3f(0, -2, 0));
    // World height 2 is local height 0, so the distance goes from -2 to 0. The prepared planes are
    // rewritten in place.
    m.PlanesToLocal(system->GetMainSettings(), state);
    EXPECT_NEAR(state.collisionPlanes[0].distance, 0.0f, 1e-5f);
    CollisionModule::ReleasePlanes(state);
    EXPECT_EQ(state.collisionPlaneCount, 0);
}

TEST_F(ParticleCollisionSystemTest, PlayingSystemBouncesOffAPlaneAndRecordsEvents)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    MakeTestGameObject("Effect", nullptr, system);
    // A wall at z = 2 facing the particles, which start along +z.
    GameObject* wall = MakeTestGameObject("Wall");
    // Minus a quarter turn about x takes the transform's up axis, which is the plane normal, to
    // -z.
    wall->QueryComponent<Transform>()->SetPositionAndRotation(Vector3f(0, 0, 2),
                                                             Quaternionf(-0.70710678f, 0, 0, 0.70710678f));
    system->GetShapeModule().enabled = false;
    system->GetMainSettings().moveWithTransform = 1;
    SetCurveScalar(system->GetInitialModule().startSpeed, 5.0f);
    SetCurveScalar(system->GetInitialModule().gravityModifier, 0.0f);
    CollisionModule& m = system->GetCollisionModule();
    m.enabled = true;
    m.collisionMessages = true;
    m.planes[0] = PPtr<Transform>(wall->QueryComponent<Transform>());
    system->Play();
    float farthest = 0.0f;
    bool bounced = false;
    size_t events = 0;
    // At speed 5 the contact at z = 1.5 is 0.3 seconds, or 15 steps, away from the origin, so 60
    // steps leave ample time.
    for (int frame = 0; frame < 60; ++frame)
    {
        system->RunSystemUpdateNow(0, 0.02f);
        ParticleArrays& p = system->GetParticles();
        events += p.collisionEvents.size();
        for (const ParticleCollisionEvent& e : p.collisionEvents)
            EXPECT_EQ(e.colliderInstanceID, wall->QueryComponent<Transform>()->GetInstanceID());
        for (size_t i = 0; i < p.count(); ++i)
        {
            farthest = std::fmax(farthest, p.position[2][i]);
            // The start velocity is along +z and gravity is off, so a negative value shows a
            // bounce.
            bounced = bounced || p.velocity[2][i] < 0.0f;
        }
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(events, 0u);
    // Radius 0.5 before the wall, plus at most one step's travel.
    EXPECT_LT(farthest, 1.5f + 5.0f * 0.02f + 1e-3f);
    // The planes are released by the end of the update, so none stay behind between frames.
    EXPECT_EQ(system->GetState().collisionPlaneCount, 0);
}

TEST(ParticleWorldCollision, HighQualityCastsEveryParticleInPacketsOfFour)
{
    RecordingRaycast raycast;
    raycast.answer = FloorAnswer;
    CollisionModule module;
    module.type = CollisionModule::kWorld;
    ParticleMainSettings settings;
    settings.moveWithTransform = 1;
    ParticlePlaybackState state;
    state.raycastBudgetThisUpdate = 12;
    ParticleArrays p;
    Fill(p, 10);
    for (size_t i = 0; i < 10; ++i)
        Set(p, i, Vector3f(float(i), 0.4f, 0), Vector3f(0, -10, 0));
    SetIRaycast(&raycast);
    module.Update(settings, state, p, 0, kDt, nullptr);
    // Cleared before the asserts, which return on failure, so the global keeps no pointer to this
    // local object.
    SetIRaycast(nullptr);
    ASSERT_EQ(raycast.batches.size(), 1u);
    const std::vector<SweepSegmentPacket>& batch = raycast.batches[0];
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(raycast.laneCounts[0], 10);
    // Ten particles leave two lanes of the third packet over. They repeat lane 0, so they hold
    // usable coordinates, and have the lane count as id, which marks them as filler.
    for (int lane = 2; lane < 4; ++lane)
    {
        EXPECT_EQ(batch[2].laneId[lane], 10);
        EXPECT_EQ(batch[2].startX[lane], batch[2].startX[0]);
        EXPECT_EQ(batch[2].endY[lane], batch[2].endY[0]);
    }
    // The step's segment: from one step back to the position.
    EXPECT_FLOAT_EQ(batch[0].startY[1], 0.6f);
    EXPECT_FLOAT_EQ(batch[0].endY[1], 0.4f);
    EXPECT_FLOAT_EQ(batch[0].radius[1], 0.5f);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_GT(p.velocity[1][i], 0.0f) << i;
}

TEST(ParticleWorldCollision, BudgetRollsAWindowAndTheCacheServesTheRest)
{
    RecordingRaycast raycast;
    raycast.answer = FloorAnswer;
    CollisionModule module;
    module.type = CollisionModule::kWorld;
    module.quality = 1;
    ParticleMainSettings settings;
    settings.moveWithTransform = 1;
    // State and module outlive the passes: the cast cursor and the cached contacts carry over from
    // one to the next.
    ParticlePlaybackState state;
    SetIRaycast(&raycast);
    struct Pass
    {
        uint64_t budget;
        int firstCast, castCount;
    };
    // Twenty particles with 8 casts a pass: 0 to 7, 8 to 15, the remaining 16 to 19, then from 0
    // again. The last pass has no budget and is served by the cache alone.
    const Pass passes[] = {{8, 0, 8}, {8, 8, 8}, {8, 16, 4}, {8, 0, 8}, {0, -1, 0}};
    for (const Pass& pass : passes)
    {
        // All twenty fall onto the floor from the same cell column.
        ParticleArrays p;
        Fill(p, 20);
        // x grows by 0.01 per particle, so the start of the first lane tells which particle was
        // cast first.
        for (size_t i = 0; i < 20; ++i)
            Set(p, i, Vector3f(0.01f * float(i), 0.45f, 0.1f), Vector3f(0, -10, 0));
        raycast.batches.clear();
        raycast.laneCounts.clear();
        state.raycastBudgetThisUpdate = pass.budget;
        dynamic_array<CollisionHit> hits(kMemTempAlloc);
        CollisionParameters params;
        params.cache = &module.voxelCache;
        params.raycast = &raycast;
        // A cursor past the last particle starts over at 0.
        params.windowStart = state.raycastCursor < 20 ? size_t(state.raycastCursor) : 0;
        // In the first pass the cache starts empty, yet all twenty get hits: the contacts of the
        // eight casts must be stored before the other twelve look theirs up.
        CollideWithWorld(hits, settings, state, p, params, 0, ~0u, false, 256, true, kDt);
        if (pass.castCount == 0)
        {
            EXPECT_TRUE(raycast.batches.empty());
        }
        else
        {
            ASSERT_EQ(raycast.laneCounts.size(), 1u);
            EXPECT_EQ(raycast.laneCounts[0], pass.castCount);
            EXPECT_FLOAT_EQ(raycast.batches[0][0].startX[0], 0.01f * float(pass.firstCast));
        }
        // Cast or cached, every particle gets its hit: they share one cell.
        EXPECT_EQ(hits.size(), 20u) << pass.budget << " from " << pass.firstCast;
        // Catches a particle that is answered by both a cast and the cache.
        std::vector<bool> seen(20, false);
        for (const CollisionHit& h : hits)
        {
            ASSERT_LT(size_t(h.index), seen.size());
            EXPECT_FALSE(seen[size_t(h.index)]);
            seen[size_t(h.index)] = true;
        }
    }
    SetIRaycast(nullptr);
}

TEST(ParticleWorldCollision, VoxelCacheKeysCellsAndDirections)
{
    struct Case
    {
        Vector3f start, delta;
        bool found;
    };
    CollisionVoxelCache cache;
    // With cells of 0.5 the start lies in cell 0 of x and z. The lookup at height 0.1 still finds
    // it, so for a downward move y is no part of the key.
    cache.Insert(Vector3f(0.2f, 1.9f, 0.2f), Vector3f(0, -1, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0), 4, 5, 0.5f);
    const Case cases[] = {
        {{0.4f, 0.1f, 0.4f}, {0, -1, 0}, true},
        {{0.6f, 0.1f, 0.4f}, {0, -1, 0}, false},
        {{0.4f, 0.1f, 0.4f}, {0, 1, 0}, false},
        // |x| = |y|: an x class, not the cached down class.
        {{0.4f, 0.1f, 0.4f}, {-1, -1, 0}, false},
        {{std::numeric_limits<float>::quiet_NaN(), 0.1f, 0.4f}, {0, -1, 0}, false},
    };
    for (const Case& c : cases)
    {
        Vector3f n, pt;
        int32_t a = 0, b = 0;
        EXPECT_EQ(cache.Lookup(c.start, c.delta, n, pt, a, b, 0.5f), c.found) << c.start.x << " " << c.delta.x;
        if (c.found)
        {
            EXPECT_EQ(b, 5);
        }
    }
    // Sizes that cannot divide are raised; far and broken starts stay out of harm.
    for (float size : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        CollisionVoxelCache odd;
        odd.Insert(Vector3f(1e30f, -1e30f, 0), Vector3f(0, -1, 0), Vector3f(0, 1, 0), Vector3f(), 1, 1, size);
        odd.Insert(Vector3f(std::numeric_limits<float>::infinity(), 0, 0), Vector3f(0, -1, 0), Vector3f(0, 1, 0),
                   Vector3f(), 1, 1, size);
        // The infinite start was turned away, while 1e30 still gets a key that can be found again.
        EXPECT_EQ(odd.GetCount(), 1u);
        Vector3f n, pt;
        int32_t a, b;
        // The move is twice as long as the stored one: direction counts, length doesn't.
        EXPECT_TRUE(odd.Lookup(Vector3f(1e30f, -1e30f, 0), Vector3f(0, -2, 0), n, pt, a, b, size));
    }
}

TEST(ParticleWorldCollision, LocalSystemCastsInWorldAndHitsComeBackLocal)
{
    RecordingRaycast raycast;
    // The world floor y = 0; the local system is turned a quarter about z,
    // so its local -x points down the world y.
    raycast.answer = FloorAnswer;
    CollisionModule module;
    module.type = CollisionModule::kWorld;
    ParticleMainSettings settings;
    settings.moveWithTransform = 0;
    ParticlePlaybackState state;
    state.emitterMatrix.SetTR(Vector3f(0, 0, 0), Quaternionf(0, 0, 0.70710678f, 0.70710678f));
    // Must be the inverse of the matrix above: segments go out to the world through one, and hits
    // come back through the other.
    state.emitterInverse.SetTRInverse(Vector3f(0, 0, 0), Quaternionf(0, 0, 0.70710678f, 0.70710678f));
    state.raycastBudgetThisUpdate = 4;
    ParticleArrays p;
    Fill(p, 1);
    // Local (0.4, 0, 0) is world (0, 0.4, 0); moving along local -x it falls.
    Set(p, 0, Vector3f(0.4f, 0, 0), Vector3f(-10, 0, 0));
    dynamic_array<CollisionHit> hits(kMemTempAlloc);
    CollisionParameters params;
    params.raycast = &raycast;
    CollideWithWorld(hits, settings, state, p, params, 0, ~0u, true, 256, true, kDt);
    ASSERT_EQ(raycast.batches.size(), 1u);
    const SweepSegmentPacket& g = raycast.batches[0][0];
    EXPECT_NEAR(g.startX[0], 0.0f, 1e-5f);
    // One step back along local x is 0.4 + 0.2 = 0.6, which the quarter turn makes world height
    // 0.6.
    EXPECT_NEAR(g.startY[0], 0.6f, 1e-5f);
    EXPECT_NEAR(g.endY[0], 0.4f, 1e-5f);
    ASSERT_EQ(hits.size(), 1u);
    // World up is local +x; the contact centre (0, 0.5, 0) is local (0.5, 0, 0).
    ExpectNear(hits[0].normal, Vector3f(1, 0, 0), "normal");
    ExpectNear(hits[0].point, Vector3f(0.5f, 0, 0), "point");
}

TEST_F(ParticleCollisionSystemTest, HitsQueueTheCollisionSubEmitters)
{
    ParticleSystem* child = NewTestObject<ParticleSystem>();
    MakeTestGameObject("Splash", nullptr, child);
    child->GetShapeModule().enabled = false;
    SetCurveScalar(child->GetEmissionModule().rateOverTime, 0.0f);
    SetCurveScalar(child->GetInitialModule().gravityModifier, 0.0f);
    EmissionModule& burst = child->GetEmissionModule();
    burst.m_BurstCount = 1;
    // With equal bounds a burst is exactly 3; the rate over time is zero, so the child's count
    // must be a multiple of 3.
    burst.cnt[0] = burst.cntmax[0] = 3;

    ParticleSystem* parent = NewTestObject<ParticleSystem>();
    MakeTestGameObject("Drops", nullptr, parent);
    GameObject* wall = MakeTestGameObject("Wall");
    // Contact comes at z = 0.5, which is 0.1 seconds or 5 steps from the origin at speed 5, well
    // within the 20 steps.
    wall->QueryComponent<Transform>()->SetPositionAndRotation(Vector3f(0, 0, 1),
                                                             Quaternionf(-0.70710678f, 0, 0, 0.70710678f));
    parent->GetShapeModule().enabled = false;
    parent->GetMainSettings().moveWithTransform = 1;
    SetCurveScalar(parent->GetInitialModule().startSpeed, 5.0f);
    SetCurveScalar(parent->GetInitialModule().gravityModifier, 0.0f);
    CollisionModule& m = parent->GetCollisionModule();
    m.enabled = true;
    m.collisionMessages = true;
    m.planes[0] = PPtr<Transform>(wall->QueryComponent<Transform>());
    SubModule& sub = parent->GetSubModule();
    sub.enabled = true;
    sub.subEmitters.clear();
    SubEmitterData data;
    data.emitter = PPtr<ParticleSystem>(child);
    data.type = kSubEmitterCollision;
    sub.subEmitters.push_back(data);
    parent->Play();
    size_t hits = 0;
    for (int frame = 0; frame < 20; ++frame)
    {
        parent->RunSystemUpdateNow(0, 0.02f);
        // Each collision with the wall leaves an event because collisionMessages is on, so the
        // events serve as the hit count.
        hits += parent->GetParticles().collisionEvents.size();
    }
    ASSERT_GT(hits, 0u);
    // Every hit asked for three: the last frame's may still wait for the child's update.
    child->RunSystemUpdateNow(0, 0.0001f);
    EXPECT_EQ(child->GetParticleCount() % 3, 0u);
    EXPECT_GE(child->GetParticleCount(), 3u);
    EXPECT_LE(child->GetParticleCount(), 3 * hits);
}
} // namespace particle_collision_tests
