#pragma once

// The kit's stream over an open engine file: small reads are served from a
// 4,096-byte window filled from 4,096-aligned offsets; a read that does not
// fit the window goes straight from the file into its destination. A failed
// or short transfer clears the ok flag for good. The stream never raises
// its end-of-stream flag, so the kit's read-to-end must not be used on it.

#include <cstddef>
#include <cstdint>

#include "platform/gi/GeoStream.h"

class File;

class ZazavGeoStream final : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kBufferSize = 4096;

    // The file is not owned and must stay open while the stream is used.
    explicit ZazavGeoStream(File& file);

    size_t Write(const void* source, size_t elementSize, size_t count) override;
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(uint64_t offset) override
    {
        m_Position = offset;
        return true;
    }
    bool IsEof() const override { return m_EndOfStream; }
    bool IsOk() const override { return m_Ok; }
    uint64_t BytesLeft() const override { return m_Position < m_Length ? m_Length - m_Position : 0; }

    uint64_t GetBufferStart() const { return m_BufferStart; }
    uint64_t GetBufferFill() const { return m_BufferFill; }

private:
    bool InBuffer(uint64_t total) const
    {
        return m_Position >= m_BufferStart && m_Position + total <= m_BufferStart + m_BufferFill;
    }

    File& m_File;
    bool m_Ok = true;
    bool m_EndOfStream = false;
    uint64_t m_Length;
    uint64_t m_Position = 0;
    uint64_t m_BufferStart = 0;
    uint64_t m_BufferFill = 0;
    uint8_t m_Buffer[kBufferSize];
};
