/*
 * Stores one system's particles as parallel arrays and keeps those arrays in step as particles are
 * born, die and gain optional attributes. Growth goes through one walk over the present arrays,
 * with the bit sets and trail rings sized beside it. Emission calls allocateNewParticles, fills
 * the four-aligned slots it returns, then calls compactNewParticles to close the gap. Removal
 * moves the last particle into the hole, so an index does not stay with its particle. The size and
 * capacity of position[0] stand for the whole store.
 */
#include "Runtime/ParticleSystem/ParticleArrays.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

namespace
{
// Integer division drops the remainder after the bump: 5 rounded to 4 is (5 + 3) / 4 * 4 = 8,
// while 8 and 0 stay as they are. `multiple` must not be 0.
size_t RoundUp(size_t n, size_t multiple)
{
    return (n + multiple - 1) / multiple * multiple;
}

const size_t kDefaultTrailEntries = 4;
} // namespace

template <class T> ParticleBuffer<T>::~ParticleBuffer()
{
    free();
}

// Grows to exactly n elements and does not shrink. The elements move by memcpy, so T must be
// trivially copyable, and pointers from data() are stale after a growth. Slots past the size stay
// uninitialized.
template <class T> void ParticleBuffer<T>::reserve(size_t n)
{
    if (n <= m_Capacity)
        return;
    T* fresh = static_cast<T*>(AllocateAligned(n * sizeof(T), 16, kMemDynamicArray, kAllocateOptionNone, "", __LINE__));
    if (m_Size > 0)
        std::memcpy(fresh, m_Data, m_Size * sizeof(T));
    FreeWithLabel(m_Data, kMemDynamicArray);
    m_Data = fresh;
    m_Capacity = n;
}

template <class T> void ParticleBuffer<T>::resize(size_t n, const T& fill)
{
    // Doubling keeps repeated small growth cheap: with capacity 32, a resize to 33 reserves 64.
    // Shrinking frees nothing, and old values stay in memory until a later growth writes `fill`
    // over them.
    if (n > m_Capacity)
        reserve(std::max(n, m_Capacity * 2));
    for (size_t i = m_Size; i < n; ++i)
        m_Data[i] = fill;
    m_Size = n;
}

template <class T> void ParticleBuffer<T>::free()
{
    FreeWithLabel(m_Data, kMemDynamicArray);
    m_Data = nullptr;
    m_Size = m_Capacity = 0;
}

template class ParticleBuffer<float>;
template class ParticleBuffer<uint32_t>;
template class ParticleBuffer<uint64_t>;

void ParticleBitset::Resize(size_t n)
{
    if (n == 0)
    {
        FreeWithLabel(m_Words, kMemDefault);
        m_Words = nullptr;
        m_Bits = m_WordCount = 0;
        return;
    }
    const size_t words = (n + 31) / 32;
    uint32_t* fresh =
        static_cast<uint32_t*>(AllocateAligned(words * sizeof(uint32_t), 4, kMemDefault, kAllocateOptionNone, "", 0));
    const size_t kept = std::min(words, m_WordCount);
    if (kept > 0)
        std::memcpy(fresh, m_Words, kept * sizeof(uint32_t));
    for (size_t w = kept; w < words; ++w)
        fresh[w] = 0;
    // Bits from the old count to the end of its last word were never live.
    if (m_Bits % 32 != 0 && m_Bits / 32 < words)
        fresh[m_Bits / 32] &= (1u << (m_Bits % 32)) - 1u;
    // A shrink can cut inside a word: with n = 40 the last word keeps its low 8 bits. A multiple
    // of 32 is skipped because its last word is full and the mask would come out as 0.
    if (n % 32 != 0)
        fresh[words - 1] &= (1u << (n % 32)) - 1u;
    FreeWithLabel(m_Words, kMemDefault);
    m_Words = fresh;
    m_Bits = n;
    m_WordCount = words;
}

