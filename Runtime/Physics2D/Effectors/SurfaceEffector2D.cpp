/*
 * Drives bodies by closing part of the gap between their speed along the surface and the target
 * speed. FixedUpdate handles the records one by one without grouping them by body, and an impulse
 * changes the velocity at once, so a second contact of the same body works on the gap that the
 * first one left.
 */
#include "Runtime/Physics2D/Effectors/Effector2D.h"

// SurfaceEffector2D: a conveyor. Each step every record's dynamic body gets
// an impulse along the contact tangent towards the target speed; contacts
// can lose friction and bounce at their begin.

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include "Runtime/Physics2D/Effectors/Effector2DInternal.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

using namespace effector2d;

template <class TransferFunction> void SurfaceEffector2D::Transfer(TransferFunction& transfer)
{
    Effector2D::Transfer(transfer);
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_SpeedVariation, "m_SpeedVariation");
    transfer.Transfer(m_ForceScale, "m_ForceScale");
    transfer.Transfer(m_UseContactForce, "m_UseContactForce");
    transfer.Transfer(m_UseFriction, "m_UseFriction");
    transfer.Transfer(m_UseBounce, "m_UseBounce");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(SurfaceEffector2D)

void SurfaceEffector2D::Reset()
{
    Effector2D::Reset();
    m_Speed = 1.0f;
    m_SpeedVariation = 0.0f;
    // A tenth of the gap is closed per impulse: from rest towards speed 1 the body goes to 0.1,
    // then 0.19.
    m_ForceScale = 0.1f;
    m_UseContactForce = false;
    m_UseFriction = m_UseBounce = true;
}

void SurfaceEffector2D::CheckConsistency()
{
    Effector2D::CheckConsistency();
    m_Speed = Clamp(m_Speed, -kLimit, kLimit);
    m_SpeedVariation = Clamp(m_SpeedVariation, -kLimit, kLimit);
    // At 1 the whole gap closes in one impulse; a larger share would overshoot.
    m_ForceScale = Clamp(m_ForceScale, 0.0f, 1.0f);
}

// Box2D keeps these values on the contact until they are set again, so once at the begin is
// enough.
void SurfaceEffector2D::BeginContact(EffectorContact2D& record)
{
    if (!m_UseFriction)
        record.contact->SetFriction(0.0f);
    if (!m_UseBounce)
        record.contact->SetRestitution(0.0f);
}

void SurfaceEffector2D::FixedUpdate(float)
{
    for (const EffectorContact2D& r : m_Contacts)
    {
        b2WorldManifold manifold;
        r.contact->GetWorldManifold(&manifold);
        b2Vec2 n = manifold.normal;
        if (!r.effectorIsA)
            n = -n;
        // The normal turned clockwise: on top of a floor (0, 1) gives (1, 0), so a positive speed
        // carries bodies to the right.
        const b2Vec2 t(n.y, -n.x);
        // Drawn before the body test, so skipped records use up a number too.
        const float variation = random.Draw();
        b2Body* body = r.otherBody;
        if (body == nullptr || body->GetType() != b2_dynamicBody)
            continue;
        if (!body->IsAwake())
            body->SetAwake(true);
        // An impulse at the contact point can also spin the body; at the centre of mass it only
        // shifts it.
        const b2Vec2 point = m_UseContactForce && r.contact->GetManifold()->pointCount > 0 ? manifold.points[0]
                                                                                           : body->GetWorldCenter();
        // The mass cancels out in the velocity change: mass 2, scale 0.1 and a gap of 1 give J =
        // 0.2, which adds 0.1 to the speed. A body faster than the target gets a negative J and is
        // braked.
        const float J = body->GetMass() * m_ForceScale *
                        ((m_Speed + m_SpeedVariation * variation) - b2Dot(body->GetLinearVelocity(), t));
        body->ApplyLinearImpulse(J * t, point, true);
    }
}

void SurfaceEffector2D::RegisterClass()
{
    RegisterObjectClass<SurfaceEffector2D, Effector2D>("SurfaceEffector2D", "", 252, false, true);
}
