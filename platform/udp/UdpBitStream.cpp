/*
 * Packs values bit by bit into a byte vector and unpacks them again, with separate write and read
 * positions counted in bits. Multi-byte writes are split into bytes and go through WriteBytes; the
 * reads mirror them through ReadBits, which checks the remaining length before it consumes
 * anything. The vector holds just enough bytes for the write position. No type information is
 * stored, so a reader must ask for the same types in the same order as they were written.
 */
#include "platform/udp/UdpBitStream.h"

#include <cstring>

UdpBitStream::UdpBitStream(const uint8_t* data, size_t bytes) : m_Data(data, data + bytes), m_WriteBit(bytes * 8) {}

void UdpBitStream::Reset()
{
    m_Data.clear();
    m_WriteBit = 0;
    m_ReadBit = 0;
}

void UdpBitStream::WriteBit(bool bit)
{
    // A zero byte is added at each byte boundary, so only 1 bits need storing afterwards. At
    // position 10, a 1 sets 0x20 in byte 1.
    if (m_WriteBit % 8 == 0)
        m_Data.push_back(0);
    if (bit)
        m_Data[m_WriteBit / 8] |= uint8_t(0x80u >> (m_WriteBit % 8));
    ++m_WriteBit;
}

void UdpBitStream::WriteBits(const uint8_t* in, size_t bits, bool rightAligned)
{
    size_t byte = 0;
    while (bits >= 8)
    {
        for (int b = 7; b >= 0; --b)
            WriteBit((in[byte] >> b) & 1u);
        ++byte;
        bits -= 8;
    }
    if (bits == 0)
        return;
    // The partial byte: its low bits when right-aligned, else its high bits.
    for (size_t i = 0; i < bits; ++i)
    {
        // Three bits of 0x05 use shifts 2, 1, 0 when right-aligned and write 101; left-aligned
        // they use shifts 7, 6, 5 and write 000.
        int shift = rightAligned ? int(bits - 1 - i) : int(7 - i);
        WriteBit((in[byte] >> shift) & 1u);
    }
}

void UdpBitStream::WriteBytes(const uint8_t* in, size_t bytes)
{
    // On a byte boundary a plain copy gives the same result as writing bit by bit.
    if (m_WriteBit % 8 == 0)
    {
        m_Data.insert(m_Data.end(), in, in + bytes);
        m_WriteBit += bytes * 8;
        return;
    }
    WriteBits(in, bytes * 8);
}

void UdpBitStream::Write(uint16_t v)
{
    uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    WriteBytes(b, 2);
}

void UdpBitStream::Write(uint32_t v)
{
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    WriteBytes(b, 4);
}

void UdpBitStream::Write(uint64_t v)
{
    Write(uint32_t(v >> 32));
    Write(uint32_t(v));
}

void UdpBitStream::Write(float v)
{
    uint32_t bits;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&bits, &v, 4);
    Write(bits);
}

void UdpBitStream::Write(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Write(bits);
}

void UdpBitStream::WriteUnreadFrom(const UdpBitStream& other)
{
    // The other stream's read position stays where it was.
    for (size_t bit = other.m_ReadBit; bit < other.m_WriteBit; ++bit)
        WriteBit((other.m_Data[bit / 8] >> (7 - bit % 8)) & 1u);
}

void UdpBitStream::WriteCompressedString(const std::string& text)
{
    // Longer text is cut, not refused, so the reader's limit check still accepts the result.
    size_t length = text.size() < kUdpMaxStringLength ? text.size() : size_t(kUdpMaxStringLength);
    bool seven = true;
    // A single character with its top bit set, as in multi-byte UTF-8, switches the whole string
    // to 8 bits per character.
    for (size_t i = 0; i < length; ++i)
        seven = seven && (uint8_t(text[i]) & 0x80u) == 0;
    WriteBit(seven);
    Write(uint16_t(length));
    for (size_t i = 0; i < length; ++i)
    {
        uint8_t c = uint8_t(text[i]);
        WriteBits(&c, seven ? 7 : 8);
    }
}

