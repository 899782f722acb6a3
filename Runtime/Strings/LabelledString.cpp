/*
 * Implements a string that moves between inline, borrowed and owned characters. The first word of
 * m_Inline is the capacity only while m_Data is set, so code that changes the form must mind the
 * order in which it writes the two. Append is a Replace at the end; Replace shifts the tail and
 * leaves the size to Resize, which makes external text owned and asks Reserve for room.
 * Comparisons use stored sizes, so embedded NULs count as characters.
 */
#include "Runtime/Strings/LabelledString.h"

#include "Runtime/Memory/MemoryManager.h"

namespace
{
char* AllocateChars(size_t length, MemLabelIdentifier label)
{
    return static_cast<char*>(AllocateAligned(length + 1, 16, label, kAllocateOptionNone, "", __LINE__));
}
} // namespace

LabelledString::LabelledString(const char* text, MemLabelIdentifier label) : m_Label(label)
{
    m_Inline.chars[0] = 0;
    Assign(text, std::strlen(text));
}

LabelledString::LabelledString(const char* text, size_t length, MemLabelIdentifier label) : m_Label(label)
{
    m_Inline.chars[0] = 0;
    Assign(text, length);
}

LabelledString::LabelledString(const LabelledString& other) : m_Label(other.m_Label)
{
    m_Inline.chars[0] = 0;
    *this = other;
}

LabelledString::~LabelledString()
{
    FreeOwned();
}

LabelledString LabelledString::External(const char* text, size_t length, MemLabelIdentifier label)
{
    LabelledString s(label);
    s.m_Data = const_cast<char*>(text);
    s.m_Inline.capacity = 0;
    s.m_Size = length;
    return s;
}

// Leaves m_Inline and m_Size untouched. Except in the destructor, the caller must fill in the new
// form right after, since a null m_Data makes the union read as characters.
void LabelledString::FreeOwned()
{
    if (m_Data != nullptr && m_Inline.capacity != 0)
        FreeWithLabel(m_Data, m_Label);
    m_Data = nullptr;
}

size_t LabelledString::capacity() const
{
    if (m_Data == nullptr)
        return kInlineCapacity;
    return size_t(m_Inline.capacity);
}

LabelledString& LabelledString::operator=(const LabelledString& other)
{
    if (this == &other)
        return *this;
    // A copy of an external string borrows the same characters, so they must outlive the copy too.
    // Inline and heap text is duplicated under this string's own label.
    if (other.IsExternal())
    {
        FreeOwned();
        m_Data = other.m_Data;
        m_Inline.capacity = 0;
        m_Size = other.m_Size;
        return *this;
    }
    return Assign(other.c_str(), other.size());
}

LabelledString& LabelledString::Assign(const char* text, size_t length)
{
    const char* own = c_str();
    if (text >= own && text < own + m_Size + 1 && !IsExternal())
    {
        // A piece of our own characters: keep the prefix in place.
        size_t keep = length < m_Size ? length : size_t(m_Size);
        char* chars = CharsForWrite();
        std::memmove(chars, text, keep);
        chars[keep] = 0;
        m_Size = keep;
        return *this;
    }
    // An external string has capacity 0, so without the first test an empty assignment would write
    // its NUL into the borrowed characters.
    if (!IsExternal() && length <= capacity())
    {
        char* chars = CharsForWrite();
        std::memmove(chars, text, length);
        chars[length] = 0;
        m_Size = length;
        return *this;
    }
    // Copy first: text may lie inside the external characters we drop.
    if (length < 16)
    {
        char scratch[16];
        std::memcpy(scratch, text, length);
        // Must run before the inline characters are written: they share storage with the capacity,
        // and a non-zero capacity would make the borrowed pointer look owned and get it freed.
        FreeOwned();
        std::memcpy(m_Inline.chars, scratch, length);
        m_Inline.chars[length] = 0;
    }
    else
    {
        char* block = AllocateChars(length, m_Label);
        std::memcpy(block, text, length);
        block[length] = 0;
        FreeOwned();
        m_Data = block;
        m_Inline.capacity = length;
    }
    m_Size = length;
    return *this;
}

// Call only on an external string, since m_Data is read as the source. Five wrapped characters
// with a minimumLength of 40 get a 41-byte block of capacity 40, while the size stays 5.
void LabelledString::MakeOwned(size_t minimumLength)
{
    // External characters move into storage of our own.
    size_t length = minimumLength > m_Size ? minimumLength : size_t(m_Size);
    const char* old = m_Data;
    if (length < 16)
    {
        std::memcpy(m_Inline.chars, old, m_Size);
        m_Inline.chars[m_Size] = 0;
        m_Data = nullptr;
    }
    else
    {
        char* block = AllocateChars(length, m_Label);
        std::memcpy(block, old, m_Size);
        block[m_Size] = 0;
        m_Data = block;
        m_Inline.capacity = length;
    }
}

