/*
 * Serves serialized bytes out of memory through block locks. The two readers hand out pointers
 * into storage that already exists, clip the last block at the stream's end and fill direct reads
 * past that end with zeros. The writer makes its array larger as blocks are locked, and
 * FinishWriting trims it to the length written. A failed lock in the writer is remembered and
 * makes FinishWriting return false.
 */
#include "Runtime/Serialize/MemoryCacher.h"

#include <algorithm>
#include <cstring>

MemoryCacheReader::~MemoryCacheReader() = default;

void MemoryCacheReader::LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end)
{
    // With 600 bytes of data, block 2 runs from 512 to 600 and is 88 bytes long; block 3 would
    // start at 768 and gets null pointers.
    uint64_t offset = uint64_t(uint32_t(blockIndex)) * kBlockSize;
    uint64_t size = m_Data->size();
    if (blockIndex >= 0 && offset < size)
    {
        *start = const_cast<uint8_t*>(m_Data->data()) + offset;
        *end = *start + std::min<uint64_t>(kBlockSize, size - offset);
    }
    else
    {
        *start = nullptr;
        *end = nullptr;
    }
    // Counted even when null was handed out, because UnlockBlock always counts down.
    ++m_LockCount;
}

bool MemoryCacheReader::ReadDirect(void* destination, uint64_t position, uint64_t size)
{
    uint64_t length = m_Data->size();
    // A position at or past the end gives 0 here; the unsigned subtraction would wrap otherwise.
    uint64_t available = position < length ? std::min(size, length - position) : 0;
    if (available != 0)
        std::memcpy(destination, m_Data->data() + position, available);
    if (available < size)
        std::memset(static_cast<uint8_t*>(destination) + available, 0, size - available);
    return available == size;
}

MemoryCacheWriter::~MemoryCacheWriter() = default;

void MemoryCacheWriter::LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end)
{
    ++m_LockCount;
    *start = *end = nullptr;
    // The end of the block, so 256 for block 0 and 512 for block 1.
    uint64_t needed = (uint64_t(uint32_t(blockIndex)) + 1) * kBlockSize;
    if (blockIndex < 0 || needed > UINT32_MAX)
    {
        m_Failed = true;
        return;
    }
    // At least doubling the capacity keeps a long run of block locks from copying the array each
    // time.
    if (m_Data->capacity() < needed)
        m_Data->reserve(std::max<size_t>(size_t(needed), m_Data->capacity() * 2));
    if (m_Data->capacity() < needed)
    {
        m_Failed = true;
        return;
    }
    if (m_Data->size() < needed)
    {
        size_t old = m_Data->size();
        m_Data->resize_uninitialized(size_t(needed));
        // Bytes the cursor skips over (alignment never skips, but a caller
        // may) are zero rather than stale.
        std::memset(m_Data->data() + old, 0, size_t(needed) - old);
    }
    *start = m_Data->data() + uint64_t(uint32_t(blockIndex)) * kBlockSize;
    *end = *start + kBlockSize;
}

bool MemoryCacheWriter::FinishWriting(uint64_t size)
{
    if (m_Failed || size > m_Data->size())
        return false;
    // Locks grow the array by whole blocks: after 300 bytes the array holds 512 and is cut back
    // here.
    m_Data->resize_uninitialized(size_t(size));
    if (m_Data->owns_data() && m_Data->capacity() != size)
    {
        dynamic_array<uint8_t> exact(m_Data->get_memory_label());
        exact.reserve(size_t(size));
        // If the exact-sized array cannot be had, the trimmed original stays in place and the call
        // still succeeds.
        if (exact.capacity() >= size)
        {
            exact.resize_uninitialized(size_t(size));
            if (size != 0)
                std::memcpy(exact.data(), m_Data->data(), size_t(size));
            m_Data->swap(exact);
        }
    }
    return true;
}

MemoryCacherReadBlocks::~MemoryCacherReadBlocks() = default;

void MemoryCacherReadBlocks::LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end)
{
    uint64_t offset = uint64_t(uint32_t(blockIndex)) * m_BlockSize;
    if (blockIndex < 0 || offset >= m_Length)
    {
        *start = *end = nullptr;
        return;
    }
    *start = m_Blocks[blockIndex];
    *end = *start + std::min<uint64_t>(m_BlockSize, m_Length - offset);
}

bool MemoryCacherReadBlocks::ReadDirect(void* destination, uint64_t position, uint64_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (size == 0)
        return true;
    bool complete = true;
    uint64_t first = position / m_BlockSize;
    // A size of 0 has returned already, so the subtraction cannot wrap.
    uint64_t last = (position + size - 1) / m_BlockSize;
    for (uint64_t b = first; b <= last; ++b)
    {
        uint8_t* start;
        uint8_t* end;
        LockBlock(int32_t(b), &start, &end);
        uint64_t blockBegin = b * m_BlockSize;
        uint64_t from = std::max(position, blockBegin);
        uint64_t to = std::min(position + size, blockBegin + m_BlockSize);
        // Blocks of 100, length 250, 100 bytes from 180: block 1 copies 20, block 2 copies 50 and
        // zeroes 30, and the result is false.
        uint64_t valid = start != nullptr ? uint64_t(end - start) : 0;
        uint64_t copyEnd = std::min(to, blockBegin + valid);
        if (copyEnd > from)
            std::memcpy(out + (from - position), start + (from - blockBegin), size_t(copyEnd - from));
        uint64_t zeroFrom = std::max(from, copyEnd);
        if (to > zeroFrom)
            complete = false;
        if (to > zeroFrom)
            std::memset(out + (zeroFrom - position), 0, size_t(to - zeroFrom));
        UnlockBlock(int32_t(b));
    }
    return complete;
}
