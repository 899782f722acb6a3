/*
 * Stores text once and shares it between handles: Assign picks the storage, copying a handle only
 * adds a reference, and Release drops one and frees the block with the last. Text that is empty or
 * found by CommonStringPool points into a static buffer instead. The IsCommonString tests guard
 * the count accesses, because no header precedes those characters.
 */
#include "Runtime/Strings/ConstantString.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Strings/CommonStrings.h"

namespace
{
struct Header
{
    int32_t refCount;
    int32_t label;
};
static_assert(sizeof(Header) == 8, "8-byte header before the characters");

Header* HeaderOf(const char* chars)
{
    return reinterpret_cast<Header*>(const_cast<char*>(chars) - sizeof(Header));
}

std::atomic_ref<int32_t> CountOf(const char* chars)
{
    return std::atomic_ref<int32_t>(HeaderOf(chars)->refCount);
}

const char* EmptyString()
{
    return GetCommonStringBuffer() + kCommonStringEmptyOffset;
}
} // namespace

void ConstantString::InitEmpty()
{
    m_Buffer = EmptyString();
}

bool ConstantString::IsCommonString() const
{
    return IsCommonStringPointer(m_Buffer);
}

int ConstantString::GetRefCount() const
{
    if (m_Buffer == nullptr || IsCommonString())
        return 0;
    return CountOf(m_Buffer).load();
}

void ConstantString::Assign(const char* text, MemLabelIdentifier label)
{
    Release();
    if (text[0] == 0)
    {
        m_Buffer = EmptyString();
        return;
    }
    if (const char* pooled = CommonStringPool::Find(text))
    {
        m_Buffer = pooled;
        return;
    }
    size_t length = std::strlen(text);
    // For "abc" the block is 3 + 1 + 8 = 12 bytes, and m_Buffer points at its byte 8.
    char* block =
        static_cast<char*>(AllocateAligned(length + 1 + sizeof(Header), 16, label, kAllocateOptionNone, "", __LINE__));
    Header* header = reinterpret_cast<Header*>(block);
    // Plain writes are enough here, as no other handle can reach the block yet.
    header->refCount = 1;
    header->label = label;
    std::memcpy(block + sizeof(Header), text, length + 1);
    m_Buffer = block + sizeof(Header);
}

void ConstantString::Release()
{
    if (m_Buffer != nullptr && !IsCommonString())
    {
        // fetch_sub answers the count before the subtraction, so 1 means this was the last
        // reference.
        if (CountOf(m_Buffer).fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            Header* header = HeaderOf(m_Buffer);
            FreeWithLabel(header, MemLabelIdentifier(header->label));
        }
    }
    m_Buffer = nullptr;
}

ConstantString::ConstantString(const ConstantString& other) : m_Buffer(other.m_Buffer)
{
    if (!IsCommonString())
        CountOf(m_Buffer).fetch_add(1, std::memory_order_acq_rel);
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    // Handles that already share a block each keep their own reference. This also covers
    // self-assignment, where Release could free the characters about to be taken.
    if (m_Buffer == other.m_Buffer)
        return *this;
    Release();
    m_Buffer = other.m_Buffer;
    if (!IsCommonString())
        CountOf(m_Buffer).fetch_add(1, std::memory_order_acq_rel);
    return *this;
}

bool ConstantString::operator==(const ConstantString& o) const
{
    // Equal text can sit in separate heap blocks, so differing pointers still need a comparison of
    // characters.
    return m_Buffer == o.m_Buffer || std::strcmp(m_Buffer, o.m_Buffer) == 0;
}

bool ConstantString::operator==(const char* text) const
{
    return std::strcmp(m_Buffer, text) == 0;
}
