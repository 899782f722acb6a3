#pragma once
// The keyed byte-wise transform the data-table files are stored in. Not a
// cipher: out[i] = (d[i] ^ k[i mod n]) + n when scrambling, the inverse when
// unscrambling (n = key length, bytes modulo 256). Stateless, any thread.
#include <cstdint>
#include <span>
#include <vector>

namespace zz::game {

class ByteScrambler {
public:
    // An empty key raises the argument error (the index would be reduced
    // modulo 0).
    static std::vector<uint8_t> Scramble(std::span<const uint8_t> data, std::span<const uint8_t> key);
    static std::vector<uint8_t> Unscramble(std::span<const uint8_t> data, std::span<const uint8_t> key);
};

} // namespace zz::game
