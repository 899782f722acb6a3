/*
 * Places new particles in an ellipsoid shell around the emitter. InitNewParticles walks the list
 * from index first to its end and has InitParticle fill in energy, position, velocity, spin and
 * size, then grows the bounds by the final position. The random numbers come from one file-wide
 * generator shared by the emitters of this type, so adding, removing or reordering a draw changes
 * the particles that follow.
 */
#include "Runtime/ParticleSystem/Legacy/EllipsoidParticleEmitter.h"

#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
XorshiftRandom g_EllipsoidRandom(3);

float FrameDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// Zero when the normaliser is 1e-5 or less.
Vector3f Direction(const Vector3f& v, float length)
{
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}
} // namespace

XorshiftRandom& EllipsoidParticleEmitter::Random()
{
    return g_EllipsoidRandom;
}

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode)
    : ParticleEmitter(label, mode)
{
}

template <class TransferFunction> void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    ParticleEmitter::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid");
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

void EllipsoidParticleEmitter::InitNewParticles(EmitterParticleList& particles, const Vector3f& emitterVelocity,
                                                const Matrix3x3f& emissionMatrix, size_t first)
{
    const float dt = FrameDeltaTime();
    for (size_t i = first; i < particles.size(); ++i)
    {
        InitParticle(particles[i], emitterVelocity, emissionMatrix, dt);
        m_State.GrowBounds(particles[i].position);
    }
}

void EllipsoidParticleEmitter::InitParticle(EmitterParticle& p, const Vector3f& V, const Matrix3x3f& M, float dt) const
{
    XorshiftRandom& random = Random();
    RollEnergy(p, random, dt);
    p.position = PathPoint(random, V, dt);
    const float z = random.SignedUnit();
    const float phi = random.Angle();
    const float r = random.Float();
    // The cube root spreads particles evenly through the volume instead of crowding the centre.
    // With m_MinEmitterRange 0, r = 0.875 gives cbrt(0.125) = 0.5. The range is thus a volume
    // fraction: 0.125 leaves an inner radius of 0.5.
    const float rho = std::cbrt(m_MinEmitterRange * r + (1.0f - r));
    const float ring = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
    const Vector3f o(rho * ring * std::cos(phi) * m_Ellipsoid.x, rho * ring * std::sin(phi) * m_Ellipsoid.y,
                     rho * z * m_Ellipsoid.z);
    p.position = p.position + M.MultiplyVector3(o);
    p.velocity = V + RandomVelocity(random, M);
    FinishSpin(p, random);
    // The directions come from the offset before M is applied, so tangentVelocity acts in the
    // emitter's own axes. An offset at the centre yields zero vectors and adds no velocity.
    const Vector3f t1 = Direction(Vector3f(o.z, 0, -o.x), std::sqrt(o.x * o.x + o.z * o.z));
    const Vector3f t2 = Direction(Vector3f(o.x, 0, -o.y), std::sqrt(o.x * o.x + o.y * o.y));
    const Vector3f t3 = Direction(o, Magnitude(o));
    p.velocity = p.velocity + M.MultiplyVector3(t1 * tangentVelocity.x);
    p.velocity = p.velocity + M.MultiplyVector3(t2 * tangentVelocity.y);
    p.velocity = p.velocity + M.MultiplyVector3(t3 * tangentVelocity.z);
    FinishSize(p, random);
}
