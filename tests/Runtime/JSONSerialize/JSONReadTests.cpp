// The JSON reader: conversions of every JSON kind into each field type,
// member lookup, arrays, structured types, versions and the parse errors.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/JSONSerialize/JSONRead.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "tests/support/LogCapture.h"

namespace
{
// Reads member "v" of {"v": <json>} into a field holding `initial`.
template <class T> T ReadV(const std::string& json, T initial, uint32_t meta = 0, bool* didRead = nullptr)
{
    // Members are looked up by name, so each value is wrapped in an object: 300 is parsed as
    // {"v":300}.
    std::string text = "{\"v\":" + json + "}";
    JSONReadTransfer reader(text.c_str(), 0, kMemTempAlloc);
    EXPECT_EQ(reader.GetParseResult(), 0) << text;
    // The initial value shows through when the reader leaves the field alone, so a case can tell a
    // conversion to 0 from a field that was never touched.
    T v = initial;
    reader.Transfer(v, "v", meta);
    if (didRead != nullptr)
        *didRead = reader.DidReadLastField();
    return v;
}

TEST(JSONRead, IntegerFieldsConvertEveryKind)
{
    // Every case starts from 99, so the zero rows prove that 0 is stored for null, true, objects,
    // arrays, NaN and text without a leading number. Fractions are cut toward zero, and values out
    // of range stop at the int32 limits.
    struct Case
    {
        const char* json;
        int32_t expected;
    } cases[] = {{"-3", -3},     {"-3.7", -3},       {"3.7", 3},     {"\"12abc\"", 12}, {"\"x\"", 0},
                 {"null", 0},    {"true", 0},        {"{}", 0},      {"[1]", 0},        {"\"  -42\"", -42},
                 {"1e20", INT32_MAX}, {"-1e20", INT32_MIN}, {"NaN", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadV<int32_t>(c.json, 99), c.expected) << c.json;

    // Unsigned 32-bit fields are limited at both ends: -1 gives 0 and 1e12 gives the maximum.
    EXPECT_EQ(ReadV<uint32_t>("-1", 5), 0u);
    EXPECT_EQ(ReadV<uint32_t>("4294967295", 5), 4294967295u);
    EXPECT_EQ(ReadV<uint32_t>("1e12", 5), 4294967295u);
    // Narrower types keep the low bits instead of stopping at their limits: 300 is 256 + 44, so a
    // byte holds 44, and -70000 + 65536 leaves -4464 in an int16_t.
    EXPECT_EQ(ReadV<uint8_t>("300", 5), 44);
    EXPECT_EQ(ReadV<int8_t>("300", 5), 44);
    EXPECT_EQ(ReadV<int16_t>("-70000", 5), int16_t(-70000));
    // With kJSONBoolMeta a byte takes true as 1; without it true gives 0, as for the other
    // integers. Numbers still convert under the flag.
    EXPECT_EQ(ReadV<uint8_t>("true", 5, kJSONBoolMeta), 1);
    EXPECT_EQ(ReadV<uint8_t>("false", 5, kJSONBoolMeta), 0);
    EXPECT_EQ(ReadV<uint8_t>("true", 5), 0);
    EXPECT_EQ(ReadV<uint8_t>("1", 0, kJSONBoolMeta), 1);
    EXPECT_EQ(ReadV<uint16_t>("true", 5, kJSONBoolMeta), 0); // the boolean rule is the byte's only
    // This is -(2^53 + 1), which no double holds exactly, so the row fails if 64-bit integers ever
    // pass through a double.
    EXPECT_EQ(ReadV<int64_t>("-9007199254740993", 0), -9007199254740993LL);
    EXPECT_EQ(ReadV<uint64_t>("18446744073709551615", 0), UINT64_MAX);
    EXPECT_EQ(ReadV<int64_t>("\"-77x\"", 0), -77);
    EXPECT_EQ(ReadV<int64_t>("2.9", 0), 2);
}

TEST(JSONRead, HexadecimalSixtyFourBitFields)
{
    // The sixteen digits are eight bytes with the lowest first: 01 followed by zeros is 1, and EF
    // CD AB 89 67 45 23 01 is 0x0123456789ABCDEF. Digits may be in either letter case.
    EXPECT_EQ(ReadV<uint64_t>("\"0100000000000000\"", 0, kJSONHex64Meta), 1u);
    EXPECT_EQ(ReadV<uint64_t>("\"EFCDAB8967452301\"", 0, kJSONHex64Meta), 0x0123456789ABCDEFull);
    EXPECT_EQ(ReadV<int64_t>("\"ffffffffffffffff\"", 0, kJSONHex64Meta), -1);
    // Too short, another character or not a string: the field is kept.
    for (const char* json : {"\"01000000\"", "\"01000000000000zz\"", "\"\"", "1", "null"})
        EXPECT_EQ(ReadV<uint64_t>(json, 7, kJSONHex64Meta), 7u) << json;
}

TEST(JSONRead, BoolFloatAndStringConversions)
{
    // Text counts as true only by the word, in any letter case, so "yes" turns the initial true
    // into false. A number is true when it is not zero, and 0.5 is not cut to 0 first.
    EXPECT_TRUE(ReadV<bool>("\"TRUE\"", false));
    EXPECT_FALSE(ReadV<bool>("\"yes\"", true));
    EXPECT_TRUE(ReadV<bool>("0.5", false));
    EXPECT_FALSE(ReadV<bool>("0", true));
    EXPECT_FALSE(ReadV<bool>("null", true));
    EXPECT_FALSE(ReadV<bool>("{}", true));

    // Quoted numbers follow a simpler rule than bare ones: the text "1e3" stops at the e and gives
    // 1, while the bare 1e3 gives 1000. Characters after the number are ignored.
    EXPECT_EQ(ReadV<float>("\"1e3\"", 5), 1.0f);
    EXPECT_EQ(ReadV<float>("1e3", 5), 1000.0f);
    EXPECT_EQ(ReadV<float>("\"-2.5xyz\"", 5), -2.5f);
    EXPECT_EQ(ReadV<float>("true", 5), 0.0f);
    // NaN compares unequal to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(ReadV<float>("NaN", 5)));
    EXPECT_EQ(ReadV<float>("Inf", 5), INFINITY);
    EXPECT_EQ(ReadV<double>("-Infinity", 5), -INFINITY);
    // EXPECT_EQ compares doubles exactly, so the parser must round 0.1 to the same double as the
    // C++ literal.
    EXPECT_EQ(ReadV<double>("0.1", 5), 0.1);
    EXPECT_EQ(ReadV<double>("\"0.5\"", 5), 0.5);
    // Zeros with large exponents are zeros.
    for (const char* zero : {"0e55", "0.0e-40", "0e38", "-0.0e300"})
        EXPECT_EQ(ReadV<double>(zero, 5), 0.0) << zero;

    // Integers become text in full and fractions get six decimals, while null and {} replace "old"
    // with an empty string. Escapes turn into UTF-8: 00e9 becomes C3 A9, and the surrogate pair
    // d83d de00 joins into the one character F0 9F 98 80.
    struct Case
    {
        const char* json;
        const char* expected;
    } cases[] = {{"12", "12"},       {"1.5", "1.500000"}, {"{}", ""},         {"true", "true"},
                 {"false", "false"}, {"null", ""},         {"4294967295", "4294967295"},
                 {"-5000000000", "-5000000000"},          {"18446744073709551615", "18446744073709551615"},
                 {"\"a\\u00e9\\t\"", "a\xC3\xA9\t"},      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"}};
    for (const Case& c : cases)
        EXPECT_STREQ(ReadV<CoreString>(c.json, CoreString("old")).c_str(), c.expected) << c.json;
}

TEST(JSONRead, MembersByExactNameFirstMatchAnyOrder)
{
    char text[] = "{\"b\":2,\"a\":1,\"a\":3,\"A\":9,\"extra\":[1,2]}";
    JSONReadTransfer reader(text, 0, kMemTempAlloc, true);
    int32_t a = 0, b = 0, missing = 42;
    // The later a holds 3 and A holds 9, so the 1 expected below shows that the search stops at
    // the first exact match.
    reader.Transfer(a, "a");
    EXPECT_TRUE(reader.DidReadLastField());
    reader.Transfer(b, "b");
    // Starting from 42 makes it visible that an absent member leaves the field alone.
    reader.Transfer(missing, "missing");
    EXPECT_FALSE(reader.DidReadLastField());
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(missing, 42);
    EXPECT_NE(reader.HasMember("extra"), nullptr);
    EXPECT_EQ(reader.HasMember("Extra"), nullptr);

    // A present null overwrites.
    bool read = false;
    EXPECT_EQ(ReadV<int32_t>("null", 7, 0, &read), 0);
    EXPECT_TRUE(read);
}

TEST(JSONRead, FormerFieldNamesThroughTheRenameTable)
{
    FieldRenameTable& renames = GetFieldRenameTable();
    // The table outlives the test, so the results below hold only if no earlier entries are in it.
    ASSERT_EQ(renames.Count(), 0u);
    // The arguments are the type name, the former field name and the current one.
    renames.Add("Ship", "m_OldSpeed", "m_Speed");
    // The root carries its own m_OldSpeed of 9, which would be read if renames applied without a
    // type name.
    JSONReadTransfer reader("{\"ship\":{\"m_OldSpeed\":4,\"m_Other\":1},\"m_OldSpeed\":9}", 0, kMemTempAlloc);
    float speed = 0;
    reader.Transfer(speed, "m_Speed"); // the root has no type name: no renames
    EXPECT_FALSE(reader.DidReadLastField());
    // The type name given here is what selects the Ship renames for the reads up to EndField.
    ASSERT_TRUE(reader.BeginField("ship", "Ship", 0));
    reader.Transfer(speed, "m_Speed");
    EXPECT_TRUE(reader.DidReadLastField());
    reader.EndField();
    EXPECT_EQ(speed, 4.0f);

    // Several former names present: they are tried in name order, whatever
    // the order of the members or of the registrations; the current name wins.
    renames.Add("Ship", "m_Velocity", "m_Speed");
    renames.Add("Ship", "m_Rate", "m_Speed");
    // In a the names are tried as m_OldSpeed, m_Rate, m_Velocity. The first m_OldSpeed holds 2, so
    // 2 is read although m_Velocity stands earlier in the text. In b the current name is present
    // and its 6 beats the former name's 5.
    JSONReadTransfer several("{\"a\":{\"m_Velocity\":1,\"m_OldSpeed\":2,\"m_OldSpeed\":3,\"m_Velocity\":4},"
                             "\"b\":{\"m_Velocity\":5,\"m_Speed\":6}}",
                             0, kMemTempAlloc);
    ASSERT_TRUE(several.BeginField("a", "Ship", 0));
    several.Transfer(speed, "m_Speed");
    several.EndField();
    EXPECT_EQ(speed, 2.0f);
    ASSERT_TRUE(several.BeginField("b", "Ship", 0));
    several.Transfer(speed, "m_Speed");
    several.EndField();
    EXPECT_EQ(speed, 6.0f);
    // Leaves the table empty, so that the Count check above holds again if the test is repeated in
    // the same process.
    renames.Clear();
}

TEST(JSONRead, NamedReadsInsideANonObjectReadNothing)
{
    JSONReadTransfer reader("{\"v\":5,\"w\":[1]}", 0, kMemTempAlloc);
    Vector3f p(1, 2, 3);
    reader.Transfer(p, "v"); // the member is a number: x, y, z are not found
    // The flag speaks of v itself, not of the x, y and z looked up inside it: v was found, so it
    // is true although no coordinate changed.
    EXPECT_TRUE(reader.DidReadLastField());
    EXPECT_EQ(p, Vector3f(1, 2, 3));
    // An array can be entered like an object, but a named lookup inside it finds nothing.
    ASSERT_TRUE(reader.BeginField("w", "vector", 0));
    int32_t x = 8;
    reader.Transfer(x, "x");
    EXPECT_FALSE(reader.DidReadLastField());
    EXPECT_EQ(x, 8);
    reader.EndField();
}

TEST(JSONRead, SkippedFieldsUnderBackendFlagTwo)
{
    for (uint32_t flags : {0u, 2u})
    {
        JSONReadTransfer reader("{\"v\":5}", flags, kMemTempAlloc);
        int32_t v = 1;
        reader.Transfer(v, "v", kJSONSkippedMeta);
        // The skipped meta flag has an effect only together with backend flag 2, where v keeps 1;
        // with flags 0 it is read as 5.
        EXPECT_EQ(v, flags == 2 ? 1 : 5);
    }
}

TEST(JSONRead, ArraysResizeEmptyOrKeep)
{
    LogCapture log;
    // The values 10 to 14 occur in none of the texts, so a kept array cannot be mistaken for a
    // refilled one.
    auto Five = [] {
        dynamic_array<int32_t> a(kMemTempAlloc);
        for (int i = 0; i < 5; ++i)
            a.push_back(i + 10);
        return a;
    };
    // An array sets both size and contents, null empties without a message, and a number logs one
    // error and keeps the five elements. Elements convert as single integer fields do, so 1.9,
    // "3", true and null give 1, 3, 0 and 0.
    struct Case
    {
        const char* json;
        std::vector<int32_t> expected;
        size_t errors;
    } cases[] = {{"[1,2]", {1, 2}, 0}, {"null", {}, 0}, {"7", {10, 11, 12, 13, 14}, 1},
                 {"[1.9,\"3\",true,null]", {1, 3, 0, 0}, 0}};
    for (const Case& c : cases)
    {
        // One capture serves all cases, so it is emptied to count the errors of each case alone.
        log.Clear();
        std::string text = std::string("{\"v\":") + c.json + "}";
        JSONReadTransfer reader(text.c_str(), 0, kMemTempAlloc);
        dynamic_array<int32_t> a = Five();
        reader.TransferArray(a, "v");
        EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), c.expected) << c.json;
        EXPECT_EQ(log.Count("Unexpected node type."), c.errors) << c.json;
    }

    // Flags of the array field apply to every element.
    JSONReadTransfer reader("{\"b\":[true,false,2],\"h\":[\"0200000000000000\"]}", 0, kMemTempAlloc);
    dynamic_array<uint8_t> bools(kMemTempAlloc);
    reader.TransferArray(bools, "b", kJSONBoolMeta);
    // The boolean rule touches only true and false; the number 2 is stored as 2, not as 1.
    EXPECT_EQ(std::vector<uint8_t>(bools.begin(), bools.end()), (std::vector<uint8_t>{1, 0, 2}));
    dynamic_array<uint64_t> hex(kMemTempAlloc);
    reader.TransferArray(hex, "h", kJSONHex64Meta);
    ASSERT_EQ(hex.size(), 1u);
    EXPECT_EQ(hex[0], 2u);
}

TEST(JSONRead, StructuredElementsKeepWhatIsAbsent)
{
    JSONReadTransfer reader("{\"p\":[{\"y\":5},{\"x\":1},3],\"s\":[\"a\",2]}", 0, kMemTempAlloc);
    dynamic_array<Vector3f> points(kMemTempAlloc);
    // With one element present before three are read, element 0 is reused and the other two are
    // added.
    points.push_back(Vector3f(7, 8, 9));
    reader.TransferArray(points, "p");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], Vector3f(7, 5, 9)); // an existing element keeps its other members
    EXPECT_EQ(points[1], Vector3f(1, 0, 0));  // an added one starts at zero
    EXPECT_EQ(points[2], Vector3f(0, 0, 0));  // not an object
    std::vector<CoreString> texts;
    reader.TransferArray(texts, "s");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[1].c_str(), "2");
}

