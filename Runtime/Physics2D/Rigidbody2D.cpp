#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/UserData2D.h"

// Sections: helpers; life cycle and transfer; settings; mass data and
// constraints; pending velocities; motion; registration.

#include <algorithm>
#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

// ---- helpers ----
namespace
{
constexpr float kDegToRad = 0.017453292f;

float ClampF(float v, float low, float high)
{
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

b2BodyType LibraryType(int32_t type)
{
    return type == 0 ? b2_dynamicBody : (type == 1 ? b2_kinematicBody : b2_staticBody);
}

void CollectColliders(Transform& transform, dynamic_array<Collider2D*>& out)
{
    GameObject& go = transform.GetGameObject();
    if (!go.IsActive())
        return;
    for (int i = 0, n = go.GetComponentCount(); i < n; ++i)
        if (Zazav::Component* c = go.GetComponentAtIndex(i))
            if (c->Is(TypeOf<Collider2D>()))
                out.push_back(static_cast<Collider2D*>(c));
    for (int i = 0, n = transform.GetChildCount(); i < n; ++i)
        CollectColliders(*transform.GetChild(i), out);
}
} // namespace

float ZAngleOf(const Quaternionf& q)
{
    float z = q.z, w = q.w;
    if (w < 0)
        z = -z, w = -w;
    return 2.0f * std::atan2(z, w);
}

void WakeBody2D(b2Body& body)
{
    if (body.GetType() == b2_staticBody)
    {
        // Static bodies stay asleep with nothing moving.
        body.SetAwake(false);
        return;
    }
    if (!body.IsAwake())
        body.SetAwake(true);
}

namespace
{
void PutToSleep(b2Body& body)
{
    body.SetAwake(false);
}
} // namespace

Rigidbody2D* FindAttachedRigidbody2D(GameObject& gameObject, const Rigidbody2D* excluded)
{
    for (Transform* t = gameObject.GetTransform(); t != nullptr; t = t->GetParent())
    {
        GameObject& go = t->GetGameObject();
        Rigidbody2D* rb = go.QueryComponent<Rigidbody2D>();
        if (rb != nullptr && rb != excluded && go.IsActive())
            return rb;
    }
    return nullptr;
}

// ---- life cycle and transfer ----
Rigidbody2D::Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode) : Zazav::Component(label, mode)
{
    depthLink.owner = this;
    interpolationLink.owner = this;
}

Rigidbody2D::~Rigidbody2D() = default;

template <class TransferFunction> void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_BodyType, "m_BodyType", 0x800000);
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(3))
        {
            // Present, the old flag decides either way (a stored false over
            // a stored static or kinematic type reads as dynamic); absent,
            // the type stays as read.
            ConversionFunction* conversion = nullptr;
            const int found = transfer.BeginField("m_IsKinematic", SerializeTraits<bool>::GetTypeString(),
                                                  &conversion, 0);
            if (found != 0)
            {
                bool kinematic = false;
                if (found > 0)
                    transfer.ReadAtCurrent(kinematic);
                else if (conversion != nullptr)
                    conversion(&kinematic, transfer);
                transfer.EndField();
                m_BodyType = kinematic ? kKinematic : kDynamic;
            }
        }
    transfer.Transfer(m_Simulated, "m_Simulated");
    transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool fixedAngle = (m_Constraints & kFreezeRotation) != 0;
            transfer.Transfer(fixedAngle, "m_FixedAngle");
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
        }
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400000);
}

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

