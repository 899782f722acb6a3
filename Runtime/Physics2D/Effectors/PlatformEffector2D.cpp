/*
 * Judges a new contact by the angle between its normal and the effector's up direction, which
 * comes from the collider's transform turned by m_RotationalOffset. BeginContact first settles
 * whether the contact is held off, by grouping and then by m_SurfaceArc, and returns if so; a
 * contact that stays solid goes on to the side test with m_SideArc. The held-off state lives in
 * the collision listener, not here. CheckConsistency bounds the arcs and the offset that this
 * arithmetic relies on.
 */
#include "Runtime/Physics2D/Effectors/Effector2D.h"

// PlatformEffector2D: decides at a contact's begin whether a body passes
// (the contact is held off until the colliders separate) and takes friction
// and bounce off side contacts. Keeps no records and is never stepped.

#include <algorithm>
#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Effectors/Effector2DInternal.h"
#include "Runtime/Physics2D/UserData2D.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace effector2d;

template <class TransferFunction> void PlatformEffector2D::Transfer(TransferFunction& transfer)
{
    Effector2D::Transfer(transfer);
    transfer.Transfer(m_RotationalOffset, "m_RotationalOffset");
    transfer.Transfer(m_UseOneWay, "m_UseOneWay");
    transfer.Transfer(m_UseOneWayGrouping, "m_UseOneWayGrouping");
    transfer.Align();
    transfer.Transfer(m_SurfaceArc, "m_SurfaceArc");
    transfer.Transfer(m_UseSideFriction, "m_UseSideFriction");
    transfer.Transfer(m_UseSideBounce, "m_UseSideBounce");
    transfer.Align();
    transfer.Transfer(m_SideArc, "m_SideArc");
}

IMPLEMENT_OBJECT_SERIALIZE(PlatformEffector2D)

void PlatformEffector2D::Reset()
{
    Effector2D::Reset();
    m_RotationalOffset = 0.0f;
    m_UseOneWay = true;
    m_UseOneWayGrouping = false;
    m_SurfaceArc = 180.0f;
    m_UseSideFriction = m_UseSideBounce = false;
    m_SideArc = 1.0f;
}

namespace
{
float ArcOf(float v, float high)
{
    // NaN, infinity and negatives become 0 rather than the nearest bound: with a high of 360, 400
    // gives 360 but infinity gives 0.
    if (!std::isfinite(v) || v < 0.0f)
        return 0.0f;
    return std::min(v, high);
}

void Mark(b2Contact* contact)
{
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->DisableUntilSeparation(contact);
}

bool IsMarked(const b2Contact* contact)
{
    const CollisionListener2D* listener = GetCollisionListener2D();
    return listener != nullptr && listener->IsDisabledUntilSeparation(contact);
}
} // namespace

void PlatformEffector2D::CheckConsistency()
{
    Effector2D::CheckConsistency();
    m_SurfaceArc = ArcOf(m_SurfaceArc, 360.0f);
    m_SideArc = ArcOf(m_SideArc, 180.0f);
    // Clamp alone would turn NaN into -359.9999, so a value that is not finite becomes 0 instead.
    m_RotationalOffset = std::isfinite(m_RotationalOffset) ? Clamp(m_RotationalOffset, -359.9999f, 359.9999f) : 0.0f;
}

void PlatformEffector2D::BeginContact(EffectorContact2D& record)
{
    if (!m_UseOneWay && m_UseSideFriction && m_UseSideBounce)
        return;
    b2Contact* contact = record.contact;
    // A body with several contacts passes as a whole: if one of them with this effector is already
    // held off, the new one is too.
    if (m_UseOneWayGrouping && record.otherBody != nullptr)
        for (b2ContactEdge* edge = record.otherBody->GetContactList(); edge != nullptr; edge = edge->next)
        {
            if (!IsMarked(edge->contact))
                continue;
            const Collider2D* a = ColliderOf(edge->contact->GetFixtureA());
            const Collider2D* b = ColliderOf(edge->contact->GetFixtureB());
            auto ours = [this](const Collider2D* c) {
                return c != nullptr && c->m_UsedByEffector && EffectorOf(*c) == this;
            };
            if (ours(a) || ours(b))
            {
                Mark(contact);
                break;
            }
        }
    if (IsMarked(contact))
        return;
    // An arc of 0 lets everything through; without this test a normal exactly along up would stay
    // solid below.
    if (m_UseOneWay && m_SurfaceArc < kEpsilon)
    {
        Mark(contact);
        return;
    }
    // Up is turned counterclockwise: an offset of 0 gives (0, 1), 90 gives (-1, 0).
    const float o = m_RotationalOffset * kDegToRad;
    const Vector3f local(-std::sin(o), std::cos(o), 0.0f);
    const Vector3f upWorld = record.effectorCollider->GetGameObject().GetTransform()->TransformVector(local);
    const float length = std::sqrt(upWorld.x * upWorld.x + upWorld.y * upWorld.y);
    // A tilted transform can leave up with no part in the plane; the contact then stays as it is.
    if (!(length >= kEpsilon))
        return;
    const b2Vec2 up(upWorld.x / length, upWorld.y / length);
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    b2Vec2 n = manifold.normal;
    // Box2D's normal runs from fixture A to B; after the flip it points from the effector to the
    // other body.
    if (!record.effectorIsA)
        n = -n;
    if (m_UseOneWay)
    {
        const float t = b2Dot(up, n);
        // Half the arc lies on either side of up: 180 gives a cosine of 0, so t = 0.5 is solid and
        // t = -0.5 is held off. The tolerance keeps borderline contacts solid.
        const float m = std::cos(m_SurfaceArc * 0.5f * kDegToRad);
        if (t < m && std::fabs(t - m) > 1e-6f)
        {
            Mark(contact);
            return;
        }
    }
    if (m_UseSideFriction && m_UseSideBounce)
        return;
    // Sine of the angle between up and the normal; for up (0, 1) it is n.x. A side arc of 1 gives
    // h of about 0.99996, so just nearly level normals count as sides.
    const float k = up.y * n.x - up.x * n.y;
    const float h = std::cos(m_SideArc * 0.5f * kDegToRad);
    if (k < -h || k > h)
    {
        if (!m_UseSideFriction)
            contact->SetFriction(0.0f);
        if (!m_UseSideBounce)
            contact->SetRestitution(0.0f);
    }
    else
    {
        // Box2D's default mixing is put back: frictions 0.4 and 0.9 give 0.6, and the larger
        // bounce wins.
        const b2Fixture* fa = contact->GetFixtureA();
        const b2Fixture* fb = contact->GetFixtureB();
        contact->SetFriction(std::sqrt(fa->GetFriction() * fb->GetFriction()));
        contact->SetRestitution(std::max(fa->GetRestitution(), fb->GetRestitution()));
    }
}

void PlatformEffector2D::RegisterClass()
{
    RegisterObjectClass<PlatformEffector2D, Effector2D>("PlatformEffector2D", "", 251, false, true);
}
