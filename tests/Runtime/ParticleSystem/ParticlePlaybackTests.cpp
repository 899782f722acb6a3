/*
 * Drives a particle system's playback by hand, with no frame loop: play, stop, prewarm, culling
 * and the advance of cycle time. The fixture builds an object world, and its tests write straight
 * into a system's settings and playback state to reach a chosen moment, call an operation and read
 * the state back. Play prepares much of what is read: the seed, the start delay, the place in the
 * update list and the procedural flag. The last test needs no world, because its two functions
 * work on plain values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class ParticlePlaybackTest : public ::testing::Test
{
protected:
    // The classes are registered between the begin and finish calls of the world. Play mode is set
    // again for each test because one of them switches it off, and culling depends on it.
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        ParticleSystem::RegisterClass();
        FinishTestObjectWorld();
        SetPlayModeFlag(true);
    }
    // Hierarchies go first, then any objects left over, such as a system that was never put on a
    // game object, and the world itself last.
    void TearDown() override
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // Puts the system on a game object, since Play does nothing on a system without one. The world
    // owns the result and TearDown destroys it, so tests keep a bare pointer.
    ParticleSystem* Placed(const char* name = "Effect")
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        MakeTestGameObject(name, nullptr, system);
        return system;
    }
};
} // namespace

TEST_F(ParticlePlaybackTest, PlayingAgainRestartsTheCycleWithoutClearing)
{
    ParticleSystem* system = Placed();
    system->Play();
    const uint32_t firstSeed = system->GetMainSettings().randomSeed;
    ASSERT_TRUE(system->IsPlaying());
    EXPECT_EQ(system->GetListIndex(), 0);
    // Marks the state as if the system were in its third cycle with live particles, so that the
    // second Play has something to reset and something to keep.
    system->GetState().playbackTime = 3.0f;
    system->GetState().loopCount = 2;
    system->GetParticles().resize(4);
    system->Play();
    EXPECT_EQ(system->GetState().playbackTime, 0.0f);
    EXPECT_EQ(system->GetState().loopCount, 0);
    EXPECT_EQ(system->GetParticleCount(), 4u);
    // With automatic seeding on, each restart draws a new seed. The emission stream is then seeded
    // from that same value, which the next check confirms by comparing one word of its state.
    EXPECT_NE(system->GetMainSettings().randomSeed, firstSeed);
    EXPECT_EQ(system->GetState().emissionState.random.w, SeedXorshift128(system->GetMainSettings().randomSeed).w);
    // The modules' streams restart from the new seed too.
    EXPECT_EQ(system->GetInitialModule().random.lane[1].x, system->GetMainSettings().randomSeed + 367u);

    // A fixed seed stays.
    system->GetMainSettings().autoRandomSeed = false;
    system->GetMainSettings().randomSeed = 55;
    system->Play();
    EXPECT_EQ(system->GetMainSettings().randomSeed, 55u);

    // Without restart the cycle goes on.
    system->GetState().needsRestart = false;
    // With needsRestart cleared, Play leaves the time at 2.5; with it set, as in the calls above,
    // the time would go back to 0.
    system->GetState().playbackTime = 2.5f;
    system->Play();
    EXPECT_EQ(system->GetState().playbackTime, 2.5f);
}

TEST_F(ParticlePlaybackTest, TheStartDelayIsDrawnOncePerCycleUnlessPrewarming)
{
    ParticleSystem* system = Placed();
    MinMaxCurve& delay = system->GetMainSettings().startDelay;
    delay.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    SetConstantCurve(delay.minCurve, delay.minPolynomial, 1.0f);
    SetConstantCurve(delay.maxCurve, delay.maxPolynomial, 3.0f);
    SetCurveScalar(delay, 1.0f);
    system->GetMainSettings().autoRandomSeed = false;
    system->GetMainSettings().randomSeed = 99;
    system->Play();
    // The delay comes straight from the seed: 1 plus a random share of the distance to 3. A share
    // of 0.25 would give a delay of 1.5 seconds.
    EXPECT_FLOAT_EQ(system->GetState().startDelayRemaining, 1.0f + 2.0f * RandomFromSeed(99));
    // The earlier Play left a delay of at least 1. Clearing it here means that a 0 after the
    // prewarmed Play shows no new delay was drawn, since any draw would give 1 or more.
    system->GetState().startDelayRemaining = 0.0f;
    system->GetMainSettings().prewarm = true;
    system->Play();
    EXPECT_EQ(system->GetState().startDelayRemaining, 0.0f);
}

TEST_F(ParticlePlaybackTest, PlayDoesNothingOnAnInactiveObject)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    GameObject* go = MakeTestGameObject("Off", nullptr, system);
    go->Deactivate();
    system->Play();
    EXPECT_FALSE(system->IsPlaying());
    // An index of -1 means the system is not in the update list; the first system to play gets 0.
    EXPECT_EQ(system->GetListIndex(), -1);
    // Nor without an object.
    ParticleSystem* loose = NewTestObject<ParticleSystem>();
    loose->Play();
    EXPECT_FALSE(loose->IsPlaying());
}

// Stopping with live particles keeps the system playing until they are gone, while an empty or
// cleared system stops playing at once. In all cases emission ends and the next Play starts a new
// cycle.
TEST_F(ParticlePlaybackTest, StopKeepsLiveParticlesUnlessAskedToClear)
{
    struct Case
    {
        int32_t behavior;
        size_t particles;
        bool playing;
        size_t left;
    };
    const Case cases[] = {
        {ParticleSystem::StopEmitting, 10, true, 10},
        {ParticleSystem::StopEmitting, 0, false, 0},
        {ParticleSystem::StopEmittingAndClear, 10, false, 0},
    };
    for (const Case& c : cases)
    {
        // Packs the behavior and the particle count into one number, so a failure tells apart the
        // two cases that share a behavior.
        SCOPED_TRACE(c.behavior * 100 + int(c.particles));
        ParticleSystem* system = Placed();
        system->Play();
        system->GetParticles().resize(c.particles);
        system->GetState().cullTime = 4.0;
        system->Stop(c.behavior);
        EXPECT_EQ(system->IsPlaying(), c.playing);
        EXPECT_EQ(system->GetParticleCount(), c.left);
        EXPECT_TRUE(system->GetState().emissionStopped);
        EXPECT_TRUE(system->GetState().needsRestart);
        // Still listed: the update finishes the last particles.
        EXPECT_GE(system->GetListIndex(), 0);
        // The cull time is reset only when no particles are left; with ten still alive it keeps
        // the 4.0 set above.
        EXPECT_EQ(system->GetState().cullTime, c.left == 0 ? 0.0 : 4.0);
    }
}

// ComputePrewarm returns how many seconds to simulate and moves the playback time to where that
// simulation begins. It returns false when there is nothing to simulate.
TEST_F(ParticlePlaybackTest, APrewarmStartsWhereTheSkippedTimeEnds)
{
    struct Case
    {
        const char* what;
        bool looping, prewarm;
        float lifetime, t;
        bool ok;
        float seconds, playbackTime;
    };
    const float F = 0.02f;
    // Computed rather than taken as zero, because 0.02 has no exact float form and the remainder
    // of 6 / 0.02 depends on the rounding.
    const float r6 = std::fmod(6.0f, F);
    // The duration is 5 in all cases. Without looping, 8 s lies past 5 + 2 = 7, when the last
    // particle has died, so the prewarm fails. When the 4 s asked for are shorter than the
    // lifetime of 12, all 4 are simulated from time 0.
    const Case cases[] = {
        // Only the last lifetime matters: 2 + r of simulation from 4 - r.
        {"not looping, 6 s", false, false, 2.0f, 6.0f, true, 2.0f + r6, std::fmod(6.0f - 2.0f - r6, 5.0f)},
        {"not looping, past duration and lifetime", false, false, 2.0f, 8.0f, false, 0.0f, 0.0f},
        // -12 moves forward by whole cycles to 3.
        {"looping prewarm", true, true, 12.0f, 0.0f, true, 12.0f, 3.0f},
        {"looping, shorter than a lifetime", true, false, 12.0f, 4.0f, true, 4.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* system = Placed();
        ParticleMainSettings& s = system->GetMainSettings();
        s.lengthInSec = 5.0f;
        s.looping = c.looping;
        s.prewarm = c.prewarm;
        SetCurveScalar(system->GetInitialModule().startLifetime, c.lifetime);
        float seconds = -1.0f;
        EXPECT_EQ(system->ComputePrewarm(c.t, F, seconds), c.ok);
        // A failed prewarm promises nothing about the seconds or the state, so the remaining
        // checks are skipped.
        if (!c.ok)
            continue;
        EXPECT_NEAR(seconds, c.seconds, 1e-4f);
        EXPECT_NEAR(system->GetState().playbackTime, c.playbackTime, 1e-4f);
        // The bounds fit a value between 0 and 1 with 0.0001 added, so the remainder that starts
        // the emission is never zero.
        EXPECT_GE(system->GetState().emissionState.rateRemainder, 0.0001f);
        EXPECT_LE(system->GetState().emissionState.rateRemainder, 1.0001f);
    }
}

TEST_F(ParticlePlaybackTest, APrewarmThatLosesPrecisionLogsOnceAndFails)
{
    ParticleSystem* system = Placed();
    ParticleMainSettings& s = system->GetMainSettings();
    s.lengthInSec = 100000.0f;
    s.prewarm = true;
    SetCurveScalar(system->GetInitialModule().startLifetime, 100000.0f);
    float seconds = 0.0f;
    {
        // The capture lives only in this block, so it covers the failing call and not the
        // successful prewarm below.
        LogCapture log;
        EXPECT_FALSE(system->ComputePrewarm(0.0f, 0.001f, seconds));
        EXPECT_EQ(log.Count("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is "
                            "likely a too large value."),
                  1);
    }
    // A 0.02 step is still seen at that size (the emission walk is long).
    SetCurveScalar(system->GetInitialModule().startLifetime, 1000.0f);
    s.lengthInSec = 1000.0f;
    EXPECT_TRUE(system->ComputePrewarm(0.0f, 0.02f, seconds));
    EXPECT_NEAR(seconds, 1000.0f, 1e-3f);
}

TEST_F(ParticlePlaybackTest, SubEmitterLifetimesChainWithoutLooping)
{
    ParticleSystem* parent = Placed("Parent");
    ParticleSystem* child = Placed("Child");
    ParticleSystem* grandchild = Placed("Grandchild");
    SetCurveScalar(child->GetInitialModule().startLifetime, 2.0f);
    SetCurveScalar(grandchild->GetInitialModule().startLifetime, 3.0f);
    parent->GetSubModule().subEmitters[0].emitter = PPtr<ParticleSystem>(child);
    child->GetSubModule().subEmitters[0].emitter = PPtr<ParticleSystem>(grandchild);
    // A cycle back to the parent is not followed.
    grandchild->GetSubModule().subEmitters[0].emitter = PPtr<ParticleSystem>(parent);
    // The argument stands for the system's own lifetime: 1 + 2 + 3 = 6. From the grandchild it is
    // 0 + 5 + 2 = 7, where 5 is the parent's default lifetime, and the walk ends when it would
    // return to the grandchild.
    EXPECT_EQ(parent->ChainLifetime(1.0f), 6.0f);
    EXPECT_EQ(grandchild->ChainLifetime(0.0f), 7.0f);
    // The chain lengthens the prewarm of a system with sub-emitters.
    parent->GetSubModule().enabled = true;
    parent->GetMainSettings().looping = true;
    parent->GetMainSettings().prewarm = true;
    float seconds = 0.0f;
    ASSERT_TRUE(parent->ComputePrewarm(0.0f, 0.02f, seconds));
    // The parent's own default lifetime of 5 plus the chain's 2 and 3 gives 10 seconds.
    EXPECT_NEAR(seconds, 10.0f, 1e-4f);
}

// A system is procedural when its particles can be worked out directly from their age instead of
// step by step. Each case changes a default system, and ComputeProcedural and the flag stored by
// Play must agree.
TEST_F(ParticlePlaybackTest, TheProceduralTestFollowsTheModules)
{
    struct Case
    {
        const char* what;
        std::function<void(ParticleSystem&)> set;
        bool procedural;
    };
    // Some cases come in pairs: a force alone keeps the system procedural but randomizing it per
    // frame does not, and rotation is fine until its curve has too many segments.
    const Case cases[] = {
        {"defaults", [](ParticleSystem&) {}, true},
        {"world space", [](ParticleSystem& s) { s.GetMainSettings().moveWithTransform = 1; }, false},
        {"rate over distance", [](ParticleSystem& s) { SetCurveScalar(s.GetEmissionModule().rateOverDistance, 1.0f); },
         false},
        {"noise", [](ParticleSystem& s) { s.GetNoiseModule().enabled = true; }, false},
        {"random gravity",
         [](ParticleSystem& s)
         { s.GetInitialModule().gravityModifier.minMaxState = kMinMaxCurveRandomBetweenTwoConstants; },
         false},
        {"force per frame",
         [](ParticleSystem& s)
         {
             s.GetForceModule().enabled = true;
             s.GetForceModule().randomizePerFrame = true;
         },
         false},
        {"force", [](ParticleSystem& s) { s.GetForceModule().enabled = true; }, true},
        {"rotation of ten keys",
         [](ParticleSystem& s)
         {
             RotationModule& r = s.GetRotationModule();
             r.enabled = true;
             r.curve.minMaxState = kMinMaxCurveCurve;
             r.curve.maxCurve.keys.clear();
             // Nine segments: one more than the closed form takes.
             for (int i = 0; i < 10; ++i)
                 r.curve.maxCurve.keys.push_back(Keyframe(i / 9.0f, float(i), 0.0f, 0.0f));
             // The keys were edited directly, so anything cached from the old curve has to be
             // dropped before it is evaluated.
             r.curve.maxCurve.InvalidateCaches();
         },
         false},
        {"rotation, separate axes",
         [](ParticleSystem& s) { s.GetRotationModule().enabled = s.GetRotationModule().separateAxes = true; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* system = Placed();
        c.set(*system);
        EXPECT_EQ(system->ComputeProcedural(), c.procedural);
        system->Play();
        EXPECT_EQ(system->GetState().procedural, c.procedural);
    }
}

TEST_F(ParticlePlaybackTest, CullingUnlistsOnlyInPlayModeAndAPlayStaysCulled)
{
    ParticleSystem* system = Placed();
    system->Play();
    SetPlayModeFlag(false);
    system->Cull();
    EXPECT_FALSE(system->GetState().culled);
    SetPlayModeFlag(true);
    system->Cull();
    EXPECT_TRUE(system->GetState().culled);
    EXPECT_EQ(system->GetListIndex(), -1);
    // Play on a culled system marks it as playing but leaves it out of the update list.
    system->Play();
    EXPECT_EQ(system->GetListIndex(), -1);
    EXPECT_TRUE(system->IsPlaying());
    // A non-looping system culled long ago is no longer alive.
    system->GetMainSettings().looping = false;
    // At time 0 the system has been culled for 100 s, far longer than one 5 s cycle plus the 5 s
    // default lifetime, so nothing could still be alive and it no longer counts as playing.
    system->GetState().cullTime = -100.0;
    EXPECT_FALSE(system->IsAliveAt(0.0));
    EXPECT_FALSE(system->IsPlaying());
    system->GetMainSettings().looping = true;
    system->GetState().emissionStopped = true;
    // After emission stops, the last particles live for up to one lifetime, 5 s by default. At
    // time 0 only 4 s have passed, so the system is alive; at 1.5 it is 5.5 s and it is not.
    system->GetState().stopTime = -4.0;
    EXPECT_TRUE(system->IsAliveAt(0.0));
    EXPECT_FALSE(system->IsAliveAt(1.5));
}

TEST(ParticlePlaybackTime, TheCycleWrapsOnceOrStopsAtItsDuration)
{
    ParticleMainSettings settings;
    ParticlePlaybackState state;
    state.playbackTime = 4.9f;
    // 4.9 + 0.3 = 5.2, and taking off the default duration of 5 leaves 0.2 and counts one loop.
    AdvancePlaybackTime(state, settings, 0.3f);
    EXPECT_NEAR(state.playbackTime, 0.2f, 1e-5f);
    EXPECT_EQ(state.loopCount, 1);
    // A step longer than the cycle wraps only once.
    AdvancePlaybackTime(state, settings, 12.0f);
    EXPECT_NEAR(state.playbackTime, 7.2f, 1e-4f);
    EXPECT_EQ(state.loopCount, 2);
    settings.looping = false;
    AdvancePlaybackTime(state, settings, 1.0f);
    // Without looping the time is held at the duration: 7.2 + 1 = 8.2 is cut to 5.
    EXPECT_EQ(state.playbackTime, 5.0f);

    struct Case
    {
        float remaining, step, remainingAfter, stepAfter;
    };
    for (const Case& c : {Case{0.3f, 0.5f, 0.0f, 0.2f}, Case{0.3f, 0.1f, 0.2f, 0.0f}, Case{0.0f, 0.4f, 0.0f, 0.4f},
                          Case{0.2f, 0.2f, 0.0f, 0.0f}})
    {
        float remaining = c.remaining, step = c.step;
        // Both arguments are changed: the smaller of the two is taken from each. A delay of 0.3
        // and a step of 0.5 leave no delay and 0.2 s to simulate; a step of 0.1 is used up whole
        // and leaves 0.2 of delay.
        ConsumeStartDelay(remaining, step);
        EXPECT_NEAR(remaining, c.remainingAfter, 1e-6f);
        EXPECT_NEAR(step, c.stepAfter, 1e-6f);
    }
}
