#pragma once

// BitSet: a fixed number of bits (at least 1) in 32-bit words; bit i is bit
// i % 32 of word i / 32. The slot allocator's occupancy map: lowest free bit,
// mark, clear, count. The set's own operations keep the spare bits of the
// last word clear (the byte constructor copies what it is given). Errors are
// the class library's; nothing changes before one is raised.

#include <cstdint>
#include <span>
#include <vector>

namespace zz::game
{
class BitSet
{
public:
    // A length of 0 or less raises argument-out-of-range.
    explicit BitSet(int32_t length);
    BitSet(int32_t length, bool fill);
    // The bytes must make exactly the word count ((n - 1) / 4 + 1 words),
    // else an argument error; copied raw, byte 0 the low byte of word 0.
    BitSet(int32_t length, std::span<const uint8_t> bytes);

    BitSet Clone() const { return *this; }
    int32_t get_Length() const { return m_Length; }
    int32_t Length() const { return m_Length; }
    const std::vector<uint32_t>& Words() const { return m_Words; }

    void SetAll(bool value);
    // Index outside [0, length): argument-out-of-range.
    bool Get(int32_t index) const;
    void Set(int32_t index, bool value);
    void Toggle(int32_t index);
    // The lowest clear bit below the length, or -1.
    int32_t FindFirstClear() const;
    // Set bits of every word, spare bits included.
    int32_t CountSet() const;
    // (length - 1) / 8 + 1 bytes of the words' start.
    std::vector<uint8_t> ToByteArray() const;

    static int32_t WordIndex(int32_t index) { return index / 32; }
    static int32_t BitIndex(int32_t index) { return index % 32; }

private:
    void CheckIndex(int32_t index) const;

    std::vector<uint32_t> m_Words;
    int32_t m_Length;
};
} // namespace zz::game
