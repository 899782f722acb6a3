#pragma once

// The fixed vocabulary of value and port names of the animation evaluation,
// found by id (CRC-32 of the name).

#include <cstdint>

namespace zuzuvoz
{
enum
{
    kValueNameCount = 103,
    kGravityWeightValueName = 43,
};

struct ValueNameEntry
{
    uint32_t id;
    const char* name;
};

// The table, built on the first call (from any thread).
const ValueNameEntry* ValueNameTable();
// The id of entry index (0 .. 102).
uint32_t GetValueNameId(int32_t index);
} // namespace zuzuvoz