char* LabelledString::MutableData()
{
    if (IsExternal())
        MakeOwned(m_Size);
    return CharsForWrite();
}

void LabelledString::Reserve(size_t length)
{
    if (IsExternal())
    {
        MakeOwned(length);
        return;
    }
    if (length < capacity() || (m_Data == nullptr && length <= kInlineCapacity))
        return;
    if (m_Data == nullptr)
    {
        char* block = AllocateChars(length, m_Label);
        // Copied before the capacity is stored, because that store overwrites the first eight
        // inline characters.
        std::memcpy(block, m_Inline.chars, m_Size + 1);
        m_Data = block;
        m_Inline.capacity = length;
        return;
    }
    if (length > kInlineCapacity)
    {
        char* block = static_cast<char*>(
            ReallocateAligned(m_Data, length + 1, 16, m_Label, kAllocateOptionNone, "", __LINE__));
        if (block == nullptr)
            return;
        m_Data = block;
        m_Inline.capacity = length;
    }
}

void LabelledString::Resize(size_t length, char fill)
{
    if (IsExternal())
        MakeOwned(length);
    size_t cap = capacity();
    // Doubling spares repeated appends a reallocation each time: growing an inline string to 16
    // reserves 30, growing it to 100 reserves 100.
    if (length > cap)
        Reserve(cap * 2 > length ? cap * 2 : length);
    char* chars = CharsForWrite();
    if (length > m_Size)
        std::memset(chars + m_Size, fill, length - m_Size);
    chars[length] = 0;
    m_Size = length;
}

void LabelledString::Append(const char* text, size_t length)
{
    Replace(m_Size, 0, text, length);
}

// Position and count are clamped to the text, so position 99 in a 6-character string appends.
void LabelledString::Replace(size_t position, size_t count, const char* text, size_t length)
{
    if (position > m_Size)
        position = m_Size;
    if (count > m_Size - position)
        count = m_Size - position;

    // A source inside our own characters is copied out first: the move of the
    // tail and a reallocation would both overwrite it.
    char stackScratch[2000];
    char* heapScratch = nullptr;
    const char* own = c_str();
    if (length != 0 && text >= own && text < own + m_Size + 1)
    {
        char* scratch = stackScratch;
        // Up to 1999 characters fit on the stack; a longer source takes a temporary block that is
        // freed at the end.
        if (length > 1999)
            scratch = heapScratch = static_cast<char*>(
                AllocateAligned(length, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__));
        std::memcpy(scratch, text, length);
        text = scratch;
    }

    size_t oldSize = m_Size;
    size_t newSize = oldSize - count + length;
    size_t tail = oldSize - position - count;
    if (newSize > oldSize)
    {
        // Growing needs the room first. Replacing 1 character at 2 of "abcdef" with "XYZ" gives
        // newSize 8, and the tail "def" moves from index 3 to 5.
        Resize(newSize);
        char* chars = CharsForWrite();
        std::memmove(chars + position + length, chars + position + count, tail);
    }
    else
    {
        // Here the tail must move before Resize writes its NUL. Replacing 3 characters at 1 of
        // "abcdef" with "X" gives newSize 4, and index 4 still holds the "e" of the tail until the
        // move.
        char* chars = MutableData();
        std::memmove(chars + position + length, chars + position + count, tail);
        Resize(newSize);
    }
    // The pointer is fetched again because Resize may have moved the characters to another block.
    std::memcpy(CharsForWrite() + position, text, length);
    if (heapScratch != nullptr)
        FreeWithLabel(heapScratch, kMemTempAlloc);
}

bool LabelledString::Less(const LabelledString& a, const LabelledString& b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    int c = std::memcmp(a.c_str(), b.c_str(), n);
    if (c != 0)
        return c < 0;
    // With a common prefix the shorter string comes first, so "ab" sorts before "abc".
    return a.size() < b.size();
}

bool LabelledString::Equals(const LabelledString& a, const LabelledString& b)
{
    return a.size() == b.size() && std::memcmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool LabelledString::operator==(const char* text) const
{
    size_t n = std::strlen(text);
    return n == m_Size && std::memcmp(c_str(), text, n) == 0;
}

LabelledString Concat(const char* prefix, const LabelledString& string)
{
    size_t n = std::strlen(prefix);
    LabelledString out(kMemTempAlloc);
    out.Reserve(n + string.size());
    out.Assign(prefix, n);
    out.Append(string.c_str(), string.size());
    return out;
}

LabelledString Concat(const LabelledString& string, const char* suffix)
{
    size_t n = std::strlen(suffix);
    LabelledString out(kMemTempAlloc);
    out.Reserve(n + string.size());
    out.Assign(string.c_str(), string.size());
    out.Append(suffix, n);
    return out;
}