void Rigidbody2D::Reset()
{
    Zazav::Component::Reset();
    m_BodyType = kDynamic;
    m_Simulated = true;
    m_UseFullKinematicContacts = false;
    m_UseAutoMass = false;
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Interpolate = 0;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

void Rigidbody2D::CheckConsistency()
{
    Zazav::Component::CheckConsistency();
    m_Mass = ClampF(m_Mass, 0.0001f, 1000000.0f);
    m_LinearDrag = ClampF(m_LinearDrag, 0.0f, 1000000.0f);
    m_AngularDrag = ClampF(m_AngularDrag, 0.0f, 1000000.0f);
    m_GravityScale = std::isnan(m_GravityScale) ? 1.0f : ClampF(m_GravityScale, -1000000.0f, 1000000.0f);
    if (uint32_t(m_Interpolate) > 2)
        m_Interpolate = 0;
    if (uint32_t(m_SleepingMode) > 2)
        m_SleepingMode = 1;
    if (uint32_t(m_CollisionDetection) > 1)
        m_CollisionDetection = 0;
    if (uint32_t(m_BodyType) > 3)
        m_BodyType = kDynamic;
}

void Rigidbody2D::CreateBody()
{
    b2World* world = GetWorld2D();
    if (m_Body != nullptr || world == nullptr || IsWorld2DLocked())
        return;
    b2BodyDef def;
    def.type = LibraryType(m_BodyType);
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.bullet = m_CollisionDetection == 1;
    def.enabled = m_Simulated;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    if (IsStaticType())
        def.allowSleep = true, def.awake = false;
    else
        def.allowSleep = m_SleepingMode != 0, def.awake = m_SleepingMode != 2;
    if (GameObject* go = GetGameObjectPtr(); go != nullptr && go->IsActive())
    {
        Transform* t = go->GetTransform();
        t->GetPositionAndRotation(writtenPose.position, writtenPose.rotation);
        def.position.Set(writtenPose.position.x, writtenPose.position.y);
        def.angle = ZAngleOf(writtenPose.rotation);
    }
    m_Body = world->CreateBody(&def);
    ResetMassData();
    ResetPoses();
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(*this);
}

void Rigidbody2D::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    const bool active = go != nullptr && go->IsActive();
    if (active && m_Body == nullptr)
        CreateBody();
    if ((mode & 0x7) == 0)
    {
        if (m_Body != nullptr && !IsWorld2DLocked())
            m_Body->SetEnabled(m_Simulated);
        SetBodyType(m_BodyType, true);
        if (!m_UseAutoMass)
            SetMass(m_Mass);
        else if (m_Body != nullptr)
            ResetMassData();
        m_LinearDrag = ClampF(m_LinearDrag, 0.0f, 1000000.0f);
        m_AngularDrag = ClampF(m_AngularDrag, 0.0f, 1000000.0f);
        if (m_Body != nullptr && !velocityPending)
            m_Body->SetLinearDamping(m_LinearDrag);
        if (m_Body != nullptr && !angularVelocityPending)
            m_Body->SetAngularDamping(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        ResetPoses();
        if (m_Body != nullptr)
            m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepingMode(m_SleepingMode);
        if (m_SleepingMode == 0)
            SetSleeping(false);
        else if ((mode & 0x8) != 0)
            SetSleeping(m_SleepingMode == 2);
    }
    // The object model marks a component added at run time (and an
    // activation) with 0x8.
    if ((mode & (0x4 | 0x8)) != 0 && active)
    {
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        CollectColliders(*go->GetTransform(), colliders);
        for (Collider2D* c : colliders)
            if (c->GetEnabled())
                c->Recreate(false, nullptr);
    }
    if (mode == 0 || (mode & (0x4 | 0x8 | 0x10)) != 0)
    {
        SetMaterial(m_Material);
        RefreshContacts();
    }
}

void Rigidbody2D::Deactivate(int operation)
{
    DestroyBody(operation);
    Zazav::Component::Deactivate(operation);
}

void Rigidbody2D::CleanupOnDestroy()
{
    DestroyBody(1);
    Zazav::Component::CleanupOnDestroy();
}

void Rigidbody2D::DestroyBody(int operation)
{
    if (m_Body == nullptr || IsWorld2DLocked())
        return;
    // The joints go first; they keep their angles unless this is a destroy.
    const bool discard = operation == 1 || operation == 2;
    ForEachJoint2D(*m_Body, discard ? [](Joint2D& j, void*) { j.ReleaseJoint(true); }
                                    : [](Joint2D& j, void*) { j.ReleaseJoint(false); },
                   nullptr);
    if (m_Body->GetFixtureList() != nullptr)
    {
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        GetAttachedColliders(colliders);
        const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
        for (Collider2D* c : colliders)
            if (active)
                c->Recreate(false, this);
            else
                c->DestroyShapes(false);
    }
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->RemoveRigidbodyContacts(*this);
    RebuildConstraints(true);
    // Colliders that could not move (a locked world) must not keep fixtures
    // on a body about to go.
    if (b2World* world = GetWorld2D())
    {
        b2Body* body = m_Body;
        m_Body = nullptr;
        world->DestroyBody(body);
    }
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
}

// ---- settings ----
void Rigidbody2D::SetBodyType(int32_t type, bool force)
{
    const bool changed = type != m_BodyType;
    m_BodyType = type;
    if ((!force && !changed) || m_Body == nullptr || IsWorld2DLocked())
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* c : colliders)
        c->Recreate(true, nullptr);
    m_Body->SetType(LibraryType(type));
    ResetMassData();
    if (IsStaticType())
    {
        m_Body->SetLinearVelocity(b2Vec2(0, 0));
        m_Body->SetAngularVelocity(0.0f);
    }
    ResetPoses();
    ApplyPendingVelocity();
    ApplyPendingAngularVelocity();
    RebuildConstraints(false);
    RefreshContacts();
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        LogFormatted(kLogWarning, GetInstanceID(), "%s",
                     "Mass cannot be set on the rigid-body when it is using auto-mass.");
        return;
    }
    m_Mass = ClampF(mass, 0.0001f, 1000000.0f);
    if (m_Body != nullptr)
        ResetMassData();
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = std::isnan(scale) ? scale : ClampF(scale, -1000000.0f, 1000000.0f);
    if (m_Body == nullptr || std::isnan(scale))
        return;
    if (std::fabs(scale - m_Body->GetGravityScale()) <= 0.000001f)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    if (m_GravityScale != 0.0f)
        WakeBody2D(*m_Body);
}

