// AES-CBC with PKCS#7: the published CBC vector, padding lengths, streaming
// in pieces, bad input, and the openssl command as a peer both ways.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crypto/Aes.h"

namespace
{
// Reads the text two digits at a time, so "2b7e" becomes 0x2b, 0x7e. The bound i + 1 < size leaves
// out an odd last digit, and std::stoi throws if a pair does not begin with a hex digit.
std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    // Two digits plus the terminating zero that snprintf writes.
    char b[3];
    for (uint8_t v : bytes)
    {
        std::snprintf(b, sizeof b, "%02x", v);
        out += b;
    }
    return out;
}

// Sixteen bytes of key select AES-128. The openssl test spells out this key and IV again as text,
// and the fixed IV source test expects the bytes 0 to 15 of kIv, so a change here must be made
// there too.
const std::vector<uint8_t> kKey = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const std::vector<uint8_t> kIv = Hex("000102030405060708090a0b0c0d0e0f");

// The plaintext already fills one 16-byte block, so PKCS#7 adds a whole block of padding and the
// output is 32 bytes. Only the first 32 hex digits, the first block, are compared with the
// published ciphertext.
TEST(AesCbc, PublishedVectorThenOnePaddingBlock)
{
    std::vector<uint8_t> plain = Hex("6bc1bee22e409f96e93d7e117393172a");
    std::vector<uint8_t> out;
    ASSERT_TRUE(AesCbcEncrypt(kKey.data(), kKey.size(), kIv.data(), plain.data(), plain.size(), out));
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ(ToHex(out).substr(0, 32), "7649abac8119b246cee98e9b12e9197d");
    std::vector<uint8_t> back;
    ASSERT_TRUE(AesCbcDecrypt(kKey.data(), kKey.size(), kIv.data(), out.data(), out.size(), back));
    EXPECT_EQ(back, plain);
}

TEST(AesCbc, LengthsPiecesAndKeySizes)
{
    // These lengths lie around the block boundary: 0 and 15 encrypt to 16 bytes, 16 and 17 to 32,
    // and 1000 to 1008.
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 1000u})
    {
        std::vector<uint8_t> plain(n);
        for (size_t i = 0; i < n; ++i)
            plain[i] = static_cast<uint8_t>(i * 7);
        std::vector<uint8_t> whole;
        ASSERT_TRUE(AesCbcEncrypt(kKey.data(), kKey.size(), kIv.data(), plain.data(), n, whole));
        EXPECT_EQ(whole.size(), AesCbcEncryptedLength(n)) << n;
        // The same bytes fed three at a time.
        AesCbcCipher cipher(true, kKey.data(), kKey.size(), kIv.data());
        std::vector<uint8_t> pieces;
        // Three does not divide 16, so blocks straddle pieces and the cipher must carry leftover
        // bytes from one Update to the next. With n = 0 there is no Update at all and Final alone
        // has to produce the padding block.
        for (size_t i = 0; i < n; i += 3)
            ASSERT_TRUE(cipher.Update(plain.data() + i, std::min<size_t>(3, n - i), pieces));
        ASSERT_TRUE(cipher.Final(pieces));
        EXPECT_EQ(pieces, whole) << n;
    }
    // AES has key sizes of 16, 24 and 32 bytes only. A 20-byte key must be refused by the one-shot
    // call and also show up as an invalid cipher object.
    std::vector<uint8_t> key24(24, 1), key32(32, 2), key20(20, 3), out;
    uint8_t data[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(AesCbcEncrypt(key24.data(), 24, kIv.data(), data, 5, out));
    EXPECT_TRUE(AesCbcEncrypt(key32.data(), 32, kIv.data(), data, 5, out));
    EXPECT_FALSE(AesCbcEncrypt(key20.data(), 20, kIv.data(), data, 5, out));
    EXPECT_FALSE(AesCbcCipher(true, key20.data(), 20, kIv.data()).Valid());
}

