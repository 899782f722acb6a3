#pragma once

// Small engine utilities: the table-driven CRC-32 in three steps (the
// standard check value, as zlib's), the bit-set word count, the string hash
// of input axis names, ASCII lower-casing of paths, and the process-wide
// copy buffer.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t Crc32Init()
{
    return 0xFFFFFFFFu;
}
// Reflected polynomial 0xEDB88320, one table lookup per byte.
uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t length);
constexpr uint32_t Crc32Finish(uint32_t crc)
{
    return ~crc;
}

// (n + 31) / 32 in unsigned 32-bit arithmetic (it wraps near the top).
constexpr uint32_t BitCountToWordCount(uint32_t bits)
{
    return (bits + 31u) / 32u;
}

// FNV-1a over the bytes taken as signed (0x80-0xFF enter sign-extended),
// then an avalanche of shifts; null hashes as the empty text.
uint32_t HashStringFnv1a(const char* text);

// 'A'-'Z' to 'a'-'z'; every other byte unchanged.
void ToLowerAsciiInPlace(std::string& text);

// The copy buffer is private to the process. Thread-safe.
std::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const std::string& text);
