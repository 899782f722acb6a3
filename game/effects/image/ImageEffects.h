/*
 * Pairs class names with menu paths in a constant table, which the registration function walks
 * after it has registered the classes.
 */
#pragma once
// The post-effect family's classes in the game's image, with their
// component menu paths.
namespace script
{
class ImageBuilder;
}

namespace zz::game
{
struct ImageEffectMenu
{
    const char* className;
    const char* path;
};
// Each className must match the name given at registration exactly, since it is the lookup key; a
// row that matches nothing adds no menu.
inline constexpr ImageEffectMenu kImageEffectMenus[] = {
    {"CameraInfoComponent", "Image Effects/Camera Info"},
    {"AntialiasingEffect", "Image Effects/Antialiasing (Fullscreen)"},
    {"CurvesColorCorrectionEffect", "Image Effects/Color Correction (Curves, Saturation)"},
    {"LookupTexture3DEffect", "Image Effects/Color Correction (3D Lookup Texture)"},
    {"LookupTexture2DEffect", "Image Effects/Color Correction (2D Lookup Texture)"},
    {"UnsharpMaskEffect", "Image Effects/Contrast Enhance (Unsharp Mask)"},
    {"CreaseEffect", "Image Effects/Crease"},
};

void RegisterImageEffectClasses(script::ImageBuilder& image);
} // namespace zz::game
