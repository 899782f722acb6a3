#pragma once
// The frame state: one shared buffer of 512 16-bit slots in which registered
// blocks each own a contiguous range (-1 marks an empty slot), and the table
// that turns name hashes carried in simulation state back into names.
// Main thread only; nothing is locked.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "game/network/encoding/KernelText.h"

namespace zz::game {

class GameBinaryWriter;
class GameBinaryReader;

class FrameStateBlock {
public:
    static constexpr int32_t kBufferCapacity = 512;
    static constexpr int16_t kEmpty = -1;
    // The keys under which CompareAll hands its two counters to the crash
    // report.
    static constexpr char16_t kMismatchKeyA[] = u"FrameStateMismatchA";
    static constexpr char16_t kMismatchKeyB[] = u"FrameStateMismatchB";

    using CrashReportSink = std::function<void(TextView key, TextView value)>;

    FrameStateBlock() = default;
    explicit FrameStateBlock(int32_t capacity) : capacity_(capacity) {}
    virtual ~FrameStateBlock() = default;

    // Block interface, in declaration order.
    // Stores the offset and fills the block's slots with -1; a range past the
    // buffer raises the index error at the first slot beyond it.
    virtual void SetOffset(int32_t offset);
    virtual int32_t Capacity() const { return capacity_; }
    virtual void AfterRead() {}
    virtual void Compare() {}

    int32_t Cursor() const { return cursor_; }
    int32_t Offset() const { return offset_; }
    // False for a block that AllocateAll could not lay out (or never saw).
    bool IsPlaced() const { return placed_; }
    // Slots to -1, cursor to 0; nothing for an unplaced block.
    void Clear();
    // Appends the block's header line and slot values; nothing for an
    // unplaced block.
    void Dump(Text& text, int32_t depth) const;

    // Static services.
    static void Register(FrameStateBlock* block);
    static void ClearRegistry();
    static void Unregister(FrameStateBlock* block);
    // Lays the blocks out back to back. The first block that does not fit
    // stops the pass: it and every later block become unplaced, and one
    // warning names the first of them.
    static void AllocateAll();
    static void CompareAll();
    static void WriteAll(GameBinaryWriter& writer);
    static void ReadAll(GameBinaryReader& reader);
    static void DumpAll(Text& text, int32_t depth);

    static void SetCrashReportSink(CrashReportSink sink);
    static void AddMismatchA(int32_t n) { mismatchA_ += n; }
    static void AddMismatchB(int32_t n) { mismatchB_ += n; }
    static int32_t MismatchA() { return mismatchA_; }
    static int32_t MismatchB() { return mismatchB_; }
    static int16_t* Buffer() { return buffer_; }
    static const std::vector<FrameStateBlock*>& Blocks() { return blocks_; }

protected:
    // Records the next value of the block (at offset + cursor); the index
    // error past the block's range. An unplaced block records nothing and
    // reads as empty, so it never writes over another block's slots.
    void Record(int16_t value);
    int16_t Slot(int32_t index) const;

    int32_t capacity_ = 0;
    int32_t offset_ = 0;
    int32_t cursor_ = 0;
    bool placed_ = false;

private:
    static int16_t& At(int32_t index);

    static inline int16_t buffer_[kBufferCapacity] = {};
    static inline std::vector<FrameStateBlock*> blocks_;
    static inline int32_t mismatchA_ = 0;
    static inline int32_t mismatchB_ = 0;
    static inline CrashReportSink crashSink_;
};

// Names by their StableHash, so every device derives the same keys.
class NameHashTable {
public:
    // The first name registered under a key stays.
    static void Register(TextView name);
    static bool Contains(TextView name);
    // The key-not-found error for an unknown key.
    static const Text& Get(int32_t key);
    static void Clear();
    // Byte-string form: 16-bit count, one byte per character.
    static bool WriteText(GameBinaryWriter& writer, TextView text);
    static bool ReadText(GameBinaryReader& reader, Text& text);

private:
    static std::unordered_map<int32_t, Text>& Table();
};

} // namespace zz::game
