/*
 * Each Transfer visits its fields one by one in declared order and descends into the nested
 * records, so the order of the calls is the stored layout. At run time SetTarget notes where a
 * transition starts, where it ends and when, and Advance evaluates it at the given time, samples
 * the curves at the resulting strength and fills the vector table that GetVector exposes. The
 * transitions are timed from the last Advance, so the two calls share one clock. Values should
 * pass ReplaceNonFiniteValues after loading, before they reach Advance.
 */
#pragma once

// The wind-animation parameters of one tree model: response times, the
// ten oscillation-rate curves, ten-point curves over wind strength for the
// whole tree, two branch levels, two leaf groups and fronds, rolling-noise
// and gust settings (carried, unused), the branch anchor and 28 flags.
// Plain data, always 1376 bytes stored: every number a float, every flag
// one byte, fixed arrays stored element by element as "<name>_<index>"
// (the oscillation table as "Oscillation<row>_<column>"), no alignment.
// After the record, the run-time state that turns a wind direction and
// strength into the fifteen vectors the tree shaders read
// (SpeedTreeWindAdvance.cpp).

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace SpeedTreeWindNames
{
// "<prefix>_0" .. "<prefix>_9" for the curves of the record.
enum Curve
{
    // These values index the prefix table, which lists its names in the same order; kCurveCount
    // sizes it.
    kGlobalDistance,
    kGlobalDirectionAdherence,
    kDistance,
    kDirectionAdherence,
    kWhip,
    kRippleDistance,
    kTumbleFlip,
    kTumbleTwist,
    kTumbleDirectionAdherence,
    kTwitchThrow,
    kFrondRippleDistance,
    kCurveCount
};
// The name functions do no range check: index, row and column run from 0 to 9, and a flag index
// stays below kFlagCount. The returned pointers belong to static tables and must not be freed.
const char* CurveField(Curve curve, int index);
const char* OscillationField(int row, int column);
const char* FlagField(int index);
} // namespace SpeedTreeWindNames

// Field k of a curve is the value at strength k / 9; between points linear.
float EvaluateWindCurve(const float curve[10], float strength);

// Used twice in SParams, for the first and second branch level. Both copies have the same field
// names, and only the name of the enclosing record tells them apart.
struct SBranchWindLevel
{
    float m_afDistance[10] = {};
    float m_afDirectionAdherence[10] = {};
    float m_afWhip[10] = {};
    // Passed to the shaders as it stands, as are the two twitch values below; only the three
    // curves above vary with strength.
    float m_fTurbulence = 0.3f;
    float m_fTwitch = 0.75f;
    float m_fTwitchFreqScale = 0.3f;

    static const char* GetTypeString() { return "SBranchWindLevel"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        using namespace SpeedTreeWindNames;
        // One call per element rather than one for the array, which gives every point its own
        // named field. The loops must stay in this order to keep the byte layout.
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(m_afDistance[i], CurveField(kDistance, i));
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(m_afDirectionAdherence[i], CurveField(kDirectionAdherence, i));
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(m_afWhip[i], CurveField(kWhip, i));
        transfer.Transfer(m_fTurbulence, "m_fTurbulence");
        transfer.Transfer(m_fTwitch, "m_fTwitch");
        transfer.Transfer(m_fTwitchFreqScale, "m_fTwitchFreqScale");
    }
};

// Used twice in SParams, once per leaf group. Its five curves are sampled at the current strength,
// while the scalars after them do not depend on it.
struct SWindGroup
{
    float m_afRippleDistance[10] = {};
    float m_afTumbleFlip[10] = {};
    float m_afTumbleTwist[10] = {};
    float m_afTumbleDirectionAdherence[10] = {};
    float m_afTwitchThrow[10] = {};
    // Advance divides ten times this by the twitch oscillation rate: 20 at a rate of 4 gives 50.
    float m_fTwitchSharpness = 20.0f;
    float m_fRollMaxScale = 1.0f;
    float m_fRollMinScale = 1.0f;
    float m_fRollSpeed = 0.3f;
    float m_fRollSeparation = 0.005f;
    // Goes unchanged into the third component of the group's ripple vector; the quiet wind uses 1
    // there.
    float m_fLeewardScalar = 1.0f;

