#pragma once

// MinMaxCurve: a module quantity over a normalised input, optionally
// randomised per particle: a constant, a curve, a random value between two
// curves or between two constants. Beside its serialized curves it keeps a
// two-segment cubic form of each, scalar included, which evaluates four
// particles with a few multiply-adds; a curve that does not fit it goes
// through AnimationCurve. Every writer of the scalar, the mode or a curve
// calls BuildPolynomials afterwards.

#include <cstdint>
#include <type_traits>

#include "Runtime/Math/AnimationCurve.h"

class ConvertingReadTransfer;

enum MinMaxCurveState : int16_t
{
    kMinMaxCurveConstant = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveRandomBetweenTwoCurves = 2,
    kMinMaxCurveRandomBetweenTwoConstants = 3,
};

struct alignas(16) TwoSegmentPolynomialCurve
{
    // Per segment (c3, c2, c1, c0): ((c3 u + c2) u + c1) u + c0.
    float segments[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    // Segment 0 up to and including it, segment 1 above at t - splitTime.
    float splitTime = 1.0f;
    float splitIntegral = 0.0f;

    // False (form unchanged) when the curve does not fit.
    bool BuildFromCurve(const AnimationCurve& curve, float scalar);
    float Evaluate(float t) const
    {
        const bool second = t > splitTime;
        const float* c = segments[second ? 1 : 0];
        const float u = second ? t - splitTime : t;
        return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
    }
};

// At most three keys, the end keys at 0 and 1 (within 0.0001).
bool CanUseTwoSegmentPolynomial(const AnimationCurve& curve);
// The keys (0, value) and (1, value); the form built with scalar 1.
void SetConstantCurve(AnimationCurve& curve, TwoSegmentPolynomialCurve& form, float value);
// The keys (0, 0) and (1, 1) with slope 1.
bool SetLinearCurve(AnimationCurve& curve, TwoSegmentPolynomialCurve& form);

// The cubic of the key pair, in local time from the left key, cubic first.
void SegmentCubic(const Keyframe& left, const Keyframe& right, float out[4]);

struct MinMaxRange
{
    float min, max;
};
// Over the keys' time span, overshoots between keys included.
void CurveValueRange(MinMaxRange& range, const AnimationCurve& curve);
void ExtendRange(MinMaxRange& range, const float values[4]);

class MinMaxCurve
{
public:
    enum Mode : int16_t
    {
        Constant = kMinMaxCurveConstant,
        Curve = kMinMaxCurveCurve,
        RandomBetweenTwoCurves = kMinMaxCurveRandomBetweenTwoCurves,
        RandomBetweenTwoConstants = kMinMaxCurveRandomBetweenTwoConstants,
    };

    TwoSegmentPolynomialCurve maxPolynomial;
    TwoSegmentPolynomialCurve minPolynomial;
    float scalar = 1.0f;
    int16_t minMaxState = kMinMaxCurveConstant;
    bool polynomialsReady = false; // also called hasPolynomialForm
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

    MinMaxCurve();

    // Rebuilds both fast forms; true when both fit.
    bool BuildPolynomials();
    void BuildPolynomialForm() { polynomialsReady = BuildPolynomials(); }

    // Input t, random fraction r.
    float Evaluate(float t, float r);
    MinMaxRange GetValueRange() const;
    // The smallest and largest key value times the scalar (both curves in
    // the two-curve and two-constant modes); (0, 0) without keys.
    MinMaxRange GetScalarRange() const;

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            BuildPolynomialForm();
    }
};
