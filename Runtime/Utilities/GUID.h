#pragma once

// GUIDs: 16 bytes read as four 32-bit words in little-endian order (the
// serialized type "GUID"), and the hexadecimal text forms.

#include <cstddef>
#include <cstdint>
#include <string>

struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    bool operator==(const GUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator!=(const GUID& o) const { return !(*this == o); }
    bool operator<(const GUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }
};

// The 16 bytes, in order, of a fresh platform UUID.
void GenerateGUID(GUID& out);
// The GUID's bytes in memory order (little-endian words).
void GUIDToBytes(const GUID& guid, uint8_t out[16]);
GUID GUIDFromBytes(const uint8_t bytes[16]);

// 32 lowercase hexadecimal characters; character 8i + k is nibble k of word
// i, so each byte is written low nibble first.
std::string GUIDToString(const GUID& guid);
// The inverse; false (and a zero GUID) unless the text is 32 hex digits.
bool StringToGUID(const char* text, size_t length, GUID& out);

// Bytes as lowercase "%02hhx" (high nibble first).
std::string BytesToHexString(const void* bytes, size_t length);
// The words' little-endian bytes as BytesToHexString.
std::string WordsToHexString(const uint32_t words[4]);
// Parses 2 × length hexadecimal digits (either case); false on anything else.
bool HexStringToBytes(const char* text, size_t textLength, void* out, size_t length);
