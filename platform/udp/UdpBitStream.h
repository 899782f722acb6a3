#pragma once

// The kit's bit stream. Bits fill each byte from its most significant bit
// down. Typed writes put multi-byte values on the wire big-endian; a bool is
// one bit. WriteBits with rightAligned takes an n-bit number as it sits in
// memory little-endian: its whole low-order bytes first (least significant
// byte first), then the remaining n mod 8 bits of the next byte, taken from
// that byte's low end.
//
// Compressed strings: one bit (1 = every character fits in 7 bits), a
// 16-bit length, then each character in 7 or 8 bits. At most 4096
// characters; a longer length, or data that ends early, is a failed read.
//
// Reads never pass the end: a read with too few bits left fails, leaves the
// read position where it was and answers false.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum
{
    kUdpMaxStringLength = 4096
};

class UdpBitStream
{
public:
    UdpBitStream() = default;
    // A copy of the bytes, all of them readable.
    UdpBitStream(const uint8_t* data, size_t bytes);

    void Reset();
    void ResetReadPointer() { m_ReadBit = 0; }
    // Whole-byte view of what was written (the last byte zero-padded).
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetNumberOfBytesUsed() const { return (m_WriteBit + 7) / 8; }
    size_t GetNumberOfBitsUsed() const { return m_WriteBit; }
    size_t GetNumberOfUnreadBits() const { return m_WriteBit - m_ReadBit; }
    size_t GetReadOffset() const { return m_ReadBit; }
    void SetReadOffset(size_t bit) { m_ReadBit = bit <= m_WriteBit ? bit : m_WriteBit; }
    void IgnoreBits(size_t bits) { SetReadOffset(m_ReadBit + bits); }

    void Write0() { WriteBit(false); }
    void Write1() { WriteBit(true); }
    void WriteBit(bool bit);
    void WriteBits(const uint8_t* in, size_t bits, bool rightAligned = true);
    void WriteBytes(const uint8_t* in, size_t bytes);
    void Write(bool v) { WriteBit(v); }
    void Write(uint8_t v) { WriteBytes(&v, 1); }
    void Write(int8_t v) { Write(uint8_t(v)); }
    void Write(uint16_t v);
    void Write(int16_t v) { Write(uint16_t(v)); }
    void Write(uint32_t v);
    void Write(int32_t v) { Write(uint32_t(v)); }
    void Write(uint64_t v);
    void Write(float v);
    void Write(double v);
    // Appends every unread bit of another stream.
    void WriteUnreadFrom(const UdpBitStream& other);
    void WriteCompressedString(const std::string& text);

    bool ReadBit(bool& bit);
    bool ReadBits(uint8_t* out, size_t bits, bool rightAligned = true);
    bool ReadBytes(uint8_t* out, size_t bytes);
    bool Read(bool& v) { return ReadBit(v); }
    bool Read(uint8_t& v) { return ReadBytes(&v, 1); }
    bool Read(int8_t& v);
    bool Read(uint16_t& v);
    bool Read(int16_t& v);
    bool Read(uint32_t& v);
    bool Read(int32_t& v);
    bool Read(uint64_t& v);
    bool Read(float& v);
    bool Read(double& v);
    // False (and `text` empty) on a length above the limit or short data.
    bool ReadCompressedString(std::string& text);

private:
    std::vector<uint8_t> m_Data;
    size_t m_WriteBit = 0;
    size_t m_ReadBit = 0;
};
