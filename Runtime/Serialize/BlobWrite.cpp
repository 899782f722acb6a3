#include "Runtime/Serialize/BlobWrite.h"

#include <algorithm>

namespace
{
uint64_t RoundUp(uint64_t value, uint64_t alignment)
{
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}
} // namespace

BlobWriter::BlobWriter(dynamic_array<uint8_t>& output, uint32_t flags, int32_t targetPlatform)
    : m_Output(output), m_Flags(flags), m_TargetPlatform(targetPlatform), m_Blocks(kMemSerialization)
{
    // The running player and three 64-bit platforms use 8-byte offsets.
    const int32_t id = targetPlatform + 2;
    m_WideOffsets = id == 0 || id == 21 || id == 26 || id == 27;
    m_Swap = (flags & kBlobSwapEndianess) != 0;
}

void BlobWriter::GrowOutput(size_t newSize, bool exact)
{
    if (newSize > m_Output.capacity())
    {
        // Every block of the memory manager is 16-byte aligned.
        size_t capacity = m_Output.capacity();
        size_t room = (exact || newSize >= capacity * 2) ? newSize : capacity * 2;
        m_Output.reserve(room);
    }
    if (newSize > m_Output.size())
        m_Output.resize_initialized(newSize, 0);
}

void BlobWriter::PushBlock(size_t size, const void* source, size_t alignment)
{
    const uint64_t start = RoundUp(m_Output.size(), alignment);
    m_Blocks.push_back(BlobBlock{start, 0, source, size});
    GrowOutput(size_t(start + size), false);
    m_OpenBlockForNext = false;
}

void BlobWriter::PopBlock()
{
    if (!m_Blocks.empty())
        m_Blocks.pop_back();
}

bool BlobWriter::BeginStructure(size_t size, const void* source, size_t alignment)
{
    if (!m_OpenBlockForNext)
        return false;
    PushBlock(size, source, alignment);
    return true;
}

uint64_t BlobWriter::GetCurrentOffset() const
{
    return m_Blocks.empty() ? 0 : m_Blocks.back().offset;
}

void BlobWriter::AlignOffset(size_t alignment)
{
    if (m_Blocks.empty())
        return;
    BlobBlock& b = m_Blocks.back();
    b.offset = RoundUp(b.start + b.offset, alignment) - b.start;
}

void BlobWriter::StoreAt(uint64_t position, const void* value, size_t size)
{
    // A structure larger than its block still stays inside the output.
    if (position + size > m_Output.size())
        GrowOutput(size_t(position + size), false);
    uint8_t* dst = m_Output.data() + position;
    const uint8_t* src = static_cast<const uint8_t*>(value);
    if (m_Swap)
        for (size_t i = 0; i < size; ++i)
            dst[i] = src[size - 1 - i];
    else
        std::memcpy(dst, src, size);
}

void BlobWriter::WriteBytes(const void* value, size_t size, size_t alignment)
{
    if (m_Blocks.empty())
        return;
    AlignOffset(alignment);
    BlobBlock& b = m_Blocks.back();
    StoreAt(b.start + b.offset, value, size);
    m_Blocks.back().offset += size;
}

void BlobWriter::WriteOffsetValue(uint64_t position, int64_t value)
{
    if (m_WideOffsets)
        StoreAt(position, &value, 8);
    else
    {
        int32_t narrow = int32_t(value);
        StoreAt(position, &narrow, 4);
    }
}

void BlobWriter::WritePointer(bool isNotNull, BlobPointerRecord* record, size_t alignment)
{
    if (m_Blocks.empty())
        return;
    m_OpenBlockForNext = isNotNull;
    const uint64_t slot = m_Blocks.back().start + m_Blocks.back().offset;
    const uint64_t length = m_Output.size();
    const uint64_t target = RoundUp(length, alignment);
    WriteOffsetValue(slot, isNotNull ? int64_t(target - slot) : 0);
    if (record != nullptr)
    {
        if (isNotNull)
            *record = BlobPointerRecord{slot, target, length};
        else
            *record = BlobPointerRecord{kNullRecord, kNullRecord, kNullRecord};
    }
    m_Blocks.back().offset += GetPointerSize();
}

void BlobWriter::ReduceCopy(const BlobPointerRecord& record, size_t alignment)
{
    if (!m_ReduceCopy || record.target == 0 || record.target == kNullRecord || record.target > m_Output.size())
        return;
    if (alignment == 0)
        alignment = 1;
    const uint64_t length = m_Output.size() - record.target;
    const uint8_t* data = m_Output.data();
    // The earlier copy must lie wholly in what stays after the cut.
    for (uint64_t pos = 0; pos < record.target && pos + length <= record.outputLength; pos += alignment)
    {
        if (std::memcmp(data + pos, data + record.target, size_t(length)) != 0)
            continue;
        WriteOffsetValue(record.slot, int64_t(pos) - int64_t(record.slot));
        m_Output.resize_uninitialized(size_t(record.outputLength));
        return;
    }
}
