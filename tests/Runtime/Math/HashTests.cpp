/*
 * Compares three hash functions with a Python implementation run as a separate process. A list of
 * lengths and seeds is turned into text requests, Peer sends them in one batch, and the answers
 * are matched by position with locally computed hashes printed in the same hex format. Bytes
 * regenerates identical input for both passes, so no message has to be stored. A second test needs
 * no peer: it covers empty input, unaligned input and chaining through the seed pointers.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Math/Hash.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_HASH_PEER;

namespace
{
// An empty message becomes "-", so that a request line still has a field between the command and
// the seeds.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return "-";
    std::string s;
    char b[3];
    for (uint8_t v : bytes)
    {
        std::snprintf(b, sizeof b, "%02x", v);
        s += b;
    }
    return s;
}

// A linear congruential generator makes the bytes depend on n and salt alone, so a second call
// with the same arguments returns the same message.
std::vector<uint8_t> Bytes(size_t n, uint32_t salt)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 0x9E3779B9u ^ salt;
    for (auto& b : v)
    {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat with short
        // periods.
        b = uint8_t(x >> 24);
    }
    return v;
}

// Runs the Python peer over the request lines, one answer line each.
std::vector<std::string> Peer(const std::vector<std::string>& requests)
{
    char path[] = "/tmp/zz_hash_peer_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    for (const auto& r : requests)
        std::fprintf(f, "%s\n", r.c_str());
    // Closing flushes the requests to disk before the shell opens the file as the peer's standard
    // input.
    std::fclose(f);
    const std::string command = std::string(ZZ_SYSTEM_PYTHON3) + " " + ZZ_HASH_PEER + " < " + path;
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::string> out;
    char line[256];
    // If the pipe did not open or the peer prints nothing, the result is empty and the caller's
    // size check reports it. A line longer than 255 characters would be split into two answers.
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr)
    {
        std::string s = line;
        while (!s.empty() && s.back() == '\n')
            s.pop_back();
        out.push_back(s);
    }
    if (pipe != nullptr)
        pclose(pipe);
    std::remove(path);
    return out;
}

// seed1 feeds all three hashes, but MurmurHash2A gets just its low 32 bits: 0x1234567890ABCDEF
// becomes 0x90ABCDEF. seed2 is used by the 128-bit hash alone.
struct Case
{
    size_t length;
    uint64_t seed1, seed2;
};
} // namespace

TEST(Hash, AgreesWithIndependentPeerOnEveryTailAndBothPaths)
{
    // Tails 0..8 of both Murmur hashes, the 16-byte step and 32-byte rounds of
    // the short 128-bit path, both sides of 192 and whole/partial 96-byte blocks.
    std::vector<Case> cases;
    for (size_t n = 0; n <= 8; ++n)
        cases.push_back({n, 0, 0});
    for (size_t n : {9u, 12u, 15u, 16u, 31u, 32u, 33u, 47u, 48u, 95u, 96u, 191u, 192u, 193u, 287u, 288u, 1000u})
        cases.push_back({n, 0x1234567890ABCDEFull, 0xFEDCBA0987654321ull});
    for (size_t n : {0u, 3u, 191u, 192u})
        cases.push_back({n, 0xFFFFFFFFFFFFFFFFull, 1});

    std::vector<std::string> requests;
    char seeds[64];
    for (const auto& c : cases)
    {
        // The length doubles as the salt; the checking loop below must use the same one.
        const std::string hex = Hex(Bytes(c.length, uint32_t(c.length)));
        std::snprintf(seeds, sizeof seeds, " %" PRIx64, c.seed1);
        requests.push_back("m64 " + hex + seeds);
        std::snprintf(seeds, sizeof seeds, " %" PRIx32, uint32_t(c.seed1));
        requests.push_back("m2a " + hex + seeds);
        std::snprintf(seeds, sizeof seeds, " %" PRIx64 " %" PRIx64, c.seed1, c.seed2);
        requests.push_back("s128 " + hex + seeds);
    }
    const std::vector<std::string> answers = Peer(requests);
    ASSERT_EQ(answers.size(), requests.size()) << "python3 peer did not answer";

    // Answers are consumed in the order the requests were pushed: m64, m2a, s128 for each case.
    size_t i = 0;
    char mine[64];
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> data = Bytes(c.length, uint32_t(c.length));
        std::snprintf(mine, sizeof mine, "%016" PRIx64, MurmurHash64A(data.data(), data.size(), c.seed1));
        EXPECT_EQ(answers[i++], mine) << "MurmurHash64A length " << c.length;
        std::snprintf(mine, sizeof mine, "%08" PRIx32, MurmurHash2A(data.data(), data.size(), uint32_t(c.seed1)));
        EXPECT_EQ(answers[i++], mine) << "MurmurHash2A length " << c.length;
        // a and b carry the seeds in and the hash out, and the returned pair must repeat them.
        uint64_t a = c.seed1, b = c.seed2;
        Hash128Pair r = ComputeHash128(data.data(), data.size(), &a, &b);
        EXPECT_EQ(r.first, a);
        EXPECT_EQ(r.second, b);
        std::snprintf(mine, sizeof mine, "%016" PRIx64 " %016" PRIx64, a, b);
        EXPECT_EQ(answers[i++], mine) << "ComputeHash128 length " << c.length;
    }
}

TEST(Hash, KnownValuesAndChaining)
{
    // The empty message with zero seeds.
    EXPECT_EQ(MurmurHash64A(nullptr, 0, 0), 0u);
    EXPECT_EQ(MurmurHash2A(nullptr, 0, 0), 0u);
    uint64_t a = 0, b = 0;
    ComputeHash128(nullptr, 0, &a, &b);
    EXPECT_NE(a | b, 0u);

    // Unaligned input hashes as aligned input does.
    std::vector<uint8_t> buffer = Bytes(300, 7);
    std::vector<uint8_t> shifted(301);
    // Copying to offset 1 puts the same bytes at an address of different alignment.
    std::copy(buffer.begin(), buffer.end(), shifted.begin() + 1);
    for (size_t n : {7u, 100u, 200u, 300u})
    {
        EXPECT_EQ(MurmurHash64A(buffer.data(), n, 5), MurmurHash64A(shifted.data() + 1, n, 5));
        uint64_t x1 = 1, y1 = 2, x2 = 1, y2 = 2;
        ComputeHash128(buffer.data(), n, &x1, &y1);
        ComputeHash128(shifted.data() + 1, n, &x2, &y2);
        EXPECT_EQ(x1, x2);
        EXPECT_EQ(y1, y2);
    }

    // Chained: the result of one call seeds the next, and order matters.
    const uint32_t v1 = 1, v2 = 2;
    uint64_t c1 = 0, d1 = 0, c2 = 0, d2 = 0;
    ComputeHash128(&v1, 4, &c1, &d1);
    const uint64_t mid = c1;
    ComputeHash128(&v2, 4, &c1, &d1);
    EXPECT_NE(c1, mid);
    ComputeHash128(&v2, 4, &c2, &d2);
    ComputeHash128(&v1, 4, &c2, &d2);
    EXPECT_NE(c1, c2);
}
