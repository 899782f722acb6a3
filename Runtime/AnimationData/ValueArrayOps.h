#pragma once

// Operations on value arrays: creation from a value description, written
// flags and weights, copies and id maps, mixer accumulation, layer blending,
// additive reference subtraction and the loop correction of looping clips.
// Nothing here allocates except the create operations, and nothing fails.

#include <cstdint>

#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/AnimationData/ValueArray.h"

namespace zuzuvoz
{
// Written flags, one byte per value (booleans have none).
struct ValueArrayMask
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<uint8_t> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<uint8_t> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<uint8_t> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<uint8_t> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<uint8_t> m_IntValues;
};

// Accumulated weights per value; integers before floats here.
struct ValueArrayWeights
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
};

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* source, uint32_t count,
                                           memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

// One allocation (block and groups); free with FreeBlock.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void FreeBlock(ValueArray* values, memory::Allocator& allocator);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
ValueArrayWeights* CreateValueArrayWeights(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayWeights(ValueArrayWeights* weights, memory::Allocator& allocator);

void FillValueArrayMask(ValueArrayMask& mask, bool value);
void ClearValueArrayMask(ValueArrayMask& mask);
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);
void FillValueArrayWeights(ValueArrayWeights& weights, float value);

void CopyValueArray(const ValueArray& source, ValueArray& destination);
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void GatherValueArray(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                      const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
void ScatterValueArray(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                       const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);

// Nodes from firstNode on whose skip entry is -1 (or no skip map) are made
// from their bound values, else from the default pose.
void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const TransformBinding* bindings, SkeletonPose& pose, const int32_t* skipMap,
                            uint32_t firstNode);

// One weighted mixer input; see FinishValueArrayAccumulation.
void AccumulateValueArray(ValueArray& accumulation, ValueArrayWeights& weights, ValueArrayMask& written,
                          const ValueArray& input, const ValueArrayMask& inputFlags, float weight);
void FinishValueArrayAccumulation(ValueArray& accumulation, const ValueArrayMask& written,
                                  const ValueArrayWeights& weights, const ValueArray* defaults);
void BlendValueArrayLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerFlags,
                          bool additive, ValueArray& result, ValueArrayMask& pending, float weight);
void SubtractValueArray(const ValueArray& reference, ValueArray& values, const ValueArrayMask& flags);
void ApplyValueArrayLoopBlend(const ValueArray& a, const ValueArray& b, ValueArray& values, const ValueArrayMask& flags,
                              float n);
} // namespace zuzuvoz
