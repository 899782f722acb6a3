/*
 * Keeps one Box2D joint in step with the component that describes it, and holds the anchor logic
 * shared by the anchored kinds. Loading, enabling and anchor edits go through RecreateJoint, which
 * releases the old library joint and calls the kind's CreateJoint, whose definition is completed
 * by CreateLibraryJoint. Disabling, deactivation and destruction end in ReleaseJoint. m_Joint is
 * the shared state: it is non-null while a library joint is held, and it blocks a second creation.
 * Joints with a finite threshold are linked into the manager's breakable list, which the break
 * test walks to send a message and destroy the component.
 */
#include "Runtime/Physics2D/Joints/Joint2D.h"

// Sections: helpers; Joint2D life and transfer; creation and release; the
// break test; AnchoredJoint2D; registration.

#include <cmath>
#include <limits>

#include <box2d/b2_body.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_world.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

// ---- helpers ----
namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Falls back to (1, 1) when there is no transform to read, so scaling an anchor by the result, or
// dividing by it, leaves the anchor unchanged.
Vector2f ScaleOf(const Zazav::Component* c)
{
    if (c == nullptr || c->GetGameObjectPtr() == nullptr || c->GetGameObject().GetTransform() == nullptr)
        return Vector2f(1, 1);
    const Vector3f s = c->GetGameObject().GetTransform()->GetWorldScaleLossy();
    return Vector2f(s.x, s.y);
}
} // namespace

// ---- Joint2D life and transfer ----
Joint2D::Joint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_BreakForce(kInfinity), m_BreakTorque(kInfinity)
{
    breakLink.owner = this;
}

Joint2D::~Joint2D()
{
    // The link sits inside this object, so it has to leave the breakable list before the memory
    // goes.
    breakLink.Unlink();
}

template <class TransferFunction> void Joint2D::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(4);
    // Kinds without a connected body, such as TargetJoint2D, pass flag 1 for the two connection
    // fields. The fields still go through the transfer in the same order.
    const int flag = UsesConnectedBody() ? 0 : 1;
    transfer.Transfer(m_EnableCollision, "m_EnableCollision", flag);
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody", flag);
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}

IMPLEMENT_OBJECT_SERIALIZE(Joint2D)
// The kinds in the other files transfer through the base.
template void Joint2D::Transfer(StreamWriteTransfer&);
template void Joint2D::Transfer(StreamReadTransfer&);
template void Joint2D::Transfer(RemapReferencesTransfer&);
template void Joint2D::Transfer(TypeTreeBuildTransfer&);
template void Joint2D::Transfer(SwappedStreamReadTransfer&);
template void Joint2D::Transfer(ConvertingReadTransfer&);

// Changes fields only; a live library joint keeps its old settings until it is re-created.
// Clearing the remembered id makes a later AfterLoad treat a non-zero connected id as a change.
void Joint2D::Reset()
{
    Behaviour::Reset();
    m_EnableCollision = false;
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_BreakForce = kInfinity;
    m_BreakTorque = kInfinity;
    m_RememberedConnected = 0;
}

// Infinity passes both tests and keeps its meaning of unbreakable. A threshold of -5 becomes 0,
// and then any reaction above zero breaks the joint.
void Joint2D::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // NaN thresholds would never compare: they become 0 with the negatives.
    if (!(m_BreakForce >= 0.0f))
        m_BreakForce = 0.0f;
    if (!(m_BreakTorque >= 0.0f))
        m_BreakTorque = 0.0f;
}

void Joint2D::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    const int32_t current = m_ConnectedRigidBody.GetInstanceID();
    // A non-zero mode without bit 0x4 only records the connected id and builds nothing; mode 1
    // stops here, while modes 0 and 4 go on to re-create the joint.
    if (mode != 0 && (mode & 0x4) == 0)
    {
        m_RememberedConnected = current;
        return;
    }
    // A saved reference angle describes one pair of bodies. It is discarded only when the
    // connected id differs from the remembered one, so reloading with the same body keeps the rest
    // angle.
    const bool changed = current != m_RememberedConnected;
    RecreateJoint(changed);
    m_RememberedConnected = current;
    // Only mode 0 refreshes contacts, and it does so after the re-creation, when the new joint
    // with its m_EnableCollision setting is in place.
    if (mode == 0)
    {
        if (Rigidbody2D* own = GetOwnRigidbody())
            own->RefreshContacts();
        if (Rigidbody2D* connected = GetConnectedRigidbody())
            connected->RefreshContacts();
    }
}

void Joint2D::Deactivate(int operation)
{
    // Operations 1 and 2 drop the saved reference angle; any other operation keeps it for the next
    // creation.
    ReleaseJoint(operation == 1 || operation == 2);
    Behaviour::Deactivate(operation);
}

