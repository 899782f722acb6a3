#pragma once

// Closed-form integrals of module curves: the integrated and double
// integrated two-segment forms, the general form of up to eight cubic
// segments for curves that do not fit two, and the ranges of the integrals
// over the normalised age, whose extremes a cubic solver finds.

#include <cstdint>

#include "Runtime/ParticleSystem/Modules/MinMaxCurve.h"

// Up to three real roots of a x^3 + b x^2 + c x + d = 0, unsorted, maybe
// repeated; the count written.
int SolveCubic(float roots[3], float a, float b, float c, float d);

// Whether a curve fits eight segments (a constant one before its first key
// when that is not at 0, after its last when that is not at 1).
bool FitsPolynomialCurve(const AnimationCurve& curve);

struct alignas(16) PolynomialCurve
{
    enum
    {
        kMaxSegments = 8
    };
    float segments[kMaxSegments][4];
    float integrationCache[kMaxSegments];
    float doubleIntegrationCache[kMaxSegments];
    float endTimes[kMaxSegments];
    int32_t segmentCount = 1;

    PolynomialCurve() { Clear(); }
    void Clear();
    // The curve must fit (FitsPolynomialCurve).
    void BuildFromCurve(const AnimationCurve& curve, float scalar);
    void Integrate();
    void DoubleIntegrate();
    float SegmentStart(int i) const { return i == 0 ? 0.0f : endTimes[i - 1]; }
    // Of an integrated form, four times at once.
    void EvaluateIntegral(const float t[4], float out[4]) const;
    float EvaluateIntegral(float t) const;
    // Of a double-integrated form.
    float EvaluateDoubleIntegral(float t) const;
    MinMaxRange GetIntegralRange() const;
    MinMaxRange GetDoubleIntegralRange() const;
};

// The general form under its other name.
typedef PolynomialCurve SegmentedPolynomialCurve;
// Four double integrals of a double-integrated form.
void EvaluateDoubleIntegral4(const PolynomialCurve& curve, const float t[4], float out[4]);
// Both forms of a pair (upper, lower) at once.
void IntegratePair(PolynomialCurve& upper, PolynomialCurve& lower);
void DoubleIntegratePair(PolynomialCurve& upper, PolynomialCurve& lower);
void IntegratePair(TwoSegmentPolynomialCurve& upper, TwoSegmentPolynomialCurve& lower);
void DoubleIntegratePair(TwoSegmentPolynomialCurve& upper, TwoSegmentPolynomialCurve& lower);

// Integrated two-segment forms.
void IntegrateTwoSegment(TwoSegmentPolynomialCurve& form);
void DoubleIntegrateTwoSegment(TwoSegmentPolynomialCurve& form);
float EvaluateTwoSegmentIntegral(const TwoSegmentPolynomialCurve& form, float t);
float EvaluateTwoSegmentDoubleIntegral(const TwoSegmentPolynomialCurve& form, float t);
MinMaxRange GetTwoSegmentIntegralRange(const TwoSegmentPolynomialCurve& form);
MinMaxRange GetTwoSegmentDoubleIntegralRange(const TwoSegmentPolynomialCurve& form);

// The curves a mode uses all fit the general form.
bool CanUsePolynomialCurves(const MinMaxCurve& curve);
// Upper from maxCurve, lower from minCurve in modes 2 and 3, else maxCurve.
void BuildPolynomialCurves(const MinMaxCurve& curve, PolynomialCurve& upper, PolynomialCurve& lower);
MinMaxRange GetIntegralRange(const MinMaxCurve& curve);
MinMaxRange GetDoubleIntegralRange(const MinMaxCurve& curve);
