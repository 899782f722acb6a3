/*
 * Applies and reverses a repeating-key byte transform, with both directions walking the key in
 * step from index 0, so data has to be unscrambled from its first byte.
 */
#include "game/network/ByteScrambler.h"

#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {
void CheckKey(std::span<const uint8_t> key) {
    if (key.empty()) throw ArgumentError("byte scrambler: the key is empty");
}
} // namespace

std::vector<uint8_t> ByteScrambler::Scramble(std::span<const uint8_t> data, std::span<const uint8_t> key) {
    CheckKey(key);
    const size_t n = key.size();
    // Truncated to a byte: a 300-byte key adds 44.
    const uint8_t add = static_cast<uint8_t>(n);
    std::vector<uint8_t> out(data.size());
    for (size_t i = 0, k = 0; i < data.size(); ++i, k = (k + 1 == n ? 0 : k + 1))
        out[i] = static_cast<uint8_t>((data[i] ^ key[k]) + add);
    return out;
}

std::vector<uint8_t> ByteScrambler::Unscramble(std::span<const uint8_t> data, std::span<const uint8_t> key) {
    CheckKey(key);
    const size_t n = key.size();
    const uint8_t add = static_cast<uint8_t>(n);
    std::vector<uint8_t> out(data.size());
    // With key {1, 2}, 0x10 scrambles to (0x10 ^ 1) + 2 = 0x13; here 0x13 - 2 = 0x11, then ^ 1
    // gives 0x10.
    for (size_t i = 0, k = 0; i < data.size(); ++i, k = (k + 1 == n ? 0 : k + 1))
        out[i] = static_cast<uint8_t>(static_cast<uint8_t>(data[i] - add) ^ key[k]);
    return out;
}

} // namespace zz::game
