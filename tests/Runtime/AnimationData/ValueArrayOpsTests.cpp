// Value array creation, masks, copies, mixing and layer blending; the mixing
// and blending against a numpy reference.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tools/datawriter/CountingAllocator.h"
#include "NumpyPeer.h"
#include "Runtime/AnimationData/Maths.h"
#include "Runtime/AnimationData/ValueArrayOps.h"

using namespace zuzuvoz;

namespace
{
// Entry types in a mixed order: the groups are counted, not assumed.
const uint32_t kTypes[] = {kQuaternionType, kPositionType, kFloatType, kInt32Type, kPositionType, kScaleType,
                           kBoolType,       kQuaternionType, kFloatType, kPositionType, kTriggerType, kScaleType,
                           kQuaternionType, kInt32Type,    kFloatType, 2,            5};

// Exercises value arrays of mixed types, from their creation through masks and copies to mixing
// and layer blending. Fixture describes 17 entries, from which the tests create arrays, masks and
// weights. For the numeric comparison, random inputs are flattened by Put into one float buffer, a
// Python script mixes and blends them on its own, and both results are compared number by number.
// The buffer carries no counts or names, so its order is a contract between Put, the test and the
// script. Fixture's destructor expects an empty heap, so a test has to free what it creates.
struct Fixture
{
    CountingAllocator heap;
    ValueArrayConstant* constant;
    Fixture()
    {
        const uint32_t n = sizeof kTypes / sizeof kTypes[0];
        constant = CreateValueArrayConstant(kFloatType, n, heap);
        // One counter per type, indexed by the type number, which therefore has to stay below 16.
        uint32_t next[16] = {};
        for (uint32_t i = 0; i < n; ++i)
        {
            ValueConstant& v = constant->m_ValueArray[i];
            v.m_ID = 1000 + i;
            v.m_Type = kTypes[i];
            // The index is the place within the entry's own group, so the second position gets 1.
            // Triggers count along with booleans: the boolean gets 0 and the trigger after it 1.
            v.m_Index = next[kTypes[i] == kTriggerType ? kBoolType : kTypes[i]]++;
        }
    }
    ~Fixture()
    {
        DestroyValueArrayConstant(constant, heap);
        EXPECT_TRUE(heap.live.empty());
    }
};

// Writes positions, quaternions, scales, floats and integers, in that order, and leaves booleans
// out. For the fixture that makes 12 + 12 + 8 + 3 + 2 = 37 floats.
void Put(std::vector<float>& out, const ValueArray& v)
{
    for (uint32_t i = 0; i < v.m_PositionCount; ++i)
        out.insert(out.end(), {v.m_PositionValues[i].x, v.m_PositionValues[i].y, v.m_PositionValues[i].z,
                               v.m_PositionValues[i].w});
    for (uint32_t i = 0; i < v.m_QuaternionCount; ++i)
        out.insert(out.end(), {v.m_QuaternionValues[i].x, v.m_QuaternionValues[i].y, v.m_QuaternionValues[i].z,
                               v.m_QuaternionValues[i].w});
    for (uint32_t i = 0; i < v.m_ScaleCount; ++i)
        out.insert(out.end(),
                   {v.m_ScaleValues[i].x, v.m_ScaleValues[i].y, v.m_ScaleValues[i].z, v.m_ScaleValues[i].w});
    for (uint32_t i = 0; i < v.m_FloatCount; ++i)
        out.push_back(v.m_FloatValues[i]);
    // The test integers are below 50, so they survive the change to float exactly.
    for (uint32_t i = 0; i < v.m_IntCount; ++i)
        out.push_back(float(v.m_IntValues[i]));
}
// The same group order as for values, but one number per entry instead of four for the vectors: 3
// + 3 + 2 + 3 + 2 = 13 floats for the fixture.
void Put(std::vector<float>& out, const ValueArrayMask& m)
{
    for (uint32_t i = 0; i < m.m_PositionCount; ++i)
        out.push_back(m.m_PositionValues[i]);
    for (uint32_t i = 0; i < m.m_QuaternionCount; ++i)
        out.push_back(m.m_QuaternionValues[i]);
    for (uint32_t i = 0; i < m.m_ScaleCount; ++i)
        out.push_back(m.m_ScaleValues[i]);
    for (uint32_t i = 0; i < m.m_FloatCount; ++i)
        out.push_back(m.m_FloatValues[i]);
    for (uint32_t i = 0; i < m.m_IntCount; ++i)
        out.push_back(m.m_IntValues[i]);
}

// Positions and scales get a w of 0, and quaternions unit length. Booleans keep the values they
// were created with.
void Randomise(ValueArray& v, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-2, 2);
    for (uint32_t i = 0; i < v.m_PositionCount; ++i)
        v.m_PositionValues[i] = float3(u(rng), u(rng), u(rng), 0);
    for (uint32_t i = 0; i < v.m_QuaternionCount; ++i)
        v.m_QuaternionValues[i] = animmath::QuatNormalize(float4(u(rng), u(rng), u(rng), u(rng)));
    for (uint32_t i = 0; i < v.m_ScaleCount; ++i)
        v.m_ScaleValues[i] = float3(u(rng), u(rng), u(rng), 0);
    for (uint32_t i = 0; i < v.m_FloatCount; ++i)
        v.m_FloatValues[i] = u(rng);
    for (uint32_t i = 0; i < v.m_IntCount; ++i)
        v.m_IntValues[i] = int32_t(rng() % 50);
}
// Turns the whole mask on, then switches off about a quarter of the floats and positions.
// Quaternions, scales and integers stay on unless the test clears them itself.
void RandomFlags(ValueArrayMask& m, std::mt19937& rng)
{
    FillValueArrayMask(m, true);
    for (uint32_t i = 0; i < m.m_FloatCount; ++i)
        m.m_FloatValues[i] = uint8_t(rng() % 4 != 0);
    for (uint32_t i = 0; i < m.m_PositionCount; ++i)
        m.m_PositionValues[i] = uint8_t(rng() % 4 != 0);
}
} // namespace