void ParticleBitset::ClearAll()
{
    for (size_t w = 0; w < m_WordCount; ++w)
        m_Words[w] = 0;
}

ParticleTrailHistory::~ParticleTrailHistory()
{
    FreeWithLabel(points, kMemDynamicArray);
}

// Adds rows for more particles, or changes the ring length in either direction, by rebuilding the
// rows in a new block. A smaller `slots` is ignored. Each rebuilt ring is unrolled so that its
// oldest point sits in slot 0.
void ParticleTrailHistory::Grow(size_t slots, size_t entries)
{
    entries = std::max(entries, size_t(4));
    const size_t oldSlots = slotCount;
    const size_t oldEntries = entriesPerParticle;
    if (slots > slotCount)
    {
        // An empty ring has its newest index on the last slot, so the first Push wraps to slot 0.
        newestIndex.resize(slots, entries - 1);
        oldestIndex.resize(slots, 0);
        entryCount.resize(slots, 0);
        slotCount = slots;
    }
    if (slotCount == oldSlots && entries == oldEntries && points != nullptr)
        return;
    ParticleTrailPoint* fresh = static_cast<ParticleTrailPoint*>(
        AllocateAligned(slotCount * entries * sizeof(ParticleTrailPoint), 16, kMemDynamicArray, kAllocateOptionNone, "", 0));
    std::memset(fresh, 0, slotCount * entries * sizeof(ParticleTrailPoint));
    for (size_t i = 0; i < slotCount; ++i)
    {
        if (i >= oldSlots || oldEntries == 0)
        {
            newestIndex[i] = entries - 1;
            oldestIndex[i] = 0;
            entryCount[i] = 0;
            continue;
        }
        // A shorter ring keeps the newest points.
        const size_t n = std::min<size_t>(entryCount[i], entries);
        // Six points cut to a ring of 4 give n = 4 and skip = 2: the two oldest are dropped, the
        // rest land in slots 0 to 3, and the newest index becomes (4 + 4 - 1) % 4 = 3.
        const size_t skip = size_t(entryCount[i]) - n;
        for (size_t k = 0; k < n; ++k)
            fresh[i * entries + k] = points[i * oldEntries + (oldestIndex[i] + skip + k) % oldEntries];
        entryCount[i] = n;
        oldestIndex[i] = 0;
        newestIndex[i] = (n + entries - 1) % entries;
    }
    FreeWithLabel(points, kMemDynamicArray);
    points = fresh;
    entriesPerParticle = entries;
}

void ParticleTrailHistory::ResetAll()
{
    for (size_t i = 0; i < slotCount; ++i)
    {
        newestIndex[i] = entriesPerParticle - 1;
        oldestIndex[i] = 0;
        entryCount[i] = 0;
    }
}

// Needs a Grow before it, since the ring length is the divisor. In a ring of 4, the first four
// points fill slots 0 to 3; the fifth overwrites slot 0, and the oldest index steps to 1 while the
// count stays 4.
void ParticleTrailHistory::Push(size_t particle, const ParticleTrailPoint& point)
{
    const size_t e = entriesPerParticle;
    newestIndex[particle] = (newestIndex[particle] + 1) % e;
    points[particle * e + newestIndex[particle]] = point;
    if (entryCount[particle] < e)
        ++entryCount[particle];
    else
        oldestIndex[particle] = (oldestIndex[particle] + 1) % e;
}

ParticleArrays::ParticleArrays()
    : collisionEvents(kMemDynamicArray), triggerParticleLists{dynamic_array<uint32_t>(kMemDynamicArray),
                                                              dynamic_array<uint32_t>(kMemDynamicArray),
                                                              dynamic_array<uint32_t>(kMemDynamicArray),
                                                              dynamic_array<uint32_t>(kMemDynamicArray)}
{
}

ParticleArrays::~ParticleArrays()
{
    DeleteObjectWithLabel(renderModules, kMemParticles);
}

