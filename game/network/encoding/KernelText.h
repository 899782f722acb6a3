#pragma once
// Texts of the game are UTF-16, as the managed runtime holds them. Where an
// operation accepts null, it takes a NullableText (nullptr is null).
#include <cstdint>
#include <string>
#include <string_view>

namespace zz::game {

using Text = std::u16string;
using TextView = std::u16string_view;
using NullableText = const std::u16string*;

// ASCII-only widening for literals and numbers formatted by the kernels.
inline Text WidenAscii(std::string_view s) {
    Text t;
    t.reserve(s.size());
    for (char c : s) t.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return t;
}

// Hashing that finds a Text key from a TextView without a copy.
struct TextHash {
    using is_transparent = void;
    size_t operator()(TextView t) const noexcept { return std::hash<TextView>{}(t); }
};

inline void AppendDecimal(Text& out, int64_t value) {
    uint64_t u = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char16_t digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (value < 0) out.push_back(u'-');
    while (n > 0) out.push_back(digits[--n]);
}

inline Text DecimalText(int64_t value) {
    Text t;
    AppendDecimal(t, value);
    return t;
}

} // namespace zz::game
