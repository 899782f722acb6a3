/*
 * Integrates and double-integrates curves made of cubic segments and finds the smallest and
 * largest values those integrals reach. A PolynomialCurve is built from keys and then integrated
 * once in place, which rescales its coefficients and stores the areas accumulated before each
 * segment; the evaluation and range methods rely on that step. The two-segment form follows the
 * same order through free functions and keeps at most one accumulated area, at its split. Range
 * queries on a MinMaxCurve work on copies or freshly built forms, leaving the curve as it was, and
 * join the results of its upper and lower curves.
 */
#include "Runtime/ParticleSystem/Modules/PolynomialCurve.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Coefficients run from the cubic term down to the constant. Integrating u^3 divides by 4, and
// integrating twice divides by 4 * 5 = 20; the powers of u gained are factored out and multiplied
// back by Integral and DoubleIntegral.
const float kIntegrate[4] = {1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f};
const float kDoubleIntegrate[4] = {1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f};

float Horner(const float c[4], float u)
{
    return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
}
// I(u) of integrated coefficients.
float Integral(const float c[4], float u)
{
    return u * Horner(c, u);
}
// D(u) of double-integrated coefficients.
float DoubleIntegral(const float c[4], float u)
{
    return u * u * Horner(c, u);
}
void Scale(float c[4], const float by[4])
{
    for (int i = 0; i < 4; ++i)
        c[i] *= by[i];
}
void Extend(MinMaxRange& range, float v)
{
    range.min = std::fmin(range.min, v);
    range.max = std::fmax(range.max, v);
}
// The zeros of an integrated segment's original cubic.
int Stationary(const float integrated[4], float roots[3])
{
    // The factors 4, 3, 2 and 1 undo kIntegrate. The original cubic is the slope of the integral,
    // so its zeros are where the integral can turn.
    return SolveCubic(roots, integrated[0] * 4.0f, integrated[1] * 3.0f, integrated[2] * 2.0f, integrated[3]);
}
// Single precision quadratic b x^2 + c x + d.
int SolveQuadratic(float roots[2], float b, float c, float d)
{
    // A negligible square term would make the division by 2b blow up, so the equation is solved as
    // linear; if c is negligible too, no root is reported.
    if (std::fabs(b) < 0.00001f)
    {
        if (std::fabs(c) > 0.00001f)
        {
            roots[0] = -d / c;
            return 1;
        }
        return 0;
    }
    // A zero discriminant still returns two roots, equal to each other.
    const float disc = c * c - 4.0f * b * d;
    if (disc < 0.0f)
        return 0;
    const float s = std::sqrt(disc);
    roots[0] = (s - c) / (2.0f * b);
    roots[1] = (-s - c) / (2.0f * b);
    return 2;
}
MinMaxRange StartRange()
{
    // An integral starts from 0 at age 0, so each range contains 0 even if the curve stays on one
    // side of it.
    return MinMaxRange{0.0f, 0.0f};
}
} // namespace

