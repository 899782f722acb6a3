#pragma once
// The game's compact binary encoding: no tags, no alignment, little-endian,
// 16-bit counts. Records write and read themselves through the static field
// functions (writer or reader first, a Boolean result), so a record's write
// or read is a chain that stops at the first false.
//
// Back ends (BinaryBackends.h): a reader or writer made over a MemoryStream
// works straight in its buffer (the simulation's snapshots size theirs
// ahead; scalars never extend it); one made over any other stream, or with
// useMemory false, converts each value and moves it with the stream's own
// read or write. Both give the same bytes.
//
// Counts are 16-bit: a byte string, wide string or list above 65535
// elements is refused and nothing is written (byte strings and lists raise
// the overflow error, a wide string answers false). A byte-string count
// above 4096 raises the argument error on reading. Truncated data raises
// EndOfStreamError (or, on the memory back end, IndexOutOfRangeError).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "game/network/encoding/BinaryBackends.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelText.h"
#include "game/network/encoding/MemoryStream.h"

namespace zz::game {

class GameBinaryWriter {
public:
    // Over a memory stream: the memory back end.
    explicit GameBinaryWriter(MemoryStream& stream);
    // Over any other stream: the stream back end.
    explicit GameBinaryWriter(Stream& stream);
    // The memory back end when `useMemory` (the stream must be a memory
    // stream: the argument error otherwise), else the stream back end.
    GameBinaryWriter(Stream& stream, bool useMemory);
    // A back end the caller owns and keeps alive.
    explicit GameBinaryWriter(IBinaryOutput& output) : output_(&output) {}
    ~GameBinaryWriter();
    GameBinaryWriter(const GameBinaryWriter&) = delete;
    GameBinaryWriter& operator=(const GameBinaryWriter&) = delete;

    Stream& BaseStream() const { return output_->BaseStream(); }
    IBinaryOutput& Output() const { return *output_; }

    // Typed writes, forwarded to the back end unchanged. Over a memory
    // stream the scalars go straight into its buffer when they fit (the
    // back end's own bytes; it raises its error when they do not): a
    // snapshot writes its fields without a virtual call each.
    void WriteBoolean(bool value)
    {
        if (!Fast(value ? 1u : 0u, 1))
            output_->WriteBoolean(value);
    }
    void WriteByte(uint8_t value)
    {
        if (!Fast(value, 1))
            output_->WriteByte(value);
    }
    void WriteInt16(int16_t value)
    {
        if (!Fast(static_cast<uint16_t>(value), 2))
            output_->WriteInt16(value);
    }
    void WriteUInt16(uint16_t value)
    {
        if (!Fast(value, 2))
            output_->WriteUInt16(value);
    }
    void WriteInt32(int32_t value)
    {
        if (!Fast(static_cast<uint32_t>(value), 4))
            output_->WriteInt32(value);
    }
    void WriteUInt32(uint32_t value)
    {
        if (!Fast(value, 4))
            output_->WriteUInt32(value);
    }
    void WriteInt64(int64_t value)
    {
        if (!Fast(static_cast<uint64_t>(value), 8))
            output_->WriteInt64(value);
    }
    void WriteUInt64(uint64_t value)
    {
        if (!Fast(value, 8))
            output_->WriteUInt64(value);
    }
    void WriteSingle(float value) { output_->WriteSingle(value); }
    void WriteDouble(double value) { output_->WriteDouble(value); }
    void WriteByteArray(std::span<const uint8_t> values) { output_->WriteByteArray(values); }
    void WriteInt16Array(std::span<const int16_t> values) { output_->WriteInt16Array(values); }
    void WriteInt32Array(std::span<const int32_t> values) { output_->WriteInt32Array(values); }
    void WriteBytes(std::span<const uint8_t> bytes) { output_->WriteBytes(bytes); }

    // Byte string: UInt16 count, then the low 8 bits of each code unit.
    bool WriteString(TextView text);
    // Wide string: UInt16 count, then UTF-16LE.
    bool WriteWideString(TextView text);
    static int32_t GetStringSize(TextView text);
    static int32_t GetWideStringSize(TextView text) { return 2 + 2 * static_cast<int32_t>(text.size()); }

