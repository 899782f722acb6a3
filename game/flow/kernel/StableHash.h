#pragma once
// Text hashes that are the same on every device and in every run (unlike the
// runtime's own string hash), so they can travel in simulation state.
#include <cstdint>

#include "game/network/encoding/KernelText.h"

namespace zz::game {

// h = 0x2C2E64E5; per UTF-16 unit c: h = (h + c) * 0x2C2E64E5 mod 2^32.
constexpr uint32_t HashUnits(TextView text) {
    uint32_t h = 0x2C2E64E5u;
    for (char16_t c : text) h = (h + static_cast<uint32_t>(c)) * 0x2C2E64E5u;
    return h;
}

// The signed form keys names (name hash table, character models). A null
// text raises the null-reference error.
int32_t StableHash(NullableText text);
inline int32_t StableHash(TextView text) { return static_cast<int32_t>(HashUnits(text)); }

// The id of a message name; the same bits as StableHash, unsigned.
uint32_t MessageHash(NullableText name);
inline uint32_t MessageHash(TextView name) { return HashUnits(name); }

} // namespace zz::game
