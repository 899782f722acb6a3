#pragma once

// TriggerModule: up to six colliders tested against the particles, and what
// happens to particles inside, outside, entering and leaving them.

#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace Zazav
{
class Component;
}
class Matrix4x4f;
struct ParticleArrays;
struct ParticleMainSettings;

class TriggerModule : public ParticleSystemModule
{
public:
    enum
    {
        kMaxShapes = 6
    };
    enum Action : int32_t
    {
        kIgnore = 0,
        kKill = 1,
        kCallback = 2,
    };

    TriggerModule() { Reset(); }
    // The shapes are cleared at construction only.
    void Reset()
    {
        enabled = false;
        inside = kKill;
        outside = kIgnore;
        enter = kIgnore;
        exit = kIgnore;
        radiusScale = 1.0f;
    }
    void CheckConsistency() { radiusScale = AtLeast(radiusScale, 0.01f); }

    // One test of the particles from `first` against the colliders, and the
    // four actions (ParticleTriggers.cpp). Runs in the update job.
    void Update(const ParticleMainSettings& settings, const Matrix4x4f& localToWorld, ParticleArrays& particles,
                size_t first, const float dt4[4]);

    static const char* GetTypeString() { return "TriggerModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kShapeNames[kMaxShapes] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                            "collisionShape3", "collisionShape4", "collisionShape5"};
        TransferHeader(transfer);
        for (int i = 0; i < kMaxShapes; ++i)
            transfer.Transfer(collisionShapes[i], kShapeNames[i]);
        transfer.Transfer(inside, "inside");
        transfer.Transfer(outside, "outside");
        transfer.Transfer(enter, "enter");
        transfer.Transfer(exit, "exit");
        transfer.Transfer(radiusScale, "radiusScale");
    }

    PPtr<Zazav::Component> collisionShapes[kMaxShapes];
    int32_t inside = kKill;
    int32_t outside = kIgnore;
    int32_t enter = kIgnore;
    int32_t exit = kIgnore;
    float radiusScale = 1.0f;

    // The update's bookkeeping, zero at construction.
    int32_t colliderCount = 0;
    int32_t insideCount = 0;
    int32_t needsInsideFlags = 0;
};
