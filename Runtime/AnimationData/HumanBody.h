#pragma once

// The humanoid body over a human skeleton: centre of mass and body frame,
// goal hints, limb twist distribution, human pose to skeleton pose, and the
// look-at and goal IK pass. Pure functions of the Human block and caller-
// owned poses; nothing allocates or fails.

#include <cstdint>

#include "Runtime/AnimationData/Human.h"
#include "Runtime/AnimationData/MuscleClip.h"

namespace zuzuvoz
{
xform ComputeBodyTransform(const Human& human, const SkeletonPose& globalPose);
float3 SegmentCentre(const Human& human, const SkeletonPose& globalPose, int32_t bone);
float4 ComputeBodyOrientation(const Human& human, const SkeletonPose& globalPose);
float3 ComputeGoalHint(const Human& human, const SkeletonPose& globalPose, int32_t goal);
float4 GoalAxisRotation(int32_t goal);

void DistributeLimbTwist(const Human& human, SkeletonPose& local, SkeletonPose& global);
void TwistBone(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t bone, int32_t childBone,
               float factor);

void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* secondPose,
                             const xform& avatarX, HumanPose& workPose, SkeletonPose& local, SkeletonPose& global);
void TransferMissingBoneMuscles(const Human& human, HumanPose& pose);
void SetBodyBonesFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local);
void SetBoneFromMuscles(const Human& human, const HumanPose& pose, int32_t bone, SkeletonPose& local);
void SetFingersFromHandPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& local);
void ApplyTDoFs(const Human& human, const HumanPose& workPose, SkeletonPose& local, SkeletonPose& global);

void SolveHumanIK(const Human& human, const HumanPose& workPose, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch);
float4 LookAtRotation(const float3& c, const float3& p, const float4& q, const float3& r, const float3& t, float w);
void SetGoalEndRotation(const Human& human, const float4& target, int32_t goal, SkeletonPose& local,
                        SkeletonPose& global, SkeletonPose& scratch);
void TransferEndTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t middleBone,
                      int32_t endBone, float thresholdDegrees);

// The bones the twist distribution needs; -1 when all are mapped, else the
// first missing one.
int32_t FirstMissingTwistBone(const Human& human);
} // namespace zuzuvoz
