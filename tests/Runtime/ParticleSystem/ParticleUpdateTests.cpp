#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class ParticleUpdateTest : public ::testing::Test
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
    }
    void TearDown() override
    {
        SetTimeManager(nullptr);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // A playing system on an active object, seeded, without its shape.
    ParticleSystem* Playing(void (*edit)(ParticleSystem&) = nullptr)
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        MakeTestGameObject("Effect", nullptr, system);
        system->GetShapeModule().enabled = false;
        system->GetMainSettings().autoRandomSeed = false;
        system->GetMainSettings().randomSeed = 21;
        if (edit != nullptr)
            edit(*system);
        system->Play();
        return system;
    }

    TimeManager time;
};
} // namespace

TEST_F(ParticleUpdateTest, StepsAreQuantisedByTheParticleLimitOrFixed)
{
    EXPECT_FLOAT_EQ(QuantizeStep(false, 0.1f), 0.025f);
    EXPECT_FLOAT_EQ(QuantizeStep(false, 0.02f), 0.02f);
    time.SetFixedDeltaTime(0.05f);
    EXPECT_FLOAT_EQ(QuantizeStep(true, 0.5f), 0.05f);
    EXPECT_FLOAT_EQ(QuantizeStep(true, 0.001f), 0.05f);
}

TEST_F(ParticleUpdateTest, TheDefaultRateEmitsOneParticleInFiveStepsOfThreeHundredths)
{
    ParticleSystem* system = Playing();
    time.SetFixedDeltaTime(0.03f);
    const size_t expected[5] = {0, 0, 0, 1, 1};
    for (int i = 0; i < 5; ++i)
    {
        system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.03f);
        EXPECT_EQ(system->GetParticleCount(), expected[i]) << i;
    }
    EXPECT_NEAR(system->GetState().playbackTime, 0.15f, 1e-5f);
    // The particle moved along z at speed 5 for the part of the step it lived.
    EXPECT_GT(system->GetParticles().position[2][0], 0.0f);
}

TEST_F(ParticleUpdateTest, AStartDelayHoldsTheCycleAndItsEmission)
{
    ParticleSystem* system = Playing([](ParticleSystem& s) { SetCurveScalar(s.GetMainSettings().startDelay, 0.5f); });
    ASSERT_FLOAT_EQ(system->GetState().startDelayRemaining, 0.5f);
    time.SetFixedDeltaTime(0.2f);
    const float cycle[4] = {0.0f, 0.0f, 0.0f, 0.2f};
    const size_t particles[4] = {0, 0, 0, 2};
    for (int i = 0; i < 4; ++i)
    {
        system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.2f);
        EXPECT_NEAR(system->GetState().playbackTime, cycle[i], 1e-6f) << i;
        EXPECT_EQ(system->GetParticleCount(), particles[i]) << i;
    }
    EXPECT_EQ(system->GetState().startDelayRemaining, 0.0f);
}

TEST_F(ParticleUpdateTest, AParticlePastItsLifeIsRemovedInThatStep)
{
    ParticleSystem* system = Playing([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    system->EmitParticles(0, 3, 0.0f, 0.0f, 0.0f);
    ParticleArrays& p = system->GetParticles();
    p.agePercent[0] = 99.99f;
    p.agePercent[2] = 99.99f;
    time.SetFixedDeltaTime(0.02f);
    system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.02f);
    ASSERT_EQ(system->GetParticleCount(), 1u);
    EXPECT_NEAR(p.agePercent[0], 0.4f, 1e-4f);

    // With trails outliving their particles, a dead one waits, motionless.
    system->GetTrailModule().enabled = true;
    system->GetTrailModule().dieWithParticles = false;
    system->UpdateOptionalGroups();
    p.trailHistory.Push(0, TrailPoint{0, 0, 0, 0});
    p.agePercent[0] = 99.99f;
    const float z = p.position[2][0];
    system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.02f);
    ASSERT_EQ(system->GetParticleCount(), 1u);
    EXPECT_FLOAT_EQ(p.agePercent[0], 100.00001f);
    EXPECT_EQ(p.position[2][0], z);
    p.resetTrailHistory();
    system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.02f);
    EXPECT_EQ(system->GetParticleCount(), 0u);
}

