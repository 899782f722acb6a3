/*
 * Packs a fixed number of bits into 32-bit words, so filling, searching and counting go a word at
 * a time. The other constructors delegate to the first, which checks the length and sizes the
 * words. Single-bit calls check their index before touching a word.
 */
#include "game/shared/BitSet.h"

#include <cstring>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
BitSet::BitSet(int32_t length) : m_Length(length)
{
    if (length <= 0)
        script::RaiseArgumentOutOfRange(nullptr);
    // Rounds up: length 32 gives 31 / 32 + 1 = 1 word, length 33 gives 2. There is at least one
    // word, which back() in SetAll needs.
    m_Words.assign(static_cast<size_t>((length - 1) / 32 + 1), 0u);
}

BitSet::BitSet(int32_t length, bool fill) : BitSet(length)
{
    SetAll(fill);
}

BitSet::BitSet(int32_t length, std::span<const uint8_t> bytes) : BitSet(length)
{
    // (L - 1) / 4 + 1 with the division truncating toward zero, as the count
    // check has it: no bytes count as one word.
    int64_t count = static_cast<int64_t>(bytes.size());
    if ((count - 1) / 4 + 1 != static_cast<int64_t>(m_Words.size()))
        script::RaiseArgument(nullptr, nullptr);
    if (!bytes.empty())
        std::memcpy(m_Words.data(), bytes.data(), bytes.size());
}

void BitSet::SetAll(bool value)
{
    if (!value)
    {
        for (uint32_t& w : m_Words)
            w = 0;
        return;
    }
    for (uint32_t& w : m_Words)
        w = 0xFFFFFFFFu;
    // Length 40 shifts by 24 and keeps 0xFF. The outer % 32 turns a full last word's shift of 32,
    // undefined in C++, into 0.
    m_Words.back() = 0xFFFFFFFFu >> ((32 - m_Length % 32) % 32);
}

void BitSet::CheckIndex(int32_t index) const
{
    if (index < 0 || index >= m_Length)
        script::RaiseArgumentOutOfRange("index");
}

bool BitSet::Get(int32_t index) const
{
    CheckIndex(index);
    return (m_Words[static_cast<size_t>(index / 32)] >> (index % 32) & 1u) != 0;
}

void BitSet::Set(int32_t index, bool value)
{
    CheckIndex(index);
    uint32_t mask = 1u << (index % 32);
    uint32_t& w = m_Words[static_cast<size_t>(index / 32)];
    w = value ? (w | mask) : (w & ~mask);
}

void BitSet::Toggle(int32_t index)
{
    CheckIndex(index);
    m_Words[static_cast<size_t>(index / 32)] ^= 1u << (index % 32);
}

int32_t BitSet::FindFirstClear() const
{
    size_t i = 0;
    while (i < m_Words.size() && m_Words[i] == 0xFFFFFFFFu)
        ++i;
    if (i == m_Words.size())
        return -1;
    // Five halving steps over the first word with a clear bit.
    uint32_t w = m_Words[i];
    int32_t position = 0;
    uint32_t mask = 0xFFFFFFFFu;
    // If the low width bits are all set, the clear bit lies above them. For 0x7, widths 16, 8 and
    // 4 fail, then 2 and 1 match: position 3.
    for (int32_t width = 16; width >= 1; width /= 2)
    {
        mask >>= width;
        if ((w & mask) == mask)
        {
            position += width;
            w >>= width;
        }
        else
        {
            w &= mask;
        }
    }
    int32_t candidate = static_cast<int32_t>(32 * i) + position;
    // Clear spare bits can be found too: a full set of 40 yields candidate 40, hence -1.
    return candidate < m_Length ? candidate : -1;
}

int32_t BitSet::CountSet() const
{
    int32_t count = 0;
    for (uint32_t w : m_Words)
    {
        // Sums bits in pairs, fours, then bytes; the total is at most 32, so six bits hold it.
        w = w - ((w >> 1) & 0x55555555u);
        w = (w & 0x33333333u) + ((w >> 2) & 0x33333333u);
        w = (w + (w >> 4)) & 0x0F0F0F0Fu;
        w += w >> 8;
        w += w >> 16;
        count += static_cast<int32_t>(w & 0x3Fu);
    }
    return count;
}

std::vector<uint8_t> BitSet::ToByteArray() const
{
    std::vector<uint8_t> bytes(static_cast<size_t>((m_Length - 1) / 8 + 1));
    std::memcpy(bytes.data(), m_Words.data(), bytes.size());
    return bytes;
}
} // namespace zz::game
