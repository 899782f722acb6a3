/*
 * Reads typed values out of parsed JSON trees and holds the number parsers those reads use. Keyed
 * getters go through Lookup, which folds a missing object and a missing key into one null result
 * that yields the caller's default or a shared empty container. A value that is present is then
 * judged by its kind: the container and string getters fall back quietly on a mismatch, while the
 * number and boolean getters throw for kinds they do not accept. The loose integer and float
 * getters also accept text, through ParseInt32Text and ParseFloatText.
 */
#include "game/data/JsonDict.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"

namespace zz::game {
namespace {

// A null result means that nothing is stored. A stored JSON null is different: it comes back as a
// value of kind Null, which the number getters reject.
const JsonValue* Lookup(const JsonObject* object, JsonKey key) { return object ? object->Find(key) : nullptr; }

// Both helpers are marked noreturn because callers rely on it: the switch in GetFloat has no break
// or return after them.
[[noreturn]] void InvalidCast() { throw InvalidCastError("Specified cast is not valid."); }
[[noreturn]] void NullValue() { throw NullReferenceError("Object reference not set to an instance of an object"); }

// Keeps the low 32 bits without a range check: 4294967297 becomes 1, and 2147483648 becomes
// -2147483648.
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Null is tested first so that it raises its own error instead of the cast error. An Int32 value
// is refused as well.
int64_t AsInt64OrThrow(const JsonValue& v) {
    if (v.Kind() == JsonKind::Null) NullValue();
    if (v.Kind() != JsonKind::Int64) InvalidCast();
    return v.AsInt64();
}

// Space, the control characters from tab to carriage return (9 to 13), and the no-break space.
bool IsSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13) || c == 0xA0; }

} // namespace

// Returns false for empty text, a lone sign, inner spaces or a value outside 32 bits, and leaves
// `out` untouched then.
bool ParseInt32Text(TextView text, int32_t& out) {
    size_t i = 0, n = text.size();
    while (i < n && IsSpace(text[i])) ++i;
    while (n > i && IsSpace(text[n - 1])) --n;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i >= n) return false;
    int64_t value = 0;
    for (; i < n; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        value = value * 10 + (text[i] - u'0');
        // Stopping as soon as the magnitude passes 2147483648 keeps the 64-bit sum from
        // overflowing on long digit strings. That exact magnitude must pass here, because it is
        // valid with a minus sign; the range test below refuses it without one.
        if (value > 2147483648LL) return false;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Narrows the window [i, n) from both ends as it removes spaces, currency signs, parentheses and a
// sign, then copies the number into plain ASCII for strtod. `out` is written only on success.
bool ParseFloatText(TextView text, double& out) {
    size_t i = 0, n = text.size();
    auto trim = [&] {
        while (i < n && IsSpace(text[i])) ++i;
        while (n > i && IsSpace(text[n - 1])) --n;
    };
    trim();
    bool negative = false, signSeen = false, parens = false;
    // Drops at most one currency sign from each end per call. It runs again after each removed
    // sign or parenthesis, as the symbol may stand on either side of those.
    auto currency = [&] {
        if (i < n && text[i] == 0x00A4) ++i, trim();
        if (n > i && text[n - 1] == 0x00A4) --n, trim();
    };
    currency();
    // Parentheses mean negative: (5) reads as -5. They rule out a sign, so (-5) fails in the digit
    // loop. The length test keeps a single character from serving as both ends.
    if (i < n && text[i] == u'(' && n - i >= 2 && text[n - 1] == u')') {
        parens = negative = true;
        ++i, --n;
        trim();
        currency();
    }
    if (!parens && i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i++] == u'-';
        signSeen = true;
        trim();
        currency();
    }
    // A trailing sign counts only when there was no leading one: 5- gives -5, while +5- keeps its
    // last character and is refused at the end.
    if (!parens && !signSeen && n > i && (text[n - 1] == u'+' || text[n - 1] == u'-')) {
        negative = text[n - 1] == u'-';
        --n;
        trim();
        currency();
    }
    // Digits with group separators, a point, digits, an exponent.
    std::string plain;
    bool digits = false, point = false;
    for (; i < n; ++i) {
        char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            plain.push_back(static_cast<char>(c));
            // Group separators are dropped without checking their spacing, so 1,234.5 and 12,34.5
            // both become 1234.5. One before the first digit or after the point ends the loop and
            // so fails the parse.
            digits = true;
        } else if (c == u',' && !point && digits) {
            continue;
        } else if (c == u'.' && !point) {
            plain.push_back('.');
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    // An exponent needs at least one digit after its optional sign; 5e is refused instead of being
    // read as 5.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        std::string exp = "e";
        size_t j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) exp.push_back(static_cast<char>(text[j++]));
        size_t start = j;
        while (j < n && text[j] >= u'0' && text[j] <= u'9') exp.push_back(static_cast<char>(text[j++]));
        if (j == start) return false;
        plain += exp;
        i = j;
    }
    // Leftover characters mean that the text is not a number as a whole.
    if (i != n) return false;
    // The C locale whatever the process's locale is (a comma-decimal locale
    // would stop strtod at the '.').
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    out = strtod_l(plain.c_str(), nullptr, cLocale);
    // The sign is applied last because plain never contains one; -0 therefore gives negative zero.
    if (negative) out = -out;
    return true;
}

// One list for the whole process, created on first use and never destroyed before exit, so
// returning a reference to it is sound. A change made through it would show up in every later
// fallback.
const JsonArrayRef& JsonDict::EmptyList() {
    static const JsonArrayRef empty = std::make_shared<JsonArray>();
    return empty;
}

const JsonObjectRef& JsonDict::EmptyDict() {
    static const JsonObjectRef empty = std::make_shared<JsonObject>();
    return empty;
}

