#pragma once
// Little-endian field bytes of the sample scripts' serialized components, as
// the writers of the game root, the fighters' arena and the orbit camera
// put them.
#include <cstdint>
#include <cstring>

#include "Runtime/Memory/DynamicArray.h"

namespace sample_bytes
{
inline void Put(dynamic_array<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline void PutFloat(dynamic_array<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put(out, bits);
}

// A reference: the file index, then the 64-bit local id.
inline void PutReference(dynamic_array<uint8_t>& out, int32_t file, int64_t localID)
{
    Put(out, uint32_t(file));
    Put(out, uint32_t(uint64_t(localID)));
    Put(out, uint32_t(uint64_t(localID) >> 32));
}
} // namespace sample_bytes