void ParticleArrays::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        DeleteObjectWithLabel(this, kMemParticles);
}

// Every per-particle array that is present, in one walk.
template <class F> void ParticleArrays::ForEachPresent(F f)
{
    for (int a = 0; a < 3; ++a)
    {
        f(position[a]);
        f(velocity[a]);
        f(animatedVelocity[a]);
        if (usesInitialVelocity)
            f(initialVelocity[a]);
        if (usesAxisOfRotation)
            f(axisOfRotation[a]);
    }
    f(rotation[2]);
    // Idle x and y arrays that still own memory are walked as well, so their length keeps
    // following the count even while 3D rotation is off.
    if (rotation[0].capacity() > 0 || uses3DRotation)
    {
        f(rotation[0]);
        f(rotation[1]);
    }
    if (usesAngularVelocity)
    {
        f(angularVelocity[2]);
        if (angularVelocity[0].capacity() > 0 || uses3DRotation)
        {
            f(angularVelocity[0]);
            f(angularVelocity[1]);
        }
    }
    f(size[0]);
    if (size[1].capacity() > 0 || uses3DSize)
    {
        f(size[1]);
        f(size[2]);
    }
    f(color);
    f(randomSeed);
    f(agePercent);
    f(inverseStartLifetime);
    for (int k = 0; k < emitAccumulatorCount; ++k)
        f(emitAccumulator[k]);
}

// The capacity of position[0] decides for the whole store, so a group switched on later must first
// be brought up to it, as the ensure methods do.
void ParticleArrays::reserve(size_t n)
{
    if (n <= capacity())
        return;
    ForEachPresent([n](auto& buffer) { buffer.reserve(n); });
    if (usesLightFlags && lightFlags.BitCount() < n)
        lightFlags.Resize(n);
    if (usesTriggerInsideFlags && triggerInsideFlags.BitCount() < n)
        triggerInsideFlags.Resize(n);
    if (usesTrailHistory)
        trailHistory.Grow(n, std::max(trailHistory.entriesPerParticle, kDefaultTrailEntries));
}

void ParticleArrays::resize(size_t n)
{
    ForEachPresent([n](auto& buffer) { buffer.resize(n); });
    if (usesLightFlags && lightFlags.BitCount() < n)
        lightFlags.Resize(n);
    if (usesTriggerInsideFlags && triggerInsideFlags.BitCount() < n)
        triggerInsideFlags.Resize(n);
}

// With 5 particles, 3 requested and a maximum of 100, granted is 3, first is RoundUp(5, 4) = 8,
// the length becomes 8 + 4 = 12 and 32 slots are reserved. Slots 5 to 7 are a gap until
// compactNewParticles runs, so count() is too high in between.
ParticleArrays::NewParticles ParticleArrays::allocateNewParticles(size_t requested, size_t maxParticles)
{
    const size_t c = count();
    const size_t total = std::min(maxParticles, c + requested);
    NewParticles added;
    size_t base = c;
    if (total >= c)
    {
        added.granted = std::min(requested, total - c);
        added.oldCount = c;
    }
    else
    {
        // The maximum went below the live count: cut the store to it.
        added.granted = 0;
        added.oldCount = total;
        base = total;
    }
    added.first = RoundUp(base, 4);
    const size_t length = added.first + RoundUp(added.granted, 4);
    reserve(RoundUp(length, 32));
    resize(length);
    return added;
}

void ParticleArrays::compactNewParticles(const NewParticles& added)
{
    if (added.first != added.oldCount)
    {
        const size_t gap = added.first - added.oldCount;
        // With oldCount 5, first 8 and 5 granted, gap and moved are 3: particles 10 to 12 go to
        // slots 5 to 7, 8 and 9 stay, and the count becomes 10. Sources start at `first` or later,
        // so no copy overwrites one still to be read.
        const size_t moved = std::min(gap, added.granted);
        // The last `moved` new particles fill the gap.
        for (size_t k = 0; k < moved; ++k)
            copyParticle(added.oldCount + k, added.first + added.granted - moved + k);
    }
    resize(added.oldCount + added.granted);
}