TEST(ValueArrayOps, CreateCountsGroupsInOneBlock)
{
    Fixture f;
    ValueArray* v = CreateValueArray(f.constant, f.heap);
    EXPECT_EQ(f.heap.live.size(), 3u); // the constant, its entries and the one value block
    EXPECT_EQ(v->m_PositionCount, 3u);
    EXPECT_EQ(v->m_QuaternionCount, 3u);
    EXPECT_EQ(v->m_ScaleCount, 2u);
    EXPECT_EQ(v->m_FloatCount, 3u);
    EXPECT_EQ(v->m_IntCount, 2u);
    // One boolean and one trigger. The last two entries of kTypes, 2 and 5, add to none of the
    // counts.
    EXPECT_EQ(v->m_BoolCount, 2u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 64, 0u);
    // Looks at the last element of the group, to show that defaults fill it to the end: identity
    // rotation, and scale 1 with w 0.
    EXPECT_EQ(v->m_QuaternionValues[2].w, 1.0f);
    EXPECT_EQ(v->m_ScaleValues[1].x, 1.0f);
    EXPECT_EQ(v->m_ScaleValues[1].w, 0.0f);
    // Booleans end the block: nothing was carved past its size.
    const uint8_t* end = reinterpret_cast<const uint8_t*>(v) + 96 + 16 * 8 + 4 * 3 + 4 * 2 + 2;
    // The sum is 96 for the header, 128 for the 3 + 3 + 2 four-float values, 12 for floats, 8 for
    // integers and 2 for booleans: 246 bytes.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(v->m_BoolValues.Get()) + 2, end);
    FreeBlock(v, f.heap);
    // A null block has to be accepted.
    FreeBlock(nullptr, f.heap);

    ValueArrayMask* m = CreateValueArrayMask(f.constant, f.heap);
    ValueArrayWeights* w = CreateValueArrayWeights(f.constant, f.heap);
    EXPECT_EQ(m->m_IntCount, 2u);
    EXPECT_EQ(w->m_IntCount, 2u);
    // Floats come before integers in the weight buffer.
    EXPECT_EQ(w->m_IntValues.Get(), w->m_FloatValues.Get() + 3);
    FillValueArrayMask(*m, true);
    // One cleared entry in a full mask shows that inverting works both ways: it comes back as 1
    // while the others become 0.
    m->m_FloatValues[1] = 0;
    InvertValueArrayMask(*m);
    EXPECT_EQ(m->m_FloatValues[1], 1);
    EXPECT_EQ(m->m_IntValues[0], 0);
    DestroyValueArrayWeights(w, f.heap);
    DestroyValueArrayMask(m, f.heap);

    // Copies just the first 4 of the 17 entries, so the last id is 1003.
    ValueArrayConstant* copy = CopyValueArrayConstant(f.constant, 4, f.heap);
    EXPECT_EQ(copy->m_Count, 4u);
    EXPECT_EQ(copy->m_ValueArray[3].m_ID, 1003u);
    DestroyValueArrayConstant(copy, f.heap);
}

