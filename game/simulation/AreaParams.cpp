/*
 * Copies, blends and prints fog settings, with alpha carrying the on/off state through a blend.
 */
#include "game/simulation/AreaParams.h"

#include <cstdio>

#include "game/shared/TextWriter.h"

namespace zz::game
{

void AreaParams::SetDefaults()
{
    fogColor = FogColor{};
    fogStart = 30.0f;
    fogEnd = 60.0f;
    fogEnabled = false;
}

const AreaParams& AreaParams::get_Default()
{
    static const AreaParams instance;
    return instance;
}

// Copying from a source that is off clears the alpha but keeps this object's distances and
// remaining colour parts.
void AreaParams::CopyFrom(const AreaParams& source)
{
    fogEnabled = source.fogEnabled;
    if (source.fogEnabled)
    {
        fogColor = source.fogColor;
        fogStart = source.fogStart;
        fogEnd = source.fogEnd;
    }
    else
    {
        fogColor.a = 0.0f;
    }
}

// The weight is the share of first. Fog starting at 10 with alpha 1, at weight 0.25 against an
// inactive area, starts at 10 * 0.25 + 30 * 0.75 = 25 with alpha 0.25.
void AreaParams::Blend(const AreaParams& first, const AreaParams& second, AreaParams& result, float weight)
{
    if (first.IsInactive() && second.IsInactive())
    {
        result.CopyFrom(get_Default());
        return;
    }
    // An inactive side may hold stale distances, so the defaults stand in for it.
    const AreaParams& a = first.IsInactive() ? get_Default() : first;
    const AreaParams& b = second.IsInactive() ? get_Default() : second;
    float w = weight, v = 1.0f - weight;
    result.fogColor.r = a.fogColor.r * w + b.fogColor.r * v;
    result.fogColor.g = a.fogColor.g * w + b.fogColor.g * v;
    result.fogColor.b = a.fogColor.b * w + b.fogColor.b * v;
    result.fogColor.a = a.fogColor.a * w + b.fogColor.a * v;
    result.fogStart = a.fogStart * w + b.fogStart * v;
    result.fogEnd = a.fogEnd * w + b.fogEnd * v;
    result.fogEnabled = result.fogColor.a > 0.0f;
}

void AreaParams::Dump(std::string& text, int32_t depth) const
{
    if (!fogEnabled && fogColor.a <= 0.0f)
        return;
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%g - %g", static_cast<double>(fogStart), static_cast<double>(fogEnd));
    text += StringUtil::Indent(depth);
    text += "Fog: ";
    text += numbers;
    text += "\n";
}

} // namespace zz::game