TEST(AesCbc, PartialBlocksAndWrongKeysFail)
{
    std::vector<uint8_t> plain(40, 9), cipher, out;
    ASSERT_TRUE(AesCbcEncrypt(kKey.data(), kKey.size(), kIv.data(), plain.data(), plain.size(), cipher));
    // 40 bytes pad to 48. One byte less gives 47, which is not a multiple of 16, so decryption
    // must fail and leave the output empty.
    EXPECT_FALSE(AesCbcDecrypt(kKey.data(), kKey.size(), kIv.data(), cipher.data(), cipher.size() - 1, out));
    EXPECT_TRUE(out.empty());
    std::vector<uint8_t> other(16, 0x55);
    // A wrong key turns the last block into noise, which still ends in valid padding about once in
    // 256 tries, mostly by ending in 0x01. That is why the limit is 12 refusals of 16 and not all
    // of them.
    int refused = 0;
    // A wrong key almost always breaks the padding; count over several vectors.
    for (uint8_t k = 0; k < 16; ++k)
    {
        other[0] = k;
        refused += AesCbcDecrypt(other.data(), 16, kIv.data(), cipher.data(), cipher.size(), out) ? 0 : 1;
    }
    EXPECT_GE(refused, 12);
}

TEST(AesCbc, IvSourceCanBeFixedAndRestored)
{
    uint8_t a[kAesBlockSize], b[kAesBlockSize];
    SetAesIvSource([](uint8_t* iv) {
        for (int i = 0; i < kAesBlockSize; ++i)
            iv[i] = static_cast<uint8_t>(i);
    });
    AesGenerateIv(a);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 16), kIv);
    // The source is shared by all callers, so the fixed one is removed before the two generated
    // IVs are compared; with it in place they would be equal.
    SetAesIvSource(nullptr);
    AesGenerateIv(a);
    AesGenerateIv(b);
    EXPECT_NE(std::vector<uint8_t>(a, a + 16), std::vector<uint8_t>(b, b + 16));
}

// The openssl command line reads what we encrypt and we read what it encrypts.
TEST(AesCbc, OpensslCommandIsAPeer)
{
    const std::string dir = testing::TempDir();
    std::vector<uint8_t> plain;
    // 77 is not a multiple of 16, so the last block mixes data with three bytes of padding.
    for (int i = 0; i < 77; ++i)
        plain.push_back(static_cast<uint8_t>(i * 13 + 1));
    std::vector<uint8_t> ours;
    ASSERT_TRUE(AesCbcEncrypt(kKey.data(), kKey.size(), kIv.data(), plain.data(), plain.size(), ours));
    std::string enc = dir + "/zz_aes_ours.bin", dec = dir + "/zz_aes_dec.bin", theirs = dir + "/zz_aes_theirs.bin",
                src = dir + "/zz_aes_plain.bin";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before openssl opens it.
    std::ofstream(enc, std::ios::binary).write(reinterpret_cast<const char*>(ours.data()), std::streamsize(ours.size()));
    std::ofstream(src, std::ios::binary).write(reinterpret_cast<const char*>(plain.data()), std::streamsize(plain.size()));
    // With -K and -iv openssl takes the raw key, so no salt header is written and the two
    // ciphertexts can be compared byte for byte.
    const std::string args = " -aes-128-cbc -K 2b7e151628aed2a6abf7158809cf4f3c -iv 000102030405060708090a0b0c0d0e0f";
    ASSERT_EQ(std::system(("openssl enc -d" + args + " -in " + enc + " -out " + dec).c_str()), 0);
    ASSERT_EQ(std::system(("openssl enc -e" + args + " -in " + src + " -out " + theirs).c_str()), 0);
    auto read = [](const std::string& path) {
        // A file that cannot be opened reads as an empty vector, which the comparisons below then
        // report.
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(dec), plain);
    std::vector<uint8_t> theirsBytes = read(theirs), back;
    EXPECT_EQ(theirsBytes, ours);
    ASSERT_TRUE(AesCbcDecrypt(kKey.data(), kKey.size(), kIv.data(), theirsBytes.data(), theirsBytes.size(), back));
    EXPECT_EQ(back, plain);
}
} // namespace
