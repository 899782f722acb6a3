#include "game/data/TextValueConverter.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "engine-api/Color.h"
#include "engine-api/Vector3.h"
#include "game/data/JsonDict.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {

[[noreturn]] void BadText() { throw FormatError("Input string was not in a correct format."); }

bool IsSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13) || c == 0xA0; }

TextView Trim(TextView t) {
    while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
    return t;
}

// A decimal integer with optional white space and sign, range-checked.
template <class T>
void ParseInteger(TextView text, void* out) {
    TextView t = Trim(text);
    bool negative = false;
    if (!t.empty() && (t[0] == u'+' || t[0] == u'-')) {
        negative = t[0] == u'-';
        t.remove_prefix(1);
    }
    if (t.empty()) BadText();
    unsigned __int128 magnitude = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9') BadText();
        magnitude = magnitude * 10 + static_cast<unsigned>(c - u'0');
        if (magnitude > (static_cast<unsigned __int128>(1) << 64)) throw OverflowError("Value was either too large or too small.");
    }
    __int128 value = negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    if (value < static_cast<__int128>(std::numeric_limits<T>::min()) || value > static_cast<__int128>(std::numeric_limits<T>::max()))
        throw OverflowError("Value was either too large or too small.");
    *static_cast<T*>(out) = static_cast<T>(value);
}

double ParseFloating(TextView text) {
    TextView t = Trim(text);
    if (t == u"NaN") return std::numeric_limits<double>::quiet_NaN();
    if (t == u"Infinity" || t == u"\u221E") return std::numeric_limits<double>::infinity();
    if (t == u"-Infinity" || t == u"-\u221E") return -std::numeric_limits<double>::infinity();
    double d = 0;
    if (!ParseFloatText(t, d)) BadText();
    return d;
}

bool EqualsIgnoreCase(TextView a, TextView b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? a[i] + 32 : a[i];
        char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? b[i] + 32 : b[i];
        if (x != y) return false;
    }
    return true;
}

void ParseBool(TextView text, void* out) {
    TextView t = Trim(text);
    if (EqualsIgnoreCase(t, u"True")) *static_cast<bool*>(out) = true;
    else if (EqualsIgnoreCase(t, u"False")) *static_cast<bool*>(out) = false;
    else BadText();
}

void ParseVector3(TextView text, void* out) {
    ZazavEngine::Vector3 v{0.0f, 0.0f, 0.0f};
    std::vector<TextView> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == u'|') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    if (parts.size() == 3) {
        v.x = static_cast<float>(ParseFloating(parts[0]));
        v.y = static_cast<float>(ParseFloating(parts[1]));
        v.z = static_cast<float>(ParseFloating(parts[2]));
    }
    *static_cast<ZazavEngine::Vector3*>(out) = v;
}

void ParseColor(TextView text, void* out) {
    uint32_t packed = 0;
    ParseInteger<uint32_t>(text, &packed);
    ZazavEngine::Color32 c{static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                           static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)};
    *static_cast<ZazavEngine::Color*>(out) = ZazavEngine::Color32::ToColor(c);
}

std::unordered_map<std::type_index, TextValueConverter::Converter>& Table() {
    static std::unordered_map<std::type_index, TextValueConverter::Converter> table = [] {
        std::unordered_map<std::type_index, TextValueConverter::Converter> t;
        t.emplace(typeid(Text), [](TextView text, void* out) { *static_cast<Text*>(out) = Text(text); });
        t.emplace(typeid(bool), &ParseBool);
        t.emplace(typeid(int16_t), &ParseInteger<int16_t>);
        t.emplace(typeid(uint16_t), &ParseInteger<uint16_t>);
        t.emplace(typeid(int32_t), &ParseInteger<int32_t>);
        t.emplace(typeid(uint32_t), &ParseInteger<uint32_t>);
        t.emplace(typeid(int64_t), &ParseInteger<int64_t>);
        t.emplace(typeid(uint64_t), &ParseInteger<uint64_t>);
        t.emplace(typeid(float), [](TextView text, void* out) { *static_cast<float*>(out) = static_cast<float>(ParseFloating(text)); });
        t.emplace(typeid(double), [](TextView text, void* out) { *static_cast<double*>(out) = ParseFloating(text); });
        t.emplace(typeid(ZazavEngine::Vector3), &ParseVector3);
        t.emplace(typeid(ZazavEngine::Color), &ParseColor);
        return t;
    }();
    return table;
}

} // namespace

void TextValueConverter::Register(std::type_index type, Converter converter) { Table()[type] = converter; }

TextValueConverter::Converter TextValueConverter::Find(std::type_index type) {
    auto& t = Table();
    auto it = t.find(type);
    return it == t.end() ? nullptr : it->second;
}

} // namespace zz::game
