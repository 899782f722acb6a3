/*
 * Gathers text helpers for formatting, number conversion, comparison, trimming, splitting, joining
 * and hex, along with the code of two byte buffers. The functions keep no state between calls.
 * Most results own their storage, but FormatToBuffer, BytesToHex and HexToBytes write into memory
 * the caller provides. In GrowableBuffer, Append goes through Reserve, which keeps the used bytes
 * within the capacity.
 */
#include "Runtime/Strings/StringUtilities.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"

namespace
{
constexpr size_t kFormatBufferSize = 10240;
}

// The text is built in a fixed stack buffer, so a longer result is cut at 10239 characters.
std::string FormatString(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return std::string(buffer);
}

LabelledString FormatTempString(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // The characters are copied out under the TempAlloc label, since the buffer ends with this
    // call.
    return LabelledString(buffer, kMemTempAlloc);
}

// The result is vsnprintf's own: the length of the complete text without its NUL. A value of size
// or more therefore means the text was cut, and a negative one reports an error.
int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

std::string IntToString(int value)
{
    char b[255];
    snprintf(b, sizeof(b), "%i", value);
    return b;
}

std::string UnsignedIntToString(unsigned int value)
{
    char b[255];
    snprintf(b, sizeof(b), "%u", value);
    return b;
}

std::string Int64ToString(int64_t value)
{
    char b[255];
    // The cast makes the argument match %lli whichever integer type int64_t stands for.
    snprintf(b, sizeof(b), "%lli", (long long)value);
    return b;
}

std::string UInt64ToString(uint64_t value)
{
    char b[255];
    snprintf(b, sizeof(b), "%llu", (unsigned long long)value);
    return b;
}

// %f writes six decimals, so 0.1 becomes "0.100000" and 0.0000001 becomes "0.000000".
std::string DoubleToString(double value)
{
    char b[255];
    snprintf(b, sizeof(b), "%f", value);
    return b;
}

// A unit takes over at half its size: 511 gives "511 B", 512 gives "0.5 KB", 524288 gives "0.5 MB"
// and 536870912 gives "0.50 GB". For MB and GB an integer division first drops the part below one
// KB or one MB.
LabelledString FormatBytes(int64_t bytes)
{
    char b[64];
    if (bytes < 0)
        return LabelledString("Unknown", kMemString);
    if (bytes <= 511)
        snprintf(b, sizeof(b), "%lld B", (long long)bytes);
    else if (bytes <= 0x7ffff)
        snprintf(b, sizeof(b), "%01.1f KB", double(bytes) / 1024.0);
    else if (bytes <= 0x1fffffff)
        snprintf(b, sizeof(b), "%01.1f MB", double(bytes / 1024) / 1024.0);
    else
        snprintf(b, sizeof(b), "%01.2f GB", double(bytes / 1048576) / 1024.0);
    return LabelledString(b, kMemTempAlloc);
}

long StringToLong(const char* text)
{
    return atol(text);
}

// Reads decimal digits up to the first other character, so "0x10" gives 0. Values too large for
// the type come back as its maximum.
uint64_t StringToUInt64(const char* text)
{
    return strtoull(text, nullptr, 10);
}

// Reads an optional sign, digits and a fraction, without exponents or leading spaces. "-12.5x"
// gives -12.5 and a length of 5, while "1e5" gives 1 and a length of 1. A length of 0 means
// nothing was read.
float SimpleStringToFloat(const char* text, int* outLength)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + double(*p++ - '0');
    if (*p == '.')
    {
        ++p;
        double factor = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += double(*p++ - '0') * factor;
            factor *= 0.1;
        }
    }
    if (negative)
        value = -value;
    if (outLength != nullptr)
        *outLength = int(p - text);
    return float(value);
}

// An empty prefix matches. A text shorter than the prefix fails at its own NUL, which differs from
// the prefix character there, so neither string is read past its end.
bool BeginsWith(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++prefix, ++text)
        if (*text != *prefix)
            return false;
    return true;
}

bool BeginsWithCaseInsensitive(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++prefix, ++text)
        if (ToLowerAscii(*text) != ToLowerAscii(*prefix))
            return false;
    return true;
}

bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    // This test comes first because the unsigned length - suffixLength would wrap around.
    if (suffixLength > length)
        return false;
    return std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    if (suffixLength > length)
        return false;
    return StrNICmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

int StrCmp(const char* a, const char* b)
{
    // Compared as unsigned, bytes from 0x80 up sort after ASCII.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y)
        ++x, ++y;
    return int(*x) - int(*y);
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char x = static_cast<unsigned char>(ToLowerAscii(*a));
        unsigned char y = static_cast<unsigned char>(ToLowerAscii(*b));
        // The test for 0 ends the loop when both strings finish together; if only one finishes,
        // the characters already differ.
        if (x != y || x == 0)
            return int(x) - int(y);
    }
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char x = static_cast<unsigned char>(ToLowerAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (x != y || x == 0)
            return int(x) - int(y);
    }
    return 0;
}

