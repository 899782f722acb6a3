#pragma once

// The older particle emitter: the particle record, the random generator of
// the older components, the state an emitter shares with its animator,
// collider and renderer, and the emitter base class with its settings,
// emission count and emission frame. The concrete emitters are
// EllipsoidParticleEmitter and MeshParticleEmitter. Persistent type id 88,
// abstract. Main thread only.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Transform;

struct EmitterParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    ColorRGBA32 color;
};

typedef dynamic_array<EmitterParticle> EmitterParticleList;

// The most particles one emitter holds.
constexpr int kMaxEmitterParticles = 16250;

struct XorshiftRandom
{
    uint32_t x = 0, y = 0, z = 0, w = 0;

    explicit XorshiftRandom(uint32_t seed = 0) { Seed(seed); }
    void Seed(uint32_t s)
    {
        x = s;
        y = 1812433253u * x + 1u;
        z = 1812433253u * y + 1u;
        w = 1812433253u * z + 1u;
    }
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // In [0, 1).
    float Float() { return float(Next() & 0x7FFFFFu) * 1.1920929e-7f; }
    // a·r + b·(1 − r) for one draw r.
    float Range(float a, float b)
    {
        const float r = Float();
        return a * r + b * (1.0f - r);
    }
    float SignedUnit() { return 1.0f - 2.0f * Float(); }
    float Angle() { return (1.0f - Float()) * 6.2831855f; }
};

struct EmitterSharedState
{
    Vector3f boundsMin;
    Vector3f boundsMax;
    float maxParticleSize = 0.0f;
    float grownMaxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    uint8_t simulateInWorldSpace = 1;
    uint8_t hasEmitted = 0;
    uint8_t isEmitting = 0;

    EmitterSharedState() { ResetBounds(); }
    void ResetBounds();
    void GrowBounds(const Vector3f& p)
    {
        boundsMin = Min(boundsMin, p);
        boundsMax = Max(boundsMax, p);
    }
};

class ParticleEmitter;

// A link of the active-emitter list: circular, doubly linked, static head.
struct EmitterListNode
{
    EmitterListNode* next = nullptr;
    EmitterListNode** prevNext = nullptr;
    ParticleEmitter* emitter = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

class ParticleEmitter : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit ParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleEmitter() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void Deactivate(int mode) override;
    void CleanupOnDestroy() override;
    bool CanBeEnabled() const override { return HasEnabledFlag(); }
    bool HasEnabledFlag() const { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override { m_Enabled = enabled; }

    // Initialises the particles from `first` to the end of the list and
    // grows the bounds by each new position. The class is registered
    // abstract; only the concrete emitters give particles their values.
    virtual void InitNewParticles(EmitterParticleList&, const Vector3f&, const Matrix3x3f&, size_t) {}

    // One frame of this emitter and its companions (animator, collider,
    // renderer) on its game object.
    void StepFrame(float dt);
    void EmitForFrame(float dt);
    void SpawnParticles(int count, float invDt);
    void ComputeEmissionFrame(float invDt, Vector3f& emitterVelocity, Matrix3x3f& emissionMatrix);
    void RollEnergy(EmitterParticle& particle, XorshiftRandom& random, float dt) const;
    void SnapEmitterPosition();
    void DropAllParticles();
    void SetActiveInList(bool active);
    bool IsInActiveList() const { return m_ListNode.IsLinked(); }

    // The capacity the settings reserve (16251 at most).
    uint32_t ComputeCapacity() const;

    // Where a new particle starts before its shape offset: spread along the
    // emitter's path in this frame and its own start velocity.
    Vector3f PathPoint(XorshiftRandom& random, const Vector3f& emitterVelocity, float dt) const;
    // The random velocity, rotation, spin, colour and size every concrete
    // emitter gives (its own generator, this order).
    void FinishParticle(EmitterParticle& p, XorshiftRandom& random, const Matrix3x3f& emissionMatrix) const;
    void FinishSpin(EmitterParticle& p, XorshiftRandom& random) const;
    void FinishSize(EmitterParticle& p, XorshiftRandom& random) const;
    Vector3f RandomVelocity(XorshiftRandom& random, const Matrix3x3f& emissionMatrix) const;

    EmitterParticleList& GetParticles() { return m_Particles; }
    const EmitterParticleList& GetParticles() const { return m_Particles; }
    EmitterSharedState& GetSharedState() { return m_State; }
    const EmitterSharedState& GetSharedState() const { return m_State; }
    float GetEmissionAccumulator() const { return emissionAccumulator; }

    static XorshiftRandom& Random();

    // Serialized settings.
    bool m_Enabled = true;
    bool m_Emit = true;
    float minSize = 0.1f;
    float maxSize = 0.1f;
    float minEnergy = 3.0f;
    float maxEnergy = 3.0f;
    float minEmission = 50.0f;
    float maxEmission = 50.0f;
    Vector3f worldVelocity = Vector3f(0, 0, 0);
    Vector3f localVelocity = Vector3f(0, 0, 0);
    Vector3f rndVelocity = Vector3f(0, 0, 0);
    float emitterVelocityScale = 0.05f;
    Vector3f tangentVelocity = Vector3f(0, 0, 0);
    float angularVelocity = 0.0f;
    float rndAngularVelocity = 0.0f;
    bool rndRotation = false;
    bool simulateInWorldSpace = true;
    bool m_OneShot = false;

    Vector3f currentEmitterPosition = Vector3f(0, 0, 0);
    Vector3f previousEmitterPosition = Vector3f(0, 0, 0);

protected:
    EmitterParticleList m_Particles;
    EmitterSharedState m_State;
    float emissionAccumulator = 0.0f;
    uint8_t firstEmission = 1;
    EmitterListNode m_ListNode;

    friend void UpdateAllEmitters();
    friend int ActiveEmitterOrder(ParticleEmitter** out, int capacity);
};

// Steps every emitter of the active list, oldest member first.
void UpdateAllEmitters();
// The active list from the back (the stepping order); returns the count.
int ActiveEmitterOrder(ParticleEmitter** out, int capacity);
// The four generators back to their seeds (2, 3, 4, 5).
void SeedOlderParticleGenerators();
