#pragma once

// Text and number helpers every module calls. Functions that return a
// standard string use the default allocator; the engine string types name
// their labels.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Strings/CoreString.h"
#include "Runtime/Strings/LabelledString.h"

// Formatted through a 10,240-byte stack buffer: longer output is cut at
// 10,239 characters.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
LabelledString FormatTempString(const char* format, ...) __attribute__((format(printf, 1, 2)));
int FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

std::string IntToString(int value);
std::string UnsignedIntToString(unsigned int value);
std::string Int64ToString(int64_t value);
std::string UInt64ToString(uint64_t value);
std::string DoubleToString(double value);

// "Unknown", "%lld B", "%01.1f KB", "%01.1f MB" or "%01.2f GB".
LabelledString FormatBytes(int64_t bytes);

long StringToLong(const char* text);
uint64_t StringToUInt64(const char* text);
// Sign, digits, optional point and digits; no exponent. outLength, when given,
// receives the number of characters consumed.
float SimpleStringToFloat(const char* text, int* outLength = nullptr);

bool BeginsWith(const char* text, const char* prefix);
bool BeginsWithCaseInsensitive(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength);

inline char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}
int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, size_t n);

std::string Trim(const std::string& text, const std::string& characters);
// Non-empty pieces between separators; after maxParts - 1 pieces the rest
// after the separator is the last piece, whole. maxParts <= 0: no limit.
void Split(const std::string& text, char separator, std::vector<std::string>& outList, int maxParts = 0);

std::string Concat(const char* a, const char* b);
std::string Concat(const std::string& a, const char* b);
TempString JoinWithSeparator(const char* a, const char* separator, const char* b);

// 2 x count lower-case digits, high nibble first, no terminator.
void BytesToHex(const void* data, size_t count, char* out);
std::string BytesToHexString(const void* data, size_t count);
// count bytes from 2 x count characters; nothing is validated.
void HexToBytes(const char* text, size_t count, void* out);

// 48-bit count of seconds; zero when a time cannot be read.
struct FileTime
{
    uint16_t high = 0;
    uint16_t reserved = 0;
    uint32_t low = 0;

    void Clear()
    {
        high = 0;
        reserved = 0;
        low = 0;
    }
    static FileTime FromSeconds(uint64_t value)
    {
        FileTime t;
        t.low = uint32_t(value);
        t.high = uint16_t(value >> 32);
        return t;
    }
    uint64_t Seconds() const { return (uint64_t(high) << 32) | low; }
    bool operator==(const FileTime& o) const { return high == o.high && low == o.low; }
};

// A byte buffer under a label; copies allocate `capacity` bytes (alignment 64).
struct GrowableBuffer
{
    MemLabelIdentifier label = kMemDefault;
    uint8_t* data = nullptr;
    size_t capacity = 0;
    size_t used = 0;
    size_t readPosition = 0;

    GrowableBuffer() = default;
    explicit GrowableBuffer(MemLabelIdentifier l) : label(l) {}
    GrowableBuffer(const GrowableBuffer& other);
    GrowableBuffer& operator=(const GrowableBuffer& other);
    ~GrowableBuffer();
    // Makes room for `bytes` more used bytes.
    void Reserve(size_t bytes);
    void Append(const void* bytes, size_t count);
};

struct LabelledBuffer
{
    void* data = nullptr;
    MemLabelIdentifier label = kMemDefault;
    void Free();
};