    static const char* GetTypeString() { return "SWindGroup"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        using namespace SpeedTreeWindNames;
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(m_afRippleDistance[i], CurveField(kRippleDistance, i));
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(m_afTumbleFlip[i], CurveField(kTumbleFlip, i));
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(m_afTumbleTwist[i], CurveField(kTumbleTwist, i));
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(m_afTumbleDirectionAdherence[i], CurveField(kTumbleDirectionAdherence, i));
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(m_afTwitchThrow[i], CurveField(kTwitchThrow, i));
        transfer.Transfer(m_fTwitchSharpness, "m_fTwitchSharpness");
        transfer.Transfer(m_fRollMaxScale, "m_fRollMaxScale");
        transfer.Transfer(m_fRollMinScale, "m_fRollMinScale");
        transfer.Transfer(m_fRollSpeed, "m_fRollSpeed");
        transfer.Transfer(m_fRollSeparation, "m_fRollSeparation");
        transfer.Transfer(m_fLeewardScalar, "m_fLeewardScalar");
    }
};

struct SParams
{
    // Time for a strength change of 1, in the units of the time given to Advance. Smaller changes
    // take less, down to half: with 5, a change of 0.4 takes 3.5.
    float m_fStrengthResponse = 5.0f;
    // Time to turn to the opposite direction. A right angle takes three quarters of it and the
    // smallest turn about half: with 2.5, these are 1.875 and 1.25.
    float m_fDirectionResponse = 2.5f;
    // Added to the y of the current direction before it is normalized for the branch anchor, so a
    // positive value tilts the anchor's shift upwards.
    float m_fAnchorOffset = 0.0f;
    // Multiplies m_fMaxBranchLevel1Length to give the distance by which the branch anchor is
    // shifted along the wind.
    float m_fAnchorDistanceScale = 1.0f;
    // One rate curve per phase channel, the row being the channel: 0 whole tree, 1 and 2 the
    // branch levels, 3 to 5 ripple, tumble and twitch of leaf group 1, 6 to 8 the same for group
    // 2, 9 the fronds.
    float m_afOscillation[10][10] = {};
    // The shaders receive the reciprocal, so 50 becomes 0.02; a height of 0 is sent as 1 to avoid
    // the division.
    float m_fGlobalHeight = 50.0f;
    float m_fGlobalHeightExponent = 2.0f;
    float m_afGlobalDistance[10] = {};
    float m_afGlobalDirectionAdherence[10] = {};
    SBranchWindLevel BranchLevel1;
    SBranchWindLevel BranchLevel2;
    SWindGroup LeafGroup1;
    SWindGroup LeafGroup2;
    float m_afFrondRippleDistance[10] = {};
    float m_fFrondRippleTile = 10.0f;
    float m_fFrondRippleLightingScalar = 1.0f;
    float m_fRollingNoiseSize = 0.005f;
    float m_fRollingNoiseTwist = 9.0f;
    float m_fRollingNoiseTurbulence = 32.0f;
    float m_fRollingNoisePeriod = 0.4f;
    float m_fRollingNoiseSpeed = 0.05f;
    float m_fRollingBranchFieldMin = 0.5f;
    float m_fRollingBranchLightingAdjust = 0.5f;
    float m_fRollingBranchVerticalOffset = -0.5f;
    float m_fRollingLeafRippleMin = 0.5f;
    float m_fRollingLeafTumbleMin = 0.5f;
    float m_fGustFrequency = 0.0f;
    float m_fGustStrengthMin = 0.5f;
    float m_fGustStrengthMax = 1.0f;
    float m_fGustDurationMin = 1.0f;
    float m_fGustDurationMax = 4.0f;
    float m_fGustRiseScalar = 1.0f;
    float m_fGustFallScalar = 1.0f;

