/*
 * Checks how a parent system asks its sub-emitters for particles. A parent lists children by type;
 * preparing an update sizes a request buffer, particle deaths write requests into it, and
 * completing the update hands them to the children and frees the buffer. Some tests drive those
 * stages by hand to look at the requests between them, and others run whole frames through the
 * manager. The order prepare, write, complete matters throughout, because requests can be read
 * only until the update completes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Transform/Transform.h"
#include "platform/clock/Clock.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class ParticleSubEmitterTest : public ::testing::Test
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
        // The time manager is a member of the fixture, so the global pointer to it is cleared
        // before the fixture goes away.
        SetTimeManager(nullptr);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // A seeded system on an active object, without its shape.
    ParticleSystem* System(const std::function<void(ParticleSystem&)>& edit = nullptr)
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        MakeTestGameObject("Effect", nullptr, system);
        // Without a shape the start direction is plain +z, which lets the tests state velocities
        // as exact numbers.
        system->GetShapeModule().enabled = false;
        // Automatic seeding is switched off so that the fixed seed below is the one in use and
        // runs repeat.
        system->GetMainSettings().autoRandomSeed = false;
        system->GetMainSettings().randomSeed = 5;
        SetCurveScalar(system->GetInitialModule().gravityModifier, 0.0f);
        // The edit runs last and can override the settings above. An empty std::function tests as
        // false, so calling System() with no argument skips it.
        if (edit)
            edit(*system);
        return system;
    }

    // A parent listing `child` as sub-emitter of `type`.
    static void List(ParticleSystem& parent, ParticleSystem* child, int32_t type, int32_t properties = 0)
    {
        SubModule& sub = parent.GetSubModule();
        sub.enabled = true;
        SubEmitterData data;
        data.emitter = PPtr<ParticleSystem>(child);
        data.type = type;
        data.properties = properties;
        // A fresh module already holds one entry naming nothing. It is dropped on the first call
        // so that the list contains just what the test adds; a null child listed first would be
        // dropped by the next call in the same way.
        if (sub.subEmitters.size() == 1 && sub.subEmitters[0].emitter.IsNull())
            sub.subEmitters.clear();
        sub.subEmitters.push_back(data);
    }

    // Sets up a single burst of lo to hi particles. Calling it again replaces the range instead of
    // adding a second burst.
    static void Burst(ParticleSystem& s, int32_t lo, int32_t hi)
    {
        EmissionModule& e = s.GetEmissionModule();
        e.m_BurstCount = 1;
        e.cnt[0] = lo;
        e.cntmax[0] = hi;
    }

    void Frame(double seconds)
    {
        // The clock moves before the time manager updates, so the systems updated next see the new
        // frame's delta.
        clock.Advance(seconds);
        time.Update();
        ParticleManager::UpdateAllSystems();
        ParticleManager::FinishFrame();
    }

    // Members are built in the order declared and destroyed in reverse, so the clock exists before
    // the time manager takes its address and outlives it.
    VirtualClock clock{10.0};
    TimeManager time{&clock, true};
};
} // namespace

TEST_F(ParticleSubEmitterTest, TheUsableSubEmittersComeGroupedAndOnce)
{
    ParticleSystem* child = System();
    ParticleSystem* hidden = System();
    hidden->GetGameObjectPtr()->SetActive(false);
    ParticleSystem* parent = System();
    List(*parent, child, kSubEmitterBirth);
    List(*parent, child, kSubEmitterBirth);
    List(*parent, hidden, kSubEmitterBirth);
    List(*parent, nullptr, kSubEmitterCollision);
    List(*parent, child, kSubEmitterDeath);
    SubModule& sub = parent->GetSubModule();
    ParticleSystem* systems[8];
    uint32_t properties[8];
    // Starting at -1 shows that the call writes all three counts, including the zero for
    // collisions.
    int32_t births = -1, collisions = -1, deaths = -1;
    // Five entries give two results: the repeated birth child counts once, the inactive one and
    // the empty one are left out, and the death child stays.
    EXPECT_EQ(sub.GetSubEmitters(systems, properties, births, collisions, deaths), 2);
    EXPECT_EQ(births, 1);
    EXPECT_EQ(collisions, 0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(systems[0], child);
    // Results are grouped births first, then collisions, then deaths. With one birth and no
    // collision the deaths begin at index 1, and the same child may stand in two groups.
    EXPECT_EQ(systems[1], child);
    // This counts the raw entries, including the repeated, inactive and empty ones.
    EXPECT_EQ(sub.GetSubEmitterCount(), 5);

    sub.enabled = false;
    // A disabled module returns nothing and also resets the counts, which still held 1, 0 and 1
    // from the call above.
    EXPECT_EQ(sub.GetSubEmitters(systems, properties, births, collisions, deaths), 0);
    EXPECT_EQ(births + collisions + deaths, 0);

    SubModule empty;
    EXPECT_EQ(empty.GetSubEmitterCount(), 0); // one entry naming nothing
    empty.subEmitters.push_back(SubEmitterData());
    EXPECT_EQ(empty.GetSubEmitterCount(), 2);
    empty.enabled = true;
    EXPECT_EQ(empty.GetSubEmitters(systems, nullptr, births, collisions, deaths), 0);
}

TEST_F(ParticleSubEmitterTest, DeathsBurstTheSameCountPerPassInWorldSpaceWithoutInheritance)
{
    // The child's own emission is off, so its particles can come from the parent's requests alone.
    // Its burst range still decides how many each request asks for.
    ParticleSystem* child = System([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    Burst(*child, 2, 5);
    ParticleSystem* parent = System(
        [](ParticleSystem& s)
        {
            s.GetEmissionModule().enabled = false;
            s.GetMainSettings().moveWithTransform = 0;
        });
    List(*parent, child, kSubEmitterDeath);
    parent->Play();
    parent->EmitParticles(0, 6, 0.0f, 0.0f, 0.0f);
    ParticleArrays& p = parent->GetParticles();
    for (size_t i = 0; i < 6; ++i)
    {
        // Each particle gets its own x, and a colour, size and rotation unlike the neutral ones,
        // so a value inherited by mistake would show in the request.
        p.position[0][i] = float(i);
        p.color[i] = 0xFF0000FFu;
        p.size[0][i] = 3.0f;
        p.rotation[2][i] = 1.0f;
    }
    ParticlePlaybackState& state = parent->GetState();
    parent->PrepareSystemUpdate(false, 0.02f);
    // The matrix is set before the requests are written, because writing is what applies it: a
    // particle at local x 3 is handed over at 13.
    state.emitterMatrix.SetTR(Vector3f(10, 0, 0), Quaternionf(0, 0, 0, 1));
    ASSERT_EQ(state.deathCount, 1);
    // The capacity must exceed 6, so that the six requests counted below cannot be the result of a
    // full buffer.
    ASSERT_GT(state.requestCapacity, 6);
    for (size_t i = 0; i < 6; ++i)
        parent->WriteDeathRequests(i);
    ASSERT_EQ(state.requestCount, 6);
    const SubEmitterRequest& first = state.subEmitterRequests[0];
    EXPECT_GE(first.count, 2u);
    EXPECT_LE(first.count, 5u);
    for (int k = 0; k < 6; ++k)
    {
        const SubEmitterRequest& r = state.subEmitterRequests[size_t(k)];
        // One count serves the whole pass. If the first request drew 3, all six ask for 3, and the
        // child ends up with 18 particles.
        EXPECT_EQ(r.count, first.count);
        EXPECT_EQ(r.extra, 0u);
        EXPECT_EQ(r.propertyIndex, 0);
        // A local parent hands world positions over.
        EXPECT_FLOAT_EQ(r.position[0], 10.0f + float(k));
        // With no property flags the request carries neutral values: white, size 1 and rotation 0,
        // not the red, 3 and 1 set on the parent's particles.
        EXPECT_EQ(r.color, 0xFFFFFFFFu);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_EQ(r.size[a], 1.0f);
            EXPECT_EQ(r.rotation[a], 0.0f);
        }
    }
    // Dispatch hands them to the child, which starts.
    const uint64_t each = first.count;
    parent->CompleteSystemUpdate();
    EXPECT_EQ(child->GetParticles().count(), size_t(6 * each));
    EXPECT_EQ(child->GetState().playState, ParticlePlaybackState::kPlaying);
    // The child is playing, yet its own emission stays stopped: it was started to run the
    // requested particles and nothing more.
    EXPECT_TRUE(child->GetState().emissionStopped);
    EXPECT_TRUE(child->GetState().isSubEmitter);
    EXPECT_EQ(state.requestCapacity, 0);
    EXPECT_EQ(state.subEmitterRequests.capacity(), 0u);
}

TEST_F(ParticleSubEmitterTest, InheritedValuesFollowThePropertyFlags)
{
    ParticleSystem* child = System([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    Burst(*child, 1, 1);
    ParticleSystem* parent = System([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    List(*parent, child, kSubEmitterDeath,
         kSubEmitterInheritColor | kSubEmitterInheritSize | kSubEmitterInheritRotation);
    parent->Play();
    parent->EmitParticles(0, 1, 0.0f, 0.0f, 0.0f);
    ParticleArrays& p = parent->GetParticles();
    p.color[0] = 0xFF0000FFu;
    p.size[0][0] = 3.0f;
    // Only the z rotation is set, and without 3D rotation the request is expected to repeat it on
    // each axis, just as the x size is repeated.
    p.rotation[2][0] = 1.5f;
    parent->PrepareSystemUpdate(false, 0.02f);
    parent->WriteDeathRequests(0);
    const SubEmitterRequest& r = parent->GetState().subEmitterRequests[0];
    EXPECT_EQ(r.color, 0xFF0000FFu);
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_EQ(r.size[a], 3.0f); // without 3D size every axis takes x
        EXPECT_EQ(r.rotation[a], 1.5f);
    }
    // Completing the update uses up the pending request before the fixture destroys the systems.
    // The reference r must not be read after this.
    parent->CompleteSystemUpdate();
}

TEST_F(ParticleSubEmitterTest, FullBuffersDropAndTheEstimateStaysUnderTheCap)
{
    ParticleSystem* child = System([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    Burst(*child, 1, 1);
    ParticleSystem* parent = System(
        [](ParticleSystem& s)
        {
            // At this rate 0.02 s alone brings 2000 births, so the estimate of possible deaths
            // goes far past 1024 and has to be held at the cap.
            SetCurveScalar(s.GetEmissionModule().rateOverTime, 100000.0f);
            s.GetInitialModule().maxNumParticles = 5000;
        });
    List(*parent, child, kSubEmitterDeath);
    parent->Play();
    parent->EmitParticles(0, 2000, 0.0f, 0.0f, 0.0f);
    ParticlePlaybackState& state = parent->GetState();
    parent->PrepareSystemUpdate(false, 0.02f);
    EXPECT_EQ(state.requestCapacity, 1024);
    for (size_t i = 0; i < 2000; ++i)
        parent->WriteDeathRequests(i);
    // Of the 2000 writes the first 1024 are kept and the other 976 are dropped without growing the
    // buffer.
    EXPECT_EQ(state.requestCount, 1024);
    parent->CompleteSystemUpdate();
    EXPECT_EQ(child->GetParticles().count(), 1000u); // its own maximum
}

TEST_F(ParticleSubEmitterTest, AFastParentLosesNoRequestBelowTheCap)
{
    // At speed 3 every particle of a 20/s emitter living 0.05 s dies within
    // the frame that bore it or the next; each death asks for one child.
    for (float speed : {1.0f, 3.0f})
    {
        SCOPED_TRACE(speed);
        ParticleSystem* child = System([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
        Burst(*child, 1, 1);
        ParticleSystem* parent = System(
            [speed](ParticleSystem& s)
            {
                s.GetMainSettings().simulationSpeed = speed;
                // A frame of 0.1 s gives 20 births at speed 1 and 60 at speed 3. A lifetime of
                // 0.05 s is shorter than either simulated frame, so the buffer must also have room
                // for particles born and dead within the same update.
                SetCurveScalar(s.GetEmissionModule().rateOverTime, 200.0f);
                SetCurveScalar(s.GetInitialModule().startLifetime, 0.05f);
            });
        List(*parent, child, kSubEmitterDeath);
        parent->Play();
        ParticlePlaybackState& state = parent->GetState();
        int32_t written = 0;
        for (int frame = 0; frame < 30; ++frame)
        {
            clock.Advance(0.1);
            time.Update();
            // The stages are called one by one instead of through Frame, since the request count
            // has to be read after the update and before completion clears it.
            parent->PrepareSystemUpdate(false, 0.1f);
            parent->UpdateSystem(0, 0, 0.1f);
            ASSERT_LT(state.requestCount, 1024);
            // The comparison is strict because a buffer that is exactly full looks the same as one
            // that has dropped requests.
            EXPECT_LT(state.requestCount, state.requestCapacity) << frame; // room left: nothing dropped
            written += state.requestCount;
            parent->CompleteSystemUpdate();
        }
        // Guards against passing with nothing written: 30 frames at speed 1 already bear about 600
        // particles.
        EXPECT_GT(written, 100);
    }
}

TEST_F(ParticleSubEmitterTest, RequestsAgeBySubStepAndCatchUpInFixedSteps)
{
    // Written in the first of three sub-steps of 0.02: two catch-up steps.
    ParticleSystem* child = System(
        [](ParticleSystem& s)
        {
            s.GetEmissionModule().enabled = false;
            SetCurveScalar(s.GetInitialModule().startLifetime, 1.0f);
            SetCurveScalar(s.GetInitialModule().startSpeed, 1.0f);
            s.GetMainSettings().moveWithTransform = 1;
        });
    Burst(*child, 1, 1);
    ParticleSystem* parent = System([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
    List(*parent, child, kSubEmitterDeath);
    parent->Play();
    parent->EmitParticles(0, 1, 0.0f, 0.0f, 0.0f);
    ParticleArrays& p = parent->GetParticles();
    // Both velocity arrays are cleared first, so the 4 set below is the whole of the parent
    // particle's motion.
    for (int a = 0; a < 3; ++a)
        p.velocity[a][0] = p.animatedVelocity[a][0] = 0.0f;
    p.velocity[2][0] = 4.0f; // moving along +z
    ParticlePlaybackState& state = parent->GetState();
    parent->PrepareSystemUpdate(true, 0.06f);
    parent->WriteDeathRequests(0);
    // Each advance ages the requests already waiting, so two steps of 0.02 after the write bring
    // this one to 0.04.
    AdvancePlaybackTime(state, parent->GetMainSettings(), 0.02f);
    AdvancePlaybackTime(state, parent->GetMainSettings(), 0.02f);
    EXPECT_NEAR(state.subEmitterRequests[0].age, 0.04f, 1e-6f);
    parent->CompleteSystemUpdate();
    ParticleArrays& c = child->GetParticles();
    ASSERT_EQ(c.count(), 1u);
    const float fixed = time.GetFixedDeltaTime();
    // The catch-up expected below depends on this step size: an age of 0.04 is two fixed steps of
    // 0.02.
    ASSERT_NEAR(fixed, 0.02f, 1e-6f);
    EXPECT_NEAR(c.agePercent[0], 4.0f, 1e-3f); // 0.04 s of a 1 s life
    // The frame's third column is the parent's motion: start speed 1 along
    // +z, no turn into x or y.
    EXPECT_NEAR(c.velocity[2][0], 1.0f, 1e-5f);
    EXPECT_NEAR(c.velocity[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(c.velocity[1][0], 0.0f, 1e-5f);
}

TEST_F(ParticleSubEmitterTest, ABirthEmitterDelayedPastItsParentsLifeNeverEmits)
{
    // Parent particles live 0.5 s, so a delay of 1 s outlasts each of them. The second round,
    // without a delay, proves that the same setup does emit.
    for (float delay : {1.0f, 0.0f})
    {
        SCOPED_TRACE(delay);
        ParticleSystem* child = System(
            [delay](ParticleSystem& s)
            {
                SetCurveScalar(s.GetEmissionModule().rateOverTime, 50.0f);
                SetCurveScalar(s.GetMainSettings().startDelay, delay);
            });
        ParticleSystem* parent = System(
            [](ParticleSystem& s)
            {
                SetCurveScalar(s.GetEmissionModule().rateOverTime, 20.0f);
                SetCurveScalar(s.GetInitialModule().startLifetime, 0.5f);
            });
        List(*parent, child, kSubEmitterBirth);
        parent->Play();
        child->Play();
        // Sixty frames cover 2 s, well past the 1 s delay. The child stays empty even so, because
        // the delay is measured against each parent particle's life and not against the time since
        // Play.
        for (int frame = 0; frame < 60; ++frame)
            Frame(1.0 / 30.0);
        EXPECT_GT(parent->GetParticles().count(), 0u);
        if (delay > 0.0f)
            EXPECT_EQ(child->GetParticles().count(), 0u);
        else
            EXPECT_GT(child->GetParticles().count(), 0u);
        // Both systems are stopped and cleared because the next round builds new ones, while Frame
        // goes on updating whatever is still running.
        parent->Stop(0);
        child->Stop(0);
        child->Clear();
        parent->Clear();
    }
}

TEST_F(ParticleSubEmitterTest, DeathsStartAnIdleChildDuringTheFrame)
{
    // The children join the update list while the frame completes its
    // systems: several of them, so the list grows.
    ParticleSystem* children[4];
    ParticleSystem* parent = System(
        [](ParticleSystem& s)
        {
            // This bears two particles a frame, each dying after one and a half frames, so deaths
            // arrive steadily during the 20 frames below.
            SetCurveScalar(s.GetEmissionModule().rateOverTime, 60.0f);
            SetCurveScalar(s.GetInitialModule().startLifetime, 0.05f);
        });
    for (ParticleSystem*& child : children)
    {
        child = System([](ParticleSystem& s) { s.GetEmissionModule().enabled = false; });
        Burst(*child, 1, 1);
        List(*parent, child, kSubEmitterDeath);
    }
    // Play is called on the parent alone. The children are idle until the first death request
    // reaches them.
    parent->Play();
    for (int frame = 0; frame < 20; ++frame)
        Frame(1.0 / 30.0);
    for (ParticleSystem* child : children)
    {
        EXPECT_GT(child->GetParticles().count(), 0u);
        EXPECT_EQ(child->GetState().playState, ParticlePlaybackState::kPlaying);
    }
}
