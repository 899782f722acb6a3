/*
 * Evaluates curves that are a constant, one key curve or a random blend of two, and finds the
 * range of their values. Short curves are turned into at most two cubics by BuildPolynomials,
 * which Evaluate prefers when polynomialsReady is set. The scalar is multiplied into those cubics,
 * so a change of keys, mode or scalar needs a rebuild before the next evaluation.
 */
#include "Runtime/ParticleSystem/Modules/MinMaxCurve.h"

#include <cmath>
#include <limits>

namespace
{
// The two-constants mode keeps each constant in a first key; a curve without keys counts as 0.
float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

float Cubic(const float c[4], float u)
{
    return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
}

// fmin and fmax pass over a value that is not a number, so it cannot spoil the range.
void Extend(MinMaxRange& range, float v)
{
    range.min = std::fmin(range.min, v);
    range.max = std::fmax(range.max, v);
}
} // namespace

// Hermite segment as cubic coefficients, highest power first, in time since the left key and not
// in a 0 to 1 fraction. Flat slopes from 0 to 1 over one unit give -2, 3, 0, 0, that is 3u^2 -
// 2u^3.
void SegmentCubic(const Keyframe& left, const Keyframe& right, float out[4])
{
    const float m0 = left.outSlope;
    const float m1 = right.inSlope;
    if (std::isinf(m0) || std::isinf(m1))
    {
        // A step holds the left value.
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = left.value;
        return;
    }
    // Keys at the same time would otherwise divide by zero.
    const float dx = std::fmax(right.time - left.time, 0.0001f);
    const float dy = right.value - left.value;
    const float slope = dy / dx;
    out[0] = (m0 + m1 - 2.0f * slope) / (dx * dx);
    out[1] = (3.0f * slope - 2.0f * m0 - m1) / dx;
    out[2] = m0;
    out[3] = left.value;
}

// Up to one key is a constant and fits. Two or three keys must reach from 0 to 1, since the form
// has only two segments and one split between them.
bool CanUseTwoSegmentPolynomial(const AnimationCurve& curve)
{
    const size_t n = curve.GetKeyCount();
    if (n > 3)
        return false;
    if (n < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= 0.0001f && std::fabs(curve.GetKey(n - 1).time - 1.0f) <= 0.0001f;
}

// On false the form keeps its earlier contents.
bool TwoSegmentPolynomialCurve::BuildFromCurve(const AnimationCurve& curve, float scalar)
{
    if (!CanUseTwoSegmentPolynomial(curve))
        return false;
    for (float* s : segments)
        s[0] = s[1] = s[2] = s[3] = 0.0f;
    splitTime = 1.0f;
    splitIntegral = 0.0f;
    const size_t n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * scalar;
        return true;
    }
    SegmentCubic(curve.GetKey(0), curve.GetKey(1), segments[0]);
    if (n == 3)
    {
        SegmentCubic(curve.GetKey(1), curve.GetKey(2), segments[1]);
        splitTime = curve.GetKey(1).time;
    }
    else
        for (int i = 0; i < 4; ++i)
            segments[1][i] = segments[0][i];
    // Scaling all four coefficients scales the whole cubic, so evaluation needs no further
    // multiplication.
    for (float* s : segments)
        for (int i = 0; i < 4; ++i)
            s[i] *= scalar;
    return true;
}

namespace
{
// The caches are dropped after the keys change, and the form is built unscaled.
bool SetTwoKeys(AnimationCurve& curve, const Keyframe& a, const Keyframe& b, TwoSegmentPolynomialCurve& form)
{
    curve.keys.clear();
    curve.keys.push_back(a);
    curve.keys.push_back(b);
    curve.StripInvalidKeys();
    curve.InvalidateCaches();
    return form.BuildFromCurve(curve, 1.0f);
}
} // namespace

void SetConstantCurve(AnimationCurve& curve, TwoSegmentPolynomialCurve& form, float value)
{
    SetTwoKeys(curve, Keyframe(0.0f, value, 0.0f, 0.0f), Keyframe(1.0f, value, 0.0f, 0.0f), form);
}

// The two slopes facing the segment are 1, which gives the coefficients 0, 0, 1, 0: a straight
// line.
bool SetLinearCurve(AnimationCurve& curve, TwoSegmentPolynomialCurve& form)
{
    return SetTwoKeys(curve, Keyframe(0.0f, 0.0f, 0.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 0.0f), form);
}

void ExtendRange(MinMaxRange& range, const float values[4])
{
    for (int i = 0; i < 4; ++i)
        Extend(range, values[i]);
}

