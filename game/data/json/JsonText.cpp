/*
 * Turns JSON text into JsonValue trees and JsonValue trees back into text. On the way in,
 * JsonText::Deserialize builds a parser for one text, whose ParseValue takes a token and hands it
 * to the matching parse method, with objects and arrays calling back into the same dispatch for
 * their contents. The parse methods share one cursor, a depth counter and a failed flag that, once
 * set, makes the result null all the way up. On the way out, JsonSerializer walks a tree
 * recursively and appends to one builder.
 */
#include "game/data/json/JsonText.h"

#include <cmath>

#include "game/data/JsonDict.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"

namespace zz::game {

namespace {
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A whole-word decimal Int64 with an optional sign.
bool ParseInt64Word(TextView word, int64_t& out) {
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == u'-' || word[i] == u'+')) negative = word[i++] == u'-';
    if (i == word.size()) return false;
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; i < word.size(); ++i) {
        if (word[i] < u'0' || word[i] > u'9') return false;
        uint64_t digit = static_cast<uint64_t>(word[i] - u'0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic also covers the smallest Int64, whose magnitude 2^63 has no
    // positive Int64 form.
    out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// Counts one nesting level for the lifetime of a ParseObject or ParseArray call, so that each
// early return and a thrown FormatError also give the level back.
struct DepthScope {
    explicit DepthScope(int32_t& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
    int32_t& depth;
};

void WarnBadNumber(TextView word) {
    Text message = u"JSON number could not be read, 0 used: ";
    message.append(word.substr(0, 64));
    LogKernelWarning(message);
}
} // namespace

// Reads of the text pass through here, which is what turns use after Dispose into an error.
TextCursor& JsonParser::Cursor() const {
    if (!cursorRef_) throw NullReferenceError("JSON parser used after Dispose");
    return *cursorRef_;
}

bool JsonParser::IsSpace(char16_t c) {
    return c == u' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// These characters end a bare word and nothing else does, so 12abc is taken as one word and fails
// as a number instead of splitting into 12 and abc.
bool JsonParser::IsDelimiter(char16_t c) {
    return IsSpace(c) || c == u'{' || c == u'}' || c == u'[' || c == u']' || c == u',' || c == u':' || c == u'"';
}

void JsonParser::SkipSpace() {
    TextView rest = Cursor().Remaining();
    size_t n = 0;
    while (n < rest.size() && IsSpace(rest[n])) ++n;
    Cursor().Skip(n);
}

Text JsonParser::TakeWord() {
    TextView rest = Cursor().Remaining();
    size_t n = 0;
    while (n < rest.size() && !IsDelimiter(rest[n])) ++n;
    Cursor().Skip(n);
    return Text(rest.substr(0, n));
}

// Commas, closing brackets and bare words are consumed here, but a colon, a quote, an opening
// bracket and the start of a number stay at the cursor. The caller or the matching parse method
// must take those itself; changing one side alone would skip or repeat a character.
JsonToken JsonParser::TakeToken() {
    SkipSpace();
    // The end has to be tested first, because PeekCharacter narrows the cursor's -1 to 0xFFFF,
    // which would look like an ordinary character.
    if (AtEnd()) return JsonToken::None;
    char16_t c = PeekCharacter();
    switch (c) {
    case u',': TakeCharacter(); return JsonToken::Comma;
    case u':': return JsonToken::Colon;
    case u'"': return JsonToken::String;
    case u'[': return JsonToken::ArrayOpen;
    case u'{': return JsonToken::ObjectOpen;
    case u']': TakeCharacter(); return JsonToken::ArrayClose;
    case u'}': TakeCharacter(); return JsonToken::ObjectClose;
    default: break;
    }
    if (c == u'-' || (c >= u'0' && c <= u'9')) return JsonToken::Number;
    Text word = TakeWord();
    if (word.empty()) {
        // A character that is neither a word nor structure: step over it so
        // the caller makes progress.
        TakeCharacter();
        return JsonToken::None;
    }
    if (word == u"false") return JsonToken::False;
    if (word == u"true") return JsonToken::True;
    if (word == u"null") return JsonToken::Null;
    return JsonToken::None;
}

// Reads a single value and leaves whatever follows it unread. The failed flag is not cleared, so
// another call on the same parser gives null too.
JsonValue JsonParser::ParseValue() {
    JsonValue value = ParseToken(TakeToken());
    return failed_ ? JsonValue() : value;
}

JsonValue JsonParser::ParseToken(JsonToken token) {
    switch (token) {
    case JsonToken::String: return JsonValue(ParseString());
    case JsonToken::Number: return ParseNumber();
    case JsonToken::ObjectOpen: return ParseObject();
    case JsonToken::ArrayOpen: return ParseArray();
    case JsonToken::True: return JsonValue(true);
    case JsonToken::False: return JsonValue(false);
    // Besides null itself, this takes a missing value: in {"a":,"b":1} the comma after the colon
    // arrives here, so a is stored as null and b is read next.
    default: return JsonValue();
    }
}

JsonValue JsonParser::ParseObject() {
    TakeCharacter();  // {
    DepthScope scope(depth_);
    // Objects and arrays share the counter, so 512 levels of any mix are read and the 513th
    // abandons the document. Since each level is a nested call, the limit also bounds the stack
    // used.
    if (depth_ > kMaxDepth) {
        failed_ = true;
        return JsonValue();
    }
    JsonObjectRef object = JsonObject::Make();
    for (;;) {
        JsonToken token = TakeToken();
        if (token == JsonToken::None) return JsonValue();
        if (token == JsonToken::Comma) continue;
        if (token == JsonToken::ObjectClose) return JsonValue(object);
        // The token's kind is not checked, since ParseString looks for the opening quote itself
        // and returns null when the key starts with something else.
        std::shared_ptr<const Text> key = ParseString();
        if (!key) return JsonValue();
        if (TakeToken() != JsonToken::Colon) return JsonValue();
        // TakeToken only reported the colon, so it must be stepped over before the value's token
        // is read.
        TakeCharacter();  // :
        JsonValue value = ParseToken(TakeToken());
        if (failed_) return JsonValue();
        object->Set(*key, std::move(value));
    }
}

JsonValue JsonParser::ParseArray() {
    TakeCharacter();  // [
    DepthScope scope(depth_);
    if (depth_ > kMaxDepth) {
        failed_ = true;
        return JsonValue();
    }
    JsonArrayRef array = std::make_shared<JsonArray>();
    for (;;) {
        JsonToken token = TakeToken();
        if (token == JsonToken::None) return JsonValue();
        // Commas are skipped rather than required, so [1,,2] and [1 2] both give two elements.
        if (token == JsonToken::Comma) continue;
        if (token == JsonToken::ArrayClose) return JsonValue(array);
        if (token == JsonToken::Colon) {
            // Never consumed by the token reader: the document cannot go on.
            failed_ = true;
            return JsonValue();
        }
        JsonValue value = ParseToken(token);
        if (failed_) return JsonValue();
        array->Add(std::move(value));
    }
}

std::shared_ptr<const Text> JsonParser::ParseString() {
    if (AtEnd() || PeekCharacter() != u'"') {
        // A key that is not a string: the object is lost.
        return nullptr;
    }
    TakeCharacter();
    Text text;
    while (!AtEnd()) {
        // Plain characters in one step.
        TextView rest = Cursor().Remaining();
        size_t plain = 0;
        while (plain < rest.size() && rest[plain] != u'"' && rest[plain] != u'\\') ++plain;
        text.append(rest.substr(0, plain));
        Cursor().Skip(plain);
        // The text ended without a closing quote, and what was gathered so far becomes the string.
        if (AtEnd()) break;
        char16_t c = TakeCharacter();
        if (c == u'"') break;
        if (c != u'\\') {
            text.push_back(c);
            continue;
        }
        if (AtEnd()) break;
        char16_t e = TakeCharacter();
        switch (e) {
        case u'"':
        case u'\\':
        case u'/': text.push_back(e); break;
        case u'b': text.push_back(8); break;
        case u'f': text.push_back(12); break;
        case u'n': text.push_back(10); break;
        case u'r': text.push_back(13); break;
        case u't': text.push_back(9); break;
        case u'u': {
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                int h = AtEnd() ? -1 : HexValue(TakeCharacter());
                if (h < 0) throw FormatError("Could not parse the \\u escape of a JSON string.");
                code = code * 16 + h;
            }
            text.push_back(static_cast<char16_t>(code));
            break;
        }
        default: break;  // dropped
        }
    }
    return std::make_shared<const Text>(std::move(text));
}

JsonValue JsonParser::ParseNumber() {
    Text word = TakeWord();
    // The dot alone picks the type: 1.5e3 becomes a Double, while 1e3 becomes the Int64 1000.
    if (word.find(u'.') == Text::npos) {
        int64_t value = 0;
        if (ParseInt64Word(word, value)) return JsonValue(value);
        // Other integer styles (an exponent) that still give a whole Int64;
        // plain digits past the Int64 range are out of range, not rounded.
        double d = 0;
        // The range must be checked before the cast, which is undefined for a double outside
        // Int64. The upper bound is exclusive because 2^63 is one past the largest Int64. 15e-1 is
        // 1.5, not whole, and counts as a bad number.
        if (word.find_first_of(u"eE") != Text::npos && ParseFloatText(word, d) && std::trunc(d) == d &&
            d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return JsonValue(static_cast<int64_t>(d));
        WarnBadNumber(word);
        // A bad number is only counted; the failed flag stays clear and the rest of the document
        // is still read.
        ++badNumbers_;
        return JsonValue(int64_t{0});
    }
    double d = 0;
    // Past the double range (1.0e309) is no number either: JSON has no infinity.
    if (ParseFloatText(word, d) && std::isfinite(d)) return JsonValue(d);
    WarnBadNumber(word);
    ++badNumbers_;
    return JsonValue(0.0);
}

void JsonSerializer::WriteValue(const JsonValue& value) {
    switch (value.Kind()) {
    case JsonKind::Null: builder_ += u"null"; break;
    case JsonKind::String: WriteString(value.AsString()); break;
    case JsonKind::Boolean: builder_ += value.AsBoolean() ? u"true" : u"false"; break;
    case JsonKind::Array: WriteArray(*value.AsArray()); break;
    case JsonKind::Object: WriteObject(*value.AsObject()); break;
    case JsonKind::Int32: WriteOther(value.AsInt32()); break;
    case JsonKind::Int64: WriteOther(value.AsInt64()); break;
    case JsonKind::Float: WriteOther(value.AsFloat()); break;
    case JsonKind::Double: WriteOther(value.AsDouble()); break;
    }
}

void JsonSerializer::WriteArray(const JsonArray& array) {
    builder_.push_back(u'[');
    for (size_t i = 0; i < array.Count(); ++i) {
        if (i) builder_.push_back(u',');
        WriteValue(array[i]);
    }
    builder_.push_back(u']');
}

void JsonSerializer::WriteObject(const JsonObject& object) {
    builder_.push_back(u'{');
    bool first = true;
    for (const auto& [key, value] : object.Entries()) {
        if (!first) builder_.push_back(u',');
        first = false;
        WriteString(key);
        builder_.push_back(u':');
        WriteValue(value);
    }
    builder_.push_back(u'}');
}

void JsonSerializer::WriteString(TextView text) {
    static const char16_t* hex = u"0123456789abcdef";
    builder_.push_back(u'"');
    for (char16_t c : text) {
        switch (c) {
        // Each continue resumes the character loop, so a short escape bypasses the range test
        // below.
        case u'"': builder_ += u"\\\""; continue;
        case u'\\': builder_ += u"\\\\"; continue;
        case 8: builder_ += u"\\b"; continue;
        case 12: builder_ += u"\\f"; continue;
        case 10: builder_ += u"\\n"; continue;
        case 13: builder_ += u"\\r"; continue;
        case 9: builder_ += u"\\t"; continue;
        default: break;
        }
        if (c >= 32 && c <= 126) {
            builder_.push_back(c);
        } else {
            builder_ += u"\\u";
            for (int shift = 12; shift >= 0; shift -= 4) builder_.push_back(hex[(c >> shift) & 15]);
        }
    }
    builder_.push_back(u'"');
}

// Digits come out lowest first and are then appended in reverse. The loop body runs at least once
// so that 0 writes a digit, and the largest value needs 20 of the 24 places.
void JsonSerializer::AppendUnsigned(uint64_t value) {
    char16_t digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) builder_.push_back(digits[--n]);
}

void JsonSerializer::WriteReal(Text text, bool finite) {
    if (!finite) {
        builder_ += u"null";
        return;
    }
    if (text.find(u'.') == Text::npos) {
        size_t e = text.find_first_of(u"eE");
        // The insertion goes before any exponent: 5 becomes 5.0 and 1e+20 becomes 1.0e+20. Without
        // the dot, ParseNumber would read the text back as an integer.
        text.insert(e == Text::npos ? text.size() : e, u".0");
    }
    builder_ += text;
}

void JsonSerializer::WriteOther(float value) { WriteReal(FloatText(value), std::isfinite(value)); }

void JsonSerializer::WriteOther(double value) { WriteReal(DoubleText(value), std::isfinite(value)); }

JsonValue JsonText::Deserialize(NullableText text) {
    if (!text) return JsonValue();
    return Deserialize(TextView(*text));
}

JsonValue JsonText::Deserialize(TextView text) {
    JsonParser parser(text);
    // Disposes the parser on return and also when a bad escape throws.
    struct DisposeOnExit {
        JsonParser& p;
        ~DisposeOnExit() { p.Dispose(); }
    } guard{parser};
    return parser.ParseValue();
}

JsonValue JsonParser::Parse(TextView text) { return JsonText::Deserialize(text); }

JsonValue JsonParser::Parse(TextView text, int32_t& badNumbers) {
    JsonParser parser(text);
    struct DisposeOnExit {
        JsonParser& p;
        ~DisposeOnExit() { p.Dispose(); }
    } guard{parser};
    JsonValue value = parser.ParseValue();
    // Set only after parsing returns, so a FormatError leaves the caller's variable as it was.
    badNumbers = parser.BadNumbers();
    return value;
}

Text JsonText::Serialize(const JsonValue& value) {
    JsonSerializer serializer;
    serializer.WriteValue(value);
    return serializer.Result();
}

} // namespace zz::game
