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
class Font;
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
// The state a control shows; only states with a background take part.
const GUIStyleState& GUIStyleSelectState(const GUIStyle& style, const GUIState& state, bool hover, bool active,
                                         bool on, bool focused);

void GUIStyleDraw(GUIStyle& style, GUIState& state, const GUIRectf& rect, const NativeGUIContent& content, bool hover,
                  bool active, bool on, bool focused);
void GUIStyleDrawWithTextSelection(GUIStyle& style, GUIState& state, const GUIRectf& rect,
                                   const NativeGUIContent& content, bool hover, bool active, bool on, bool focused,
                                   int32_t first, int32_t last, const ColorRGBAf& cursorColor,
                                   const ColorRGBAf& selectionColor, bool composition);
void GUIStyleDrawCursor(GUIStyle& style, GUIState& state, const GUIRectf& rect, const NativeGUIContent& content,
                        int32_t index, const ColorRGBAf& color);

struct GUIImageTextLayout
{
    GUIRectf imageRect;
    GUIRectf textRect;
    Vector2f totalSize{0.0f, 0.0f};
};
GUIImageTextLayout LayoutImageAndText(const GUIRectf& c, Vector2f imageSize, Vector2f textSize, int32_t imagePosition,
                                      int32_t alignment, Vector2f contentOffset);

TextRendering::Font* GUIStyleGetFont(const GUIStyle& style);
// Null when no font serves the text (or with word wrap and image only).
TextRendering::TextMeshGenerator* GUIStyleGetTextGenerator(GUIStyle& style, const GUIState& state,
                                                           const GUIRectf& rect, const NativeGUIContent& content,
                                                           const ColorRGBAf& color);
float GUIStyleGetLineHeight(const GUIStyle& style);
// Constraints of 0 or less mean none.
Vector2f GUIStyleCalcSize(GUIStyle& style, const GUIState& state, const NativeGUIContent& content,
                          Vector2f constraints = Vector2f(0.0f, 0.0f));
float GUIStyleCalcHeight(GUIStyle& style, const GUIState& state, const NativeGUIContent& content, float width);
void GUIStyleCalcMinMaxWidth(GUIStyle& style, const GUIState& state, const NativeGUIContent& content, float& minWidth,
                             float& maxWidth);
Vector2f GUIStyleGetCursorPixelPosition(GUIStyle& style, const GUIState& state, const GUIRectf& rect,
                                        const NativeGUIContent& content, int32_t index);
int32_t GUIStyleGetCursorStringIndex(GUIStyle& style, const GUIState& state, const GUIRectf& rect,
                                     const NativeGUIContent& content, Vector2f point);
int32_t GUIStyleGetNumCharactersThatFitWithinWidth(GUIStyle& style, const std::u16string& text, float width);

// The GUI's default font (0 for none); styles without a font of their own
// use it before the built-in one.
void SetGUIDefaultFont(int32_t fontInstanceID);
int32_t GetGUIDefaultFont();
