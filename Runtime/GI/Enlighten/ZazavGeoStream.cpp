/*
 * Keeps its own position in an engine file and passes small transfers through one window that Read
 * and Write share. m_BufferStart and m_BufferFill say which file range the window holds. Read and
 * Write advance m_Position only when the transfer succeeds in full.
 */
#include "Runtime/GI/Enlighten/ZazavGeoStream.h"

#include <cstring>

#include "Runtime/Files/FileUtilities.h"

ZazavGeoStream::ZazavGeoStream(File& file) : m_File(file), m_Length(file.GetLength()) {}

size_t ZazavGeoStream::Read(void* destination, size_t elementSize, size_t count)
{
    uint64_t total = static_cast<uint64_t>(elementSize) * count;
    if (total == 0)
        return 0;
    if (!InBuffer(total))
    {
        // The window is filled only if the whole read lies in one aligned block. At position 5000
        // the block is 4096 to 8192: 100 bytes go through the window, but 4000 bytes would end at
        // 9000 and are read directly.
        uint64_t aligned = m_Position - m_Position % kBufferSize;
        if (m_Position + total <= aligned + kBufferSize)
        {
            uint64_t got = m_File.ReadAt(aligned, m_Buffer, kBufferSize);
            if (got == 0)
            {
                m_BufferFill = 0;
                m_Ok = false;
                return 0;
            }
            m_BufferStart = aligned;
            m_BufferFill = got;
        }
    }
    if (InBuffer(total))
    {
        std::memcpy(destination, m_Buffer + (m_Position - m_BufferStart), total);
        m_Position += total;
        return count;
    }
    uint64_t got = m_File.ReadAt(m_Position, destination, total);
    if (got < total)
    {
        m_Ok = false;
        return static_cast<size_t>(got / elementSize);
    }
    m_Position += total;
    return count;
}

size_t ZazavGeoStream::Write(const void* source, size_t elementSize, size_t count)
{
    uint64_t total = static_cast<uint64_t>(elementSize) * count;
    // The last condition keeps the window free of gaps: starting past the filled part would leave
    // unwritten bytes in between.
    if (m_Position < m_BufferStart || m_Position + total > m_BufferStart + kBufferSize ||
        m_Position > m_BufferStart + m_BufferFill)
    {
        if (m_BufferFill != 0)
        {
            if (!m_File.Write(m_Buffer, m_BufferFill))
            {
                m_Ok = false;
                return 0;
            }
            m_BufferFill = 0;
        }
        m_BufferStart = m_Position;
    }
    if (m_Position + total <= m_BufferStart + kBufferSize && m_Position <= m_BufferStart + m_BufferFill)
    {
        std::memcpy(m_Buffer + (m_Position - m_BufferStart), source, total);
        // Rewriting bytes inside the window must not shrink it: with 100 held, 10 bytes at offset
        // 20 end at 30 and the fill stays 100.
        uint64_t end = m_Position + total - m_BufferStart;
        if (end > m_BufferFill)
            m_BufferFill = end;
        m_Position += total;
        return count;
    }
    if (!m_File.Write(source, total))
    {
        m_Ok = false;
        return 0;
    }
    m_Position += total;
    return count;
}