void Joint2D::CleanupOnDestroy()
{
    // A destroy that skipped the deactivation still frees the library joint.
    ReleaseJoint(true);
    breakLink.Unlink();
    Behaviour::CleanupOnDestroy();
}

void Joint2D::AddToManager()
{
    RecreateJoint(false);
}

// Passes false so that disabling and enabling again restores the same reference angle instead of
// measuring a new one from the current pose.
void Joint2D::RemoveFromManager()
{
    ReleaseJoint(false);
}

// ---- creation and release ----
bool Joint2D::IsObjectActive() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
}

// An unresolved reference counts as usable, because GetConnectedBody then supplies the ground
// body. Only a resolved body whose game object is missing or inactive gives false.
bool Joint2D::ConnectedBodyUsable() const
{
    if (!UsesConnectedBody())
        return true;
    Rigidbody2D* connected = GetConnectedRigidbody();
    return connected == nullptr || (connected->GetGameObjectPtr() != nullptr && connected->GetGameObject().IsActive());
}

void Joint2D::RecreateJoint(bool discardReferenceAngle)
{
    ReleaseJoint(discardReferenceAngle);
    if (IsObjectActive() && GetEnabled())
        CreateJoint();
}

// The base ignores the argument; it matters to overrides that keep a reference angle. Calling this
// again without a joint does nothing.
void Joint2D::ReleaseJoint(bool)
{
    if (m_Joint == nullptr)
        return;
    b2World* world = GetWorld2D();
    // Box2D does not allow joints to be destroyed while the world is locked in a step. The pointer
    // is kept in that case, so CreateLibraryJoint will not build a second joint beside the first.
    if (world == nullptr || IsWorld2DLocked())
        return;
    world->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

Rigidbody2D* Joint2D::GetOwnRigidbody() const
{
    return GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Rigidbody2D>() : nullptr;
}

Rigidbody2D* Joint2D::GetConnectedRigidbody() const
{
    Object* o = PPtr<Object>::Dereference(m_ConnectedRigidBody.GetInstanceID());
    // A reference to anything but a Rigidbody2D (damaged data) is none.
    return o != nullptr && o->Is<Rigidbody2D>() ? static_cast<Rigidbody2D*>(o) : nullptr;
}

b2Body* Joint2D::GetOwnBody()
{
    Rigidbody2D* rb = GetOwnRigidbody();
    if (rb == nullptr)
        return nullptr;
    // The body is requested before it is read, so joint creation does not depend on the
    // Rigidbody2D having built it earlier.
    rb->CreateBody();
    return rb->GetBody();
}

b2Body* Joint2D::GetConnectedBody()
{
    if (Rigidbody2D* rb = GetConnectedRigidbody())
    {
        rb->CreateBody();
        if (rb->GetBody() != nullptr)
            return rb->GetBody();
    }
    return GetGroundBody2D();
}

// Fills the fields common to all kinds, so a kind sets only its own part of the definition. Each
// early return leaves m_Joint as it was.
void Joint2D::CreateLibraryJoint(b2JointDef& definition)
{
    b2World* world = GetWorld2D();
    if (!IsObjectActive() || world == nullptr || IsWorld2DLocked() || m_Joint != nullptr)
        return;
    b2Body* a = GetOwnBody();
    b2Body* b = GetConnectedBody();
    // Without a Rigidbody2D of its own (the component rule was bypassed) the
    // joint creates nothing.
    if (a == nullptr || b == nullptr)
        return;
    // Box2D requires two different bodies. This case arises when the connected reference names the
    // joint's own Rigidbody2D.
    if (a == b)
    {
        LogFormatted(kLogWarning, GetInstanceID(), "Cannot create 2D joint on '%s' as it connects to itself.\n",
                     GetGameObject().GetName());
        return;
    }
    definition.bodyA = SwapsBodies() ? b : a;
    definition.bodyB = SwapsBodies() ? a : b;
    definition.collideConnected = m_EnableCollision;
    // ForEachJoint2D reads this pointer back to get from a library joint to its component.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_Joint = world->CreateJoint(&definition);
    // Creating a joint does not wake its bodies in Box2D, so a sleeping pair would ignore the new
    // constraint until something else woke it.
    WakeBody2D(*a);
    WakeBody2D(*b);
    UpdateBreakRegistration();
}

// Unlinks first, so repeated calls never leave a stale or double entry. With both thresholds
// infinite the joint stays out of the list and costs the break test nothing.
void Joint2D::UpdateBreakRegistration()
{
    Physics2DManager* manager = GetPhysics2DManager();
    breakLink.Unlink();
    if (manager != nullptr && (m_BreakForce != kInfinity || m_BreakTorque != kInfinity))
        manager->AddBreakableJoint(*this);
}

// ---- the break test ----
void Joint2D::GetReaction(float dt, float& force, float& torque) const
{
    force = torque = 0.0f;
    if (dt < 0.0001f || m_Joint == nullptr)
        return;
    // Box2D stores impulses and multiplies them by the inverse step: an impulse of 2 over a step
    // of 0.02 gives 2 * 50 = 100. The check above keeps a zero step from dividing.
    const float inv = 1.0f / dt;
    force = m_Joint->GetReactionForce(inv).Length();
    torque = m_Joint->GetReactionTorque(inv);
}

bool Joint2D::ExceedsThresholds(float force, float torque) const
{
    if (m_BreakForce != kInfinity && force > m_BreakForce)
        return true;
    // Signed on purpose: a large negative torque never breaks a joint.
    return m_BreakTorque != kInfinity && torque > m_BreakTorque;
}

void RunJoint2DBreakTest(Physics2DList<Joint2D>& breakable, float dt)
{
    breakable.ForEach([dt](Joint2D& joint) {
        float force, torque;
        joint.GetReaction(dt, force, torque);
        if (!joint.ExceedsThresholds(force, torque))
            return;
        // The id is taken before the message because a handler may destroy the joint, after which
        // the reference must not be used.
        const int32_t id = joint.GetInstanceID();
        // Immediate destruction is switched off while handlers run, since the message carries the
        // raw joint pointer. The previous setting is put back afterwards.
        const int restriction = SetDisableImmediateDestroy(1);
        if (GameObject* go = joint.GetGameObjectPtr())
        {
            MessageData data(TypeOf<Joint2D>(), reinterpret_cast<intptr_t>(&joint));
            go->SendMessageAny(kOnJointBreak2D, data);
        }
        SetDisableImmediateDestroy(restriction);
        // Looks the joint up again by id, so one that is gone or has lost its game object is not
        // destroyed a second time.
        Object* live = DereferenceInstanceID(id);
        if (live != nullptr && live->Is<Joint2D>() && static_cast<Joint2D*>(live)->GetGameObjectPtr() != nullptr)
        {
            const int allowed = SetDisableImmediateDestroy(0);
            DestroyObjectChecked(live, true);
            SetDisableImmediateDestroy(allowed);
        }
    });
}

void ForEachJoint2D(b2Body& body, void (*visit)(Joint2D&, void*), void* context)
{
    // The visit may re-create the joint: the next edge is read first.
    for (b2JointEdge* edge = body.GetJointList(); edge != nullptr;)
    {
        b2JointEdge* next = edge->next;
        // Library joints with a zero user pointer are skipped, as no Joint2D made them.
        if (auto* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            visit(*joint, context);
        edge = next;
    }
}

float GetLibraryReferenceAngle(b2Joint* joint)
{
    // The type must be checked before the downcast. Kinds without a reference angle report 0.
    switch (joint->GetType())
    {
    case e_revoluteJoint:
        return static_cast<b2RevoluteJoint*>(joint)->GetReferenceAngle();
    case e_prismaticJoint:
        return static_cast<b2PrismaticJoint*>(joint)->GetReferenceAngle();
    case e_weldJoint:
        return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
    default:
        return 0.0f;
    }
}

// ---- AnchoredJoint2D ----
template <class TransferFunction> void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Joint2D::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    // Data stored at version 3 or lower gets the automatic anchor turned off, so ComputeAnchors
    // uses its stored m_ConnectedAnchor instead of overwriting it. Only the converting transfer
    // compiles this check.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(3))
            m_AutoConfigureConnectedAnchor = false;
}

IMPLEMENT_OBJECT_SERIALIZE(AnchoredJoint2D)
template void AnchoredJoint2D::Transfer(StreamWriteTransfer&);
template void AnchoredJoint2D::Transfer(StreamReadTransfer&);
template void AnchoredJoint2D::Transfer(RemapReferencesTransfer&);
template void AnchoredJoint2D::Transfer(TypeTreeBuildTransfer&);
template void AnchoredJoint2D::Transfer(SwappedStreamReadTransfer&);
template void AnchoredJoint2D::Transfer(ConvertingReadTransfer&);

void AnchoredJoint2D::Reset()
{
    Joint2D::Reset();
    m_AutoConfigureConnectedAnchor = true;
    m_Anchor = m_ConnectedAnchor = Vector2f(0, 0);
}

void AnchoredJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    if (!Finite(m_Anchor))
        m_Anchor = Vector2f(0, 0);
    if (!Finite(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f(0, 0);
}

// Box2D offers no setter for a joint's local anchors, so a live joint is rebuilt, keeping its
// saved reference angle. Without a live joint the value waits for the next creation.
void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = anchor;
    if (m_Joint != nullptr)
        RecreateJoint(false);
}

// While m_AutoConfigureConnectedAnchor is on, ComputeAnchors replaces the finite components of the
// value set here.
void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        RecreateJoint(false);
}