TEST(JSONRead, BitFieldVersionsAndStructuredTypes)
{
    // Without a serializedVersion, 32 (0x20) gets its upper sixteen bits set as well and becomes
    // 0xFFFF0020; with version 2 it stays 32. A 4 passes unchanged without a version, so the
    // upgrade depends on the value too.
    EXPECT_EQ(ReadV<BitField>("{\"m_Bits\":32}", BitField()).m_Bits, 0xFFFF0020u);
    EXPECT_EQ(ReadV<BitField>("{\"serializedVersion\":\"2\",\"m_Bits\":32}", BitField()).m_Bits, 32u);
    EXPECT_EQ(ReadV<BitField>("{\"m_Bits\":4}", BitField()).m_Bits, 4u);

    // Each channel is a byte that keeps the low bits, so an alpha of 300 becomes 44.
    ColorRGBA32 c = ReadV<ColorRGBA32>("{\"r\":1,\"g\":2,\"b\":3,\"a\":300}", ColorRGBA32(9, 9, 9, 9));
    EXPECT_EQ(c, ColorRGBA32(1, 2, 3, 44));

    Matrix4x4f m;
    // The text names only two cells, and the others keep what the initial matrix held, so it must
    // be filled first.
    std::memset(&m, 0, sizeof m);
    m = ReadV<Matrix4x4f>("{\"e01\":5,\"e10\":7}", m);
    EXPECT_EQ(m.Get(0, 1), 5.0f);
    EXPECT_EQ(m.Get(1, 0), 7.0f);
    EXPECT_EQ(m.m_Data[4], 5.0f); // row 0, column 1 is float 0 + 4

    // The members are incomplete and out of order: y and width must survive from the initial
    // value.
    Rectf r = ReadV<Rectf>("{\"height\":4,\"x\":1}", Rectf{0, 2, 3, 0});
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 4);

    AnimationCurve curve = ReadV<AnimationCurve>(
        "{\"m_Curve\":[{\"time\":1,\"value\":2,\"inSlope\":0,\"outSlope\":0},{\"time\":3,\"value\":4}],"
        "\"m_PreInfinity\":\"0\"}",
        AnimationCurve());
    ASSERT_EQ(curve.GetKeyCount(), 2u);
    EXPECT_EQ(curve.GetKey(1).value, 4.0f);
    EXPECT_EQ(curve.preInfinity, 0);
    EXPECT_EQ(curve.postInfinity, AnimationCurve().postInfinity);
    // Time 2 lies midway between the keys (1, 2) and (3, 4). With flat slopes on both sides the
    // value is midway too, which also needs the second key's absent inSlope to be 0.
    EXPECT_EQ(curve.Evaluate(2.0f), 3.0f);

    Gradient g = ReadV<Gradient>("{\"key0\":{\"r\":255,\"g\":0,\"b\":0,\"a\":255},\"m_NumColorKeys\":1}", Gradient());
    EXPECT_EQ(g.keys[0], ColorRGBA32(255, 0, 0, 255));
}