    // ---- Field functions: the value written, true; a null writer raises
    // the null-reference error.
    static bool WriteBoolean(GameBinaryWriter* writer, bool value) { return Check(writer)->WriteBoolean(value), true; }
    static bool WriteByte(GameBinaryWriter* writer, uint8_t value) { return Check(writer)->WriteByte(value), true; }
    static bool WriteInt16(GameBinaryWriter* writer, int16_t value) { return Check(writer)->WriteInt16(value), true; }
    static bool WriteUInt16(GameBinaryWriter* writer, uint16_t value) { return Check(writer)->WriteUInt16(value), true; }
    static bool WriteInt32(GameBinaryWriter* writer, int32_t value) { return Check(writer)->WriteInt32(value), true; }
    static bool WriteUInt32(GameBinaryWriter* writer, uint32_t value) { return Check(writer)->WriteUInt32(value), true; }
    static bool WriteInt64(GameBinaryWriter* writer, int64_t value) { return Check(writer)->WriteInt64(value), true; }
    static bool WriteUInt64(GameBinaryWriter* writer, uint64_t value) { return Check(writer)->WriteUInt64(value), true; }
    static bool WriteSingle(GameBinaryWriter* writer, float value) { return Check(writer)->WriteSingle(value), true; }
    static bool WriteDouble(GameBinaryWriter* writer, double value) { return Check(writer)->WriteDouble(value), true; }
    static bool WriteString(GameBinaryWriter* writer, TextView text) { return Check(writer)->WriteString(text); }
    static bool WriteWideString(GameBinaryWriter* writer, TextView text) { return Check(writer)->WriteWideString(text); }

    // Lists: UInt16 count, then each element in order.
    static bool WriteInt32List(GameBinaryWriter* writer, const std::vector<int32_t>& list);
    static int32_t GetInt32ListSize(const std::vector<int32_t>& list);
    // A list of records (std::vector or SharedList), each element with
    // `bool Write(GameBinaryWriter&) const`.
    template <class List>
    static bool WriteList(GameBinaryWriter* writer, const List& list) {
        Check(writer)->WriteUInt16(CheckedCount(list.size()));
        for (const auto& element : list)
            if (!element.Write(*writer)) return false;
        return true;
    }
    // Each element with `int32_t GetSize() const`.
    template <class List>
    static int32_t GetListSize(const List& list) {
        CheckedCount(list.size());
        int32_t size = 2;
        for (const auto& element : list) size += element.GetSize();
        return size;
    }

    // A raw value record: its in-memory bytes at the position of the memory
    // stream underneath (the null-reference error on any other stream).
    template <class T>
    void WriteRaw(const T& record) {
        static_assert(std::is_trivially_copyable_v<T>);
        MemoryStream& m = RawStream();
        std::memcpy(RawReserve(m, sizeof(T)), &record, sizeof(T));
        m.SetPosition(m.Position() + sizeof(T));
    }

    static uint16_t CheckedCount(size_t count);

private:
    static GameBinaryWriter* Check(GameBinaryWriter* writer);
    MemoryStream& RawStream() const;
    static uint8_t* RawReserve(MemoryStream& stream, size_t size);
    // The memory back end's buffer at its position when `size` bytes fit;
    // null otherwise (or on another back end).
    // Stores `bytes` bytes of value, least significant first, straight into
    // the memory back end's buffer when they fit there; false otherwise (or
    // on another back end), for the back end to write or refuse.
    bool Fast(uint64_t value, size_t bytes) const
    {
        if (memory_ == nullptr)
            return false;
        const size_t p = memory_->Position(), length = memory_->Length();
        if (p > length || length - p < bytes)
            return false;
        uint8_t* at = memory_->GetBuffer() + p;
        for (size_t i = 0; i < bytes; ++i)
            at[i] = static_cast<uint8_t>(value >> (8 * i));
        memory_->SetPosition(p + bytes);
        return true;
    }

    IBinaryOutput* output_;
    MemoryStream* memory_ = nullptr; // set with the memory back end
    bool owned_ = false;
    alignas(void*) unsigned char storage_[2 * sizeof(void*)];
};

class GameBinaryReader {
public:
    explicit GameBinaryReader(MemoryStream& stream);
    explicit GameBinaryReader(Stream& stream);
    GameBinaryReader(Stream& stream, bool useMemory);
    explicit GameBinaryReader(IBinaryInput& input) : input_(&input) {}
    ~GameBinaryReader();
    GameBinaryReader(const GameBinaryReader&) = delete;
    GameBinaryReader& operator=(const GameBinaryReader&) = delete;

    Stream& BaseStream() const { return input_->BaseStream(); }
    IBinaryInput& Input() const { return *input_; }

