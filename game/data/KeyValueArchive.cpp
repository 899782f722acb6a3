#include "game/data/KeyValueArchive.h"

#include <cmath>
#include <cstdio>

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

Text KeyValueArchive::VectorText(const ZazavEngine::Vector3& v) {
    // The engine's "(x, y, z)" at one decimal, brackets dropped, commas to
    // "|", the spaces removed.
    auto component = [](float f) -> Text {
        double t = std::round(static_cast<double>(f) * 10.0);
        if (t == 0) return u"0.0";
        long long whole = static_cast<long long>(std::fabs(t));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%lld.%lld", t < 0 ? "-" : "", whole / 10, whole % 10);
        return WidenAscii(buf);
    };
    return component(v.x) + u"|" + component(v.y) + u"|" + component(v.z);
}

Text KeyValueArchive::ColorText(const ZazavEngine::Color& c) {
    ZazavEngine::Color32 b = ZazavEngine::Color32::FromColor(c);
    uint32_t packed = static_cast<uint32_t>(b.r) << 24 | static_cast<uint32_t>(b.g) << 16 | static_cast<uint32_t>(b.b) << 8 | b.a;
    return DecimalText(static_cast<int64_t>(packed));
}

Text KeyValueArchive::FloatValueText(float v) { return FloatText(v); }
Text KeyValueArchive::DoubleValueText(double v) { return DoubleText(v); }

} // namespace zz::game
