#include "Runtime/Utilities/Crc32.h"

#include <climits>
#include <zlib.h>

uint32_t ComputeCRC32(const void* data, size_t length, uint32_t crc)
{
    const Bytef* p = static_cast<const Bytef*>(data);
    // zlib's length is 32-bit: feed large inputs in pieces.
    while (length > 0)
    {
        uInt piece = length > UINT_MAX ? UINT_MAX : uInt(length);
        crc = uint32_t(crc32(crc, p, piece));
        p += piece;
        length -= piece;
    }
    return crc;
}
