#pragma once
// A growable in-memory byte stream whose buffer and position the binary
// encoding's memory back end works on directly.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "game/network/encoding/Stream.h"

namespace zz::game {

class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    // A stream of `length` zero bytes, position 0 (snapshots size theirs ahead).
    explicit MemoryStream(size_t length) : bytes_(length) {}
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    uint8_t* GetBuffer() { return bytes_.data(); }
    const uint8_t* GetBuffer() const { return bytes_.data(); }
    size_t Length() const { return bytes_.size(); }
    void SetLength(size_t length);
    size_t Position() const { return position_; }
    void SetPosition(size_t position) { position_ = position; }

    // Stream reads deliver what is there (fewer bytes at the end); writes
    // extend the stream as needed.
    size_t Read(uint8_t* destination, size_t count) override;
    void Write(const uint8_t* source, size_t count) override;
    MemoryStream* AsMemoryStream() override { return this; }
    // Bytes left from the position to the end.
    size_t Remaining() const { return position_ < bytes_.size() ? bytes_.size() - position_ : 0; }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

} // namespace zz::game
