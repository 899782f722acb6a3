/*
 * Hashes byte ranges with MurmurHash64A, MurmurHash2A and SpookyHash V2. Whole words are read
 * through Load64 or Load32 and tail bytes are placed by shifts, so alignment and byte order do not
 * affect the result. ComputeHash128 sends inputs under 192 bytes to SpookyShort, which keeps four
 * words of state, and longer ones through Mix and End, which keep twelve. The constants, rotations
 * and statement order define the hash values, so none of them can change without changing the
 * results.
 */
#include "Runtime/Math/Hash.h"

#include <cstring>

namespace
{
// memcpy may read from any alignment, where a pointer cast would be undefined; the swap gives
// big-endian machines the same value.
inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        v = __builtin_bswap64(v);
    return v;
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        v = __builtin_bswap32(v);
    return v;
}

// k must be 1..63: at 0 the right shift would be by 64, which is undefined.
inline uint64_t Rot64(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

const uint64_t kSpookyConst = 0xDEADBEEFDEADBEEFull;
const size_t kNumVars = 12;
const size_t kBlockSize = kNumVars * 8;  // 96
const size_t kBufSize = 2 * kBlockSize; // 192: inputs below it take the short path

// Absorbs one 96-byte block, one word per row. Each row also changes words that later rows use, so
// the rows must stay in this order.
inline void Mix(const uint8_t* data, uint64_t& s0, uint64_t& s1, uint64_t& s2, uint64_t& s3, uint64_t& s4,
                uint64_t& s5, uint64_t& s6, uint64_t& s7, uint64_t& s8, uint64_t& s9, uint64_t& s10, uint64_t& s11)
{
    s0 += Load64(data + 0);   s2 ^= s10; s11 ^= s0; s0 = Rot64(s0, 11);  s11 += s1;
    s1 += Load64(data + 8);   s3 ^= s11; s0 ^= s1;  s1 = Rot64(s1, 32);  s0 += s2;
    s2 += Load64(data + 16);  s4 ^= s0;  s1 ^= s2;  s2 = Rot64(s2, 43);  s1 += s3;
    s3 += Load64(data + 24);  s5 ^= s1;  s2 ^= s3;  s3 = Rot64(s3, 31);  s2 += s4;
    s4 += Load64(data + 32);  s6 ^= s2;  s3 ^= s4;  s4 = Rot64(s4, 17);  s3 += s5;
    s5 += Load64(data + 40);  s7 ^= s3;  s4 ^= s5;  s5 = Rot64(s5, 28);  s4 += s6;
    s6 += Load64(data + 48);  s8 ^= s4;  s5 ^= s6;  s6 = Rot64(s6, 39);  s5 += s7;
    s7 += Load64(data + 56);  s9 ^= s5;  s6 ^= s7;  s7 = Rot64(s7, 57);  s6 += s8;
    s8 += Load64(data + 64);  s10 ^= s6; s7 ^= s8;  s8 = Rot64(s8, 55);  s7 += s9;
    s9 += Load64(data + 72);  s11 ^= s7; s8 ^= s9;  s9 = Rot64(s9, 54);  s8 += s10;
    s10 += Load64(data + 80); s0 ^= s8;  s9 ^= s10; s10 = Rot64(s10, 22); s9 += s11;
    s11 += Load64(data + 88); s1 ^= s9;  s10 ^= s11; s11 = Rot64(s11, 46); s10 += s0;
}

// Stirs the state without reading input; End needs three passes of it to finish the hash.
inline void EndPartial(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3, uint64_t& h4, uint64_t& h5,
                       uint64_t& h6, uint64_t& h7, uint64_t& h8, uint64_t& h9, uint64_t& h10, uint64_t& h11)
{
    h11 += h1;  h2 ^= h11; h1 = Rot64(h1, 44);
    h0 += h2;   h3 ^= h0;  h2 = Rot64(h2, 15);
    h1 += h3;   h4 ^= h1;  h3 = Rot64(h3, 34);
    h2 += h4;   h5 ^= h2;  h4 = Rot64(h4, 21);
    h3 += h5;   h6 ^= h3;  h5 = Rot64(h5, 38);
    h4 += h6;   h7 ^= h4;  h6 = Rot64(h6, 33);
    h5 += h7;   h8 ^= h5;  h7 = Rot64(h7, 10);
    h6 += h8;   h9 ^= h6;  h8 = Rot64(h8, 13);
    h7 += h9;   h10 ^= h7; h9 = Rot64(h9, 38);
    h8 += h10;  h11 ^= h8; h10 = Rot64(h10, 53);
    h9 += h11;  h0 ^= h9;  h11 = Rot64(h11, 42);
    h10 += h0;  h1 ^= h10; h0 = Rot64(h0, 54);
}

// Adds the last, padded block to the state before stirring, so data must hold a full 96 bytes.
inline void End(const uint8_t* data, uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3, uint64_t& h4,
                uint64_t& h5, uint64_t& h6, uint64_t& h7, uint64_t& h8, uint64_t& h9, uint64_t& h10, uint64_t& h11)
{
    h0 += Load64(data + 0);   h1 += Load64(data + 8);   h2 += Load64(data + 16);
    h3 += Load64(data + 24);  h4 += Load64(data + 32);  h5 += Load64(data + 40);
    h6 += Load64(data + 48);  h7 += Load64(data + 56);  h8 += Load64(data + 64);
    h9 += Load64(data + 72);  h10 += Load64(data + 80); h11 += Load64(data + 88);
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
}

// Stirs the four-word state in the middle of a 32-byte step: c and d take input before it, a and b
// after it.
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

// Runs once, after the tail and the length are in; h0 and h1 then become the result.
inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}