void ParticleArrays::copyParticle(size_t dst, size_t src)
{
    for (int a = 0; a < 3; ++a)
    {
        position[a][dst] = position[a][src];
        velocity[a][dst] = velocity[a][src];
        animatedVelocity[a][dst] = animatedVelocity[a][src];
        if (usesAxisOfRotation)
            axisOfRotation[a][dst] = axisOfRotation[a][src];
        if (usesInitialVelocity)
            initialVelocity[a][dst] = initialVelocity[a][src];
    }
    rotation[2][dst] = rotation[2][src];
    // The x and y arrays may be empty; the size test keeps the copy inside them.
    if (rotation[0].size() > src)
    {
        rotation[0][dst] = rotation[0][src];
        rotation[1][dst] = rotation[1][src];
    }
    if (usesAngularVelocity)
    {
        angularVelocity[2][dst] = angularVelocity[2][src];
        if (angularVelocity[0].size() > src)
        {
            angularVelocity[0][dst] = angularVelocity[0][src];
            angularVelocity[1][dst] = angularVelocity[1][src];
        }
    }
    size[0][dst] = size[0][src];
    if (uses3DSize)
    {
        size[1][dst] = size[1][src];
        size[2][dst] = size[2][src];
    }
    color[dst] = color[src];
    randomSeed[dst] = randomSeed[src];
    agePercent[dst] = agePercent[src];
    inverseStartLifetime[dst] = inverseStartLifetime[src];
    for (int k = 0; k < emitAccumulatorCount; ++k)
        emitAccumulator[k][dst] = emitAccumulator[k][src];
    if (usesLightFlags)
        lightFlags.Set(dst, lightFlags.Test(src));
    if (usesTrailHistory && src < trailHistory.slotCount && dst < trailHistory.slotCount)
    {
        ParticleTrailHistory& t = trailHistory;
        const size_t e = t.entriesPerParticle;
        // Ring indices are copied as they are, so a point keeps its slot number in the new row and
        // just the live entries need copying, wrapped at e.
        t.newestIndex[dst] = t.newestIndex[src];
        t.oldestIndex[dst] = t.oldestIndex[src];
        t.entryCount[dst] = t.entryCount[src];
        for (size_t k = 0; k < t.entryCount[src]; ++k)
        {
            const size_t slot = (t.oldestIndex[src] + k) % e;
            t.points[dst * e + slot] = t.points[src * e + slot];
        }
    }
}

// Slot i holds a different particle after the call, so a pass going upward must test i again
// before moving on. With liveCount 5 and i = 1, particle 4 is copied to slot 1 and the count drops
// to 4.
void ParticleArrays::removeParticle(size_t i, size_t& liveCount)
{
    if (liveCount == 0 || i >= liveCount)
        return;
    --liveCount;
    if (i != liveCount)
        copyParticle(i, liveCount);
}

void ParticleArrays::clear()
{
    resize(0);
    for (dynamic_array<uint32_t>& list : triggerParticleLists)
        list.clear();
    triggerInsideFlags.ClearAll();
}

void ParticleArrays::fillToMultipleOfFour()
{
    const size_t n = count();
    if (n == 0)
        return;
    // For 5 particles, slots 5 to 7 repeat particle 4, so a four-lane kernel reads real values
    // there. The writes go past the size without changing it, and a later growth overwrites them.
    const size_t end = RoundUp(n, 4);
    reserve(end);
    const size_t last = n - 1;
    auto fill = [&](ParticleBuffer<float>& b)
    {
        if (b.capacity() < end)
            return;
        for (size_t i = n; i < end; ++i)
            b.data()[i] = b[last];
    };
    for (int a = 0; a < 3; ++a)
    {
        fill(position[a]);
        fill(velocity[a]);
        fill(animatedVelocity[a]);
    }
    fill(size[0]);
    if (uses3DSize)
    {
        fill(size[1]);
        fill(size[2]);
    }
    fill(rotation[2]);
    if (uses3DRotation)
    {
        fill(rotation[0]);
        fill(rotation[1]);
    }
    fill(agePercent);
}

