/*
 * Guards the cells against use after Dispose and copies the int cells into and out of a memory
 * stream's buffer. Each Write and Read takes the same path: check that the cell is live, get the
 * memory stream, check that the whole block fits, copy the bytes, then move the position. An error
 * from these checks therefore leaves the cell, the buffer and the position as they were. The bytes
 * carry no tag or length, so cells must be read back in the order they were written, with arrays
 * of the same length.
 */
#include "game/data/sim/ValueCells.h"

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {

void ThrowDisposedCell() { throw NullReferenceError("value cell used after Dispose"); }

namespace {
MemoryStream& SnapshotStream(Stream& stream) {
    MemoryStream* m = stream.AsMemoryStream();
    if (!m) throw NullReferenceError("value cell: the stream is not a memory stream");
    return *m;
}

// The block [position, position + size) of the buffer, or the index error
// before anything is copied.
uint8_t* Block(MemoryStream& m, size_t size) {
    // Testing the position first keeps the subtraction from going below zero. With length 10 and
    // position 8, 2 bytes remain, so a 4-byte block is refused.
    if (m.Position() > m.Length() || size > m.Length() - m.Position())
        throw IndexOutOfRangeError("value cell: the block does not fit in the stream's buffer");
    return m.GetBuffer() + m.Position();
}

void Store(uint8_t* at, int32_t value) {
    // Shifts on the unsigned value give the same bytes on any host: -2 is stored as FE FF FF FF.
    uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t Load(const uint8_t* at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(u);
}
} // namespace

void IntCell::Write(GameBinaryWriter& writer) const {
    CheckLive();
    MemoryStream& m = SnapshotStream(writer.BaseStream());
    Store(Block(m, 4), value_);
    m.SetPosition(m.Position() + 4);
}

void IntCell::Read(GameBinaryReader& reader) {
    CheckLive();
    MemoryStream& m = SnapshotStream(reader.BaseStream());
    value_ = Load(Block(m, 4));
    m.SetPosition(m.Position() + 4);
}

IntArrayCell::IntArrayCell(int32_t length, int32_t value) {
    // Must come before the cast to size_t, which would turn -1 into a huge length.
    if (length < 0) throw OverflowError("IntArrayCell: negative length");
    values_.assign(static_cast<size_t>(length), value);
}

void IntArrayCell::CheckLive() const {
    if (disposed_) ThrowDisposedCell();
}

size_t IntArrayCell::Checked(int32_t index) const {
    CheckLive();
    if (index < 0 || static_cast<size_t>(index) >= values_.size())
        throw IndexOutOfRangeError("IntArrayCell: index outside the array");
    return static_cast<size_t>(index);
}

int32_t IntArrayCell::Get(int32_t index) const { return values_[Checked(index)]; }

void IntArrayCell::Set(int32_t index, int32_t value) { values_[Checked(index)] = value; }

int32_t IntArrayCell::Length() const {
    CheckLive();
    return static_cast<int32_t>(values_.size());
}

void IntArrayCell::Dispose() {
    disposed_ = true;
    // clear alone keeps the capacity; shrink_to_fit asks for the memory back.
    values_.clear();
    values_.shrink_to_fit();
}

void IntArrayCell::Write(GameBinaryWriter& writer) const {
    CheckLive();
    if (values_.empty()) throw IndexOutOfRangeError("IntArrayCell: an empty array has no block");
    MemoryStream& m = SnapshotStream(writer.BaseStream());
    // One check covers the whole array, so it is never half written: 3 values need 12 bytes, at
    // offsets 0, 4 and 8.
    uint8_t* at = Block(m, 4 * values_.size());
    for (size_t i = 0; i < values_.size(); ++i) Store(at + 4 * i, values_[i]);
    m.SetPosition(m.Position() + 4 * values_.size());
}

void IntArrayCell::Read(GameBinaryReader& reader) {
    CheckLive();
    if (values_.empty()) throw IndexOutOfRangeError("IntArrayCell: an empty array has no block");
    MemoryStream& m = SnapshotStream(reader.BaseStream());
    const uint8_t* at = Block(m, 4 * values_.size());
    for (size_t i = 0; i < values_.size(); ++i) values_[i] = Load(at + 4 * i);
    m.SetPosition(m.Position() + 4 * values_.size());
}

} // namespace zz::game
