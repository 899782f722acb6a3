/*
 * Compares JSON values, turns them into text and keeps the entries of JSON objects. An object's
 * entries live in a vector in insertion order, and lookups and changes alike locate a key through
 * IndexOf, which either scans that vector or asks a hash index from key to position. The index is
 * either empty or covers every entry, and Set and Remove keep it so.
 */
#include "game/data/JsonValue.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "game/network/encoding/KernelErrors.h"

namespace zz::game {

// The kind is the position of the variant's active alternative, so JsonKind's enumerators must
// stay in the same order as the types of v_.
JsonKind JsonValue::Kind() const { return static_cast<JsonKind>(v_.index()); }

bool JsonValue::operator==(const JsonValue& o) const {
    // Numbers are not converted between kinds: Int32 1 differs from Int64 1. Past this check each
    // getter fits both sides.
    if (Kind() != o.Kind()) return false;
    switch (Kind()) {
    case JsonKind::Null: return true;
    case JsonKind::Boolean: return AsBoolean() == o.AsBoolean();
    case JsonKind::Int32: return AsInt32() == o.AsInt32();
    case JsonKind::Int64: return AsInt64() == o.AsInt64();
    // Plain == is false for NaN against NaN; the extra test lets a value holding NaN equal its own
    // copy.
    case JsonKind::Float: return AsFloat() == o.AsFloat() || (std::isnan(AsFloat()) && std::isnan(o.AsFloat()));
    case JsonKind::Double: return AsDouble() == o.AsDouble() || (std::isnan(AsDouble()) && std::isnan(o.AsDouble()));
    case JsonKind::String: return AsString() == o.AsString();
    case JsonKind::Array: {
        const auto& a = AsArray()->Items();
        const auto& b = o.AsArray()->Items();
        return a == b;
    }
    case JsonKind::Object: {
        // Entries are compared position by position, so the same pairs added in another order make
        // unequal objects.
        const auto& a = AsObject()->Entries();
        const auto& b = o.AsObject()->Entries();
        return a == b;
    }
    }
    return false;
}

namespace {
void CheckKey(const JsonKey& key) {
    if (key.isNull) throw ArgumentNullError("key");
}
} // namespace

// Small objects (most of a server answer) are scanned; an index is built
// once an object grows past kIndexFrom entries.
constexpr size_t kIndexFrom = 8;

size_t JsonObject::IndexOf(TextView key) const {
    // An empty index means at most kIndexFrom entries, not an empty object.
    if (index_.empty()) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].first == key) return i;
        return SIZE_MAX;
    }
    auto it = index_.find(key);
    return it == index_.end() ? SIZE_MAX : it->second;
}

void JsonObject::Reindex() {
    // Cleared first because emplace does not overwrite, so old positions would otherwise survive.
    index_.clear();
    if (entries_.size() <= kIndexFrom) return;
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
}

// The pointer leads into entries_, so a later appending Set or a Remove can invalidate it.
const JsonValue* JsonObject::Find(JsonKey key) const {
    CheckKey(key);
    size_t i = IndexOf(key.text);
    return i == SIZE_MAX ? nullptr : &entries_[i].second;
}

void JsonObject::Set(JsonKey key, JsonValue v) {
    CheckKey(key);
    size_t i = IndexOf(key.text);
    if (i != SIZE_MAX) {
        entries_[i].second = std::move(v);
        return;
    }
    entries_.emplace_back(Text(key.text), std::move(v));
    // The eighth entry leaves the index empty, the ninth builds it over all nine, and the tenth is
    // added alone with position 9.
    if (!index_.empty()) index_.emplace(entries_.back().first, entries_.size() - 1);
    else if (entries_.size() > kIndexFrom) Reindex();
}

void JsonObject::Add(JsonKey key, JsonValue v) {
    CheckKey(key);
    // Tested here because Set would silently replace the value.
    if (IndexOf(key.text) != SIZE_MAX) throw DuplicateKeyError("An item with the same key has already been added.");
    Set(key, std::move(v));
}

bool JsonObject::Remove(JsonKey key) {
    CheckKey(key);
    size_t i = IndexOf(key.text);
    if (i == SIZE_MAX) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    // Erasing shifts the later entries down by one, so their indexed positions are stale. Going
    // from nine entries to eight also returns to scanning.
    Reindex();
    return true;
}

namespace {
template <class F>
Text FloatingText(F v) {
    if (std::isnan(v)) return u"NaN";
    if (std::isinf(v)) return v > 0 ? u"Infinity" : u"-Infinity";
    char buf[64];
    // Converting in the type F itself keeps the text short: 0.1f gives 0.1, not the longer digits
    // of its double.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // The runtime's exponent form: "E+XX"/"E-XX".
    size_t e = s.find('e');
    // For 1e+20 the mantissa is 1, the sign + and the exponent 20, giving 1E+20.
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e), exp = s.substr(e + 1);
        char sign = '+';
        if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) {
            sign = exp[0];
            exp = exp.substr(1);
        }
        while (exp.size() < 2) exp = "0" + exp;
        s = mant + "E" + sign + exp;
    }
    return WidenAscii(s);
}
} // namespace

Text FloatText(float v) { return FloatingText(v); }
Text DoubleText(double v) { return FloatingText(v); }

Text JsonValueText(const JsonValue& v) {
    switch (v.Kind()) {
    case JsonKind::Null: return Text();
    case JsonKind::Boolean: return v.AsBoolean() ? u"True" : u"False";
    case JsonKind::Int32: return DecimalText(v.AsInt32());
    case JsonKind::Int64: return DecimalText(v.AsInt64());
    case JsonKind::Float: return FloatText(v.AsFloat());
    case JsonKind::Double: return DoubleText(v.AsDouble());
    case JsonKind::String: return v.AsString();
    case JsonKind::Array: return u"JsonArray";
    case JsonKind::Object: return u"JsonObject";
    }
    return Text();
}

// The result is owned by the stored value, not by the caller. Accepting a null object lets lookups
// be nested without checks between them.
const JsonObject* ObjectOrNull(const JsonObject* o, JsonKey key) {
    if (o == nullptr) return nullptr;
    const JsonValue* v = o->Find(key);
    return v != nullptr && v->Kind() == JsonKind::Object ? v->AsObject().get() : nullptr;
}

const JsonArray* ArrayOrNull(const JsonObject* o, JsonKey key) {
    if (o == nullptr) return nullptr;
    const JsonValue* v = o->Find(key);
    return v != nullptr && v->Kind() == JsonKind::Array ? v->AsArray().get() : nullptr;
}

} // namespace zz::game
