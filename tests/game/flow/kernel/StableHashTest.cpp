/*
 * Pins the exact results of the text hashes and the byte layout of count-prefixed UTF-16 strings.
 * The hash checks compare fixed values at run time and one at compile time. The string checks
 * write to a memory stream, rewind it and read it back, then try writes and reads that must fail.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/flow/kernel/StableHash.h"
#include "game/flow/kernel/WideString.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"

namespace zz::game {
namespace {

TEST(StableHash, KnownValues) {
    EXPECT_EQ(StableHash(TextView(u"")), 741237989);
    EXPECT_EQ(StableHash(TextView(u"a")), -542904418);
    EXPECT_EQ(static_cast<uint32_t>(StableHash(TextView(u"a"))), 0xDFA3EF9Eu);
    EXPECT_EQ(MessageHash(TextView(u"abc")), 0xFCA7748Fu);
    // Hashes UTF-16 code units, surrogates included.
    EXPECT_EQ(MessageHash(TextView(u"\U0001F600")), HashUnits(TextView(u"\xD83D\xDE00")));
    // Checked by the compiler, so HashUnits has to stay usable in constant expressions.
    static_assert(HashUnits(u"abc") == 0xFCA7748Fu);
    EXPECT_THROW(StableHash(static_cast<NullableText>(nullptr)), NullReferenceError);
    EXPECT_THROW(MessageHash(static_cast<NullableText>(nullptr)), NullReferenceError);
}

int g_warnings = 0;
void CountWarning(TextView) { ++g_warnings; }

TEST(WideString, SizesWritesAndFailedReads) {
    // Two bytes for the count and two for each unit: 2 + 3 * 2 = 8.
    EXPECT_EQ(WideString::GetSize(u"abc"), 8);
    // No modulo: the size of a long text is its real size.
    EXPECT_EQ(WideString::GetSize(Text(40000, u'x')), 80002);

    MemoryStream stream(2);
    GameBinaryWriter writer(stream);
    EXPECT_TRUE(WideString::Write(writer, u"ab"));
    EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{2, 0, 0x61, 0, 0x62, 0}));
    MemoryStream big(2);
    GameBinaryWriter bigWriter(big);
    // 65536 is one more than the two-byte count can hold.
    EXPECT_FALSE(WideString::Write(bigWriter, Text(65536, u'x')));
    EXPECT_EQ(big.Bytes(), (std::vector<uint8_t>{0, 0}));  // nothing written
    MemoryStream full(0);
    GameBinaryWriter fullWriter(full);
    EXPECT_FALSE(WideString::Write(fullWriter, u"a"));  // no room for the count

    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    Text back;
    EXPECT_TRUE(WideString::Read(reader, back));
    EXPECT_EQ(back, u"ab");

    // The count promises three units but one follows; the read fails, empties the old value and
    // warns once.
    MemoryStream shortStream(std::vector<uint8_t>{3, 0, 0x61, 0});
    GameBinaryReader shortReader(shortStream);
    WarningSink previous = SetWarningSink(&CountWarning);
    Text value = u"old";
    EXPECT_FALSE(WideString::Read(shortReader, value));
    SetWarningSink(previous);
    EXPECT_TRUE(value.empty());
    EXPECT_EQ(g_warnings, 1);
}

} // namespace
} // namespace zz::game
