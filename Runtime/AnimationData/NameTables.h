#pragma once

// The names of the human body's traits (fingers, phalanges, finger degrees
// of freedom, bones, muscles), and the 155 fixed humanoid curve slots: their
// names and the lookup from a curve id (CRC-32 of the name) to its slot.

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
// Trait names; the index is not checked (callers pass a valid one).
const char* FingerName(int32_t index);    // 0-4
const char* PhalangeName(int32_t index);  // 0-2
const char* FingerDoFName(int32_t index); // 0-3
const char* HumanBoneName(int32_t index); // 0-23
const char* MuscleName(int32_t index);    // 0-51
} // namespace human
} // namespace zuzuvoz
