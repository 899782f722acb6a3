#pragma once

// What an Animator binds of its own hierarchy before it evaluates: which
// transform stands for which avatar skeleton node (avatar bindings) and which
// transform or property each curve of its controller's clips drives, with the
// controller-side tables that map skeleton nodes and layers to value slots
// (controller bindings). Two forms each: the full transform hierarchy, bound
// by path, and the flattened one where only exposed transforms (direct
// children of the Animator's object) remain. Main thread only.

#include <cstdint>

#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/AnimationData/Allocator.h"
#include "Runtime/AnimationData/Avatar.h"
#include "Runtime/AnimationData/Controller.h"
#include "Runtime/Memory/DynamicArray.h"

class AnimationClip;
class Transform;

struct AnimatorHierarchyRecord
{
    uint32_t pathHash;
    Transform* transform;
    int32_t skeletonNode; // -1: none
};

enum AnimatorSkeletonLookup
{
    kLookupSkeletonNodeID,   // hierarchy form: the skeleton's node ids
    kLookupSkeletonNameID,   // flattened form: the avatar's skeleton name ids
};

// Depth first, a transform before its children; appends one record each.
void CollectHierarchyTransforms(Transform& root, AnimatorSkeletonLookup lookup, const zuzuvoz::AvatarConstant* avatar,
                                dynamic_array<AnimatorHierarchyRecord>& records);

struct ExposedTransform
{
    Transform* transform;
    int32_t skeletonNode;
    int32_t poseNode;
};

struct AvatarBindings
{
    uint32_t nodeCount;
    Transform** nodeTransforms;
    int32_t boundFlags; // 3 when any node transform is bound
    int32_t rootObjectID;
    uint32_t exposedCount;
    ExposedTransform* exposedTransforms;
    zuzuvoz::SkeletonPose* skeletonPose;
};

AvatarBindings* CreateAvatarBindings(Transform& root, const zuzuvoz::AvatarConstant* avatar,
                                     zuzuvoz::memory::Allocator& allocator);
AvatarBindings* CreateFlattenedAvatarBindings(Transform& root, const zuzuvoz::AvatarConstant* avatar,
                                              zuzuvoz::memory::Allocator& allocator);
void DestroyAvatarBindings(AvatarBindings* bindings, zuzuvoz::memory::Allocator& allocator);

// Laid out as a BoundCurve so that destruction clears both alike: the bind
// type holds the transform binding kind, the target object the Transform.
typedef BoundCurve BoundTransform;

struct ControllerValueBindings
{
    zuzuvoz::ValueArrayConstant* valueArrayConstant;
    zuzuvoz::ValueArray* values;
    uint32_t skeletonSlotCount;
    zuzuvoz::TransformBinding* skeletonSlots; // per node; null without skeleton nodes
    uint32_t layerCount;
    uint8_t* rootMotionLayers; // per controller layer; null without a controller
    const zuzuvoz::AvatarConstant* avatar;
    const zuzuvoz::ControllerConstant* controller;
    const zuzuvoz::ClipBindingSet* clipBindingRecord;
};

struct ControllerBindings
{
    uint32_t boundTransformCount;
    BoundTransform* boundTransforms;
    uint32_t floatCurveCount;
    BoundCurve* floatCurves;
    uint32_t objectReferenceCurveCount;
    BoundCurve* objectReferenceCurves;
    uint32_t exposedCount;
    uint8_t* exposedScaleFlags;
    int32_t transformChangeMask; // 0, 3 or 11
    ControllerValueBindings* valueBindings;
    bool allConstantsTrimmed;
    int32_t rootPositionIndex;
    int32_t rootRotationIndex;
    int32_t rootScaleIndex;
    // The kinds of the kept transform bindings (the clip bindings' array,
    // which outlives these bindings): a destroyed target clears its bound
    // transform's kind, yet the value slots of the others must not shift.
    const TransformBinding* transformKinds;
    BoundCurveOwner owner;
    size_t blockSize;
};

ControllerBindings* CreateControllerBindings(const ClipBindings& clipBindings, Transform& root,
                                             const zuzuvoz::AvatarConstant* avatar,
                                             const zuzuvoz::ControllerConstant* controller, bool trimConstantCurves,
                                             zuzuvoz::memory::Allocator& allocator);
ControllerBindings* CreateFlattenedControllerBindings(const ClipBindings& clipBindings, Transform& root,
                                                      const zuzuvoz::AvatarConstant* avatar,
                                                      const zuzuvoz::ControllerConstant* controller,
                                                      const AvatarBindings* avatarBindings, bool trimConstantCurves,
                                                      zuzuvoz::memory::Allocator& allocator);
void DestroyControllerBindings(ControllerBindings* bindings, zuzuvoz::memory::Allocator& allocator);

// A one-state, one-layer controller around a single clip (motion index 0),
// with the given controller's values and defaults.
zuzuvoz::ControllerConstant* CreateSingleClipControllerConstant(const AnimationClip& clip,
                                                                const zuzuvoz::ControllerConstant& controller,
                                                                zuzuvoz::memory::Allocator& allocator);
void DestroySingleClipControllerConstant(zuzuvoz::ControllerConstant* constant, zuzuvoz::memory::Allocator& allocator);

void WriteSkeletonPoseToTransforms(const AvatarBindings& bindings, const zuzuvoz::SkeletonPose& pose,
                                   uint32_t firstNode);
void WriteBoundTransforms(const ControllerBindings& bindings, const zuzuvoz::ValueArray& values,
                          const Transform* skip);
void WriteRootTransform(const ControllerBindings& bindings, const zuzuvoz::ValueArray& values, Transform& root,
                        bool rotationAndPositionHandled);
bool HasRootTransformCurves(const ControllerBindings& bindings, bool scaleOnly);
void FlushTransformChanges(Transform& transform);

// The CRC-32 hash of a path relative to the animated root ("" hashes to 0).
uint32_t AnimatorPathHash(const char* path);