TEST_F(ParticleUpdateTest, ANonLoopingSystemStopsEmittingAtItsDurationAndItsParticlesMoveOn)
{
    ParticleSystem* system = Playing(
        [](ParticleSystem& s)
        {
            s.GetMainSettings().looping = false;
            s.GetMainSettings().lengthInSec = 2.0f;
        });
    time.SetFixedDeltaTime(0.1f);
    for (int i = 0; i < 19; ++i)
        system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.1f);
    EXPECT_FALSE(system->GetState().emissionStopped);
    system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.1f);
    EXPECT_TRUE(system->GetState().emissionStopped);
    const size_t alive = system->GetParticleCount();
    EXPECT_NEAR(float(alive), 20.0f, 1.0f);
    const float z = system->GetParticles().position[2][0];
    system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.1f);
    EXPECT_EQ(system->GetParticleCount(), alive);
    EXPECT_GT(system->GetParticles().position[2][0], z);
    EXPECT_TRUE(system->IsPlaying());
}

TEST_F(ParticleUpdateTest, SimulatePausesAtTheSimulatedTimeAndPlayGoesOnFromThere)
{
    ParticleSystem* system = Playing();
    system->Simulate(2.5f, false, false);
    EXPECT_EQ(system->GetState().playState, ParticlePlaybackState::kPaused);
    EXPECT_EQ(system->GetListIndex(), -1);
    EXPECT_NEAR(system->GetState().playbackTime, 2.5f, 0.03f);
    const size_t made = system->GetParticleCount();
    EXPECT_NEAR(float(made), 25.0f, 1.0f);
    system->Play();
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_NEAR(system->GetState().playbackTime, 2.5f, 0.03f);
    EXPECT_EQ(system->GetParticleCount(), made);

    // With restart a non-looping system past duration and lifetime is left
    // cleared and stopped.
    system->GetMainSettings().looping = false;
    SetCurveScalar(system->GetInitialModule().startLifetime, 2.0f);
    system->Simulate(8.0f, true, true);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(system->IsPlaying());
}

TEST_F(ParticleUpdateTest, APrewarmedSystemStartsFull)
{
    ParticleSystem* system = Playing(
        [](ParticleSystem& s)
        {
            s.GetMainSettings().prewarm = true;
            SetCurveScalar(s.GetInitialModule().startLifetime, 12.0f);
        });
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_GE(system->GetListIndex(), 0);
    // Twelve seconds of 10 a second are alive already.
    EXPECT_NEAR(float(system->GetParticleCount()), 120.0f, 2.0f);
    float oldest = 0.0f;
    const ParticleArrays& p = system->GetParticles();
    for (size_t i = 0; i < p.count(); ++i)
        oldest = std::fmax(oldest, p.agePercent[i]);
    EXPECT_GT(oldest, 95.0f);
}

TEST_F(ParticleUpdateTest, BoundsFromTheParticlesOrFromTheSettings)
{
    ParticleSystem* system = Playing([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    system->EmitParticles(0, 2, 0.0f, 0.0f, 0.0f);
    ParticleArrays& p = system->GetParticles();
    p.position[0][0] = -3.0f;
    p.position[1][1] = 2.0f;
    system->GetState().proceduralInvalid = true;
    system->ComputeBounds();
    // Room for a start size of 1: 0.71 on every side.
    EXPECT_NEAR(system->GetState().boundsMin.x, -3.71f, 1e-5f);
    EXPECT_NEAR(system->GetState().boundsMax.y, 2.71f, 1e-5f);
    // Procedural: the emission direction over the longest life at the
    // fastest speed (5 s at 5).
    system->GetState().proceduralInvalid = false;
    system->ComputeBounds();
    EXPECT_NEAR(system->GetState().boundsMax.z, 25.71f, 1e-4f);
    EXPECT_NEAR(system->GetState().boundsMin.x, -0.71f, 1e-5f);
}

TEST_F(ParticleUpdateTest, GravityFallsBackToTheStandardValueWithAWarningOnce)
{
    ParticleSystem* system = Playing([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    system->EmitParticles(0, 1, 0.0f, 0.0f, 0.0f);
    time.SetFixedDeltaTime(0.1f);
    // A modifier of 0 adds nothing and warns of nothing.
    system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.1f);
    EXPECT_EQ(system->GetParticles().velocity[1][0], 0.0f);
    SetCurveScalar(system->GetInitialModule().gravityModifier, 2.0f);
    {
        LogCapture log;
        system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.1f);
        system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.1f);
        EXPECT_EQ(log.Count("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a "
                            "default value  of 9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix "
                            "this."),
                  1u);
    }
    EXPECT_NEAR(system->GetParticles().velocity[1][0], -9.81f * 2.0f * 0.2f, 1e-4f);
}
