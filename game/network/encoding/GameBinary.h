#pragma once
// The game's binary encoding over a memory stream: no tags, little-endian,
// 16-bit counts. Only the forms the simulation kernels use: Int16, UInt16,
// Int32, Int16 arrays, byte and wide strings, raw value records.
//
// The memory back end reads and stores values straight in the stream's buffer
// and never extends it: a value that does not fit raises the index error and
// nothing moves. Byte-block writes go through the stream and extend it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelText.h"
#include "game/network/encoding/MemoryStream.h"

namespace zz::game {

class GameBinaryWriter {
public:
    explicit GameBinaryWriter(MemoryStream& stream) : stream_(&stream) {}

    MemoryStream& BaseStream() const { return *stream_; }

    void WriteInt16(int16_t value);
    void WriteUInt16(uint16_t value);
    void WriteInt32(int32_t value);
    void WriteInt16Array(std::span<const int16_t> values);
    void WriteBytes(std::span<const uint8_t> bytes);

    // Byte string: UInt16 count, then the low 8 bits of each code unit.
    // Over 65535 units the count cannot hold the length: the overflow error
    // is raised and nothing is written.
    bool WriteString(TextView text);
    // Wide string: UInt16 count, then UTF-16LE. Over 65535 units it answers
    // false and writes nothing.
    bool WriteWideString(TextView text);
    static int32_t GetStringSize(TextView text);
    static int32_t GetWideStringSize(TextView text) { return 2 + 2 * static_cast<int32_t>(text.size()); }

    // A raw value record: its in-memory bytes at the position.
    template <class T>
    void WriteRaw(const T& record) {
        static_assert(std::is_trivially_copyable_v<T>);
        uint8_t* at = Reserve(sizeof(T));
        std::memcpy(at, &record, sizeof(T));
        stream_->SetPosition(stream_->Position() + sizeof(T));
    }

private:
    // The buffer at the position after checking `size` bytes fit.
    uint8_t* Reserve(size_t size);

    MemoryStream* stream_;
};

class GameBinaryReader {
public:
    explicit GameBinaryReader(MemoryStream& stream) : stream_(&stream) {}

    MemoryStream& BaseStream() const { return *stream_; }

    int16_t ReadInt16();
    uint16_t ReadUInt16();
    int32_t ReadInt32();
    void ReadInt16Array(std::span<int16_t> values);
    std::vector<uint8_t> ReadBytes(size_t count);

    // A count above 4096 raises the argument error (the byte-string buffer).
    bool ReadString(Text& out);
    // Any failure logs a warning, stores the empty text and answers false.
    bool ReadWideString(Text& out);

    template <class T>
    void ReadRaw(T& record) {
        static_assert(std::is_trivially_copyable_v<T>);
        const uint8_t* at = Take(sizeof(T));
        std::memcpy(&record, at, sizeof(T));
        stream_->SetPosition(stream_->Position() + sizeof(T));
    }

    static constexpr size_t kByteStringLimit = 4096;

private:
    const uint8_t* Take(size_t size);

    MemoryStream* stream_;
};

} // namespace zz::game
