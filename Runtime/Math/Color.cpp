/*
 * Parses colours written as hex digits or names, and answers which colour space is active. The
 * parser picks its path by a leading '#': hex text is checked and expanded to digit pairs, other
 * text is looked up in a table. The colour space comes from an installed callback, with -1 when
 * there is none.
 */
#include "Runtime/Math/Color.h"

#include <cstring>

#include "Runtime/Logging/HookSlot.h"

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool EqualsIgnoreCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        char ca = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (ca != cb)
            return false;
    }
    // The loop stops at the shorter text, so this is true only when both ended together; "red"
    // does not match "redder".
    return *a == *b;
}

struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Tried in this order.
const NamedColor kNamedColors[] = {
    {"red", {255, 0, 0, 255}},         {"cyan", {0, 255, 255, 255}},      {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},    {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},    {"lime", {0, 255, 0, 255}},        {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}},   {"silver", {192, 192, 192, 255}},  {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},         {"orange", {255, 165, 0, 255}},    {"brown", {165, 42, 42, 255}},
    {"maroon", {128, 0, 0, 255}},      {"green", {0, 128, 0, 255}},       {"olive", {128, 128, 0, 255}},
    {"navy", {0, 0, 128, 255}},        {"teal", {0, 128, 128, 255}},      {"aqua", {0, 255, 255, 255}},
    {"magenta", {255, 0, 255, 255}},
};

ActiveColorSpaceProvider g_ColorSpaceProvider = nullptr;
HookSlot<ActiveColorSpaceProvider> g_ColorSpaceSlot("SetActiveColorSpaceProvider");
} // namespace

bool ParseHtmlColor(const char* text, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);
    if (text == nullptr)
        return false;
    size_t length = std::strlen(text);
    if (length > 0 && text[0] == '#')
    {
        if (length < 2 || length > 9)
            return false;
        // All digits are checked first, so HexValue cannot return -1 during the conversion below.
        for (size_t i = 1; i < length; ++i)
            if (HexValue(text[i]) < 0)
                return false;
        char digits[8];
        size_t count;
        if (length == 4 || length == 5)
        {
            // Short forms double each digit: "#f80" becomes ff8800, six digits or three bytes.
            count = (length - 1) * 2;
            for (size_t i = 1; i < length; ++i)
                digits[(i - 1) * 2] = digits[(i - 1) * 2 + 1] = text[i];
        }
        else if (length == 7 || length == 9)
        {
            count = length - 1;
            std::memcpy(digits, text + 1, count);
        }
        else
            return false;
        // Alpha starts at 255 and stays so when only three bytes are given.
        uint8_t bytes[4] = {255, 255, 255, 255};
        // Each pair is high digit first, so "80" is 8 * 16 + 0 = 128.
        for (size_t i = 0; i < count / 2; ++i)
            bytes[i] = uint8_t(HexValue(digits[2 * i]) * 16 + HexValue(digits[2 * i + 1]));
        out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }
    for (const NamedColor& named : kNamedColors)
        if (EqualsIgnoreCase(text, named.name))
        {
            out = named.color;
            return true;
        }
    return false;
}

void SetActiveColorSpaceProvider(ActiveColorSpaceProvider provider)
{
    g_ColorSpaceSlot.Install(provider);
    // Taken back from the slot rather than from the argument, so GetActiveColorSpace calls what
    // the slot actually holds.
    g_ColorSpaceProvider = g_ColorSpaceSlot.Get();
}

int GetActiveColorSpace()
{
    return g_ColorSpaceProvider != nullptr ? g_ColorSpaceProvider() : -1;
}
