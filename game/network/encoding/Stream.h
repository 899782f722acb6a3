#pragma once
// A byte stream the binary encoding can work over: reads deliver what is
// there (fewer bytes at the end), writes take everything. A stream that is
// a memory stream says so, so the memory back ends and raw value records can
// reach its buffer.
#include <cstddef>
#include <cstdint>

namespace zz::game {

class MemoryStream;

class Stream {
public:
    virtual ~Stream() = default;
    // Up to `count` bytes; 0 at the end of the data.
    virtual size_t Read(uint8_t* destination, size_t count) = 0;
    virtual void Write(const uint8_t* source, size_t count) = 0;
    virtual MemoryStream* AsMemoryStream() { return nullptr; }
};

} // namespace zz::game
