/*
 * Moves bytes between callers and streams: ReadToEnd gathers any stream in pieces, and the memory
 * stream reads and writes a growing byte vector at one shared position.
 */
#include "platform/gi/GeoStream.h"

#include <cstring>

namespace Geo
{
// Appends to `out` and returns only the number of bytes added.
size_t IGeoStream::ReadToEnd(std::vector<uint8_t>& out)
{
    size_t total = 0;
    uint8_t piece[1024];
    while (!IsEof() && IsOk())
    {
        size_t n = Read(piece, 1, sizeof(piece));
        out.insert(out.end(), piece, piece + n);
        total += n;
        // Stops a stream that delivers nothing yet reports neither end nor error from looping
        // forever.
        if (n == 0)
            break;
    }
    return total;
}

size_t GeoMemoryStream::Write(const void* source, size_t elementSize, size_t count)
{
    size_t total = elementSize * count;
    if (total == 0)
        return 0;
    // Grows only as far as needed: with 10 bytes stored and the position at 8, writing 4
    // overwrites 2 and extends the size to 12.
    if (m_Position + total > m_Bytes.size())
        m_Bytes.resize(m_Position + total);
    std::memcpy(m_Bytes.data() + m_Position, source, total);
    m_Position += total;
    return count;
}

size_t GeoMemoryStream::Read(void* destination, size_t elementSize, size_t count)
{
    size_t total = elementSize * count;
    if (total == 0)
        return 0;
    // All or nothing: with 2 bytes left, a request for 4 copies none and leaves the position
    // alone. Testing the position first keeps the subtraction from wrapping.
    if (m_Position > m_Bytes.size() || total > m_Bytes.size() - m_Position)
    {
        m_Ok = false;
        return 0;
    }
    std::memcpy(destination, m_Bytes.data() + m_Position, total);
    m_Position += total;
    return count;
}
} // namespace Geo
