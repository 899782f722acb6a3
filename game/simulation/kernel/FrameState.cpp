/*
 * Lays registered blocks out in one shared buffer, records values into them, and saves, restores,
 * compares and dumps the result. Blocks are registered first, then AllocateAll gives them their
 * ranges; until then Record drops its values. Offsets follow registration order and capacities, so
 * a buffer written by WriteAll only lines up on reading if both sides register alike. Separately,
 * NameHashTable keeps one process-wide map from name hashes to names.
 */
#include "game/simulation/kernel/FrameState.h"

#include <algorithm>

#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"

namespace zz::game {
namespace {

void Indent(Text& text, int32_t depth) {
    for (int32_t i = 0; i < depth; ++i) text += u"  ";
}

} // namespace

// This checks the whole buffer only, not the limits of one block, so Record and Slot check their
// own range first.
int16_t& FrameStateBlock::At(int32_t index) {
    if (index < 0 || index >= kBufferCapacity) throw IndexOutOfRangeError("frame state slot outside the buffer");
    return buffer_[index];
}

// The cursor keeps its value here; Clear is what returns it to 0.
void FrameStateBlock::SetOffset(int32_t offset) {
    offset_ = offset;
    placed_ = true;
    for (int32_t i = 0; i < capacity_; ++i) At(offset + i) = kEmpty;
}

void FrameStateBlock::Clear() {
    if (!placed_) return;
    for (int32_t i = 0; i < capacity_; ++i) At(offset_ + i) = kEmpty;
    cursor_ = 0;
}

void FrameStateBlock::Record(int16_t value) {
    if (!placed_) return;
    // The check comes before the write, so a full block stays unchanged: with capacity 3, the
    // fourth value throws and the cursor stays at 3.
    if (cursor_ >= capacity_) throw IndexOutOfRangeError("frame state block is full");
    At(offset_ + cursor_) = value;
    ++cursor_;
}

int16_t FrameStateBlock::Slot(int32_t index) const {
    // The index is checked before placement, so a bad index throws even for an unplaced block. A
    // recorded -1 cannot be told apart from an empty slot.
    if (index < 0 || index >= capacity_) throw IndexOutOfRangeError("frame state block slot");
    if (!placed_) return kEmpty;
    return At(offset_ + index);
}

void FrameStateBlock::Dump(Text& text, int32_t depth) const {
    if (!placed_) return;
    Indent(text, depth);
    text += u"Block offset ";
    AppendDecimal(text, offset_);
    text += u" cursor ";
    AppendDecimal(text, cursor_);
    text += u" capacity ";
    AppendDecimal(text, capacity_);
    text += u"\n";
    for (int32_t i = 0; i < capacity_; ++i) {
        AppendDecimal(text, At(offset_ + i));
        text += u" ";
    }
}

// The registry holds plain pointers and does not own the blocks, so a block must be unregistered
// before it is destroyed. Duplicates are not filtered: a block added twice takes two ranges and
// keeps the later offset.
void FrameStateBlock::Register(FrameStateBlock* block) { blocks_.push_back(block); }

void FrameStateBlock::ClearRegistry() { blocks_.clear(); }

void FrameStateBlock::Unregister(FrameStateBlock* block) {
    // Every entry for the block goes, but the remaining blocks keep their offsets until
    // AllocateAll runs again.
    blocks_.erase(std::remove(blocks_.begin(), blocks_.end(), block), blocks_.end());
}

void FrameStateBlock::AllocateAll() {
    int32_t next = 0;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        FrameStateBlock* block = blocks_[i];
        int32_t n = block->Capacity();
        // An exact fit is allowed. Capacities 300, 200 and 50 give offsets 0 and 300, then 500 +
        // 50 = 550 exceeds 512 and the pass stops, even if a smaller block follows.
        if (kBufferCapacity < next + n) {
            // On a repeated pass these blocks may still be placed from before; left so, they could
            // write into ranges now given to others.
            for (size_t k = i; k < blocks_.size(); ++k) blocks_[k]->placed_ = false;
            Text message = u"Frame state buffer full: block ";
            AppendDecimal(message, static_cast<int64_t>(i));
            message += u" of capacity ";
            AppendDecimal(message, n);
            message += u" does not fit at ";
            AppendDecimal(message, next);
            message += u"; it and the blocks after it are not placed";
            LogKernelWarning(message);
            return;
        }
        block->SetOffset(next);
        next += block->Capacity();
    }
}

void FrameStateBlock::CompareAll() {
    // The counters restart on each pass, and overrides of Compare can add to them. Zero totals are
    // reported too, and without a sink they stay readable through MismatchA and MismatchB.
    mismatchA_ = 0;
    mismatchB_ = 0;
    for (FrameStateBlock* block : blocks_) block->Compare();
    if (crashSink_) {
        crashSink_(kMismatchKeyA, DecimalText(mismatchA_));
        crashSink_(kMismatchKeyB, DecimalText(mismatchB_));
    }
}

// The whole buffer goes out, including slots no block owns; offsets and cursors do not.
void FrameStateBlock::WriteAll(GameBinaryWriter& writer) { writer.WriteInt16Array(buffer_); }

void FrameStateBlock::ReadAll(GameBinaryReader& reader) {
    reader.ReadInt16Array(buffer_);
    // The hook runs only once all slots are loaded, and unplaced blocks get it as well.
    for (FrameStateBlock* block : blocks_) block->AfterRead();
}

void FrameStateBlock::DumpAll(Text& text, int32_t depth) {
    Indent(text, depth);
    text += u"Frame state blocks: ";
    AppendDecimal(text, static_cast<int64_t>(blocks_.size()));
    text += u"\n";
    for (int32_t i = 0; i < kBufferCapacity; ++i) {
        text += u" ";
        AppendDecimal(text, buffer_[i]);
        if (i % 48 == 1) text += u"\n";
    }
    text += u"\nEnd of frame state\n";
}

// An empty function turns reporting off, since CompareAll tests the sink before calling it.
void FrameStateBlock::SetCrashReportSink(CrashReportSink sink) { crashSink_ = std::move(sink); }

std::unordered_map<int32_t, Text>& NameHashTable::Table() {
    // Being local, the map is built on first use, so it is ready even for calls made during static
    // initialisation.
    static std::unordered_map<int32_t, Text> table;
    return table;
}

// If two names share a hash, the second is dropped, yet Contains reports true for it and Get
// returns the first.
void NameHashTable::Register(TextView name) { Table().try_emplace(StableHash(name), Text(name)); }

bool NameHashTable::Contains(TextView name) { return Table().count(StableHash(name)) != 0; }

const Text& NameHashTable::Get(int32_t key) {
    auto it = Table().find(key);
    if (it == Table().end()) throw KeyNotFoundError("name hash " + std::to_string(key) + " is not registered");
    // The reference survives later registrations, because unordered_map does not move its elements
    // when it grows, but Clear invalidates it.
    return it->second;
}

void NameHashTable::Clear() { Table().clear(); }

bool NameHashTable::WriteText(GameBinaryWriter& writer, TextView text) { return writer.WriteString(text); }

bool NameHashTable::ReadText(GameBinaryReader& reader, Text& text) { return reader.ReadString(text); }

} // namespace zz::game
