/*
 * Checks a byte scrambler that combines data with a repeating key. Random data and keys show that
 * Scramble and Unscramble undo each other in either order, fixed bytes pin the exact arithmetic,
 * and an empty key must raise ArgumentError.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/network/ByteScrambler.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteScrambler, RoundTripsBothWaysForRandomDataAndKeys) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        Bytes data(rng() % 700);
        // Only 200 rounds run, so the key lengths are 1 to 200; the length 256 gets its own check
        // in the next test.
        Bytes key(1 + round % 300);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        EXPECT_EQ(ByteScrambler::Unscramble(ByteScrambler::Scramble(data, key), key), data) << key.size();
        EXPECT_EQ(ByteScrambler::Scramble(ByteScrambler::Unscramble(data, key), key), data) << key.size();
    }
}

TEST(ByteScrambler, KnownBytesEmptyInputAndKeyLength256) {
    // (d ^ k) + n: (0x10 ^ 0x01) + 2 = 0x13, (0x20 ^ 0x02) + 2 = 0x24, (0xFF ^ 0x01) + 2 = 0x00.
    EXPECT_EQ(ByteScrambler::Scramble(Bytes{0x10, 0x20, 0xFF}, Bytes{1, 2}), (Bytes{0x13, 0x24, 0x00}));
    EXPECT_TRUE(ByteScrambler::Scramble(Bytes{}, Bytes{7}).empty());
    EXPECT_TRUE(ByteScrambler::Unscramble(Bytes{}, Bytes{7}).empty());
    Bytes key(256), data(600);
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 3);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    Bytes out = ByteScrambler::Scramble(data, key);
    // The key length is added to each byte, and adding 256 to a byte changes nothing, so only the
    // XOR remains. Index 256 starts the key again at key[0].
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(out[i], data[i] ^ key[i % 256]) << i;
    EXPECT_EQ(ByteScrambler::Unscramble(data, key), out);  // a plain XOR is its own inverse
}

TEST(ByteScrambler, EmptyKeyIsAnArgumentError) {
    EXPECT_THROW(ByteScrambler::Scramble(Bytes{1}, Bytes{}), ArgumentError);
    // The key is checked even when there is no data to process.
    EXPECT_THROW(ByteScrambler::Unscramble(Bytes{}, Bytes{}), ArgumentError);
}

} // namespace
} // namespace zz::game
