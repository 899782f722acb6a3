/*
 * Builds the field names the wind record is stored under, reads a ten-point curve at a given
 * strength and swaps non-finite numbers for defaults. The name tables are indexed by the header's
 * Curve and Flag values, and the Transfer methods reach them through the three accessor functions.
 * Composed names sit in one static table built on first use, so the accessors can hand out plain
 * pointers into it.
 */
#include "Runtime/Terrain/SpeedTreeWind.h"

#include <cmath>
#include <string>
#include <type_traits>

namespace
{
// Indexed by SpeedTreeWindNames::Curve, so the order must follow that enum; a swapped pair would
// store two curves under each other's names.
const char* const kCurvePrefixes[SpeedTreeWindNames::kCurveCount] = {
    "m_afGlobalDistance", "m_afGlobalDirectionAdherence", "m_afDistance",      "m_afDirectionAdherence",
    "m_afWhip",           "m_afRippleDistance",           "m_afTumbleFlip",    "m_afTumbleTwist",
    "m_afTumbleDirectionAdherence", "m_afTwitchThrow",    "m_afFrondRippleDistance",
};

// Same order as SpeedTreeWind::Flag, because Transfer uses one index for both the option and its
// name.
const char* const kFlagNames[SpeedTreeWind::kFlagCount] = {
    "GLOBAL_WIND",
    "GLOBAL_PRESERVE_SHAPE",
    "BRANCH_SIMPLE_1",
    "BRANCH_DIRECTIONAL_1",
    "BRANCH_DIRECTIONAL_FROND_1",
    "BRANCH_TURBULENCE_1",
    "BRANCH_WHIP_1",
    "BRANCH_OSC_COMPLEX_1",
    "BRANCH_SIMPLE_2",
    "BRANCH_DIRECTIONAL_2",
    "BRANCH_DIRECTIONAL_FROND_2",
    "BRANCH_TURBULENCE_2",
    "BRANCH_WHIP_2",
    "BRANCH_OSC_COMPLEX_2",
    "LEAF_RIPPLE_VERTEX_NORMAL_1",
    "LEAF_RIPPLE_COMPUTED_1",
    "LEAF_TUMBLE_1",
    "LEAF_TWITCH_1",
    "LEAF_OCCLUSION_1",
    "LEAF_RIPPLE_VERTEX_NORMAL_2",
    "LEAF_RIPPLE_COMPUTED_2",
    "LEAF_TUMBLE_2",
    "LEAF_TWITCH_2",
    "LEAF_OCCLUSION_2",
    "FROND_RIPPLE_ONE_SIDED",
    "FROND_RIPPLE_TWO_SIDED",
    "FROND_RIPPLE_ADJUST_LIGHTING",
    "ROLLING",
};

// The element names, made once: the transfers ask for them per field.
struct Names
{
    Names()
    {
        for (int c = 0; c < SpeedTreeWindNames::kCurveCount; ++c)
            for (int i = 0; i < 10; ++i)
                curves[c][i] = std::string(kCurvePrefixes[c]) + "_" + std::to_string(i);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
                oscillation[i][j] = "Oscillation" + std::to_string(i) + "_" + std::to_string(j);
    }
    std::string curves[SpeedTreeWindNames::kCurveCount][10];
    std::string oscillation[10][10];
};

const Names& GetNames()
{
    // Kept until exit and never changed, so the c_str() pointers given out stay valid.
    static const Names names;
    return names;
}

template <class T> int ReplaceNonFinite(T& value, const T& fallback)
{
    if constexpr (std::is_same_v<T, float>)
    {
        if (std::isfinite(value))
            return 0;
        value = fallback;
        return 1;
    }
    else
    {
        // Views the record as a run of floats, so T may hold no other kind of member.
        int count = 0;
        for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
        {
            float* v = reinterpret_cast<float*>(&value) + i;
            if (!std::isfinite(*v))
            {
                *v = reinterpret_cast<const float*>(&fallback)[i];
                ++count;
            }
        }
        return count;
    }
}
} // namespace

namespace SpeedTreeWindNames
{
const char* CurveField(Curve curve, int index)
{
    return GetNames().curves[curve][index].c_str();
}

const char* OscillationField(int row, int column)
{
    return GetNames().oscillation[row][column].c_str();
}

const char* FlagField(int index)
{
    return kFlagNames[index];
}
} // namespace SpeedTreeWindNames

float EvaluateWindCurve(const float curve[10], float strength)
{
    // The negated test also catches NaN, which reads the first point.
    if (!(strength > 0.0f))
        return curve[0];
    // Needed before the interpolation: at strength 1 the index would be 9 and curve[10] would be
    // read.
    if (strength >= 1.0f)
        return curve[9];
    // Strength 0.5 gives 4.5, so whole is 4, f is 0.5 and the result is the mean of curve[4] and
    // curve[5].
    const float scaled = 9.0f * strength;
    const int whole = int(scaled);
    const float f = scaled - float(whole);
    return (1.0f - f) * curve[whole] + f * curve[whole + 1];
}

int SpeedTreeWind::ReplaceNonFiniteValues()
{
    // The records hold only floats (and, here, the flags after them).
    static_assert(sizeof(SParams) % sizeof(float) == 0, "floats only");
    // 333 floats of 4 bytes each; a field added or removed stops the build here.
    static_assert(sizeof(SParams) == 1332, "the stored layout");
    static const SpeedTreeWind defaults;
    int count = ReplaceNonFinite(m_sParams, defaults.m_sParams);
    for (int i = 0; i < 3; ++i)
        count += ReplaceNonFinite(BranchWindAnchor[i], defaults.BranchWindAnchor[i]);
    count += ReplaceNonFinite(m_fMaxBranchLevel1Length, defaults.m_fMaxBranchLevel1Length);
    return count;
}
