// The value parser's registry, the byte line reader and the byte accumulator.
#include <gtest/gtest.h>

#include <string>

#include "engine-api/Color.h"
#include "engine-api/Vector3.h"
#include "game/data/TextValueConverter.h"
#include "game/data/TextValueEnums.h"
#include "game/data/text/ByteLineReader.h"
#include "game/data/text/DataText.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game {
namespace {

// Parses text into a value-initialised T and returns it. A false result is recorded as a failure
// but does not stop the test. Exceptions pass straight through, so the cases that must throw call
// TryParse themselves.
template <class T>
T Parsed(TextView text) {
    T value{};
    EXPECT_TRUE(ValueParser::TryParse(text, value));
    return value;
}

TEST(ValueParser, RegistryEntries) {
    // Pins the size of the registry: adding or removing a parser has to change this number too.
    EXPECT_EQ(ValueParser::Count(), 21u);

    ZazavEngine::Vector3 v = Parsed<ZazavEngine::Vector3>(u"1|2|3");
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    // A wrong number of components still counts as a successful parse and gives the zero vector.
    // An empty component, as in "1||3" below, throws instead.
    for (const char16_t* zero : {u"1|2", u"1|2|3|4"}) {
        ZazavEngine::Vector3 z = Parsed<ZazavEngine::Vector3>(zero);
        EXPECT_EQ(z.x, 0.0f);
        EXPECT_EQ(z.y, 0.0f);
        EXPECT_EQ(z.z, 0.0f);
    }
    ZazavEngine::Vector3 unused{};
    EXPECT_THROW(ValueParser::TryParse(TextView(u"1||3"), unused), FormatError);

    // 4278190335 is 0xFF0000FF: the outer two bytes are 255 and give red and alpha 1, the middle
    // two are 0.
    ZazavEngine::Color red = Parsed<ZazavEngine::Color>(u"4278190335");
    EXPECT_EQ(red.r, 1.0f);
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(red.b, 0.0f);
    EXPECT_EQ(red.a, 1.0f);

    // The start value 7 shows that a failed TryParse still overwrites its output with zero. The
    // text is a well-formed number, so it is the type that is refused.
    double d = 7;
    EXPECT_FALSE(ValueParser::TryParse(TextView(u"2.5"), d));
    EXPECT_EQ(d, 0.0);

    EXPECT_TRUE(Parsed<bool>(u"True"));
    // These spellings, even the empty text, parse successfully as false; they are not errors.
    for (const char16_t* other : {u"true", u"TRUE", u"yes", u""}) EXPECT_FALSE(Parsed<bool>(other));

    // The values skip 7, and "Omega" is a second name for 2. The lower-case "alpha" shows that
    // case does not matter for this enum.
    const std::pair<const char16_t*, int> names[] = {
        {u"Default", 1}, {u"Alpha", 2}, {u"Beta", 3}, {u"Gamma", 4}, {u"Delta", 5}, {u"Epsilon", 6},
        {u"Zeta", 8},    {u"Eta", 9},   {u"Theta", 10}, {u"Iota", 11}, {u"Kappa", 12}, {u"Omega", 2}, {u"alpha", 2},
    };
    for (const auto& [name, value] : names) EXPECT_EQ(static_cast<int>(Parsed<ByteCode>(name)), value);

    EXPECT_EQ(Parsed<Fixed>(u"2.5"), Fixed::Parse(TextView(u"2.5")));
    EXPECT_EQ(Parsed<FixedVector3>(u"1|2|3"), FixedVector3::Parse(TextView(u"1|2|3")));

    EXPECT_EQ(static_cast<int>(Parsed<IntCode>(u" 42 ")), 42);
    // Names separated by a comma are combined as bits: 9 is 8 + 1.
    EXPECT_EQ(Parsed<LogFlags>(u"Network, Ui"), static_cast<LogFlags>(9));
    EXPECT_EQ(Parsed<ServerKind>(u"Staging"), ServerKind::Staging);
    EXPECT_EQ(Parsed<QualityLevel>(u"2"), QualityLevel::High);
    QualityLevel q{};
    EXPECT_THROW(ValueParser::TryParse(TextView(u"high"), q), ArgumentError);

    EXPECT_EQ(Parsed<int16_t>(u"-32768"), -32768);
    int16_t small = 0;
    // One above the int16_t maximum of 32767. Overflow is thrown, not reported as false.
    EXPECT_THROW(ValueParser::TryParse(TextView(u"32768"), small), OverflowError);
    float f = 0;
    EXPECT_THROW(ValueParser::TryParse(TextView(u"1e39"), f), OverflowError);
    EXPECT_EQ(Parsed<uint64_t>(u"18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(Parsed<Text>(u"as is"), Text(u"as is"));
}

std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(ByteLineReader, Lines) {
    // Input made of line breaks alone holds no line at all, so the reader must not return empty
    // ones.
    auto breaks = Bytes("\n\r\n\r");
    ByteLineReader only(breaks);
    EXPECT_FALSE(only.ReadLine().has_value());
    EXPECT_FALSE(only.CanRead());

    // Both \r\n and \n end a line, leading tabs are dropped and leading spaces stay. C3 A9 is the
    // UTF-8 form of é, and the last line counts without a line break.
    auto text = Bytes("one\r\n\t\ttwo\n  three\n\xC3\xA9t\xC3\xA9");
    ByteLineReader reader(text);
    std::vector<Text> lines;
    while (auto line = reader.ReadLine()) lines.push_back(*line);
    EXPECT_EQ(lines, (std::vector<Text>{u"one", u"two", u"  three", u"\u00e9t\u00e9"}));
    EXPECT_FALSE(reader.CanRead());

    ByteLineReader none{std::span<const uint8_t>()};
    EXPECT_FALSE(none.CanRead());
    EXPECT_FALSE(none.ReadLine().has_value());
}

TEST(ByteLineReader, Dictionary) {
    // Each line tries one rule: split at the first '=', drop a line with an empty key, an empty
    // value or no '=', skip comments, trim key and value, let a later duplicate win, and turn the
    // escape text into a line break.
    std::string settings = "a=b=c\n=x\nx=\nno equals\n" + std::string(DataText::CommentPrefix.begin(), DataText::CommentPrefix.end()) +
                           "c=ignored\n  key  =  first  \nkey=second\nmulti=one" +
                           std::string(DataText::EscapeText.begin(), DataText::EscapeText.end()) + "two\n";
    auto bytes = Bytes(settings);
    ByteLineReader reader(bytes);
    std::map<Text, Text> d = reader.ReadDictionary();
    std::map<Text, Text> expected = {{u"a", u"b=c"}, {u"key", u"second"}, {u"multi", u"one\ntwo"}};
    EXPECT_EQ(d, expected);
}

TEST(ByteAccumulator, ToArrayTwiceGivesEqualArrays) {
    ByteAccumulator accumulator;
    for (uint8_t b : {1, 2, 250}) accumulator.WriteByte(b);
    std::vector<uint8_t> first = accumulator.ToArray();
    EXPECT_EQ(first, (std::vector<uint8_t>{1, 2, 250}));
    // ToArray must leave the buffer as it was, so a second call sees the same bytes.
    EXPECT_EQ(accumulator.ToArray(), first);
    // Writing goes on at the end.
    accumulator.WriteByte(9);
    EXPECT_EQ(accumulator.ToArray(), (std::vector<uint8_t>{1, 2, 250, 9}));
}

} // namespace
} // namespace zz::game
