#pragma once

// The native records behind the managed RectOffset and GUIStyle, as script
// fields store them: a managed object of either class points to one of these
// through its first field (made by its default constructor, freed with it).
// The immediate-mode GUI module draws with them; the serializer only copies
// them. References are instance ids (0 for none). Defaults are those of a
// new style (rich text and width stretching on).
//
// Stored shapes:
//   "RectOffset": "m_Left", "m_Right", "m_Top", "m_Bottom" ("int").
//   "GUIStyle": "m_Name" (string), eight "GUIStyleState" ("m_Normal" ...
//   "m_OnFocused": "m_Background" "PPtr<Texture2D>", "m_TextColor"
//   "ColorRGBA"), four "RectOffset" ("m_Border", "m_Margin", "m_Padding",
//   "m_Overflow"), "m_Font" "PPtr<Font>", the metrics and flags.

#include <cstdint>
#include <string>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/CoreString.h"

class Font;
class GUIState;
struct NativeGUIContent;
namespace TextRendering
{
struct Rectf;
class TextMeshGenerator;
} // namespace TextRendering

struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    bool operator==(const RectOffset&) const = default;
};

struct GUIStyleState
{
    int32_t background = 0; // Texture2D
    ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 1.0f};
};

struct GUIStyle
{
    enum
    {
        kStateCount = 8,
        kReferenceCount = kStateCount + 1, // the backgrounds, then the font
    };

    CoreString name;
    // normal, hover, active, focused, onNormal, onHover, onActive, onFocused
    GUIStyleState states[kStateCount];
    RectOffset border, margin, padding, overflow;
    int32_t font = 0; // Font
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    int32_t alignment = 0;
    bool wordWrap = false;
    bool richText = true;
    int32_t textClipping = 0;
    int32_t imagePosition = 0;
    Vector2f contentOffset{0.0f, 0.0f};
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    bool stretchWidth = true;
    bool stretchHeight = false;
    Vector2f clipOffset{0.0f, 0.0f}; // text fields' content offset; not stored

    // The nine references in stored order.
    int32_t& Reference(int index) { return index < kStateCount ? states[index].background : font; }

    // Drawing and measuring on a display's GUI state, by the immediate-mode
    // GUI module (Runtime/IMGUI/GUIStyleDraw.cpp); drawing only in repaint.
    typedef TextRendering::Rectf Rect;
    // The state a control shows; only states with a background take part.
    const GUIStyleState& SelectState(const GUIState& state, bool hover, bool active, bool on, bool focused) const;
    void Draw(GUIState& state, const Rect& rect, const NativeGUIContent& content, bool hover, bool active, bool on,
              bool focused);
    void DrawWithTextSelection(GUIState& state, const Rect& rect, const NativeGUIContent& content, bool hover,
                               bool active, bool on, bool focused, int32_t first, int32_t last,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor, bool composition);
    void DrawCursor(GUIState& state, const Rect& rect, const NativeGUIContent& content, int32_t index,
                    const ColorRGBAf& color);
    // The style's font, else the GUI's default one, else the built-in one.
    Font* GetFont() const;
    // Null when no font serves the text (or with word wrap and image only).
    TextRendering::TextMeshGenerator* GetTextGenerator(const GUIState& state, const Rect& rect,
                                                       const NativeGUIContent& content, const ColorRGBAf& color);
    float GetLineHeight() const;
    // Constraints of 0 or less mean none.
    Vector2f CalcSize(const GUIState& state, const NativeGUIContent& content,
                      Vector2f constraints = Vector2f(0.0f, 0.0f));
    float CalcHeight(const GUIState& state, const NativeGUIContent& content, float width);
    void CalcMinMaxWidth(const GUIState& state, const NativeGUIContent& content, float& minWidth, float& maxWidth);
    Vector2f GetCursorPixelPosition(const GUIState& state, const Rect& rect, const NativeGUIContent& content,
                                    int32_t index);
    int32_t GetCursorStringIndex(const GUIState& state, const Rect& rect, const NativeGUIContent& content,
                                 Vector2f point);
    int32_t GetNumCharactersThatFitWithinWidth(const std::u16string& text, float width);
};

// After a style was read into a managed GUIStyle: its
// "InternalOnAfterDeserialize" (found at build time on the style class or
// its bases, no arguments) runs; a null object or no method does nothing.
void InvokeGUIStyleAfterDeserialize(ScriptingMethodPtr method, ScriptingObjectPtr style);
// The method of the registered style class, or null.
ScriptingMethodPtr FindGUIStyleAfterDeserialize(ScriptingClassPtr styleClass);
// The managed GUIStyle class of the immediate-mode GUI module, or null while
// no module is registered.
ScriptingClassPtr GetGUIStyleScriptingClass();