// The second argument is a set of single characters to strip from both ends, and an empty set
// leaves the text as it is. Text made up wholly of such characters gives an empty string.
std::string Trim(const std::string& text, const std::string& characters)
{
    if (characters.empty())
        return text;
    size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

// Empty pieces are dropped, so "a,,b" gives "a" and "b". A maxParts of 0 or less sets no limit,
// and 1 adds the text whole, even when it is empty.
void Split(const std::string& text, char separator, std::vector<std::string>& outList, int maxParts)
{
    if (maxParts == 1)
    {
        outList.push_back(text);
        return;
    }
    int pieces = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != separator)
            continue;
        if (i > start)
        {
            outList.push_back(text.substr(start, i - start));
            ++pieces;
            // One slot is kept for the unsplit rest: "a,b,c" with maxParts 2 gives "a" and "b,c".
            if (maxParts > 0 && pieces == maxParts - 1)
            {
                if (i + 1 < text.size())
                    outList.push_back(text.substr(i + 1));
                return;
            }
        }
        start = i + 1;
    }
    if (start < text.size())
        outList.push_back(text.substr(start));
}

std::string Concat(const char* a, const char* b)
{
    size_t na = std::strlen(a), nb = std::strlen(b);
    std::string s;
    s.reserve(na + nb);
    s.append(a, na);
    s.append(b, nb);
    return s;
}

std::string Concat(const std::string& a, const char* b)
{
    size_t nb = std::strlen(b);
    std::string s;
    s.reserve(a.size() + nb);
    s.append(a);
    s.append(b, nb);
    return s;
}

TempString JoinWithSeparator(const char* a, const char* separator, const char* b)
{
    TempString s(a);
    // The separator goes in only between two non-empty parts, so an empty side leaves no stray
    // separator.
    if (a[0] != 0 && b[0] != 0)
        s.append(separator);
    s.append(b);
    return s;
}

// Writes exactly 2 * count characters and no NUL, high digit first: the byte 0x3f becomes "3f".
void BytesToHex(const void* data, size_t count, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 15];
    }
}

// BytesToHexString is defined once, with the GUID text (runtime_utilities).

namespace
{
// The offsets map both cases to 10 to 15: "A" is 65 - 55 and "a" is 97 - 87. Other characters are
// not rejected; the mask just keeps their result within four bits.
int HexNibble(char c)
{
    int code = static_cast<unsigned char>(c);
    if (c >= '0' && c <= '9')
        return code - '0';
    if (code <= 'Z')
        return (code - 55) & 15;
    return (code - 87) & 15;
}
} // namespace

// Here count is the number of bytes produced, so text must hold 2 * count characters. "3f" becomes
// (3 << 4) | 15 = 0x3f.
void HexToBytes(const char* text, size_t count, void* out)
{
    uint8_t* o = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < count; ++i)
        o[i] = uint8_t((HexNibble(text[2 * i]) << 4) | HexNibble(text[2 * i + 1]));
}

GrowableBuffer::GrowableBuffer(const GrowableBuffer& other)
    : label(other.label), capacity(other.capacity), used(other.used), readPosition(other.readPosition)
{
    if (capacity != 0)
    {
        // The copy gets the full capacity of the source, but only the used bytes are copied.
        data = static_cast<uint8_t*>(AllocateAligned(capacity, 64, label, kAllocateOptionNone, "", __LINE__));
        std::memcpy(data, other.data, used);
    }
}

GrowableBuffer& GrowableBuffer::operator=(const GrowableBuffer& other)
{
    if (this != &other)
    {
        // After the swaps the local copy holds the old block together with its old label, and its
        // destructor frees the one under the other.
        GrowableBuffer copy(other);
        std::swap(label, copy.label);
        std::swap(data, copy.data);
        std::swap(capacity, copy.capacity);
        std::swap(used, copy.used);
        std::swap(readPosition, copy.readPosition);
    }
    return *this;
}

GrowableBuffer::~GrowableBuffer()
{
    if (data != nullptr)
        FreeWithLabel(data, label);
}

// The argument counts bytes beyond those used, not a total. With capacity 64 and 60 used, asking
// for 10 grows to 128, while asking for 200 grows to 260.
void GrowableBuffer::Reserve(size_t bytes)
{
    if (used + bytes <= capacity)
        return;
    size_t next = capacity * 2 > used + bytes ? capacity * 2 : used + bytes;
    uint8_t* block = static_cast<uint8_t*>(AllocateAligned(next, 64, label, kAllocateOptionNone, "", __LINE__));
    if (used != 0)
        std::memcpy(block, data, used);
    // The old block goes only after its bytes have been copied.
    if (data != nullptr)
        FreeWithLabel(data, label);
    data = block;
    capacity = next;
}

void GrowableBuffer::Append(const void* bytes, size_t count)
{
    Reserve(count);
    std::memcpy(data + used, bytes, count);
    used += count;
}

void LabelledBuffer::Free()
{
    if (data != nullptr)
        FreeWithLabel(data, label);
    // Clearing the pointer makes a second call do nothing.
    data = nullptr;
}
