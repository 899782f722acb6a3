/*
 * Converts scalars, byte blocks and integer arrays to and from little-endian bytes, whatever the
 * host's byte order. The stream back ends move bytes through Read and Write and use a per-thread
 * scratch buffer for scalar reads and integer-array pieces. The memory back ends mostly work in
 * three steps: check the room at the position, convert directly in the buffer, then advance. Both
 * kinds produce the same layout, so data written through one can be read through the other. The
 * order of calls is the format: a reader must ask for the same types in the order they were
 * written.
 */
#include "game/network/encoding/BinaryBackends.h"

#include <algorithm>
#include <cstring>

#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/MemoryStream.h"

namespace zz::game {
namespace {

// Bytes 34 12 give 0x1234. Working byte by byte also lets p be unaligned.
inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The bytes are widened to unsigned before shifting; otherwise a top byte of 0x80 or more would be
// shifted into the sign bit of an int.
inline uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
inline uint64_t Load64(const uint8_t* p) { return static_cast<uint64_t>(Load32(p)) | (static_cast<uint64_t>(Load32(p + 4)) << 32); }
inline void Store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline void Store64(uint8_t* p, uint64_t v) {
    Store32(p, static_cast<uint32_t>(v));
    Store32(p + 4, static_cast<uint32_t>(v >> 32));
}
// Copies the bit pattern without a numeric conversion, so 0x3F800000 becomes 1.0f. A pointer cast
// instead would break the aliasing rules.
inline float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline double DoubleFromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
inline uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
inline uint64_t DoubleBits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// The per-thread scratch of the byte-string read and the stream back ends.
uint8_t* Scratch() {
    // One buffer serves all back-end objects on the thread, so bytes returned by ReadBuffer can be
    // overwritten by a read on a different reader, or by a stream integer-array write. Copy them
    // out before doing either.
    thread_local uint8_t buffer[IBinaryInput::kBufferSize];
    return buffer;
}

[[noreturn]] void ThrowEnd() { throw EndOfStreamError("binary reader: the data ends before the value"); }
[[noreturn]] void ThrowPastEnd() { throw IndexOutOfRangeError("binary reader: value reaches past the end of the memory stream"); }
[[noreturn]] void ThrowNoRoom() { throw IndexOutOfRangeError("binary writer: value does not fit in the memory stream"); }
void CheckBufferCount(size_t count) {
    if (count > IBinaryInput::kBufferSize) throw ArgumentError("binary reader: count above the 4096-byte buffer");
}

} // namespace

// ---- StreamBinaryInput ----

void StreamBinaryInput::Fill(uint8_t* destination, size_t count) {
    // A stream may deliver less than was asked, so the loop continues until the count is met: 4
    // bytes can arrive as 3 and then 1. A read of zero bytes counts as the end. Bytes already read
    // are not put back when this throws.
    size_t got = 0;
    while (got < count) {
        size_t n = stream_->Read(destination + got, count - got);
        if (n == 0) ThrowEnd();
        got += n;
    }
}

// Does not check count against the scratch size. The scalar reads pass at most 8, and ReadBuffer
// checks its count before calling.
const uint8_t* StreamBinaryInput::Scalar(size_t count) {
    uint8_t* s = Scratch();
    Fill(s, count);
    return s;
}

bool StreamBinaryInput::ReadBoolean() { return Scalar(1)[0] != 0; }
uint8_t StreamBinaryInput::ReadByte() { return Scalar(1)[0]; }
int16_t StreamBinaryInput::ReadInt16() { return static_cast<int16_t>(Load16(Scalar(2))); }
uint16_t StreamBinaryInput::ReadUInt16() { return Load16(Scalar(2)); }
int32_t StreamBinaryInput::ReadInt32() { return static_cast<int32_t>(Load32(Scalar(4))); }
uint32_t StreamBinaryInput::ReadUInt32() { return Load32(Scalar(4)); }
uint64_t StreamBinaryInput::ReadUInt64() {
    // Separate statements fix the order, low half first. Inside one expression the two reads could
    // run in either order and swap the halves.
    uint64_t low = ReadUInt32();
    uint64_t high = ReadUInt32();
    return (high << 32) | low;
}
int64_t StreamBinaryInput::ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
float StreamBinaryInput::ReadSingle() { return FloatFromBits(Load32(Scalar(4))); }
double StreamBinaryInput::ReadDouble() { return DoubleFromBits(Load64(Scalar(8))); }

const uint8_t* StreamBinaryInput::ReadBuffer(size_t count) {
    CheckBufferCount(count);
    return Scalar(count);
}

std::vector<uint8_t> StreamBinaryInput::ReadBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    if (count != 0) Fill(bytes.data(), count);
    return bytes;
}

