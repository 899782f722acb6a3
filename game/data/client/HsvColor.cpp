/*
 * Converts between RGB and hue, saturation and value, with hue stored as a fraction of a turn and
 * worked on in degrees. SetHue uses the first conversion to change only the hue of particle start
 * colours, and leaves the way back to ColorUtil instead of ToColor.
 */
#include "game/data/client/HsvColor.h"

#include <algorithm>

#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{

HsvColor HsvColors::FromColor(const ZazavEngine::Color& c)
{
    const float max = std::max(c.r, std::max(c.g, c.b));
    // Returning here also keeps the d / max below from dividing by zero.
    if (max <= 0.0f)
        return HsvColor{0.0f, 0.0f, 0.0f, c.a};
    const float min = std::min(c.r, std::min(c.g, c.b));
    const float d = max - min;
    float hue = 0.0f;
    if (d != 0.0f)
    {
        // On a tie green is tested before blue, and blue before red. Yellow (1, 1, 0) takes this
        // branch: (0 - 1) / 1 * 60 + 120 = 60 degrees.
        if (c.g == max)
            hue = (c.b - c.r) / d * 60.0f + 120.0f;
        else if (c.b == max)
            hue = (c.r - c.g) / d * 60.0f + 240.0f;
        else
        {
            hue = (c.g - c.b) / d * 60.0f;
            // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, which becomes 330.
            if (c.b > c.g)
                hue += 360.0f;
        }
        if (hue < 0.0f)
            hue += 360.0f;
    }
    return HsvColor{hue * 0.0027777778f, d / max, max, c.a};
}

ZazavEngine::Color HsvColors::ToColor(const HsvColor& hsv)
{
    float r, g, b;
    const float v = hsv.v;
    if (hsv.s == 0.0f)
        r = g = b = v;
    else
    {
        const float H = hsv.h * 360.0f;
        const float C = v * hsv.s;
        const float m = v - C;
        // Each 60-degree sector holds one channel at v, one at m and ramps the third. With h 0.25,
        // s 1 and v 1, H is 90, C is 1 and m is 0, giving (0.5, 1, 0).
        if (H < 60.0f)
            r = v, g = m + H * C / 60.0f, b = m;
        else if (H < 120.0f)
            r = m + (120.0f - H) * C / 60.0f, g = v, b = m;
        else if (H < 180.0f)
            r = m, g = v, b = m + (H - 120.0f) * C / 60.0f;
        else if (H < 240.0f)
            r = m, g = m + (240.0f - H) * C / 60.0f, b = v;
        else if (H < 300.0f)
            r = m + (H - 240.0f) * C / 60.0f, g = m, b = v;
        else if (H <= 360.0f)
            r = v, g = m, b = m + (360.0f - H) * C / 60.0f;
        else
            r = g = b = 0.0f;
    }
    return ZazavEngine::Color{std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f),
                              hsv.a};
}

void ParticleHue::SetHue(ZazavEngine::GameObject* object, float degrees)
{
    // Checked before the instance, so a null object raises even when no particle access is
    // installed.
    if (object == nullptr)
        throw NullReferenceError("ParticleHue.SetHue: null object");
    ParticleStartColors* systems = ParticleStartColors::instance;
    if (systems == nullptr)
        return;
    for (int i : systems->FindActive(object))
    {
        HsvColor hsv = HsvColors::FromColor(systems->GetStartColor(object, i));
        hsv.h = degrees / 360.0f;
        systems->SetStartColor(object, i, ColorUtil::HsvToColor(hsv));
    }
}

} // namespace zz::game
