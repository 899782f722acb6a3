#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/Runtime/ParticleSystem/Legacy/OlderParticleTestWorld.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"

namespace
{
// Loads `autodestruct` on (the only way it arms), keeping the rest.
struct StoredAutodestruct
{
    template <class TF> void Transfer(TF& t)
    {
        bool on = true;
        t.Transfer(on, "autodestruct");
    }
};

void ArmAutodestruct(ParticleAnimator& animator)
{
    StoredAutodestruct stored;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(stored, "ParticleAnimator");
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    BuildTypeTreeOf(stored, "ParticleAnimator", tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    animator.VirtualRedirectTransfer(transfer);
}

std::vector<Object*>& Destroyed()
{
    static std::vector<Object*> destroyed;
    return destroyed;
}

class OlderAnimatorTest : public OlderParticleTest
{
protected:
    void SetUp() override
    {
        OlderParticleTest::SetUp();
        Destroyed().clear();
        CreateDelayedCallManager();
        SetDelayedDestroyFunction([](Object* o) { Destroyed().push_back(o); });
    }
    void TearDown() override
    {
        SetDelayedDestroyFunction(nullptr);
        DestroyDelayedCallManager();
        OlderParticleTest::TearDown();
    }
    // An emitter that does not emit, holding the given particles, with an
    // animator beside it.
    ParticleAnimator* Animated(std::vector<EmitterParticle> particles, EllipsoidParticleEmitter** emitter = nullptr)
    {
        EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
        e->m_Emit = false;
        for (const EmitterParticle& p : particles)
            e->GetParticles().push_back(p);
        if (emitter != nullptr)
            *emitter = e;
        return Add<ParticleAnimator>(*e);
    }
};
} // namespace

TEST_F(OlderAnimatorTest, ColourRunsThroughTheKeysFromBirthToDeath)
{
    struct Case
    {
        float energyBefore, dt;
        ColorRGBA32 expected;
    } cases[] = {
        // A new particle's first step (energy start + dt + 0.001): key 0.
        {2.0f + 0.25f + 0.001f, 0.25f, ColorRGBA32(10, 10, 10, 10)},
        // 1.25 of 2 left: t = 2.5, halfway from key 2 to key 1.
        {2.25f, 1.0f, ColorRGBA32(100, 50, 25, 127)},
        // About 1.001 left: key 2 moved 1/256 toward key 1.
        {2.001f, 1.0f, ColorRGBA32(0, 0, 0, 0)},
        // 0.0625 of 2 left: t = 0.125, f = 32 from key 4 toward key 3.
        {0.125f + 0.0625f, 0.125f, ColorRGBA32(223, 223, 223, 223)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.energyBefore);
        EmitterParticle p = Particle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 2.0f);
        p.energy = c.energyBefore;
        EllipsoidParticleEmitter* e = nullptr;
        ParticleAnimator* a = Animated({p}, &e);
        a->colorAnimation[0] = ColorRGBA32(10, 10, 10, 10);
        a->colorAnimation[1] = ColorRGBA32(200, 100, 50, 254);
        a->colorAnimation[2] = ColorRGBA32(0, 0, 0, 0);
        a->colorAnimation[3] = ColorRGBA32(0, 0, 0, 0);
        a->colorAnimation[4] = ColorRGBA32(255, 255, 255, 255);
        a->StepParticles(e->GetParticles(), e->GetSharedState(), c.dt);
        ASSERT_EQ(e->GetParticles().size(), 1u);
        const ColorRGBA32 got = e->GetParticles()[0].color;
        EXPECT_EQ(got, c.expected) << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
    }
    // The packed form moves each channel by f/256 of the difference.
    EXPECT_EQ(LerpPackedColor(ColorRGBA32(0, 0, 0, 0).GetUInt32(), ColorRGBA32(255, 255, 255, 255).GetUInt32(), 128),
              ColorRGBA32(127, 127, 127, 127).GetUInt32());
}

TEST_F(OlderAnimatorTest, EnergyAtZeroDiesAndTheMovedParticleIsAgedToo)
{
    EllipsoidParticleEmitter* e = nullptr;
    ParticleAnimator* a = Animated({Particle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.5f),
                                    Particle(Vector3f(1, 0, 0), Vector3f(0, 0, 0), 0.75f),
                                    Particle(Vector3f(2, 0, 0), Vector3f(0, 0, 0), 0.5f)},
                                   &e);
    a->StepParticles(e->GetParticles(), e->GetSharedState(), 0.5f);
    ASSERT_EQ(e->GetParticles().size(), 1u);
    EXPECT_FLOAT_EQ(e->GetParticles()[0].energy, 0.25f);
    EXPECT_EQ(e->GetSharedState().boundsMin, Vector3f(1, 0, 0));
}

