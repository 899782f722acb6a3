#pragma once

// Crc16 and Crc32: table-driven, reflected (least significant bit first)
// checksums as hash objects (initialise, hash blocks, finalise) with static
// helpers over a text, bytes, a part of bytes or a whole stream. Crc32 is the
// CRC-32 of IEEE 802.3 that zlib computes; the patch flow checks downloaded
// files with its stream form.
//
// Tables are built once per polynomial and shared through a thread-safe
// cache. The static helpers share one default instance: call them from one
// thread at a time; other threads make their own instances.

#include <array>
#include <cstdint>
#include <istream>
#include <span>
#include <string_view>

namespace zz::game
{
class Crc16
{
public:
    static constexpr uint16_t kDefaultPolynomial = 0x8408; // reflected 0x1021
    static constexpr uint16_t kFinalXor = 0xFFFF;
    static constexpr int32_t kHashSizeBits = 16;

    explicit Crc16(uint16_t polynomial = kDefaultPolynomial);

    void Initialize() { m_Register = 0; }
    void HashCore(std::span<const uint8_t> bytes, int32_t offset, int32_t count);
    void HashCore(std::span<const uint8_t> bytes) { HashCore(bytes, 0, static_cast<int32_t>(bytes.size())); }
    uint16_t Final() const { return static_cast<uint16_t>(m_Register ^ kFinalXor); }
    // The finalised value as the hash's bytes, least significant first.
    std::array<uint8_t, 2> FinalBytes() const { return {uint8_t(Final()), uint8_t(Final() >> 8)}; }
    // Hashes the block, then finalises, without initialising first.
    uint16_t HashFinal(std::span<const uint8_t> bytes, int32_t offset, int32_t count);
    int32_t HashSize() const { return kHashSizeBits; }

    // ASCII of the text (characters above 127 as '?'), all bytes, a part, or
    // a stream read to its end in blocks of 4,096 bytes.
    static uint16_t Compute(std::u16string_view text);
    static uint16_t Compute(std::span<const uint8_t> bytes);
    static uint16_t Compute(std::span<const uint8_t> bytes, int32_t offset, int32_t count);
    static uint16_t Compute(std::istream& stream);

    // How many tables the cache built (for tests).
    static int32_t TablesBuilt();

private:
    const uint16_t* m_Table;
    uint16_t m_Register = 0;
};

class Crc32
{
public:
    static constexpr uint32_t kDefaultPolynomial = 0xEDB88320; // reflected 0x04C11DB7
    static constexpr uint32_t kSeed = 0xFFFFFFFF;
    static constexpr uint32_t kFinalXor = 0xFFFFFFFF;
    static constexpr int32_t kHashSizeBits = 32;

    explicit Crc32(uint32_t polynomial = kDefaultPolynomial);

    void Initialize() { m_Register = kSeed; }
    void HashCore(std::span<const uint8_t> bytes, int32_t offset, int32_t count);
    void HashCore(std::span<const uint8_t> bytes) { HashCore(bytes, 0, static_cast<int32_t>(bytes.size())); }
    uint32_t Final() const { return m_Register ^ kFinalXor; }
    std::array<uint8_t, 4> FinalBytes() const
    {
        uint32_t v = Final();
        return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    }
    uint32_t HashFinal(std::span<const uint8_t> bytes, int32_t offset, int32_t count);
    int32_t HashSize() const { return kHashSizeBits; }

    // The standard CRC-32 of a stream from its position to its end, read in
    // blocks of kBlockSize; the four result bytes little-endian, read as a
    // signed number. A read error raises std::ios_base::failure. (Defined
    // with the content patching in game/services.)
    static constexpr size_t kBlockSize = 4096;
    static int32_t ComputeStream(std::istream& stream);

    static uint32_t Compute(std::u16string_view text);
    static uint32_t Compute(std::span<const uint8_t> bytes);
    static uint32_t Compute(std::span<const uint8_t> bytes, int32_t offset, int32_t count);
    static uint32_t Compute(std::istream& stream);

    static int32_t TablesBuilt();

private:
    const uint32_t* m_Table;
    uint32_t m_Register = kSeed;
};
} // namespace zz::game
