// The particle system's 2D services: circle casts per particle lane and the
// trigger test against given colliders; and a polygon path's transform.

#include <cmath>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"

namespace
{
using ParticleServices2DTest = Physics2DTest;

void SetLane(SweepSegmentPacket& g, int lane, int32_t id, Vector3f start, Vector2f end, float radius)
{
    g.laneId[lane] = id;
    g.startX[lane] = start.x, g.startY[lane] = start.y, g.startZ[lane] = start.z;
    g.endX[lane] = end.x, g.endY[lane] = end.y, g.endZ[lane] = 0.0f;
    g.radius[lane] = radius;
}

// Two-dimensional particles at rest unless given a velocity.
void FillParticles(ParticleArrays& p, size_t n, float size)
{
    p.reserve(n + 4);
    p.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
            p.position[a][i] = p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
        p.size[0][i] = size;
        p.randomSeed[i] = uint32_t(3 + i);
        p.agePercent[i] = 50.0f;
        p.inverseStartLifetime[i] = 0.5f;
    }
    p.fillToMultipleOfFour();
}

TEST_F(ParticleServices2DTest, CastsReportOneRecordPerHittingLaneBelowTheCount)
{
    BoxCollider2D* wall = Make<BoxCollider2D>("wall", Vector3f(5, 0, 0), -1);
    BoxCollider2D* crate = Make<BoxCollider2D>("crate", Vector3f(0, 5, 0), 0);
    SweepSegmentPacket blocks[2] = {};
    SetLane(blocks[0], 0, 0, Vector3f(0, 0, 3), Vector2f(10, 0), 0.5f);    // hits the wall
    SetLane(blocks[0], 1, 1, Vector3f(0, 0, 0), Vector2f(-10, 0), 0.5f);   // moves away
    SetLane(blocks[0], 2, 2, Vector3f(0, 0, 0), Vector2f(0, 10), 0.5f);    // hits the crate (a body)
    SetLane(blocks[0], 3, 3, Vector3f(20, 20, 0), Vector2f(20, 20), 0.5f); // at rest, far off
    SetLane(blocks[1], 0, 4, Vector3f(0, 0, 0), Vector2f(10, 0), 0.5f);    // id past the count
    for (int lane = 1; lane < 4; ++lane)
        SetLane(blocks[1], lane, 4, Vector3f(0, 0, 0), Vector2f(10, 0), 0.5f);

    dynamic_array<SphereSweepContact> out(kMemTempAlloc);
    ParticleCollisionCasts(blocks, 2, 4, out, -1);
    ASSERT_EQ(out.size(), 2u);
    const SphereSweepContact& w = out[0];
    EXPECT_EQ(w.laneId, 0);
    EXPECT_EQ(w.start.z, 3.0f);
    EXPECT_EQ(w.direction.x, 1.0f);
    EXPECT_EQ(w.direction.z, 0.0f);
    EXPECT_NEAR(w.sphereCentre.x, 4.0f, 0.02f);
    EXPECT_EQ(w.sphereCentre.z, 3.0f);
    EXPECT_NEAR(w.normal.x, -1.0f, 1e-4f); // the wall's face, towards the particle
    RaycastHit2D cast;
    ASSERT_EQ(CircleCast2D(Vector2f(0, 0), Vector2f(1, 0), -1, nullptr, false, &cast, 1, 0.5f, 10, -INFINITY, INFINITY),
              1);
    EXPECT_LT(w.sphereCentre.x, cast.centroid.x); // nudged off the wall, not into it
    EXPECT_EQ(w.colliderInstanceID, wall->GetInstanceID());
    EXPECT_EQ(w.bodyInstanceID, wall->GetInstanceID()); // no body: the collider's own
    EXPECT_EQ(out[1].laneId, 2);
    EXPECT_EQ(out[1].colliderInstanceID, crate->GetInstanceID());
    EXPECT_EQ(out[1].bodyInstanceID, BodyOf(*crate)->GetInstanceID());

    out.clear();
    ParticleCollisionCasts(blocks, 2, 4, out, 0); // no layer
    EXPECT_TRUE(out.empty());
}

TEST_F(ParticleServices2DTest, TriggerTestMarksLanesInsideOrCrossingAndLeavesTheRest)
{
    BoxCollider2D* box = Make<BoxCollider2D>("zone", Vector3f(0, 0, 0), -1);
    BoxCollider2D* other = Make<BoxCollider2D>("elsewhere", Vector3f(0, 50, 0), -1);
    struct Case
    {
        Vector3f start;
        Vector2f end;
        int32_t before, after;
    } cases[] = {
        {{0.2f, 0.1f, 0}, {0.2f, 0.1f}, 0, 1}, // holds the point
        {{-5, 0, 0}, {5, 0}, 0, 1},            // crosses it
        {{-5, 3, 0}, {5, 3}, 0, 0},            // passes by
        {{-5, 3, 0}, {-4, 3}, 1, 1},           // a result already set stays
    };
    SweepTestPacket block = {};
    for (int lane = 0; lane < 4; ++lane)
    {
        SetLane(block.segments, lane, lane, cases[lane].start, cases[lane].end, 0.1f);
        block.result[lane] = cases[lane].before;
    }
    Collider2D* colliders[] = {nullptr, other, box};
    TestParticlesInsideColliders(&block, 1, colliders, 3);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(block.result[lane], cases[lane].after) << "lane " << lane;

    SweepTestPacket none = block;
    none.result[0] = 0;
    Collider2D* onlyOther[] = {other};
    TestParticlesInsideColliders(&none, 1, onlyOther, 1);
    EXPECT_EQ(none.result[0], 0);
}

