#pragma once

// CRC-32 (IEEE 802.3, as zlib) of a stream from its position to its end.

#include <cstdint>
#include <istream>

namespace zz::game
{
struct Crc32
{
    static constexpr size_t kBlockSize = 4096;
    // The four result bytes little-endian, read as a signed number. A read
    // error raises std::ios_base::failure.
    static int32_t ComputeStream(std::istream& stream);
};
} // namespace zz::game
