/*
 * Provides a table-driven CRC-32, a string hash, ASCII lower-casing and a text buffer shared by
 * the whole process. The CRC table is built at compile time, and a caller brackets its Crc32Update
 * calls with Crc32Init and Crc32Finish. The buffer's getter and setter copy the text while holding
 * one mutex.
 */
#include "Runtime/Utilities/EngineUtilities.h"

#include <array>
#include <mutex>

namespace
{
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

std::mutex& CopyBufferLock()
{
    // Allocated once and never deleted, so code running during static destruction can still use
    // it; the buffer below is held the same way.
    static std::mutex* lock = new std::mutex();
    return *lock;
}

std::string& CopyBuffer()
{
    static std::string* buffer = new std::string();
    return *buffer;
}
} // namespace

uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; i++)
        crc = kCrcTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

uint32_t HashStringFnv1a(const char* text)
{
    uint32_t h = 2166136261u;
    if (text != nullptr)
        for (const char* p = text; *p != '\0'; ++p)
        {
            // 0x80 enters as 0xFFFFFF80 and so flips the upper 24 bits of h too.
            const uint32_t s = uint32_t(int32_t(static_cast<signed char>(*p)));
            h = (h ^ s) * 16777619u;
        }
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}

void ToLowerAsciiInPlace(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
}

std::string GetSystemCopyBuffer()
{
    std::lock_guard<std::mutex> guard(CopyBufferLock());
    return CopyBuffer();
}

void SetSystemCopyBuffer(const std::string& text)
{
    std::lock_guard<std::mutex> guard(CopyBufferLock());
    CopyBuffer() = text;
}
