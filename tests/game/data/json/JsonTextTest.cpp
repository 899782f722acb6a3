// The JSON text codec: reader leniency and failures, writer forms, and both
// directions against real peers (RapidJSON's DOM, Python's json).
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "game/data/json/JsonText.h"
#include "game/data/TextUtf.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"

extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_JSON_PEER;

namespace zz::game {
namespace {

JsonValue Parse(const char16_t* text) { return JsonText::Deserialize(TextView(text)); }

std::vector<Text> g_warnings;
void Collect(TextView message) { g_warnings.emplace_back(message); }

TEST(JsonTextReader, ValuesAndLeniency) {
    JsonValue a = Parse(u"{\"a\":1}");
    ASSERT_EQ(a.Kind(), JsonKind::Object);
    ASSERT_EQ(a.AsObject()->Find(u"a")->Kind(), JsonKind::Int64);
    EXPECT_EQ(a.AsObject()->Find(u"a")->AsInt64(), 1);
    JsonValue one = Parse(u"1.0");
    ASSERT_EQ(one.Kind(), JsonKind::Double);
    EXPECT_EQ(one.AsDouble(), 1.0);

    // A repeated key replaces the earlier value and adds no member: three pairs give a count of 2,
    // and k holds the last value.
    JsonValue twice = Parse(u"{\"k\":1,\"j\":2,\"k\":\"second\"}");
    ASSERT_EQ(twice.AsObject()->Count(), 2u);
    EXPECT_EQ(twice.AsObject()->Find(u"k")->AsString(), Text(u"second"));

    // An empty place between commas adds no element, so 2 moves up to index 1.
    JsonValue skipped = Parse(u"[1,,2]");
    ASSERT_EQ(skipped.Kind(), JsonKind::Array);
    ASSERT_EQ(skipped.AsArray()->Count(), 2u);
    EXPECT_EQ((*skipped.AsArray())[1].AsInt64(), 2);

    // An object or array left open, or closed by the wrong bracket, makes the whole document null;
    // a string left open keeps the text it has.
    EXPECT_TRUE(Parse(u"{\"a\":1").IsNull());
    EXPECT_TRUE(Parse(u"{\"a\":[1,2}").IsNull());
    EXPECT_EQ(Parse(u"\"open to the end").AsString(), Text(u"open to the end"));
    EXPECT_EQ(Parse(u"true").AsBoolean(), true);
    EXPECT_EQ(Parse(u"false").AsBoolean(), false);
    EXPECT_TRUE(Parse(u"null").IsNull());
    EXPECT_TRUE(Parse(u"nothing").IsNull());
    // A bare word as a member value reads null; in an array it ends the array
    // like the end of the text.
    JsonValue words = Parse(u"{\"a\":True,\"b\":nope,\"c\":null,\"d\":1}");
    ASSERT_EQ(words.AsObject()->Count(), 4u);
    EXPECT_TRUE(words.AsObject()->Find(u"a")->IsNull());
    EXPECT_TRUE(words.AsObject()->Find(u"b")->IsNull());
    EXPECT_EQ(words.AsObject()->Find(u"d")->AsInt64(), 1);
    EXPECT_TRUE(Parse(u"[1, nope]").IsNull());
    EXPECT_TRUE(JsonText::Deserialize(NullableText(nullptr)).IsNull());

    // An unknown escape vanishes whole: the \q at the end leaves neither the backslash nor the q
    // in the expected text.
    JsonValue escapes = Parse(u"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\q\"");
    EXPECT_EQ(escapes.AsString(), Text(u"\"\\/\b\f\n\r\t\u00e9"));
    EXPECT_EQ(Parse(u"\"\\ud83d\\ude00\"").AsString(), Text(u"\U0001F600"));
    EXPECT_EQ(Parse(u"-12").AsInt64(), -12);
    EXPECT_EQ(Parse(u"9223372036854775807").AsInt64(), INT64_MAX);
    // The '.' decides the kind, not the exponent: 1.0 above reads as Double, while 1e3 has no '.'
    // and reads as the Int64 1000.
    EXPECT_EQ(Parse(u"1e3").AsInt64(), 1000);
    EXPECT_EQ(JsonParser::Parse(u"[7]"), Parse(u"[7]"));
    EXPECT_EQ(JsonWriter::Write(Parse(u"[7]")), Text(u"[7]"));
}

TEST(JsonTextReader, FailuresAndLimits) {
    EXPECT_THROW(Parse(u"\"\\u12G4\""), FormatError);
    EXPECT_THROW(Parse(u"[\"\\u12"), FormatError);

    // A colon where an element belongs ends the document.
    EXPECT_TRUE(Parse(u"[1:2]").IsNull());
    EXPECT_TRUE(Parse(u"{\"a\":[1:2],\"b\":3}").IsNull());

    // Deep nesting: 512 levels read, one more makes the document null.
    Text ok(512, u'[');
    ok.append(512, u']');
    EXPECT_EQ(JsonText::Deserialize(TextView(ok)).Kind(), JsonKind::Array);
    Text deep(513, u'[');
    deep.append(513, u']');
    EXPECT_TRUE(JsonText::Deserialize(TextView(deep)).IsNull());
    Text brackets(100000, u'[');
    EXPECT_TRUE(JsonText::Deserialize(TextView(brackets)).IsNull());
    Text objects;
    for (int i = 0; i < 100000; ++i) objects += u"{\"a\":";
    EXPECT_TRUE(JsonText::Deserialize(TextView(objects)).IsNull());

    // A number word that does not parse: 0, with one warning naming it.
    g_warnings.clear();
    // The earlier sink goes back before the first ASSERT, because a failing ASSERT leaves the
    // function at once and would leave Collect installed for later tests.
    WarningSink previous = SetWarningSink(&Collect);
    JsonValue bad = Parse(u"[12-3, 1.2.3]");
    SetWarningSink(previous);
    ASSERT_EQ(bad.AsArray()->Count(), 2u);
    EXPECT_EQ((*bad.AsArray())[0].AsInt64(), 0);
    EXPECT_EQ((*bad.AsArray())[1].AsDouble(), 0.0);
    ASSERT_EQ(g_warnings.size(), 2u);
    EXPECT_NE(g_warnings[0].find(u"12-3"), Text::npos);
    EXPECT_NE(g_warnings[1].find(u"1.2.3"), Text::npos);

    // Out of range is no number either, and the strict reader counts each.
    previous = SetWarningSink(&Collect);
    // The number beside a text is how many of its values are out of range. INT64_MAX and INT64_MIN
    // still fit, one step past either does not, and 1e309 is above the largest double, about
    // 1.8e308.
    const std::pair<const char16_t*, int32_t> counted[] = {
        {u"[9223372036854775807, -9223372036854775808, 1.5e308, 1e3]", 0},
        {u"[9223372036854775808]", 1},
        {u"[-9223372036854775809, 1e309]", 2},
        {u"{\"a\":1.0e309,\"b\":{\"c\":-2e400}}", 2},
    };
    for (const auto& [text, expected] : counted) {
        // Starts at -1 so that an expected 0 proves the parser wrote the count.
        int32_t badNumbers = -1;
        JsonValue read = JsonParser::Parse(TextView(text), badNumbers);
        EXPECT_EQ(badNumbers, expected) << ToUtf8(text);
        EXPECT_FALSE(read.IsNull()) << ToUtf8(text);
    }
    SetWarningSink(previous);
    int32_t none = -1;
    EXPECT_EQ((*JsonParser::Parse(u"[1.0e309]", none).AsArray())[0].AsDouble(), 0.0);

    // Token codes.
    const std::pair<const char16_t*, JsonToken> tokens[] = {
        {u"", JsonToken::None},        {u"{", JsonToken::ObjectOpen},   {u"}", JsonToken::ObjectClose},
        {u"[", JsonToken::ArrayOpen},  {u"]", JsonToken::ArrayClose},   {u":", JsonToken::Colon},
        {u",", JsonToken::Comma},      {u"\"", JsonToken::String},      {u"-1", JsonToken::Number},
        {u"true", JsonToken::True},    {u"false", JsonToken::False},    {u"null", JsonToken::Null},
        {u"word", JsonToken::None},
    };
    for (const auto& [text, token] : tokens) {
        // A token's start is enough to name its kind: a lone quote already gives String. A bare
        // word gives None, the same code as the end of the text.
        JsonParser parser{TextView(text)};
        EXPECT_EQ(parser.TakeToken(), token);
    }
    EXPECT_EQ(static_cast<int>(JsonToken::Null), 11);
    JsonParser disposed{TextView(u"1")};
    disposed.Dispose();
    EXPECT_THROW(disposed.TakeToken(), NullReferenceError);
}

TEST(JsonTextWriter, Forms) {
    EXPECT_EQ(JsonText::Serialize(JsonValue(Text(u"caf\u00e9\t\v\"\\"))), Text(u"\"caf\\u00e9\\t\\u000b\\\"\\\\\""));
    JsonObjectRef object = JsonObject::Make();
    object->Set(u"z", JsonValue(int64_t{1}));
    object->Set(u"a", JsonValue(true));
    object->Set(u"m", JsonValue());
    JsonArrayRef array = JsonArray::Make({JsonValue(int32_t{-3}), JsonValue(Text(u"x"))});
    object->Set(u"list", JsonValue(array));
    EXPECT_EQ(JsonText::Serialize(JsonValue(object)), Text(u"{\"z\":1,\"a\":true,\"m\":null,\"list\":[-3,\"x\"]}"));

    // The text has to carry a '.' even for 1.0f, or it would read back as Int64. The values cover
    // the largest float, the smallest normal and subnormal sizes, and 16777217, which a float
    // already rounds to 16777216.
    for (float f : {0.1f, 1.0f, 3.4028235e38f, -1.17549435e-38f, 1e-45f, 16777217.0f}) {
        Text text = JsonText::Serialize(JsonValue(f));
        JsonValue back = JsonText::Deserialize(TextView(text));
        ASSERT_EQ(back.Kind(), JsonKind::Double) << std::string(text.begin(), text.end());
        EXPECT_EQ(static_cast<float>(back.AsDouble()), f);
    }
    for (double d : {0.1, 1.0, 1e300, -2.5e-310, 123456789012345678.0}) {
        Text text = JsonText::Serialize(JsonValue(d));
        JsonValue back = JsonText::Deserialize(TextView(text));
        ASSERT_EQ(back.Kind(), JsonKind::Double) << std::string(text.begin(), text.end());
        EXPECT_EQ(back.AsDouble(), d);
    }
    EXPECT_EQ(JsonText::Serialize(JsonValue(std::nan(""))), Text(u"null"));

    // WriteOther puts nothing between values, so the expected text is the numbers run together:
    // -8, 200, -16000, 65535 and on. The 8-bit types must come out as numbers, not characters, and
    // UINT64_MAX must not pass through a signed type.
    JsonSerializer integers;
    integers.WriteOther(int8_t{-8});
    integers.WriteOther(uint8_t{200});
    integers.WriteOther(int16_t{-16000});
    integers.WriteOther(uint16_t{65535});
    integers.WriteOther(int32_t{INT32_MIN});
    integers.WriteOther(uint32_t{4000000000u});
    integers.WriteOther(int64_t{INT64_MIN});
    integers.WriteOther(uint64_t{UINT64_MAX});
    EXPECT_EQ(integers.Result(), Text(u"-8200-1600065535-21474836484000000000-922337203685477580818446744073709551615"));
}

// ---- Peers ---------------------------------------------------------------

// A random valid document: nesting, escapes, surrogate pairs, both number kinds.
class Corpus {
public:
    // The engine is the sole source of choice, so a failing seed brings the same document back in
    // the same build.
    explicit Corpus(uint64_t seed) : random_(seed) {}
    std::string Document() { return Value(0); }

private:
    // Picks 5 and 6 are the containers, and at depth 6 the range shrinks to the five scalar kinds,
    // which ends the recursion.
    std::string Value(int depth) {
        switch (Pick(depth < 6 ? 7 : 5)) {
        case 0: return "null";
        case 1: return Pick(2) ? "true" : "false";
        // The shift by 0 to 62 spreads the sizes from full 64-bit values down to -2..1; unshifted
        // random bits would nearly all be huge.
        case 2: return std::to_string(static_cast<int64_t>(random_()) >> Pick(63));
        case 3: {
            char buf[64];
            // 53 random bits fit a double exactly, and the scale of 2^-80 to 2^39 then gives both
            // tiny and large values.
            double d = std::ldexp(static_cast<double>(random_() >> 11), static_cast<int>(Pick(120)) - 80);
            std::snprintf(buf, sizeof buf, Pick(2) ? "%.17g" : "%.3f", Pick(2) ? d : -d);
            std::string s = buf;
            // %.17g can print a double with no '.', which the reader would take for Int64. The .0
            // goes before an exponent, or at the end without one: 5e+20 becomes 5.0e+20 and 12
            // becomes 12.0.
            if (s.find('.') == std::string::npos) s.insert(s.find_first_of("eE") == std::string::npos ? s.size() : s.find_first_of("eE"), ".0");
            return s;
        }
        case 4: return String();
        case 5: {
            std::string s = "[";
            for (uint64_t i = 0, n = Pick(5); i < n; ++i) s += (i ? "," : "") + Space() + Value(depth + 1) + Space();
            return s + "]";
        }
        default: {
            std::string s = "{";
            for (uint64_t i = 0, n = Pick(5); i < n; ++i) s += (i ? "," : "") + Space() + String() + Space() + ":" + Value(depth + 1);
            return s + "}";
        }
        }
    }
    std::string String() {
        static const char* escapes[] = {"\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u00e9", "\\u0000",
                                        "\\ud83d\\ude00", "\\uD834\\uDD1E", "\\u20AC"};
        std::string s = "\"";
        for (uint64_t i = 0, n = Pick(10); i < n; ++i) {
            uint64_t k = Pick(4);
            if (k == 0) s += escapes[Pick(sizeof escapes / sizeof *escapes)];
            else if (k == 1) s += Pick(2) ? "\xC3\xA9" : "\xF0\x9F\x98\x80";  // UTF-8 é and U+1F600
            else s += static_cast<char>(Pick(2) ? 'a' + Pick(26) : ' ' + 3 + Pick(57));  // no backslash
        }
        return s + "\"";
    }
    std::string Space() { return Pick(3) == 0 ? " \n\t" : ""; }
    uint64_t Pick(uint64_t n) { return random_() % n; }
    std::mt19937_64 random_;
};

JsonValue FromRapid(const rapidjson::GenericValue<rapidjson::UTF16<char16_t>>& v) {
    switch (v.GetType()) {
    case rapidjson::kNullType: return JsonValue();
    case rapidjson::kFalseType: return JsonValue(false);
    case rapidjson::kTrueType: return JsonValue(true);
    case rapidjson::kStringType: return JsonValue(Text(v.GetString(), v.GetStringLength()));
    case rapidjson::kNumberType:
        // The corpus writes whole numbers without a '.', so they are Int64.
        return v.IsInt64() && !v.IsDouble() ? JsonValue(v.GetInt64()) : JsonValue(v.GetDouble());
    case rapidjson::kArrayType: {
        JsonArrayRef a = std::make_shared<JsonArray>();
        for (const auto& e : v.GetArray()) a->Add(FromRapid(e));
        return JsonValue(a);
    }
    case rapidjson::kObjectType: {
        JsonObjectRef o = JsonObject::Make();
        // RapidJSON keeps repeated keys as separate members, so Set has to fold them as the reader
        // does for the dumps to match.
        for (const auto& m : v.GetObject()) o->Set(Text(m.name.GetString(), m.name.GetStringLength()), FromRapid(m.value));
        return JsonValue(o);
    }
    }
    return JsonValue();
}

// Kind-tagged dump, the same as the Python peer's.
std::string Dump(const JsonValue& v) {
    char buf[64];
    switch (v.Kind()) {
    case JsonKind::Null: return "n";
    case JsonKind::Boolean: return v.AsBoolean() ? "t" : "f";
    case JsonKind::Int32: return "i" + std::to_string(v.AsInt32());
    case JsonKind::Int64: return "i" + std::to_string(v.AsInt64());
    // %a prints the exact value in hexadecimal, so doubles that differ in the last bit dump
    // differently. Float shares the d tag with Double, as Int32 shares i with Int64.
    case JsonKind::Float: std::snprintf(buf, sizeof buf, "d%a", static_cast<double>(v.AsFloat())); return buf;
    case JsonKind::Double: std::snprintf(buf, sizeof buf, "d%a", v.AsDouble()); return buf;
    case JsonKind::String: {
        std::string s = "s";
        // UTF-16 units in hex keep the dump on one line whatever the string holds: é gives 00e9
        // and U+1F600 gives d83dde00.
        for (char16_t c : v.AsString()) {
            std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(c));
            s += buf;
        }
        return s;
    }
    case JsonKind::Array: {
        std::string s = "[";
        for (const JsonValue& e : v.AsArray()->Items()) s += Dump(e) + ",";
        return s + "]";
    }
    case JsonKind::Object: {
        std::string s = "{";
        for (const auto& [k, e] : v.AsObject()->Entries()) s += Dump(JsonValue(k)) + ":" + Dump(e) + ",";
        return s + "}";
    }
    }
    return "?";
}

TEST(JsonTextPeers, CorpusAgreesWithRapidJsonAndPython) {
    char path[] = "/tmp/zz_json_peer_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::vector<std::string> expected;
    {
        // The enclosing block ends the stream's life, which flushes the file before the peer reads
        // it.
        std::ofstream out(path, std::ios::binary);
        for (uint64_t seed = 1; seed <= 300; ++seed) {
            std::string document = Corpus(seed).Document();
            Text text = FromUtf8(document);
            JsonValue ours = JsonText::Deserialize(TextView(text));
            rapidjson::GenericDocument<rapidjson::UTF16<char16_t>> theirs;
            std::u16string copy = text;
            // Full precision is needed because RapidJSON's default conversion may miss the last
            // bits, which %a would show.
            theirs.Parse<rapidjson::kParseFullPrecisionFlag>(copy.c_str());
            ASSERT_FALSE(theirs.HasParseError()) << document;
            ASSERT_EQ(Dump(ours), Dump(FromRapid(theirs))) << document;
            expected.push_back(Dump(ours));
            // RapidJSON checks the reader; this line has Python check the writer. One document a
            // line works as long as Serialize escapes line breaks inside strings.
            out << ToUtf8(JsonText::Serialize(ours)) << '\n';
        }
    }
    std::string command = std::string(ZZ_PYTHON3) + " " + ZZ_JSON_PEER + " < " + path;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string answer;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) answer.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    std::remove(path);
    std::istringstream lines(answer);
    size_t i = 0;
    for (std::string line; std::getline(lines, line); ++i) {
        // Too many lines stop here before the index runs past expected; too few are caught by the
        // count after the loop.
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(line, expected[i]) << "document " << i + 1;
    }
    EXPECT_EQ(i, expected.size());
}

} // namespace
} // namespace zz::game
