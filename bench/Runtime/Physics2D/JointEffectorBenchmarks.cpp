// Joints and effectors in the 2D fixed step, against the library alone: a
// fixed step of 100 hinge chains (4 links each, HingeJoint2D components) and
// five effectors (area, point, buoyancy, surface, platform) each with bodies
// touching it, against b2World::Step on the same library joints and bodies
// with no engine around them. The engine run reports the allocations each
// step leaves live after warm-up, which must be 0.

#include <benchmark/benchmark.h>

#include <cstdint>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_world.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Together these give 400 links and, with five fields, 40 crates: 440 dynamic bodies in each
// world.
const int kChains = 100, kLinks = 4, kEffectorBodies = 8;

// Sums the live blocks of each registered allocator, and of the fallback allocator if there is
// one. It is a net figure: a step that allocates 5 blocks and frees 5 leaves it unchanged, while
// one that keeps 2 raises it by 2.
int64_t JointBenchLiveAllocations()
{
    MemoryManager& mm = GetMemoryManager();
    int64_t n = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        n += mm.GetAllocator(i)->GetNumberOfAllocations();
    if (mm.GetFallbackAllocator() != nullptr)
        n += mm.GetFallbackAllocator()->GetNumberOfAllocations();
    return n;
}

// Chain c hangs from (3c, 0); link k sits k+1 below it.
Vector2f LinkPosition(int chain, int link)
{
    return Vector2f(float(chain) * 3.0f, -float(link + 1));
}

// Builds the engine side of the comparison: the object world and managers first, then the chains,
// the fields and the crates. The library baseline repeats the same positions and sizes by hand, so
// a change to the layout here has to be made there as well.
class JointEffectorWorld
{
public:
    JointEffectorWorld()
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterPhysics2DModuleClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        FillManagerContext();
        // The manager and its settings are in place before the first body, collider or joint is
        // added.
        CreatePhysics2DManager();
        auto* settings = NewTestObject<Physics2DSettings>();
        settings->Reset();
        SetManagerInSlot(kManagerPhysics2DSettings, settings);
        settings->AfterLoad(0);
        for (int c = 0; c < kChains; ++c)
        {
            Rigidbody2D* previous = nullptr;
            for (int k = 0; k < kLinks; ++k)
            {
                const Vector2f p = LinkPosition(c, k);
                GameObject* go = Body("Link", p, Rigidbody2D::kDynamic);
                go->AddComponentInternal(Reset(NewTestObject<BoxCollider2D>()));
                auto* hinge = Reset(NewTestObject<HingeJoint2D>());
                // The anchor is the middle of the link's top edge, halfway to the body above: link
                // 1 at y = -2 hinges at -1.5, between itself and link 0 at -1.
                hinge->m_Anchor = Vector2f(0, 0.5f);
                // Link 0 has nothing above it and keeps the default connected body; the baseline
                // joins its first link to the ground body.
                if (previous != nullptr)
                    hinge->m_ConnectedRigidBody = PPtr<Rigidbody2D>(previous);
                go->AddComponentInternal(hinge);
                previous = go->QueryComponent<Rigidbody2D>();
            }
        }
        // Five fields far below the chains, each with bodies resting in or on it.
        Field<AreaEffector2D>(0, true)->m_ForceMagnitude = 9.81f;
        Field<PointEffector2D>(1, true)->m_ForceMagnitude = 0.0f;
        Field<BuoyancyEffector2D>(2, true);
        Field<SurfaceEffector2D>(3, false);
        Field<PlatformEffector2D>(4, false);
        // Crates sit 1.2 apart from -4 to 4.4 around their field's centre, inside its width of 12,
        // at y = -999. That is within the trigger boxes, which reach from -1003 to -997, and just
        // above the solid ones, whose top is at -999.75.
        for (int e = 0; e < 5; ++e)
            for (int i = 0; i < kEffectorBodies; ++i)
            {
                GameObject* go =
                    Body("Crate", Vector2f(float(e) * 30.0f + float(i) * 1.2f - 4.0f, -1000.0f + 1.0f), Rigidbody2D::kDynamic);
                go->AddComponentInternal(Reset(NewTestObject<BoxCollider2D>()));
            }
    }
    // The 2D manager goes only after the hierarchies and test objects that use it are destroyed
    // and the manager slots are cleared.
    ~JointEffectorWorld()
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        ClearManagerContext();
        DestroyPhysics2DManager();
        EndTestObjectWorld();
    }
    // Returns its argument, so an object can be created, reset and attached in one expression.
    template <class T> static T* Reset(T* object)
    {
        object->Reset();
        return object;
    }
    // Makes a GameObject with a Rigidbody2D but no collider; callers add their own. The type is
    // set after Reset, which would overwrite it, and before the component is attached.
    static GameObject* Body(const char* name, const Vector2f& p, int type)
    {
        GameObject* go = MakeTestGameObject(name);
        go->GetTransform()->SetPosition(Vector3f(p.x, p.y, 0));
        auto* rb = Reset(NewTestObject<Rigidbody2D>());
        rb->m_BodyType = type;
        go->AddComponentInternal(rb);
        return go;
    }
    // Makes a field without a rigidbody: a 12 by 6 trigger, or a solid plate 12 by 0.5. Fields are
    // 30 apart, leaving 18 free between neighbours, so crates start touching only their own. The
    // effector is returned already attached, and the caller may still tune it.
    template <class E> static E* Field(int index, bool trigger)
    {
        GameObject* go = MakeTestGameObject("Field");
        go->GetTransform()->SetPosition(Vector3f(float(index) * 30.0f, -1000.0f, 0));
        auto* box = Reset(NewTestObject<BoxCollider2D>());
        box->m_Size = trigger ? Vector2f(12, 6) : Vector2f(12, 0.5f);
        box->m_IsTrigger = trigger;
        box->m_UsedByEffector = true;
        go->AddComponentInternal(box);
        E* effector = Reset(NewTestObject<E>());
        go->AddComponentInternal(effector);
        return effector;
    }
};