int SolveCubic(float roots[3], float a, float b, float c, float d)
{
    // The negated comparison also sends a NaN coefficient to the quadratic.
    if (!(std::fabs(a) >= double(0.0001f)))
        return SolveQuadratic(roots, b, c, d);
    const double A = a, B = b, C = c, Dd = d;
    // Substituting x = y - f removes the square term and leaves y^3 + 3g y + 2q = 0. The sign of D
    // then tells one real root (positive) from three.
    const double f = B / A / 3.0;
    const double g = C / (3.0 * A) - f * f;
    const double h = g * g * g;
    const double q = Dd / (2.0 * A) + f * f * f - C * f / (2.0 * A);
    const double D = h + q * q;
    double x;
    if (D > 0.0)
    {
        const double v = std::sqrt(D) - q;
        const double s = v > 0.0 ? std::cbrt(v) : -std::cbrt(-v);
        x = s - f - g / s;
    }
    else
    {
        // With three real roots the cosine form avoids complex numbers. For x^3 - 6x^2 + 11x - 6,
        // f is -2, q is 0 and theta is a right angle, giving 3, 1 and 2; the largest, 3, is kept.
        const double hp = std::sqrt(-h);
        const double theta = std::acos(-q / hp);
        const double cr = std::cbrt(hp);
        const double r = cr - g / cr;
        const double x0 = r * std::cos(theta / 3.0) - f;
        const double x1 = r * std::cos((theta + double(6.2831855f)) / 3.0) - f;
        const double x2 = r * std::cos((theta + double(12.566371f)) / 3.0) - f;
        x = std::fmax(x0, std::fmax(x1, x2));
    }
    const float root = float(x);
    roots[0] = root;
    const double xr = root;
    // Dividing the cubic by (x - root) leaves a quadratic that supplies the other roots. In the
    // example above it is x^2 - 3x + 2, with roots 2 and 1. The already rounded root is used, so
    // the quadratic matches what is returned.
    const float b2 = float(xr * A + B);
    const float c2 = float(xr * B + C + xr * xr * A);
    float rest[2];
    int n;
    if (std::fabs(a) < 0.00001f)
        n = SolveQuadratic(rest, 0.0f, b2, c2);
    else
        n = SolveQuadratic(rest, a, b2, c2);
    for (int i = 0; i < n; ++i)
        roots[1 + i] = rest[i];
    return 1 + n;
}

bool FitsPolynomialCurve(const AnimationCurve& curve)
{
    const size_t n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // n keys make n - 1 segments, plus one for each end the keys do not reach. Nine keys from 0 to
    // 1 need 8 and fit; eight keys from 0.1 to 0.9 need 9 and do not.
    size_t count = n;
    if (curve.GetKey(0).time == 0.0f)
        --count;
    if (curve.GetKey(n - 1).time != 1.0f)
        ++count;
    return count < 9;
}

void PolynomialCurve::Clear()
{
    std::memset(segments, 0, sizeof(segments));
    std::memset(integrationCache, 0, sizeof(integrationCache));
    std::memset(doubleIntegrationCache, 0, sizeof(doubleIntegrationCache));
    std::memset(endTimes, 0, sizeof(endTimes));
    segmentCount = 1;
    // The end lies a little past 1, so an age of 1 with some rounding error still falls inside the
    // segment.
    endTimes[0] = 1.01f;
}

void PolynomialCurve::BuildFromCurve(const AnimationCurve& curve, float scalar)
{
    Clear();
    const size_t n = curve.GetKeyCount();
    // A curve without keys stays as Clear left it: one segment that is zero throughout.
    if (n == 0)
        return;
    if (n == 1)
    {
        // This path returns before the scaling loop at the end, so the scalar is applied here.
        segments[0][3] = curve.GetKey(0).value * scalar;
        return;
    }
    int s = 0;
    // Before the first key the curve holds that key's value, as a constant segment ending at the
    // key's time.
    if (curve.GetKey(0).time != 0.0f)
    {
        segments[0][3] = curve.GetKey(0).value;
        endTimes[0] = curve.GetKey(0).time;
        s = 1;
    }
    for (size_t i = 0; i + 1 < n && s < kMaxSegments; ++i, ++s)
    {
        SegmentCubic(curve.GetKey(i), curve.GetKey(i + 1), segments[s]);
        endTimes[s] = curve.GetKey(i + 1).time;
    }
    if (curve.GetKey(n - 1).time != 1.0f && s < kMaxSegments)
    {
        segments[s][0] = segments[s][1] = segments[s][2] = 0.0f;
        segments[s][3] = curve.GetKey(n - 1).value;
        endTimes[s] = 1.01f;
        ++s;
    }
    segmentCount = s;
    // Whichever segment came last is stretched past 1, even when its last key sits exactly at 1.
    endTimes[s - 1] = 1.01f;
    for (int i = 0; i < s; ++i)
        for (int k = 0; k < 4; ++k)
            segments[i][k] *= scalar;
}

