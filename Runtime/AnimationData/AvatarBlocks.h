/*
 * Holds the data that the animation steps hand to one another. AvatarInput carries the settings of
 * the step, AvatarWorkspace the values and poses being worked on, and AvatarOutput the skeleton
 * poses and the root that result. The pose and value pointers start as null, so a step has to test
 * the ones it needs before using them. Each create function is paired with a destroy function, and
 * both must be given the same allocator; the controller part of a workspace has a pair of its own.
 */
#pragma once

// The run-time blocks of one animated object's evaluation: the avatar
// constant built at run time, the per-step input, the avatar memory, the
// workspace and output, and the evaluation output of each pose playable.
// Every block is made and freed through the caller's allocator, passed last.

#include <cstdint>

#include "Runtime/AnimationData/Avatar.h"
#include "Runtime/AnimationData/Motion.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/AnimationData/ValueArrayOps.h"

namespace zuzuvoz
{
struct alignas(4) AvatarInput
{
    // Foot stabilisation divides by this. At zero or below it holds the foot where it was instead.
    float m_DeltaTime = 0;
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1;
    // Multiplied with the motion's own pivot factor: at 0 the root follows the plain motion, at 1
    // the motion's factor alone decides the correction.
    float m_PivotFactor = 1;
    // Limits how fast the foot goals may leave the stored feet. RetargetAvatarPose gets to that
    // code only when m_FeetPass is set as well.
    bool m_StabilizeFeet = false;
    bool m_ForceStateTime = false; // retarget from the frame pose
    bool m_ComponentFlag = false;
    bool m_FeetPass; // set by the animation component every step
};

struct alignas(8) AvatarWorkspace
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    SkeletonPose* m_BodySkeletonPose = nullptr;
    SkeletonMatrixPose* m_BodyMatrices = nullptr;
    MotionOutput* m_Motion = nullptr;
    HumanPose* m_HumanPose = nullptr;
    // Its first two goals are the left and right foot, read by the root step and adjusted by
    // stabilisation and IK.
    HumanPose* m_RetargetPose = nullptr;
    bool m_Flag = false;
};

struct alignas(16) AvatarOutput
{
    SkeletonPose* m_HumanPose1 = nullptr;
    SkeletonPose* m_HumanPose2 = nullptr;
    SkeletonPose* m_HumanPose3 = nullptr;
    // The root proposed by EvaluateAvatarRoot. It is kept apart from the avatar transform in
    // memory, because StabiliseFoot takes the difference of the two as the root's movement in this
    // step.
    xform m_RootX;
    bool m_IKGoalsFromPose = false;
    bool m_IKPass = false;
    bool m_Reserved = false;
};

struct alignas(8) EvaluationOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    MotionOutput* m_Motion = nullptr;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_SecondHumanPose = nullptr;
};

AvatarConstant* CreateRuntimeAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                            Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                            const xform& rootMotionX, memory::Allocator& allocator);
void DestroyRuntimeAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

AvatarInput* CreateAvatarInput(const AvatarConstant* constant, memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(const AvatarConstant* constant, memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
// The flag survives only steps of zero length.
void ClearAvatarFirstEvaluation(AvatarMemory& memory, float deltaTime);

AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, bool humanOnly, memory::Allocator& allocator);
ValueArrayMask* CreateAvatarWorkspaceControllerPart(AvatarWorkspace* workspace, bool needsMotion,
                                                    const ValueArrayConstant* values, memory::Allocator& allocator);
void DestroyAvatarWorkspaceControllerPart(AvatarWorkspace* workspace, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);

EvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant* values, bool hasMotion, bool isHuman,
                                         bool noSecondPose, memory::Allocator& allocator);
void DestroyEvaluationOutput(EvaluationOutput* output, memory::Allocator& allocator);
void CopyEvaluationOutput(const EvaluationOutput& source, EvaluationOutput& destination, bool hasMotion, bool isHuman,
                          const HumanPoseMask& mask);
} // namespace zuzuvoz