TEST_F(OlderAnimatorTest, ForcesDampingTurnAndGrowth)
{
    EllipsoidParticleEmitter* e = nullptr;
    ParticleAnimator* a = Animated({Particle(Vector3f(0, 0, 0), Vector3f(2, 0, 0), 10.0f)}, &e);
    a->damping = 0.25f;
    a->force = Vector3f(0, -4, 0);
    a->sizeGrow = -0.5f;
    e->GetSharedState().maxParticleSize = 1.0f;
    a->StepParticles(e->GetParticles(), e->GetSharedState(), 0.5f);
    a->StepParticles(e->GetParticles(), e->GetSharedState(), 0.5f);
    const EmitterParticle& p = e->GetParticles()[0];
    // v.x: 2 → 1 → 0.5 (0.25^0.5 per half second); v.y: −2 → −3.
    EXPECT_FLOAT_EQ(p.velocity.x, 0.5f);
    EXPECT_FLOAT_EQ(p.velocity.y, -3.0f);
    EXPECT_FLOAT_EQ(p.position.x, 0.75f);
    EXPECT_FLOAT_EQ(p.position.y, -2.5f);
    EXPECT_NEAR(p.size, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(e->GetSharedState().grownMaxParticleSize, 1.0f);

    // A turn about y by the axis' length: v += (A dt) × v.
    EllipsoidParticleEmitter* t = nullptr;
    ParticleAnimator* spin = Animated({Particle(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 10.0f)}, &t);
    spin->worldRotationAxis = Vector3f(0, 2, 0);
    spin->StepParticles(t->GetParticles(), t->GetSharedState(), 0.25f);
    EXPECT_NEAR(t->GetParticles()[0].velocity.z, -0.5f, 1e-6f);
    EXPECT_NEAR(t->GetParticles()[0].velocity.x, 1.0f, 1e-6f);

    // Frozen: nothing ages or moves, the bounds stay.
    EllipsoidParticleEmitter* f = nullptr;
    ParticleAnimator* frozen = Animated({Particle(Vector3f(3, 0, 0), Vector3f(1, 0, 0), 1.0f)}, &f);
    frozen->stopSimulation = true;
    f->GetSharedState().GrowBounds(Vector3f(9, 9, 9));
    for (int i = 0; i < 5; ++i)
        frozen->StepParticles(f->GetParticles(), f->GetSharedState(), 0.5f);
    EXPECT_FLOAT_EQ(f->GetParticles()[0].energy, 1.0f);
    EXPECT_EQ(f->GetParticles()[0].position, Vector3f(3, 0, 0));
    EXPECT_EQ(f->GetSharedState().boundsMax, Vector3f(9, 9, 9));
}

TEST_F(OlderAnimatorTest, LoadedDampingIsClampedAndAutodestructSurvivesReload)
{
    ParticleAnimator* a = NewTestObject<ParticleAnimator>();
    a->damping = 1.5f;
    ArmAutodestruct(*a);
    ASSERT_EQ(a->GetAutodestructState(), 1);
    a->colorAnimation[3] = ColorRGBA32(1, 2, 3, 4);
    ExpectObjectRoundTrips<ParticleAnimator>(*a,
                                             [](ParticleAnimator& copy, RoundTripReader)
                                             {
                                                 EXPECT_FLOAT_EQ(copy.damping, 1.0f);
                                                 EXPECT_EQ(copy.GetAutodestructState(), 1);
                                                 EXPECT_EQ(copy.colorAnimation[3], ColorRGBA32(1, 2, 3, 4));
                                             });
    a->damping = -2.0f;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*a, bytes, 0);
    ReadObjectFromBuffer(*a, bytes, 0);
    EXPECT_FLOAT_EQ(a->damping, 0.0f);
}

TEST_F(OlderAnimatorTest, AutodestructingOneShotDiesAfterItsLastParticleWithoutASecondBurst)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    e->m_OneShot = true;
    e->minEmission = e->maxEmission = 5;
    e->minEnergy = e->maxEnergy = 0.3f;
    ParticleAnimator* a = Add<ParticleAnimator>(*e);
    ArmAutodestruct(*a);
    ASSERT_EQ(a->GetAutodestructState(), 1);

    Advance(0.25);
    e->StepFrame(0.25f);
    EXPECT_EQ(e->GetParticles().size(), 5u);
    EXPECT_EQ(a->GetAutodestructState(), 2);
    Advance(0.25);
    e->StepFrame(0.25f);
    EXPECT_EQ(e->GetParticles().size(), 5u);
    Advance(0.25);
    e->StepFrame(0.25f);
    EXPECT_TRUE(e->GetParticles().empty());
    RunDelayedCallPass(0xFF);
    EXPECT_TRUE(Destroyed().empty());
    // The next frame emits no burst and schedules the destruction.
    Advance(0.25);
    e->StepFrame(0.25f);
    EXPECT_TRUE(e->GetParticles().empty());
    RunDelayedCallPass(0xFF);
    ASSERT_EQ(Destroyed().size(), 1u);
    EXPECT_EQ(Destroyed()[0], e->GetGameObjectPtr());
}

