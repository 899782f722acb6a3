/*
 * Compares SHA-1 and MD5 results with published digests, both sides written as lowercase hex.
 * Besides the one-shot calls, a SHA-1 context is fed a long text in pieces and then used again
 * after Final without being rebuilt.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/crypto/Digest.h"

namespace
{
std::string Hex(const uint8_t* bytes, size_t n)
{
    std::string out;
    char buffer[3];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf(buffer, sizeof(buffer), "%02x", bytes[i]);
        out += buffer;
    }
    return out;
}
} // namespace

TEST(Digest, Sha1PublishedVectors)
{
    uint8_t d[kSha1DigestLength];
    ComputeSha1("abc", 3, d);
    EXPECT_EQ(Hex(d, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Empty input may come with a null pointer and still has a digest of its own.
    ComputeSha1(nullptr, 0, d);
    EXPECT_EQ(Hex(d, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Digest, IncrementalMatchesOneShot)
{
    std::string text(100000, 'x');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char('a' + (i * 7) % 26);
    uint8_t whole[20], pieces[20];
    ComputeSha1(text.data(), text.size(), whole);
    Sha1Context ctx;
    // 777 is not a multiple of SHA-1's 64-byte block, so the context must buffer partial blocks.
    // The last of the 129 pieces has 544 bytes.
    for (size_t i = 0; i < text.size(); i += 777)
        ctx.Update(text.data() + i, std::min<size_t>(777, text.size() - i));
    ctx.Final(pieces);
    EXPECT_EQ(Hex(whole, 20), Hex(pieces, 20));
    // The context starts over after Final.
    ctx.Update("abc", 3);
    ctx.Final(pieces);
    EXPECT_EQ(Hex(pieces, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Digest, Md5PublishedVector)
{
    uint8_t d[kMd5DigestLength];
    ComputeMd5("abc", 3, d);
    EXPECT_EQ(Hex(d, 16), "900150983cd24fb0d6963f7d28e17f72");
}
