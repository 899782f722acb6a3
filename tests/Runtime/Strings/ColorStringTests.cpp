/*
 * Runs ParseColorString over a table of hex forms, colour names and malformed texts, checking both
 * its verdict and the four bytes it writes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Strings/ColorString.h"

TEST(ColorString, HexFormsNamesAndRejections)
{
    struct Case
    {
        const char* text;
        bool ok;
        // In short forms each digit is doubled, so "#ff00" gives 255, 255, 0 and alpha 0. Without
        // an alpha digit, as in "#f00", alpha is 255.
        uint8_t r, g, b, a;
    } cases[] = {
        {"#ff000080", true, 255, 0, 0, 128}, {"#f00", true, 255, 0, 0, 255},  {"#ff00", true, 255, 255, 0, 0},
        {"#1A2b3C", true, 0x1a, 0x2b, 0x3c, 255}, {"RED", true, 255, 0, 0, 255}, {"DarkBlue", true, 0, 0, 160, 255},
        {"magenta", true, 255, 0, 255, 255},  {"grey", true, 128, 128, 128, 255},
        // Failures leave opaque white.
        {"#ff0000g0", false, 255, 255, 255, 255}, {"#12345", false, 255, 255, 255, 255},
        {"#", false, 255, 255, 255, 255},     {"", false, 255, 255, 255, 255}, {"reds", false, 255, 255, 255, 255},
        {"re", false, 255, 255, 255, 255},    {"gray", false, 255, 255, 255, 255},
    };
    for (const Case& c : cases)
    {
        // None of these start values matches an expected one, so an output left unwritten shows
        // up, also when parsing fails.
        uint8_t rgba[4] = {1, 2, 3, 4};
        EXPECT_EQ(ParseColorString(c.text, std::strlen(c.text), rgba), c.ok) << c.text;
        EXPECT_EQ(rgba[0], c.r) << c.text;
        EXPECT_EQ(rgba[1], c.g) << c.text;
        EXPECT_EQ(rgba[2], c.b) << c.text;
        EXPECT_EQ(rgba[3], c.a) << c.text;
    }
    // The length bounds the text: a name inside a longer buffer.
    uint8_t rgba[4];
    EXPECT_TRUE(ParseColorString("bluex", 4, rgba));
    EXPECT_EQ(rgba[2], 255);
}
