/*
 * Bounces particles that have already been moved for the frame. For each one CollideParticles
 * casts a world-space ray over the step just taken; on a hit it reflects the velocity, lifts the
 * particle off the surface, optionally messages both objects, charges energy and removes the
 * particle if it is spent or too slow. Particles simulated in local space are converted for the
 * ray and back afterwards.
 */
#include "Runtime/ParticleSystem/Legacy/WorldParticleCollider.h"

#include <cmath>
#include <type_traits>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Player/RaycastInterface.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

template <class TransferFunction> void OlderParticles::BitField::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    // A version-1 mask of 0x21 becomes 0xFFFF0021, while 0x1F is left alone.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1) && (m_Bits & 0x20u) != 0)
            m_Bits |= 0xFFFF0000u;
}

WorldParticleCollider::WorldParticleCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Zazav::Component(label, mode)
{
}

void WorldParticleCollider::Reset()
{
    Zazav::Component::Reset();
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
    // At 0 no particle dies of low speed, since a squared speed cannot be below 0.
    m_MinKillVelocity = 0.0f;
}

template <class TransferFunction> void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}

IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

void WorldParticleCollider::CollideParticles(EmitterParticleList& particles, EmitterSharedState& state, float dt)
{
    IRaycast* raycast = GetIRaycast();
    GameObject* self = GetGameObjectPtr();
    if (raycast == nullptr || self == nullptr)
        return;
    const bool world = state.simulateInWorldSpace != 0;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    if (!world)
        if (Transform* t = self->GetTransform())
            t->GetLocalToWorldMatrixNoScale(localToWorld);
    Matrix3x3f R;
    R.FromMatrix4x4(localToWorld);
    // The matrix carries no scale, so the transpose of R is its inverse.
    Matrix3x3f Rt = R;
    Rt.Transpose();
    const Vector3f origin = localToWorld.GetPosition();
    const float kill2 = m_MinKillVelocity * m_MinKillVelocity;
    const int32_t selfID = self->GetInstanceID();
    // No increment here: a removal puts the last particle into slot i, which must be examined too.
    for (size_t i = 0; i < particles.size();)
    {
        EmitterParticle& p = particles[i];
        const Vector3f d = world ? p.velocity * dt : R.MultiplyVector3(p.velocity * dt);
        const float length = Magnitude(d);
        // Too short a step, or NaN, gives no usable direction, so the particle is kept untouched.
        if (!(length >= 1e-5f))
        {
            ++i;
            continue;
        }
        const Vector3f worldPosition = world ? p.position : R.MultiplyVector3(p.position) + origin;
        Ray ray;
        ray.origin = worldPosition - d;
        ray.direction = d / length;
        RaycastHit hit;
        // Half the size extends the ray: size 0.2 and a step of 0.1 reach 0.2, so a surface is met
        // before the centre gets there.
        if (!raycast->Raycast(ray, int32_t(m_CollidesWith.m_Bits), kQueryTriggerUseGlobal, hit, p.size * 0.5f + length))
        {
            ++i;
            continue;
        }
        const Vector3f n = hit.m_Normal;
        const Vector3f worldVelocity = world ? p.velocity : R.MultiplyVector3(p.velocity);
        // The factor scales the whole velocity, sliding part included: (1, -2, 0) on normal (0, 1,
        // 0) with 0.5 leaves as (0.5, 1, 0).
        const Vector3f v = worldVelocity * m_BounceFactor;
        const Vector3f bounced = v - n * (2.0f * Dot(v, n));
        // Slightly more than half the size leaves a gap: size 0.2 is placed 0.102 off the hit
        // point.
        const Vector3f placed = hit.m_Point + n * (p.size * 0.51f);
        p.velocity = world ? bounced : Rt.MultiplyVector3(bounced);
        p.position = world ? placed : Rt.MultiplyVector3(placed - origin);
        if (m_SendCollisionMessage)
        {
            GameObject* other = raycast->GetHitGameObject(hit);
            // Scripts run here: none may destroy an object at once while the
            // particles are being walked.
            const int previous = SetDisableImmediateDestroy(1);
            MessageData toSelf(TypeOf<GameObject>(), reinterpret_cast<intptr_t>(other));
            self->SendMessageAny(kOnParticleCollision, toSelf);
            // The first message may have removed this object, so it is looked up again before
            // being passed on.
            if (other != nullptr && instance_id_map_detail::FindLive(selfID) == self)
            {
                MessageData toOther(TypeOf<GameObject>(), reinterpret_cast<intptr_t>(self));
                other->SendMessageAny(kOnParticleCollision, toOther);
            }
            SetDisableImmediateDestroy(previous);
        }
        p.energy -= m_CollisionEnergyLoss;
        // Tested after the messages, so a fatal hit is still reported. NaN energy also removes the
        // particle.
        if (!(p.energy > 0.0f) || SqrMagnitude(p.velocity) < kill2)
        {
            p = particles.back();
            particles.pop_back();
            continue;
        }
        state.GrowBounds(p.position);
        ++i;
    }
}