// Looks for extremes between the keys too, where the derivative is zero. Keys of value 0 at times
// 0 and 1 with slopes 4 and -4 give -4u^2 + 4u, which peaks at u = 0.5 with 1, though both keys
// are 0.
void CurveValueRange(MinMaxRange& range, const AnimationCurve& curve)
{
    const size_t n = curve.GetKeyCount();
    if (n == 0)
        return;
    Extend(range, curve.GetKey(0).value);
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const Keyframe& l = curve.GetKey(i);
        const Keyframe& r = curve.GetKey(i + 1);
        float c[4];
        SegmentCubic(l, r, c);
        const float span = r.time - l.time;
        float points[2];
        int count = 0;
        const float a3 = 3.0f * c[0], b2 = 2.0f * c[1];
        // Without a cubic term the derivative is linear, and the quadratic formula would divide by
        // almost zero.
        if (std::fabs(a3) < 0.00001f)
        {
            if (std::fabs(b2) > 0.00001f)
                points[count++] = -c[2] / b2;
        }
        else
        {
            const float d = b2 * b2 - 4.0f * a3 * c[2];
            if (d >= 0.0f)
            {
                const float root = std::sqrt(d);
                points[count++] = (root - b2) / (2.0f * a3);
                points[count++] = (-root - b2) / (2.0f * a3);
            }
        }
        // Roots outside the segment belong to parts of the cubic that are never evaluated.
        for (int k = 0; k < count; ++k)
            if (points[k] >= 0.0f && l.time + points[k] < r.time)
                Extend(range, Cubic(c, points[k]));
        Extend(range, Cubic(c, span));
    }
}

MinMaxCurve::MinMaxCurve()
{
    SetConstantCurve(maxCurve, maxPolynomial, 1.0f);
    SetConstantCurve(minCurve, minPolynomial, 0.0f);
}

bool MinMaxCurve::BuildPolynomials()
{
    if (!maxPolynomial.BuildFromCurve(maxCurve, scalar))
        return false;
    const bool two =
        minMaxState == kMinMaxCurveRandomBetweenTwoCurves || minMaxState == kMinMaxCurveRandomBetweenTwoConstants;
    // With a single curve both forms are the same, so the blend in Evaluate gives that curve
    // whatever r is.
    return minPolynomial.BuildFromCurve(two ? minCurve : maxCurve, scalar);
}

float MinMaxCurve::Evaluate(float t, float r)
{
    // The time plays no part here: first keys 0 and 1 with a scalar of 5 and r = 0.25 give 1.25.
    if (minMaxState == kMinMaxCurveRandomBetweenTwoConstants)
    {
        const float a = FirstKeyValue(minCurve) * scalar;
        const float b = FirstKeyValue(maxCurve) * scalar;
        return a + r * (b - a);
    }
    if (minMaxState == kMinMaxCurveConstant)
        return scalar;
    if (polynomialsReady)
    {
        const float a = minPolynomial.Evaluate(t);
        const float b = maxPolynomial.Evaluate(t);
        return a + r * (b - a);
    }
    // The key curves are unscaled, unlike the polynomials above, so the scalar is applied here.
    const float upper = maxCurve.Evaluate(t) * scalar;
    if (minMaxState != kMinMaxCurveRandomBetweenTwoCurves)
        return upper;
    const float lower = minCurve.Evaluate(t) * scalar;
    return lower + r * (upper - lower);
}

MinMaxRange MinMaxCurve::GetValueRange() const
{
    // Starts inverted, so the first value sets both ends.
    MinMaxRange range{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    CurveValueRange(range, maxCurve);
    if (minMaxState == kMinMaxCurveRandomBetweenTwoCurves || minMaxState == kMinMaxCurveRandomBetweenTwoConstants)
        CurveValueRange(range, minCurve);
    range.min *= scalar;
    range.max *= scalar;
    return range;
}

// Uses the key values alone, without the peaks between them that GetValueRange finds.
MinMaxRange MinMaxCurve::GetScalarRange() const
{
    MinMaxRange keys{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    const bool two =
        minMaxState == kMinMaxCurveRandomBetweenTwoCurves || minMaxState == kMinMaxCurveRandomBetweenTwoConstants;
    // In the one-curve modes the max curve is visited twice, which does not change the range.
    for (const AnimationCurve* curve : {&maxCurve, two ? &minCurve : &maxCurve})
        for (size_t i = 0; i < curve->GetKeyCount(); ++i)
            Extend(keys, curve->GetKey(i).value);
    // Still inverted means that no key was found.
    if (keys.min > keys.max)
        return MinMaxRange{0.0f, 0.0f};
    const float a = keys.min * scalar, b = keys.max * scalar;
    // A negative scalar swaps the ends: keys from 1 to 3 with a scalar of -2 give -6 to -2.
    return a <= b ? MinMaxRange{a, b} : MinMaxRange{b, a};
}
