#pragma once
// A growable byte buffer over a memory stream: bytes are appended in order
// and copied out whole.
#include <cstdint>
#include <vector>

#include "game/network/encoding/MemoryStream.h"

namespace zz::game {

class ByteSink {
public:
    ByteSink() = default;
    void WriteByte(uint8_t value) { stream_.Write(&value, 1); }
    // A new array of every byte written so far.
    std::vector<uint8_t> GetAllBytes() const { return stream_.Bytes(); }
    size_t Length() const { return stream_.Length(); }

private:
    MemoryStream stream_;
};

} // namespace zz::game