TEST(ValueArrayOps, MixAndLayerBlendMatchNumpy)
{
    Fixture f;
    std::mt19937 rng(11);
    std::vector<ValueArray*> inputs;
    std::vector<ValueArrayMask*> flags;
    std::vector<float> peerIn;
    // The weights add up to 1.2, not 1, and masks take some inputs out of single entries. The
    // result therefore depends on how the finishing step treats the total weight of an entry.
    const float weights[4] = {0.0f, 0.3f, 0.7f, 0.2f};
    for (int k = 0; k < 4; ++k)
    {
        inputs.push_back(CreateValueArray(f.constant, f.heap));
        flags.push_back(CreateValueArrayMask(f.constant, f.heap));
        Randomise(*inputs[k], rng);
        RandomFlags(*flags[k], rng);
    }
    // Float 2 is written only by the weight-0 input.
    for (int k = 0; k < 4; ++k)
        flags[k]->m_FloatValues[2] = uint8_t(k == 0);
    // Quaternion 1: q and -q from the two heavy inputs only.
    for (int k = 0; k < 4; ++k)
        flags[k]->m_QuaternionValues[1] = uint8_t(k == 1 || k == 2);
    // Has to follow Randomise, which would overwrite it.
    inputs[2]->m_QuaternionValues[1] = animmath::Scale(inputs[1]->m_QuaternionValues[1], -1.0f);
    // Integer 0: 5 at weight 0.3, 9 at weight 0.7, 7 at 0.2.
    for (int k = 0; k < 4; ++k)
        flags[k]->m_IntValues[0] = uint8_t(k != 0);
    inputs[1]->m_IntValues[0] = 5;
    inputs[2]->m_IntValues[0] = 9;
    inputs[3]->m_IntValues[0] = 7;
    // Put copies the numbers, so the special cases above have to be in place by now; a later
    // change would reach our side but not the script.
    for (int k = 0; k < 4; ++k)
    {
        Put(peerIn, *inputs[k]);
        Put(peerIn, *flags[k]);
    }
    peerIn.insert(peerIn.end(), weights, weights + 4);

    ValueArray* defaults = CreateValueArray(f.constant, f.heap);
    ValueArray* layer = CreateValueArray(f.constant, f.heap);
    ValueArray* base = CreateValueArray(f.constant, f.heap);
    ValueArrayMask* layerFlags = CreateValueArrayMask(f.constant, f.heap);
    ValueArrayMask* pending = CreateValueArrayMask(f.constant, f.heap);
    Randomise(*defaults, rng);
    Randomise(*layer, rng);
    Randomise(*base, rng);
    // Layer quaternions not of unit length: a weight-1 override copies them.
    for (uint32_t i = 0; i < layer->m_QuaternionCount; ++i)
        layer->m_QuaternionValues[i] = animmath::Scale(layer->m_QuaternionValues[i], 1.5f);
    RandomFlags(*layerFlags, rng);
    RandomFlags(*pending, rng);
    const float layerWeight = 0.6f;
    Put(peerIn, *defaults);
    Put(peerIn, *layer);
    Put(peerIn, *layerFlags);
    Put(peerIn, *base);
    Put(peerIn, *pending);
    // The last of 342 floats: 4 * (37 + 13) for the inputs, 4 weights, 3 * 37 + 2 * 13 for the
    // layer data, and this one.
    peerIn.push_back(layerWeight);

    ValueArray* acc = CreateValueArray(f.constant, f.heap);
    ValueArrayWeights* w = CreateValueArrayWeights(f.constant, f.heap);
    ValueArrayMask* written = CreateValueArrayMask(f.constant, f.heap);
    // Taken once all blocks exist, to show that the mixing itself allocates nothing.
    const size_t allocated = f.heap.allocations;
    // The order is fixed: reset weights and written flags, accumulate the inputs one by one, then
    // finish. Weights left from an earlier run would count towards the new total.
    FillValueArrayWeights(*w, 0);
    ClearValueArrayMask(*written);
    for (int k = 0; k < 4; ++k)
        AccumulateValueArray(*acc, *w, *written, *inputs[k], *flags[k], weights[k]);
    FinishValueArrayAccumulation(*acc, *written, *w, defaults);
    EXPECT_EQ(f.heap.allocations, allocated);

    std::vector<float> ours;
    Put(ours, *acc);
    Put(ours, *written);
    // Of these settings only layerWeight is sent to the script. The additive flags and the weights
    // 1 and 0.5 are not, so the script has to use the same list in the same order.
    const struct
    {
        bool additive;
        float weight;
    } blends[] = {{false, layerWeight}, {true, layerWeight}, {false, 1.0f}, {false, 0.5f}};
    ValueArray* result = CreateValueArray(f.constant, f.heap);
    ValueArrayMask* pendingCopy = CreateValueArrayMask(f.constant, f.heap);
    for (auto b : blends)
    {
        // The blend changes both the result and the pending flags, so each round starts from fresh
        // copies.
        CopyValueArray(*acc, *result);
        CopyValueArrayMask(*pendingCopy, *pending);
        BlendValueArrayLayer(*base, *layer, *layerFlags, b.additive, *result, *pendingCopy, b.weight);
        Put(ours, *result);
        // Every flagged value consumed its pending flag.
        for (uint32_t i = 0; i < pendingCopy->m_FloatCount; ++i)
            if (layerFlags->m_FloatValues[i])
            {
                EXPECT_EQ(pendingCopy->m_FloatValues[i], 0);
            }
    }

    std::vector<float> theirs;
    ASSERT_TRUE(RunNumpyPeer("value_mix.py", peerIn, theirs));
    // Stops the test here if the lengths differ, since the loop below reads both by the same
    // index. Each side has 50 floats for the mix and its flags and 4 * 37 for the blends, 198 in
    // all.
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], theirs[i], 2e-5f) << i;

    // The cases the fixture was built for, stated directly.
    EXPECT_EQ(written->m_FloatValues[2], 1);
    // The only input that writes this float has weight 0, so there is no total to divide by. The
    // default is taken, and the entry still counts as written.
    EXPECT_FLOAT_EQ(acc->m_FloatValues[2], defaults->m_FloatValues[2]);
    const float4 q = inputs[1]->m_QuaternionValues[1];
    const float4 mixed = acc->m_QuaternionValues[1];
    // The absolute value accepts q and -q, which are the same rotation.
    EXPECT_NEAR(std::fabs(animmath::Dot(mixed, q)), 1.0f, 1e-5f);
    // Integers are not averaged, which would give 9.2 / 1.2, about 7.7. The value with the largest
    // weight, 0.7, is taken whole.
    EXPECT_EQ(acc->m_IntValues[0], 9);
    CopyValueArray(*acc, *result);
    BlendValueArrayLayer(*base, *layer, *layerFlags, false, *result, *pendingCopy, 1.0f);
    for (uint32_t i = 0; i < result->m_QuaternionCount; ++i)
        if (layerFlags->m_QuaternionValues[i])
        {
            // A comparison of bytes, as the layer's quaternions have length 1.5: normalising them
            // on the way would change the bits.
            EXPECT_EQ(std::memcmp(&result->m_QuaternionValues[i], &layer->m_QuaternionValues[i], 16), 0);
        }

    for (auto* v : {acc, defaults, layer, base, result})
        FreeBlock(v, f.heap);
    for (auto* m : {written, layerFlags, pending, pendingCopy})
        DestroyValueArrayMask(m, f.heap);
    DestroyValueArrayWeights(w, f.heap);
    for (int k = 0; k < 4; ++k)
    {
        FreeBlock(inputs[k], f.heap);
        DestroyValueArrayMask(flags[k], f.heap);
    }
}

