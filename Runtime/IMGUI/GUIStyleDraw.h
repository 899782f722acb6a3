#pragma once

// Drawing and measuring of GUI styles (the records of ScriptFieldGUIStyle.h)
// on the current display's GUI state: the visual state a control shows, its
// background, text and image through the clip materials, text-field cursors
// and selections, and content sizes. Drawing happens only during repaint.

#include <cstdint>

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"

class GUIState;
struct NativeGUIContent;
namespace TextRendering
{
class TextMeshGenerator;
} // namespace TextRendering

enum GUIStyleStateIndex
{
    kStyleNormal = 0,
    kStyleHover = 1,
    kStyleActive = 2,
    kStyleFocused = 3,
    kStyleOnNormal = 4,
    kStyleOnHover = 5,
    kStyleOnActive = 6,
    kStyleOnFocused = 7,
};

GUIRectf GUIStyleContentRect(const GUIStyle& style, const GUIRectf& r);
bool GUIStyleStateHasBackground(const GUIStyleState& state);
struct GUIImageTextLayout
{
    GUIRectf imageRect;
    GUIRectf textRect;
    Vector2f totalSize{0.0f, 0.0f};
};
GUIImageTextLayout LayoutImageAndText(const GUIRectf& c, Vector2f imageSize, Vector2f textSize, int32_t imagePosition,
                                      int32_t alignment, Vector2f contentOffset);

// The GUI's default font (0 for none); styles without a font of their own
// use it before the built-in one.
void SetGUIDefaultFont(int32_t fontInstanceID);
int32_t GetGUIDefaultFont();
