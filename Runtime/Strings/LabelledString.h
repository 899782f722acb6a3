#pragma once

// LabelledString: the engine string that carries its memory label.
//
// States: inline (m_Data null, up to 15 characters in m_Inline); owned heap
// (m_Data set, capacity in the first inline word non-zero, block of
// capacity + 1 bytes under the label); external (m_Data set, capacity 0: the
// characters belong to someone else and are never freed or changed in place;
// any change first makes the string owned). The characters are always
// followed by a NUL.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Memory/MemoryLabels.h"

class LabelledString
{
public:
    static constexpr size_t kInlineCapacity = 15;

    explicit LabelledString(MemLabelIdentifier label = kMemString) : m_Label(label) { m_Inline.chars[0] = 0; }
    LabelledString(const char* text, MemLabelIdentifier label);
    LabelledString(const char* text, size_t length, MemLabelIdentifier label);
    LabelledString(const LabelledString& other);
    ~LabelledString();

    LabelledString& operator=(const LabelledString& other);
    LabelledString& operator=(const char* text) { return Assign(text, std::strlen(text)); }

    // Wraps characters owned by someone else (they must outlive the string
    // or any change to it, and be NUL-terminated at `length`).
    static LabelledString External(const char* text, size_t length, MemLabelIdentifier label);

    LabelledString& Assign(const char* text, size_t length);
    void Reserve(size_t length);
    void Resize(size_t length, char fill = 0);
    void Replace(size_t position, size_t count, const char* text, size_t length);
    void Append(const char* text, size_t length);
    void Append(const char* text) { Append(text, std::strlen(text)); }
    void Clear() { Resize(0); }

    static bool Less(const LabelledString& a, const LabelledString& b);
    static bool Equals(const LabelledString& a, const LabelledString& b);

    const char* c_str() const { return m_Data != nullptr ? m_Data : m_Inline.chars; }
    const char* data() const { return c_str(); }
    // Mutable characters; makes an external string owned first.
    char* MutableData();
    size_t size() const { return size_t(m_Size); }
    size_t length() const { return size_t(m_Size); }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const;
    MemLabelIdentifier GetLabel() const { return m_Label; }

    bool IsInline() const { return m_Data == nullptr; }
    bool IsExternal() const { return m_Data != nullptr && m_Inline.capacity == 0; }

    bool operator==(const LabelledString& o) const { return Equals(*this, o); }
    bool operator==(const char* text) const;
    bool operator<(const LabelledString& o) const { return Less(*this, o); }
    char operator[](size_t i) const { return c_str()[i]; }

private:
    char* CharsForWrite() { return m_Data != nullptr ? m_Data : m_Inline.chars; }
    void FreeOwned();
    void MakeOwned(size_t minimumLength);

    char* m_Data = nullptr;
    union
    {
        char chars[16];
        uint64_t capacity;
    } m_Inline;
    uint64_t m_Size = 0;
    MemLabelIdentifier m_Label;
};

// A new string with label TempAlloc, sized once for the total.
LabelledString Concat(const char* prefix, const LabelledString& string);
LabelledString Concat(const LabelledString& string, const char* suffix);