void Rigidbody2D::SetSleepingMode(int32_t mode)
{
    m_SleepingMode = mode;
    if (m_Body == nullptr)
        return;
    if (mode != 0)
        m_Body->SetSleepingAllowed(true);
    else
    {
        m_Body->SetSleepingAllowed(false);
        WakeBody2D(*m_Body);
    }
}

void Rigidbody2D::SetSleeping(bool sleep)
{
    if (m_Body == nullptr)
        return;
    if (sleep)
        PutToSleep(*m_Body);
    else
        WakeBody2D(*m_Body);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

void Rigidbody2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    m_Material = material;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* c : colliders)
        c->RefreshMaterial();
}

int Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& out) const
{
    if (m_Body == nullptr || m_Body->GetFixtureList() == nullptr)
        return 0;
    dynamic_array<Collider2D*> all(kMemTempAlloc);
    for (const b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
        if (auto* c = ColliderOf(f))
            all.push_back(c);
    std::sort(all.begin(), all.end());
    Collider2D** end = std::unique(all.begin(), all.end());
    for (Collider2D** c = all.begin(); c != end; ++c)
        out.push_back(*c);
    return int(end - all.begin());
}

void Rigidbody2D::RefreshContacts()
{
    if (m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    if (GetAttachedColliders(colliders) == 0)
        return;
    for (Collider2D* c : colliders)
        if (c->GetEnabled() && !c->m_UsedByEffector && !c->GetFixtures().empty())
        {
            c->RefilterShapes();
            if (IsStaticType())
                c->WakeContactBodies();
        }
    WakeBody2D(*m_Body);
}

void Rigidbody2D::RecreateJoints()
{
    // The freeze joints carry no Joint2D: they are rebuilt with the constraints.
    if (m_Body == nullptr || IsWorld2DLocked())
        return;
    ForEachJoint2D(*m_Body, [](Joint2D& j, void*) { j.RecreateJoint(!GetPlayModeFlag()); }, nullptr);
}

// ---- mass data and constraints ----
void Rigidbody2D::ResetMassData()
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody || IsWorld2DLocked())
        return;
    float mass = 0, inertia = 0;
    b2Vec2 centre(0, 0);
    for (b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        if (f->GetDensity() == 0.0f || f->IsSensor())
            continue;
        b2MassData md;
        f->GetMassData(&md);
        mass += md.mass;
        centre += md.mass * md.center;
        inertia += md.I;
    }
    if (mass > 0.0f)
        centre *= 1.0f / mass;
    else
        mass = 1.0f, centre.SetZero();
    if (m_UseAutoMass)
        m_Mass = mass = ClampF(mass, 0.0001f, 1000000.0f);
    b2MassData data;
    data.mass = m_Mass;
    data.center = centre;
    if (m_Body->IsFixedRotation())
        data.I = 0.0f;
    else
    {
        const float aboutCentre = inertia > 0.0f ? (m_Mass / mass) * (inertia - mass * b2Dot(centre, centre)) : 1.0f;
        // The library takes the inertia about the body origin.
        data.I = aboutCentre + m_Mass * b2Dot(centre, centre);
    }
    m_Body->SetMassData(&data);
    RebuildConstraints(false);
    // 2.4.1 fixes spring stiffness from the masses at creation.
    ForEachJoint2D(*m_Body, [](Joint2D& j, void*) { j.MassChanged(); }, nullptr);
}

