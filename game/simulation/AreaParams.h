#pragma once
// AreaParams: the fog of a stage region (colour, start and end distance,
// on/off). Inactive when off or when the colour's alpha is exactly 0. The
// camera blender mixes the regions' settings with Blend and applies the
// result to the render settings. Presentation only: floats are fine here.
#include <cstdint>
#include <string>

namespace zz::game
{

struct FogColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

class AreaParams
{
public:
    AreaParams() { SetDefaults(); }

    void SetDefaults();
    static const AreaParams& get_Default();
    bool IsInactive() const { return !fogEnabled || fogColor.a == 0.0f; }
    void CopyFrom(const AreaParams& source);
    static void Blend(const AreaParams& first, const AreaParams& second, AreaParams& result, float weight);
    void Dump(std::string& text, int32_t depth) const;

    FogColor fogColor;
    float fogStart = 30.0f;
    float fogEnd = 60.0f;
    bool fogEnabled = false;
};

} // namespace zz::game
