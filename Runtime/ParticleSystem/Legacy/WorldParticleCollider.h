#pragma once

// WorldParticleCollider: bounces the particles of the older emitter on its
// game object off the physics scene, one ray per moving particle along its
// path of the frame, and reports hits with "OnParticleCollision".
// Persistent type id 76. Also the serialized 32-bit layer mask BitField.

#include "Runtime/ParticleSystem/Legacy/ParticleEmitter.h"

namespace OlderParticles
{
// The serialized layer mask, version 2. Version-1 data read through its
// stored type tree with bit 5 set gains bits 16 to 31.
struct BitField
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
} // namespace OlderParticles

class WorldParticleCollider : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(WorldParticleCollider)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit WorldParticleCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;

    void CollideParticles(EmitterParticleList& particles, EmitterSharedState& state, float dt);

    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0.0f;
    OlderParticles::BitField m_CollidesWith;
    bool m_SendCollisionMessage = false;
    float m_MinKillVelocity = 0.0f;
};
