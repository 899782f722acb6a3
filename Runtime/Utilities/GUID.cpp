/*
 * Converts 16-byte identifiers between words, bytes and hexadecimal text, and takes new ones from
 * the platform's UUID call. There are two text forms: GUIDToString and StringToGUID go through
 * each word from its lowest nibble up, while the byte-based functions put the high nibble of each
 * byte first. Text written in one form must be read back in the same form.
 */
#include "Runtime/Utilities/GUID.h"

#include "platform/uuid/PlatformUUID.h"

namespace
{
const char kHexDigits[] = "0123456789abcdef";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

void GUIDToBytes(const GUID& guid, uint8_t out[16])
{
    // Shifts make the byte order independent of the host: word 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = uint8_t(guid.data[i] >> (8 * b));
}

GUID GUIDFromBytes(const uint8_t bytes[16])
{
    GUID g;
    for (int i = 0; i < 4; ++i)
        g.data[i] = uint32_t(bytes[i * 4]) | uint32_t(bytes[i * 4 + 1]) << 8 | uint32_t(bytes[i * 4 + 2]) << 16 |
                    uint32_t(bytes[i * 4 + 3]) << 24;
    return g;
}

void GenerateGUID(GUID& out)
{
    uint8_t bytes[16];
    CreatePlatformUUID(bytes);
    out = GUIDFromBytes(bytes);
}

std::string GUIDToString(const GUID& guid)
{
    std::string text(32, '0');
    // Word 0x12345678 is written as "87654321".
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k)
            text[size_t(8 * i + k)] = kHexDigits[(guid.data[i] >> (4 * k)) & 0xF];
    return text;
}

bool StringToGUID(const char* text, size_t length, GUID& out)
{
    // Cleared first, with the digits gathered in g, so a bad digit late in the text can't leave
    // out half filled.
    out = GUID();
    if (text == nullptr || length != 32)
        return false;
    GUID g;
    for (int i = 0; i < 4; ++i)
    {
        for (int k = 0; k < 8; ++k)
        {
            int v = HexValue(text[8 * i + k]);
            if (v < 0)
                return false;
            g.data[i] |= uint32_t(v) << (4 * k);
        }
    }
    out = g;
    return true;
}

std::string BytesToHexString(const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    std::string text(length * 2, '0');
    for (size_t i = 0; i < length; ++i)
    {
        text[2 * i] = kHexDigits[p[i] >> 4];
        text[2 * i + 1] = kHexDigits[p[i] & 0xF];
    }
    return text;
}

// Uses the byte order of GUIDToBytes, so word 0x12345678 gives "78563412".
std::string WordsToHexString(const uint32_t words[4])
{
    uint8_t bytes[16];
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(words[i] >> (8 * b));
    return BytesToHexString(bytes, 16);
}

// Stores bytes as it parses, so after a bad digit out already holds the bytes before it; don't use
// out when this returns false.
bool HexStringToBytes(const char* text, size_t textLength, void* out, size_t length)
{
    if (text == nullptr || textLength != 2 * length)
        return false;
    uint8_t* p = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < length; ++i)
    {
        int hi = HexValue(text[2 * i]);
        int lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        p[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}
