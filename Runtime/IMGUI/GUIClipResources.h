#pragma once

// The resources every GUI drawing goes through, made on first use and kept
// for the process: the 16 x 16 alpha clip texture "ZazavGUIClip" (255 inside,
// 0 on its one-texel border), the texture clip material
// ("Hidden/Internal-GUITextureClip") and the text clip material
// ("Hidden/Internal-GUITextureClipText"), both of which sample the clip
// texture through the clip texture matrix; the built-in default font and
// the built-in skin. Main thread only.

#include <cstdint>

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Math/Color.h"

class Material;
class Texture;
class Texture2D;
class Object;
struct GUIStyle;
namespace TextRendering
{
class TextMeshGenerator;
} // namespace TextRendering

// Texel rule of the clip texture.
inline uint8_t GUIClipTexturePixel(int x, int y, int width, int height)
{
    return x == 0 || y == 0 || x == width - 1 || y == height - 1 ? 0 : 255;
}

Texture2D* GetGUIClipTexture();
// Null while the shader cannot be found.
Material* GetGUITextureClipMaterial();
Material* GetGUITextClipMaterial();

// A texture over a rect (GUI points of the current clip level) through the
// texture clip material, with borders that are not stretched.
void DrawGUITextureClipped(const GUIRectf& rect, Texture* texture, const ColorRGBAf& color, int leftBorder,
                           int rightBorder, int topBorder, int bottomBorder);
// A text mesh of the generator placed in the text rect.
void DrawGUIText(const GUIStyle& style, const GUIRectf& textRect, TextRendering::TextMeshGenerator& generator,
                 const ColorRGBAf& color);

// The built-in "Arial.ttf", or null ("Couldn't load default font or font
// material!" each time it cannot be loaded).
TextRendering::Font* GetBuiltinDefaultFont();
// The built-in skin's object; every mode gives mode 0's skin.
Object* GetGameSkin(int skinMode);
// Forgets every cached resource (module shutdown; the objects are the
// engine's to destroy).
void ResetGUIClipResources();
