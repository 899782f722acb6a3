#pragma once
// The game's JSON text codec: web API answers into JsonValue trees and
// request values back into text. Numbers without a '.' read as Int64, with
// one as Double. Lenient where servers are sloppy: empty slots between
// commas are skipped, unknown bare words read as null, an unterminated
// string ends at the text's end. A structure cut short, a colon where an
// array element belongs, or nesting deeper than kMaxDepth makes the whole
// document null; a malformed \u escape raises the format error.
#include <cstdint>
#include <type_traits>

#include "game/data/JsonValue.h"

namespace zz::game {

enum class JsonToken : int32_t {
    None = 0,
    ObjectOpen = 1,
    ObjectClose = 2,
    ArrayOpen = 3,
    ArrayClose = 4,
    Colon = 5,
    Comma = 6,
    String = 7,
    Number = 8,
    True = 9,
    False = 10,
    Null = 11,
};

// Characters of a text with a read position; -1 at the end.
class TextCursor {
public:
    explicit TextCursor(TextView text) : text_(text), length_(static_cast<int32_t>(text.size())) {}
    int32_t Peek() const { return position_ < length_ ? text_[static_cast<size_t>(position_)] : -1; }
    int32_t Read() { return position_ < length_ ? text_[static_cast<size_t>(position_++)] : -1; }
    int32_t Position() const { return position_; }
    // The text from the position on, and a step over part of it.
    TextView Remaining() const { return text_.substr(static_cast<size_t>(position_)); }
    void Skip(size_t count) { position_ += static_cast<int32_t>(count); }
    void Dispose() {}

private:
    TextView text_;
    int32_t position_ = 0;
    int32_t length_;
};

class JsonParser {
public:
    static constexpr int32_t kMaxDepth = 512;

    explicit JsonParser(TextView text) : cursor_(text), cursorRef_(&cursor_) {}
    // JsonText::Deserialize under its other name.
    static JsonValue Parse(TextView text);
    // The same, counting the numbers that could not be read (0 stands in for
    // each): a caller that must not take 0 for a real value refuses them.
    static JsonValue Parse(TextView text, int32_t& badNumbers);
    JsonParser(const JsonParser&) = delete;
    JsonParser& operator=(const JsonParser&) = delete;

    JsonValue ParseValue();
    JsonToken TakeToken();
    // The document was abandoned (a colon in an array, too deep).
    bool Failed() const { return failed_; }
    // Number words out of range or of no number form, read as 0 so far.
    int32_t BadNumbers() const { return badNumbers_; }
    void Dispose() { cursorRef_ = nullptr; }

    static bool IsSpace(char16_t c);
    static bool IsDelimiter(char16_t c);

private:
    JsonValue ParseToken(JsonToken token);
    JsonValue ParseObject();
    JsonValue ParseArray();
    // Null only for a missing opening quote (a key that is not a string).
    std::shared_ptr<const Text> ParseString();
    JsonValue ParseNumber();
    char16_t PeekCharacter() const { return static_cast<char16_t>(Cursor().Peek()); }
    char16_t TakeCharacter() { return static_cast<char16_t>(Cursor().Read()); }
    bool AtEnd() const { return Cursor().Peek() < 0; }
    void SkipSpace();
    Text TakeWord();
    TextCursor& Cursor() const;

    TextCursor cursor_;
    TextCursor* cursorRef_;
    int32_t depth_ = 0;
    int32_t badNumbers_ = 0;
    bool failed_ = false;
};

class JsonSerializer {
public:
    void WriteValue(const JsonValue& value);
    void WriteString(TextView text);
    // The integer types, as plain decimal text.
    template <class T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, bool>) && (!std::is_same_v<T, char16_t>)
    void WriteOther(T value) {
        if constexpr (std::is_signed_v<T>) AppendDecimal(builder_, static_cast<int64_t>(value));
        else AppendUnsigned(static_cast<uint64_t>(value));
    }
    // Round-trip texts in the C locale, always with a '.' so they read back as
    // floating point; a non-finite value has no JSON form and writes null.
    void WriteOther(float value);
    void WriteOther(double value);
    const Text& Result() const { return builder_; }

private:
    void WriteArray(const JsonArray& array);
    void WriteObject(const JsonObject& object);
    void AppendUnsigned(uint64_t value);
    void WriteReal(Text text, bool finite);
    Text builder_;
};

class JsonText {
public:
    // Null text gives null; the format error of a bad \u escape passes on
    // after the parser is disposed.
    static JsonValue Deserialize(NullableText text);
    static JsonValue Deserialize(TextView text);
    static Text Serialize(const JsonValue& value);
};

// The codec's entries under the names the network layer knows them by.
struct JsonWriter {
    static Text Write(const JsonValue& value) { return JsonText::Serialize(value); }
};

} // namespace zz::game
