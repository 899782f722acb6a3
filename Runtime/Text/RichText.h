#pragma once

// Rich-text markup: tags "b", "i", "color", "size", "material" (opened and
// closed) and the self-closing "quad" inside a UTF-16 string. The tags stay
// in the text; ParseRichText lists them as format changes, which a
// TextFormatStack replays while the characters are walked. Markup that does
// not nest yields no changes (plain text).

#include <cstdint>
#include <string>

#include "Runtime/Memory/DynamicArray.h"

namespace TextRendering
{
enum TextFormatFlags : int32_t
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 16,
    kFormatImage = 32,
    kFormatClosing = 0x8000,
};

struct TextFormat
{
    int32_t style = 0;
    uint8_t color[4] = {255, 255, 255, 255}; // r, g, b, a
    int32_t size = 0;
    int32_t materialIndex = 0;
    float imageRect[4] = {0, 0, 1, 1}; // x, y, width, height
};

struct TextFormatChange
{
    int32_t position = 0; // index of the tag's "<"
    int32_t length = 0;   // characters from "<" to the tag's end; 0 closes an image
    TextFormat format;
    int32_t flags = 0;
};

typedef dynamic_array<TextFormatChange> TextFormatChangeList;

void ParseRichText(const uint16_t* text, int32_t length, TextFormatChangeList& list);
int32_t ParseTagName(const uint16_t* text, int32_t length, int32_t& position, bool& closing);
int32_t ParseAttributeName(const uint16_t* text, int32_t length, int32_t& position);
std::string ParseTagValue(const uint16_t* text, int32_t length, int32_t& position, bool stopAtBlank);
void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& position, TextFormatChange& change);
bool ValidateFormatChanges(const TextFormatChangeList& list);

class TextFormatStack
{
public:
    TextFormatStack() : m_Formats(kMemTempAlloc) {}
    void Initialize(const uint8_t color[4], int32_t size, int32_t style);
    // A closing change pops (never the first format); any other pushes.
    void Apply(const TextFormatChange& change);
    const TextFormat& Top() const { return m_Formats.back(); }
    size_t Depth() const { return m_Formats.size(); }
    void Free() { dynamic_array<TextFormat>(kMemTempAlloc).swap(m_Formats); }

private:
    dynamic_array<TextFormat> m_Formats;
};
} // namespace TextRendering