void Rigidbody2D::RebuildConstraints(bool destroyOnly)
{
    b2World* world = GetWorld2D();
    if (m_Body == nullptr || world == nullptr || IsWorld2DLocked())
        return;
    const bool fixed = (m_Constraints & kFreezeRotation) != 0;
    if (m_Body->IsFixedRotation() != fixed)
    {
        m_Body->SetFixedRotation(fixed);
        // The library reset the mass: the engine's applies again (and comes
        // back here with the flag already matching).
        ResetMassData();
        return;
    }
    if (m_FreezeX != nullptr)
        world->DestroyJoint(m_FreezeX);
    if (m_FreezeY != nullptr)
        world->DestroyJoint(m_FreezeY);
    m_FreezeX = m_FreezeY = nullptr;
    if (!GetPlayModeFlag())
        world->GetContactManager();
    if (destroyOnly || IsStaticType())
        return;
    auto make = [&](const b2Vec2& axis) {
        b2WheelJointDef def;
        def.Initialize(GetGroundBody2D(), m_Body, m_Body->GetWorldCenter(), axis);
        def.collideConnected = true;
        def.enableMotor = false;
        def.maxMotorTorque = 0.0f;
        def.motorSpeed = 0.0f;
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        return world->CreateJoint(&def);
    };
    if ((m_Constraints & kFreezePositionX) != 0)
        m_FreezeX = make(b2Vec2(0, 1));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_FreezeY = make(b2Vec2(1, 0));
}

// ---- pending velocities ----
void Rigidbody2D::ResetPoses()
{
    hasPreviousPose = false;
    previousPose = currentPose = writtenPose;
}

void Rigidbody2D::ApplyPendingVelocity()
{
    if (!velocityPending)
        return;
    velocityPending = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody)
    {
        if (pendingVelocity.x * pendingVelocity.x + pendingVelocity.y * pendingVelocity.y != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(b2Vec2(pendingVelocity.x, pendingVelocity.y));
    }
    m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::ApplyPendingAngularVelocity()
{
    if (!angularVelocityPending)
        return;
    angularVelocityPending = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        if (pendingAngularVelocity * pendingAngularVelocity > 0.0f && !m_Body->IsAwake())
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(pendingAngularVelocity);
    }
    m_Body->SetAngularDamping(m_AngularDrag);
}

