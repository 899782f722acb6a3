/*
 * Adapts the game's colour conversions to the toolkit's four-float HSVA array and installs them as
 * function pointers; hooks are global state, so install them before toolkit code calls through
 * them.
 */
#include "game/image/ToolkitColorHooks.h"

#include "game/shared/SceneComponents.h"
#include "ui-toolkit/Tweens.h"

namespace zz::game
{
namespace
{
void ColorToHsv(ZazavEngine::Color colour, float hsva[4])
{
    const HsvColor hsv = ColorUtil::ColorToHsv(colour);
    hsva[0] = hsv.h;
    hsva[1] = hsv.s;
    hsva[2] = hsv.v;
    hsva[3] = hsv.a;
}

ZazavEngine::Color HsvToColor(float h, float s, float v, float a)
{
    return ColorUtil::HsvToColor(HsvColor{h, s, v, a});
}
} // namespace

void InstallToolkitColorHooks()
{
    ui::ColorHsvHooks::colorToHsv = &ColorToHsv;
    ui::ColorHsvHooks::hsvToColor = &HsvToColor;
}
} // namespace zz::game