void AnchoredJoint2D::ComputeAnchors(Vector2f& anchorA, Vector2f& anchorB)
{
    const Vector2f sOwn = ScaleOf(this);
    Rigidbody2D* connected = GetConnectedRigidbody();
    const Vector2f sConn = connected != nullptr ? ScaleOf(connected) : Vector2f(1, 1);
    // Box2D bodies carry no scale, so the transform's scale is multiplied into the anchor: (1, 2)
    // under scale (2, 0.5) becomes (2, 1).
    anchorA = Vector2f(m_Anchor.x * sOwn.x, m_Anchor.y * sOwn.y);
    if (!m_AutoConfigureConnectedAnchor)
    {
        anchorB = Vector2f(m_ConnectedAnchor.x * sConn.x, m_ConnectedAnchor.y * sConn.y);
        return;
    }
    b2Body* own = GetOwnBody();
    const b2Vec2 w = own != nullptr ? own->GetWorldPoint(b2Vec2(anchorA.x, anchorA.y)) : b2Vec2(anchorA.x, anchorA.y);
    if (connected != nullptr && connected->GetBody() != nullptr)
    {
        // The own anchor's world point is expressed in the connected body's frame, so both anchors
        // start at the same spot. With a local point of (3, 1) and scale (2, 0), the stored x
        // becomes 1.5, the stored y is kept, and the library gets (3, 1).
        const b2Vec2 l = connected->GetBody()->GetLocalPoint(w);
        // A zero scale component would store an infinite or NaN anchor:
        // that component keeps its old value, the library the real point.
        const Vector2f stored(l.x / sConn.x, l.y / sConn.y);
        if (std::isfinite(stored.x))
            m_ConnectedAnchor.x = stored.x;
        if (std::isfinite(stored.y))
            m_ConnectedAnchor.y = stored.y;
        anchorB = Vector2f(l.x, l.y);
        return;
    }
    // With no connected body to convert to, the world point serves as the anchor unscaled.
    m_ConnectedAnchor = Vector2f(w.x, w.y);
    anchorB = m_ConnectedAnchor;
}