TEST_F(OlderAnimatorTest, AutodestructAfterEmissionStopsBeforeAnyParticle)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    e->minEmission = e->maxEmission = 0;
    ParticleAnimator* a = Add<ParticleAnimator>(*e);
    ArmAutodestruct(*a);
    e->StepFrame(0.25f);
    RunDelayedCallPass(0xFF);
    EXPECT_TRUE(Destroyed().empty());
    e->m_Emit = false;
    e->StepFrame(0.25f);
    RunDelayedCallPass(0xFF);
    EXPECT_EQ(Destroyed().size(), 1u);
}

// ---- world collider ----

namespace
{
class OlderColliderTest : public OlderParticleTest
{
protected:
    // An emitter holding one particle, moved by this frame as the animator
    // would have, with a collider beside it.
    WorldParticleCollider* Colliding(const EmitterParticle& p, EllipsoidParticleEmitter** emitter)
    {
        EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
        e->m_Emit = false;
        e->GetParticles().push_back(p);
        *emitter = e;
        WorldParticleCollider* c = Add<WorldParticleCollider>(*e);
        c->Reset();
        return c;
    }
};

// Writes a stored BitField of version 1 and reads it back as a collider's.
struct StoredBitField
{
    uint32_t bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(bits, "m_Bits");
    }
};
struct StoredCollider
{
    StoredBitField mask{0};
    template <class TF> void Transfer(TF& t)
    {
        PPtr<GameObject> owner;
        t.Transfer(owner, "m_GameObject");
        float f = 0.5f;
        t.Transfer(f, "m_BounceFactor");
        t.Transfer(f, "m_CollisionEnergyLoss");
        t.Transfer(mask, "m_CollidesWith");
    }
};
} // namespace

