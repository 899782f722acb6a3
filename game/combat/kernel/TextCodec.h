#pragma once
// Class-wide text transformations. The encoder and the rotation reuse one
// shared builder: main thread only.
//
// Alphabet A and alphabet B are 64 digits plus the padding character at
// position 64; B's padding is '=' and the one-byte padding text is "==", so
// DecodeB reads back everything B encodes. Texts are turned into bytes as
// UTF-8 (lone surrogates become U+FFFD).
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "game/network/encoding/KernelText.h"

namespace zz::game {

class TextCodec {
public:
    static constexpr char16_t kAlphabetA[66] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/=";
    static constexpr char16_t kAlphabetB[66] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_=";
    static constexpr char16_t kPadding[3] = u"==";
    static constexpr char16_t kEscapePrefix = u'%';
    static constexpr int kBuilderCapacity = 2688;

    static Text EncodeBytes(std::span<const uint8_t> bytes, bool useA);
    static Text EncodeTextA(TextView text);
    static Text EncodeTextB(TextView text);
    static std::vector<uint8_t> DecodeB(TextView text);
    static int32_t IndexInB(char16_t character);
    // In place; an empty key leaves the bytes as they are.
    static void MaskWithKey(std::span<uint8_t> bytes, std::span<const uint8_t> key);
    static Text Rotate13(TextView text);
    // ASCII letters and digits stay; every other unit becomes '%' and its
    // code as four upper-case hex digits.
    static Text Escape(TextView text);
    // `count` values from draw(count), each in [0, count), in the escape's
    // number format. A draw outside the range raises the invalid-operation
    // error.
    static Text RandomDigits(int32_t count, const std::function<int32_t(int32_t)>& draw);

    static std::vector<uint8_t> Utf8Bytes(TextView text);
};

} // namespace zz::game
