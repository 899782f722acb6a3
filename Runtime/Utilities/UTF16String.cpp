/*
 * Decodes UTF-8 into UTF-16 and manages a buffer that is either owned or borrowed, with m_Owns
 * deciding whether Release frees it. Construction tries the library converter first and falls back
 * to the local decoder, which replaces bad bytes. The text has no terminator, so readers must use
 * length().
 */
#include "Runtime/Utilities/UTF16String.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/ConvertUTF.h"

uint32_t ConvertUTF8ToUTF16(const char* utf8, uint32_t byteCount, uint16_t* out, uint32_t capacity)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(utf8);
    uint32_t i = 0, n = 0;
    auto put = [&](uint32_t unit) {
        if (n < capacity)
            out[n++] = uint16_t(unit);
    };
    while (i < byteCount && n < capacity)
    {
        uint32_t c = s[i];
        uint32_t need = 0, cp = 0, min = 0;
        if (c < 0x80)
        {
            put(c);
            ++i;
            continue;
        }
        // The lead byte gives the number of continuation bytes, the first payload bits and the
        // smallest code point allowed at that length. For E2 82 AC, need is 2 and cp goes 0x2,
        // 0x82, 0x20AC.
        if ((c & 0xE0) == 0xC0)
            need = 1, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            need = 2, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            need = 3, cp = c & 0x07, min = 0x10000;
        else
        {
            put(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (uint32_t k = 1; ok && k <= need; ++k)
        {
            // The bounds test comes first, so a sequence cut off at the end of the input is not
            // read past it.
            if (i + k >= byteCount || (s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = cp << 6 | (s[i + k] & 0x3F);
        }
        // Rejects overlong forms, values above the Unicode range and encoded surrogates. C0 80
        // decodes to 0, which is below min 0x80.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            put(0xFFFD);
            // Skips just the lead byte, so decoding resumes at the next byte and a valid character
            // after a broken sequence is not lost.
            ++i;
            continue;
        }
        if (cp >= 0x10000)
        {
            // Stops rather than write half a surrogate pair when one unit of room is left.
            if (n + 2 > capacity)
                break;
            // U+1F600 becomes 0xF600, whose upper bits give D83D and lower ten bits DE00.
            cp -= 0x10000;
            put(0xD800 | (cp >> 10));
            put(0xDC00 | (cp & 0x3FF));
        }
        else
            put(cp);
        i += need + 1;
    }
    return n;
}

UTF16String::UTF16String(const char* utf8, MemLabelIdentifier label) : m_Label(label)
{
    size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    // Every input byte yields at most one unit (a 4-byte sequence gives two).
    m_Text = static_cast<uint16_t*>(ZZ_MALLOC_ALIGNED(label, bytes * 2, 16));
    const uint8_t* source = reinterpret_cast<const uint8_t*>(utf8);
    uint16_t* target = m_Text;
    // Malformed or cut-off text keeps its readable parts: each bad byte
    // becomes U+FFFD.
    if (ConvertUTF8ToUTF16(&source, source + bytes, &target, m_Text + bytes, kLenientConversion) == kConversionOK)
        m_Length = uint32_t(target - m_Text);
    else
        m_Length = ConvertUTF8ToUTF16(utf8, uint32_t(bytes), m_Text, uint32_t(bytes));
    m_Owns = true;
}

UTF16String::UTF16String(const UTF16String& other, MemLabelIdentifier label) : m_Label(label)
{
    CopyFrom(other.m_Text, other.m_Length);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    // Without this test, self-assignment would free the buffer it is about to copy. The target
    // keeps its own label, and a borrowed source becomes an owned copy.
    if (this != &other)
    {
        Release();
        CopyFrom(other.m_Text, other.m_Length);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

// The characters must outlive this view and must not lie in this string's own buffer, which is
// freed first.
void UTF16String::BorrowCharacters(const uint16_t* characters, uint32_t length)
{
    Release();
    if (characters == nullptr || length == 0)
        return;
    m_Text = const_cast<uint16_t*>(characters);
    m_Length = length;
}

void UTF16String::Release()
{
    if (m_Owns)
        ZZ_FREE(m_Label, m_Text);
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}

void UTF16String::CopyFrom(const uint16_t* characters, uint32_t length)
{
    if (characters == nullptr || length == 0)
        return;
    m_Text = static_cast<uint16_t*>(ZZ_MALLOC_ALIGNED(m_Label, size_t(length) * 2, 16));
    std::memcpy(m_Text, characters, size_t(length) * 2);
    m_Length = length;
    m_Owns = true;
}
