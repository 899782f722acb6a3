#pragma once
// The two interchangeable back ends on each side of the binary encoding:
// over any stream (each value converted and moved with one stream read or
// write), or straight in a memory stream's buffer at its position.
//
// Truncated data is an error on both: a stream read that delivers fewer
// bytes than the value needs raises EndOfStreamError; the memory back end
// raises IndexOutOfRangeError for a value past the buffer's end and does not
// move the position. The memory output never extends the stream for scalars
// and arrays (snapshots size it ahead); byte blocks, Single and Double go
// through the stream's write and extend it.
//
// Scratch buffers are per thread (the game decodes on the main thread; any
// other thread gets its own).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zz::game {

class Stream;
class MemoryStream;

class IBinaryInput {
public:
    virtual ~IBinaryInput() = default;
    virtual bool ReadBoolean() = 0;
    virtual void ReadByteArray(std::span<uint8_t> values) = 0;
    virtual uint8_t ReadByte() = 0;
    // `count` bytes at the front of a 4096-byte buffer that the next read
    // may overwrite; a count above 4096 raises the argument error.
    virtual const uint8_t* ReadBuffer(size_t count) = 0;
    virtual std::vector<uint8_t> ReadBytes(size_t count) = 0;
    virtual Stream& BaseStream() = 0;
    virtual double ReadDouble() = 0;
    virtual int16_t ReadInt16() = 0;
    virtual void ReadInt16Array(std::span<int16_t> values) = 0;
    virtual int32_t ReadInt32() = 0;
    virtual void ReadInt32Array(std::span<int32_t> values) = 0;
    virtual int64_t ReadInt64() = 0;
    virtual float ReadSingle() = 0;
    virtual uint16_t ReadUInt16() = 0;
    virtual uint32_t ReadUInt32() = 0;
    virtual uint64_t ReadUInt64() = 0;

    static constexpr size_t kBufferSize = 4096;
};

class IBinaryOutput {
public:
    virtual ~IBinaryOutput() = default;
    virtual void WriteBoolean(bool value) = 0;
    virtual void WriteByteArray(std::span<const uint8_t> values) = 0;
    virtual void WriteByte(uint8_t value) = 0;
    virtual void WriteBytes(std::span<const uint8_t> bytes) = 0;
    virtual void WriteDouble(double value) = 0;
    virtual void WriteSingle(float value) = 0;
    virtual void WriteInt16(int16_t value) = 0;
    virtual void WriteInt16Array(std::span<const int16_t> values) = 0;
    virtual void WriteInt32(int32_t value) = 0;
    virtual void WriteInt32Array(std::span<const int32_t> values) = 0;
    virtual void WriteInt64(int64_t value) = 0;
    virtual void WriteUInt16(uint16_t value) = 0;
    virtual void WriteUInt32(uint32_t value) = 0;
    virtual void WriteUInt64(uint64_t value) = 0;
    virtual Stream& BaseStream() = 0;
};

class StreamBinaryInput final : public IBinaryInput {
public:
    explicit StreamBinaryInput(Stream& stream) : stream_(&stream) {}
    bool ReadBoolean() override;
    void ReadByteArray(std::span<uint8_t> values) override;
    uint8_t ReadByte() override;
    const uint8_t* ReadBuffer(size_t count) override;
    std::vector<uint8_t> ReadBytes(size_t count) override;
    Stream& BaseStream() override { return *stream_; }
    double ReadDouble() override;
    int16_t ReadInt16() override;
    void ReadInt16Array(std::span<int16_t> values) override;
    int32_t ReadInt32() override;
    void ReadInt32Array(std::span<int32_t> values) override;
    int64_t ReadInt64() override;
    float ReadSingle() override;
    uint16_t ReadUInt16() override;
    uint32_t ReadUInt32() override;
    uint64_t ReadUInt64() override;

private:
    // Exactly `count` bytes into `destination`, or EndOfStreamError.
    void Fill(uint8_t* destination, size_t count);
    const uint8_t* Scalar(size_t count);

    Stream* stream_;
};

class MemoryBinaryInput final : public IBinaryInput {
public:
    explicit MemoryBinaryInput(MemoryStream& stream) : stream_(&stream) {}
    bool ReadBoolean() override;
    void ReadByteArray(std::span<uint8_t> values) override;
    uint8_t ReadByte() override;
    const uint8_t* ReadBuffer(size_t count) override;
    std::vector<uint8_t> ReadBytes(size_t count) override;
    Stream& BaseStream() override;
    double ReadDouble() override;
    int16_t ReadInt16() override;
    void ReadInt16Array(std::span<int16_t> values) override;
    int32_t ReadInt32() override;
    void ReadInt32Array(std::span<int32_t> values) override;
    int64_t ReadInt64() override;
    float ReadSingle() override;
    uint16_t ReadUInt16() override;
    uint32_t ReadUInt32() override;
    uint64_t ReadUInt64() override;

private:
    // The bytes at the position after checking `size` of them are there;
    // the caller advances.
    const uint8_t* Take(size_t size);
    void Advance(size_t size);
    // The block reads that go through the stream's own read.
    void ReadThroughStream(uint8_t* destination, size_t count);

    MemoryStream* stream_;
};

class StreamBinaryOutput final : public IBinaryOutput {
public:
    explicit StreamBinaryOutput(Stream& stream) : stream_(&stream) {}
    void WriteBoolean(bool value) override;
    void WriteByteArray(std::span<const uint8_t> values) override;
    void WriteByte(uint8_t value) override;
    void WriteBytes(std::span<const uint8_t> bytes) override;
    void WriteDouble(double value) override;
    void WriteSingle(float value) override;
    void WriteInt16(int16_t value) override;
    void WriteInt16Array(std::span<const int16_t> values) override;
    void WriteInt32(int32_t value) override;
    void WriteInt32Array(std::span<const int32_t> values) override;
    void WriteInt64(int64_t value) override;
    void WriteUInt16(uint16_t value) override;
    void WriteUInt32(uint32_t value) override;
    void WriteUInt64(uint64_t value) override;
    Stream& BaseStream() override { return *stream_; }

private:
    Stream* stream_;
};

class MemoryBinaryOutput final : public IBinaryOutput {
public:
    explicit MemoryBinaryOutput(MemoryStream& stream) : stream_(&stream) {}
    void WriteBoolean(bool value) override;
    void WriteByteArray(std::span<const uint8_t> values) override;
    void WriteByte(uint8_t value) override;
    void WriteBytes(std::span<const uint8_t> bytes) override;
    void WriteDouble(double value) override;
    void WriteSingle(float value) override;
    void WriteInt16(int16_t value) override;
    void WriteInt16Array(std::span<const int16_t> values) override;
    void WriteInt32(int32_t value) override;
    void WriteInt32Array(std::span<const int32_t> values) override;
    void WriteInt64(int64_t value) override;
    void WriteUInt16(uint16_t value) override;
    void WriteUInt32(uint32_t value) override;
    void WriteUInt64(uint64_t value) override;
    Stream& BaseStream() override;

private:
    // The buffer at the position after checking `size` bytes fit; the
    // caller stores, then advances.
    uint8_t* Reserve(size_t size);
    void Advance(size_t size);

    MemoryStream* stream_;
};

} // namespace zz::game