void ParticleArrays::ensureAxisOfRotation()
{
    if (usesAxisOfRotation)
        return;
    usesAxisOfRotation = true;
    const float up[3] = {0.0f, 1.0f, 0.0f};
    for (int a = 0; a < 3; ++a)
    {
        axisOfRotation[a].reserve(capacity());
        axisOfRotation[a].resize(count(), up[a]);
    }
}

void ParticleArrays::ensureAngularVelocity()
{
    if (usesAngularVelocity)
        return;
    usesAngularVelocity = true;
    // Without 3D rotation the loop starts at 2 and sets up z alone; ensure3DRotation adds x and y
    // later. Emptying first makes the fill reach elements that an idle array still holds.
    for (int a = uses3DRotation ? 0 : 2; a < 3; ++a)
    {
        angularVelocity[a].resize(0);
        angularVelocity[a].reserve(capacity());
        angularVelocity[a].resize(count(), 0.0f);
    }
}

void ParticleArrays::ensure3DRotation()
{
    if (uses3DRotation)
        return;
    uses3DRotation = true;
    for (int a = 0; a < 2; ++a)
    {
        // Idle arrays from an earlier use start over at zero.
        rotation[a].resize(0);
        rotation[a].reserve(capacity());
        rotation[a].resize(count(), 0.0f);
    }
    if (usesAngularVelocity)
        for (int a = 0; a < 2; ++a)
        {
            angularVelocity[a].resize(0);
            angularVelocity[a].reserve(capacity());
            angularVelocity[a].resize(count(), 0.0f);
        }
}

void ParticleArrays::ensure3DSize()
{
    if (uses3DSize)
        return;
    uses3DSize = true;
    for (int a = 1; a < 3; ++a)
    {
        size[a].reserve(capacity());
        size[a].resize(count());
        for (size_t i = 0; i < count(); ++i)
            size[a][i] = size[0][i];
    }
}

void ParticleArrays::ensureInitialVelocity()
{
    if (usesInitialVelocity)
        return;
    usesInitialVelocity = true;
    for (int a = 0; a < 3; ++a)
    {
        initialVelocity[a].reserve(capacity());
        initialVelocity[a].resize(count(), 0.0f);
    }
}

void ParticleArrays::ensureLightFlags()
{
    if (usesLightFlags)
        return;
    usesLightFlags = true;
    lightFlags.Resize(capacity());
}

void ParticleArrays::ensureTrailHistory()
{
    if (usesTrailHistory)
        return;
    usesTrailHistory = true;
    trailHistory.Grow(capacity(), std::max(trailHistory.entriesPerParticle, kDefaultTrailEntries));
}

void ParticleArrays::setEmitAccumulatorCount(int n)
{
    n = std::clamp(n, 0, 2);
    // Accumulators already in use keep their values; newly added ones start at zero. Lowering the
    // count leaves the memory in place.
    for (int k = emitAccumulatorCount; k < n; ++k)
    {
        emitAccumulator[k].resize(0);
        emitAccumulator[k].reserve(capacity());
        emitAccumulator[k].resize(count(), 0.0f);
    }
    emitAccumulatorCount = n;
}

void ParticleArrays::setCollisionEventsEnabled(bool on)
{
    usesCollisionEvents = on;
    if (!on)
        collisionEvents.clear();
}

void ParticleArrays::setTriggerInsideFlagsEnabled(bool on)
{
    if (on == usesTriggerInsideFlags)
        return;
    usesTriggerInsideFlags = on;
    // Turning the flags off frees the words; turning them on starts with clear bits.
    triggerInsideFlags.Resize(on ? count() : 0);
}