// The particle collision module in world type and 2D mode over the real
// world: particles falling onto a box bounce up, cast every step at high
// quality and through the hit cache at medium.
TEST_F(ParticleServices2DTest, CollisionModuleIn2DModeBouncesParticlesOffTheWorld)
{
    BoxCollider2D* floor = Make<BoxCollider2D>("floor", Vector3f(0, 0, 0), -1); // top face at y 0.5
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    for (int quality : {0, 1})
    {
        CollisionModule module;
        module.type = CollisionModule::kWorld;
        module.collisionMode = CollisionModule::kCollision2D;
        module.quality = quality;
        module.collisionMessages = true;
        ParticleMainSettings settings;
        settings.moveWithTransform = 1;
        ParticlePlaybackState state;
        state.raycastBudgetThisUpdate = 12;
        ParticleArrays p;
        FillParticles(p, 2, 0.2f);
        p.position[1][0] = 0.55f, p.velocity[1][0] = -10.0f; // reaches the face this step
        p.position[0][1] = 3.0f, p.position[1][1] = 0.55f, p.velocity[1][1] = -10.0f; // beside the box
        module.Update(settings, state, p, 0, dt, nullptr);
        EXPECT_GT(p.velocity[1][0], 0.0f) << "quality " << quality;
        EXPECT_GT(p.position[1][0], 0.5f) << "quality " << quality;
        EXPECT_EQ(p.velocity[1][1], -10.0f) << "quality " << quality;
        ASSERT_EQ(p.collisionEvents.size(), 1u) << "quality " << quality;
        EXPECT_EQ(p.collisionEvents[0].colliderInstanceID, floor->GetInstanceID());
    }
}

// The trigger module with a 2D collider among its shapes: particles holding
// a point of the box, or crossing it during the step, are inside (killed by
// default); the rest live.
TEST_F(ParticleServices2DTest, TriggerModuleTestsItsTwoDimensionalShapes)
{
    BoxCollider2D* zone = Make<BoxCollider2D>("zone", Vector3f(0, 0, 0), -1);
    TriggerModule module;
    module.collisionShapes[2] = PPtr<Zazav::Component>(zone);
    module.collisionShapes[4] = PPtr<Zazav::Component>(98765); // nothing loaded
    ParticleMainSettings settings;
    settings.moveWithTransform = 1;
    ParticleArrays p;
    FillParticles(p, 3, 0.01f);
    p.position[0][0] = 0.2f, p.position[1][0] = 0.1f;                         // inside
    p.position[0][1] = 3.0f;                                                  // beside
    p.position[0][2] = 5.0f, p.velocity[0][2] = 500.0f;                       // crossed it this step
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    module.Update(settings, Matrix4x4f::identity, p, 0, dt);
    EXPECT_GT(p.agePercent[0], 100.0f);
    EXPECT_EQ(p.agePercent[1], 50.0f);
    EXPECT_GT(p.agePercent[2], 100.0f);
}

TEST(PolygonPath2D, TransformKeepsFiniteNearPathsAndWeldsClosePoints)
{
    Matrix4x4f twice;
    twice.SetScale(Vector3f(2, 2, 1));
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        std::vector<Vector2f> path;
        bool kept;
        size_t floats;
    } cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true, 6},
        {"two points", {{0, 0}, {1, 0}}, false, 0},
        {"welded to two", {{0, 0}, {0.0001f, 0}, {1, 0}}, false, 0},
        {"one point welded", {{0, 0}, {0.0001f, 0}, {1, 0}, {0, 1}}, true, 6},
        {"not finite", {{0, 0}, {nan, 0}, {0, 1}}, false, 0},
        {"too far", {{0, 0}, {6e5f, 0}, {0, 1}}, false, 0}, // 1.2e6 after scale: beyond 1e6
    };
    for (const Case& c : cases)
    {
        std::vector<float> out{9, 9};
        EXPECT_EQ(PolygonCollider2D::TransformPath(c.path, twice, Vector2f(0.5f, 0), out), c.kept) << c.name;
        EXPECT_EQ(out.size(), c.floats) << c.name;
        if (c.kept)
        {
            EXPECT_EQ(out[0], 1.0f) << c.name; // (0 + offset 0.5) * 2
        }
    }
}
} // namespace
