/*
 * Checks the copying of particles between a system's per-axis arrays and the flat ScriptParticle
 * records that scripts handle, in both directions. GetParticles fills records up to the shorter of
 * array and store, while SetParticles replaces the store, corrects lifetimes and turns on per-axis
 * data where a record needs it. The other tests cover a negative simulation speed and the colour a
 * record shows after the colour module. The fixture switches off the shape and gravity, so that
 * neither disturbs the values the tests put in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/ParticleScriptAccess.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace particle_script_access_tests
{
// The record's layout is the managed value type's, byte for byte.
static_assert(offsetof(ScriptParticle, velocity) == 12);
// Each step of 24 bytes from 12 to 84 spans the named vector and 12 bytes more, so a change of
// size in between is caught as well. The step from 96 to 100 holds the colour to four bytes.
static_assert(offsetof(ScriptParticle, initialVelocity) == 36);
static_assert(offsetof(ScriptParticle, rotation) == 60);
static_assert(offsetof(ScriptParticle, size) == 84);
static_assert(offsetof(ScriptParticle, color) == 96);
static_assert(offsetof(ScriptParticle, randomSeed) == 100);
static_assert(offsetof(ScriptParticle, remainingLifetime) == 104);
static_assert(offsetof(ScriptParticle, startLifetime) == 108);
static_assert(offsetof(ScriptParticle, emitAccumulator) == 112);

// Builds a white, opaque particle of unit size whose x position serves as its identity in the
// checks. By default it is halfway through its life, with 1 of 2 seconds left.
ScriptParticle Record(float x, float remaining = 1.0f, float start = 2.0f)
{
    ScriptParticle r{};
    r.position[0] = x;
    r.size[0] = r.size[1] = r.size[2] = 1.0f;
    r.color[0] = r.color[1] = r.color[2] = r.color[3] = 255;
    r.remainingLifetime = remaining;
    r.startLifetime = start;
    return r;
}

class ParticleScriptAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        ParticleSystem::RegisterClass();
        FinishTestObjectWorld();
        SetPlayModeFlag(true);
        SetTimeManager(&time);
        system = NewTestObject<ParticleSystem>();
        MakeTestGameObject("Effect", nullptr, system);
        system->GetShapeModule().enabled = false;
        system->GetMainSettings().moveWithTransform = 1;
        SetCurveScalar(system->GetInitialModule().gravityModifier, 0.0f);
    }
    void TearDown() override
    {
        SetTimeManager(nullptr);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    TimeManager time;
    ParticleSystem* system = nullptr;
};

TEST_F(ParticleScriptAccessTest, GetParticlesCopiesUpToTheArrayLength)
{
    system->EmitParticles(0, 25, 0.0f, 0.0f, 0.0f);
    ParticleArrays& p = system->GetParticles();
    ASSERT_EQ(p.count(), 25u);
    // The store is indexed by axis first and particle second, so this is the z angle of particle
    // 3.
    p.rotation[2][3] = 1.5f;
    p.agePercent[3] = 25.0f;
    p.inverseStartLifetime[3] = 0.25f;
    std::vector<ScriptParticle> records(10);
    // Filled with 9 so that the zeros expected below must have been written by the call.
    for (ScriptParticle& r : records)
        for (int a = 0; a < 3; ++a)
            r.angularVelocity[a] = r.rotation[a] = 9.0f;
    EXPECT_EQ(GetParticles(*system, records.data(), records.size()), 10u);
    EXPECT_TRUE(p.usesAxisOfRotation);
    // Checked on the store itself: after the call it has its rotation axis and two emit
    // accumulators in use.
    EXPECT_EQ(p.emitAccumulatorCount, 2);
    const ScriptParticle& r = records[3];
    // Without 3D rotation x and y read 0; without spin all three do.
    EXPECT_EQ(r.rotation[0], 0.0f);
    EXPECT_EQ(r.rotation[1], 0.0f);
    EXPECT_EQ(r.rotation[2], 1.5f);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(r.angularVelocity[a], 0.0f);
    EXPECT_EQ(r.axisOfRotation[1], 1.0f);
    // Without 3D size the x size is repeated on the other axes.
    EXPECT_EQ(r.size[1], r.size[0]);
    // The store keeps age and inverse lifetime, so both times are derived: the start lifetime is 1
    // / 0.25 = 4, and at 25 percent age 4 * 0.75 = 3 remains.
    EXPECT_FLOAT_EQ(r.startLifetime, 4.0f);
    EXPECT_FLOAT_EQ(r.remainingLifetime, 3.0f);
    // A longer array than the store: only the particles are written.
    std::vector<ScriptParticle> more(30, Record(-7.0f));
    EXPECT_EQ(GetParticles(*system, more.data(), more.size()), 25u);
    EXPECT_EQ(more[25].position[0], -7.0f);
}

TEST_F(ParticleScriptAccessTest, SetParticlesTakesTheGivenCountAndLifetimes)
{
    struct Case
    {
        int32_t size;
        size_t want;
    };
    // A negative count means the whole array, and a count past its end is cut to its length, so -1
    // and 99 both give 7. The system is reused, so going from 7 to 3 also shows that the old
    // particles are replaced.
    for (const Case& c : {Case{-1, 7}, Case{3, 3}, Case{0, 0}, Case{99, 7}})
    {
        std::vector<ScriptParticle> records;
        for (int k = 0; k < 7; ++k)
            records.push_back(Record(float(k)));
        SetParticles(*system, records.data(), records.size(), c.size);
        EXPECT_EQ(system->GetParticleCount(), c.want) << c.size;
        EXPECT_TRUE(system->GetState().proceduralInvalid);
    }
    // A remaining lifetime past the start one is lowered, in the caller's record too.
    std::vector<ScriptParticle> records = {Record(0.0f, 5.0f, 2.0f), Record(1.0f, -1.0f, 2.0f),
                                           Record(2.0f, 1.0f, 0.0f)};
    SetParticles(*system, records.data(), records.size(), -1);
    EXPECT_EQ(records[0].remainingLifetime, 2.0f);
    const ParticleArrays& p = system->GetParticles();
    // The negative one is gone at once.
    ASSERT_EQ(p.count(), 2u);
    EXPECT_EQ(p.agePercent[0], 0.0f);
    // The record with x = 2 has moved into slot 1, closing the gap left by the dropped one.
    EXPECT_EQ(p.position[0][1], 2.0f);
    EXPECT_EQ(p.agePercent[1], 0.0f);
    // A start lifetime of 0 is stored as 1 / 0, infinity, while the age stays 0 and does not
    // become NaN.
    EXPECT_EQ(p.inverseStartLifetime[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ(system->GetState().maxScriptParticleSize, 1.0f);
}

TEST_F(ParticleScriptAccessTest, SetParticlesTurnsOnPerAxisGroupsUntilRestart)
{
    std::vector<ScriptParticle> records = {Record(0.0f)};
    // One axis that differs from the others is enough to need 3D size, and spin about x is enough
    // to need 3D rotation.
    records[0].size[1] = 2.0f;
    records[0].angularVelocity[0] = 0.5f;
    SetParticles(*system, records.data(), records.size(), -1);
    ParticleArrays& p = system->GetParticles();
    EXPECT_TRUE(p.uses3DSize);
    EXPECT_TRUE(p.uses3DRotation);
    EXPECT_EQ(p.size[1][0], 2.0f);
    // An ordinary step must not recompute the flags from the modules and so lose the script's
    // per-axis data.
    system->RunSystemUpdateNow(0, 0.02f);
    EXPECT_TRUE(p.uses3DSize);
    // A new cycle forgets what the script turned on.
    system->Stop(ParticleSystem::StopEmittingAndClear);
    system->Play();
    system->RunSystemUpdateNow(0, 0.02f);
    EXPECT_FALSE(system->GetState().scriptSet3DSize);
    EXPECT_FALSE(p.uses3DSize);

    // The round trip keeps every stored field.
    records[0].color[0] = 12;
    records[0].randomSeed = 99;
    records[0].velocity[2] = 4.0f;
    SetParticles(*system, records.data(), records.size(), -1);
    std::vector<ScriptParticle> back(1);
    GetParticles(*system, back.data(), back.size());
    EXPECT_EQ(back[0].color[0], 12);
    EXPECT_EQ(back[0].randomSeed, 99u);
    EXPECT_EQ(back[0].velocity[2], 4.0f);
    // The time makes the trip as an age: 1 of 2 seconds is stored as 50 percent with an inverse of
    // 0.5, then turned back into 1.
    EXPECT_FLOAT_EQ(back[0].remainingLifetime, 1.0f);
}

TEST_F(ParticleScriptAccessTest, NegativePlaybackSpeedStandsStill)
{
    system->Play();
    // Half a second of normal playback comes first, so the later comparison has a running system
    // to start from.
    system->RunSystemUpdateNow(0, 0.5f);
    const size_t before = system->GetParticleCount();
    const float time0 = system->GetState().playbackTime;
    system->GetMainSettings().simulationSpeed = -1.0f;
    system->RunSystemUpdateNow(0, 0.5f);
    // The setting keeps its negative value; only the step treats it as no progress.
    EXPECT_EQ(system->GetMainSettings().simulationSpeed, -1.0f);
    EXPECT_EQ(system->GetState().playbackTime, time0);
    EXPECT_EQ(system->GetParticleCount(), before);
}

TEST_F(ParticleScriptAccessTest, CurrentColorGoesThroughTheColourModules)
{
    ScriptParticle r = Record(0.0f);
    r.color[0] = 200;
    EXPECT_EQ(GetCurrentColor(*system, r).r, 200);
    ColorModule& color = system->GetColorModule();
    color.enabled = true;
    color.gradient.minMaxState = kMinMaxGradientColor;
    color.gradient.maxColor = ColorRGBA32(128, 255, 255, 255);
    // The module's colour multiplies the record's own: 200 * 128 / 255 is about 100, with one unit
    // allowed for rounding.
    EXPECT_NEAR(GetCurrentColor(*system, r).r, 100, 1);
}
} // namespace particle_script_access_tests
