/*
 * Pins down the static text codec with known answers and with round trips through its inverse
 * calls. The first test covers the base-64 pair, UTF-8 conversion and symbol lookup; the second
 * covers key masking, letter rotation, escaping and random digits, whose draw function is passed
 * in so that the result is repeatable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/combat/kernel/TextCodec.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(TextCodec, EncodeAndDecode) {
    const Bytes abc = {'a', 'b', 'c'};
    EXPECT_EQ(TextCodec::DecodeB(TextCodec::EncodeBytes(abc, false)), abc);
    EXPECT_EQ(TextCodec::EncodeBytes(abc, false), u"YWJj");
    EXPECT_EQ(TextCodec::EncodeBytes(Bytes{'a'}, false), u"YQ==");
    EXPECT_EQ(TextCodec::EncodeBytes(Bytes{'a', 'b'}, false), u"YWI=");
    EXPECT_EQ(TextCodec::EncodeBytes(Bytes{}, true), u"");
    // Lengths 0 to 39 meet all three padding cases many times. The size is whole groups of four: 4
    // bytes give (4 + 2) / 3 * 4 = 8 characters.
    for (size_t n = 0; n < 40; ++n) {
        Bytes data(n);
        for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
        EXPECT_EQ(TextCodec::DecodeB(TextCodec::EncodeBytes(data, false)), data) << n;
        EXPECT_EQ(TextCodec::EncodeBytes(data, true).size(), (n + 2) / 3 * 4);
    }
    EXPECT_EQ(TextCodec::EncodeTextB(u"\u00E9"), TextCodec::EncodeBytes(Bytes{0xC3, 0xA9}, false));
    // A high surrogate without its partner becomes U+FFFD, the bytes EF BF BD, and the x after it
    // survives.
    EXPECT_EQ(TextCodec::Utf8Bytes(u"\xD800x"), (Bytes{0xEF, 0xBF, 0xBD, 'x'}));
    EXPECT_EQ(TextCodec::IndexInB(u'='), 64);
    // An unknown character answers 0, the same index as 'A', so the result cannot tell the two
    // apart.
    EXPECT_EQ(TextCodec::IndexInB(u'*'), 0);
}

TEST(TextCodec, MaskRotateEscapeDigits) {
    Bytes data = {1, 2, 3, 4, 5};
    const Bytes key = {0xFF, 0x0F};
    // The two-byte key repeats along the data: 3 meets 0xFF again and gives 0xFC. XOR undoes
    // itself, so the second pass restores the input.
    TextCodec::MaskWithKey(data, key);
    EXPECT_EQ(data, (Bytes{0xFE, 0x0D, 0xFC, 0x0B, 0xFA}));
    TextCodec::MaskWithKey(data, key);
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4, 5}));
    TextCodec::MaskWithKey(data, Bytes{});
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4, 5}));

    EXPECT_EQ(TextCodec::Rotate13(u"Hello, World 42!"), u"Uryyb, Jbeyq 42!");
    EXPECT_EQ(TextCodec::Rotate13(TextCodec::Rotate13(u"Az-Nm~\u00E9")), u"Az-Nm~\u00E9");
    EXPECT_EQ(TextCodec::Escape(u"a b/\u00E9"), u"a%0020b%002F%00E9");
    EXPECT_EQ(TextCodec::RandomDigits(0, [](int32_t) { return 0; }), u"");
    int next = 0;
    // Draws 0, 1 and 2 are written as four digits apiece. A draw equal to the count is refused, as
    // the next check shows.
    EXPECT_EQ(TextCodec::RandomDigits(3, [&](int32_t n) { return next++ % n; }), u"000000010002");
    EXPECT_THROW(TextCodec::RandomDigits(2, [](int32_t) { return 2; }), InvalidOperationError);
}

} // namespace
} // namespace zz::game