bool UdpBitStream::ReadBit(bool& bit)
{
    if (m_ReadBit >= m_WriteBit)
        return false;
    bit = (m_Data[m_ReadBit / 8] >> (7 - m_ReadBit % 8)) & 1u;
    ++m_ReadBit;
    return true;
}

bool UdpBitStream::ReadBits(uint8_t* out, size_t bits, bool rightAligned)
{
    // Checked up front, so a failure leaves the output and position untouched and the ReadBit
    // results below can be ignored.
    if (GetNumberOfUnreadBits() < bits)
        return false;
    size_t byte = 0;
    bool bit = false;
    while (bits >= 8)
    {
        uint8_t v = 0;
        for (int i = 0; i < 8; ++i)
        {
            ReadBit(bit);
            v = uint8_t((v << 1) | (bit ? 1u : 0u));
        }
        out[byte++] = v;
        bits -= 8;
    }
    if (bits == 0)
        return true;
    uint8_t v = 0;
    for (size_t i = 0; i < bits; ++i)
    {
        ReadBit(bit);
        v = uint8_t((v << 1) | (bit ? 1u : 0u));
    }
    // Bits 101 give v = 5, stored as 0x05 when right-aligned and as 0xA0 otherwise.
    out[byte] = rightAligned ? v : uint8_t(v << (8 - bits));
    return true;
}

bool UdpBitStream::ReadBytes(uint8_t* out, size_t bytes)
{
    return ReadBits(out, bytes * 8);
}

bool UdpBitStream::Read(int8_t& v)
{
    uint8_t u;
    if (!Read(u))
        return false;
    v = int8_t(u);
    return true;
}

bool UdpBitStream::Read(uint16_t& v)
{
    uint8_t b[2];
    if (!ReadBytes(b, 2))
        return false;
    v = uint16_t((b[0] << 8) | b[1]);
    return true;
}

bool UdpBitStream::Read(int16_t& v)
{
    uint16_t u;
    if (!Read(u))
        return false;
    v = int16_t(u);
    return true;
}

bool UdpBitStream::Read(uint32_t& v)
{
    uint8_t b[4];
    if (!ReadBytes(b, 4))
        return false;
    v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    return true;
}

bool UdpBitStream::Read(int32_t& v)
{
    uint32_t u;
    if (!Read(u))
        return false;
    v = int32_t(u);
    return true;
}

bool UdpBitStream::Read(uint64_t& v)
{
    // Tests both halves together; with 40 bits left, the high half would otherwise be consumed
    // before the low half failed.
    if (GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t hi = 0, lo = 0;
    Read(hi);
    Read(lo);
    v = (uint64_t(hi) << 32) | lo;
    return true;
}

bool UdpBitStream::Read(float& v)
{
    uint32_t bits;
    if (!Read(bits))
        return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

bool UdpBitStream::Read(double& v)
{
    uint64_t bits;
    if (!Read(bits))
        return false;
    std::memcpy(&v, &bits, 8);
    return true;
}

bool UdpBitStream::ReadCompressedString(std::string& text)
{
    text.clear();
    // The flag and the length each advance the position, so it is saved for putting back if a
    // later check fails. Three 7-bit characters need 1 + 16 + 21 = 38 bits in total.
    size_t start = m_ReadBit;
    bool seven = false;
    uint16_t length = 0;
    if (!ReadBit(seven) || !Read(length) || length > kUdpMaxStringLength ||
        GetNumberOfUnreadBits() < size_t(length) * (seven ? 7 : 8))
    {
        m_ReadBit = start;
        return false;
    }
    text.resize(length);
    for (uint16_t i = 0; i < length; ++i)
    {
        uint8_t c = 0;
        ReadBits(&c, seven ? 7 : 8);
        text[i] = char(c);
    }
    return true;
}