// ---- motion ----
void Rigidbody2D::TransformChanged(int flags)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (m_Body == nullptr || manager == nullptr || IsWorld2DLocked())
        return;
    const bool messagesOn = manager->TransformMessagesEnabled();
    if (!messagesOn && (IsStaticType() || syncing || (GetBodyType() != kKinematic && m_Body->IsAwake())))
        return;
    // Our own write of this Transform is never a move.
    if (syncing)
        return;
    if ((flags & 0x40) != 0)
        manager->AddRigidbody(*this);
    const bool animated = (flags & 0x20) != 0 && m_Body->GetType() != b2_staticBody;
    Transform* transform = GetGameObject().GetTransform();
    bool moved = (flags & 0x1) != 0;
    bool teleported = false;
    if ((flags & 0x3) != 0)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        if (moved && hasPreviousPose && m_Interpolate == 1)
            moved = std::fabs(position.x - writtenPose.position.x) > 0.0001f ||
                    std::fabs(position.y - writtenPose.position.y) > 0.0001f;
        writtenPose.position = position;
        writtenPose.rotation = rotation;
        const b2Vec2 target = (flags & 0x1) != 0 ? b2Vec2(position.x, position.y) : m_Body->GetPosition();
        const float angle = (flags & 0x2) != 0 ? ZAngleOf(rotation) : m_Body->GetAngle();
        if ((flags & 0x2) != 0 || moved)
        {
            if (animated)
            {
                MovePosition(Vector2f(target.x, target.y));
                MoveRotation(angle * 57.29578f);
                return;
            }
            m_Body->SetTransform(target, angle);
            RefreshContacts();
            RebuildConstraints(false);
            teleported = true;
        }
    }
    if (!animated && messagesOn)
    {
        if (teleported)
            ResetPoses();
        if ((flags & 0x1) != 0)
            ApplyPendingVelocity();
        if ((flags & 0x2) != 0)
            ApplyPendingAngularVelocity();
    }
    if (!animated && (flags & 0xB) != 0)
        RecreateJoints();
}

void Rigidbody2D::MovePosition(const Vector2f& target)
{
    if (IsStaticType())
    {
        LogFormatted(kLogWarning, GetInstanceID(), "%s", "Cannot use 'MovePosition' on a static body.");
        return;
    }
    if (m_Body != nullptr)
        SetMoveVelocity(target);
}

void Rigidbody2D::SetMoveVelocity(const Vector2f& target)
{
    const float dt = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetFixedDeltaTime() : 0.02f;
    if (!velocityPending)
        pendingVelocity = Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
    if (m_Body->GetType() != b2_staticBody && dt > 0.0f)
    {
        const b2Vec2 v = (1.0f / dt) * (b2Vec2(target.x, target.y) - m_Body->GetPosition());
        if (b2Dot(v, v) > 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(v);
    }
    m_Body->SetLinearDamping(0.0f);
    velocityPending = true;
}

void Rigidbody2D::MoveRotation(float degrees)
{
    if (IsStaticType())
    {
        LogFormatted(kLogWarning, GetInstanceID(), "%s", "Cannot use 'MoveRotation' on a static body.");
        return;
    }
    if (m_Body != nullptr)
        SetMoveAngularVelocity(degrees * kDegToRad);
}

void Rigidbody2D::SetMoveAngularVelocity(float target)
{
    const float dt = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetFixedDeltaTime() : 0.02f;
    float d = target - m_Body->GetAngle();
    d = std::atan2(std::sin(d), std::cos(d));
    if (!angularVelocityPending)
        pendingAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation() && dt > 0.0f)
    {
        const float w = d / dt;
        if (w * w > 0.0f && !m_Body->IsAwake())
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(w);
    }
    m_Body->SetAngularDamping(0.0f);
    angularVelocityPending = true;
}

void Rigidbody2D::AddForce(const Vector2f& force, int mode)
{
    if (m_Body == nullptr || GetBodyType() != kDynamic || m_Body->GetType() != b2_dynamicBody)
        return;
    const b2Vec2 f(force.x, force.y);
    if (mode == 0)
        m_Body->ApplyForceToCenter(f, true);
    else
        m_Body->ApplyLinearImpulseToCenter(f, true);
}

