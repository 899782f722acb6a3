#include "Runtime/Serialize/CachedReader.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Stands in for a block the source could not supply, so the cursor's
// pointers are never null.
uint8_t gEmptyBlock[8];

void LogCorrupted(CacheReaderBase* cacher)
{
    LogFormatted(kLogErrorOutOfMemory, 0,
                 "The file '%s' is corrupted! Remove it and launch zazav again!\n[Position out of bounds!]",
                 cacher != nullptr ? cacher->PathName() : "");
}
} // namespace

CacheReaderBase::~CacheReaderBase() = default;

const uint8_t* CacheReaderBase::GetAddressOfMemory()
{
    LogErrorF("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

CacheWriterBase::~CacheWriterBase() = default;

uint8_t* CacheWriterBase::GetAddressOfMemory()
{
    LogErrorF("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

// ---- CachedReader ------------------------------------------------------

void CachedReader::LockBlockAt(int32_t index)
{
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    m_Cacher->LockBlock(index, &start, &end);
    m_BlockIndex = index;
    if (start == nullptr || end < start)
        start = end = gEmptyBlock;
    // Clamp to the reader's end: bytes past it belong to someone else.
    uint64_t blockBegin = uint64_t(index) * m_BlockSize;
    uint64_t limit = m_MaxPosition > blockBegin ? m_MaxPosition - blockBegin : 0;
    if (uint64_t(end - start) > limit)
        end = start + limit;
    m_BlockStart = start;
    m_BlockEnd = end;
}

void CachedReader::UnlockCurrent()
{
    if (m_BlockIndex >= 0 && m_Cacher != nullptr)
        m_Cacher->UnlockBlock(m_BlockIndex);
    m_BlockIndex = -1;
}

void CachedReader::InitRead(CacheReaderBase& cacher, uint64_t position, uint64_t size)
{
    m_Cacher = &cacher;
    m_BlockSize = cacher.BlockSize();
    m_MinPosition = position;
    m_MaxPosition = position + size < position ? ~uint64_t(0) : position + size;
    m_OutOfBounds = false;
    if (m_BlockSize == 0)
    {
        m_BlockSize = 1;
        m_OutOfBounds = true;
    }
    uint64_t index = position / m_BlockSize;
    if (index > uint64_t(INT32_MAX))
    {
        LogCorrupted(m_Cacher);
        m_OutOfBounds = true;
        index = 0;
    }
    LockBlockAt(int32_t(index));
    m_Cur = m_BlockStart + (position - index * m_BlockSize);
    if (m_Cur > m_BlockEnd)
        m_Cur = m_BlockEnd;
}

uint64_t CachedReader::End()
{
    uint64_t position = GetPosition();
    CheckPosition(position, 0);
    UnlockCurrent();
    return position;
}

uint64_t CachedReader::RemainingBytes() const
{
    if (m_OutOfBounds)
        return 0;
    uint64_t position = GetPosition();
    uint64_t end = std::min(m_MaxPosition, m_Cacher->FileLength());
    return position < end ? end - position : 0;
}

void CachedReader::ReportCorrupted()
{
    if (m_OutOfBounds)
        return;
    LogCorrupted(m_Cacher);
    m_OutOfBounds = true;
    // From here on every read yields zeros: the block ends at the cursor.
    uint8_t* limit = m_Cur < m_BlockStart ? m_BlockStart : m_Cur;
    if (limit < m_BlockEnd)
        m_BlockEnd = limit;
}

bool CachedReader::CheckPosition(uint64_t position, uint64_t size)
{
    if (m_OutOfBounds)
        return false;
    uint64_t end = position + size;
    // One message per failing access, however many of the tests fail.
    bool bad = end < position || m_Cacher->FileLength() < end || m_MaxPosition < end || position < m_MinPosition;
    if (bad)
        ReportCorrupted();
    return !bad;
}

void CachedReader::SetPosition(uint64_t position)
{
    if (!CheckPosition(position, 0))
        return;
    uint64_t index = position / m_BlockSize;
    if (index > uint64_t(INT32_MAX))
    {
        ReportCorrupted();
        return;
    }
    if (int32_t(index) != m_BlockIndex)
    {
        UnlockCurrent();
        LockBlockAt(int32_t(index));
    }
    m_Cur = m_BlockStart + (position - index * m_BlockSize);
}

void CachedReader::ReadSlow(void* destination, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t position = GetPosition();
    if (!CheckPosition(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    SetPosition(position);
    size_t done = 0;
    while (done < size)
    {
        size_t available = m_Cur < m_BlockEnd ? size_t(m_BlockEnd - m_Cur) : 0;
        size_t chunk = std::min(available, size - done);
        if (chunk == 0)
        {
            // The source supplied fewer bytes than its length promised (a
            // failed block read): never hand back uninitialised bytes.
            std::memset(out + done, 0, size - done);
            ReportCorrupted();
            return;
        }
        std::memcpy(out + done, m_Cur, chunk);
        done += chunk;
        if (done == size)
        {
            m_Cur += chunk;
            break;
        }
        SetPosition(position + done);
    }
}

void CachedReader::ReadSlowAt(void* destination, size_t size, uint64_t position)
{
    if (!CheckPosition(position, size))
    {
        std::memset(destination, 0, size);
        return;
    }
    SetPosition(position);
    ReadSlow(destination, size);
}

void CachedReader::Read(void* destination, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (m_Cur + size <= m_BlockEnd)
    {
        std::memcpy(out, m_Cur, size);
        m_Cur += size;
        return;
    }
    uint64_t position = GetPosition();
    if (!CheckPosition(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    size_t done = 0;
    uint64_t intoBlock = position % m_BlockSize;
    if (intoBlock != 0)
    {
        size_t head = size_t(std::min<uint64_t>(m_BlockSize - intoBlock, size));
        ReadSlow(out, head);
        done += head;
        position += head;
    }
    uint64_t end = std::min<uint64_t>(m_Cacher->FileLength(), position + (size - done));
    uint64_t blocks = end > position ? (end - position) / m_BlockSize : 0;
    if (blocks > 0 && !m_OutOfBounds)
    {
        uint64_t bytes = blocks * m_BlockSize;
        if (!m_Cacher->ReadDirect(out + done, position, bytes))
            ReportCorrupted();
        done += size_t(bytes);
        position += bytes;
        // The cursor now lies beyond the block; the next access relocks.
        m_Cur += bytes;
    }
    while (done < size)
    {
        size_t chunk = size_t(std::min<uint64_t>(m_BlockSize, size - done));
        ReadSlow(out + done, chunk);
        done += chunk;
    }
}

void CachedReader::Skip(int64_t size)
{
    int64_t room = int64_t(m_BlockEnd - m_Cur);
    if (size >= 0 && size <= room)
        m_Cur += size;
    else
        SetPosition(uint64_t(int64_t(GetPosition()) + size));
}

// ---- CachedWriter ------------------------------------------------------

void CachedWriter::LockBlockAt(int32_t index)
{
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    m_Cacher->LockBlock(index, &start, &end);
    m_BlockIndex = index;
    if (start == nullptr || end <= start)
    {
        m_Failed = true;
        start = end = gEmptyBlock;
    }
    m_BlockStart = start;
    m_BlockEnd = end;
    m_Cur = start;
}

void CachedWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_Failed = false;
    LockBlockAt(0);
}

bool CachedWriter::CompleteWriting()
{
    uint64_t position = GetPosition();
    m_Cacher->UnlockBlock(m_BlockIndex);
    bool ok = m_Cacher->FinishWriting(position);
    return ok && !m_Failed;
}

void CachedWriter::Write(const void* source, size_t size)
{
    if (size == 0)
        return;
    if (m_Cur + size < m_BlockEnd)
    {
        std::memcpy(m_Cur, source, size);
        m_Cur += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    size_t blockSize = size_t(m_Cacher->BlockSize());
    while (size > 0)
    {
        size_t chunk = std::min(size, blockSize);
        WriteSlow(in, chunk);
        in += chunk;
        size -= chunk;
    }
}

void CachedWriter::WriteSlow(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    if (m_Failed)
        return;
    uint64_t blockSize = m_Cacher->BlockSize();
    uint64_t position = GetPosition();
    size_t room = size_t(m_BlockEnd - m_Cur);
    size_t first = std::min(room, size);
    if (first != 0)
        std::memcpy(m_Cur, in, first);
    uint64_t endPosition = position + size;
    int32_t index = int32_t(endPosition / blockSize);
    if (index != m_BlockIndex)
    {
        m_Cacher->UnlockBlock(m_BlockIndex);
        LockBlockAt(index);
        if (m_Failed)
            return;
    }
    size_t rest = size - first;
    m_Cur = m_BlockStart + (endPosition - uint64_t(index) * blockSize) - rest;
    if (rest != 0)
        std::memcpy(m_Cur, in + first, rest);
    m_Cur += rest;
}

void CachedWriter::Align4()
{
    while (((m_BlockStart - m_Cur) & 3) != 0 && !m_Failed)
        WriteByte(0);
}
