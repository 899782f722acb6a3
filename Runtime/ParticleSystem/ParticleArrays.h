#pragma once

// ParticleArrays: the live particles of one system as a structure of arrays,
// one 16-byte aligned array per attribute and axis, all of the particle
// count's length. Optional groups exist only while something needs them.
// Four-lane kernels may touch up to three slots past the count, so growth
// for emission reserves in steps of 32 and new particles start four-aligned.
// Written only by its own system's update; shared by reference count with
// the geometry jobs.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"

struct ParticleRenderModules;

// A growable array of 4-byte (or 16-byte) elements in 16-byte aligned
// memory of label DynamicArray.
template <class T> class ParticleBuffer
{
public:
    ParticleBuffer() = default;
    ~ParticleBuffer();
    ParticleBuffer(const ParticleBuffer&) = delete;
    ParticleBuffer& operator=(const ParticleBuffer&) = delete;

    void reserve(size_t n);
    // New elements take `fill`.
    void resize(size_t n, const T& fill = T());
    void free();

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }

private:
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

// Bit i is bit (i mod 32) of word i / 32; bits past the count stay clear.
class ParticleBitset
{
public:
    ParticleBitset() = default;
    ~ParticleBitset() { Resize(0); }
    ParticleBitset(const ParticleBitset&) = delete;
    ParticleBitset& operator=(const ParticleBitset&) = delete;

    // Grows or shrinks to n bits; new bits are clear; 0 frees the words.
    void Resize(size_t n);
    void Set(size_t i, bool on)
    {
        if (on)
            m_Words[i / 32] |= 1u << (i % 32);
        else
            m_Words[i / 32] &= ~(1u << (i % 32));
    }
    bool Test(size_t i) const { return (m_Words[i / 32] >> (i % 32)) & 1u; }
    void ClearAll();
    size_t BitCount() const { return m_Bits; }
    size_t WordCount() const { return m_WordCount; }
    const uint32_t* Words() const { return m_Words; }

private:
    uint32_t* m_Words = nullptr;
    size_t m_Bits = 0;
    size_t m_WordCount = 0;
};

struct ParticleTrailPoint
{
    float x, y, z, time;
};

// Per particle, a ring of recent points: row i holds entries
// [i * entriesPerParticle, (i + 1) * entriesPerParticle).
struct ParticleTrailHistory
{
    ParticleTrailHistory() = default;
    ~ParticleTrailHistory();
    ParticleTrailHistory(const ParticleTrailHistory&) = delete;
    ParticleTrailHistory& operator=(const ParticleTrailHistory&) = delete;

    // Room for `slots` particles of `entries` points each (at least 4).
    void Grow(size_t slots, size_t entries);
    void ResetAll();
    void Push(size_t particle, const ParticleTrailPoint& point);
    // Entry k of the ring, 0 the oldest.
    const ParticleTrailPoint& At(size_t particle, size_t k) const
    {
        return points[particle * entriesPerParticle + (oldestIndex[particle] + k) % entriesPerParticle];
    }

    ParticleTrailPoint* points = nullptr;
    ParticleBuffer<uint64_t> newestIndex;
    ParticleBuffer<uint64_t> oldestIndex;
    ParticleBuffer<uint64_t> entryCount;
    size_t slotCount = 0;
    size_t entriesPerParticle = 0;
};

struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t otherInstanceID;
    int32_t colliderInstanceID;
};

struct ParticleArrays
{
    struct NewParticles
    {
        size_t first;
        size_t oldCount;
        size_t granted;
    };

    ParticleArrays();
    ~ParticleArrays();
    ParticleArrays(const ParticleArrays&) = delete;
    ParticleArrays& operator=(const ParticleArrays&) = delete;

    size_t count() const { return position[0].size(); }
    size_t capacity() const { return position[0].capacity(); }
    void reserve(size_t n);
    void resize(size_t n);

    // Room for up to `requested` particles under `maxParticles`, from a
    // four-aligned index; compactNewParticles closes the gap.
    NewParticles allocateNewParticles(size_t requested, size_t maxParticles);
    void compactNewParticles(const NewParticles& added);
    void copyParticle(size_t dst, size_t src);
    // Copies the last of `liveCount` particles over particle i and lowers
    // the count the caller keeps; the caller resizes after its pass.
    void removeParticle(size_t i, size_t& liveCount);
    void clear();
    void fillToMultipleOfFour();

    void ensureAxisOfRotation();
    void ensureAngularVelocity();
    void ensure3DRotation();
    void ensure3DSize();
    void ensureInitialVelocity();
    void ensureLightFlags();
    void ensureTrailHistory();
    void setEmitAccumulatorCount(int n);
    void setCollisionEventsEnabled(bool on);
    void setTriggerInsideFlagsEnabled(bool on);
    void resetTrailHistory() { trailHistory.ResetAll(); }

    void AddReference() { refCount.fetch_add(1, std::memory_order_seq_cst); }
    // Frees the store with its last owner.
    void Release();

    ParticleBuffer<float> position[3];
    ParticleBuffer<float> velocity[3];
    ParticleBuffer<float> animatedVelocity[3];
    ParticleBuffer<float> initialVelocity[3];
    ParticleBuffer<float> axisOfRotation[3];
    ParticleBuffer<float> rotation[3];
    ParticleBuffer<float> angularVelocity[3];
    ParticleBuffer<float> size[3];
    ParticleBuffer<uint32_t> color;
    ParticleBuffer<uint32_t> randomSeed;
    ParticleBuffer<float> agePercent;
    ParticleBuffer<float> inverseStartLifetime;
    ParticleBuffer<float> emitAccumulator[2];
    ParticleBitset lightFlags;
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    dynamic_array<uint32_t> triggerParticleLists[4];
    ParticleBitset triggerInsideFlags;
    ParticleTrailHistory trailHistory;

    bool usesAxisOfRotation = false;
    bool usesAngularVelocity = false;
    bool uses3DRotation = false;
    bool uses3DSize = false;
    bool usesInitialVelocity = false;
    bool usesLightFlags = false;
    bool usesTrailHistory = false;
    bool usesCollisionEvents = false;
    bool usesTriggerInsideFlags = false;
    int32_t emitAccumulatorCount = 0;
    std::atomic<int32_t> refCount{1};
    // The system's render-shared modules, freed with the last reference.
    ParticleRenderModules* renderModules = nullptr;

private:
    template <class F> void ForEachPresent(F f);
};
