#pragma once

// Compressed rotation curves: key times in hundredths of a second as
// running deltas, quaternions in 32 bits (the largest component dropped),
// slopes in 6 bits over their range. A clip keeps only expanded curves;
// its writer compresses on the way out and its readers expand.

#include <string>

#include "Runtime/Animation/ClipCurves.h"
#include "Runtime/Meshes/CompressedMesh.h"

// The three packed forms a compressed curve holds (one record type each,
// shared with the compressed mesh).
typedef PackedIntVector PackedBitVectorInt;
typedef PackedQuatVector PackedBitVectorQuat;
typedef PackedFloatVector PackedBitVectorFloat;

void CompressRotationCurve(CompressedAnimationCurve& out, const QuaternionCurve& in);

// False (with the reason in `error`, the curve left as it was) when the
// packed vectors cannot supply the keys: a bit size above 32, data shorter
// than the items need, or counts that disagree with the key count.
bool ExpandRotationCurve(const CompressedAnimationCurve& in, QuaternionCurve& out, std::string* error = nullptr);

// The packed forms, one by one (the compressed curve is made of them).
void PackRotationKeyTimes(PackedBitVector& out, const float* times, size_t count);
bool UnpackRotationKeyTimes(const PackedBitVector& in, float* times);
void PackRotationValues(PackedBitVector& out, const Quaternionf* values, size_t count);
bool UnpackRotationValues(const PackedBitVector& in, Quaternionf* values);
void PackRotationSlopes(PackedBitVector& out, const float* values, size_t count);
bool UnpackRotationSlopes(const PackedBitVector& in, float* values);