// Expects the scaled anchors from ComputeAnchors and measures between their world points: (0, 0)
// and (3, 4) give 5. A missing body gives 0.
float AnchoredJoint2D::GetAnchorDistance(const Vector2f& anchorA, const Vector2f& anchorB)
{
    b2Body* own = GetOwnBody();
    b2Body* other = GetConnectedBody();
    if (own == nullptr || other == nullptr)
        return 0.0f;
    const b2Vec2 a = own->GetWorldPoint(b2Vec2(anchorA.x, anchorA.y));
    const b2Vec2 b = other->GetWorldPoint(b2Vec2(anchorB.x, anchorB.y));
    return (b - a).Length();
}

// A saved angle wins, so a joint rebuilt after its bodies have turned keeps its original rest
// pose. Otherwise own and connected angles of 0.2 and 0.7 radians give 0.5.
float AnchoredJoint2D::ReferenceAngle(const SavedReferenceAngle2D& saved)
{
    if (saved.saved)
        return saved.angle;
    b2Body* own = GetOwnBody();
    b2Body* other = GetConnectedBody();
    return own != nullptr && other != nullptr ? other->GetAngle() - own->GetAngle() : 0.0f;
}

void AnchoredJoint2D::ReleaseSavingAngle(SavedReferenceAngle2D& saved, bool discard)
{
    // The angle must be read before the release below destroys the library joint. With no joint
    // and no discard, an earlier saved angle survives, so releasing twice loses nothing.
    if (discard)
        saved.saved = false;
    else if (m_Joint != nullptr)
    {
        // Each kind's library joint keeps its reference angle.
        saved.angle = GetLibraryReferenceAngle(m_Joint);
        saved.saved = true;
    }
    // The qualified call runs the base release directly; a virtual call would enter the kind's own
    // override instead.
    Joint2D::ReleaseJoint(discard);
}

// ---- registration ----
// Older data's m_CollideConnected is renamed for the whole family with the
// engine's renames (RegisterEngineFieldRenames).
void Joint2D::RegisterClass()
{
    RegisterObjectClass<Joint2D, Behaviour>("Joint2D", "", 230, true);
}

void AnchoredJoint2D::RegisterClass()
{
    RegisterObjectClass<AnchoredJoint2D, Joint2D>("AnchoredJoint2D", "", 229, true);
}