void Rigidbody2D::AddRelativeForce(const Vector2f& force, int mode)
{
    if (m_Body == nullptr)
        return;
    const float c = std::cos(m_Body->GetAngle()), s = std::sin(m_Body->GetAngle());
    AddForce(Vector2f(force.x * c - force.y * s, force.x * s + force.y * c), mode);
}

void Rigidbody2D::AddTorque(int mode, float torque)
{
    if (m_Body == nullptr || GetBodyType() != kDynamic || m_Body->GetType() != b2_dynamicBody)
        return;
    if (mode == 0)
        m_Body->ApplyTorque(torque, true);
    else
        m_Body->ApplyAngularImpulse(torque, true);
}

void Rigidbody2D::AnimatorMove(RootMotionRecord2D& motion)
{
    if (m_Body == nullptr || IsStaticType() || motion.handled != 0 || IsWorld2DLocked())
        return;
    const Quaternionf rotation(motion.rotation[0], motion.rotation[1], motion.rotation[2], motion.rotation[3]);
    if (GetBodyType() == kKinematic)
        m_Body->SetTransform(m_Body->GetPosition() + b2Vec2(motion.deltaPosition[0], motion.deltaPosition[1]),
                             ZAngleOf(rotation));
    else
    {
        const Vector2f vb = velocityPending ? pendingVelocity
                                            : Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
        TimeManager* time = GetTimeManagerPtr();
        const float k = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        const float w = motion.gravityWeight;
        if (m_GravityScale > 0)
        {
            const Physics2DSettings* settings = GetPhysics2DSettings();
            const Vector2f g = settings != nullptr ? settings->m_Gravity : Vector2f(0, -9.81f);
            const float s = m_GravityScale * m_Mass * -(1.0f - w);
            AddForce(Vector2f(s * g.x, s * g.y), 0);
        }
        if (m_Body->GetType() != b2_staticBody)
        {
            const Quaternionf q = GetGameObject().GetTransform()->GetRotation();
            const Quaternionf inverse = Conjugate(q);
            const Vector3f D(motion.deltaPosition[0] * k, motion.deltaPosition[1] * k, motion.deltaPosition[2] * k);
            const Vector3f d = RotateVectorByQuat(inverse, D);
            const Vector3f v = RotateVectorByQuat(inverse, Vector3f(vb.x, vb.y, 0));
            const Vector3f frame(d.x, w * v.y + (1.0f - w) * d.y, d.z);
            const Vector3f world = RotateVectorByQuat(q, frame);
            if (world.x != 0.0f || world.y != 0.0f)
                m_Body->SetAwake(true);
            m_Body->SetLinearVelocity(b2Vec2(world.x, world.y));
        }
        MoveRotation(ZAngleOf(rotation) * 57.29578f);
    }
    WakeBody2D(*m_Body);
    motion.handled = 1;
}

// ---- registration ----
namespace
{
void OnAnimatorMove2D(Object* receiver, int, MessageData& data)
{
    if (data.data != 0)
        static_cast<Rigidbody2D*>(receiver)->AnimatorMove(*reinterpret_cast<RootMotionRecord2D*>(data.data));
}

void OnTransformChanged2D(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->TransformChanged(int(data.data));
}

void OnLayersChanged2D(Object* receiver, int, MessageData&)
{
    static_cast<Rigidbody2D*>(receiver)->SetSleeping(false);
}

void InitializeRigidbody2DClass()
{
    MessageHandler& handler = GetMessageHandler();
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnTransformChanged2D>(handler, TypeOf<Rigidbody2D>(), kOnTransformChanged,
                                                   TypeOf<int>());
    handler.RegisterMessageCallback(TypeOf<Rigidbody2D>(), kOnLayersChanged, &OnLayersChanged2D, nullptr);
    RegisterMessageCallback<&OnAnimatorMove2D>(handler, TypeOf<Rigidbody2D>(), kOnAnimatorMoveBuiltin,
                                               TypeOf<RootMotionData>());
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void Rigidbody2D::RegisterClass()
{
    RegisterObjectClass<Rigidbody2D, Zazav::Component>("Rigidbody2D", "", 50, false, false,
                                                       &InitializeRigidbody2DClass);
}
