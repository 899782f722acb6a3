#include "game/data/JsonValue.h"

#include <charconv>
#include <cmath>

#include "game/network/encoding/KernelErrors.h"

namespace zz::game {

JsonKind JsonValue::Kind() const { return static_cast<JsonKind>(v_.index()); }

bool JsonValue::operator==(const JsonValue& o) const {
    if (Kind() != o.Kind()) return false;
    switch (Kind()) {
    case JsonKind::Null: return true;
    case JsonKind::Boolean: return AsBoolean() == o.AsBoolean();
    case JsonKind::Int32: return AsInt32() == o.AsInt32();
    case JsonKind::Int64: return AsInt64() == o.AsInt64();
    case JsonKind::Float: return AsFloat() == o.AsFloat() || (std::isnan(AsFloat()) && std::isnan(o.AsFloat()));
    case JsonKind::Double: return AsDouble() == o.AsDouble() || (std::isnan(AsDouble()) && std::isnan(o.AsDouble()));
    case JsonKind::String: return AsString() == o.AsString();
    case JsonKind::Array: {
        const auto& a = AsArray()->Items();
        const auto& b = o.AsArray()->Items();
        return a == b;
    }
    case JsonKind::Object: {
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

const JsonValue* JsonObject::Find(JsonKey key) const {
    CheckKey(key);
    auto it = index_.find(Text(key.text));
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

void JsonObject::Set(JsonKey key, JsonValue v) {
    CheckKey(key);
    Text k(key.text);
    auto it = index_.find(k);
    if (it != index_.end()) {
        entries_[it->second].second = std::move(v);
        return;
    }
    index_.emplace(k, entries_.size());
    entries_.emplace_back(std::move(k), std::move(v));
}

void JsonObject::Add(JsonKey key, JsonValue v) {
    CheckKey(key);
    if (index_.count(Text(key.text))) throw DuplicateKeyError("An item with the same key has already been added.");
    Set(key, std::move(v));
}

bool JsonObject::Remove(JsonKey key) {
    CheckKey(key);
    auto it = index_.find(Text(key.text));
    if (it == index_.end()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    return true;
}

namespace {
template <class F>
Text FloatingText(F v) {
    if (std::isnan(v)) return u"NaN";
    if (std::isinf(v)) return v > 0 ? u"Infinity" : u"-Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // The runtime's exponent form: "E+XX"/"E-XX".
    size_t e = s.find('e');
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

} // namespace zz::game
