#pragma once

// The 155 fixed humanoid curve slots: their names, and the lookup from a
// curve id (CRC-32 of the name) to its slot.

#include <cstdint>

namespace zuzuvoz
{
namespace human
{
enum
{
    kHumanCurveCount = 155,
    kHumanCurveNameSize = 128,
    kMuscleCount = 52,
};

// Fills the slots and the id table; once at start-up (later calls rebuild
// the same table).
void BuildHumanCurveNames();
// The slot of the first id pair equal to id, or -1.
int32_t FindHumanCurveSlot(uint32_t id);
// The name of a slot ("" for one out of range or before the build).
const char* GetHumanCurveName(int32_t slot);
uint32_t GetHumanCurveId(int32_t slot);
// The body muscle names in muscle order.
const char* GetMuscleName(int32_t muscle);
} // namespace human
} // namespace zuzuvoz
