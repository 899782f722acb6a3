#pragma once

// CoreString (label String) and TempString (label TempAlloc): strings with the
// standard 24-byte layout. Up to 22 characters live inline, with the size in
// the last byte; on the heap the three words are the pointer, the size and the
// capacity, whose top bit marks the heap form. Heap blocks are 16-byte aligned
// and sized (length + 16) rounded down to a multiple of 16.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Memory/MemoryLabels.h"

namespace core_string_detail
{
char* Allocate(size_t bytes, MemLabelIdentifier label);
void Free(char* block, MemLabelIdentifier label);
}

template <MemLabelIdentifier Label>
class BasicCoreString
{
public:
    static constexpr size_t kInlineCapacity = 22;
    static constexpr size_t kMaxLength = 0x7fffffef;
    static constexpr uint64_t kHeapBit = uint64_t(1) << 63;

    BasicCoreString() { SetInlineSize(0); }
    BasicCoreString(const char* text) : BasicCoreString() { assign(text, std::strlen(text)); }
    BasicCoreString(const char* text, size_t length) : BasicCoreString() { assign(text, length); }
    BasicCoreString(const BasicCoreString& o) : BasicCoreString() { assign(o.c_str(), o.size()); }
    BasicCoreString(BasicCoreString&& o) noexcept
    {
        std::memcpy(&m_Rep, &o.m_Rep, sizeof(m_Rep));
        o.SetInlineSize(0);
    }
    ~BasicCoreString()
    {
        if (IsHeap())
            core_string_detail::Free(m_Rep.heap.data, Label);
    }

    BasicCoreString& operator=(const BasicCoreString& o)
    {
        if (this != &o)
            assign(o.c_str(), o.size());
        return *this;
    }
    BasicCoreString& operator=(BasicCoreString&& o) noexcept
    {
        if (this != &o)
        {
            if (IsHeap())
                core_string_detail::Free(m_Rep.heap.data, Label);
            std::memcpy(&m_Rep, &o.m_Rep, sizeof(m_Rep));
            o.SetInlineSize(0);
        }
        return *this;
    }
    BasicCoreString& operator=(const char* text) { return assign(text, std::strlen(text)); }

    BasicCoreString& assign(const char* text, size_t length)
    {
        if (length > capacity())
        {
            // Copy into the new block before the old one (which may hold text) goes.
            size_t cap = RoundCapacity(length);
            char* block = core_string_detail::Allocate(cap + 1, Label);
            std::memcpy(block, text, length);
            block[length] = 0;
            if (IsHeap())
                core_string_detail::Free(m_Rep.heap.data, Label);
            m_Rep.heap.data = block;
            m_Rep.heap.size = length;
            m_Rep.heap.capacity = cap | kHeapBit;
            return *this;
        }
        char* chars = data();
        std::memmove(chars, text, length);
        chars[length] = 0;
        SetSize(length);
        return *this;
    }

    BasicCoreString& append(const char* text, size_t length)
    {
        size_t old = size();
        size_t need = old + length;
        char* oldBlock = nullptr;
        char saved[24];
        if (need > capacity())
        {
            // Text may lie in the inline characters the heap form overwrites.
            if (!IsHeap() && text >= m_Rep.chars && text < m_Rep.chars + 24)
            {
                std::memcpy(saved, m_Rep.chars, 24);
                text = saved + (text - m_Rep.chars);
            }
            size_t twice = capacity() * 2;
            oldBlock = GrowTo(twice > need ? twice : need);
        }
        char* chars = data();
        std::memmove(chars + old, text, length);
        chars[need] = 0;
        SetSize(need);
        if (oldBlock != nullptr)
            core_string_detail::Free(oldBlock, Label);
        return *this;
    }
    BasicCoreString& append(const char* text) { return append(text, std::strlen(text)); }
    template <class S>
    BasicCoreString& append(const S& s)
    {
        return append(s.c_str(), s.size());
    }
    BasicCoreString& operator+=(const char* text) { return append(text); }
    BasicCoreString& operator+=(char c) { return append(&c, 1); }
    void push_back(char c) { append(&c, 1); }

    void reserve(size_t length)
    {
        if (length > capacity())
            core_string_detail::Free(GrowTo(length), Label);
        else if (IsHeap() && length <= kInlineCapacity && size() <= kInlineCapacity)
        {
            // Shrinking below 23 brings the characters back inline.
            char* block = m_Rep.heap.data;
            size_t n = size();
            std::memcpy(m_Rep.chars, block, n);
            m_Rep.chars[n] = 0;
            m_Rep.chars[23] = char(n);
            core_string_detail::Free(block, Label);
        }
    }
    void resize(size_t length, char fill = 0)
    {
        size_t old = size();
        if (length > capacity())
            core_string_detail::Free(GrowTo(length), Label);
        char* chars = data();
        if (length > old)
            std::memset(chars + old, fill, length - old);
        chars[length] = 0;
        SetSize(length);
    }
    void clear() { resize(0); }

    const char* c_str() const { return IsHeap() ? m_Rep.heap.data : m_Rep.chars; }
    const char* data() const { return c_str(); }
    char* data() { return IsHeap() ? m_Rep.heap.data : m_Rep.chars; }
    size_t size() const { return IsHeap() ? size_t(m_Rep.heap.size) : size_t(uint8_t(m_Rep.chars[23])); }
    size_t length() const { return size(); }
    bool empty() const { return size() == 0; }
    size_t capacity() const { return IsHeap() ? size_t(m_Rep.heap.capacity & ~kHeapBit) : kInlineCapacity; }
    bool IsHeap() const { return (uint8_t(m_Rep.chars[23]) & 0x80) != 0; }
    static constexpr MemLabelIdentifier GetLabel() { return Label; }

    char operator[](size_t i) const { return c_str()[i]; }
    char& operator[](size_t i) { return data()[i]; }
    bool operator==(const BasicCoreString& o) const
    {
        return size() == o.size() && std::memcmp(c_str(), o.c_str(), size()) == 0;
    }
    bool operator==(const char* text) const
    {
        size_t n = std::strlen(text);
        return n == size() && std::memcmp(c_str(), text, n) == 0;
    }

private:
    // Block size (length + 16) rounded down to 16, less the terminator.
    static size_t RoundCapacity(size_t length) { return ((length + 16) & ~size_t(15)) - 1; }

    void SetInlineSize(size_t n)
    {
        m_Rep.chars[23] = char(n);
        m_Rep.chars[0] = 0;
    }
    void SetSize(size_t n)
    {
        if (IsHeap())
            m_Rep.heap.size = n;
        else
            m_Rep.chars[23] = char(n);
    }
    // Moves the characters to a heap block of at least `length` characters
    // and answers the old block (null when inline), which the caller frees
    // once any text it copies from the old characters is in place.
    char* GrowTo(size_t length)
    {
        size_t cap = RoundCapacity(length);
        char* block = core_string_detail::Allocate(cap + 1, Label);
        size_t n = size();
        std::memcpy(block, c_str(), n + 1);
        char* old = IsHeap() ? m_Rep.heap.data : nullptr;
        m_Rep.heap.data = block;
        m_Rep.heap.size = n;
        m_Rep.heap.capacity = cap | kHeapBit;
        return old;
    }

    union Rep
    {
        struct
        {
            char* data;
            uint64_t size;
            uint64_t capacity;
        } heap;
        char chars[24];
    } m_Rep;
};

static_assert(sizeof(BasicCoreString<kMemString>) == 24, "standard string layout");

using CoreString = BasicCoreString<kMemString>;
using TempString = BasicCoreString<kMemTempAlloc>;
