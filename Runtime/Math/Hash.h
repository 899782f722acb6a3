#pragma once

// General byte hashes shared by the script, shader and weak-pointer code and
// by content identifiers. All read their input as little-endian words with
// no alignment requirement and give the same result on every platform.

#include <cstddef>
#include <cstdint>

// MurmurHash64A: 8-byte words, then the tail byte by byte.
uint64_t MurmurHash64A(const void* key, size_t length, uint64_t seed);

// Incremental MurmurHash2A: 4-byte words, then the tail word, then the length.
uint32_t MurmurHash2A(const void* key, size_t length, uint32_t seed);

// 128-bit content hash (SpookyHash V2). *first and *second hold the seeds on
// entry and the two halves of the result on return, so values hashed in
// sequence chain through them.
struct Hash128Pair
{
    uint64_t first;
    uint64_t second;
};
Hash128Pair ComputeHash128(const void* data, size_t length, uint64_t* first, uint64_t* second);
