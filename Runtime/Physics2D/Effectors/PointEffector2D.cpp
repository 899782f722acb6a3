/*
 * Applies one averaged force and one drag per touching dynamic body in a step. FixedUpdate draws
 * the strength once, sorts the shared contact records, walks them in runs that have the same other
 * body, and sums what ForceFor returns for each record of the run. CheckConsistency keeps the
 * source, target and mode within the values that FixedUpdate and ForceFor tell apart.
 */
#include "Runtime/Physics2D/Effectors/Effector2D.h"

// PointEffector2D: attracts or repels touching dynamic bodies along the line
// from a source point, constant or falling off with the distance, then drag.

#include <algorithm>
#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effectors/Effector2DInternal.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/UserData2D.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace effector2d;

template <class TransferFunction> void PointEffector2D::Transfer(TransferFunction& transfer)
{
    Effector2D::Transfer(transfer);
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_DistanceScale, "m_DistanceScale");
    transfer.Transfer(m_ForceSource, "m_ForceSource");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Transfer(m_ForceMode, "m_ForceMode");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
}

IMPLEMENT_OBJECT_SERIALIZE(PointEffector2D)

void PointEffector2D::Reset()
{
    Effector2D::Reset();
    // Negative strength pulls towards the source, since ForceFor scales the direction from source
    // to target.
    m_ForceMagnitude = -10.0f;
    m_ForceVariation = 0.0f;
    m_DistanceScale = 1.0f;
    m_ForceSource = m_ForceTarget = m_ForceMode = 0;
    m_Drag = m_AngularDrag = 0.0f;
}

void PointEffector2D::CheckConsistency()
{
    Effector2D::CheckConsistency();
    m_ForceMagnitude = Clamp(m_ForceMagnitude, -kLimit, kLimit);
    m_ForceVariation = Clamp(m_ForceVariation, -kLimit, kLimit);
    m_DistanceScale = Clamp(m_DistanceScale, 0.0001f, kLimit);
    m_Drag = Clamp(m_Drag, 0.0f, kLimit);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kLimit);
    // Negative values of stored data are as unusable as the large ones.
    if (m_ForceSource >= 2 || m_ForceSource < 0)
        m_ForceSource = 0;
    if (m_ForceTarget >= 2 || m_ForceTarget < 0)
        m_ForceTarget = 0;
    // The mode goes to the nearest bound, 7 becoming 2, while a bad source or target falls back to
    // 0.
    if (m_ForceMode > 2)
        m_ForceMode = 2;
    if (m_ForceMode < 0)
        m_ForceMode = 0;
}

// With delta (3, 4), M = -10 and scale 1, L is 5 and the direction (0.6, 0.8). Mode 0 gives (-6,
// -8), mode 1 divides by 5 for (-1.2, -1.6), mode 2 by 25 for (-0.24, -0.32).
Vector2f PointEffector2D::ForceFor(const Vector2f& delta, float M, float distanceScale, int32_t mode)
{
    Vector2f d = delta;
    float L = std::sqrt(d.x * d.x + d.y * d.y);
    // Target and source nearly coincide: there is no direction to divide out, and the tiny delta
    // leaves almost no force.
    if (L < kEpsilon)
        L = 0.0f;
    else
        d = Vector2f(d.x / L, d.y / L);
    // The floor of 1 keeps the falloff from raising the force above M close to the source.
    const float D = std::max(L * distanceScale, 1.0f);
    const float k = mode == 0 ? M : (mode == 1 ? M / D : M / (D * D));
    return Vector2f(d.x * k, d.y * k);
}

void PointEffector2D::FixedUpdate(float dt)
{
    const float M = m_ForceMagnitude + m_ForceVariation * random.Draw();
    // Must come before the loop, which finds a body's records only while they are neighbours.
    SortContacts();
    Vector2f source(0, 0);
    if (m_ForceSource == 0 && !m_Contacts.empty())
    {
        const b2Body* effectorBody = m_Contacts[0].effectorBody;
        // Only a body with a Rigidbody2D gives its own position; otherwise the transform of the
        // first record's collider does. Either way the point serves all bodies of this step.
        if (effectorBody != nullptr && RigidbodyOf(effectorBody) != nullptr)
            source = Vector2f(effectorBody->GetPosition().x, effectorBody->GetPosition().y);
        else if (GetGameObjectPtr() != nullptr)
        {
            const Vector3f p = m_Contacts[0].effectorCollider->GetGameObject().GetTransform()->GetPosition();
            source = Vector2f(p.x, p.y);
        }
    }
    for (size_t i = 0, n = m_Contacts.size(); i < n;)
    {
        size_t end = i + 1;
        while (end < n && m_Contacts[end].otherBody == m_Contacts[i].otherBody)
            ++end;
        b2Body* body = m_Contacts[i].otherBody;
        if (body != nullptr && body->GetType() == b2_dynamicBody)
        {
            Vector2f targets(0, 0), forces(0, 0);
            for (size_t k = i; k < end; ++k)
            {
                const EffectorContact2D& r = m_Contacts[k];
                // In this mode the source moves with the record, to the centre of the effector
                // fixture's box.
                if (m_ForceSource == 1)
                    source = FixtureBoxCentre(*r.effectorFixture, r.effectorChildIndex);
                const Vector2f target = m_ForceTarget == 1
                                            ? FixtureBoxCentre(*r.otherFixture, r.otherChildIndex)
                                            : Vector2f(body->GetWorldCenter().x, body->GetWorldCenter().y);
                targets = targets + target;
                forces = forces + ForceFor(target - source, M, m_DistanceScale, m_ForceMode);
            }
            // Averaging keeps a body with three contacts from being pushed three times as hard.
            // The run holds at least one record, so there is no division by zero.
            const float inv = 1.0f / float(end - i);
            body->ApplyForce(b2Vec2(forces.x * inv, forces.y * inv), b2Vec2(targets.x * inv, targets.y * inv), true);
            ApplyDrag(*body, m_Drag, m_AngularDrag, dt);
        }
        i = end;
    }
}

void PointEffector2D::RegisterClass()
{
    RegisterObjectClass<PointEffector2D, Effector2D>("PointEffector2D", "", 250, false, true);
}
