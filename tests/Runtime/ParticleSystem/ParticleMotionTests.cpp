/*
 * Checks how particle modules change velocity, spin and size, mostly by running one module on a
 * few hand-filled particles and comparing with worked results. Velocity clamping, spin by speed
 * and size by speed are driven directly, without a world or a game object. Wind tests put zones
 * into a shared array that a source callback hands to the module, which collects them, samples
 * their strength, applies them and releases its samples. The last fixture builds a small object
 * world with a virtual clock and runs whole frames, to show that the frame update performs the
 * same steps and that the two spin modules add up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Transform/Transform.h"
#include "platform/clock/Clock.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// n particles at rest at the origin, half-way through a 2 s life.
void Fill(ParticleArrays& p, size_t n)
{
    // Rounding n up to a multiple of four adds at most three slots, so n + 4 is always room enough
    // for the padding below.
    p.reserve(n + 4);
    p.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
            p.position[a][i] = p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
        p.randomSeed[i] = uint32_t(7 + i);
        p.agePercent[i] = 50.0f;
        p.inverseStartLifetime[i] = 0.5f;
    }
    p.fillToMultipleOfFour();
}

void Steps(float dt, float out[4])
{
    // Modules take one time step for each of four particles; giving all four the same value makes
    // a uniform step.
    for (int k = 0; k < 4; ++k)
        out[k] = dt;
}

Vector3f VelocityOf(const ParticleArrays& p, size_t i)
{
    return Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
}

// Components are x, y, z, w with sin 45° and cos 45°, a turn of 90° that takes x to y and y to -x.
const Quaternionf kQuarterAboutZ(0.0f, 0.0f, 0.70710678f, 0.70710678f);
} // namespace

TEST(ParticleClampVelocity, LimitsTheTotalVelocityByItsDampedExcess)
{
    struct Case
    {
        const char* name;
        bool separateAxis;
        float dampen, limit;
        Vector3f velocity, animated;
        float dt;
        Vector3f expected;
    };
    // The limit applies to velocity plus animated velocity, but only velocity is written. In "the
    // animated part stays" the total is -3 + 1 = -2, the limit makes it -1, and velocity becomes
    // -1 - 1 = -2. A dampen of 1 removes the whole excess whatever the step length, while 0.5
    // keeps half of it per 1/30 s, so 4 becomes 2. The speed limit needs a direction and drops a
    // velocity of 0.003 to zero even though it is under the limit; the axis limit needs none and
    // keeps it.
    const Case cases[] = {
        {"hard speed limit", false, 1.0f, 5.0f, Vector3f(8, 0, 0), Vector3f(0, 0, 0), 0.001f, Vector3f(5, 0, 0)},
        {"hard axis limit", true, 1.0f, 5.0f, Vector3f(8, 0, 0), Vector3f(0, 0, 0), 0.5f, Vector3f(5, 0, 0)},
        {"axis limit keeps the sign", true, 1.0f, 5.0f, Vector3f(-8, 2, 0), Vector3f(0, 0, 0), 0.1f,
         Vector3f(-5, 2, 0)},
        {"half per 1/30 s", false, 0.5f, 0.0f, Vector3f(0, 0, 4), Vector3f(0, 0, 0), 1.0f / 30.0f, Vector3f(0, 0, 2)},
        {"the animated part stays", false, 1.0f, 1.0f, Vector3f(0, -3, 0), Vector3f(0, 1, 0), 0.02f,
         Vector3f(0, -2, 0)},
        {"too slow for a direction", false, 1.0f, 10.0f, Vector3f(0.003f, 0, 0), Vector3f(0, 0, 0), 0.02f,
         Vector3f(0, 0, 0)},
        {"the axis limit keeps slow ones", true, 1.0f, 10.0f, Vector3f(0.003f, 0, 0), Vector3f(0, 0, 0), 0.02f,
         Vector3f(0.003f, 0, 0)},
        {"a step of 0 does nothing", false, 0.5f, 0.0f, Vector3f(3, 0, 0), Vector3f(0, 0, 0), 0.0f, Vector3f(3, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleArrays p;
        Fill(p, 1);
        for (int a = 0; a < 3; ++a)
        {
            p.velocity[a][0] = (&c.velocity.x)[a];
            p.animatedVelocity[a][0] = (&c.animated.x)[a];
        }
        ClampVelocityModule clamp;
        clamp.enabled = true;
        clamp.separateAxis = c.separateAxis;
        clamp.dampen = c.dampen;
        // Every curve gets the limit, so a case holds whether separateAxis selects the three axis
        // curves or the magnitude.
        for (MinMaxCurve* curve : {&clamp.x, &clamp.y, &clamp.z, &clamp.magnitude})
            SetCurveScalar(*curve, c.limit);
        ParticleMainSettings settings;
        ParticlePlaybackState state;
        float dt4[4];
        Steps(c.dt, dt4);
        clamp.Update(settings, state, p, 0, 1, dt4);
        const Vector3f v = VelocityOf(p, 0);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR((&v.x)[a], (&c.expected.x)[a], 1e-5f) << a;
    }
}

TEST(ParticleClampVelocity, TwoHalfStepsBrakeLikeOneWholeStep)
{
    ClampVelocityModule clamp;
    clamp.enabled = true;
    clamp.dampen = 0.5f;
    SetCurveScalar(clamp.magnitude, 0.0f);
    ParticleMainSettings settings;
    ParticlePlaybackState state;
    ParticleArrays once, twice;
    Fill(once, 1);
    Fill(twice, 1);
    once.velocity[1][0] = twice.velocity[1][0] = 6.0f;
    float whole[4], half[4];
    Steps(1.0f / 30.0f, whole);
    Steps(1.0f / 60.0f, half);
    clamp.Update(settings, state, once, 0, 1, whole);
    // The part of the excess that is kept is 0.5^(30 dt), so steps multiply together: 6 goes to
    // 4.243 after one half step and to 3 after two, the same as one whole step. Braking therefore
    // does not depend on the frame rate.
    clamp.Update(settings, state, twice, 0, 1, half);
    // Each 1/60 s removes 1 - sqrt(0.5) of the excess.
    EXPECT_NEAR(twice.velocity[1][0], 6.0f * std::sqrt(0.5f), 1e-5f);
    clamp.Update(settings, state, twice, 0, 1, half);
    EXPECT_NEAR(twice.velocity[1][0], once.velocity[1][0], 1e-5f);
    EXPECT_NEAR(once.velocity[1][0], 3.0f, 1e-5f);
}

TEST(ParticleClampVelocity, WorldAxisLimitsOnALocalSystemActAlongTheTurnedAxes)
{
    // Turned 90° about z, world x is local -y: the limit of 1 on world x
    // holds a particle's local y, the limits of 100 leave its local x.
    ClampVelocityModule clamp;
    clamp.enabled = true;
    clamp.separateAxis = true;
    clamp.inWorldSpace = true;
    SetCurveScalar(clamp.x, 1.0f);
    SetCurveScalar(clamp.y, 100.0f);
    SetCurveScalar(clamp.z, 100.0f);
    ParticleMainSettings settings;
    // With 0 the particles live in the emitter's own space, so world limits need both matrices:
    // emitterMatrix to turn the velocity into world axes and emitterInverse to bring it back. The
    // two have to describe the same placement.
    settings.moveWithTransform = 0;
    ParticlePlaybackState state;
    state.emitterMatrix.SetTR(Vector3f(0, 0, 0), kQuarterAboutZ);
    state.emitterInverse.SetTRInverse(Vector3f(0, 0, 0), kQuarterAboutZ);
    ParticleArrays p;
    Fill(p, 2);
    p.velocity[1][0] = 5.0f;
    p.velocity[0][1] = 5.0f;
    float dt4[4];
    Steps(0.1f, dt4);
    // Particle 0 moves at local y = 5, which is world x = -5; the limit makes it -1, which is
    // local y = 1. Particle 1 moves at local x = 5, which is world y = 5 and well under 100.
    clamp.Update(settings, state, p, 0, 2, dt4);
    EXPECT_NEAR(p.velocity[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(p.velocity[1][0], 1.0f, 1e-5f);
    EXPECT_NEAR(p.velocity[0][1], 5.0f, 1e-5f);
    EXPECT_NEAR(p.velocity[1][1], 0.0f, 1e-5f);
}

namespace
{
ParticleWindZone g_Zones[2];
size_t g_ZoneCount = 0;
ParticleWindZoneList TestZones()
{
    ParticleWindZoneList list;
    // The list refers to the shared array, so a test has to set g_Zones and g_ZoneCount before
    // zones are collected.
    list.zones = g_Zones;
    list.count = g_ZoneCount;
    return list;
}

ParticleWindZone Directional(float main, float scale)
{
    ParticleWindZone zone;
    zone.m_Mode = 0;
    zone.m_WindMain = main;
    // Without pulses the sampled strength is just m_WindMain, which keeps the expected values
    // simple.
    zone.m_WindPulseMagnitude = 0.0f;
    zone.localToWorld.SetTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(scale, scale, scale));
    return zone;
}

ParticleWindZone Spherical(const Vector3f& centre, float radius, float main)
{
    ParticleWindZone zone;
    zone.m_Mode = 1;
    zone.m_Radius = radius;
    zone.m_WindMain = main;
    zone.m_WindPulseMagnitude = 0.0f;
    zone.localToWorld.SetTR(centre, Quaternionf(0, 0, 0, 1));
    return zone;
}

class ParticleWindTest : public ::testing::Test
{
protected:
    void SetUp() override { SetParticleWindZoneSource(&TestZones); }
    void TearDown() override
    {
        // The source is a process-wide hook, and a leftover one would feed these zones to later
        // tests.
        SetParticleWindZoneSource(nullptr);
        g_ZoneCount = 0;
    }

    // One step of dt over the particles of `p` under the zones set.
    void Blow(ParticleArrays& p, float multiplier, float dt, const Vector3f& boxMin, const Vector3f& boxMax)
    {
        ExternalForcesModule wind;
        wind.enabled = true;
        wind.multiplier = multiplier;
        ParticleMainSettings settings;
        settings.moveWithTransform = 1;
        ParticlePlaybackState state;
        // The bounds have to be in the state before the zones are collected and sampled, because
        // spheres that miss the box are left out.
        state.boundsMin = boxMin;
        state.boundsMax = boxMax;
        wind.CollectWindZones(settings, state);
        wind.SampleWindZones(settings, state);
        float dt4[4];
        Steps(dt, dt4);
        wind.Update(settings, state, p, 0, p.count(), dt4);
        ExternalForcesModule::ReleaseWindZones(state);
        EXPECT_EQ(state.windSampleCount, 0u);
        // A capacity of 0 means the samples' memory is given back, not merely emptied.
        EXPECT_EQ(state.windSamples.capacity(), 0u);
    }
};
} // namespace

TEST_F(ParticleWindTest, DirectionalZonesPushAlongTheirUnnormalizedAxis)
{
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        g_Zones[0] = Directional(2.0f, scale);
        g_ZoneCount = 1;
        ParticleArrays p;
        Fill(p, 5);
        // Five particles reach past the first group of four. Each gains strength 2 * multiplier
        // 1.5 * dt 0.1 = 0.3 along z, and scale 2 doubles it, because the zone's z axis is used at
        // its full length.
        Blow(p, 1.5f, 0.1f, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_NEAR(p.velocity[2][i], 0.3f * scale, 1e-5f) << i;
            EXPECT_EQ(p.velocity[0][i], 0.0f);
        }
    }
}

TEST_F(ParticleWindTest, ALocalSystemFeelsTheWindInItsOwnAxes)
{
    // The zone blows along world x (its z axis turned onto x); the system
    // is turned 90° about z, so world x is its local -y.
    ParticleWindZone zone = Directional(1.0f, 1.0f);
    // Zone and emitter both sit away from the origin, yet only their rotations may show in the
    // result, since a directional wind has no position.
    zone.localToWorld.SetTR(Vector3f(3, 4, 5), Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    g_Zones[0] = zone;
    g_ZoneCount = 1;
    // Blow sets up a world-space system, so the steps are written out here. The multiplier keeps
    // its default, and the expected 0.5 = 1 * 0.5 s relies on that being 1.
    ExternalForcesModule wind;
    wind.enabled = true;
    ParticleMainSettings settings;
    settings.moveWithTransform = 0;
    ParticlePlaybackState state;
    state.emitterMatrix.SetTR(Vector3f(10, 0, 0), kQuarterAboutZ);
    state.emitterInverse.SetTRInverse(Vector3f(10, 0, 0), kQuarterAboutZ);
    wind.CollectWindZones(settings, state);
    wind.SampleWindZones(settings, state);
    ParticleArrays p;
    Fill(p, 1);
    float dt4[4];
    Steps(0.5f, dt4);
    wind.Update(settings, state, p, 0, 1, dt4);
    ExternalForcesModule::ReleaseWindZones(state);
    EXPECT_NEAR(p.velocity[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(p.velocity[1][0], -0.5f, 1e-5f);
    EXPECT_NEAR(p.velocity[2][0], 0.0f, 1e-5f);
}

TEST_F(ParticleWindTest, SphericalZonesPullTowardTheirCentreFadingToTheRadius)
{
    // Centre at x = 10, radius 10, strength 1 over 1 s.
    g_Zones[0] = Spherical(Vector3f(10, 0, 0), 10.0f, 1.0f);
    g_ZoneCount = 1;
    struct Case
    {
        float x;
        float gained;
    };
    // At x = 5 the distance is 5 and the gain is 1 - (5 / 10)^2 = 0.75, where a linear fade would
    // give 0.5; at x = 15 the same pull points back toward the centre. The fade reaches 0 at the
    // radius (x = 0) and stays there beyond it (x = -3). At 10.001 the particle is too close to
    // the centre to have a direction and gains nothing, though the strength there is nearly full.
    for (const Case& c :
         {Case{5.0f, 0.75f}, Case{0.0f, 0.0f}, Case{-3.0f, 0.0f}, Case{10.001f, 0.0f}, Case{15.0f, -0.75f}})
    {
        SCOPED_TRACE(c.x);
        ParticleArrays p;
        Fill(p, 1);
        p.position[0][0] = c.x;
        Blow(p, 1.0f, 1.0f, Vector3f(-5, -5, -5), Vector3f(20, 5, 5));
        EXPECT_NEAR(p.velocity[0][0], c.gained, 1e-5f);
        EXPECT_NEAR(p.velocity[1][0], 0.0f, 1e-6f);
    }
}

TEST_F(ParticleWindTest, SpheresOutsideTheBoundsOrOfRadiusZeroDoNothing)
{
    struct Case
    {
        const char* name;
        ParticleWindZone zone;
    };
    // The first sphere reaches from x = 20 to 40, while the box ends at 2. The second has its
    // centre inside the box, so it is the radius of 0 that has to stop it. The third keeps the
    // strength of a working directional zone, so it would push the particle if mode 3 were treated
    // like mode 0.
    const Case cases[] = {
        {"beyond the box", Spherical(Vector3f(30, 0, 0), 10.0f, 1.0f)},
        {"radius 0", Spherical(Vector3f(1, 0, 0), 0.0f, 1.0f)},
        {"unknown mode",
         []
         {
             ParticleWindZone z = Directional(1.0f, 1.0f);
             z.m_Mode = 3;
             return z;
         }()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Zones[0] = c.zone;
        g_ZoneCount = 1;
        ParticleArrays p;
        Fill(p, 1);
        p.position[0][0] = 1.5f;
        Blow(p, 1.0f, 1.0f, Vector3f(-1, -1, -1), Vector3f(2, 1, 1));
        EXPECT_EQ(VelocityOf(p, 0), Vector3f(0, 0, 0));
    }
}

TEST_F(ParticleWindTest, PulsesFollowTheZoneTime)
{
    ParticleWindZone zone = Directional(2.0f, 1.0f);
    zone.m_WindPulseMagnitude = 1.0f;
    zone.m_WindPulseFrequency = 0.5f;
    g_Zones[0] = zone;
    g_ZoneCount = 1;
    ExternalForcesModule wind;
    ParticleMainSettings settings;
    ParticlePlaybackState state;
    wind.CollectWindZones(settings, state);
    for (float time : {0.0f, 3.0f})
    {
        SCOPED_TRACE(time);
        state.windTime = time;
        wind.SampleWindZones(settings, state);
        // The strength is main * (1 + 0.333 * the sum of three cosines) for a pulse magnitude of
        // 1. At time 3 the angle is 3 * pi * 0.5 = 4.712, the cosines add up to about 0.777 and
        // the strength is about 2.518.
        const double a = double(time) * 3.1415927 * 0.5;
        const double expected = 2.0 * (1.0 + (std::cos(a) + std::cos(0.375 * a) + std::cos(0.05 * a)) * 0.333);
        EXPECT_NEAR(state.windSamples[0].strength, expected, 1e-5);
    }
    // Going back to 0 shows that sampling depends on windTime alone and carries nothing over from
    // the sample at 3. The zones are collected once and can be sampled again and again.
    state.windTime = 0.0f;
    wind.SampleWindZones(settings, state);
    EXPECT_NEAR(state.windSamples[0].strength, 2.0f * 1.999f, 1e-5f);
    ExternalForcesModule::ReleaseWindZones(state);
}

namespace
{
class ParticleMotionSystemTest : public ::testing::Test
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
        SetParticleWindZoneSource(nullptr);
        g_ZoneCount = 0;
        // The manager is a member of this fixture, so the global pointer has to be cleared before
        // the fixture is destroyed.
        SetTimeManager(nullptr);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    ParticleSystem* Playing(const std::function<void(ParticleSystem&)>& edit = nullptr)
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        MakeTestGameObject("Effect", nullptr, system);
        // With shape and emission off, particles come only from the EmitParticles calls in the
        // tests. The fixed seed makes runs repeatable, and edit is applied before Play so that the
        // system starts with those settings.
        system->GetShapeModule().enabled = false;
        system->GetEmissionModule().enabled = false;
        system->GetMainSettings().autoRandomSeed = false;
        system->GetMainSettings().randomSeed = 3;
        if (edit)
            edit(*system);
        system->Play();
        return system;
    }

    // The clock is declared first because the time manager holds its address; members are
    // destroyed in reverse order, so the clock outlives it.
    VirtualClock clock{10.0};
    TimeManager time{&clock, true};
};
} // namespace

TEST_F(ParticleMotionSystemTest, TheFrameSamplesTheWindAndReleasesItAfterwards)
{
    g_Zones[0] = Directional(1.0f, 1.0f);
    g_ZoneCount = 1;
    SetParticleWindZoneSource(&TestZones);
    ParticleSystem* system = Playing();
    // Start speed and gravity are zero so that the wind alone changes the velocity: strength 1 *
    // multiplier 2 * 0.02 s = 0.04.
    SetCurveScalar(system->GetInitialModule().startSpeed, 0.0f);
    SetCurveScalar(system->GetInitialModule().gravityModifier, 0.0f);
    system->GetMainSettings().moveWithTransform = 1;
    system->GetExternalForcesModule().enabled = true;
    system->GetExternalForcesModule().multiplier = 2.0f;
    system->EmitParticles(0, 3, 0.0f, 0.0f, 0.0f);
    const float before = system->GetParticles().velocity[2][0];
    // The clock has to move before time.Update, which turns the advance into the frame's 0.02 s.
    // Results are read only after FinishFrame.
    clock.Advance(0.02);
    time.Update();
    ParticleManager::UpdateAllSystems();
    ParticleManager::FinishFrame();
    EXPECT_NEAR(system->GetParticles().velocity[2][0] - before, 2.0f * 0.02f, 1e-4f);
    EXPECT_EQ(system->GetState().windSampleCount, 0u);
    EXPECT_EQ(system->GetState().windSamples.capacity(), 0u);
}

TEST_F(ParticleMotionSystemTest, SpinOverLifetimeAndBySpeedAddUp)
{
    struct Case
    {
        const char* name;
        bool overLifetime, bySpeed;
        float spin;
    };
    // The first case leaves the curve at its default of 0.7853982, which is pi / 4 or 45° per
    // second. With both modules on, 1 + 2 = 3. In the last case the lifetime curve is also set to
    // 1 but its module is off, so only 2 may show.
    for (const Case& c : {Case{"default over lifetime", true, false, 0.7853982f}, Case{"both", true, true, 3.0f},
                          Case{"by speed alone", false, true, 2.0f}})
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = Playing(
            [&](ParticleSystem& s)
            {
                s.GetRotationModule().enabled = c.overLifetime;
                s.GetRotationBySpeedModule().enabled = c.bySpeed;
                if (c.bySpeed)
                {
                    SetCurveScalar(s.GetRotationModule().curve, 1.0f);
                    SetCurveScalar(s.GetRotationBySpeedModule().curve, 2.0f);
                }
            });
        system->EmitParticles(0, 8, 0.0f, 0.0f, 0.0f);
        clock.Advance(0.02);
        time.Update();
        ParticleManager::UpdateAllSystems();
        ParticleManager::FinishFrame();
        ParticleArrays& p = system->GetParticles();
        ASSERT_TRUE(p.usesAngularVelocity);
        ASSERT_EQ(p.count(), 8u);
        for (size_t i = 0; i < p.count(); ++i)
        {
            // Each particle turns one way or the other, decided by its own seed plus a fixed
            // offset, so the expected sign is worked out per particle.
            const float sign = RandomFromSeed(p.randomSeed[i] + 0xFF2BB1A4u) > 0.0f ? 1.0f : -1.0f;
            EXPECT_NEAR(p.angularVelocity[2][i], sign * c.spin, 1e-5f) << i;
        }
    }
}

TEST(ParticleRotationBySpeed, TheSpeedMapsThroughTheRange)
{
    // A linear curve 0..1 over the range (2, 10): speed 6 is t = 0.5.
    RotationBySpeedModule bySpeed;
    bySpeed.enabled = true;
    bySpeed.range = Vector2f(2.0f, 10.0f);
    MinMaxCurve& curve = bySpeed.curve;
    curve.minMaxState = kMinMaxCurveCurve;
    curve.scalar = 4.0f;
    curve.maxCurve.keys.clear();
    curve.maxCurve.keys.push_back(Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
    curve.maxCurve.keys.push_back(Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
    // The keys were replaced by hand, so cached results are dropped before the polynomial form is
    // built from the new keys.
    curve.maxCurve.InvalidateCaches();
    curve.BuildPolynomialForm();
    struct Case
    {
        Vector3f velocity, animated;
        float spin; // before the sign
    };
    // The mapping is t = (speed - 2) / 8, held between 0 and 1, and the result is 4 * t. Speed 6
    // gives 4 * 0.5 = 2, speed 1 falls to t = 0, and speed 40 stops at t = 1 and gives 4.
    const Case cases[] = {
        {Vector3f(6, 0, 0), Vector3f(0, 0, 0), 2.0f},
        {Vector3f(0, 3, 0), Vector3f(0, 3, 0), 2.0f},  // the animated part counts
        {Vector3f(0, 0, 1), Vector3f(0, 0, 0), 0.0f},  // below the range
        {Vector3f(40, 0, 0), Vector3f(0, 0, 0), 4.0f}, // above it
    };
    ParticleArrays p;
    Fill(p, 4);
    p.ensureAngularVelocity();
    for (size_t i = 0; i < 4; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            p.velocity[a][i] = (&cases[i].velocity.x)[a];
            p.animatedVelocity[a][i] = (&cases[i].animated.x)[a];
        }
        // The module adds to the spin already present, so the starting value has to be 0 for the
        // result to be its share alone.
        p.angularVelocity[2][i] = 0.0f;
    }
    // Threshold -1: every sign is positive.
    bySpeed.Update(p, -1.0f, 0, 4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(p.angularVelocity[2][i], cases[i].spin, 1e-4f) << i;
}

TEST(ParticleSizeBySpeed, FactorsOverTheMappedSpeedNeverBelowZero)
{
    // Speeds 0, 3, 6 and 12 over the range (2, 10); sizes 2 on every axis.
    const float speeds[4] = {0.0f, 3.0f, 6.0f, 12.0f};
    auto line = [](MinMaxCurve& c, float from, float to)
    {
        c.minMaxState = kMinMaxCurveCurve;
        c.scalar = 1.0f;
        c.maxCurve.keys.clear();
        // Tangents equal to the rise over the unit interval make the curve between the two keys a
        // straight line.
        c.maxCurve.keys.push_back(Keyframe(0.0f, from, to - from, to - from));
        c.maxCurve.keys.push_back(Keyframe(1.0f, to, to - from, to - from));
        c.maxCurve.InvalidateCaches();
        c.BuildPolynomialForm();
    };
    struct Case
    {
        const char* name;
        std::function<void(SizeBySpeedModule&)> edit;
        float factor[4];
    };
    // Over the range (2, 10) the speeds map to t = 0, 0.125, 0.5 and 1. The rising line gives 2t,
    // so speed 3 yields 0.25. The line from -1 to 1 gives -1, -0.75, 0 and 1, and the negative
    // values are held at 0 so that a size cannot turn negative.
    const Case cases[] = {
        {"defaults", [](SizeBySpeedModule&) {}, {1, 1, 1, 1}},
        {"rising line", [&](SizeBySpeedModule& m) { line(m.curve, 0.0f, 2.0f); }, {0, 0.25f, 1, 2}},
        {"below zero", [&](SizeBySpeedModule& m) { line(m.curve, -1.0f, 1.0f); }, {0, 0, 0, 1}},
        {"negative constant",
         [](SizeBySpeedModule& m)
         {
             m.curve.minMaxState = kMinMaxCurveConstant;
             SetCurveScalar(m.curve, -2.0f);
         },
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SizeBySpeedModule module;
        module.enabled = true;
        if (std::string(c.name) != "defaults")
            module.range = Vector2f(2.0f, 10.0f);
        c.edit(module);
        float velocity[3][4] = {}, animated[3][4] = {}, sizes[3][4];
        uint32_t seeds[4] = {1, 2, 3, 4};
        for (int l = 0; l < 4; ++l)
        {
            velocity[1][l] = speeds[l];
            for (int a = 0; a < 3; ++a)
                sizes[a][l] = 2.0f;
        }
        const float* v[3] = {velocity[0], velocity[1], velocity[2]};
        const float* av[3] = {animated[0], animated[1], animated[2]};
        float* s[3] = {sizes[0], sizes[1], sizes[2]};
        module.Update(4, seeds, v, av, s, true);
        for (int l = 0; l < 4; ++l)
        {
            // Without separate axes "curve" scales all three.
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(sizes[a][l], 2.0f * c.factor[l], 1e-4f) << l << " axis " << a;
            const float one[3] = {0.0f, speeds[l], 0.0f};
            float size[3] = {2.0f, 2.0f, 2.0f};
            // The form for a single particle has to give the same sizes as the batch of four, so
            // each particle is run again from size 2 with the same seed and speed.
            module.ApplyToParticle(seeds[l], one, true, size);
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(size[a], sizes[a][l], 1e-4f) << l;
        }
    }
}