TEST(ValueArrayOps, CopiesGathersAndCorrections)
{
    CountingAllocator heap;
    ValueArrayConstant* small = CreateValueArrayConstant(kFloatType, 2, heap);
    ValueArrayConstant* large = CreateValueArrayConstant(kFloatType, 4, heap);
    ValueArray* a = CreateValueArray(small, heap);
    ValueArray* b = CreateValueArray(large, heap);
    a->m_FloatValues[0] = 1;
    a->m_FloatValues[1] = 2;
    for (int i = 0; i < 4; ++i)
        b->m_FloatValues[i] = 9;
    // Copies as many values as both arrays have. The first two change and the other two keep their
    // 9.
    CopyValueArray(*a, *b);
    EXPECT_EQ(b->m_FloatValues[1], 2);
    EXPECT_EQ(b->m_FloatValues[2], 9);
    b->m_FloatValues[3] = 4;
    // The other way round, the surplus values of the larger array are ignored, so nothing is
    // written past the end of the smaller one.
    CopyValueArray(*b, *a);
    EXPECT_EQ(a->m_FloatValues[1], 2);

    // Gather by map, skipping -1 and entries of other types.
    large->m_ValueArray[1].m_Type = kInt32Type;
    // The map is indexed by destination and holds the source entry. Entry 2 takes the 7 from entry
    // 3; entry 1 asks for entry 0 but is now an integer, so it is skipped.
    const int32_t map[] = {-1, 0, 3, -1};
    b->m_FloatValues[3] = 7;
    GatherValueArray(*large, *b, *large, *b, map);
    EXPECT_EQ(b->m_FloatValues[2], 7);
    EXPECT_EQ(b->m_FloatValues[1], 2); // type differs: untouched

    // Loop blend with n = 0 leaves values (quaternions renormalised).
    ValueArrayConstant* q = CreateValueArrayConstant(kQuaternionType, 1, heap);
    ValueArray* start = CreateValueArray(q, heap);
    ValueArray* stop = CreateValueArray(q, heap);
    ValueArray* values = CreateValueArray(q, heap);
    ValueArrayMask* all = CreateValueArrayMask(q, heap);
    FillValueArrayMask(*all, true);
    start->m_QuaternionValues[0] = animmath::QuatNormalize(float4(0.3f, 0, 0, 1));
    // Length 2 on purpose, so that the renormalisation shows: z goes from 2 to 1.
    values->m_QuaternionValues[0] = float4(0, 0, 2, 0);
    ApplyValueArrayLoopBlend(*start, *stop, *values, *all, 0);
    EXPECT_NEAR(values->m_QuaternionValues[0].z, 1.0f, 1e-6f);
    // n = 1 carries the stop-to-start difference; subtracting the start as
    // reference from the start gives identity.
    values->m_QuaternionValues[0] = stop->m_QuaternionValues[0];
    ApplyValueArrayLoopBlend(*start, *stop, *values, *all, 1);
    EXPECT_NEAR(values->m_QuaternionValues[0].x, start->m_QuaternionValues[0].x, 1e-6f);
    // Uses the result of the step before: values now equals the start, and taking the start away
    // from it leaves the identity, with w = 1.
    SubtractValueArray(*start, *values, *all);
    EXPECT_NEAR(values->m_QuaternionValues[0].w, 1.0f, 1e-6f);

    DestroyValueArrayMask(all, heap);
    for (auto* v : {a, b, start, stop, values})
        FreeBlock(v, heap);
    for (auto* c : {small, large, q})
        DestroyValueArrayConstant(c, heap);
    // There is no Fixture here to check for leaks, so the test does it itself.
    EXPECT_TRUE(heap.live.empty());
}
