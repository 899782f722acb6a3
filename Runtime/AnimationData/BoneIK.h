#pragma once

// Bone-level humanoid operations: muscle vectors to local rotations and
// back through a node's axes, keeping a twist axis, limb stretch, the limb
// hint and the two-bone IK of a three-node chain.

#include <cstdint>

#include "Runtime/AnimationData/Skeleton.h"

namespace zuzuvoz
{
void DoFToRotation(const Skeleton& skeleton, SkeletonPose& local, const float3& m, int32_t node);
float3 RotationToDoF(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);
// The node's local rotation a muscle vector gives, without writing it.
float4 DoFToQuaternion(const Skeleton& skeleton, const float3& m, int32_t node);
void KeepTwistAxis(const Skeleton& skeleton, const float4& reference, float4& q, int32_t node);
void StretchLimb(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& target,
                 const float4& stretch, SkeletonPose& local, const SkeletonPose& global);
void ApplyLimbHint(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& hint,
                   SkeletonPose& local, SkeletonPose& global, float weight, float threshold);
void SolveTwoBoneIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& target,
                    SkeletonPose& local, SkeletonPose& global, float weight);

// The axes of a node; null when it has none.
const Axes* NodeAxes(const Skeleton& skeleton, int32_t node);
// (1 - w)^4 by the fast power of the IK blend.
float IKFalloff(float w);
// Into (-pi, pi], the sign of x kept.
float WrapPi(float x);
} // namespace zuzuvoz