TEST(JSONRead, ReferencesInMemoryForm)
{
    // Only m_FileID feeds instanceID; a reference with m_PathID alone therefore ends at 0.
    JSONObjectReference ref = ReadV<JSONObjectReference>("{\"m_FileID\":1234,\"m_PathID\":99}", {});
    EXPECT_EQ(ref.instanceID, 1234);
    EXPECT_EQ(ReadV<JSONObjectReference>("{\"m_PathID\":99}", {}).instanceID, 0);
}

TEST(JSONRead, ParseResultsOfCreateJSONReaderForObject)
{
    // Syntax errors carry the "JSON parse error: " prefix. Text that parses but has an array or a
    // number as its root gets a message of its own without it.
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"{", "JSON parse error: Missing a name for object member."},
        {"[]", "JSON must represent an object type."},
        {"5", "JSON must represent an object type."},
        {"{}x", "JSON parse error: The document root must not follow by other values."},
        {"", "JSON parse error: The document is empty."},
        {"   ", "JSON parse error: The document is empty."},
        {"{\"a\" 1}", "JSON parse error: Missing a colon after a name of object member."},
        {"{\"a\":1,}", "JSON parse error: Missing a name for object member."},
        {"{\"a\":[1 2]}", "JSON parse error: Missing a comma or ']' after an array element."},
        {"{\"a\":\"\\x\"}", "JSON parse error: Invalid escape character in string."},
        {"{\"a\":\"abc}", "JSON parse error: Missing a closing quotation mark in string."},
        {"{\"a\":1.}", "JSON parse error: Miss fraction part in number."},
        {"{\"a\":1e}", "JSON parse error: Miss exponent in number."},
        {"{\"a\":tru}", "JSON parse error: Invalid value."},
        {"{} // comment", "JSON parse error: The document root must not follow by other values."},
    };
    for (const Case& c : cases)
    {
        // The function takes a writable pointer, so each literal is copied. For the empty text
        // &buffer[0] refers to the terminator, which std::string guarantees.
        std::string buffer = c.text;
        CoreString error;
        JSONReadTransfer* reader = CreateJSONReaderForObject(&buffer[0], error, 0);
        EXPECT_EQ(reader, nullptr) << c.text;
        EXPECT_STREQ(error.c_str(), c.error) << c.text;
        DestroyJSONReader(reader);
    }
    // NaN and -Inf are accepted as numbers, and FF and FE, which never occur in valid UTF-8, do
    // not fail the parse.
    std::string ok = "{\"a\":NaN,\"b\":-Inf,\"c\":\"\xFF\xFE\"}";
    CoreString error;
    JSONReadTransfer* reader = CreateJSONReaderForObject(&ok[0], error, 0);
    ASSERT_NE(reader, nullptr);
    // The caller passed flags 0, so the 0x4000 bit is added while the reader is created.
    EXPECT_EQ(reader->GetFlags(), 0x4000u);
    CoreString raw;
    reader->Transfer(raw, "c");
    EXPECT_EQ(std::string(raw.c_str(), raw.size()), "\xFF\xFE"); // kept as it is
    DestroyJSONReader(reader);

    EXPECT_STREQ(GetJSONParseErrorText(0), "No error.");
    EXPECT_STREQ(GetJSONParseErrorText(2), "The document root must not follow by other values.");
    EXPECT_STREQ(GetJSONParseErrorText(17), "Unspecific syntax error.");
    // The codes 18 and -1 lie just outside the known range of 0 to 17 and get the fallback text.
    EXPECT_STREQ(GetJSONParseErrorText(18), "Unknown error.");
    EXPECT_STREQ(GetJSONParseErrorText(-1), "Unknown error.");
}

TEST(JSONRead, DeepNestingParsesWithoutRecursion)
{
    // A parser that called itself once per bracket would need 200000 stack frames here and would
    // likely overflow the stack.
    std::string text = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    CoreString error;
    JSONReadTransfer* reader = CreateJSONReaderForObject(&text[0], error, 0);
    ASSERT_NE(reader, nullptr) << error.c_str();
    // Releasing the nested value has to cope with the same depth, so this call is part of the
    // test.
    DestroyJSONReader(reader);
}
} // namespace
