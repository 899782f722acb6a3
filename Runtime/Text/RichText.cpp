/*
 * Turns markup in a UTF-16 string into a list of format changes and replays them. ParseRichText
 * walks the text; ParseTagName recognizes a tag, and the value and attribute parsers carry on from
 * the position it leaves, up to the closing ">". The finished list must pass ValidateFormatChanges
 * or it is emptied. TextFormatStack then applies the changes in order, an opening one pushing a
 * modified copy of the top format and a closing one popping it.
 */
#include "Runtime/Text/RichText.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/Strings/ColorString.h"
#include "Runtime/Strings/StringUtilities.h"

namespace TextRendering
{
namespace
{
// Tag numbers are the positions here; the last four are image attributes.
const char* const kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
const int32_t kTagCount = 10;
// These must match the positions in kTagNames.
enum
{
    kTagColor = 2,
    kTagSize = 3,
    kTagMaterial = 4,
    kTagQuad = 5,
    kTagX = 6,
};

bool IsBlank(uint16_t c)
{
    return c == ' ';
}

// Only the low byte counts, with ASCII case folded, so "<B>" reads like "<b>".
char LowByteFolded(uint16_t c)
{
    return ToLowerAscii(char(uint8_t(c & 0xFF)));
}

// The end of `name` matched at `start`, or -1.
int32_t MatchName(const uint16_t* text, int32_t length, int32_t start, const char* name)
{
    int32_t q = start;
    for (const char* n = name; *n != '\0'; ++n, ++q)
        if (q >= length || LowByteFolded(text[q]) != *n)
            return -1;
    // A name that runs up to the end of the text is no match, so callers may read text[q] without
    // a test of their own.
    return q < length ? q : -1;
}

void ReadColor(const std::string& value, uint8_t color[4])
{
    ParseColorString(value.c_str(), value.size(), color);
}

int32_t ReadInteger(const std::string& value)
{
    return int32_t(StringToLong(value.c_str()));
}
} // namespace

// Returns the tag number, or -1 with position unchanged. On success position is the character
// after the name: for "</color>" at 0 the result is 2, closing is true and position becomes 7.
int32_t ParseTagName(const uint16_t* text, int32_t length, int32_t& position, bool& closing)
{
    const int32_t p = position;
    if (p < 0 || p >= length || text[p] != '<' || p + 1 >= length)
        return -1;
    closing = text[p + 1] == '/';
    const int32_t start = p + 1 + (closing ? 1 : 0);
    for (int32_t tag = 0; tag < kTagCount; ++tag)
    {
        const int32_t q = MatchName(text, length, start, kTagNames[tag]);
        if (q < 0)
            continue;
        // The character after the name decides, so "<bold>" is not taken for "b". "=" is accepted
        // in opening tags only and a blank after "quad" only.
        if ((!closing && text[q] == '=') || (IsBlank(text[q]) && tag == kTagQuad) || text[q] == '>')
        {
            position = q;
            return tag;
        }
    }
    return -1;
}

// The name must be followed directly by "="; position then stands on it, where ParseTagValue
// expects to start.
int32_t ParseAttributeName(const uint16_t* text, int32_t length, int32_t& position)
{
    for (int32_t tag = 0; tag < kTagCount; ++tag)
    {
        const int32_t q = MatchName(text, length, position, kTagNames[tag]);
        if (q >= 0 && text[q] == '=')
        {
            position = q;
            return tag;
        }
    }
    return -1;
}

// Without a "=" at position the value is empty and position stays. Otherwise position ends on the
// ">" or blank that stopped the scan, or at length.
std::string ParseTagValue(const uint16_t* text, int32_t length, int32_t& position, bool stopAtBlank)
{
    std::string value;
    if (position < 0 || position >= length || text[position] != '=')
        return value;
    ++position;
    while (position < length && text[position] != '>' && !(stopAtBlank && IsBlank(text[position])))
        value.push_back(char(uint8_t(text[position++] & 0xFF)));
    // Strips one matching pair of quotes. The size test leaves a value of just two quotes as it
    // is.
    if (value.size() > 2 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

// Reads up to ">" or the end of the text. In " size=20 width=2>" the blanks are stepped over, size
// becomes 20 and width, attribute 8, sets imageRect[2] to 2.
void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& position, TextFormatChange& change)
{
    while (position < length && text[position] != '>')
    {
        const int32_t attribute = ParseAttributeName(text, length, position);
        if (attribute < 0)
        {
            ++position;
            continue;
        }
        if (attribute == kTagColor)
        {
            change.flags |= kFormatColor;
            ReadColor(ParseTagValue(text, length, position, true), change.format.color);
        }
        else if (attribute == kTagSize)
        {
            change.flags |= kFormatSize;
            change.format.size = ReadInteger(ParseTagValue(text, length, position, true));
        }
        else if (attribute == kTagMaterial)
        {
            change.flags |= kFormatMaterial;
            change.format.materialIndex = ReadInteger(ParseTagValue(text, length, position, true));
        }
        else if (attribute >= kTagX)
        {
            const std::string value = ParseTagValue(text, length, position, true);
            float read = 0;
            // A value that is not a number leaves the default of the rect in place.
            if (std::sscanf(value.c_str(), "%f", &read) == 1)
                change.format.imageRect[attribute - kTagX] = read;
        }
        // b, i and quad are accepted and ignored: the "=" is skipped next.
    }
}

// Checks nesting with a stack of open flags. A closing change must match the innermost open one,
// so "<b><i></b></i>" fails, and so does a tag left open.
bool ValidateFormatChanges(const TextFormatChangeList& list)
{
    dynamic_array<int32_t> open(kMemTempAlloc);
    for (const TextFormatChange& change : list)
    {
        if ((change.flags & kFormatClosing) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        if (open.empty() || open.back() != (change.flags & ~int32_t(kFormatClosing)))
            return false;
        open.pop_back();
    }
    return open.empty();
}

void ParseRichText(const uint16_t* text, int32_t length, TextFormatChangeList& list)
{
    list.clear();
    if (text == nullptr)
        return;
    for (int32_t p = 0; p < length;)
    {
        const int32_t s = p;
        bool closing = false;
        const int32_t tag = ParseTagName(text, length, p, closing);
        if (tag < 0)
        {
            // Not a tag: go on one character further, since a tag may start right there.
            p = s + 1;
            continue;
        }
        TextFormatChange change;
        change.position = s;
        // The tag number is the bit number of its flag: color is 2 and gives 4, kFormatColor, so
        // kTagNames and TextFormatFlags must keep the same order. The names from "x" on are not
        // tags of their own; as a closing change without a flag they make the validation fail.
        change.flags = tag < kTagX ? (1 << tag) : int32_t(kFormatClosing);
        if (closing)
            change.flags |= kFormatClosing;
        else if (tag == kTagColor)
            ReadColor(ParseTagValue(text, length, p, false), change.format.color);
        else if (tag == kTagSize)
            change.format.size = ReadInteger(ParseTagValue(text, length, p, false));
        else if (tag == kTagMaterial)
            change.format.materialIndex = ReadInteger(ParseTagValue(text, length, p, false));
        else if (tag == kTagQuad)
            ParseQuadAttributes(text, length, p, change);
        // A tag the text ends inside (an unterminated quad) stops at the last character.
        change.length = (p < length ? p : length - 1) - s + 1;
        list.push_back(change);
        if (tag == kTagQuad)
        {
            // A quad closes itself at the same position with length 0, so its format is gone
            // before the next character is read.
            TextFormatChange close = change;
            close.flags |= kFormatClosing;
            close.length = 0;
            list.push_back(close);
        }
        p = p + 1;
    }
    if (!ValidateFormatChanges(list))
        list.clear();
}

void TextFormatStack::Initialize(const uint8_t color[4], int32_t size, int32_t style)
{
    m_Formats.clear();
    TextFormat format;
    format.style = style;
    for (int i = 0; i < 4; ++i)
        format.color[i] = color[i];
    format.size = size;
    m_Formats.push_back(format);
}

void TextFormatStack::Apply(const TextFormatChange& change)
{
    // Supplies a base format so that back() below is valid.
    if (m_Formats.empty())
    {
        const uint8_t white[4] = {255, 255, 255, 255};
        Initialize(white, 0, 0);
    }
    if ((change.flags & kFormatClosing) != 0)
    {
        if (m_Formats.size() > 1)
            m_Formats.pop_back();
        return;
    }
    // Starting from a copy of the top lets nested tags add up: "b" inside "i" gives style 3. The
    // image rect is not inherited but reset.
    TextFormat format = m_Formats.back();
    format.imageRect[0] = format.imageRect[1] = 0;
    format.imageRect[2] = format.imageRect[3] = 1;
    if (change.flags & kFormatBold)
        format.style |= 1;
    if (change.flags & kFormatItalic)
        format.style |= 2;
    if (change.flags & kFormatColor)
        for (int i = 0; i < 4; ++i)
            format.color[i] = change.format.color[i];
    if (change.flags & kFormatSize)
        format.size = change.format.size;
    if (change.flags & kFormatMaterial)
        format.materialIndex = change.format.materialIndex;
    m_Formats.push_back(format);
}
} // namespace TextRendering
