/*
 * Checks the cubic solver, the conversion of key-framed curves to polynomial segments, and their
 * single and double integrals. A segment holds four coefficients with the constant term last, and
 * ends at its entry in endTimes. Integrating changes the segments in place, so it has to come
 * after the build and before any integral is evaluated. Expected values come from curves simple
 * enough to integrate by hand, in the compact two-segment form as well as the general one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/ParticleSystem/Modules/PolynomialCurve.h"

namespace
{
// Keys are appended straight to the curve's list, so its caches have to be dropped before it is
// evaluated.
AnimationCurve Keys(std::initializer_list<Keyframe> keys)
{
    AnimationCurve c;
    for (const Keyframe& k : keys)
        c.keys.push_back(k);
    c.InvalidateCaches();
    return c;
}
} // namespace

TEST(PolynomialCurve, SolveCubicFindsTheLargestRootFirst)
{
    float roots[3];
    // (x - 1)(x - 2)(x - 3) multiplied out.
    ASSERT_EQ(SolveCubic(roots, 1, -6, 11, -6), 3);
    EXPECT_NEAR(roots[0], 3.0f, 1e-4f);
    EXPECT_NEAR(roots[1], 2.0f, 1e-4f);
    EXPECT_NEAR(roots[2], 1.0f, 1e-4f);
    // One real root.
    ASSERT_EQ(SolveCubic(roots, 1, 0, 0, -8), 1);
    EXPECT_NEAR(roots[0], 2.0f, 1e-4f);
    // Quadratic and linear fall-backs, and nothing.
    ASSERT_EQ(SolveCubic(roots, 0, 1, -3, 2), 2);
    // x^2 - 3x + 2 has the roots 1 and 2. Only their sum is checked, which leaves their order
    // open.
    EXPECT_NEAR(roots[0] + roots[1], 3.0f, 1e-5f);
    ASSERT_EQ(SolveCubic(roots, 0, 0, 2, -1), 1);
    EXPECT_EQ(roots[0], 0.5f);
    // A bare constant has no root, and x^2 + 1 below has no real one.
    EXPECT_EQ(SolveCubic(roots, 0, 0, 0, 1), 0);
    EXPECT_EQ(SolveCubic(roots, 0, 1, 0, 1), 0);
}

TEST(PolynomialCurve, SegmentsAndTheFitTest)
{
    PolynomialCurve p;
    p.BuildFromCurve(Keys({Keyframe(0, 1, 0, 0), Keyframe(1, 1, 0, 0)}), 1.0f);
    EXPECT_EQ(p.segmentCount, 1);
    // The last segment ends slightly past 1, so time 1.0 still falls inside it.
    EXPECT_EQ(p.endTimes[0], 1.01f);

    p.BuildFromCurve(Keys({Keyframe(0.2f, 2, 0, 0), Keyframe(0.8f, 4, 0, 0)}), 0.5f);
    // Keys that start at 0.2 and stop at 0.8 need a flat piece before and after them, making three
    // segments. The scale 0.5 turns the values 2 and 4 into the constant terms 1 and 2.
    ASSERT_EQ(p.segmentCount, 3);
    EXPECT_EQ(p.endTimes[0], 0.2f);
    EXPECT_EQ(p.endTimes[1], 0.8f);
    EXPECT_EQ(p.endTimes[2], 1.01f);
    EXPECT_EQ(p.segments[0][3], 1.0f);
    EXPECT_EQ(p.segments[2][3], 2.0f);

    AnimationCurve eight, nine;
    for (int i = 0; i < 8; ++i)
        eight.keys.push_back(Keyframe(i / 7.0f, 0, 0, 0));
    eight.keys[7].time = 1.0f;
    // Starting at 0.1 adds a leading flat piece to the eight spans between nine keys, one more
    // than the eight segments available.
    for (int i = 0; i < 9; ++i)
        nine.keys.push_back(Keyframe(0.1f + 0.9f * i / 8.0f, 0, 0, 0));
    // Set exactly, so that rounding in the sum above cannot leave the last key just short of 1 or
    // past it.
    nine.keys[8].time = 1.0f;
    EXPECT_TRUE(FitsPolynomialCurve(eight));
    EXPECT_FALSE(FitsPolynomialCurve(nine));
    EXPECT_TRUE(FitsPolynomialCurve(AnimationCurve()));
    // A curve too long is cut at eight segments, never past the arrays.
    AnimationCurve many;
    for (int i = 0; i < 20; ++i)
        many.keys.push_back(Keyframe(0.05f * i, float(i), 0, 0));
    p.BuildFromCurve(many, 1.0f);
    EXPECT_EQ(p.segmentCount, 8);
}

TEST(PolynomialCurve, IntegralsOfConstantsAndRanges)
{
    MinMaxCurve constant;
    constant.minMaxState = kMinMaxCurveCurve;
    constant.scalar = 2.0f;
    constant.BuildPolynomialForm();
    MinMaxRange r = GetIntegralRange(constant);
    EXPECT_FLOAT_EQ(r.min, 0.0f);
    // A constant 2 integrates to 2t, which runs from 0 to 2; integrated twice it is t^2, at most
    // 1.
    EXPECT_FLOAT_EQ(r.max, 2.0f);
    r = GetDoubleIntegralRange(constant);
    EXPECT_FLOAT_EQ(r.min, 0.0f);
    EXPECT_NEAR(r.max, 1.0f, 1e-5f);

    // The same through the general form (four keys do not fit two segments).
    MinMaxCurve general;
    general.minMaxState = kMinMaxCurveCurve;
    general.maxCurve =
        Keys({Keyframe(0, 2, 0, 0), Keyframe(0.3f, 2, 0, 0), Keyframe(0.6f, 2, 0, 0), Keyframe(1, 2, 0, 0)});
    general.BuildPolynomialForm();
    ASSERT_FALSE(general.polynomialsReady);
    r = GetIntegralRange(general);
    EXPECT_FLOAT_EQ(r.min, 0.0f);
    EXPECT_NEAR(r.max, 2.02f, 1e-5f); // the table runs to 1.01
    r = GetDoubleIntegralRange(general);
    EXPECT_NEAR(r.max, 1.0f, 1e-5f);

    // Negative then positive: the minimum lies inside, at the zero crossing.
    MinMaxCurve swing;
    swing.minMaxState = kMinMaxCurveCurve;
    swing.maxCurve = Keys({Keyframe(0, -1, 0, 2), Keyframe(1, 1, 2, 0)});
    swing.BuildPolynomialForm();
    r = GetIntegralRange(swing);
    // The curve is 2t - 1 and its integral t^2 - t: lowest at t = 0.5 with -0.25, and back to 0 at
    // t = 1. Looking at the ends alone would miss the minimum.
    EXPECT_NEAR(r.min, -0.25f, 1e-4f);
    EXPECT_NEAR(r.max, 0.0f, 1e-4f);
}

TEST(PolynomialCurve, FourLaneIntegralWalksTheSegments)
{
    PolynomialCurve p;
    p.BuildFromCurve(Keys({Keyframe(0, 1, 0, 0), Keyframe(0.5f, 1, 0, 0), Keyframe(1, 3, 0, 0)}), 1.0f);
    ASSERT_EQ(p.segmentCount, 2);
    EXPECT_EQ(p.endTimes[0], 0.5f);
    p.Integrate();
    // The cache holds the integral up to the start of a segment: value 1 over the first 0.5.
    EXPECT_FLOAT_EQ(p.integrationCache[1], 0.5f);
    const float t[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    float out[4];
    p.EvaluateIntegral(t, out);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    // Read after Integrate, so these are the integrated coefficients. At time 0.75 the local time
    // is 0.75 - 0.5 = 0.25; the polynomial is multiplied by it once more and added to the cached
    // 0.5.
    const float* s1 = p.segments[1];
    EXPECT_FLOAT_EQ(out[2], 0.5f + 0.25f * (((s1[0] * 0.25f + s1[1]) * 0.25f + s1[2]) * 0.25f + s1[3]));
    EXPECT_FLOAT_EQ(out[3], 1.5f);
    const float beyond[4] = {2, 2, 2, 2};
    p.EvaluateIntegral(beyond, out);
    // Time 2 lies past the last end time. The result there is a plain 1, neither the integral's
    // end value of 1.5 nor an extrapolation.
    EXPECT_EQ(out[0], 1.0f);
}

TEST(PolynomialCurve, DoubleIntegralsOfBothForms)
{
    // Constant 2: the double integral is t^2 in both forms.
    MinMaxCurve c;
    c.minMaxState = MinMaxCurve::Curve;
    c.scalar = 2.0f;
    c.BuildPolynomialForm();
    // Copies, because the pair is integrated in place and c is used again below to build the
    // general form.
    TwoSegmentPolynomialCurve upper = c.maxPolynomial, lower = c.minPolynomial;
    DoubleIntegratePair(upper, lower);
    EXPECT_FLOAT_EQ(EvaluateTwoSegmentDoubleIntegral(upper, 0.5f), 0.25f);
    PolynomialCurve pu, pl;
    BuildPolynomialCurves(c, pu, pl);
    DoubleIntegratePair(pu, pl);
    const float t[4] = {0.25f, 0.5f, 1.0f, 3.0f};
    float out[4];
    EvaluateDoubleIntegral4(pu, t, out);
    EXPECT_FLOAT_EQ(out[0], 0.0625f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    const float beyond[4] = {3, 3, 3, 3};
    EvaluateDoubleIntegral4(pu, beyond, out);
    // Past the last segment the result is 1 once more, where t^2 would give 9.
    EXPECT_EQ(out[0], 1.0f);
}
