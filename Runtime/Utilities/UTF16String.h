#pragma once

// A UTF-16 text buffer, owning (allocated here under its label) or a view of
// characters someone else owns.

#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"

class UTF16String
{
public:
    explicit UTF16String(MemLabelIdentifier label = kMemUTF16String) : m_Label(label) {}
    // From UTF-8 text: empty text gives an empty, non-owning string.
    UTF16String(const char* utf8, MemLabelIdentifier label);
    // An owning copy.
    UTF16String(const UTF16String& other, MemLabelIdentifier label);
    UTF16String(const UTF16String& other) : UTF16String(other, other.m_Label) {}
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Releases its own buffer, then refers to the characters without owning
    // them (a managed string's); empty for null or a zero length.
    void BorrowCharacters(const uint16_t* characters, uint32_t length);

    const uint16_t* text() const { return m_Text; }
    uint32_t length() const { return m_Length; }
    bool owns() const { return m_Owns; }
    MemLabelIdentifier label() const { return m_Label; }

private:
    void Release();
    void CopyFrom(const uint16_t* characters, uint32_t length);

    uint16_t* m_Text = nullptr;
    uint32_t m_Length = 0;
    bool m_Owns = false;
    MemLabelIdentifier m_Label;
};

// Converts UTF-8 to UTF-16; each malformed byte becomes U+FFFD. Writes at
// most `capacity` units and answers how many it wrote (never more than the
// input's byte count).
uint32_t ConvertUTF8ToUTF16(const char* utf8, uint32_t byteCount, uint16_t* out, uint32_t capacity);