// Works in 32-byte steps, then at most one 16-byte step, then a tail of up to 15 bytes: 50 bytes
// are 32 + 16 + 2. Lengths below 16 go straight to the tail.
void SpookyShort(const uint8_t* p, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    size_t remainder = length % 32;
    uint64_t a = *hash1, b = *hash2, c = kSpookyConst, d = kSpookyConst;

    if (length > 15)
    {
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // Lengths here are below 192, so they fit the top byte; tail bytes are placed no higher than
    // bit 55 of d.
    d += uint64_t(length) << 56;
    // The last 0..15 bytes, as the published version's fall-through switch.
    switch (remainder)
    {
    case 15: d += uint64_t(p[14]) << 48; [[fallthrough]];
    case 14: d += uint64_t(p[13]) << 40; [[fallthrough]];
    case 13: d += uint64_t(p[12]) << 32; [[fallthrough]];
    // Bytes 12..14 were added from bit 32 up, so a 4-byte load supplies the low half of d without
    // reading past the input.
    case 12:
        d += Load32(p + 8);
        c += Load64(p);
        break;
    case 11: d += uint64_t(p[10]) << 16; [[fallthrough]];
    case 10: d += uint64_t(p[9]) << 8; [[fallthrough]];
    case 9: d += uint64_t(p[8]); [[fallthrough]];
    case 8: c += Load64(p); break;
    case 7: c += uint64_t(p[6]) << 48; [[fallthrough]];
    case 6: c += uint64_t(p[5]) << 40; [[fallthrough]];
    case 5: c += uint64_t(p[4]) << 32; [[fallthrough]];
    case 4: c += Load32(p); break;
    case 3: c += uint64_t(p[2]) << 16; [[fallthrough]];
    case 2: c += uint64_t(p[1]) << 8; [[fallthrough]];
    case 1: c += uint64_t(p[0]); break;
    // No tail is left when the length is a multiple of 16, including 0, in which case no input is
    // read at all.
    case 0:
        c += kSpookyConst;
        d += kSpookyConst;
        break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}
} // namespace

// Takes whole 8-byte words, then up to 7 tail bytes. The length enters the initial state, so
// inputs that differ only in trailing zero bytes start from different values.
uint64_t MurmurHash64A(const void* key, size_t length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    uint64_t h = seed ^ (uint64_t(length) * m);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const uint8_t* end = data + (length / 8) * 8;
    for (; data != end; data += 8)
    {
        uint64_t k = Load64(data);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    switch (length & 7)
    {
    // data now points at the tail. For 11 bytes, data[0..2] go to bits 0..23.
    case 7: h ^= uint64_t(data[6]) << 48; [[fallthrough]];
    case 6: h ^= uint64_t(data[5]) << 40; [[fallthrough]];
    case 5: h ^= uint64_t(data[4]) << 32; [[fallthrough]];
    case 4: h ^= uint64_t(data[3]) << 24; [[fallthrough]];
    case 3: h ^= uint64_t(data[2]) << 16; [[fallthrough]];
    case 2: h ^= uint64_t(data[1]) << 8; [[fallthrough]];
    case 1:
        // The multiply belongs to the tail: a length that is a multiple of 8 skips it.
        h ^= uint64_t(data[0]);
        h *= m;
    }
    // The shifts bring high bits down, since a multiply carries only upwards.
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

namespace
{
// Scrambles one word and folds it into h. h is multiplied before the word goes in, so the order of
// the calls matters.
inline void Mmix(uint32_t& h, uint32_t k)
{
    const uint32_t m = 0x5bd1e995u;
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
}
} // namespace

uint32_t MurmurHash2A(const void* key, size_t length, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995u;
    const uint8_t* data = static_cast<const uint8_t*>(key);
    // The published version mixes the length as a 32-bit int.
    uint32_t l = uint32_t(length);
    uint32_t h = seed;
    size_t len = length;
    while (len >= 4)
    {
        Mmix(h, Load32(data));
        data += 4;
        len -= 4;
    }
    uint32_t t = 0;
    switch (len)
    {
    case 3: t ^= uint32_t(data[2]) << 16; [[fallthrough]];
    case 2: t ^= uint32_t(data[1]) << 8; [[fallthrough]];
    case 1: t ^= uint32_t(data[0]);
    }
    // Runs even when no tail is left, with t = 0. The length follows so that the bytes 61 and 61
    // 00 differ: both give t = 0x61, but the lengths are 1 and 2.
    Mmix(h, t);
    Mmix(h, l);
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

Hash128Pair ComputeHash128(const void* data, size_t length, uint64_t* first, uint64_t* second)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (length < kBufSize)
    {
        SpookyShort(p, length, first, second);
        return {*first, *second};
    }

    uint64_t h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11;
    h0 = h3 = h6 = h9 = *first;
    h1 = h4 = h7 = h10 = *second;
    h2 = h5 = h8 = h11 = kSpookyConst;

    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);

    // For 200 bytes, two blocks are mixed and 8 bytes remain.
    size_t remainder = length - size_t(end - static_cast<const uint8_t*>(data));
    uint8_t block[kBlockSize] = {};
    if (remainder != 0)
        std::memcpy(block, end, remainder);
    // The remainder is at most 95, so this last byte never covers input. It tells the zero padding
    // from real zero bytes.
    block[kBlockSize - 1] = uint8_t(remainder);
    // Runs even with no remainder, on an all-zero block, because the stirring in End finishes the
    // hash.
    End(block, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);

    *first = h0;
    *second = h1;
    return {h0, h1};
}
