#pragma once

// The merged generic bindings of the clips an Animator evaluates into one
// value array: float and object-reference bindings, transform bindings
// (varying ones first, then constant ones with their values), and per clip
// where each value lies in that clip's curve data. All memory comes from the
// caller's allocator.

#include <cstdint>

#include "Runtime/AnimationData/Allocator.h"
#include "Runtime/AnimationData/ClipBindingSet.h"
#include "Runtime/Player/AnimationBindingInterface.h"

class AnimationClip;

enum TransformBindingKind : int32_t
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
};

// The value array types of the set's value array constant.
enum : uint32_t
{
    kClipValueFloat = 1,
    kClipValueObjectReference = 3,
    kClipValuePosition = 6,
    kClipValueRotation = 7,
    kClipValueScale = 8,
};

// The index arrays each clip record owns (arrays of the record, in order).
enum ClipBindingArray
{
    kClipPositionIndices,
    kClipQuaternionIndices,
    kClipEulerIndices,
    kClipRotationOrders,
    kClipScaleIndices,
    kClipFloatIndices,
    kClipObjectReferenceIndices,
};
static_assert(kClipObjectReferenceIndices + 1 == zuzuvoz::kClipBindingOwnedArrays, "one array per kind");

struct TransformBinding
{
    uint32_t path;
    int32_t kind;
};

struct ClipBindings
{
    uint32_t floatBindingCount;
    GenericBinding* floatBindings;
    uint32_t objectReferenceBindingCount;
    GenericBinding* objectReferenceBindings;
    uint32_t animatedTransformBindingCount;
    uint32_t transformBindingCount;
    TransformBinding* transformBindings;
    uint32_t constantValueCount;
    float* constantValues;
    zuzuvoz::ClipBindingSet* clipBindingRecord;
    // Per clip: the curve values its evaluation produces (0 when it takes no part).
    uint32_t* clipValueCounts;
    // The positions of the clip's values in each index array's count.
    uint32_t arrayCounts[zuzuvoz::kClipBindingOwnedArrays];
};

int TransformBindingValueCount(int32_t kind);
// Clips may be null; a clip without muscle data takes no part.
ClipBindings* BuildClipBindings(const AnimationClip* const* clips, uint32_t clipCount, uint32_t layerCount,
                                const zuzuvoz::ValueArrayConstant* controllerValues,
                                zuzuvoz::memory::Allocator& allocator);
void DestroyClipBindings(ClipBindings* bindings, zuzuvoz::memory::Allocator& allocator);

namespace zuzuvoz
{
struct ControllerConstant;
}
// Resolves the clips (null where an id names no clip), builds the set, then
// one value mask per layer of the controller in the record's masks: a layer
// without a skeleton mask takes every value, one with a mask takes floats and
// the values whose path a weighted mask entry names (path 0: every path).
ClipBindings* CreateClipBindings(const zuzuvoz::ControllerConstant& controller, const int32_t* clipInstanceIDs,
                                 uint32_t clipCount, zuzuvoz::memory::Allocator& allocator);
