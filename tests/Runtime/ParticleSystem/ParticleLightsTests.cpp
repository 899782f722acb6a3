/*
 * Follows particle lights from the choice of lit particles, through the light nodes made for them,
 * to the lists that light culling fills. UpdateLightNodes turns flagged particles into nodes in
 * activeLights, using a shared light template and the particle's size, colour and motion. Nodes no
 * longer needed move to pooledLights and are used again. A step through the module runs
 * PrepareStep, which puts the template in the playback state, then Update, then ReleaseStep. Some
 * tests call UpdateLightNodes directly with the fixture's own template, which skips that sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/ParticleLights.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace particle_lights_tests
{
// Supplies the object world, a time manager and a light template with range 10 and intensity 2,
// the numbers from which the expected node values are worked out.
class ParticleLightsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        Light::RegisterClass();
        Renderer::RegisterClass();
        ParticleSystemRenderer::RegisterClass();
        ParticleSystem::RegisterClass();
        FinishTestObjectWorld();
        SetPlayModeFlag(true);
        // The manager is a member of the fixture, so the global pointer is valid only during the
        // test and is reset in TearDown.
        SetTimeManager(&time);
        // The fixture owns the reference from Create and gives it back in TearDown.
        lightTemplate = SharedLightData::Create(kMemParticles);
        lightTemplate->m_Range = 10.0f;
        lightTemplate->m_Intensity = 2.0f;
        lightTemplate->m_Color = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
    }
    void TearDown() override
    {
        lightTemplate->ReleaseReference();
        SetTimeManager(nullptr);
        // GameObject hierarchies are taken down first, then the remaining objects, and the world
        // last.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    ParticleSystem* System()
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        // Each call overwrites effect, so it refers to the GameObject of the newest system. Code
        // that adds a component through it must do so before the next call.
        effect = MakeTestGameObject("Effect", nullptr, system);
        system->GetShapeModule().enabled = false;
        // World space, without gravity or shape, leaves positions exactly where a test puts them.
        system->GetMainSettings().moveWithTransform = 1;
        SetCurveScalar(system->GetInitialModule().gravityModifier, 0.0f);
        return system;
    }

    // n lit particles at rest in a row along x, white, size 1.
    static void Lit(ParticleArrays& p, size_t n)
    {
        p.clear();
        // Leaves room for the padding at the end: 50 particles are filled up to 52 slots, and at
        // most three extra are needed.
        p.reserve(n + 4);
        p.resize(n);
        p.ensureLightFlags();
        for (size_t i = 0; i < n; ++i)
        {
            for (int a = 0; a < 3; ++a)
                p.position[a][i] = p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
            // Particle i sits at x = i, so a plane across x cuts off a known number of them.
            p.position[0][i] = float(i);
            p.size[0][i] = 1.0f;
            p.color[i] = 0xFFFFFFFFu;
            p.randomSeed[i] = uint32_t(i);
            p.agePercent[i] = 0.0f;
            p.inverseStartLifetime[i] = 1.0f;
            // Sets the flag by hand, which makes the tests independent of the ratio logic in the
            // emission.
            p.lightFlags.Set(i, true);
        }
        // Gives the unused slots of the last group of four defined values. They are not counted as
        // particles: 50 lit ones still give 50 nodes.
        p.fillToMultipleOfFour();
    }

    TimeManager time;
    SharedLightData* lightTemplate = nullptr;
    GameObject* effect = nullptr;
};

TEST_F(ParticleLightsTest, EvenSelectionCarriesAcrossEmissions)
{
    ParticleSystem* system = System();
    LightsModule& lights = system->GetLightsModule();
    lights.enabled = true;
    lights.randomDistribution = false;
    lights.ratio = 0.5f;
    // One particle per call: the first brings the accumulator to 0.5 and the second to 1, which
    // gives a light and leaves 0. Starting afresh in each call would light neither.
    system->EmitParticles(0, 1, 0.0f, 0.1f, 0.0f);
    system->EmitParticles(0, 1, 0.0f, 0.1f, 0.0f);
    const ParticleArrays& p = system->GetParticles();
    ASSERT_EQ(p.count(), 2u);
    EXPECT_FALSE(p.lightFlags.Test(0));
    EXPECT_TRUE(p.lightFlags.Test(1));
    // An exact comparison works because 0.5 and 1 have exact binary forms.
    EXPECT_EQ(lights.ratioAccumulator, 0.0f);
    // Ratio 0 lights none and makes no node.
    lights.ratio = 0.0f;
    system->Clear();
    system->EmitParticles(0, 4, 0.0f, 0.1f, 0.0f);
    // The pool is checked as well as the active list, since a node made and then put back would
    // show only there.
    lights.UpdateLightNodes(*lightTemplate, Matrix4x4f::identity, system->GetParticles(), *system);
    EXPECT_TRUE(lights.activeLights.empty());
    EXPECT_TRUE(lights.pooledLights.empty());
}

TEST_F(ParticleLightsTest, NodesTakeRangeIntensityAndColourFromTheirParticle)
{
    struct Case
    {
        const char* name;
        bool useColor, sizeRange, alphaIntensity, mesh, size3D;
        Vector3f size;
        uint32_t color;
        Vector3f scale;
        int32_t type;
        float wantRange, wantIntensity;
        ColorRGBAf wantColor;
    };
    const ColorRGBAf templ(0.5f, 0.25f, 1.0f, 1.0f);
    // Billboards use the root of the area, sqrt(2 × 8) = 4, so the range is 10 × 4 = 40. Meshes
    // use the cube root of the volume, cbrt(2 × 8 × 1), about 2.52. With one size, size and
    // emitter scale multiply: 10 × 3 × 2 = 60. A flat scale shrinks the range to a tiny positive
    // value, not to 0.
    const Case cases[] = {
        {"billboard sizes", true, true, false, false, true, {2, 8, 1}, 0xFFFFFFFFu, {1, 1, 1}, kLightPoint, 40.0f, 2.0f,
         {1, 1, 1, 1}},
        {"mesh sizes", true, true, false, true, true, {2, 8, 1}, 0xFFFFFFFFu, {1, 1, 1}, kLightPoint,
         10.0f * std::cbrt(16.0f), 2.0f, {1, 1, 1, 1}},
        // Alpha 51 is a fifth; the template colour stays.
        {"alpha only", false, false, true, false, false, {3, 3, 3}, 0x33FF0000u, {1, 1, 1}, kLightPoint, 10.0f, 0.4f,
         templ},
        {"particle colour", true, false, false, false, false, {1, 1, 1}, 0x33FF0000u, {1, 1, 1}, kLightSpot, 10.0f, 2.0f,
         {0, 0, 1, 0.2f}},
        {"flat scale", false, false, false, false, false, {1, 1, 1}, 0xFFFFFFFFu, {2, 0, 2}, kLightPoint,
         10.0f * 0.00001f, 2.0f, templ},
        {"uniform scale", false, true, false, false, false, {3, 1, 1}, 0xFFFFFFFFu, {2, 2, 2}, kLightPoint, 60.0f, 2.0f,
         templ},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = System();
        if (c.mesh)
        {
            // The renderer has to sit on the same GameObject as the system, since its render mode
            // decides between the area and the volume rule.
            ParticleSystemRenderer* r = NewTestObject<ParticleSystemRenderer>();
            effect->AddComponentInternal(r);
            r->GetSettings().m_RenderMode = kParticleRenderMesh;
        }
        system->GetState().emitterScale = c.scale;
        LightsModule& lights = system->GetLightsModule();
        lights.useParticleColor = c.useColor;
        lights.sizeAffectsRange = c.sizeRange;
        lights.alphaAffectsIntensity = c.alphaIntensity;
        lightTemplate->m_Type = c.type;
        ParticleArrays& p = system->GetParticles();
        // Resizes and refills the arrays, so the case's own sizes and colour must be written after
        // it.
        Lit(p, 1);
        if (c.size3D)
            p.ensure3DSize();
        // Without size3D only the first axis is written. With it, the vector's three floats are
        // read in turn starting from x.
        for (int a = 0; a < (c.size3D ? 3 : 1); ++a)
            p.size[a][0] = (&c.size.x)[a];
        // The lowest byte is red and the highest alpha: 0x33FF0000 is full blue with alpha 51 /
        // 255 = 0.2.
        p.color[0] = c.color;
        lights.UpdateLightNodes(*lightTemplate, Matrix4x4f::identity, p, *system);
        ASSERT_EQ(lights.activeLights.size(), 1u);
        const ParticleLightNode& node = *lights.activeLights[0];
        // The tolerance grows with the expected range. A fixed 1e-4 would be as large as the flat
        // case's whole range and could not tell it from 0.
        EXPECT_NEAR(node.m_Range, c.wantRange, 1e-4f * c.wantRange);
        EXPECT_NEAR(node.m_Intensity, c.wantIntensity, 1e-5f);
        EXPECT_NEAR(node.m_Color.r, c.wantColor.r, 1e-5f);
        EXPECT_NEAR(node.m_Color.b, c.wantColor.b, 1e-5f);
        EXPECT_NEAR(node.m_Color.a, c.wantColor.a, 1e-5f);
        EXPECT_EQ(node.m_Type, c.type);
    }
}

TEST_F(ParticleLightsTest, PlacementByVariantAndAreaRange)
{
    ParticleSystem* system = System();
    LightsModule& lights = system->GetLightsModule();
    ParticleArrays& p = system->GetParticles();
    Lit(p, 2);
    // Particle 1 moves along z while particle 0 stays at rest, so one update covers both ways of
    // choosing a direction.
    p.velocity[2][1] = 3.0f;
    Matrix4x4f shift;
    shift.SetTranslate(Vector3f(0, 5, 0));
    // A spot light points along the motion; at rest along the matrix's x.
    lightTemplate->m_Type = kLightSpot;
    lights.UpdateLightNodes(*lightTemplate, shift, p, *system);
    ASSERT_EQ(lights.activeLights.size(), 2u);
    for (int k = 0; k < 2; ++k)
    {
        const Matrix4x4f& m = lights.activeLights[size_t(k)]->m_LightToWorld;
        // The shift is added to the particle's own position: (k, 0, 0) becomes (k, 5, 0).
        EXPECT_NEAR(m.GetPosition().x, float(k), 1e-5f);
        EXPECT_NEAR(m.GetPosition().y, 5.0f, 1e-5f);
        const Vector3f forward = m.GetAxisZ();
        EXPECT_NEAR(forward.x, k == 0 ? 1.0f : 0.0f, 1e-5f);
        EXPECT_NEAR(forward.z, k == 0 ? 0.0f : 1.0f, 1e-5f);
        // The two matrices must be inverses: taking the light's own position back into light space
        // gives the origin, so a stale inverse would leave 5 here.
        EXPECT_NEAR(lights.activeLights[size_t(k)]->m_WorldToLight.MultiplyPoint3(m.GetPosition()).y, 0.0f, 1e-5f);
    }
    // An area template scales its area range and keeps m_Range.
    lights.ClearLights();
    lightTemplate->m_Type = kLightArea;
    lightTemplate->m_AreaRange = 3.0f;
    lights.UpdateLightNodes(*lightTemplate, shift, p, *system);
    // Lit gives size 1, so the scaled area range is still 3, while m_Range keeps the template's
    // 10.
    EXPECT_FLOAT_EQ(lights.activeLights[0]->m_AreaRange, 3.0f);
    EXPECT_FLOAT_EQ(lights.activeLights[0]->m_Range, 10.0f);
}

TEST_F(ParticleLightsTest, NodesArePooledAndSubmissionStopsAtTheCap)
{
    ParticleSystem* system = System();
    Light* light = NewTestObject<Light>();
    light->Reset();
    MakeTestGameObject("Template", nullptr, light);
    light->SetType(kLightPoint);
    // The range matters for culling below: a light centred outside a plane still counts while its
    // sphere reaches inside.
    light->SetRange(2.0f);
    LightsModule& lights = system->GetLightsModule();
    lights.enabled = true;
    lights.light = PPtr<Light>(light);
    ParticleArrays& p = system->GetParticles();
    ParticlePlaybackState& state = system->GetState();

    Lit(p, 50);
    // Update reads the template from the state, so this must come first; the matching ReleaseStep
    // drops it.
    lights.PrepareStep(state);
    ASSERT_NE(state.lightTemplate, nullptr);
    lights.Update(system->GetMainSettings(), state, p, *system);
    LightsModule::ReleaseStep(state);
    EXPECT_EQ(lights.activeLights.size(), 50u);

    LightCullingParameters view;
    for (int k = 0; k < 6; ++k)
        view.cullingPlanes[k] = Plane(Vector3f(0, 0, 0), 1.0f);
    // Only x < 30 is in view: the first 20 visible go out.
    view.cullingPlanes[0] = Plane(Vector3f(-1, 0, 0), 30.0f);
    struct Submit
    {
        int maxLights, type;
        size_t want;
    };
    // Plane 0 keeps centres up to x = 30, and range 2 adds those below 32, so lights 0 to 31 are
    // visible. That gives 20 at cap 20, none at cap 0, 32 at cap 40, and none when spot lights are
    // asked for.
    for (const Submit& s : {Submit{20, kLightPoint, 20}, Submit{0, kLightPoint, 0}, Submit{40, kLightPoint, 32},
                            Submit{20, kLightSpot, 0}})
    {
        lights.maxLights = s.maxLights;
        ActiveLights out;
        int count = 0;
        lights.AddVisibleLights(view, out, count, s.type);
        EXPECT_EQ(out.lights.size(), s.want) << s.maxLights;
        // The running count has to grow by exactly the number of lights appended.
        EXPECT_EQ(size_t(count), s.want);
        for (const ActiveLight& a : out.lights)
            EXPECT_LT(a.position.x, 32.0f);
    }

    system->Stop(ParticleSystem::StopEmittingAndClear);
    EXPECT_TRUE(lights.activeLights.empty());
    EXPECT_EQ(lights.pooledLights.size(), 50u);
    // Only the Light itself still holds its data. A higher count would mean a step or a node kept
    // a reference.
    EXPECT_EQ(light->GetLightData().GetRefCount(), 1);

    // Ten lit, then three: seven go back to the pool, none is made or freed.
    ParticleSystem* other = System();
    LightsModule& second = other->GetLightsModule();
    second.enabled = true;
    second.light = PPtr<Light>(light);
    ParticleArrays& q = other->GetParticles();
    ParticlePlaybackState& otherState = other->GetState();
    Lit(q, 10);
    // One prepared step serves both updates, so the template stays the same while the particle
    // count changes.
    second.PrepareStep(otherState);
    second.Update(other->GetMainSettings(), otherState, q, *other);
    // Remembers the node addresses, since the counts alone would not reveal a node that was freed
    // and replaced.
    const std::set<ParticleLightNode*> made(second.activeLights.begin(), second.activeLights.end());
    Lit(q, 3);
    second.Update(other->GetMainSettings(), otherState, q, *other);
    LightsModule::ReleaseStep(otherState);
    EXPECT_EQ(second.activeLights.size(), 3u);
    EXPECT_EQ(second.pooledLights.size(), 7u);
    std::set<ParticleLightNode*> now(second.activeLights.begin(), second.activeLights.end());
    // Active and pooled nodes together must be the same ten addresses: three in use and seven
    // waiting.
    now.insert(second.pooledLights.begin(), second.pooledLights.end());
    EXPECT_EQ(now, made);
}

TEST_F(ParticleLightsTest, PlayingSystemHandsItsLightsToTheLightCulling)
{
    ParticleSystem* system = System();
    Light* light = NewTestObject<Light>();
    light->Reset();
    MakeTestGameObject("Template", nullptr, light);
    light->SetType(kLightPoint);
    LightsModule& lights = system->GetLightsModule();
    lights.enabled = true;
    lights.ratio = 1.0f;
    lights.light = PPtr<Light>(light);
    system->Play();
    // Three updates of 0.1 s run the whole path, including emission and the module's step, with no
    // direct call to the lights module.
    for (int frame = 0; frame < 3; ++frame)
        system->RunSystemUpdateNow(0, 0.1f);
    // Particles born after the step's lights get theirs in the next step.
    ASSERT_GT(lights.activeLights.size(), 0u);
    EXPECT_LE(lights.activeLights.size(), system->GetParticleCount());
    // The update must let go of the template by itself; nothing here calls ReleaseStep.
    EXPECT_EQ(system->GetState().lightTemplate, nullptr);

    LightCullingParameters view;
    for (int k = 0; k < 6; ++k)
        view.cullingPlanes[k] = Plane(Vector3f(0, 0, 0), 1.0f);
    LightCullResults results;
    // The system is not passed in, so its nodes have to reach the culling by way of the playing
    // system itself. The open planes let all of them through.
    CullLights(view, results);
    EXPECT_EQ(size_t(results.activeLights.numPointLights), lights.activeLights.size());
    // Emptied so that the count below can come only from the second cull.
    results.activeLights.Clear();
    system->Stop(ParticleSystem::StopEmittingAndClear);
    CullLights(view, results);
    EXPECT_EQ(results.activeLights.numPointLights, 0);
}
} // namespace particle_lights_tests