// Expects the plain coefficients from BuildFromCurve and replaces them, so neither a second call
// nor DoubleIntegrate may follow without a rebuild. integrationCache[i] becomes the area from 0 to
// the start of segment i.
void PolynomialCurve::Integrate()
{
    integrationCache[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        // The area is taken from a scaled copy; the stored coefficients are converted in the loop
        // below.
        float c[4] = {segments[i][0], segments[i][1], segments[i][2], segments[i][3]};
        Scale(c, kIntegrate);
        integrationCache[i + 1] = integrationCache[i] + Integral(c, endTimes[i] - SegmentStart(i));
    }
    for (int i = 0; i < segmentCount; ++i)
        Scale(segments[i], kIntegrate);
}

void PolynomialCurve::DoubleIntegrate()
{
    integrationCache[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        // The areas need the single-integral factors, while the segments end up with the double
        // ones, so this must finish before they are rescaled.
        float c[4] = {segments[i][0], segments[i][1], segments[i][2], segments[i][3]};
        Scale(c, kIntegrate);
        integrationCache[i + 1] = integrationCache[i] + Integral(c, endTimes[i] - SegmentStart(i));
    }
    for (int i = 0; i < segmentCount; ++i)
        Scale(segments[i], kDoubleIntegrate);
    float sum = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        const float d = std::fmax(endTimes[i] - SegmentStart(i), 0.0f);
        doubleIntegrationCache[i] = sum;
        // Across a segment of length d the second integral grows by the area already gathered
        // times d, plus the segment's own part. For a constant 1 split at 0.5, the value at 1 is
        // 0.125 + 0.5 * 0.5 + 0.125 = 0.5.
        sum += integrationCache[i] * d + DoubleIntegral(segments[i], d);
    }
}

void PolynomialCurve::EvaluateIntegral(const float t[4], float out[4]) const
{
    int s = 0;
    // Segments that end before all four times are skipped together. If every time lies past the
    // last end, all four results are 1.
    while (s < segmentCount &&
           !(endTimes[s] >= t[0] || endTimes[s] >= t[1] || endTimes[s] >= t[2] || endTimes[s] >= t[3]))
        ++s;
    if (s >= segmentCount)
    {
        for (int i = 0; i < 4; ++i)
            out[i] = 1.0f;
        return;
    }
    bool open[4] = {true, true, true, true};
    for (; s < segmentCount; ++s)
    {
        bool any = false;
        for (int i = 0; i < 4; ++i)
        {
            if (!open[i])
                continue;
            // A lane still open is overwritten by each later segment until one reaches its time. A
            // lane past the last end, next to one that is inside, keeps the last segment's cubic
            // extended.
            out[i] = integrationCache[s] + Integral(segments[s], t[i] - SegmentStart(s));
            if (t[i] <= endTimes[s])
                open[i] = false;
            any = any || open[i];
        }
        if (!any)
            break;
    }
}

float PolynomialCurve::EvaluateIntegral(float t) const
{
    const float four[4] = {t, t, t, t};
    float out[4];
    EvaluateIntegral(four, out);
    return out[0];
}

float PolynomialCurve::EvaluateDoubleIntegral(float t) const
{
    int s = 0;
    // Stops at the last segment, so later times extend its polynomial instead of returning a fixed
    // value.
    while (s + 1 < segmentCount && t > endTimes[s])
        ++s;
    const float u = t - SegmentStart(s);
    return doubleIntegrationCache[s] + u * integrationCache[s] + DoubleIntegral(segments[s], u);
}

