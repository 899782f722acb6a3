/*
 * Pushes and slows the bodies touching an effector, working once per body however many of its
 * fixtures touch. FixedUpdate builds one force for the step, sorts the inherited contact records
 * so that a body's records form a run, then walks run by run. CheckConsistency holds the stored
 * settings to fixed ranges.
 */
#include "Runtime/Physics2D/Effectors/Effector2D.h"

// AreaEffector2D: one force per touching dynamic body and step, in a fixed
// direction (world or turned with the effector), then drag.

#include <algorithm>
#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include "Runtime/Physics2D/Effectors/Effector2DInternal.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace effector2d;

template <class TransferFunction> void AreaEffector2D::Transfer(TransferFunction& transfer)
{
    Effector2D::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_UseGlobalAngle, "m_UseGlobalAngle");
    transfer.Align();
    transfer.Transfer(m_ForceAngle, "m_ForceAngle");
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    // Must follow the field reads, since it overrides whatever they left in the flag: data stored
    // at version 1 or lower takes its angle in world space.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
            m_UseGlobalAngle = true;
}

IMPLEMENT_OBJECT_SERIALIZE(AreaEffector2D)

void AreaEffector2D::Reset()
{
    Effector2D::Reset();
    m_UseGlobalAngle = false;
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_ForceTarget = 0;
    m_Drag = m_AngularDrag = 0.0f;
}

void AreaEffector2D::CheckConsistency()
{
    Effector2D::CheckConsistency();
    // Clamping does not wrap the angle: 450 becomes 359.9999, not 90.
    m_ForceAngle = Clamp(m_ForceAngle, -359.9999f, 359.9999f);
    m_ForceMagnitude = Clamp(m_ForceMagnitude, -kLimit, kLimit);
    m_ForceVariation = Clamp(m_ForceVariation, -kLimit, kLimit);
    m_Drag = Clamp(m_Drag, 0.0f, kLimit);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kLimit);
    if (m_ForceTarget >= 2 || m_ForceTarget < 0)
        m_ForceTarget = 0;
}

void AreaEffector2D::FixedUpdate(float dt)
{
    // Drawn once per step, so all bodies get the same force. With magnitude 10, variation 4 and a
    // draw of 0.5 it is 12.
    const float magnitude = m_ForceMagnitude + m_ForceVariation * random.Draw();
    float angle = m_ForceAngle * kDegToRad;
    if (!m_UseGlobalAngle && GetGameObjectPtr() != nullptr)
        angle += ZAngleOf(GetGameObject().GetTransform()->GetRotation());
    const b2Vec2 force(magnitude * std::cos(angle), magnitude * std::sin(angle));
    SortContacts();
    for (size_t i = 0, n = m_Contacts.size(); i < n;)
    {
        size_t end = i + 1;
        // For records of bodies A, A, B the first run is [0, 2) and the second [2, 3), so A is
        // pushed once. This needs the sort above.
        while (end < n && m_Contacts[end].otherBody == m_Contacts[i].otherBody)
            ++end;
        b2Body* body = m_Contacts[i].otherBody;
        if (body != nullptr && body->GetType() == b2_dynamicBody)
        {
            b2Vec2 point = body->GetWorldCenter();
            if (m_ForceTarget == 1)
            {
                b2AABB all;
                all.lowerBound.SetZero();
                all.upperBound.SetZero();
                for (size_t k = i; k < end; ++k)
                {
                    const EffectorContact2D& r = m_Contacts[k];
                    b2AABB box;
                    const int32 child = r.otherChildIndex >= 0 && r.otherChildIndex < r.otherFixture->GetShape()->GetChildCount()
                                            ? r.otherChildIndex
                                            : 0;
                    r.otherFixture->GetShape()->ComputeAABB(&box, body->GetTransform(), child);
                    // The first box is copied because combining it with the zeroed one would
                    // stretch the result to the world origin.
                    if (k == i)
                        all = box;
                    else
                        all.Combine(box);
                }
                point = all.GetCenter();
            }
            // A point away from the centre of mass also turns the body. Box2D stores the force
            // until its next step, while the drag below changes the current velocity at once, so
            // it does not damp this push.
            body->ApplyForce(force, point, true);
            ApplyDrag(*body, m_Drag, m_AngularDrag, dt);
        }
        i = end;
    }
}

void AreaEffector2D::RegisterClass()
{
    RegisterObjectClass<AreaEffector2D, Effector2D>("AreaEffector2D", "", 249, false, true);
}
