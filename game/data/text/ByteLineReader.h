#pragma once
// Line-by-line reading of a UTF-8 byte buffer (a text asset's bytes), and a
// settings text of key=value lines read into a dictionary; and a byte
// accumulator that hands back what was written.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/network/encoding/MemoryStream.h"

namespace zz::game {

class ByteLineReader {
public:
    // Over the bytes, not copied: they must outlive the reader.
    explicit ByteLineReader(std::span<const uint8_t> buffer) : buffer_(buffer) {}

    bool CanRead() const { return buffer_.data() != nullptr && offset_ < buffer_.size(); }
    // Skips control bytes (31 or less, tabs too), then the text up to the
    // next line feed or carriage return; no line left gives nullopt.
    std::optional<Text> ReadLine();
    // key=value lines, trimmed; comment lines and lines without a key or a
    // value skipped; a later key replaces an earlier one.
    std::map<Text, Text> ReadDictionary();
    static Text DecodeLine(std::span<const uint8_t> buffer, size_t start, size_t count);

private:
    std::span<const uint8_t> buffer_;
    size_t offset_ = 0;
};

class ByteAccumulator {
public:
    void WriteByte(uint8_t value) { stream_.Write(&value, 1); }
    // A new array of everything written; the stream stays at its end.
    std::vector<uint8_t> ToArray();

private:
    MemoryStream stream_;
};

} // namespace zz::game
