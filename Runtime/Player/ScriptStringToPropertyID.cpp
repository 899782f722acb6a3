/*
 * Converts a script's UTF-16 name to UTF-8 and hands it to the installed lookup function, whose
 * pointer is the only state kept here.
 */
#include "Runtime/Player/ScriptStringToPropertyID.h"

#include <string>

namespace
{
PropertyNameToIDFunction g_PropertyNameToID = nullptr;

void AppendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        // U+00E9 gives C3 A9: the top bits are 3, the low six 0x29.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Unpaired surrogates become U+FFFD, so the name is always valid UTF-8.
std::string UTF16ToUTF8(const char16_t* chars, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++)
    {
        char32_t c = chars[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF)
        {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(chars[i + 1]) - 0xDC00);
            // The low half is consumed here; otherwise the next pass would turn it into U+FFFD.
            i++;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        AppendUTF8(out, c);
    }
    return out;
}
} // namespace

void SetPropertyNameToIDFunction(PropertyNameToIDFunction function)
{
    g_PropertyNameToID = function;
}

int ScriptStringToPropertyID(const char16_t* chars, size_t length)
{
    if (chars == nullptr || g_PropertyNameToID == nullptr)
        return -1;
    const std::string name = UTF16ToUTF8(chars, length);
    // The pointer is valid only during this call, so the function must copy a name it keeps.
    return g_PropertyNameToID(name.c_str());
}
