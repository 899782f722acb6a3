/*
 * Evaluates curves that are scaled by a scalar and may be blended between a lower and an upper
 * form, and checks that the fast polynomial form agrees with the plain keyframes. The helpers
 * build a curve from keys and wrap it in a curve with its polynomials ready. The polynomials are
 * derived data: they exist only for curves that fit two segments, must be rebuilt after an edit,
 * and are rebuilt when a curve is read from a stream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/ParticleSystem/Modules/MinMaxCurve.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve c;
    for (const Keyframe& k : keys)
        c.keys.push_back(k);
    // The keys were pushed straight into the array, so anything cached from earlier keys has to be
    // dropped by hand.
    c.InvalidateCaches();
    return c;
}

MinMaxCurve CurveMode(const AnimationCurve& max, float scalar = 1.0f)
{
    MinMaxCurve m;
    m.minMaxState = kMinMaxCurveCurve;
    m.maxCurve = max;
    m.scalar = scalar;
    // Comes last because the polynomials are made from the mode, curve and scalar set above.
    m.BuildPolynomialForm();
    return m;
}
} // namespace

TEST(MinMaxCurve, DefaultsAndConstantModes)
{
    MinMaxCurve m;
    EXPECT_FALSE(m.polynomialsReady);
    for (float t : {0.0f, 0.5f, 1.0f})
        for (float r : {0.0f, 1.0f})
            EXPECT_EQ(m.Evaluate(t, r), 1.0f);
    m.BuildPolynomialForm();
    EXPECT_TRUE(m.polynomialsReady);
    m.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    m.scalar = 4.0f;
    m.minCurve = Curve({Keyframe(0, 0.5f, 0, 0), Keyframe(1, 9, 0, 0)});
    // Two constants: the first keys, before any fast form.
    m.polynomialsReady = false;
    // The lower bound is the first key times the scalar, 0.5 * 4 = 2, and the upper is the default
    // 1 * 4 = 4. The random value blends them, so 0.5 gives 3; the key of 9 at time 1 plays no
    // part.
    EXPECT_EQ(m.Evaluate(0.7f, 0.0f), 2.0f);
    EXPECT_EQ(m.Evaluate(0.7f, 1.0f), 4.0f);
    EXPECT_EQ(m.Evaluate(0.7f, 0.5f), 3.0f);
}

TEST(MinMaxCurve, TheFitTestAndTheSplit)
{
    struct Case
    {
        std::vector<float> times;
        bool fits;
    };
    // Up to three keys fit. With two or more, the first must lie almost at 0 and the last almost
    // at 1: an offset of 0.00005 passes, 0.0002 does not. A lone key fits at any time, and four
    // keys fail even with exact ends.
    const Case cases[] = {
        {{}, true},
        {{0.4f}, true},
        {{0.0f, 1.0f}, true},
        {{0.00005f, 1.0f}, true},
        {{0.0002f, 1.0f}, false},
        {{0.0f, 0.9998f}, false},
        {{0.0f, 0.3f, 1.0f}, true},
        {{0.0f, 0.3f, 0.6f, 1.0f}, false},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        for (float t : c.times)
            curve.keys.push_back(Keyframe(t, t * 2.0f, 0, 0));
        EXPECT_EQ(CanUseTwoSegmentPolynomial(curve), c.fits) << c.times.size();
        MinMaxCurve m = CurveMode(curve);
        EXPECT_EQ(m.polynomialsReady, c.fits);
    }

    // Keys 0, 0.3, 1: t = 0.3 on segment 0, 0.31 on segment 1 at 0.01.
    MinMaxCurve m = CurveMode(Curve({Keyframe(0, 0, 0, 0), Keyframe(0.3f, 1, 0, 0), Keyframe(1, 0, 0, 0)}), 2.0f);
    ASSERT_TRUE(m.polynomialsReady);
    EXPECT_EQ(m.maxPolynomial.splitTime, 0.3f);
    const float* s1 = m.maxPolynomial.segments[1];
    // Subtracted in float rather than written as 0.01, since the comparison below is exact.
    // Segments take time from their own start, with the highest power first, and the scalar of 2
    // is already in the coefficients, so the expected value does not multiply by it.
    const float u = 0.31f - 0.3f;
    EXPECT_EQ(m.Evaluate(0.31f, 1.0f), ((s1[0] * u + s1[1]) * u + s1[2]) * u + s1[3]);
    EXPECT_FLOAT_EQ(m.Evaluate(0.3f, 1.0f), 2.0f);
    // Two keys: one split at 1.0 and equal segments.
    MinMaxCurve two = CurveMode(Curve({Keyframe(0, 1, 0, 0), Keyframe(1, 3, 0, 0)}));
    EXPECT_EQ(two.maxPolynomial.splitTime, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(two.maxPolynomial.segments[0][i], two.maxPolynomial.segments[1][i]);
    EXPECT_FLOAT_EQ(two.Evaluate(1.0f, 1.0f), 3.0f);
}

TEST(MinMaxCurve, FastFormsAgreeWithTheCurve)
{
    const AnimationCurve shapes[] = {
        Curve({Keyframe(0, 0, 0, 3), Keyframe(1, 1, -2, 0)}),
        Curve({Keyframe(0, 1, 0, 0), Keyframe(0.6f, -1, 4, 4), Keyframe(1, 0.5f, 0, 0)}),
        Curve({Keyframe(0, 2, 0, 0)}),
    };
    for (const AnimationCurve& shape : shapes)
    {
        MinMaxCurve fast = CurveMode(shape, 1.5f);
        ASSERT_TRUE(fast.polynomialsReady);
        MinMaxCurve slow = fast;
        // Clearing the flag on a copy forces evaluation from the keys, which gives the reference
        // for the fast form.
        slow.polynomialsReady = false;
        for (int i = 0; i <= 20; ++i)
        {
            const float t = i / 20.0f;
            EXPECT_NEAR(fast.Evaluate(t, 0.3f), slow.Evaluate(t, 0.3f), 1e-4f) << t;
        }
    }
    // An empty curve is 0; a stepped segment holds its left value.
    MinMaxCurve empty = CurveMode(AnimationCurve());
    EXPECT_EQ(empty.Evaluate(0.5f, 1.0f), 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    MinMaxCurve step = CurveMode(Curve({Keyframe(0, 2, 0, inf), Keyframe(1, 5, 0, 0)}));
    // An infinite slope marks the step, so the value stays 2 just before the key of 5.
    EXPECT_EQ(step.Evaluate(0.99f, 1.0f), 2.0f);
    // Mode 1 ignores the lower curve whatever r is.
    MinMaxCurve one = CurveMode(Curve({Keyframe(0, 1, 0, 0), Keyframe(1, 1, 0, 0)}));
    one.minCurve = Curve({Keyframe(0, -5, 0, 0), Keyframe(1, -5, 0, 0)});
    one.BuildPolynomialForm();
    EXPECT_EQ(one.Evaluate(0.5f, 0.0f), 1.0f);
    // Mode 2 between the two.
    one.minMaxState = kMinMaxCurveRandomBetweenTwoCurves;
    // Writing the mode or a curve does not touch the polynomials, so they are rebuilt before
    // evaluating. Halfway between -5 and 1 is -2.
    one.BuildPolynomialForm();
    EXPECT_FLOAT_EQ(one.Evaluate(0.5f, 0.5f), -2.0f);
}

TEST(MinMaxCurve, ValueRangesIncludeOvershoots)
{
    // A bump between two zero keys peaks at 0.25 (slopes 1 and -1: c(u) = u - u^2).
    MinMaxCurve bump = CurveMode(Curve({Keyframe(0, 0, 0, 1), Keyframe(1, 0, -1, 0)}), 2.0f);
    MinMaxRange r = bump.GetValueRange();
    EXPECT_FLOAT_EQ(r.min, 0.0f);
    // The keys alone would give a range of 0 to 0; the peak of 0.25 between them, times the scalar
    // 2, gives 0.5.
    EXPECT_FLOAT_EQ(r.max, 0.5f);
    bump.scalar = -1.0f;
    r = bump.GetValueRange();
    // A negative scalar flips the range without swapping its ends, so a user of the result cannot
    // rely on min being the smaller.
    EXPECT_GT(r.min, r.max);
    MinMaxCurve two;
    two.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    two.scalar = 3.0f;
    r = two.GetValueRange();
    EXPECT_EQ(r.min, 0.0f);
    EXPECT_EQ(r.max, 3.0f);
}

TEST(MinMaxCurve, StreamFormAndRebuildAfterReading)
{
    MinMaxCurve m = CurveMode(Curve({Keyframe(0, 0, 0, 0), Keyframe(0.5f, 2, 0, 0), Keyframe(1, 1, 0, 0)}), 3.0f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        writer.TransferRoot(m, "MinMaxCurve");
        // Writing has to be completed before the bytes are inspected, as the writer may still hold
        // data in its cache.
        writer.GetCachedWriter().CompleteWriting();
    }
    EXPECT_EQ(bytes.size() % 4, 0u);
    float scalar = 0;
    std::memcpy(&scalar, bytes.data(), 4);
    EXPECT_EQ(scalar, 3.0f);
    int16_t state = 0;
    // The mode takes two bytes and two bytes of padding follow, so it starts four bytes before the
    // end. The scalar comes first in the stream.
    std::memcpy(&state, bytes.data() + bytes.size() - 4, 2);
    EXPECT_EQ(state, kMinMaxCurveCurve);

    TypeTree tree;
    BuildTypeTreeOf(m, "MinMaxCurve", tree, 0);
    // Reads the same bytes twice: pass 0 takes them in the current layout, pass 1 is guided by the
    // type tree built from the written curve.
    for (int reader = 0; reader < 2; ++reader)
    {
        MinMaxCurve back;
        MemoryCacheReader source(bytes);
        if (reader == 0)
        {
            StreamReadTransfer transfer(0);
            transfer.GetCachedReader().InitRead(source, 0, bytes.size());
            transfer.TransferRoot(back, "MinMaxCurve");
            EXPECT_EQ(transfer.GetCachedReader().End(), bytes.size());
        }
        else
        {
            ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
            transfer.TransferRoot(back, "MinMaxCurve");
        }
        // A new curve starts with this flag false and the test never builds the fast form, so
        // reading must have done it. The middle key then gives 2 * 3 = 6.
        EXPECT_TRUE(back.polynomialsReady) << reader;
        EXPECT_EQ(back.maxPolynomial.splitTime, 0.5f);
        EXPECT_FLOAT_EQ(back.Evaluate(0.5f, 1.0f), 6.0f);
    }
}