    static const char* GetTypeString() { return "SParams"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        using namespace SpeedTreeWindNames;
        transfer.Transfer(m_fStrengthResponse, "m_fStrengthResponse");
        transfer.Transfer(m_fDirectionResponse, "m_fDirectionResponse");
        transfer.Transfer(m_fAnchorOffset, "m_fAnchorOffset");
        transfer.Transfer(m_fAnchorDistanceScale, "m_fAnchorDistanceScale");
        // Row by row, the ten points of one rate curve staying together.
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
                transfer.Transfer(m_afOscillation[i][j], OscillationField(i, j));
        transfer.Transfer(m_fGlobalHeight, "m_fGlobalHeight");
        transfer.Transfer(m_fGlobalHeightExponent, "m_fGlobalHeightExponent");
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(m_afGlobalDistance[i], CurveField(kGlobalDistance, i));
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(m_afGlobalDirectionAdherence[i], CurveField(kGlobalDirectionAdherence, i));
        // The nested records write their fields in place, so moving one of these calls shifts
        // everything stored after it.
        transfer.Transfer(BranchLevel1, "BranchLevel1");
        transfer.Transfer(BranchLevel2, "BranchLevel2");
        transfer.Transfer(LeafGroup1, "LeafGroup1");
        transfer.Transfer(LeafGroup2, "LeafGroup2");
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(m_afFrondRippleDistance[i], CurveField(kFrondRippleDistance, i));
        transfer.Transfer(m_fFrondRippleTile, "m_fFrondRippleTile");
        transfer.Transfer(m_fFrondRippleLightingScalar, "m_fFrondRippleLightingScalar");
        transfer.Transfer(m_fRollingNoiseSize, "m_fRollingNoiseSize");
        transfer.Transfer(m_fRollingNoiseTwist, "m_fRollingNoiseTwist");
        transfer.Transfer(m_fRollingNoiseTurbulence, "m_fRollingNoiseTurbulence");
        transfer.Transfer(m_fRollingNoisePeriod, "m_fRollingNoisePeriod");
        transfer.Transfer(m_fRollingNoiseSpeed, "m_fRollingNoiseSpeed");
        transfer.Transfer(m_fRollingBranchFieldMin, "m_fRollingBranchFieldMin");
        transfer.Transfer(m_fRollingBranchLightingAdjust, "m_fRollingBranchLightingAdjust");
        transfer.Transfer(m_fRollingBranchVerticalOffset, "m_fRollingBranchVerticalOffset");
        transfer.Transfer(m_fRollingLeafRippleMin, "m_fRollingLeafRippleMin");
        transfer.Transfer(m_fRollingLeafTumbleMin, "m_fRollingLeafTumbleMin");
        transfer.Transfer(m_fGustFrequency, "m_fGustFrequency");
        transfer.Transfer(m_fGustStrengthMin, "m_fGustStrengthMin");
        transfer.Transfer(m_fGustStrengthMax, "m_fGustStrengthMax");
        transfer.Transfer(m_fGustDurationMin, "m_fGustDurationMin");
        transfer.Transfer(m_fGustDurationMax, "m_fGustDurationMax");
        transfer.Transfer(m_fGustRiseScalar, "m_fGustRiseScalar");
        transfer.Transfer(m_fGustFallScalar, "m_fGustFallScalar");
    }
};

struct SpeedTreeWind
{
    enum
    {
        kFlagCount = 28,
        // 1332 bytes of SParams, 12 of anchor, 4 of branch length and 28 flag bytes.
        kStoredSize = 1376,
    };
    // Flag indices, in stored order.
    enum Flag
    {
        // The value is both the index into m_abOptions and into the name table, so a new flag
        // needs its place in both. Advance itself tests only BRANCH_DIRECTIONAL_1 and
        // BRANCH_DIRECTIONAL_2.
        GLOBAL_WIND,
        GLOBAL_PRESERVE_SHAPE,
        BRANCH_SIMPLE_1,
        BRANCH_DIRECTIONAL_1,
        BRANCH_DIRECTIONAL_FROND_1,
        BRANCH_TURBULENCE_1,
        BRANCH_WHIP_1,
        BRANCH_OSC_COMPLEX_1,
        BRANCH_SIMPLE_2,
        BRANCH_DIRECTIONAL_2,
        BRANCH_DIRECTIONAL_FROND_2,
        BRANCH_TURBULENCE_2,
        BRANCH_WHIP_2,
        BRANCH_OSC_COMPLEX_2,
        LEAF_RIPPLE_VERTEX_NORMAL_1,
        LEAF_RIPPLE_COMPUTED_1,
        LEAF_TUMBLE_1,
        LEAF_TWITCH_1,
        LEAF_OCCLUSION_1,
        LEAF_RIPPLE_VERTEX_NORMAL_2,
        LEAF_RIPPLE_COMPUTED_2,
        LEAF_TUMBLE_2,
        LEAF_TWITCH_2,
        LEAF_OCCLUSION_2,
        FROND_RIPPLE_ONE_SIDED,
        FROND_RIPPLE_TWO_SIDED,
        FROND_RIPPLE_ADJUST_LIGHTING,
        ROLLING,
    };