void StreamBinaryInput::ReadByteArray(std::span<uint8_t> values) {
    if (!values.empty()) Fill(values.data(), values.size());
}

void StreamBinaryInput::ReadInt16Array(std::span<int16_t> values) {
    // In scratch-sized pieces; the same bytes as element by element.
    uint8_t* s = Scratch();
    size_t done = 0;
    while (done < values.size()) {
        // At most 2048 values fit in the scratch at once, so 5000 values are read as 2048, 2048
        // and 904.
        size_t n = std::min(values.size() - done, IBinaryInput::kBufferSize / 2);
        Fill(s, n * 2);
        for (size_t i = 0; i < n; ++i) values[done + i] = static_cast<int16_t>(Load16(s + 2 * i));
        done += n;
    }
}

// Works in pieces of up to 1024 values. If the stream ends in a later piece, the earlier pieces
// are already stored in values.
void StreamBinaryInput::ReadInt32Array(std::span<int32_t> values) {
    uint8_t* s = Scratch();
    size_t done = 0;
    while (done < values.size()) {
        size_t n = std::min(values.size() - done, IBinaryInput::kBufferSize / 4);
        Fill(s, n * 4);
        for (size_t i = 0; i < n; ++i) values[done + i] = static_cast<int32_t>(Load32(s + 4 * i));
        done += n;
    }
}

// ---- MemoryBinaryInput ----

const uint8_t* MemoryBinaryInput::Take(size_t size) {
    size_t p = stream_->Position();
    // Testing p against the length first keeps the unsigned subtraction from wrapping. With length
    // 10 and position 8, a size of 4 exceeds the 2 bytes left and throws.
    if (p > stream_->Length() || stream_->Length() - p < size) ThrowPastEnd();
    return stream_->GetBuffer() + p;
}

// Kept apart from Take so that the position moves after the bytes have been decoded.
void MemoryBinaryInput::Advance(size_t size) { stream_->SetPosition(stream_->Position() + size); }

void MemoryBinaryInput::ReadThroughStream(uint8_t* destination, size_t count) {
    // Checked first, so a short read moves nothing.
    if (stream_->Remaining() < count) ThrowEnd();
    if (count != 0) stream_->Read(destination, count);
}

Stream& MemoryBinaryInput::BaseStream() { return *stream_; }

