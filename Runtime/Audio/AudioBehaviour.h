#pragma once

// The abstract base of the audio listener and the audio source: a behaviour
// with no fields of its own; each subclass supplies what happens when it
// joins and leaves its manager.

#include "Runtime/Behaviours/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit AudioBehaviour(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Behaviour(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Behaviour::Transfer(transfer); }
};
