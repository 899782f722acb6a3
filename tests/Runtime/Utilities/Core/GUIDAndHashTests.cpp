/*
 * Compares the GUID, CRC-32 and SHA-1 helpers with independent implementations: libuuid, zlib and
 * the sha1sum command. Known values pin down the basic cases, and pseudo-random data with fixed
 * seeds covers larger input. The GUID tests also fix how bytes, words and the two text forms
 * relate.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <uuid/uuid.h>
#include <vector>
#include <zlib.h>

#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Sha1HexString.h"

TEST(GUID, TextFormsAndByteOrder)
{
    uint8_t bytes[16];
    // Gives 0F, 20, 31, 42 and so on; the last value, 0x10E, is cut to 0E. Byte 0 is then set to
    // 1F so that its two digits differ.
    for (int i = 0; i < 16; ++i)
        bytes[i] = uint8_t(i * 0x11 + 0x0F);
    bytes[0] = 0x1F;
    GUID g = GUIDFromBytes(bytes);
    // The first word takes bytes 1F 20 31 42 with the lowest first. GUIDToString also writes the
    // low digit of a byte first, hence "f1", while BytesToHexString gives the usual "1f".
    EXPECT_EQ(g.data[0], 0x4231201fu);
    std::string text = GUIDToString(g);
    EXPECT_EQ(text.substr(0, 2), "f1");
    EXPECT_EQ(BytesToHexString(bytes, 16).substr(0, 2), "1f");
    EXPECT_EQ(WordsToHexString(g.data), BytesToHexString(bytes, 16));

    GUID back;
    ASSERT_TRUE(StringToGUID(text.c_str(), text.size(), back));
    EXPECT_EQ(back, g);
    EXPECT_FALSE(StringToGUID("0123", 4, back));
    // back held a valid GUID before this call, so a failed parse must also reset the output.
    EXPECT_FALSE(back.IsValid());
    std::string bad = text;
    bad[5] = 'g';
    EXPECT_FALSE(StringToGUID(bad.c_str(), bad.size(), back));

    uint8_t parsed[16];
    std::string hex = BytesToHexString(bytes, 16);
    ASSERT_TRUE(HexStringToBytes(hex.c_str(), hex.size(), parsed, 16));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(parsed), 16), std::string(reinterpret_cast<char*>(bytes), 16));
}

TEST(GUID, GeneratedBytesMatchLibuuidText)
{
    std::set<GUID> seen;
    for (int i = 0; i < 200; ++i)
    {
        GUID g;
        GenerateGUID(g);
        EXPECT_TRUE(g.IsValid());
        seen.insert(g);
        uint8_t bytes[16];
        GUIDToBytes(g, bytes);
        // 32 digits, four dashes and the terminator.
        char peer[37];
        uuid_unparse_lower(bytes, peer);
        std::string undashed;
        for (char c : std::string(peer))
            if (c != '-')
                undashed += c;
        EXPECT_EQ(BytesToHexString(bytes, 16), undashed);
        // The high half of byte 6 holds the UUID version.
        EXPECT_EQ(bytes[6] >> 4, 4); // a random UUID
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Crc32, EqualsZlib)
{
    EXPECT_EQ(ComputeCRC32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(ComputeCRC32(nullptr, 0), 0u);
    std::mt19937 rng(7);
    // The size is no multiple of the block size below: 24 blocks of 4096 bytes leave a last piece
    // of 1699.
    std::vector<uint8_t> data(100003);
    for (auto& b : data)
        b = uint8_t(rng());
    uint32_t peer = uint32_t(crc32(crc32(0, nullptr, 0), data.data(), uInt(data.size())));
    EXPECT_EQ(ComputeCRC32(data.data(), data.size()), peer);
    uint32_t pieces = 0;
    for (size_t i = 0; i < data.size(); i += 4096)
        pieces = ComputeCRC32(data.data() + i, std::min<size_t>(4096, data.size() - i), pieces);
    EXPECT_EQ(pieces, peer);
}

TEST(Sha1HexString, EqualsSha1sum)
{
    std::mt19937 rng(11);
    std::vector<std::string> inputs = {"", "abc", std::string(1000000, 'a')};
    std::string random(65537, '\0');
    for (auto& c : random)
        c = char(rng());
    inputs.push_back(random);
    EXPECT_EQ(Sha1HexString("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1HexString("", 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    for (const std::string& input : inputs)
    {
        // This must be a writable array, because mkstemp replaces the X characters with the name
        // it chose.
        char path[] = "/tmp/zz-sha1-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        // A write may take less than it was given (a signal, a busy machine).
        size_t written = 0;
        while (written < input.size())
        {
            const ssize_t n = write(fd, input.data() + written, input.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            ASSERT_GT(n, 0);
            written += size_t(n);
        }
        close(fd);
        std::string command = std::string("sha1sum ") + path;
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char out[41] = {};
        // sha1sum prints the 40 hex digits first and the file name after them, so only the digits
        // are read.
        ASSERT_EQ(fread(out, 1, 40, p), 40u);
        // pclose waits for the command to end, so the file is removed only after that.
        pclose(p);
        unlink(path);
        EXPECT_EQ(Sha1HexString(input.data(), input.size()), std::string(out, 40));
    }
}
