#pragma once

// A stand-in for the particle system renderer (persistent type 199) until
// the real class lands: a plain component of that id, so that a system's
// reset has something to add.

#include "Runtime/Objects/GameObject.h"

class FakeParticleSystemRenderer : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(FakeParticleSystemRenderer)
public:
    explicit FakeParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Zazav::Component(label, mode)
    {
    }
    static void RegisterClass()
    {
        RegisterObjectClass<FakeParticleSystemRenderer, Zazav::Component>("ParticleSystemRenderer", "", 199, false);
    }
};
