/*
 * Exercises the store that keeps each particle property in an array of its own. Adding goes in
 * steps: allocateNewParticles reserves a range that starts at a multiple of four, the caller fills
 * it, and compactNewParticles closes the gap to the older particles. Removal copies the last
 * particle into the hole and lowers a live count held by the caller, who resizes afterwards.
 * Optional groups, bitsets and trail rings must follow the same indices through all of this, and a
 * reference count decides when the store is freed.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"

namespace
{
// Particle i has x position i, size 10 + i, colour 100 + i.
void AddParticles(ParticleArrays& p, size_t n)
{
    // New particles continue the numbering from the current count, so a second call leaves the
    // earlier ones as they are.
    const size_t start = p.count();
    p.reserve(start + n);
    p.resize(start + n);
    for (size_t i = start; i < start + n; ++i)
    {
        p.position[0][i] = float(i);
        p.size[0][i] = 10.0f + float(i);
        p.color[i] = uint32_t(100 + i);
        p.randomSeed[i] = uint32_t(i);
        p.agePercent[i] = float(i);
    }
}
} // namespace

TEST(ParticleArrays, FillingToFourCopiesTheLastParticle)
{
    ParticleArrays p;
    AddParticles(p, 5);
    p.fillToMultipleOfFour();
    EXPECT_EQ(p.count(), 5u);
    // Checked first, because the loop below reads slots 5 to 7, which lie past the count but must
    // lie inside the buffers. It goes through data() for the same reason.
    ASSERT_GE(p.capacity(), 8u);
    for (size_t i = 5; i < 8; ++i)
    {
        EXPECT_EQ(p.position[0].data()[i], 4.0f);
        EXPECT_EQ(p.size[0].data()[i], 14.0f);
        EXPECT_EQ(p.agePercent.data()[i], 4.0f);
    }
    // A whole group needs nothing.
    ParticleArrays four;
    AddParticles(four, 4);
    four.fillToMultipleOfFour();
    EXPECT_EQ(four.count(), 4u);
}

TEST(ParticleArrays, NewParticlesStartFourAlignedAndCloseTheGap)
{
    struct Case
    {
        // The first three are the input; the others are what allocation must report and the count
        // after compaction.
        size_t live, requested, maxParticles;
        size_t first, oldCount, granted, finalCount;
    };
    const Case cases[] = {
        {5, 3, 6, 8, 5, 1, 6},    // one granted, written at 8, moved to 5
        {5, 3, 100, 8, 5, 3, 8},  // all three fill the gap 5..7
        {8, 6, 100, 8, 8, 6, 14}, // already aligned
        {5, 2, 3, 4, 3, 0, 3},    // maximum below the live count
        {0, 0, 100, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.live * 1000 + c.requested);
        ParticleArrays p;
        AddParticles(p, c.live);
        // With 5 live and 3 requested, first is 5 rounded up to 8. A maximum of 6 leaves room for
        // one, so granted is 6 - 5 = 1. A maximum of 3 cuts the live particles themselves down to
        // 3.
        ParticleArrays::NewParticles added = p.allocateNewParticles(c.requested, c.maxParticles);
        EXPECT_EQ(added.first, c.first);
        EXPECT_EQ(added.oldCount, c.oldCount);
        EXPECT_EQ(added.granted, c.granted);
        EXPECT_EQ(p.capacity() % 32, 0u);
        // Values from 1000 up mark the new particles, since the old ones hold small indices.
        for (size_t k = 0; k < added.granted; ++k)
            p.position[0][added.first + k] = 1000.0f + float(k);
        p.compactNewParticles(added);
        EXPECT_EQ(p.count(), c.finalCount);
        // Closing the gap may change the order of the new particles, so each one is searched for
        // anywhere behind the old ones.
        for (size_t k = 0; k < added.granted; ++k)
        {
            bool found = false;
            for (size_t i = c.oldCount; i < p.count(); ++i)
                found = found || p.position[0][i] == 1000.0f + float(k);
            EXPECT_TRUE(found) << k;
        }
        // Where the maximum is below the live count, only the particles that were kept can be
        // compared.
        for (size_t i = 0; i < std::min(c.live, c.oldCount); ++i)
            EXPECT_EQ(p.position[0][i], float(i));
    }
}

TEST(ParticleArrays, RemovingCopiesTheLastParticleWithItsLightBitAndTrail)
{
    ParticleArrays p;
    AddParticles(p, 4);
    // The light bits and the trails are optional, so they are created before anything is set in
    // them.
    p.ensureLightFlags();
    p.ensureTrailHistory();
    p.lightFlags.Set(3, true);
    p.trailHistory.Push(3, ParticleTrailPoint{1, 2, 3, 0.5f});
    p.trailHistory.Push(3, ParticleTrailPoint{4, 5, 6, 0.75f});
    size_t live = p.count();
    // Particle 3 moves into slot 2 and live drops from 4 to 3. The arrays keep their length until
    // the resize below.
    p.removeParticle(2, live);
    p.resize(live);
    EXPECT_EQ(p.count(), 3u);
    EXPECT_EQ(p.position[0][2], 3.0f);
    EXPECT_EQ(p.color[2], 103u);
    EXPECT_TRUE(p.lightFlags.Test(2));
    ASSERT_EQ(p.trailHistory.entryCount[2], 2u);
    EXPECT_EQ(p.trailHistory.At(2, 0).time, 0.5f);
    EXPECT_EQ(p.trailHistory.At(2, 1).x, 4.0f);
    // Removing the last one copies nothing.
    p.removeParticle(2, live);
    EXPECT_EQ(live, 2u);
    // Index 7 is beyond the live count and is ignored, so live stays at 2.
    p.removeParticle(7, live);
    EXPECT_EQ(live, 2u);
}

TEST(ParticleArrays, OptionalGroupsAppearFilledForLiveParticles)
{
    ParticleArrays p;
    AddParticles(p, 6);
    p.ensure3DSize();
    for (size_t i = 0; i < 6; ++i)
    {
        // The new y and z sizes start as copies of x, so particles already alive keep their look.
        EXPECT_EQ(p.size[1][i], p.size[0][i]);
        EXPECT_EQ(p.size[2][i], p.size[0][i]);
    }
    p.ensureAxisOfRotation();
    EXPECT_EQ(p.axisOfRotation[1][5], 1.0f);
    EXPECT_EQ(p.axisOfRotation[0][5], 0.0f);

    p.ensureAngularVelocity();
    // Without 3D rotation only the z component has storage. Turning it on below adds x and y as
    // zeros and must leave the z value alone.
    EXPECT_EQ(p.angularVelocity[0].size(), 0u);
    p.angularVelocity[2][3] = 2.5f;
    p.ensure3DRotation();
    ASSERT_EQ(p.angularVelocity[0].size(), 6u);
    EXPECT_EQ(p.angularVelocity[0][3], 0.0f);
    EXPECT_EQ(p.angularVelocity[1][3], 0.0f);
    EXPECT_EQ(p.angularVelocity[2][3], 2.5f);
    EXPECT_EQ(p.rotation[0][3], 0.0f);

    // Idle groups stay in step with growth.
    p.uses3DSize = false;
    AddParticles(p, 40);
    EXPECT_EQ(p.size[1].size(), p.count());
    EXPECT_EQ(p.axisOfRotation[2].size(), p.count());
    // Light flags were never requested for this store, so growth must not create them.
    EXPECT_EQ(p.lightFlags.BitCount(), 0u);
}

TEST(ParticleArrays, ClearingEmptiesListsAndBitsButKeepsBuffers)
{
    ParticleArrays p;
    AddParticles(p, 40);
    // Sizes the flags to the 40 live particles, which makes bit 39 valid to set.
    p.setTriggerInsideFlagsEnabled(true);
    p.triggerInsideFlags.Set(39, true);
    p.triggerParticleLists[1].push_back(7);
    p.ensureLightFlags();
    const size_t capacity = p.capacity();
    const float* before = p.position[0].data();
    p.clear();
    EXPECT_EQ(p.count(), 0u);
    EXPECT_EQ(p.capacity(), capacity);
    EXPECT_EQ(p.position[0].data(), before);
    EXPECT_TRUE(p.triggerParticleLists[1].empty());
    EXPECT_FALSE(p.triggerInsideFlags.Test(39));
    // The bits are cleared but their number stays at 40, although the count is now 0.
    EXPECT_EQ(p.triggerInsideFlags.BitCount(), 40u);
}

TEST(ParticleArrays, BitsetsKeepBitsPastTheCountClear)
{
    ParticleBitset b;
    b.Resize(40);
    EXPECT_EQ(b.WordCount(), 2u);
    b.Set(39, true);
    b.Set(3, true);
    // Bit 39 is bit 7 of the second 32-bit word. Shrinking to 35 must clear it, or it would come
    // back as set when the bitset grows to 64 again.
    b.Resize(35);
    EXPECT_EQ(b.Words()[1], 0u);
    b.Resize(64);
    EXPECT_FALSE(b.Test(39));
    EXPECT_TRUE(b.Test(3));
    b.Resize(0);
    EXPECT_EQ(b.WordCount(), 0u);
    EXPECT_EQ(b.Words(), nullptr);
}

TEST(ParticleArrays, TrailRingsKeepTheirNewestPointsWhenRegrown)
{
    ParticleTrailHistory t;
    t.Grow(2, 4);
    // An empty ring of four has its newest index on the last slot, so the first push wraps round
    // to slot 0.
    EXPECT_EQ(t.newestIndex[0], 3u);
    for (int k = 0; k < 6; ++k)
        t.Push(1, ParticleTrailPoint{float(k), 0, 0, float(k)});
    // Six pushes into four slots drop the points 0 and 1, so the oldest one left is 2.
    EXPECT_EQ(t.entryCount[1], 4u);
    EXPECT_EQ(t.At(1, 0).x, 2.0f);
    t.Grow(4, 8);
    // Growing lays the ring out afresh with the oldest point in slot 0. The four kept points fill
    // slots 0 to 3, in their old order.
    EXPECT_EQ(t.oldestIndex[1], 0u);
    EXPECT_EQ(t.newestIndex[1], 3u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(t.At(1, k).x, float(k + 2));
    EXPECT_EQ(t.entryCount[3], 0u);
    EXPECT_EQ(t.newestIndex[3], 7u);
}

TEST(ParticleArrays, TheLastOwnerFreesTheStore)
{
    // The creator holds the first reference, so one AddReference and one Release bring the count
    // back to 1. The second Release frees the store, and p must not be touched after it.
    ParticleArrays* p = NewWithLabel<ParticleArrays>(kMemParticles);
    AddParticles(*p, 3);
    p->AddReference();
    p->Release();
    EXPECT_EQ(p->refCount.load(), 1);
    p->Release();
}