void BM_FixedStep2DJointsAndEffectors(benchmark::State& state)
{
    JointEffectorWorld world;
    Physics2DManager* manager = GetPhysics2DManager();
    // Sixty untimed steps let contacts form and buffers grow, so the loop below sees the steady
    // state.
    for (int i = 0; i < 60; ++i)
        manager->FixedUpdate();
    int64_t kept = 0, steps = 0;
    for (auto _ : state)
    {
        const int64_t before = JointBenchLiveAllocations();
        manager->FixedUpdate();
        // The difference is signed, so a step that releases older blocks counts as negative.
        kept += JointBenchLiveAllocations() - before;
        ++steps;
    }
    state.counters["allocs_kept_per_step"] = double(kept) / double(steps);
    // Shows in the report whether all five effectors were registered with the manager.
    state.counters["effectors"] = double(manager->EffectorCount());
}
BENCHMARK(BM_FixedStep2DJointsAndEffectors)->Unit(benchmark::kMicrosecond);

// The same chains and crates as library objects only (the fields as static
// sensors and boxes, no effect), stepped by the library.
void BM_LibraryStepJointsBaseline(benchmark::State& state)
{
    b2World world(b2Vec2(0, -9.81f));
    b2BodyDef groundDef;
    // A static body without a fixture, which serves only as the fixed end of each chain's first
    // joint.
    b2Body* ground = world.CreateBody(&groundDef);
    b2PolygonShape box;
    // SetAsBox takes half extents, so this is a 1 by 1 box, and at density 1 its mass is 1.
    // CreateFixture clones the shape, so links and crates can share this one.
    box.SetAsBox(0.5f, 0.5f);
    for (int c = 0; c < kChains; ++c)
    {
        b2Body* previous = ground;
        for (int k = 0; k < kLinks; ++k)
        {
            const Vector2f p = LinkPosition(c, k);
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(p.x, p.y);
            b2Body* body = world.CreateBody(&def);
            body->CreateFixture(&box, 1.0f);
            b2RevoluteJointDef joint;
            // Initialize takes the anchor in world space and derives each body's local anchor from
            // it, so both bodies must already be in place. For link 1 of chain 0 the point is (0,
            // -1.5), the same hinge as in the engine scene.
            joint.Initialize(body, previous, body->GetWorldPoint(b2Vec2(0, 0.5f)));
            world.CreateJoint(&joint);
            previous = body;
        }
    }
    for (int e = 0; e < 5; ++e)
    {
        b2BodyDef def;
        def.position.Set(float(e) * 30.0f, -1000.0f);
        b2Body* field = world.CreateBody(&def);
        b2PolygonShape shape;
        // The first three fields are sensors, in the same order as the engine's trigger fields;
        // their half extents of 6 by 3 and 6 by 0.25 match the full sizes of 12 by 6 and 12 by
        // 0.5.
        const bool trigger = e < 3;
        shape.SetAsBox(6.0f, trigger ? 3.0f : 0.25f);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.isSensor = trigger;
        field->CreateFixture(&fixture);
        for (int i = 0; i < kEffectorBodies; ++i)
        {
            b2BodyDef crate;
            crate.type = b2_dynamicBody;
            crate.position.Set(float(e) * 30.0f + float(i) * 1.2f - 4.0f, -999.0f);
            world.CreateBody(&crate)->CreateFixture(&box, 1.0f);
        }
    }
    // The same 60 warm-up steps as the engine run, so timing starts from the same simulated
    // moment.
    for (int i = 0; i < 60; ++i)
        world.Step(0.02f, 8, 3);
    for (auto _ : state)
        world.Step(0.02f, 8, 3);
}
BENCHMARK(BM_LibraryStepJointsBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
