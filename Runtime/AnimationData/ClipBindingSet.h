#pragma once

// The result of binding a controller's clips to an animated object: per clip
// its curve-to-value bindings, one value description of every bound value,
// the value masks and the map from controller values to bindings. Plain
// pointers: a run-time block, never serialized or copied as an image.

#include <cstdint>

#include "Runtime/AnimationData/ValueArrayOps.h"

namespace zuzuvoz
{
enum
{
    kClipBindingOwnedArrays = 7,
};

struct ClipBindingRecord
{
    const void* clip;
    void* arrays[kClipBindingOwnedArrays];
    void* extra;
};

struct ClipBindingSet
{
    uint32_t maskCount;
    uint32_t clipCount;
    ClipBindingRecord* clips;
    uint32_t controllerValueCount;
    int32_t* valueMap;
    ValueArrayConstant* values;
    ValueArrayMask** masks;
    int32_t gravityWeightIndex;
    int32_t secondIndex;
    uint8_t flags;
};

struct ClipMuscleConstant;
// The muscle constant of a bound clip (the record's clip pointer is the
// animation module's clip object): the animation module installs the
// accessor when it registers its classes.
using ClipMuscleAccessor = const ClipMuscleConstant* (*)(const void* clip);
void SetClipMuscleAccessor(ClipMuscleAccessor accessor);
// Null for a null clip, a clip without muscle constant or no accessor.
const ClipMuscleConstant* GetBoundClipMuscle(const void* clip);
// The clip of a clip index, null when out of range or no set.
const void* GetBoundClip(const ClipBindingSet* set, uint32_t clipIndex);

ClipBindingSet* CreateClipBindingSet(uint32_t clipCount, uint32_t maskCount, uint32_t controllerValueCount,
                                     memory::Allocator& allocator);
void DestroyClipBindingSet(ClipBindingSet* set, memory::Allocator& allocator);
} // namespace zuzuvoz
