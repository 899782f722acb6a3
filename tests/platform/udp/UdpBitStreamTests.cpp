// The kit's bit stream: bit order, right-aligned partial bytes, big-endian
// typed values, compressed strings and reads that run short.

#include <gtest/gtest.h>

#include <string>

#include "platform/udp/UdpBitStream.h"

namespace
{
TEST(UdpBitStream, BitsFillFromTheTopAndPartialBytesAreRightAligned)
{
    UdpBitStream s;
    s.Write1();
    s.Write0();
    // 10-bit value 0x2A5: low byte 0xA5 whole, then the low 2 bits of 0x02.
    uint16_t v = 0x2A5;
    // Passes the value by its bytes in memory, so the expected bits assume a little-endian host
    // where 0x2A5 lies as A5 02.
    s.WriteBits(reinterpret_cast<const uint8_t*>(&v), 10);
    ASSERT_EQ(s.GetNumberOfBitsUsed(), 12u);
    // 1 0 | 1010 0101 | 10 -> 1010 1001 0110 0000
    EXPECT_EQ(s.GetData()[0], 0xA9);
    EXPECT_EQ(s.GetData()[1], 0x60);

    // Both flags start with the opposite of the bit they should receive.
    bool a = false, b = true;
    uint16_t back = 0;
    ASSERT_TRUE(s.ReadBit(a));
    ASSERT_TRUE(s.ReadBit(b));
    ASSERT_TRUE(s.ReadBits(reinterpret_cast<uint8_t*>(&back), 10));
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(back, 0x2A5);
}

TEST(UdpBitStream, TypedValuesAreBigEndianEvenOffByABit)
{
    UdpBitStream s;
    // Starting on a byte boundary, the two values fill bytes 0 to 5 as 01 02 03 04 BE EF.
    s.Write(int32_t(0x01020304));
    s.Write(uint16_t(0xBEEF));
    EXPECT_EQ(s.GetData()[0], 0x01);
    EXPECT_EQ(s.GetData()[3], 0x04);
    EXPECT_EQ(s.GetData()[4], 0xBE);

    UdpBitStream odd;
    // One leading bit shifts everything after it off the byte grid. The total is 1 + 32 + 32 + 64
    // = 129 bits, and all of them must be consumed by the reads.
    odd.Write1();
    odd.Write(uint32_t(0x80000001u));
    odd.Write(1.5f);
    odd.Write(uint64_t(0x1122334455667788ull));
    bool bit;
    uint32_t u = 0;
    float f = 0;
    uint64_t w = 0;
    ASSERT_TRUE(odd.ReadBit(bit) && odd.Read(u) && odd.Read(f) && odd.Read(w));
    EXPECT_EQ(u, 0x80000001u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(w, 0x1122334455667788ull);
    EXPECT_EQ(odd.GetNumberOfUnreadBits(), 0u);
}

TEST(UdpBitStream, ShortReadsFailWithoutMoving)
{
    uint8_t three[3] = {1, 2, 3};
    // Holds 24 bits, too few for a 32-bit or 64-bit read. Since a failed read leaves the offset at
    // 0, the 16-bit read still gets the first two bytes.
    UdpBitStream s(three, 3);
    uint32_t u = 7;
    EXPECT_FALSE(s.Read(u));
    EXPECT_EQ(s.GetReadOffset(), 0u);
    uint64_t w;
    EXPECT_FALSE(s.Read(w));
    uint16_t h = 0;
    EXPECT_TRUE(s.Read(h));
    EXPECT_EQ(h, 0x0102);
}

TEST(UdpBitStream, CompressedStrings)
{
    struct Case
    {
        std::string text;
        size_t bits;
    };
    // The fixed 17 bits are one flag and a 16-bit length. Plain ASCII takes 7 bits a character, so
    // "hello" needs 17 + 35 = 52; the accented letter is two UTF-8 bytes with the high bit set, so
    // that text needs 17 + 5 * 8 = 57.
    const Case cases[] = {
        {"", 17},
        {"hello", 17 + 5 * 7},
        {std::string("caf\xc3\xa9"), 17 + 5 * 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        UdpBitStream s;
        s.Write1(); // off the byte boundary
        s.WriteCompressedString(c.text);
        EXPECT_EQ(s.GetNumberOfBitsUsed(), 1 + c.bits);
        bool bit;
        std::string back = "x";
        ASSERT_TRUE(s.ReadBit(bit));
        ASSERT_TRUE(s.ReadCompressedString(back));
        EXPECT_EQ(back, c.text);
    }

    // A length above the limit, or more characters than the data holds.
    UdpBitStream tooLong;
    // Written by hand in the string's layout: the flag bit, then the length.
    tooLong.Write1();
    tooLong.Write(uint16_t(kUdpMaxStringLength + 1));
    std::string out = "x";
    EXPECT_FALSE(tooLong.ReadCompressedString(out));
    // A refused string clears the output and puts the read position back before the flag.
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(tooLong.GetReadOffset(), 0u);
    UdpBitStream cut;
    cut.Write0();
    // Claims four characters while only 8 bits follow; even at 7 bits each, 28 would be needed.
    cut.Write(uint16_t(4));
    cut.Write(uint8_t('a'));
    EXPECT_FALSE(cut.ReadCompressedString(out));
}

TEST(UdpBitStream, WriteUnreadCopiesTheRestBitExact)
{
    UdpBitStream src;
    src.Write1();
    src.Write0();
    src.Write(uint8_t(0x5A));
    src.Write1();
    bool bit;
    // Leaves 10 of the 11 bits unread, so the copy starts inside a byte; with its own leading bit
    // dst again holds 11.
    src.ReadBit(bit);
    UdpBitStream dst;
    dst.Write1();
    dst.WriteUnreadFrom(src);
    ASSERT_EQ(dst.GetNumberOfBitsUsed(), 11u);
    uint8_t b = 0;
    ASSERT_TRUE(dst.ReadBit(bit) && bit);
    ASSERT_TRUE(dst.ReadBit(bit) && !bit);
    ASSERT_TRUE(dst.Read(b));
    EXPECT_EQ(b, 0x5A);
    ASSERT_TRUE(dst.ReadBit(bit) && bit);
}
} // namespace
