/*
 * Checks where shape kinds place new particles and which way they send them. Most tests build a
 * system, emit a batch in one call and read the particle arrays back, comparing positions and
 * velocities with the geometry of the kind. The finishing step is also called directly on four
 * hand-made particles. The last two tests compare the bounds estimated from the settings with real
 * particle paths and with worked-out numbers. Shape settings must be in place before the emission,
 * since the checks read what that call produced.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
const float kPi = 3.14159265f;

class ParticleShapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        ParticleSystem::RegisterClass();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // 400 particles of a fresh seeded system with the given shape kind.
    ParticleSystem* Emitted(int32_t type, void (*edit)(ShapeModule&) = nullptr)
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        system->GetInitialModule().maxNumParticles = 1000;
        // Both modules take a fixed seed, so the start values and the shape's draws are the same
        // on each run and a failing particle can be found again.
        system->GetInitialModule().SeedRandom(5);
        system->GetShapeModule().SeedRandom(5);
        system->GetShapeModule().type = type;
        // The edit runs after the type is set and before the emission, so the particles below
        // already come from the edited shape.
        if (edit != nullptr)
            edit(system->GetShapeModule());
        // The maximum of 1000 set above leaves room for the full 400. This is an EXPECT because
        // gtest's ASSERT macros need a function returning void, and this one returns the system.
        EXPECT_EQ(system->EmitParticles(0, 400, 0.0f, 0.1f, 0.0f), 400u);
        return system;
    }
};

// Positions and velocities are stored as three separate arrays, one for each axis, so particle i
// is gathered from the same index in each.
Vector3f At(const ParticleBuffer<float> (&a)[3], size_t i)
{
    return Vector3f(a[0][i], a[1][i], a[2][i]);
}
float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

TEST_F(ParticleShapeTest, TheDefaultConeStartsOnTheUnitDiscAimedUpToTwentyFiveDegreesOut)
{
    ParticleSystem* system = Emitted(ShapeModule::ConeBaseDisc);
    const ParticleArrays& p = system->GetParticles();
    // Each extreme starts at the far end of its range: the rim radius 1 for the nearest start, and
    // 0 for the widest angle.
    float nearest = 1.0f, widest = 0.0f;
    for (size_t i = 0; i < p.count(); ++i)
    {
        const Vector3f pos = At(p.position, i), v = At(p.velocity, i);
        const float radial = std::sqrt(pos.x * pos.x + pos.y * pos.y);
        EXPECT_EQ(pos.z, 0.0f);
        EXPECT_LE(radial, 1.0f + 1e-5f);
        nearest = std::fmin(nearest, radial);
        EXPECT_NEAR(Length(v), 5.0f, 1e-4f);
        // tan of the angle from z grows with the distance from the centre,
        // pointing outward.
        const float out = (v.x * pos.x + v.y * pos.y) / radial;
        // The value out is the part of the velocity that points away from the centre, negative if
        // it points inward. At radius 0.5 the expected tangent is 0.4663 * 0.5 = 0.233, an angle
        // of about 13.1 degrees; at the rim it is the full 25.
        const float theta = std::atan2(out, v.z);
        EXPECT_NEAR(std::tan(theta), std::tan(25.0f / 180.0f * kPi) * radial, 1e-4f);
        widest = std::fmax(widest, theta);
    }
    // Starts keep a minimum distance from the centre. The division by radial above relies on that,
    // as a start at the exact centre would have no outward direction.
    EXPECT_GE(nearest, 0.0707f - 1e-4f);
    // Among 400 starts at least one must come close enough to the rim for its angle to be within
    // 0.01 of 25 degrees, which is 0.436 radians.
    EXPECT_NEAR(widest, 25.0f / 180.0f * kPi, 0.01f);
}

TEST_F(ParticleShapeTest, ShapesPlaceParticlesWhereTheirKindSays)
{
    struct Case
    {
        const char* what;
        int32_t type;
        // A null edit keeps the shape's default sizes. The lambdas in the table capture nothing,
        // which is what lets them convert to these plain function pointers.
        void (*edit)(ShapeModule&);
        bool (*holds)(const Vector3f& position, const Vector3f& velocity);
    };
    const Case cases[] = {
        {"sphere volume keeps out of the hole", ShapeModule::SphereVolume, [](ShapeModule& m) { m.radius = 2.0f; },
         [](const Vector3f& p, const Vector3f& v)
         {
             const float l = Length(p);
             // With radius 2 the distance must lie between 0.342 and 2. The dot product equals 5
             // times the distance when the velocity's outward part is 5: a particle at (0, 0, 1)
             // moving at (0, 0, 5) gives 5 = 5 * 1.
             return l >= 0.171f * 2.0f - 1e-3f && l <= 2.0f + 1e-4f &&
                    std::fabs(v.x * p.x + v.y * p.y + v.z * p.z - 5.0f * l) < 1e-3f;
         }},
        {"hemisphere surface", ShapeModule::HemisphereSurface, nullptr,
         [](const Vector3f& p, const Vector3f&) { return p.z >= 0.0f && std::fabs(Length(p) - 1.0f) < 1e-4f; }},
        {"quarter arc", ShapeModule::ArcDisc, [](ShapeModule& m) { m.arc = 90.0f; },
         [](const Vector3f& p, const Vector3f&) { return p.x >= -1e-5f && p.y >= -1e-5f && p.z == 0.0f; }},
        {"box surface", ShapeModule::BoxSurface, [](ShapeModule& m) { m.boxX = m.boxY = m.boxZ = 2.0f; },
         [](const Vector3f& p, const Vector3f& v)
         {
             // A box with sides of 2 has its faces at -1 and +1. Each coordinate exactly on a face
             // adds one, so a face point counts 1, an edge point 2 and a corner 3.
             int faces = 0;
             for (float c : {p.x, p.y, p.z})
                 faces += std::fabs(c) == 1.0f;
             return faces >= 1 && v.x == 0.0f && v.y == 0.0f && v.z == 5.0f;
         }},
        {"box edges", ShapeModule::BoxEdges, [](ShapeModule& m) { m.boxX = m.boxY = m.boxZ = 2.0f; },
         [](const Vector3f& p, const Vector3f&)
         {
             // The same count as for the surface, but an edge is where two faces meet, so a point
             // on one face alone fails here.
             int faces = 0;
             for (float c : {p.x, p.y, p.z})
                 faces += std::fabs(c) == 1.0f;
             return faces >= 2;
         }},
        {"line", ShapeModule::Line, [](ShapeModule& m) { m.radius = 3.0f; },
         [](const Vector3f& p, const Vector3f& v)
         { return std::fabs(p.x) <= 3.0f && p.y == 0.0f && p.z == 0.0f && v.y == 5.0f && v.x == 0.0f; }},
        {"cone volume between base and length", ShapeModule::ConeVolume, nullptr,
         [](const Vector3f& p, const Vector3f&)
         {
             // The radius may grow with the length of 5 up to 1 + 5 * 0.4226, about 3.11. The
             // check bounds the whole volume and does not tie the radius to the particle's own
             // height.
             const float radial = std::sqrt(p.x * p.x + p.y * p.y);
             return p.z >= 0.0f && p.z <= 5.0f + 1e-4f &&
                    radial <= 1.0f + 5.0f * std::sin(25.0f / 180.0f * kPi) + 1e-4f;
         }},
        {"mesh without a mesh keeps the origin", ShapeModule::FromMesh, nullptr,
         [](const Vector3f& p, const Vector3f& v) { return Length(p) == 0.0f && v.z == 5.0f; }},
        {"spherical direction from a box centre", ShapeModule::BoxVolume,
         [](ShapeModule& m) { m.sphericalDirectionAmount = 1.0f; },
         [](const Vector3f& p, const Vector3f& v)
         { return std::fabs(v.x * p.x + v.y * p.y + v.z * p.z - Length(v) * Length(p)) < 1e-3f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* system = Emitted(c.type, c.edit);
        const ParticleArrays& p = system->GetParticles();
        // Misses are counted and compared once, so a broken kind reports a single number under its
        // trace name instead of up to 400 messages.
        int failures = 0;
        for (size_t i = 0; i < p.count(); ++i)
            failures += !c.holds(At(p.position, i), At(p.velocity, i));
        EXPECT_EQ(failures, 0);
    }
}

TEST_F(ParticleShapeTest, TheShapeScaleAndFrameMoveThePoints)
{
    // This system is built by hand and without seeds, so the checks below must hold for whatever
    // points along the line are drawn.
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    system->GetShapeModule().type = ShapeModule::Line;
    system->GetState().shapeScale = Vector3f(2.0f, 1.0f, 1.0f);
    // In this mode the emitted positions and velocities are expected with the emission frame
    // already applied, which is what the test reads back.
    system->GetMainSettings().moveWithTransform = 1;
    // Turned a quarter about z and moved to (0, 0, 7).
    system->GetState().emissionFrame.SetTR(Vector3f(0.0f, 0.0f, 7.0f),
                                           Quaternionf(0.0f, 0.0f, std::sin(kPi / 4), std::cos(kPi / 4)));
    system->EmitParticles(0, 8, 0.0f, 0.1f, 0.0f);
    const ParticleArrays& p = system->GetParticles();
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(p.position[0][i], 0.0f, 1e-5f);
        // The default line runs from -1 to 1 along x. The scale stretches it to -2..2, and the
        // quarter turn then lays it along y, leaving x at 0 and z at the frame's 7.
        EXPECT_LE(std::fabs(p.position[1][i]), 2.0f + 1e-5f);
        EXPECT_EQ(p.position[2][i], 7.0f);
        // +y of the line turns to -x.
        EXPECT_NEAR(p.velocity[0][i], -5.0f, 1e-4f);
    }
}

TEST_F(ParticleShapeTest, TheFinishingStepNormalisesAlignsAndSetsAxes)
{
    ParticleArrays p;
    p.resize(4);
    // These two calls come before the finishing step because the checks below read its results
    // from the 3D rotation and rotation axis arrays.
    p.ensure3DRotation();
    p.ensureAxisOfRotation();
    for (size_t i = 0; i < 4; ++i)
        p.velocity[2][i] = 2.0f;
    // Speed goes in as the z velocity and comes out along the direction: particle 0 enters with 2
    // in z and leaves as (2, 0, 0). Particle 3 gets speed 0 to show that a direction alone adds no
    // motion.
    p.velocity[2][3] = 0.0f;
    ShapeModule shape;
    shape.alignToDirection = true;
    // A copy of the first generator lane, taken before the step, is what the draw checks below
    // compare with.
    const Xorshift128 before = shape.random.lane[0];
    Vector3f pos[4] = {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 3), Vector3f(1, 0, 0)};
    Vector3f dir[4] = {Vector3f(0, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 0, 1), Vector3f(0, 1, 0)};
    shape.FinishEmission(Matrix4x4f::identity, Vector3f(1, 1, 1), p, 0, pos, dir, 0.0f, true);
    // A zero direction becomes +x: rotation y turns a quarter.
    EXPECT_EQ(At(p.velocity, 0), Vector3f(2, 0, 0));
    EXPECT_NEAR(p.rotation[1][0], kPi / 2, 1e-5f);
    EXPECT_NEAR(p.rotation[0][0], 0.0f, 1e-6f);
    // Particle 1 points straight back along -z, and alignment still leaves its x and y rotation at
    // 0 rather than giving it a half turn.
    EXPECT_NEAR(p.rotation[0][1], 0.0f, 1e-6f);
    EXPECT_NEAR(p.rotation[1][1], 0.0f, 1e-6f);
    // Along z the axis comes from the position; on the z axis it is +y.
    EXPECT_EQ(At(p.axisOfRotation, 2), Vector3f(0, 1, 0));
    // The axis agrees with z crossed with the direction: +x gives +y here, and +y gives -x for
    // particle 3. That product vanishes for a direction along z, hence the separate rule for
    // particle 2.
    EXPECT_EQ(At(p.axisOfRotation, 0), Vector3f(0, 1, 0));
    // A still particle stays still; the axis of +y is -x.
    EXPECT_EQ(At(p.velocity, 3), Vector3f(0, 0, 0));
    EXPECT_EQ(At(p.axisOfRotation, 3), Vector3f(-1, 0, 0));
    // No random blend, no draw.
    EXPECT_EQ(shape.random.lane[0].w, before.w);
    // A full random blend gives unit directions at random, two draws a lane.
    shape.FinishEmission(Matrix4x4f::identity, Vector3f(1, 1, 1), p, 0, pos, dir, 1.0f, false);
    // Advancing the saved copy by two draws gives the state the lane must have reached, which pins
    // the number of draws without fixing the directions they produce.
    Xorshift128 twice = before;
    NextXorshift128(twice);
    NextXorshift128(twice);
    EXPECT_EQ(shape.random.lane[0].w, twice.w);
    // The step writes the blended directions back into the caller's array, so their lengths can be
    // checked there.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(Length(dir[k]), 1.0f, 1e-5f);
}

TEST_F(ParticleShapeTest, ShapeBoundsHoldTheParticlesOverTheirWholeTravel)
{
    // Every particle of each kind, at its start and after a life of 5 s at
    // speed 5, lies in the box the shape estimates for travel 0..25.
    struct Case
    {
        int32_t type;
        float randomDirection;
    };
    const Case cases[] = {
        {ShapeModule::SphereVolume, 0.0f},     {ShapeModule::SphereSurface, 0.0f},
        {ShapeModule::HemisphereVolume, 0.0f}, {ShapeModule::HemisphereSurface, 0.0f},
        {ShapeModule::ConeBaseDisc, 0.0f},     {ShapeModule::ConeBaseRim, 0.0f},
        {ShapeModule::ConeVolume, 0.0f},       {ShapeModule::ConeSurface, 0.0f},
        {ShapeModule::BoxVolume, 0.0f},        {ShapeModule::BoxSurface, 0.0f},
        {ShapeModule::BoxEdges, 0.0f},         {ShapeModule::ArcDisc, 0.0f},
        {ShapeModule::ArcRim, 0.0f},           {ShapeModule::Line, 0.0f},
        {ShapeModule::ConeBaseDisc, 1.0f},     {ShapeModule::BoxVolume, 0.5f},
        {ShapeModule::HemisphereVolume, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " random " << c.randomDirection);
        const float amount = c.randomDirection;
        ParticleSystem* system = Emitted(c.type, nullptr);
        ShapeModule& shape = system->GetShapeModule();
        shape.randomDirectionAmount = amount;
        shape.radius = 1.5f;
        // The box gets sides of different length in x and y, so an estimate that mixed up the two
        // axes would leave particles outside.
        shape.boxX = 2.0f;
        shape.boxY = 3.0f;
        // The helper has already emitted 400 particles with the default sizes and no random
        // direction. They are cleared so that the check covers just the shape set up above.
        system->GetParticles().clear();
        ASSERT_EQ(system->EmitParticles(0, 400, 0.0f, 0.1f, 0.0f), 400u);
        Vector3f lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
        shape.ComputeBounds(lo, hi, Vector3f(1.0f, 1.0f, 1.0f), 25.0f, 25.0f);
        const ParticleArrays& p = system->GetParticles();
        const float slack = 1e-3f;
        int outside = 0;
        for (size_t i = 0; i < p.count(); ++i)
            for (float life : {0.0f, 5.0f})
                for (int a = 0; a < 3; ++a)
                {
                    // Motion is a straight line here: life 0 tests the start point itself, and
                    // life 5 at speed 5 tests the full 25 units of travel.
                    const float x = p.position[a][i] + p.velocity[a][i] * life;
                    // Taking the address of x and indexing from it relies on x, y and z lying next
                    // to each other in Vector3f.
                    if (x < (&lo.x)[a] - slack || x > (&hi.x)[a] + slack)
                        ++outside;
                }
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(ParticleShapeTest, TheDefaultConesProceduralBounds)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    // No particle is emitted in this test, so the box has to come from the settings alone.
    system->GetState().procedural = true;
    system->GetState().proceduralInvalid = false;
    system->ComputeBounds();
    // Rim at 1, 25 degrees out over 25 units, plus 0.71 of size.
    const float side = 1.0f + 25.0f * std::sin(25.0f * kPi / 180.0f) + 0.71f;
    EXPECT_NEAR(system->GetState().boundsMax.x, side, 1e-3f);
    EXPECT_NEAR(system->GetState().boundsMin.y, -side, 1e-3f);
    EXPECT_NEAR(system->GetState().boundsMin.z, -0.71f, 1e-5f);
    EXPECT_NEAR(system->GetState().boundsMax.z, 25.71f, 1e-4f);
    // The scale stretches the shape's own box, not the travel.
    system->GetState().shapeScale = Vector3f(2.0f, 1.0f, 1.0f);
    system->ComputeBounds();
    // Doubling x moves the rim from 1 to 2, so the side grows by exactly 1. Had the travel been
    // scaled as well, it would have grown by a further 10.57.
    EXPECT_NEAR(system->GetState().boundsMax.x, side + 1.0f, 1e-3f);
}
