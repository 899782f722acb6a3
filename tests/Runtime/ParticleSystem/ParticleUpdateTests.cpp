/*
 * Tests the update of whole particle systems: how time is cut into steps, when particles are born
 * and removed, what the modules do to them, and which messages follow. A virtual clock drives the
 * time manager, so each frame has a known length. Tests enter at three depths: Frame() runs the
 * manager's hooks over the listed systems, RunSystemUpdateNow updates one system, and ParticleStep
 * moves hand-made particles a single step. Several tests run one system by fast-forward and a twin
 * by stepping, then hold both against the exact integral.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "platform/clock/Clock.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Only Transform and ParticleSystem are registered, so there is no physics module. The gravity
// test depends on that.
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
        // The time manager is a member of the fixture, so the global pointer is cleared before the
        // objects and then the fixture are torn down.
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
        // The edit has to come before Play, which takes up settings such as the start delay and
        // prewarming at once.
        if (edit != nullptr)
            edit(*system);
        system->Play();
        return system;
    }

    // One frame of the player loop's particle hooks after `seconds`.
    void Frame(double seconds)
    {
        // The order matters: the time manager reads the clock, the update uses the resulting
        // delta, and FinishFrame completes what the update started.
        clock.Advance(seconds);
        time.Update();
        ParticleManager::UpdateAllSystems();
        ParticleManager::FinishFrame();
    }

    // Declared before time, which is constructed with its address: members are built in order of
    // declaration and destroyed in reverse.
    VirtualClock clock{10.0};
    TimeManager time{&clock, true};
};
} // namespace

TEST_F(ParticleUpdateTest, StepsAreQuantisedByTheParticleLimitOrFixed)
{
    // A frame too long for one step is divided evenly, so 0.1 becomes four steps of 0.025 with no
    // short remainder. A frame of 0.02 fits into one step and is kept as it is.
    EXPECT_FLOAT_EQ(QuantizeStep(false, 0.1f), 0.025f);
    EXPECT_FLOAT_EQ(QuantizeStep(false, 0.02f), 0.02f);
    time.SetFixedDeltaTime(0.05f);
    // In fixed mode the frame's length does not matter: both a longer and a shorter one give the
    // fixed delta.
    EXPECT_FLOAT_EQ(QuantizeStep(true, 0.5f), 0.05f);
    EXPECT_FLOAT_EQ(QuantizeStep(true, 0.001f), 0.05f);
}

TEST_F(ParticleUpdateTest, TheDefaultRateEmitsOneParticleInFiveStepsOfThreeHundredths)
{
    ParticleSystem* system = Playing();
    time.SetFixedDeltaTime(0.03f);
    // Ten particles a second make 0.3 per step. The sums are 0.3, 0.6, 0.9, 1.2 and 1.5, so the
    // first whole particle comes in the fourth step and no second one by the fifth.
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
    // The delay falls from 0.5 to 0.3 to 0.1 and ends within the third step. The unused 0.1 of
    // that step is not given to the cycle, which therefore starts with the whole fourth step.
    const float cycle[4] = {0.0f, 0.0f, 0.0f, 0.2f};
    // The first step of the cycle emits 10 x 0.2 = 2 particles.
    const size_t particles[4] = {0, 0, 0, 2};
    for (int i = 0; i < 4; ++i)
    {
        system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.2f);
        EXPECT_NEAR(system->GetState().playbackTime, cycle[i], 1e-6f) << i;
        EXPECT_EQ(system->GetParticleCount(), particles[i]) << i;
    }
    // The remainder ends at exactly 0 and not at -0.1.
    EXPECT_EQ(system->GetState().startDelayRemaining, 0.0f);
}

TEST_F(ParticleUpdateTest, AParticlePastItsLifeIsRemovedInThatStep)
{
    ParticleSystem* system = Playing([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    system->EmitParticles(0, 3, 0.0f, 0.0f, 0.0f);
    ParticleArrays& p = system->GetParticles();
    p.agePercent[0] = 99.99f;
    p.agePercent[2] = 99.99f;
    // A step of 0.02 s is 0.4 percent of a 5 s life, which takes 99.99 past 100.
    time.SetFixedDeltaTime(0.02f);
    system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.02f);
    ASSERT_EQ(system->GetParticleCount(), 1u);
    // Only the middle particle survives, and it must have moved to index 0. Its age of one step
    // shows that it was aged once and not again after the move.
    EXPECT_NEAR(p.agePercent[0], 0.4f, 1e-4f);

    // With trails outliving their particles, a dead one waits, motionless.
    system->GetTrailModule().enabled = true;
    system->GetTrailModule().dieWithParticles = false;
    // The trail module was switched on after Play, so the optional arrays have to be brought up to
    // date before a point can be pushed.
    system->UpdateOptionalGroups();
    // One recorded point is enough to hold the dead particle in place of being removed.
    p.trailHistory.Push(0, ParticleTrailPoint{0, 0, 0, 0});
    p.agePercent[0] = 99.99f;
    const float z = p.position[2][0];
    system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.02f);
    ASSERT_EQ(system->GetParticleCount(), 1u);
    // The age is held just above 100 and does not run on to 100.39.
    EXPECT_FLOAT_EQ(p.agePercent[0], 100.00001f);
    EXPECT_EQ(p.position[2][0], z);
    // With its trail points gone, nothing holds the dead particle any longer and the next step
    // removes it.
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
    // After 19 steps the time is 1.9 s, still short of the duration of 2 s. The twentieth step
    // reaches it.
    EXPECT_FALSE(system->GetState().emissionStopped);
    system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.1f);
    EXPECT_TRUE(system->GetState().emissionStopped);
    const size_t alive = system->GetParticleCount();
    // Two seconds at 10 a second. The margin of one allows for rounding in the summed steps.
    EXPECT_NEAR(float(alive), 20.0f, 1.0f);
    const float z = system->GetParticles().position[2][0];
    system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.1f);
    // The particles live 5 s, so at 2.1 s none has died and an unchanged count means that none was
    // born.
    EXPECT_EQ(system->GetParticleCount(), alive);
    EXPECT_GT(system->GetParticles().position[2][0], z);
    // The end of emission alone does not end playback while particles are still alive.
    EXPECT_TRUE(system->IsPlaying());
}

TEST_F(ParticleUpdateTest, SimulatePausesAtTheSimulatedTimeAndPlayGoesOnFromThere)
{
    ParticleSystem* system = Playing();
    system->Simulate(2.5f, false, false);
    EXPECT_EQ(system->GetState().playState, ParticlePlaybackState::kPaused);
    // A paused system is not in the manager's update list, so later frames would not move it on.
    EXPECT_EQ(system->GetListIndex(), -1);
    EXPECT_NEAR(system->GetState().playbackTime, 2.5f, 0.03f);
    const size_t made = system->GetParticleCount();
    // 2.5 s at 10 a second, with no particle yet at the end of its 5 s life.
    EXPECT_NEAR(float(made), 25.0f, 1.0f);
    system->Play();
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_NEAR(system->GetState().playbackTime, 2.5f, 0.03f);
    // Playing on from a pause neither restarts the cycle nor clears the particles.
    EXPECT_EQ(system->GetParticleCount(), made);

    // With restart a non-looping system past duration and lifetime is left
    // cleared and stopped.
    system->GetMainSettings().looping = false;
    // The last particles are born by the end of the duration and live 2 s more, so all are gone
    // before the 8 s are over.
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
    // Prewarming, unlike Simulate, leaves the system listed and running.
    EXPECT_GE(system->GetListIndex(), 0);
    // Twelve seconds of 10 a second are alive already.
    EXPECT_NEAR(float(system->GetParticleCount()), 120.0f, 2.0f);
    float oldest = 0.0f;
    const ParticleArrays& p = system->GetParticles();
    for (size_t i = 0; i < p.count(); ++i)
        oldest = std::fmax(oldest, p.agePercent[i]);
    // 95 percent of 12 s is 11.4 s. Prewarming over less than a full life would leave the oldest
    // particle younger than that, even if the count came out right.
    EXPECT_GT(oldest, 95.0f);
}

TEST_F(ParticleUpdateTest, BoundsFromTheParticlesOrFromTheSettings)
{
    ParticleSystem* system = Playing([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    system->EmitParticles(0, 2, 0.0f, 0.0f, 0.0f);
    ParticleArrays& p = system->GetParticles();
    // The two particles are moved out along different axes, so that each one alone sets one of the
    // sides checked below.
    p.position[0][0] = -3.0f;
    p.position[1][1] = 2.0f;
    // Marks the bounds from the settings as unusable, which makes ComputeBounds go over the
    // particles themselves.
    system->GetState().proceduralInvalid = true;
    system->ComputeBounds();
    // Room for a start size of 1: 0.71 on every side.
    EXPECT_NEAR(system->GetState().boundsMin.x, -3.71f, 1e-5f);
    EXPECT_NEAR(system->GetState().boundsMax.y, 2.71f, 1e-5f);
    // Procedural: the emission direction over the longest life at the
    // fastest speed (5 s at 5).
    system->GetState().proceduralInvalid = false;
    system->ComputeBounds();
    // 5 s at speed 5 give 25, and the margin of 0.71 is added.
    EXPECT_NEAR(system->GetState().boundsMax.z, 25.71f, 1e-4f);
    // Particle 0 still lies at x = -3, yet only the margin shows: this form of the bounds does not
    // look at the particles.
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
        // The capture starts after the step with modifier 0 and covers two steps that do need
        // gravity, so a warning in each step would be counted twice.
        LogCapture log;
        system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.1f);
        system->RunSystemUpdateNow(ParticleSystem::kUpdateFixedTimeStep, 0.1f);
        // The text has to match to the letter, including the two blanks after "value".
        EXPECT_EQ(log.Count("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a "
                            "default value  of 9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix "
                            "this."),
                  1u);
    }
    // Only the two steps with modifier 2 count, 0.2 s in all: -9.81 x 2 x 0.2 = -3.924.
    EXPECT_NEAR(system->GetParticles().velocity[1][0], -9.81f * 2.0f * 0.2f, 1e-4f);
}

TEST_F(ParticleUpdateTest, TheFrameHooksUpdateListedSystemsAndDropFinishedOnes)
{
    // The clock's first frames give nominal steps.
    for (int i = 0; i < 3; ++i)
    {
        clock.Advance(0.1);
        time.Update();
    }
    ParticleSystem* a = Playing();
    ParticleSystem* b = Playing();
    ParticleSystem* c = Playing();
    // Paused time (a frame delta of 0) steps nothing.
    time.SetTimeScale(0.0f);
    Frame(0.1);
    Frame(0.1);
    ASSERT_EQ(time.GetDeltaTime(), 0.0f);
    // Two frames went by with a delta of 0, so the time must be exactly 0 and not merely small.
    EXPECT_EQ(a->GetState().playbackTime, 0.0f);
    time.SetTimeScale(1.0f);
    Frame(0.1);
    ASSERT_NEAR(time.GetDeltaTime(), 0.1f, 1e-4f);
    EXPECT_NEAR(a->GetState().playbackTime, 0.1f, 1e-4f);
    // 0.1 s at 10 a second gives one particle, however many steps the frame was divided into.
    EXPECT_EQ(a->GetParticleCount(), 1u);
    // An object made inactive is unlisted at the next frame; the others go on.
    b->GetGameObject().Deactivate();
    // Off, on and played again between two frames: when the manager looks at the list, a is
    // active, so it must stay listed, as the last line of the test checks.
    a->GetGameObject().Deactivate();
    a->GetGameObject().Activate();
    a->Play();
    Frame(0.1);
    EXPECT_EQ(b->GetListIndex(), -1);
    EXPECT_NEAR(c->GetState().playbackTime, 0.2f, 1e-4f);
    // A stopped system runs until its last particle is gone, then leaves.
    SetCurveScalar(c->GetInitialModule().startLifetime, 0.15f);
    // Earlier particles were born with the long life and would outlast the test. Clearing them
    // leaves only ones that live 0.15 s.
    c->GetParticles().clear();
    Frame(0.1);
    ASSERT_GT(c->GetParticleCount(), 0u);
    c->Stop(ParticleSystem::StopEmitting);
    Frame(0.1);
    EXPECT_GE(c->GetListIndex(), 0);
    // Another 0.3 s is well past the life of 0.15 s, so the last particle dies and the manager
    // drops the system by itself.
    for (int i = 0; i < 3; ++i)
        Frame(0.1);
    EXPECT_EQ(c->GetParticleCount(), 0u);
    EXPECT_EQ(c->GetListIndex(), -1);
    EXPECT_FALSE(c->IsPlaying());
    EXPECT_GE(a->GetListIndex(), 0);
}

TEST_F(ParticleUpdateTest, WorldCollisionsShareTheRayCastBudget)
{
    // One system of middle size, one small and one far larger than the budget of 300.
    const size_t counts[3] = {100, 10, 1000};
    ParticleSystem* systems[3];
    ParticleManager& manager = *GetParticleManager();
    for (int i = 0; i < 3; ++i)
    {
        systems[i] = Playing();
        CollisionModule& m = systems[i]->GetCollisionModule();
        m.enabled = true;
        m.type = CollisionModule::kWorld;
        m.quality = 1;
        // Sharing out the rays depends on the number of particles only, so their contents are left
        // unset.
        systems[i]->GetParticles().resize(counts[i]);
    }
    ScheduleWorldCollisions(manager, 300);
    EXPECT_EQ(systems[0]->GetRaycastBudget(), 100);
    EXPECT_EQ(systems[1]->GetRaycastBudget(), 10);
    // The smaller systems get a ray for each of their particles, and the rest, 300 - 100 - 10 =
    // 190, goes to the third. An equal split would have left it with 100.
    EXPECT_EQ(systems[2]->GetRaycastBudget(), 190);

    // Quality 2 from frame 0: passes in frames 4, 9, 14.
    for (ParticleSystem* s : systems)
        s->GetCollisionModule().quality = 2;
    systems[0]->GetCollisionModule().quality = 0;
    std::vector<int> due;
    for (int frame = 0; frame < 15; ++frame)
    {
        ScheduleWorldCollisions(manager, 300);
        // A budget of 0 marks a frame in which the system makes no collision pass. At quality 2
        // there is one pass in every five frames.
        if (systems[1]->GetRaycastBudget() > 0)
            due.push_back(frame);
        // Quality 0 collides every frame with its whole count.
        EXPECT_EQ(systems[0]->GetRaycastBudget(), 100);
    }
    EXPECT_EQ(due, (std::vector<int>{4, 9, 14}));
}

TEST_F(ParticleUpdateTest, SeededSystemsRepeatTheirParticlesWithAndWithoutJobWorkers)
{
    // Runs the same three systems for the same frames, with or without job workers, and returns
    // their state as one list of numbers.
    auto run = [&](bool workers)
    {
        if (workers)
            CreateJobQueue();
        std::vector<float> dump;
        ParticleSystem* systems[3];
        for (ParticleSystem*& s : systems)
            s = Playing(
                [](ParticleSystem& p)
                {
                    p.GetShapeModule().enabled = true;
                    p.GetShapeModule().type = ShapeModule::SphereVolume;
                    SetCurveScalar(p.GetEmissionModule().rateOverTime, 200.0f);
                    SetCurveScalar(p.GetInitialModule().gravityModifier, 0.0f);
                });
        // Only the third system collides, so the comparison covers updates with and without the
        // collision module.
        systems[2]->GetCollisionModule().enabled = true;
        for (int frame = 0; frame < 300; ++frame)
            Frame(1.0 / 60.0);
        for (ParticleSystem* s : systems)
        {
            const ParticleArrays& p = s->GetParticles();
            // The count comes first, so a differing number of particles shows up in the list even
            // where the values agree.
            dump.push_back(float(p.count()));
            for (size_t i = 0; i < p.count(); ++i)
            {
                dump.push_back(p.position[0][i]);
                dump.push_back(p.velocity[2][i]);
                dump.push_back(p.agePercent[i]);
                // The conversion can round large seeds, but it does so alike in both runs, so
                // equal seeds still compare equal.
                dump.push_back(float(p.randomSeed[i]));
            }
            s->Stop(ParticleSystem::StopEmittingAndClear);
            // The objects live until TearDown. Off the list, the systems of the first run take no
            // part in the frames of the second.
            s->LeaveUpdateList();
        }
        if (workers)
            DestroyJobQueue();
        return dump;
    };
    // The clock's first frames give nominal steps. They are used up here, so that neither run sees
    // them.
    for (int i = 0; i < 3; ++i)
    {
        clock.Advance(0.1);
        time.Update();
    }
    const std::vector<float> inline_ = run(false);
    const std::vector<float> threaded = run(true);
    // Guards against two empty results passing as equal: three counts and four values per particle
    // make more than 300 only with at least 75 particles.
    ASSERT_GT(inline_.size(), 300u);
    // The floats must match exactly. Any dependence on the order in which workers finish would
    // show here.
    EXPECT_EQ(inline_, threaded);
}

TEST_F(ParticleUpdateTest, ABatchSkipsItsDeadGroupsWithoutWritingPastItsCount)
{
    ParticleSystem* system = Playing();
    ParticleArrays& p = system->GetParticles();
    p.reserve(32);
    p.resize(8);
    SetCurveScalar(system->GetInitialModule().startLifetime, 1.0f);
    // The four spaced particles are 2 to 5 s old: dead. The last two are new.
    const ParticleEmissionBatch batch{0.0f, 0.0f, 2.0f, 1.0f, 6, 4};
    // The batch adds to this count as it writes, and it also tells where the next particle goes.
    // The skipped group of four must not move it.
    size_t written = 0;
    system->GetInitialModule().StartParticleBatch(system->GetMainSettings(), p, Matrix4x4f::identity, Vector3f(0, 0, 0),
                                                  batch, written);
    EXPECT_EQ(written, 2u);
    // The two new particles land at the front, with no gap left for the dead ones.
    EXPECT_EQ(p.agePercent[0], 0.0f);
    EXPECT_EQ(p.agePercent[1], 0.0f);
}

TEST_F(ParticleUpdateTest, AFastForwardBornsParticlesWhereSteppingWouldHaveMovedThem)
{
    // Not looping: the whole time given is fast-forwarded.
    ParticleSystem* system = Playing(
        [](ParticleSystem& s)
        {
            SetCurveScalar(s.GetInitialModule().gravityModifier, 1.0f);
            s.GetMainSettings().looping = false;
        });
    // Makes sure that the test takes the closed-form path. Otherwise Simulate would step and the
    // exact checks below would say nothing about it.
    ASSERT_TRUE(system->CanFastForward());
    system->Simulate(3.0f, true, true);
    const ParticleArrays& p = system->GetParticles();
    EXPECT_NEAR(float(p.count()), 30.0f, 1.0f);
    for (size_t i = 0; i < p.count(); ++i)
    {
        SCOPED_TRACE(i);
        // Turns the age from percent of a 5 s life into seconds.
        const float age = p.agePercent[i] / 100.0f * 5.0f;
        EXPECT_LE(age, 3.0f + 1e-3f);
        EXPECT_NEAR(p.position[2][i], 5.0f * age, 1e-3f);
        // Free fall from rest. At an age of 2 s this gives y = -19.62 and a speed of -19.62, with
        // z = 10 from the line above.
        EXPECT_NEAR(p.position[1][i], -9.81f * age * age * 0.5f, 1e-3f);
        EXPECT_NEAR(p.velocity[1][i], -9.81f * age, 1e-3f);
    }
    // The fast-forward must have turned all queued emissions into particles. Any left over would
    // be born again in the next update.
    EXPECT_TRUE(system->GetState().queuedEmissions.empty());
    // Stepping the same time gives the same population.
    ParticleSystem* stepped = Playing(
        [](ParticleSystem& s)
        {
            SetCurveScalar(s.GetInitialModule().gravityModifier, 1.0f);
            s.GetMainSettings().looping = false;
            s.GetExternalForcesModule().enabled = true; // no wind here, but stepped
        });
    // External forces cannot be solved in closed form, so enabling that module forces Simulate to
    // step, even though nothing blows here.
    ASSERT_FALSE(stepped->CanFastForward());
    stepped->Simulate(3.0f, true, true);
    // Only the counts are compared, with a margin of one for a birth that falls on the edge of a
    // step.
    EXPECT_NEAR(float(stepped->GetParticleCount()), float(p.count()), 1.0f);
}

TEST_F(ParticleUpdateTest, InheritedVelocityIsReappliedEveryStepInWorldSpace)
{
    ParticleSystem* system = Playing(
        [](ParticleSystem& s)
        {
            s.GetEmissionModule().enabled = false;
            s.GetMainSettings().moveWithTransform = 1;
            InheritVelocityModule& inherit = s.GetInheritVelocityModule();
            inherit.enabled = true;
            inherit.m_Mode = InheritVelocityModule::kCurrent;
            SetCurveScalar(inherit.m_Curve, 1.0f);
        });
    system->EmitParticles(0, 1, 0.0f, 0.0f, 0.0f);
    const float dt4[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    ParticleArrays& p = system->GetParticles();
    // The emitter's velocity is set by hand, and ParticleStep is called directly so that this
    // value is the one used.
    system->GetState().emitterVelocity = Vector3f(3.0f, 0.0f, 0.0f);
    system->ParticleStep(0, dt4, nullptr);
    // The inherited part goes into animatedVelocity, which is worked out anew in each step, and
    // not into the particle's own velocity. That is why it can vanish again once the emitter
    // stops.
    EXPECT_FLOAT_EQ(p.animatedVelocity[0][0], 3.0f);
    EXPECT_NEAR(p.position[0][0], 0.3f, 1e-5f);
    // The emitter stops: the inherited part goes in the next step.
    system->GetState().emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    system->ParticleStep(0, dt4, nullptr);
    EXPECT_EQ(p.animatedVelocity[0][0], 0.0f);
    EXPECT_NEAR(p.position[0][0], 0.3f, 1e-5f);

    // Mode initial over a curve rising from 0 to 1: the birth velocity times
    // the curve at the particle's age.
    InheritVelocityModule& inherit = system->GetInheritVelocityModule();
    inherit.m_Mode = InheritVelocityModule::kInitial;
    inherit.m_Curve.minMaxState = kMinMaxCurveCurve;
    ASSERT_TRUE(SetLinearCurve(inherit.m_Curve.maxCurve, inherit.m_Curve.maxPolynomial));
    // Called last, after the state and the curve have changed, since the polynomial form is built
    // from them.
    inherit.m_Curve.BuildPolynomialForm();
    p.clear();
    system->GetState().emitterVelocity = Vector3f(0.0f, 4.0f, 0.0f);
    // The birth velocity is recorded here, so the emitter's velocity must be set before this call.
    // It is zeroed afterwards, so that a result other than 0 can only come from the recorded
    // value.
    system->EmitParticles(0, 1, 0.0f, 0.0f, 0.0f);
    p.agePercent[0] = 50.0f; // read before the step ages it
    system->GetState().emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    system->ParticleStep(0, dt4, nullptr);
    // The birth velocity of 4 times the curve's 0.5 at half the life.
    EXPECT_NEAR(p.animatedVelocity[1][0], 2.0f, 1e-4f);

    // In local space nothing is inherited per step.
    system->GetMainSettings().moveWithTransform = 0;
    // Back to the mode that gave 3 in world space, so the 0 below is due to the local space alone.
    inherit.m_Mode = InheritVelocityModule::kCurrent;
    system->GetState().emitterVelocity = Vector3f(3.0f, 0.0f, 0.0f);
    system->ParticleStep(0, dt4, nullptr);
    EXPECT_EQ(p.animatedVelocity[0][0], 0.0f);
}

TEST_F(ParticleUpdateTest, RotationOverLifetimeFastForwardedOrStepped)
{
    // Spin rising from 0 to 2 rad/s over a life of 5 s: at age fraction t
    // a particle has turned sign × 5 × t².
    auto edit = [](ParticleSystem& s)
    {
        s.GetMainSettings().looping = false;
        RotationModule& rotation = s.GetRotationModule();
        rotation.enabled = true;
        ASSERT_TRUE(SetLinearCurve(rotation.curve.maxCurve, rotation.curve.maxPolynomial));
        // The curve itself runs from 0 to 1, and the scalar stretches it to 2 rad/s.
        rotation.curve.scalar = 2.0f;
        rotation.curve.minMaxState = kMinMaxCurveCurve;
        rotation.curve.BuildPolynomialForm();
    };
    ParticleSystem* fast = Playing(edit);
    ParticleSystem* stepped = Playing(
        [](ParticleSystem& s)
        {
            s.GetMainSettings().looping = false;
            RotationModule& rotation = s.GetRotationModule();
            rotation.enabled = true;
            SetLinearCurve(rotation.curve.maxCurve, rotation.curve.maxPolynomial);
            rotation.curve.scalar = 2.0f;
            rotation.curve.minMaxState = kMinMaxCurveCurve;
            rotation.curve.BuildPolynomialForm();
            s.GetExternalForcesModule().enabled = true; // no wind here, but stepped
        });
    edit(*fast);
    ASSERT_TRUE(fast->CanFastForward());
    ASSERT_FALSE(stepped->CanFastForward());
    fast->Simulate(3.0f, true, true);
    stepped->Simulate(3.0f, true, true);
    struct Case
    {
        ParticleSystem* system;
        float tolerance;
    };
    // The closed form is exact up to rounding. Stepping holds the changing spin over each step,
    // and the error adds up, hence the wider tolerance.
    for (const Case& c : {Case{fast, 1e-3f}, Case{stepped, 0.06f}})
    {
        SCOPED_TRACE(c.tolerance);
        const ParticleArrays& p = c.system->GetParticles();
        ASSERT_GT(p.count(), 20u);
        for (size_t i = 0; i < p.count(); ++i)
        {
            // The spin after s seconds is 2 x s / 5, so the turn is s² / 5, which is 5 t² with t =
            // s / 5. At half the life this is 1.25 rad.
            const float t = p.agePercent[i] * 0.01f;
            // The sign differs from particle to particle, so only the size of the turn is
            // compared.
            EXPECT_NEAR(std::fabs(p.rotation[2][i]), 5.0f * t * t, c.tolerance) << i;
        }
    }
}

TEST_F(ParticleUpdateTest, TheClosedFormRotationTakesTheSpinSign)
{
    // A constant 2 rad/s at half a life of 4 s: 4 rad, negative for every
    // particle with a threshold of 1, positive for every one with -1.
    ParticleSystem* system = Playing([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    SetCurveScalar(system->GetInitialModule().startLifetime, 4.0f);
    system->EmitParticles(0, 6, 0.0f, 0.0f, 0.0f);
    RotationModule& rotation = system->GetRotationModule();
    SetCurveScalar(rotation.curve, 2.0f);
    ParticleArrays& p = system->GetParticles();
    for (float threshold : {1.0f, -1.0f})
    {
        for (size_t i = 0; i < 6; ++i)
        {
            p.agePercent[i] = 50.0f;
            // Cleared for each threshold, so that the second pass does not start from the turn of
            // the first.
            p.rotation[2][i] = 0.0f;
        }
        // The thresholds of 1 and -1 lie at the ends, so the sign no longer depends on a
        // particle's random draw and all six must agree.
        rotation.ApplyClosedForm(p, threshold);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(p.rotation[2][i], threshold > 0.0f ? -4.0f : 4.0f, 1e-4f) << i;
    }
}

TEST_F(ParticleUpdateTest, ForceOverLifetimeInItsOwnAxes)
{
    // (0, -9.81, 0) for 0.1 s on a world-space system turned 90° about z.
    struct Case
    {
        bool inWorldSpace;
        Vector3f velocity;
    };
    // A quarter turn about z takes -y to +x. The force in the system's own axes therefore pushes
    // along x, while the one in world axes keeps pointing down y.
    for (const Case& c : {Case{false, Vector3f(0.981f, 0.0f, 0.0f)}, Case{true, Vector3f(0.0f, -0.981f, 0.0f)}})
    {
        SCOPED_TRACE(c.inWorldSpace);
        ParticleSystem* system = Playing([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
        system->GetMainSettings().moveWithTransform = 1;
        const Quaternionf quarter(0.0f, 0.0f, 0.70710678f, 0.70710678f);
        system->GetState().emitterMatrix.SetTR(Vector3f(0.0f, 0.0f, 0.0f), quarter);
        // The matrix and its inverse are stored separately, so a test that sets one by hand must
        // set the other to match.
        system->GetState().emitterInverse.SetTRInverse(Vector3f(0.0f, 0.0f, 0.0f), quarter);
        system->EmitParticles(0, 1, 0.0f, 0.0f, 0.0f);
        ParticleArrays& p = system->GetParticles();
        // Removes the start speed, so that the velocity after the step comes from the force alone.
        p.velocity[2][0] = 0.0f;
        ForceModule& force = system->GetForceModule();
        force.enabled = true;
        force.inWorldSpace = c.inWorldSpace;
        SetCurveScalar(force.y, -9.81f);
        const float dt4[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        system->ParticleStep(0, dt4, nullptr);
        EXPECT_NEAR(p.velocity[0][0], c.velocity.x, 1e-4f);
        EXPECT_NEAR(p.velocity[1][0], c.velocity.y, 1e-4f);
    }
}

TEST_F(ParticleUpdateTest, APerFrameForceDrawsThreeStepsPerBlockOfFour)
{
    ParticleSystem* system = Playing([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    system->EmitParticles(0, 5, 0.0f, 0.0f, 0.0f);
    ForceModule& force = system->GetForceModule();
    force.enabled = true;
    force.randomizePerFrame = true;
    force.ReseedRandom(9);
    // A copy taken after the seeding and before the step. It is moved on by hand to where the
    // module's generator should end up.
    Xorshift128x4 expected = force.perFrameRandom;
    // Five particles fill two blocks of four, and three draws for each block make six. Each lane
    // advances by six, including those without a particle.
    for (int step = 0; step < 6; ++step)
        for (int k = 0; k < 4; ++k)
            NextXorshift128(expected.lane[k]);
    const float dt4[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    system->ParticleStep(0, dt4, nullptr);
    // Drawing once more from both and comparing shows whether the two generators stand at the same
    // place in their sequence.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(NextXorshift128(force.perFrameRandom.lane[k]), NextXorshift128(expected.lane[k])) << k;
}

TEST_F(ParticleUpdateTest, TheForcesClosedFormAndItsBounds)
{
    ParticleSystem* system = Playing([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    SetCurveScalar(system->GetInitialModule().startLifetime, 2.0f);
    system->EmitParticles(0, 1, 0.0f, 0.0f, 0.0f);
    ParticleArrays& p = system->GetParticles();
    // Half of a 2 s life, so the force has acted for 1 s.
    p.agePercent[0] = 50.0f;
    ForceModule& force = system->GetForceModule();
    SetCurveScalar(force.x, 3.0f);
    const float none[9] = {};
    // The closed form adds what the force has done since birth in one go, without a step being
    // run.
    force.ApplyClosedForm(p, none, false);
    // A constant 3 over 1 s of a 2 s life: 3 in velocity, 1.5 in position.
    EXPECT_NEAR(p.velocity[0][0], 3.0f, 1e-4f);
    EXPECT_NEAR(p.position[0][0], 1.5f, 1e-4f);

    Vector3f lo, hi;
    force.GetDisplacementBounds(lo, hi, Matrix4x4f::identity, 2.0f);
    EXPECT_NEAR(lo.x, 0.0f, 1e-5f);
    // The longest life is 2 s, so the farthest displacement is 3 x 2² / 2 = 6. The start of the
    // path belongs to the box, which keeps the other end at 0.
    EXPECT_NEAR(hi.x, 6.0f, 1e-4f);
    EXPECT_EQ(hi.y, 0.0f);
    // In world axes the box turns with the matrix, but a moved emitter does
    // not move the displacement.
    force.inWorldSpace = true;
    Matrix4x4f turned;
    // A quarter turn about z together with a large shift. The 6 along x must move to y, and the
    // 100 must not show up in the box.
    turned.SetTR(Vector3f(100.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f));
    force.GetDisplacementBounds(lo, hi, turned, 2.0f);
    EXPECT_NEAR(lo.x, 0.0f, 1e-4f);
    EXPECT_NEAR(hi.x, 0.0f, 1e-4f);
    EXPECT_NEAR(hi.y, 6.0f, 1e-4f);
}

TEST_F(ParticleUpdateTest, AForceOverLifetimeFastForwardedOrStepped)
{
    // A force rising from 0 to 2 along x over a 5 s life: at age a the
    // velocity is a² / 5 and the position a³ / 15.
    static const auto edit = [](ParticleSystem& s)
    {
        s.GetMainSettings().looping = false;
        ForceModule& force = s.GetForceModule();
        force.enabled = true;
        SetLinearCurve(force.x.maxCurve, force.x.maxPolynomial);
        force.x.scalar = 2.0f;
        force.x.minMaxState = kMinMaxCurveCurve;
        force.x.BuildPolynomialForm();
    };
    ParticleSystem* fast = Playing(edit);
    ParticleSystem* stepped = Playing(
        [](ParticleSystem& s)
        {
            edit(s);
            s.GetExternalForcesModule().enabled = true; // no wind here, but stepped
        });
    ASSERT_TRUE(fast->CanFastForward());
    ASSERT_FALSE(stepped->CanFastForward());
    fast->Simulate(3.0f, true, true);
    stepped->Simulate(3.0f, true, true);
    struct Case
    {
        ParticleSystem* system;
        float tolerance;
    };
    // The stepped system adds up a force that changes with age, so its error grows with the steps
    // and it gets the wider tolerance.
    for (const Case& c : {Case{fast, 1e-3f}, Case{stepped, 0.05f}})
    {
        SCOPED_TRACE(c.tolerance);
        const ParticleArrays& p = c.system->GetParticles();
        ASSERT_GT(p.count(), 20u);
        for (size_t i = 0; i < p.count(); ++i)
        {
            const float a = p.agePercent[i] * 0.05f;
            // The force at age a is 2a / 5. Integrated once it gives a² / 5, and twice a³ / 15: at
            // 3 s both are 1.8.
            EXPECT_NEAR(p.velocity[0][i], a * a / 5.0f, c.tolerance) << i;
            EXPECT_NEAR(p.position[0][i], a * a * a / 15.0f, c.tolerance) << i;
        }
    }
}

namespace
{
struct MessageLog
{
    struct Entry
    {
        Object* receiver;
        GameObject* argument;
        // Whether immediate destruction was blocked while the message was being delivered.
        bool destroyRefused;
    };
    std::vector<Entry> collisions;
    int triggers = 0;
};
// The callbacks are plain functions with no place for a context pointer, so they reach the log
// through this global. It must point to a live log whenever a message can arrive.
MessageLog* g_Messages = nullptr;

// Copies what it needs at the time of the call, above all the destroy lock, which is lifted again
// once the messages are out.
void RecordCollision(Object* receiver, int, MessageData& data)
{
    g_Messages->collisions.push_back(
        {receiver, reinterpret_cast<GameObject*>(data.data), GetDisableImmediateDestroy() != 0});
}
void RecordTrigger(Object*, int, MessageData&)
{
    ++g_Messages->triggers;
}
} // namespace

TEST_F(ParticleUpdateTest, CollisionsAndTriggersSendTheirMessagesAtCompletion)
{
    MessageLog log;
    g_Messages = &log;
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnParticleCollision, &RecordCollision,
                                    TypeOf<GameObject>());
    // The objects A and B carry only a Transform, so their side of a collision can be heard only
    // through this registration.
    handler.RegisterMessageCallback(TypeOf<Transform>(), kOnParticleCollision, &RecordCollision, TypeOf<GameObject>());
    handler.RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnParticleTrigger, &RecordTrigger, nullptr);
    // Callbacks take effect for the classes only after this, so it follows all registrations.
    handler.ResolveCallbacks();

    ParticleSystem* system = Playing([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    GameObject* a = MakeTestGameObject("A");
    GameObject* b = MakeTestGameObject("B");
    // The transforms stand in for colliders: an event names a component by instance ID, and the
    // message goes to the game object that owns it. The last ID belongs to nothing.
    const int32_t ids[] = {a->GetComponentAtIndex(0)->GetInstanceID(), a->GetComponentAtIndex(0)->GetInstanceID(),
                           b->GetComponentAtIndex(0)->GetInstanceID(), a->GetComponentAtIndex(0)->GetInstanceID(),
                           12345678};
    auto addEvents = [&]
    {
        for (int32_t id : ids)
        {
            ParticleCollisionEvent e{};
            e.colliderInstanceID = id;
            system->GetParticles().collisionEvents.push_back(e);
        }
    };
    // Without collision messages asked for, nothing is sent.
    system->GetCollisionModule().enabled = true;
    addEvents();
    system->CompleteSystemUpdate();
    // The events are kept even though nothing was sent. The next completion works on this same
    // set, without adding any.
    EXPECT_TRUE(log.collisions.empty());

    // A, A, B, A and a gone collider: three pairs, the system's first.
    system->GetCollisionModule().collisionMessages = true;
    system->CompleteSystemUpdate();
    // Only neighbouring events with the same collider are merged. The first two A become one
    // message pair, but the A after B gets a pair of its own, and the ID without an object is
    // dropped.
    GameObject* self = system->GetGameObjectPtr();
    // The system's own transform hears its object's message too: not counted.
    std::erase_if(log.collisions,
                  [&](const MessageLog::Entry& e) { return e.receiver == self->GetComponentAtIndex(0); });
    // Each of the three pairs has two messages: one to the system naming the other object, and one
    // to that object naming the system's own.
    ASSERT_EQ(log.collisions.size(), 6u);
    GameObject* expected[] = {a, b, a};
    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(log.collisions[2 * k].receiver, system);
        EXPECT_EQ(log.collisions[2 * k].argument, expected[k]);
        EXPECT_EQ(log.collisions[2 * k + 1].receiver, expected[k]->GetComponentAtIndex(0));
        EXPECT_EQ(log.collisions[2 * k + 1].argument, self);
        EXPECT_TRUE(log.collisions[2 * k].destroyRefused);
    }
    // The lock must be released after the last message, or objects could not be destroyed
    // immediately from then on.
    EXPECT_EQ(GetDisableImmediateDestroy(), 0);

    // The trigger message, after which no particle is older than its end.
    system->EmitParticles(0, 2, 0.0f, 0.0f, 0.0f);
    // Far past the end, as a trigger callback might leave it. The completion pulls it back to the
    // value of a dead particle.
    system->GetParticles().agePercent[1] = 250.0f;
    system->GetParticles().triggerParticleLists[0].push_back(1);
    system->GetTriggerModule().enabled = true;
    system->CompleteSystemUpdate();
    // One entry in a list is enough to send the message, and the system gets a single one for the
    // whole completion.
    EXPECT_EQ(log.triggers, 1);
    EXPECT_FLOAT_EQ(system->GetParticles().agePercent[1], 100.00001f);
    EXPECT_EQ(system->GetParticles().agePercent[0], 0.0f);
    EXPECT_TRUE(system->GetParticles().triggerParticleLists[0].empty());
    // The log is a local of this test, so the global must not outlive it.
    g_Messages = nullptr;
}

TEST_F(ParticleUpdateTest, VelocityOverLifetimeStepsAndFastForwards)
{
    // 2 along x for the whole life: the particle moves 2 per second more
    // than its start speed carries it, and its own velocity keeps none of it.
    static const auto edit = [](ParticleSystem& s)
    {
        s.GetMainSettings().looping = false;
        s.GetVelocityModule().enabled = true;
        SetCurveScalar(s.GetVelocityModule().x, 2.0f);
    };
    ParticleSystem* fast = Playing(edit);
    ParticleSystem* stepped = Playing(
        [](ParticleSystem& s)
        {
            edit(s);
            s.GetExternalForcesModule().enabled = true; // no wind here, but stepped
        });
    ASSERT_TRUE(fast->CanFastForward());
    ASSERT_FALSE(stepped->CanFastForward());
    fast->Simulate(3.0f, true, true);
    stepped->Simulate(3.0f, true, true);
    for (ParticleSystem* system : {fast, stepped})
    {
        const ParticleArrays& p = system->GetParticles();
        ASSERT_GT(p.count(), 20u);
        for (size_t i = 0; i < p.count(); ++i)
        {
            const float a = p.agePercent[i] * 0.05f;
            // A constant velocity adds up without step error, so the stepped system is held to the
            // same narrow tolerance as the fast-forwarded one.
            EXPECT_NEAR(p.position[0][i], 2.0f * a, 1e-3f) << i;
            // Exactly 0: the module's velocity moves the particle but must not leak into its own
            // velocity, where it would build up from step to step.
            EXPECT_EQ(p.velocity[0][i], 0.0f) << i;
        }
    }
    // The procedural bounds reach the 5 s of travel along x (no shape).
    fast->GetState().proceduralInvalid = false;
    fast->ComputeBounds();
    // 5 s at 2 give 10, and the margin of 0.71 is added as in the other bounds.
    EXPECT_NEAR(fast->GetState().boundsMax.x, 10.0f + 0.71f, 1e-3f);
}

TEST_F(ParticleUpdateTest, PlayingSystemsRecordTrailsAndCountTheirVertices)
{
    ParticleSystem* system = Playing(
        [](ParticleSystem& s)
        {
            s.GetTrailModule().enabled = true;
            // With no minimum distance, a point is recorded at each step, however little the
            // particle has moved.
            s.GetTrailModule().minVertexDistance = 0.0f;
        });
    for (int i = 0; i < 30; ++i)
        Frame(0.02);
    ParticleArrays& p = system->GetParticles();
    ASSERT_GT(p.count(), 0u);
    ASSERT_TRUE(p.usesTrailHistory);
    uint64_t expected = 0;
    // A ribbon takes two vertices per point and four more, so 5 points make 14. A particle without
    // points adds nothing, not even the four.
    for (size_t i = 0; i < p.count(); ++i)
        if (p.trailHistory.entryCount[i] > 0)
            expected += 2 * p.trailHistory.entryCount[i] + 4;
    EXPECT_GT(expected, 0u);
    // Counted at the completion of the last update.
    EXPECT_EQ(system->GetTrailModule().trailVertexCount, expected);
    // The newest point is where the particle was at the last step.
    const size_t newest = size_t(p.trailHistory.entryCount[0]) - 1;
    // The points run from oldest to newest, so the last index is the latest. At speed 5 a step of
    // 0.02 s covers 0.1, well inside the margin.
    EXPECT_NEAR(p.trailHistory.At(0, newest).z, p.position[2][0], 0.5f);
}
