// The keyboard editors' emoji filter, and the rotation flag around
// interface rotations.

#include <gtest/gtest.h>

#include <string>

#include "Classes/UI/Keyboard.h"

namespace
{
TEST(Keyboard, EmojiAreRefusedAndTextIsAccepted)
{
    struct Case
    {
        // UTF-16 units, so a character above U+FFFF takes two of them, a high and a low surrogate.
        std::u16string text;
        bool emoji;
        const char* what;
    };
    const Case cases[] = {
        {u"\u00A9", true, "copyright sign"},
        {u"ab\u00AEc", true, "registered sign inside text"},
        {u"\U0001F600", true, "grinning face"},
        {u"\U0001D000", true, "first of the pictograph range"},
        {u"\U0001F9FF", true, "last of the pictograph range"},
        {u"1\u20E3", true, "keycap one"},
        {u"x\u2B50", true, "star"},
        {u"Hello, World 123", false, "letters and digits"},
        {u"\u6F22\u5B57\u304B\u306A", false, "CJK"},
        {u"\U0001CFFF", false, "below the pictograph range"},
        {u"\U0001FA00", false, "above the pictograph range"},
        {std::u16string(1, char16_t(0xD83D)), false, "lone high surrogate"},
        {std::u16string{char16_t(0xD83D), u'a'}, false, "high surrogate before a letter"},
        {u"e\u0301", false, "letter with a combining accent"},
        {u"", false, "empty"},
    };
    // EXPECT lets the remaining rows run after a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(ContainsEmoji(c.text), c.emoji) << c.what;
}

TEST(Keyboard, ReorientationWithoutAKeyboardDoesNothing)
{
    // Precondition: a leftover keyboard would make the calls below test another case, so the test
    // stops here.
    ASSERT_EQ(KeyboardDelegate::Existing(), nullptr);
    KeyboardDelegate::StartReorientation();
    KeyboardDelegate::FinishReorientation();
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);
}
} // namespace