MinMaxRange PolynomialCurve::GetIntegralRange() const
{
    MinMaxRange range = StartRange();
    for (int i = 0; i < segmentCount; ++i)
    {
        const float start = SegmentStart(i), end = endTimes[i];
        float roots[3];
        const int n = Stationary(segments[i], roots);
        for (int k = 0; k < n; ++k)
        {
            // Roots are measured from the segment's start. Those outside the segment belong to a
            // part of the cubic that is not used; the end itself is added separately below.
            const float t = start + roots[k];
            if (start <= t && t < end)
                Extend(range, EvaluateIntegral(t));
        }
        Extend(range, EvaluateIntegral(end));
    }
    return range;
}

MinMaxRange PolynomialCurve::GetDoubleIntegralRange() const
{
    MinMaxRange range = StartRange();
    // Samples twenty ages instead of solving for the extremes: k = 1 gives 0.05, k = 5 gives 0.05
    // + 0.2 = 0.25 and k = 20 gives 1. A peak between two samples is only approximated.
    for (int k = 1; k <= 20; ++k)
        Extend(range, EvaluateDoubleIntegral(0.05f * float((k - 1) % 4 + 1) + 0.2f * float((k - 1) / 4)));
    return range;
}

void EvaluateDoubleIntegral4(const PolynomialCurve& curve, const float t[4], float out[4])
{
    const int n = curve.segmentCount;
    bool inside = false;
    // One time within the last end is enough to evaluate all four; otherwise all become 1, the
    // same group rule as in the four-lane EvaluateIntegral.
    for (int i = 0; i < 4 && n > 0; ++i)
        inside = inside || t[i] <= curve.endTimes[n - 1];
    for (int i = 0; i < 4; ++i)
        out[i] = inside ? curve.EvaluateDoubleIntegral(t[i]) : 1.0f;
}

void IntegratePair(PolynomialCurve& upper, PolynomialCurve& lower)
{
    upper.Integrate();
    lower.Integrate();
}

void DoubleIntegratePair(PolynomialCurve& upper, PolynomialCurve& lower)
{
    upper.DoubleIntegrate();
    lower.DoubleIntegrate();
}

void IntegratePair(TwoSegmentPolynomialCurve& upper, TwoSegmentPolynomialCurve& lower)
{
    IntegrateTwoSegment(upper);
    IntegrateTwoSegment(lower);
}

void DoubleIntegratePair(TwoSegmentPolynomialCurve& upper, TwoSegmentPolynomialCurve& lower)
{
    DoubleIntegrateTwoSegment(upper);
    DoubleIntegrateTwoSegment(lower);
}

void IntegrateTwoSegment(TwoSegmentPolynomialCurve& form)
{
    // No area is stored at the split, because EvaluateTwoSegmentIntegral works out the first
    // segment's share on each call.
    Scale(form.segments[0], kIntegrate);
    Scale(form.segments[1], kIntegrate);
}

void DoubleIntegrateTwoSegment(TwoSegmentPolynomialCurve& form)
{
    float c[4] = {form.segments[0][0], form.segments[0][1], form.segments[0][2], form.segments[0][3]};
    Scale(c, kIntegrate);
    // Needs the single-integral coefficients of the first segment, so it comes before the segments
    // are rescaled.
    form.splitIntegral = Integral(c, form.splitTime);
    Scale(form.segments[0], kDoubleIntegrate);
    Scale(form.segments[1], kDoubleIntegrate);
}

float EvaluateTwoSegmentIntegral(const TwoSegmentPolynomialCurve& form, float t)
{
    return Integral(form.segments[0], std::fmin(t, form.splitTime)) +
           Integral(form.segments[1], std::fmax(t - form.splitTime, 0.0f));
}

float EvaluateTwoSegmentDoubleIntegral(const TwoSegmentPolynomialCurve& form, float t)
{
    // Past the split, the area gathered there keeps adding linearly with time, hence after *
    // splitIntegral. Up to the split, after is 0 and only the first segment counts.
    const float after = std::fmax(t - form.splitTime, 0.0f);
    return DoubleIntegral(form.segments[0], std::fmin(t, form.splitTime)) + DoubleIntegral(form.segments[1], after) +
           after * form.splitIntegral;
}

