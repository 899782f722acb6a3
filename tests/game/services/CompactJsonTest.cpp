/*
 * Checks the compact JSON reader and writer with fixed inputs, with inputs that must throw, and
 * with random trees. Each random tree is serialized, read back by the same library and compared,
 * then written to a temporary file next to a tagged dump of its values. A Python script receives
 * that file and reports agreement through its exit status. The generator has a constant seed, so
 * one build draws the same trees on every run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <unistd.h>

#include "game/network/encoding/KernelErrors.h"
#include "game/services/CompactJson.h"

// A namespace-scope const has internal linkage by default, so the definitions of these two must be
// extern as well or the link fails.
extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_COMPACT_JSON_PEER;

namespace zz::game {
namespace {

// Gives null for another kind, so a test can assert on the result before dereferencing it.
JsonObjectRef Obj(const JsonValue& v) { return v.Kind() == JsonKind::Object ? v.AsObject() : nullptr; }
JsonArrayRef Arr(const JsonValue& v) { return v.Kind() == JsonKind::Array ? v.AsArray() : nullptr; }

TEST(CompactJson, ReadsTheCasesOfItsRules) {
    JsonValue v = CompactJson::Deserialize(u"{\"a\":1,\"b\":[true,null,2.5]}");
    ASSERT_NE(Obj(v), nullptr);
    EXPECT_EQ(*Obj(v)->Find(u"a"), JsonValue(int64_t{1}));
    JsonArrayRef b = Arr(*Obj(v)->Find(u"b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Items(), (std::vector<JsonValue>{true, nullptr, 2.5}));

    // The reader is lenient, and these rows fix how. A repeated key keeps its last value, and
    // commas may be missing or doubled. A number without a point is read as an integer, so 1e5
    // gives 0, while 2.0e308 is read as a double and gives 0.0 because it is out of range. Bad
    // structure inside an object or array can turn the whole result into null.
    struct Case {
        const char16_t* text;
        JsonValue expected;
    } cases[] = {
        {u"{\"a\":1,\"a\":2}", [] { auto o = JsonObject::Make(); o->Set(u"a", int64_t{2}); return JsonValue(o); }()},
        {u"[\"x\" \"y\"]", JsonValue(JsonArray::Make({u"x", u"y"}))},
        {u"[,1,,]", JsonValue(JsonArray::Make({int64_t{1}}))},
        {u"tru", JsonValue()},
        {u"true", JsonValue(true)},
        {u"\"abc", JsonValue(u"abc")},
        {u"\"\\u00e9\"", JsonValue(u"\u00e9")},
        {u"\"a\\/b\\tc\\q\"", JsonValue(u"a/b\tc")},
        {u"   ", JsonValue()},
        {u"1e5", JsonValue(int64_t{0})},
        {u"-", JsonValue(int64_t{0})},
        {u"-12", JsonValue(int64_t{-12})},
        {u"0.5 trailing", JsonValue(0.5)},
        {u"[2.0e308]", JsonValue(JsonArray::Make({0.0}))}, // past the double range
        {u"-1.5e608", JsonValue(0.0)},
        {u"{\"a\" 1}", JsonValue()},          // a missing colon
        {u"{abc:1}", JsonValue()},            // a bare word key
        {u"[1:2]", JsonValue()},              // a colon among elements ends the read
        {u"[}]", JsonValue(JsonArray::Make({nullptr}))},
    };
    // The streamed length is there to identify the failing row.
    for (const Case& c : cases) EXPECT_EQ(CompactJson::Deserialize(TextView(c.text)), c.expected) << Text(c.text).size();
    // Null text reads as a JSON null, whereas empty text throws, as the next test shows.
    EXPECT_TRUE(CompactJson::Deserialize(NullableText(nullptr)).IsNull());
}

TEST(CompactJson, ParseErrors) {
    for (const char16_t* text : {u"", u"[1", u"{\"a\":1", u"\"\\u00", u"\"\\u00zz\"", u"[1,"})
        EXPECT_THROW(CompactJson::Deserialize(TextView(text)), FormatError) << Text(text).size();
    Text deep(300, u'[');
    EXPECT_THROW(CompactJson::Deserialize(TextView(deep)), FormatError);
    // Two hundred balanced levels are still within what the reader must accept.
    Text fine(200, u'[');
    fine += Text(200, u']');
    EXPECT_FALSE(CompactJson::Deserialize(TextView(fine)).IsNull());
}

TEST(CompactJson, WritesCompactEscapedText) {
    auto o = JsonObject::Make();
    o->Set(u"x", JsonArray::Make({int64_t{1}, u"y"}));
    EXPECT_EQ(CompactJson::Serialize(o), u"{\"x\":[1,\"y\"]}");
    EXPECT_EQ(CompactJson::Serialize(u"\u00e9\t/\"\\\x01\x7f~"), u"\"\\u00e9\\t/\\\"\\\\\\u0001\\u007f~\"");
    EXPECT_EQ(CompactJson::Serialize(JsonValue()), u"null");
    EXPECT_EQ(CompactJson::Serialize(JsonValue(false)), u"false");
    EXPECT_EQ(CompactJson::Serialize(JsonValue(0.25)), u"0.25");
    EXPECT_EQ(CompactJson::Serialize(JsonValue(int32_t{-3})), u"-3");
    // Exponent forms keep a point, so they read back as the same Double.
    EXPECT_EQ(CompactJson::Serialize(JsonValue(1e300)), u"1.0E+300");
    EXPECT_EQ(CompactJson::Deserialize(TextView(CompactJson::Serialize(JsonValue(1e300)))), JsonValue(1e300));
    EXPECT_EQ(CompactJson::Serialize(JsonValue(2.5e-7)), u"2.5E-07");
    // What it writes is a fixed point, negative zero included.
    for (const char16_t* in : {u"[-.0e7]", u"-0.0", u"[0.0,-0.0]"}) {
        // The first pass may normalise the input, so the comparison is between the first and
        // second outputs, not with the input itself.
        const Text once = CompactJson::Serialize(CompactJson::Deserialize(TextView(in)));
        EXPECT_EQ(CompactJson::Serialize(CompactJson::Deserialize(TextView(once))), once);
    }
    JsonValue deep = int64_t{1};
    // Each pass wraps the value in one more array, giving 300 levels. The writer refuses such
    // depth with its own error type, not the reader's FormatError.
    for (int i = 0; i < 300; ++i) deep = JsonValue(JsonArray::Make({deep}));
    EXPECT_THROW(CompactJson::Serialize(deep), NotSupportedError);
}

// ---- Random trees, read back by Python's json module.

struct TreeMaker {
    std::mt19937_64 rng{20261219};
    Text RandomText() {
        Text t(rng() % 12, u'a');
        for (auto& c : t) {
            // Mixes control characters, 0x80 to 0x77F, a few CJK characters and, in two draws of
            // five, printable ASCII including quotes and backslashes. None of the ranges touches
            // the surrogates, so every unit is a whole character.
            switch (rng() % 5) {
            case 0: c = static_cast<char16_t>(rng() % 32); break;
            case 1: c = static_cast<char16_t>(0x80 + rng() % 0x700); break;
            case 2: c = static_cast<char16_t>(0x4E00 + rng() % 200); break;
            default: c = static_cast<char16_t>(32 + rng() % 95); break;
            }
        }
        return t;
    }
    JsonValue Make(int depth) {
        // From depth 8 on only the five scalar kinds can be drawn, which ends the recursion and
        // keeps trees far below the nesting limits.
        int kind = static_cast<int>(rng() % (depth >= 8 ? 5 : 7));
        switch (kind) {
        case 0: return JsonValue();
        case 1: return JsonValue(rng() % 2 == 0);
        case 2: return JsonValue(static_cast<int64_t>(rng()));
        // Values lie within about 977 of zero. Adding a third leaves a fraction with no short
        // decimal form, so the writer must print enough digits to restore the exact double.
        case 3: return JsonValue(static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) / 1024.0 + 1.0 / 3.0);
        case 4: return JsonValue(RandomText());
        case 5: {
            auto a = JsonArray::Make();
            for (int i = static_cast<int>(rng() % 5); i > 0; --i) a->Add(Make(depth + 1));
            return JsonValue(a);
        }
        default: {
            auto o = JsonObject::Make();
            for (int i = static_cast<int>(rng() % 5); i > 0; --i) o->Set(RandomText(), Make(depth + 1));
            return JsonValue(o);
        }
        }
    }
};

// Writes each unit low byte first, so "a" becomes s6100. The leading s keeps an empty string
// visible as a token.
std::string Utf16Hex(TextView t) {
    std::string s = "s";
    char b[5];
    for (char16_t c : t) {
        std::snprintf(b, sizeof b, "%02x%02x", c & 0xFF, c >> 8);
        s += b;
    }
    return s;
}

// Appends tokens separated by spaces, so [1,"a"] becomes: [ i1 s6100 ]. Only the very first token
// finds the buffer empty and gets no space before it.
void Dump(const JsonValue& v, std::string& out) {
    if (!out.empty()) out += ' ';
    switch (v.Kind()) {
    case JsonKind::Null: out += 'n'; break;
    case JsonKind::Boolean: out += v.AsBoolean() ? 't' : 'f'; break;
    case JsonKind::Int64: out += "i" + std::to_string(v.AsInt64()); break;
    case JsonKind::Double: {
        // The raw bits are dumped so that doubles compare exactly, without a second decimal
        // conversion; 1.0 becomes d3ff0000000000000.
        uint64_t bits;
        double d = v.AsDouble();
        std::memcpy(&bits, &d, 8);
        char b[24];
        std::snprintf(b, sizeof b, "d%016llx", static_cast<unsigned long long>(bits));
        out += b;
        break;
    }
    case JsonKind::String: out += Utf16Hex(v.AsString()); break;
    case JsonKind::Array:
        out += '[';
        for (const JsonValue& e : v.AsArray()->Items()) Dump(e, out);
        out += " ]";
        break;
    case JsonKind::Object:
        out += '{';
        for (const auto& [k, e] : v.AsObject()->Entries()) {
            out += ' ' + Utf16Hex(k);
            Dump(e, out);
        }
        out += " }";
        break;
    default: out += '?';
    }
}

TEST(CompactJson, PythonJsonReadsEveryRandomTreeWeWrite) {
    TreeMaker maker;
    // The process id keeps test processes running at the same time from sharing a file.
    std::string path = ::testing::TempDir() + "compactjson" + std::to_string(getpid()) + ".txt";
    {
        // The enclosing block closes and flushes the stream before Python opens the file.
        std::ofstream f(path);
        for (int i = 0; i < 400; ++i) {
            JsonValue tree = maker.Make(0);
            Text text = CompactJson::Serialize(tree);
            // Our own reader agrees too.
            ASSERT_EQ(CompactJson::Deserialize(TextView(text)), tree);
            std::string dump;
            Dump(tree, dump);
            std::string ascii(text.begin(), text.end());  // the writer's output is ASCII
            // One tree per line, text and dump split by a tab. This works because the writer
            // escapes tabs and newlines inside strings.
            f << ascii << '\t' << dump << '\n';
        }
    }
    std::string command = std::string(ZZ_PYTHON3) + " '" + ZZ_COMPACT_JSON_PEER + "' '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::remove(path.c_str());
}

} // namespace
} // namespace zz::game
