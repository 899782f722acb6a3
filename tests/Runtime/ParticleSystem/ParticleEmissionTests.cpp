/*
 * Checks the state of particles straight after emission: start values, spread over the step, the
 * particle cap, random draws, light flags and inherited velocity. A test builds a seeded system,
 * sets module fields and emission state by hand, calls EmitParticles and reads the arrays behind
 * GetParticles. The first argument of EmitParticles counts the rate particles, the second is the
 * total with bursts, and the fourth is the step length in seconds. Rate particles come first and
 * are aged by their part of the step; bursts follow unaged. Emissions append, so indices count on
 * from earlier calls unless the arrays are cleared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Sets up an object world around each test, so that systems and their random streams are not
// shared between tests.
class ParticleEmissionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Class registration sits between the begin and finish calls; a class that a new test
        // needs belongs in the same place.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        ParticleSystem::RegisterClass();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        // Objects go before the world they live in is ended. Tests hold plain pointers and delete
        // nothing themselves.
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // A seeded system without its shape (particles start at the origin
    // along z).
    ParticleSystem* Unshaped(uint32_t seed = 7)
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        // The shape would otherwise choose the start position and direction; the tests count on
        // exact zeros in x and on a speed of 5 along z.
        system->GetShapeModule().enabled = false;
        system->GetMainSettings().randomSeed = seed;
        // The seed goes to the setting and to the initial module's generator, so two systems built
        // with the same seed draw the same values.
        system->GetInitialModule().SeedRandom(seed);
        return system;
    }
};

ColorRGBA32 ColorAt(const ParticleArrays& p, size_t i)
{
    // The arrays keep a colour packed in 32 bits. Unpacking lets a test bound one channel by
    // itself.
    ColorRGBA32 c;
    c.SetUInt32(p.color[i]);
    return c;
}
} // namespace

TEST_F(ParticleEmissionTest, DefaultStartValues)
{
    ParticleSystem* system = Unshaped();
    // Six burst particles and no rate particles: nothing is aged or moved yet, so most start
    // values can be compared exactly.
    ASSERT_EQ(system->EmitParticles(0, 6, 0.0f, 0.1f, 0.0f), 6u);
    const ParticleArrays& p = system->GetParticles();
    ASSERT_EQ(p.count(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.position[0][i], 0.0f);
        EXPECT_EQ(p.position[2][i], 0.0f);
        EXPECT_EQ(p.velocity[0][i], 0.0f);
        EXPECT_FLOAT_EQ(p.velocity[2][i], 5.0f);
        // The array stores the reciprocal of the lifetime: the default of 5 s gives 1 / 5 = 0.2.
        EXPECT_FLOAT_EQ(p.inverseStartLifetime[i], 0.2f);
        EXPECT_EQ(p.size[0][i], 1.0f);
        EXPECT_EQ(p.rotation[2][i], 0.0f);
        EXPECT_EQ(p.agePercent[i], 0.0f);
        EXPECT_EQ(p.color[i], ColorRGBA32(255, 255, 255, 255).GetUInt32());
    }
    // Particles of one emission must not share a seed, or everything derived from it would repeat
    // across them.
    EXPECT_NE(p.randomSeed[0], p.randomSeed[1]);
}

TEST_F(ParticleEmissionTest, RateParticlesSpreadOverTheStepAndBurstsStartAtItsEnd)
{
    ParticleSystem* system = Unshaped();
    // Rate particle k is born at (rateRemainder + k) × rateSpacing of the step: (0.5 + 0) × 0.1 =
    // 0.05, then 0.15 and 0.25.
    system->GetState().emissionState.rateSpacing = 0.1f;
    system->GetState().emissionState.rateRemainder = 0.5f;
    // Three rate particles and five burst particles over a step of 1 s.
    ASSERT_EQ(system->EmitParticles(3, 8, 0.0f, 1.0f, 0.0f), 8u);
    const ParticleArrays& p = system->GetParticles();
    for (size_t k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        // Indices 0 to 2 are the rate particles. The five bursts have fraction 0, so they must
        // show age 0 and no movement.
        const float frac = k < 3 ? 0.05f + 0.1f * float(k) : 0.0f;
        // Aged by its share of the step (lifetime 5 s: 20 % per second).
        EXPECT_NEAR(p.agePercent[k], frac * 20.0f, 1e-4f);
        // The start speed of 5 carries a particle along z for its fraction of the 1 s step: 0.25 ×
        // 5 = 1.25 for k = 2.
        EXPECT_NEAR(p.position[2][k], frac * 5.0f, 1e-5f);
    }
    // Ten rate particles take the fractions 0.05 + 0.1 k.
    system->GetParticles().clear();
    // The spacing and remainder set above are used again, so this also relies on EmitParticles
    // leaving both unchanged.
    ASSERT_EQ(system->EmitParticles(10, 10, 0.0f, 1.0f, 0.0f), 10u);
    for (size_t k = 0; k < 10; ++k)
        EXPECT_NEAR(p.agePercent[k] / 20.0f, 0.05f + 0.1f * float(k), 1e-5f) << k;
}

TEST_F(ParticleEmissionTest, AParticleThatDiesInItsFirstStepIsNotKept)
{
    ParticleSystem* system = Unshaped();
    // With a lifetime of 0.01 s even a small share of the step outlasts the particle, so the birth
    // fraction alone decides who survives.
    SetCurveScalar(system->GetInitialModule().startLifetime, 0.01f);
    system->GetState().emissionState.rateSpacing = 1.0f;
    system->GetState().emissionState.rateRemainder = 0.0f;
    // Fractions 0 and 1 of a 1 s step: the second lives 100 times too long.
    EXPECT_EQ(system->EmitParticles(2, 2, 0.0f, 1.0f, 0.0f), 1u);
    // The return value counts the survivors and must agree with the stored count; the dead
    // particle leaves no gap in the arrays.
    EXPECT_EQ(system->GetParticleCount(), 1u);
    EXPECT_EQ(system->GetParticles().agePercent[0], 0.0f);
    // A lifetime of 0 or below still divides.
    SetCurveScalar(system->GetInitialModule().startLifetime, -1.0f);
    // The survivor from above still holds index 0, so the new particle is read at index 1.
    system->EmitParticles(0, 1, 0.0f, 1.0f, 0.0f);
    // The lifetime is held at a small positive floor, so the reciprocal stays finite: 1 / 0.00001
    // = 100000.
    EXPECT_FLOAT_EQ(system->GetParticles().inverseStartLifetime[1], 100000.0f);
}

TEST_F(ParticleEmissionTest, AWorldSpaceEmitterLeavesBurstsBehindForTheRestOfTheUpdate)
{
    struct Case
    {
        // 1 simulates in world space and 0 in local space.
        int32_t space;
        float x;
    };
    // The expected shift is -(10 × 2.0 × 0.1) = -2: emitter speed, last argument of EmitParticles
    // and step length. In local space the particle moves with the emitter, so there is none.
    for (const Case& c : {Case{1, -2.0f}, Case{0, 0.0f}})
    {
        SCOPED_TRACE(c.space);
        ParticleSystem* system = Unshaped();
        system->GetMainSettings().moveWithTransform = c.space;
        system->GetState().emitterVelocity = Vector3f(10.0f, 0.0f, 0.0f);
        // The frame is moved to x = 4 so that a world-space start can be told from a local one: 4
        // - 2 = 2 against 0.
        system->GetState().emissionFrame.SetTR(Vector3f(4.0f, 0.0f, 0.0f), Quaternionf(0, 0, 0, 1));
        ASSERT_EQ(system->EmitParticles(0, 1, 0.0f, 0.1f, 2.0f), 1u);
        // World space starts at the frame's origin; local space at its own.
        EXPECT_FLOAT_EQ(system->GetParticles().position[0][0], (c.space == 1 ? 4.0f : 0.0f) + c.x);
    }
}

TEST_F(ParticleEmissionTest, TheParticleLimitAndTheRotationSign)
{
    ParticleSystem* system = Unshaped();
    // Eight are asked for and five fit. The second call finds the system full and must add none,
    // not fail.
    system->GetInitialModule().maxNumParticles = 5;
    SetCurveScalar(system->GetInitialModule().startRotation, 0.5f);
    // The value is a probability of flipping the sign: at 1 each particle gets -0.5 and at 0 each
    // keeps 0.5, so both ends can be tested without knowing the draws.
    system->GetInitialModule().randomizeRotationDirection = 1.0f;
    EXPECT_EQ(system->EmitParticles(0, 8, 0.0f, 0.1f, 0.0f), 5u);
    EXPECT_EQ(system->EmitParticles(0, 8, 0.0f, 0.1f, 0.0f), 0u);
    const ParticleArrays& p = system->GetParticles();
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(p.rotation[2][i], -0.5f) << i;
    // The cap still holds, so room must be made first. The reference p stays bound to the same
    // arrays and sees the new particles.
    system->GetParticles().clear();
    system->GetInitialModule().randomizeRotationDirection = 0.0f;
    system->EmitParticles(0, 5, 0.0f, 0.1f, 0.0f);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(p.rotation[2][i], 0.5f) << i;
}

TEST_F(ParticleEmissionTest, PerAxisSizesWithoutSize3DTakeNoExtraDraws)
{
    // Both systems start from seed 11 and differ only in their size setup, so a difference in the
    // streams afterwards must come from the size code.
    ParticleSystem* flat = Unshaped(11);
    ParticleSystem* sized = Unshaped(11);
    SetCurveScalar(sized->GetInitialModule().startSize, 2.0f);
    SetCurveScalar(flat->GetInitialModule().startSize, 2.0f);
    // The per-axis arrays exist while size3D is still off. In that state the one start size is
    // drawn once and scaled per axis: 2 × (1, 3, 0.5) = (2, 6, 1).
    sized->GetParticles().ensure3DSize();
    sized->GetInitialModule().sizeMultiplier = Vector3f(1.0f, 3.0f, 0.5f);
    flat->EmitParticles(0, 4, 0.0f, 0.1f, 0.0f);
    sized->EmitParticles(0, 4, 0.0f, 0.1f, 0.0f);
    const ParticleArrays& p = sized->GetParticles();
    EXPECT_EQ(p.size[0][3], 2.0f);
    EXPECT_EQ(p.size[1][3], 6.0f);
    EXPECT_EQ(p.size[2][3], 1.0f);
    // The same seeds and colours follow: the streams stayed in step.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(p.randomSeed[i], flat->GetParticles().randomSeed[i]);
        // The generator has four lanes. One extra draw in a lane would change its state here and
        // shift all that is drawn from it later.
        EXPECT_EQ(sized->GetInitialModule().random.lane[i].w, flat->GetInitialModule().random.lane[i].w);
    }
    // With size3D the two extra curves are drawn.
    sized->GetInitialModule().size3D = true;
    SetCurveScalar(sized->GetInitialModule().startSizeZ, 4.0f);
    // The four particles from before stay, so the new one has index 4. Its z is 4 × 0.5 = 2, and
    // its y is the untouched y curve's 1 × 3 = 3.
    sized->EmitParticles(0, 1, 0.0f, 0.1f, 0.0f);
    EXPECT_EQ(p.size[2][4], 2.0f);
    EXPECT_EQ(p.size[1][4], 3.0f);
}

TEST_F(ParticleEmissionTest, ASeededSystemRepeatsItsParticles)
{
    ParticleSystem* a = Unshaped(1234);
    ParticleSystem* b = Unshaped(1234);
    for (ParticleSystem* s : {a, b})
    {
        InitialModule& m = s->GetInitialModule();
        // Colour and lifetime are both switched to random ranges, since constants would match
        // between the systems even if the streams did not.
        m.startColor.minMaxState = kMinMaxGradientTwoColors;
        m.startColor.minColor = ColorRGBA32(0, 0, 0, 255);
        m.startColor.maxColor = ColorRGBA32(200, 100, 50, 255);
        m.startLifetime.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
        SetConstantCurve(m.startLifetime.minCurve, m.startLifetime.minPolynomial, 0.5f);
        SetCurveScalar(m.startLifetime, 3.0f);
        // Seven particles do not fill whole groups of four, so the repeat is also checked for a
        // partly used last group.
        s->EmitParticles(0, 7, 0.5f, 0.1f, 0.0f);
    }
    const ParticleArrays& p = a->GetParticles();
    for (size_t i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.randomSeed[i], b->GetParticles().randomSeed[i]);
        EXPECT_EQ(p.color[i], b->GetParticles().color[i]);
        EXPECT_EQ(p.inverseStartLifetime[i], b->GetParticles().inverseStartLifetime[i]);
        const ColorRGBA32 c = ColorAt(p, i);
        EXPECT_LE(c.r, 200);
        EXPECT_LE(c.g, 100);
        // Turns the stored reciprocal back into seconds, which is why the bounds below need a
        // small tolerance.
        const float life = 1.0f / p.inverseStartLifetime[i];
        // Between the two constants 0.5 and 1 times 3.
        EXPECT_GE(life, 1.5f - 1e-4f);
        EXPECT_LE(life, 3.0f + 1e-4f);
    }
}

TEST_F(ParticleEmissionTest, LightsGoToTheRatioOfNewParticles)
{
    ParticleSystem* system = Unshaped();
    LightsModule& lights = system->GetLightsModule();
    lights.enabled = true;
    // Without random choice the ratio adds up per particle and a light is given when the sum
    // reaches 1: 0.5, 1.0, 0.5, 1.0 lights indices 1 and 3.
    lights.randomDistribution = false;
    lights.ratio = 0.5f;
    system->EmitParticles(0, 4, 0.0f, 0.1f, 0.0f);
    const ParticleArrays& p = system->GetParticles();
    ASSERT_TRUE(p.usesLightFlags);
    EXPECT_FALSE(p.lightFlags.Test(0));
    EXPECT_TRUE(p.lightFlags.Test(1));
    EXPECT_FALSE(p.lightFlags.Test(2));
    EXPECT_TRUE(p.lightFlags.Test(3));
    // At random with ratio 0 no particle is lit; with ratio 1 every one.
    lights.randomDistribution = true;
    lights.ratio = 0.0f;
    // Nothing is cleared between the calls, so these three particles take indices 4 to 6 and the
    // next three take 7 to 9.
    system->EmitParticles(0, 3, 0.0f, 0.1f, 0.0f);
    for (size_t i = 4; i < 7; ++i)
        EXPECT_FALSE(p.lightFlags.Test(i));
    lights.ratio = 1.0f;
    system->EmitParticles(0, 3, 0.0f, 0.1f, 0.0f);
    for (size_t i = 7; i < 10; ++i)
        EXPECT_TRUE(p.lightFlags.Test(i));
}

TEST_F(ParticleEmissionTest, InheritedEmitterVelocityAtBirth)
{
    // Bursts (no partial step) from an emitter moving at (2, 0, 0).
    struct Case
    {
        const char* name;
        int32_t space;
        int32_t mode;
        int16_t curveState;
        float x; // the velocity's x the particle is born with
    };
    // The first case inherits half of the emitter's speed, 0.5 × 2 = 1. The others differ from it
    // in one setting each, and that setting alone must bring the result to 0.
    const Case cases[] = {
        {"initial constant 0.5", 1, InheritVelocityModule::kInitial, kMinMaxCurveConstant, 1.0f},
        {"local space", 0, InheritVelocityModule::kInitial, kMinMaxCurveConstant, 0.0f},
        {"current mode", 1, InheritVelocityModule::kCurrent, kMinMaxCurveConstant, 0.0f},
        {"curve waits for the step", 1, InheritVelocityModule::kInitial, kMinMaxCurveCurve, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = Unshaped();
        system->GetMainSettings().moveWithTransform = c.space;
        system->GetState().emitterVelocity = Vector3f(2.0f, 0.0f, 0.0f);
        InheritVelocityModule& inherit = system->GetInheritVelocityModule();
        inherit.enabled = true;
        inherit.m_Mode = c.mode;
        SetCurveScalar(inherit.m_Curve, 0.5f);
        inherit.m_Curve.minMaxState = c.curveState;
        // Five particles reach past one group of four, so the last one also tests the start of a
        // second group.
        ASSERT_EQ(system->EmitParticles(0, 5, 0.0f, 0.1f, 0.0f), 5u);
        const ParticleArrays& p = system->GetParticles();
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_FLOAT_EQ(p.velocity[0][i], c.x) << i;
            EXPECT_FLOAT_EQ(p.velocity[2][i], 5.0f) << i;
        }
        if (c.curveState == kMinMaxCurveCurve)
        {
            // A curve cannot be applied at birth here, so the emitter's full velocity is stored
            // unscaled: 2, not 2 × 0.5.
            ASSERT_TRUE(p.usesInitialVelocity);
            EXPECT_EQ(p.initialVelocity[0][4], 2.0f);
        }
    }
}

TEST_F(ParticleEmissionTest, TwoInheritedConstantsDrawPerParticleBetweenThem)
{
    ParticleSystem* system = Unshaped();
    system->GetMainSettings().moveWithTransform = 1;
    system->GetState().emitterVelocity = Vector3f(0.0f, 10.0f, 0.0f);
    InheritVelocityModule& inherit = system->GetInheritVelocityModule();
    inherit.enabled = true;
    SetCurveScalar(inherit.m_Curve, 1.0f);
    // Factors between 0.2 and 0.6 of an emitter speed of 10 give y velocities between 2 and 6.
    SetConstantCurve(inherit.m_Curve.minCurve, inherit.m_Curve.minPolynomial, 0.2f);
    SetConstantCurve(inherit.m_Curve.maxCurve, inherit.m_Curve.maxPolynomial, 0.6f);
    inherit.m_Curve.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    ASSERT_EQ(system->EmitParticles(0, 16, 0.0f, 0.1f, 0.0f), 16u);
    const ParticleArrays& p = system->GetParticles();
    // Both start outside the expected range, so the first particle replaces them.
    float lo = 100.0f, hi = -100.0f;
    for (size_t i = 0; i < 16; ++i)
    {
        lo = std::fmin(lo, p.velocity[1][i]);
        hi = std::fmax(hi, p.velocity[1][i]);
    }
    EXPECT_GE(lo, 2.0f - 1e-4f);
    EXPECT_LE(hi, 6.0f + 1e-4f);
    // One draw shared by the whole emission would pass the two bounds above; only a spread shows
    // that particles draw for themselves.
    EXPECT_LT(lo, hi);
}

TEST_F(ParticleEmissionTest, TheVelocityModulesActOnTheFirstPartialStep)
{
    // Rate particles at fractions 0.5 and 1 of a 1 s step, gravity 10 along
    // -y from a physics module (only its presence is asked for).
    struct PhysicsGravity
    {
        char module = 0;
        // Member initializers run before the constructor body, so this holds the earlier module
        // before it is replaced. The destructor puts it back even when a failed ASSERT leaves the
        // test early.
        IPhysics* old = GetIPhysics();
        PhysicsGravity()
        {
            // The pointer only has to be non-null. It refers to a single char, so calling a method
            // through it is not allowed.
            SetIPhysics(reinterpret_cast<IPhysics*>(&module));
            SetParticleGravitySource([] { return Vector3f(0.0f, -10.0f, 0.0f); });
        }
        ~PhysicsGravity()
        {
            SetParticleGravitySource(nullptr);
            SetIPhysics(old);
        }
    } physics;
    ParticleSystem* system = Unshaped();
    SetCurveScalar(system->GetInitialModule().gravityModifier, 1.0f);
    system->GetState().emissionState.rateSpacing = 0.5f;
    system->GetState().emissionState.rateRemainder = 1.0f;
    ASSERT_EQ(system->EmitParticles(2, 3, 0.0f, 1.0f, 0.0f), 3u);
    const ParticleArrays& p = system->GetParticles();
    const float g = -10.0f;
    // Two rate particles, (1 + 0) × 0.5 and (1 + 1) × 0.5, then one burst that has had no time to
    // fall.
    const float frac[3] = {0.5f, 1.0f, 0.0f};
    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(p.velocity[1][k], g * frac[k], 1e-4f);
        // The velocity is updated first and then used for the whole part: at 0.5 it is -5 and the
        // particle moves -5 × 0.5 = -2.5, not the -1.25 of exact free fall.
        EXPECT_NEAR(p.position[1][k], g * frac[k] * frac[k], 1e-4f);
    }

    // An inherited current velocity moves the particle in that part, but is
    // not kept in its own velocity.
    ParticleSystem* moving = Unshaped();
    moving->GetMainSettings().moveWithTransform = 1;
    moving->GetState().emitterVelocity = Vector3f(4.0f, 0.0f, 0.0f);
    InheritVelocityModule& inherit = moving->GetInheritVelocityModule();
    inherit.enabled = true;
    inherit.m_Mode = InheritVelocityModule::kCurrent;
    SetCurveScalar(inherit.m_Curve, 1.0f);
    moving->GetState().emissionState.rateSpacing = 1.0f;
    moving->GetState().emissionState.rateRemainder = 0.5f;
    ASSERT_EQ(moving->EmitParticles(1, 1, 0.0f, 1.0f, 0.0f), 1u);
    const ParticleArrays& q = moving->GetParticles();
    EXPECT_EQ(q.velocity[0][0], 0.0f);
    // The inherited part is kept apart in animatedVelocity, so it can follow the emitter's present
    // speed without building up in the particle's own velocity.
    EXPECT_FLOAT_EQ(q.animatedVelocity[0][0], 4.0f);
    // Carried along by 4 × 0.5 and left behind by the emitter's 4 × 0.5.
    EXPECT_NEAR(q.position[0][0], 0.0f, 1e-5f);
}