    bool ReadBoolean() { return input_->ReadBoolean(); }
    uint8_t ReadByte() { return input_->ReadByte(); }
    int16_t ReadInt16() { return input_->ReadInt16(); }
    uint16_t ReadUInt16() { return input_->ReadUInt16(); }
    int32_t ReadInt32() { return input_->ReadInt32(); }
    uint32_t ReadUInt32() { return input_->ReadUInt32(); }
    int64_t ReadInt64() { return input_->ReadInt64(); }
    uint64_t ReadUInt64() { return input_->ReadUInt64(); }
    float ReadSingle() { return input_->ReadSingle(); }
    double ReadDouble() { return input_->ReadDouble(); }
    const uint8_t* ReadBuffer(size_t count) { return input_->ReadBuffer(count); }
    std::vector<uint8_t> ReadBytes(size_t count) { return input_->ReadBytes(count); }
    void ReadByteArray(std::span<uint8_t> values) { input_->ReadByteArray(values); }
    void ReadInt16Array(std::span<int16_t> values) { input_->ReadInt16Array(values); }
    void ReadInt32Array(std::span<int32_t> values) { input_->ReadInt32Array(values); }

    // A count above 4096 raises the argument error (the byte-string buffer).
    bool ReadString(Text& out);
    // Any failure logs a warning, stores the empty text and answers false.
    bool ReadWideString(Text& out);

    // ---- Field functions: the decoded value stored in `out`, true; a null
    // reader raises the null-reference error.
    static bool ReadBoolean(GameBinaryReader* reader, bool& out) { return out = Check(reader)->ReadBoolean(), true; }
    static bool ReadByte(GameBinaryReader* reader, uint8_t& out) { return out = Check(reader)->ReadByte(), true; }
    static bool ReadInt16(GameBinaryReader* reader, int16_t& out) { return out = Check(reader)->ReadInt16(), true; }
    static bool ReadUInt16(GameBinaryReader* reader, uint16_t& out) { return out = Check(reader)->ReadUInt16(), true; }
    static bool ReadInt32(GameBinaryReader* reader, int32_t& out) { return out = Check(reader)->ReadInt32(), true; }
    static bool ReadUInt32(GameBinaryReader* reader, uint32_t& out) { return out = Check(reader)->ReadUInt32(), true; }
    static bool ReadInt64(GameBinaryReader* reader, int64_t& out) { return out = Check(reader)->ReadInt64(), true; }
    static bool ReadUInt64(GameBinaryReader* reader, uint64_t& out) { return out = Check(reader)->ReadUInt64(), true; }
    static bool ReadSingle(GameBinaryReader* reader, float& out) { return out = Check(reader)->ReadSingle(), true; }
    static bool ReadDouble(GameBinaryReader* reader, double& out) { return out = Check(reader)->ReadDouble(), true; }
    static bool ReadString(GameBinaryReader* reader, Text& out) { return Check(reader)->ReadString(out); }
    static bool ReadWideString(GameBinaryReader* reader, Text& out) { return Check(reader)->ReadWideString(out); }

    // Lists: the count, the capacity set to it, that many elements appended.
    static bool ReadInt32List(GameBinaryReader* reader, std::vector<int32_t>& list);
    // Each element default-constructed, then `bool Read(GameBinaryReader&)`.
    template <class List>
    static bool ReadList(GameBinaryReader* reader, List& list) {
        uint16_t count = Check(reader)->ReadUInt16();
        list.reserve(list.size() + count);
        for (uint16_t i = 0; i < count; ++i) {
            typename List::value_type element;
            if (!element.Read(*reader)) return false;
            list.push_back(std::move(element));
        }
        return true;
    }

    template <class T>
    void ReadRaw(T& record) {
        static_assert(std::is_trivially_copyable_v<T>);
        MemoryStream& m = RawStream();
        std::memcpy(&record, RawTake(m, sizeof(T)), sizeof(T));
        m.SetPosition(m.Position() + sizeof(T));
    }

    static constexpr size_t kByteStringLimit = IBinaryInput::kBufferSize;

private:
    static GameBinaryReader* Check(GameBinaryReader* reader);
    MemoryStream& RawStream() const;
    static const uint8_t* RawTake(MemoryStream& stream, size_t size);

    IBinaryInput* input_;
    bool owned_ = false;
    alignas(void*) unsigned char storage_[2 * sizeof(void*)];
};

} // namespace zz::game
