#pragma once
// A small self-contained JSON reader and writer over generic values (objects
// in key order, arrays, texts, Int64 for numbers without a decimal point,
// Double for numbers with one, Booleans, null for no value). The reader is
// lenient: commas between members are optional, a repeated key keeps the
// last value, a structural fault (a bare word, a missing colon or value, a
// colon among array elements) gives no value instead of an error. It raises
// the parse error (FormatError) when the input ends where the next character
// is needed (an empty text, a text cut inside an object or array, a cut or
// non-hexadecimal \u escape) and when values nest deeper than 256 levels.
// The writer escapes every code unit outside 32..126 as \u with lowercase
// digits; nesting deeper than 256 raises the not-supported error. Numbers
// use the invariant culture.
#include "game/data/JsonValue.h"

namespace zz::game {

class CompactJson {
public:
    static constexpr int32_t kMaxDepth = 256;

    // No text gives no value (null).
    static JsonValue Deserialize(NullableText text);
    static JsonValue Deserialize(TextView text) {
        Text t(text);
        return Deserialize(&t);
    }
    static Text Serialize(const JsonValue& value);

    // Token codes of the scanner.
    enum Token { None = 0, ObjectOpen = 1, ObjectClose = 2, ArrayOpen = 3, ArrayClose = 4, Colon = 5, Comma = 6,
                 String = 7, Number = 8, True = 9, False = 10, Null = 11 };

    class Parser;
    class Serializer;
};

} // namespace zz::game
