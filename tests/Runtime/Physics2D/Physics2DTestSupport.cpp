/*
 * Sets up a 2D physics world for each test, takes it down afterwards and records the physics
 * messages that objects receive. SetUp registers the classes, creates the physics manager and then
 * installs the settings; TearDown destroys the objects before that manager. In between, tests
 * build objects with MakeObject, attach a Listener2D through Listen and advance the simulation
 * with Step. Messages reach the handlers registered in AddCallbacks, which append one entry each
 * to the listener's received list, in order of arrival.
 */
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The message is a template argument because the handler's signature has no room for it; each
// instantiation thus knows which name to record. The cast is valid because AddCallbacks registers
// the handler for Listener2D only.
template <MessageRecord* Message> void OnTrigger(Object* receiver, int, MessageData& data)
{
    Listener2D::Received r;
    r.message = Message->name;
    r.other = data.GetPointer<Collider2D>();
    // Read inside the callback, since the restriction in force during delivery is what tests want
    // to see.
    r.destroyRestriction = GetDisableImmediateDestroy();
    static_cast<Listener2D*>(receiver)->received.push_back(r);
}

template <MessageRecord* Message> void OnCollision(Object* receiver, int, MessageData& data)
{
    Listener2D::Received r;
    r.message = Message->name;
    // The collision is copied, not pointed to, so tests can read it after the callback has
    // returned.
    r.record = *data.GetPointer<Collision2D>();
    r.destroyRestriction = GetDisableImmediateDestroy();
    static_cast<Listener2D*>(receiver)->received.push_back(r);
}

void OnJointBreak(Object* receiver, int, MessageData& data)
{
    auto* listener = static_cast<Listener2D*>(receiver);
    Listener2D::Received r;
    r.message = kOnJointBreak2D.name;
    r.joint = data.GetPointer<Joint2D>();
    // Noted before the destroy attempt below, so it tells whether the joint was still attached to
    // its object when the message arrived.
    r.jointAlive = r.joint != nullptr && r.joint->GetGameObjectPtr() != nullptr;
    r.destroyRestriction = GetDisableImmediateDestroy();
    // On request, the listener tries to destroy the joint from within its own break message; a
    // false result is recorded as a refusal.
    if (listener->destroyJointInBreak && r.joint != nullptr)
        r.destroyRefused = !DestroyObjectChecked(r.joint, true);
    // The entry is stored by value, so it must be complete, including destroyRefused, before it is
    // added.
    listener->received.push_back(r);
}

// The last argument of each registration names the type that the handler reads from the message
// data; the two must agree.
void AddCallbacks(MessageHandler& handler)
{
    const TypeRecord* self = TypeOf<Listener2D>();
    handler.RegisterMessageCallback(self, kOnJointBreak2D, &OnJointBreak, TypeOf<Joint2D>());
    handler.RegisterMessageCallback(self, kOnTriggerEnter2D, &OnTrigger<&kOnTriggerEnter2D>, TypeOf<Collider2D>());
    handler.RegisterMessageCallback(self, kOnTriggerExit2D, &OnTrigger<&kOnTriggerExit2D>, TypeOf<Collider2D>());
    handler.RegisterMessageCallback(self, kOnTriggerStay2D, &OnTrigger<&kOnTriggerStay2D>, TypeOf<Collider2D>());
    handler.RegisterMessageCallback(self, kOnCollisionEnter2D, &OnCollision<&kOnCollisionEnter2D>,
                                    TypeOf<Collision2D>());
    handler.RegisterMessageCallback(self, kOnCollisionExit2D, &OnCollision<&kOnCollisionExit2D>,
                                    TypeOf<Collision2D>());
    handler.RegisterMessageCallback(self, kOnCollisionStay2D, &OnCollision<&kOnCollisionStay2D>,
                                    TypeOf<Collision2D>());
}
} // namespace

Rigidbody2D* BodyOf(Zazav::Component& c)
{
    return c.GetGameObject().QueryComponent<Rigidbody2D>();
}

// All classes are registered between the begin and finish calls. The manager context is cleared
// and refilled before the physics manager is created.
void BeginPhysics2DWorld()
{
    BeginTestObjectWorld();
    Transform::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    NamedObject::RegisterClass();
    RegisterPhysics2DModuleClasses();
    RegisterObjectClass<Listener2D, Zazav::Component>("Listener2D", "", 4302, false);
    FinishTestObjectWorld(&AddCallbacks);
    ClearManagerContext();
    FillManagerContext();
    CreatePhysics2DManager();
}

// Hierarchies go first, then the remaining objects, and the physics manager only after them, so
// that bodies and colliders are destroyed while it still exists.
void EndPhysics2DWorld()
{
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    ClearManagerContext();
    DestroyPhysics2DManager();
    EndTestObjectWorld();
}

void Physics2DTest::SetUp()
{
    BeginPhysics2DWorld();
    m_Settings = NewTestObject<Physics2DSettings>();
    m_Settings->Reset();
    // The settings are reset to their defaults and placed in their slot before AfterLoad runs on
    // them.
    SetManagerInSlot(kManagerPhysics2DSettings, m_Settings);
    m_Settings->AfterLoad(0);
    m_Manager = GetPhysics2DManager();
    // A failed assertion here makes the test framework skip the test body, though TearDown still
    // runs.
    ASSERT_NE(GetWorld2D(), nullptr);
    ASSERT_NE(m_Manager, nullptr);
}

void Physics2DTest::TearDown()
{
    EndPhysics2DWorld();
}

template <class C> C* Physics2DTest::NewCollider()
{
    C* c = NewTestObject<C>();
    c->Reset();
    return c;
}
// The template's body is visible only in this source file, so a collider type used by tests
// elsewhere needs its own instantiation here or linking fails.
template BoxCollider2D* Physics2DTest::NewCollider<BoxCollider2D>();
template CircleCollider2D* Physics2DTest::NewCollider<CircleCollider2D>();
template CapsuleCollider2D* Physics2DTest::NewCollider<CapsuleCollider2D>();
template EdgeCollider2D* Physics2DTest::NewCollider<EdgeCollider2D>();
template PolygonCollider2D* Physics2DTest::NewCollider<PolygonCollider2D>();

// A negative bodyType makes an object without a rigid body. The position and the body type are
// both set before the component is attached, so the body starts in the right place and as the
// right kind.
GameObject* Physics2DTest::MakeObject(const char* name, const Vector3f& position, int bodyType, GameObject* parent)
{
    GameObject* go = MakeTestGameObject(name, parent);
    go->GetTransform()->SetPosition(position);
    if (bodyType >= 0)
    {
        Rigidbody2D* rb = NewTestObject<Rigidbody2D>();
        rb->Reset();
        rb->m_BodyType = bodyType;
        go->AddComponentInternal(rb);
    }
    return go;
}

Listener2D* Physics2DTest::Listen(GameObject& go)
{
    Listener2D* l = NewTestObject<Listener2D>();
    go.AddComponentInternal(l);
    return l;
}

// Runs whole fixed updates one after another; a count of zero or less does nothing.
void Physics2DTest::Step(int count)
{
    for (int i = 0; i < count; ++i)
        m_Manager->FixedUpdate();
}