// A missing key, a stored null and a value of another kind all give the empty object, so a chained
// read on the result ends at its own default.
const JsonObjectRef& JsonDict::GetDict(const JsonObject* object, JsonKey key) {
    const JsonValue* v = Lookup(object, key);
    return v && v->Kind() == JsonKind::Object ? v->AsObject() : EmptyDict();
}

const JsonArrayRef& JsonDict::GetList(const JsonObject* object, JsonKey key) {
    const JsonValue* v = Lookup(object, key);
    return v && v->Kind() == JsonKind::Array ? v->AsArray() : EmptyList();
}

// Numbers and booleans are not turned into text; they give the default, as does a stored null.
Text JsonDict::GetString(const JsonObject* object, JsonKey key, const Text& defaultValue) {
    const JsonValue* v = Lookup(object, key);
    return v && v->Kind() == JsonKind::String ? v->AsString() : defaultValue;
}

// The default covers only a missing object or key. A stored null or another kind throws, and
// larger values are cut to their low 32 bits: 4294967301 gives 5.
int32_t JsonDict::GetInt(const JsonObject* object, JsonKey key, int32_t defaultValue) {
    const JsonValue* v = Lookup(object, key);
    return v ? Low32(AsInt64OrThrow(*v)) : defaultValue;
}

int64_t JsonDict::GetLong(const JsonObject* object, JsonKey key, int64_t defaultValue) {
    const JsonValue* v = Lookup(object, key);
    return v ? AsInt64OrThrow(*v) : defaultValue;
}

bool JsonDict::GetBool(const JsonObject* object, JsonKey key, bool defaultValue) {
    const JsonValue* v = Lookup(object, key);
    if (!v) return defaultValue;
    if (v->Kind() == JsonKind::Null) NullValue();
    if (v->Kind() != JsonKind::Boolean) InvalidCast();
    return v->AsBoolean();
}

// Accepts Int64, Float and String. Text that does not parse gives the default, unlike in GetFloat,
// where it throws; the remaining kinds end in AsInt64OrThrow.
int32_t JsonDict::GetIntLoose(const JsonObject* object, JsonKey key, int32_t defaultValue) {
    const JsonValue* v = Lookup(object, key);
    if (!v) return defaultValue;
    if (v->Kind() == JsonKind::Float) {
        float f = v->AsFloat();
        // Out of range (and NaN) gives the runtime's unspecified value, here INT32_MIN.
        if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN;
        // Truncates towards zero, so -3.7 gives -3. The range test above must come first, since
        // converting an out-of-range float is undefined in C++.
        return static_cast<int32_t>(f);
    }
    if (v->Kind() == JsonKind::String) {
        int32_t parsed = 0;
        return ParseInt32Text(v->AsString(), parsed) ? parsed : defaultValue;
    }
    return Low32(AsInt64OrThrow(*v));
}

float JsonDict::GetFloat(const JsonObject* object, JsonKey key, float defaultValue) {
    const JsonValue* v = Lookup(object, key);
    if (!v) return defaultValue;
    switch (v->Kind()) {
    case JsonKind::Int32: return static_cast<float>(v->AsInt32());
    // Goes through 32 bits before the conversion, so 4294967297 reads as 1.0, in line with GetInt.
    case JsonKind::Int64: return static_cast<float>(Low32(v->AsInt64()));
    case JsonKind::String: {
        double d = 0;
        if (ParseFloatText(v->AsString(), d)) return static_cast<float>(d);
        InvalidCast();
    }
    case JsonKind::Double: return static_cast<float>(v->AsDouble());
    case JsonKind::Null: NullValue();
    default: InvalidCast();
    }
}

// The sign test comes before the cast to size_t, which would turn a negative index into a huge
// one. Out-of-range indexes are treated like missing keys.
const JsonObjectRef& JsonDict::GetDictAt(const JsonArray* array, int32_t index) {
    if (!array || index < 0 || static_cast<size_t>(index) >= array->Count()) return EmptyDict();
    const JsonValue& v = (*array)[static_cast<size_t>(index)];
    return v.Kind() == JsonKind::Object ? v.AsObject() : EmptyDict();
}

const JsonArrayRef& JsonDict::GetListAt(const JsonArray* array, int32_t index) {
    if (!array || index < 0 || static_cast<size_t>(index) >= array->Count()) return EmptyList();
    const JsonValue& v = (*array)[static_cast<size_t>(index)];
    return v.Kind() == JsonKind::Array ? v.AsArray() : EmptyList();
}

// An index outside the array gives 0, but an element that is there must be an Int64, or the read
// throws.
int32_t JsonDict::GetIntAt(const JsonArray* array, int32_t index) {
    if (!array || index < 0 || static_cast<size_t>(index) >= array->Count()) return 0;
    return Low32(AsInt64OrThrow((*array)[static_cast<size_t>(index)]));
}

// Keeps order and length, cutting each element to 32 bits. One element that is null or of another
// kind throws, and no partial list is returned.
std::vector<int32_t> JsonDict::ToIntList(const JsonArray* array) {
    std::vector<int32_t> out;
    if (!array) return out;
    for (size_t i = 0; i < array->Count(); ++i) out.push_back(GetIntAt(array, static_cast<int32_t>(i)));
    return out;
}

void JsonDict::LogDict(TextView label, const JsonObject* object) {
    if (!object) {
        // Says so and stops, because the loop below needs a real object.
        LogKernelWarning(Text(label) + u": no JSON object");
        return;
    }
    LogKernelWarning(Text(label) + u": JSON object");
    for (const auto& [key, value] : object->Entries()) LogKernelWarning(key + u" = " + JsonValueText(value));
}

} // namespace zz::game
