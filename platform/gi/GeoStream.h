#pragma once

// The stream interface the kit's readers and writers work through, and a
// growable in-memory stream of the kit's own (the writers' usual target).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Geo
{
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    // Both answer the number of whole elements transferred.
    virtual size_t Write(const void* source, size_t elementSize, size_t count) = 0;
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    // Reads 1,024-byte pieces until the end-of-stream flag rises; a stream
    // that never raises it must not be read this way.
    virtual size_t ReadToEnd(std::vector<uint8_t>& out);
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetPosition(uint64_t offset) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
    // Bytes between the position and the end, when the stream knows them;
    // readers check lengths taken from the data against it before
    // allocating. Unknown: the largest value.
    virtual uint64_t BytesLeft() const { return UINT64_MAX; }
};

class GeoMemoryStream final : public IGeoStream
{
public:
    GeoMemoryStream() = default;
    explicit GeoMemoryStream(std::vector<uint8_t> bytes) : m_Bytes(static_cast<std::vector<uint8_t>&&>(bytes)) {}

    size_t Write(const void* source, size_t elementSize, size_t count) override;
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(uint64_t offset) override
    {
        m_Position = offset;
        return true;
    }
    bool IsEof() const override { return m_Position >= m_Bytes.size(); }
    bool IsOk() const override { return m_Ok; }
    uint64_t BytesLeft() const override { return m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0; }

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};
} // namespace Geo
