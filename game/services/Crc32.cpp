/*
 * Computes zlib's CRC-32 of a stream block by block, carrying the running value from one to the
 * next.
 */
#include "game/services/Crc32.h"

#include <zlib.h>

namespace zz::game
{
int32_t Crc32::ComputeStream(std::istream& stream)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    char block[kBlockSize];
    while (stream)
    {
        stream.read(block, sizeof block);
        const std::streamsize n = stream.gcount();
        if (n > 0)
            crc = crc32(crc, reinterpret_cast<const Bytef*>(block), static_cast<uInt>(n));
    }
    // A short last block sets failbit too, so only badbit counts as failure.
    if (stream.bad())
        throw std::ios_base::failure("stream read failed");
    return static_cast<int32_t>(static_cast<uint32_t>(crc));
}
} // namespace zz::game
