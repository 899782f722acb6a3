#pragma once

// CachedReader and CachedWriter: cursors over block sources. A value that
// lies inside the current block costs a bounds test and a copy (inline here);
// everything else goes through the out-of-line slow paths.
//
// Every locked block's end is clamped to the reader's end, so a fast read can
// never return bytes beyond the range the reader was opened for.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/CacheReaderBase.h"

class CachedReader
{
public:
    CachedReader() = default;
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Reads are allowed in [position, position + size).
    void InitRead(CacheReaderBase& cacher, uint64_t position, uint64_t size);
    // Final absolute position; unlocks the block.
    uint64_t End();

    void SetPosition(uint64_t position);
    uint64_t GetPosition() const
    {
        return uint64_t(int64_t(m_Cur - m_BlockStart) + int64_t(m_BlockIndex) * int64_t(m_BlockSize));
    }

    // Bulk read: whole blocks go straight to the source.
    void Read(void* destination, size_t size);
    // A span of at most one block that does not fit the current block.
    void ReadSlow(void* destination, size_t size);
    void Skip(int64_t size);
    void Align4()
    {
        if (m_OutOfBounds)
            return; // the cursor stops where the stream went bad
        uint32_t offset = uint32_t(m_Cur - m_BlockStart);
        m_Cur = m_BlockStart + ((offset + 3u) & ~3u);
    }

    // Fixed-size reads at the cursor.
    template <class T>
    void Read(T& value)
    {
        if (m_Cur + sizeof(T) <= m_BlockEnd)
        {
            std::memcpy(&value, m_Cur, sizeof(T));
            m_Cur += sizeof(T);
        }
        else
            ReadSlow(&value, sizeof(T));
    }
    void ReadByte(uint8_t& value)
    {
        if (m_Cur + 1 <= m_BlockEnd)
            value = *m_Cur++;
        else
            ReadSlow(&value, 1);
    }

    // Fixed-size read at an absolute stream position; leaves the cursor behind it.
    template <class T>
    void ReadAt(T& value, uint64_t position)
    {
        int64_t offset = int64_t(position) - int64_t(m_BlockIndex) * int64_t(m_BlockSize);
        if (position > kMaxStreamPosition || offset < 0 ||
            offset + int64_t(sizeof(T)) > int64_t(m_BlockEnd - m_BlockStart))
            ReadSlowAt(&value, sizeof(T), position);
        else
        {
            m_Cur = m_BlockStart + offset;
            std::memcpy(&value, m_Cur, sizeof(T));
            m_Cur += sizeof(T);
        }
    }

    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // Marks the stream corrupt (logs once) from a caller that found bad data.
    void ReportCorrupted();
    CacheReaderBase* GetCacher() const { return m_Cacher; }
    uint64_t GetMinPosition() const { return m_MinPosition; }
    uint64_t GetMaxPosition() const { return m_MaxPosition; }
    // Bytes left before the reader's end (0 when out of bounds).
    uint64_t RemainingBytes() const;

    static constexpr uint64_t kMaxStreamPosition = uint64_t(1) << 48;

private:
    void ReadSlowAt(void* destination, size_t size, uint64_t position);
    bool CheckPosition(uint64_t position, uint64_t size);
    void LockBlockAt(int32_t index);
    void UnlockCurrent();

    uint8_t* m_Cur = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Cacher = nullptr;
    int32_t m_BlockIndex = -1;
    uint64_t m_BlockSize = 0;
    uint64_t m_MinPosition = 0;
    uint64_t m_MaxPosition = 0;
    bool m_OutOfBounds = false;
};

class CachedWriter
{
public:
    CachedWriter() = default;
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    void InitWrite(CacheWriterBase& cacher);
    // Unlocks the block and tells the source the final size.
    bool CompleteWriting();

    void Write(const void* source, size_t size);
    void WriteSlow(const void* source, size_t size);
    template <class T>
    void Write(const T& value)
    {
        if (m_Cur + sizeof(T) < m_BlockEnd)
        {
            std::memcpy(m_Cur, &value, sizeof(T));
            m_Cur += sizeof(T);
        }
        else
            WriteSlow(&value, sizeof(T));
    }
    void WriteByte(uint8_t value)
    {
        if (m_Cur + 1 < m_BlockEnd)
            *m_Cur++ = value;
        else
            WriteSlow(&value, 1);
    }
    void Align4();
    uint64_t GetPosition() const
    {
        return uint64_t(m_Cur - m_BlockStart) + uint64_t(m_BlockIndex) * (m_Cacher ? m_Cacher->BlockSize() : 0);
    }
    // A block the source could not supply: the rest of the writing is lost
    // and CompleteWriting fails.
    bool HasFailed() const { return m_Failed; }

private:
    void LockBlockAt(int32_t index);

    uint8_t* m_Cur = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_BlockIndex = 0;
    CacheWriterBase* m_Cacher = nullptr;
    bool m_Failed = false;
};