bool MemoryBinaryInput::ReadBoolean() { return ReadByte() != 0; }
uint8_t MemoryBinaryInput::ReadByte() {
    uint8_t v = Take(1)[0];
    Advance(1);
    return v;
}
int16_t MemoryBinaryInput::ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
uint16_t MemoryBinaryInput::ReadUInt16() {
    uint16_t v = Load16(Take(2));
    Advance(2);
    return v;
}
int32_t MemoryBinaryInput::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
uint32_t MemoryBinaryInput::ReadUInt32() {
    uint32_t v = Load32(Take(4));
    Advance(4);
    return v;
}
int64_t MemoryBinaryInput::ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
uint64_t MemoryBinaryInput::ReadUInt64() {
    uint64_t v = Load64(Take(8));
    Advance(8);
    return v;
}
float MemoryBinaryInput::ReadSingle() {
    uint8_t b[4];
    ReadThroughStream(b, 4);
    return FloatFromBits(Load32(b));
}
double MemoryBinaryInput::ReadDouble() {
    uint8_t b[8];
    ReadThroughStream(b, 8);
    return DoubleFromBits(Load64(b));
}
// Returns a copy in the scratch rather than a pointer into the stream's buffer, so the result has
// the same lifetime rule as in the stream back end.
const uint8_t* MemoryBinaryInput::ReadBuffer(size_t count) {
    CheckBufferCount(count);
    uint8_t* s = Scratch();
    ReadThroughStream(s, count);
    return s;
}
std::vector<uint8_t> MemoryBinaryInput::ReadBytes(size_t count) {
    // Tested before the vector is built, so a count larger than the remaining data fails without
    // allocating for it.
    if (stream_->Remaining() < count) ThrowEnd();
    std::vector<uint8_t> bytes(count);
    if (count != 0) stream_->Read(bytes.data(), count);
    return bytes;
}
void MemoryBinaryInput::ReadByteArray(std::span<uint8_t> values) {
    // Returning before Take lets an empty read succeed even when the position lies past the end.
    if (values.empty()) return;
    std::memcpy(values.data(), Take(values.size()), values.size());
    Advance(values.size());
}
void MemoryBinaryInput::ReadInt16Array(std::span<int16_t> values) {
    if (values.empty()) return;
    // One check covers the whole array, so it is all or nothing: 3 values need 6 bytes, and with 5
    // left none is stored and the position stays put. The stream version can fail part way.
    const uint8_t* at = Take(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(Load16(at + 2 * i));
    Advance(values.size() * 2);
}
void MemoryBinaryInput::ReadInt32Array(std::span<int32_t> values) {
    if (values.empty()) return;
    const uint8_t* at = Take(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(Load32(at + 4 * i));
    Advance(values.size() * 4);
}

// ---- StreamBinaryOutput ----

void StreamBinaryOutput::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }
void StreamBinaryOutput::WriteByte(uint8_t value) { stream_->Write(&value, 1); }
void StreamBinaryOutput::WriteBytes(std::span<const uint8_t> bytes) {
    if (!bytes.empty()) stream_->Write(bytes.data(), bytes.size());
}
void StreamBinaryOutput::WriteByteArray(std::span<const uint8_t> values) { WriteBytes(values); }
void StreamBinaryOutput::WriteInt16(int16_t value) { WriteUInt16(static_cast<uint16_t>(value)); }
void StreamBinaryOutput::WriteUInt16(uint16_t value) {
    uint8_t b[2];
    Store16(b, value);
    stream_->Write(b, 2);
}
void StreamBinaryOutput::WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
void StreamBinaryOutput::WriteUInt32(uint32_t value) {
    uint8_t b[4];
    Store32(b, value);
    stream_->Write(b, 4);
}
void StreamBinaryOutput::WriteInt64(int64_t value) { WriteUInt64(static_cast<uint64_t>(value)); }
// Low half first, to match ReadUInt64: 0x0000000100000002 is written as 02 00 00 00 01 00 00 00.
// It reaches the stream as two writes.
void StreamBinaryOutput::WriteUInt64(uint64_t value) {
    WriteUInt32(static_cast<uint32_t>(value & 0xFFFFFFFFu));
    WriteUInt32(static_cast<uint32_t>(value >> 32));
}
void StreamBinaryOutput::WriteSingle(float value) { WriteUInt32(FloatBits(value)); }
void StreamBinaryOutput::WriteDouble(double value) {
    uint8_t b[8];
    Store64(b, DoubleBits(value));
    stream_->Write(b, 8);
}
void StreamBinaryOutput::WriteInt16Array(std::span<const int16_t> values) {
    // Converting into the scratch first turns up to 2048 values into one stream write instead of
    // one write per value.
    uint8_t* s = Scratch();
    size_t done = 0;
    while (done < values.size()) {
        size_t n = std::min(values.size() - done, IBinaryInput::kBufferSize / 2);
        for (size_t i = 0; i < n; ++i) Store16(s + 2 * i, static_cast<uint16_t>(values[done + i]));
        stream_->Write(s, n * 2);
        done += n;
    }
}
void StreamBinaryOutput::WriteInt32Array(std::span<const int32_t> values) {
    uint8_t* s = Scratch();
    size_t done = 0;
    while (done < values.size()) {
        size_t n = std::min(values.size() - done, IBinaryInput::kBufferSize / 4);
        for (size_t i = 0; i < n; ++i) Store32(s + 4 * i, static_cast<uint32_t>(values[done + i]));
        stream_->Write(s, n * 4);
        done += n;
    }
}

// ---- MemoryBinaryOutput ----

uint8_t* MemoryBinaryOutput::Reserve(size_t size) {
    size_t p = stream_->Position();
    // Room is measured against the stream's length, so a caller must size the stream before
    // writing scalars or arrays here.
    if (p > stream_->Length() || stream_->Length() - p < size) ThrowNoRoom();
    return stream_->GetBuffer() + p;
}
void MemoryBinaryOutput::Advance(size_t size) { stream_->SetPosition(stream_->Position() + size); }
Stream& MemoryBinaryOutput::BaseStream() { return *stream_; }

void MemoryBinaryOutput::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }
void MemoryBinaryOutput::WriteByte(uint8_t value) {
    *Reserve(1) = value;
    Advance(1);
}
// Not interchangeable with WriteByteArray: this block goes through the stream's Write and may
// extend it, while the array version has to fit in the existing length.
void MemoryBinaryOutput::WriteBytes(std::span<const uint8_t> bytes) {
    if (!bytes.empty()) stream_->Write(bytes.data(), bytes.size());
}
void MemoryBinaryOutput::WriteByteArray(std::span<const uint8_t> values) {
    if (values.empty()) return;
    std::memcpy(Reserve(values.size()), values.data(), values.size());
    Advance(values.size());
}
void MemoryBinaryOutput::WriteInt16(int16_t value) { WriteUInt16(static_cast<uint16_t>(value)); }
void MemoryBinaryOutput::WriteUInt16(uint16_t value) {
    Store16(Reserve(2), value);
    Advance(2);
}
void MemoryBinaryOutput::WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
void MemoryBinaryOutput::WriteUInt32(uint32_t value) {
    Store32(Reserve(4), value);
    Advance(4);
}
void MemoryBinaryOutput::WriteInt64(int64_t value) { WriteUInt64(static_cast<uint64_t>(value)); }
void MemoryBinaryOutput::WriteUInt64(uint64_t value) {
    Store64(Reserve(8), value);
    Advance(8);
}
// Uses the stream's Write, so unlike WriteUInt32 it can extend the stream. Forwarding to
// WriteUInt32, as the stream back end does, would make a float at the end of the stream throw.
void MemoryBinaryOutput::WriteSingle(float value) {
    uint8_t b[4];
    Store32(b, FloatBits(value));
    stream_->Write(b, 4);
}
void MemoryBinaryOutput::WriteDouble(double value) {
    uint8_t b[8];
    Store64(b, DoubleBits(value));
    stream_->Write(b, 8);
}
void MemoryBinaryOutput::WriteInt16Array(std::span<const int16_t> values) {
    if (values.empty()) return;
    // The full size is reserved before the first store, so an array that does not fit leaves the
    // buffer and position unchanged.
    uint8_t* at = Reserve(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i) Store16(at + 2 * i, static_cast<uint16_t>(values[i]));
    Advance(values.size() * 2);
}
void MemoryBinaryOutput::WriteInt32Array(std::span<const int32_t> values) {
    if (values.empty()) return;
    // Reserved once for the whole array: 3 values take 12 bytes, and the position moves a single
    // time after the last store.
    uint8_t* at = Reserve(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i) Store32(at + 4 * i, static_cast<uint32_t>(values[i]));
    Advance(values.size() * 4);
}

} // namespace zz::game
