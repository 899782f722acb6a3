#pragma once

// One UTF-16 string in one font laid out into geometry: four vertices per
// character (drawn or not, so character i owns vertices 4i..4i+3), a caret
// and an advance per character, a triangle list per material index, line
// records and the covered rectangle. Layout space: x right, y down from the
// top of the first line. Short-lived: construct, Prepare, Run, read, drop.
// Main thread only.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichText.h"

namespace TextRendering
{
// The 60-byte vertex of text and canvas geometry.
struct UIVertex
{
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, -1};
    uint8_t color[4] = {255, 255, 255, 255};
    float uv0[2] = {0, 0};
    float uv1[2] = {0, 0};
    float tangent[4] = {1, 0, 0, -1};
};
static_assert(sizeof(UIVertex) == 60);

enum : int32_t
{
    kMaxTextMaterials = 8,
    kMaxLayoutCharacters = 16382, // 4 x count + 4 stays within 16-bit indices
};

struct TextLayoutSettings
{
    Font* font = nullptr;
    uint8_t color[4] = {255, 255, 255, 255};
    int32_t size = 0; // 0: the font's own size
    float wrapWidth = 0;
    float heightLimit = 3.4028235e38f;
    bool richText = false;
    int32_t style = 0;
    float sizeTagScale = 1;
    float lineSpacing = 1;
    float pixelScale = 1;
    float sizeRatio = 1;
    int32_t alignment = 0; // 0 left, 1 centre, 2 right
    int32_t tabSize = 4;
    bool pixelRounding = true;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

struct TextCaret
{
    float x = 0, y = 0;
};

struct TextLine
{
    int32_t startCharIdx = 0;
    int32_t height = 0;
    float topY = 0;
};

class TextLayout
{
public:
    // `vertices` belongs to the caller; its size bounds the character count
    // and it is grown to hold at least the implicit line break.
    TextLayout(const uint16_t* text, int32_t length, const TextLayoutSettings& settings,
               dynamic_array<UIVertex>& vertices);

    void Prepare();
    // The fits flag; false at once when a line had to be dropped. `errorFlags`
    // (may be null) receives kSizeOverridden / kStyleOverridden of bitmap fonts.
    bool Run(uint32_t* errorFlags);
    Rectf GetTextRect() const;

    int32_t GetCharacterCount() const { return m_CharacterCount; }
    // Vertices written from the start of the caller's buffer.
    int32_t GetVertexCount() const { return m_Written; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    int32_t GetBaseSize() const { return m_BaseSize; }
    bool Fits() const { return m_Fits; }

    dynamic_array<TextCaret> cursorPositions{kMemFont};
    dynamic_array<float> characterWidths{kMemFont};
    dynamic_array<float> characterSizes{kMemFont};
    dynamic_array<uint16_t> triangles[kMaxTextMaterials] = {
        dynamic_array<uint16_t>(kMemFont), dynamic_array<uint16_t>(kMemFont), dynamic_array<uint16_t>(kMemFont),
        dynamic_array<uint16_t>(kMemFont), dynamic_array<uint16_t>(kMemFont), dynamic_array<uint16_t>(kMemFont),
        dynamic_array<uint16_t>(kMemFont), dynamic_array<uint16_t>(kMemFont)};
    dynamic_array<TextLine> lines{kMemFont};

private:
    float R(float v) const;
    float Scaled(float metric, float size) const;
    bool ApplyFormatChanges();
    bool EmitGlyph(uint16_t c);
    void EmitSpace();
    bool EmitTab();
    bool BreakLine();
    bool WrapLine();
    bool FinishLine(int32_t s, int32_t e);
    void AlignLine(int32_t s, int32_t v, int32_t e);
    void OffsetCharacters(int32_t s, int32_t e, float dx, float dy);
    void EmitQuad(float x0, float y0, float x1, float y1, bool visible, const Rectf* uv, bool flipped);
    void EmitHidden() { EmitQuad(m_PenX, m_PenY, m_PenX, m_PenY, false, nullptr, false); }

    dynamic_array<uint16_t> m_Text{kMemFont};
    TextLayoutSettings m_Settings;
    dynamic_array<UIVertex>& m_Vertices;
    FontState& m_Font;
    int32_t m_FontSize = 0;
    float m_FontLineSpacing = 0;
    bool m_Rounding = true;
    float m_LookupScale = 1;
    int32_t m_BaseSize = 0;

    TextFormatChangeList m_Changes{kMemFont};
    TextFormatStack m_Stack;
    uint32_t* m_ErrorFlags = nullptr;
    int32_t m_MaterialCount = 1;
    int32_t m_TabWidth = 0;
    int32_t m_CharacterCount = 0;
    int32_t m_Written = 0;
    bool m_Fits = true;

    int32_t m_Index = 0;
    size_t m_NextChange = 0;
    int32_t m_PrevChar = -1;
    float m_PenX = 0, m_PenY = 0, m_PenZ = 0;
    int32_t m_LineStart = 0, m_WordStart = 0, m_LastVisible = 0, m_BlankRun = 0;
    float m_LineWidth = 0, m_WordWidth = 0, m_WordStartX = 0, m_MaxLineWidth = 0, m_PrevDescent = 0;
    float m_Top = 3.4028235e38f, m_Bottom = 0;
};

// A float turned into int32 without undefined behaviour: NaN gives 0, values
// out of range clamp; others truncate toward zero.
int32_t SaturatingInt(double v);
} // namespace TextRendering
