#include "game/combat/kernel/TextCodec.h"

#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {

Text& SharedBuilder() {
    static Text builder = [] {
        Text t;
        t.reserve(TextCodec::kBuilderCapacity);
        return t;
    }();
    return builder;
}

// At least four upper-case hex digits, more when the value needs them.
void AppendHex4(Text& out, uint32_t code) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    char16_t buffer[8];
    int n = 0;
    do {
        buffer[n++] = kHex[code % 16];
        code /= 16;
    } while (code != 0);
    while (n < 4) buffer[n++] = u'0';
    while (n > 0) out.push_back(buffer[--n]);
}

bool IsAsciiLetterOrDigit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

Text TextCodec::EncodeBytes(std::span<const uint8_t> bytes, bool useA) {
    const char16_t* x = useA ? kAlphabetA : kAlphabetB;
    Text& b = SharedBuilder();
    b.clear();
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        b.push_back(x[b0 >> 2]);
        b.push_back(x[((b0 << 4) & 0x3F) | (b1 >> 4)]);
        b.push_back(x[((b1 << 2) & 0x3F) | (b2 >> 6)]);
        b.push_back(x[b2 & 0x3F]);
    }
    size_t left = bytes.size() - i;
    if (left == 2) {
        uint32_t b0 = bytes[i], b1 = bytes[i + 1];
        b.push_back(x[b0 >> 2]);
        b.push_back(x[((b0 << 4) & 0x3F) | (b1 >> 4)]);
        b.push_back(x[(b1 & 0xF) << 2]);
        b.push_back(u'=');
    } else if (left == 1) {
        uint32_t b0 = bytes[i];
        b.push_back(x[b0 >> 2]);
        b.push_back(x[(b0 & 3) << 4]);
        b.append(kPadding);
    }
    return b;
}

std::vector<uint8_t> TextCodec::Utf8Bytes(TextView text) {
    std::vector<uint8_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<uint8_t>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
            out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
            out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<uint8_t>(0xF0 | (c >> 18)));
            out.push_back(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

Text TextCodec::EncodeTextA(TextView text) { return EncodeBytes(Utf8Bytes(text), true); }
Text TextCodec::EncodeTextB(TextView text) { return EncodeBytes(Utf8Bytes(text), false); }

int32_t TextCodec::IndexInB(char16_t character) {
    for (int32_t i = 0; i < 65; ++i)
        if (kAlphabetB[i] == character) return i;
    return 0;
}

std::vector<uint8_t> TextCodec::DecodeB(TextView text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    int32_t s[4] = {0, 0, 0, 0};
    for (size_t g = 0; g < text.size(); g += 4) {
        for (size_t k = 0; k < 4 && g + k < text.size(); ++k) s[k] = IndexInB(text[g + k]);
        uint8_t candidate[3] = {
            static_cast<uint8_t>((s[0] << 2) | ((s[1] >> 4) & 3)),
            static_cast<uint8_t>(((s[2] >> 2) & 0xF) | (s[1] << 4)),
            static_cast<uint8_t>(s[3] + (s[2] << 6)),
        };
        for (int i = 0; i < 3; ++i) {
            if (s[i + 1] == 64) break;
            out.push_back(candidate[i]);
        }
    }
    return out;
}

void TextCodec::MaskWithKey(std::span<uint8_t> bytes, std::span<const uint8_t> key) {
    if (key.empty()) return;
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= key[i % key.size()];
}

Text TextCodec::Rotate13(TextView text) {
    Text& b = SharedBuilder();
    b.clear();
    for (char16_t c : text) {
        if (c >= u'a' && c <= u'z')
            b.push_back(static_cast<char16_t>((c - 84) % 26 + 97));
        else if (c >= u'A' && c <= u'Z')
            b.push_back(static_cast<char16_t>((c - 52) % 26 + 65));
        else
            b.push_back(c);
    }
    return b;
}

Text TextCodec::Escape(TextView text) {
    Text out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (IsAsciiLetterOrDigit(c)) {
            out.push_back(c);
        } else {
            out.push_back(kEscapePrefix);
            AppendHex4(out, c);
        }
    }
    return out;
}

Text TextCodec::RandomDigits(int32_t count, const std::function<int32_t(int32_t)>& draw) {
    Text out;
    for (int32_t i = 0; i < count; ++i) {
        int32_t v = draw(count);
        if (v < 0 || v >= count) throw InvalidOperationError("RandomDigits: draw outside [0, count)");
        AppendHex4(out, static_cast<uint32_t>(v));
    }
    return out;
}

} // namespace zz::game
