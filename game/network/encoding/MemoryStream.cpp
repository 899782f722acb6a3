/*
 * Copies bytes to and from a growable vector at one shared position, which may lie past the end.
 */
#include "game/network/encoding/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace zz::game {

void MemoryStream::SetLength(size_t length) {
    bytes_.resize(length);
    position_ = std::min(position_, length);
}

size_t MemoryStream::Read(uint8_t* destination, size_t count) {
    if (position_ >= bytes_.size()) return 0;
    size_t n = std::min(count, bytes_.size() - position_);
    if (n != 0) std::memcpy(destination, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

void MemoryStream::Write(const uint8_t* source, size_t count) {
    if (count == 0) return;
    // Writing 2 bytes at position 10 of a 4-byte stream grows it to 12; bytes 4 to 9 become zero.
    if (bytes_.size() < position_ + count) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, source, count);
    position_ += count;
}

} // namespace zz::game