MinMaxRange GetTwoSegmentIntegralRange(const TwoSegmentPolynomialCurve& form)
{
    MinMaxRange range = StartRange();
    const float starts[2] = {0.0f, form.splitTime};
    const float ends[2] = {form.splitTime, 1.0f};
    for (int s = 0; s < 2; ++s)
    {
        float roots[3];
        const int n = Stationary(form.segments[s], roots);
        for (int k = 0; k < n; ++k)
        {
            const float t = starts[s] + roots[k];
            if (starts[s] <= t && t < ends[s])
                Extend(range, EvaluateTwoSegmentIntegral(form, t));
        }
        Extend(range, EvaluateTwoSegmentIntegral(form, ends[s]));
    }
    return range;
}

MinMaxRange GetTwoSegmentDoubleIntegralRange(const TwoSegmentPolynomialCurve& form)
{
    MinMaxRange range = StartRange();
    for (int k = 1; k <= 20; ++k)
        Extend(range,
               EvaluateTwoSegmentDoubleIntegral(form, 0.05f * float((k - 1) % 4 + 1) + 0.2f * float((k - 1) / 4)));
    return range;
}

namespace
{
bool UsesMinCurve(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMinMaxCurveRandomBetweenTwoCurves ||
           curve.minMaxState == kMinMaxCurveRandomBetweenTwoConstants;
}

MinMaxRange Union(const MinMaxRange& a, const MinMaxRange& b)
{
    return MinMaxRange{std::fmin(a.min, b.min), std::fmax(a.max, b.max)};
}

template <bool kDouble> MinMaxRange IntegralRangeOf(const MinMaxCurve& curve)
{
    if (curve.polynomialsReady)
    {
        // Integration works in place, so the curve's own forms are copied first and stay usable
        // for plain evaluation.
        TwoSegmentPolynomialCurve upper = curve.maxPolynomial, lower = curve.minPolynomial;
        if constexpr (kDouble)
        {
            DoubleIntegratePair(upper, lower);
            return Union(GetTwoSegmentDoubleIntegralRange(upper), GetTwoSegmentDoubleIntegralRange(lower));
        }
        IntegratePair(upper, lower);
        return Union(GetTwoSegmentIntegralRange(upper), GetTwoSegmentIntegralRange(lower));
    }
    // Nothing here checks the fit, so CanUsePolynomialCurves must hold beforehand; BuildFromCurve
    // stops at eight segments and would leave out later keys.
    PolynomialCurve upper, lower;
    BuildPolynomialCurves(curve, upper, lower);
    if constexpr (kDouble)
    {
        DoubleIntegratePair(upper, lower);
        return Union(upper.GetDoubleIntegralRange(), lower.GetDoubleIntegralRange());
    }
    IntegratePair(upper, lower);
    return Union(upper.GetIntegralRange(), lower.GetIntegralRange());
}
} // namespace

bool CanUsePolynomialCurves(const MinMaxCurve& curve)
{
    return FitsPolynomialCurve(curve.maxCurve) && (!UsesMinCurve(curve) || FitsPolynomialCurve(curve.minCurve));
}

void BuildPolynomialCurves(const MinMaxCurve& curve, PolynomialCurve& upper, PolynomialCurve& lower)
{
    upper.BuildFromCurve(curve.maxCurve, curve.scalar);
    // In modes without a minimum curve both forms are equal, so the union of their ranges is
    // simply the range of the one curve.
    lower.BuildFromCurve(UsesMinCurve(curve) ? curve.minCurve : curve.maxCurve, curve.scalar);
}

MinMaxRange GetIntegralRange(const MinMaxCurve& curve)
{
    return IntegralRangeOf<false>(curve);
}

MinMaxRange GetDoubleIntegralRange(const MinMaxCurve& curve)
{
    return IntegralRangeOf<true>(curve);
}
