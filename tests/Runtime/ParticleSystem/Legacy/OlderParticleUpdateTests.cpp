/*
 * Steps the older particle emitters frame by frame and checks which of them move, in what order
 * and from which random draws. The stepping tests build emitters through the fixture, set the
 * frame's delta time with Advance, then run UpdateAllEmitters directly or through the player loop
 * hook. Order matters because emitters draw from a shared generator, so an emitter's count depends
 * on who was stepped before it. Other checks cover renderers entering the scene and generators
 * returning to their seeds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "tests/Runtime/ParticleSystem/Legacy/OlderParticleTestWorld.h"

namespace
{
class OlderUpdateTest : public OlderParticleTest
{
protected:
    std::vector<ParticleEmitter*> Order()
    {
        ParticleEmitter* out[16];
        const int n = ActiveEmitterOrder(out, 16);
        return std::vector<ParticleEmitter*>(out, out + std::min(n, 16));
    }
};
} // namespace

TEST_F(OlderUpdateTest, HookSixtyNineStepsEveryActiveEmitterOnceAFrame)
{
    OlderParticlesModule::Setup();
    EXPECT_EQ(PlayerLoopHooks[69], &UpdateAllEmitters);
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    Add<ParticleAnimator>(*e);
    Advance(0.25);
    PlayerLoopHooks[69]();
    // At 50 particles a second, the upper rate the next test models, 0.25 s gives 12.5, cut to 12.
    EXPECT_EQ(e->GetParticles().size(), 12u);
    OlderParticlesModule::Teardown();
    EXPECT_EQ(PlayerLoopHooks[69], nullptr);

    // A frame under 0.0001 s, or out of play mode, does nothing.
    const float energy = e->GetParticles()[0].energy;
    Advance(0.00009);
    UpdateAllEmitters();
    EXPECT_EQ(e->GetParticles().size(), 12u);
    EXPECT_EQ(e->GetParticles()[0].energy, energy);
    // The 0.25 s step below is far above the threshold, so only the play mode flag can hold the
    // update back.
    SetPlayModeFlag(false);
    Advance(0.25);
    UpdateAllEmitters();
    SetPlayModeFlag(true);
    EXPECT_EQ(e->GetParticles().size(), 12u);
}

TEST_F(OlderUpdateTest, EmittersStepInJoiningOrderAndRejoinAtTheBack)
{
    EllipsoidParticleEmitter* a = Emitter<EllipsoidParticleEmitter>("A");
    EllipsoidParticleEmitter* b = Emitter<EllipsoidParticleEmitter>("B");
    EXPECT_EQ(Order(), (std::vector<ParticleEmitter*>{a, b}));
    a->GetGameObject().Deactivate(0);
    EXPECT_EQ(Order(), (std::vector<ParticleEmitter*>{b}));
    a->GetGameObject().Activate();
    EXPECT_EQ(Order(), (std::vector<ParticleEmitter*>{b, a}));

    // Both generators' draws follow the order: the emitter stepped first
    // takes the first draws of the shared generator.
    a->minEmission = 10;
    b->minEmission = 10;
    // A copy of the generator's state from before the update, so drawing from it leaves the shared
    // generator alone. B now stands first and takes the first draw: a rate of 30, say, gives 30 *
    // 0.25 = 7.5, hence 7 particles.
    XorshiftRandom model = ParticleEmitter::Random();
    Advance(0.25);
    UpdateAllEmitters();
    const float rateB = model.Range(10, 50);
    EXPECT_EQ(b->GetParticles().size(), size_t(rateB * 0.25f));
}

TEST_F(OlderUpdateTest, DisabledEmitterFreezesButStillDraws)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    Add<ParticleAnimator>(*e);
    ParticleRenderer* r = Add<ParticleRenderer>(*e);
    Advance(0.25);
    UpdateAllEmitters();
    ASSERT_FALSE(e->GetParticles().empty());
    r->RefreshVisibility();
    EXPECT_TRUE(r->IsInScene());
    e->SetEnabled(false);
    const EmitterParticle before = e->GetParticles()[0];
    const size_t count = e->GetParticles().size();
    for (int i = 0; i < 3; ++i)
    {
        Advance(0.25);
        UpdateAllEmitters();
    }
    EXPECT_EQ(e->GetParticles().size(), count);
    EXPECT_EQ(e->GetParticles()[0].energy, before.energy);
    EXPECT_EQ(e->GetParticles()[0].position, before.position);
    RenderNodeQueue queue;
    EXPECT_GE(WriteNode(*r, queue), 0);
    RenderNode& node = queue.GetNode(0);
    // The test runs the node's cleanup itself; the null then keeps it from being run again through
    // the node.
    node.cleanupFunction(queue, 0);
    node.cleanupFunction = nullptr;
}

TEST_F(OlderUpdateTest, EmitterStepQueuesItsRenderer)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    ParticleRenderer* r = Add<ParticleRenderer>(*e);
    EXPECT_FALSE(r->IsInScene());
    Advance(0.25);
    UpdateAllEmitters();
    EXPECT_TRUE(r->IsPending());
    // The step only leaves the renderer pending; this call moves it into the scene.
    Renderer::ProcessPendingRenderers(true);
    EXPECT_TRUE(r->IsInScene());
}

TEST_F(OlderUpdateTest, SceneLoadsReseedTheGenerators)
{
    for (int i = 0; i < 5; ++i)
    {
        // Moves all four generators on, so the matches below cannot come from the seeding in SetUp
        // alone.
        ParticleAnimator::Random().Next();
        EllipsoidParticleEmitter::Random().Next();
        MeshParticleEmitter::Random().Next();
        ParticleEmitter::Random().Next();
    }
    GetGlobalCallbacks().afterSceneLoad.Invoke();
    EXPECT_EQ(ParticleAnimator::Random().Next(), XorshiftRandom(2).Next());
    EXPECT_EQ(EllipsoidParticleEmitter::Random().Next(), XorshiftRandom(3).Next());
    EXPECT_EQ(MeshParticleEmitter::Random().Next(), XorshiftRandom(4).Next());
    EXPECT_EQ(ParticleEmitter::Random().Next(), XorshiftRandom(5).Next());
}
