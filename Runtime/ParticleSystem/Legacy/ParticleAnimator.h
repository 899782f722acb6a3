#pragma once

// ParticleAnimator: ages, colours, pushes, turns, grows and kills the
// particles of the older emitter on its game object, and can destroy the
// game object once they have run out. Stepped by the emitter. Persistent
// type id 12.

#include "Runtime/ParticleSystem/Legacy/ParticleEmitter.h"

class ParticleAnimator : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit ParticleAnimator(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    bool WouldAutodestruct(const EmitterSharedState& state) const;
    void StepParticles(EmitterParticleList& particles, EmitterSharedState& state, float dt);
    void Integrate(EmitterParticleList& particles, EmitterSharedState& state, float dt);

    static XorshiftRandom& Random();
    int32_t GetAutodestructState() const { return autodestructState; }

    bool doesAnimateColor = true;
    ColorRGBA32 colorAnimation[5];
    Vector3f worldRotationAxis = Vector3f(0, 0, 0);
    Vector3f localRotationAxis = Vector3f(0, 0, 0);
    float sizeGrow = 0.0f;
    Vector3f rndForce = Vector3f(0, 0, 0);
    Vector3f force = Vector3f(0, 0, 0);
    float damping = 1.0f;
    bool stopSimulation = false;
    bool autodestruct = false;

private:
    int32_t autodestructState = 0;
};

// Channel by channel from a toward b by f/256 (f in 0..255), as packed words.
uint32_t LerpPackedColor(uint32_t a, uint32_t b, uint32_t f);
