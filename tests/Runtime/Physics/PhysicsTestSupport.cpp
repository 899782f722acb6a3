/*
 * Builds the world the physics tests run in and records the messages that physics sends to a
 * listener component. BeginPhysicsWorld registers the classes, installs the message callbacks and
 * fills the manager context; the fixture then adds a physics manager and loads it. During a step,
 * a message to a CollisionListener lands in one of the callbacks here, which stores its argument
 * on the listener for the test to read afterwards. EndPhysicsWorld takes everything down except
 * the job queue, which stays for the next test.
 */
#include "tests/Runtime/Physics/PhysicsTestSupport.h"

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
void OnVelocity(Object* receiver, int, MessageData& data)
{
    static_cast<CollisionListener*>(receiver)->velocities.push_back(*data.GetPointer<Vector3f>());
}

// The message record is a template argument because the callback is not told by name which message
// it serves. One body thus covers enter, exit and stay, and each instance stores its own name.
template <MessageRecord* Message> void OnTrigger(Object* receiver, int, MessageData& data)
{
    CollisionListener::Received r;
    r.message = Message->name;
    r.collider = data.GetPointer<Collider>();
    // Read while the message is being delivered, since the test looks at the listener only later,
    // when the value may have changed.
    r.destroyRestriction = GetDisableImmediateDestroy();
    static_cast<CollisionListener*>(receiver)->received.push_back(r);
}

template <MessageRecord* Message> void OnCollision(Object* receiver, int, MessageData& data)
{
    CollisionListener::Received r;
    r.message = Message->name;
    // The record is copied, so the test can read it after the sender's own is gone.
    r.collision = *data.GetPointer<Collision>();
    r.destroyRestriction = GetDisableImmediateDestroy();
    static_cast<CollisionListener*>(receiver)->received.push_back(r);
}

void OnControllerHit(Object* receiver, int, MessageData& data)
{
    CollisionListener::Received r;
    r.message = kOnControllerColliderHit.name;
    // The message word itself is the managed object's pointer, so it is taken as it stands and not
    // followed as in the other callbacks.
    r.managed = reinterpret_cast<void*>(data.data);
    static_cast<CollisionListener*>(receiver)->received.push_back(r);
}

void OnJointBreak(Object* receiver, int, MessageData& data)
{
    CollisionListener::Received r;
    r.message = kOnJointBreak.name;
    r.value = *data.GetPointer<float>();
    r.destroyRestriction = GetDisableImmediateDestroy();
    static_cast<CollisionListener*>(receiver)->received.push_back(r);
}

// The type named last in each registration has to agree with what the callback reads from the
// message data, because the callbacks cast without checking.
void AddListenerCallbacks(MessageHandler& handler)
{
    handler.RegisterMessageCallback(TypeOf<CollisionListener>(), kOnJointBreak, &OnJointBreak, TypeOf<float>());
    handler.RegisterMessageCallback(TypeOf<CollisionListener>(), kOnControllerColliderHit, &OnControllerHit,
                                    TypeOf<MonoObject>());
    const TypeRecord* self = TypeOf<CollisionListener>();
    handler.RegisterMessageCallback(self, kOnDidVelocityChange, &OnVelocity, TypeOf<Vector3f>());
    handler.RegisterMessageCallback(self, kOnTriggerEnter, &OnTrigger<&kOnTriggerEnter>, TypeOf<Collider>());
    handler.RegisterMessageCallback(self, kOnTriggerExit, &OnTrigger<&kOnTriggerExit>, TypeOf<Collider>());
    handler.RegisterMessageCallback(self, kOnTriggerStay, &OnTrigger<&kOnTriggerStay>, TypeOf<Collider>());
    handler.RegisterMessageCallback(self, kOnCollisionEnter, &OnCollision<&kOnCollisionEnter>, TypeOf<Collision>());
    handler.RegisterMessageCallback(self, kOnCollisionExit, &OnCollision<&kOnCollisionExit>, TypeOf<Collision>());
    handler.RegisterMessageCallback(self, kOnCollisionStay, &OnCollision<&kOnCollisionStay>, TypeOf<Collision>());
}
} // namespace

void BeginPhysicsWorld()
{
    // The queue is made once and shared by later worlds, as EndPhysicsWorld does not destroy it.
    if (GetJobQueue() == nullptr)
        CreateJobQueue();
    BeginTestObjectWorld();
    Transform::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    NamedObject::RegisterClass();
    RegisterPhysicsModuleClasses();
    RegisterObjectClass<CollisionListener, Zazav::Component>("CollisionListener", "", 4301, false);
    // Comes after all the class registrations, since the callbacks it installs look up
    // CollisionListener's type.
    FinishTestObjectWorld(&AddListenerCallbacks);
    ClearManagerContext();
    FillManagerContext();
}

void EndPhysicsWorld()
{
    // Hierarchies go first, then the objects left outside them, and the world itself ends last.
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    ClearManagerContext();
    EndTestObjectWorld();
}

void PhysicsTest::SetUp()
{
    BeginPhysicsWorld();
    m_Manager = NewTestObject<PhysicsManager>();
    // The manager is in its slot before AfterLoad runs, so code reached from there can already
    // find it through the context.
    SetManagerInSlot(kManagerPhysicsManager, m_Manager);
    m_Manager->AfterLoad(0);
}

void PhysicsTest::TearDown()
{
    EndPhysicsWorld();
}

GameObject* PhysicsTest::MakeBox(const char* name, const Vector3f& position, const Vector3f& size, bool dynamic,
                                 GameObject* parent)
{
    GameObject* go = MakeTestGameObject(name, parent);
    go->GetTransform()->SetPosition(position);
    if (dynamic)
    {
        // The body is added before the box, so the collider joins an object that already has its
        // rigid body.
        Rigidbody* body = NewTestObject<Rigidbody>();
        body->Reset();
        go->AddComponentInternal(body);
    }
    BoxCollider* box = NewTestObject<BoxCollider>();
    box->Reset();
    // Set after Reset, which would put the default size back.
    box->SetSize(size);
    go->AddComponentInternal(box);
    return go;
}

void PhysicsTest::Step(int count)
{
    for (int i = 0; i < count; ++i)
        m_Manager->SimulateFixedStep();
}