    // The fifteen shader vectors, in the order of the full layout.
    enum Vector
    {
        // Each value is a row of m_Vectors, and what its four components hold is decided in
        // Advance.
        kWindVector,
        kWindGlobal,
        kWindBranch,
        kWindBranchTwitch,
        kWindBranchWhip,
        kWindBranchAnchor,
        kWindBranchAdherences,
        kWindTurbulences,
        kWindLeaf1Ripple,
        kWindLeaf1Tumble,
        kWindLeaf1Twitch,
        kWindLeaf2Ripple,
        kWindLeaf2Tumble,
        kWindLeaf2Twitch,
        kWindFrondRipple,
        kVectorCount
    };
    enum
    {
        // Equals the number of rows in m_afOscillation, since channel k reads row k.
        kChannelCount = 10
    };

    SParams m_sParams;
    float BranchWindAnchor[3] = {0.0f, 0.0f, 0.0f};
    // Scales the shift of the branch anchor, and also the direction adherence of a branch level
    // whose directional flag is set.
    float m_fMaxBranchLevel1Length = 0.0f;
    // The stored byte, unchanged: any non-zero byte is set.
    bool m_abOptions[kFlagCount] = {};

    // ---- run-time state, never stored ----
    float m_CurrentStrength = 0.0f;        // before clamping
    // Stays as it is while Advance runs with enabled false; the next enabled call moves it to
    // where the transition stands by then.
    Vector3f m_CurrentDirection{1, 0, 0};
    double m_LastAdvanceTime = -1.0;       // -1: never advanced
    float m_TargetStrength = 0.0f;
    // Absolute times on Advance's clock. Equal start and end, as here, count as a finished
    // transition.
    double m_StrengthStartTime = 0.0, m_StrengthEndTime = 0.0;
    float m_StrengthStartValue = 0.0f;
    // Kept exactly as given, not normalized, and copied to the current direction once the
    // transition ends.
    Vector3f m_TargetDirection{1, 0, 0};
    // The halfway direction that the turn passes through; zero when start and target are opposite.
    Vector3f m_MiddleDirection{1, 0, 0};
    double m_DirectionStartTime = 0.0, m_DirectionEndTime = 0.0;
    Vector3f m_StartDirection{1, 0, 0};
    // The last step of each phase: elapsed time multiplied by the rate at the current strength.
    float m_PhaseIncrements[kChannelCount] = {};
    // Running sums that grow without wrapping and return to 0 only if they stop being finite.
    float m_Phases[kChannelCount] = {};
    // All zero until the first Advance; even the quiet values are written only there.
    float m_Vectors[kVectorCount][4] = {};

    bool IsSet(Flag flag) const { return m_abOptions[flag]; }
    // Fields that are NaN or infinite take their defaults; the count replaced.
    int ReplaceNonFiniteValues();

    // A new target restarts the transition from the current value at the
    // last advance time; a target that is not finite is ignored.
    void SetTarget(const Vector3f& direction, float strength);
    // Moves the transitions and phases to `time` and writes the vectors; not
    // enabled writes the quiet vectors only.
    void Advance(bool enabled, double time);
    // Direction (xyz) and length (w) of the branch anchor.
    void ComputeBranchAnchor(float out[4]) const;
    // Points at four floats inside this object, which the next Advance overwrites.
    const float* GetVector(Vector v) const { return m_Vectors[v]; }

    static const char* GetTypeString() { return "SpeedTreeWind"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // These calls fix the order of the stored record; the run-time members are left out, so a
        // loaded object keeps their initial values.
        transfer.Transfer(m_sParams, "m_sParams");
        transfer.Transfer(BranchWindAnchor[0], "BranchWindAnchor0");
        transfer.Transfer(BranchWindAnchor[1], "BranchWindAnchor1");
        transfer.Transfer(BranchWindAnchor[2], "BranchWindAnchor2");
        transfer.Transfer(m_fMaxBranchLevel1Length, "m_fMaxBranchLevel1Length");
        for (int i = 0; i < kFlagCount; ++i)
            transfer.Transfer(m_abOptions[i], SpeedTreeWindNames::FlagField(i));
    }
};