TEST_F(OlderColliderTest, BouncesKillsAndMasks)
{
    struct Case
    {
        const char* name;
        float speed, bounce, minKill, energyLoss;
        uint32_t mask;
        bool survives;
        float speedAfter;
    } cases[] = {
        {"bounce", 10, 0.5f, 0, 0, 0xFFFFFFFFu, true, 5},
        {"slower than the kill speed", 5.8f, 0.5f, 3, 0, 0xFFFFFFFFu, false, 0},
        {"energy loss above the energy", 10, 0.5f, 0, 5, 0xFFFFFFFFu, false, 0},
        {"no layers", 10, 0.5f, 0, 0, 0u, true, -10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // After this frame's move the particle sits just above the floor.
        EllipsoidParticleEmitter* e = nullptr;
        WorldParticleCollider* collider =
            Colliding(Particle(Vector3f(0, 0.05f, 0), Vector3f(0, -c.speed, 0), 4.0f, 0.2f), &e);
        collider->m_BounceFactor = c.bounce;
        collider->m_MinKillVelocity = c.minKill;
        collider->m_CollisionEnergyLoss = c.energyLoss;
        collider->m_CollidesWith.m_Bits = c.mask;
        collider->CollideParticles(e->GetParticles(), e->GetSharedState(), 0.1f);
        ASSERT_EQ(e->GetParticles().size(), c.survives ? 1u : 0u);
        if (!c.survives)
            continue;
        const EmitterParticle& p = e->GetParticles()[0];
        EXPECT_NEAR(p.velocity.y, c.speedAfter, 1e-5f);
        if (c.mask != 0)
        {
            EXPECT_NEAR(p.position.y, 0.51f * 0.2f, 1e-6f);
            EXPECT_NEAR(e->GetSharedState().boundsMin.y, 0.51f * 0.2f, 1e-6f);
        }
    }
}

TEST_F(OlderColliderTest, RestingParticlesAreNotCastAndNoInterfaceMeansNoCollision)
{
    EllipsoidParticleEmitter* e = nullptr;
    WorldParticleCollider* collider = Colliding(Particle(Vector3f(0, 0.05f, 0), Vector3f(0, 0, 0), 4.0f), &e);
    collider->CollideParticles(e->GetParticles(), e->GetSharedState(), 0.1f);
    EXPECT_EQ(raycast.casts, 0);
    e->GetParticles()[0].velocity = Vector3f(0, -10, 0);
    SetIRaycast(nullptr);
    collider->CollideParticles(e->GetParticles(), e->GetSharedState(), 0.1f);
    EXPECT_FLOAT_EQ(e->GetParticles()[0].velocity.y, -10.0f);
}

TEST_F(OlderColliderTest, LocalSpaceBounceIsStoredInTheEmitterSpace)
{
    EllipsoidParticleEmitter* e = nullptr;
    // The emitter is turned upside down and raised: local +y is world −y.
    WorldParticleCollider* collider = Colliding(Particle(Vector3f(0, 1.95f, 0), Vector3f(0, 10, 0), 4.0f, 0.2f), &e);
    e->simulateInWorldSpace = false;
    e->GetSharedState().simulateInWorldSpace = 0;
    Transform* t = e->GetGameObject().GetTransform();
    t->SetPosition(Vector3f(0, 2, 0));
    t->SetRotation(Quaternionf(1, 0, 0, 0));
    collider->CollideParticles(e->GetParticles(), e->GetSharedState(), 0.1f);
    const EmitterParticle& p = e->GetParticles()[0];
    EXPECT_NEAR(p.velocity.y, -5.0f, 1e-4f);
    EXPECT_NEAR(p.position.y, 2.0f - 0.51f * 0.2f, 1e-4f);
}

TEST_F(OlderColliderTest, VersionOneLayerMaskWidensBitFive)
{
    struct Case
    {
        uint32_t stored, expected;
    } cases[] = {{0x20u, 0xFFFF0020u}, {0x10u, 0x10u}};
    for (const Case& c : cases)
    {
        WorldParticleCollider* collider = NewTestObject<WorldParticleCollider>();
        StoredCollider old;
        old.mask.bits = c.stored;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        writer.TransferRoot(old, "WorldParticleCollider");
        writer.GetCachedWriter().CompleteWriting();
        TypeTree tree;
        BuildTypeTreeOf(old, "WorldParticleCollider", tree, 0);
        MemoryCacheReader source(bytes);
        ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
        collider->VirtualRedirectTransfer(transfer);
        EXPECT_EQ(collider->m_CollidesWith.m_Bits, c.expected);
    }
    // Current data keeps the word as it is.
    WorldParticleCollider* current = NewTestObject<WorldParticleCollider>();
    current->m_CollidesWith.m_Bits = 0x20u;
    ExpectObjectRoundTrips<WorldParticleCollider>(*current, [](WorldParticleCollider& copy, RoundTripReader)
                                                  { EXPECT_EQ(copy.m_CollidesWith.m_Bits, 0x20u); });
}

namespace
{
struct CollisionMessage
{
    GameObject* receiver;
    GameObject* other;
};
std::vector<CollisionMessage>& Messages()
{
    static std::vector<CollisionMessage> messages;
    return messages;
}
GameObject* g_DestroyInMessage = nullptr;

void RecordCollision(Object* receiver, int, MessageData& data)
{
    Messages().push_back({static_cast<Transform*>(receiver)->GetGameObjectPtr(), data.GetPointer<GameObject>()});
    // A script destroying the emitter at once while its particles are walked.
    if (g_DestroyInMessage != nullptr)
    {
        EXPECT_FALSE(DestroyObjectChecked(g_DestroyInMessage, false));
    }
}
} // namespace

TEST_F(OlderColliderTest, CollisionMessagesGoToThisObjectThenTheHitOneUnderTheDestroyGuard)
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Transform>(), kOnParticleCollision, &RecordCollision, TypeOf<GameObject>());
    handler.ResolveCallbacks();
    Messages().clear();
    GameObject* floor = MakeTestGameObject("Floor");
    raycast.floor = floor;
    EllipsoidParticleEmitter* e = nullptr;
    WorldParticleCollider* collider = Colliding(Particle(Vector3f(0, 0.05f, 0), Vector3f(0, -10, 0), 4.0f, 0.2f), &e);
    e->GetParticles().push_back(Particle(Vector3f(1, 0.05f, 0), Vector3f(0, -10, 0), 4.0f, 0.2f));
    collider->m_SendCollisionMessage = true;
    g_DestroyInMessage = e->GetGameObjectPtr();
    {
        LogCapture log;
        collider->CollideParticles(e->GetParticles(), e->GetSharedState(), 0.1f);
        EXPECT_TRUE(log.Contains("not permitted"));
    }
    g_DestroyInMessage = nullptr;
    ASSERT_EQ(Messages().size(), 4u);
    EXPECT_EQ(Messages()[0].receiver, e->GetGameObjectPtr());
    EXPECT_EQ(Messages()[0].other, floor);
    EXPECT_EQ(Messages()[1].receiver, floor);
    EXPECT_EQ(Messages()[1].other, e->GetGameObjectPtr());
    EXPECT_EQ(e->GetParticles().size(), 2u);
    EXPECT_EQ(GetDisableImmediateDestroy(), 0);
}
