#include "game/data/KeyValueArchive.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/data/JsonValue.h"

namespace zz::game {

const Text* KeyValueArchive::TryGetRaw(TextView key) const {
    auto it = entries_.find(Text(key));
    return it == entries_.end() ? nullptr : &it->second;
}

const Text* KeyValueArchive::TryGetRaw(const char16_t* key) const {
    if (!key) throw ArgumentNullError("key");
    return TryGetRaw(TextView(key));
}

void KeyValueArchive::Parse(NullableText text) {
    reading_ = true;
    entries_.clear();
    if (!text) return;
    const Text& t = *text;
    size_t start = 0;
    for (size_t i = 0; i <= t.size(); ++i) {
        if (i != t.size() && t[i] != splitSet_[0]) continue;
        TextView piece(t.data() + start, i - start);
        start = i + 1;
        size_t colon = piece.find(keySeparator_);
        if (colon == TextView::npos) continue;
        Text key(piece.substr(0, colon));
        if (entries_.count(key)) throw DuplicateKeyError("An item with the same key has already been added.");
        entries_.emplace(std::move(key), Text(piece.substr(colon + 1)));
    }
}

void KeyValueArchive::AppendEntry(TextView key, NullableText value) {
    if (!text_.empty()) text_.push_back(entrySeparator_);
    text_.append(key);
    text_.push_back(keySeparator_);
    if (value) text_.append(*value);
}

namespace {
// The engine's "F1" text of a float component: the float taken at its 7
// significant digits first, then rounded half away from zero to one
// decimal; a result of zero has no sign.
Text OneDecimalComponent(float f) {
    if (std::isnan(f)) return u"NaN";
    if (std::isinf(f)) return f > 0 ? u"Infinity" : u"-Infinity";
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.6e", std::fabs(static_cast<double>(f)));
    // "d.dddddde+XX" -> seven digits and the decimal exponent of the first.
    std::string mantissa;
    for (const char* c = digits; *c && *c != 'e'; ++c)
        if (*c != '.') mantissa += *c;
    int exponent = std::atoi(std::strchr(digits, 'e') + 1);
    // The value is 0.mantissa * 10^(exponent + 1); keep the digits up to the
    // first decimal.
    int keep = exponent + 2;
    long long tenths = 0;
    if (keep >= 0) {
        for (int i = 0; i < keep; ++i) tenths = tenths * 10 + (i < static_cast<int>(mantissa.size()) ? mantissa[i] - '0' : 0);
        if (keep < static_cast<int>(mantissa.size()) && mantissa[keep] >= '5') ++tenths;
    }
    if (tenths == 0) return u"0.0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%lld.%lld", f < 0 ? "-" : "", tenths / 10, tenths % 10);
    return WidenAscii(buf);
}
} // namespace

Text KeyValueArchive::VectorText(const ZazavEngine::Vector3& v) {
    // The engine's "(x, y, z)", brackets dropped, commas to "|", the blanks
    // removed.
    return OneDecimalComponent(v.x) + u"|" + OneDecimalComponent(v.y) + u"|" + OneDecimalComponent(v.z);
}

Text KeyValueArchive::ColorText(const ZazavEngine::Color& c) {
    ZazavEngine::Color32 b = ZazavEngine::Color32::FromColor(c);
    uint32_t packed = static_cast<uint32_t>(b.r) << 24 | static_cast<uint32_t>(b.g) << 16 | static_cast<uint32_t>(b.b) << 8 | b.a;
    return DecimalText(static_cast<int64_t>(packed));
}

Text KeyValueArchive::FloatValueText(float v) {
    // The general form: 7 significant digits, no trailing zeros, an exponent
    // of at least two digits outside [1e-4, 1e7).
    if (std::isnan(v)) return u"NaN";
    if (std::isinf(v)) return v > 0 ? u"Infinity" : u"-Infinity";
    if (v == 0) return u"0";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
    return WidenAscii(buf);
}
Text KeyValueArchive::DoubleValueText(double v) { return DoubleText(v); }

} // namespace zz::game
