/*
 * Parses a hex or named colour into four bytes. A leading '#' alone decides the route: such text
 * is not tried as a name. The hex digits are all checked before the result is written, so a
 * failure at any point leaves the opaque white set at the start.
 */
#include "Runtime/Strings/ColorString.h"

#include "Runtime/Strings/StringUtilities.h"

namespace
{
struct NamedColor
{
    const char* name;
    uint8_t r, g, b;
};
// Names must be lower case here, since EqualsIgnoringAsciiCase lowers only the text.
const NamedColor kNamedColors[] = {
    {"red", 255, 0, 0},        {"cyan", 0, 255, 255},       {"blue", 0, 0, 255},       {"darkblue", 0, 0, 160},
    {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128},  {"yellow", 255, 255, 0},   {"lime", 0, 255, 0},
    {"fuchsia", 255, 0, 255},  {"white", 255, 255, 255},    {"silver", 192, 192, 192}, {"grey", 128, 128, 128},
    {"black", 0, 0, 0},        {"orange", 255, 165, 0},     {"brown", 165, 42, 42},    {"maroon", 128, 0, 0},
    {"green", 0, 128, 0},      {"olive", 128, 128, 0},      {"navy", 0, 0, 128},       {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255},     {"magenta", 255, 0, 255},
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool EqualsIgnoringAsciiCase(const char* text, size_t length, const char* name)
{
    size_t i = 0;
    // The terminator test stops a longer text from running past the name, and the last check
    // refuses a mere prefix such as "gree" for "green".
    for (; i < length; ++i)
        if (name[i] == '\0' || ToLowerAscii(text[i]) != name[i])
            return false;
    return name[i] == '\0';
}
} // namespace

bool ParseColorString(const char* text, size_t length, uint8_t rgba[4])
{
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 255;
    if (text == nullptr)
        return false;
    if (length > 0 && text[0] == '#')
    {
        const size_t n = length - 1;
        // A lone "#" gives n = 0 and fails here.
        if (n != 3 && n != 4 && n != 6 && n != 8)
            return false;
        int digits[8];
        for (size_t i = 0; i < n; ++i)
            if ((digits[i] = HexDigit(text[1 + i])) < 0)
                return false;
        uint8_t out[4] = {255, 255, 255, 255};
        const bool doubled = n <= 4;
        const size_t channels = doubled ? n : n / 2;
        // A single digit is repeated by * 17: "8" gives 136, the same as "88". Two digits combine
        // as high * 16 + low: "a5" gives 165. Without alpha digits, out[3] stays 255.
        for (size_t c = 0; c < channels; ++c)
            out[c] = doubled ? uint8_t(digits[c] * 17) : uint8_t(digits[2 * c] * 16 + digits[2 * c + 1]);
        for (int c = 0; c < 4; ++c)
            rgba[c] = out[c];
        return true;
    }
    for (const NamedColor& named : kNamedColors)
        if (EqualsIgnoringAsciiCase(text, length, named.name))
        {
            rgba[0] = named.r;
            rgba[1] = named.g;
            rgba[2] = named.b;
            return true;
        }
    return false;
}
